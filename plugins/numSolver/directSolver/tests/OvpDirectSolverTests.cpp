// The solver: accuracy on difference systems with closed-form solutions in
// every matrix mode, failures, definitions and reports, matrix creation and
// the dispatch on matrix kinds.

#include "OvpArmadilloMatrix.h"
#include "OvpDenseMatrix.h"
#include "OvpDirectSolver.h"
#include "PoissonSystems.h"

#include "OvLogTestFixture.h"

#include "model/OvSimulationData.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"
#include "thread/OvThreadManager.h"

#include <qtaux/QtHardwareInfo.h>

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

const OvLogCategory& solverLogger()
{
    static const OvLogCategory logger("plugin.DirectSolver");
    return logger;
}

struct Field {
    const char* name;
    QVariant value;
};

std::unique_ptr<OvpDirectSolver> makeSolver(const std::vector<Field>& fields, OvSimulationData* sim = nullptr)
{
    auto solver = std::make_unique<OvpDirectSolver>(sim, "s", "", solverLogger());
    AutoLuaEnv env;
    LuaTable table(&env);
    for (const Field& f : fields)
        table.setField(f.name, f.value);
    EXPECT_TRUE(solver->loadPrivateData(table));
    return solver;
}

// The five kinds of matrix: dense, and sparse in each layout mode.
struct Mode {
    const char* name;
    std::vector<Field> fields;
};

const std::vector<Mode>& modes()
{
    static const std::vector<Mode> all{
        {"dense", {{"sparse", false}}},
        {"tripletList", {{"matrixBuildMode", "tripletList"}}},
        {"hashLayout", {{"matrixBuildMode", "hashLayout"}}},
        {"vectorLayout", {{"matrixBuildMode", "vectorLayout"}}},
        {"armadilloMatrix", {}},
    };
    return all;
}

using Matrix = std::unique_ptr<OvSolverMatrix>;

}  // namespace

class DirectSolver : public OvLogTest
{
};

TEST_F(DirectSolver, PoissonSystemsAreSolvedExactlyInEveryMode)
{
    const int sizes[][2] = {{1, 52}, {2, 22}, {3, 12}};  // 50, 20 x 20, 10 x 10 x 10 unknowns
    for (const Mode& mode : modes()) {
        auto solver = makeSolver(mode.fields);
        for (const auto& size : sizes) {
            const PoissonGrid g(size[0], size[1]);
            for (bool symmetric : {false, true}) {
                SCOPED_TRACE(::testing::Message() << mode.name << ", " << g.dim << "-D, symmetric " << symmetric);
                // u = 0 on the boundary, which is left out of the system.
                std::vector<int> interior;
                const std::vector<PoissonEntry> entries = interiorEntries(g, interior);
                const int n = int(interior.size());
                Matrix A(solver->newMatrix(n, n, nullptr, -1));
                ASSERT_NE(A, nullptr);
                fillSolverMatrix(*A, entries);
                A->setSymmetric(symmetric);
                arma::vec rhs(n), exact(n), x;
                for (int i = 0; i < n; ++i) {
                    rhs[i] = g.f(interior[size_t(i)]);
                    exact[i] = g.u(interior[size_t(i)]);
                }
                ASSERT_TRUE(solver->solve(A.get(), rhs, x)) << lines.join('\n').toStdString();
                EXPECT_LT(maxRelativeError(x, exact), 1e-12);

                // Every node, with u + 1 + x prescribed on the boundary
                // through columnMulAdd and clearLineAndColumnSet.
                Matrix K(solver->newMatrix(g.n, g.n, nullptr, -1));
                fillSolverMatrix(*K, g.entries);
                arma::vec b(size_t(g.n)), shifted(size_t(g.n));
                QList<int> fixed;
                for (int node = 0; node < g.n; ++node) {
                    b[node] = g.f(node);
                    shifted[node] = g.u(node) + 1.0 + g.x(node, 0);
                    if (g.boundary(node))
                        fixed.append(node);
                }
                std::unique_ptr<bool[]> skipRows(new bool[size_t(g.n)]);
                for (int node = 0; node < g.n; ++node)
                    skipRows[size_t(node)] = g.boundary(node);
                for (int k : fixed)
                    K->columnMulAdd(k, b, -shifted[k], skipRows.get());
                K->clearLineAndColumnSet(fixed, true, true);
                for (int k : fixed)
                    b[k] = shifted[k];
                K->setSymmetric(symmetric);
                ASSERT_TRUE(solver->solve(K.get(), b, x)) << lines.join('\n').toStdString();
                EXPECT_LT(maxRelativeError(x, shifted), 1e-12);
            }
        }
    }
}

