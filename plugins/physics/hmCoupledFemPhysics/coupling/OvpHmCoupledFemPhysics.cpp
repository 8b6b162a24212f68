/*
 * Joins a mechanical and a flow sub-physics into one system and supplies what the couplings built
 * on it share: the base description, the numbering of element entries, loading, checks and
 * boundary conditions. createSubPhysics has to run before loading, which refuses to go on without
 * both parts. The numbering made by dofMapping and fillDofIndexPosition ties the rest together,
 * since element arrays and boundary loads are scattered through it. Most other calls are passed to
 * the two sub-physics in turn and stop at the first failure.
 */
#include "coupling/OvpHmCoupledFemPhysics.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "hydraulics/OvpHydraulic.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledHMMaterial.h"
#include "mechanics/OvpMechanicalDescription.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvElementDof.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include "luakit/LuaTable.h"

#include <armadillo>

namespace {

using namespace OvpMechanicalDescription;

}  // namespace

// Leaves the sub-physics to createSubPhysics, because their types depend on the coupling being
// built.
OvpHmCoupledFemPhysics::OvpHmCoupledFemPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                                               const QString& description,
                                               const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                               const OvLogCategory& logger)
    : OvpFemPhysicsCoupled(simulation, id, description, materialFactory, logger), _typeName(typeName)
{
}

OvpHmCoupledFemPhysics::~OvpHmCoupledFemPhysics() = default;

// Returned by value so that a coupling can add its own entries, such as the cell types, which are
// not set here, or a further pressure.
QMap<QString, QVariant> OvpHmCoupledFemPhysics::baseDescription()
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
    iso.id = 0;
    iso.name = QStringLiteral("isoParametric");
    iso.type = 1;
    iso.defaultValue = true;
    d.insert("attributes", QVariant::fromValue(Common::AttributeList{iso}));
    // Refers to the attribute by its id, so it must stay equal to iso.id above.
    d.insert("isoParametricAttribute", 0);
    const Common::ValueType displacement = Common::named(shape(1, -2), Common::spaceComponents());
    // The order is relied on elsewhere: index 0 is the displacement, and everything from index 1
    // on is treated as a pressure by dofMapping, fillDofIndexPosition and calcDerivedResults.
    d.insert("stateVars",
             QVariant::fromValue(Common::ValueList{value(0, "u", "Displacement", "m", {displacement}, always()),
                                                   value(1, "P", "Pore pressure", "kPa", {shape(0)}, always())}));
    return d;
}

// Either pointer ends up null if the sub-physics is not created or has another type. Nothing is
// reported here; the type names are kept so that checkAndLoadPrivateData can name the one that
// failed.
void OvpHmCoupledFemPhysics::createSubPhysics(const QString& solidType, const QString& flowType)
{
    _solidType = solidType;
    _flowType = flowType;
    _mechanical = dynamic_cast<OvpMechanicalPhysics*>(addPhysics(solidType));
    _flow = dynamic_cast<OvpHydraulic*>(addPhysics(flowType));
}

// An 8-node quadrilateral has pressures at 8 nodes with "isoParametric" true and at its 4 vertices
// otherwise.
int OvpHmCoupledFemPhysics::pressureNodes(const OvElement* element) const
{
    return isoParametric() ? element->numNodes() : element->geometry().numVertices();
}

// Built once per cell type and taken from the cache afterwards. The order of the lists must agree
// with fillDofIndexPosition, which computes the same positions without looking at the map.
const OvElementDof* OvpHmCoupledFemPhysics::dofMapping(OvCellType type) const
{
    if (const OvElementDof* map = cachedDofMapping(type))
        return map;
    // The displacement list, then the pressures: the element entries follow
    // these lists, not the order of the dof ids.
    QList<int> u, pressures;
    // The components of the displacement follow one another from its base dof; without an accessor
    // the list stays empty.
    for (int j = 0; svAc(0) && j < svAc(0)->info()->size(); ++j)
        u << baseDof(0) + j;
    for (int i = 1; i < svCount(); ++i)
        pressures << baseDof(i);
    return splitDofMapping(type, u, pressures);
}

