// "embeddedHydro" on cut elements: a column of two materials with a
// barrier fracture (perpendicular at two positions in its element, and
// oblique) against the series resistances, condensed and with the jumps
// on ghost nodes, a barrier that ends at an inner node against the limit
// of tips coming to it, a surface flow on a side the fracture crosses, and the condensed jumps through a state dump; the enriched operators of one cut element against hand
// values; and the refusals.

#include "tests/EfemElementSets.h"
#include "tests/EfemModelFixture.h"

#include "physics/EfemHydraulicEmbeddedFracture.h"

#include "hydraulics/OvpHydraulic.h"

#include "dump/OvStateDump.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvMesh.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "unit/Unit.h"

#include <array>
#include <cmath>
#include <memory>

namespace {

namespace barrier {

// Ten unit quads over [0, 10] x [0, 1]: K1 = 1e-6 m/s left of x = 5,
// K2 = 4e-6 m/s right of it, gw = 10; the pressure 100 kPa at x = 0 and 0
// at x = 10. The fracture (Gap 1e-3 m, Ufw 1e-6 kPa s, Kim 2e-17 m2: a
// transverse resistance Gap Ufw / Kim = 5e7 kPa s / m) is the straight
// line through a and b, extended past the column.
const double P0 = 100.0, gw = 10.0, K1 = 1e-6, K2 = 4e-6, Rf = 1e-3 * 1e-6 / 2e-17;

// Vertical: the column along y under gravity, both ends at 0 kPa.
QByteArray model(const arma::vec& a, const arma::vec& b, bool condensed, const QByteArray& more = "",
                 bool vertical = false)
{
    QByteArray nodes, quads1, quads2;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i <= 10; ++i)
            nodes += vertical ? "{" + QByteArray::number(row) + "," + QByteArray::number(i) + "},"
                              : "{" + QByteArray::number(i) + "," + QByteArray::number(row) + "},";
    // Counter-clockwise either way.
    for (int i = 0; i < 10; ++i) {
        const int c[4] = {i + 1, i + 2, i + 13, i + 12};
        QByteArray quad = "{";
        for (int k : vertical ? std::array<int, 4>{c[0], c[3], c[2], c[1]} : std::array<int, 4>{c[0], c[1], c[2], c[3]})
            quad += QByteArray::number(k) + ",";
        (i < 5 ? quads1 : quads2) += quad + "},";
    }
    auto n = [](double v) { return QByteArray::number(v, 'g', 17); };
    const arma::vec p = 2 * a - b, q = 2 * b - a;
    const QByteArray fracture = "SPMax = 100, Kn = 1000, Ks = 100, Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, Lkt = 0, "
                                "Lkb = 0, Kim = 2e-17, Pht = 0, h = 1, gw = 10, gr = 10";
    return "Simulation{ name = 'barrier', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pd', unit = 'kPa'" +
           QByteArray(condensed ? "" : ", affectedNodes = 'both'") +
           " }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'h', unit = 'm' },"
           " { id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' },"
           " { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' },"
           " { id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Kim', unit = 'm2' },"
           " { id = 'gr', unit = 'm/s2' }},"
           " values = {{ id = 'one', K = 1e-6, " + fracture + " }, { id = 'two', K = 4e-6, " + fracture + " }} }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', stateVars = { 'P', 'Pd' }, coordinateDim = 2,"
           " coordinateUnit = 'm', cellProperties = { 'mat' }, nodeData = {" + nodes + "}, cellData = {"
           "{ cellType = 'quad4', cellGroup = 'bulk', mat = 1, cellList = {" + quads1 + "} },"
           "{ cellType = 'quad4', cellGroup = 'bulk', mat = 2, cellList = {" + quads2 + "} }} }\n"
           "DiscontinuitySet{ id = 'd', mesh = 'e', addElements = true, properties = { 'mat' },"
           " discontinuityData = {{ id = 'f', cellGroup = 'cracks', mat = 1, polyline = {{" + n(p(0)) + "," +
           n(p(1)) + "}, {" + n(q(0)) + "," + n(q(1)) + "}} }} }\n"
           "BoundaryCondition{ id = 'heads', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P',"
           " unit = 'kPa' }}, nodeValues = {{1, " + QByteArray(vertical ? "0" : "100") + "}, {12, " +
           QByteArray(vertical ? "0" : "100") + "}, {11, 0}, {22, 0}} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem.embeddedHydro', type = 'fem', mesh = 'e',"
           " materials = 'poroElastic', elementGroups = { 'bulk' }, discontinuitySet = 'd',"
           " boundaryConditions = { 'heads' }, staticCondensation = " +
           QByteArray(condensed ? "true" : "false") + (vertical ? ", enabledGravity = true" : "") + more + " }\n";
}

arma::vec nodeValue(const OvModelHarness& model, const char* id, int node)
{
    const OvLogCategory logger(QStringLiteral("test.efem"));
    std::unique_ptr<OvValueAccessor> acc(model.mesh("e")->nodeValueAccessor(id, Unit(), logger));
    return arma::vec(acc->value(node), 1);
}

EfemHydraulicEmbeddedFracture* physics(const OvModelHarness& model)
{
    return dynamic_cast<EfemHydraulicEmbeddedFracture*>(model.data()->solutionData()->physics().value("p"));
}

}  // namespace barrier