TEST_F(DirectSolver, SingularSystemsAndBadSizesFailWithXUnchanged)
{
    // A zero row, and two equal rows (exactly singular in floating point).
    const std::vector<PoissonEntry> zeroRow{{0, 0, 2.0}, {0, 1, 1.0}, {2, 2, 1.0}, {1, 0, 0.0}};
    const std::vector<PoissonEntry> equalRows{{0, 0, 1.0}, {0, 1, 2.0}, {0, 2, 3.0}, {1, 0, 1.0},
                                              {1, 1, 2.0}, {1, 2, 3.0}, {2, 2, 4.0}};
    for (const Mode& mode : modes()) {
        auto solver = makeSolver(mode.fields);
        for (const auto* entries : {&zeroRow, &equalRows}) {
            SCOPED_TRACE(::testing::Message() << mode.name << (entries == &zeroRow ? ", zero row" : ", equal rows"));
            Matrix A(solver->newMatrix(3, 3, nullptr, -1));
            fillSolverMatrix(*A, *entries);
            arma::vec x{7.0, 8.0, 9.0};
            EXPECT_FALSE(solver->solve(A.get(), arma::vec{1.0, 2.0, 3.0}, x));
            EXPECT_EQ(x[0], 7.0);
            EXPECT_EQ(x.n_elem, 3u);
        }
        SCOPED_TRACE(mode.name);
        if (mode.name != std::string("dense")) {
            // A dof no element stiffens: its row and column hold stored zeros only.
            Matrix Z(solver->newMatrix(3, 3, nullptr, -1));
            fillSolverMatrix(*Z, {{0, 0, 2.0}, {0, 1, 0.0}, {1, 0, 0.0}, {1, 1, 0.0}, {2, 2, 1.0}});
            arma::vec x{7.0, 8.0, 9.0};
            lines.clear();
            EXPECT_FALSE(solver->solve(Z.get(), arma::vec{1.0, 2.0, 3.0}, x));
            EXPECT_TRUE(logged("[Error] DirectSolver: Equation 2 has no stiffness: the system is singular."))
                << lines.join('\n').toStdString();
            EXPECT_EQ(x[0], 7.0);
        }
        Matrix A(solver->newMatrix(3, 3, nullptr, -1));
        fillSolverMatrix(*A, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}});
        arma::vec x{7.0};
        lines.clear();
        EXPECT_FALSE(solver->solve(A.get(), arma::vec{1.0, 2.0}, x));
        EXPECT_TRUE(logged("[Error] DirectSolver: The right-hand side has 2 entries for 3 equations."))
            << lines.join('\n').toStdString();
        EXPECT_EQ(x.n_elem, 1u);
        EXPECT_TRUE(solver->solve(A.get(), arma::vec{1.0, 2.0, 3.0}, x));
        EXPECT_EQ(x[2], 3.0);
    }
}

