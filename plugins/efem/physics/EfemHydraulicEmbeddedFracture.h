#pragma once
// Single-phase pore-fluid flow of a mesh crossed by the polylines of a
// discontinuity set ("embeddedHydro"). Every element is the auxiliary flow
// physics' ("auxPhys2"), which also gives the boundary conditions; a model
// with a cut element is refused at load, since the enriched pressure
// operators of a cut element (its conductivity, the jump interpolation and
// the mapping of the pressure jumps) are not defined.

#include "physics/EfemEmbeddedPhysics.h"

#include <armadillo>

class OvShape;
class OvpHydraulic;

class EfemHydraulicEmbeddedFracture : public EfemEmbeddedPhysics
{
public:
    EfemHydraulicEmbeddedFracture(const char* typeName, OvSimulationData* simulation, const QString& id,
                                  const QString& description,
                                  const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                  const OvLogCategory& logger);

    bool loadPrivateData(LuaTable& table) override;
    bool checkLoadedData() override;
    FemResultType fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                  OvpFemVectorSet& vectors) override;
    // The auxiliary physics' boundary loads, added at the element's regular
    // pressure rows.
    FemResultType fillElementDataForBc(const OvElement* element, const OvBoundaryCondition* bc, int entry, int item,
                                       int border, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override;
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override;
    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override;
    const QMap<QString, QVariant>* physicsMetaDataMap() const override;

    OvpHydraulic* auxiliaryPhysics() const { return _aux; }
    // The element template's pressure gradient; the elements use the
    // auxiliary physics' one.
    virtual double fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural,
                                      const arma::Mat<double>& X, const arma::Col<double>& N,
                                      const arma::Mat<double>& J, arma::Mat<double>& B) = 0;

protected:
    void linkMaterial(EfemMaterial& material) const override;
    // The pore pressure alone.
    QList<int> cellTypeDofs() const override;

private:
    OvpHydraulic* _aux = nullptr;
};
