// The registry, the facade's accessors and measures, the XDMF table and the
// rule lookups by cell type, on the registered descriptions.
#include "RegistryInitOrderProbe.h"

#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometry.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CellGeometryRegistry : public testing::Test {
protected:
  // Runs once, before the suite's first test. The border point test maps points through the
  // parent's shape, so it relies on the shape functions being initialised here.
  static void SetUpTestSuite() { ASSERT_TRUE(OvShape::initShapeFunctions()); }
};

// The largest node count is 27, reached by hex27, so both probe fields and the live call must
// agree on it. Registering a bigger cell changes the two maxima but not hex27Nodes.
TEST_F(CellGeometryRegistry, EveryTypeIsRegisteredBeforeAnyStaticInitialiserAsks) {
  EXPECT_EQ(registryInitOrderProbe.maxNumNodes, 27);
  EXPECT_EQ(registryInitOrderProbe.hex27Nodes, 27);
  EXPECT_EQ(OvCellGeometry::maxNumNodes(), 27);
  // Type values run from 0 without gaps, so t serves as both the lookup index and the expected
  // type. The null check is an ASSERT because the next line dereferences info.
  for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
    const OvCellGeometryInfo* info = OvCellGeometry::geometryInfo(OvCellType(t));
    ASSERT_NE(info, nullptr) << t;
    EXPECT_EQ(info->type, t);
    EXPECT_EQ(OvCellGeometry(OvCellType(t)).type(), t);
  }
  // Values outside the range give null rather than a neighbouring row. As the loop above demands a
  // description for each lower type, 38 here means at most 38 types; adding one at that value
  // requires changing this list.
  for (int t : {-1, 38, 39, 100})
    EXPECT_EQ(OvCellGeometry::geometryInfo(OvCellType(t)), nullptr) << t;
}

TEST_F(CellGeometryRegistry, FamilyAndFaceNames) {
  EXPECT_STREQ(OvCellGeometry::familyTypeToStr(OV_HEX_FAMILY), "hex");
  EXPECT_STREQ(OvCellGeometry::familyTypeToStr(OV_HHEX_FAMILY), "hhex");
  EXPECT_STREQ(OvCellGeometry::faceTypeToStr(OV_QUAD_FACE), "quad");
  EXPECT_STREQ(OvCellGeometry::faceTypeToStr(OV_TRI_FACE), "tri");
  EXPECT_STREQ(OvCellGeometry::familyTypeToStr(OvCellFamilyType(99)), "");
  // Name lookup ignores case but needs the whole name: "INT3DQ" is found, "hexa" is not matched to
  // "hex". The literals also pin the enum values, so renumbering a family or face breaks these
  // lines.
  EXPECT_EQ(OvCellGeometry::strToFamilyType("INT3DQ"), 108);
  EXPECT_EQ(OvCellGeometry::strToFamilyType("bar"), 100);
  EXPECT_EQ(OvCellGeometry::strToFamilyType("hexa"), -1);
  EXPECT_EQ(OvCellGeometry::strToFaceType("Tri"), 1);
  EXPECT_EQ(OvCellGeometry::strToFaceType("hex"), -1);
  EXPECT_EQ(OvCellGeometry::strToFaceType(""), -1);
  EXPECT_STREQ(OvCellGeometry(OV_INT3DQ20).typeName(), "int3dq20");
}

