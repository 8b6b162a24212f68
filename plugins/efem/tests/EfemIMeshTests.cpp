// The fracture/volume intersection: the loader's checks of fracture
// polygons and element lists, with their console messages, and the slices
// of one cell (hexahedron, or the cube as five tetrahedra) against closed
// forms; point numbers shared at nodes and cut edges, and runs on four
// threads that repeat exactly.

#include "imesh/FractureVolumeIntersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace {

using Values = std::vector<std::vector<double>>;
using Elements = std::vector<std::vector<int>>;

// Collects what the types write to a standard stream.
class Capture
{
public:
    explicit Capture(std::ostream& stream)
        : _stream(stream)
        , _old(stream.rdbuf(_text.rdbuf()))
    {
    }
    // Puts the former buffer back before _text is destroyed, also when an ASSERT leaves the test
    // early; the stream would otherwise write into a dead buffer.
    ~Capture() { _stream.rdbuf(_old); }
    std::string text() const { return _text.str(); }

private:
    std::ostream& _stream;
    std::ostringstream _text;
    // Has to stay declared after _text: members are initialised in order of declaration, and the
    // constructor needs the finished string stream to obtain the buffer it swaps in.
    std::streambuf* _old;
};

// The unit cube, corners 0 to 3 at z = 0, 4 to 7 above them.
const Values cube = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const Elements hexahedron = {{1, 2, 3, 4, 5, 6, 7, 8}};
// Four corner tetrahedra (at corners 0, 2, 5, 7) and the one between them.
const Elements fiveTetrahedra = {{1, 2, 4, 5}, {2, 3, 4, 7}, {2, 5, 6, 7}, {4, 5, 7, 8}, {2, 4, 5, 7}};

// The corners run counter-clockwise seen from above in one flat list: square(0, 1, 0.5) begins 0,
// 0, 0.5, 1, 0, 0.5.
std::vector<double> square(double lo, double hi, double z)
{
    return {lo, lo, z, hi, lo, z, hi, hi, z, lo, hi, z};
}

// A record holds the element number first and the area third; from index 3 on come pairs of a cell
// edge and a point number, the latter counting from 1. A triangle thus takes 3 + 2 * 3 = 9 values,
// a quadrilateral 11.
struct Result
{
    unsigned int slices = 0;
    Values points;
    Values records;
};

// Loads, cuts and saves in that order. If the loader gives no mesh, the test is marked as failed
// with the console text and an empty Result comes back, so callers check the counts before they
// index.
Result slice(const Values& nodes, const Elements& elements, const Values& fractures, int threads = 1)
{
    Capture out(std::cout);
    iMesh::FractureVolumeMeshLoader loader;
    Result r;
    const iMesh::VolumeMesh* mesh = loader.load(nodes, elements, fractures);
    if (!mesh) {
        ADD_FAILURE() << out.text();
        return r;
    }
    iMesh::FractureVolumeIntersection intersection(mesh, loader.fractures());
    intersection.setThreads(threads);
    r.slices = intersection.computeSlices(threads == 1);
    EXPECT_TRUE(intersection.saveValues(r.points, r.records));
    EXPECT_NE(out.text().find("Save value...\n"), std::string::npos);
    return r;
}

// The area of a record's points taken in their stored order: the closed
// forms hold only for points that run round the polygon.
double walkedArea(const Result& r, const std::vector<double>& record)
{
    double s[3] = {0, 0, 0};
    const std::size_t n = (record.size() - 3) / 2;
    for (std::size_t j = 0; j < n; ++j) {
        const std::vector<double>& a = r.points[std::size_t(record[4 + 2 * j]) - 1];
        // The modulo pairs the last point with the first to close the polygon; the - 1 turns a
        // point number into an index.
        const std::vector<double>& b = r.points[std::size_t(record[4 + 2 * ((j + 1) % n)]) - 1];
        s[0] += a[1] * b[2] - a[2] * b[1];
        s[1] += a[2] * b[0] - a[0] * b[2];
        s[2] += a[0] * b[1] - a[1] * b[0];
    }
    // Half the length of the summed cross products is the area of a flat closed polygon wherever
    // the origin lies. The unit square at z = 0.5 sums to (0, 0, 2), giving 1; visited crosswise
    // as (0,0), (1,1), (1,0), (0,1) it cancels to 0.
    return 0.5 * std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
}

