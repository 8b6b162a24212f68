/*
 * Checks isSymmetric and print through the OvSolverMatrix interface, on sparse matrices built from
 * small dense ones.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <limits>
#include <memory>

#include "log/OvLog.h"
#include "solver/OvArmadilloSparseSolverMatrix.h"

namespace {

std::unique_ptr<OvSolverMatrix> matrixOf(const arma::mat& d)
{
    auto m = std::make_unique<OvArmadilloSparseSolverMatrix>(int(d.n_rows), int(d.n_cols),
                                                             OvSparseMatrixOptions(armadilloMatrix));
    // The sparse copy keeps only the nonzero entries of d, so zeros in the literals are positions
    // that are not stored.
    m->armadilloMatrix() = arma::sp_mat(d);
    return m;
}

} // namespace

TEST(OvSolverMatrix, IsSymmetricTolerances)
{
    EXPECT_FALSE(matrixOf(arma::mat(3, 2, arma::fill::zeros))->isSymmetric(0, 0));
    EXPECT_TRUE(matrixOf(arma::mat(1, 1, arma::fill::ones))->isSymmetric(0, 0));
    EXPECT_TRUE(matrixOf(arma::mat{{1, 2}, {2, 1}})->isSymmetric(0, 0));

    // A difference of 0.5 passes at relative 1e-3, since about 1000 * 1e-3 = 1 is allowed, and
    // fails at 1e-4, where the limit is about 0.1. Ordered comparisons with NaN are false, so a
    // NaN must count as asymmetric even at tolerances of 1.
    const struct
    {
        double upper, lower, relative, absolute;
        bool symmetric;
    } cases[] = {
        {1.0, 1.0 + 1e-13, 0.0, 1e-12, true},
        {1.0, 1.0 + 1e-13, 0.0, 0.0, false},
        {1000.0, 1000.5, 1e-3, 0.0, true},
        {1000.0, 1000.5, 1e-4, 0.0, false},
        {1.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0, false},
    };
    for (const auto& c : cases) {
        const arma::mat d{{0.0, c.upper, 0.0}, {c.lower, 0.0, 0.0}, {0.0, 0.0, 1.0}};
        EXPECT_EQ(matrixOf(d)->isSymmetric(c.relative, c.absolute), c.symmetric) << c.upper << " / " << c.lower;
    }
}

TEST(OvSolverMatrix, PrintsOneLinePerRow)
{
    OvLogInit();
    QStringList lines;
    OvSetStringListLogging(true, &lines);
    const bool console = OvSetConsoleLogging(false);
    const OvLogCategory logger(QStringLiteral("orva.test.print"));
    matrixOf(arma::mat{{1.0, -2.5, 3.25}, {0.0, 10.0, 100.0}})->print(logger, InfoLevel, 8, 'f', 2);
    OvSetConsoleLogging(console);
    // Detach lines before the ASSERT below: a failed ASSERT returns at once, and the log would be
    // left with a pointer to a destroyed list.
    OvSetStringListLogging(false, nullptr);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("    1.00    -2.50     3.25\n")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("    0.00    10.00   100.00\n")) << lines[1].toStdString();
}
