// The half-face structure on small meshes whose adjacency is known by
// construction: templates, adapter, tables, updates, reports and queries.

#include "HafaTestMeshes.h"

#include "topology/HafaQuery.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "log/OvLog.h"
#include "log/tests/OvLogTestFixture.h"

#include <algorithm>

namespace {

using Single = HafaOrvaCellMeshDataGeometry<1, OvSingleVector>;
using Topology = HafaTopology<Single>;

class HafaPartTest : public OvLogTest
{
protected:
    void SetUp() override
    {
        OvLogTest::SetUp();
        HafaOrvaTemplate::initTemplates();
    }
    static const Topology& tables(HafaTestMesh<OvSingleVector>& m)
    {
        m.topology();
        return *dynamic_cast<const Topology*>(m.storage()._topology);
    }
    // Lines logged since the last call, without their line ends.
    QStringList take()
    {
        QStringList out;
        for (const QString& l : lines)
            out << (l.endsWith('\n') ? l.chopped(1) : l);
        lines.clear();
        return out;
    }
};

std::vector<int> sorted(QVector<int> v)
{
    std::sort(v.begin(), v.end());
    return std::vector<int>(v.begin(), v.end());
}

template <class P>
std::vector<int> cellIds(const QVector<P>& cells)
{
    std::vector<int> out;
    for (P c : cells)
        out.push_back(c->id());
    return out;
}

const HafaOrvaTemplate* tmpl(OvCellType t) { return HafaOrvaTemplate::typeTemplate(t); }

// Vertex ids of a structured n x n x n block of unit cubes, and its cubes.
struct Block {
    int n;
    int id(int i, int j, int k) const { return i + (n + 1) * (j + (n + 1) * k); }
    std::vector<int> cube(int i, int j, int k) const
    {
        return {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),         id(i, j + 1, k),
                id(i, j, k + 1),     id(i + 1, j, k + 1),     id(i + 1, j + 1, k + 1),     id(i, j + 1, k + 1)};
    }
};

}  // namespace

TEST_F(HafaPartTest, TemplatesHoldTheTypesLocalTopology)
{
    for (OvCellType t : {OV_BAR2, OV_BAR3, OV_BAR3D2, OV_BAR3D3})
        EXPECT_EQ(tmpl(t), nullptr);
    for (int t = OV_QUAD4; t < OV_NUM_CELL_TYPES; ++t)
        EXPECT_NE(tmpl(OvCellType(t)), nullptr) << t;

    HafaOrvaTemplate::List out;
    const HafaOrvaTemplate* quad9 = tmpl(OV_QUAD9);
    EXPECT_EQ(quad9->midNode(), 8);
    EXPECT_EQ(quad9->numFaceNodes(0, true), 9);
    EXPECT_EQ(quad9->numFaceNodes(0, false), 8);
    quad9->faceEdgeNodes(0, 3, out);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), std::vector<int>({3, 7, 0}));
    tmpl(OV_QUAD8)->faceEdgeNodes(0, 1, out);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), std::vector<int>({1, 5, 2}));
    // With a node map every local result i becomes nodes[i].
    const int nodes[9] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    quad9->faceEdgeNodes(0, 3, out, nodes);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), std::vector<int>({13, 17, 10}));

    const HafaOrvaTemplate* hex27 = tmpl(OV_HEX27);
    EXPECT_EQ(hex27->midNode(), 26);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(hex27->numFaceNodes(f, false), 8);
        hex27->nodeFaces(20 + f, out);
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), std::vector<int>({f}));
    }
    hex27->nodeFaces(26, out);
    EXPECT_TRUE(out.isEmpty());
    tmpl(OV_PYRA5)->vertexFaces(4, out);
    EXPECT_EQ(out.size(), 4);
    tmpl(OV_HEX8)->vertexFaces(0, out);
    EXPECT_EQ(out.size(), 3);
    // Solid faces name each other across every face edge.
    for (OvCellType t : {OV_HEX8, OV_PYRA5, OV_WEDGE6, OV_TET4}) {
        const HafaOrvaTemplate* s = tmpl(t);
        for (int f = 0; f < s->numFaces(); ++f)
            for (int k = 0; k < s->numFaceVertices(f); ++k) {
                const int g = s->adjacentFaces(f)[k];
                ASSERT_TRUE(g >= 0 && g != f) << t;
                const int* back = s->adjacentFaces(g);
                EXPECT_NE(std::find(back, back + s->numFaceVertices(g), f), back + s->numFaceVertices(g));
            }
    }
    int a = -1, b = -1;
    const OvCellGeometryEdge& tetEdge = OvCellGeometry::geometryInfo(OV_TET10)->edges[0];
    EXPECT_TRUE(tmpl(OV_TET10)->quadraticMidEdgeNodeAdjacentVertices(tetEdge.nodes[1], &a, &b));
    EXPECT_EQ(std::minmax(a, b), std::minmax(tetEdge.nodes.first(), tetEdge.nodes.last()));
    EXPECT_FALSE(tmpl(OV_HEX8)->quadraticMidEdgeNodeAdjacentVertices(0, &a, &b));
    EXPECT_FALSE(tmpl(OV_HEX27)->quadraticMidEdgeNodeAdjacentVertices(20, &a, &b));
}

