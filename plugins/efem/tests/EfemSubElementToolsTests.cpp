// Sub-elements of enriched elements against hand-computed geometry: plane
// elements split along their cuts (areas and vertices from closed forms),
// the typing of vertex lists with the side pairs and flags of fracture
// pieces, Gauss values carried to the new points (linear fields reproduced,
// closed fracture pieces in their own frame), the fracture pieces of plane
// cuts of a cube in 3 to 6 corners (areas and centroids by hand), and the
// tetrahedra TetGen makes of a cut hexahedron (volumes on each side of the
// cut: TetGen numbers and places points its own way). The sub-element
// invariants are checked after every operation.

#include "tests/EfemModelFixture.h"
#include "tests/EfemSubElementChecks.h"

#include "tools/EfemTools.h"

#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/EfemGaussAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace {

// A unit square (2D) or unit cube (3D) with the given ghost nodes.
QByteArray unitCell(bool space, const QByteArray& ghosts)
{
    // Without ghosts the whole ghostData key is left out. Ghost nodes stay enabled, so a cell
    // without a cut is built like the others.
    const QByteArray g = ghosts.isEmpty() ? QByteArray() : " ghostData = {" + ghosts + "},";
    if (!space)
        return "coordinateDim = 2, useGhostNodes = true, nodeData = {{0,0},{1,0},{1,1},{0,1}}," + g +
               " cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4}} }}";
    // The bottom face comes first, counter-clockwise, then the top face above it. efemCellMeasure
    // splits a hexahedron by this order. The cell list counts nodes from 1, whereas the tests
    // count ghost nodes from 0.
    return "coordinateDim = 3, useGhostNodes = true, nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},"
           "{1,1,1},{0,1,1}}," +
           g + " cellData = {{ cellType = 'hex8', cellList = {{1,2,3,4,5,6,7,8}} }}";
}

// Signed shoelace area: positive for a counter-clockwise polygon, negative for a clockwise one,
// which the split test uses to check the winding. The unit square gives terms 0 + 1 + 1 + 0 = 2,
// so area 1. A vertex that repeats its neighbour adds nothing.
double polygonArea(const arma::mat& P)
{
    double s = 0.0;
    for (arma::uword i = 0; i < P.n_cols; ++i) {
        const arma::uword j = (i + 1) % P.n_cols;
        s += P(0, i) * P(1, j) - P(0, j) * P(1, i);
    }
    return s / 2.0;
}

