// Neutral files: the tables, the writer's exact text, the reader over
// nfread (round trips, checks and the faults they guard against), failures
// and the restore of a series' step file.

#include "geometry/OvIntegrationRule.h"
#include "io/OvDataDeserializer.h"
#include "io/OvNfElementTables.h"
#include "io/OvNfFileReader.h"
#include "io/OvNfFileWriter.h"
#include "io/OvResultsSerializer.h"
#include "IoTestSupport.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "OvLoadTestMesh.h"
#include "OvLogTestFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <clocale>
#include <memory>

namespace {

void writeNfText(const QString& name, const QString& text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toLatin1());
}

// The date and version lines masked.
QString masked(QString text)
{
    // Swaps just the single line that follows the keyword, so the rest of the header is still
    // compared byte for byte.
    text.replace(QRegularExpression("%HEADER.DATE\n[^\n]*\n"), "%HEADER.DATE\n<date>\n");
    text.replace(QRegularExpression("%HEADER.VERSION\n[^\n]*\n"), "%HEADER.VERSION\n<version>\n");
    return text;
}

OvValueInfo* valueInfo(const char* id, OvValueSetKind kind, OvDimType type, int nlin, int ncol = 1)
{
    auto* info = new OvValueInfo(id, "", Unit(), kind, type, nlin, ncol);
    info->setAllocMode(OV_ALLOC_FULL);
    return info;
}

TEST(OvNfElementTables, OrdersOfTheTables)
{
    // The index -1 asks for the number of node positions in the file, and 0 means that the type
    // has no order table. For a real position, -1 as the result marks an extra node that the cell
    // itself does not have.
    EXPECT_EQ(nfNodeOrder(OV_INT2DL6, -1), 8);
    EXPECT_EQ(nfNodeOrder(OV_INT2DL6, 1), -1);
    EXPECT_EQ(nfNodeOrder(OV_INT2DL6, 5), -1);
    // Position 3 of the eight takes cell node 5. The cell line "1 7 2 6 3 8 4 5" in the interface
    // cell test follows from this table: its fourth number is node 5 counted from 1.
    EXPECT_EQ(nfNodeOrder(OV_INT2DL6, 3), 5);
    EXPECT_EQ(nfNodeOrder(OV_INT3DL12, -1), 20);
    int extra = 0;
    for (int i = 0; i < 20; ++i)
        extra += nfNodeOrder(OV_INT3DL12, i) < 0 ? 1 : 0;
    // 20 positions filled from 12 cell nodes leave 8 to be made up.
    EXPECT_EQ(extra, 8);
    for (OvCellType t : {OV_BAR2, OV_BAR3D3, OV_HEX27, OV_INT3DL9, OV_INT3DQ15})
        EXPECT_EQ(nfNodeOrder(t, -1), 0) << t;
    EXPECT_EQ(nfGaussOrder(OV_INT2DL6, 4, 2), 0);
    EXPECT_EQ(nfGaussOrder(OV_INT2DL6, 4, 3), 1);
    EXPECT_EQ(nfGaussOrder(OV_HEX20, 27, 26), 26);
    // Counts without a block, or beyond a type's list: the identity.
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ(nfGaussOrder(OV_QUAD4, 9, j), j);
    EXPECT_EQ(nfGaussOrder(OV_QUAD4, 2, 1), 1);
    EXPECT_EQ(nfGaussOrder(OV_HEX8, 27, 20), 20);
    for (int n : {2, 6})
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(nfGaussOrder(OV_WEDGE6, n, j), j);
    EXPECT_STREQ(nfElementTypeTable[OV_INT3DL12].name, "BRICK20");
    EXPECT_EQ(nfElementTypeTable[OV_INT2DL4].trailingZeros, 2);
    EXPECT_EQ(nfReaderTypeTable[OV_HEX27].nfreadType, 18);
    // A wedge can be written but has no type on the reading side, so a file that holds one is
    // refused at load. The series test further down relies on this.
    EXPECT_EQ(nfReaderTypeTable[OV_WEDGE6].nfreadType, -1);
}