// Gives the places of the displacements and pressures within an element array. Both lists run node
// by node, and pIdx holds all pressures of a node together, so callers reach one kind of pressure
// by stepping through it with stride k. It counts on the pressure nodes being the first nodes of
// the element.
void OvpHmCoupledFemPhysics::fillDofIndexPosition(const OvElement* element, QList<int>& uIdx, QList<int>& pIdx) const
{
    uIdx.clear();
    pIdx.clear();
    const int d = nodeDim();
    const int k = svCount() - 1;  // pressures per pressure node
    const int n = element->numNodes();
    const int nP = pressureNodes(element);
    for (int i = 0; i < n; ++i) {
        // A pressure node takes d + k entries, a later node only d, after the nP * k pressures
        // already placed. With d = 2, k = 2 and 4 pressure nodes out of 8, node 3 starts at 4 * 3
        // = 12, node 4 at 8 + 8 = 16 and node 7 at 8 + 14 = 22, for 24 entries in all.
        const int first = i < nP ? (d + k) * i : nP * k + i * d;
        for (int j = 0; j < d; ++j)
            uIdx << first + j;
        for (int j = 0; i < nP && j < k; ++j)
            pIdx << first + d + j;
    }
}

// The order matters: both sub-physics must exist, then load, then this physics reads its own
// materials, and only then can the coupled materials be linked to their counterparts.
bool OvpHmCoupledFemPhysics::checkAndLoadPrivateData(LuaTable& table)
{
    const QString plugin = QString::fromLatin1(pluginName());
    // Without them nothing below can load.
    for (const auto& sub : {qMakePair(static_cast<void*>(_mechanical), _solidType),
                            qMakePair(static_cast<void*>(_flow), _flowType)}) {
        // The two pointers have different types and are compared as void* so that one loop can
        // serve both.
        if (!sub.first) {
            logger().log(ErrorLevel, QStringLiteral("%1: Sub-physics '%2' could not be created.").arg(plugin, sub.second));
            return false;
        }
    }
    // The displacements live on every node, whatever "isoParametric" says
    // of the pressure: the solid reads it true (its surface loads reach every
    // node), the flow and this physics read the model's value.
    for (OvpFemPhysicsCommon* p : auxPhysics())
        if (!loadAuxPhysics(p, table, p == static_cast<OvpFemPhysicsCommon*>(_mechanical)))
            return false;
    if (!OvpFemPhysicsCommon::checkAndLoadPrivateData(table))
        return false;
    for (OvpFemPhysicsCommonMaterial* m : materialList()) {
        // The counterparts are looked up in each sub-physics under the coupled material's own type
        // name. Materials that are not coupled ones are left alone.
        auto* coupled = dynamic_cast<OvpCoupledHMMaterial*>(m);
        if (coupled)
            coupled->setPhysicsMaterials(_flow->material(m->typeName()), _mechanical->material(m->typeName()));
    }
    return true;
}

bool OvpHmCoupledFemPhysics::checkLoadedData()
{
    // The sub-physics are used without a null test, since loading has already failed if one is
    // missing.
    if (!_mechanical->checkLoadedData() || !_flow->checkLoadedData() || !OvpFemPhysicsCoupled::checkLoadedData())
        return false;
    return checkPressureNodes();
}

// Returns true at once when "isoParametric" is false, because the loop condition includes it.
// Otherwise a cell passes only if it has no nodes besides its vertices: 4 of 4 for a linear
// quadrilateral, but not 8 against 4 for a quadratic one.
bool OvpHmCoupledFemPhysics::checkPressureNodes() const
{
    const OvCellGroupSet* groups = meshGroupSet();
    const int n = groups ? groups->numCells() : 0;
    for (int i = 0; i < n && isoParametric(); ++i) {
        const OvElement* e = static_cast<const OvElement*>(groups->cell(i));
        // The pressures are linear over the vertices: every node of a
        // quadratic cell cannot carry them.
        if (e && e->isActive() && supportsCellType(e->type()) && e->numNodes() != e->geometry().numVertices()) {
            logger().log(ErrorLevel, QStringLiteral("%1: quadratic cells need \"isoParametric\" false.")
                                         .arg(QString::fromLatin1(pluginName())));
            return false;
        }
    }
    return true;
}

// Solid first, then flow, then the base class; a failure skips those that follow.
bool OvpHmCoupledFemPhysics::stateLoaded(OvStateDump* dump)
{
    return _mechanical->stateLoaded(dump) && _flow->stateLoaded(dump) && OvpFemPhysicsCoupled::stateLoaded(dump);
}

