// Properties every shape must have, checked over all families: functions are
// 1 at their own node and 0 at the others, they sum to one, their derivatives
// are the derivatives of the values, and the transposed layout is exact.
#include "ShapeTestSupport.h"

#include "shape/OvHShape.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ShapeTest;

class ShapeFamily : public ::testing::TestWithParam<ShapeCase>
{
protected:
  void SetUp() override { shape.reset(GetParam().make()); }
  std::unique_ptr<OvShape> shape;

  bool barycentric() const
  {
    return GetParam().domain == Domain::Triangle3 || GetParam().domain == Domain::Tetrahedron4;
  }
};

TEST_P(ShapeFamily, KroneckerDeltaAtNodes)
{
  const int n = numNodeFunctions(*shape);
  arma::vec c, N;
  for (int i = 0; i < n; ++i)
  {
    shape->nodeNaturalCoord(i, c);
    ASSERT_EQ(int(c.n_elem), shape->numNaturalCoord());
    shape->shapeValues(c, N);
    // Hierarchical higher functions vanish at the vertices as well.
    for (arma::uword j = 0; j < N.n_elem; ++j)
      EXPECT_NEAR(N[j], int(j) == i ? 1.0 : 0.0, 1e-13) << "node " << i << " function " << j;
  }
}

TEST_P(ShapeFamily, PartitionOfUnityAndDerivativeSums)
{
  const int n = numNodeFunctions(*shape);
  arma::vec N;
  arma::mat dN;
  for (int seed = 1; seed <= 5; ++seed)
  {
    const arma::vec p = randomPoint(GetParam().domain, seed);
    shape->shapeValues(p, N);
    EXPECT_NEAR(arma::accu(N.head(n)), 1.0, 1e-13);
    shape->shapePartials(p, dN);
    ASSERT_EQ(dN.n_cols, arma::uword(shape->numNaturalCoord()));
    const arma::rowvec sums = arma::sum(dN.rows(0, n - 1), 0);
    // Along the constraint sum L = 1 of barycentric coordinates only the
    // differences of the column sums count.
    for (arma::uword d = 0; d < sums.n_elem; ++d)
      EXPECT_NEAR(sums[d], barycentric() ? sums[0] : 0.0, 1e-12) << "direction " << d;
  }
}

TEST_P(ShapeFamily, PartialsMatchCentralDifferences)
{
  const double h = 1e-6;
  arma::vec Np, Nm;
  arma::mat dN;
  for (int seed = 11; seed <= 13; ++seed)
  {
    const arma::vec p = randomPoint(GetParam().domain, seed);
    shape->shapePartials(p, dN);
    for (int d = 0; d < shape->numNaturalCoord(); ++d)
    {
      arma::vec pp = p, pm = p;
      pp[d] += h;
      pm[d] -= h;
      shape->shapeValues(pp, Np);
      shape->shapeValues(pm, Nm);
      ASSERT_EQ(Np.n_elem, dN.n_rows);
      for (arma::uword i = 0; i < Np.n_elem; ++i)
        EXPECT_NEAR(dN(i, d), (Np[i] - Nm[i]) / (2.0 * h), 1e-8)
            << "function " << i << " direction " << d;
    }
  }
}

TEST_P(ShapeFamily, TransposedLayoutIsExact)
{
  const arma::vec p = randomPoint(GetParam().domain, 21);
  arma::mat dN, dNt;
  shape->shapePartials(p, dN, false);
  shape->shapePartials(p, dNt, true);
  ASSERT_EQ(dNt.n_rows, dN.n_cols);
  EXPECT_LT(arma::abs(dNt - dN.t()).max(), 1e-12 * arma::abs(dN).max());

  // A cell at its natural coordinates, slightly sheared, in its Cartesian dimension.
  const int nv = numNodeFunctions(*shape);
  const int dim = shape->numCartesianCoord();
  arma::mat X(dim, nv, arma::fill::zeros);
  arma::vec c;
  const bool simplex = barycentric();
  for (int i = 0; i < nv; ++i)
  {
    shape->nodeNaturalCoord(i, c);
    const arma::vec v = simplex ? arma::vec(c.tail(c.n_elem - 1)) : c;
    for (arma::uword k = 0; k < v.n_elem && k < arma::uword(dim); ++k)
      X(k, i) = v[k] + 0.1 * k * v[0];
    if (dim > int(v.n_elem))
      X(dim - 1, i) += 0.05 * v[0]; // bars and surfaces tilted out of their axes
  }
  arma::mat J, Jt, dNc, dNct;
  shape->jacobian(p, X, J, false);
  shape->jacobian(p, X.t(), Jt, true);
  EXPECT_LT(arma::abs(Jt - J.t()).max(), 1e-12 * arma::abs(J).max());
  const double det = shape->shapeCartesianPartialsFromCoord(p, X, dNc, false);
  const double dett = shape->shapeCartesianPartialsFromCoord(p, X.t(), dNct, true);
  EXPECT_NEAR(det, dett, 1e-12 * std::abs(dett));
  // Wedges return the full determinant here and half of it as their measure scale.
  const double measureScale = GetParam().domain == Domain::Wedge ? 2.0 : 1.0;
  EXPECT_NEAR(det, measureScale * shape->scaledJacobianDet(J), 1e-12 * std::abs(det));
  ASSERT_EQ(dNct.n_rows, dNc.n_cols);
  EXPECT_LT(arma::abs(dNct - dNc.t()).max(), 1e-13);
}

INSTANTIATE_TEST_SUITE_P(AllShapes, ShapeFamily, ::testing::ValuesIn(allShapeCases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// Deleting through the interface runs the derived destructors (ASan builds).
TEST(ShapeLifetime, DeleteThroughInterface)
{
  for (const ShapeCase& c : allShapeCases())
  {
    OvShape* s = c.make();
    EXPECT_GT(s->numFunctions(), 0) << c.name;
    delete s;
  }
}
