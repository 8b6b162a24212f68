#pragma once

#include "geometry/OvIntegrationTableTypes.h"

// Gauss point tables of the line (1 to 5 points), the triangle (1, 3, 6), the
// tetrahedron (1, 4) and the pyramid (1, 5, 13). A null table means that there
// is no such rule. Filled once by OvCellGeometry::initRegistry.
class OvGaussIntegrationTables {
public:
  static const OvLineIntegrationTable* lineRuleTable(int n);
  static int lineRuleDegree(int n);
  // Barycentric points (L0, L1, L2).
  static const OvPointIntegrationTable* triRuleTable(int n);
  static int triRuleDegree(int n);
  // Barycentric points (L0, L1, L2, L3).
  static const OvPointIntegrationTable* tetRuleTable(int n);
  static int tetRuleDegree(int n);
  // Points (xi, eta, zeta) of the cube-shaped natural domain; the weights
  // include no collapse factor: sum of w ((1 - zeta) / 2)^2 is 8/3.
  static const OvPointIntegrationTable* pyraRuleTable(int n);
  static int pyraRuleDegree(int n);

private:
  friend class OvCellGeometry;
  static bool initTables();
  static void initLineTable();
  static void initTriTable();
  static void initTetTable();
  static void initPyraTable();
};
