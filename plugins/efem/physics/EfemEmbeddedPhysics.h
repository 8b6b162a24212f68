#pragma once
// The base of the two embedded-discontinuity physics ("embeddedPE",
// "embeddedHydro"): what they answer alike (plugin names, attributes, the
// dof policy, the Gauss attributes), their cell-type dof maps and the
// materials, each an enriched-element one tied to the auxiliary physics'.

#include "physics/OvpFemPhysicsCoupled.h"

#include "geometry/OvCellType.h"

#include <QList>

#include <atomic>

class EfemMaterial;

class EfemEmbeddedPhysics : public OvpFemPhysicsCoupled
{
public:
    enum AttributeIndex { IsoParametric = 0, StaticCondensation, StaticCondensationTol };

    EfemEmbeddedPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                        const QString& description, const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                        const OvLogCategory& logger);
    ~EfemEmbeddedPhysics() override;

    const char* pluginName() const override { return "Efem"; }
    const char* pluginType() const override { return _typeName; }
    bool dofByElement(bool* a = nullptr, bool* b = nullptr, bool* c = nullptr) const override;
    // One map per cell type of cellTypeDofs() at every node, made once.
    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpFemPhysicsCoupled::dofMapping;

protected:
    OvGaussAccessor* createGaussAttributeAccessor(const OvElementMesh* mesh, const QString& name, int state,
                                                  bool locked, const Unit& unit,
                                                  const OvLogCategory& logger) const override;
    // The dofs of a node of an uncut element.
    virtual QList<int> cellTypeDofs() const = 0;
    QString plugin() const { return QString::fromLatin1(pluginName()); }
    // The base's check, then every material, an enriched-element one (false,
    // logged, at another kind), given its auxiliary physics' material.
    bool checkAndLoadPrivateData(LuaTable& table) override;
    virtual void linkMaterial(EfemMaterial& material) const = 0;

private:
    const char* _typeName;
    mutable std::atomic<OvElementDof*> _maps[OV_NUM_CELL_TYPES] = {};
};
