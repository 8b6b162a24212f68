// The enriched hydro-mechanics on one or two cells: the layouts of uncut
// and cut elements, the element positions, the per-point blocks against
// hand-computed values, and the uncut element against the solid plugin's
// element and its own linearity (R = K x).

#include "tests/EfemCoupledCut.h"
#include "tests/EfemCoupledModels.h"
#include "tests/EfemCutBlock.h"
#include "tests/EfemCutBlockRun.h"
#include "tests/EfemElementSets.h"
#include "tests/EfemModelFixture.h"
#include "tests/EfemTwoPhaseBlock.h"

#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemSubElement.h"
#include "physics/EfemHMCoupled.h"
#include "physics/EfemUpstreamFlow.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "hydraulics/OvpHydraulic.h"
#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "unit/Unit.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// The numbers after the marker on every line of a log that holds it.
std::vector<double> loggedNumbers(const std::string& log, const char* marker)
{
    const QString m = QString::fromLatin1(marker);
    std::vector<double> numbers;
    for (const QString& line : QString::fromStdString(log).split('\n'))
        if (line.contains(m))
            for (const QString& w : line.mid(line.indexOf(m) + m.size()).split(' ', Qt::SkipEmptyParts))
                numbers.push_back(w.toDouble());
    return numbers;
}

// K, C and both force vectors of one element, up to 128 dofs.
struct CoupledSets : EfemElementSets {
    explicit CoupledSets(int n) : EfemElementSets(n, true, 128) {}
};

class EfemHMCoupledModel : public EfemMeshModel
{
protected:
    bool loadModel(const QByteArray& text) { return model.loadModel(OvModelHarness::withScript(text, "")); }
    OvpFemPhysics* physics(const char* id) const
    {
        return dynamic_cast<OvpFemPhysics*>(model.data()->solutionData()->physics().value(id));
    }
    EfemHMCoupled* coupled() const { return dynamic_cast<EfemHMCoupled*>(physics("p")); }
    const OvElement* cell(const char* mesh, int i) const
    {
        return static_cast<const OvElement*>(static_cast<OvCellMesh*>(model.mesh(mesh))->cell(i));
    }
    void setValues(const char* mesh, const char* id, const arma::vec& v, int width)
    {
        std::unique_ptr<OvValueAccessor> acc(model.mesh(mesh)->nodeValueAccessor(id, Unit(), logger));
        ASSERT_NE(acc, nullptr);
        for (arma::uword i = 0; i * width < v.n_elem; ++i)
            acc->setValue(int(i), v.memptr() + i * width);
    }
    // The coupled element K, C of the first cell with its u and P positions.
    struct UncutElement {
        arma::mat K, C;
        arma::uvec U, P;
    };
    // Cell 0 of 'e' and 's' at the same displacements, pressures on 'e': the
    // displacement block of the coupled K is the solid's K, R = K x, and
    // the coupling -Q in K's displacement rows is C's Q^T (d dimensions).
    void compareWithSolid(int d, UncutElement& r)
    {
        OvpFemPhysics* solid = physics("solid");
        EfemHMCoupled* p = coupled();
        ASSERT_TRUE(solid && p) << model.log();
        const OvElement* se = cell("s", 0);
        const OvElement* ee = cell("e", 0);
        const int n = ee->numNodes();
        arma::vec u(d * n), pressure(n);
        for (int i = 0; i < d * n; ++i)
            u(i) = 1e-3 * std::sin(1.0 + 2.3 * i);
        for (int i = 0; i < n; ++i)
            pressure(i) = 10.0 * std::cos(0.7 * i);
        setValues("s", "u", u, d);
        setValues("e", "u", u, d);
        setValues("e", "P", pressure, 1);
        CoupledSets a(d * n), b((d + 1) * n);
        ASSERT_TRUE(solid->beforeElementStiffnessLoop(a.matrices, a.vectors));
        ASSERT_TRUE(p->beforeElementStiffnessLoop(b.matrices, b.vectors));
        ASSERT_EQ(solid->fillElementData(se, a.matrices, a.vectors), OvpFemPhysics::FemOk) << model.log();
        ASSERT_EQ(p->fillElementData(ee, b.matrices, b.vectors), OvpFemPhysics::FemOk) << model.log();
        QList<int> uPos, pPos;
        p->fillDofIndexPosition(ee, uPos, pPos);
        r.U = arma::conv_to<arma::uvec>::from(std::vector<int>(uPos.begin(), uPos.end()));
        r.P = arma::conv_to<arma::uvec>::from(std::vector<int>(pPos.begin(), pPos.end()));
        r.K = b.K();
        r.C = b.C();
        const arma::mat Ks = a.K();
        EXPECT_LE(arma::abs(r.K.submat(r.U, r.U) - Ks).max(), 1e-12 * arma::abs(Ks).max());
        arma::vec x((d + 1) * n);
        x(r.U) = u;
        x(r.P) = pressure;
        EXPECT_LE(arma::abs(r.K * x - b.F()).max(), 1e-10 * arma::abs(b.F()).max());
        EXPECT_LE(arma::abs(r.K.submat(r.U, r.P) + r.C.submat(r.P, r.U).t()).max(), 1e-15);
        EXPECT_GT(arma::abs(r.K.submat(r.U, r.P)).max(), 0.0);
    }
    OvLogCategory logger{QStringLiteral("test.efem")};
};

// Per node [u, u, P]; the thermal and two-phase layouts add T or Pa2; both
// options on are refused with a message.
TEST_F(EfemHMCoupledModel, UncutLayoutsFollowTheMeshOptions)
{
    ASSERT_TRUE(loadModel(coupledModel(kSquare, "{1,2,3,4}"))) << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr) << model.log();
    const OvElement* e = cell("e", 0);
    const QList<int> u{p->baseDof(EfemHMCoupled::U), p->baseDof(EfemHMCoupled::U) + 1};
    struct Case {
        bool multi, thermal;
        QList<int> node;
    } const cases[] = {
        {false, false, u + QList<int>{p->baseDof(EfemHMCoupled::P)}},
        {false, true, u + QList<int>{p->baseDof(EfemHMCoupled::P), p->baseDof(EfemHMCoupled::T)}},
        {true, false, u + QList<int>{p->baseDof(EfemHMCoupled::P), p->baseDof(EfemHMCoupled::Pa2)}},
    };
    for (const Case& c : cases) {
        efem()->setOptionCopies(false, c.multi, c.thermal, 0);
        const OvElementDof* map = p->dofMapping(e);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map, p->dofMapping(e));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(map->nodeDofList(i), c.node);
    }
    efem()->setOptionCopies(false, true, true, 0);
    EXPECT_EQ(p->dofMapping(e), nullptr);
    EXPECT_TRUE(model.logged("Efem: multiPhasic and nonIsoThermal can not be combined.")) << model.log();
    CoupledSets sets(12);
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemError);
}

