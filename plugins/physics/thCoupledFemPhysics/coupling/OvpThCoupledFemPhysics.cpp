/*
 * Holds what the coupled flow and heat physics share: the description table and the work of
 * passing nodal conditions and materials on to two sub-physics. The table's ids are what the
 * accessors are looked up by, so its order is part of the contract with the element code. Loading
 * first makes sure that both sub-physics exist, then lets the base read the model, then links each
 * coupled material to its counterpart in the flow. The nodal methods use both sub-physics without
 * a test and so depend on that loading step.
 */
#include "coupling/OvpThCoupledFemPhysics.h"

#include "heat/OvpHeatFemPhysics.h"
#include "hydraulics/OvpHydraulic.h"
#include "hydraulics/OvpHydraulicDescription.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTHMaterial.h"
#include "materials/OvpHydraulicMaterial.h"

namespace {

using namespace OvpHydraulicDescription;

QMap<QString, QVariant> thCoupledFemPhysicsDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
    // The quadratic types are listed here, but heatFlow refuses them in its load check while
    // isoParametric has its default true.
    d.insert("cellTypes", QVariant::fromValue(Common::IntList{OV_QUAD4, OV_QUAD8, OV_TRI3, OV_TRI6, OV_HEX8,
                                                              OV_HEX20, OV_TET4}));
    d.insert("coordUnit", "m");
    d.insert("timeUnit", "s");
    d.insert("userUnitSystem", true);
    d.insert("materialTable", "materials");
    d.insert("materialIndex", "material");
    Common::Attribute iso;
    iso.id = 0;
    iso.name = QStringLiteral("isoParametric");
    iso.type = 1;
    iso.defaultValue = true;
    // No term reads it (the coupled element has no thermal strain of the
    // skeleton): optional, so that models without it still load.
    Common::Attribute reference;
    reference.id = 1;
    reference.name = QStringLiteral("referenceT");
    reference.type = 3;
    reference.unit = QStringLiteral("K");
    d.insert("attributes", QVariant::fromValue(Common::AttributeList{iso, reference}));
    // Without it the base would take every node for a dof node.
    d.insert("isoParametricAttribute", 0);
    // Elements on the worker threads: each writes the Gauss values of its
    // own points only (the flow's velocities); the flow's material point
    // holds accessors, no state.
    d.insert("parallel", unsigned(OvpFemPhysics::FemParallelElementAssembly));
    // P first, then T: the element positions 2k and 2k + 1.
    d.insert("stateVars", QVariant::fromValue(Common::ValueList{
                              value(0, "P", "pore pressure", "kPa", {shape(0)}, always()),
                              value(1, "T", "Temperature", "K", {shape(0)}, always())}));
    d.insert("nodeAttributes", QVariant::fromValue(Common::ValueList{value(
                                   0, "To", "Reference temperature", "K", {shape(0, -1, -1, true, -1, "12.6f")}, never())}));
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(0, "Temp", "Temperature at gauss point", "K", {shape(0, -1, -1, false, 2)}, always()),
                 stateReference(1, 0)}));
    // The ids must agree with the property constants from FluidConductivity to FluidHeatCapacity;
    // checkElementValues also finds the name for its message by id. The conductivity may be a
    // matrix, a vector or a scalar and is read through fillFluidConductivityMatrix, while the
    // other four are plain scalars.
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{
                 value(0, "kF", "Fluid conductivity", "W/(m.K)", {shape(2, -2, -2), shape(1, -2), shape(0)},
                       always()),
                 value(1, "alpha", "Thermal expansion of the solid", "1/K", {shape(0)}, always()),
                 value(2, "alphaF", "Thermal expansion of the pore fluid", "1/K", {shape(0)}, always()),
                 value(3, "rhoF", "Density of the pore fluid", "kg/m3", {shape(0)}, never()),
                 value(4, "cpF", "Specific heat capacity of the pore fluid", "J/(kg.K)", {shape(0)}, never())}));
    return d;
}

}  // namespace