TEST_F(HafaPartTest, TemplateReports)
{
    take();
    tmpl(OV_TRI3)->print(OvPanicLogger(), WarningLevel);
    const QStringList tri3 = take();
    for (const char* line : {"Template for 'tri3' (nf=1, ne=3, nn=3, nv=3):", "  ENO:", "    {1, 2, 3, 4}",
                             "    {-, -, -}", "    {-, 1, -}", "    {-, -, 1}", "    {1, -, -}",
                             "    {1, 2}, {2, 3}, {3, 1}"})
        EXPECT_TRUE(std::any_of(tri3.begin(), tri3.end(), [&](const QString& l) { return l.endsWith(line); }))
            << line;
    EXPECT_FALSE(std::any_of(tri3.begin(), tri3.end(), [](const QString& l) { return l.contains("Nfn:"); }));
    EXPECT_FALSE(std::any_of(tri3.begin(), tri3.end(), [](const QString& l) { return l.contains("CN:"); }));
    tmpl(OV_QUAD9)->print(OvPanicLogger(), WarningLevel);
    const QStringList quad9 = take();
    const auto endsWith = [](const QStringList& l, const char* text) {
        return std::any_of(l.begin(), l.end(), [&](const QString& x) { return x.endsWith(text); });
    };
    EXPECT_TRUE(endsWith(quad9, "{1, 3, 5, 7, 9}"));
    EXPECT_TRUE(endsWith(quad9, "    mid = 9"));
    // The triangles of a wedge: offsets 0 .. 3.
    tmpl(OV_WEDGE6)->print(OvPanicLogger(), WarningLevel);
    const QStringList wedge = take();
    EXPECT_TRUE(endsWith(wedge, "    {1, 2, 3, 4}"));
}

TEST_F(HafaPartTest, AdapterFlagsSidesAndCentreNodes)
{
    EXPECT_EQ(Single::encodeEdge(7, 3), (quint64(3) << 32) + 7);
    EXPECT_EQ(Single::encodeEdge(3, 7), (quint64(3) << 32) + 7);
    int a, b;
    Single::decodeEdge(Single::encodeEdge(7, 3), &a, &b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(3, 7));

    HafaTestMesh<OvSingleVector> mixed;
    mixed.addCells({{OV_HEX8, {0, 1, 2, 3, 4, 5, 6, 7}}, {OV_WEDGE6, {1, 8, 2, 5, 9, 6}},
                    {OV_QUAD4, {0, 1, 2, 3}}, {OV_BAR2, {0, 1}}});
    Single g(mixed.mesh());
    EXPECT_TRUE(g.solid());
    EXPECT_TRUE(g.strange());
    // Storage order: bar2, quad4, hex8, wedge6.
    EXPECT_EQ(g.numSides(0), 0);
    EXPECT_EQ(g.numSides(1), 0);
    EXPECT_EQ(g.tt(1), nullptr);
    EXPECT_EQ(g.numSides(2), 6);
    EXPECT_EQ(g.numSides(3), 5);

    HafaTestMesh<OvDualVector> quadratic;
    std::vector<int> q9(9), h27(27), h20(20);
    std::iota(q9.begin(), q9.end(), 0);
    std::iota(h27.begin(), h27.end(), 0);
    std::iota(h20.begin(), h20.end(), 0);
    quadratic.addCells({{OV_HEX27, h27}, {OV_HEX20, h20}});
    HafaOrvaCellMeshDataGeometry<1, OvDualVector> s(quadratic.mesh());
    EXPECT_FALSE(s.strange());
    EXPECT_EQ(s.midCellNode(0), -1);  // hex20 comes first
    EXPECT_EQ(s.midCellNode(1), 26);
    HafaOrvaCellMeshDataGeometry<1, OvDualVector>::FaceList face;
    s.faceNodes(1, 0, false, face);
    EXPECT_EQ(face.size(), 8);
    s.faceNodes(1, 0, true, face);
    EXPECT_EQ(face.size(), 9);
    s.faceNodes(0, 0, true, face);
    EXPECT_EQ(face.size(), 8);

    HafaTestMesh<OvSingleVector> plane;
    plane.addCells({{OV_QUAD9, q9}});
    EXPECT_EQ(Single(plane.mesh()).midCellNode(0), 8);
}

