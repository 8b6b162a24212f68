/*
 * Checks the geometry of single cells against values that can be worked out by hand: quality,
 * measures, node matrices, validity and border normals. The usual path is to build a one-cell mesh
 * from a list of points, take the coordinate accessor from that mesh, and pass it to the cell
 * method under test. The points double as the node order, so local edge and face numbers follow
 * from the order in which a test lists them. Passing no natural point to the normal methods asks
 * for the straight border's normal, and passing one asks for the normal of the curved border
 * there.
 */
#include "OvTestMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kTol = 1e-12;

// A mesh with one cell of the given type over the given points.
struct OneCell {
  OneCell(OvCellType type, const std::vector<std::array<double, 3>>& points, int dim) : mesh(dim)
  {
    QVector<int> nodes;
    // The indices returned by addNode keep the order of the points, so local node k of the cell is
    // points[k].
    for (const auto& p : points) nodes << mesh.addNode(p[0], p[1], p[2]);
    mesh.addCell(type, nodes);
    coord.reset(mesh.coordAccessor());
  }
  OvTestCell* cell() const { return mesh.testCell(0); }
  // Declared before coord, so the accessor is destroyed before the mesh it came from.
  OvTestMesh mesh;
  std::unique_ptr<OvValueAccessor> coord;
};

// Counterclockwise order gives a positive Jacobian; the same corners taken clockwise would count
// as inverted.
const std::vector<std::array<double, 3>> kUnitSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<std::array<double, 3>> kUnitCube = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

}  // namespace

TEST(OvCellTypes, NamesAndCounts)
{
  // The lookup ignores case and gives -1 for a name it does not know, such as one without its node
  // count.
  EXPECT_EQ(OvCell::strToType("QUAD4"), 4);
  EXPECT_EQ(OvCell::strToType("hex20"), int(OV_HEX20));
  EXPECT_EQ(OvCell::strToType("quad"), -1);
  EXPECT_STREQ(OvCell::typeToStr(OV_TRI6), "tri6");
  EXPECT_EQ(OvCell::typeToNumNodes(OV_HEX27), 27);
}

TEST(OvCellQuality, ClosedFormCases)
{
  // A three-node triangle has a constant Jacobian, so even the skewed one scores 1, while the
  // clockwise one has a negative determinant and scores 0. For the trapezoid the smallest
  // determinant is about 0.303 and the largest 0.447, a ratio of 0.677.
  struct Case {
    const char* name;
    OvCellType type;
    std::vector<std::array<double, 3>> points;
    double expected;
  } cases[] = {
      {"bar", OV_BAR2, {{0, 0, 0}, {7, -3, 0}}, 1.0},
      {"skewed triangle", OV_TRI3, {{0, 0, 0}, {5, 0, 0}, {4.5, 0.2, 0}}, 1.0},
      {"inverted triangle", OV_TRI3, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, 0.0},
      {"unit square", OV_QUAD4, kUnitSquare, 1.0},
      // det J = (3 - eta) / 8 at the 2x2 Gauss points eta = +-1/sqrt(3):
      // (3 - 1/sqrt(3)) / (3 + 1/sqrt(3)), worked by hand.
      {"trapezoid", OV_QUAD4, {{0, 0, 0}, {2, 0, 0}, {1.5, 1, 0}, {0.5, 1, 0}}, 0.6772190444071822},
      {"unit cube", OV_HEX8, kUnitCube, 1.0},
  };
  for (const Case& c : cases) {
    // Taking the dimension from the type's geometry lets one loop serve planar and solid cells.
    OneCell one(c.type, c.points, OvCellGeometry(c.type).numCoord());
    EXPECT_NEAR(one.cell()->quality(one.coord.get(), 1e-5), c.expected, 1e-10) << c.name;
  }
}