// Fixture with a mesh of one cell and the enrichment data of its element. loadCell comes first and
// may be called again for a fresh cell; addCut then writes a cut straight into the enrichment
// data, so splitting, record making and value transfer can be tested without a fracture that has
// grown through the mesh.
class EfemSubElementModel : public EfemMeshModel
{
protected:
    // A failing ASSERT in this helper leaves the helper and not the calling test, which is why the
    // pointers m, e and d should be read as valid after a successful load alone.
    void loadCell(bool space, const QByteArray& ghosts)
    {
        // Both were made from the mesh of the previous load, so they are released before the model
        // is loaded again.
        tools.reset();
        coordinates.reset();
        ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", unitCell(space, ghosts)))) << model.log();
        m = efem();
        ASSERT_NE(m, nullptr);
        coordinates.reset(m->nodeCoordAccessor(Unit(), log));
        // The list of physics is empty: these tests need the geometry and the stored Gauss values,
        // no equations.
        tools = std::make_unique<EfemTools>(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
        e = m->element(0);
        ASSERT_TRUE(m->createEnrichedData(e));
        d = m->enrichedData(e);
    }
    // A fracture of the given texts whose cut of the element runs through
    // the given ghost nodes: its cut-point record and fracture segment.
    void addCut(const std::vector<int>& ghosts, const char* type = "NaturalFrac", const char* state = "Closed")
    {
        // The number of the new fracture is the count before it is added, so the first cut after
        // loadCell belongs to fracture 0.
        const int f = m->naturalFractures().size();
        const int dim = tools->dimension();
        // The two end points stay at zero, as the expected pieces follow from the ghost nodes in
        // the record. The coordinate list has 2 * dim entries, 4 in the plane and 6 in space.
        m->addNaturalFracture(new EfemFracture(2, dim, std::vector<double>(size_t(2 * dim), 0.0), type, state));
        // A record holds the fracture number followed by the ghost node numbers. With one fracture
        // present, addCut({2, 3}) stores {1, 2, 3}.
        arma::vec record(ghosts.size() + 1);
        record[0] = f;
        for (size_t k = 0; k < ghosts.size(); ++k)
            record[arma::uword(k + 1)] = ghosts[k];
        // The same record goes into both lists. The cut points steer the splitting, the segments
        // the fracture pieces; two tests later overwrite one list alone to tell the two apart.
        d->appendCutPoint(record, true);
        d->appendFractureSegment(record, true);
    }
    void check() { expectSubElementInvariants(m, e, coordinates.get()); }

    // Members are destroyed in reverse order, so tools and coordinates go first, while the log and
    // the members of the base class still exist.
    const OvLogCategory log{QStringLiteral("test")};
    // m, e and d are plain pointers that this class does not delete; each loadCell sets them anew,
    // and values kept from before it must not be used.
    EfemOrvaMesh* m = nullptr;
    EfemElement* e = nullptr;
    EfemEnrichedElementData* d = nullptr;
    std::unique_ptr<OvValueAccessor> coordinates;
    std::unique_ptr<EfemTools> tools;
};

// ---- Splitting of plane elements

TEST_F(EfemSubElementModel, SplitPiecesMatchTheClosedForms)
{
    // A cut lists positions in ghosts, counted from 0. Areas and vertex counts are each sorted on
    // their own, so entry k of one does not belong to entry k of the other.
    struct Case {
        const char* what;
        QByteArray ghosts;
        std::vector<std::vector<int>> cuts;
        std::vector<double> areas;  // ascending
        std::vector<int> vertices;  // ascending
    };
    // The corner cut takes a triangle with legs of 0.5, area 0.125, and leaves five vertices
    // around 0.875. Each small corner has legs of 0.2 and area 0.02, so three of them leave 1 -
    // 0.06 = 0.94 with seven vertices and four leave 0.92 with eight. A cut that ends inside the
    // cell crosses the border once and leaves it whole.
    const Case cases[] = {
        {"no cut", "", {}, {1.0}, {4}},
        {"along x = 0.5", "{0.5,0},{0.5,1}", {{0, 1}}, {0.5, 0.5}, {4, 4}},
        {"corner cut", "{0,0.5},{0.5,1}", {{0, 1}}, {0.125, 0.875}, {3, 5}},
        {"corner to corner", "{0,0},{1,1}", {{0, 1}}, {0.5, 0.5}, {4, 4}},
        {"ends inside: one crossing", "{0,0.5},{0.5,0.5}", {{0, 1}}, {1.0}, {4}},
        {"two cuts", "{0.5,0},{0.5,1},{0,0.5},{1,0.5}", {{0, 1}, {2, 3}}, {0.25, 0.25, 0.25, 0.25}, {4, 4, 4, 4}},
        {"three corners", "{0.2,0},{0,0.2},{0.8,0},{1,0.2},{1,0.8},{0.8,1}", {{0, 1}, {2, 3}, {4, 5}},
         {0.02, 0.02, 0.02, 0.94}, {3, 3, 3, 7}},
        {"four corners", "{0.2,0},{0,0.2},{0.8,0},{1,0.2},{1,0.8},{0.8,1},{0.2,1},{0,0.8}",
         {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, {0.02, 0.02, 0.02, 0.02, 0.92}, {3, 3, 3, 3, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadCell(false, c.ghosts);
        // The load above brought a new mesh, so the fractures of each case are numbered from 0
        // again.
        for (const auto& cut : c.cuts)
            addCut(cut);
        QList<arma::mat> pieces;
        ASSERT_TRUE(tools->splitElement2D(m, e, pieces, tol)) << model.log();
        std::vector<double> areas;
        std::vector<int> vertices;
        for (const arma::mat& p : pieces) {
            EXPECT_GT(polygonArea(p), 0.0) << "counter-clockwise like the element";
            areas.push_back(polygonArea(p));
            vertices.push_back(int(p.n_cols));
        }
        // The order in which the splitter returns its pieces is left open here; the walk along the
        // border is tested separately below.
        std::sort(areas.begin(), areas.end());
        std::sort(vertices.begin(), vertices.end());
        ASSERT_EQ(areas.size(), c.areas.size());
        for (size_t k = 0; k < areas.size(); ++k)
            EXPECT_NEAR(areas[k], c.areas[k], 1e-12) << k;
        EXPECT_EQ(vertices, c.vertices);
        // Feeds the split result into the next stage, where the invariants compare the summed area
        // of the regular pieces with that of the element.
        ASSERT_TRUE(tools->createSubElements(m, e, pieces)) << model.log();
        check();
    }
}

TEST_F(EfemSubElementModel, SplitWalksTheBorderFromOneCrossingToTheOther)
{
    // Ghosts 0 and 1 are the mid-side crossings of the first cut; ghosts 2 and 3 lie on opposite
    // corners and serve the second.
    loadCell(false, "{0.5,0},{0.5,1},{0,0},{1,1}");
    addCut({0, 1});
    QList<arma::mat> pieces;
    ASSERT_TRUE(tools->splitElement2D(m, e, pieces, tol));
    ASSERT_EQ(pieces.size(), 2);
    // The first piece runs from crossing (0.5, 0) to crossing (0.5, 1) and then along the border
    // over (0, 1) to (0, 0). The second starts at the other crossing and goes round the right
    // half, so both are counter-clockwise.
    EXPECT_TRUE(arma::approx_equal(pieces[0], arma::mat{{0.5, 0.5, 0, 0}, {0, 1, 1, 0}}, "absdiff", 1e-15));
    EXPECT_TRUE(arma::approx_equal(pieces[1], arma::mat{{0.5, 0.5, 1, 1}, {1, 0, 0, 1}}, "absdiff", 1e-15));
    // From corner to corner the walk ends on the corner where the other
    // crossing lies: four columns, two of them equal.
    d->cutPoints[0] = {0, 2, 3};
    // Emptied so that the count below is that of the second split alone.
    pieces.clear();
    ASSERT_TRUE(tools->splitElement2D(m, e, pieces, tol));
    ASSERT_EQ(pieces.size(), 2);
    // Starts at (0, 0), crosses to (1, 1), passes (0, 1) and stops at (0, 0) again, so the first
    // and last columns are equal. The repeat does not change the area of 0.5.
    EXPECT_TRUE(arma::approx_equal(pieces[0], arma::mat{{0, 1, 0, 0}, {0, 1, 1, 0}}, "absdiff", 1e-15));
    EXPECT_TRUE(arma::approx_equal(pieces[1], arma::mat{{1, 0, 1, 1}, {1, 0, 0, 1}}, "absdiff", 1e-15));
}

// ---- Sub-element records

TEST_F(EfemSubElementModel, VertexListsAreTypedByTheirCount)
{
    struct Case {
        const char* what;
        bool space;
        QList<arma::mat> vertices;
        std::vector<OvCellType> types;
    };
    // A polygon of more than four vertices gives as many triangles as it has edges: five for the
    // pentagon and seven for the heptagon, not the n - 2 of a fan from one of its own vertices.
    const std::vector<OvCellType> two(2, OV_TRI3), five(5, OV_TRI3), seven(7, OV_TRI3), tets(5, OV_TET4);
    // The unit cube as five tetrahedra: four corners around a central one.
    const arma::mat A = {0, 0, 0}, B = {1, 0, 0}, C = {1, 1, 0}, D = {0, 1, 0}, E = {0, 0, 1}, F = {1, 0, 1},
                    G = {1, 1, 1}, H = {0, 1, 1};
    // Stacks the four corner rows and transposes them into a 3 x 4 matrix with one vertex per
    // column, the layout createSubElements takes.
    auto tet = [](const arma::mat& a, const arma::mat& b, const arma::mat& c, const arma::mat& d) {
        return arma::mat(arma::join_cols(arma::join_cols(a, b), arma::join_cols(c, d)).t());
    };
    // Each list must fill the whole cell or give no piece at all, or the invariant check on the
    // area fails. The five tetrahedra are four corners of volume 1/6 and a central one of 1/3,
    // together 1.
    const Case cases[] = {
        {"two triangles", false, {{{0, 1, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}}}, two},
        {"quad", false, {{{0, 1, 1, 0}, {0, 0, 1, 1}}}, {OV_QUAD4}},
        {"pentagon", false, {{{0, 1, 1, 0.5, 0}, {0, 0, 1, 1, 1}}}, five},
        {"heptagon", false, {{{0, 0.5, 1, 1, 1, 0.5, 0}, {0, 0, 0, 0.5, 1, 1, 1}}}, seven},
        {"two vertices", false, {{{0, 1}, {0, 1}}}, {}},
        {"five tetrahedra", true,
         {tet(A, B, D, E), tet(C, D, B, G), tet(F, B, E, G), tet(H, E, D, G), tet(B, D, E, G)}, tets},
        {"hexahedron", true, {{{0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}}},
         {OV_HEX8}},
        {"five points in space", true, {{{0, 1, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadCell(c.space, "");
        // A vertex count without a matching cell type is no failure: the call still returns true,
        // logs the count and adds no piece.
        ASSERT_TRUE(tools->createSubElements(m, e, c.vertices)) << model.log();
        ASSERT_EQ(d->subElements.size(), int(c.types.size()));
        for (size_t k = 0; k < c.types.size(); ++k) {
            EXPECT_EQ(d->subElements[int(k)]->cellType(), c.types[k]);
            EXPECT_FALSE(d->subElements[int(k)]->isFracture());
        }
        if (c.types.empty()) {
            EXPECT_TRUE(model.logged(QStringLiteral("Invalid element type with '%1' vertex.")
                                         .arg(c.vertices[0].n_cols)))
                << model.log();
        }
        // With no regular piece the invariants leave out the comparison of areas, so the refused
        // lists pass here as well.
        check();
    }
}

TEST_F(EfemSubElementModel, FanOfAPolygonSpansItsArea)
{
    loadCell(false, "");
    // Regular pentagon-like piece of area 0.875 (the corner cut's).
    const arma::mat pentagon = {{0.5, 0, 0, 1, 1}, {1, 0.5, 0, 0, 1}};
    // The second piece is the corner triangle of area 0.125 that completes the pentagon's 0.875 to
    // the unit square. Five triangles from the pentagon and the triangle itself make six pieces.
    ASSERT_TRUE(tools->createSubElements(m, e, {pentagon, arma::mat{{0, 0.5, 0}, {0.5, 1, 1}}})) << model.log();
    EXPECT_EQ(d->subElements.size(), 6);
    check();
    // Clockwise: refused before any of its triangles is made.
    loadCell(false, "");
    // Reversing the columns walks the same polygon the other way round, which makes it clockwise.
    ASSERT_FALSE(tools->createSubElements(m, e, {arma::fliplr(pentagon)}));
    EXPECT_EQ(d->subElements.size(), 0);
    // Messages name the element by its id, which starts at 1, although the test fetches it as
    // element 0.
    EXPECT_TRUE(model.logged("Element 1: a piece of 5 vertices is not counter-clockwise.")) << model.log();
}

TEST_F(EfemSubElementModel, FracturePiecesGetTheirSidePairAndFlag)
{
    struct Case {
        const char* type;
        const char* state;
        quint8 kind, open;
        bool warned;
    };
    // The first number tells a hydraulic fracture (1) from a natural one (0), the second an open
    // one (1) from a closed one (0). One unknown text is enough to set both to 0: 'HydraFrac' with
    // 'Ajar' loses its 1, and so does 'Open' with 'Crack'.
    const Case cases[] = {
        {"HydraFrac", "Open", 1, 1, false},
        {"HydraFrac", "Closed", 1, 0, false},
        {"NaturalFrac", "Open", 0, 1, false},
        {"NaturalFrac", "Closed", 0, 0, false},
        {"HydraFrac", "Ajar", 0, 0, true},
        {"Crack", "Open", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.state);
        loadCell(false, "{0.5,0},{0.5,1}");
        addCut({0, 1}, c.type, c.state);
        // An empty vertex list still makes the fracture piece.
        ASSERT_TRUE(tools->createSubElements(m, e, {})) << model.log();
        ASSERT_EQ(d->numFractureSubElements(), 1);
        EXPECT_EQ(d->subElements[0]->cellType(), OV_BAR2);
        EXPECT_TRUE(d->subElements[0]->isFracture());
        // Pieces are stored in the element's natural coordinates, 2x - 1 on the unit square. The
        // cut from (0.5, 0) to (0.5, 1) thus becomes (0, -1) to (0, 1).
        EXPECT_TRUE(arma::approx_equal(d->subElements[0]->nodeCoordinates, arma::mat{{0, 0}, {-1, 1}}, "absdiff",
                                       1e-12));
        EXPECT_EQ(d->sidePairs[0], qMakePair(c.kind, c.open));
        // An unknown text draws a warning and does not stop the piece from being made. Fractures
        // are counted from 0 in this message.
        EXPECT_EQ(model.logged("Fracture 0 has unknown type or state text."), c.warned) << model.log();
        check();
    }
}

TEST_F(EfemSubElementModel, RebuildKeepsTheSidePairsThatExist)
{
    loadCell(false, "{0.5,0},{0.5,1},{0,0.5},{1,0.5}");
    addCut({0, 1}, "NaturalFrac", "Closed");
    addCut({2, 3}, "HydraFrac", "Open");
    // Segment 0 was opened by an earlier step.
    d->addSidePair(0, 1, true);
    // The flag goes in along with the side pair, since the two lists must keep equal length and
    // agree on the open state.
    d->addFlag(true, true);
    QList<arma::mat> pieces;
    ASSERT_TRUE(tools->splitElement2D(m, e, pieces, tol));
    ASSERT_TRUE(tools->createSubElements(m, e, pieces)) << model.log();
    // Segment 0 keeps its stored {0, 1}, although the text 'Closed' of its fracture would give {0,
    // 0}. Segment 1 had no pair yet and takes {1, 1} from 'HydraFrac' and 'Open'.
    EXPECT_EQ(d->sidePairs, (QList<QPair<quint8, quint8>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(d->flags, (QList<bool>{true, true}));
    check();
}

TEST_F(EfemSubElementModel, RecordsThatCannotBeMadeAreRefused)
{
    loadCell(false, "{2,0},{2,1}");
    EXPECT_FALSE(tools->createSubElement(m, e, {{0, 1, 0}, {0, 0, 1}}, -1, 0, false));
    EXPECT_TRUE(model.logged("Invalid type '-1' for sub-element.")) << model.log();
    // The vertex at x = 2 has the natural coordinate 3, outside the range from -1 to 1 of the
    // cell.
    EXPECT_FALSE(tools->createSubElement(m, e, {{0, 2, 0}, {0, 0, 1}}, OV_TRI3, 0, false));
    EXPECT_TRUE(model.logged("Element 1: point (2, 0, 0) cannot be mapped into the element.")) << model.log();
    // A tetrahedron does not fit a plane element; the message gives the cell type by its number.
    EXPECT_FALSE(tools->createSubElement(m, e, {{0, 1, 0}, {0, 0, 1}}, OV_TET4, 0, false));
    EXPECT_TRUE(model.logged("Element 1 cannot take a sub-element of type 20.")) << model.log();
    EXPECT_EQ(d->subElements.size(), 0);
    // The rule set -1 is rule set 0.
    ASSERT_TRUE(tools->createSubElement(m, e, {{0, 1, 0}, {0, 0, 1}}, OV_TRI3, -1, false)) << model.log();
    EXPECT_EQ(d->subElements.size(), 1);
    // The vertices (0, 0), (1, 0) and (0, 1) are stored as (-1, -1), (1, -1) and (-1, 1).
    EXPECT_TRUE(arma::approx_equal(d->subElements[0]->nodeCoordinates, arma::mat{{-1, 1, -1}, {-1, -1, 1}},
                                   "absdiff", 1e-12));
}

// The plane cuts of the unit cube, corners listed around the polygon, with
// their areas and centroids by hand: the corner triangle x + y + z = 0.5
// (side sqrt(2)/2), the square x = 0.5, the pentagon x + y + 2z = 2.5 (the
// unit square less the corner triangle x + y < 0.5, stretched by
// sqrt(6)/2) and the regular hexagon x + y + z = 1.5 (side sqrt(2)/2).
struct PlaneCut {
    const char* what;
    QByteArray ghosts;
    double a, b, c, d;  // the plane a x + b y + c z = d
    int pieces;
    double area;
    arma::vec centroid;
    double below;  // volume of the cube where a x + b y + c z < d
    // The corners' ghost nodes, 0 .. n - 1.
    std::vector<int> corners() const
    {
        // Counts the corners by their opening braces, so ghosts must hold one brace pair per
        // corner and nothing else in braces.
        std::vector<int> g(static_cast<size_t>(ghosts.count('{')));
        std::iota(g.begin(), g.end(), 0);
        return g;
    }
};
// Triangles and quadrilaterals stay one piece, while five and six corners give one triangle per
// edge. The volume under the triangle is 0.5^3 / 6 = 1/48. The pentagon's area is its shadow on
// the xy plane, 0.875, times sqrt(6)/2. Above it lie 0.25 + 0.125/12 of the cube, which leaves the
// value in below.
const PlaneCut planeCuts[] = {
    {"triangle", "{0.5,0,0},{0,0.5,0},{0,0,0.5}", 1, 1, 1, 0.5, 1, std::sqrt(3.0) / 8.0, {1 / 6.0, 1 / 6.0, 1 / 6.0},
     1 / 48.0},
    {"square", "{0.5,0,0},{0.5,1,0},{0.5,1,1},{0.5,0,1}", 1, 0, 0, 0.5, 1, 1.0, {0.5, 0.5, 0.5}, 0.5},
    {"pentagon", "{0.5,0,1},{1,0,0.75},{1,1,0.25},{0,1,0.75},{0,0.5,1}", 1, 1, 2, 2.5, 5,
     0.875 * std::sqrt(6.0) / 2.0, {23 / 42.0, 23 / 42.0, 59 / 84.0}, 1.0 - 0.125 / 12.0 - 0.25},
    {"hexagon", "{1,0.5,0},{1,0,0.5},{0.5,0,1},{0,0.5,1},{0,1,0.5},{0.5,1,0}", 1, 1, 1, 1.5, 6,
     3.0 * std::sqrt(3.0) / 4.0, {0.5, 0.5, 0.5}, 0.5},
};

TEST_F(EfemSubElementModel, FracturePolygonsOfThreeToSixCornersInSpace)
{
    for (const PlaneCut& c : planeCuts) {
        SCOPED_TRACE(c.what);
        loadCell(true, c.ghosts);
        const int n = c.ghosts.count('{');
        addCut(c.corners(), "HydraFrac", "Open");
        // No volume pieces are passed, so the test sees the fracture pieces alone.
        ASSERT_TRUE(tools->createSubElements(m, e, {})) << model.log();
        ASSERT_EQ(d->numFractureSubElements(), c.pieces);
        const OvCellType want = n == 4 ? OV_QUAD4 : OV_TRI3;
        for (int k = 0; k < c.pieces; ++k) {
            EXPECT_EQ(m->fractureSubElement(e, k)->cellType(), want) << k;
            // Each triangle of a divided polygon must lead back to segment 0, the one record it
            // came from.
            EXPECT_EQ(d->fractureSegmentOfPiece(k), 0) << k;
        }
        EXPECT_EQ(d->fractureSegmentOfPiece(c.pieces), 1) << "past the pieces, one each";
        EXPECT_EQ(d->sidePairs.size(), c.pieces);
        EXPECT_EQ(d->sidePairs.count(qMakePair(quint8(1), quint8(1))), c.pieces) << "open hydraulic, each piece";
        double area = 0.0;
        arma::vec moment;
        // Integrates over the pieces with their own rules, so that wrong vertices, weights or
        // Jacobians would show in the area or in the centroid, which is moment divided by area.
        efemFractureMoments(m, e, coordinates.get(), area, moment);
        EXPECT_NEAR(area, c.area, 1e-12 * c.area);
        EXPECT_LT(arma::abs(moment / area - c.centroid).max(), 1e-12);
        arma::vec centroid;
        arma::mat P(3, size_t(n));
        for (int k = 0; k < n; ++k)
        {
            // The flag marks k as a ghost node; the bare number would stand for the mesh's
            // ordinary node k.
            const double* x = coordinates->value(OvMesh::setGhostFlag(k));
            P.col(arma::uword(k)) = arma::vec{x[0], x[1], x[2]};
        }
        // Computes the centroid from the corners directly, as a second way to the same point that
        // needs no sub-elements.
        ASSERT_TRUE(EfemTools::polygonCentroid3D(P, centroid));
        EXPECT_LT(arma::abs(centroid - c.centroid).max(), 1e-12);
        check();
    }
}

TEST_F(EfemSubElementModel, FracturePolygonsOutsideThreeToSixCornersAreRefused)
{
    loadCell(true, "{0,0,0.5},{1,0,0.5},{1,1,0.5},{0,1,0.5},{0.5,1,0.5},{0.5,0,0.5},{0,0.5,0.5}");
    addCut({0, 1, 2, 3, 4, 5, 6});
    // The tetrahedron passed along is a valid piece. That none is stored afterwards shows the
    // corner count is tested before anything is added.
    EXPECT_FALSE(tools->createSubElements(m, e, {{{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
    EXPECT_TRUE(model.logged("Element 1: fracture polygons with 7 corners are not supported.")) << model.log();
    EXPECT_EQ(d->subElements.size(), 0) << "refused before anything is added";
    // Five corners on one line enclose nothing.
    loadCell(true, "{0,0,0},{0.25,0.25,0.25},{0.5,0.5,0.5},{0.75,0.75,0.75},{1,1,1}");
    addCut({0, 1, 2, 3, 4});
    EXPECT_FALSE(tools->createSubElements(m, e, {}));
    // The polygon is counted from 1 in this message. Its five points all lie on the diagonal of
    // the cube.
    EXPECT_TRUE(model.logged("Element 1: fracture polygon 1 has no area.")) << model.log();
}

// ---- Gauss values at the new points

// Linear fields of x = (x, y[, z]) and state s: reproduced exactly by the
// shape interpolation of an affine element.
arma::vec stressField(const arma::vec& x, int s)
{
    // In the plane the field has the four components xx, yy, zz, xy; in space it has six, with xz
    // and yz at the end. Each state is shifted by 10, so values taken from the wrong state would
    // miss by far more than the tolerance.
    const double z = x.n_elem > 2 ? x[2] : 0.0;
    if (x.n_elem == 2)
        return arma::vec{1 + 2 * x[0] + 3 * x[1], 4 - x[0] + x[1], 5 + x[0], 6 + 2 * x[1]} + 10.0 * s;
    return arma::vec{1 + 2 * x[0] + 3 * z, 4 - x[0] + x[1], 5 + z, 6 + 2 * x[1], 7 - z, 8 + x[0] + x[1]} + 10.0 * s;
}
// State 1 lies 0.1 + 0.5 = 0.6 above state 0, and the values differ from those of the stress, so
// mixing up the attributes would show too.
arma::vec strainField(const arma::vec& x, int s) { return 0.01 * stressField(x, s) + 0.5 * s; }
double scalarField(const arma::vec& x, int s) { return 7 + x[0] - x[1] + 100.0 * s; }

// Adds Gauss attributes to the one-cell fixture. The order matters: addAttribute, then
// fillOrdinary to write the known fields at the ordinary points, then the sub-elements, and last
// transferGaussValues, whose results enriched reads back.
class EfemTransferModel : public EfemSubElementModel
{
protected:
    void addAttribute(const char* id, int components, int states)
    {
        // One component makes a scalar attribute, more make a vector. The tests use 4 components
        // in the plane, 6 in space and 1 for the scalar g.
        auto* info = new OvValueInfo(id, id, Unit(), OV_VK_GAUSS_ATTRIBUTE,
                                     components == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR, components, 1);
        // A ring of that many states.
        info->setHistory(states == 1 ? -1 : states);
        ASSERT_TRUE(m->addGaussAttributeSet(info)) << model.log();
        // Confirms that the history setting, -1 for a single state, gave the number of states the
        // test goes on to loop over.
        ASSERT_EQ(m->numGaussAttributeStates(id), states);
    }
    // Cartesian point of natural coordinates in the unit cell.
    static arma::vec at(const arma::vec& xi) { return (1.0 + xi) / 2.0; }
    // The fields at the element's ordinary points, every state.
    void fillOrdinary()
    {
        const OvIntegrationRule* rule = m->elementIntegrationRule(e->type(), 0);
        ASSERT_NE(rule, nullptr);
        for (const char* id : {"S", "Em", "g"}) {
            // The test that adds S alone relies on an attribute that is absent having no states,
            // so that this loop passes over it.
            for (int s = 0; s < m->numGaussAttributeStates(id); ++s) {
                // The qualified name calls the base class version, which reaches the ordinary
                // integration points; enriched reads the points of the sub-elements through
                // another accessor.
                std::unique_ptr<OvGaussAccessor> a(m->OvElementMesh::gaussAttributeAccessor(id, s, true, Unit(), log));
                ASSERT_NE(a, nullptr) << id;
                for (int i = 0; i < rule->numPoints(); ++i) {
                    arma::vec xi;
                    double w;
                    rule->integrationPoint(i, xi, &w);
                    const arma::vec x = at(xi);
                    // The first letter of the id picks the field: S for stress, E for strain,
                    // anything else the scalar.
                    const arma::vec v = id[0] == 'S' ? stressField(x, s)
                                        : id[0] == 'E' ? strainField(x, s)
                                                       : arma::vec{scalarField(x, s)};
                    ASSERT_TRUE(a->setValue(e, i, v.memptr())) << id << " " << i;
                }
            }
        }
    }
    arma::vec enriched(const char* id, int state, int ip)
    {
        // The accessor lives no longer than this function, so the values are copied into a vector
        // before it goes.
        std::unique_ptr<EfemGaussAccessor> a(m->enrichedGaussAttributeAccessor(id, state, true, Unit(), log));
        const double* p = a->valueAt(e, ip, nullptr);
        return arma::vec(p, arma::uword(a->valueSize()));
    }
};

TEST_F(EfemTransferModel, LinearFieldsReappearAndClosedPiecesTurnIntoTheirFrame)
{
    struct Case {
        const char* state;
        int stressStates, strainStates;
    };
    // One state each (the strain is the second attribute), two stress states.
    for (const Case& c : {Case{"Closed", 1, 1}, Case{"Closed", 2, 1}, Case{"Open", 1, 2}}) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.stressStates) + " " +
                     std::to_string(c.strainStates));
        loadCell(false, "{0.5,0},{0.5,1}");
        addAttribute("S", 4, c.stressStates);
        addAttribute("Em", 4, c.strainStates);
        addAttribute("g", 1, 1);
        // The fields are written before the cut is made, as they are the source the transfer
        // interpolates from.
        fillOrdinary();
        addCut({0, 1}, "NaturalFrac", c.state);
        QList<arma::mat> pieces;
        ASSERT_TRUE(tools->splitElement2D(m, e, pieces, tol));
        // The pieces must exist before the transfer, because the new points belong to them.
        ASSERT_TRUE(tools->createSubElements(m, e, pieces)) << model.log();
        ASSERT_TRUE(tools->transferGaussValues(m, e)) << model.log();
        check();
        const OvIntegrationRule* rule = m->enrichedElementIntegrationRule(e, 0);
        // Two quadrilateral halves with four points each. The points of the fracture piece are not
        // part of this rule and are checked separately below.
        ASSERT_EQ(rule->numPoints(), 8);
        for (int i = 0; i < rule->numPoints(); ++i) {
            arma::vec xi;
            double w;
            rule->integrationPoint(i, xi, &w);
            const arma::vec x = at(xi);
            for (int s = 0; s < c.stressStates; ++s)
                EXPECT_LT(arma::abs(enriched("S", s, i) - stressField(x, s)).max(), 1e-12) << i;
            for (int s = 0; s < c.strainStates; ++s)
                EXPECT_LT(arma::abs(enriched("Em", s, i) - strainField(x, s)).max(), 1e-12) << i;
            EXPECT_NEAR(enriched("g", 0, i)[0], scalarField(x, 0), 1e-12) << i;
        }
        // Along +y: xx' = yy, yy' = xx, xy' = -xy, zz kept; the scalar as it is.
        const EfemSubElement* piece = m->fractureSubElement(e, 0);
        const OvIntegrationRule* line = m->subElementIntegrationRule(piece, 0);
        ASSERT_GE(line->numPoints(), 2);
        const bool open = c.state == std::string("Open");
        for (int i = 0; i < line->numPoints(); ++i) {
            arma::vec xi;
            double w;
            line->integrationPoint(i, xi, &w);
            // The piece runs from (0.5, 0) to (0.5, 1), so the bar coordinate from -1 to 1 becomes
            // y from 0 to 1.
            const arma::vec x = {0.5, (1.0 + xi[0]) / 2.0};
            // The points of a fracture piece sit in the element's numbering from firstGaussPoint
            // on.
            const int ip = piece->firstGaussPoint + i;
            auto turned = [](const arma::vec& v) { return arma::vec{v[1], v[0], v[2], -v[3]}; };
            for (int s = 0; s < c.stressStates; ++s) {
                // An open piece carries zeros. A closed one takes the turned field: at (0.5, 0.5)
                // in state 0 the stress {3.5, 4, 5.5, 7} becomes {4, 3.5, 5.5, -7}.
                const arma::vec want = open ? arma::vec(4, arma::fill::zeros) : turned(stressField(x, s));
                EXPECT_LT(arma::abs(enriched("S", s, ip) - want).max(), 1e-12) << "S state " << s << " point " << i;
            }
            for (int s = 0; s < c.strainStates; ++s) {
                const arma::vec want = open ? arma::vec(4, arma::fill::zeros) : turned(strainField(x, s));
                EXPECT_LT(arma::abs(enriched("Em", s, ip) - want).max(), 1e-12) << "Em state " << s << " point " << i;
            }
            // The scalar has no direction to turn, but on an open piece it is zero like the rest.
            EXPECT_NEAR(enriched("g", 0, ip)[0], open ? 0.0 : scalarField(x, 0), 1e-12);
        }
    }
}

TEST_F(EfemTransferModel, SpaceFramesComeFromTheFracturePolygon)
{
    // Halves x < 0.5 and x > 0.5 of the cube; the closed fracture x = 0.5.
    loadCell(true, "{0.5,0,0},{0.5,1,0},{0.5,1,1},{0.5,0,1}");
    addAttribute("S", 6, 1);
    addAttribute("Em", 6, 1);
    addAttribute("g", 1, 1);
    fillOrdinary();
    addCut({0, 1, 2, 3});
    // The half with x from 0 to 0.5 in hex8 node order. Adding 0.5 to the first row gives the
    // other half, so the two pieces fill the cube.
    const arma::mat low = {{0, 0.5, 0.5, 0, 0, 0.5, 0.5, 0}, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}};
    arma::mat high = low;
    high.row(0) += 0.5;
    ASSERT_TRUE(tools->createSubElements(m, e, {low, high})) << model.log();
    ASSERT_TRUE(tools->transferGaussValues(m, e)) << model.log();
    check();
    // Tangents +y and +z, normal +x: rows (0,1,0), (0,0,1), (1,0,0).
    auto turned = [](const arma::vec& v) { return arma::vec{v[1], v[2], v[0], v[5], v[3], v[4]}; };
    const EfemSubElement* piece = m->fractureSubElement(e, 0);
    EXPECT_EQ(piece->cellType(), OV_QUAD4);
    const OvIntegrationRule* face = m->subElementIntegrationRule(piece, 0);
    ASSERT_GE(face->numPoints(), 4);
    for (int i = 0; i < face->numPoints(); ++i) {
        arma::vec xi;
        double w;
        face->integrationPoint(i, xi, &w);
        // Bilinear over (0.5,0,0), (0.5,1,0), (0.5,1,1), (0.5,0,1).
        const double u = (1 + xi[0]) / 2, v = (1 + xi[1]) / 2;
        // The corners go along +y first and then +z, so the first face coordinate gives y and the
        // second gives z.
        const arma::vec x = {0.5, u, v};
        const int ip = piece->firstGaussPoint + i;
        // The shears are stored as xy, xz, yz. In the frame of the piece the first is the old yz,
        // the second the old xy and the third the old xz, hence the order 5, 3, 4 in turned.
        EXPECT_LT(arma::abs(enriched("S", 0, ip) - turned(stressField(x, 0))).max(), 1e-12) << i;
        EXPECT_LT(arma::abs(enriched("Em", 0, ip) - turned(strainField(x, 0))).max(), 1e-12) << i;
        EXPECT_NEAR(enriched("g", 0, ip)[0], scalarField(x, 0), 1e-12) << i;
    }
}

TEST_F(EfemTransferModel, FracturePointsAreThePiecesOwn)
{
    // Ghosts 2 and 3 lie outside the cell on x = 2 and are used later to point the segment away
    // from its piece.
    loadCell(false, "{0.5,0},{0.5,1},{2,0},{2,1}");
    // Without Gauss attributes there is nothing to carry.
    ASSERT_TRUE(tools->transferGaussValues(m, e));
    addAttribute("S", 4, 1);
    fillOrdinary();
    addCut({0, 1});
    ASSERT_TRUE(tools->createSubElements(m, e, {})) << model.log();
    // A segment that no longer matches its piece: the points the physics
    // integrates, on x = 0.5, take the values.
    d->fractureSegments[0] = arma::vec{0, 2, 3};
    // If the points came from the segment, xx would be 5 + 3y as on x = 2; on the piece, at x =
    // 0.5, it is 2 + 3y.
    ASSERT_TRUE(tools->transferGaussValues(m, e)) << model.log();
    const EfemSubElement* piece = m->fractureSubElement(e, 0);
    const OvIntegrationRule* line = m->subElementIntegrationRule(piece, 0);
    for (int i = 0; i < line->numPoints(); ++i) {
        arma::vec xi;
        double w;
        line->integrationPoint(i, xi, &w);
        const arma::vec s = stressField({0.5, (1.0 + xi[0]) / 2.0}, 0);
        const arma::vec want = {s[1], s[0], s[2], -s[3]};
        EXPECT_LT(arma::abs(enriched("S", 0, piece->firstGaussPoint + i) - want).max(), 1e-12) << i;
    }
    // With no segments left, the piece has no record to match, and the transfer must refuse it
    // instead of reading past the list.
    d->fractureSegments.clear();
    EXPECT_FALSE(tools->transferGaussValues(m, e));
    EXPECT_TRUE(model.logged("Element 1 has more fracture sub-elements than fracture segments.")) << model.log();
}

// ---- Tetrahedra of a cut hexahedron

class EfemTetGenModel : public EfemSubElementModel
{
protected:
    // The unit cube cut through its four vertical edges at the given
    // points, which are the cell's ghost nodes.
    void loadCut(const QByteArray& ghosts)
    {
        loadCell(true, ghosts);
        addCut({0, 1, 2, 3});
        // Joins the four cut points to the element, as the mesher wants its ghost nodes to be the
        // cut points. A fifth ghost given to the mesh stays outside the element.
        for (int g = 0; g < 4; ++g)
            ASSERT_GE(e->addGhostNode(OvMesh::setGhostFlag(g)), 0);
    }
    // The ghost in the middle of the cube takes no part in the cut; a refusal test adds it to the
    // element later. That test also calls SetUp itself to start over with a fresh cell.
    void SetUp() override { loadCut("{0,0,0.3},{1,0,0.5},{1,1,0.6},{0,1,0.4},{0.5,0.5,0.5}"); }
};

TEST_F(EfemTetGenModel, TetrahedraFillTheCubeOnEitherSideOfTheCut)
{
    struct Case {
        const char* what;
        QByteArray ghosts;
        double a, b, c;  // the cut plane z = a + b x + c y
        double below;    // its integral over the unit square
    };
    // The mean height of a plane over the unit square is its value at the centre: 0.3 + 0.1 + 0.05
    // = 0.45 for the first, 0.25 for the second.
    const Case cases[] = {
        {"inclined plane", "{0,0,0.3},{1,0,0.5},{1,1,0.6},{0,1,0.4}", 0.3, 0.2, 0.1, 0.45},
        // TetGen drops the cut points on nodes and numbers its points anew.
        {"through two nodes", "{0,0,0},{1,0,0.5},{1,1,0.5},{0,1,0}", 0.0, 0.5, 0.0, 0.25},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        loadCut(k.ghosts);
        // Signed height above the cut: negative below it, positive above it, zero on it.
        auto plane = [&k](const arma::vec& x) { return x[2] - (k.a + k.b * x[0] + k.c * x[1]); };
        QList<arma::mat> tets;
        ASSERT_TRUE(tools->tetrahedralizeElement(m, e, tets)) << model.log();
        // A cube cannot be divided into fewer than five tetrahedra.
        ASSERT_GE(tets.size(), 5);
        double total = 0.0, below = 0.0;
        // The cut plane at the four vertical edges, in the order of the ghost nodes.
        const arma::vec cuts[] = {{0, 0, k.a}, {1, 0, k.a + k.b}, {1, 1, k.a + k.b + k.c}, {0, 1, k.a + k.c}};
        std::vector<bool> cornerSeen(4, false);
        for (const arma::mat& T : tets) {
            ASSERT_EQ(T.n_rows, 3u);
            ASSERT_EQ(T.n_cols, 4u);
            const double v = efemCellMeasure(OV_TET4, T);
            EXPECT_GT(v, 1e-9) << "no flat tetrahedron";
            total += v;
            // Both bounds start at 0, so lo stays 0 when no corner is below the cut and hi stays 0
            // when none is above it.
            double lo = 0.0, hi = 0.0;
            for (arma::uword c = 0; c < 4; ++c) {
                lo = std::min(lo, plane(T.col(c)));
                hi = std::max(hi, plane(T.col(c)));
                EXPECT_LE(arma::abs(T.col(c) - 0.5).max(), 0.5 + 1e-12) << "corner inside the cube";
                // Matches corners by position, because the numbering of the mesher says nothing
                // about which point is a cut point.
                for (size_t p = 0; p < 4; ++p)
                    if (arma::abs(T.col(c) - cuts[p]).max() < 1e-12)
                        cornerSeen[p] = true;
            }
            EXPECT_TRUE(lo > -1e-12 || hi < 1e-12) << "a tetrahedron on both sides of the cut";
            // Corners on the cut count as zero, so a tetrahedron that touches it from below still
            // adds to the lower volume.
            if (hi < 1e-12)
                below += v;
        }
        EXPECT_NEAR(total, 1.0, 1e-12);
        EXPECT_NEAR(below, k.below, 1e-12);
        for (size_t p = 0; p < 4; ++p)
            EXPECT_TRUE(cornerSeen[p]) << "cut point " << p << " is a corner";
        // The pieces and the fracture facet make valid sub-elements.
        ASSERT_TRUE(tools->createSubElements(m, e, tets)) << model.log();
        // Each tetrahedron becomes one regular piece, and the cut of four corners adds one
        // quadrilateral fracture piece.
        EXPECT_EQ(d->numRegularSubElements, tets.size());
        EXPECT_EQ(d->numFractureSubElements(), 1);
        EXPECT_EQ(m->fractureSubElement(e, 0)->cellType(), OV_QUAD4);
        check();
    }
}

TEST_F(EfemTetGenModel, InclinedCutsOfThreeToSixCorners)
{
    for (const PlaneCut& c : planeCuts) {
        SCOPED_TRACE(c.what);
        loadCell(true, c.ghosts);
        // The cell is loaded without loadCut here, since the number of cut points varies from
        // three to six and they need not lie on vertical edges.
        for (int g : c.corners())
            ASSERT_GE(e->addGhostNode(OvMesh::setGhostFlag(g)), 0);
        addCut(c.corners());
        // Signed by the side of the plane, in the same sense as the volume stored in below.
        auto plane = [&c](const arma::vec& x) { return c.a * x[0] + c.b * x[1] + c.c * x[2] - c.d; };
        QList<arma::mat> tets;
        ASSERT_TRUE(tools->tetrahedralizeElement(m, e, tets)) << model.log();
        double total = 0.0, below = 0.0;
        for (const arma::mat& T : tets) {
            const double v = efemCellMeasure(OV_TET4, T);
            total += v;
            double lo = 0.0, hi = 0.0;
            for (arma::uword k = 0; k < 4; ++k) {
                lo = std::min(lo, plane(T.col(k)));
                hi = std::max(hi, plane(T.col(k)));
            }
            EXPECT_TRUE(lo > -1e-12 || hi < 1e-12) << "a tetrahedron on both sides of the cut";
            if (hi < 1e-12)
                below += v;
        }
        EXPECT_NEAR(total, 1.0, 1e-12);
        // The triangle case expects 1/48 on the lower side, so even a small corner must be
        // separated by facets along the cut.
        EXPECT_NEAR(below, c.below, 1e-12);
        ASSERT_TRUE(tools->createSubElements(m, e, tets)) << model.log();
        EXPECT_EQ(d->numRegularSubElements, tets.size());
        // Five and six corners give as many triangles, matching the count in the fracture polygon
        // test.
        EXPECT_EQ(d->numFractureSubElements(), c.pieces);
        check();
    }
}

TEST_F(EfemTetGenModel, CellsItCannotMeshAreRefused)
{
    QList<arma::mat> tets;
    // A ghost node that is not a cut point.
    ASSERT_GE(e->addGhostNode(OvMesh::setGhostFlag(4)), 0);
    // The element now has five ghost nodes, while its cut-point record names four.
    EXPECT_FALSE(tools->tetrahedralizeElement(m, e, tets));
    EXPECT_TRUE(model.logged("Element 1 cannot be meshed by TetGen: its ghost nodes are not its cut points."))
        << model.log();
    // Two cut-point entries.
    SetUp();
    // Repeats the same cut, so it is the number of entries that is refused and not their shape.
    addCut({0, 1, 2, 3});
    EXPECT_FALSE(tools->tetrahedralizeElement(m, e, tets));
    EXPECT_TRUE(model.logged("Element 1 cannot be meshed by TetGen: it has 2 cut-point entries, not one."))
        << model.log();
    // Not a hexahedron.
    loadCell(false, "{0.5,0},{0.5,1}");
    addCut({0, 1});
    EXPECT_FALSE(tools->tetrahedralizeElement(m, e, tets));
    EXPECT_TRUE(model.logged("Element 1 cannot be meshed by TetGen: it is not a hex8 cell in 3D.")) << model.log();
    // None of the refused calls may leave tetrahedra behind in the list.
    EXPECT_TRUE(tets.isEmpty());
}

TEST_F(EfemTetGenModel, InputTetGenWouldAbortOnIsRefused)
{
    struct Case {
        const char* what;
        QByteArray nodes, ghosts;
        const char* why;
    };
    const QByteArray cube = "{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}";
    // In the flat cell every node has z = x, so all eight lie in one plane. The twisted cut has
    // heights 0.3 + 0.3 on one diagonal and 0.5 + 0.5 on the other; on a plane the two sums would
    // be equal. The point (0, 0.5, 0.5) lies inside the face x = 0, and its message counts cut
    // points from 0.
    const Case cases[] = {
        {"flat cell", "{0,0,0},{1,0,1},{1,1,1},{0,1,0},{0.2,0.2,0.2},{0.8,0.2,0.8},{0.8,0.8,0.8},{0.2,0.8,0.2}",
         "{0.5,0,0.5},{1,0.5,1},{0.5,1,0.5},{0,0.5,0}", "it has no volume"},
        {"twisted cut", cube, "{0,0,0.3},{1,0,0.5},{1,1,0.3},{0,1,0.5}", "its cut polygon is not planar"},
        {"cut point inside a face", cube, "{0,0,0.5},{1,0,0.5},{1,1,0.5},{0,0.5,0.5}",
         "cut point 3 lies on none of its edges"},
        // The hexagon x + y + z = 1.5 with two corners swapped: TetGen never
        // returns on a facet whose corners cross over.
        {"cut corners out of order", cube,
         "{1,0.5,0},{0,1,0.5},{0.5,1,0},{0,0.5,1},{0.5,0,1},{1,0,0.5}",
         "the corners of its cut polygon are not in order around it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The nodes differ from case to case, so the cell is built here and not by loadCell, with
        // the same release before the model is replaced.
        tools.reset();
        coordinates.reset();
        ASSERT_TRUE(load(model, mesh("e", "Efem.mesh",
                                     "coordinateDim = 3, useGhostNodes = true, nodeData = {" + c.nodes +
                                         "}, ghostData = {" + c.ghosts +
                                         "}, cellData = {{ cellType = 'hex8', cellList = {{1,2,3,4,5,6,7,8}} }}")))
            << model.log();
        m = efem();
        coordinates.reset(m->nodeCoordAccessor(Unit(), log));
        tools = std::make_unique<EfemTools>(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
        e = m->element(0);
        ASSERT_TRUE(m->createEnrichedData(e));
        d = m->enrichedData(e);
        std::vector<int> corners(size_t(c.ghosts.count('{')));
        // The corners are numbered 0 to n - 1 in the order of the text, which is the order around
        // the polygon that the last case breaks.
        std::iota(corners.begin(), corners.end(), 0);
        addCut(corners);
        // All cut points join the element, so the input passes the ghost node test and reaches the
        // geometric one under test.
        for (int g : corners)
            ASSERT_GE(e->addGhostNode(OvMesh::setGhostFlag(g)), 0);
        QList<arma::mat> tets;
        EXPECT_FALSE(tools->tetrahedralizeElement(m, e, tets));
        EXPECT_TRUE(model.logged(QStringLiteral("Element 1 cannot be meshed by TetGen: %1.").arg(c.why)))
            << model.log();
        EXPECT_TRUE(tets.isEmpty());
    }
}

}  // namespace