// Log, directory and a small standard mesh for the tests of neutral files. The reader tests build
// on it and add the way back into a mesh.
class NfTest : public OvLogTest
{
protected:
    QString path(const char* name) const { return dir.filePath(name); }
    // A series collects its steps in a temporary file. The mask puts that file into the directory
    // of the test, and the X characters are replaced to make the name unique.
    QVariantMap series() const { return {{"tempFileMask", dir.filePath("steps_XXXXXX.tmp")}}; }
    // quad4 + tri3 over 5 nodes (2D): p(n) = n / 2 with three states
    // (current, then 10 + n / 2, 20 + n / 2 at times 3, 2, 1).
    void fill2d(OvTestMesh& mesh)
    {
        const double xy[5][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
        for (const auto& n : xy)
            mesh.addNode(n[0], n[1]);
        mesh.addCell(OV_QUAD4, {0, 1, 4, 3});
        mesh.addCell(OV_TRI3, {1, 2, 4});
        OvValueInfo* p = valueInfo("p", OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1);
        p->setHistory(3);
        ASSERT_TRUE(mesh.addNodeValueSet(p, -1, -1));
        // The oldest state is written first. Each saveState() pushes the values back by one, so
        // after 20, 10 and 0 the current state has base 0, state 1 has base 10 and state 2 has
        // base 20.
        for (double base : {20.0, 10.0, 0.0}) {
            std::unique_ptr<OvValueAccessor> a(mesh.nodeValueAccessor("p", Unit(), logger));
            for (int n = 0; n < 5; ++n)
                a->setScalarValue(n, base + 0.5 * n);
            // the test mesh has no simulation data for the mesh's own state save
            if (base > 0) {
                // Takes the first value set of the mesh, so p has to be the first one added. Only
                // two states are saved, because the values of the last round stay current.
                ASSERT_TRUE(mesh.nodeValueSets().value(0)->saveState(OvValueSet::Copy, logger));
            }
        }
        // State 0 gets time 3, state 1 time 2 and state 2 time 1: a higher state number is further
        // back in time.
        for (int s = 0; s < 3; ++s)
            mesh.setNodeValueStateTime("p", s, 3.0 - s);
    }
    std::unique_ptr<OvResultsSerializer> serializer()
    {
        // Makes a new instance on each call. A test that drives a series over several calls must
        // keep the one it got.
        return std::unique_ptr<OvResultsSerializer>(OvResultsSerializer::createInstance("nf", logger));
    }

    OvLogCategory logger{"test.io"};
    QTemporaryDir dir;
};

// Coordinates have six decimals and a third component even in 2D, while values use the shortest
// form, as in "2 0.5". A cell line starts with its number and three more numbers before the nodes,
// so the tri3 with nodes 1, 2, 4 ends in 2 3 5.
const char* const steadyText =
    "%HEADER\n\n\n%HEADER.AUTHOR\nCreated by the Orva framework\n\n%HEADER.DATE\n<date>\n\n"
    "%HEADER.VERSION\n<version>\n\n%HEADER.TITLE\n''\n\n"
    "%NODE\n5\n\n%NODE.COORD\n5\n"
    "1 0.000000 0.000000 0.000000\n2 1.000000 0.000000 0.000000\n3 2.000000 0.000000 0.000000\n"
    "4 0.000000 1.000000 0.000000\n5 1.000000 1.000000 0.000000\n\n"
    "%ELEMENT\n2\n\n%ELEMENT.Q4\n1\n1 1 1 1 1 2 5 4\n\n%ELEMENT.T3\n1\n2 1 1 1 2 3 5\n\n"
    "%RESULT\n1\n1 'Steady result'\n\n%RESULT.CASE\n1 1\n1 'Step_1'\n\n%RESULT.CASE.STEP\n1\n\n"
    "%RESULT.CASE.STEP.TIME\n0.0\n\n"
    "%RESULT.CASE.STEP.NODAL.SCALAR\n1\n'p' \n\n"
    "%RESULT.CASE.STEP.NODAL.SCALAR.DATA\n5\n1 0\t\n2 0.5\t\n3 1\t\n4 1.5\t\n5 2\t\n\n"
    "%END\n\n";

TEST_F(NfTest, SteadyFileText)
{
    OvTestMesh mesh(2);
    fill2d(mesh);
    // p has three states, but without a series only the current one is written, with the fixed
    // time 0.0. A name without a suffix gets .pos.
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, path("steady"), {}));
    EXPECT_EQ(masked(readText(path("steady.pos"))), steadyText);
}

TEST_F(NfTest, DecimalCommaLocaleChangesNoByte)
{
    OvTestMesh mesh(2);
    fill2d(mesh);
    // The string is copied at once, because a later call of setlocale may overwrite the text its
    // pointer refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8")) << "the de_DE.UTF-8 locale is not installed";
    const bool saved =
        serializer()->saveMeshDataToFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, path("comma.nf"), {});
    // The locale belongs to the whole process. It is put back before the result is asserted, since
    // a failing ASSERT would leave the test and keep the decimal comma for the tests that follow.
    std::setlocale(LC_ALL, old.c_str());
    ASSERT_TRUE(saved);
    EXPECT_EQ(masked(readText(path("comma.nf"))), steadyText);
}

TEST_F(NfTest, TransientStepsAndTimes)
{
    OvTestMesh mesh(2);
    fill2d(mesh);
    auto s = serializer();
    ASSERT_TRUE(s->prepareFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, path("run.NF"), series()));
    // The name is asked for while the series is open, to be able to check after closing that the
    // step file is gone.
    const QString temp = s->tempFile();
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith("steps_"));
    // The times are not ascending on purpose. Steps are numbered in the order of the calls and are
    // not sorted by time.
    for (double t : {0.5, 1e-7, 2.0})
        ASSERT_TRUE(s->addCurrentResult(t));
    ASSERT_TRUE(s->closeFile());
    EXPECT_FALSE(QFile::exists(temp));
    // The suffix .NF is accepted and stays in upper case in the file name.
    const QString text = readText(path("run.NF"));
    // The list of steps stands in front of the steps, but their number is known only at the end.
    // That is why the steps wait in the temporary file until closeFile() joins both parts.
    const QString tail =
        "%RESULT\n1\n1 'Transient result'\n\n%RESULT.CASE\n1 3\n1 'Step_1'\n2 'Step_2'\n3 'Step_3'\n\n"
        "%RESULT.CASE.STEP\n1\n\n%RESULT.CASE.STEP.TIME\n0.5\n\n"
        "%RESULT.CASE.STEP.NODAL.SCALAR\n1\n'p' \n\n";
    EXPECT_TRUE(text.contains(tail)) << text.toStdString();
    EXPECT_TRUE(text.contains("%RESULT.CASE.STEP\n2\n\n%RESULT.CASE.STEP.TIME\n1E-07\n\n"));
    EXPECT_TRUE(text.contains("%RESULT.CASE.STEP\n3\n\n%RESULT.CASE.STEP.TIME\n2\n\n"));
    EXPECT_TRUE(text.endsWith("5 2\t\n\n%END\n\n"));

    // The same serializer can start another file after closing one. A series without any step
    // still gives a complete file, with a step count of 0 and no step block.
    ASSERT_TRUE(s->prepareFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, path("empty"), series()));
    ASSERT_TRUE(s->closeFile());
    EXPECT_TRUE(readText(path("empty.pos")).endsWith("%ELEMENT.T3\n1\n2 1 1 1 2 3 5\n\n"
                                                     "%RESULT\n1\n1 'Transient result'\n\n%RESULT.CASE\n1 0\n\n"
                                                     "%END\n\n"));
}