TEST_F(CellGeometryRegistry, EdgeAndFaceAccessors) {
  const OvCellGeometry quad4(OV_QUAD4), quad8(OV_QUAD8), bar2(OV_BAR2), wedge6(OV_WEDGE6);
  // The order of the two nodes doesn't matter: 1, 0 finds the same edge as 0, 1. Nodes 0 and 2 are
  // a diagonal of the quad, so they give -1.
  EXPECT_EQ(quad4.edgeFromNodes(1, 0), 0);
  EXPECT_EQ(quad4.edgeFromNodes(0, 2), -1);
  // Node 4 does lie on edge 0, as nodeOnEdge confirms below, but edges are looked up by their two
  // end nodes only.
  EXPECT_EQ(quad8.edgeFromNodes(0, 4), -1);
  EXPECT_EQ(quad8.edgeFromNodes(3, 0), 3);
  EXPECT_EQ(bar2.edgeFromNodes(0, 1), 0);
  EXPECT_EQ(quad8.edgeElementNode(0, 1), 1);
  // An edge lists its end nodes first and its mid-side node last: local index 1 is node 1, local
  // index 2 is node 4.
  EXPECT_EQ(quad8.edgeElementNode(0, 2), 4);
  EXPECT_EQ(quad4.edgeElementNode(2, 1), quad4.lastEdgeNode(2));
  EXPECT_TRUE(quad8.nodeOnEdge(4, 0));
  EXPECT_FALSE(quad8.nodeOnEdge(5, 0));
  EXPECT_EQ(quad8.edgeElement(0), OV_BAR3);
  EXPECT_EQ(quad8.edgeLinearElement(0), OV_BAR2);
  // A wedge mixes triangles and quads, so the face type has to be asked for per face. numFaceTypes
  // counts the distinct shapes, hence 2 for the types in the loop below.
  EXPECT_EQ(wedge6.faceType(0), OV_TRI_FACE);
  EXPECT_EQ(wedge6.faceType(1), OV_QUAD_FACE);
  for (OvCellType t : {OV_WEDGE6, OV_WEDGE15, OV_PYRA5, OV_PYRA13, OV_INT3DL6, OV_INT3DQ15})
    EXPECT_EQ(OvCellGeometry(t).numFaceTypes(), 2) << t;
  EXPECT_EQ(OvCellGeometry(OV_HEX27).numVolumeInternalNodes(), 1);
  EXPECT_EQ(OvCellGeometry(OV_HEX27).volumeInternalNode(0), 26);
  EXPECT_TRUE(OvCellGeometry(OV_QUAD4).hasCapability(OV_CAPABILITY_2));
  EXPECT_FALSE(OvCellGeometry(OV_QUAD9).hasCapability(OV_CAPABILITY_1));
}

TEST_F(CellGeometryRegistry, MeasuresFollowTheDimensionClass) {
  // Coordinates have one row per axis and one column per node, in the cell's own node order.
  const arma::mat square = {{0, 1, 1, 0}, {0, 0, 1, 1}};
  const arma::mat cube = {{0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1},
                          {0, 0, 0, 0, 1, 1, 1, 1}};
  const arma::mat bar = {{0, 3}, {0, 4}};
  const arma::mat band = {{0, 1, 1, 0}, {0, 0, 0.1, 0.1}};
  arma::mat slab = cube;
  // A thickness of 0.1 instead of 1 keeps the slab's mid-surface area at 1, so any influence of
  // thickness on the measures would show.
  slab.row(2) *= 0.1;

  const OvCellGeometry quad4(OV_QUAD4), hex8(OV_HEX8), bar2(OV_BAR2), int2dl4(OV_INT2DL4),
      int3dl8(OV_INT3DL8);
  EXPECT_NEAR(quad4.area(square), 1.0, 1e-15);
  // Asking for a measure of another dimension returns exactly zero, hence EXPECT_EQ here and
  // EXPECT_NEAR for computed values.
  EXPECT_EQ(quad4.length(square), 0.0);
  EXPECT_NEAR(quad4.characteristicLength(square), 1.0, 1e-15);
  EXPECT_NEAR(hex8.volume(cube), 1.0, 1e-15);
  EXPECT_EQ(hex8.area(cube), 0.0);
  EXPECT_NEAR(hex8.characteristicLength(cube), 1.0, 1e-15);
  // The unit cube gives 1 under any root. Scaled by 8 the volume is 512, and only the cube root
  // returns 8.
  EXPECT_NEAR(hex8.characteristicLength(8.0 * cube), 8.0, 1e-13);
  EXPECT_NEAR(bar2.length(bar), 5.0, 1e-15);
  EXPECT_EQ(bar2.area(bar), 0.0);
  // Interface cells are measured one dimension lower: the 1 by 0.1 band has length 1 and area 0,
  // and the slab has an area but no volume.
  EXPECT_NEAR(int2dl4.length(band), 1.0, 1e-15);
  EXPECT_EQ(int2dl4.area(band), 0.0);
  EXPECT_NEAR(int2dl4.characteristicLength(band), 1.0, 1e-15);
  EXPECT_NEAR(int3dl8.area(slab), 1.0, 1e-15);
  EXPECT_EQ(int3dl8.volume(slab), 0.0);
  // The scaled slab has area 16, so the characteristic length is its square root, 4. A cube root
  // of the volume 6.4 would give about 1.86.
  EXPECT_NEAR(int3dl8.characteristicLength(4.0 * slab), 4.0, 1e-14);
}

