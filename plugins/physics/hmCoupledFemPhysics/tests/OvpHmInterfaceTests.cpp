// The hydro-mechanical joints: a zero-thickness interface whose opening
// follows the pore pressure and whose conductance follows the joint's state,
// loaded through the driver, against the closed forms of a parallel-plate
// fracture.

#include "OvpHmTestSupport.h"

#include "coupling/OvpHydroMechanicalInterface.h"
#include "materials/OvpCohesiveLinearSoftening.h"
#include "materials/OvpHMInterfaceMaterial.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalPhysics.h"

#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>
#include "OrvaTestPaths.h"

namespace {

// Gives the tests typed access to the mesh 'm' and the physics 'hm', the ids that Joint::text()
// writes. The casts are dereferenced unchecked, so call these helpers only after loadModel() has
// succeeded.
class HmInterfaceModel : public OvModelHarness
{
public:
    HmInterfaceModel() : OvModelHarness(ORVA_PLUGIN_DIR) {}
    OvElementMesh* elementMesh() const { return dynamic_cast<OvElementMesh*>(mesh("m")); }
    // n counts from 0 while the model text numbers nodes from 1, so node("u", 2) is node 3 of the
    // file. The vector copies the components, so it stays valid once the accessor is destroyed on
    // return.
    arma::vec node(const char* id, int n) const
    {
        std::unique_ptr<OvValueAccessor> acc(elementMesh()->nodeValueAccessor(id, Unit(), elementMesh()->logger()));
        return arma::vec(acc->value(n), acc->info()->size());
    }
    // Writes entry i straight to node i + 1 of the file, without boundary conditions or a solve,
    // so a single element can be evaluated at a chosen pressure field. An entry per mesh node is
    // expected; a longer vector would run past the nodes.
    void setPressures(const arma::vec& p) const
    {
        std::unique_ptr<OvValueAccessor> acc(elementMesh()->nodeValueAccessor("P", Unit(), elementMesh()->logger()));
        for (arma::uword i = 0; i < p.n_elem; ++i)
            acc->setScalarValue(int(i), p(i));
    }
    OvpHydroMechanicalInterface* physics() const
    {
        return dynamic_cast<OvpHydroMechanicalInterface*>(data()->solutionData()->physics().value("hm"));
    }
    const OvElement* element() const { return static_cast<const OvElement*>(elementMesh()->cell(0)); }
};

// A joint of length 1 m along x: int2dl4 (bottom 1, 2, top 3, 4; node 1
// faces 4), or int2dl6 with its mid-plane nodes 5, 6. The bottom is fixed,
// the top on rollers along x. Gap 1e-3 m, uf 1e-6 kPa s, Kn 1e6 kPa/m.
struct Joint {
    // Only 'int2dl6' makes text() add mid-plane nodes. The other values still get the four-node
    // text, which the 3D helpers below rewrite.
    QByteArray cellType = "int2dl4";
    QByteArray type = "Interface";
    QByteArray material = "elasticInterface";
    // Extra material data as "name = value" pairs separated by commas. text() uses the string
    // twice: the names become property declarations without a unit, and the whole string goes into
    // the value row.
    QByteArray constants;
    // Pasted directly behind the boundary condition list of the PhysicalMethod, so a non-empty
    // value must start with a comma, as in ", permeabilityUpdate = true".
    QByteArray keys;
    QByteArray stateVars = "'u', 'P'";
    // Further model blocks. Any non-empty text also puts 'pressure' into the physics' boundary
    // conditions, so it has to define a condition with exactly that id.
    QByteArray extra;
    QByteArray iopen = "0";