TEST(EfemEmbeddedHydro, ABarrierAddsItsResistanceInSeries)
{
    // The flux q = dP / (gw L1 / K1 + gw L2 / K2 + |n_x| Rf) (in pressure:
    // the heads' series resistances, the fracture's taken across its normal
    // n), the jump p+ - p- = q |n_x| Rf with + the upstream side n points to.
    const struct {
        const char* name;
        arma::vec a, b;
    } lines[] = {
        {"perpendicular at 0.3", {2.3, 0}, {2.3, 1}},
        {"perpendicular at 0.7", {2.7, 0}, {2.7, 1}},
        {"oblique", {2.2, 0}, {2.8, 1}},
        // Off the quad's centre: its two sides are not sampled alike by the quad's points.
        {"oblique, off centre", {2.1, 0}, {2.5, 1}},
        // Through the quad's node (3, 1), which the uncut quad beside it
        // puts downstream.
        {"oblique, through a node", {2.5, 0}, {3, 1}},
    };
    for (const auto& line : lines)
        for (bool condensed : {true, false}) {
            SCOPED_TRACE(std::string(line.name) + (condensed ? ", condensed" : ", global jumps"));
            OvModelHarness model(ORVA_PLUGIN_DIR);
            ASSERT_TRUE(model.loadModel(
                OvModelHarness::withScript(barrier::model(line.a, line.b, condensed), "fem.solve('p', 'ns')\n")))
                << model.log();
            ASSERT_TRUE(model.run()) << model.log();
            const arma::vec t = arma::normalise(line.b - line.a);
            const double nx = std::abs(t(1));
            using namespace barrier;
            const double q = P0 / (gw * 5 / K1 + gw * 5 / K2 + nx * Rf), jump = q * nx * Rf;
            for (int node = 0; node < 22; ++node) {
                const double x = node % 11;
                const double exact = x <= 5 ? P0 - q * gw * x / K1 - (x > 2 ? jump : 0.0) : q * gw * (10 - x) / K2;
                EXPECT_NEAR(barrier::nodeValue(model, "P", node)(0), exact, 1e-9 * P0) << "node " << node;
            }
            // The line element's two nodes follow the 22 of the grid.
            for (int node = 22; node < 24; ++node)
                EXPECT_NEAR(barrier::nodeValue(model, "Pd", node)(0), jump, 1e-9 * jump) << "node " << node;
        }
}