struct HexCase
{
    const char* name;
    std::vector<double> fracture;
    double area;
};

TEST(IMeshSlicing, HexahedronCutOnceAcrossItsVerticalEdges)
{
    // At x = 1 the inclined plane reaches 0.5 + tan 20, about 0.864, still below the top face, so
    // it cuts the vertical edges alone and its slice is the unit square stretched by 1 / cos 20.
    const double t = std::tan(20.0 * std::acos(-1.0) / 180.0);
    const HexCase cases[] = {
        {"unit square", square(0, 1, 0.5), 1.0},
        {"wider square", square(-1, 2, 0.5), 1.0},
        {"z = 0.5 + x tan 20", {-1, -1, 0.5 - t, 2, -1, 0.5 + 2 * t, 2, 2, 0.5 + 2 * t, -1, 2, 0.5 - t},
         1.0 / std::cos(20.0 * std::acos(-1.0) / 180.0)},
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = slice(cube, hexahedron, {c.fracture});
        ASSERT_EQ(r.slices, 1u);
        ASSERT_EQ(r.records.size(), 1u);
        const std::vector<double>& rec = r.records[0];
        ASSERT_EQ(rec.size(), 11u);
        EXPECT_EQ(rec[0], 1);
        EXPECT_EQ(rec[1], 1);
        EXPECT_NEAR(rec[2], c.area, 1e-5);
        EXPECT_NEAR(walkedArea(r, rec), c.area, 1e-5);
        // A set, because neither the edge the walk starts from nor its direction matters; the
        // vertical edges carry the numbers 5 to 8.
        std::set<double> edges{rec[3], rec[5], rec[7], rec[9]};
        EXPECT_EQ(edges, (std::set<double>{5, 6, 7, 8}));
        ASSERT_EQ(r.points.size(), 4u);
        // Ordered by x, then y.
        EXPECT_EQ(r.points[0][0], 0);
        EXPECT_EQ(r.points[0][1], 0);
        EXPECT_EQ(r.points[1][1], 1);
        EXPECT_EQ(r.points[2][0], 1);
        EXPECT_EQ(r.points[3][1], 1);
    }
}

TEST(IMeshSlicing, InnerOrTouchingPolygonsGiveNoSlice)
{
    // Inside the cell without meeting an edge; touching it at one corner.
    const Result r = slice(cube, hexahedron, {square(0.2, 0.8, 0.5), {1, 0, 0, 2, 0, 0, 2, 1, -1}});
    // The first square has an area of 0.36 inside the cell and still yields no slice; the touching
    // corner leaves no stray point either.
    EXPECT_EQ(r.slices, 0u);
    EXPECT_TRUE(r.records.empty());
    EXPECT_TRUE(r.points.empty());
}