// Regular positions of a tri3; enriched positions of a quad4 with two
// levels on every node and two ghost nodes.
TEST_F(EfemHMCoupledModel, ElementPositions)
{
    ASSERT_TRUE(loadModel(coupledModel("{0,0},{1,0},{0,1}", "{1,2,3}", "tri3"))) << model.log();
    QList<int> u, p, g;
    coupled()->fillDofIndexPosition(cell("e", 0), u, p);
    EXPECT_EQ(u, (QList<int>{0, 1, 3, 4, 6, 7}));
    EXPECT_EQ(p, (QList<int>{2, 5, 8}));

    OvModelHarness cut(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(cut.loadModel(OvModelHarness::withScript(
        coupledModel(kSquare, "{1,2,3,4, ghostNodes = {1,2}}", "quad4", ", ghostData = {{0.5,0},{0.5,1}}"), "")))
        << cut.log();
    auto* physics = dynamic_cast<EfemHMCoupled*>(cut.data()->solutionData()->physics().value("p"));
    auto* m = dynamic_cast<EfemOrvaMesh*>(cut.mesh("e"));
    EfemElement* e = m->element(0);
    ASSERT_TRUE(m->createEnrichedData(e));
    EfemEnrichedElementData* data = m->enrichedData(e);
    ASSERT_NE(data, nullptr);
    data->setCutPointCount(1, 0);
    data->appendElementMatrix(arma::mat{{0.0, 1.0}});
    physics->fillEnhancedDof(e, u, p, g);
    EXPECT_EQ(u, (QList<int>{0, 1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15, 18, 19, 20, 21}));
    EXPECT_EQ(p, (QList<int>{4, 5, 10, 11, 16, 17, 22, 23}));
    EXPECT_EQ(g, (QList<int>{24, 25}));
    const OvElementDof* map = physics->dofMapping(e);
    ASSERT_NE(map, nullptr) << cut.log();
    EXPECT_EQ(map->numDof(), 26);
    EXPECT_EQ(map->nodeDofList(4), QList<int>{physics->baseDof(EfemHMCoupled::Pf)});
}

// phi 0.2, Kw 2.2e6 kPa, no Kss: 1/M = 0.2 / 2.2e6 = 9.0909e-8 1/kPa; the
// storage is w (1/M) Np Np^T, lumped ("useConsistentMatrix" false)
// diag(w (1/M) N_i); Q = Qt^T = w Bu^T m Np^T; H =
// (w / gw) Bp^T Kh Bp with Kh = 1e-5 I.
TEST_F(EfemHMCoupledModel, PointBlocks)
{
    ASSERT_TRUE(loadModel(coupledModel(kSquare, "{1,2,3,4}", "quad4", "", "", ", useConsistentMatrix = false")))
        << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr) << model.log();
    const OvElement* e = cell("e", 0);
    const arma::vec xi{0.2, -0.4};
    const arma::vec Np{0.1, 0.2, 0.3, 0.4};
    const double w = 0.7;
    arma::mat S(4, 4);
    p->fillStorageCompMatrix(e, xi, 0, S, Np, w);
    const double inverseM = 0.2 / 2.2e6;
    EXPECT_NEAR(inverseM, 9.0909e-8, 1e-12);
    EXPECT_LE(arma::abs(S - arma::diagmat(w * inverseM * Np)).max(), 1e-22) << S;
    {
        OvModelHarness consistent(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(consistent.loadModel(OvModelHarness::withScript(coupledModel(kSquare, "{1,2,3,4}"), "")));
        auto* c = dynamic_cast<EfemHMCoupled*>(consistent.data()->solutionData()->physics().value("p"));
        c->fillStorageCompMatrix(static_cast<const OvElement*>(static_cast<OvCellMesh*>(consistent.mesh("e"))->cell(0)),
                                 xi, 0, S, Np, w);
        EXPECT_LE(arma::abs(S - w * inverseM * Np * Np.t()).max(), 1e-22);
    }
    arma::mat Bu(4, 8, arma::fill::zeros);
    for (arma::uword c = 0; c < 8; ++c) {
        Bu(0, c) = 0.1 * (c + 1);
        Bu(1, c) = -0.05 * c;
        Bu(3, c) = 0.3;
    }
    arma::mat Q(8, 4), Qt(4, 8);
    p->fillCouplingMecHydMatrix(e, xi, 0, Q, Np, Bu, w);
    p->fillCouplingHydMecMatrix(e, xi, 0, Qt, Np, Bu, w);
    const arma::vec m{1, 1, 1, 0};
    EXPECT_LE(arma::abs(Q - w * Bu.t() * m * Np.t()).max(), 1e-12);
    EXPECT_LE(arma::abs(Qt - Q.t()).max(), 1e-15);
    const arma::mat Bp{{0.5, -0.5, 0.2, -0.2}, {0.1, 0.3, -0.3, -0.1}};
    arma::mat H(4, 4);
    p->fillFlowMatrix(e, xi, 0, H, Bp, w);
    EXPECT_LE(arma::abs(H - (w / 10.0) * 1e-5 * Bp.t() * Bp).max(), 1e-18);
    arma::vec s(4);
    ASSERT_TRUE(p->fillPorePressureStress(e, xi, 0, s, Np, arma::vec{10, 20, 30, 40}));
    EXPECT_LE(arma::abs(s - 30.0 * m).max(), 1e-12);
    double tolerance = 1e-6;
    QList<int> nodes{5, 3, 3, 9};
    EXPECT_TRUE(p->sortUniqueNodes(nodes, tolerance));
    EXPECT_EQ(nodes, (QList<int>{3, 5, 9}));
}

// A distorted uncut quad4: the displacement block of K is the solid
// plugin's element; the element is linear, R = K x with x = (u, p), K is
// not symmetric (-Q in the displacement rows, Q^T in C's pressure rows).
TEST_F(EfemHMCoupledModel, UncutElementIsTheSolidElementWithFlow)
{
    ASSERT_TRUE(loadModel(coupledModel("{0,0},{2,0.2},{2.3,1.7},{-0.2,1.2}", "{1,2,3,4}"))) << model.log();
    UncutElement r;
    ASSERT_NO_FATAL_FAILURE(compareWithSolid(2, r));
    EXPECT_LE(arma::abs(r.K.submat(r.P, r.U)).max(), 0.0);
    EXPECT_LE(arma::abs(r.C.submat(r.U, r.U)).max(), 0.0);
    // No per-point lines at the default log levels.
    EXPECT_FALSE(model.logged("at EFEM HMCoupled after")) << model.log();
}

// The solid's self weight Sws = 20 on the unit square (h = 0.5): a quarter
// of 20 x 0.5 on every node, and on a cell cut at x = 1/2 the enriched mode
// of each node the weight over the piece across the fracture, +-2 x 1/16.
TEST_F(EfemHMCoupledModel, SelfWeightReachesTheDisplacementModes)
{
    auto weighted = [](QByteArray text) {
        text.replace("{ id = 'Kim', unit = 'm2' }", "{ id = 'Kim', unit = 'm2' }, { id = 'Sws', unit = 'kN/m3' }");
        text.replace("Kim = 1e-12", "Kim = 1e-12, Sws = 20");
        return text;
    };
    const double regular = -20.0 * 0.5 / 4.0, enriched[4] = {-1.25, 1.25, 1.25, -1.25};
    {
        ASSERT_TRUE(loadModel(weighted(coupledModel(kSquare, "{1,2,3,4}", "quad4", "", "", ", enabledBodyForce = true"))))
            << model.log();
        CoupledSets sets(12);
        ASSERT_TRUE(coupled()->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
        ASSERT_EQ(coupled()->fillElementData(cell("e", 0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
            << model.log();
        const arma::vec Fe = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(Fe(3 * i), 0.0, 1e-12) << i;
            EXPECT_NEAR(Fe(3 * i + 1), regular, 1e-12) << i;
            EXPECT_NEAR(Fe(3 * i + 2), 0.0, 1e-12) << i;
        }
    }
    OvModelHarness cut(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(cut.loadModel(OvModelHarness::withScript(
        weighted(coupledModel(kSquare, "{1,2,3,4, ghostNodes = {1,2}}", "quad4", ", ghostData = {{0.5,0},{0.5,1}}", "",
                              ", enabledBodyForce = true")),
        "")))
        << cut.log();
    auto* p = dynamic_cast<EfemHMCoupled*>(cut.data()->solutionData()->physics().value("p"));
    auto* m = dynamic_cast<EfemOrvaMesh*>(cut.mesh("e"));
    ASSERT_TRUE(p && m) << cut.log();
    EfemElement* e = m->element(0);
    ASSERT_TRUE(efemCutCoupled(m, e, 1, 1));
    CoupledSets sets(26);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << cut.log();
    const arma::vec Fe = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
    // Per node [ux, uy, ax, ay, P, Pa1], then Pf of the ghost nodes.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(Fe(6 * i + 1), regular, 1e-12) << i;
        EXPECT_NEAR(Fe(6 * i + 3), enriched[i], 1e-12) << i;
        EXPECT_NEAR(Fe(6 * i) + Fe(6 * i + 2) + Fe(6 * i + 4) + Fe(6 * i + 5), 0.0, 1e-12) << i;
    }
}

// A nodal pore flow of 2.0 is gathered as -2.0; a nodal force keeps its sign.
TEST_F(EfemHMCoupledModel, NodalFlowsAreNegated)
{
    const QByteArray bcs =
        "BoundaryCondition{ id = 'q', type = 'node pore flow', mesh = 'e', properties = {{ id = 'qw', unit = 'm3/s' }}, "
        "nodeValues = {{2, 2.0}} }\n"
        "BoundaryCondition{ id = 'f', type = 'node concentrated forces', mesh = 'e', properties = {{ id = 'f', unit = "
        "'kN', dim = 2 }}, nodeValues = {{3, {0, 5.0}}} }\n";
    ASSERT_TRUE(loadModel(coupledModel(kSquare, "{1,2,3,4}", "quad4", "", bcs))) << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr) << model.log();
    QList<int> nodes, dofs;
    QList<double> values;
    ASSERT_TRUE(p->fixedNodalForcesBc(nodes, dofs, values));
    const int flow = nodes.indexOf(1);
    ASSERT_GE(flow, 0);
    EXPECT_EQ(dofs[flow], p->baseDof(EfemHMCoupled::P));
    EXPECT_NEAR(values[flow], -2.0, 2e-12);
    EXPECT_TRUE(values.contains(5.0));
}

}  // namespace

namespace {

// The unit square cut at x = 1/2 by a fracture piece between its ghost
// nodes (0.5, 0) and (0.5, 1): sides -1 left, +1 right, top face the left
// one (tangent +y, normal -x), enrichment number 1. Element vector per
// node [ux, uy, ax, ay, P, Pa1], then Pf of both ghost nodes.
class EfemHMCutModel : public EfemHMCoupledModel
{
protected:
    void load(const QByteArray& leakoff, bool thermal = false, double enrichment = 1, bool multi = false)
    {
        QByteArray model = coupledModel(kSquare, "{1,2,3,4, ghostNodes = {1,2}}", "quad4",
                                        ", ghostData = {{0.5,0},{0.5,1}}" +
                                            QByteArray(multi ? ", gaussAttributes = {{ id = 'Sw' }}" : ""),
                                        "", multi ? ", gaussAttributes = { Sw = 'Sw' }" : "");
        model.replace("Lkt = 0, Lkb = 0", "Lkt = " + leakoff + ", Lkb = " + leakoff);
        ASSERT_TRUE(loadModel(model)) << this->model.log();
        p = coupled();
        ASSERT_NE(p, nullptr) << this->model.log();
        m = efem();
        e = m->element(0);
        m->setOptionCopies(true, multi, thermal, 0);
        ASSERT_TRUE(efemCutCoupled(m, e, 1, enrichment));
        data = m->enrichedData(e);
        if (enrichment != 1)
            return;
        const OvElementDof* map = p->dofMapping(e);
        ASSERT_NE(map, nullptr) << this->model.log();
        ASSERT_EQ(map->numDof(), thermal || multi ? 36 : 26);
    }
    // x holds per node the values of nodeFields (u and a1 two each, the
    // others one), then per ghost node those of ghostFields.
    void setState(const arma::vec& x, std::initializer_list<const char*> nodeFields = {"u", "a1", "P", "Pa1"},
                  std::initializer_list<const char*> ghostFields = {"Pf"})
    {
        auto place = [&](std::initializer_list<const char*> fields, const int* nodes, int count, int offset) {
            int width = 0;
            for (const char* f : fields)
                width += fieldWidth(f);
            int at = 0;
            for (const char* f : fields) {
                std::unique_ptr<OvValueAccessor> acc(m->nodeValueAccessor(f, Unit(), logger));
                for (int i = 0; i < count; ++i)
                    acc->setValue(nodes[i], x.memptr() + offset + width * i + at);
                at += fieldWidth(f);
            }
            return offset + width * count;
        };
        int all[6];
        e->nodes(all, true);
        for (int i = 0; i < 4; ++i)
            all[i] = e->nodeIndex(i);
        place(ghostFields, all + 4, 2, place(nodeFields, all, 4, 0));
    }
    static int fieldWidth(const char* name) { return QByteArray(name) == "u" || QByteArray(name) == "a1" ? 2 : 1; }
    // K and the internal forces at x.
    void element(const arma::vec& x, arma::mat& K, arma::vec& R)
    {
        setState(x);
        elementCall(x.n_elem, K, R);
    }
    // The cut square in the two-phase layout, its crack open.
    void loadTwoPhase(int vanGenuchten)
    {
        ASSERT_NO_FATAL_FAILURE(load("1e-6", false, 1, true));
        m->setOptionCopies(false, true, false, vanGenuchten);
        data->setSidePair(0, 0, 0);
    }
    void twoPhaseCall(const arma::vec& x, arma::mat& K, arma::vec& R)
    {
        setState(x, {"u", "a1", "P", "Pa1", "Pa2", "Pa3"}, {"Pf", "Pfnw"});
        elementCall(x.n_elem, K, R);
    }
    // The forces at x less those at reference, x the step's start.
    void twoPhaseChange(const arma::vec& x, const arma::vec& reference, arma::vec& d)
    {
        arma::mat K;
        arma::vec R, Rreference;
        ASSERT_NO_FATAL_FAILURE(twoPhaseCall(x, K, R));
        accept();
        ASSERT_NO_FATAL_FAILURE(twoPhaseCall(x, K, R));
        ASSERT_NO_FATAL_FAILURE(twoPhaseCall(reference, K, Rreference));
        d = R - Rreference;
    }
    void elementCall(arma::uword n, arma::mat& K, arma::vec& R)
    {
        CoupledSets sets(static_cast<int>(n));
        ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
        ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
        K = sets.K();
        R = sets.F();
    }
    // The largest difference of K from central differences of the forces
    // about x0 (steps of fieldStep in the flow fields, 1e-9 in u and a1;
    // width entries per node); call sets the state and computes the forces.
    // With rowWorst also the largest difference of a row in units of that
    // row's largest entry, so the small flow rows are checked for themselves.
    template <class Call>
    static void tangentError(const arma::vec& x0, const arma::mat& K, int width, Call call, double& worst,
                             double* rowWorst = nullptr, double fieldStep = 1e-3)
    {
        worst = 0.0;
        if (rowWorst)
            *rowWorst = 0.0;
        const arma::vec rowScale = arma::max(arma::abs(K), 1);
        for (arma::uword j = 0; j < x0.n_elem; ++j) {
            const bool field = j >= arma::uword(4 * width) || j % arma::uword(width) >= 4;
            const double h = field ? fieldStep : 1e-9;
            arma::vec xp = x0, xm = x0, Rp, Rm;
            arma::mat scratch;
            xp(j) += h;
            xm(j) -= h;
            ASSERT_NO_FATAL_FAILURE(call(xp, scratch, Rp));
            ASSERT_NO_FATAL_FAILURE(call(xm, scratch, Rm));
            const arma::vec error = arma::abs((Rp - Rm) / (2 * h) - K.col(j));
            worst = std::max(worst, error.max());
            if (rowWorst)
                *rowWorst = std::max(*rowWorst, (error / arma::clamp(rowScale, 1e-300, arma::datum::inf)).max());
        }
    }
    // The fracture points' old values: the jump w (shear, normal) and the traction t.
    void setOldState(const arma::vec& w, const arma::vec& t)
    {
        OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
        const EfemSubElement* crack = data->subElements[2];
        const double strain[4] = {0, w(1), 0, w(0)}, stress[4] = {0, t(1), 0, t(0)};
        for (int q = 0; q < crack->numGaussPoints; ++q) {
            mp->savedAc(OvpMechanicPoint::oldStrain)->setValue(e, crack->firstGaussPoint + q, strain);
            mp->savedAc(OvpMechanicPoint::oldStress)->setValue(e, crack->firstGaussPoint + q, stress);
        }
    }
    // The new values as the old ones: the state the last call computed converged.
    void accept()
    {
        OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
        const EfemSubElement* crack = data->subElements[2];
        for (int q = 0; q < crack->numGaussPoints; ++q) {
            const int g = crack->firstGaussPoint + q;
            for (auto codes : {std::make_pair(OvpMechanicPoint::newStrain, OvpMechanicPoint::oldStrain),
                               std::make_pair(OvpMechanicPoint::newStress, OvpMechanicPoint::oldStress)}) {
                const arma::vec v(mp->savedAc(codes.first)->valueAt(e, g, nullptr), 4);
                mp->savedAc(codes.second)->setValue(e, g, v.memptr());
            }
        }
    }
    // Nodal values with a jump (dx, dy) = a1: the fracture's local jump is
    // (-2 dy, 2 dx); width entries per node, the last ones zero, as are the
    // ghost nodes' past Pf.
    arma::vec state(double dx, double dy, int width = 6) const
    {
        arma::vec x(4 * width + (width - 4), arma::fill::zeros);
        for (int i = 0; i < 4; ++i) {
            x(width * i) = 1e-5 * std::sin(1.0 + i);
            x(width * i + 1) = 1e-5 * std::cos(2.0 + i);
            x(width * i + 2) = dx;
            x(width * i + 3) = dy;
            x(width * i + 4) = 40.0 + 3.0 * i;
            x(width * i + 5) = 2.0 - i;
        }
        x(4 * width) = 60.0;
        x(4 * width + (width - 4) / 2) = 45.0;
        return x;
    }
    // The two-phase layout's pressures (width 8) made uniform: every node's
    // P and pc, no jumps of either, the crack's Pf and pcf at both corners.
    static void uniformPressures(arma::vec& x, double P, double pc, double Pf, double pcf)
    {
        for (int i = 0; i < 4; ++i) {
            x(8 * i + 4) = P;
            x(8 * i + 5) = 0.0;
            x(8 * i + 6) = pc;
            x(8 * i + 7) = 0.0;
        }
        x(32) = x(34) = Pf;
        x(33) = x(35) = pcf;
    }
    EfemHMCoupled* p = nullptr;
    EfemOrvaMesh* m = nullptr;
    EfemElement* e = nullptr;
    EfemEnrichedElementData* data = nullptr;
};

// The crack holding the non-wetting phase (pcf 30 kPa at both corners, at
// the step's start and end; Pf uniform, so nothing flows along it): its
// rows change with the opening by Sn alpha A (v - v0) / h alone, v the
// stored aperture, Gap + opening, none past closure. Brooks-Corey
// (lambda 3) at 30 kPa: Sn = 0.8 (1 - (10 / 30)^3); alpha 1, A = 1 x 0.5,
// h 100 s. Started open (opening 4e-5) or shut (-1.2e-3, storing nothing),
// it ends open, just shut (-1.005e-3, where the flow has regained half its
// gap) and far past closure.
TEST_F(EfemHMCutModel, TwoPhaseCrackStoresNothingPastClosure)
{
    const struct {
        double opening, stored;
    } starts[] = {{4e-5, 1.04e-3}, {-1.2e-3, 0.0}}, ends[] = {{0.0, 1e-3}, {-5e-4, 5e-4}, {-1.005e-3, 0.0},
                                                              {-1.4e-3, 0.0}};
    const double brooksCorey = 0.5 * 0.8 * (1.0 - 1.0 / 27.0) / 100.0;
    for (const int vanGenuchten : {0, 1}) {
        double k = 0.0;
        for (const auto& start : starts) {
            SCOPED_TRACE(std::to_string(vanGenuchten) + " " + std::to_string(start.opening));
            ASSERT_NO_FATAL_FAILURE(loadTwoPhase(vanGenuchten));
            const auto at = [&](double opening) {
                arma::vec x = state(0.5 * opening, 1e-5, 8);
                for (int i = 0; i < 4; ++i) {
                    x(8 * i + 6) = 30.0;
                    x(8 * i + 7) = 0.0;
                }
                x(32) = x(34) = 50.0;
                x(33) = x(35) = 30.0;
                return x;
            };
            const arma::uvec crack{33, 35};
            arma::mat K;
            arma::vec R;
            ASSERT_NO_FATAL_FAILURE(twoPhaseCall(at(start.opening), K, R));
            accept();
            p->beginStep(100.0);
            // At the start's opening the rows hold the leak-off alone.
            ASSERT_NO_FATAL_FAILURE(twoPhaseCall(at(start.opening), K, R));
            const double leak = arma::accu(R(crack));
            std::vector<double> change;
            for (const auto& end : ends) {
                ASSERT_NO_FATAL_FAILURE(twoPhaseCall(at(end.opening), K, R));
                change.push_back(arma::accu(R(crack)) - leak);
            }
            // Sn alpha A / h from the open start's open ends, where both store.
            if (&start == &starts[0])
                k = (change[0] - change[1]) / 5e-4;
            if (!vanGenuchten) {
                EXPECT_NEAR(k, brooksCorey, 1e-9 * brooksCorey);
            }
            ASSERT_GT(k, 0.0);
            for (size_t i = 0; i < change.size(); ++i)
                EXPECT_NEAR(change[i], k * (ends[i].stored - start.stored), 1e-9 * k * 1e-3) << ends[i].opening;
            p->endStep();
        }
    }
}

// Van Genuchten (Pbb 10), the rock at P 40 without jumps, the crack's Pf
// 70 at both corners: its gas leaves into the rock with the crack's kr
// and D = 70 + pcf - 40 - max(pc, 0), far past the crack's band, whether
// the rock is saturated (pc -3) or holds the phase (pc 5, its kr above the
// crack's). Open (opening 4e-5), the crack's non-wetting rows follow the
// law's kr, Mualem's sqrt(1 - Se) (1 - Se^(1 / m))^(2 m), m 0.565; shut
// (-1.2e-3, storing nothing) they follow the stored chord's span (pc 0 to
// 1) linearly in pcf, where the law's kr is as flat as pcf^3.75. Taken
// against pcf = 0.2; the tangent is the forces' derivative there too.
// Beside unsaturated rock (not held, nothing stored) the rock's regular
// rows take what the crack's give, through its face points' shares.
TEST_F(EfemHMCutModel, ShutCrackGivesItsPhaseWithTheChordsKr)
{
    const auto kr = [](double pc) {
        const double m = 0.565, Se = std::pow(1.0 + std::pow(pc / 10.0, 1.0 / 0.435), -m);
        return std::sqrt(1.0 - Se) * std::pow(1.0 - std::pow(Se, 1.0 / m), 2.0 * m);
    };
    for (const double rockPc : {-3.0, 5.0})
        for (const double opening : {4e-5, -1.2e-3}) {
            SCOPED_TRACE(std::to_string(rockPc) + " " + std::to_string(opening));
            const bool shut = opening < 0.0;
            const double D0 = 30.0 - std::max(rockPc, 0.0);
            ASSERT_NO_FATAL_FAILURE(loadTwoPhase(1));
            const auto at = [&](double pcf) {
                arma::vec x = state(0.5 * opening, 1e-5, 8);
                uniformPressures(x, 40.0, rockPc, 70.0, pcf);
                return x;
            };
            const arma::uvec crack{33, 35}, rock{6, 14, 22, 30};
            arma::mat K;
            arma::vec R;
            std::vector<double> given;
            for (const double pcf : {0.2, 0.4, 0.8}) {
                ASSERT_NO_FATAL_FAILURE(twoPhaseCall(at(pcf), K, R));
                accept();
                p->beginStep(100.0);
                ASSERT_NO_FATAL_FAILURE(twoPhaseCall(at(pcf), K, R));
                given.push_back(arma::accu(R(crack)));
                if (rockPc > 0.0) {
                    EXPECT_NEAR(arma::accu(R(rock)), -given.back(), 1e-12 * std::abs(given.back()));
                }
                if (pcf == 0.4) {
                    const auto call = [&](const arma::vec& x, arma::mat& Kx, arma::vec& Rx) {
                        twoPhaseCall(x, Kx, Rx);
                    };
                    double worst = 0.0;
                    ASSERT_NO_FATAL_FAILURE(tangentError(at(pcf), K, 8, call, worst, nullptr, 1e-4));
                    EXPECT_LE(worst, 1e-6 * arma::abs(K).max());
                    EXPECT_GT(std::abs(K(33, 33)), 0.0);
                }
                p->endStep();
            }
            ASSERT_NE(given[0], 0.0);
            for (size_t k = 1; k < given.size(); ++k) {
                const double pcf = 0.2 * double(1 << k);
                const double expected = (shut ? pcf / 0.2 : kr(pcf) / kr(0.2)) * (D0 + pcf) / (D0 + 0.2);
                EXPECT_NEAR(given[k] / given[0], expected, 1e-9 * expected) << pcf;
            }
        }
}

// noCubicLaw, no leak-off: the flow along the piece is w^3 / (12 mu) dp / L
// per unit width, w = Gap = 1e-3 m, mu = 1e-6 kPa s, L = 1 m, width h = 0.5.
TEST_F(EfemHMCutModel, FractureFlowIsTheCubicLaw)
{
    ASSERT_NO_FATAL_FAILURE(load("0"));
    arma::vec x(26, arma::fill::zeros);
    x(24) = 30.0;
    x(25) = 10.0;
    arma::mat K;
    arma::vec R;
    ASSERT_NO_FATAL_FAILURE(element(x, K, R));
    const double kf = 1e-9 / (12.0 * 1e-6);
    EXPECT_NEAR(kf, 8.3333e-5, 1e-9);
    EXPECT_NEAR(R(24), 0.5 * kf * 20.0, 1e-15);
    EXPECT_NEAR(R(25), -0.5 * kf * 20.0, 1e-15);
    // Nothing leaks into the rock.
    const arma::uvec pressures{4, 5, 10, 11, 16, 17, 22, 23};
    EXPECT_LE(arma::abs(R(pressures)).max(), 1e-15);
}

// Lkt = Lkb = Lk: the fracture gives Lk (pf - p) per face and unit area to
// the rock, p the rock pressure at the face.
TEST_F(EfemHMCutModel, LeakOffExchangesThroughBothFaces)
{
    const double Lk = 1e-6, pf = 20.0, pr = 50.0;
    ASSERT_NO_FATAL_FAILURE(load("1e-6"));
    arma::vec x(26, arma::fill::zeros);
    for (int i = 0; i < 4; ++i)
        x(6 * i + 4) = pr;
    x(24) = x(25) = pf;
    arma::mat K;
    arma::vec R;
    ASSERT_NO_FATAL_FAILURE(element(x, K, R));
    const double area = 1.0 * 0.5;
    EXPECT_NEAR(R(24) + R(25), 2.0 * Lk * (pf - pr) * area, 1e-15);
    const arma::uvec regular{4, 10, 16, 22};
    EXPECT_NEAR(arma::accu(R(regular)), -2.0 * Lk * (pf - pr) * area, 1e-15);
}

// The thermal layout: per node u, a1, P, Pa1, T, Ta1; ghost nodes Pf, Td.
// A closed fracture (opening below -Gap) keeps a positive heat capacity: its
// aperture is Gap. Another enrichment number than 1 is refused.
TEST_F(EfemHMCutModel, ThermalLayoutAndClosedFractureCapacity)
{
    ASSERT_NO_FATAL_FAILURE(load("0", true));
    const OvElementDof* map = p->dofMapping(e);
    EXPECT_EQ(map->nodeDofList(0),
              (QList<int>{p->baseDof(EfemHMCoupled::U), p->baseDof(EfemHMCoupled::U) + 1,
                          p->baseDof(EfemHMCoupled::A1), p->baseDof(EfemHMCoupled::A1) + 1,
                          p->baseDof(EfemHMCoupled::P), p->baseDof(EfemHMCoupled::Pa1), p->baseDof(EfemHMCoupled::T),
                          p->baseDof(EfemHMCoupled::Ta1)}));
    EXPECT_EQ(map->nodeDofList(4), (QList<int>{p->baseDof(EfemHMCoupled::Pf), p->baseDof(EfemHMCoupled::Td)}));
    QList<int> u, pr, x, g, gx;
    p->fillEnhancedDof(e, u, pr, x, g, gx);
    EXPECT_EQ(pr, (QList<int>{4, 5, 12, 13, 20, 21, 28, 29}));
    EXPECT_EQ(x, (QList<int>{6, 7, 14, 15, 22, 23, 30, 31}));
    EXPECT_EQ(g, (QList<int>{32, 34}));
    EXPECT_EQ(gx, (QList<int>{33, 35}));

    // a1 = (-7.5e-4, 0): the opening is 2 dx = -1.5e-3 < -Gap.
    std::unique_ptr<OvValueAccessor> a(m->nodeValueAccessor("a1", Unit(), logger));
    const double jump[2] = {-7.5e-4, 0.0};
    for (int i = 0; i < 4; ++i)
        a->setValue(e->nodeIndex(i), jump);
    CoupledSets sets(36);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    const arma::uvec Ft{33, 35};
    const arma::mat Cf = sets.C()(Ft, Ft);
    // cT = (1 - phi) rhos cts = 0.8 * 2000 * 1000; aperture Gap 1e-3 m, length 1 m, width 0.5 m.
    EXPECT_NEAR(arma::accu(Cf), 1.6e6 * 1e-3 * 0.5, 1e-9);
    EXPECT_GT(arma::eig_sym(arma::symmatu(Cf)).min(), 0.0);
}

TEST_F(EfemHMCutModel, ThermalKernelRefusesAnotherEnrichment)
{
    ASSERT_NO_FATAL_FAILURE(load("0", true, 2));
    EXPECT_EQ(p->dofMapping(e), nullptr);
    EXPECT_TRUE(model.logged("Efem: Element 1 has an enrichment layout this kernel does not support.")) << model.log();
    CoupledSets sets(36);
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemError);
}

// K against central differences of the internal forces in every entry
// (u, a, P, Pa1, Pf) at converged states of both laws.
struct TangentCase {
    const char* name;
    bool cohesive;
    double dx, dy;  // a1; the local jump (-2 dy, 2 dx)
    bool softening;
};

class EfemHMCutTangent : public EfemHMCutModel, public ::testing::WithParamInterface<TangentCase>
{
};

TEST_P(EfemHMCutTangent, IsTheDerivativeOfTheForces)
{
    const TangentCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(load("1e-6"));
    data->setSidePair(c.cohesive ? 1 : 0, 0, 0);
    const arma::vec x0 = state(c.dx, c.dy);
    arma::mat K;
    arma::vec R;
    if (c.softening) {
        // ft 100 kPa, Gf 0.1 kPa m, Ks 1e5 kPa/m.
        const arma::vec w{-2 * c.dy, 2 * c.dx};
        setOldState(w, arma::vec{1e5 * w(0), 100.0 * std::exp(-100.0 * w(1) / 0.1)});
    }
    // The first call computes the tractions at x0, which the stiffness of
    // the next one reads.
    ASSERT_NO_FATAL_FAILURE(element(x0, K, R));
    if (!c.softening)
        accept();
    ASSERT_NO_FATAL_FAILURE(element(x0, K, R));
    double worst = 0.0;
    ASSERT_NO_FATAL_FAILURE(tangentError(
        x0, K, 6, [&](const arma::vec& x, arma::mat& Kx, arma::vec& Rx) { element(x, Kx, Rx); }, worst));
    EXPECT_LE(worst, 1e-6 * arma::abs(K).max()) << worst;
    // Not symmetric: -Q in the displacement rows only.
    EXPECT_GT(arma::abs(K - K.t()).max(), 1e-3);
}

// The thermal kernel's tangent (natural closure) against central
// differences in every entry (u, a1, P, Pa1, T, Ta1, Pf, Td) at a uniform
// temperature: the fracture's conduction and face exchange, which depend on
// the aperture but are not linearized in it, vanish there (the exchange only
// with both faces in Sx, see EfemHMCoupledKernel.cpp).
TEST_F(EfemHMCutModel, ThermalTangentIsTheDerivativeOfTheForces)
{
    ASSERT_NO_FATAL_FAILURE(load("1e-6", true));
    data->setSidePair(0, 0, 0);
    auto call = [&](const arma::vec& x, arma::mat& K, arma::vec& R) {
        setState(x, {"u", "a1", "P", "Pa1", "T", "Ta1"}, {"Pf", "Td"});
        elementCall(x.n_elem, K, R);
    };
    arma::vec x0 = state(-2e-5, 1e-5, 8);
    for (int i = 0; i < 4; ++i)
        x0(8 * i + 6) = 15.0;
    x0(33) = x0(35) = 15.0;
    arma::mat K;
    arma::vec R;
    ASSERT_NO_FATAL_FAILURE(call(x0, K, R));
    accept();
    ASSERT_NO_FATAL_FAILURE(call(x0, K, R));
    // At a uniform temperature the fracture exchanges no heat with its faces.
    EXPECT_LE(std::fabs(R(33)) + std::fabs(R(35)), 1e-9);
    double worst = 0.0;
    ASSERT_NO_FATAL_FAILURE(tangentError(x0, K, 8, call, worst));
    // The face exchange cancels terms of h dA T ~ 3e4 in the Td rows: their
    // differences in u (step 1e-9) carry round-off of some 1e-3.
    EXPECT_LE(worst, 1e-5 * arma::abs(K).max()) << worst;
}

// A uniform pressure exchanges nothing: with P = Pf and pc = pcf the same
// everywhere (no jump), for both laws, the crack open and pressed past
// closure, unsaturated (pc 25 kPa, Pbb 10) and saturated at the entry
// (10 kPa, van Genuchten's 0, where a held side rests), no
// phase flows in the rock, along the crack or between them: every pressure
// row of the rock and of the crack is zero to rounding of the rows the
// same cell gives at a state that flows.
TEST_F(EfemHMCutModel, AUniformPressureExchangesNothing)
{
    for (const int vanGenuchten : {0, 1})
        for (const double dx : {2e-5, -5.025e-4})
            for (const double pc : {25.0, vanGenuchten ? 0.0 : 10.0}) {
                SCOPED_TRACE(std::to_string(vanGenuchten) + " " + std::to_string(dx) + " " + std::to_string(pc));
                ASSERT_NO_FATAL_FAILURE(loadTwoPhase(vanGenuchten));
                if (dx < 0.0)
                    data->setSidePair(0, 1, 0);
                arma::vec flowing = state(dx, 1e-5, 8);
                for (int i = 0; i < 4; ++i) {
                    flowing(8 * i + 6) = 20.0 - 3.0 * i;
                    flowing(8 * i + 7) = 0.5;
                }
                flowing(33) = 25.0;
                flowing(35) = 15.0;
                arma::vec uniform = flowing;
                uniformPressures(uniform, 40.0, pc, 40.0, pc);
                const arma::uvec rows{4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31, 32, 33, 34, 35};
                arma::mat K;
                arma::vec R, Rflowing;
                ASSERT_NO_FATAL_FAILURE(twoPhaseCall(flowing, K, Rflowing));
                ASSERT_NO_FATAL_FAILURE(twoPhaseCall(uniform, K, R));
                accept();
                ASSERT_NO_FATAL_FAILURE(twoPhaseCall(uniform, K, R));
                const double scale = arma::abs(Rflowing(rows)).max();
                ASSERT_GT(scale, 0.0);
                EXPECT_LE(arma::abs(R(rows)).max(), 1e-12 * scale) << R(rows).t();
            }
}

// Saturated rock beside an unsaturated crack (the rock's pc below its
// entry, the crack's 25 and 15 kPa): the crack gives its gas and the
// rock's node-sides only receive it. The exchange is the change of the
// non-wetting rows from the same state with the crack saturated, which
// gives none; a node's regular row holds both its sides, its enriched row
// the far side's times f = +2 (left nodes) or -2 (right). Every side's
// share is at most zero, and the rock takes what the crack gives.
TEST_F(EfemHMCutModel, SaturatedRockOnlyReceivesTheCracksGas)
{
    for (const int vanGenuchten : {0, 1}) {
        SCOPED_TRACE(vanGenuchten);
        ASSERT_NO_FATAL_FAILURE(loadTwoPhase(vanGenuchten));
        arma::vec dry = state(2e-5, 1e-5, 8);
        for (int i = 0; i < 4; ++i) {
            dry(8 * i + 4) += 0.7 * i;
            dry(8 * i + 6) = (vanGenuchten ? -3.0 : 7.0) - 1.1 * i;
            dry(8 * i + 7) = i % 2 ? 0.3 : -0.3;
        }
        arma::vec wet = dry;
        dry(33) = 25.0;
        dry(35) = 15.0;
        wet(33) = wet(35) = vanGenuchten ? -5.0 : 5.0;
        arma::vec d;
        ASSERT_NO_FATAL_FAILURE(twoPhaseChange(dry, wet, d));
        const double given = d(33) + d(35), far[4] = {2.0, -2.0, -2.0, 2.0};
        EXPECT_GT(given, 0.0);
        double taken = 0.0;
        for (int i = 0; i < 4; ++i) {
            const double other = d(8 * i + 7) / far[i], own = d(8 * i + 6) - other;
            EXPECT_LE(own, 0.0) << "node " << i;
            EXPECT_LE(other, 0.0) << "node " << i;
            taken += own + other;
        }
        EXPECT_NEAR(taken, -given, 1e-10 * given);
    }
}

// Draining rock beside a saturated crack, one node at the entry pressure
// on both its sides, the others above it: the crack takes the rock's gas,
// and the node that holds none gives none (the face point's mean pc lies
// above the entry, so its kr would charge that node too). The exchange is
// the change of the second (non-wetting) rows from the same state with the
// crack's water 50 kPa above every gas pressure of the rock, where the
// saturated crack takes none. A node-side at or below the entry gives
// nothing, each of the others gives, and the crack takes what they give.
TEST_F(EfemHMCutModel, AFaceNodeSideAtTheEntryGivesNoGas)
{
    for (const int vanGenuchten : {0, 1}) {
        SCOPED_TRACE(vanGenuchten);
        ASSERT_NO_FATAL_FAILURE(loadTwoPhase(vanGenuchten));
        const double entry = vanGenuchten ? 0.0 : 10.0;
        arma::vec draining = state(2e-5, 1e-5, 8);
        for (int i = 0; i < 4; ++i) {
            draining(8 * i + 6) = i == 0 ? entry : entry + 10.0 - 2.0 * i;
            draining(8 * i + 7) = i == 0 ? 0.0 : 0.3;
        }
        draining(33) = draining(35) = entry - 5.0;
        arma::vec shut = draining;
        shut(32) = shut(34) = arma::max(draining(arma::uvec{4, 12, 20, 28})) + 50.0;
        draining(32) = draining(34) = arma::min(draining(arma::uvec{4, 12, 20, 28})) - 3.0;
        arma::vec d;
        ASSERT_NO_FATAL_FAILURE(twoPhaseChange(draining, shut, d));
        const double taken = -(d(33) + d(35)), far[4] = {2.0, -2.0, -2.0, 2.0};
        EXPECT_GT(taken, 0.0);
        double given = 0.0;
        for (int i = 0; i < 4; ++i) {
            const double other = d(8 * i + 7) / far[i], own = d(8 * i + 6) - other;
            if (i == 0) {
                EXPECT_LE(std::abs(own), 1e-12 * taken) << "node 0 gives " << own;
                EXPECT_LE(std::abs(other), 1e-12 * taken) << "node 0's far side gives " << other;
            } else {
                EXPECT_GT(own, 0.0) << "node " << i;
            }
            given += own + other;
        }
        EXPECT_NEAR(given, taken, 1e-10 * taken);
        // Node 0 halfway up the band over which a node-side's share rises
        // (a hundredth of Pbb above the entry): the tangent holds the
        // shares' slopes.
        arma::vec x0 = draining;
        x0(6) = entry + 0.05;
        arma::mat K;
        arma::vec R;
        ASSERT_NO_FATAL_FAILURE(twoPhaseCall(x0, K, R));
        double worst = 0.0, rowWorst = 0.0;
        ASSERT_NO_FATAL_FAILURE(tangentError(
            x0, K, 8, [&](const arma::vec& x, arma::mat& Kx, arma::vec& Rx) { twoPhaseCall(x, Kx, Rx); }, worst,
            &rowWorst, 1e-6));
        EXPECT_LE(worst, 1e-6 * arma::abs(K).max()) << worst;
        EXPECT_LE(rowWorst, 1e-5) << rowWorst;
    }
}

// The two-phase kernel's tangent against central differences in every
// entry (u, a1, P, Pa1, Pa2, Pa3, Pf, Pfnw), the crack open (natural law,
// opening 4e-5; and an open segment pressed past closure, opening
// -1.005e-3, where the flow regains the gap) with leak-off, where the saturation varies over the element
// and along the crack (pc 11 .. 25 kPa, Pbb 10 kPa), the cubic law on, for
// both retention laws: the saturation's, the mobilities' and the cubic law's
// slopes are in K, the small flow rows checked in their own units. Each
// phase's rows of the flow terms sum to zero: what the rock loses the
// fracture gains; under a uniform wetting pressure the first equations
// (both phases) are the second ones (the non-wetting phase).
TEST_F(EfemHMCutModel, TwoPhaseTangentIsTheDerivativeOfTheForces)
{
    // saturated: the crack saturated (pcf 9 and 7, below the entry) with
    // its wetting pressure Pf that far from the rock's nodes: 3 kPa below
    // them, so each phase leaks off with the rock's mobility (and its
    // slope); 0.5 kPa above, within the blend of the crack's kr into the
    // rock's (0.1 Pbb) as the water leaves the crack. saturatedRock: the
    // rock's nodes below the entry pressure beside the unsaturated crack,
    // which gives its gas to the rock against the rock's entry pressure.
    // tie: no jumps, nodes 0 and 1 (pc 20 and 11.5, a kr ratio above 5
    // under Brooks-Corey) 0.01 kPa from a tie of their non-wetting
    // pressures, on the smaller kr's side: within the bulk's blend.
    const struct {
        int vanGenuchten;
        double dx;
        double saturated = 0.0;
        bool saturatedRock = false;
        bool tie = false;
    } cases[] = {{0, 2e-5}, {1, 2e-5}, {0, -5.025e-4}, {1, -5.025e-4},
                 {0, 2e-5, -3.0}, {1, 2e-5, -3.0}, {0, 2e-5, 0.5}, {1, 2e-5, 0.5},
                 {0, 2e-5, 0.0, true}, {1, 2e-5, 0.0, true}, {0, 2e-5, 0.0, false, true},
                 {1, 2e-5, 0.0, false, true}};
    for (const auto& c : cases) {
        const int vanGenuchten = c.vanGenuchten;
        const double dx = c.dx;
        SCOPED_TRACE(std::to_string(vanGenuchten) + " " + std::to_string(dx) + " " + std::to_string(c.saturated) +
                     (c.tie ? " tie" : ""));
        ASSERT_NO_FATAL_FAILURE(loadTwoPhase(vanGenuchten));
        if (dx < 0.0)
            data->setSidePair(0, 1, 0);
        auto call = [&](const arma::vec& x, arma::mat& K, arma::vec& R) { twoPhaseCall(x, K, R); };
        arma::vec x0 = state(dx, 1e-5, 8);
        // No two nodes at one non-wetting pressure: the upstream mobility
        // bends sharply there.
        for (int i = 0; i < 4; ++i) {
            x0(8 * i + 4) += 0.7 * i;
            x0(8 * i + 6) = c.saturatedRock ? (vanGenuchten ? -3.0 : 7.0) - 1.1 * i : 20.0 - 3.0 * i;
            x0(8 * i + 7) = 0.5;
        }
        if (c.tie) {
            for (int i = 0; i < 4; ++i)
                x0(8 * i + 5) = x0(8 * i + 7) = 0.0;
            x0(14) = 11.5;
            x0(12) = x0(4) + x0(6) - x0(14) + 0.01;
        }
        x0(33) = c.saturated != 0.0 ? 9.0 : 25.0;
        x0(35) = c.saturated != 0.0 ? 7.0 : 15.0;
        const arma::vec nodes = x0(arma::uvec{4, 12, 20, 28});
        if (c.saturated != 0.0)
            x0(32) = x0(34) = (c.saturated < 0.0 ? nodes.min() : nodes.max()) + c.saturated;
        arma::mat K;
        arma::vec R;
        ASSERT_NO_FATAL_FAILURE(call(x0, K, R));
        accept();
        ASSERT_NO_FATAL_FAILURE(call(x0, K, R));
        const double Sw0 = p->gaussAttrAc(0)->valueAt(e, 0, nullptr)[0];
        if (c.saturatedRock) {
            EXPECT_NEAR(Sw0, 1.0, 1e-12);
        } else {
            EXPECT_GT(Sw0, 0.2);
            EXPECT_LT(Sw0, 0.99);
        }
        double worst = 0.0, rowWorst = 0.0;
        // Steps of 3e-4 kPa: the upstream blend of two node-sides' kr
        // bends over a fraction of a kPa (at the tie, over 0.05 kPa).
        ASSERT_NO_FATAL_FAILURE(tangentError(x0, K, 8, call, worst, &rowWorst, c.tie ? 1e-5 : 3e-4));
        EXPECT_LE(worst, 1e-6 * arma::abs(K).max()) << worst;
        EXPECT_LE(rowWorst, 1e-5) << rowWorst;
        if (c.saturatedRock) {
            // Saturated rock shows the gas its entry pressure however far
            // below it the rock's pc lies: 2 kPa lower, the crack's rows
            // (its gas going into the rock) are the same.
            arma::vec x2 = x0;
            arma::mat K2;
            arma::vec R2;
            for (int i = 0; i < 4; ++i)
                x2(8 * i + 6) -= 2.0;
            ASSERT_NO_FATAL_FAILURE(call(x2, K2, R2));
            const arma::uvec crack{32, 33, 34, 35};
            EXPECT_GT(arma::abs(R(arma::uvec{33, 35})).max(), 0.0);
            EXPECT_LE(arma::abs(R2(crack) - R(crack)).max(), 1e-12 * arma::abs(R(crack)).max());
        }
        // Regular pressure rows and fracture rows of each phase.
        const arma::uvec both{4, 12, 20, 28, 32, 34}, nonWetting{6, 14, 22, 30, 33, 35};
        const double scale = arma::abs(R(both)).max() + arma::abs(R(nonWetting)).max();
        EXPECT_GT(scale, 0.0);
        EXPECT_LE(std::fabs(arma::accu(R(both))), 1e-12 * scale);
        EXPECT_LE(std::fabs(arma::accu(R(nonWetting))), 1e-12 * scale);
        // A uniform wetting pressure (P = Pf = 40, no jump): the wetting phase
        // neither flows nor leaks, and the first equations are the second ones.
        arma::vec x1 = x0;
        for (int i = 0; i < 4; ++i) {
            x1(8 * i + 4) = 40.0;
            x1(8 * i + 5) = 0.0;
        }
        x1(32) = x1(34) = 40.0;
        ASSERT_NO_FATAL_FAILURE(call(x1, K, R));
        const arma::uvec first{4, 5, 12, 13, 20, 21, 28, 29, 32, 34}, second{6, 7, 14, 15, 22, 23, 30, 31, 33, 35};
        EXPECT_GT(arma::abs(R(second)).max(), 0.0);
        EXPECT_LE(arma::abs(R(first) - R(second)).max(), 1e-12 * arma::abs(R(second)).max());
    }
}

// A pair's flow with its kr upstream, against its closed forms, for kr
// ratios 1, 5.83 (where a smoothstep of the kr centred on the tie first
// turns the flow back), 10, 1e3 and 1e9, either side the larger, in both
// bands (the crack's, on the larger kr's downstream side, and the bulk's
// about the tie, its width shrinking with the ratio): over three band
// widths each side of the tie the flow never falls as its difference
// grows (the crack's slope stays at or above the smaller kr), it runs with
// its difference, and outside the band it is the upstream kr times the
// difference. A side of kr 0 only receives; the slopes are the flow's
// central differences.
TEST(EfemUpstreamFlowWeight, FlowGrowsWithItsDifferenceForAnyKrRatio)
{
    using Band = EfemUpstreamFlow::Band;
    const double W = 1.0, small = 1e-3;
    for (const Band band : {Band::Leaving, Band::AboutTheTie})
        for (const double ratio : {1.0, 5.83, 10.0, 1e3, 1e9})
            for (const bool aBig : {true, false}) {
                const bool tie = band == Band::AboutTheTie;
                SCOPED_TRACE(std::to_string(ratio) + (aBig ? " a" : " b") + (tie ? " about the tie" : " leaving"));
                const double big = small * ratio, ka = aBig ? big : small, kb = aBig ? small : big;
                // The band: (0, W) of the difference leaving the larger
                // kr; within 2 W / ratio of the tie.
                const double span = tie ? 2.0 * W / ratio : W;
                double last = -HUGE_VAL;
                for (int i = -600; i <= 600; ++i) {
                    const double D = 3.0 * span * i / 600.0;
                    const EfemUpstreamFlow u(ka, kb, D, W, band);
                    EXPECT_GE(u.q, last) << D;
                    EXPECT_GE(u.dD, tie ? 0.0 : small * (1.0 - 1e-12)) << D;
                    EXPECT_GE(u.q * D, 0.0) << D;
                    last = u.q;
                    const double leaving = aBig ? D : -D;
                    if (tie ? std::abs(leaving) >= span : !(leaving > 0.0 && leaving < W)) {
                        EXPECT_NEAR(u.q, (D > 0.0 ? ka : kb) * D, 1e-12 * big * std::abs(D)) << D;
                    }
                }
                for (const double f : {-0.5, 0.3, 0.7, -0.7, -0.2}) {
                    const double D = f * span;
                    const EfemUpstreamFlow u(ka, kb, D, W, band);
                    const double h = 1e-6 * span, ha = 1e-6 * ka, hb = 1e-6 * kb;
                    const auto q = [&](double a, double b, double d) { return EfemUpstreamFlow(a, b, d, W, band).q; };
                    EXPECT_NEAR(u.dD, (q(ka, kb, D + h) - q(ka, kb, D - h)) / (2 * h), 1e-6 * big) << D;
                    // Past a ratio of 1e3 the small kr's share rounds away.
                    if (ratio > 1.0 && ratio < 1e4) {
                        EXPECT_NEAR(u.dka, (q(ka + ha, kb, D) - q(ka - ha, kb, D)) / (2 * ha), 1e-6 * span) << D;
                        EXPECT_NEAR(u.dkb, (q(ka, kb + hb, D) - q(ka, kb - hb, D)) / (2 * hb), 1e-6 * span) << D;
                    }
                }
            }
    for (const Band band : {Band::Leaving, Band::AboutTheTie})
        for (int i = -30; i <= 30; ++i) {
            const double D = 0.1 * W * i;
            EXPECT_LE(EfemUpstreamFlow(0.0, 1.0, D, W, band).q, 0.0) << D;
            EXPECT_GE(EfemUpstreamFlow(1.0, 0.0, D, W, band).q, 0.0) << D;
        }
    // A band too narrow for a double (W kr_small / kr_large underflows) is
    // the sharp switch, at the tie too.
    for (const double D : {-1e-300, 0.0, 1e-300}) {
        const EfemUpstreamFlow u(1e-30, 1.0, D, 1e-300, Band::AboutTheTie);
        EXPECT_TRUE(std::isfinite(u.q) && std::isfinite(u.dD) && std::isfinite(u.dka) && std::isfinite(u.dkb)) << D;
        const double upstream = D > 0.0 ? 1e-30 : 1.0;
        EXPECT_NEAR(u.dD, upstream, 1e-15 * upstream) << D;
    }
}

INSTANTIATE_TEST_SUITE_P(Laws, EfemHMCutTangent,
                         ::testing::Values(TangentCase{"NaturalClosure", false, -2e-5, 1e-5, false},
                                           TangentCase{"CohesiveClosure", true, -5e-5, 0.0, false},
                                           TangentCase{"CohesiveSoftening", true, 1e-4, -5e-5, true}),
                         [](const ::testing::TestParamInfo<TangentCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// In a step (beginStep, the start unsaturated at pc = 25 - 2 i): the
// tangent is the derivative of the stored change and the upstream flows
// (both laws, central differences); imbibed to the entry pressure
// everywhere (the crack saturated at the start), the capillary rows are
// not held, since the start held the phase: each gives back what its node
// stored (R < 0). The crack (gap 1e-3) open through the step (opening
// 4e-5), pressed shut in it (from 4e-5 to -1.005e-3, where the flow
// regains the gap), and pressed on past closure (-1.2e-3 to -1.4e-3): there
// it stores nothing, so its non-wetting rows are those of its start's
// opening (with the opening's change counted, its volume went negative
// and the phase it held was pushed out of nothing).
TEST_F(EfemHMCutModel, TwoPhaseStepTangentAndImbibedRows)
{
    const struct {
        int vanGenuchten;
        double start, dx;
    } cases[] = {{0, 2e-5, 2e-5}, {1, 2e-5, 2e-5}, {0, 2e-5, -5.025e-4},
                 {1, 2e-5, -5.025e-4}, {0, -6e-4, -7e-4}, {1, -6e-4, -7e-4}};
    for (const auto& c : cases) {
        const int vanGenuchten = c.vanGenuchten;
        SCOPED_TRACE(std::to_string(vanGenuchten) + " " + std::to_string(c.start) + " " + std::to_string(c.dx));
        ASSERT_NO_FATAL_FAILURE(loadTwoPhase(vanGenuchten));
        if (c.dx < 0.0)
            data->setSidePair(0, 1, 0);
        auto call = [&](const arma::vec& x, arma::mat& K, arma::vec& R) { twoPhaseCall(x, K, R); };
        arma::vec xs = state(c.start, 1e-5, 8), x0;
        for (int i = 0; i < 4; ++i) {
            xs(8 * i + 4) += 0.7 * i;
            xs(8 * i + 6) = 25.0 - 2.0 * i;
            xs(8 * i + 7) = 0.0;
        }
        // The crack starts saturated, its start's opening accepted.
        const double entry = vanGenuchten ? 0.0 : 10.0;
        xs(33) = xs(35) = entry;
        arma::mat K;
        arma::vec R;
        ASSERT_NO_FATAL_FAILURE(call(xs, K, R));
        accept();
        setState(xs, {"u", "a1", "P", "Pa1", "Pa2", "Pa3"}, {"Pf", "Pfnw"});
        p->beginStep(100.0);
        x0 = state(c.dx, 1e-5, 8);
        for (int i = 0; i < 4; ++i)
            x0(8 * i + 4) += 0.7 * i;
        x0(33) = 28.0;
        x0(35) = 18.0;
        // Above the chord, inside it and at the entry itself, where the
        // stored saturation of van Genuchten's law would otherwise be flat;
        // no side (pc +- 2 Pa3) at the chord's end (entry + 1, a kink).
        const double above[] = {10.0, 7.0, 0.3, 1e-9};
        for (int i = 0; i < 4; ++i) {
            x0(8 * i + 6) = entry + above[i];
            x0(8 * i + 7) = 0.2;
        }
        ASSERT_NO_FATAL_FAILURE(call(x0, K, R));
        // The rock's accepted strain the iterate's: the element's forces leave
        // out C's Sn alpha d eps_v, whose slope K holds (the solver adds C
        // times the increment).
        OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
        for (int k = 0; k < data->numRegularSubElements; ++k) {
            const EfemSubElement* piece = data->subElements[k];
            for (int q = 0; q < piece->numGaussPoints; ++q) {
                const int g = piece->firstGaussPoint + q;
                const arma::vec v(mp->savedAc(OvpMechanicPoint::newStrain)->valueAt(e, g, nullptr), 4);
                mp->savedAc(OvpMechanicPoint::oldStrain)->setValue(e, g, v.memptr());
            }
        }
        ASSERT_NO_FATAL_FAILURE(call(x0, K, R));
        double worst = 0.0, rowWorst = 0.0;
        ASSERT_NO_FATAL_FAILURE(tangentError(x0, K, 8, call, worst, &rowWorst));
        EXPECT_LE(rowWorst, 1e-5) << rowWorst;
        if (c.start < -5.05e-4) {
            arma::vec xa = x0;
            for (int i = 0; i < 4; ++i)
                xa(8 * i + 2) = c.start;
            arma::mat Ka;
            arma::vec Ra;
            ASSERT_NO_FATAL_FAILURE(call(xa, Ka, Ra));
            ASSERT_NO_FATAL_FAILURE(call(x0, K, R));
            const arma::uvec crack{33, 35};
            EXPECT_GT(arma::abs(R(crack)).max(), 0.0);
            EXPECT_LE(arma::abs(R(crack) - Ra(crack)).max(), 1e-12 * arma::abs(R(crack)).max())
                << R(crack).t() << Ra(crack).t();
        }
        arma::vec x1 = xs;
        for (int i = 0; i < 4; ++i) {
            x1(8 * i + 6) = entry;
            x1(8 * i + 7) = 0.0;
        }
        x1(33) = x1(35) = entry;
        ASSERT_NO_FATAL_FAILURE(call(x1, K, R));
        for (const arma::uword row : {6u, 14u, 22u, 30u})
            EXPECT_LT(R(row), 0.0) << row;
        p->endStep();
    }
}

// A free plane-strain element heated by dT (beta 3e-5 1/K, E 1000 kPa, nu
// 0.25) with u = (1 + nu) (beta / 3) dT x: no in-plane stress, no force,
// sigma_zz = -E (beta / 3) dT; and R = K x for any state, K[U, T] the
// derivative of the displacement forces in T.
TEST_F(EfemHMCoupledModel, HeatedPlaneStrainElementExpandsFreely)
{
    ASSERT_TRUE(loadModel(coupledModel(kSquare, "{1,2,3,4}"))) << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr) << model.log();
    efem()->setOptionCopies(false, false, true, 0);
    const OvElement* e = cell("e", 0);
    const double dT = 10.0, a = 3e-5 / 3.0 * dT, E = 1000.0, nu = 0.25;
    const arma::mat X{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    arma::vec u = arma::vectorise(((1 + nu) * a * X).t());
    setValues("e", "u", u, 2);
    setValues("e", "T", arma::vec(4, arma::fill::value(dT)), 1);
    CoupledSets sets(16);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    QList<int> uPos, pPos, tPos;
    p->fillDofIndexPosition(e, uPos, pPos, tPos);
    EXPECT_EQ(uPos, (QList<int>{0, 1, 4, 5, 8, 9, 12, 13}));
    EXPECT_EQ(tPos, (QList<int>{3, 7, 11, 15}));
    const arma::vec F = sets.F();
    EXPECT_LE(arma::abs(F).max(), 1e-12);
    OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
    for (int ip = 0; ip < 4; ++ip) {
        const arma::vec sigma(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, ip, nullptr), 4);
        EXPECT_NEAR(sigma(0), 0.0, 1e-10);
        EXPECT_NEAR(sigma(1), 0.0, 1e-10);
        EXPECT_NEAR(sigma(2), -E * a, 1e-10);
    }
    // Any state: the element is linear.
    arma::vec x(16);
    for (int i = 0; i < 16; ++i)
        x(i) = (i % 4 < 2 ? 1e-4 : 5.0) * std::sin(0.3 + 1.7 * i);
    arma::vec ux(8), px(4), tx(4);
    for (int i = 0; i < 4; ++i) {
        ux(2 * i) = x(4 * i);
        ux(2 * i + 1) = x(4 * i + 1);
        px(i) = x(4 * i + 2);
        tx(i) = x(4 * i + 3);
    }
    setValues("e", "u", ux, 2);
    setValues("e", "P", px, 1);
    setValues("e", "T", tx, 1);
    CoupledSets any(16);
    ASSERT_EQ(p->fillElementData(e, any.matrices, any.vectors), OvpFemPhysics::FemOk) << model.log();
    EXPECT_LE(arma::abs(any.K() * x - any.F()).max(), 1e-10 * arma::abs(any.F()).max());
}

// Saturation and relative permeabilities (Srw 0.2, Pbb 10 kPa, no Kss: the
// capillary pressure is s(0)): Brooks-Corey at pc = Pbb gives Sw 1, krw 1,
// krn 0, at Se = 0.5 krw 0.0787451, krn 0.171255; van Genuchten-Mualem at
// pc = Pbb Se 0.675955, krw 0.0863314, krn 0.260099; pc <= 0 is saturated
// (the law is continuous: no jump to Siw).
TEST_F(EfemHMCoupledModel, TwoPhaseSaturationAndPermeabilities)
{
    ASSERT_TRUE(loadModel(coupledModel(kSquare, "{1,2,3,4}", "quad4", ", gaussAttributes = {{ id = 'Sw' }}", "",
                                       ", gaussAttributes = { Sw = 'Sw' }")))
        << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr) << model.log();
    const OvElement* e = cell("e", 0);
    const arma::vec xi{0.1, 0.2};
    struct Case {
        bool vanGenuchten;
        double pc, Se, krw, krn;
    } const cases[] = {
        {false, 10.0, 1.0, 1.0, 0.0},
        {false, 10.0 * std::cbrt(2.0), 0.5, 0.0787451, 0.171255},
        {true, 10.0, 0.675955, 0.0863314, 0.260099},
        {false, -1.0, 1.0, 1.0, 0.0},
        {true, -1.0, 1.0, 1.0, 0.0},
        {true, 1e-9, 1.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        efem()->setOptionCopies(false, true, false, c.vanGenuchten ? 1 : 0);
        double Sw = 0, krw = 0, krn = 0;
        ASSERT_TRUE(p->calcSaturationAndRelPermeability(e, xi, 2, arma::vec{c.pc}, Sw, krw, krn)) << model.log();
        EXPECT_NEAR(Sw, 0.2 + 0.8 * c.Se, 1e-6) << c.pc;
        EXPECT_NEAR(krw, c.krw, 1e-6) << c.pc;
        EXPECT_NEAR(krn, c.krn, 1e-6) << c.pc;
        const OvGaussAccessor* stored = p->gaussAttrAc(0);
        ASSERT_NE(stored, nullptr);
        EXPECT_DOUBLE_EQ(stored->valueAt(e, 2, nullptr)[0], Sw);
    }
    // Sw = 1: only the wetting storage is left.
    arma::mat Sww(4, 4), Swc(4, 4), Scc(4, 4), Scw(4, 4);
    p->fillStorageCompMatrixMP(e, xi, 0, Sww, Swc, Scc, Scw, arma::vec{0.1, 0.2, 0.3, 0.4}, 0.5, 1.0);
    EXPECT_GT(Sww.max(), 0.0);
    EXPECT_LE(arma::abs(Swc).max() + arma::abs(Scc).max() + arma::abs(Scw).max(), 0.0);

    // The element with pc < 0 everywhere: saturated at every point, its
    // non-wetting rows hold pc at the entry pressure Pbb (Brooks-Corey), the
    // forces are linear in the state, R = K (x - xe) with xe = Pbb at the Pa2
    // positions; K's Pa2 rows are diagonal.
    efem()->setOptionCopies(false, true, false, 0);
    arma::vec x(16), ux(8), px(4), cx(4);
    for (int i = 0; i < 4; ++i) {
        ux(2 * i) = x(4 * i) = 1e-4 * std::sin(1.0 + i);
        ux(2 * i + 1) = x(4 * i + 1) = 1e-4 * std::cos(1.0 + 2 * i);
        px(i) = x(4 * i + 2) = 20.0 + 3.0 * i;
        cx(i) = x(4 * i + 3) = -1.0 - i;
    }
    setValues("e", "u", ux, 2);
    setValues("e", "P", px, 1);
    setValues("e", "Pa2", cx, 1);
    CoupledSets sets(16);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    arma::vec xe(16, arma::fill::zeros);
    for (int i = 0; i < 4; ++i)
        xe(4 * i + 3) = 10.0;
    EXPECT_LE(arma::abs(sets.K() * (x - xe) - sets.F()).max(), 1e-10 * arma::abs(sets.F()).max());
    for (int i = 0; i < 4; ++i) {
        const arma::rowvec row = sets.K().row(arma::uword(4 * i + 3));
        const double diagonal = row(4 * i + 3);
        EXPECT_GT(diagonal, 0.0);
        arma::rowvec off = row;
        off(4 * i + 3) = 0.0;
        EXPECT_LE(arma::abs(off).max(), 1e-12 * diagonal) << i;
    }
    EXPECT_DOUBLE_EQ(p->gaussAttrAc(0)->valueAt(e, 0, nullptr)[0], 1.0);
}

// Siw below Srw changes nothing (the law does not read it); Srw = 1 or no
// Ufnw refuse the material.
TEST_F(EfemHMCoupledModel, TwoPhasePropertiesOutOfRange)
{
    struct Case {
        const char* from;
        const char* to;
        bool accepted;
    } const cases[] = {{"Siw = 0.3", "Siw = 0.1", true}, {"Srw = 0.2", "Srw = 1", false},
                       {"Ufnw = 2e-5, ", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        OvModelHarness one(ORVA_PLUGIN_DIR);
        QByteArray text = coupledModel(kSquare, "{1,2,3,4}", "quad4", ", gaussAttributes = {{ id = 'Sw' }}", "",
                                       ", gaussAttributes = { Sw = 'Sw' }");
        text.replace(c.from, c.to);
        ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(text, ""))) << one.log();
        auto* p = dynamic_cast<EfemHMCoupled*>(one.data()->solutionData()->physics().value("p"));
        ASSERT_NE(p, nullptr) << one.log();
        dynamic_cast<EfemOrvaMesh*>(one.mesh("e"))->setOptionCopies(false, true, false, 0);
        const auto* e = static_cast<const OvElement*>(static_cast<OvCellMesh*>(one.mesh("e"))->cell(0));
        double Sw = 0, krw = 0, krn = 0;
        EXPECT_EQ(p->calcSaturationAndRelPermeability(e, arma::vec{0, 0}, 0, arma::vec{-1.0}, Sw, krw, krn),
                  c.accepted);
        if (c.accepted) {
            EXPECT_EQ(Sw, 1.0);
            EXPECT_EQ(krw, 1.0);
            EXPECT_EQ(krn, 0.0);
        } else {
            EXPECT_TRUE(one.logged("Efem: Material 'poroElastic' lacks valid two-phase properties (Srw < 1, Ufnw > 0, "
                                   "gnw > 0).")) << one.log();
        }
    }
}

}  // namespace

namespace {

// One-dimensional heat conduction through the transient solver: a strip
// at T = 0 whose end x = 0 is held at dT from t = 0, u and p fixed. With
// kappa = lambda / cT = 2 / (2000 * 1000) m2/s the closed form is
// T = dT erfc(x / (2 sqrt(kappa t))): 0.4795 dT at x = sqrt(kappa t) and
// 0.1573 dT at 2 sqrt(kappa t).
TEST_F(EfemHMCoupledModel, HeatConductionFollowsTheErfcSolution)
{
    const int cells = 100;
    const double length = 1.0, dT = 10.0, kappa = 1e-6, end = 1e4;
    QByteArray nodes, ends;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i <= cells; ++i)
            nodes += "{" + QByteArray::number(length * i / cells, 'g', 17) + "," + QByteArray::number(0.01 * j) + "},";
    QByteArray quads;
    for (int i = 0; i < cells; ++i)
        quads += "{" + QByteArray::number(i + 1) + "," + QByteArray::number(i + 2) + "," +
                 QByteArray::number(cells + i + 3) + "," + QByteArray::number(cells + i + 2) + "},";
    QByteArray all;
    for (int k = 1; k <= 2 * (cells + 1); ++k)
        all += QByteArray::number(k) + ",";
    const QByteArray bcs =
        "BoundaryCondition{ id = 'fixed', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', unit = "
        "'m', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {{ 'all', 0, 0 }} }\n"
        "BoundaryCondition{ id = 'drained', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P', unit = "
        "'kPa' }}, nodeValues = {{ 'all', 0 }} }\n"
        "BoundaryCondition{ id = 'hot', type = 'node temperature', mesh = 'e', properties = {{ id = 'T', unit = 'K' }}, "
        "nodeValues = {{ 1, " + QByteArray::number(dT) + " }, { " + QByteArray::number(cells + 2) + ", " +
        QByteArray::number(dT) + " }} }\n";
    QByteArray text = coupledModel(nodes, quads, "quad4", ", nodeSetData = {{ id = 'all', nodeList = {" + all + "} }}",
                                   bcs);
    text.replace("Pht = 0.2", "Pht = 0");
    text.replace("boundaryConditions = { 'q', 'f' }", "boundaryConditions = { 'fixed', 'drained', 'hot' }");
    const QByteArray script =
        "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-10, iterationsMax = 20 },\n"
        "  { noPreProcessing = true, noPostProcessing = true })\n"
        "for step = 1, 200 do\n"
        "  local _, _, converged = efem.step(s, " + QByteArray::number(end / 200) + ", true)\n"
        "  if converged ~= 1 then error('step ' .. step .. ' did not converge') end\n"
        "end\nprint('script done')\n";
    text += "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, script))) << model.log();
    efem()->setOptionCopies(false, false, true, 0);
    ASSERT_TRUE(model.run()) << model.log();
    ASSERT_TRUE(model.logged("script done")) << model.log();
    std::unique_ptr<OvValueAccessor> T(model.mesh("e")->nodeValueAccessor("T", Unit(), logger));
    const double spread = std::sqrt(kappa * end);
    EXPECT_NEAR(T->scalarValue(int(std::lround(spread / length * cells))) / dT, 0.4795, 5e-3);
    EXPECT_NEAR(T->scalarValue(int(std::lround(2 * spread / length * cells))) / dT, 0.1573, 5e-3);
}

}  // namespace

