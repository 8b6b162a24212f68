/*
 * Joins a mechanical and a heat sub-physics into one element system and does everything around the
 * element routine, which the derived class supplies. The sub-physics are created first; loading
 * then reads their data, this physics' own data and finally the links between materials, each step
 * relying on the one before. Boundary conditions are evaluated by the sub-physics in compact
 * numberings of their own and scattered here into the shared element arrays. The positions come
 * from layout(), so the dof mapping, the index lists and the boundary arrays have to follow the
 * same order.
 */
#include "coupling/OvpFullyTmCoupledFemPhysics.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "heat/OvpHeatFemPhysics.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTMMaterial.h"
#include "materials/OvpMaterialIsotropicDamage.h"
#include "materials/OvpMaterialIsotropicTMDamage.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvCell.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <QObject>

using namespace OvpMechanicalDescription;

// The type name is kept as a pointer, not copied, so the string passed in must outlive the object.
OvpFullyTmCoupledFemPhysics::OvpFullyTmCoupledFemPhysics(const char* typeName, OvSimulationData* simulation,
                                                         const QString& id, const QString& description,
                                                         const OvpFemPhysicsCommonMaterialFactory* materials,
                                                         const OvLogCategory& logger)
    : OvpFemPhysicsCoupled(simulation, id, description, materials, logger), _typeName(typeName)
{
}

OvpFullyTmCoupledFemPhysics::~OvpFullyTmCoupledFemPhysics() = default;

// Returned by value so that a derived class can extend its own copy before caching it.
QMap<QString, QVariant> OvpFullyTmCoupledFemPhysics::baseDescription()
{
    Common::registerMetaTypes();
    QMap<QString, QVariant> d;
    d.insert("dimension", QVariant::fromValue(Common::IntList{2, 3}));
    d.insert("coordUnit", "m");
    d.insert("timeUnit", "s");
    d.insert("userUnitSystem", true);
    d.insert("materialTable", "materials");
    d.insert("materialIndex", "material");
    Common::Attribute iso;
    iso.id = IsoParametric;
    iso.name = QStringLiteral("isoParametric");
    iso.type = 1;
    iso.defaultValue = true;
    Common::Attribute reference;
    reference.id = ReferenceTemperature;
    reference.name = QStringLiteral("referenceT");
    reference.type = 3;
    reference.unit = QStringLiteral("K");
    reference.required = always();
    Common::Attribute strain;
    strain.id = ThermalStrain;
    strain.name = QStringLiteral("thermalStrain");
    strain.type = 1;
    strain.defaultValue = false;
    d.insert("attributes", QVariant::fromValue(Common::AttributeList{iso, reference, strain}));
    d.insert("isoParametricAttribute", int(IsoParametric));
    // u first, then T: the order of each node's element positions.
    const Common::ValueType displacement = Common::named(shape(1, -2), Common::spaceComponents());
    d.insert("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "u", "Displacement", "m", {displacement}, always()),
                                                   value(1, "T", "Temperature", "K", {shape(0)}, always())}));
    // An optional nodal field: the derived element routine takes its reference temperatures from
    // here when the model supplies them, and from "referenceT" otherwise.
    d.insert("nodeAttributes", QVariant::fromValue(Common::ValueList{value(
                                   0, "To", "Reference temperature", "K", {shape(0, -1, -1, true, -1, "12.6f")}, never())}));
    // alpha dT m at each point, written when "thermalStrain" asks for it.
    d.insert("gaussAttributes",
             QVariant::fromValue(Common::ValueList{
                 value(GaussThermalStrain, "ET", "Thermal strain", "",
                       {Common::named(shape(1, -3, -1, false, 2, "12.4f"), strainComponents())},
                       equals("attributes", "thermalStrain", true))}));
    d.insert("properties",
             QVariant::fromValue(Common::ValueList{value(0, "alpha", "Expansion factor", "1/K", {shape(0)}, always())}));
    return d;
}

// Built at the first call and shared by the objects of the class; callers receive a pointer to the
// static map and do not own it.
const QMap<QString, QVariant>* OvpFullyTmCoupledFemPhysics::physicsMetaDataMap() const
{
    static const QMap<QString, QVariant> description = baseDescription();
    return &description;
}

// A sub-physics that is missing or of another class becomes a null pointer here without a message;
// checkAndLoadPrivateData reports it and refuses the model.
void OvpFullyTmCoupledFemPhysics::createSubPhysics(const char* mechanical, const char* heat)
{
    _mechanical = dynamic_cast<OvpMechanicalPhysics*>(addPhysics(QString::fromLatin1(mechanical)));
    _thermal = dynamic_cast<OvpHeatFemPhysics*>(addPhysics(QString::fromLatin1(heat)));
}