TEST_F(CellGeometryRegistry, MeasuresByIntegration) {
  const OvCellGeometryInfo* quad4 = OvCellGeometry::geometryInfo(OV_QUAD4);
  const arma::mat square = {{0, 1, 1, 0}, {0, 0, 1, 1}};
  EXPECT_NEAR(quad4->dimensionByIntegration(square), 1.0, 1e-15);
  arma::vec c;
  quad4->centroidByIntegration(square, c);
  ASSERT_EQ(c.n_elem, 2u);
  EXPECT_NEAR(c[0], 0.5, 1e-15);
  EXPECT_NEAR(c[1], 0.5, 1e-15);
  // A trapezoid: area 1.5, centroid x = 7/9 by the composite-area formula.
  const arma::mat trapezoid = {{0, 2, 1, 0}, {0, 0, 1, 1}};
  EXPECT_NEAR(quad4->dimensionByIntegration(trapezoid), 1.5, 1e-15);
  quad4->centroidByIntegration(trapezoid, c);
  // The plain mean of the vertices would be (0.75, 0.5), so this shape, unlike the square, tells a
  // true area-weighted centroid from an average.
  EXPECT_NEAR(c[0], 7.0 / 9.0, 1e-15);
  EXPECT_NEAR(c[1], 4.0 / 9.0, 1e-15);
  // A cell collapsed onto a segment has no measure: its vertices' mean.
  const arma::mat flat = {{0, 2, 2, 0}, {0, 0, 0, 0}};
  // With zero area, dividing by the measure would give NaN. The mean is (0 + 2 + 2 + 0) / 4 = 1,
  // which also differs from the 7/9 left in c.
  quad4->centroidByIntegration(flat, c);
  EXPECT_NEAR(c[0], 1.0, 1e-15);
  EXPECT_NEAR(c[1], 0.0, 1e-15);
  EXPECT_TRUE(c.is_finite());
}

TEST_F(CellGeometryRegistry, XdmfRecords) {
  const OvCellXdmfTopology& int2dl6 = OvCellGeometry::xdmfTopology(OV_INT2DL6);
  EXPECT_EQ(int2dl6.topologyId, 37);
  EXPECT_STREQ(int2dl6.topologyName, "Quadrilateral_8");
  EXPECT_EQ(int2dl6.orderKind, 2);
  // The order has one entry for each of the eight topology slots, though the cell has six nodes.
  // Slots 4 and 6 have no node and hold -1; slots 5 and 7 take nodes 5 and 4.
  EXPECT_EQ(int2dl6.nodeOrder, (QVector<int>{0, 1, 2, 3, -1, 5, -1, 4}));
  const OvCellXdmfTopology& wedge6 = OvCellGeometry::xdmfTopology(OV_WEDGE6);
  // Nodes 1 and 2 swap, as do 4 and 5, which reverses the winding of both triangles. The swap is
  // its own inverse, so it reads the same in either direction.
  EXPECT_EQ(wedge6.nodeOrder, (QVector<int>{0, 2, 1, 3, 5, 4}));
  EXPECT_EQ(wedge6.orderKind, 1);
  const OvCellXdmfTopology& tet10 = OvCellGeometry::xdmfTopology(OV_TET10);
  EXPECT_EQ(tet10.nodeOrder, (QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Types without an XDMF topology still get a usable record: id -1 and the identity order over
  // all their nodes.
  for (OvCellType t : {OV_HQUADP, OV_INT3DL6, OV_DGHEX}) {
    SCOPED_TRACE(t);
    const OvCellXdmfTopology& none = OvCellGeometry::xdmfTopology(t);
    EXPECT_EQ(none.topologyId, -1);
    EXPECT_STREQ(none.topologyName, "");
    EXPECT_EQ(none.orderKind, 0);
    QVector<int> identity;
    for (int i = 0; i < OvCellGeometry(t).numNodes(); ++i)
      identity.append(i);
    EXPECT_EQ(none.nodeOrder, identity);
  }
  EXPECT_EQ(OvCellGeometry::xdmfTopology(OV_NO_CELL_TYPE).topologyId, -1);
  EXPECT_TRUE(OvCellGeometry::xdmfTopology(OV_NO_CELL_TYPE).nodeOrder.isEmpty());
}

TEST_F(CellGeometryRegistry, RuleLookupsByType) {
  // The caller owns the rule returned by instance, hence the unique_ptr. The rule reached through
  // geometryInfo below is only read, not deleted.
  std::unique_ptr<OvIntegrationRule> rule(
      OvIntegrationRule::instance(OV_QUAD8, 0, 0, AutoRule, -1, -1, -1));
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->ruleName(), QString("G3x3"));
  EXPECT_EQ(OvCellGeometry::geometryInfo(OV_QUAD4)->cellIntegrationRule()->ruleName(),
            QString("G2x2"));
  // A combination with no rule, such as Lobatto on a triangle, yields null, so callers must test
  // the result.
  EXPECT_EQ(OvIntegrationRule::instance(OV_TRI3, 0, 0, LobattoRule, -1, -1, -1), nullptr);

  EXPECT_EQ(OvBorderIntegrationRule::edgeInstance(OV_BAR2, 0, 0, AutoRule, -1), nullptr);
  EXPECT_EQ(OvBorderIntegrationRule::faceInstance(OV_QUAD4, 0, 0, -1, AutoRule, -1, -1), nullptr);
  EXPECT_EQ(OvBorderIntegrationRule::faceInstance(OV_TRI3, 0, 0, -1, AutoRule, -1, -1), nullptr);
  const OvCellGeometry quad4(OV_QUAD4), hex8(OV_HEX8), bar2(OV_BAR2);
  EXPECT_EQ(bar2.borderIntegrationRule(-1, AutoRule, -1, -1), nullptr);
  // borderIntegrationRule chooses by the cell's dimension: an edge rule with one coordinate for
  // quad4, a face rule with two for hex8, and null for bar2 above.
  std::unique_ptr<OvBorderIntegrationRule> edge(quad4.borderIntegrationRule(-1, AutoRule, -1, -1));
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->numBorderCoord(), 1);
  std::unique_ptr<OvBorderIntegrationRule> face(hex8.borderIntegrationRule(-1, AutoRule, -1, -1));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->numBorderCoord(), 2);
}