TEST_F(NfTest, QuadratureLinesOfRuleSets)
{
    // hex8 and wedge6 with a Gauss value: CUBE has no blank line, WEDGE's line ends with a blank.
    OvTestMesh mesh(3);
    for (int n = 0; n < 8; ++n)
        mesh.addNode(n & 1, (n >> 1) & 1, n >> 2);
    mesh.addCell(OV_HEX8, {0, 1, 3, 2, 4, 5, 7, 6});
    mesh.addCell(OV_WEDGE6, {0, 1, 2, 4, 5, 6});
    OvValueInfo* g = valueInfo("g", OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1);
    g->setRuleSet(0);
    ASSERT_TRUE(mesh.addGaussAttributeSet(g));
    // The point counts of the wedge rule come from the mesh, so the expected line does not fix a
    // default that may change.
    const OvIntegrationRule* w = mesh.elementIntegrationRule(OV_WEDGE6, 0);
    ASSERT_TRUE(w);
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {}, {}, Unit(), {"g"}, {}, path("q"), {}));
    const QString text = readText(path("q.pos"));
    EXPECT_TRUE(text.contains(QString("%QUADRATURE\n2\n\n%QUADRATURE.GAUSS.CUBE\n1\n1 2 2 2 0\n"
                                      "%QUADRATURE.GAUSS.WEDGE\n1\n2 %1 %2 0 \n\n%ELEMENT\n2\n\n")
                                  .arg(w->ruleParNumPoints(1))
                                  .arg(w->ruleParNumPoints(2))))
        << text.toStdString();
    // The third number of a cell line is the number of its quadrature, 1 for CUBE and 2 for WEDGE.
    // A hexahedron is written with its top face first: 5 6 8 7, then 1 2 4 3.
    EXPECT_TRUE(text.contains("%ELEMENT.BRICK8\n1\n1 1 1 5 6 8 7 1 2 4 3\n\n%ELEMENT.WEDGE6\n1\n2 1 2 1 2 3 5 6 7\n"));
    EXPECT_TRUE(text.contains(QString("%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n2\n1 8\n")));
}

TEST_F(NfTest, ExtraNodesOfInterfaceCells)
{
    OvTestMesh mesh(2);
    const double xy[6][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {4, 0}, {4, 1}};
    for (const auto& n : xy)
        mesh.addNode(n[0], n[1]);
    mesh.addCell(OV_INT2DL6, {0, 1, 2, 3, 4, 5});
    ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("p", OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1), -1, -1));
    {
        std::unique_ptr<OvValueAccessor> p(mesh.nodeValueAccessor("p", Unit(), logger));
        for (int n = 0; n < 6; ++n)
            p->setScalarValue(n, n);
    }
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, path("x.dat"), {}));
    const QString text = readText(path("x.dat"));
    // Six mesh nodes and two extra ones, which the file format needs to see the interface cell as
    // an eight-node quadrilateral.
    EXPECT_TRUE(text.contains("%NODE\n8\n\n%NODE.COORD\n8\n"));
    // An extra node lies midway between its two nodes: 7 between (0, 0) and (2, 0), 8 between (2,
    // 1) and (0, 1).
    EXPECT_TRUE(text.contains("6 4.000000 1.000000 0.000000\n7 1.000000 0.000000 0.000000\n"
                              "8 1.000000 1.000000 0.000000\n\n"));
    EXPECT_TRUE(text.contains("%ELEMENT.Q8\n1\n1 1 1 1 1 7 2 6 3 8 4 5\n"));
    // Values of extra nodes are averages of the same pairs: (0 + 1) / 2 = 0.5 for node 7 and (2 +
    // 3) / 2 = 2.5 for node 8. A field needs them because its node count has to match the 8 nodes
    // of the file.
    EXPECT_TRUE(text.contains("6 5\t\n7 0.5\t\n8 2.5\t\n\n"));
}

TEST_F(NfTest, CellTypesWithoutNodeOrder)
{
    OvTestMesh mesh(3);
    for (int n = 0; n < 27; ++n)
        mesh.addNode(n % 3, (n / 3) % 3, n / 9);
    QVector<int> nodes(27);
    for (int i = 0; i < 27; ++i)
        nodes[i] = i;
    mesh.addCell(OV_HEX27, nodes);
    // Unlike the Medit writer, which drops unsupported cells, this one refuses the whole save and
    // leaves no file behind.
    EXPECT_FALSE(serializer()->saveMeshDataToFile(nullptr, &mesh, {}, {}, Unit(), {}, {}, path("h27"), {}));
    EXPECT_TRUE(logged("Mesh 'testMesh' contains 1 elements of type (hex27) that a neutral file can not hold."));
    EXPECT_FALSE(QFile::exists(path("h27.pos")));

    OvTestMesh pyra(3);
    for (int n = 0; n < 5; ++n)
        pyra.addNode(n & 1, (n >> 1) & 1, n >> 2);
    pyra.addCell(OV_PYRA5, {0, 1, 3, 2, 4});
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &pyra, {}, {}, Unit(), {}, {}, path("p5"), {}));
    // The pyramid is written in the node order of the mesh, so 0 1 3 2 4 just goes up by one.
    EXPECT_TRUE(readText(path("p5.pos")).contains("%ELEMENT.PYRA5\n1\n1 1 1 1 2 4 3 5\n"));
}

