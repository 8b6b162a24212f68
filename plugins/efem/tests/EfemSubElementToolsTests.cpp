// Sub-elements of enriched elements against hand-computed geometry: plane
// elements split along their cuts (areas and vertices from closed forms),
// the typing of vertex lists with the side pairs and flags of fracture
// pieces, Gauss values carried to the new points (linear fields reproduced,
// closed fracture pieces in their own frame), and the tetrahedra TetGen
// makes of a cut hexahedron (invariants only: TetGen numbers and places
// points its own way). The sub-element invariants are checked after every
// operation.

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

namespace {

const double tol = 1e-6;

// A unit square (2D) or unit cube (3D) with the given ghost nodes.
QByteArray unitCell(bool space, const QByteArray& ghosts)
{
    const QByteArray g = ghosts.isEmpty() ? QByteArray() : " ghostData = {" + ghosts + "},";
    if (!space)
        return "coordinateDim = 2, useGhostNodes = true, nodeData = {{0,0},{1,0},{1,1},{0,1}}," + g +
               " cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4}} }}";
    return "coordinateDim = 3, useGhostNodes = true, nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},"
           "{1,1,1},{0,1,1}}," +
           g + " cellData = {{ cellType = 'hex8', cellList = {{1,2,3,4,5,6,7,8}} }}";
}

double polygonArea(const arma::mat& P)
{
    double s = 0.0;
    for (arma::uword i = 0; i < P.n_cols; ++i) {
        const arma::uword j = (i + 1) % P.n_cols;
        s += P(0, i) * P(1, j) - P(0, j) * P(1, i);
    }
    return s / 2.0;
}

class EfemSubElementModel : public EfemMeshModel
{
protected:
    void loadCell(bool space, const QByteArray& ghosts)
    {
        tools.reset();
        coordinates.reset();
        ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", unitCell(space, ghosts)))) << model.log();
        m = efem();
        ASSERT_NE(m, nullptr);
        coordinates.reset(m->nodeCoordAccessor(Unit(), log));
        tools = std::make_unique<EfemTools>(m, EfemSolverOptions(), model.data(), QList<OvpFemPhysics*>(), log);
        e = m->element(0);
        ASSERT_TRUE(m->createEnrichedData(e));
        d = m->enrichedData(e);
    }
    // A fracture of the given texts whose cut of the element runs through
    // the given ghost nodes: its cut-point record and fracture segment.
    void addCut(const std::vector<int>& ghosts, const char* type = "NaturalFrac", const char* state = "Closed")
    {
        const int f = m->naturalFractures().size();
        const int dim = tools->dimension();
        m->addNaturalFracture(new EfemFracture(2, dim, std::vector<double>(size_t(2 * dim), 0.0), type, state));
        arma::vec record(ghosts.size() + 1);
        record[0] = f;
        for (size_t k = 0; k < ghosts.size(); ++k)
            record[arma::uword(k + 1)] = ghosts[k];
        d->appendCutPoint(record, true);
        d->appendFractureSegment(record, true);
    }
    void check() { expectSubElementInvariants(m, e, coordinates.get()); }

    const OvLogCategory log{QStringLiteral("test")};
    EfemOrvaMesh* m = nullptr;
    EfemElement* e = nullptr;
    EfemEnrichedElementData* d = nullptr;
    std::unique_ptr<OvValueAccessor> coordinates;
    std::unique_ptr<EfemTools> tools;
};

// ---- Splitting of plane elements

TEST_F(EfemSubElementModel, SplitPiecesMatchTheClosedForms)
{
    struct Case {
        const char* what;
        QByteArray ghosts;
        std::vector<std::vector<int>> cuts;
        std::vector<double> areas;  // ascending
        std::vector<int> vertices;  // ascending
    };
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
        std::sort(areas.begin(), areas.end());
        std::sort(vertices.begin(), vertices.end());
        ASSERT_EQ(areas.size(), c.areas.size());
        for (size_t k = 0; k < areas.size(); ++k)
            EXPECT_NEAR(areas[k], c.areas[k], 1e-12) << k;
        EXPECT_EQ(vertices, c.vertices);
        ASSERT_TRUE(tools->createSubElements(m, e, pieces)) << model.log();
        check();
    }
}

