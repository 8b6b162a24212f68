// Node orders of the quadratic neutral-file elements, checked by geometry:
// one cell of each type, its mid-edge nodes placed by the cell geometry's
// own edge table, is written, read back through nfread, and each position
// of the element line must hold the node the format's layout puts there.
// Neither the writer's order table nor the reader's is consulted.

#include "geometry/OvCellGeometry.h"
#include "io/OvResultsSerializer.h"
#include "OvLogTestFixture.h"
#include "OvTestMesh.h"

#include "nfread.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Point = std::array<double, 3>;

Point midpoint(const Point& a, const Point& b)
{
    return {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
}

// The file holds single-precision coordinates written with six decimals.
bool same(const Point& a, const Point& b)
{
    return std::fabs(a[0] - b[0]) < 1e-6 && std::fabs(a[1] - b[1]) < 1e-6 && std::fabs(a[2] - b[2]) < 1e-6;
}

// The element-line layout of the format: faces are rings of corner, mid,
// corner, ...; a second layer (or apex) follows the first, joined by the mid
// nodes of the connecting edges in ring order. Each triple is (corner, mid,
// corner) in line positions.
struct Layout
{
    std::vector<std::array<int, 3>> edges;
    std::vector<int> corners;
    int centre = -1;  // a face centre at the mean of the corners
};

void addRing(Layout& l, int start, int size)
{
    for (int k = 0; k < size; k += 2) {
        l.edges.push_back({start + k, start + k + 1, start + (k + 2) % size});
        l.corners.push_back(start + k);
    }
}

// Legs from the corners of the first ring (of size ringSize) to the apex or
// to the aligned corners of the ring starting at top.
void addLegs(Layout& l, int ringSize, int firstLeg, int top, bool apex)
{
    for (int k = 0; 2 * k < ringSize; ++k)
        l.edges.push_back({2 * k, firstLeg + k, apex ? top : top + 2 * k});
    if (apex)
        l.corners.push_back(top);
}

Layout ring(int size, int centre = -1)
{
    Layout l;
    addRing(l, 0, size);
    l.centre = centre;
    return l;
}

struct Case
{
    OvCellType type;
    const char* label;
    int nfreadType;  // -1: nfread has no such element, the text is read
    std::vector<Point> corners;
    Layout layout;
};

Layout tetLayout()
{
    Layout l = ring(6);
    addLegs(l, 6, 6, 9, true);
    return l;
}

Layout prismLayout(int ringSize)
{
    Layout l = ring(ringSize);
    const int top = ringSize + ringSize / 2;
    addLegs(l, ringSize, ringSize, top, false);
    addRing(l, top, ringSize);
    return l;
}

Layout pyramidLayout()
{
    Layout l = ring(8);
    addLegs(l, 8, 9, 8, true);
    return l;
}

// Corner positions in general position: no two corner pairs share a
// midpoint, so a midpoint names its pair.
const std::vector<Point> triCorners = {{0, 0, 0}, {1, 0, 0}, {0.25, 1, 0}};
const std::vector<Point> quadCorners = {{0, 0, 0}, {1, 0, 0}, {1.25, 1, 0}, {0, 0.75, 0}};
const std::vector<Point> tetCorners = {{0, 0, 0}, {1, 0, 0}, {0.25, 1, 0}, {0.125, 0.25, 1}};
const std::vector<Point> hexCorners = {{0, 0, 0},    {1, 0, 0},         {1.25, 1, 0}, {0, 0.75, 0},
                                       {0, 0.25, 1}, {1, 0.125, 1.25}, {1.25, 1, 1}, {0.125, 0.75, 1.5}};
const std::vector<Point> wedgeCorners = {{0, 0, 0}, {1, 0, 0}, {0.25, 1, 0},
                                         {0, 0.25, 1}, {1, 0.125, 1.25}, {0.25, 1, 1.5}};
const std::vector<Point> pyraCorners = {{0, 0, 0}, {1, 0, 0}, {1.25, 1, 0}, {0, 0.75, 0}, {0.5, 0.375, 1}};

// Our cell's nodes: the corners, each mid-edge node at the middle of the
// edge the geometry's edge table gives it, any other node at the centre.
std::vector<Point> cellNodes(OvCellType type, const std::vector<Point>& corners)
{
    const OvCellGeometry g(type);
    std::vector<Point> nodes(size_t(g.numNodes()));
    std::vector<bool> placed(nodes.size(), false);
    for (int v = 0; v < g.numVertices(); ++v) {
        nodes[size_t(v)] = corners[size_t(v)];
        placed[size_t(v)] = true;
    }
    for (int e = 0; e < g.numEdges(); ++e) {
        if (g.numEdgeNodes(e) != 3)
            continue;
        const int mid = g.edgeElementNode(e, 2);
        nodes[size_t(mid)] = midpoint(corners[size_t(g.edgeElementNode(e, 0))], corners[size_t(g.edgeElementNode(e, 1))]);
        placed[size_t(mid)] = true;
    }
    Point centre = {0, 0, 0};
    for (const Point& c : corners)
        for (int d = 0; d < 3; ++d)
            centre[size_t(d)] += c[size_t(d)] / double(corners.size());
    for (size_t n = 0; n < nodes.size(); ++n)
        if (!placed[n])
            nodes[n] = centre;
    return nodes;
}

// The element line as coordinates, read through nfread's cache pair.
bool readThroughNfread(const QString& text, const QString& base, int type, std::vector<Point>& line, QString& error)
{
    const QByteArray binary = (base + ".p3b").toLocal8Bit(), index = (base + ".p3i").toLocal8Bit();
    nfread_Import* import = nfread_createImport(text.toLocal8Bit().constData(), binary.constData(), index.constData());
    const bool converted = import && nfread_convertInput(import) == 0;
    if (import)
        nfread_destroyImport(import);
    if (!converted) {
        error = "conversion failed";
        return false;
    }
    nfread_File* file = nfread_createFile(binary.constData(), index.constData());
    if (!file || nfread_openFile(file) != 0) {
        if (file)
            nfread_destroyFile(file);
        error = "cache pair does not open";
        return false;
    }
    const int numNodes = nfread_getNumNodes(file);
    std::vector<int> ids(size_t(std::max(numNodes, 0)));
    std::vector<float> xyz(ids.size() * 3);
    nfread_getNodeCoordIds(file, ids.data());
    nfread_getNodeCoords(file, xyz.data());
    std::vector<int> nodes(size_t(nfread_getEleNumNodes(type)));
    const bool found = nfread_getNumElementsOfType(file, type) == 1 && nfread_getEleDataAt(file, type, 4, 1, nodes.data());
    nfread_closeFile(file);
    nfread_destroyFile(file);
    if (!found) {
        error = "no element of the type";
        return false;
    }
    line.clear();
    for (int id : nodes) {
        const auto it = std::find(ids.begin(), ids.end(), id);
        if (it == ids.end()) {
            error = QString("node %1 has no coordinates").arg(id);
            return false;
        }
        const size_t k = size_t(it - ids.begin()) * 3;
        line.push_back({xyz[k], xyz[k + 1], xyz[k + 2]});
    }
    return true;
}

// The same from the text itself, for an element nfread does not know.
bool readThroughText(const QString& name, const char* label, std::vector<Point>& line, QString& error)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        error = "no file";
        return false;
    }
    const QString text = QString::fromLatin1(f.readAll());
    QMap<int, Point> coords;
    const QRegularExpression node("^(\\d+) (\\S+) (\\S+) (\\S+)$", QRegularExpression::MultilineOption);
    const int coordStart = text.indexOf("%NODE.COORD\n");
    const int coordEnd = text.indexOf("\n\n", coordStart);
    auto it = node.globalMatch(text.mid(coordStart, coordEnd - coordStart));
    while (it.hasNext()) {
        const auto m = it.next();
        coords[m.captured(1).toInt()] = {m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
    }
    const QString tag = QString("%ELEMENT.%1\n1\n").arg(label);
    const int start = text.indexOf(tag);
    if (start < 0) {
        error = "no element block";
        return false;
    }
    const int lineStart = start + tag.size();
    // id, material and integration columns, then the nodes.
    const QStringList fields = text.mid(lineStart, text.indexOf('\n', lineStart) - lineStart).split(' ');
    line.clear();
    for (int i = 3; i < fields.size(); ++i) {
        if (!coords.contains(fields[i].toInt())) {
            error = "unknown node " + fields[i];
            return false;
        }
        line.push_back(coords[fields[i].toInt()]);
    }
    return true;
}