namespace {

// Heat loads of the thermal layout at the regular temperature positions,
// added: a point source pG 8 W/m at the centre gives N G h = 1 to each
// node (h 0.5); convection hc 2, Ta 5 on the bottom edge gives hc h int N
// N^T into K and hc Ta h int N = 2.5 to its two nodes.
TEST_F(EfemHMCoupledModel, HeatLoadsReachTheTemperaturePositions)
{
    const QByteArray bcs =
        "BoundaryCondition{ id = 'q', type = 'point generation', mesh = 'e', properties = {{ id = 'pG' }, "
        "{ id = 'pPos', dim = 2 }}, cellValues = {{ 1, 8, { 0.5, 0.5 } }} }\n"
        "BoundaryCondition{ id = 'f', type = 'convective', mesh = 'e', properties = {{ id = 'hc' }, "
        "{ id = 'Ta', unit = 'K' }}, edgeValues = {{ 'bottom', 2, 5 }} }\n";
    ASSERT_TRUE(loadModel(coupledModel(kSquare, "{1,2,3,4}", "quad4",
                                       ", boundaryEdgeData = {{ id = 'bottom', cellList = {{ 1, 1 }} }}", bcs)))
        << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr) << model.log();
    efem()->setOptionCopies(false, false, true, 0);
    const OvElement* e = cell("e", 0);
    const arma::uvec T{3, 7, 11, 15};
    {
        CoupledSets sets(16);
        ASSERT_EQ(p->fillElementDataForBc(e, p->boundaryCondition(EfemHMCoupled::PointGeneration), 0, 0, -1,
                                          sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk)
            << model.log();
        const arma::vec F = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
        ASSERT_EQ(F.n_elem, 16u);
        EXPECT_LE(arma::abs(F(T) - 1.0).max(), 1e-12);
        EXPECT_NEAR(arma::accu(arma::abs(F)), 4.0, 1e-12);
    }
    CoupledSets sets(16);
    ASSERT_EQ(p->fillElementDataForBc(e, p->boundaryCondition(EfemHMCoupled::Convective), 0, 0, 0, sets.matrices,
                                      sets.vectors),
              OvpFemPhysics::FemOk)
        << model.log();
    const arma::vec F = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
    EXPECT_NEAR(F(3), 2.5, 1e-12);
    EXPECT_NEAR(F(7), 2.5, 1e-12);
    EXPECT_NEAR(arma::accu(arma::abs(F)), 5.0, 1e-12);
    const arma::mat K = sets.K();
    EXPECT_NEAR(K(3, 3), 2 * 0.5 / 3.0, 1e-12);
    EXPECT_NEAR(K(3, 7), 2 * 0.5 / 6.0, 1e-12);
    EXPECT_NEAR(arma::accu(arma::abs(K)), 2 * 0.5, 1e-12);
}

}  // namespace