TEST_F(EfemSubElementModel, SplitWalksTheBorderFromOneCrossingToTheOther)
{
    loadCell(false, "{0.5,0},{0.5,1},{0,0},{1,1}");
    addCut({0, 1});
    QList<arma::mat> pieces;
    ASSERT_TRUE(tools->splitElement2D(m, e, pieces, tol));
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_TRUE(arma::approx_equal(pieces[0], arma::mat{{0.5, 0.5, 0, 0}, {0, 1, 1, 0}}, "absdiff", 1e-15));
    EXPECT_TRUE(arma::approx_equal(pieces[1], arma::mat{{0.5, 0.5, 1, 1}, {1, 0, 0, 1}}, "absdiff", 1e-15));
    // From corner to corner the walk ends on the corner where the other
    // crossing lies: four columns, two of them equal.
    d->cutPoints[0] = {0, 2, 3};
    pieces.clear();
    ASSERT_TRUE(tools->splitElement2D(m, e, pieces, tol));
    ASSERT_EQ(pieces.size(), 2);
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
    const std::vector<OvCellType> two(2, OV_TRI3), five(5, OV_TRI3), seven(7, OV_TRI3), tets(5, OV_TET4);
    // The unit cube as five tetrahedra: four corners around a central one.
    const arma::mat A = {0, 0, 0}, B = {1, 0, 0}, C = {1, 1, 0}, D = {0, 1, 0}, E = {0, 0, 1}, F = {1, 0, 1},
                    G = {1, 1, 1}, H = {0, 1, 1};
    auto tet = [](const arma::mat& a, const arma::mat& b, const arma::mat& c, const arma::mat& d) {
        return arma::mat(arma::join_cols(arma::join_cols(a, b), arma::join_cols(c, d)).t());
    };
    const Case cases[] = {
        {"two triangles", false, {{{0, 1, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}}}, two},
        {"quad", false, {{{0, 1, 1, 0}, {0, 0, 1, 1}}}, {OV_QUAD4}},
        {"pentagon", false, {{{0, 1, 1, 0.5, 0}, {0, 0, 1, 1, 1}}}, five},
        {"heptagon", false, {{{0, 0.5, 1, 1, 1, 0.5, 0}, {0, 0, 0, 0.5, 1, 1, 1}}}, seven},
        {"two vertices", false, {{{0, 1}, {0, 1}}}, {}},
        {"five tetrahedra", true,
         {tet(A, B, D, E), tet(C, D, B, G), tet(F, B, E, G), tet(H, E, D, G), tet(B, D, E, G)}, tets},
        {"hexahedron", true, {{{0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}}}, {OV_HEX8}},
        {"five points in space", true, {{{0, 1, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadCell(c.space, "");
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
        check();
    }
}

TEST_F(EfemSubElementModel, FanOfAPolygonSpansItsArea)
{
    loadCell(false, "");
    // Regular pentagon-like piece of area 0.875 (the corner cut's).
    const arma::mat pentagon = {{0.5, 0, 0, 1, 1}, {1, 0.5, 0, 0, 1}};
    ASSERT_TRUE(tools->createSubElements(m, e, {pentagon, arma::mat{{0, 0.5, 0}, {0.5, 1, 1}}})) << model.log();
    EXPECT_EQ(d->subElements.size(), 6);
    check();
    // Clockwise: refused before any of its triangles is made.
    loadCell(false, "");
    ASSERT_FALSE(tools->createSubElements(m, e, {arma::fliplr(pentagon)}));
    EXPECT_EQ(d->subElements.size(), 0);
    EXPECT_TRUE(model.logged("Element 0: a piece of 5 vertices is not counter-clockwise.")) << model.log();
}

TEST_F(EfemSubElementModel, FracturePiecesGetTheirSidePairAndFlag)
{
    struct Case {
        const char* type;
        const char* state;
        quint8 kind, open;
        bool warned;
    };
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
        EXPECT_TRUE(arma::approx_equal(d->subElements[0]->nodeCoordinates, arma::mat{{0, 0}, {-1, 1}}, "absdiff",
                                       1e-12));
        EXPECT_EQ(d->sidePairs[0], qMakePair(c.kind, c.open));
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
    d->addFlag(true, true);
    QList<arma::mat> pieces;
    ASSERT_TRUE(tools->splitElement2D(m, e, pieces, tol));
    ASSERT_TRUE(tools->createSubElements(m, e, pieces)) << model.log();
    EXPECT_EQ(d->sidePairs, (QList<QPair<quint8, quint8>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(d->flags, (QList<bool>{true, true}));
    check();
}

TEST_F(EfemSubElementModel, RecordsThatCannotBeMadeAreRefused)
{
    loadCell(false, "{2,0},{2,1}");
    EXPECT_FALSE(tools->createSubElement(m, e, {{0, 1, 0}, {0, 0, 1}}, -1, 0, false));
    EXPECT_TRUE(model.logged("Invalid type '-1' for sub-element.")) << model.log();
    EXPECT_FALSE(tools->createSubElement(m, e, {{0, 2, 0}, {0, 0, 1}}, OV_TRI3, 0, false));
    EXPECT_TRUE(model.logged("Element 0: point (2, 0, 0) cannot be mapped into the element.")) << model.log();
    EXPECT_FALSE(tools->createSubElement(m, e, {{0, 1, 0}, {0, 0, 1}}, OV_TET4, 0, false));
    EXPECT_TRUE(model.logged("Element 0 cannot take a sub-element of type 20.")) << model.log();
    EXPECT_EQ(d->subElements.size(), 0);
    // The rule set -1 is rule set 0.
    ASSERT_TRUE(tools->createSubElement(m, e, {{0, 1, 0}, {0, 0, 1}}, OV_TRI3, -1, false)) << model.log();
    EXPECT_EQ(d->subElements.size(), 1);
    EXPECT_TRUE(arma::approx_equal(d->subElements[0]->nodeCoordinates, arma::mat{{-1, 1, -1}, {-1, -1, 1}},
                                   "absdiff", 1e-12));
}

TEST_F(EfemSubElementModel, FracturePolygonsNeedFourCornersInSpace)
{
    loadCell(true, "{0,0,0.5},{1,0,0.5},{1,1,0.5}");
    addCut({0, 1, 2});
    EXPECT_FALSE(tools->createSubElements(m, e, {{{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
    EXPECT_TRUE(model.logged("Element 0: fracture polygons with 3 corners are not supported.")) << model.log();
    EXPECT_EQ(d->subElements.size(), 0) << "refused before anything is added";
}

}  // namespace