TEST(IMeshSlicing, FiveTetrahedraShareTheCutsOfTheirEdges)
{
    const Result r = slice(cube, fiveTetrahedra, {square(-1, 2, 0.5)});
    // The first four tetrahedra have one node on one side of the plane and three on the other,
    // which cuts three edges; the middle one has two on each side, which cuts four.
    ASSERT_EQ(r.slices, 5u);
    double sum = 0;
    for (std::size_t e = 0; e < 5; ++e) {
        const std::vector<double>& rec = r.records[e];
        EXPECT_EQ(rec[0], double(e + 1)) << "element order";
        // Corner triangles with legs 1/2, the middle one a square of side sqrt(1/2).
        const double area = e < 4 ? 0.125 : 0.5;
        EXPECT_NEAR(rec[2], area, 1e-6);
        EXPECT_NEAR(walkedArea(r, rec), area, 1e-6);
        EXPECT_EQ(rec.size(), e < 4 ? 9u : 11u);
        sum += rec[2];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // The four vertical edges and the four side diagonals, once each.
    ASSERT_EQ(r.points.size(), 8u);
    for (const std::vector<double>& p : r.points)
        EXPECT_EQ(p[2], 0.5);
}

TEST(IMeshSlicing, PlaneThroughANodeGivesItOneNumber)
{
    // x + 2y + 3z = 1 meets the unit cube in the node (1, 0, 0) and the
    // points (0, 1/2, 0), (0, 0, 1/3): a triangle of area sqrt(14)/12.
    {
        // The corners satisfy the equation, for example 7 + 0 - 6 = 1. The slice's projection onto
        // z = 0 has area 1/4; divided by the normal's z component 3 / sqrt(14), that is sqrt(14) /
        // 12.
        const Result r = slice(cube, hexahedron, {{7, 0, -2, -5, 3, 0, 1, -3, 2}});
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.records[0].size(), 9u) << "three edges at the node give one point";
        EXPECT_NEAR(r.records[0][2], std::sqrt(14.0) / 12.0, 1e-6);
        EXPECT_EQ(r.points.size(), 3u);
    }
    // x + 2y + 3z = 6 through the middle node of eight cubes over [0, 2]^3:
    // it crosses six of them (it only touches the first and the last) in
    // 4 sqrt(14)/3 altogether (the square [0, 2]^2 lifted onto the plane).
    Values nodes;
    for (int k = 0; k <= 2; ++k)
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 2; ++i)
                nodes.push_back({double(i), double(j), double(k)});
    Elements cubes;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                // The lowest corner of the cube; its neighbours in x, y and z lie 1, 3 and 9
                // further on. The corner order is that of the unit cube, so the first cube is 1,
                // 2, 5, 4, 10, 11, 14, 13.
                const int b = k * 9 + j * 3 + i + 1;
                cubes.push_back({b, b + 1, b + 4, b + 3, b + 9, b + 10, b + 13, b + 12});
            }
    const Result r = slice(nodes, cubes, {{12, 0, -2, -12, 6, 2, 0, -6, 6}});
    ASSERT_EQ(r.slices, 6u);
    // Point numbers start at 1, so 0 can stand for a node not found.
    std::size_t middle = 0;
    for (std::size_t i = 0; i < r.points.size(); ++i)
        if (r.points[i] == std::vector<double>{1, 1, 1}) {
            EXPECT_EQ(middle, 0u) << "one point at the node";
            middle = i + 1;
        }
    ASSERT_NE(middle, 0u);
    double sum = 0;
    for (const std::vector<double>& rec : r.records) {
        sum += rec[2];
        EXPECT_NEAR(walkedArea(r, rec), rec[2], 1e-5);
        int named = 0;
        for (std::size_t j = 4; j < rec.size(); j += 2)
            named += rec[j] == double(middle);
        // Three edges of each cube end at the middle node, yet a slice may name it just once.
        EXPECT_EQ(named, 1) << "slice of element " << rec[0];
    }
    EXPECT_NEAR(sum, 4.0 * std::sqrt(14.0) / 3.0, 1e-5);
}

// A block of n^3 cubes as five tetrahedra each, cut by inclined polygons.
Result block(int threads)
{
    // Gives 7^3 = 343 nodes and 6^3 * 5 = 1080 tetrahedra.
    const int n = 6;
    Values nodes;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                nodes.push_back({i * 0.1, j * 0.1, k * 0.1});
    Elements elements;
    auto id = [n](int i, int j, int k) { return (k * (n + 1) + j) * (n + 1) + i + 1; };
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // The same corner order as in the unit cube, so the lists of fiveTetrahedra can
                // pick from it; they count from 1, hence the - 1 below.
                const int c[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                  id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                  id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                for (const std::vector<int>& t : fiveTetrahedra)
                    elements.push_back({c[t[0] - 1], c[t[1] - 1], c[t[2] - 1], c[t[3] - 1]});
            }
    // The block spans 0 to 0.6 in each direction. The first two polygons reach beyond it, the
    // triangle ends inside.
    const Values fractures = {{-1, -1, 0.1, 2, -1, 0.4, 2, 2, 0.5, -1, 2, 0.2},
                              {0.31, -1, -1, 0.25, 2, -1, 0.37, 2, 2, 0.33, -1, 2},
                              {0.05, 0.05, 0.3, 0.55, 0.05, 0.3, 0.3, 0.55, 0.45}};
    return slice(nodes, elements, fractures, threads);
}