    QByteArray text() const
    {
        const bool mid = cellType == "int2dl6";
        QByteArray props = "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gap', unit = 'm' }, "
                           "{ id = 'uf' }, { id = 'h', unit = 'm' }, { id = 'Iopen' }";
        // Splitting an empty string yields one empty item, which the name check below drops, so a
        // joint without constants declares nothing extra. "Sn = 100, Ts = 100" declares Sn and Ts.
        for (const QByteArray& item : constants.split(',')) {
            const QByteArray name = item.split('=').value(0).trimmed();
            if (!name.isEmpty())
                props += ", { id = '" + name + "' }";
        }
        // The faces coincide: nodes 1 and 4 lie at (0, 0), nodes 2 and 3 at (1, 0), and the
        // aperture comes from Gap rather than from the coordinates. The row { 'top', 0 } gives ux
        // alone, so uy takes its default of 1e20 and the top stays free to open. The 3D helpers
        // and the refusal cases search this text literally, so a change of spacing or order here
        // has to be repeated in their replace() patterns.
        return "Simulation{ name = 'hm', options = { maxThreads = 0 } }\n" + hmtest::declarations(stateVars, 2) +
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { " + props +
               " }, values = {{ id = 'one', Kn = 1e6, Ks = 1e6, Gap = 1e-3, uf = 1e-6, h = 1, Iopen = " + iopen +
               (constants.isEmpty() ? QByteArray() : ", " + constants) +
               " }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', stateVars = { " +
               stateVars + " }, cellProperties = { 'mat' }, nodeData = { {0, 0}, {1, 0}, {1, 0}, {0, 0}" +
               (mid ? ", {0, 0}, {1, 0}" : "") + " }, cellData = {{ cellType = '" + cellType +
               "', cellGroup = 'all', mat = 1, cellList = { {1, 2, 3, 4" + (mid ? ", 5, 6" : "") +
               "} } }}, nodeSetData = { { id = 'bottom', nodeList = { 1, 2 } }, { id = 'top', nodeList = { 3, 4 } }, "
               "{ id = 'all', nodeList = { 1, 2, 3, 4" + (mid ? ", 5, 6" : "") + " } } } }\n"
               "BoundaryCondition{ id = 'supports', type = 'node displacements', mesh = 'm', properties = { "
               "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 } }, nodeValues = { { 'bottom', 0, 0 }, "
               "{ 'top', 0 } } }\n" + extra +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'hm', typeName = 'HmCoupledFemPhysics." + type +
               "', type = 'fem', mesh = 'm', materials = '" + material + "', boundaryConditions = { 'supports'" +
               (extra.isEmpty() ? "" : ", 'pressure'") + " }" + keys + " }\n";
    }
};

// The set 'all' includes the mid-plane nodes where the cell has them, so the same condition also
// loads the joints whose faces feel the mid-plane pressure alone.
const QByteArray kPressureEverywhere =
    "BoundaryCondition{ id = 'pressure', type = 'node pore pressure', mesh = 'm', properties = { "
    "{ id = 'P', unit = 'kPa' } }, nodeValues = { { 'all', 100 } } }\n";

const char* const kStep = "local s = fem.initTransientSolver('hm', 'ns')\nfem.transientStep(s, 1, true)";

// The element's K, C and internal forces at the current nodal values.
struct Element {
    OvpFemMatrixSet matrices;
    OvpFemVectorSet vectors;
    // Evaluates one element outside a solver, keeping the order a caller must follow: choose the
    // types, size the sets, prepare them for the element's dof count, call
    // beforeElementStiffnessLoop(), then fillElementData(). Internal forces are requested only
    // together with the stiffness. The checks are EXPECT because the ASSERT macros return from the
    // function and cannot be used in a constructor; after a failure the object therefore still
    // exists and the test goes on.
    Element(OvpFemPhysicsCommon* p, const OvElement* e, bool stiffness, bool storage)
    {
        const int n = p->dofMapping(e)->numDof();
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, stiffness ? 1 : 0, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(n);
        // The number before the matrix types must equal the count of types that follow, since they
        // are variadic arguments. Both flags request K and C, stiffness alone K, and every other
        // combination C alone.
        if (stiffness && storage)
            matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 2, int(OVP_FEM_K_MATRIX),
                               int(OVP_FEM_C_MATRIX));
        else
            matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1,
                               int(stiffness ? OVP_FEM_K_MATRIX : OVP_FEM_C_MATRIX));
        matrices.adjustSizes(0, 64, false);
        matrices.prepareSet(n);
        EXPECT_TRUE(p->beforeElementStiffnessLoop(matrices, vectors));
        EXPECT_EQ(p->fillElementData(e, matrices, vectors), OvpFemPhysics::FemOk);
    }
};