// Singular systems are refused with their reason whichever ordering the
// structure selects: nested dissection (symmetric structure) or COLAMD.
TEST_F(DirectSolver, SingularSystemsAreRefusedThroughEitherOrdering)
{
    struct Case {
        const char* name;
        std::vector<PoissonEntry> entries;
        const char* message;
    };
    const Case cases[] = {
        // Two equal rows and columns, every entry exact: a zero pivot.
        {"symmetric structure, zero pivot",
         {{0, 0, 1.0}, {0, 1, 1.0}, {1, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}},
         "[Error] DirectSolver: The system is singular (a zero pivot at step"},
        {"unsymmetric structure, zero pivot",
         {{0, 0, 1.0}, {0, 1, 2.0}, {0, 2, 3.0}, {1, 0, 1.0}, {1, 1, 2.0}, {1, 2, 3.0}, {2, 2, 4.0}},
         "[Error] DirectSolver: The system is singular (a zero pivot at step"},
        // Rank one up to rounding: singular to working precision.
        {"symmetric structure, rounding",
         {{0, 0, 1.0}, {0, 1, 1.0 / 3.0}, {1, 0, 1.0 / 3.0}, {1, 1, 1.0 / 9.0}},
         "[Error] DirectSolver: The system is singular"},
    };
    for (const char* ordering : {"automatic", "colamd"})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << ordering << ", " << c.name);
            auto solver = makeSolver({{"matrixBuildMode", "vectorLayout"}, {"ordering", ordering}});
            const int n = c.entries.back().row + 1;
            Matrix A(solver->newMatrix(n, n, nullptr, -1));
            fillSolverMatrix(*A, c.entries);
            A->setSymmetric(true);
            arma::vec x{7.0};
            lines.clear();
            EXPECT_FALSE(solver->solve(A.get(), arma::vec(size_t(n), arma::fill::ones), x));
            EXPECT_TRUE(logged(c.message)) << lines.join('\n').toStdString();
            EXPECT_EQ(x.n_elem, 1u);
        }
}

// A system singular to working precision only is solved where the caller
// asks for it, and its solution is LU's: rows (1, 1) and (1, 1 + 2^-52)
// (reciprocal condition about 6e-17) eliminate exactly, to x = (1 - 2^52,
// 2^52) for b = (1, 2). Its factor is kept from the refusal, so that
// asking again factorises nothing. A zero pivot stays refused, unkept.
TEST_F(DirectSolver, AnIllConditionedSystemIsSolvedOnlyWhereAsked)
{
    OvSetLogLevels({{"*", true}, {"*.extinfo", false}});
    const double tiny = std::ldexp(1.0, -52), big = std::ldexp(1.0, 52);
    for (const char* ordering : {"automatic", "colamd"}) {
        SCOPED_TRACE(ordering);
        auto solver = makeSolver({{"matrixBuildMode", "vectorLayout"}, {"ordering", ordering}});
        Matrix A(solver->newMatrix(2, 2, nullptr, -1));
        fillSolverMatrix(*A, {{0, 0, 1.0}, {0, 1, 1.0}, {1, 0, 1.0}, {1, 1, 1.0 + tiny}});
        const arma::vec b{1.0, 2.0};
        arma::vec x{7.0};
        lines.clear();
        EXPECT_FALSE(solver->solve(A.get(), b, x));
        EXPECT_TRUE(logged("[Error] DirectSolver: The system is singular to working precision"))
            << lines.join('\n').toStdString();
        EXPECT_EQ(x.n_elem, 1u);
        EXPECT_EQ(solver->lu().keptEntries(), 4u);
        lines.clear();
        ASSERT_TRUE(solver->solveIllConditioned(A.get(), b, x)) << lines.join('\n').toStdString();
        EXPECT_TRUE(logged("by the kept LU factor")) << lines.join('\n').toStdString();
        EXPECT_NEAR(x[0], 1.0 - big, 1e-12 * big);
        EXPECT_NEAR(x[1], big, 1e-12 * big);
        lines.clear();
        arma::vec y{7.0};
        EXPECT_FALSE(solver->solve(A.get(), b, y));
        EXPECT_TRUE(logged("by the kept LU factor") && logged("singular to working precision"))
            << lines.join('\n').toStdString();
        Matrix Z(solver->newMatrix(2, 2, nullptr, -1));
        fillSolverMatrix(*Z, {{0, 0, 1.0}, {0, 1, 1.0}, {1, 0, 1.0}, {1, 1, 1.0}});
        lines.clear();
        EXPECT_FALSE(solver->solveIllConditioned(Z.get(), b, x));
        EXPECT_TRUE(logged("[Error] DirectSolver: The system is singular (a zero pivot at step"))
            << lines.join('\n').toStdString();
        EXPECT_EQ(solver->lu().keptEntries(), 0u);
    }
}

