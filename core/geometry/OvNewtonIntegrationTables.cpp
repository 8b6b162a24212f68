/*
 * Holds the closed and open Newton-Cotes tables of lines, triangles and tetrahedra in one shared
 * static. Line tables are written out, while simplex tables are listed as digit patterns with
 * fractional weights. fillTables expands each pattern through simplexRulesPointAndWeight, which
 * gets the distinct digit arrangements from simplexRulesPermutations and turns them into points.
 * The public lookups go through entry, which triggers the registry initialisation and then returns
 * a pointer into the static, or null for an order outside 1 to 5.
 */
#include "geometry/OvNewtonIntegrationTables.h"

#include "geometry/OvCellGeometry.h"

#include <functional>

namespace {

constexpr int numOrders = 5;

// Each array is indexed by order - 1. Callers receive pointers to these elements, so the tables
// must not be refilled or moved once handed out.
struct NewtonTables {
  OvLineIntegrationTable closedLine[numOrders];
  OvLineIntegrationTable openLine[numOrders];
  OvPointIntegrationTable closedTri[numOrders];
  OvPointIntegrationTable openTri[numOrders];
  OvPointIntegrationTable closedTet[numOrders];
  OvPointIntegrationTable openTet[numOrders];
};

NewtonTables& tables() {
  static NewtonTables t;
  return t;
}

// One symmetry orbit of a simplex rule: a digit pattern and the weight num / den.
struct Orbit {
  // One digit per barycentric coordinate; the digits add up to the order of the rule, which makes
  // the resulting coordinates sum to 1.
  const char* pattern;
  int num;
  int den;
};

using OrbitList = std::initializer_list<Orbit>;

// The array argument may be formed before initialisation, since only its address is used until
// initRegistry has run.
template <class Table>
const Table* entry(Table* entries, int n) {
  OvCellGeometry::initRegistry();
  return n >= 1 && n <= numOrders ? &entries[n - 1] : nullptr;
}

} // namespace

bool OvNewtonIntegrationTables::initTables() {
  initLineTables();
  initTriTables();
  initTetTables();
  return true;
}

void OvNewtonIntegrationTables::initLineTables() {
  OvLineIntegrationTable* c = tables().closedLine;
  // One point cannot cover both ends, so the closed rule of order 1 is the midpoint rule, equal to
  // the open one. In each line table the weights add up to 2, the length of [-1, 1].
  c[0] = {{0.0, 2.0}};
  c[1] = {{-1.0, 1.0}, {1.0, 1.0}};
  c[2] = {{-1.0, 1.0 / 3.0}, {0.0, 4.0 / 3.0}, {1.0, 1.0 / 3.0}};
  c[3] = {{-1.0, 1.0 / 4.0}, {-1.0 / 3.0, 3.0 / 4.0}, {1.0 / 3.0, 3.0 / 4.0}, {1.0, 1.0 / 4.0}};
  c[4] = {{-1.0, 7.0 / 45.0},
          {-1.0 / 2.0, 32.0 / 45.0},
          {0.0, 4.0 / 15.0},
          {1.0 / 2.0, 32.0 / 45.0},
          {1.0, 7.0 / 45.0}};

  OvLineIntegrationTable* o = tables().openLine;
  o[0] = {{0.0, 2.0}};
  o[1] = {{-1.0 / 3.0, 1.0}, {1.0 / 3.0, 1.0}};
  // Weights can be negative, as in the middle here: 4/3 - 2/3 + 4/3 = 2.
  o[2] = {{-1.0 / 2.0, 4.0 / 3.0}, {0.0, -2.0 / 3.0}, {1.0 / 2.0, 4.0 / 3.0}};
  o[3] = {{-3.0 / 5.0, 11.0 / 12.0},
          {-1.0 / 5.0, 1.0 / 12.0},
          {1.0 / 5.0, 1.0 / 12.0},
          {3.0 / 5.0, 11.0 / 12.0}};
  o[4] = {{-2.0 / 3.0, 11.0 / 10.0},
          {-1.0 / 3.0, -7.0 / 5.0},
          {0.0, 13.0 / 5.0},
          {1.0 / 3.0, -7.0 / 5.0},
          {2.0 / 3.0, 11.0 / 10.0}};
}

namespace {

using OrbitExpansion = double (*)(int, const QString&, int, int, int, QVector<arma::Col<double>>&);

// Fills the closed and the open table of orders 1 to 5 from their orbits, in
// the listed order.
void fillTables(OvPointIntegrationTable* closedTables, OvPointIntegrationTable* openTables,
                std::initializer_list<OrbitList> closed, std::initializer_list<OrbitList> open,
                OrbitExpansion expand) {
  // Reused for each orbit; the expansion clears it before filling.
  QVector<arma::Col<double>> points;
  // The loop variable doubles as the 0 or 1 that the expansion adds to each digit.
  for (int isOpen = 0; isOpen <= 1; ++isOpen) {
    OvPointIntegrationTable* table = isOpen ? openTables : closedTables;
    int order = 1;
    for (const OrbitList& orbits : isOpen ? open : closed) {
      for (const Orbit& orbit : orbits) {
        const double weight = expand(order, QString::fromLatin1(orbit.pattern), isOpen,
                                     orbit.num, orbit.den, points);
        // Points are appended, so the tables must be empty on entry; a second run would double
        // them, unlike the line tables, which are assigned.
        for (const arma::Col<double>& p : points)
          table[order - 1].append(qMakePair(p, weight));
      }
      ++order;
    }
  }
}

} // namespace