TEST_F(CellGeometryRegistry, BorderRulesReportTheirParentsNaturalCoordinates) {
  struct Case {
    OvCellType type;
    bool face;
    int borderCoord;
    int naturalCoord;
  };
  // Columns: parent type, face or edge rule, border coordinates, parent's natural coordinates.
  // Triangular borders count three coordinates and a tetrahedron four. The counts are independent:
  // the int3dl6 face has three border coordinates, but its parent has two natural ones.
  const Case cases[] = {
      {OV_QUAD4, false, 1, 2},    {OV_TRI3, false, 1, 3},     {OV_HEX8, false, 1, 3},
      {OV_HEX20, true, 2, 3},     {OV_TET4, true, 3, 4},      {OV_WEDGE6, true, 3, 3},
      {OV_INT2DL4, false, 1, 1},  {OV_INT2DQ8, false, 1, 1},  {OV_INT3DL8, true, 2, 2},
      {OV_INT3DQ20, false, 1, 2}, {OV_INT3DL6, true, 3, 2},   {OV_INT3DQ15, false, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<OvBorderIntegrationRule> rule(
        c.face ? OvBorderIntegrationRule::faceInstance(c.type, 0, 0, -1, AutoRule, -1, -1)
               : OvBorderIntegrationRule::edgeInstance(c.type, 0, 0, AutoRule, -1));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->numBorderCoord(), c.borderCoord);
    EXPECT_EQ(rule->numNaturalCoord(), c.naturalCoord);
  }
}

TEST_F(CellGeometryRegistry, BorderPointsAreTranslatedThroughTheParentShape) {
  std::unique_ptr<OvBorderIntegrationRule> edge(
      OvBorderIntegrationRule::edgeInstance(OV_QUAD4, 0, 0, GaussRule, 2));
  ASSERT_TRUE(edge);
  // The cache key is the rule family's base plus the number of points, here 2.
  EXPECT_EQ(edge->cacheKey(), LineGaussKey + 2);
  arma::vec s, x;
  double w;
  edge->integrationPoint(0, s, &w);
  // Point 0 sits at s = -1/sqrt(3). Edge 0 is the side y = -1, so s becomes x. The same s on edge
  // 1, the side x = 1, becomes y with its sign kept, which pins the direction of that edge.
  ASSERT_TRUE(edge->translatePoint(0, s, x));
  ASSERT_EQ(x.n_elem, 2u);
  EXPECT_NEAR(x[0], -1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(x[1], -1.0, 1e-15);
  ASSERT_TRUE(edge->translatePoint(1, s, x));
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(x[1], -1 / std::sqrt(3.0), 1e-15);

  std::unique_ptr<OvBorderIntegrationRule> face(
      OvBorderIntegrationRule::faceInstance(OV_HEX8, 0, 0, -1, GaussRule, 2, 2));
  ASSERT_TRUE(face);
  // Point 3 is the last of the 2 by 2 points, with both coordinates at +1/sqrt(3). Face 5 is the
  // side where the third coordinate is 1.
  face->integrationPoint(3, s, &w);
  ASSERT_TRUE(face->translatePoint(5, s, x));
  ASSERT_EQ(x.n_elem, 3u);
  EXPECT_NEAR(x[0], 1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(x[1], 1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(x[2], 1.0, 1e-15);
}

} // namespace