TEST_F(HafaPartTest, AdapterFollowsNewCellTypes)
{
    // Solid cells into a surface mesh that had cells: refused.
    HafaTestMesh<OvSingleVector> surface;
    surface.addCells({{OV_QUAD4, {0, 1, 2, 3}}});
    Single g(surface.mesh());
    surface.addCells({{OV_HEX8, {0, 1, 2, 3, 4, 5, 6, 7}}});
    EXPECT_FALSE(g.updateCellTypes(1));
    // Into an empty mesh: it turns solid; surface cells later are strange.
    HafaTestMesh<OvSingleVector> empty;
    Single e(empty.mesh());
    empty.addCells({{OV_HEX8, {0, 1, 2, 3, 4, 5, 6, 7}}});
    ASSERT_TRUE(e.updateCellTypes(1));
    EXPECT_TRUE(e.solid());
    EXPECT_FALSE(e.strange());
    empty.addCells({{OV_QUAD4, {0, 1, 2, 3}}});
    ASSERT_TRUE(e.updateCellTypes(1));
    EXPECT_TRUE(e.strange());
    EXPECT_EQ(e.typeTemplates()[OV_QUAD4], nullptr);
}

TEST_F(HafaPartTest, CellsAddedToAMeshNoLoaderFilled)
{
    // No load reserved the storage: the first addition still makes its cells.
    HafaTestMesh<OvSingleVector> m;
    int counts[OvpNumCellTypes] = {};
    counts[OV_QUAD4] = 2;
    m.ensureNodes(6);
    ASSERT_EQ(m.mesh()->addCells(counts), 0);
    ASSERT_EQ(m.mesh()->numCells(), 2);
    ASSERT_NE(m.mesh()->cell(1), nullptr);
    EXPECT_EQ(m.mesh()->cell(1)->type(), OV_QUAD4);
    EXPECT_EQ(m.mesh()->addCells(counts), 2);
}