TEST_F(NfTest, QuadWithNinePointRuleUsesTheIdentity)
{
    OvTestMesh mesh(2);
    for (int n = 0; n < 4; ++n)
        mesh.addNode(n & 1, n >> 1);
    mesh.addCell(OV_QUAD4, {0, 1, 3, 2});
    // Replaces the default rule by 3 x 3 Gauss points. There is no reordering block for nine
    // points on a quad4, so the points must be written as they come.
    ASSERT_TRUE(mesh.setElementIntegrationRule(OV_QUAD4, OvIntegrationRule::instance(OV_QUAD4, 0, 0, GaussRule, 3, 3, -1), 0));
    OvValueInfo* g = valueInfo("g", OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1);
    g->setRuleSet(0);
    ASSERT_TRUE(mesh.addGaussAttributeSet(g));
    {
        std::unique_ptr<OvGaussAccessor> a(mesh.gaussAttributeAccessor("g", Unit(), logger));
        for (int ip = 0; ip < 9; ++ip)
            a->setScalarValue(mesh.cell(0), ip, 10 + ip);
    }
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {}, {}, Unit(), {"g"}, {}, path("q9"), {}));
    // The values 10 to 18 in rising order show that no point changed its place.
    EXPECT_TRUE(readText(path("q9.pos"))
                    .contains("DATA\n1\n1 9\n 10\t\n 11\t\n 12\t\n 13\t\n 14\t\n 15\t\n 16\t\n 17\t\n 18\t\n\n"));
}

}  // namespace

namespace {

// Loads a neutral file into an empty 2D or 3D mesh.
class NfReadTest : public NfTest
{
protected:
    bool load(OvLoadTestMesh& mesh, const QString& name, const QStringList& nodeIds, const QStringList& cellIds)
    {
        // The deserializer ends with this call, so the tests look only at what was left in the
        // mesh. A test that wants to reload has to hold its own deserializer.
        std::unique_ptr<OvDataDeserializer> d(OvDataDeserializer::createInstance("nf", logger));
        return d->loadMeshDataFromFile(&mesh, nodeIds, {}, Unit(), cellIds, {}, name, {});
    }
};

TEST_F(NfReadTest, SeriesRoundTripGivesStatesWithTimes)
{
    OvTestMesh mesh(2);
    fill2d(mesh);
    QVariantMap options = series();
    // Writes the stored states as steps of a series instead of the current state alone. The mask
    // for the step file is therefore needed here too.
    options["allStates"] = true;
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, path("s.nf"), options));

    OvLoadTestMesh back(2);
    ASSERT_TRUE(load(back, path("s.nf"), {"p"}, {}));
    ASSERT_EQ(back.numNodes(), 5);
    std::unique_ptr<OvValueAccessor> coord(back.coordAccessor());
    EXPECT_EQ(coord->value(4)[0], 1.0);
    EXPECT_EQ(coord->value(4)[1], 1.0);
    ASSERT_EQ(back.numCells(), 2);
    QStringList cells;
    for (int c = 0; c < 2; ++c) {
        QStringList nodes;
        for (int j = 0; j < back.cell(c)->numNodes(); ++j)
            nodes << QString::number(back.cell(c)->nodeIndex(j));
        cells << QString(back.cell(c)->typeStr()) + ":" + nodes.join(' ');
    }
    EXPECT_EQ(cells, QStringList({"quad4:0 1 4 3", "tri3:1 2 4"}));
    ASSERT_EQ(back.numNodeValueStates("p"), 3);
    for (int s = 0; s < 3; ++s) {
        std::unique_ptr<OvValueAccessor> p(back.nodeValueAccessor("p", s, false, Unit(), logger));
        ASSERT_TRUE(p);
        // The states come back as they were, newest first: node 3 has 1.5 now, 11.5 one state back
        // and 21.5 two states back, at the times 3, 2 and 1.
        EXPECT_EQ(p->scalarValue(3), 10.0 * s + 1.5) << s;
        EXPECT_EQ(back.nodeValueStateTime("p", s), 3.0 - s);
    }
}