// A planar quad8 has d = 2 and n = 8. With "isoParametric" true nT is 8 and the size 24. With it
// false nT is 4 and the size 20: temperatures sit at 2, 5, 8 and 11, and the displacements of the
// first midside node start at 12.
OvpFullyTmCoupledFemPhysics::Layout OvpFullyTmCoupledFemPhysics::layout(const OvElement* e) const
{
    const int n = e->numNodes();
    return Layout{nodeDim(), n, isoParametric() ? n : e->geometry().numVertices()};
}

const OvElementDof* OvpFullyTmCoupledFemPhysics::dofMapping(OvCellType type) const
{
    if (const OvElementDof* map = cachedDofMapping(type))
        return map;
    // The displacement list, then T: the element entries follow these
    // lists, not the order of the dof ids.
    QList<int> u;
    // One dof id per component of the displacement variable: two components from base 3 give {3,
    // 4}. Without an accessor the list stays empty.
    for (int j = 0; svAc(0) && j < svAc(0)->info()->size(); ++j)
        u << baseDof(0) + j;
    return splitDofMapping(type, u, {baseDof(1)});
}

// Both lists are cleared first, so a caller can reuse them from element to element. Nodes from nT
// on add displacements but no temperature: a planar quad8 with vertex temperatures gives 16
// entries in uIdx and 4 in tIdx.
void OvpFullyTmCoupledFemPhysics::fillDofIndexPosition(const OvElement* e, QList<int>& uIdx, QList<int>& tIdx) const
{
    uIdx.clear();
    tIdx.clear();
    const Layout L = layout(e);
    for (int i = 0; i < L.n; ++i) {
        for (int j = 0; j < L.d; ++j)
            uIdx << L.u(i, j);
        if (i < L.nT)
            tIdx << L.t(i);
    }
}

bool OvpFullyTmCoupledFemPhysics::checkAndLoadPrivateData(LuaTable& table)
{
    const QString plugin = QString::fromLatin1(pluginName());
    if (!_mechanical || !_thermal) {
        logger().log(ErrorLevel, QStringLiteral("%1: Sub-physics of '%2' could not be created.")
                                     .arg(plugin, QString::fromLatin1(_typeName)));
        return false;
    }
    // The displacements live on every node whatever "isoParametric" says of
    // the temperature: the mechanical sub-physics reads it true, the heat
    // one and this physics the model's value.
    for (OvpFemPhysicsCommon* p : auxPhysics())
        if (!loadAuxPhysics(p, table, p == static_cast<OvpFemPhysicsCommon*>(_mechanical)))
            return false;
    // Has to precede the loop below, which walks this physics' own materials, and to follow the
    // sub-physics, whose materials they are linked to.
    if (!OvpFemPhysicsCommon::checkAndLoadPrivateData(table))
        return false;
    for (OvpFemPhysicsCommonMaterial* m : materialList()) {
        if (!m)
            continue;
        auto* coupled = dynamic_cast<OvpCoupledTMMaterial*>(m);
        // The lookup uses the coupled material's name. The derived class registers the
        // translations in its constructor, which is how "isotropicTMDamage" can find a mechanical
        // "isotropicDamage".
        OvpFemPhysicsCommonMaterial* linked = _mechanical->material(m->typeName());
        // The elastic kin: the reference temperature's load takes their
        // elastic stiffness; the thermal damage the wrapped material's
        // criterion and law.
        const auto* elastic = dynamic_cast<const OvpMechanicalMaterialElastic*>(linked);
        const bool damage = dynamic_cast<OvpMaterialIsotropicTMDamage*>(m) != nullptr;
        if (!coupled || !elastic || (damage && !dynamic_cast<const OvpMaterialIsotropicDamage*>(elastic))) {
            logger().log(ErrorLevel, QStringLiteral("%1: Material '%2' has no linked '%3' sub-material.")
                                         .arg(plugin, m->typeName(),
                                              QString::fromLatin1(damage ? "isotropicDamage" : "elastic")));
            return false;
        }
        // No thermal sub-material: the heat sub-physics' own properties conduct.
        coupled->setPhysicsMaterials(nullptr, linked);
    }
    return true;
}