TEST(HmInterface, PorePressureOpensTheJoint)
{
    // p = 100 kPa pushes the faces apart against Kn: 100 / 1e6 = 1e-4 m.
    for (const char* type : {"Interface", "AxInterface"}) {
        SCOPED_TRACE(type);
        Joint joint;
        joint.type = type;
        joint.extra = kPressureEverywhere;
        HmInterfaceModel model;
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(joint.text(), kStep))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        // Indices 2 and 3 are nodes 3 and 4, the top face. The bottom is fixed, so the top's uy is
        // the whole opening, and ux must stay at the prescribed 0.
        for (int n : {2, 3}) {
            EXPECT_NEAR(model.node("u", n)(1), 1e-4, 1e-10);
            EXPECT_NEAR(model.node("u", n)(0), 0.0, 1e-12);
        }
    }
}

TEST(HmInterface, OpenJointCarriesTheCubicLawFlow)
{
    // Gap 1e-3 m, uf 1e-6 kPa s: T = a^3 / (12 uf) = 8.3333e-5; 10 kPa over
    // 1 m gives 8.3333e-4 m3/s out of the high end, into the low one.
    const double T = 1e-9 / 12e-6;
    HmInterfaceModel model;
    // The empty script loads the model and runs no step. The displacements are still zero, so the
    // conductance checked here is that of the initial gap.
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(Joint().text(), ""))) << model.log();
    // Nodes 1 and 4 face each other at x = 0 and get 10 kPa, nodes 2 and 3 at x = 1 get none.
    // Facing nodes have equal pressures, so there is no drop across the joint and the flow runs
    // along it.
    model.setPressures(arma::vec{10, 0, 0, 10});
    Element el(model.physics(), model.element(), true, false);
    const arma::vec F = el.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    ASSERT_EQ(F.n_elem, 12u);
    // Each node holds (ux, uy, P), so node n of the file has its pressure at 3 (n - 1) + 2:
    // entries 2 and 11 belong to the end at 10 kPa, 5 and 8 to the other. The facing nodes are
    // summed because the cubic law fixes the flow of an end, not its split between the faces.
    EXPECT_NEAR(F(2) + F(11), 10.0 * T, 1e-12);
    EXPECT_NEAR(F(5) + F(8), -10.0 * T, 1e-12);
    EXPECT_NEAR(10.0 * T, 8.3333e-4, 1e-8);
    // The mean pressure (5 kPa) pushes the faces apart: the top takes +5 in all.
    EXPECT_NEAR(F(7) + F(10), -5.0, 1e-12);
    EXPECT_NEAR(F(1) + F(4), 5.0, 1e-12);
}

TEST(HmInterface, ElementLayout)
{
    // The order of the mesh's state variables may change the dofs that entries map to, but not
    // their positions within the element, so both orders expect the same lists.
    for (const char* order : {"'u', 'P'", "'P', 'u'"}) {
        SCOPED_TRACE(order);
        {
            Joint joint;
            joint.stateVars = order;
            HmInterfaceModel model;
            ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(joint.text(), ""))) << model.log();
            QList<int> U, P;
            model.physics()->fillDofIndexPosition(model.element(), U, P);
            EXPECT_EQ(U, (QList<int>{0, 1, 3, 4, 6, 7, 9, 10}));
            EXPECT_EQ(P, (QList<int>{2, 5, 8, 11}));
            const OvElementDof* map = model.physics()->dofMapping(model.element());
            ASSERT_EQ(map->numDof(), 12);
            // The position lists cannot show a mix-up of the variables, as they are equal for both
            // orders. Comparing the mapped dof with the pressure's base dof can.
            for (int a : P)
                EXPECT_EQ(map->dof(a), model.physics()->baseDof(1));
        }
        Joint joint;
        joint.cellType = "int2dl6";
        joint.stateVars = order;
        HmInterfaceModel model;
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(joint.text(), ""))) << model.log();
        QList<int> U, P;
        model.physics()->fillDofIndexPosition(model.element(), U, P);
        EXPECT_EQ(U, (QList<int>{0, 1, 3, 4, 6, 7, 9, 10}));
        // The four face nodes take 4 x 3 = 12 entries. Nodes 5 and 6 carry a pressure and no
        // displacement, so they add just entries 12 and 13, which makes the 14 rows checked below.
        EXPECT_EQ(P, (QList<int>{2, 5, 8, 11, 12, 13}));
        Element el(model.physics(), model.element(), true, true);
        const arma::mat K = el.matrices.matrix(OVP_FEM_K_MATRIX);
        ASSERT_EQ(K.n_rows, 14u);
        // The mid-plane pressure is that of nodes 5 and 6 alone.
        for (int u : U)
            for (int p : {2, 5, 8, 11})
                EXPECT_EQ(K(u, p), 0.0);
        // Rows 1, 4, 7 and 10 are the uy of the face nodes. Without this check a K with no
        // coupling at all would pass the zero test above.
        EXPECT_GT(arma::norm(K.submat(arma::uvec{1, 4, 7, 10}, arma::uvec{12, 13})), 0.0);
    }
}