// An entry that is not finite is named, through either call, and nothing
// is solved or kept; SuperLU alone took a NaN for a zero pivot.
TEST_F(DirectSolver, AnEntryThatIsNotFiniteIsNamed)
{
    for (const double bad : {std::nan(""), HUGE_VAL})
        for (const bool ill : {false, true}) {
            SCOPED_TRACE(::testing::Message() << bad << (ill ? ", ill-conditioned" : ""));
            auto solver = makeSolver({{"matrixBuildMode", "vectorLayout"}});
            Matrix A(solver->newMatrix(2, 2, nullptr, -1));
            fillSolverMatrix(*A, {{0, 0, 1.0}, {0, 1, bad}, {1, 0, 1.0}, {1, 1, 2.0}});
            const arma::vec b{1.0, 2.0};
            arma::vec x{7.0};
            lines.clear();
            EXPECT_FALSE(ill ? solver->solveIllConditioned(A.get(), b, x) : solver->solve(A.get(), b, x));
            EXPECT_TRUE(logged("[Error] DirectSolver: Equation 1 has an entry that is not finite (column 2)"))
                << lines.join('\n').toStdString();
            EXPECT_EQ(x.n_elem, 1u);
            EXPECT_EQ(solver->lu().keptEntries(), 0u);
        }
}

TEST_F(DirectSolver, DenseRectangularSystemsAreLeastSquares)
{
    // Fitting y = a + b t through (0, 1), (1, 2), (2, 4): a = 5/6, b = 3/2.
    auto solver = makeSolver({{"sparse", false}});
    Matrix A(solver->newMatrix(3, 2, nullptr, -1));
    fillSolverMatrix(*A, {{0, 0, 1.0}, {1, 0, 1.0}, {1, 1, 1.0}, {2, 0, 1.0}, {2, 1, 2.0}});
    arma::vec x;
    ASSERT_TRUE(solver->solve(A.get(), arma::vec{1.0, 2.0, 4.0}, x));
    EXPECT_NEAR(x[0], 5.0 / 6.0, 1e-14);
    EXPECT_NEAR(x[1], 1.5, 1e-14);

    auto sparse = makeSolver({{"matrixBuildMode", "armadilloMatrix"}});
    Matrix R(sparse->newMatrix(3, 2, nullptr, -1));
    fillSolverMatrix(*R, {{0, 0, 1.0}, {1, 1, 1.0}});
    EXPECT_FALSE(sparse->solve(R.get(), arma::vec{1.0, 2.0, 4.0}, x));
    EXPECT_TRUE(logged("DirectSolver: The sparse system of 3 rows and 2 columns is not square."));
}

// A dense system large enough for OpenBLAS to split its factorisation over
// threads: the same bits whatever the worker threads, and the chosen
// solution to rounding.
TEST_F(DirectSolver, DenseSolutionsHaveTheSameBitsOnAnyWorkerThreads)
{
    const int n = 600;
    std::vector<PoissonEntry> entries;
    arma::vec exact(static_cast<arma::uword>(n)), rhs(static_cast<arma::uword>(n), arma::fill::zeros);
    for (int i = 0; i < n; ++i)
        exact[arma::uword(i)] = std::cos(0.1 * i);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double v = i == j ? 2.0 * n : std::sin(0.7 * i + 1.3 * j);
            entries.push_back({i, j, v});
            rhs[arma::uword(i)] += v * exact[arma::uword(j)];
        }
    QtHardwareInfo hardware;
    hardware.numPhysicalProcessors = hardware.numLogicalProcessors = 8;
    arma::vec one;
    for (int workers : {1, 2, 3, 4, 8}) {
        SCOPED_TRACE(::testing::Message() << workers << " worker threads");
        OvThreadManager manager(&hardware, QVariant(workers));
        auto solver = makeSolver({{"sparse", false}});
        Matrix A(solver->newMatrix(n, n, nullptr, -1));
        fillSolverMatrix(*A, entries);
        arma::vec x;
        ASSERT_TRUE(solver->solve(A.get(), rhs, x));
        EXPECT_LT(arma::abs(x - exact).max(), 1e-12);
        if (workers == 1)
            one = x;
        else
            EXPECT_EQ(std::memcmp(x.memptr(), one.memptr(), sizeof(double) * one.n_elem), 0);
    }
}