TEST_F(HafaPartTest, TablesOfSmallMeshes)
{
    {
        SCOPED_TRACE("no cells");
        HafaTestMesh<OvSingleVector> m;
        const Topology& t = tables(m);
        EXPECT_EQ(t.O.size() + t.VH.size() + quint64(t.B.size()), 0u);
        EXPECT_FALSE(t.cellIsIndexed(0));
        EXPECT_EQ(m.topology()->usedMemory(), 0u);
    }
    {
        SCOPED_TRACE("only bars");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_BAR2, {0, 1}}});
        EXPECT_EQ(m.topology(), nullptr);
    }
    {
        SCOPED_TRACE("two quad4");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_QUAD4, {0, 1, 4, 3}}, {OV_QUAD4, {1, 2, 5, 4}}});
        const Topology& t = tables(m);
        EXPECT_FALSE(t.hasOffsetTable);
        EXPECT_EQ(t.O[1], Topology::hsMake(1, 3));
        EXPECT_EQ(t.O[4 + 3], Topology::hsMake(0, 1));
        EXPECT_EQ(std::count(&t.O[0], &t.O[0] + 8, 0xF0000000u), 6);
        ASSERT_EQ(t.B.size(), 1);
        EXPECT_EQ(t.B[0], Topology::hsMake(0, 0));
    }
    {
        SCOPED_TRACE("a quadratic quadrilateral");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_QUAD4, {0, 1, 4, 3}}, {OV_QUAD8, {1, 2, 5, 4, 6, 7, 8, 9}}});
        const Topology& t = tables(m);
        ASSERT_TRUE(t.hasOffsetTable);
        EXPECT_EQ(t.Of[1], 4u);
        EXPECT_EQ(t.numHalfSides, 8);
    }
    {
        SCOPED_TRACE("three triangles on an edge");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_TRI3, {0, 1, 2}}, {OV_TRI3, {1, 0, 3}}, {OV_TRI3, {1, 0, 4}}});
        const OvCellMeshTopology* q = m.topology();
        int side = -1;
        ASSERT_NE(q->adjacentCell(m.mesh()->cell(0), 0, &side), nullptr);
        EXPECT_EQ(q->adjacentCell(m.mesh()->cell(0), 0, nullptr)->id(), 1);
        EXPECT_EQ(q->adjacentCell(m.mesh()->cell(2), 0, nullptr), nullptr);
    }
    {
        SCOPED_TRACE("two triangles at a vertex");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_TRI3, {0, 1, 2}}, {OV_TRI3, {0, 3, 4}}});
        const Topology& t = tables(m);
        EXPECT_TRUE(logged("Non manifold edge detected while building topology border. Cell "));
        EXPECT_TRUE(t.B.isEmpty());
        EXPECT_EQ(std::count(&t.O[0], &t.O[0] + 6, 0xFFFFFFFFu), 6);
        EXPECT_FALSE(m.topology()->isBorderNode(1));
    }
    {
        SCOPED_TRACE("interface cells only");
        take();
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_INT2DL4, {0, 1, 2, 3}}});
        const Topology& t = tables(m);
        EXPECT_TRUE(t.B.isEmpty());
        EXPECT_EQ(std::count(&t.O[0], &t.O[0] + 4, 0xFFFFFFFFu), 4);
        EXPECT_FALSE(logged("Non manifold"));
    }
    {
        SCOPED_TRACE("quad9 centre");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_QUAD9, {0, 1, 2, 3, 4, 5, 6, 7, 8}}});
        EXPECT_EQ(tables(m).VH[8], 0xE0000000u);
    }
    {
        SCOPED_TRACE("mid-edge nodes numbered below every vertex");
        take();
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_TRI6, {6, 7, 8, 0, 1, 2}}, {OV_TRI6, {8, 7, 9, 1, 3, 4}}});
        const Topology& t = tables(m);
        EXPECT_EQ(t.B.size(), 1);
        EXPECT_FALSE(logged("Non manifold"));
        for (int n : {0, 2, 3, 4, 6, 7, 8, 9})
            EXPECT_TRUE(m.topology()->isBorderNode(n)) << n;
        EXPECT_FALSE(m.topology()->isBorderNode(1));
    }
}

TEST_F(HafaPartTest, SolidSidesAndTheEdgeMap)
{
    for (const bool edgeMap : {false, true}) {
        HafaTestMesh<OvSingleVector> m(false, edgeMap);
        Block b{2};
        m.addCells({{OV_HEX8, b.cube(0, 0, 0)}, {OV_HEX8, b.cube(1, 0, 0)}});
        const Topology& t = tables(m);
        EXPECT_EQ(std::count(&t.O[0], &t.O[0] + 12, 0xFFFFFFFFu), 10);
        EXPECT_TRUE(t.B.isEmpty());
        EXPECT_EQ(t.EH.size(), edgeMap ? 20u : 0u);
        if (edgeMap) {
            // The shared face's edges map to border faces, whichever came first.
            const quint32* hf = t.EH.find(Single::encodeEdge(b.id(1, 0, 0), b.id(1, 1, 0)));
            ASSERT_NE(hf, nullptr);
            EXPECT_TRUE(t.isBorderHs(*hf));
        }
    }
    // A triangle on a quadrilateral sharing its three smallest ids is no neighbour.
    HafaTestMesh<OvSingleVector> m;
    m.addCells({{OV_HEX8, {0, 1, 2, 3, 4, 5, 6, 7}}, {OV_TET4, {0, 2, 1, 8}}});
    EXPECT_EQ(m.topology()->adjacentCell(m.mesh()->cell(0), 0, nullptr), nullptr);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(m.topology()->adjacentCell(m.mesh()->cell(1), f, nullptr), nullptr);
}