namespace {

// A consolidating column of ten quad4 (drained top loaded by 100 kPa, base
// fixed, sides on rollers) through efem.init / efem.step on one thread and
// on eight: the elements share one material point, so the assembly stays
// sequential and every displacement and pressure is the same; the default
// log levels write no per-point lines.
TEST_F(EfemHMCoupledModel, EightThreadsGiveTheSequentialResult)
{
    const int cells = 10;
    QByteArray nodes, quads, sides, all;
    for (int j = 0; j <= cells; ++j) {
        nodes += "{0," + QByteArray::number(j) + "},{1," + QByteArray::number(j) + "},";
        sides += QByteArray::number(2 * j + 1) + "," + QByteArray::number(2 * j + 2) + ",";
    }
    for (int j = 0; j < cells; ++j)
        quads += "{" + QByteArray::number(2 * j + 1) + "," + QByteArray::number(2 * j + 2) + "," +
                 QByteArray::number(2 * j + 4) + "," + QByteArray::number(2 * j + 3) + "},";
    const QByteArray top = QByteArray::number(2 * cells + 1) + "," + QByteArray::number(2 * cells + 2);
    const QByteArray bcs =
        "BoundaryCondition{ id = 'supports', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', "
        "unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {{ 'sides', 0 }, "
        "{ 1, 0, 0 }, { 2, 0, 0 }} }\n"
        "BoundaryCondition{ id = 'drained', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P', unit = "
        "'kPa' }}, nodeValues = {{ 'top', 0 }} }\n"
        "BoundaryCondition{ id = 'load', type = 'pressure load', mesh = 'e', properties = {{ id = 'pl', unit = 'kPa' "
        "}}, edgeValues = {{ 'top', 100 }} }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    auto run = [&](int threads, std::vector<double>& values) {
        QByteArray text = coupledModel(nodes, quads, "quad4",
                                       ", nodeSetData = {{ id = 'sides', nodeList = {" + sides + "} }, { id = 'top', "
                                       "nodeList = {" + top + "} }}, boundaryEdgeData = {{ id = 'top', cellList = {{ " +
                                           QByteArray::number(cells) + ", 3 }} }}",
                                       bcs);
        text.replace("maxThreads = 0", "maxThreads = " + QByteArray::number(threads));
        text.replace("boundaryConditions = { 'q', 'f' }", "boundaryConditions = { 'supports', 'drained', 'load' }");
        const QByteArray script =
            "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-10, iterationsMax = 20, "
            "numThreads = " + QByteArray::number(threads) + " }, { noPreProcessing = true, noPostProcessing = true })\n"
            "for step = 1, 10 do\n"
            "  local _, _, converged = efem.step(s, step == 1 and 1 or 1e4, true)\n"
            "  if converged ~= 1 then error('step ' .. step .. ' did not converge') end\n"
            "end\nprint('script done')\n";
        OvModelHarness one(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(text, script))) << one.log();
        ASSERT_TRUE(one.run()) << one.log();
        ASSERT_TRUE(one.logged("script done")) << one.log();
        EXPECT_FALSE(one.logged("at EFEM HMCoupled after")) << one.log();
        std::unique_ptr<OvValueAccessor> u(one.mesh("e")->nodeValueAccessor("u", Unit(), logger)),
            P(one.mesh("e")->nodeValueAccessor("P", Unit(), logger));
        values.clear();
        for (int n = 0; n < 2 * (cells + 1); ++n) {
            const double* v = u->value(n);
            values.push_back(v[0]);
            values.push_back(v[1]);
            values.push_back(P->scalarValue(n));
        }
    };
    std::vector<double> once, threaded;
    ASSERT_NO_FATAL_FAILURE(run(1, once));
    ASSERT_NO_FATAL_FAILURE(run(8, threaded));
    // The load reached the column: the top settled and the base pressure rose.
    EXPECT_LT(once[3 * (2 * cells) + 1], 0.0);
    EXPECT_GT(once[2], 1.0);
    EXPECT_EQ(threaded, once);
}

}  // namespace

