// The two-phase kernel on a table of cases: the 2D column and the 3D block,
// uncut, cut along a plane of the mesh's axes, cut obliquely and by two
// cracks; both retention laws; entry pressures of 5, 50 and 1000 kPa;
// drained, imbibed and closed; rock of 1 MPa, 100 MPa and 1 GPa; from
// saturation and from an unsaturated start; steps of 1e-6 s to 1e6 s. Every
// step of a row converges, its tries within the row's bound of iterations
// (the solver's iterationsMax), the solver cutting a try that does not
// converge and growing the next ones again, at most the row's bound of
// cuts over its steps: the same bounds under every BLAS kernel. A closed
// block keeps its non-wetting volume, computed from the nodes' pc through
// the law, to 1e-10 of its pore volume at the end of every step, every
// node-side and crack corner at or above the entry pressure.

#include "tests/EfemCoupledModels.h"
#include "tests/EfemModelFixture.h"
#include "tests/EfemTwoPhaseBlock.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace efem_matrix {

using namespace efem_balance;

enum class Shape { Column, Block };
enum class Cut { None, Plane, Oblique, Two };
enum class Flow { Drained, Imbibed, Closed };

struct Row {
    const char* id;
    Shape shape;
    Cut cut;
    bool vg;
    double entry;  // Pbb (kPa)
    Flow flow;
    double E;  // the rock's Young's modulus (kPa)
    bool saturated;  // the first step from saturation
    const char* steps;
    int bound;  // iterations per try
    unsigned cuts;  // cuts of tries over the steps
    int cells = 0;  // the column's
    const char* tolerance = "1e-8";  // open rows: the tutorials' tolerance
    double Kim = 1e-12, Ufnw = 2e-5;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.id; }

// The pc of a row's start and of its held side: drained from saturation or
// from 1.5 entry to 3 entry, imbibed from 3 entry to half the entry; a
// closed block's top nodes at 4.5 entry above the rest at half the entry
// (van Genuchten: 0) or, unsaturated, at 1.5 entry with the crack at 3.
double startPc(const Row& r)
{
    if (r.flow == Flow::Imbibed)
        return 3.0 * r.entry;
    if (r.saturated)
        return r.flow == Flow::Closed && !r.vg ? 0.5 * r.entry : 0.0;
    return 1.5 * r.entry;
}

double heldPc(const Row& r) { return r.flow == Flow::Imbibed ? 0.5 * r.entry : 3.0 * r.entry; }

const char* law(const Row& r) { return r.vg ? "vanGenuchtenMualem" : "BrooksAndCorey"; }

int numSteps(const Row& r) { return int(QByteArray(r.steps).count(',')) + 1; }

// The block's cracks: x = 1.5; x + y = 3.3 (rectangles and trapezoids,
// which the volume's crack part takes); x = 0.5 and x = 2.5, each cell cut
// by one of them.
struct BlockCuts {
    std::unique_ptr<Cuts> cuts;
    explicit BlockCuts(Cut cut)
    {
        if (cut == Cut::Plane)
            cuts.reset(new Cuts(Plane{"x = 1.5", {1, 0, 0}, 1.5}));
        else if (cut == Cut::Oblique)
            cuts.reset(new Cuts(Plane{"x + y = 3.3", {1, 1, 0}, 3.3}));
        else if (cut == Cut::Two) {
            cuts.reset(new Cuts(Plane{"x = 0.5", {1, 0, 0}, 0.5}));
            const Cuts second(Plane{"x = 2.5", {1, 0, 0}, 2.5}, {}, 2, int(cuts->points.count('{')) + 1);
            cuts->points += second.points;
            cuts->records += second.records;
            cuts->numCut += second.numCut;
            for (size_t n = 0; n < second.cutNode.size(); ++n)
                cuts->cutNode[n] = cuts->cutNode[n] || second.cutNode[n];
        }
    }
};