// The barrier from (1.167, -1) below a column of 4 x 2 unit quads over
// [0, 4] x [0, 2] (material one, 100 kPa at x = 0, 0 at x = 4) to its tip
// 1e-6 and 1e-7 below and at the inner node (2, 1): the node keeps no side
// of the uncut cells around it, which lie on both, and the pressures are
// the limit of the tip coming up the edge x = 2 that tips 1e-3 and 1e-4
// below the node give (their distance from it shrinking tenfold), in both
// modes.
TEST(EfemEmbeddedHydro, ABarrierEndsAtAnInnerNode)
{
    const auto solve = [](double tip, bool condensed, arma::vec& P) {
        QByteArray text = barrier::model({2.3, 0}, {2.3, 1}, condensed);
        QByteArray nodes, quads;
        for (int row = 0; row <= 2; ++row)
            for (int i = 0; i <= 4; ++i)
                nodes += "{" + QByteArray::number(i) + "," + QByteArray::number(row) + "},";
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 4; ++i) {
                const int n = 5 * row + i + 1;
                quads += "{" + QByteArray::number(n) + "," + QByteArray::number(n + 1) + "," +
                         QByteArray::number(n + 6) + "," + QByteArray::number(n + 5) + "},";
            }
        const arma::vec a{1.167, -1}, end{2, tip}, start = 2 * a - end;
        const auto n = [](double v) { return QByteArray::number(v, 'g', 17); };
        const struct {
            QByteArray from, to;
        } edits[] = {
            {text.mid(text.indexOf("nodeData = {"), text.indexOf("}, cellData") - text.indexOf("nodeData = {")),
             "nodeData = {" + nodes},
            {text.mid(text.indexOf("cellData = {"), text.indexOf("} }} }\n") + 6 - text.indexOf("cellData = {")),
             "cellData = {{ cellType = 'quad4', cellGroup = 'bulk', mat = 1, cellList = {" + quads + "} }} }"},
            {text.mid(text.indexOf("polyline = {"), text.indexOf("}} }} }") + 2 - text.indexOf("polyline = {")),
             "polyline = {{" + n(start(0)) + "," + n(start(1)) + "}, {" + n(end(0)) + "," + n(end(1)) + "}}"},
            {"nodeValues = {{1, 100}, {12, 100}, {11, 0}, {22, 0}}",
             "nodeValues = {{1, 100}, {6, 100}, {11, 100}, {5, 0}, {10, 0}, {15, 0}}"}};
        for (const auto& e : edits) {
            ASSERT_TRUE(text.contains(e.from)) << e.from.constData();
            text.replace(e.from, e.to);
        }
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, "fem.solve('p', 'ns')\n"))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        P.set_size(15);
        for (int node = 0; node < 15; ++node)
            P(node) = barrier::nodeValue(model, "P", node)(0);
    };
    for (const bool condensed : {true, false}) {
        SCOPED_TRACE(condensed ? "condensed" : "global jumps");
        arma::vec far, near, P;
        solve(1 - 1e-3, condensed, far);
        solve(1 - 1e-4, condensed, near);
        const arma::vec limit = near - (far - near) / 9;
        // The barrier holds back a share of the drop: the limit is not the
        // uncut column's 75 kPa at (1, 1).
        EXPECT_NEAR(limit(6), 77.5125578, 1e-6);
        for (const double tip : {1 - 1e-6, 1 - 1e-7, 1.0}) {
            SCOPED_TRACE(tip);
            solve(tip, condensed, P);
            EXPECT_LT(arma::norm(P - limit), 1e-6 * arma::norm(limit));
        }
    }
}

TEST(EfemEmbeddedHydro, GravityDrivesTheFlowAcrossABarrier)
{
    // The column upright, both ends at 0 kPa: the heads are 0 at the bottom
    // and 10 m at the top, so water flows down at |q| = 10 / (5 / K1 + 5 /
    // K2 + Rf / gw); across the barrier at y = 2.3 the head drops by
    // J = |q| Rf / gw, and the pressure above it exceeds the one below by gw J.
    using namespace barrier;
    const double q = 10.0 / (5 / K1 + 5 / K2 + Rf / gw), J = q * Rf / gw;
    for (bool condensed : {true, false}) {
        SCOPED_TRACE(condensed ? "condensed" : "global jumps");
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(
            barrier::model({0, 2.3}, {1, 2.3}, condensed, "", true), "fem.solve('p', 'ns')\n")))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        for (int node = 0; node < 22; ++node) {
            const double y = node % 11;
            const double head = y <= 5 ? q * y / K1 + (y > 2.3 ? J : 0.0) : 10 - q * (10 - y) / K2;
            EXPECT_NEAR(barrier::nodeValue(model, "P", node)(0), gw * (head - y), 1e-9 * gw * 10) << "node " << node;
        }
        for (int node = 22; node < 24; ++node)
            EXPECT_NEAR(barrier::nodeValue(model, "Pd", node)(0), gw * J, 1e-9 * gw * J) << "node " << node;
    }
}