TEST_F(NfReadTest, TensorAndGaussValuesComeBack)
{
    // Two hex8 in 3D: a symmetric node tensor, a node vector of six
    // components (left out), and a Gauss scalar on the default 2x2x2 rule.
    OvTestMesh mesh(3);
    for (int n = 0; n < 12; ++n)
        mesh.addNode(n % 3, (n / 3) % 2, n / 6);
    mesh.addCell(OV_HEX8, {0, 1, 4, 3, 6, 7, 10, 9});
    mesh.addCell(OV_HEX8, {1, 2, 5, 4, 7, 8, 11, 10});
    ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("t", OV_VK_NODE_ATTRIBUTE, OV_DIM_MATRIX, 3, 3), -1, -1));
    ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("w", OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 6), -1, -1));
    OvValueInfo* g = valueInfo("g", OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1);
    g->setRuleSet(0);
    ASSERT_TRUE(mesh.addGaussAttributeSet(g));
    // A full symmetric 3 x 3 matrix row by row. The six different numbers show after the reload
    // whether a component landed in the wrong place or its mirrored twin was left out.
    const double tensor[9] = {1, 4, 5, 4, 2, 6, 5, 6, 3};
    {
        std::unique_ptr<OvValueAccessor> t(mesh.nodeValueAccessor("t", Unit(), logger));
        for (int n = 0; n < 12; ++n)
            t->setValue(n, tensor);
        std::unique_ptr<OvGaussAccessor> a(mesh.gaussAttributeAccessor("g", Unit(), logger));
        for (int c = 0; c < 2; ++c)
            for (int ip = 0; ip < 8; ++ip)
                a->setScalarValue(mesh.cell(c), ip, 100 * c + ip);
    }
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {"t", "w"}, {}, Unit(), {"g"}, {}, path("t.nf"), {}));
    // A field that can not be held is left out with a message and the save goes on. The reader
    // later reports it as missing and still succeeds with the rest.
    EXPECT_TRUE(logged("Value 'w' needs the 'split' option to be saved in a neutral file. Value will be ignored."));

    OvLoadTestMesh back(3);
    ASSERT_TRUE(load(back, path("t.nf"), {"t", "w"}, {"g"}));
    EXPECT_TRUE(logged(QString("Expected value set 'w' is missing in neutral file '%1'. Value set will be discarded.")
                           .arg(path("t.nf"))));
    std::unique_ptr<OvValueAccessor> t(back.nodeValueAccessor("t", Unit(), logger));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->info()->dimTypeStr(), "matrix(3,3)");
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(t->value(7)[k], tensor[k]) << k;
    std::unique_ptr<OvGaussAccessor> a(back.gaussAttributeAccessor("g", Unit(), logger));
    ASSERT_TRUE(a);
    for (int c = 0; c < 2; ++c)
        for (int ip = 0; ip < 8; ++ip)
            EXPECT_EQ(a->scalarValueAt(back.cell(c), ip, nullptr), 100 * c + ip);
}

TEST_F(NfReadTest, KindChosenAtCheckAndNodeIdsChecked)
{
    OvTestMesh mesh(2);
    fill2d(mesh);
    ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("v", OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 2), -1, -1));
    {
        std::unique_ptr<OvValueAccessor> v(mesh.nodeValueAccessor("v", Unit(), logger));
        for (int n = 0; n < 5; ++n) {
            const double x[] = {double(n), -double(n)};
            v->setValue(n, x);
        }
    }
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {"p", "v"}, {}, Unit(), {}, {}, path("k.nf"), {}));
    // The id p under NODAL.SCALAR and NODAL.VECTOR: the vector is read.
    QString text = readText(path("k.nf"));
    // Gives the vector the name of the scalar, but in upper case. The reader must ignore case when
    // it matches names, and has to choose between the two fields.
    text.replace("%RESULT.CASE.STEP.NODAL.VECTOR\n1\n'v' ", "%RESULT.CASE.STEP.NODAL.VECTOR\n1\n'P' ");
    writeNfText(path("k2.nf"), text);
    OvLoadTestMesh back(2);
    ASSERT_TRUE(load(back, path("k2.nf"), {"p"}, {}));
    std::unique_ptr<OvValueAccessor> p(back.nodeValueAccessor("p", Unit(), logger));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->info()->dimTypeStr(), "vector(2)");
    // Node 3 was given (3, -3), so the second component proves that the values come from the
    // vector block and not from the scalar.
    EXPECT_EQ(p->value(3)[1], -3.0);

    // A node id above the count.
    text = readText(path("k.nf"));
    // The file still announces 5 nodes but numbers one of them 9. The text to replace must match
    // the written line exactly, including its six decimals.
    text.replace("\n5 1.000000 1.000000 0.000000\n", "\n9 1.000000 1.000000 0.000000\n");
    writeNfText(path("k3.nf"), text);
    OvLoadTestMesh bad(2);
    EXPECT_FALSE(load(bad, path("k3.nf"), {}, {}));
    EXPECT_TRUE(logged(QString("Orva mesh 'testMesh' is not compatible with Neutral File '%1'. Invalid node id.")
                           .arg(path("k3.nf"))))
        << lines.join('\n').toStdString();
}

TEST_F(NfReadTest, ReaderChecksQuadratureAndElementTypes)
{
    OvTestMesh mesh(2);
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& n : xy)
        mesh.addNode(n[0], n[1]);
    mesh.addCell(OV_QUAD4, {0, 1, 2, 3});
    OvValueInfo* g = valueInfo("g", OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1);
    g->setRuleSet(0);
    ASSERT_TRUE(mesh.addGaussAttributeSet(g));
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {}, {}, Unit(), {"g"}, {}, path("g.nf"), {}));
    // The file is written with the default rule of the quad4, and the first case shows that this
    // is 2 x 2 Gauss. A null message means that the load has to succeed.
    struct Case {
        int points;
        OvIntegrationRuleType type;
        const char* message;
    } cases[] = {{2, GaussRule, nullptr},
                 {2, LobattoRule, "Element quadrature is different."},
                 {3, GaussRule, "Number of gauss points is different."}};
    for (const Case& c : cases) {
        lines.clear();
        OvLoadTestMesh back(2);
        // The rule is set on the destination before loading. Lobatto with 2 x 2 points has the
        // same number of points as the file, so the reader can not rely on the count alone.
        ASSERT_TRUE(back.setElementIntegrationRule(
            OV_QUAD4, OvIntegrationRule::instance(OV_QUAD4, 0, 0, c.type, c.points, c.points, -1), 0));
        const bool ok = load(back, path("g.nf"), {}, {"g"});
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            EXPECT_TRUE(logged(QString("Orva mesh 'testMesh' is not compatible with Neutral File '%1'. %2")
                                   .arg(path("g.nf"), c.message)));
        }
    }
    // A hex27 mesh against a BRICKS file.
    writeNfText(path("b.nf"), "%NODE\n1\n\n%NODE.COORD\n1\n1 0 0 0\n\n%ELEMENT\n1\n\n%ELEMENT.BRICKS\n1\n1 1 1"
                            + QString(" 1").repeated(20) + "\n\n%END\n");
    OvLoadTestMesh bricks(3);
    EXPECT_FALSE(load(bricks, path("b.nf"), {}, {}));
    EXPECT_TRUE(logged("Element type is not supported."));
}