TEST_F(HafaPartTest, UpdatesFoldNewCellsIn)
{
    {
        SCOPED_TRACE("a triangle on a border edge");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_TRI3, {0, 1, 2}}});
        const Topology& t = tables(m);
        EXPECT_TRUE(m.storage().updateTopologyStructure());  // nothing appended
        m.addCells({{OV_TRI3, {1, 3, 2}}});
        m.mesh()->emitMeshChanged();
        int side = -1;
        ASSERT_NE(m.topology()->adjacentCell(m.mesh()->cell(0), 1, &side), nullptr);
        EXPECT_EQ(side, 2);
        EXPECT_EQ(t.B.size(), 1);
        EXPECT_TRUE(t.isBorderHs(t.VH[3]));
        EXPECT_EQ(Topology::hsCell(t.VH[3]), 1);
    }
    {
        SCOPED_TRACE("tri6 added to tri3");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_TRI3, {0, 1, 2}}});
        const Topology& t = tables(m);
        EXPECT_FALSE(t.hasOffsetTable);
        m.addCells({{OV_TRI6, {1, 3, 2, 4, 5, 6}}});
        m.mesh()->emitMeshChanged();
        EXPECT_TRUE(t.hasOffsetTable);
        EXPECT_EQ(m.topology()->adjacentCell(m.mesh()->cell(0), 1, nullptr), m.mesh()->cell(1));
        EXPECT_EQ(m.topology()->adjacentCell(m.mesh()->cell(1), 2, nullptr), m.mesh()->cell(0));
    }
    {
        SCOPED_TRACE("a tetrahedron into a surface mesh");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_TRI3, {0, 1, 2}}});
        ASSERT_NE(m.topology(), nullptr);
        m.addCells({{OV_TET4, {0, 1, 2, 3}}});
        m.mesh()->emitMeshChanged();
        EXPECT_TRUE(logged("Error updating the topological structure. The structure was removed."));
        EXPECT_EQ(m.mesh()->topology(false), nullptr);
    }
    {
        SCOPED_TRACE("first cells solid: the query turns solid");
        HafaTestMesh<OvSingleVector> m(false, true);
        ASSERT_NE(m.topology(), nullptr);
        Block b{2};
        m.addCells({{OV_HEX8, b.cube(0, 0, 0)}, {OV_HEX8, b.cube(0, 1, 0)}});
        m.mesh()->emitMeshChanged();
        QVector<const OvCell*> cells;
        m.topology()->edgeAdjacentCells(m.mesh()->cell(0), 2, cells);
        EXPECT_EQ(cells.size(), 2);
        EXPECT_NE(dynamic_cast<const HafaSolidQuery<Single>*>(m.topology()), nullptr);
    }
    {
        SCOPED_TRACE("a dropped border table");
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_TRI3, {0, 1, 2}}, {OV_TRI3, {0, 3, 4}}});
        ASSERT_TRUE(tables(m).B.isEmpty());
        m.addCells({{OV_TRI3, {0, 2, 3}}});
        m.mesh()->emitMeshChanged();
        // Paired with the earlier cells all the same; the fan is whole again.
        EXPECT_EQ(m.topology()->adjacentCell(m.mesh()->cell(2), 0, nullptr), m.mesh()->cell(0));
        EXPECT_EQ(m.topology()->adjacentCell(m.mesh()->cell(2), 2, nullptr), m.mesh()->cell(1));
        EXPECT_EQ(tables(m).B.size(), 1);
        EXPECT_TRUE(m.topology()->isBorderNode(0));
    }
    {
        SCOPED_TRACE("a solid node stays on the border through another face");
        // 2 x 2 x 2 hexahedra without two opposite octants; the octant whose
        // face the centre node records comes last.
        Block b{2};
        HafaTestMesh<OvSingleVector> m;
        std::vector<HafaCellSpec> cubes;
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    if (!(i == j && j == k))
                        cubes.push_back({OV_HEX8, b.cube(i, j, k)});
        m.addCells(cubes);
        const Topology& t = tables(m);
        const int centre = b.id(1, 1, 1);
        ASSERT_TRUE(m.topology()->isBorderNode(centre));
        // The gap the recorded face looks into is filled first.
        const quint32 hf = t.VH[quint64(centre)];
        Single::FaceList face;
        t.faceVertices(Topology::hsCell(hf), Topology::hsSide(hf), face);
        const std::vector<int> low = b.cube(0, 0, 0);
        const bool lowFirst = std::all_of(face.begin(), face.end(), [&](int v) {
            return std::find(low.begin(), low.end(), v) != low.end();
        });
        for (const int i : {lowFirst ? 0 : 1, lowFirst ? 1 : 0}) {
            m.addCells({{OV_HEX8, b.cube(i, i, i)}});
            m.mesh()->emitMeshChanged();
            EXPECT_EQ(m.topology()->isBorderNode(centre), m.mesh()->numCells() == 7) << "octant " << i;
        }
    }
}

