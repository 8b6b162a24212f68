/*
 * Computes the Gauss-Lobatto line tables numerically and hands out pointers to them. initTables
 * runs quadPoints for each size, which takes the inner points from rootJacobi and the weights from
 * the Legendre polynomial. Lookups first go through OvCellGeometry::initRegistry, so that the
 * shared static array is filled before a pointer to it is returned.
 */
#include "geometry/OvLobattoIntegrationTables.h"

#include "geometry/OvCellGeometry.h"

#include <cmath>

namespace {

constexpr int numTables = 11;
// Newton converges in at most 8 steps on these roots; the cap only keeps a
// rounding cycle from hanging the library load.
constexpr int maxNewtonSteps = 100;

// A function-local static is constructed on first use, so filling it does not depend on the
// initialisation order of other source files.
OvLineIntegrationTable* lineTables() {
  static OvLineIntegrationTable tables[numTables];
  return tables;
}

} // namespace

bool OvLobattoIntegrationTables::initTables() {
  initLineTable();
  return true;
}

void OvLobattoIntegrationTables::initLineTable() {
  OvLineIntegrationTable* t = lineTables();
  arma::Mat<double> rule;
  for (int n = 1; n <= numTables; ++n) {
    quadPoints(n, rule);
    t[n - 1].resize(n);
    for (int i = 0; i < n; ++i)
      t[n - 1][i] = qMakePair(rule(i, 0), rule(i, 1));
  }
}

void OvLobattoIntegrationTables::quadPoints(int n, arma::Mat<double>& out) {
  out.zeros(n, 2);
  // The general weight would divide by (n - 1) * n = 0 here. The point stays at the 0 set by
  // zeros().
  if (n == 1) {
    out(0, 1) = 2.0;
    return;
  }
  if (n == 2) {
    out(0, 0) = -1.0;
    out(0, 1) = 1.0;
    out(1, 0) = 1.0;
    out(1, 1) = 1.0;
    return;
  }
  arma::Col<double> roots;
  // The inner points are the roots of the derivative of P_(n-1), which are those of P_(n-2)^(1,1).
  // For n = 3 the root is 0 and P_2(0) = -0.5, so the weight is 2 / (2 * 3 * 0.25) = 4/3, with 1/3
  // at each end.
  rootJacobi(n - 2, 1.0, 1.0, roots);
  const double endWeight = 2.0 / ((n - 1) * n);
  out(0, 0) = -1.0;
  out(0, 1) = endWeight;
  out(n - 1, 0) = 1.0;
  out(n - 1, 1) = endWeight;
  for (int i = 1; i <= n - 2; ++i) {
    const double x = roots[i - 1];
    const double p = jacobi(x, n - 1, 0.0, 0.0);
    out(i, 0) = x;
    out(i, 1) = 2.0 / ((n - 1.0) * n * p * p);
  }
}

void OvLobattoIntegrationTables::rootJacobi(int m, double alpha, double beta,
                                            arma::Col<double>& out) {
  out.zeros(m);
  for (int k = 0; k < m; ++k) {
    double r = rootChevyshev(k, m);
    if (k > 0)
      r = (r + out[k - 1]) * 0.5;
    for (int step = 0;; ++step) {
      // Deflation: s makes Newton work on the polynomial divided by the factors of the roots
      // already found, which keeps it from converging to one of them again.
      double s = 0.0;
      for (int i = 0; i < k; ++i)
        s += 1.0 / (r - out[i]);
      const double p = jacobi(r, m, alpha, beta);
      const double dp = dJacobi(r, m, alpha, beta);
      const double delta = -(p / (dp - p * s));
      r += delta;
      // Gives a root at the centre as exactly 0 instead of rounding noise.
      if (std::abs(r) < 1e-16)
        r = 0.0;
      out[k] = r;
      if (std::abs(delta) <= 1e-16)
        break;
      if (step + 1 == maxNewtonSteps) {
        Q_ASSERT_X(false, "OvLobattoIntegrationTables", "Newton iteration did not converge");
        break;
      }
    }
  }
}

// The three-term recurrence, evaluated forward: the same operations, in the
// same order, as the recursive definition, at linear cost.
double OvLobattoIntegrationTables::jacobi(double x, int n, double alpha, double beta) {
  double previous = 1.0;
  if (n == 0)
    return previous;
  // P_1 is written out because the recurrence at k = 1 with alpha = beta = 0 would divide by c - 2
  // = 0.
  double current = ((alpha + beta + 2.0) * (x - 1.0) + 2.0 * (alpha + 1.0)) * 0.5;
  for (int k = 2; k <= n; ++k) {
    const double c = 2.0 * k + alpha + beta;
    const double next =
        ((c - 1.0) * (c * (c - 2.0) * x + alpha * alpha - beta * beta) * current -
         2.0 * (k + alpha - 1.0) * (k + beta - 1.0) * c * previous) /
        (2.0 * k * (k + alpha + beta) * (c - 2.0));
    previous = current;
    current = next;
  }
  return current;
}

// Uses the identity that the derivative is a scaled Jacobi polynomial of degree n - 1 with both
// parameters raised by one; n must be at least 1.
double OvLobattoIntegrationTables::dJacobi(double x, int n, double alpha, double beta) {
  return jacobi(x, n - 1, alpha + 1.0, beta + 1.0) * ((alpha + beta + n + 1.0) * 0.5);
}

// The minus sign makes the guesses ascend with k: for m = 2 they are about -0.707 and 0.707.
double OvLobattoIntegrationTables::rootChevyshev(int k, int m) {
  const double pi = 3.141592653589793;
  return -std::cos((2.0 * k + 1.0) * pi / (2.0 * m));
}

const OvLineIntegrationTable* OvLobattoIntegrationTables::lineRuleTable(int n) {
  OvCellGeometry::initRegistry();
  return n >= 1 && n <= numTables ? &lineTables()[n - 1] : nullptr;
}

int OvLobattoIntegrationTables::lineRuleDegree(int n) {
  return 2 * n - 3;
}