TEST(IMeshSlicing, FourThreadsRepeatTheSerialRun)
{
    const Result serial = block(1);
    const Result first = block(4);
    const Result second = block(4);
    // Keeps the comparisons below from passing on empty results.
    ASSERT_GT(serial.slices, 300u);
    // Exact equality without a tolerance: neither coordinates, point numbers nor the order of the
    // records may depend on how the threads are scheduled.
    EXPECT_EQ(first.points, serial.points);
    EXPECT_EQ(first.records, serial.records);
    EXPECT_EQ(second.points, first.points);
    EXPECT_EQ(second.records, first.records);
    // Every point is named, every name is a point, and each is distinct.
    std::set<double> named;
    for (const std::vector<double>& rec : first.records)
        for (std::size_t j = 4; j < rec.size(); j += 2)
            named.insert(rec[j]);
    // As many different names as points, the smallest 1 and the largest the count: whole numbers
    // then run from 1 to the count without a gap.
    EXPECT_EQ(named.size(), first.points.size());
    EXPECT_EQ(*named.begin(), 1);
    EXPECT_EQ(*named.rbegin(), double(first.points.size()));
    // Vectors compare by x, then y, then z. Equal points would stand side by side in a sorted
    // list, so looking at neighbours is enough to find repeats.
    EXPECT_TRUE(std::is_sorted(first.points.begin(), first.points.end()));
    EXPECT_EQ(std::adjacent_find(first.points.begin(), first.points.end()), first.points.end());
}

// Loader.

struct PolygonCase
{
    const char* name;
    std::vector<double> values;
    std::vector<std::string> messages;
    std::vector<std::vector<float>> kept; // empty: refused
};

std::string line(const std::string& text)
{
    return "\n" + text + "\n";
}

TEST(IMeshLoader, PolygonsAreCheckedOneByOne)
{
    const std::string accepted = " is a simple and convex polygon and will be considered!";
    const std::string nonconvex = " is a complex or nonconvex polygon and will be ignored!";
    const std::string collinear = " with collinear points was found and will be fixed!";
    // Successive corners lie 144 degrees apart, so the sides cross. The path turns the same way at
    // each corner, and a check of the turning direction alone would take it for convex.
    std::vector<double> star;
    const double pi = std::acos(-1.0);
    for (int k = 0; k < 5; ++k)
        star.insert(star.end(), {std::cos(pi / 2 + k * 4 * pi / 5), std::sin(pi / 2 + k * 4 * pi / 5), 0.0});
    const PolygonCase cases[] = {
        {"counter-clockwise triangle", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {accepted}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"clockwise triangle", {0, 0, 0, 0, 1, 0, 1, 0, 0}, {accepted}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}},
        {"mid-side point", {0, 0, 0, 0.5, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {collinear, accepted},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"first three collinear", {0, 1, 0, 0, 0, 0, 0, -1, 0, 1, 0, 0}, {collinear, accepted},
         {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}}},
        {"short last corner", {1, 0, 1, 0, 1, 1, 0}, {accepted}, {{1, 0, 1}, {0, 1, 1}, {0, 0, 0}}},
        {"two corners", {0, 0, 0, 1, 0, 0}, {" with less than 3 points was found and will be ignored!"}, {}},
        {"repeated corner", {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0},
         {" with replicated points was found and will be ignored!"}, {}},
        {"L hexagon", {0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0}, {nonconvex}, {}},
        {"five-pointed star", star, {nonconvex}, {}},
        {"all collinear", {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3},
         {collinear, " with less than 3 non collinear points was found and will be ignored!"}, {}},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        Capture out(std::cout);
        iMesh::FractureVolumeMeshLoader loader;
        // A good polygon first, so that the case is number 2.
        const iMesh::VolumeMesh* mesh = loader.load(cube, hexahedron, {square(0, 1, 0.5), c.values});
        ASSERT_NE(mesh, nullptr);
        std::string expected = line("!!! MSG: Fracture #1" + accepted);
        // A repaired polygon gives two lines: the warning about collinear points, then the
        // accepting message, which alone is marked MSG.
        for (const std::string& m : c.messages)
            expected += line((m == accepted ? "!!! MSG: Fracture #2" : "!!! Warning: Fracture #2") + m);
        EXPECT_EQ(out.text(), expected);
        ASSERT_EQ(loader.fractures().size(), c.kept.empty() ? 1u : 2u);
        // The stored number counts from 0, the messages from 1.
        EXPECT_EQ(loader.fractures()[0].number, 0u);
        if (c.kept.empty())
            continue;
        const iMesh::FracturePolygon& f = loader.fractures()[1];
        EXPECT_EQ(f.number, 1u);
        ASSERT_EQ(f.points.size(), c.kept.size());
        // Kept corners stay in the given order, also for the clockwise triangle. The seven-value
        // list ends in a lone 0, which is filled up to the corner (0, 0, 0).
        for (std::size_t i = 0; i < f.points.size(); ++i)
            EXPECT_EQ(f.points[i], QVector3D(c.kept[i][0], c.kept[i][1], c.kept[i][2])) << i;
    }
}