TEST_F(HafaPartTest, ReportsShowTheTables)
{
    const auto has = [](const QStringList& l, const QString& text) {
        return std::any_of(l.begin(), l.end(), [&](const QString& x) { return x.contains(text); });
    };
    {
        HafaTestMesh<OvSingleVector> m(true);
        m.addCells({{OV_QUAD4, {0, 1, 4, 3}}, {OV_QUAD4, {1, 2, 5, 4}}});
        take();
        m.topology()->printParameters(OvPanicLogger(), WarningLevel);
        m.topology()->print(OvPanicLogger(), WarningLevel);
        const QStringList out = take();
        EXPECT_TRUE(has(out, "Structure type: HAFA - solid = false, hybrid = false, has strange cells = false"));
        EXPECT_TRUE(has(out, "Template types: [quad4]"));
        EXPECT_TRUE(has(out, "Num half edges: 8"));
        EXPECT_TRUE(has(out, "Table sizes   : Of = 0, O = 8, VH = 6, B = 1, EH = 0"));
        EXPECT_FALSE(has(out, "Of:"));
        EXPECT_TRUE(has(out, "B:"));
        EXPECT_TRUE(has(out, "1 - " + QStringLiteral("%1 (1)").arg("1:1", 9)));
        // 4 bytes per half-side and per node, and the border table.
        const quint64 used = m.topology()->usedMemory();
        using OneType = HafaTopology<HafaOrvaCellMeshDataGeometry<0, OvSingleVector>>;
        const auto* t = dynamic_cast<const OneType*>(m.storage()._topology);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(used, (8u + 6u) * 4u + quint64(t->B.capacity()) * 4u);
        EXPECT_EQ(m.topology()->printMemoryStatistics(OvPanicLogger(), WarningLevel), used);
    }
    {
        // A strip of 12 triangles: no offset table, the linear index is the node offset plus the side.
        HafaTestMesh<OvSingleVector> m;
        std::vector<HafaCellSpec> strip;
        for (int i = 0; i < 12; ++i)
            strip.push_back({OV_TRI3, {i, i + 1, i + 2}});
        m.addCells(strip);
        const Topology& t = tables(m);
        EXPECT_EQ(t.hsText(Topology::hsMake(11, 2)), QStringLiteral("%1 (36)").arg("12:3", 9));
        EXPECT_EQ(t.hsText(0xFFFFFFFFu), QStringLiteral("      INV (-)"));
        EXPECT_EQ(t.hsText(0xF0000002u), QStringLiteral(" BORDER:3 (-)"));
        EXPECT_EQ(t.hsText(0xE0000004u), QStringLiteral("    MID:5 (-)"));
    }
    {
        HafaTestMesh<OvSingleVector> m;
        m.addCells({{OV_TRI3, {0, 1, 2}}, {OV_TRI3, {0, 3, 4}}});
        take();
        m.topology()->print(OvPanicLogger(), WarningLevel);
        const QStringList out = take();
        EXPECT_TRUE(has(out, "B = 0"));
        EXPECT_TRUE(has(out, "INV (-)"));
        EXPECT_FALSE(has(out, "BORDER"));
    }
    {
        HafaTestMesh<OvSingleVector> m;
        Block b{1};
        m.addCells({{OV_HEX8, b.cube(0, 0, 0)}});
        take();
        m.topology()->print(OvPanicLogger(), WarningLevel);
        const QStringList out = take();
        EXPECT_TRUE(has(out, "EH:"));
        EXPECT_FALSE(has(out, "B:"));
        EXPECT_TRUE(has(out, "Templates:"));
    }
}