TEST(HmInterface, StorageOnlyPassEvaluatesNoJoint)
{
    HmInterfaceModel model;
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(Joint().text(), ""))) << model.log();
    // The marker is put into the new stress of point 0 before the pass. If it is still 7
    // afterwards, assembling C alone has not written a stress over it.
    OvpMechanicPoint* mp = model.physics()->mechanicalPhysics()->mechanicPoint();
    const double marker[4] = {7, 7, 7, 7};
    mp->savedAc(OvpMechanicPoint::newStress)->setValue(model.element(), 0, marker);
    Element el(model.physics(), model.element(), false, true);
    EXPECT_EQ(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(model.element(), 0, nullptr)[0], 7.0);
    const arma::mat C = el.matrices.matrix(OVP_FEM_C_MATRIX);
    // The opening rate of the top enters the pressure rows.
    EXPECT_GT(arma::norm(C.submat(arma::uvec{2, 5, 8, 11}, arma::uvec{7, 10})), 0.0);
}

TEST(HmInterface, StiffnessIsTheDerivativeOfTheInternalForces)
{
    HmInterfaceModel model;
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(Joint().text(), ""))) << model.log();
    hmtest::expectStiffnessIsDerivative(model.physics(), model.element(), {1e-4, 10.0});
}

TEST(HmInterface, ConductanceFollowsTheJointState)
{
    const double T = 1e-9 / 12e-6;
    const QByteArray cohesive = "Sn = 100, Ts = 100, ed = 1e-3, Lkt = 2, Lkb = 3";
    // Each result holds the conductance along the joint first, then the two values that become Lkt
    // and Lkb. The damages lie on either side of two changes: between 0.001 and 0.5 the last two
    // go from 1 to the given 2 and 3, and between 0.5 and 0.98 the joint starts to conduct along
    // its plane.
    const struct {
        const char* material;
        double damage;
        arma::vec expected;
    } cases[] = {{"cohesiveLinearSoftening", 0.98, arma::vec{T, 2, 3}},
                 {"cohesiveLinearSoftening", 0.5, arma::vec{0, 2, 3}},
                 {"cohesiveLinearSoftening", 0.001, arma::vec{0, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        Joint joint;
        joint.material = c.material;
        joint.constants = cohesive;
        HmInterfaceModel model;
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(joint.text(), ""))) << model.log();
        const auto* mat = dynamic_cast<const OvpHMInterfaceMaterial*>(model.physics()->material(model.element()));
        ASSERT_NE(mat, nullptr);
        OvGaussAccessor* damage = mat->joint()->gaussAttrAc(OvpCohesiveLinearSoftening::Damage);
        ASSERT_NE(damage, nullptr);
        // Damage is written directly at point 0 instead of being reached by loading, so the case
        // tests only how the coefficients follow from the state.
        damage->setScalarValue(model.element(), 0, c.damage);
        arma::vec coef;
        ASSERT_TRUE(mat->fillInterfaceFlowCoefficients(model.element(), coef,
                                                       model.physics()->mechanicalPhysics()->mechanicPoint(), 2,
                                                       nullptr, 0));
        // T is only about 8.3e-5 beside entries of 2 and 3, but the bound for that case is about
        // 4.6e-12, so a missing or wrong conductance still fails.
        EXPECT_LT(arma::norm(coef - c.expected), 1e-12 * (1 + arma::norm(c.expected)));
    }
    // Mohr-Coulomb below yield and without plastic opening: closed.
    Joint mc;
    mc.material = "poroInterfaceMC";
    mc.constants = "Cf = 10, Phif = 0.5, Psif = 0, Tcut = 10";
    HmInterfaceModel model;
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(mc.text(), ""))) << model.log();
    const auto* mat = dynamic_cast<const OvpHMInterfaceMaterial*>(model.physics()->material(model.element()));
    ASSERT_NE(mat, nullptr);
    OvpMechanicPoint* mp = model.physics()->mechanicalPhysics()->mechanicPoint();
    // The mechanic point is set to point 0, the point at which the yield ratio is written next.
    mp->ip = 0;
    mp->savedAc(OvpMechanicPoint::newYSR)->setScalarValue(model.element(), 0, 0.98);
    arma::vec coef;
    ASSERT_TRUE(mat->fillInterfaceFlowCoefficients(model.element(), coef, mp, 2, nullptr, 0));
    EXPECT_EQ(arma::norm(coef), 0.0);
    // The ratio is the only thing changed since the previous call, so it alone turns the closed
    // joint into one that conducts the full T of the initial gap. The switch lies between 0.98 and
    // 0.995.
    mp->savedAc(OvpMechanicPoint::newYSR)->setScalarValue(model.element(), 0, 0.995);
    ASSERT_TRUE(mat->fillInterfaceFlowCoefficients(model.element(), coef, mp, 2, nullptr, 0));
    EXPECT_NEAR(coef(0), T, 1e-12);
}