TEST_F(DirectSolver, DefinitionsAndReport)
{
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"no keys", {}, {"Use sparse matrices : 1", "Matrix mode         : armadilloMatrix"},
         {"Matrix reserve size", "Matrix resize factor", "[Warning]"}},
        {"dense, bad keys skipped",
         {{"sparse", false}, {"matrixBuildMode", "nope"}, {"matrixResizeFactor", 1.0}},
         {"Use sparse matrices : 0"},
         {"Matrix mode", "[Warning]"}},
        {"resize factor 1",
         {{"matrixResizeFactor", 1.0}},
         {"[Warning] DirectSolver: Invalid value for the 'matrixResizeFactor' field. The default factor will be "
          "used..",
          "Use sparse matrices : 1"},
         {"Matrix resize factor"}},
        {"resize factor 3, reserve, mode",
         {{"matrixResizeFactor", 3.0}, {"matrixReserveSize", 1000.0}, {"matrixBuildMode", "HASHLAYOUT"}},
         {"Matrix resize factor: 3", "Matrix reserve size : 1000", "Matrix mode         : hashLayout"},
         {"[Warning]"}},
        {"two bad values, one line each",
         {{"matrixBuildMode", "nope"}, {"matrixSortStrategy", "nope"}, {"matrixResizeFactor", 2.5}},
         {"[Warning] DirectSolver: Unknown value for the 'matrixBuildMode' field. The default matrix type will be "
          "used..",
          "[Warning] DirectSolver: Unknown value for the 'matrixSortStrategy' field. The default sort strategy will "
          "be used..",
          "Matrix mode         : armadilloMatrix", "Matrix resize factor: 2.5"},
         {}},
        {"ordering", {{"ordering", "COLAMD"}}, {"Column ordering     : colamd"}, {"[Warning]"}},
        {"unknown ordering",
         {{"ordering", "best"}},
         {"[Warning] DirectSolver: Unknown value for the 'ordering' field. The automatic ordering will be used."},
         {"Column ordering"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        auto solver = makeSolver(c.fields);
        solver->printParameters(solverLogger());
        const std::string log = lines.join('\n').toStdString();
        for (const char* text : c.present)
            EXPECT_TRUE(logged(text)) << text << "\n" << log;
        for (const char* text : c.absent)
            EXPECT_FALSE(logged(text)) << text << "\n" << log;
    }
    EXPECT_TRUE(logged("  Use sparse matrices : 1"));  // one level deeper than the base report

    // The simulation's default mode, unless the definition names one.
    QVariantMap constants, options{{"defMatrixBuildMode", "vectorlayout"}};
    OvSimulationData sim(nullptr, nullptr, constants, options);
    EXPECT_EQ(makeSolver({}, &sim)->options().mode(), vectorLayout);
    EXPECT_EQ(makeSolver({{"matrixBuildMode", "tripletList"}}, &sim)->options().mode(), tripletList);
}