bool OvpHmCoupledFemPhysics::addStateItemsToGroup(OvStateDump* dump, bool fixedSize, int group)
{
    return _mechanical->addStateItemsToGroup(dump, fixedSize, group) &&
           _flow->addStateItemsToGroup(dump, fixedSize, group);
}

bool OvpHmCoupledFemPhysics::calcDerivedResults(bool final)
{
    // Fills the pressures at nodes that carry none of their own before the sub-physics derive
    // results from them.
    for (int i = 1; i < svCount(); ++i)
        if (!fillMissingNodeValues(svAc(i)))
            return false;
    return _mechanical->calcDerivedResults(final) && _flow->calcDerivedResults(final);
}

bool OvpHmCoupledFemPhysics::checkMeshDimension(int dim)
{
    // qstrcmp gives 0 for equal strings. These two types are refused outside 2D before the base
    // class applies its general check.
    const bool axisymmetric = qstrcmp(_typeName, "Axisymmetric") == 0 || qstrcmp(_typeName, "AxInterface") == 0;
    if (dim != 2 && axisymmetric) {
        logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2' does not support %3D meshes.")
                                     .arg(QString::fromLatin1(pluginName()), id())
                                     .arg(dim));
        return false;
    }
    return OvpFemPhysicsCoupled::checkMeshDimension(dim);
}

// Returns false in every case, so that a check can log and fail in a single return statement.
bool OvpHmCoupledFemPhysics::outOfRange(const QString& property, const QString& owner, double value) const
{
    // The form of arg() with several strings fills %1 to %3 in one pass; the number then takes the
    // lowest marker left, %4.
    logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                 .arg(QString::fromLatin1(pluginName()), property, owner)
                                 .arg(value));
    return false;
}

// Members are initialized in the order of their declaration, so the want flags must be declared
// ahead of the arrays that use them. With "forces" false the external force vector is left out
// even if the set contains it.
OvpHmCoupledFemPhysics::ElementArrays::ElementArrays(OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors,
                                                     arma::uword numDof, bool forces)
    : wantK(matrices.containsType(OVP_FEM_K_MATRIX)),
      wantC(matrices.containsType(OVP_FEM_C_MATRIX)),
      wantFi(vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR)),
      wantF(forces && vectors.containsType(OVP_FEM_FORCE_VECTOR)),
      K(matrices.useMatrix(OVP_FEM_K_MATRIX, wantK, false)),
      C(matrices.useMatrix(OVP_FEM_C_MATRIX, wantC, false)),
      Fi(vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, wantFi)),
      Fe(vectors.useVector(OVP_FEM_FORCE_VECTOR, wantF))
{
    // Requested arrays are sized and cleared here because assembly adds to them. The others keep
    // whatever they held, so their flag has to be tested before use.
    if (wantK)
        K.zeros(numDof, numDof);
    if (wantC)
        C.zeros(numDof, numDof);
    if (wantFi)
        Fi.zeros(numDof);
    if (wantF)
        Fe.zeros(numDof);
}

// Looks at the requested arrays only, as the others may hold old values. A single NaN or infinity
// fails the element, which is named counting from 1.
bool OvpHmCoupledFemPhysics::finiteElementArrays(const OvElement* element, const ElementArrays& a) const
{
    if ((a.wantK && !a.K.is_finite()) || (a.wantC && !a.C.is_finite()) || (a.wantFi && !a.Fi.is_finite()) ||
        (a.wantF && !a.Fe.is_finite())) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element %2 gives values that are not finite.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(element->id() + 1));
        return false;
    }
    return true;
}

bool OvpHmCoupledFemPhysics::positiveJacobian(const OvElement* element, double det, int point) const
{
    // NaN fails this comparison too and is refused like a zero or negative determinant.
    if (det > 0.0)
        return true;
    logger().log(ErrorLevel, QStringLiteral("%1: Element %2 has a Jacobian determinant of %3 at point %4.")
                                 .arg(QString::fromLatin1(pluginName()))
                                 .arg(element->id() + 1)
                                 .arg(det)
                                 .arg(point + 1));
    return false;
}

