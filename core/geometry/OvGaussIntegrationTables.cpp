#include "geometry/OvGaussIntegrationTables.h"

#include "geometry/OvCellGeometry.h"

#include <cmath>

namespace {

struct GaussTables {
  OvLineIntegrationTable line[5];
  OvPointIntegrationTable tri[6];
  OvPointIntegrationTable tet[4];
  OvPointIntegrationTable pyra[13];
};

// Constructed on first use, so that no static initialiser finds it unbuilt.
GaussTables& tables() {
  static GaussTables t;
  return t;
}

arma::Col<double> point(std::initializer_list<double> values) {
  return arma::Col<double>(values);
}

template <class Table>
const Table* filledEntry(Table* entries, int count, int n) {
  OvCellGeometry::initRegistry();
  return n >= 1 && n <= count && !entries[n - 1].isEmpty() ? &entries[n - 1] : nullptr;
}

} // namespace

bool OvGaussIntegrationTables::initTables() {
  initLineTable();
  initTriTable();
  initTetTable();
  initPyraTable();
  return true;
}

void OvGaussIntegrationTables::initLineTable() {
  OvLineIntegrationTable* t = tables().line;

  t[0] = {{0.0, 2.0}};

  const double g2 = 1.0 / std::sqrt(3.0);
  t[1] = {{-g2, 1.0}, {g2, 1.0}};

  const double g3 = std::sqrt(0.6);
  t[2] = {{-g3, 5.0 / 9.0}, {0.0, 8.0 / 9.0}, {g3, 5.0 / 9.0}};

  const double a4 = std::sqrt((3.0 + 2.0 * std::sqrt(1.2)) / 7.0);
  const double b4 = std::sqrt((3.0 - 2.0 * std::sqrt(1.2)) / 7.0);
  const double wa4 = 0.5 - std::sqrt(0.8333333333333334) / 6.0;
  const double wb4 = 0.5 + std::sqrt(0.8333333333333334) / 6.0;
  t[3] = {{-a4, wa4}, {-b4, wb4}, {b4, wb4}, {a4, wa4}};

  const double a5 = std::sqrt(5.0 + 2.0 * std::sqrt(1.4285714285714286)) / 3.0;
  const double b5 = std::sqrt(5.0 - 2.0 * std::sqrt(1.4285714285714286)) / 3.0;
  const double wa5 = (322.0 - 13.0 * std::sqrt(70.0)) / 900.0;
  const double wb5 = (322.0 + 13.0 * std::sqrt(70.0)) / 900.0;
  t[4] = {{-a5, wa5}, {-b5, wb5}, {0.0, 128.0 / 225.0}, {b5, wb5}, {a5, wa5}};
}

void OvGaussIntegrationTables::initTriTable() {
  OvPointIntegrationTable* t = tables().tri;
  const double third = 1.0 / 3.0;
  t[0] = {{point({third, third, third}), 1.0}};

  const double two3 = 2.0 / 3.0, one6 = 1.0 / 6.0;
  t[2] = {{point({two3, one6, one6}), third},
          {point({one6, two3, one6}), third},
          {point({one6, one6, two3}), third}};

  const double s = std::sqrt(38.0 - 44.0 * std::sqrt(0.4));
  const double a = ((8.0 - std::sqrt(10.0)) + s) / 18.0;
  const double b = ((8.0 - std::sqrt(10.0)) - s) / 18.0;
  const double r = std::sqrt(213125.0 - 53320.0 * std::sqrt(10.0));
  const double wa = (r + 620.0) / 3720.0;
  const double wb = (620.0 - r) / 3720.0;
  const double ca = 1.0 - (a + a), cb = 1.0 - (b + b);
  t[5] = {{point({ca, a, a}), wa}, {point({a, ca, a}), wa}, {point({a, a, ca}), wa},
          {point({cb, b, b}), wb}, {point({b, cb, b}), wb}, {point({b, b, cb}), wb}};
}

void OvGaussIntegrationTables::initTetTable() {
  OvPointIntegrationTable* t = tables().tet;
  t[0] = {{point({0.25, 0.25, 0.25, 0.25}), 1.0}};

  const double a = (3.0 * std::sqrt(5.0) + 5.0) / 20.0;
  const double b = (5.0 - std::sqrt(5.0)) / 20.0;
  t[3] = {{point({a, b, b, b}), 0.25},
          {point({b, a, b, b}), 0.25},
          {point({b, b, a, b}), 0.25},
          {point({b, b, b, a}), 0.25}};
}

void OvGaussIntegrationTables::initPyraTable() {
  OvPointIntegrationTable* t = tables().pyra;
  t[0] = {{point({0.0, 0.0, -0.5}), 128.0 / 27.0}};

  const double c = 1.6 * std::sqrt(0.13333333333333333);
  const double z5 = -0.6666666666666666;
  t[4] = {{point({-c, -c, z5}), 0.81},
          {point({c, -c, z5}), 0.81},
          {point({c, c, z5}), 0.81},
          {point({-c, c, z5}), 0.81},
          {point({0.0, 0.0, 0.4}), 125.0 / 27.0}};

  const double a = 0.875 * std::sqrt(0.5932203389830508);
  const double b = 6.054054054054054 * std::sqrt(0.010173663478770734);
  const double d = 0.017857142857142856 * std::sqrt(1058.3714285714286);
  const double za = -0.14285714285714285, zb = -0.32142857142857145;
  const double zd = -0.8300653594771242;
  const double wa = 0.5150030193236715, wb = 0.25718374524206467;
  const double wd = 0.41951573719152596;
  t[12] = {{point({-a, -a, za}), wa},
           {point({a, -a, za}), wa},
           {point({a, a, za}), wa},
           {point({-a, a, za}), wa},
           {point({-b, 0.0, zb}), wb},
           {point({b, 0.0, zb}), wb},
           {point({0.0, -b, zb}), wb},
           {point({0.0, b, zb}), wb},
           {point({0.0, 0.0, 0.52439403607537}), 2.474004977113406},
           {point({-d, -d, zd}), wd},
           {point({d, -d, zd}), wd},
           {point({d, d, zd}), wd},
           {point({-d, d, zd}), wd}};
}

const OvLineIntegrationTable* OvGaussIntegrationTables::lineRuleTable(int n) {
  return filledEntry(tables().line, 5, n);
}

int OvGaussIntegrationTables::lineRuleDegree(int n) {
  return 2 * n - 1;
}

const OvPointIntegrationTable* OvGaussIntegrationTables::triRuleTable(int n) {
  return filledEntry(tables().tri, 6, n);
}

int OvGaussIntegrationTables::triRuleDegree(int n) {
  return n == 1 ? 1 : n == 3 ? 2 : 4;
}

const OvPointIntegrationTable* OvGaussIntegrationTables::tetRuleTable(int n) {
  return filledEntry(tables().tet, 4, n);
}

int OvGaussIntegrationTables::tetRuleDegree(int n) {
  return n == 1 ? 1 : 2;
}

const OvPointIntegrationTable* OvGaussIntegrationTables::pyraRuleTable(int n) {
  return filledEntry(tables().pyra, 13, n);
}

int OvGaussIntegrationTables::pyraRuleDegree(int n) {
  return tetRuleDegree(n);
}