TEST(OvCellMeasures, VolumesAreasLengths)
{
  OneCell cube(OV_HEX8, kUnitCube, 3);
  EXPECT_NEAR(cube.cell()->volume(cube.coord.get(), GEOMETRY_DEFAULT), 1.0, kTol);
  EXPECT_NEAR(cube.cell()->characteristicLength(cube.coord.get(), GEOMETRY_ELEMENT), 1.0, kTol);
  EXPECT_NEAR(cube.cell()->area(cube.coord.get(), 0, GEOMETRY_ELEMENT), 1.0, kTol);
  EXPECT_NEAR(cube.cell()->length(cube.coord.get(), 0, GEOMETRY_ELEMENT), 1.0, kTol);

  // quad8 unit square with the middle node of the bottom edge pushed out by
  // d: the parabolic edge adds 2d/3 to the area
  const double d = 0.3;
  // Corners come first, then the middle nodes of edges 0-1, 1-2, 2-3 and 3-0. Only node 4 is
  // moved, so the element area is 1 + 0.2 = 1.2.
  OneCell quad8(OV_QUAD8, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0.5, -d, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}}, 2);
  EXPECT_NEAR(quad8.cell()->area(quad8.coord.get(), 0, GEOMETRY_ELEMENT), 1.0 + 2 * d / 3, 1e-10);
  // The linear route uses the corners alone and does not see the moved middle node.
  EXPECT_NEAR(quad8.cell()->area(quad8.coord.get(), 0, GEOMETRY_LINEAR), 1.0, 1e-12);
  arma::Mat<double> X;
  quad8.cell()->fillNodeMatrix(quad8.coord.get(), X, true, FILL_VERTICES);
  EXPECT_NEAR(quad8.cell()->area(X, 0, GEOMETRY_LINEAR), 1.0, 1e-12);
  // the matrix form on the linear route needs the corner columns
  EXPECT_THROW(quad8.cell()->area(arma::Mat<double>(2, 3, arma::fill::zeros), 0, GEOMETRY_LINEAR),
               std::logic_error);

  OneCell quad4(OV_QUAD4, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 2);
  // With straight edges and no middle nodes both routes must agree.
  EXPECT_NEAR(quad4.cell()->area(quad4.coord.get(), 0, GEOMETRY_LINEAR),
              quad4.cell()->area(quad4.coord.get(), 0, GEOMETRY_ELEMENT), kTol);
  EXPECT_NEAR(quad4.cell()->length(quad4.coord.get(), 1, GEOMETRY_ELEMENT), 1.0, kTol);
  // A planar cell reports zero volume; it is not an error.
  EXPECT_NEAR(quad4.cell()->volume(quad4.coord.get(), GEOMETRY_ELEMENT), 0.0, kTol);
  arma::Col<double> c;
  quad4.cell()->centroidCartesian(quad4.coord.get(), c, GEOMETRY_ELEMENT);
  EXPECT_NEAR(c[0], 1.0, kTol);
  EXPECT_NEAR(c[1], 0.5, kTol);

  // zero-thickness 2D interface of length 2
  OneCell interface(OV_INT2DL4, {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}}, 2);
  EXPECT_EQ(interface.cell()->area(interface.coord.get(), 0, GEOMETRY_ELEMENT), 0.0);
  EXPECT_NEAR(interface.cell()->length(interface.coord.get(), 0, GEOMETRY_ELEMENT), 2.0, kTol);
  // The area is zero here, so the characteristic length has to come from the length of the
  // interface.
  EXPECT_NEAR(interface.cell()->characteristicLength(interface.coord.get(), GEOMETRY_ELEMENT), 2.0, kTol);
}

TEST(OvCellMatrices, FillModes)
{
  // x of node k is k, so a column tells which node it holds
  std::vector<std::array<double, 3>> points;
  for (int k = 0; k < 8; ++k) points.push_back({double(k), 0, 0});
  OneCell quad8(OV_QUAD8, points, 2);
  arma::Mat<double> X;
  // With true the nodes are columns. Edge 0 gives its two corners, then its middle node 4.
  quad8.cell()->fillEdgeNodeMatrix(quad8.coord.get(), X, 0, true, FILL_NODES);
  ASSERT_EQ(X.n_cols, 3u);
  EXPECT_EQ(X(0, 0), 0.0);
  EXPECT_EQ(X(0, 1), 1.0);
  EXPECT_EQ(X(0, 2), 4.0);
  // With false the matrix is transposed to one row per node, and the middle node is left out.
  quad8.cell()->fillEdgeNodeMatrix(quad8.coord.get(), X, 0, false, FILL_VERTICES);
  ASSERT_EQ(X.n_rows, 2u);
  EXPECT_EQ(X(0, 0), 0.0);
  EXPECT_EQ(X(1, 0), 1.0);
  // The cell has no ghost nodes, so the matrix must be emptied instead of keeping its former
  // content.
  quad8.cell()->fillNodeMatrix(quad8.coord.get(), X, true, FILL_GHOSTS);
  EXPECT_EQ(X.n_cols, 0u);
  quad8.cell()->fillNodeMatrix(quad8.coord.get(), X, true, FILL_VERTICES);
  EXPECT_EQ(X.n_cols, 4u);
  quad8.cell()->fillNodeMatrix(quad8.coord.get(), X, false, FILL_ALL);
  EXPECT_EQ(X.n_rows, 8u);
  EXPECT_EQ(X.n_cols, 2u);

  // deformed: coordinates plus displacement, u node after node
  OneCell bar(OV_BAR2, {{0, 0, 0}, {1, 0, 0}}, 2);
  std::vector<double> disp = {0.1, 0.2, 0.3, 0.4};
  OvValueInfo dispInfo("u", "Displacement", Unit(), OV_VK_NODE_STATE_VARIABLE, OV_DIM_VECTOR, 2, 1);
  // The accessor is given pointers to two locals, which have to outlive its use below.
  OvTestArrayAccessor dispAcc(&dispInfo, &disp);
  arma::Col<double> u;
  bar.cell()->fillDeformedNodeMatrix(bar.coord.get(), &dispAcc, X, u, true, FILL_NODES);
  // Node 1 has displacement (0.3, 0.4), so it moves from (1, 0) to (1.3, 0.4). The vector u
  // receives the displacements unchanged, which allows an exact comparison.
  EXPECT_EQ(arma::conv_to<std::vector<double>>::from(u), disp);
  EXPECT_NEAR(X(0, 1), 1.3, kTol);
  EXPECT_NEAR(X(1, 1), 0.4, kTol);
}