TEST_F(DirectSolver, NewMatrix)
{
    OvThreadManager manager(nullptr, QVariant(2));
    const int maxThreads = OvThreadManager::maxWorkerThreads();

    Matrix dense(makeSolver({{"sparse", false}})->newMatrix(10, 12, nullptr, 3));
    auto* d = dynamic_cast<OvpDenseMatrix*>(dense.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nlin(), 10);
    EXPECT_EQ(d->ncol(), 12);
    EXPECT_TRUE(d->armadilloMatrix().is_zero());
    EXPECT_FALSE(d->symmetric());

    // Sizes Armadillo or the sparse storage refuse give null, not an exception.
    for (const Mode& mode : modes()) {
        lines.clear();
        EXPECT_EQ(Matrix(makeSolver(mode.fields)->newMatrix(-1, -1, nullptr, -1)), nullptr) << mode.name;
        EXPECT_TRUE(logged("[Error] DirectSolver: ")) << mode.name;
    }

    Matrix own(makeSolver({})->newMatrix(10, 12, nullptr, -1));
    EXPECT_NE(dynamic_cast<OvArmadilloSparseSolverMatrix*>(own.get()), nullptr);
    EXPECT_EQ(own->ncol(), 12);

    for (const char* mode : {"tripletList", "hashLayout", "vectorLayout"}) {
        SCOPED_TRACE(mode);
        auto solver = makeSolver({{"matrixBuildMode", mode}});
        Matrix first(solver->newMatrix(10, 12, nullptr, -1));
        auto* a = dynamic_cast<OvpArmadilloMatrix*>(first.get());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->nlin(), 10);
        EXPECT_EQ(a->ncol(), 10);
        EXPECT_EQ(a->options().numThreads(), maxThreads);
        fillSolverMatrix(*a, {{0, 0, 1.0}, {3, 4, 2.0}});
        Matrix second(solver->newMatrix(10, 10, first.get(), 1));
        auto* b = dynamic_cast<OvpArmadilloMatrix*>(second.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->options().numThreads(), 1);
        EXPECT_EQ(b->layout() == a->layout(), QByteArray(mode) != "tripletList");
        Matrix third(solver->newMatrix(10, 10, nullptr, maxThreads + 5));
        EXPECT_EQ(static_cast<OvpArmadilloMatrix*>(third.get())->options().numThreads(), maxThreads);

        lines.clear();
        Matrix foreign(solver->newMatrix(10, 10, dense.get(), -1));
        EXPECT_TRUE(logged("[Error] DirectSolver::newMatrix called with a matrix of unknown type. Matrix layout will "
                           "NOT be shared."));
        EXPECT_EQ(foreign->layoutSize(), 0);  // a layout of its own
    }
}

TEST_F(DirectSolver, MatricesOfAnotherKindAreRefused)
{
    auto dense = makeSolver({{"sparse", false}});
    auto vector = makeSolver({{"matrixBuildMode", "vectorLayout"}});
    auto own = makeSolver({});
    Matrix denseMatrix(dense->newMatrix(2, 2, nullptr, -1));
    Matrix vectorMatrix(vector->newMatrix(2, 2, nullptr, -1));
    Matrix ownMatrix(own->newMatrix(2, 2, nullptr, -1));
    fillSolverMatrix(*denseMatrix, {{0, 0, 1.0}, {1, 1, 1.0}});
    fillSolverMatrix(*vectorMatrix, {{0, 0, 1.0}, {1, 1, 1.0}});
    fillSolverMatrix(*ownMatrix, {{0, 0, 1.0}, {1, 1, 1.0}});
    const char* const sparseText = "[Error] DirectSolver::solve called with a matrix of unknown type. Can't continue.";
    const char* const denseText = "[Error] OvpDirectSolver::solve called with a matrix of unknown type. Can't continue.";
    struct Case {
        OvpDirectSolver* solver;
        OvSolverMatrix* matrix;
        const char* message;
    };
    const Case cases[] = {
        {own.get(), denseMatrix.get(), sparseText},    {vector.get(), denseMatrix.get(), sparseText},
        {vector.get(), ownMatrix.get(), sparseText},   {own.get(), vectorMatrix.get(), sparseText},
        {dense.get(), vectorMatrix.get(), denseText},  {dense.get(), ownMatrix.get(), denseText},
        {dense.get(), nullptr, denseText},
    };
    for (const Case& c : cases) {
        lines.clear();
        arma::vec x{5.0, 6.0};
        EXPECT_FALSE(c.solver->solve(c.matrix, arma::vec{1.0, 1.0}, x, true));
        EXPECT_TRUE(logged(c.message)) << lines.join('\n').toStdString();
        EXPECT_EQ(x[1], 6.0);
    }
}
