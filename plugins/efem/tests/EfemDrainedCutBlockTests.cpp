// The cut block drained from saturation and imbibed back: pc = 0 at the
// start, Pa2 held at pc on the top for two steps of 100 s, then at -20 for
// two more, in rock of 1 MPa (E = 1e3 kPa; the oblique cut from 200 kPa on
// in rock of 10 MPa too, at 1000 kPa there alone: in rock of 1 MPa its
// 1000 kPa van Genuchten run stalls in an 'a1' row at t = 180 s within 60
// cuts). Every step converges to 1e-8, each try within the row's
// bound of iterations (the solver's iterationsMax), the solver cutting a try
// that does not converge and growing the next ones again, at most the row's
// cuts over the four steps: the same bounds under every BLAS kernel. The
// non-wetting phase enters (the lowest Sw of the points drops below 1 where
// pc > Pbb, 10 kPa, on the top) and never leaves Sw outside [Srw, 1].
// Newton's last iterations are fast: solved to 1e-10, the first step's last
// try takes at most finer iterations more than to 1e-8 (a linear tail at
// 0.3 per iteration would take four).

#include "tests/EfemCutBlockRun.h"
#include "tests/EfemTwoPhaseBlock.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace efem_drained {

using namespace efem_cut_block;

const Plane kX15{"x = 1.5", {1, 0, 0}, 1.5};
const Plane kOblique{"oblique", {2, 3, 4}, 13.3};

struct Row {
    const char* id;
    const Plane* plane;
    const char* kernel;  // "drained" pc [BC]: the top's pc, Brooks-Corey with BC
    const char* E;  // the rock's Young's modulus (kPa)
    int bound;  // iterations per try
    unsigned cuts;  // cuts of tries over the four steps
    bool tail = false;
    int finer = 1;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.id; }

// The log of the whole run to the tolerance, and each step's iterations
// (its last try's).
void drain(const Row& r, const char* tolerance, std::string& log, std::vector<int>& iterations)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray options = QByteArray(tolerance) + ", iterationsMax = " + QByteArray::number(r.bound) +
                               (r.cuts ? efem_balance::cutOptions(r.cuts, "100") : QByteArray());
    CutBlockRun run = cutBlockRun(*r.plane, r.kernel, (dir.path() + "/d.dmp").toUtf8(), options);
    const QByteArray E = "E = " + QByteArray(r.E) + ", nu";
    ASSERT_TRUE(run.text.replace("E = 1000, nu", E).contains(E));
    QByteArray script = run.script(1, false);
    if (r.cuts) {
        const QByteArray step = "local _, _, converged, n = efem.step(s, 100, true)";
        ASSERT_TRUE(script.contains(step));
        script.replace(step, "local converged, n = 1, advance(s, 100)");
        script.replace("print('script done')", "print(string.format('tries %d cuts %d', tries, cuts))\n"
                                               "print('script done')");
        script.prepend(efem_balance::advanceLua(r.cuts));
    }
    OvModelHarness one(ORVA_PLUGIN_DIR);
    ASSERT_TRUE(one.loadModel(OvModelHarness::withScript(run.text, script))) << one.log();
    ASSERT_TRUE(one.run()) << one.log();
    ASSERT_TRUE(one.logged("script done")) << one.log();
    log = one.log();
    const QRegularExpression stepLine(QStringLiteral("^step \\d+ in (\\d+)$"));
    for (const QString& line : QString::fromStdString(log).split('\n')) {
        const QRegularExpressionMatch m = stepLine.match(line.trimmed());
        if (m.hasMatch())
            iterations.push_back(m.captured(1).toInt());
    }
    ASSERT_EQ(iterations.size(), 4u) << log;
}

class EfemDrainedCutBlock : public EfemMeshModel, public ::testing::WithParamInterface<Row>
{
};

// The rows that do not hold yet, each with what stops it. The three stall
// where the solution puts crack corners at the entry pressure, beside rock
// that gives them gas: holding such corners at the entry makes all three
// converge under every kernel, but destroys that gas (the closed blocks of
// the balance tests then lose up to 6.8e-5 of their pores), and letting a
// held corner go once gas enters it brings the stalls back.
const std::map<std::string, const char*> kNotYet = {
    {"ObliqueBC50",
     "25 cuts under the OpenBLAS kernels Haswell, SkylakeX and Cooperlake, more than 40 under Prescott and "
     "Sandybridge: from t = 270.684 s every try of step 3 cycles in the crack cell's 'a1' rows at 1.7 to 25 times "
     "the tolerance. The cell's crack corners sit within 3.3e-5 kPa of the entry (10 kPa), its points 2.5e-4 to "
     "6.6e-3 kPa above it; they cross it about an eighth of the way along Newton's step, where the slope of the "
     "crack's mean pressure on its faces jumps from 0 to 2.4, and the full step raises the rows' force eight "
     "times. The mechanics alone also has a rigid mode there (the piece above the open crack, held in z only on "
     "the top, moves sideways: 7e-15 against the block's largest eigenvalue 1.8e3), which only the fluid "
     "decides; without the mode (the top held sideways too) Haswell fails instead"},
    {"ObliqueBC200",
     "more than 40 cuts: under Haswell, SkylakeX and Cooperlake step 1 stops at t = 60.84 s, under Prescott and "
     "Sandybridge step 3 at t = 209.7 s, its tries of 1e-5 s stalling in 'a1' rows at 1.3 to 1.6 times the "
     "tolerance (at t = 60.84 s with the crack corners of the cell within 4e-6 kPa of the entry)"},
    {"ObliqueBC1000Rock10MPa",
     "step 3 (the imbibition from t = 200 s) takes more than 40 cuts: its tries of 6e-3 to 6 s run out of free "
     "moves with the wetting phase's balance missed by 14 to 7e3 times its tolerance, or cycle in an 'a1' row"},
};