QByteArray blockText(const Row& r, const BlockCuts& b, const Rock& rock)
{
    QByteArray text;
    if (r.flow == Flow::Closed) {
        // Rigid, no flow across any side, P held at one corner.
        text = blockModel(b.cuts.get(), rock, rock, "{1, 0}");
    } else {
        // The base held, P = 0 and pc held on the 16 top nodes.
        QByteArray held;
        for (int n = 48; n < 64; ++n)
            held += "{" + QByteArray::number(n + 1) + ", 0, " + number(heldPc(r)) + "},";
        text = blockModel(b.cuts.get(), rock, rock, held, 0.0, "{ id = 'P' }, { id = 'Pa2' }");
    }
    if (b.cuts && r.cut == Cut::Two)
        text.replace("naturalFractures = {{{0,0,0},{1,1,1}, 'NaturalFrac', 'Open'}}",
                     "naturalFractures = {{{0,0,0},{1,1,1}, 'NaturalFrac', 'Open'}, "
                     "{{2,0,0},{2,1,1}, 'NaturalFrac', 'Open'}}");
    text.replace("E = 1000,", "E = " + number(r.E) + ",");
    return text;
}

// A column of square quad4 cells along x, 1.5 m long and one cell high:
// its rock held across (uy) and at the far end (ux), P = 0 and pc held at
// x = 0 (counter-current); cut across at 0.37 of its length, obliquely
// there over three cells, or across at 0.3 and 0.6 of it.
QByteArray columnText(const Row& r)
{
    const int cells = r.cells;
    const double L = 1.5, dx = L / cells;
    QByteArray nodes, list, supports;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i <= cells; ++i)
            nodes += (nodes.isEmpty() ? "{" : ",{") + number(i * dx) + "," + number(row * dx) + "}";
    for (int i = 0; i < cells; ++i)
        list += (list.isEmpty() ? "{" : ",{") + QByteArray::number(i + 1) + "," + QByteArray::number(i + 2) + "," +
                QByteArray::number(cells + i + 3) + "," + QByteArray::number(cells + i + 2) + "}";
    for (int k = 1; k <= 2 * (cells + 1); ++k) {
        const bool end = k == cells + 1 || k == 2 * (cells + 1);
        supports += (supports.isEmpty() ? "{" : ", {") + QByteArray::number(k) + (end ? ", 0, 0}" : ", 1e20, 0}");
    }
    const QByteArray pb = number(heldPc(r));
    const QByteArray bcs =
        "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', "
        "unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }}, nodeValues = {" + supports +
        "} }\n"
        "BoundaryCondition{ id = 'f', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P', unit = "
        "'kPa' }, { id = 'Pa2', unit = 'kPa' }}, nodeValues = {{1, 0, " + pb + "}, {" +
        QByteArray::number(cells + 2) + ", 0, " + pb + "}} }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    // Each crack through the middle of a cell, from side to side.
    const auto across = [&](double at, int over) {
        const double x = (std::floor(at * cells) + 0.5) * dx, d = 0.5 * over * dx;
        return "{ {" + number(x - d) + ", 0}, {" + number(x + d) + ", " + number(dx) + "}, 'NaturalFrac', 'Open' }";
    };
    QByteArray cracks;
    if (r.cut == Cut::Plane)
        cracks = across(0.37, 0);
    else if (r.cut == Cut::Oblique)
        cracks = across(0.37, 3);
    else if (r.cut == Cut::Two)
        cracks = across(0.3, 0) + ", " + across(0.6, 0);
    QByteArray text = coupledModel(nodes, list, "quad4",
                                   (cracks.isEmpty() ? QByteArray() : ", naturalFractures = {" + cracks + "}") +
                                       ", gaussAttributes = {{ id = 'Sw' }}",
                                   bcs, ", gaussAttributes = { Sw = 'Sw' }");
    text.replace("E = 1000,", "E = " + number(r.E) + ",");
    text.replace("Pbb = 10", "Pbb = " + number(r.entry));
    text.replace("Kim = 1e-12", "Kim = " + number(r.Kim));
    text.replace("Ufnw = 2e-5", "Ufnw = " + number(r.Ufnw));
    text.replace("Lkt = 0, Lkb = 0", "Lkt = 1e-6, Lkb = 1e-6");
    return text;
}