namespace {

// "HydroMechanic3D" on a distorted hex8: K[U,U] is the solid plugin's "3D"
// element, R = K x, -Q in K and Q^T in C.
TEST_F(EfemHMCoupledModel, UncutHex8IsTheSolid3DElementWithFlow)
{
    ASSERT_TRUE(loadModel(coupled3DModel(
        "{0,0,0},{1,0,0.1},{1.1,1,0},{0,1.2,0},{0,0,1},{1,0.1,1},{1,1,1.3},{-0.1,1,1}", "{1,2,3,4,5,6,7,8}")))
        << model.log();
    ASSERT_NE(coupled(), nullptr) << model.log();
    ASSERT_EQ(coupled()->dofMapping(cell("e", 0))->numDof(), 32);
    UncutElement r;
    ASSERT_NO_FATAL_FAILURE(compareWithSolid(3, r));
    EXPECT_EQ(arma::conv_to<std::vector<arma::uword>>::from(r.P),
              (std::vector<arma::uword>{3, 7, 11, 15, 19, 23, 27, 31}));
    EXPECT_GT(arma::abs(r.K.submat(r.P, r.P)).max(), 0.0);
}

}  // namespace

namespace {

// "HydroMechanic3D", the unit cube cut at x = 1/2 by a crack between four
// ghost nodes (sides -1 left, +1 right): with Lkt = Lkb = Lk the fracture
// gives Lk (pf - p) per face and unit area to the rock; with pf varying
// along y only and no leak-off, the cubic-law flow w^3 / (12 mu) dp / L
// over the unit width.
TEST_F(EfemHMCoupledModel, CutHex8LeakOffAndCubicLaw)
{
    for (const char* leakoff : {"1e-6", "0"}) {
        SCOPED_TRACE(leakoff);
        OvModelHarness one(ORVA_PLUGIN_DIR);
        QByteArray text = coupled3DModel("{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}",
                                         "{1,2,3,4,5,6,7,8, ghostNodes = {1,2,3,4}}",
                                         ", ghostData = {{0.5,0,0},{0.5,1,0},{0.5,1,1},{0.5,0,1}}");
        text.replace("Lkt = 0, Lkb = 0", QByteArray("Lkt = ") + leakoff + ", Lkb = " + leakoff);
        ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(text, ""))) << one.log();
        auto* p = dynamic_cast<EfemHMCoupled*>(one.data()->solutionData()->physics().value("p"));
        auto* m = dynamic_cast<EfemOrvaMesh*>(one.mesh("e"));
        ASSERT_TRUE(p && m) << one.log();
        m->setOptionCopies(true, false, false, 0);
        EfemElement* e = m->element(0);
        const arma::mat left{{-1, 0, 0, -1, -1, 0, 0, -1}, {-1, -1, 1, 1, -1, -1, 1, 1}, {-1, -1, -1, -1, 1, 1, 1, 1}};
        const arma::mat right{{0, 1, 1, 0, 0, 1, 1, 0}, {-1, -1, 1, 1, -1, -1, 1, 1}, {-1, -1, -1, -1, 1, 1, 1, 1}};
        ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_HEX8, false, left), 0), 0);
        ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_HEX8, false, right), 0), 1);
        ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, true, arma::mat{{0, 0, 0, 0}, {-1, 1, 1, -1},
                                                                                  {-1, -1, 1, 1}}), 0), 2);
        EfemEnrichedElementData* data = m->enrichedData(e);
        data->numRegularSubElements = 2;
        data->appendElementMatrix(arma::mat{{0, 1}});
        data->setCutPointCount(1, 0);
        data->setNodeLists({{-1}, {1}, {1}, {-1}, {-1}, {1}, {1}, {-1}});
        for (int q = 0; q < data->rule->numPoints(); ++q)
            data->appendFractureNodeList({{data->rule->subElementIndex(q) == 0 ? -1 : 1}});
        data->appendTopNodeList({{-1}});
        data->appendBottomNodeList({{1}});
        data->appendFractureSegment(arma::mat{{0, 1, 2, 3, 4}}, true);
        data->addSidePair(0, 0, true);
        data->addFlag(false, true);
        const OvElementDof* map = p->dofMapping(e);
        ASSERT_NE(map, nullptr) << one.log();
        ASSERT_EQ(map->numDof(), 8 * 8 + 4);
        const double Lk = std::atof(leakoff), pr = 50.0;
        const double pf[4] = {20.0, 30.0, 30.0, 20.0};  // ghost nodes at y = 0, 1, 1, 0
        std::unique_ptr<OvValueAccessor> P(m->nodeValueAccessor("P", Unit(), logger)),
            Pf(m->nodeValueAccessor("Pf", Unit(), logger));
        for (int i = 0; i < 8; ++i)
            P->setValue(e->nodeIndex(i), &pr);
        int all[12];
        e->nodes(all, true);
        for (int g = 0; g < 4; ++g)
            Pf->setValue(all[8 + g], pf + g);
        CoupledSets sets(68);
        ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
        ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << one.log();
        QList<int> u, pr8, ghost;
        p->fillEnhancedDof(e, u, pr8, ghost);
        ASSERT_EQ(ghost.size(), 4);
        const arma::vec R = sets.F();
        double toRock = 0.0, fromCrack = 0.0;
        for (int k : pr8)
            toRock += R(arma::uword(k));
        for (int k : ghost)
            fromCrack += R(arma::uword(k));
        const double mean = 25.0;
        EXPECT_NEAR(fromCrack, 2.0 * Lk * (mean - pr), 1e-13);
        EXPECT_NEAR(toRock, -2.0 * Lk * (mean - pr), 1e-13);
        if (Lk == 0.0) {
            // Flow from y = 1 to y = 0: kf dp / L over the unit width, dp = 10.
            const double kf = 1e-9 / (12.0 * 1e-6);
            EXPECT_NEAR(R(arma::uword(ghost[1])) + R(arma::uword(ghost[2])), kf * 10.0, 1e-14);
            EXPECT_NEAR(R(arma::uword(ghost[0])) + R(arma::uword(ghost[3])), -kf * 10.0, 1e-14);
        }
    }
}

}  // namespace

namespace {

const QByteArray kHex8 = "{0,0,0},{1,0,0.1},{1.1,1,0},{0,1.2,0},{0,0,1},{1,0.1,1},{1,1,1.3},{-0.1,1,1}";

// A free distorted hex8 heated by dT (beta 3e-5 1/K) with u = (beta / 3) dT
// x: normal strains (beta / 3) dT, no stress, no force; R = K x for any
// state. Per node [u, u, u, P, T].
TEST_F(EfemHMCoupledModel, HeatedHex8ExpandsFreely)
{
    ASSERT_TRUE(loadModel(coupled3DModel(kHex8, "{1,2,3,4,5,6,7,8}"))) << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr) << model.log();
    efem()->setOptionCopies(false, false, true, 0);
    const OvElement* e = cell("e", 0);
    const double dT = 10.0, a = 3e-5 / 3.0 * dT;
    const arma::mat X{{0, 0, 0}, {1, 0, 0.1}, {1.1, 1, 0}, {0, 1.2, 0}, {0, 0, 1}, {1, 0.1, 1}, {1, 1, 1.3}, {-0.1, 1, 1}};
    setValues("e", "u", arma::vectorise((a * X).t()), 3);
    setValues("e", "T", arma::vec(8, arma::fill::value(dT)), 1);
    CoupledSets sets(40);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    QList<int> uPos, pPos, tPos;
    p->fillDofIndexPosition(e, uPos, pPos, tPos);
    ASSERT_EQ(uPos.size(), 24);
    EXPECT_EQ(uPos.mid(0, 6), (QList<int>{0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(pPos, (QList<int>{3, 8, 13, 18, 23, 28, 33, 38}));
    EXPECT_EQ(tPos, (QList<int>{4, 9, 14, 19, 24, 29, 34, 39}));
    EXPECT_LE(arma::abs(sets.F()).max(), 1e-12);
    OvpMechanicPoint* mp = p->auxiliaryPhysics()->mechanicPoint();
    for (int ip = 0; ip < 8; ++ip) {
        const arma::vec sigma(mp->savedAc(OvpMechanicPoint::newStress)->valueAt(e, ip, nullptr), 6);
        EXPECT_LE(arma::abs(sigma).max(), 1e-10) << ip;
    }
    arma::vec x(40), ux(24), px(8), tx(8);
    for (int i = 0; i < 40; ++i)
        x(i) = (i % 5 < 3 ? 1e-4 : 5.0) * std::sin(0.3 + 1.7 * i);
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 3; ++k)
            ux(3 * i + k) = x(5 * i + k);
        px(i) = x(5 * i + 3);
        tx(i) = x(5 * i + 4);
    }
    setValues("e", "u", ux, 3);
    setValues("e", "P", px, 1);
    setValues("e", "T", tx, 1);
    CoupledSets any(40);
    ASSERT_EQ(p->fillElementData(e, any.matrices, any.vectors), OvpFemPhysics::FemOk) << model.log();
    EXPECT_GT(arma::abs(any.F()).max(), 0.0);
    EXPECT_LE(arma::abs(any.K() * x - any.F()).max(), 1e-10 * arma::abs(any.F()).max());
}

// The two-phase tables at a point of a hex8 (Srw 0.2, Pbb 10 kPa):
// Brooks-Corey at Se = 0.5 krw 0.0787451, krn 0.171255, van
// Genuchten-Mualem at pc = Pbb Se 0.675955, krw 0.0863314, krn 0.260099;
// with pc < 0 everywhere Sw = 1 and, pc held at Pbb, R = K (x - xe), xe =
// Pbb at the Pa2 positions. Per node [u, u, u, P, Pa2].
TEST_F(EfemHMCoupledModel, TwoPhaseHex8)
{
    ASSERT_TRUE(loadModel(coupled3DModel(kHex8, "{1,2,3,4,5,6,7,8}", ", gaussAttributes = {{ id = 'Sw' }}",
                                         ", gaussAttributes = { Sw = 'Sw' }")))
        << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr) << model.log();
    const OvElement* e = cell("e", 0);
    const arma::vec xi{0.1, 0.2, -0.3};
    struct Case {
        bool vanGenuchten;
        double pc, Se, krw, krn;
    } const cases[] = {
        {false, 10.0 * std::cbrt(2.0), 0.5, 0.0787451, 0.171255},
        {true, 10.0, 0.675955, 0.0863314, 0.260099},
    };
    for (const Case& c : cases) {
        efem()->setOptionCopies(false, true, false, c.vanGenuchten ? 1 : 0);
        double Sw = 0, krw = 0, krn = 0;
        ASSERT_TRUE(p->calcSaturationAndRelPermeability(e, xi, 5, arma::vec{c.pc}, Sw, krw, krn)) << model.log();
        EXPECT_NEAR(Sw, 0.2 + 0.8 * c.Se, 1e-6) << c.pc;
        EXPECT_NEAR(krw, c.krw, 1e-6) << c.pc;
        EXPECT_NEAR(krn, c.krn, 1e-6) << c.pc;
        EXPECT_DOUBLE_EQ(p->gaussAttrAc(0)->valueAt(e, 5, nullptr)[0], Sw);
    }
    efem()->setOptionCopies(false, true, false, 0);
    ASSERT_EQ(p->dofMapping(e)->numDof(), 40);
    arma::vec x(40), ux(24), px(8), cx(8);
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 3; ++k)
            ux(3 * i + k) = x(5 * i + k) = 1e-4 * std::sin(1.0 + 3 * i + k);
        px(i) = x(5 * i + 3) = 20.0 + 3.0 * i;
        cx(i) = x(5 * i + 4) = -1.0 - i;
    }
    setValues("e", "u", ux, 3);
    setValues("e", "P", px, 1);
    setValues("e", "Pa2", cx, 1);
    CoupledSets sets(40);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    arma::vec xe(40, arma::fill::zeros);
    for (int i = 0; i < 8; ++i)
        xe(5 * i + 4) = 10.0;
    EXPECT_LE(arma::abs(sets.K() * (x - xe) - sets.F()).max(), 1e-10 * arma::abs(sets.F()).max());
    for (int ip = 0; ip < 8; ++ip)
        EXPECT_DOUBLE_EQ(p->gaussAttrAc(0)->valueAt(e, ip, nullptr)[0], 1.0) << ip;
}

}  // namespace