OvpThCoupledFemPhysics::OvpThCoupledFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                                               const QString& description,
                                               const OvpFemPhysicsCommonMaterialFactory* materials,
                                               const OvLogCategory& logger)
    : OvpFemPhysicsCoupled(simulation, id, description, materials, logger), _typeName(typeName)
{
}

OvpThCoupledFemPhysics::~OvpThCoupledFemPhysics() = default;

const QMap<QString, QVariant>* OvpThCoupledFemPhysics::physicsMetaDataMap() const
{
    // Built on the first call and shared by all objects of the class. The initialization of a
    // local static is thread-safe, and the returned pointer stays valid after the object is gone.
    static const QMap<QString, QVariant> description = thCoupledFemPhysicsDescription();
    return &description;
}

// Both sub-physics receive the same lists, so each has to add to what is already there. On failure
// constant is left as it was, and the lists may hold the entries of the heat part.
bool OvpThCoupledFemPhysics::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                              bool& constant) const
{
    bool thermal = true, hydraulic = true;
    if (!_thermal->fixedNodalDofsBc(nodes, dofs, values, thermal) ||
        !_hydraulic->fixedNodalDofsBc(nodes, dofs, values, hydraulic))
        return false;
    // One varying condition in either part makes the whole set varying: true and false give false.
    constant = thermal && hydraulic;
    return true;
}

bool OvpThCoupledFemPhysics::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    return _thermal->fixedNodalForcesBc(nodes, dofs, values) && _hydraulic->fixedNodalForcesBc(nodes, dofs, values);
}

bool OvpThCoupledFemPhysics::checkAndLoadPrivateData(LuaTable& table)
{
    const QString plugin = QString::fromLatin1(pluginName());
    const char* names[] = {"HeatFemPhysics.heat", "FlowFemPhysics.Flow"};
    for (int i = 0; i < 2; ++i) {
        // Tested before the base loads anything, so a missing sub-physics is reported by name and
        // not met later as a null pointer.
        if (i == 0 ? !_thermal : !_hydraulic) {
            logger().log(ErrorLevel, QStringLiteral("%1: Sub-physics '%2' could not be created.")
                                         .arg(plugin, QString::fromLatin1(names[i])));
            return false;
        }
    }
    if (!OvpFemPhysicsCoupled::checkAndLoadPrivateData(table))
        return false;
    for (OvpFemPhysicsCommonMaterial* m : materialList()) {
        if (!m)
            continue;
        auto* coupled = dynamic_cast<OvpCoupledTHMaterial*>(m);
        // The flow is asked for its material under the coupled material's own name. This depends
        // on the translation set up when the sub-physics was created; in heatFlow it leads from
        // "thermoPorous" to "saturated".
        const auto* hydraulic = dynamic_cast<const OvpHydraulicMaterial*>(_hydraulic->material(m->typeName()));
        // A null result from the lookup also gives null in the cast, so a missing material and one
        // of the wrong type end in the same message.
        if (!coupled || !hydraulic) {
            logger().log(ErrorLevel, QStringLiteral("%1: Material '%2' has no linked '%3' sub-material.")
                                         .arg(plugin, m->typeName(), QStringLiteral("saturated")));
            return false;
        }
        // Each coupled material gets its flow counterpart before any element is assembled;
        // fillElementData gives FemError for a material without a hydraulic part.
        coupled->setHydraulicMaterial(hydraulic);
    }
    return true;
}

// K must already have its size, nodeDim() squared, as both callers in heatFlow arrange. They pass
// a null point and index -1 for a constant value, and the point with its index otherwise.
void OvpThCoupledFemPhysics::fillFluidConductivityMatrix(arma::mat& K, const OvElement* element,
                                                         const arma::vec* point, int index) const
{
    fillMatrixFromPropertyAc(propertyAc(FluidConductivity), element, point, index, K);
}