TEST_F(HafaPartTest, SurfaceQueries)
{
    HafaTestMesh<OvSingleVector> fan;
    std::vector<HafaCellSpec> cells;
    for (int i = 0; i < 6; ++i)
        cells.push_back({OV_TRI3, {0, 1 + i, 1 + (i + 1) % 6}});
    fan.addCells(cells);
    QVector<int> nodes;
    fan.topology()->nodeAdjacentNodes(0, OvCellMeshTopology::STAR, nodes);
    ASSERT_EQ(sorted(nodes), std::vector<int>({1, 2, 3, 4, 5, 6}));
    for (int i = 0; i < 6; ++i)  // in rotation order
        EXPECT_EQ(std::abs(nodes[i] - nodes[(i + 1) % 6]) % 4, 1) << i;

    HafaTestMesh<OvSingleVector> quads;
    quads.addCells({{OV_QUAD4, {0, 1, 4, 3}}, {OV_QUAD4, {1, 2, 5, 4}}});
    quads.topology()->nodeAdjacentNodes(1, OvCellMeshTopology::STAR, nodes);
    EXPECT_EQ(std::vector<int>(nodes.begin(), nodes.end()), std::vector<int>({2, 4, 0}));
    quads.topology()->nodeAdjacentNodes(1, OvCellMeshTopology::QSTAR, nodes);
    EXPECT_EQ(std::vector<int>(nodes.begin(), nodes.end()), std::vector<int>({2, 4, 0}));
    QVector<OvCell*> around;
    quads.topology()->edgeAdjacentCells(quads.mesh()->cell(0), 1, around);
    EXPECT_EQ(cellIds(around), std::vector<int>({0, 1}));
    quads.topology()->edgeAdjacentCells(quads.mesh()->cell(0), 0, around);
    EXPECT_EQ(cellIds(around), std::vector<int>({0}));
    int side = -5;
    EXPECT_EQ(quads.topology()->adjacentCell(quads.mesh()->cell(0), 0, &side), nullptr);
    EXPECT_EQ(side, -5);
    // Out of range: nothing read, nothing found.
    EXPECT_EQ(quads.topology()->adjacentCell(quads.mesh()->cell(0), 4, &side), nullptr);
    quads.topology()->nodeAdjacentCells(6, around);
    EXPECT_TRUE(around.isEmpty());
    EXPECT_FALSE(quads.topology()->isBorderNode(-1));

    HafaTestMesh<OvSingleVector> quad9;
    quad9.addCells({{OV_QUAD9, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {OV_QUAD9, {1, 9, 10, 2, 11, 12, 13, 5, 14}}});
    quad9.topology()->nodeAdjacentNodes(8, OvCellMeshTopology::STAR, nodes);
    EXPECT_TRUE(nodes.isEmpty());
    quad9.topology()->nodeAdjacentCells(8, around);
    EXPECT_EQ(cellIds(around), std::vector<int>({0}));
    EXPECT_FALSE(quad9.topology()->isBorderNode(8));
    for (const auto option : {OvCellMeshTopology::STAR, OvCellMeshTopology::QSTAR}) {
        quad9.topology()->nodeAdjacentNodes(5, option, nodes);  // the shared edge's middle
        EXPECT_EQ(sorted(nodes), std::vector<int>({1, 2}));
    }
    quad9.topology()->nodeAdjacentNodes(1, OvCellMeshTopology::QSTAR, nodes);
    EXPECT_EQ(sorted(nodes), std::vector<int>({4, 5, 11}));

    // A dropped border table: a mid-edge node on the border still gives its two vertices.
    HafaTestMesh<OvSingleVector> pinch;
    pinch.addCells({{OV_TRI6, {0, 1, 2, 3, 4, 5}}, {OV_TRI6, {0, 6, 7, 8, 9, 10}}});
    pinch.topology()->nodeAdjacentNodes(3, OvCellMeshTopology::STAR, nodes);
    EXPECT_EQ(sorted(nodes), std::vector<int>({0, 1}));
    pinch.topology()->nodeAdjacentCells(3, around);
    EXPECT_EQ(cellIds(around), std::vector<int>({0}));
}

TEST_F(HafaPartTest, SolidQueries)
{
    for (const bool edgeMap : {false, true}) {
        SCOPED_TRACE(edgeMap ? "edge map" : "no edge map");
        Block b{2};
        HafaTestMesh<OvDualVector> m(true, edgeMap);
        std::vector<HafaCellSpec> cubes;
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    cubes.push_back({OV_HEX8, b.cube(i, j, k)});
        m.addCells(cubes);
        const OvCellMeshTopology* q = m.topology();
        const int centre = b.id(1, 1, 1);
        const std::vector<int> six = sorted({b.id(0, 1, 1), b.id(2, 1, 1), b.id(1, 0, 1), b.id(1, 2, 1),
                                             b.id(1, 1, 0), b.id(1, 1, 2)});
        QVector<int> nodes;
        q->nodeAdjacentNodes(centre, OvCellMeshTopology::STAR, nodes);
        EXPECT_EQ(sorted(nodes), six);
        q->nodeAdjacentNodes(centre, OvCellMeshTopology::QSTAR, nodes);
        EXPECT_EQ(sorted(nodes), six);
        QVector<const OvCell*> cells;
        q->nodeAdjacentCells(centre, cells);
        EXPECT_EQ(cells.size(), 8);
        EXPECT_FALSE(q->isBorderNode(centre));
        EXPECT_TRUE(q->isBorderNode(b.id(1, 1, 0)));
        // Edge 8 of a hexahedron joins vertices 0 and 4: inner at (1, 1), on the border at (1, 0).
        const OvCell* corner = m.mesh()->cell(0);  // cube (0, 0, 0)
        const auto edge = [&](int a, int b) {
            const OvCellGeometryInfo& info = *OvCellGeometry::geometryInfo(OV_HEX8);
            for (int e = 0; e < info.numEdges; ++e)
                if (std::minmax(info.edges[e].nodes.first(), info.edges[e].nodes.last()) == std::minmax(a, b))
                    return e;
            return -1;
        };
        q->edgeAdjacentCells(corner, edge(2, 6), cells);
        EXPECT_EQ(cells.size(), 4);
        q->edgeAdjacentCells(corner, edge(1, 5), cells);
        EXPECT_EQ(cells.size(), 2);
        auto* solid = dynamic_cast<const HafaSolidQuery<HafaOrvaCellMeshDataGeometry<0, OvDualVector>>*>(q);
        ASSERT_NE(solid, nullptr);
        QVector<OvCell*> byKey;
        solid->edgeAdjacentCells(quint64(quint32(b.id(1, 1, 0))) << 32 | quint32(centre), byKey);
        EXPECT_EQ(byKey.size(), 4);
        solid->edgeAdjacentCells(quint64(quint32(centre)) << 32 | quint32(b.id(1, 1, 0)), byKey);
        EXPECT_EQ(byKey.size(), edgeMap ? 0 : 4);
    }

    std::mt19937 rng(5);
    const HafaRandomMesh random = hafaRandomMesh(HafaFamily::Hex20, rng, 0.0);
    HafaTestMesh<OvSingleVector> m;
    m.addCells(random.cells);
    const OvCellMeshTopology* q = m.topology();
    int inner = -1;
    QVector<OvCell*> cells;
    for (int n = 0; n < random.numNodes && inner < 0; ++n) {
        q->nodeAdjacentCells(n, cells);
        if (cells.size() == 8)
            inner = n;
    }
    ASSERT_GE(inner, 0);
    QVector<int> nodes, ends;
    q->nodeAdjacentNodes(inner, OvCellMeshTopology::QSTAR, nodes);
    ASSERT_EQ(nodes.size(), 6);
    for (int n : nodes) {
        q->nodeAdjacentNodes(n, OvCellMeshTopology::STAR, ends);
        EXPECT_EQ(ends.size(), 2);
        EXPECT_NE(std::find(ends.begin(), ends.end(), inner), ends.end());
    }
}
