#pragma once

#include "geometry/OvIntegrationTableTypes.h"

// Gauss-Lobatto-Legendre line tables of 1 to 11 points on [-1, 1], end points
// included (the 1-point table is the midpoint rule). Filled once by
// OvCellGeometry::initRegistry from the roots of Jacobi polynomials.
class OvLobattoIntegrationTables {
public:
  static const OvLineIntegrationTable* lineRuleTable(int n);
  // 2n - 3 for every n.
  static int lineRuleDegree(int n);

private:
  friend class OvCellGeometry;
  static bool initTables();
  static void initLineTable();
  // n x 2: the points in column 0, the weights in column 1.
  static void quadPoints(int n, arma::Mat<double>& out);
  // The m roots of P_m^(alpha, beta), ascending.
  static void rootJacobi(int m, double alpha, double beta, arma::Col<double>& out);
  static double jacobi(double x, int n, double alpha, double beta);
  static double dJacobi(double x, int n, double alpha, double beta);
  static double rootChevyshev(int k, int m);
};