TEST(OvCellValidity, NodeChecks)
{
  OneCell tri(OV_TRI3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 2);
  EXPECT_TRUE(tri.cell()->isValid(tri.coord.get(), 1e-8));
  OvTestMesh mesh(2);
  mesh.addNode(0, 0);
  mesh.addNode(1, 0);
  mesh.addNode(0, 1);
  // The first cell repeats node 1, and the second names node 5 in a mesh that has only nodes 0 to
  // 2.
  mesh.addCell(OV_TRI3, {0, 1, 1});
  mesh.addCell(OV_TRI3, {0, 1, 5});
  std::unique_ptr<OvValueAccessor> acc(mesh.coordAccessor());
  EXPECT_FALSE(mesh.cell(0)->isValid(acc.get(), 1e-8));
  EXPECT_FALSE(mesh.cell(1)->isValid(acc.get(), 1e-8));
  QList<int> invalid;
  // The mesh check goes on after the first bad cell and lists both.
  EXPECT_FALSE(mesh.isValid(&invalid, 1e-8));
  EXPECT_EQ(invalid, QList<int>({0, 1}));

  // The sums of the coordinates are 0.4 and 1.6 against the slanted edge x + y = 1. Both points
  // lie in the triangle's bounding box, so a box test alone would not tell them apart.
  arma::Col<double> inside = {0.2, 0.2}, outside = {0.8, 0.8};
  EXPECT_TRUE(tri.cell()->contains(tri.coord.get(), inside));
  EXPECT_FALSE(tri.cell()->contains(tri.coord.get(), outside));
}

namespace {
void expectVec(const arma::Col<double>& v, const std::vector<double>& e, const char* what)
{
  // A failed ASSERT leaves only this helper, which keeps the loop within v; the calling test goes
  // on.
  ASSERT_EQ(v.n_elem, e.size()) << what;
  for (size_t i = 0; i < e.size(); ++i) EXPECT_NEAR(v[i], e[i], 1e-12) << what << " component " << i;
}

// Each border normal is a unit vector pointing from the cell centre to the
// border centre, along it for these axis-aligned unit cells.
void expectOutwardNormals(const OneCell& one, bool faces)
{
  const OvCellGeometry g = one.cell()->geometry();
  arma::Mat<double> X;
  one.cell()->fillNodeMatrix(one.coord.get(), X, true, FILL_NODES);
  // The mean along dimension 1 averages over the columns, giving one value per coordinate.
  const arma::Col<double> centre = arma::mean(X, 1);
  const int n = faces ? g.numFaces() : g.numEdges();
  for (int b = 0; b < n; ++b) {
    arma::Mat<double> B;
    if (faces) one.cell()->fillFaceNodeMatrix(one.coord.get(), B, b, true, FILL_NODES);
    else one.cell()->fillEdgeNodeMatrix(one.coord.get(), B, b, true, FILL_NODES);
    // For edge 0 of the unit square this is (0.5, 0) - (0.5, 0.5) = (0, -0.5), which normalises to
    // (0, -1). The comparison holds only for cells where the line between the centres is
    // perpendicular to the border.
    arma::Col<double> out = arma::mean(B, 1) - centre;
    arma::Col<double> normal;
    one.cell()->borderNormal(one.coord.get(), b, nullptr, normal);
    ASSERT_EQ(normal.n_elem, out.n_elem) << "border " << b;
    EXPECT_NEAR(arma::norm(normal - out / arma::norm(out)), 0.0, 1e-12) << "border " << b;
  }
}
}  // namespace