TEST(HmInterface, InitiallyOpenPointsStartSeparated)
{
    Joint joint;
    joint.material = "cohesiveLinearSoftening";
    joint.constants = "Sn = 100, Ts = 100, ed = 1e-3";
    joint.iopen = "1";
    HmInterfaceModel model;
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(joint.text(), ""))) << model.log();
    // No load acts and no step has run, and the pass asks for storage only. The state and the full
    // damage read below therefore stem from Iopen = 1, not from a loading history.
    Element el(model.physics(), model.element(), false, true);
    const auto* mat = dynamic_cast<const OvpHMInterfaceMaterial*>(model.physics()->material(model.element()));
    OvpMechanicPoint* mp = model.physics()->mechanicalPhysics()->mechanicPoint();
    EXPECT_EQ(mp->savedAc(OvpMechanicPoint::newState)->scalarValueAt(model.element(), 0, nullptr), 6.0);
    EXPECT_EQ(mat->joint()->gaussAttrAc(OvpCohesiveLinearSoftening::Damage)->scalarValueAt(model.element(), 0,
                                                                                           nullptr),
              1.0);
}

TEST(HmInterface, ARestoredRunEndsAsTheUninterruptedOne)
{
    // Pressure seeps in from the left end (nodes 1, 4), rising to 250 kPa
    // and falling again, and softens a cohesive joint: its damage, open
    // state and aperture are history the dump carries, the restart falling
    // within the unloading; with "permeabilityUpdate" the aperture follows
    // the normal jump.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("joint.dump");
    Joint joint;
    joint.material = "cohesiveLinearSoftening";
    joint.constants = "Sn = 100, Ts = 100, ed = 1e-2";
    joint.keys = ", permeabilityUpdate = true";
    // Only the nodes at x = 0 have a prescribed pressure. The zeros are placeholders that the
    // script below replaces before every step.
    joint.extra = "BoundaryCondition{ id = 'pressure', type = 'node pore pressure', mesh = 'm', properties = { "
                  "{ id = 'P', unit = 'kPa' } }, nodeValues = { { 1, 0 }, { 4, 0 } } }\n";
    const QByteArray ramp = "  local bc = modelData:boundaryCondition('pressure')\n"
                            "  local p = ({ 100, 200, 250, 120, 80, 150, 60, 30 })[step]\n"
                            "  for line = 1, 2 do\n"
                            "    bc:propertyAccessor('P'):setValue(line, p)\n"
                            "    bc:reloadNodeBoundaryData(line)\n"
                            "  end\n"
                            "  fem.update(s, 'fixedBcsChanged')\n";
    // The values are copied out because each run has its own model, destroyed at the end of its
    // block. The dump file is all that passes from one run to the next, so the saving run must
    // come first.
    std::map<QString, std::vector<double>> straight, restored;
    {
        HmInterfaceModel model;
        ASSERT_TRUE(
            model.loadModel(OvModelHarness::withScript(joint.text(), hmtest::restartScript("save", file, 1, ramp))))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        straight = hmtest::meshValues(model.elementMesh());
        // The joint has softened at the pressurised end.
        const auto* mat = dynamic_cast<const OvpHMInterfaceMaterial*>(model.physics()->material(model.element()));
        const OvGaussAccessor* damage = mat->joint()->gaussAttrAc(OvpCohesiveLinearSoftening::Damage);
        // The larger of the two points is taken, so the check does not depend on which one lies
        // nearer the pressurised end. It keeps the comparison from passing on a joint that never
        // left its elastic range.
        EXPECT_GT(std::max(damage->scalarValueAt(model.element(), 0, nullptr),
                           damage->scalarValueAt(model.element(), 1, nullptr)),
                  0.5);
    }
    {
        HmInterfaceModel model;
        ASSERT_TRUE(
            model.loadModel(OvModelHarness::withScript(joint.text(), hmtest::restartScript("restore", file, 1, ramp))))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        restored = hmtest::meshValues(model.elementMesh());
    }
    // Two empty maps would compare as equal, so the pressure must be shown to be among the
    // collected values.
    EXPECT_GT(straight.count("P"), 0u);
    hmtest::expectSameValues(straight, restored, 1e-12);
    // Right after the restore, before any step rebuilds them, every value
    // (the open states, apertures, damage and their previous states among
    // them) is the saved one.
    std::map<QString, std::vector<double>> saved, peeked;
    // "half" supplies the values at the time of the dump and "peek" those just after reading it.
    // The mode is wrapped in a std::string below because comparing the bare pointers would not
    // compare the text.
    for (const char* mode : {"half", "peek"}) {
        HmInterfaceModel model;
        ASSERT_TRUE(
            model.loadModel(OvModelHarness::withScript(joint.text(), hmtest::restartScript(mode, file, 1, ramp))))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        (std::string(mode) == "half" ? saved : peeked) = hmtest::meshValues(model.elementMesh());
    }
    hmtest::expectSameValues(saved, peeked, 1e-12);
}

