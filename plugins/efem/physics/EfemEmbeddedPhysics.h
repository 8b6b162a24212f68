#pragma once
// The base of the two embedded-discontinuity physics ("embeddedPE",
// "embeddedHydro"): what they answer alike (plugin names, attributes, the
// dof policy, the Gauss attributes), their cell-type dof maps and the
// materials, each an enriched-element one tied to the auxiliary physics'.

#include "physics/OvpFemPhysicsCoupled.h"

#include "geometry/OvCellType.h"

#include <QHash>
#include <QList>

#include <atomic>

class EfemMaterial;
class OvCell;
class OvCompact2DSegmentCellIntersection;
class OvDiscontinuitySet;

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
    // The line element of a piece of the set in element (two nodes, the
    // piece not degenerate); null, logged, otherwise.
    const OvElement* pieceElement(const OvElement* element, const OvCompact2DSegmentCellIntersection* piece) const;
    // Whether the physics takes the set's piece in the cell as a cut of it
    // (its jumps on ghost nodes); every piece unless told otherwise.
    virtual bool cutsCell(const OvCell* cell, const OvCompact2DSegmentCellIntersection* piece) const;
    // Jumps as dofs: a ghost copy of every node the set added (numbered
    // after the groups' nodes) given to each cut cell, in the order of its
    // pieces' line-element nodes (those that cut it); the state variable jumpId needs
    // affectedNodes 'both'. firstGhost mirrors node firstMirrored (both
    // stay -1 when the set added none). False, logged, otherwise.
    bool addJumpGhostNodes(const OvDiscontinuitySet* set, const char* jumpId, int& firstGhost, int& firstMirrored);
    // The same for the definition's set, unless the jumps are condensed.
    bool addJumpGhostNodes(LuaTable& table, const char* jumpId, int& firstGhost, int& firstMirrored);
    // The map of an element with ghost nodes (regular dofs at its nodes,
    // jump dofs at its ghosts), made once and kept in maps.
    const OvElementDof* ghostDofMapping(const OvElement* element, const QList<int>& regular, const QList<int>& jump,
                                        QHash<int, OvElementDof*>& maps) const;

private:
    const char* _typeName;
    mutable std::atomic<OvElementDof*> _maps[OV_NUM_CELL_TYPES] = {};
};