TEST(OvElementNormals, LinesSurfacesSolids)
{
  arma::Col<double> n;
  OneCell bar(OV_BAR2, {{0, 0, 0}, {3, 4, 0}}, 2);
  // The borders of a line are its end points. The bar has length 5, so the normal at node 0 is
  // -(3, 4) / 5.
  bar.cell()->borderNormal(bar.coord.get(), 0, nullptr, n);
  expectVec(n, {-0.6, -0.8}, "bar border 0");
  bar.cell()->borderNormal(bar.coord.get(), 1, nullptr, n);
  expectVec(n, {0.6, 0.8}, "bar border 1");

  OneCell bar3d(OV_BAR3D2, {{0, 0, 0}, {0, 0, 2}}, 3);
  bar3d.cell()->borderNormal(bar3d.coord.get(), 1, nullptr, n);
  expectVec(n, {0, 0, 1}, "bar3d2 border 1");
  // The tangent runs from node 0 to node 1 even at border 0, where the outward normal points the
  // other way.
  bar3d.cell()->borderTangent(bar3d.coord.get(), 0, n);
  expectVec(n, {0, 0, 1}, "bar3d2 tangent");

  // This type stays planar: z = 5 must affect neither the size of the result nor its length, which
  // is still 5.
  OneCell bar2In3D(OV_BAR2, {{0, 0, 0}, {3, 4, 5}}, 3);
  bar2In3D.cell()->borderNormal(bar2In3D.coord.get(), 1, nullptr, n);
  expectVec(n, {0.6, 0.8}, "bar2 through a 3-component accessor");

  expectOutwardNormals(OneCell(OV_QUAD4, kUnitSquare, 2), false);
  expectOutwardNormals(OneCell(OV_QUAD3D4, kUnitSquare, 3), false);
  expectOutwardNormals(OneCell(OV_HEX8, kUnitCube, 3), true);

  OneCell quad(OV_QUAD4, kUnitSquare, 2);
  quad.cell()->borderNormal(quad.coord.get(), 0, nullptr, n);
  expectVec(n, {0, -1}, "quad4 edge 0");
  quad.cell()->borderTangent(quad.coord.get(), 0, n);
  expectVec(n, {1, 0}, "quad4 tangent 0");

  // a 3D quad tilted about x: the in-plane normal of edge 1 stays +x
  OneCell tilted(OV_QUAD3D4, {{0, 0, 0}, {1, 0, 0}, {1, 0.6, 0.8}, {0, 0.6, 0.8}}, 3);
  tilted.cell()->borderNormal(tilted.coord.get(), 1, nullptr, n);
  expectVec(n, {1, 0, 0}, "tilted quad3d4 edge 1");
  // Edge 2 is the far edge, so its normal follows the slope of the quad: (0, 0.6, 0.8) is already
  // of unit length.
  tilted.cell()->borderNormal(tilted.coord.get(), 2, nullptr, n);
  expectVec(n, {0, 0.6, 0.8}, "tilted quad3d4 edge 2");
}

// A quad8 quarter ring (radii 1 and 2): with a natural point the normal is
// that of the curved border there, not of its chord. At node 0 the inner
// border x(s) = m + s (c - a) / 2 + s^2 (a + c - 2 m) / 2 through a = (1, 0),
// m = (r, r), c = (0, 1), r = sqrt(1/2), has the tangent
// (c - a) / 2 - (a + c - 2 m).
TEST(OvElementNormals, CurvedBorderAtANaturalPoint)
{
  const double r = std::sqrt(0.5);
  OneCell ring(OV_QUAD8, {{1, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 1, 0}, {1.5, 0, 0}, {2 * r, 2 * r, 0}, {0, 1.5, 0},
                          {r, r, 0}}, 2);
  // The numbers are about tx = -0.086 and ty = 0.914, giving a normal near (-0.996, -0.093). An
  // exact circle would give (-1, 0); the difference is that of the parabola through the three
  // nodes.
  const double tx = -0.5 - (1 - 2 * r), ty = 0.5 - (1 - 2 * r);
  const double len = std::hypot(tx, ty);
  // Edge 3 is the side where the first natural coordinate is -1: node 0 is at its end, node 7 at
  // 0.
  const arma::Col<double> corner = {-1, -1}, middle = {-1, 0};
  arma::Col<double> n;
  ring.cell()->borderNormal(ring.coord.get(), 3, &corner, n);
  expectVec(n, {-ty / len, tx / len}, "inner border at node 0");
  // By symmetry the tangent at the middle is parallel to the chord, so this result and the one
  // without a point coincide.
  ring.cell()->borderNormal(ring.coord.get(), 3, &middle, n);
  expectVec(n, {-r, -r}, "inner border at its middle");
  // Without a point the chord's normal stays.
  ring.cell()->borderNormal(ring.coord.get(), 3, nullptr, n);
  expectVec(n, {-r, -r}, "chord");
}