namespace {

// Two columns of three unit quads with an open edge crack from (0, 1.5) to
// (1, 1.5) and the given conditions.
QByteArray crackedColumn(const QByteArray& bcs)
{
    return coupledModel("{0,0},{1,0},{2,0},{0,1},{1,1},{2,1},{0,2},{1,2},{2,2},{0,3},{1,3},{2,3}",
                        "{1,2,5,4},{2,3,6,5},{4,5,8,7},{5,6,9,8},{7,8,11,10},{8,9,12,11}", "quad4",
                        ", naturalFractures = {{ {0, 1.5}, {1, 1.5}, 'NaturalFrac', 'Open' }}", bcs);
}

// The cracked column, enriched by the pre-processing: its tip edge (x = 1, cell 3's
// local nodes 1 and 2) has a cell across, so the jump closes there and its
// nodes carry no enriched level; a static step of the crack pressurized
// through its ghost nodes (added to the condition after efem.init) then has
// a stiffness on every equation and opens the crack.
TEST_F(EfemHMCoupledModel, TipEdgeNodesCarryNoEnrichedLevel)
{
    const QByteArray bcs =
        "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', unit = 'm',"
        " defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 1e20, 0},"
        " {10, 0, 1e20}, {11, 0, 1e20}} }\n"
        "BoundaryCondition{ id = 'f', type = 'node fracture pressure', mesh = 'e', properties = {{ id = 'Pf',"
        " unit = 'kPa' }}, nodeValues = {} }\n"
        "BoundaryCondition{ id = 'drained', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P',"
        " unit = 'kPa' }}, nodeValues = {{3, 0}, {6, 0}, {9, 0}, {12, 0}} }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    QByteArray text = crackedColumn(bcs);
    text.replace("boundaryConditions = { 'q', 'f' }", "boundaryConditions = { 'q', 'f', 'drained' }");
    const QByteArray script =
        "local s = efem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
        " iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0,"
        " loadMaxIncrement = 0.0, tolerance = 1e-10, iterationsMax = 5 }, { noPostProcessing = true })\n"
        "local f = modelData:boundaryCondition('f')\n"
        "local cell = modelData:mesh('e'):cell(3)\n"
        "for k = cell:numNodes() + 1, cell:totalNumNodes() do\n"
        "  f:propertyAccessor('Pf'):setValue(f:addNodeLine(cell:nodeIndex(k)), 10)\n"
        "end\n"
        "local _, _, converged = efem.step(s, 1, true)\n"
        "print('converged ' .. converged)\n";
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, script))) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    EXPECT_TRUE(model.logged("converged 1")) << model.log();
    EfemHMCoupled* p = coupled();
    ASSERT_NE(p, nullptr);
    const OvElement* tip = cell("e", 2);
    ASSERT_EQ(tip->numGhostNodes(), 2);
    const OvElementDof* map = p->dofMapping(tip);
    ASSERT_NE(map, nullptr);
    // u, P; with the level of enrichment 1 also a1 and Pa1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(map->nodeDofList(i).size(), i == 1 || i == 2 ? 3 : 6) << "node " << i;
    // The crack opens: its mouth node (0, 1) carries a jump.
    std::unique_ptr<OvValueAccessor> a(model.mesh("e")->nodeValueAccessor("a1", Unit(), logger));
    EXPECT_GT(std::abs(a->value(tip->nodeIndex(0))[1]), 0.0);
}

// A solution script of the coupled model that dumps its meshes: both the
// enriched and the solid one are kept in the file.
TEST_F(EfemHMCoupledModel, StateDumpKeepsBothMeshes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto file = [&](const char* name) { return (dir.path() + "/" + name).toUtf8(); };
    const QByteArray script =
        "local function dump(file, meshes)\n"
        "  local d = StateDump{ mode = 'file', file = file, saveAndRestore = true }\n"
        "  for _, id in ipairs(meshes) do print('group ' .. id .. ' ' .. tostring((d:addGroupItem(modelData:mesh(id))))) end\n"
        "  if not (d:init() and d:save()) then print('no state saved to ' .. file) return end\n"
        "  d:flush()\n"
        "end\n"
        "dump('" + file("none.dmp") + "', {})\n"
        "dump('" + file("enriched.dmp") + "', { 'e' })\n"
        "dump('" + file("solid.dmp") + "', { 's' })\n"
        "print('script done')\n";
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(coupledModel(kSquare, "{1,2,3,4}"), script))) << model.log();
    ASSERT_NE(coupled(), nullptr) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    ASSERT_TRUE(model.logged("script done")) << model.log();
    EXPECT_TRUE(model.logged("group e 0")) << model.log();
    EXPECT_TRUE(model.logged("group s 0")) << model.log();
    EXPECT_FALSE(model.logged("no state saved")) << model.log();
    for (const char* name : {"none.dmp", "enriched.dmp", "solid.dmp"})
        ASSERT_TRUE(QFileInfo::exists(file(name))) << name;
    EXPECT_GT(QFileInfo(file("enriched.dmp")).size(), QFileInfo(file("none.dmp")).size());
    EXPECT_GT(QFileInfo(file("solid.dmp")).size(), QFileInfo(file("none.dmp")).size());
}

// The whole run (script(1, false), saving after step 2) and a new model
// restored from its dump (script(3, true)) print the same line after
// "final:"; the fracture pressure has moved, so its restore is tested.
void expectRestoredRunIsTheWholeRun(OvModelHarness& model, const QByteArray& text,
                                    const std::function<QByteArray(int, bool)>& script, int first = 3)
{
    const auto final = [](const OvModelHarness& harness) {
        for (const QString& line : QString::fromStdString(harness.log()).split('\n'))
            if (line.contains(QStringLiteral("final:")))
                return line.mid(line.indexOf(QStringLiteral("final:")));
        return QString();
    };
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, script(1, false)))) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    ASSERT_TRUE(model.logged("script done")) << model.log();
    ASSERT_FALSE(model.logged("fracture pressure 0.000e+00")) << model.log();
    const QString whole = final(model);
    ASSERT_FALSE(whole.isEmpty());

    OvModelHarness restored(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(restored.loadModel(OvModelHarness::withScript(text, script(first, true)))) << restored.log();
    ASSERT_TRUE(restored.run()) << restored.log();
    ASSERT_TRUE(restored.logged("script done")) << restored.log();
    EXPECT_EQ(final(restored), whole);
}

// Lua for the cracked column's "final:" line: the node fields named (the 12
// nodes) and the ghost fields of the cracked cell 3; `cell` is that cell,
// `moved` the largest |Pf|.
QByteArray columnFinalLua(const QByteArray& nodeIds, const QByteArray& ghostIds)
{
    return "local line = 'final:'\nfor _, id in ipairs({ " + nodeIds + " }) do\n" + R"(  local a = mesh:nodeValueAccessor(id)
  for i = 1, 12 do
    local v = a:value(i)
    if type(v) == 'number' then line = line .. string.format(' %.17g', v)
    else line = line .. string.format(' %.17g %.17g', v(1), v(2)) end
  end
end
local cell, moved = mesh:cell(3), 0
for _, id in ipairs({ )" + ghostIds + R"( }) do
  local a = mesh:nodeValueAccessor(id)
  for k = cell:numNodes() + 1, cell:totalNumNodes() do
    local v = a:value(cell:nodeIndex(k))
    if id == 'Pf' then moved = math.max(moved, math.abs(v)) end
    line = line .. string.format(' %.17g', v)
  end
end
)";
}

// The 3 x 4-node column's base held and its top (nodes 10-12) pulled up by
// 1e-4 m and drained, P = 0 there, and with a capillary pressure also Pa2
// held at it.
QByteArray pulledColumnBcs(const char* capillary = nullptr)
{
    const QByteArray top = capillary ? ", 0, " + QByteArray(capillary) + "}" : QByteArray(", 0}");
    return "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', unit = 'm',"
           " defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 1e20, 0},"
           " {3, 1e20, 0}, {10, 1e20, 1e-4}, {11, 1e20, 1e-4}, {12, 1e20, 1e-4}} }\n"
           "BoundaryCondition{ id = 'f', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P',"
           " unit = 'kPa' }" +
           QByteArray(capillary ? ", { id = 'Pa2', unit = 'kPa' }" : "") + "}, nodeValues = {{10" + top + ", {11" +
           top + ", {12" + top + "} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
}

// The cracked column consolidating with leak-off: its top pulled up and drained, four steps. Saved after
// step 2 and restored into a new model, steps 3 and 4 end with the whole
// run's displacements, jumps, pore, enriched and fracture pressures to the
// last digit; the fracture pressure has moved, so its restore is tested.
TEST_F(EfemHMCoupledModel, RestoredConsolidationGoesOnAsTheWholeRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray file = (dir.path() + "/hm.dmp").toUtf8();
    QByteArray text = crackedColumn(pulledColumnBcs());
    text.replace("Lkt = 0, Lkb = 0", "Lkt = 1e-6, Lkb = 1e-6");
    const auto script = [&](int first, bool restore) {
        return "local first, restore = " + QByteArray::number(first) + ", " + (restore ? "true" : "false") +
               "\n" + R"(
local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-10, iterationsMax = 20 },
  { noPostProcessing = true })
)" + restartLua(file, restore) + R"(
local U, A, P, Pa, Pf = mesh:nodeValueAccessor('u'), mesh:nodeValueAccessor('a1'), mesh:nodeValueAccessor('P'),
  mesh:nodeValueAccessor('Pa1'), mesh:nodeValueAccessor('Pf')
for step = first, 4 do
  local _, _, converged = efem.step(s, 100, true)
  if converged ~= 1 then error(string.format('Step %d did not converge', step)) end
  if step == 2 and not restore then save() end
end
local line = 'final:'
for i = 1, 12 do
  local u, a = U:value(i), A:value(i)
  line = line .. string.format(' | %.17g %.17g %.17g %.17g %.17g %.17g', u(1), u(2), a(1), a(2), P:value(i),
                               Pa:value(i))
end
local cell = mesh:cell(3)
local moved = 0
for k = cell:numNodes() + 1, cell:totalNumNodes() do
  local pf = Pf:value(cell:nodeIndex(k))
  moved = math.max(moved, math.abs(pf))
  line = line .. string.format(' | Pf %.17g', pf)
end
print(line)
print(string.format('fracture pressure %.3e', moved))
print('script done')
)";
    };
    expectRestoredRunIsTheWholeRun(model, text, script);
}

using efem_cut_block::CutBlockRun;
using efem_cut_block::cutBlockRun;

// The oblique cut 2x + 3y + 4z = 13.3 (triangles, quadrilaterals, pentagons
// and a hexagon): saved after step 2 and restored into a new model, steps 3
// and 4 end with the whole run's values of every node and ghost node to the
// last digit, each kernel, the two-phase one unsaturated and saturated.
class EfemHMRestart3D : public EfemHMCoupledModel, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(EfemHMRestart3D, RestoredCutBlockGoesOnAsTheWholeRun)
{
    const QByteArray kernel = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool plain = kernel == "plain" || kernel == "nonIsoThermal";
    const CutBlockRun run = cutBlockRun({"oblique", {2, 3, 4}, 13.3}, kernel, (dir.path() + "/hm3d.dmp").toUtf8(),
                                        plain ? "1e-8, iterationsMax = 30" : "1e-10, iterationsMax = 20");
    // Drained from saturation: saved after step 1, in the middle of the drainage.
    expectRestoredRunIsTheWholeRun(model, run.text, run.script, kernel.startsWith("drained") ? 2 : 3);
    EXPECT_FALSE(model.logged(" 0 ghost nodes")) << model.log();
}

INSTANTIATE_TEST_SUITE_P(Kernels, EfemHMRestart3D,
                         ::testing::Values("plain", "nonIsoThermal", "multiPhasic", "saturated-20", "drained5"));

// Saturated (Pa2 = -20 on the top, pc = 0 at the start), the two-phase
// kernel's non-wetting equations hold pc at 0 and the cut block's solve is
// the single-phase one to 1e-10, both the oblique cut and the cut x = 1.5,
// every step converged to 1e-10 in no more iterations than the
// single-phase solve takes.
TEST_F(EfemHMCoupledModel, SaturatedCutBlockIsTheSinglePhaseSolve)
{
    double off = -1.0;
    const auto solve = [&off](const efem_cut_block::Plane& plane, const QByteArray& kernel, arma::vec& shared,
                              std::vector<int>& iterations) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const CutBlockRun run = cutBlockRun(plane, kernel, (dir.path() + "/b.dmp").toUtf8(), "1e-10, iterationsMax = 20");
        OvModelHarness one(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(run.text, run.script(1, false)))) << one.log();
        ASSERT_TRUE(one.run()) << one.log();
        ASSERT_TRUE(one.logged("script done")) << one.log();
        ASSERT_FALSE(one.logged("fracture pressure 0.000e+00")) << one.log();
        std::vector<double> v;
        for (const QString& line : QString::fromStdString(one.log()).split('\n')) {
            if (line.contains(QStringLiteral("shared:")))
                for (const QString& w :
                     line.mid(line.indexOf(QStringLiteral("shared:")) + 7).split(' ', Qt::SkipEmptyParts))
                    v.push_back(w.toDouble());
            if (line.contains(QStringLiteral("held off ")))
                off = line.mid(line.indexOf(QStringLiteral("held off ")) + 9).trimmed().toDouble();
            const int at = line.indexOf(QStringLiteral(" in "));
            if (line.contains(QStringLiteral("step ")) && at > 0)
                iterations.push_back(line.mid(at + 4).trimmed().toInt());
        }
        shared = arma::vec(v);
    };
    for (const efem_cut_block::Plane& plane :
         {efem_cut_block::Plane{"oblique", {2, 3, 4}, 13.3}, efem_cut_block::Plane{"x = 1.5", {1, 0, 0}, 1.5}}) {
        SCOPED_TRACE(plane.name);
        arma::vec single;
        std::vector<int> singleIterations;
        ASSERT_NO_FATAL_FAILURE(solve(plane, "plain", single, singleIterations));
        ASSERT_GT(single.n_elem, 0u);
        ASSERT_EQ(singleIterations.size(), 4u);
        for (const char* run : {"saturated-20", "saturated0", "saturated-1e6", "saturated-20BC", "saturated0BC", "saturated-1e6BC"}) {
            SCOPED_TRACE(run);
            arma::vec saturated;
            std::vector<int> iterations;
            off = -1.0;
            ASSERT_NO_FATAL_FAILURE(solve(plane, run, saturated, iterations));
            EXPECT_GE(off, 0.0) << run;
            ASSERT_EQ(single.n_elem, saturated.n_elem);
            // The nodes' u and a1 (3 each), then P, Pa1 and Pf: each to its own size.
            const arma::uword n = 64;
            for (const auto& [first, count] : {std::make_pair(arma::uword(0), 6 * n),
                                               std::make_pair(6 * n, single.n_elem - 6 * n)}) {
                const arma::vec a = single.subvec(first, first + count - 1);
                const arma::vec b = saturated.subvec(first, first + count - 1);
                EXPECT_LE(arma::abs(a - b).max(), 1e-10 * arma::abs(a).max()) << first;
            }
            ASSERT_EQ(iterations.size(), 4u);
            for (size_t k = 0; k < 4; ++k)
                EXPECT_LE(iterations[k], singleIterations[k]) << k;
            EXPECT_LE(off, 1e-9) << run;
        }
    }
}

}  // namespace