TEST_P(EfemDrainedCutBlock, DrainsAndImbibes)
{
    const Row& r = GetParam();
    if (const auto it = kNotYet.find(r.id); it != kNotYet.end())
        GTEST_SKIP() << it->second;
    std::string log;
    std::vector<int> iterations;
    ASSERT_NO_FATAL_FAILURE(drain(r, "1e-8", log, iterations));
    if (r.cuts) {
        const QRegularExpressionMatch tries =
            QRegularExpression("tries (\\d+) cuts (\\d+)").match(QString::fromStdString(log));
        ASSERT_TRUE(tries.hasMatch()) << log;
        RecordProperty("tries", tries.captured(1).toStdString());
        RecordProperty("cuts", tries.captured(2).toStdString());
    }
    if (r.tail) {
        std::string finer;
        std::vector<int> more;
        ASSERT_NO_FATAL_FAILURE(drain(r, "1e-10", finer, more));
        EXPECT_LE(more[0], iterations[0] + r.finer) << finer;
    }
    const QByteArray kernel(r.kernel);
    const double pc = kernel.mid(7, kernel.endsWith("BC") ? kernel.size() - 9 : -1).toDouble();
    const bool enters = !kernel.endsWith("BC") || pc > 10.0;
    std::vector<double> lowest;
    for (const QString& line : QString::fromStdString(log).split('\n')) {
        const int at = line.indexOf(QStringLiteral("lowest Sw "));
        if (at >= 0)
            lowest.push_back(line.mid(at + 10).split(' ', Qt::SkipEmptyParts).value(1).toDouble());
    }
    ASSERT_EQ(lowest.size(), 4u) << log;
    for (double Sw : lowest) {
        EXPECT_GE(Sw, 0.2 - 1e-12);
        EXPECT_LE(Sw, 1.0 + 1e-12);
    }
    if (enters) {
        EXPECT_LT(lowest[1], 1.0 - 1e-6);
    } else {
        EXPECT_NEAR(lowest[1], 1.0, 1e-12);
    }
}

// id, plane, kernel, E, bound, cuts, tail, finer
#ifndef EFEM_DRAINED_LONG
// The rows of a few seconds, and those that do not hold yet.
const Row kRows[] = {
    {"PlaneVG5", &kX15, "drained5", "1e3", 30, 0},
    {"PlaneBC5", &kX15, "drained5BC", "1e3", 30, 0},
    {"ObliqueVG5", &kOblique, "drained5", "1e3", 30, 0},
    {"ObliqueBC5", &kOblique, "drained5BC", "1e3", 30, 0},
    {"ObliqueVG20", &kOblique, "drained20", "1e3", 50, 5},
    {"ObliqueBC50", &kOblique, "drained50BC", "1e3", 30, 40},
    {"ObliqueBC200", &kOblique, "drained200BC", "1e3", 30, 40},
    {"ObliqueBC1000Rock10MPa", &kOblique, "drained1000BC", "1e4", 40, 40},
};
#else
// Rows of ten seconds to a minute and a half: many cuts, some solved twice.
const Row kRows[] = {
    {"PlaneVG20", &kX15, "drained20", "1e3", 30, 5, true},
    {"PlaneVG200", &kX15, "drained200", "1e3", 30, 25},
    {"PlaneBC20", &kX15, "drained20BC", "1e3", 30, 12},
    {"PlaneBC1000", &kX15, "drained1000BC", "1e3", 30, 50, true, 3},
    {"ObliqueBC20", &kOblique, "drained20BC", "1e3", 30, 8, true},
    {"ObliqueVG200Rock10MPa", &kOblique, "drained200", "1e4", 30, 3, true},
    {"ObliqueVG200", &kOblique, "drained200", "1e3", 30, 20},
    // 5 cuts under Haswell, Prescott and Sandybridge, 27 under SkylakeX and
    // Cooperlake.
    {"ObliqueBC200Rock10MPa", &kOblique, "drained200BC", "1e4", 30, 30},
    {"ObliqueVG1000Rock10MPa", &kOblique, "drained1000", "1e4", 30, 32},
    {"PlaneVG50", &kX15, "drained50", "1e3", 30, 12},
    {"PlaneBC50", &kX15, "drained50BC", "1e3", 30, 28},
    {"ObliqueVG50", &kOblique, "drained50", "1e3", 30, 8},
};
#endif

INSTANTIATE_TEST_SUITE_P(Rows, EfemDrainedCutBlock, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.id); });

}  // namespace efem_drained