// An "AxInterface" int3dl8 joint on a 3D mesh.
QByteArray axisymmetricJoint3D()
{
    // A pattern that is not found leaves the text unchanged without an error. The search is
    // case-sensitive, so "dim = 2" does not touch "coordinateDim = 2", which needs its own
    // replacement. The supports stay two-dimensional, as this model is only used to be refused at
    // load.
    Joint joint;
    joint.type = "AxInterface";
    joint.cellType = "int3dl8";
    return joint.text()
        .replace("dim = 2", "dim = 3")
        .replace("coordinateDim = 2", "coordinateDim = 3")
        .replace("{0, 0}, {1, 0}, {1, 0}, {0, 0}",
                 "{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}")
        .replace("{1, 2, 3, 4}", "{1, 2, 3, 4, 5, 6, 7, 8}");
}

// A unit-square int3dl12 joint: faces 1-4 and 5-8, the mid-plane nodes
// 9-12 carrying the pressure alone. The bottom is fixed, the top free
// across the joint.
QByteArray layeredJoint3D(const QByteArray& extra)
{
    Joint joint;
    joint.extra = extra;
    joint.constants = "Kt = 1e6";
    // Used three times, for the bottom, top and mid-plane layers, which share the same coordinates
    // just as the faces of the 2D joint do.
    const QByteArray square = "{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}";
    // The cell list is written "{1, 2, 3, 4}" and the node sets "{ 1, 2, 3, 4 }", so the inner
    // blanks keep the replacement of one from hitting the other. The top's row gives ux and uy and
    // leaves uz at its default of 1e20, so the joint can open along z.
    return joint.text()
        .replace("dim = 2", "dim = 3")
        .replace("coordinateDim = 2", "coordinateDim = 3")
        .replace("'int2dl4'", "'int3dl12'")
        .replace("{0, 0}, {1, 0}, {1, 0}, {0, 0}", square + ", " + square + ", " + square)
        .replace("{1, 2, 3, 4}", "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}")
        .replace("{ id = 'bottom', nodeList = { 1, 2 } }, { id = 'top', nodeList = { 3, 4 } }, "
                 "{ id = 'all', nodeList = { 1, 2, 3, 4 } }",
                 "{ id = 'bottom', nodeList = { 1, 2, 3, 4 } }, { id = 'top', nodeList = { 5, 6, 7, 8 } }, "
                 "{ id = 'all', nodeList = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } }")
        .replace("{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 } }, nodeValues = { { 'bottom', 0, 0 }, "
                 "{ 'top', 0 } }",
                 "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } }, "
                 "nodeValues = { { 'bottom', 0, 0, 0 }, { 'top', 0, 0 } }");
}

