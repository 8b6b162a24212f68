#ifndef SHAPETESTSUPPORT_H
#define SHAPETESTSUPPORT_H

#include "geometry/OvIntegrationRule.h"
#include "shape/OvShape.h"

#include <armadillo>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ShapeTest
{
// Natural domains of the shapes.
enum class Domain
{
  Line,
  Square,
  Cube,
  Triangle3,    // barycentric (L1, L2, L3)
  Tetrahedron4, // barycentric (L1..L4)
  Wedge,        // (xi, eta) area coordinates, zeta axial
  Triangle2,    // (r, s) area coordinates of the interface triangle
  Pyramid       // the cube, collapsed to the apex by the shape
};

struct ShapeCase
{
  std::string name;
  std::function<OvShape*()> make;
  Domain domain;
};

// Test listings show a case by its name, not by its bytes.
inline void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// Every fixed shape and a selection of hierarchical orders, built directly so
// the tests do not depend on the geometry registry.
const std::vector<ShapeCase>& allShapeCases();

// The case of that name; fails the test when there is none.
const ShapeCase& shapeCase(const std::string& name);
// A random point strictly inside the natural domain.
arma::vec randomPoint(Domain domain, arma::arma_rng::seed_type seed);
// Number of node functions with a node (all, or the vertices of hierarchical shapes).
int numNodeFunctions(const OvShape& shape);

// A quadrature with weights normalised as the system's rules are: line,
// square, cube sum to 2, 4, 8; triangles and tetrahedra to 1; wedges to 2.
// Exact for polynomials of degree 2n - 1 per direction (Duffy-collapsed on
// simplices).
struct Quadrature
{
  std::vector<arma::vec> points;
  std::vector<double> weights;
};
Quadrature gaussQuadrature(Domain domain, int n);

// An integration rule over given points, for the extrapolation cache.
class PointRule : public OvIntegrationRule
{
public:
  PointRule(arma::mat points, int key) : _points(std::move(points)), _key(key) {}
  bool isValid() const override { return true; }
  int numPoints() const override { return int(_points.n_cols); }
  void integrationPoint(int i, arma::Col<double>& coord, double* weight) const override
  {
    coord = _points.col(i);
    *weight = 1.0;
  }
  int numNaturalCoord() const override { return int(_points.n_rows); }
  int degree() const override { return 1; }
  OvIntegrationRuleType ruleType() const override { return GaussRule; }
  QString ruleName() const override { return QStringLiteral("test"); }
  int rulePar(int) const override { return -1; }
  int ruleParNumPoints(int) const override { return -1; }
  int cacheKey() const override { return _key; }

private:
  arma::mat _points;
  int _key;
};

// One-dimensional Gauss-Legendre points and weights on [-1, 1] (Abramowitz and
// Stegun 25.4.29), n = 1..5.
void gaussLegendre(int n, std::vector<double>& x, std::vector<double>& w);
// Gauss-Lobatto points on [-1, 1] for n = 5: -1, -sqrt(3/7), 0, sqrt(3/7), 1.
std::vector<double> lobatto5();
} // namespace ShapeTest

#endif