// A fracture material without "Kim" seals its fractures: the load says so
// once; with it, nothing.
TEST(EfemEmbeddedHydro, AFractureWithoutPermeabilityIsNamedAtLoad)
{
    const QString warning = QStringLiteral("Physics 'p': the fracture material 'poroElastic' gives no 'Kim'; its fractures are "
                            "sealed barriers to the flow.");
    for (bool withKim : {true, false}) {
        SCOPED_TRACE(withKim ? "with Kim" : "without Kim");
        QByteArray text = barrier::model({2.3, 0}, {2.3, 1}, true);
        if (!withKim)
            text.replace(" { id = 'Kim', unit = 'm2' },", "").replace("Kim = 2e-17, ", "");
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, ""))) << model.log();
        EXPECT_EQ(QString::fromStdString(model.log()).count(warning), withKim ? 0 : 1) << model.log();
    }
}

TEST(EfemEmbeddedHydro, ASourceFeedsBothRowsOfACutElement)
{
    // "sTm" = s on cell 3 cut at x = 2.25, jumps global: the regular rows get
    // -s int N = -s / 4 each; the jump rows -s int psi, which for equal end
    // jumps sums to -s int (h - phi) = -s (0.25 - 0.5) over the unit square,
    // phi the shape of the x = 2 side.
    QByteArray text = barrier::model({2.25, 0}, {2.25, 1}, false);
    text.replace("{ id = 'gr', unit = 'm/s2' }", "{ id = 'gr', unit = 'm/s2' }, { id = 'sTm', unit = '1/s' }");
    text.replace("gr = 10", "gr = 10, sTm = 2");
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, ""))) << model.log();
    const auto* cut = static_cast<const OvElement*>(static_cast<OvCellMesh*>(model.mesh("e"))->cell(2));
    ASSERT_EQ(cut->numGhostNodes(), 2);
    EfemElementSets sets(6);
    ASSERT_EQ(barrier::physics(model)->fillElementData(cut, sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
        << model.log();
    const arma::vec E = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
    ASSERT_EQ(E.n_elem, 6u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(E(i), -0.5, 1e-12) << i;
    EXPECT_NEAR(E(4) + E(5), 0.5, 1e-12);
}

namespace barrier {

// A "surface pore flow" (positive values extract) on the edges given as
// Lua records {{cell, side}, q}.
QByteArray withSurfaceFlow(QByteArray text, const QByteArray& edges)
{
    text += "BoundaryCondition{ id = 'flow', type = 'surface pore flow', mesh = 'e', properties = {{ id = 'inflow',"
            " unit = 'm3/s/m2' }}, edgeValues = {" + edges + "} }\n";
    text.replace("boundaryConditions = { 'heads' }", "boundaryConditions = { 'heads', 'flow' }");
    return text;
}

}  // namespace barrier

TEST(EfemEmbeddedHydro, AFlowOnACrossedSideReachesTheJumpRows)
{
    // q = 2 extracted through the bottom of cell 3 ([2, 3] x [0, 1]), cut at
    // x = 2.25 with global jumps: the regular bottom rows get -q / 2 each;
    // along the bottom psi = xi left of the cut (the + side) and xi - 1
    // right of it, int psi = 1/32 - 9/32, so the jump of the bottom line
    // node gets +q / 4 and the top one nothing. Raising the right piece alone
    // by delta (p^ = delta on the right nodes, jumps -delta) then takes the
    // flow through the right part of the side, -q 3/4 delta.
    const double q = 2.0;
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(
        barrier::withSurfaceFlow(barrier::model({2.25, 0}, {2.25, 1}, false), "{ {3, 1}, 2 }"), "")))
        << model.log();
    EfemHydraulicEmbeddedFracture* p = barrier::physics(model);
    ASSERT_NE(p, nullptr);
    const OvElement* cut = static_cast<const OvElement*>(static_cast<OvCellMesh*>(model.mesh("e"))->cell(2));
    const OvBoundaryCondition* bc = p->auxiliaryPhysics()->boundaryCondition(OvpHydraulic::SurfacePoreFlow);
    ASSERT_NE(bc, nullptr);
    EfemElementSets sets(6);
    ASSERT_EQ(p->fillElementDataForBc(cut, bc, 0, 0, 0, sets.matrices, sets.vectors), OvpFemPhysics::FemOk)
        << model.log();
    const arma::vec F = sets.vectors.vector(OVP_FEM_FORCE_VECTOR);
    ASSERT_EQ(F.n_elem, 6u);
    const double regular[4] = {-q / 2, -q / 2, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(F(i), regular[i], 1e-12 * q) << i;
    arma::mat M;
    p->elementMappingMtrx(cut, arma::mat{{2, 0}, {3, 0}, {3, 1}, {2, 1}}, M);
    const int bottom = M(0, 0) > 0.5 ? 0 : 1;
    EXPECT_NEAR(F(4 + bottom), q / 4, 1e-12 * q);
    EXPECT_NEAR(F(5 - bottom), 0.0, 1e-12 * q);
    EXPECT_NEAR(F(1) - F(4) - F(5), -q * 0.75, 1e-12 * q);
    // Condensed, the jump rows' share moves onto the regular ones, which
    // still take q times the side's length: a constant pressure has no
    // gradient, so the condensation's columns sum to zero.
    OvModelHarness condensed(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(condensed.loadModel(OvModelHarness::withScript(
        barrier::withSurfaceFlow(barrier::model({2.25, 0}, {2.25, 1}, true), "{ {3, 1}, 2 }"), "")))
        << condensed.log();
    p = barrier::physics(condensed);
    ASSERT_NE(p, nullptr);
    cut = static_cast<const OvElement*>(static_cast<OvCellMesh*>(condensed.mesh("e"))->cell(2));
    EfemElementSets four(4);
    ASSERT_EQ(p->fillElementDataForBc(cut, p->auxiliaryPhysics()->boundaryCondition(OvpHydraulic::SurfacePoreFlow),
                                      0, 0, 0, four.matrices, four.vectors),
              OvpFemPhysics::FemOk)
        << condensed.log();
    const arma::vec Fc = four.vectors.vector(OVP_FEM_FORCE_VECTOR);
    ASSERT_EQ(Fc.n_elem, 4u);
    EXPECT_NEAR(arma::accu(Fc), -q, 1e-12 * q);
    EXPECT_GT(arma::abs(Fc - F.head(4)).max(), 1e-3 * q);
}

TEST(EfemEmbeddedHydro, AFlowThroughALengthwiseBarrier)
{
    // A column split lengthwise by a barrier at y = 0.3 that crosses both
    // ends, fed u = 1e-6 m/s through its left end and drained as much
    // through its right one, 0 kPa at (0, 0): both channels carry u, the
    // pressure falls linearly as u gw / K, and there is no jump anywhere. A
    // jump row that missed its share of the end flows would open a spurious
    // jump. (A pressure held on a crossed end would leave the jump there
    // free: the flows keep the case exact.) The ten cells with global jumps
    // only: condensed jumps are each element's own, so a flow along the
    // barrier meets their mismatch at every side between cut cells. One
    // cell has no such side: condensed, its jumps (written after the step)
    // must count the end flows too.
    using namespace barrier;
    const double u = 1e-6;
    const struct {
        const char* name;
        bool condensed, oneCell;
    } cases[] = {{"ten cells, global jumps", false, false},
                 {"one cell, condensed", true, true},
                 {"one cell, global jumps", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = barrier::model({0, 0.3}, {10, 0.3}, c.condensed);
        const int cells = c.oneCell ? 1 : 10, perRow = cells + 1;
        if (c.oneCell) {
            const int from = text.indexOf("nodeData = {"), to = text.indexOf("} }} }\n", from);
            ASSERT_TRUE(from >= 0 && to > from);
            text.replace(from, to + 7 - from,
                         "nodeData = {{0,0},{1,0},{1,1},{0,1}}, cellData = {{ cellType = 'quad4', "
                         "cellGroup = 'bulk', mat = 1, cellList = {{1,2,3,4}} }} }\n");
        }
        text = withSurfaceFlow(text, "{ {1, 4}, -1e-6 }, { {" + QByteArray::number(cells) + ", 2}, 1e-6 }");
        text.replace("{1, 100}, {12, 100}, {11, 0}, {22, 0}", "{1, 0}");
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(text, "fem.solve('p', 'ns')\n"))) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        auto exact = [&](double x) {
            return x <= 5 ? -u * gw * x / K1 : -u * gw * (5 / K1 + (x - 5) / K2);
        };
        const double pmax = std::abs(exact(cells));
        for (int node = 0; node < 2 * perRow; ++node) {
            // The one cell's nodes go round it.
            const double x = c.oneCell ? (node == 1 || node == 2 ? 1.0 : 0.0) : node % perRow;
            EXPECT_NEAR(barrier::nodeValue(model, "P", node)(0), exact(x), 1e-9 * pmax) << "node " << node;
        }
        for (int node = 2 * perRow; node < 3 * perRow; ++node)
            EXPECT_NEAR(barrier::nodeValue(model, "Pd", node)(0), 0.0, 1e-9 * pmax) << "node " << node;
    }
}

TEST(EfemEmbeddedHydro, TheCondensedJumpsAreKeptInTheStateDump)
{
    // Condensed jumps are derived values at the fracture's nodes, dumped by
    // the physics; global ones are dofs, dumped by the solver with the rest.
    for (bool condensed : {true, false}) {
        SCOPED_TRACE(condensed ? "condensed" : "global jumps");
        OvModelHarness model(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(barrier::model({2.3, 0}, {2.3, 1}, condensed),
                                                               "fem.solve('p', 'ns')\n")))
            << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        EfemHydraulicEmbeddedFracture* p = barrier::physics(model);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->supportsStateDumping());
        OvStateDump dump(model.data());
        dump.setMode(OvDumpMemory);
        dump.setSaveAndRestoreSupport(true);
        ASSERT_TRUE(p->addStateItemsToGroup(&dump, true, -1)) << model.log();
        EXPECT_EQ(dump.numStateItems(), condensed ? 1 : 0);
        if (!condensed)
            continue;
        const OvLogCategory logger(QStringLiteral("test.efem"));
        std::unique_ptr<OvValueAccessor> Pd(model.mesh("e")->nodeValueAccessor("Pd", Unit(), logger));
        const double jump = Pd->value(22)[0], zero = 0.0;
        EXPECT_GT(jump, 40.0);
        ASSERT_TRUE(dump.save()) << model.log();
        Pd->setValue(22, &zero);
        ASSERT_TRUE(dump.load()) << model.log();
        EXPECT_EQ(Pd->value(22)[0], jump);
    }
}