// The script of a drained or imbibed row: the start's pc at every node and
// ghost node (their count printed), then the steps, which the solver may
// cut (cutOptions); after each, "range k:" with the least and the largest
// Sw of every point; at the end "tries t cuts c".
QByteArray openScript(const Row& r)
{
    return "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = " + QByteArray(r.tolerance) +
           ", iterationsMax = " + QByteArray::number(r.bound) + cutOptions(r.cuts, r.steps) +
           " }, { noPostProcessing = true, multiPhasic = true, "
           "saturationRelativePermeabilityModel = '" + law(r) + "' })\n"
           "local start, steps = " + number(startPc(r)) + ", {" + r.steps + "}\n" + advanceLua(r.cuts) + R"(
local mesh = modelData:mesh('e')
local pc, pcf = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pfnw')
for i = 1, mesh:numNodes() do pc:setValue(i, start) end
for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do pcf:setValue(i, start) end
local plain, enriched = mesh:gaussAttributeAccessor('Sw'), mesh:enrichedGaussAttributeAccessor('Sw')
print(string.format('ghost nodes %d', mesh:numGhostNodes()))
for k, dt in ipairs(steps) do
  advance(s, dt)
  local low, high = 2, -1
  for c = 1, mesh:numCells() do
    local cell = mesh:cell(c)
    local Sw = cell:enriched() and enriched or plain
    for ip = 1, Sw:numPoints(cell) do
      low, high = math.min(low, Sw:value(cell, ip)), math.max(high, Sw:value(cell, ip))
    end
  end
  print(string.format('range %d: %.17g %.17g', k, low, high))
end
print(string.format('tries %d cuts %d', tries, cuts))
print('script done')
)";
}

// The numbers after "range k:" for every k.
std::vector<std::pair<double, double>> ranges(const std::string& log)
{
    std::vector<std::pair<double, double>> out;
    for (const QString& line : QString::fromStdString(log).split('\n')) {
        const int at = line.indexOf(QStringLiteral("range "));
        if (at < 0)
            continue;
        const QStringList w = line.mid(line.indexOf(':', at) + 1).split(' ', Qt::SkipEmptyParts);
        if (w.size() == 2)
            out.push_back({w[0].toDouble(), w[1].toDouble()});
    }
    return out;
}

class EfemTwoPhaseMatrix : public EfemMeshModel, public ::testing::WithParamInterface<Row>
{
};