// Default rules of tri3 (3 points) and tet4 (4 points) pass the reader's
// check against the file's rounded reference points (0.166/0.666, 0.58/0.13).
TEST_F(NfReadTest, TabulatedGaussPointsOfTrianglesAndTetrahedra)
{
    struct Case {
        int dim;
        OvCellType type;
        QVector<int> nodes;
        int points;
    } cases[] = {{2, OV_TRI3, {0, 1, 2}, 3}, {3, OV_TET4, {0, 1, 2, 3}, 4}};
    for (const Case& c : cases) {
        lines.clear();
        OvTestMesh mesh(c.dim);
        const double xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Only as many points as the cell has nodes are added: three for the triangle, and the
        // fourth one off the plane for the tetrahedron.
        for (int n = 0; n < c.nodes.size(); ++n)
            mesh.addNode(xyz[n][0], xyz[n][1], xyz[n][2]);
        mesh.addCell(c.type, c.nodes);
        OvValueInfo* g = valueInfo("g", OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1);
        g->setRuleSet(0);
        ASSERT_TRUE(mesh.addGaussAttributeSet(g));
        // Makes sure that the default rule really has the number of points this case is about,
        // since the values and checks below count on it.
        ASSERT_EQ(mesh.elementIntegrationRule(c.type, 0)->numPoints(), c.points);
        {
            std::unique_ptr<OvGaussAccessor> a(mesh.gaussAttributeAccessor("g", Unit(), logger));
            for (int ip = 0; ip < c.points; ++ip)
                a->setScalarValue(mesh.cell(0), ip, 1 + ip);
        }
        ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {}, {}, Unit(), {"g"}, {}, path("tt.nf"), {}));
        OvLoadTestMesh back(c.dim);
        // Held here instead of using load(), because updateMeshData() further down works on the
        // file this deserializer has read.
        std::unique_ptr<OvDataDeserializer> d(OvDataDeserializer::createInstance("nf", logger));
        ASSERT_TRUE(d->loadMeshDataFromFile(&back, {}, {}, Unit(), {"g"}, {}, path("tt.nf"), {}))
            << lines.join('\n').toStdString();
        std::unique_ptr<OvGaussAccessor> a(back.gaussAttributeAccessor("g", Unit(), logger));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->scalarValueAt(back.cell(0), c.points - 1, nullptr), c.points);
        // A reload reads the last step again.
        EXPECT_TRUE(d->updateMeshData());
        // Read through the accessor opened before the reload, so the reload must keep the value
        // set alive. Point 0 was given 1.
        EXPECT_EQ(a->scalarValueAt(back.cell(0), 0, nullptr), 1.0);
    }
}

