// Medit pairs: the exact text the writer produces, the reader's checks and
// loads, and the files of two outside programs (meshio reads ours, gmsh
// writes one we read).

#include "io/OvDataDeserializer.h"
#include "io/OvMeditFileReader.h"
#include "io/OvMeditFileWriter.h"
#include "io/OvResultsSerializer.h"
#include "IoTestSupport.h"
#include "model/OvCellAccessor.h"
#include "OvLoadTestMesh.h"
#include "OvLogTestFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// An absolute path keeps the choice of interpreter independent of PATH. The scripts run with it
// import meshio, so that module has to be installed for this interpreter.
const char* const python = "/usr/bin/python3";

// ASSERT_TRUE leaves only this helper when the file can not be opened, and the calling test goes
// on. The QFile destructor closes the file and so writes out the buffered text before a reader
// opens it.
void writeMeditText(const QString& name, const QByteArray& text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Returns a raw pointer that the tests pass straight to addNodeValueSet and never delete. The id,
// the kind of dimension and the shape are what the writer later judges a field by.
OvValueInfo* nodeInfo(const char* id, OvDimType type, int nlin, int ncol = 1)
{
    auto* info = new OvValueInfo(id, "", Unit(), OV_VK_NODE_ATTRIBUTE, type, nlin, ncol);
    info->setAllocMode(OV_ALLOC_FULL);
    return info;
}

// GoogleTest builds a new fixture for each test, so files of the same name in two tests never
// meet. The directory and what is left in it go away with the fixture.
class MeditTest : public OvLogTest
{
protected:
    QString path(const char* name) const { return dir.filePath(name); }
    // Counts log lines, not occurrences: a line that holds the text twice still adds one. It is
    // for messages that must appear an exact number of times, where a plain check for presence
    // would not notice a repeat.
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    // Runs the writer's serializer protocol with the given node accessors.
    bool save(OvMesh* mesh, const QString& name, const QList<OvValueAccessor*>& nodeValues, double time,
              const QList<OvCellAccessor*>& cellValues = {}, const QVariantMap& options = {})
    {
        OvMeditFileWriter w(logger);
        std::unique_ptr<OvValueAccessor> coord(mesh->nodeCoordAccessor(Unit(), logger));
        // The cast gives null for a mesh without cells, and saveCells is then left out. Cell
        // values have no such guard of their own, so a caller that passes them needs a cell mesh.
        auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
        // The && chain fixes the order of calls, which is head, nodes, cells, node results, cell
        // results, and stops at the first one that fails. The writer is told the number of node
        // and cell fields up front, so the counts must match the lists passed further down.
        bool ok = w.prepareResultsFile(name, nullptr, mesh, options, nodeValues.size(), cellValues.size(), -1, false) &&
                  w.saveNodes(mesh, coord.get(), {1, 1, 1}, {0, 0, 0}) && (!cellMesh || w.saveCells(cellMesh)) &&
                  (nodeValues.isEmpty() || w.saveNodeResults(mesh, nodeValues, 1, time, false)) &&
                  (cellValues.isEmpty() || w.saveCellResults(cellMesh, cellValues, {}, 1, time, false));
        // After a failure closeFile(true) discards the files, and its own result does not matter
        // because the save has failed already. On the good path the result of closeFile(false) is
        // the result of the save, since buffered text may reach the disk only there.
        if (!ok) {
            w.closeFile(true);
            return false;
        }
        return w.closeFile(false);
    }
    // Runs a script under the system interpreter; its standard output.
    QByteArray runPython(const QString& script, const QStringList& args)
    {
        QProcess run;
        // The arguments go to the process as a list without a shell, so paths need no quoting.
        // With -c the first entry of args is sys.argv[1] in the script.
        run.start(python, QStringList{"-c", script} + args);
        // EXPECT is used because ASSERT can not return from a function that gives back a value.
        // After a timeout or an error the caller gets whatever was printed, possibly nothing, and
        // has to cope with that.
        EXPECT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        return run.readAllStandardOutput();
    }

    OvLogCategory logger{"test.io"};
    QTemporaryDir dir;
};

// Nodes of the unit cube (3D): node n at (n & 1, (n >> 1) & 1, n >> 2).
void cubeNodes(OvTestMesh& mesh)
{
    // Node 5 is binary 101 and so lies at (1, 0, 1). Counting by bits does not go round a face,
    // which is why the tests list a hexahedron as 0 1 3 2 4 5 7 6: the bottom face in a ring, then
    // the top face.
    for (int n = 0; n < 8; ++n)
        mesh.addNode(n & 1, (n >> 1) & 1, n >> 2);
}

// The cells are added in another order than the blocks expected in the file, so the text proves
// that the writer sorts by type. bar2 and bar3d2 share the keyword Edges but keep a block each.
TEST_F(MeditTest, MixedMeshTextBlockOrderAndSkippedType)
{
    OvTestMesh mesh(3);
    cubeNodes(mesh);
    // Lifts one corner off the unit cube, so that the last vertex line shows 1.250000 and can not
    // be mistaken for a line made from the node number.
    mesh.setCoord(7, 2, 1.25);
    mesh.addCell(OV_HEX8, {0, 1, 3, 2, 4, 5, 7, 6});
    mesh.addCell(OV_TET4, {0, 1, 2, 4});
    mesh.addCell(OV_TRI3, {0, 1, 2});
    mesh.addCell(OV_QUAD4, {0, 1, 3, 2});
    mesh.addCell(OV_BAR3D2, {6, 7});
    mesh.addCell(OV_BAR2, {0, 1});
    // A type the writer does not support costs a log line, not the save: save() still has to
    // return true, and no block for this cell may show up in the text.
    mesh.addCell(OV_TRI6, {0, 1, 2, 3, 4, 5});
    ASSERT_TRUE(save(&mesh, path("mixed"), {}, 0.0));
    // Without node or cell values there is nothing for a solution file, so only the mesh half of
    // the pair may exist.
    EXPECT_FALSE(QFile::exists(path("mixed.sol")));
    // Node numbers in the file count from 1, so the hexahedron 0 1 3 2 4 5 7 6 becomes 1 2 4 3 5 6
    // 8 7. The 0 that ends each vertex and cell line is its reference number.
    EXPECT_EQ(readText(path("mixed.mesh")),
              "MeshVersionFormatted 2\n"
              "Dimension 3\n"
              "Vertices\n8\n"
              "0.000000 0.000000 0.000000 0\n"
              "1.000000 0.000000 0.000000 0\n"
              "0.000000 1.000000 0.000000 0\n"
              "1.000000 1.000000 0.000000 0\n"
              "0.000000 0.000000 1.000000 0\n"
              "1.000000 0.000000 1.000000 0\n"
              "0.000000 1.000000 1.000000 0\n"
              "1.000000 1.000000 1.250000 0\n"
              "Edges\n1\n1 2 0\n"
              "Edges\n1\n7 8 0\n"
              "Quadrilaterals\n1\n1 2 4 3 0\n"
              "Triangles\n1\n1 2 3 0\n"
              "Hexahedra\n1\n1 2 4 3 5 6 8 7 0\n"
              "Tetrahedra\n1\n1 2 3 5 0\n"
              "End\n");
    EXPECT_EQ(count("Mesh 'testMesh' contains 1 elements of unsupported type (tri6). Elements will be ignored."), 1);
}

TEST_F(MeditTest, SolutionTimeLineFieldLineAndFileNames)
{
    OvTestMesh mesh(2);
    for (int n = 0; n < 3; ++n)
        mesh.addNode(n, 0);
    mesh.addCell(OV_TRI3, {0, 1, 2});
    ASSERT_TRUE(mesh.addNodeValueSet(nodeInfo("p", OV_DIM_SCALAR, 1), -1, -1));
    ASSERT_TRUE(mesh.addNodeValueSet(nodeInfo("u", OV_DIM_VECTOR, 2), -1, -1));
    std::unique_ptr<OvValueAccessor> p(mesh.nodeValueAccessor("p", Unit(), logger));
    std::unique_ptr<OvValueAccessor> u(mesh.nodeValueAccessor("u", Unit(), logger));
    for (int n = 0; n < 3; ++n) {
        p->setScalarValue(n, 0.5 * n);
        // With six decimals -1e-7 rounds to zero but keeps its sign, so the file must show
        // -0.000000. The scalar p runs 0, 0.5, 1 over the three nodes.
        const double v[] = {double(n), -1e-7};
        u->setValue(n, v);
    }
    // The suffix is recognised in upper case too and replaced, not extended: base.MESH leads to
    // base.mesh and base.sol.
    ASSERT_TRUE(save(&mesh, path("base.MESH"), {p.get(), u.get()}, 1.5));
    EXPECT_TRUE(QFile::exists(path("base.mesh")));
    EXPECT_FALSE(QFile::exists(path("base.MESH.mesh")));
    // The line "2 1 2" gives two fields and then a code for each, 1 for the scalar and 2 for the
    // vector. The fields are interleaved by node: node 1 has p = 0.5 and u = (1, -1e-7), hence
    // "0.500000 1.000000 -0.000000" with a blank at the end of the line.
    EXPECT_EQ(readText(path("base.sol")),
              "MeshVersionFormatted 2\n"
              "Dimension 2\n"
              "Time 1.500000\n"
              "SolAtVertices\n3\n"
              "2 1 2\n"
              "0.000000 0.000000 -0.000000 \n"
              "0.500000 1.000000 -0.000000 \n"
              "1.000000 2.000000 -0.000000 \n"
              "End\n");
    // A time of exactly 0 gives no Time line at all, in contrast to the 1.5 saved above.
    ASSERT_TRUE(save(&mesh, path("zero"), {p.get()}, 0.0));
    EXPECT_FALSE(readText(path("zero.sol")).contains("Time"));
}

TEST_F(MeditTest, WrongVectorSizeFailsBeforeWriting)
{
    OvTestMesh mesh(3);
    cubeNodes(mesh);
    // Two components on a 3D mesh: the writer takes a vector only if its size equals the mesh
    // dimension.
    ASSERT_TRUE(mesh.addNodeValueSet(nodeInfo("v", OV_DIM_VECTOR, 2), -1, -1));
    std::unique_ptr<OvValueAccessor> v(mesh.nodeValueAccessor("v", Unit(), logger));
    // The writer is driven by hand here because save() would close and remove the files at the
    // failure, and the test wants to look at them in between.
    OvMeditFileWriter w(logger);
    std::unique_ptr<OvValueAccessor> coord(mesh.nodeCoordAccessor(Unit(), logger));
    ASSERT_TRUE(w.prepareResultsFile(path("v"), nullptr, &mesh, {}, 1, 0, -1, false));
    ASSERT_TRUE(w.saveNodes(&mesh, coord.get(), {1, 1, 1}, {0, 0, 0}));
    EXPECT_FALSE(w.saveNodeResults(&mesh, {v.get()}, 1, 2.0, false));
    EXPECT_TRUE(logged("Node value 'v' is vector(2). Medit only supports vector(3)."));
    // The writer is still open, so its buffer has to reach the disk before the file is read. Only
    // the two head lines may be there: neither the time 2.0 nor a SolAtVertices line is written
    // before the size check fails.
    w.flush();
    EXPECT_EQ(readText(path("v.sol")), "MeshVersionFormatted 2\nDimension 3\n");
    // Closing with true discards the run: both files must be gone, and the removal itself counts
    // as a success.
    EXPECT_TRUE(w.closeFile(true));
    EXPECT_FALSE(QFile::exists(path("v.sol")));
    EXPECT_FALSE(QFile::exists(path("v.mesh")));
}

TEST_F(MeditTest, FailedWriteRemovesThePartialPair)
{
    OvTestMesh mesh(2);
    for (int n = 0; n < 3; ++n)
        mesh.addNode(n, 0);
    // On Linux /dev/full can be opened for writing, but data written to it fails with "no space
    // left". The link lets the writer open its usual file name and meet the error only when the
    // text is written out.
    ASSERT_TRUE(QFile::link("/dev/full", path("full.mesh")));
    EXPECT_FALSE(save(&mesh, path("full"), {}, 0.0));
    EXPECT_TRUE(logged(QString("Error writing file '%1'.").arg(path("full.mesh"))));
    // exists() follows a link to its target, while isSymLink() looks at the link itself. The two
    // together show that the name is gone from the directory.
    EXPECT_FALSE(QFileInfo(path("full.mesh")).exists());
    EXPECT_FALSE(QFileInfo(path("full.mesh")).isSymLink());
}

TEST_F(MeditTest, SerializerRoundTripThroughDeserializer)
{
    // tri3 + quad4 + bar2 + bar3d2 (2D); node scalar and vector, cell scalar.
    OvTestMesh mesh(2);
    const double xy[5][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
    for (const auto& n : xy)
        mesh.addNode(n[0], n[1]);
    // The types are added out of file order and a second bar2 comes last, so the cells can not
    // keep their numbers on the way through the file. Values that were matched by cell number
    // alone would end up on the wrong cells.
    mesh.addCell(OV_QUAD4, {0, 1, 4, 3});
    mesh.addCell(OV_TRI3, {1, 2, 4});
    mesh.addCell(OV_BAR2, {0, 1});
    mesh.addCell(OV_BAR3D2, {3, 4});
    mesh.addCell(OV_BAR2, {1, 2});
    ASSERT_TRUE(mesh.addNodeValueSet(nodeInfo("p", OV_DIM_SCALAR, 1), -1, -1));
    ASSERT_TRUE(mesh.addNodeValueSet(nodeInfo("u", OV_DIM_VECTOR, 2), -1, -1));
    auto* mat = new OvValueInfo("m", "", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    mat->setAllocMode(OV_ALLOC_FULL);
    ASSERT_TRUE(mesh.addCellAttributeSet(mat));
    {
        std::unique_ptr<OvValueAccessor> p(mesh.nodeValueAccessor("p", Unit(), logger));
        std::unique_ptr<OvValueAccessor> u(mesh.nodeValueAccessor("u", Unit(), logger));
        for (int n = 0; n < 5; ++n) {
            p->setScalarValue(n, 0.25 * n);
            const double v[] = {double(n), 10.0 * n};
            u->setValue(n, v);
        }
        std::unique_ptr<OvCellAccessor> m(mesh.cellAttributeAccessor("m", Unit(), logger));
        // The value carries the number of the cell it was set on: 100 is the quad4, 101 the tri3,
        // 102 and 104 the bar2 cells and 103 the bar3d2. After the reload it tells which original
        // cell each one was.
        for (int c = 0; c < mesh.numCells(); ++c)
            m->setScalarValue(mesh.cell(c), 100.0 + c);
    }
    std::unique_ptr<OvResultsSerializer> s(OvResultsSerializer::createInstance("medit", logger));
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->saveMeshDataToFile(nullptr, &mesh, {"p", "u"}, {}, Unit(), {"m"}, {}, path("rt.mesh"), {}));

    // The reader fills a mesh through addNodes, addCells and setNodes, so the destination has to
    // be the load mesh. It starts empty but with the dimension of the file.
    OvLoadTestMesh back(2);
    std::unique_ptr<OvDataDeserializer> d(OvDataDeserializer::createInstance("medit", logger));
    ASSERT_TRUE(d);
    // The pair was saved as rt.mesh and is loaded as rt, so the suffix is optional for the reader.
    ASSERT_TRUE(d->loadMeshDataFromFile(&back, {"p", "u"}, {}, Unit(), {"m"}, {}, path("rt"), {}));
    ASSERT_EQ(back.numNodes(), 5);
    std::unique_ptr<OvValueAccessor> coord(back.coordAccessor());
    std::unique_ptr<OvValueAccessor> p(back.nodeValueAccessor("p", Unit(), logger));
    std::unique_ptr<OvValueAccessor> u(back.nodeValueAccessor("u", Unit(), logger));
    ASSERT_TRUE(p && u);
    EXPECT_EQ(u->info()->dimTypeStr(), "vector(2)");
    for (int n = 0; n < 5; ++n) {
        // Exact comparison works because these whole numbers survive being printed with six
        // decimals. The values p = 0.25 * n fit into six decimals as well.
        EXPECT_EQ(coord->value(n)[0], xy[n][0]);
        EXPECT_EQ(coord->value(n)[1], xy[n][1]);
        EXPECT_DOUBLE_EQ(p->scalarValue(n), 0.25 * n);
        EXPECT_EQ(u->value(n)[1], 10.0 * n);
    }
    // Both edge blocks come back as bar2, in file order: bar2 cells, then bar3d2.
    EXPECT_EQ(back.numCellTypes()[OV_BAR2], 3);
    EXPECT_EQ(back.numCellTypes()[OV_BAR3D2], 0);
    QStringList cells;
    std::unique_ptr<OvCellAccessor> m(back.cellAttributeAccessor("m", Unit(), logger));
    ASSERT_TRUE(m);
    for (int c = 0; c < back.numCells(); ++c) {
        const OvCell* cell = back.cell(c);
        QStringList nodes;
        for (int j = 0; j < cell->numNodes(); ++j)
            nodes << QString::number(cell->nodeIndex(j));
        // Folds type, nodes and value of a cell into one string such as "bar2:1 2:104", so that a
        // single comparison covers cell order, node order and which value belongs to which cell.
        cells << QString("%1:%2:%3").arg(cell->typeStr(), nodes.join(' ')).arg(m->scalarValueAt(cell, nullptr));
    }
    // The values 102, 104, 103, 100, 101 show the cells by their old numbers: the two bar2 first,
    // then the former bar3d2, the quad4 and the tri3.
    EXPECT_EQ(cells, QStringList({"bar2:0 1:102", "bar2:1 2:104", "bar2:3 4:103", "quad4:0 1 4 3:100",
                                  "tri3:1 2 4:101"}));
}

TEST_F(MeditTest, ReaderRejectsMalformedFiles)
{
    // Three vertices, so the valid node numbers in a cell line are 1 to 3. Cases that append to
    // this head get past the vertices and fail in what follows.
    const QByteArray head = "MeshVersionFormatted 2\nDimension 2\nVertices\n3\n0 0 0\n1 0 0\n0 1 0\n";
    // near is the word the error message must quote, such as the 0 of the cell line "0 1 2 0",
    // which lies below the first node number 1. When the file ends early it is the last word read.
    // A null stands for the overlong word, whose quoted part is put together in the loop.
    struct Case {
        const char* name;
        QByteArray text;
        const char* near;
    } cases[] = {
        {"node0", head + "Triangles\n1\n0 1 2 0\nEnd\n", "0"},
        {"above", head + "Triangles\n1\n1 2 4 0\nEnd\n", "4"},
        {"negative", head + "Triangles\n-1\nEnd\n", "-1"},
        {"truncated", head + "Triangles\n1\n1 2", "2"},
        {"badNumber", "Dimension 2\nVertices\n1\n0.5x 0 0\nEnd\n", "0.5x"},
        {"longWord", head + QByteArray(100, 'w') + "\nEnd\n", nullptr},
    };
    for (const Case& c : cases) {
        // The log lines are collected over the whole test, so without this a message of an earlier
        // case would still be there for logged() to search.
        lines.clear();
        const QString name = path(c.name);
        writeMeditText(name + ".mesh", c.text);
        OvLoadTestMesh mesh(2);
        std::unique_ptr<OvDataDeserializer> d(OvDataDeserializer::createInstance("medit", logger));
        EXPECT_FALSE(d->loadMeshDataFromFile(&mesh, {}, {}, Unit(), {}, {}, name, {})) << c.name;
        // The word has 100 characters, but the message quotes just the first 64 of them.
        const QString near = c.near ? QString(c.near) : QString(QByteArray(64, 'w'));
        EXPECT_TRUE(logged(QString("Error reading Medit file '%1.mesh' near '%2'.").arg(name, near))) << c.name;
        // Cells made by addCells start with all nodes 0, so a load that breaks off can leave cells
        // behind. None of them may point at a node beyond the three that exist.
        for (int i = 0; i < mesh.numCells(); ++i)
            for (int j = 0; j < mesh.cell(i)->numNodes(); ++j)
                EXPECT_LT(mesh.cell(i)->nodeIndex(j), 3) << c.name;
    }
}

TEST_F(MeditTest, ReaderChecksDimensionFieldsAndCase)
{
    // Keywords in lower case and a count on the same line as its keyword: the reader has to ignore
    // case and treat line ends like blanks.
    writeMeditText(path("d.mesh"), "meshversionformatted 2\ndimension 2\nvertices 1\n0 0 0\nend\n");
    // Read word by word this is one vertex with two fields, both scalars (1 1), and the values 5
    // and 6.
    writeMeditText(path("d.sol"), "Dimension 2 SolAtVertices 1 2 1 1 5 6 End\n");
    OvLoadTestMesh mesh3(3);
    // One deserializer serves all three loads. The two that fail must leave nothing behind in it
    // that disturbs the last one.
    std::unique_ptr<OvDataDeserializer> d(OvDataDeserializer::createInstance("medit", logger));
    EXPECT_FALSE(d->loadMeshDataFromFile(&mesh3, {}, {}, Unit(), {}, {}, path("d.mesh"), {}));
    EXPECT_TRUE(logged(QString("Dimension incompatibility: file mesh '%1' is 2D while destination mesh 'testMesh' "
                               "is 3D.")
                           .arg(path("d.mesh"))));
    // The dimension is compared before the mesh is touched, so the refused load adds no node.
    EXPECT_EQ(mesh3.numNodes(), 0);
    OvLoadTestMesh mesh2(2);
    // Three names are asked for while the file holds two values per node. The names are matched to
    // the values by position, so the numbers have to agree.
    EXPECT_FALSE(d->loadMeshDataFromFile(&mesh2, {"a", "b", "c"}, {}, Unit(), {}, {}, path("d"), {}));
    EXPECT_TRUE(logged(QString("Unexpected number of node values in file '%1'. Has 2 values per node, 3 are "
                               "expected.")
                           .arg(path("d.sol"))));
    OvLoadTestMesh ok(2);
    ASSERT_TRUE(d->loadMeshDataFromFile(&ok, {"a", "b"}, {}, Unit(), {}, {}, path("d"), {}));
    std::unique_ptr<OvValueAccessor> b(ok.nodeValueAccessor("b", Unit(), logger));
    ASSERT_TRUE(b);
    // b is the second name and therefore gets the second value of the line. Neither set existed in
    // the mesh, so the reader made them, and it makes them as state variables.
    EXPECT_EQ(b->scalarValue(0), 6.0);
    EXPECT_EQ(b->info()->kind(), OV_VK_NODE_STATE_VARIABLE);
}

// The mesh meshio sees in a file: points, cell blocks and references.
const char* const meshioDump = R"(
import json, sys, meshio
m = meshio.read(sys.argv[1], file_format="medit")
refs = m.cell_data.get("medit:ref", [])
print(json.dumps({"points": m.points.tolist(),
                  "cells": [[b.type, b.data.tolist()] for b in m.cells],
                  "refs": [r.tolist() for r in refs]}))
)";

TEST_F(MeditTest, MeshioReadsOurFile)
{
    OvTestMesh mesh(3);
    cubeNodes(mesh);
    // Seven decimals, of which the file keeps six: 0.1234567 is written as 0.123457. The
    // difference of 3e-7 stays inside the tolerance of 1e-6 used below.
    mesh.setCoord(3, 0, 0.1234567);
    mesh.addCell(OV_HEX8, {0, 1, 3, 2, 4, 5, 7, 6});
    mesh.addCell(OV_TET4, {0, 1, 2, 4});
    mesh.addCell(OV_TRI3, {4, 5, 6});
    mesh.addCell(OV_BAR2, {0, 7});
    ASSERT_TRUE(save(&mesh, path("ours.mesh"), {}, 0.0));
    // If the script printed nothing usable, fromJson gives an empty document and the points come
    // out as an empty array. The size check that follows then ends the test before an index is
    // used.
    const QJsonObject o = QJsonDocument::fromJson(runPython(meshioDump, {path("ours.mesh")})).object();
    const QJsonArray points = o["points"].toArray();
    ASSERT_EQ(points.size(), 8);
    for (int n = 0; n < 8; ++n)
        EXPECT_NEAR(points[n].toArray()[0].toDouble(), n == 3 ? 0.1234567 : double(n & 1), 1e-6);
    // meshio counts nodes from 0 again, so its lists must equal the ones given to addCell above.
    // Its blocks follow the file: line, triangle, hexahedron, tetra.
    EXPECT_EQ(QJsonDocument(o["cells"].toArray()).toJson(QJsonDocument::Compact),
              R"([["line",[[0,7]]],["triangle",[[4,5,6]]],["hexahedron",[[0,1,3,2,4,5,7,6]]],)"
              R"(["tetra",[[0,1,2,4]]]])");
    // A list for each of the four blocks with one reference in it, because each type has one cell
    // here.
    EXPECT_EQ(QJsonDocument(o["refs"].toArray()).toJson(QJsonDocument::Compact), "[[0],[0],[0],[0]]");
}

TEST_F(MeditTest, GmshFileLoadsLikeMeshioReadsIt)
{
    // A unit square with a point size of 0.5, extruded by 1 in z. The size is below the edge
    // length, so gmsh has to place nodes besides the eight corners.
    writeMeditText(path("cube.geo"),
              "Point(1) = {0, 0, 0, 0.5};\nPoint(2) = {1, 0, 0, 0.5};\nPoint(3) = {1, 1, 0, 0.5};\n"
              "Point(4) = {0, 1, 0, 0.5};\nLine(1) = {1, 2};\nLine(2) = {2, 3};\nLine(3) = {3, 4};\n"
              "Line(4) = {4, 1};\nCurve Loop(1) = {1, 2, 3, 4};\nPlane Surface(1) = {1};\n"
              "Extrude {0, 0, 1} { Surface{1}; }\n");
    QProcess gmsh;
    gmsh.start("gmsh", {path("cube.geo"), "-3", "-format", "mesh", "-o", path("cube.mesh")});
    // Also false when gmsh could not be started, so the program has to be on PATH.
    // Three-dimensional meshing gets up to two minutes.
    ASSERT_TRUE(gmsh.waitForFinished(120000));
    ASSERT_EQ(gmsh.exitCode(), 0) << gmsh.readAllStandardError().toStdString();

    OvLoadTestMesh mesh(3);
    std::unique_ptr<OvDataDeserializer> d(OvDataDeserializer::createInstance("medit", logger));
    ASSERT_TRUE(d->loadMeshDataFromFile(&mesh, {}, {}, Unit(), {}, {}, path("cube.mesh"), {}));
    // The same file read by meshio is the reference, so the test does not depend on how many nodes
    // or cells gmsh chooses to make.
    const QJsonObject o = QJsonDocument::fromJson(runPython(meshioDump, {path("cube.mesh")})).object();
    const QJsonArray points = o["points"].toArray();
    ASSERT_EQ(mesh.numNodes(), points.size());
    ASSERT_GT(points.size(), 8);
    std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());
    for (int n = 0; n < points.size(); ++n)
        for (int d3 = 0; d3 < 3; ++d3)
            EXPECT_NEAR(coord->value(n)[d3], points[n].toArray()[d3].toDouble(), 1e-12);
    // meshio's blocks in file order; ours per type in mesh order.
    QMap<QString, QList<QJsonArray>> expected;
    // An entry of cells is a pair of type name and list of cells. Blocks of the same type are
    // appended to one list, in file order.
    for (const QJsonValue& b : o["cells"].toArray())
        for (const QJsonValue& c : b.toArray()[1].toArray())
            expected[b.toArray()[0].toString()] << c.toArray();
    const QMap<OvCellType, QString> names{{OV_BAR2, "line"}, {OV_TRI3, "triangle"}, {OV_TET4, "tetra"}};
    QMap<QString, QList<QJsonArray>> ours;
    for (int c = 0; c < mesh.numCells(); ++c) {
        const OvCell* cell = mesh.cell(c);
        // Has to come before the lookup in names below, because a const QMap returns an empty
        // string for an unknown key and the cell would be filed under that.
        ASSERT_TRUE(names.contains(cell->type())) << cell->typeStr();
        QJsonArray nodes;
        for (int j = 0; j < cell->numNodes(); ++j)
            nodes << cell->nodeIndex(j);
        ours[names[cell->type()]] << nodes;
    }
    // QMap keeps its keys sorted, so this is alphabetical order and not the order of the blocks in
    // the file.
    EXPECT_EQ(ours.keys(), QStringList({"line", "tetra", "triangle"}));
    // Compares, for each type, the order of the cells and the order of the nodes within a cell.
    // Both sides count nodes from 0.
    EXPECT_EQ(ours, expected);
}

}  // namespace