class NfNodeOrderTest : public OvLogTest
{
protected:
    OvLogCategory logger{"test.io"};
    QTemporaryDir dir;
};

TEST_F(NfNodeOrderTest, MidEdgeNodesSitAtTheMiddleOfTheirEdges)
{
    const Case cases[] = {
        {OV_TRI6, "T6", 1, triCorners, ring(6)},
        {OV_QUAD8, "Q8", 3, quadCorners, ring(8)},
        {OV_QUAD9, "Q9", 4, quadCorners, ring(8, 8)},
        {OV_TET10, "TETR10", 13, tetCorners, tetLayout()},
        {OV_WEDGE15, "WEDGE15", 15, wedgeCorners, prismLayout(6)},
        {OV_HEX20, "BRICK20", 17, hexCorners, prismLayout(8)},
        // nfread has no pyramid element: its line is read from the text.
        {OV_PYRA13, "PYRA13", -1, pyraCorners, pyramidLayout()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const OvCellGeometry g(c.type);
        ASSERT_EQ(int(c.corners.size()), g.numVertices());
        // The fixture's corners are in general position.
        for (size_t a = 0; a < c.corners.size(); ++a)
            for (size_t b = a + 1; b < c.corners.size(); ++b)
                for (size_t p = 0; p < c.corners.size(); ++p)
                    for (size_t q = p + 1; q < c.corners.size(); ++q) {
                        if (a != p || b != q) {
                            ASSERT_FALSE(same(midpoint(c.corners[a], c.corners[b]), midpoint(c.corners[p], c.corners[q])));
                        }
                    }

        const std::vector<Point> nodes = cellNodes(c.type, c.corners);
        OvTestMesh mesh(c.type == OV_TRI6 || c.type == OV_QUAD8 || c.type == OV_QUAD9 ? 2 : 3);
        QVector<int> ids;
        for (const Point& p : nodes)
            ids << mesh.addNode(p[0], p[1], p[2]);
        mesh.addCell(c.type, ids);
        const QString name = dir.filePath(QString(c.label) + ".nf");
        std::unique_ptr<OvResultsSerializer> writer(OvResultsSerializer::createInstance("nf", logger));
        ASSERT_TRUE(writer->saveMeshDataToFile(nullptr, &mesh, {}, {}, Unit(), {}, {}, name, {}));

        std::vector<Point> line;
        QString error;
        const bool read = c.nfreadType >= 0 ? readThroughNfread(name, dir.filePath(c.label), c.nfreadType, line, error)
                                            : readThroughText(name, c.label, line, error);
        ASSERT_TRUE(read) << error.toStdString();
        ASSERT_EQ(int(line.size()), g.numNodes());

        // Every node of the cell once.
        for (const Point& p : nodes)
            EXPECT_EQ(std::count_if(line.begin(), line.end(), [&](const Point& q) { return same(p, q); }), 1);
        for (int k : c.layout.corners)
            EXPECT_TRUE(std::any_of(c.corners.begin(), c.corners.end(), [&](const Point& q) { return same(line[k], q); }))
                << "position " << k << " is no corner";
        for (const auto& e : c.layout.edges)
            EXPECT_TRUE(same(line[e[1]], midpoint(line[e[0]], line[e[2]])))
                << "position " << e[1] << " is not the middle of positions " << e[0] << " and " << e[2];
        if (c.layout.centre >= 0) {
            EXPECT_TRUE(same(line[c.layout.centre], nodes.back()));
        }
        // Plane elements run counter-clockwise.
        if (g.isSurface()) {
            double area = 0;
            const std::vector<int>& k = c.layout.corners;
            for (size_t i = 0; i < k.size(); ++i) {
                const Point& a = line[k[i]];
                const Point& b = line[k[(i + 1) % k.size()]];
                area += a[0] * b[1] - b[0] * a[1];
            }
            EXPECT_GT(area, 0);
        }
    }
}

}  // namespace