TEST_P(EfemTwoPhaseMatrix, EveryStepConvergesWithinItsBound)
{
    const Row& r = GetParam();
    const Rock rock{r.entry, 0.2, 0.2, r.Kim};
    const BlockCuts cuts(r.cut);
    QByteArray text, script;
    if (r.shape == Shape::Column) {
        text = columnText(r);
        script = openScript(r);
    } else {
        text = blockText(r, cuts, rock);
        if (r.flow == Flow::Closed) {
            const double top = 4.5 * r.entry;
            const double crack = r.saturated ? startPc(r) : 3.0 * r.entry;
            script = blockScript(law(r), "implicit", top, startPc(r), r.steps, crack, r.cuts);
            const QByteArray bound = "iterationsMax = " + QByteArray::number(r.bound);
            ASSERT_TRUE(script.replace("iterationsMax = 40", bound).contains(bound));
        } else
            script = openScript(r);
    }
    OvModelHarness run(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(run.loadModel(OvModelHarness::withScript(text, script))) << run.log();
    ASSERT_TRUE(run.run()) << run.log();
    ASSERT_TRUE(run.logged("script done")) << run.log();
    const QRegularExpressionMatch tries =
        QRegularExpression("tries (\\d+) cuts (\\d+)").match(QString::fromStdString(run.log()));
    ASSERT_TRUE(tries.hasMatch()) << run.log();
    RecordProperty("tries", tries.captured(1).toStdString());
    RecordProperty("cuts", tries.captured(2).toStdString());
    if (r.flow == Flow::Closed) {
        const auto v = printedValues(run.log());
        ASSERT_EQ(v.size(), size_t(numSteps(r) + 1));
        double pores = 0.0;
        const double start = stored(run, v[0], rock, rock, r.vg, pores);
        ASSERT_GE(start, 0.0);
        // Below the entry a side stores nothing the law shows: what a step
        // pushes there is phase made or lost.
        const double floor = r.vg ? 0.0 : r.entry;
        for (size_t k = 1; k < v.size(); ++k) {
            double lowest = 0.0;
            const double now = stored(run, v[k], rock, rock, r.vg, pores, &lowest);
            EXPECT_LE(std::abs(now - start), 1e-10 * pores) << "step " << k << ": " << now << " against " << start;
            EXPECT_GE(lowest, floor - 1e-9 * r.entry) << "step " << k;
        }
        // The phase has moved: the top nodes have lost some.
        EXPECT_LT(v.back()[size_t(2 * 60)], 4.5 * r.entry * (1.0 - 1e-6));
        return;
    }
    // A cut row is cut: the pre-processing has given it ghost nodes.
    EXPECT_EQ(run.logged("ghost nodes 0"), r.cut == Cut::None) << run.log();
    const auto range = ranges(run.log());
    ASSERT_EQ(range.size(), size_t(numSteps(r))) << run.log();
    for (const auto& [low, high] : range) {
        EXPECT_GE(low, 0.2 - 1e-12);
        EXPECT_LE(high, 1.0 + 1e-12);
    }
    // Drained, the phase enters (the entry is below the held pc); imbibed,
    // the water does: the wettest point is wetter than the start.
    if (r.flow == Flow::Drained) {
        EXPECT_LT(range.back().first, 1.0 - 1e-6);
    } else {
        const double Se0 = r.vg ? std::pow(1.0 + std::pow(3.0, 1.0 / 0.435), -0.565) : 1.0 / 27.0;
        EXPECT_GT(range.back().second, 0.2 + 0.8 * Se0 + 1e-6);
    }
}

// Every row shape is here, and every value of every axis.
const Row kRows[] = {
    // id, shape, cut, vg, entry, flow, E, saturated, steps, bound, cuts, cells
    {"BlockPlaneClosedBC5FromSaturation", Shape::Block, Cut::Plane, false, 5, Flow::Closed, 1e3, true,
     "1e-6, 1, 100, 1e4, 1e6", 25, 2},
    {"BlockObliqueClosedVG50Unsaturated", Shape::Block, Cut::Oblique, true, 50, Flow::Closed, 1e5, false,
     "1e-6, 100, 1e4, 1e6", 25, 3},
    {"BlockTwoCracksClosedBC1000FromSaturation", Shape::Block, Cut::Two, false, 1000, Flow::Closed, 1e6, true,
     "1e-6, 1, 100, 1e4, 1e6", 25, 3},
    {"BlockUncutClosedVG5Unsaturated", Shape::Block, Cut::None, true, 5, Flow::Closed, 1e3, false,
     "1e-6, 1e2, 1e4, 1e6", 25, 3},
    {"BlockUncutDrainedVG5Rock1MPa", Shape::Block, Cut::None, true, 5, Flow::Drained, 1e3, true,
     "100, 1e3, 1e4, 1e5, 1e6", 20, 2},
    {"BlockPlaneDrainedBC50Rock100MPa", Shape::Block, Cut::Plane, false, 50, Flow::Drained, 1e5, true,
     "100, 1e3, 1e4, 1e5", 20, 3},
    {"BlockPlaneImbibedBC5Rock1MPa", Shape::Block, Cut::Plane, false, 5, Flow::Imbibed, 1e3, false,
     "100, 1e3, 1e4, 1e5", 20, 10},
    {"BlockObliqueDrainedVG1000Rock1GPa", Shape::Block, Cut::Oblique, true, 1000, Flow::Drained, 1e6, true,
     "1, 100, 1e4, 1e6", 20, 5},
    {"BlockTwoCracksDrainedVG50Rock1MPaUnsaturated", Shape::Block, Cut::Two, true, 50, Flow::Drained, 1e3, false,
     "100, 1e3, 1e4", 20, 15},
    // The stiff column: gas mobility x dt / dx^2 about 4 in its first step.
    {"ColumnUncutDrainedVG5Stiff75", Shape::Column, Cut::None, true, 5, Flow::Drained, 1e3, true, "8, 8, 8, 8", 30, 4,
     75, "1e-12", 1e-10, 5e-7},
    {"ColumnPlaneDrainedBC50Rock100MPa100", Shape::Column, Cut::Plane, false, 50, Flow::Drained, 1e5, true,
     "10, 100, 1e3, 1e4", 20, 3, 100},
    {"ColumnObliqueImbibedVG1000Rock1GPa150", Shape::Column, Cut::Oblique, true, 1000, Flow::Imbibed, 1e6, false,
     "100, 1e3, 1e4, 1e5", 20, 2, 150},
    {"ColumnTwoCracksDrainedBC5Rock1MPa200", Shape::Column, Cut::Two, false, 5, Flow::Drained, 1e3, true,
     "1e-6, 1, 100, 1e4", 20, 3, 200},
    {"ColumnUncutImbibedBC50Rock1GPa400", Shape::Column, Cut::None, false, 50, Flow::Imbibed, 1e6, false,
     "1e2, 1e4, 1e6", 20, 11, 400},
};

#ifdef EFEM_MATRIX_LONG
// Longer runs of the same shapes: finer columns, more and longer steps.
const Row kLongRows[] = {
    {"ColumnUncutDrainedVG5Stiff300", Shape::Column, Cut::None, true, 5, Flow::Drained, 1e3, true,
     "8, 8, 8, 8, 8, 8, 8, 8, 80, 800", 30, 11, 300, "1e-12", 1e-10, 5e-7},
    {"ColumnTwoCracksImbibedVG50Rock100MPa400", Shape::Column, Cut::Two, true, 50, Flow::Imbibed, 1e5, false,
     "1e-6, 1, 100, 1e3, 1e4, 1e5, 1e6", 20, 20, 400},
    // Eight of its 125 converged tries, of 100 s to 1e4 s, take 22 to 39
    // iterations; within 20 it needs 29 cuts.
    {"ColumnObliqueDrainedBC1000Rock1GPa400", Shape::Column, Cut::Oblique, false, 1000, Flow::Drained, 1e6, true,
     "1, 10, 100, 1e3, 1e4, 1e5, 1e6", 40, 20, 400},
    {"BlockPlaneClosedVG1000FromSaturation", Shape::Block, Cut::Plane, true, 1000, Flow::Closed, 1e6, true,
     "1e-6, 1, 100, 1e4, 1e6, 1e6, 1e6, 1e6", 25, 3},
    {"BlockTwoCracksImbibedBC1000Rock1GPa", Shape::Block, Cut::Two, false, 1000, Flow::Imbibed, 1e6, false,
     "1, 10, 100, 1e3, 1e4, 1e5, 1e6", 20, 5},
    {"BlockObliqueImbibedVG5Rock1MPa", Shape::Block, Cut::Oblique, true, 5, Flow::Imbibed, 1e3, false,
     "1e-6, 1, 100, 1e3, 1e4, 1e5, 1e6", 20, 2},
};
const auto& kTable = kLongRows;
#else
const auto& kTable = kRows;
#endif

INSTANTIATE_TEST_SUITE_P(Rows, EfemTwoPhaseMatrix, ::testing::ValuesIn(kTable),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.id); });

}  // namespace efem_matrix