// The three-layer int3dl12: per face node (u, p), after them the mid-plane
// pressures, which alone load the faces; p = 100 kPa opens it against Kn
// by 1e-4 m, and the mid-plane nodes show the mean of their faces.
TEST(HmInterface, ThreeLayerJoint)
{
    {
        HmInterfaceModel model;
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(layeredJoint3D(""), ""))) << model.log();
        QList<int> U, P;
        model.physics()->fillDofIndexPosition(model.element(), U, P);
        // Eight face nodes with three displacements each give 24 entries. Their 8 pressures and
        // the 4 of the mid-plane give 12, together the 36 rows of K.
        ASSERT_EQ(U.size(), 24);
        ASSERT_EQ(P.size(), 12);
        // Face node a, counted from 0, starts at 4 a: its displacements are 4 a to 4 a + 2 and its
        // pressure 4 a + 3. The last face pressure is thus 31, followed by the mid-plane's 32 to
        // 35.
        EXPECT_EQ(U.mid(0, 4), (QList<int>{0, 1, 2, 4}));
        EXPECT_EQ(P.mid(7), (QList<int>{31, 32, 33, 34, 35}));
        Element el(model.physics(), model.element(), true, true);
        const arma::mat K = el.matrices.matrix(OVP_FEM_K_MATRIX);
        ASSERT_EQ(K.n_rows, 36u);
        for (int u : U)
            for (int p : P.mid(0, 8))
                EXPECT_EQ(K(u, p), 0.0);
        // The rows are the uz of nodes 5 to 8, the first being 4 x 4 + 2 = 18.
        EXPECT_GT(arma::norm(K.submat(arma::uvec{18, 22, 26, 30}, arma::uvec{32, 33, 34, 35})), 0.0);
    }
    HmInterfaceModel model;
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(layeredJoint3D(kPressureEverywhere), kStep)))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    // The bottom stays at 0 and the top rises by 1e-4, so mid-plane nodes 9 to 12 must show
    // 0.5e-4. They have no displacement entries in the element, so this value cannot come from its
    // equations.
    for (int n = 4; n < 8; ++n) {
        EXPECT_NEAR(model.node("u", n)(2), 1e-4, 1e-10) << "node " << n;
        EXPECT_NEAR(model.node("u", n + 4)(2), 0.5e-4, 1e-10) << "node " << n + 4;
    }
}

TEST(HmInterface, BadModelsAreRefusedAtLoad)
{
    const struct {
        const char* name;
        QByteArray model;
        const char* text;
    } cases[] = {
        // Without a material list the registry's default, a continuum material.
        {"continuum material", Joint().text().replace("materials = 'elasticInterface'", "materials = 'poroElastic'"),
         "Material type 'poroElastic' could not be translated."},
        {"joint data", Joint().text().replace("Kn = 1e6", "Kn = -1"),
         "elasticInterface: Error invalid value -1 of property 'Kn'."},
        // The axisymmetric joint takes two-dimensional meshes only.
        {"axisymmetric 3D", axisymmetricJoint3D(), "Physics 'hm' does not support 3D meshes."},
    };
    // The exact message is checked along with the refusal, so a model turned down for some other
    // reason, such as a replacement that broke its syntax, does not count as a pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HmInterfaceModel m;
        EXPECT_FALSE(m.loadModel(OvModelHarness::withScript(c.model, ""))) << m.log();
        EXPECT_TRUE(m.logged(c.text)) << m.log();
    }
}

}  // namespace