TEST(EfemEmbeddedHydro, EnrichedOperatorsOfACutElement)
{
    // Cell 3 ([2, 3] x [0, 1]) cut at x = 2.25, line nodes (2.25, -0) and
    // (2.25, 1) in some order: M takes the end jumps to each node's
    // projection, row (1 - s, s) with s its height along the line, and the
    // gradient of the enrichment is -grad phi w for equal end jumps, phi
    // the shape of the nodes on the + side (x = 2, the left).
    OvModelHarness model(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(
        barrier::model({2.25, 0}, {2.25, 1}, true), "")))
        << model.log();
    EfemHydraulicEmbeddedFracture* p = barrier::physics(model);
    ASSERT_NE(p, nullptr);
    const auto* cut = static_cast<const OvElement*>(static_cast<OvCellMesh*>(model.mesh("e"))->cell(2));
    const arma::mat X{{2, 0}, {3, 0}, {3, 1}, {2, 1}};
    arma::mat M;
    p->elementMappingMtrx(cut, X, M);
    ASSERT_EQ(M.n_rows, 4u);
    ASSERT_EQ(M.n_cols, 2u);
    // The line's first node is at the bottom or the top.
    const bool up = M(0, 0) > 0.5;
    const arma::vec height{0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const double s = up ? height(i) : 1 - height(i);
        EXPECT_NEAR(M(i, 0), 1 - s, 1e-12) << i;
        EXPECT_NEAR(M(i, 1), s, 1e-12) << i;
    }
    // At the centre B of the unit square: d/dx (-1, 1, 1, -1) / 2, d/dy (-1, -1, 1, 1) / 2.
    const arma::mat B = arma::mat{{-1, 1, 1, -1}, {-1, -1, 1, 1}} / 2.0;
    arma::mat G;
    for (double xc : {2.1, 2.9}) {
        p->fillGrMtrx(cut, arma::vec{xc, 0.5}, X, M, B, G);
        ASSERT_EQ(G.n_cols, 2u);
        // -grad phi, phi = N1 + N4 (the x = 2 side): (1, 0), whichever side x is on.
        const arma::vec g = G * arma::vec{1, 1};
        EXPECT_NEAR(g(0), 1.0, 1e-12) << xc;
        EXPECT_NEAR(g(1), 0.0, 1e-12) << xc;
    }
    // The line's transverse conductance Kim / (Ufw Gap) = 2e-8 over its unit length: the bar mass.
    arma::mat Kf;
    ASSERT_TRUE(p->fillFractureElementData(cut, Kf));
    const arma::mat mass = arma::mat{{2, 1}, {1, 2}} / 6.0 * (1.0 / barrier::Rf);
    EXPECT_LT(arma::abs(Kf - mass).max(), 1e-12 * mass.max());
}