// A transient series numbers its steps by iteration, so the first step
// saved need not be step 1: node and Gauss values of both steps come back.
// The wedge's one-point rule is written under the label readers know, and a
// file with cells of a type the reader does not map is refused, not dropped.
TEST_F(NfReadTest, SeriesStartingPastStepOneKeepsItsValues)
{
    // The first round loads the series back. The second adds a wedge, which can be written but
    // makes the reader refuse the file.
    for (const bool wedge : {false, true}) {
        lines.clear();
        OvTestMesh mesh(3);
        const double xyz[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2, 0, 0}};
        for (const auto& n : xyz)
            mesh.addNode(n[0], n[1], n[2]);
        mesh.addCell(OV_TRI3, {0, 1, 6});
        mesh.addCell(OV_TET4, {0, 1, 2, 3});
        if (wedge) {
            mesh.addCell(OV_WEDGE6, {0, 1, 2, 3, 4, 5});
            ASSERT_TRUE(mesh.setElementIntegrationRule(
                OV_WEDGE6, OvIntegrationRule::instance(OV_WEDGE6, 0, 0, GaussRule, 1, 1, -1), 0));
        }
        OvValueInfo* g = valueInfo("g", OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1);
        g->setRuleSet(0);
        ASSERT_TRUE(mesh.addGaussAttributeSet(g));
        ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("p", OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1), -1, -1));
        std::unique_ptr<OvValueAccessor> p(mesh.nodeValueAccessor("p", Unit(), logger));
        std::unique_ptr<OvGaussAccessor> a(mesh.gaussAttributeAccessor("g", Unit(), logger));
        std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());

        const QString name = path(wedge ? "wedge.nf" : "late.nf");
        // The writer is used directly because the serializer numbers its steps from 1, as the
        // transient test shows, and this test needs to start at 7.
        OvNfFileWriter writer(logger);
        ASSERT_TRUE(writer.prepareResultsFile(name, nullptr, &mesh, series(), 1, 1, 0, true));
        ASSERT_TRUE(writer.saveNodes(&mesh, coord.get(), {}, {}));
        ASSERT_TRUE(writer.saveCells(&mesh));
        for (int step : {7, 8}) {
            for (int n = 0; n < 7; ++n)
                p->setScalarValue(n, step + 0.5 * n);
            for (int c = 0; c < mesh.numCells(); ++c)
                for (int ip = 0; ip < a->numPoints(mesh.cell(c)); ++ip)
                    a->setScalarValue(mesh.cell(c), ip, 100.0 * step + 10 * c + ip);
            // node and cell results of one iteration share a step
            ASSERT_TRUE(writer.saveNodeResults(&mesh, {p.get()}, step, 0.5 * step, false));
            ASSERT_TRUE(writer.saveCellResults(&mesh, {}, {a.get()}, step, 0.5 * step, false));
        }
        ASSERT_TRUE(writer.closeFile(false));

        OvLoadTestMesh back(3);
        if (wedge) {
            EXPECT_TRUE(readText(name).contains("%QUADRATURE.GAUSS.WEDGE\n1\n3 1 1 0 \n"));
            EXPECT_FALSE(load(back, name, {"p"}, {"g"}));
            EXPECT_TRUE(logged("Element type is not supported.")) << lines.join('\n').toStdString();
            // The refusal comes before any cell is made, so the mesh does not end up with only the
            // cells the reader knows.
            EXPECT_EQ(back.numCells(), 0);
            continue;
        }
        ASSERT_TRUE(load(back, name, {"p"}, {"g"})) << lines.join('\n').toStdString();
        ASSERT_EQ(back.numCells(), 2);
        ASSERT_EQ(back.numNodeValueStates("p"), 2);
        for (int s = 0; s < 2; ++s) {
            std::unique_ptr<OvValueAccessor> q(back.nodeValueAccessor("p", s, false, Unit(), logger));
            // State 0 is step 8 and state 1 is step 7. Node 6 holds step + 3, so 11 and 10 are
            // expected, at the times 4 and 3.5.
            EXPECT_EQ(q->scalarValue(6), 8 - s + 3.0) << s;
            EXPECT_EQ(back.nodeValueStateTime("p", s), 4.0 - 0.5 * s);
        }
        std::unique_ptr<OvGaussAccessor> b(back.gaussAttributeAccessor("g", Unit(), logger));
        ASSERT_TRUE(b) << lines.join('\n').toStdString();
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(b->numPoints(back.cell(c)), a->numPoints(mesh.cell(c))) << c;
            // The Gauss values are checked in their current state, which belongs to step 8, hence
            // the base of 800.
            for (int ip = 0; ip < b->numPoints(back.cell(c)); ++ip)
                EXPECT_EQ(b->scalarValueAt(back.cell(c), ip, nullptr), 800.0 + 10 * c + ip) << c << " " << ip;
        }
    }
}

TEST_F(NfReadTest, TwoFilesOfOneBaseOpenSideBySide)
{
    OvTestMesh a(2), b(2);
    fill2d(a);
    fill2d(b);
    // One more node than in the other mesh, so that a mix-up of the two files shows in the node
    // count.
    b.addNode(5, 5);
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &a, {}, {}, Unit(), {}, {}, path("run.a.nf"), {}));
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &b, {}, {}, Unit(), {}, {}, path("run.b.nf"), {}));
    OvNfFileReader ra(logger), rb(logger);
    // Both readers are open before either loads anything. Data of the second file must not take
    // the place of what the first reader still needs.
    ASSERT_TRUE(ra.openFile(path("run.a.nf"), 0, 0));
    ASSERT_TRUE(rb.openFile(path("run.b.nf"), 0, 0));
    OvLoadTestMesh ma(2), mb(2);
    ASSERT_TRUE(ra.checkFileData(&ma, {}, {}, {}, {}) && ra.loadNodes(&ma, Unit()));
    ASSERT_TRUE(rb.checkFileData(&mb, {}, {}, {}, {}) && rb.loadNodes(&mb, Unit()));
    EXPECT_EQ(ma.numNodes(), 5);
    EXPECT_EQ(mb.numNodes(), 6);
    // Both names shorten to run, so the two readers meet at the same side files run.p3b and
    // run.p3i. The right node counts above show that they still keep their data apart.
    EXPECT_TRUE(QFile::exists(path("run.p3b")));
    EXPECT_TRUE(QFile::exists(path("run.p3i")));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.p3?"}).size(), 2);
}

TEST_F(NfTest, LabelsFitTheFileAndDisplacementsNeedAVector)
{
    OvTestMesh mesh(2);
    fill2d(mesh);
    // A quote, a line break and too many characters in one name. Quote and break become blanks and
    // the text is cut to 80 characters, which are the 5 of "it s " and 75 of the 90 x.
    const QString id = "it's\n" + QString(90, 'x');
    ASSERT_TRUE(mesh.addNodeValueSet(valueInfo(id.toLatin1().constData(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1),
                                     -1, -1));
    QVariantMap options{{"saveDisplacements", true}};
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {id}, {}, Unit(), {}, {}, path("l.nf"), options));
    const QString text = readText(path("l.nf"));
    EXPECT_TRUE(text.contains("%RESULT.CASE.STEP.NODAL.SCALAR\n1\n'it s " + QString(75, 'x') + "' \n\n"));
    EXPECT_TRUE(logged(QString("Texts were changed to fit neutral file '%1'.").arg(path("l.nf"))));
    // Only a scalar is saved, so the option can not be met. That is a message and no failure, and
    // the file is complete apart from the displacement block.
    EXPECT_TRUE(logged("The 'saveDisplacements' option needs a vector field; no displacement block is written."));
    EXPECT_FALSE(text.contains("DISPLACEMENT"));

    ASSERT_TRUE(mesh.addNodeValueSet(valueInfo("u", OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 2), -1, -1));
    {
        std::unique_ptr<OvValueAccessor> u(mesh.nodeValueAccessor("u", Unit(), logger));
        for (int n = 0; n < 5; ++n) {
            const double v[] = {0.25 * n, 1e-7};
            u->setValue(n, v);
        }
    }
    ASSERT_TRUE(serializer()->saveMeshDataToFile(nullptr, &mesh, {"u"}, {}, Unit(), {}, {}, path("u.nf"), options));
    // The 2D vector is filled up with 0 as its third component, and three fixed 0.0 follow. Values
    // write the exponent with a small e, unlike the step times.
    EXPECT_TRUE(readText(path("u.nf"))
                    .contains("%RESULT.CASE.STEP.NODAL.DISPLACEMENT\n5 'displacement'\n1  0\t 1e-07\t 0\t 0.0 0.0 0.0\n"
                              "2  0.25\t 1e-07\t 0\t 0.0 0.0 0.0\n"));
}

