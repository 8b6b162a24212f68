#include "physics/EfemHydraulicEmbeddedFracture.h"

#include "materials/EfemMaterial.h"
#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemPhysicsWrapper.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "hydraulics/OvpHydraulic.h"
#include "hydraulics/OvpHydraulicFlow.h"
#include "log/OvLogCategory.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "plugin/OvpFlowFemPhysicsFactory.h"

namespace {

using Flow = EfemPhysicsWrapper<OvpHydraulicFlow<OvpHydraulic>>;
using namespace OvpMechanicalDescription;

const char* const kFlowPlugin = "FlowFemPhysics";

QMap<QString, QVariant> efemHydraulicEmbeddedFractureDescription()
{
    QMap<QString, QVariant> d = EfemEmbeddedOperations::physicsDescription();
    d.insert("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "P", "Pore pressure", "kPa", {shape(0)}, always()),
                                                   value(1, "Pd", "Pore pressure jump", "kPa", {shape(0)}, always())}));
    return d;
}

}  // namespace

EfemHydraulicEmbeddedFracture::EfemHydraulicEmbeddedFracture(const char* typeName, OvSimulationData* simulation,
                                                             const QString& id, const QString& description,
                                                             const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                                             const OvLogCategory& logger)
    : EfemEmbeddedPhysics(typeName, simulation, id, description, materialFactory, logger)
{
    const OvpFemPhysicsCommonMaterialFactory* flowMaterials = OvpFlowFemPhysicsFactory::materialFactory(simulation);
    if (!flowMaterials)
        return;
    auto* flow = new Flow("Flow", simulation, QStringLiteral("auxPhys2"), QString(), flowMaterials, logger);
    addPhysics(flow);
    _aux = flow;
    for (const char* name : {"poroElastic", "poroDruckerPrager"}) {
        const int index = materialFactory ? materialFactory->typeIndex(QString::fromLatin1(name)) : -1;
        _aux->addMaterialTranslation(QString::fromLatin1(name), QStringLiteral("saturated"), index,
                                     QByteArray(name) == "poroElastic");
    }
}

bool EfemHydraulicEmbeddedFracture::loadPrivateData(LuaTable& table)
{
    if (!_aux) {
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading plugin '%2' for the auxiliary physics.")
                                     .arg(plugin(), QString::fromLatin1(kFlowPlugin)));
        return false;
    }
    if (!OvpFemPhysicsCoupled::loadPrivateData(table))
        return false;
    // A cut element would need the enriched pressure operators.
    const OvCellGroupSet* groups = meshGroupSet();
    const OvDiscontinuitySet* set = discontinuitySet();
    for (int i = 0; groups && set && i < groups->numCells(); ++i) {
        const OvCell* cell = groups->cell(i);
        if (cell && cell->isActive() && !set->cell2DPolylineIntersections(cell).isEmpty()) {
            logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': cut elements are not available for "
                                                    "'embeddedHydro' (its enriched pressure operators are not "
                                                    "specified).")
                                         .arg(plugin(), id()));
            return false;
        }
    }
    return true;
}

void EfemHydraulicEmbeddedFracture::linkMaterial(EfemMaterial& material) const
{
    material.hydraulicMaterial = _aux->material(material.typeName());
    material.mechanicalMaterial = nullptr;
}

bool EfemHydraulicEmbeddedFracture::checkLoadedData()
{
    return _aux->checkLoadedData() && OvpFemPhysicsCoupled::checkLoadedData();
}

const QMap<QString, QVariant>* EfemHydraulicEmbeddedFracture::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = efemHydraulicEmbeddedFractureDescription();
    return &description;
}

QList<int> EfemHydraulicEmbeddedFracture::cellTypeDofs() const { return {baseDof(0)}; }

OvpFemPhysics::FemResultType EfemHydraulicEmbeddedFracture::fillElementData(const OvElement* element,
                                                                            OvpFemMatrixSet& matrices,
                                                                            OvpFemVectorSet& vectors)
{
    const FemResultType r = _aux->fillElementData(element, matrices, vectors);
    if (r == FemError)
        logger().log(ErrorLevel, QStringLiteral("%1: Error loading fillElementdata.").arg(plugin()));
    // A failed material point is passed on, not assembled.
    return r;
}

OvpFemPhysics::FemResultType EfemHydraulicEmbeddedFracture::fillElementDataForBc(
    const OvElement* element, const OvBoundaryCondition* bc, int entry, int item, int border, OvpFemMatrixSet&,
    OvpFemVectorSet& vectors)
{
    if (!vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    arma::mat Kb;
    arma::vec fb;
    const FemResultType r = _aux->fillElementDataBc(element, bc, entry, item, border, Kb, fb);
    if (r != FemOk)
        return r;
    // The regular pressures open the element's rows.
    if (fb.n_elem > F.n_elem) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element %2 has more boundary rows than pressure dofs.")
                                     .arg(plugin())
                                     .arg(element->id() + 1));
        return FemError;
    }
    if (fb.n_elem > 0)
        F.subvec(0, fb.n_elem - 1) += fb;
    return FemOk;
}

bool EfemHydraulicEmbeddedFracture::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs,
                                                       QList<double>& values) const
{
    return _aux->fixedNodalForcesBc(nodes, dofs, values);
}

bool EfemHydraulicEmbeddedFracture::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                                     bool& constant) const
{
    return _aux->fixedNodalDofsBc(nodes, dofs, values, constant);
}