namespace {

// The cracked column with leak-off, bottom held, top pulled up 1e-4 and
// drained (P = 0), its capillary pressure Pa2 held at pc on the top, three
// transient steps of 100 s to 1e-10. With pc = -20 the column stays
// saturated and the two-phase solve is the single-phase one to 1e-10 (u,
// a1, P, Pa1, Pf), its pc held at Pbb below the top and on the crack;
// started unsaturated at 30 kPa (Pbb 10 kPa) with pc = 20
// or 50 on the top it imbibes or drains, started saturated at 0 with pc =
// 20 it drains below its top (a front between saturated and unsaturated
// nodes; also at 5, 50, 200 and 1000 kPa), started at 30 with pc = -20 it
// imbibes to saturation; the saturation varies, and every step converges
// to 1e-10 in at most twenty iterations, both retention laws (with the
// storage linearised in C, 200 kPa cycled and 5 kPa wandered above the
// tolerance). At 1000 kPa the solver may cut a try that does not converge
// and grow the next ones again, twice over the steps (van Genuchten's
// drainage and cycle take one cut each, Brooks-Corey's none).
// The final line after "final:" holds the values.
TEST_F(EfemHMCoupledModel, CutTwoPhaseColumnConverges)
{
    const auto run = [&](const QByteArray& pc, const char* law, arma::vec& values, const char* start = nullptr,
                         bool cycle = false) {
        const bool multi = law != nullptr;
        const QByteArray bcs =
            "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', "
            "unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, "
            "{2, 1e20, 0}, {3, 1e20, 0}, {10, 1e20, 1e-4}, {11, 1e20, 1e-4}, {12, 1e20, 1e-4}} }\n"
            "BoundaryCondition{ id = 'f', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P',"
            " unit = 'kPa' }, { id = 'Pa2', unit = 'kPa' }}, nodeValues = {{10, 0, " + pc + "}, {11, 0, " + pc +
            "}, {12, 0, " + pc + "}} }\n"
            "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
        QByteArray text = coupledModel("{0,0},{1,0},{2,0},{0,1},{1,1},{2,1},{0,2},{1,2},{2,2},{0,3},{1,3},{2,3}",
                                       "{1,2,5,4},{2,3,6,5},{4,5,8,7},{5,6,9,8},{7,8,11,10},{8,9,12,11}", "quad4",
                                       ", naturalFractures = {{ {0, 1.5}, {1, 1.5}, 'NaturalFrac', 'Open' }}, "
                                       "gaussAttributes = {{ id = 'Sw' }}",
                                       bcs, ", gaussAttributes = { Sw = 'Sw' }");
        text.replace("Lkt = 0, Lkb = 0", "Lkt = 1e-6, Lkb = 1e-6");
        // Unsaturated at the start (30 kPa) where the top's pc is positive,
        // unless the case names its start ("nil": saturated).
        // Saturated, the nodes below the top and the ghost nodes end at Pbb.
        const QByteArray first = start ? start : pc.startsWith('-') ? "nil" : "30";
        const bool held = multi && first == "nil" && QByteArray(law) == "BrooksAndCorey";
        const unsigned cuts = pc == "1000" ? 2 : 0;
        QByteArray script = "local start = " + first + "\n"
                            "local entry = " + QByteArray(held ? "10" : "nil") + "\n"
                            "local cycle = " + QByteArray(cycle ? "true" : "false") + "\n"
                            "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = " +
                            QByteArray(cycle ? "1e-8" : "1e-10") + ", iterationsMax = 24" +
                            (cuts ? efem_balance::cutOptions(cuts, "100") : QByteArray()) + " }, { noPostProcessing = true" +
                            (multi ? ", multiPhasic = true, saturationRelativePermeabilityModel = '" + QByteArray(law) + "'" : QByteArray()) +
                            " })\n" + (cuts ? efem_balance::advanceLua(cuts) : QByteArray()) + R"(
local mesh = modelData:mesh('e')
if start then
  local pc, pcf = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pfnw')
  for i = 1, mesh:numNodes() do pc:setValue(i, start) end
  for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do pcf:setValue(i, start) end
end
-- A cycle drains for two steps, then imbibes at pc = -20 on the top for two.
local Sw, top = mesh:gaussAttributeAccessor('Sw'), modelData:boundaryCondition('f')
for step = 1, cycle and 4 or 3 do
  if cycle and step == 3 then
    for k = 1, 3 do top:propertyAccessor('Pa2'):setValue(k, -20) top:reloadNodeBoundaryData(k) end
  end
  local _, _, converged, n = efem.step(s, 100, true)
  print(string.format('step %d converged %d in %d', step, converged, n))
  if converged ~= 1 or n > 20 then error('step ' .. step .. ' took ' .. n) end
  if cycle and Sw then
    local low = 1
    for _, c in ipairs({ 5, 6 }) do
      for ip = 1, Sw:numPoints(mesh:cell(c)) do low = math.min(low, Sw:value(mesh:cell(c), ip)) end
    end
    print(string.format('lowest Sw %d %.17g', step, low))
  end
end
)" + columnFinalLua("'u', 'a1', 'P', 'Pa1'", "'Pf'") + R"(print(line)
if entry then
  local Pa2, Pfnw, off = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pfnw'), 0
  for i = 1, 9 do off = math.max(off, math.abs(Pa2:value(i) - entry)) end
  for k = cell:numNodes() + 1, cell:totalNumNodes() do off = math.max(off, math.abs(Pfnw:value(cell:nodeIndex(k)) - entry)) end
  print(string.format('held off %.3e', off))
end
print('script done')
)";
        if (cuts) {
            const QByteArray step = "local _, _, converged, n = efem.step(s, 100, true)";
            ASSERT_TRUE(script.contains(step));
            script.replace(step, "local converged, n = 1, advance(s, 100)");
        }
        OvModelHarness one(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(text, script))) << one.log();
        ASSERT_TRUE(one.run()) << one.log();
        ASSERT_TRUE(one.logged("script done")) << one.log();
        const std::vector<double> v = loggedNumbers(one.log(), "final:");
        const std::vector<double> heldOff = loggedNumbers(one.log(), "held off");
        const double off = heldOff.empty() ? -1.0 : heldOff.front();
        if (held) {
            EXPECT_GE(off, 0.0) << one.log();
            EXPECT_LE(off, 1e-9);
        }
        // Drained above the entry pressure the phase enters the top cells.
        if (cycle && pc.toDouble() > 10.0) {
            EXPECT_TRUE(one.logged("lowest Sw 2 0.")) << one.log();
        }
        values = arma::vec(v);
    };
    arma::vec single, saturated, scratch;
    ASSERT_NO_FATAL_FAILURE(run("-20", nullptr, single));
    ASSERT_NO_FATAL_FAILURE(run("-20", "BrooksAndCorey", saturated));
    ASSERT_EQ(single.n_elem, saturated.n_elem);
    ASSERT_GT(single.n_elem, 0u);
    // Per field: 24 displacements, 24 jumps, 12 pressures, 12 enriched, 2 Pf.
    for (const auto& [first, count] : {std::make_pair(0, 48), std::make_pair(48, 26)}) {
        const arma::vec a = single.subvec(first, first + count - 1), b = saturated.subvec(first, first + count - 1);
        EXPECT_LE(arma::abs(a - b).max(), 1e-10 * arma::abs(a).max()) << first;
    }
    // The top's pc and the start: unsaturated throughout, drained from
    // saturated (a front below the top; also far above the entry
    // pressure, 200 and 1000 kPa against Pbb = 10), imbibed to saturation.
    for (const auto& [pc, start] : {std::make_pair("20", "30"), std::make_pair("50", "30"), std::make_pair("20", "0"),
                                    std::make_pair("-20", "30"), std::make_pair("5", "0"), std::make_pair("50", "0"),
                                    std::make_pair("200", "0"), std::make_pair("1000", "0")})
        for (const char* law : {"vanGenuchtenMualem", "BrooksAndCorey"}) {
            SCOPED_TRACE(std::string(pc) + " from " + start + " " + law);
            ASSERT_NO_FATAL_FAILURE(run(pc, law, scratch, start));
        }
    // Drained from saturation for two steps and imbibed back at -20 for two,
    // to 1e-8, each step within twenty iterations.
    for (const auto& [pc, law] : {std::make_pair("5", "vanGenuchtenMualem"), std::make_pair("20", "vanGenuchtenMualem"),
                                  std::make_pair("50", "vanGenuchtenMualem"), std::make_pair("200", "vanGenuchtenMualem"),
                                  std::make_pair("1000", "vanGenuchtenMualem"), std::make_pair("5", "BrooksAndCorey"),
                                  std::make_pair("20", "BrooksAndCorey"), std::make_pair("50", "BrooksAndCorey"),
                                  std::make_pair("200", "BrooksAndCorey"), std::make_pair("1000", "BrooksAndCorey")}) {
        SCOPED_TRACE(std::string("cycle ") + pc + " " + law);
        ASSERT_NO_FATAL_FAILURE(run(pc, law, scratch, "0", true));
    }
}

}  // namespace
// A value prescribed on the nodes of cut cells (the nodes 7-9 above the
// column's crack at y = 1.5) holds its field on both sides of the crack:
// each node's enriched level of that field ends at 0, so the cells across
// the crack see the node at the value too. The plain kernel's pore
// pressure (Pa1), the two-phase kernel's pore and capillary pressures (Pa1,
// Pa3) and the thermal kernel's temperature (Ta1); one transient step.
TEST_F(EfemHMCoupledModel, APrescribedValueHoldsBothSidesOfTheCrack)
{
    const struct {
        const char* name;
        const char* options;
        const char* properties;
        const char* values;
        const char* levels;
    } cases[] = {
        {"plain", "", "", "", "'Pa1'"},
        {"two-phase", ", multiPhasic = true", ", { id = 'Pa2', unit = 'kPa' }", ", 20", "'Pa1', 'Pa3'"},
        {"thermal", ", nonIsoThermal = true", "", "", "'Pa1', 'Ta1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray thermal = QByteArray(c.name) == "thermal" ? "BoundaryCondition{ id = 't', type = 'node "
                                                                     "temperature', mesh = 'e', properties = {{ id = "
                                                                     "'T', unit = 'K' }}, nodeValues = {{7, 5}, {8, 5}, "
                                                                     "{9, 5}} }\n"
                                                                   : "";
        const QByteArray bcs =
            "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', "
            "unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, "
            "{2, 1e20, 0}, {3, 1e20, 0}, {10, 1e20, 1e-4}, {11, 1e20, 1e-4}, {12, 1e20, 1e-4}} }\n"
            "BoundaryCondition{ id = 'f', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P', unit = "
            "'kPa' }" + QByteArray(c.properties) + "}, nodeValues = {{7, 3" + c.values + "}, {8, 3" + c.values +
            "}, {9, 3" + c.values + "}} }\n" + thermal + "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
        QByteArray text = coupledModel("{0,0},{1,0},{2,0},{0,1},{1,1},{2,1},{0,2},{1,2},{2,2},{0,3},{1,3},{2,3}",
                                       "{1,2,5,4},{2,3,6,5},{4,5,8,7},{5,6,9,8},{7,8,11,10},{8,9,12,11}", "quad4",
                                       ", naturalFractures = {{ {0, 1.5}, {1, 1.5}, 'NaturalFrac', 'Open' }}, "
                                       "gaussAttributes = {{ id = 'Sw' }}",
                                       bcs, ", gaussAttributes = { Sw = 'Sw' }");
        text.replace("Lkt = 0, Lkb = 0", "Lkt = 1e-6, Lkb = 1e-6");
        if (!thermal.isEmpty())
            text.replace("boundaryConditions = { 'q', 'f' }", "boundaryConditions = { 'q', 'f', 't' }");
        const QByteArray script = "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-8, "
                                  "iterationsMax = 24 }, { noPostProcessing = true" + QByteArray(c.options) +
                                  " })\nlocal levels = { " + c.levels + " }\n" + R"(
local mesh = modelData:mesh('e')
if mesh:nodeValueAccessor('Pa3') and levels[2] == 'Pa3' then
  local pc, pcf = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pfnw')
  for i = 1, mesh:numNodes() do pc:setValue(i, 30) end
  for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do pcf:setValue(i, 30) end
end
local _, _, converged, n = efem.step(s, 100, true)
if converged ~= 1 then error('the step did not converge') end
-- The enriched levels of the held nodes, and of a free node of a cut cell.
local line = 'levels:'
for _, id in ipairs(levels) do
  local a = mesh:nodeValueAccessor(id)
  for _, i in ipairs({ 7, 8, 9, 4 }) do line = line .. string.format(' %.17g', a:value(i)) end
end
print(line)
print('script done')
)";
        OvModelHarness one(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(text, script))) << one.log();
        ASSERT_TRUE(one.run()) << one.log();
        ASSERT_TRUE(one.logged("script done")) << one.log();
        const std::vector<double> v = loggedNumbers(one.log(), "levels:");
        ASSERT_EQ(v.size() % 4, 0u) << one.log();
        ASSERT_GT(v.size(), 0u) << one.log();
        for (size_t k = 0; k < v.size(); k += 4) {
            // The held nodes' levels at 0; a free node's moves (the jump is real).
            for (size_t i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(v[k + i]), 1e-12) << k + i << "\n" << one.log();
            EXPECT_GT(std::abs(v[k + 3]), 1e-9) << k << "\n" << one.log();
        }
    }
}

// The non-wetting rows of a saturated two-phase model are held by the
// kernel; an equation it leaves empty elsewhere is refused as in any other
// physics, named: without permeability a static linear step's pressure
// rows have no entry (the storage is C's, which a static step leaves out).
TEST_F(EfemHMCoupledModel, AnEmptyPressureEquationOfTheTwoPhaseModelIsNamed)
{
    const QByteArray bcs =
        "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', unit = 'm', "
        "defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 1e20, 0}, "
        "{3, 1e20, -1e-4}, {4, 1e20, -1e-4}} }\n"
        "BoundaryCondition{ id = 'f', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P', unit = "
        "'kPa' }}, nodeValues = {{4, 0}} }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    QByteArray text = coupledModel(kSquare, "{1,2,3,4}", "quad4", ", gaussAttributes = {{ id = 'Sw' }}", bcs,
                                   ", gaussAttributes = { Sw = 'Sw' }");
    ASSERT_TRUE(text.contains("K = 1e-5,"));
    text.replace("K = 1e-5,", "K = 0,");
    text.replace("Kim = 1e-12", "Kim = 0");
    const QByteArray script = R"(
local s = efem.init('p', 'ns', { type = 'static linear' }, { noPostProcessing = true, multiPhasic = true })
efem.step(s, 1)
print('script done')
)";
    OvModelHarness one(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(text, script))) << one.log();
    one.run();
    EXPECT_TRUE(one.logged("Physics 'p': equation 3 (node 1, dof 4 (component 1 of 'P')) has no entry in the system "
                           "matrix: the system is singular."))
        << one.log();
    EXPECT_FALSE(one.logged("script done")) << one.log();
}

// A horizontal column of square quad4 cells (Pbb = 5 kPa) drained
// counter-currently from saturation: x = 0 held at P = 0 and pc = 8 kPa
// (its nodes there from the start), the far end closed, the rock held
// still, to the tutorials' tolerance 1e-8: Brooks-Corey, 40 cells, 24
// steps of 5 s; van Genuchten, 150 cells, 6 steps of 8 s (its first step
// from saturation once stalled); and a column of 1.5 m whose gas is 4000
// times as mobile (Kim 1e-10, Ufnw 5e-7), 50 to 300 cells, steps of 8 and 2
// s to 1e-12, where Newton once cycled through three iterates (where the
// row says so the solver cuts a step and grows it again, the 300 cells' 8
// s once its iterates stall). After every
// step the non-wetting phase the column stored (phi (1 - Sw) dA over the points) against what came
// in across its first cell, computed apart from the nodes' pressures: the
// upstream held nodes' krn(8) times (Kim / Ufnw) (H / dx) (pn(0) -
// pn(dx)) times the step; and the water (phi Sw dA, incompressible here)
// against what leaves across the first cell, its gradient of P with krw
// at the cell's 2 x 2 points. Each step's balances are within the
// tolerance of the pore volume (1e-10 at least: the flows' rounding), the
// gas stored against the water that left, and no step is accepted on its
// predictor while the phases flow.
TEST_F(EfemHMCoupledModel, DrainedColumnBalancesEachPhaseInEveryStep)
{
    const struct {
        const char* law;
        int cells, steps;
        const char* dt;
        double length, Kim, Ufnw, tolerance;
        bool cut;  // a step may be cut and grown again by the solver
    } cases[] = {{"BrooksAndCorey", 40, 24, "5", 0.2, 1e-12, 2e-5, 1e-8, false},
                 {"vanGenuchtenMualem", 150, 6, "8", 0.75, 1e-12, 2e-5, 1e-8, false},
                 // Gas mobility times dt over dx^2 of 1 to 64: Newton's full
                 // step overshoots the front by orders of magnitude in pc.
                 {"vanGenuchtenMualem", 75, 3, "8", 1.5, 1e-10, 5e-7, 1e-12, false},
                 {"vanGenuchtenMualem", 150, 1, "8", 1.5, 1e-10, 5e-7, 1e-12, true},
                 {"vanGenuchtenMualem", 300, 1, "8", 1.5, 1e-10, 5e-7, 1e-12, true},
                 {"vanGenuchtenMualem", 50, 3, "2", 1.5, 1e-10, 5e-7, 1e-12, false},
                 {"vanGenuchtenMualem", 75, 3, "2", 1.5, 1e-10, 5e-7, 1e-12, false},
                 {"vanGenuchtenMualem", 300, 1, "2", 1.5, 1e-10, 5e-7, 1e-12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.law) + " " + std::to_string(c.cells) + " cells, dt " + c.dt);
        const int cells = c.cells, steps = c.steps;
        const double dx = c.length / cells;
        QByteArray nodes, list, supports;
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i <= cells; ++i)
                nodes += (nodes.isEmpty() ? "" : ",") + QByteArray("{") + QByteArray::number(i * dx, 'g', 17) + "," +
                         QByteArray::number(row * dx, 'g', 17) + "}";
        for (int i = 0; i < cells; ++i)
            list += (list.isEmpty() ? "" : ",") + QByteArray("{") + QByteArray::number(i + 1) + "," +
                    QByteArray::number(i + 2) + "," + QByteArray::number(cells + i + 3) + "," +
                    QByteArray::number(cells + i + 2) + "}";
        for (int k = 1; k <= 2 * (cells + 1); ++k)
            supports += (supports.isEmpty() ? "" : ", ") + QByteArray("{") + QByteArray::number(k) + ", 0, 0}";
        const QByteArray held = "{{1, 0, 8}, {" + QByteArray::number(cells + 2) + ", 0, 8}}";
        const QByteArray bcs =
            "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', "
            "unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {" + supports +
            "} }\n"
            "BoundaryCondition{ id = 'f', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P', unit = "
            "'kPa' }, { id = 'Pa2', unit = 'kPa' }}, nodeValues = " + held + " }\n"
            "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
        QByteArray text = coupledModel(nodes, list, "quad4", ", gaussAttributes = {{ id = 'Sw' }}", bcs,
                                       ", gaussAttributes = { Sw = 'Sw' }");
        ASSERT_TRUE(text.contains("Pbb = 10") && text.contains("Kww = 2.2e6"));
        text.replace("Pbb = 10", "Pbb = 5");
        text.replace("Kww = 2.2e6", "Kww = 1e12");
        const QByteArray Kim = "Kim = " + QByteArray::number(c.Kim, 'g', 17);
        const QByteArray Ufnw = "Ufnw = " + QByteArray::number(c.Ufnw, 'g', 17);
        ASSERT_TRUE(text.contains("Kim = 1e-12") && text.contains("Ufnw = 2e-5"));
        text.replace("Kim = 1e-12", Kim);
        text.replace("Ufnw = 2e-5", Ufnw);
        const QByteArray script = "local cells, steps, dx, dt, law, tolerance, Kim, Ufnw = " +
                                  QByteArray::number(cells) + ", " + QByteArray::number(steps) + ", " +
                                  QByteArray::number(dx, 'g', 17) + ", " + c.dt + ", '" + c.law + "', " +
                                  QByteArray::number(c.tolerance, 'g', 17) + ", " + QByteArray::number(c.Kim, 'g', 17) +
                                  ", " + QByteArray::number(c.Ufnw, 'g', 17) + "\nlocal cut = " +
                                  (c.cut ? "true" : "false") + "\n" + R"(
local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = tolerance, iterationsMax = 30 },
                    { noPostProcessing = true, multiPhasic = true, saturationRelativePermeabilityModel = law })
local mesh = modelData:mesh('e')
local P, Pa2, Sw = mesh:nodeValueAccessor('P'), mesh:nodeValueAccessor('Pa2'), mesh:gaussAttributeAccessor('Sw')
Pa2:setValue(1, 8) Pa2:setValue(cells + 2, 8)
local phi, Ufw, Pbb = 0.2, 1e-6, 5
local vg = law == 'vanGenuchtenMualem'
-- The law's effective saturation and both kr (Srw 0.2, m = 0.565).
local function effective(pc)
  if vg then return pc > 0 and (1 + (pc / Pbb) ^ (1 / 0.435)) ^ -0.565 or 1 end
  return pc > Pbb and (Pbb / pc) ^ 3 or 1
