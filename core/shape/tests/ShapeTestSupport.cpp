/*
 * Supplies the shape tests with their inputs: a table of named shape factories, repeatable random
 * points, and quadratures over the natural domains. A test takes a case from the table, by looping
 * or by name, calls its factory and owns the new shape, then passes the case's domain on to get
 * points in the coordinates that shape expects. The table is built on first use and then shared.
 * Armadillo's random generator is shared state too, and drawing a point reseeds it. The
 * quadratures are products of one-dimensional Gauss rules, collapsed onto triangles and
 * tetrahedra.
 */
#include "ShapeTestSupport.h"

#include "shape/OvBarShape.h"
#include "shape/OvHHexPShape.h"
#include "shape/OvHQuadPShape.h"
#include "shape/OvHexShape.h"
#include "shape/OvInt2DShape.h"
#include "shape/OvInt3DShape.h"
#include "shape/OvInt3DTriShape.h"
#include "shape/OvPyraShape.h"
#include "shape/OvQuadShape.h"
#include "shape/OvTetShape.h"
#include "shape/OvTriShape.h"
#include "shape/OvWedgeShape.h"

#include <cmath>
#include <stdexcept>

namespace ShapeTest
{
const std::vector<ShapeCase>& allShapeCases()
{
  // A function-local static is initialised once, even with several threads, and lives to the end
  // of the program, so references to its cases stay valid. The names also become the names of
  // parameterised tests, so they must be unique and use only letters, digits and underscores.
  static const std::vector<ShapeCase> cases = [] {
    std::vector<ShapeCase> c = {
        {"bar2", [] { return new OvBar2Shape; }, Domain::Line},
        {"bar3", [] { return new OvBar3Shape; }, Domain::Line},
        {"bar3d2", [] { return new OvBar3D2Shape; }, Domain::Line},
        {"bar3d3", [] { return new OvBar3D3Shape; }, Domain::Line},
        {"quad4", [] { return new OvQuad4Shape; }, Domain::Square},
        {"quad8", [] { return new OvQuad8Shape; }, Domain::Square},
        {"quad9", [] { return new OvQuad9Shape; }, Domain::Square},
        {"quad3d4", [] { return new OvQuad3D4Shape; }, Domain::Square},
        {"quad3d8", [] { return new OvQuad3D8Shape; }, Domain::Square},
        {"tri3", [] { return new OvTri3Shape; }, Domain::Triangle3},
        {"tri6", [] { return new OvTri6Shape; }, Domain::Triangle3},
        {"tri3d3", [] { return new OvTri3D3Shape; }, Domain::Triangle3},
        {"tri3d6", [] { return new OvTri3D6Shape; }, Domain::Triangle3},
        {"int2dl4", [] { return new OvInt2DL4Shape; }, Domain::Line},
        {"int2dl6", [] { return new OvInt2DL6Shape; }, Domain::Line},
        {"int2dq6", [] { return new OvInt2DQ6Shape; }, Domain::Line},
        {"int2dq8", [] { return new OvInt2DQ8Shape; }, Domain::Line},
        {"hex8", [] { return new OvHex8Shape; }, Domain::Cube},
        {"hex20", [] { return new OvHex20Shape; }, Domain::Cube},
        {"hex27", [] { return new OvHex27Shape; }, Domain::Cube},
        {"tet4", [] { return new OvTet4Shape; }, Domain::Tetrahedron4},
        {"int3dl8", [] { return new OvInt3DL8Shape; }, Domain::Square},
        {"int3dl12", [] { return new OvInt3DL12Shape; }, Domain::Square},
        {"int3dq16", [] { return new OvInt3DQ16Shape; }, Domain::Square},
        {"int3dq20", [] { return new OvInt3DQ20Shape; }, Domain::Square},
        {"int3dl6", [] { return new OvInt3DL6Shape; }, Domain::Triangle2},
        {"int3dl9", [] { return new OvInt3DL9Shape; }, Domain::Triangle2},
        {"int3dq12", [] { return new OvInt3DQ12Shape; }, Domain::Triangle2},
        {"int3dq15", [] { return new OvInt3DQ15Shape; }, Domain::Triangle2},
        {"tet10", [] { return new OvTet10Shape; }, Domain::Tetrahedron4},
        {"wedge6", [] { return new OvWedge6Shape; }, Domain::Wedge},
        {"wedge15", [] { return new OvWedge15Shape; }, Domain::Wedge},
        {"pyra5", [] { return new OvPyra5Shape; }, Domain::Pyramid},
        {"pyra13", [] { return new OvPyra13Shape; }, Domain::Pyramid},
    };
    for (int p = 1; p <= 5; ++p)
    {
      for (int q = 0; q <= 4; ++q)
      {
        // Orders p = 3 and q = 2 give "3_2", so the case is found as "hquadp3_2".
        const std::string o = std::to_string(p) + "_" + std::to_string(q);
        // p and q are captured by value because the factory runs long after these loops have
        // ended.
        c.push_back({"hquadp" + o, [p, q] { return new OvHQuadPShape(p, q); }, Domain::Square});
        c.push_back({"hhexp" + o, [p, q] { return new OvHHexPShape(p, q); }, Domain::Cube});
      }
      // These shapes are built from p alone, so they stand outside the q loop; inside it their
      // names would repeat.
      c.push_back({"dgquad" + std::to_string(p), [p] { return new OvDGQuadShape(p); }, Domain::Square});
      c.push_back({"dghex" + std::to_string(p), [p] { return new OvDGHexShape(p); }, Domain::Cube});
    }
    return c;
  }();
  return cases;
}

int numNodeFunctions(const OvShape& shape)
{
  // The cast yields null for a shape that is not hierarchical, and then all functions count.
  // Hierarchical shapes list their vertex functions first, so callers can take the first n values:
  // hquadp3_2 has 4 such functions among its 16 P functions.
  const auto* h = dynamic_cast<const OvHShape*>(&shape);
  return h ? h->numPVertexFunctions() : shape.numFunctions();
}

arma::vec randomPoint(Domain domain, arma::arma_rng::seed_type seed)
{
  // The generator is global: the same seed always gives the same point, but a random sequence the
  // caller had begun is restarted as well.
  arma::arma_rng::set_seed(seed);
  // u lies between 0.05 and 0.95, and s between -0.9 and 0.9. The margin leaves room for the small
  // steps of difference quotients.
  auto u = [] { return 0.05 + 0.9 * arma::randu(); };
  auto s = [&] { return 2.0 * u() - 1.0; };
  switch (domain)
  {
  case Domain::Line: return {s()};
  case Domain::Square: return {s(), s()};
  case Domain::Cube:
  case Domain::Pyramid: return {s(), s(), s()};
  case Domain::Triangle3:
  {
    // b takes a share of what a has left, so the first coordinate stays positive: a = 0.5 and a
    // draw of 0.4 give b = 0.2 and the point (0.3, 0.5, 0.2).
    const double a = u(), b = u() * (1.0 - a);
    return {1.0 - a - b, a, b};
  }
  case Domain::Triangle2:
  {
    const double a = u(), b = u() * (1.0 - a);
    return {a, b};
  }
  case Domain::Wedge:
  {
    const double a = u(), b = u() * (1.0 - a);
    return {a, b, s()};
  }
  case Domain::Tetrahedron4:
  {
    const double a = u(), b = u() * (1.0 - a), c = u() * (1.0 - a - b);
    return {1.0 - a - b - c, a, b, c};
  }
  }
  // Reached only for a value outside the enumeration; the result is an empty vector.
  return {};
}

void gaussLegendre(int n, std::vector<double>& x, std::vector<double>& w)
{
  switch (n)
  {
  case 1: x = {0.0}; w = {2.0}; break;
  case 2: x = {-0.577350269189625764509149, 0.577350269189625764509149}; w = {1.0, 1.0}; break;
  case 3:
    x = {-0.774596669241483377035853, 0.0, 0.774596669241483377035853};
    w = {0.555555555555555555555556, 0.888888888888888888888889, 0.555555555555555555555556};
    break;
  case 4:
    x = {-0.861136311594052575223946, -0.339981043584856264802666, 0.339981043584856264802666,
         0.861136311594052575223946};
    w = {0.347854845137453857373063, 0.652145154862546142626937, 0.652145154862546142626937,
         0.347854845137453857373063};
    break;
  // Serves n = 5. Callers index the results up to n - 1, so n must not exceed 5.
  default:
    x = {-0.906179845938663992797627, -0.538469310105683091036314, 0.0,
         0.538469310105683091036314, 0.906179845938663992797627};
    w = {0.236926885056189087514264, 0.478628670499366468041292, 0.568888888888888888888889,
         0.478628670499366468041292, 0.236926885056189087514264};
    break;
  }
}

std::vector<double> lobatto5()
{
  // The inner points are the zeros of the derivative of the Legendre polynomial P4, which is
  // proportional to 7 x^3 - 3 x: x = 0 and x^2 = 3/7.
  const double a = std::sqrt(3.0 / 7.0);
  return {-1.0, -a, 0.0, a, 1.0};
}

Quadrature gaussQuadrature(Domain domain, int n)
{
  std::vector<double> x, w;
  gaussLegendre(n, x, w);
  Quadrature q;
  auto add = [&](arma::vec p, double weight) {
    q.points.push_back(std::move(p));
    q.weights.push_back(weight);
  };
  // Points of [0, 1] for the collapsed maps.
  auto t = [&](int i) { return 0.5 * (x[i] + 1.0); };
  // All domains share one triple loop. Those with fewer directions add a point only while the
  // unused indices are 0, so a line gets n points, a square or triangle n^2 and the others n^3.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
      {
        switch (domain)
        {
        case Domain::Line:
          if (j == 0 && k == 0)
            add({x[i]}, w[i]);
          break;
        case Domain::Square:
          if (k == 0)
            add({x[i], x[j]}, w[i] * w[j]);
          break;
        case Domain::Cube:
        // The pyramid uses the points of the cube unchanged, because the collapse to the apex is
        // part of the shape's own map and enters through its Jacobian.
        case Domain::Pyramid: add({x[i], x[j], x[k]}, w[i] * w[j] * w[k]); break;
        case Domain::Triangle3:
        case Domain::Triangle2:
          if (k == 0)
          {
            // (a, b) in [0, 1]^2 -> (a, b (1 - a)), Jacobian 1 - a; weights sum to 1.
            const double a = t(i), b = t(j) * (1.0 - a), wt = 0.5 * w[i] * w[j] * (1.0 - a);
            if (domain == Domain::Triangle3)
              add({1.0 - a - b, a, b}, wt);
            else
              add({a, b}, wt);
          }
          break;
        case Domain::Wedge:
        {
          // The triangle weight times the axial weight: the sums 1 and 2 multiply to 2.
          const double a = t(i), b = t(j) * (1.0 - a), wt = 0.5 * w[i] * w[j] * (1.0 - a) * w[k];
          add({a, b, x[k]}, wt);
          break;
        }
        case Domain::Tetrahedron4:
        {
          const double a = t(i), b = t(j) * (1.0 - a), c = t(k) * (1.0 - a) * (1.0 - t(j));
          // The collapsed map has the Jacobian (1 - a)^2 (1 - t(j)), whose integral over the cube
          // of side 2 is 8 / 3 / 2 = 4/3. The factor 0.75 brings the sum of the weights to 1, for
          // which n must be at least 2.
          const double wt = 0.75 * w[i] * w[j] * w[k] * (1.0 - a) * (1.0 - a) * (1.0 - t(j));
          add({1.0 - a - b - c, a, b, c}, wt);
          break;
        }
        }
      }
  return q;
}

const ShapeCase& shapeCase(const std::string& name)
{
  for (const ShapeCase& c : allShapeCases())
    if (c.name == name)
      return c;
  // An exception that leaves a test body is reported as a failure, so a misspelt name cannot pass
  // unnoticed.
  throw std::invalid_argument("no shape case " + name);
}
} // namespace ShapeTest