TEST(EfemEmbeddedHydro, BadDefinitionsAreRefused)
{
    // Global jumps need their variable on the ghost nodes.
    OvModelHarness ghosts(ORVA_PLUGIN_DIR);
    QByteArray text = barrier::model({2.3, 0}, {2.3, 1}, false);
    text.replace(", affectedNodes = 'both'", "");
    EXPECT_FALSE(ghosts.loadModel(OvModelHarness::withScript(text, "")));
    EXPECT_TRUE(ghosts.logged("Efem: Physics 'p': without 'staticCondensation' the state variable 'Pd' needs "
                              "affectedNodes = 'both'."))
        << ghosts.log();
    // A barrier bent at the node (3, 1) of the two quads it cuts: no uncut
    // cell puts that node on one side of either piece.
    OvModelHarness bent(ORVA_PLUGIN_DIR);
    text = barrier::model({2.3, 0}, {2.3, 1}, true);
    const int from = text.indexOf("polyline = {"), to = text.indexOf("}} }} }", from);
    text.replace(from, to + 2 - from, "polyline = {{2, -1}, {3, 1}, {4, -1}}");
    EXPECT_FALSE(bent.loadModel(OvModelHarness::withScript(text, "")));
    EXPECT_TRUE(bent.logged("Efem: Fracture piece 1 of element 3 runs through node 15, which the uncut cells around "
                            "it do not put on one side of it: the fracture can not part it."))
        << bent.log();
    // A fracture of no viscosity has no transverse resistance to give.
    OvModelHarness viscosity(ORVA_PLUGIN_DIR);
    text = barrier::model({2.3, 0}, {2.3, 1}, true);
    text.replace("Ufw = 1e-6", "Ufw = 0");
    ASSERT_TRUE(viscosity.loadModel(OvModelHarness::withScript(text, "fem.solve('p', 'ns')\n"))) << viscosity.log();
    EXPECT_FALSE(viscosity.run());
    EXPECT_TRUE(viscosity.logged("Efem: Invalid fracture segment or transverse conductance in element 3."))
        << viscosity.log();
}

}  // namespace