end
local function krw(e)
  if vg then return e ^ 0.5 * (1 - (1 - e ^ (1 / 0.565)) ^ 0.565) ^ 2 end
  return e ^ (11 / 3)
end
local Se = effective(8)
local krn = vg and (1 - Se) ^ 0.5 * (1 - Se ^ (1 / 0.565)) ^ 1.13 or (1 - Se) ^ 2 * (1 - Se ^ (5 / 3))
local function stored()
  local v, w = 0, 0
  for c = 1, mesh:numCells() do
    local cell = mesh:cell(c)
    local n = Sw:numPoints(cell)
    for q = 1, n do
      v = v + phi * (1 - Sw:value(cell, q)) * dx * dx / n
      w = w + phi * Sw:value(cell, q) * dx * dx / n
    end
  end
  return v, w
end
-- The water leaving across x = 0: the first cell's gradient of P with
-- krw at its 2 x 2 points (pc interpolated between its node columns).
local function outflow(pc1, P1, span)
  local kr = 0
  for _, s in ipairs({ (1 - 1 / math.sqrt(3)) / 2, (1 + 1 / math.sqrt(3)) / 2 }) do
    kr = kr + krw(effective(8 * (1 - s) + pc1 * s)) / 2
  end
  return span * Kim / Ufw * kr * P1
end
-- At the start only the held nodes store the phase: a quarter cell each.
local before = phi * (1 - (0.2 + 0.8 * Se)) * 2 * dx * dx / 4
local water = phi * cells * dx * dx - before
-- Each step of dt whole; where cut, a step that does not converge is
-- repeated with the increment the solver proposes, which it grows again.
local t, h, accepted = 0, dt, 0
for step = 1, steps do
  while t < step * dt * (1 - 1e-12) do
    local span = math.min(h, step * dt - t)
    local next, _, converged, n = efem.step(s, span, true)
    if converged ~= 1 and not cut then error('step ' .. step .. ' did not converge') end
    if converged == 1 then
      t, accepted = t + span, accepted + 1
      local pn = 0.5 * (P:value(2) + Pa2:value(2) + P:value(cells + 3) + Pa2:value(cells + 3))
      local inflow = span * Kim / Ufnw * krn * (8 - pn)
      local now, w = stored()
      local out = outflow(0.5 * (Pa2:value(2) + Pa2:value(cells + 3)), 0.5 * (P:value(2) + P:value(cells + 3)), span)
      print(string.format('balance %d %d %.17g %.17g %.17g %.17g %.17g', accepted, n, now - before, inflow, water - w,
                          out, 8 - pn))
      before, water = now, w
    elseif accepted + 1 > 8 * steps then
      error('step ' .. step .. ' cut too often')
    end
    h = cut and next or dt
  end
end
print('script done')
)";
        OvModelHarness one(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(text, script))) << one.log();
        ASSERT_TRUE(one.run()) << one.log();
        ASSERT_TRUE(one.logged("script done")) << one.log();
        const double pores = 0.2 * cells * dx * dx;
        int seen = 0;
        for (const QString& line : QString::fromStdString(one.log()).split('\n')) {
            const int at = line.indexOf(QStringLiteral("balance "));
            if (at < 0)
                continue;
            const QStringList w = line.mid(at + 8).split(' ', Qt::SkipEmptyParts);
            ASSERT_EQ(w.size(), 7) << line.toStdString();
            const double change = w[2].toDouble(), inflow = w[3].toDouble();
            const double lost = w[4].toDouble(), outflow = w[5].toDouble(), drop = w[6].toDouble();
            ++seen;
            SCOPED_TRACE(line.toStdString());
            // The gas's inflow through the held nodes' krn holds where they
            // are upstream beyond the pair flow's blend (a tenth of Pbb);
            // the water leaving makes room for it in any case (both
            // incompressible, the rock still).
            const double bound = std::max(c.tolerance, 1e-10) * pores;
            EXPECT_GT(drop, 0.0);
            if (drop > 0.5) {
                EXPECT_LE(std::abs(change - inflow), bound);
            }
            EXPECT_GT(outflow, 0.0);
            EXPECT_LE(std::abs(lost - outflow), bound);
            EXPECT_LE(std::abs(change - outflow), bound);
            EXPECT_GE(w[1].toInt(), 1);
        }
        if (c.cut) {
            EXPECT_GE(seen, steps) << one.log();
        } else {
            EXPECT_EQ(seen, steps) << one.log();
        }
        // Its first attempt's iterates wander without improving on the
        // first: cut after 13 free moves, not run to iterationsMax.
        if (c.cells == 300 && std::string(c.dt) == "8") {
            EXPECT_TRUE(one.logged("none of its last 13 free moves fell below iteration 0's ratio")) << one.log();
        }
    }
}

namespace {

// The fan pieces of a pentagon or hexagon of the block's oblique cut
// (2x + 3y + 4z = 13.3, enriched by efem.init) take their centroid's
// fracture pressure from the corners with the weights of the area
// centroid, so a fracture pressure linear in space (pf = g . x at the ghost
// nodes) stays linear over the fan: its flow energy pf^T Hc pf is kf |g_t|^2 A
// (g_t the gradient along the plane, A the polygon's area, kf = Gap^3 /
// (12 mu), no cubic law, no leak-off), the least any field with those corner
// values has. The corners' mean for the centroid makes the field bend
// inside the polygon and the energy larger.
TEST_F(EfemHMCoupledModel, FanPiecesKeepALinearFracturePressureLinear)
{
    using namespace efem_cut_block;
    const Plane plane{"oblique", {2, 3, 4}, 13.3};
    const Cuts cuts(plane);
    QByteArray text = coupled3DModel(blockNodes(), blockCells(),
                                     ", naturalFractures = {{{0,0,0},{1,1,1}, 'NaturalFrac', 'Open'}}, fractureData = {{" +
                                         cuts.points + "}, {" + cuts.records + "}}");
    const QByteArray script = "efem.init('p', 'ns', { type = 'transient nonlinear' }, { noPostProcessing = true,"
                              " noCubicLaw = true })\nprint('script done')\n";
    text += "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, script))) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    ASSERT_TRUE(model.logged("script done")) << model.log();
    EfemHMCoupled* p = coupled();
    EfemOrvaMesh* m = efem();
    ASSERT_TRUE(p && m) << model.log();
    std::unique_ptr<OvValueAccessor> pf(m->nodeValueAccessor("Pf", Unit(), logger));
    std::unique_ptr<OvValueAccessor> coords(m->nodeCoordAccessor(Unit(), logger));
    const arma::vec3 g{3.0, -1.0, 2.0}, n = arma::normalise(plane.normal);
    const arma::vec3 gt = g - arma::dot(g, n) * n;
    const double kf = 1e-9 / (12.0 * 1e-6);
    int fans[7] = {};
    for (int c = 0; c < m->numCells(); ++c) {
        EfemElement* e = m->element(c);
        const EfemEnrichedElementData* data = e && e->isEnriched() ? m->enrichedData(e) : nullptr;
        const int ng = data ? e->numGhostNodes() : 0;
        if (ng < 5 || data->numFractureSubElements() != ng)
            continue;
        ++fans[ng];
        int all[64];
        e->nodes(all, true);
        std::vector<arma::vec3> x;
        arma::vec3 o(arma::fill::zeros);
        for (int k = 0; k < ng; ++k) {
            const int node = all[e->numNodes() + k];
            const double* y = coords->value(node);
            x.push_back(arma::vec3{y[0], y[1], y[2]});
            o += x.back() / double(ng);
            const double v = arma::dot(g, x.back());
            pf->setValue(node, &v);
        }
        // The convex polygon's area, its corners taken by angle about their mean.
        const arma::vec3 e1 = arma::normalise(x[0] - o), e2 = arma::cross(n, e1);
        std::sort(x.begin(), x.end(), [&](const arma::vec3& a, const arma::vec3& b) {
            return std::atan2(arma::dot(a - o, e2), arma::dot(a - o, e1)) <
                   std::atan2(arma::dot(b - o, e2), arma::dot(b - o, e1));
        });
        double area = 0.0;
        for (int k = 0; k < ng; ++k)
            area += 0.5 * arma::dot(arma::cross(x[size_t(k)] - o, x[size_t((k + 1) % ng)] - o), n);
        const OvElementDof* map = p->dofMapping(e);
        ASSERT_NE(map, nullptr) << model.log();
        CoupledSets sets(map->numDof());
        ASSERT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
        ASSERT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
        QList<int> u, pr, ghost;
        p->fillEnhancedDof(e, u, pr, ghost);
        ASSERT_EQ(ghost.size(), ng);
        const arma::vec R = sets.F();
        double energy = 0.0;
        for (int k = 0; k < ng; ++k)
            energy += pf->scalarValue(all[e->numNodes() + k]) * R(arma::uword(ghost[k]));
        const double expected = kf * arma::dot(gt, gt) * area;
        EXPECT_NEAR(energy, expected, 1e-10 * expected) << "cell " << c + 1 << ", " << ng << " corners";
    }
    EXPECT_GT(fans[5], 0);
    EXPECT_GT(fans[6], 0);
}

}  // namespace
namespace {

// A closed, rigid two-phase column (1 x 3 unit quad4, every displacement
// held, no flow across any side) started from pc = 15 + 10 y kPa: the
// capillary pressure evens out, and over seven steps the non-wetting
// phase's stored volume stays what the retention law gives for the start
// (the nodes' share of the pores at their own pc, Srw 0.2, Pbb 10 kPa), to
// 1e-9 of it, at dt = 1e2 and 1e6 s, both laws (so does the wetting
// phase's, the pores' rest), every step in at most six iterations (the
// linearised storage took 16). The volume is read as a user would, phi
// (1 - Sw) dV over the 2 x 2 points of each cell ("Sw" the nodes'
// saturations interpolated); cut, the middle cell holds an open crack at
// y = 1.5 (its jumps held, its ghost nodes at pc = 30) that leaks off into
// both halves, and the volume adds Gap Sn dA over the crack's two points.
TEST_F(EfemHMCoupledModel, ClosedTwoPhaseColumnKeepsEachPhase)
{
    const QByteArray bcs =
        "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', "
        "unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, 0, 0}, "
        "{3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}} }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    const QByteArray closed = "BoundaryCondition{ id = 'f', type = 'node pore flow', mesh = 'e', properties = {{ "
                              "id = 'qw' }}, nodeValues = {{1, 0}} }\n";
    const QByteArray held = "BoundaryCondition{ id = 'f', type = 'node enriched displacements', mesh = 'e', "
                            "properties = {{ id = 'ax', defVal = 1e20 }, { id = 'ay', defVal = 1e20 }}, nodeValues = "
                            "{{3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}} }\n";
    const double Srw = 0.2, Pbb = 10.0, phi = 0.2, Kw = 2.2e6, h = 0.5, Gap = 1e-3;
    for (const bool cut : {false, true}) {
        QByteArray text = coupledModel(
            "{0,0},{1,0},{0,1},{1,1},{0,2},{1,2},{0,3},{1,3}", "{1,2,4,3},{3,4,6,5},{5,6,8,7}", "quad4",
            QByteArray(cut ? ", naturalFractures = {{ {0, 1.5}, {1, 1.5}, 'NaturalFrac', 'Open' }}" : "") +
                ", gaussAttributes = {{ id = 'Sw' }}",
            bcs + (cut ? held : closed), ", gaussAttributes = { Sw = 'Sw' }");
        text.replace("Lkt = 0, Lkb = 0", "Lkt = 1e-6, Lkb = 1e-6");
        for (const char* law : {"vanGenuchtenMualem", "BrooksAndCorey"})
            for (const char* dt : {"1e2", "1e6"}) {
                SCOPED_TRACE(std::string(cut ? "cut " : "") + law + " dt " + dt);
                const bool vg = law[0] == 'v';
                const auto Sn = [&](double pc) {
                    const double Se =
                        vg ? std::pow(1.0 + std::pow(pc / Pbb, 1.0 / 0.435), -0.565) : std::pow(Pbb / pc, 3.0);
                    return (1.0 - Srw) * (1.0 - Se);
                };
                // The storage is the nodes': per unit cell from y0 each of its
                // nodes keeps phi h / 4 at its own pc (15 + 10 y); the cut
                // cell's halves give the nodes on their side 3/16 of it and
                // the others 1/16, at their own pc too (no enriched pc).
                const auto cell = [&](double y0) {
                    return phi * h * 0.5 * (Sn(15.0 + 10.0 * y0) + Sn(25.0 + 10.0 * y0));
                };
                const double halves = phi * h * 0.5 * (Sn(25.0) + Sn(35.0));
                const double start = cell(0) + cell(2) + (cut ? halves + 2.0 * Gap * 0.5 * h * Sn(30.0) : cell(1));
                const QByteArray script =
                    "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-12, iterationsMax "
                    "= 30 }, { noPostProcessing = true, multiPhasic = true, saturationRelativePermeabilityModel = '" +
                    QByteArray(law) + "' })\nlocal dt, phi, h, gap = " + dt + ", 0.2, 0.5, 1e-3\n" + R"(
local mesh = modelData:mesh('e')
local pc, P = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('P')
for i = 1, mesh:numNodes() do pc:setValue(i, 15 + 10 * math.floor((i - 1) / 2)) end
local pcf = mesh:nodeValueAccessor('Pfnw')
for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do pcf:setValue(i, 30) end
local plain, enriched = mesh:gaussAttributeAccessor('Sw'), mesh:enrichedGaussAttributeAccessor('Sw')
-- The non-wetting volume of one cell: phi Sn dV, and Gap Sn dA along a crack
-- piece (bar2 of unit length); the pieces' points numbered from 0.
local function stored(cell)
  if not cell:enriched() then
    local v = 0
    for ip = 1, plain:numPoints(cell) do v = v + phi * 0.25 * h * (1 - plain:value(cell, ip)) end
    return v
  end
  local v, counted = 0, 0
  local function add(sub, weight)
    for ip = sub:firstGaussPoint() + 1, sub:firstGaussPoint() + sub:numGaussPoints() do
      v = v + weight / sub:numGaussPoints() * (1 - enriched:value(cell, ip))
    end
    counted = counted + sub:numGaussPoints()
  end
  for k = 1, mesh:numRegularSubElements(cell) do add(mesh:subElement(cell, k), phi * 0.5 * h) end
  for k = 1, mesh:numFractureSubElements(cell) do add(mesh:fractureSubElement(cell, k), gap * h) end
  if counted ~= enriched:numPoints(cell) or mesh:numFractureSubElements(cell) ~= 1 then error('pieces') end
  return v
end
for step = 1, 7 do
  local _, _, converged, n = efem.step(s, dt, true)
  if converged ~= 1 then error('step ' .. step .. ' did not converge') end
  local sn, p = 0, 0
  for c = 1, mesh:numCells() do sn = sn + stored(mesh:cell(c)) end
  for i = 1, mesh:numNodes() do p = math.max(p, math.abs(P:value(i))) end
  print(string.format('stored %d %.17g %.17g %d', step, sn, p, n))
end
print('script done')
)";
                OvModelHarness one(ORVA_PLUGIN_DIR);
                ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(text, script))) << one.log();
                ASSERT_TRUE(one.run()) << one.log();
                ASSERT_TRUE(one.logged("script done")) << one.log();
                int steps = 0;
                for (const QString& line : QString::fromStdString(one.log()).split('\n')) {
                    const int at = line.indexOf(QStringLiteral("stored "));
                    if (at < 0)
                        continue;
                    const QStringList w = line.mid(at + 7).split(' ', Qt::SkipEmptyParts);
                    ASSERT_EQ(w.size(), 4);
                    ++steps;
                    const double stored = w[1].toDouble(), p = w[2].toDouble();
                    EXPECT_LE(std::abs(stored - start), 1e-9 * start) << "step " << w[0].toStdString() << " " << stored;
                    // Newton on the exact tangent: a few iterations, not a linear tail.
                    EXPECT_LE(w[3].toInt(), 6);
                    // The pressure that keeps the total in place stays within
                    // the water's compression of a saturation's change.
                    EXPECT_LE(p * phi / Kw, 1e-3) << p;
                }
                EXPECT_EQ(steps, 7);
            }
    }
}

}  // namespace
namespace {

// The cut column drained from saturation (pc = 0) through its top held at
// 200 kPa, van Genuchten, four steps of 100 s: saved after step 2 and
// restored into a new model, steps 3 and 4 store the change from the
// restored state and end with the whole run's values of every node and
// ghost node to the last digit.
TEST_F(EfemHMCoupledModel, RestoredDrainageGoesOnAsTheWholeRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray file = (dir.path() + "/drain.dmp").toUtf8();
    const QByteArray bcs = pulledColumnBcs("200");
    QByteArray text = coupledModel("{0,0},{1,0},{2,0},{0,1},{1,1},{2,1},{0,2},{1,2},{2,2},{0,3},{1,3},{2,3}",
                                   "{1,2,5,4},{2,3,6,5},{4,5,8,7},{5,6,9,8},{7,8,11,10},{8,9,12,11}", "quad4",
                                   ", naturalFractures = {{ {0, 1.5}, {1, 1.5}, 'NaturalFrac', 'Open' }}, "
                                   "gaussAttributes = {{ id = 'Sw' }}",
                                   bcs, ", gaussAttributes = { Sw = 'Sw' }");
    text.replace("Lkt = 0, Lkb = 0", "Lkt = 1e-6, Lkb = 1e-6");
    const auto script = [&](int first, bool restore) {
        return "local first, restore = " + QByteArray::number(first) + ", " + (restore ? "true" : "false") +
               "\n" + R"(
local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-10, iterationsMax = 20 },
  { noPostProcessing = true, multiPhasic = true, saturationRelativePermeabilityModel = 'vanGenuchtenMualem' })
)" + restartLua(file, restore) + R"(
for step = first, 4 do
  local _, _, converged = efem.step(s, 100, true)
  if converged ~= 1 then error(string.format('Step %d did not converge', step)) end
  if step == 2 and not restore then save() end
end
)" + columnFinalLua("'u', 'a1', 'P', 'Pa1', 'Pa2', 'Pa3'", "'Pf', 'Pfnw'") + R"(local Sw, lowest = mesh:gaussAttributeAccessor('Sw'), 1
for c = 1, mesh:numCells() do
  local cell = mesh:cell(c)
  for ip = 1, Sw:numPoints(cell) do lowest = math.min(lowest, Sw:value(cell, ip)) end
end
print(line)
print(string.format('fracture pressure %.3e, lowest saturation %.3f', moved, lowest))
print('script done')
)";
    };
    expectRestoredRunIsTheWholeRun(model, text, script);
    // Drained: the non-wetting phase is in.
    EXPECT_FALSE(model.logged("lowest saturation 1.000")) << model.log();
}

}  // namespace