OvpFemPhysics::FemResultType OvpHmCoupledFemPhysics::fillElementDataForBc(const OvElement* element,
                                                                         const OvBoundaryCondition* bc, int line,
                                                                         int k, int border, OvpFemMatrixSet&,
                                                                         OvpFemVectorSet& vectors)
{
    // Without a condition or a request for the force vector there is nothing to add, which counts
    // as success.
    if (!bc || !vectors.containsType(OVP_FEM_FORCE_VECTOR))
        return FemOk;
    const OvElementDof* map = dofMapping(element);
    if (!map)
        return FemError;
    arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    // Cleared before the condition is matched, so one that neither sub-physics recognizes leaves a
    // zero vector of the right size.
    F.zeros(map->numDof());
    QList<int> uIdx, pIdx;
    fillDofIndexPosition(element, uIdx, pIdx);
    const int d = nodeDim();
    const int n = element->numNodes();
    arma::mat K;
    arma::vec f;
    const QString plugin = QString::fromLatin1(pluginName());
    // Ties a boundary condition id to the solid's member function that integrates it and to the
    // message for its failure.
    struct Hook {
        int bc;
        FemResultType (OvpMechanicalPhysics::*fill)(const OvElement*, const OvBoundaryCondition*, int, int, int,
                                                    arma::mat&, arma::vec&);
        const char* error;
    };
    static const Hook hooks[] = {
        {OvpMechanicalPhysics::PressureLoad, &OvpMechanicalPhysics::fillElementDataPressBc,
         "%1: Error loading prescribed pressure."},
        {OvpMechanicalPhysics::HydrostaticLoad, &OvpMechanicalPhysics::fillElementDataHydPressBc,
         "%1: Error loading hydrostatic pressure."},
        {OvpMechanicalPhysics::WaterPressure, &OvpMechanicalPhysics::fillElementDataWaterSheepPressBc,
         "%1: Error loading Water sheep pressure."}};
    // Conditions are matched by address against the solid's own. A hook fills f for the
    // displacements alone, and uIdx moves it into the coupled numbering: in 2D with two pressures
    // per node, entry 5 is component 1 of node 2 and lands at 4 * 2 + 1 = 9.
    for (const Hook& h : hooks) {
        if (bc != _mechanical->boundaryCondition(h.bc))
            continue;
        // Sized and cleared for displacements only. K is there for the hook's signature; its
        // values are not carried into the coupled system.
        K.zeros(n * d, n * d);
        f.zeros(n * d);
        const FemResultType code = (_mechanical->*h.fill)(element, bc, line, k, border, K, f);
        if (code != FemOk) {
            logger().log(ErrorLevel, QString::fromLatin1(h.error).arg(plugin));
            return code;
        }
        // Entry j: node j / d, component j % d, as the displacement list.
        for (arma::uword j = 0; j < f.n_elem && j < arma::uword(uIdx.size()); ++j)
            F(uIdx[int(j)]) += f(j);
        return FemOk;
    }
    // Border flows reach the (matrix) pressure entries, the first of each node.
    if (bc == _flow->boundaryCondition(OvpHydraulic::SurfacePoreFlow)) {
        const FemResultType code = _flow->fillElementDataBc(element, bc, line, k, border, K, f);
        if (code != FemOk)
            return code;
        // The flow gives one entry per pressure node, while pIdx has as many as there are
        // pressures. With two of them in 2D, entry 3 goes to pIdx[6], which is position 14, the
        // first pressure of node 3.
        const int stride = svCount() - 1;
        for (arma::uword j = 0; j < f.n_elem && int(j) * stride < pIdx.size(); ++j)
            F(pIdx[int(j) * stride]) += f(j);
    }
    return FemOk;
}

bool OvpHmCoupledFemPhysics::fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                              bool& constant) const
{
    // Each sub-physics resets the flag it is given.
    bool mechanical = true, flow = true;
    // Both sub-physics are handed the same lists. If the solid fails, the flow is not asked and
    // its flag stays true.
    const bool ok = _mechanical->fixedNodalDofsBc(nodes, dofs, values, mechanical) &&
                    _flow->fixedNodalDofsBc(nodes, dofs, values, flow);
    // The values count as constant only if both sub-physics say so; passing the caller's flag to
    // both would keep just the flow's answer.
    constant = mechanical && flow;
    return ok;
}

bool OvpHmCoupledFemPhysics::fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const
{
    // The flow is asked first here, and its failure leaves out the solid's forces.
    return _flow->fixedNodalForcesBc(nodes, dofs, values) && _mechanical->fixedNodalForcesBc(nodes, dofs, values);
}