// The condition's owner decides the rows it reaches: the heat sub-physics is asked first, then the
// three mechanical pressure loads. Only arrays the caller's sets contain are written, and each is
// zeroed at full element size so that the other field's rows contribute nothing.
OvpFemPhysics::FemResultType OvpFullyTmCoupledFemPhysics::fillElementDataForBc(const OvElement* e,
                                                                               const OvBoundaryCondition* bc,
                                                                               int line, int index, int border,
                                                                               OvpFemMatrixSet& matrices,
                                                                               OvpFemVectorSet& vectors)
{
    const Layout L = layout(e);
    const int size = L.size();
    arma::mat Kb;
    arma::vec Fb, Ib;
    if (_thermal->calcBoundaryConditions().contains(bc)) {
        bool convective = false;
        const FemResultType code = _thermal->fillElementDataBc(e, bc, line, index, border, Kb, Fb, Ib, convective);
        if (code != FemOk)
            return code;
        if (vectors.containsType(OVP_FEM_FORCE_VECTOR)) {
            arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
            F.zeros(size);
            // Fb counts temperature nodes alone; L.t moves entry a to its place behind that node's
            // displacements, for example entry 1 to position 5 in the plane.
            for (int a = 0; a < L.nT; ++a)
                F(L.t(a)) = Fb(a);
        }
        // A condition that is not convective is complete with its force vector. A convective one
        // depends on the unknown temperature, so it also adds a matrix and internal forces.
        if (!convective)
            return FemOk;
        if (matrices.containsType(OVP_FEM_K_MATRIX)) {
            arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
            K.zeros(size, size);
            for (int a = 0; a < L.nT; ++a)
                for (int b = 0; b < L.nT; ++b)
                    K(L.t(a), L.t(b)) = Kb(a, b);
        }
        if (vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR)) {
            arma::vec& I = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
            I.zeros(size);
            for (int a = 0; a < L.nT; ++a)
                I(L.t(a)) = Ib(a);
        }
        return FemOk;
    }
    // The pressure loads below deliver nothing but external forces, so there is no work when the
    // solver did not ask for them.
    if (!vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    const int V = L.n * L.d;
    Kb.zeros(V, V);
    Fb.zeros(V);
    FemResultType code = FemOk;
    const char* failure = nullptr;
    if (bc == _mechanical->boundaryCondition(OvpMechanicalPhysics::PressureLoad)) {
        code = _mechanical->fillElementDataPressBc(e, bc, line, index, border, Kb, Fb);
        failure = "%1: Error loading prescribed pressure.";
    } else if (bc == _mechanical->boundaryCondition(OvpMechanicalPhysics::HydrostaticLoad)) {
        code = _mechanical->fillElementDataHydPressBc(e, bc, line, index, border, Kb, Fb);
        failure = "%1: Error loading hydrostatic pressure.";
    } else if (bc == _mechanical->boundaryCondition(OvpMechanicalPhysics::WaterPressure)) {
        code = _mechanical->fillElementDataWaterSheepPressBc(e, bc, line, index, border, Kb, Fb);
        failure = "%1: Error loading Water sheep pressure.";
    } else {
        // A condition that belongs to neither group is accepted and leaves the sets untouched.
        return FemOk;
    }
    // The failure text is set whenever this point is reached, because the branch without one has
    // returned.
    if (code != FemOk) {
        logger().log(ErrorLevel, QObject::tr(failure).arg(QString::fromLatin1(pluginName())));
        return code;
    }
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    F.zeros(size);
    // Fb is numbered a * d + j over displacements alone. In a planar quad8, entry 11 (node 5,
    // component 1) goes to position 16 when every node has a temperature, and to 15 when only the
    // four vertices do.
    for (int a = 0; a < L.n; ++a)
        for (int j = 0; j < L.d; ++j)
            F(L.u(a, j)) = Fb(a * L.d + j);
    return FemOk;
}

// Separate flags keep the second sub-physics from overwriting the answer of the first. If either
// call fails, constant is left as the caller passed it.
bool OvpFullyTmCoupledFemPhysics::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                                   bool& constant) const
{
    bool mechanical = true, thermal = true;
    if (!_mechanical->fixedNodalDofsBc(nodes, dofs, values, mechanical) ||
        !_thermal->fixedNodalDofsBc(nodes, dofs, values, thermal))
        return false;
    constant = mechanical && thermal;
    return true;
}

// The mechanical sub-physics is not asked once the heat one has failed, and after a failure the
// lists may hold part of the entries.
bool OvpFullyTmCoupledFemPhysics::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    return _thermal->fixedNodalForcesBc(nodes, dofs, values) && _mechanical->fixedNodalForcesBc(nodes, dofs, values);
}