TEST(IMeshLoader, NoPolygonLeftGivesNoMesh)
{
    Capture out(std::cout);
    iMesh::FractureVolumeMeshLoader loader;
    // The collinear points are first reduced and then found too few; the empty list is refused at
    // once. With no polygon left the result is null, although the element is valid.
    EXPECT_EQ(loader.load(cube, hexahedron, {{0, 0, 0, 1, 1, 1, 2, 2, 2}, {}}), nullptr);
    EXPECT_EQ(out.text(), line("!!! Warning: Fracture #1 with collinear points was found and will be fixed!") +
                              line("!!! Warning: Fracture #1 with less than 3 non collinear points was found and "
                                   "will be ignored!") +
                              line("!!! Warning: Fracture #2 with less than 3 points was found and will be ignored!") +
                              line("!!! Warning: Model has zero fractures!"));
    EXPECT_TRUE(loader.fractures().empty());
}

TEST(IMeshLoader, ElementsNamingMissingNodesAreLeftOut)
{
    Capture out(std::cout);
    iMesh::FractureVolumeMeshLoader loader;
    // Short node vectors read 0 for what they lack.
    Values nodes = cube;
    nodes[1] = {1};
    nodes[3] = {0, 1};
    // Nodes are numbered 1 to 8, so both 0 and 9 name nothing. The empty third entry is passed
    // over without a message but still counts in the element numbers of the later ones.
    const Elements elements = {{1, 2, 4, 5}, {0, 2, 4, 5}, {}, {1, 2, 3, 9}, {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8}};
    const iMesh::VolumeMesh* mesh = loader.load(nodes, elements, {square(-1, 2, 0.5)});
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(out.text(),
              line("!!! Warning: Element #2 names a missing node and will be ignored!") +
                  line("!!! Warning: Element #4 names a missing node and will be ignored!") +
                  line("!!! Warning: Element #5 with 3 nodes is neither a tetrahedron nor a hexahedron and will be "
                       "ignored!") +
                  line("!!! MSG: Fracture #1 is a simple and convex polygon and will be considered!"));
    // The kept elements close up and now count nodes from 0: 1, 2, 4, 5 is stored as 0, 1, 3, 4.
    ASSERT_EQ(mesh->elements.size(), 2u);
    EXPECT_EQ(mesh->elements[0], (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(mesh->elements[1], (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(mesh->nodes.size(), 8u);
    EXPECT_EQ(mesh->nodes[1], QVector3D(1, 0, 0));
    EXPECT_EQ(mesh->nodes[3], QVector3D(0, 1, 0));
}

TEST(IMeshLoader, FailingOutputStreamIsReportedOnTheErrorStream)
{
    struct Failing : std::streambuf
    {
        // This buffer has no put area, so a written character ends up here, and the end-of-file
        // result makes the stream set its badbit.
        int overflow(int) override { return traits_type::eof(); }
    } failing;
    Capture err(std::cerr);
    std::streambuf* old = std::cout.rdbuf(&failing);
    const std::ios_base::iostate mask = std::cout.exceptions();
    // Turns the failed write into an exception, raised while load is printing its message.
    std::cout.exceptions(std::ios_base::badbit);
    iMesh::FractureVolumeMeshLoader loader;
    const iMesh::VolumeMesh* mesh = loader.load(cube, hexahedron, {square(0, 1, 0.5)});
    // Mask, state and buffer go back before the checks, because std::cout is shared by the whole
    // program and refuses output while badbit is set.
    std::cout.exceptions(mask);
    std::cout.clear();
    std::cout.rdbuf(old);
    EXPECT_EQ(mesh, nullptr);
    // Searching backwards from position 0 tests how the text begins; the exception's own wording,
    // which follows, depends on the library and is not compared.
    EXPECT_EQ(err.text().rfind("\n!!! Error: Exception thrown when Loading data \n\tException: ", 0), 0u) << err.text();
}

} // namespace
