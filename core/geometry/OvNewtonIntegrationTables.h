#pragma once

#include "geometry/OvIntegrationTableTypes.h"

#include <QStringList>

// Closed and open Newton-Cotes tables of the line (1 to 5 points) and of the
// triangle and the tetrahedron (orders 1 to 5, barycentric points). Filled
// once by OvCellGeometry::initRegistry; the simplex tables are expanded from
// symmetry orbits.
class OvNewtonIntegrationTables {
public:
  static const OvLineIntegrationTable* lineRuleTable(int n, bool closed);
  static int lineRuleDegree(int n);
  static const OvPointIntegrationTable* triRuleTable(int order, bool closed);
  static int triRuleDegree(int order);
  static const OvPointIntegrationTable* tetRuleTable(int order, bool closed);
  static int tetRuleDegree(int order);

private:
  friend class OvCellGeometry;
  static bool initTables();
  static void initLineTables();
  static void initTriTables();
  static void initTetTables();
  // Appends the distinct arrangements of the pattern's digits in Heap's order.
  static void simplexRulesPermutations(const QString& pattern, QStringList& out);
  // Fills the points of one orbit; returns its weight num / den.
  static double simplexRulesPointAndWeight(int order, const QString& pattern, int open, int num,
                                           int den, QVector<arma::Col<double>>& out);
};