// The weights of a rule, counted once per arrangement, add up to 1. Closed order 3 has 3 points of
// 4/120, 6 of 9/120 and 1 of 54/120, and 12 + 54 + 54 = 120. An orbit that is not listed gives no
// points: closed order 2 has just the three edge midpoints.
void OvNewtonIntegrationTables::initTriTables() {
  fillTables(
      tables().closedTri, tables().openTri,
      {{{"100", 1, 3}},
       {{"110", 1, 3}},
       {{"300", 4, 120}, {"210", 9, 120}, {"111", 54, 120}},
       {{"310", 4, 45}, {"220", -1, 45}, {"211", 8, 45}},
       {{"500", 11, 1008}, {"410", 25, 1008}, {"320", 25, 1008}, {"311", 200, 1008},
        {"221", 25, 1008}}},
      {{{"100", 1, 3}},
       {{"200", 7, 12}, {"110", -3, 12}},
       {{"300", 8, 30}, {"210", 3, 30}, {"111", -12, 30}},
       {{"400", 307, 720}, {"310", -316, 720}, {"220", 629, 720}, {"211", -64, 720}},
       {{"500", 71, 315}, {"410", -13, 315}, {"320", 57, 315}, {"311", -167, 315},
        {"221", 113, 315}}},
      simplexRulesPointAndWeight);
}

// Same scheme with four digits: closed order 3 has 4 points of 1/40 and 4 of 9/40, together 1.
void OvNewtonIntegrationTables::initTetTables() {
  fillTables(
      tables().closedTet, tables().openTet,
      {{{"1000", 1, 4}},
       {{"2000", -1, 20}, {"1100", 4, 20}},
       {{"3000", 1, 40}, {"1110", 9, 40}},
       {{"4000", -5, 420}, {"3100", 16, 420}, {"2200", -12, 420}, {"2110", 16, 420},
        {"1111", 128, 420}},
       {{"5000", 33, 4032}, {"4100", -35, 4032}, {"3200", 35, 4032}, {"3110", 275, 4032},
        {"2210", -75, 4032}, {"2111", 375, 4032}}},
      {{{"1000", 1, 4}},
       {{"2000", 11, 20}, {"1100", -4, 20}},
       {{"3000", 20, 120}, {"2100", 13, 120}, {"1110", -29, 120}},
       {{"4000", 79, 210}, {"3100", -68, 210}, {"2200", 142, 210}, {"2110", -12, 210},
        {"1111", 2, 210}},
       {{"5000", 277, 2240}, {"4100", 97, 2240}, {"3200", 223, 2240}, {"3110", -713, 2240},
        {"2210", 505, 2240}, {"2111", -53, 2240}}},
      simplexRulesPointAndWeight);
}

void OvNewtonIntegrationTables::simplexRulesPermutations(const QString& pattern,
                                                         QStringList& out) {
  QString buffer = pattern;
  // Heap's order, with the swap also after the last child.
  std::function<void(int)> visit = [&](int k) {
    if (k == 1) {
      // Repeated digits produce the same string more than once, and a duplicate would count its
      // weight twice. Pattern "100" is visited 6 times but yields 100, 010 and 001, in that order,
      // which is also the order of the table's points.
      if (!out.contains(buffer))
        out.append(buffer);
      return;
    }
    for (int i = 0; i < k; ++i) {
      visit(k - 1);
      const int j = k % 2 == 1 ? 0 : i;
      const QChar c = buffer[j];
      buffer[j] = buffer[k - 1];
      buffer[k - 1] = c;
    }
  };
  visit(buffer.size());
}

double OvNewtonIntegrationTables::simplexRulesPointAndWeight(int order, const QString& pattern,
                                                             int open, int num, int den,
                                                             QVector<arma::Col<double>>& out) {
  const int len = pattern.size();
  QStringList arrangements;
  simplexRulesPermutations(pattern, arrangements);
  out.clear();
  for (const QString& s : arrangements) {
    arma::Col<double> p(len);
    // Closed "210" of order 3 gives (2/3, 1/3, 0), on the border. Open adds 1 to each digit and
    // the length to the divisor, giving (3/6, 2/6, 1/6), strictly inside.
    for (int k = 0; k < len; ++k)
      p[k] = double(s[k].digitValue() + open) / double(order + len * open);
    out.append(p);
  }
  // The casts matter: integer division would turn 1 / 3 into 0.
  return double(num) / double(den);
}

const OvLineIntegrationTable* OvNewtonIntegrationTables::lineRuleTable(int n, bool closed) {
  return entry(closed ? tables().closedLine : tables().openLine, n);
}

// Symmetry gives an odd number of points one extra degree, so 3 and 4 points both reach 3.
int OvNewtonIntegrationTables::lineRuleDegree(int n) {
  return n % 2 == 1 ? n : n - 1;
}

const OvPointIntegrationTable* OvNewtonIntegrationTables::triRuleTable(int order, bool closed) {
  return entry(closed ? tables().closedTri : tables().openTri, order);
}

int OvNewtonIntegrationTables::triRuleDegree(int order) {
  return order;
}

const OvPointIntegrationTable* OvNewtonIntegrationTables::tetRuleTable(int order, bool closed) {
  return entry(closed ? tables().closedTet : tables().openTet, order);
}

int OvNewtonIntegrationTables::tetRuleDegree(int order) {
  return order;
}