TEST_F(NfTest, FullDiskKeepsFileAndSteps)
{
    OvTestMesh mesh(2);
    fill2d(mesh);
    ASSERT_TRUE(QFile::link("/dev/full", path("full.nf")));
    auto s = serializer();
    // Nothing fails up to the close: the steps go into the temporary file on the real disk, and
    // only closeFile() has to report the error of the target.
    ASSERT_TRUE(s->prepareFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, path("full.nf"), series()));
    ASSERT_TRUE(s->addCurrentResult(1.0));
    // Asked for before closing, since the name is needed afterwards to find the steps that were
    // kept.
    const QString temp = s->tempFile();
    EXPECT_FALSE(s->closeFile());
    EXPECT_TRUE(logged(QString("Error writing file '%1'.").arg(path("full.nf"))));
    EXPECT_TRUE(logged(QString("Neutral file '%1' is incomplete; its result steps are kept in '%2'.")
                           .arg(path("full.nf"), temp)));
    // In contrast to the Medit writer the target stays where it is, and the step file stays too,
    // so the computed results are not lost with the failed write.
    EXPECT_TRUE(QFileInfo(path("full.nf")).isSymLink());
    EXPECT_TRUE(readText(temp).startsWith("%RESULT.CASE.STEP\n1\n\n"));
}

TEST_F(NfTest, RestoreCopiesTheSavedStepsOnly)
{
    OvTestMesh mesh(2);
    fill2d(mesh);
    QVariantMap options = series();
    // With this option the step file outlives its writer, so that a later run can pick the steps
    // up. The check after the inner block depends on it.
    options["forDumping"] = true;
    QMap<QString, QVariant> map;
    QString savedTemp;
    {
        OvNfFileWriter w(logger);
        std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());
        std::unique_ptr<OvValueAccessor> p(mesh.nodeValueAccessor("p", Unit(), logger));
        ASSERT_TRUE(w.prepareResultsFile(path("r.nf"), nullptr, &mesh, options, 1, 0, -1, true));
        ASSERT_TRUE(w.canDump());
        ASSERT_TRUE(w.saveNodes(&mesh, coord.get(), {1, 1}, {0, 0}) && w.saveCells(&mesh));
        ASSERT_TRUE(w.saveNodeResults(&mesh, {p.get()}, 1, 1.0, false));
        // Notes the state at this moment: the number of steps, the file names and the size of the
        // step file. Whatever is written later lies beyond that size.
        ASSERT_TRUE(w.fillStateControlMapData(map));
        savedTemp = w.tempFile();
        // A step after the dump, which the restore must not bring back.
        ASSERT_TRUE(w.saveNodeResults(&mesh, {p.get()}, 2, 2.0, false));
        // Without the flush the second step could still sit in the buffer, and the file on disk
        // would not have grown.
        w.flush();
        EXPECT_GT(QFileInfo(savedTemp).size(), map["nfTempSize"].toLongLong());
        w.closeFile(true);
    }
    ASSERT_TRUE(QFile::exists(savedTemp));
    EXPECT_EQ(map["nfNumResults"].toInt(), 1);
    EXPECT_EQ(map["nfFileName"].toString(), path("r.nf"));

    OvNfFileWriter w(logger);
    std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());
    ASSERT_TRUE(w.prepareResultsFile(path("r.nf"), nullptr, &mesh, options, 1, 0, -1, true));
    ASSERT_TRUE(w.saveNodes(&mesh, coord.get(), {1, 1}, {0, 0}) && w.saveCells(&mesh));
    QMap<QString, QVariant> wrong = map;
    // Names a file that is not the saved step file. The writer must refuse it and still accept the
    // right map afterwards.
    wrong["nfTempName"] = path("r.nf");
    EXPECT_FALSE(w.stateControlMapDataLoaded(wrong));
    EXPECT_TRUE(logged(QString("Error opening saved temporary file [%1]").arg(path("r.nf"))));
    ASSERT_TRUE(w.stateControlMapDataLoaded(map));
    w.flush();
    // The new writer has a step file of its own. Its size equals the noted size, so just the bytes
    // up to the dump were copied and step 2 behind them was left out.
    EXPECT_EQ(QFileInfo(w.tempFile()).size(), map["nfTempSize"].toLongLong());
    ASSERT_TRUE(w.closeFile(false));
    const QString text = readText(path("r.nf"));
    // The step count is restored with the data, so the finished file lists one step and holds one.
    EXPECT_TRUE(text.contains("%RESULT.CASE\n1 1\n1 'Step_1'\n\n%RESULT.CASE.STEP\n1\n"));
    EXPECT_FALSE(text.contains("%RESULT.CASE.STEP\n2\n"));
    QFile::remove(savedTemp);
}

}  // namespace
