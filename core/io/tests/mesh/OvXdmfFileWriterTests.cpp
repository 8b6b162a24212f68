// The XDMF writer: documents, data files, series, partial documents,
// restarts and the files it removes.

#include "io/OvFileIO.h"
#include "io/OvMeshSaveData.h"
#include "io/OvXdmfFileWriter.h"
#include "model/OvCellAccessor.h"
#include "model/OvAttributeCellAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvGaussAccessor.h"
#include "results/OvResultCellDataSrc.h"
#include "results/OvResultGaussDataSrc.h"
#include "results/OvResultNodeDataSrc.h"
#include "OvHdf5Probe.h"
#include "OvLogTestFixture.h"
#include "OvTestMesh.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <memory>

namespace {

// quad4 + tri3 over 5 nodes, with node values p (scalar), u (2-vector) and
// cell value s, all given by the test.
class XdmfWriterTest : public OvLogTest
{
protected:
    // The value infos are members because the sources the tests build refer to them by address.
    XdmfWriterTest()
        : mesh(2),
          pInfo("p", "pressure", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1),
          uInfo("u", "displacement", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 2, 1),
          sInfo("s", "stress", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1)
    {
        // Nodes 0, 1, 2 form the bottom row and 3, 4 the top one. The quad covers the left square
        // and the triangle leans on its right edge, from node 1 to node 4.
        const double xy[5][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
        for (const auto& n : xy)
            mesh.addNode(n[0], n[1]);
        mesh.addCell(OV_QUAD4, {0, 1, 4, 3});
        mesh.addCell(OV_TRI3, {1, 2, 4});
        // The names x and y are what makes u a plane displacement, written with a third column of
        // zeros. Without them it would keep its two columns.
        uInfo.setComponents({"x", "y"});
        p = {10, 11, 12, 13, 14};
        // Values lie node by node: node n has its x at u[2n] and its y at u[2n + 1], so node 1 has
        // (1, 1.5).
        u = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5};
        s = {-1, -2};
        // Built only once the mesh has its nodes and cells. A test that adds a cell later needs a
        // new save object, as addBar() makes. The checks are EXPECT because a constructor cannot
        // use ASSERT.
        save.reset(new OvMeshSaveData(&mesh, &writer));
        EXPECT_TRUE(save->prepare("x.xdmf", ovTestMeshLogger()));
        coord.reset(mesh.coordAccessor());
    }
    // The lists hold plain pointers that the fixture owns. A test that replaces their content
    // deletes the old sources first and clears the list if it ends without new ones. The infos and
    // value vectors are still alive here, as members go after the destructor's body.
    ~XdmfWriterTest() override
    {
        qDeleteAll(nodes);
        qDeleteAll(cells);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The order of the lists is the order of the attributes in the document: p, then u, then the
    // cell value s.
    void addSources()
    {
        nodes << nodeSource(&pInfo, &p, "p") << nodeSource(&uInfo, &u, "u");
        // The array accessor hands out values by index, and the cell accessor around it makes that
        // index a cell: cell 0 gets -1 and cell 1 gets -2.
        auto* cs = new OvResultCellDataSrc(0, new OvAttributeCellAccessor(new OvTestArrayAccessor(&sInfo, &s)));
        cs->setBasicData(-1, "s", 0, OV_INTERP_DEFAULT, QVariant());
        cells << cs;
    }
    // A bar2 cell over the top edge, with its cell value -3.
    void addBar()
    {
        mesh.addCell(OV_BAR2, {3, 4});
        s.push_back(-3);
        // The earlier save object was prepared for two cells, so it is replaced. Call addBar()
        // before a file is prepared, since the writer is handed the plain pointer of the object
        // that goes away here.
        save.reset(new OvMeshSaveData(&mesh, &writer));
        EXPECT_TRUE(save->prepare("x.xdmf", ovTestMeshLogger()));
    }
    // The accessor reads the vector through its pointer, so a test that changes p between two
    // steps changes what the next step saves. The caller owns the source; those put into nodes are
    // deleted by the fixture.
    OvResultNodeDataSrc* nodeSource(OvValueInfo* info, std::vector<double>* data, const QString& alias)
    {
        auto* src = new OvResultNodeDataSrc(0, new OvTestArrayAccessor(info, data));
        src->setBasicData(-1, alias, 0, OV_INTERP_DEFAULT, QVariant());
        return src;
    }
    // Uses the fixture's own writer unless w is given. As the tests use it, dumpMode 0 is a plain
    // save, 1 a run whose state can be dumped and 2 a run restored from a dump, which has to load
    // the state map before its first step.
    bool prepare(const QString& name, bool multiple, const QMap<QString, QVariant>& options = {}, int dumpMode = 0,
                 OvXdmfFileWriter* w = nullptr)
    {
        return (w ? w : &writer)
            ->prepareFile(path(name), sim.get(), save.get(), options, multiple, false, false, dumpMode, "s");
    }
    // Saves one whole step and stops at the first call that fails. With geometry false the step
    // relies on one written earlier in the series, so the first step of a new series passes true.
    bool step(int iteration, double time, bool geometry, OvXdmfFileWriter* w = nullptr)
    {
        OvXdmfFileWriter* x = w ? w : &writer;
        return x->beginStep(iteration, time) && (!geometry || x->saveGeometry(coord.get(), nullptr, nullptr)) &&
               x->saveData(nodes, cells, {}, 0, {});
    }
    // The document with its version and date lines masked.
    QString document(const QString& name) const
    {
        QFile f(path(name));
        f.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // The version and the date change between builds and runs. The whole line is replaced,
        // indentation included, so that it matches the two MASKED lines of Head.
        for (QString& l : lines)
            if (l.startsWith("  <!-- Orva version:") || l.startsWith("  <!-- Creation date:"))
                l = "MASKED";
        return lines.join('\n');
    }
    // A series of S, four values a node, in two runs: the first takes them
    // for a plane stress (a Tensor6: they name xx yy zz xy) and is dumped
    // after step 2 of 3, the run restored from
    // that dump names them otherwise (a Vector of four) and saves steps 3
    // and 4. With keptLayouts false the dump is taken as one of a writer
    // that kept no layouts. The values of step i: 100 i + k.
    void restoreAcrossALayoutChange(const QString& fileName, bool keptLayouts)
    {
        // Both infos describe the same four numbers per node and differ only in their component
        // names, so any change of layout between the runs comes from the names.
        OvValueInfo tensor("S", "stress", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
        tensor.setComponents({"xx", "yy", "zz", "xy"});
        OvValueInfo plain("S", "stress", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
        plain.setComponents({"s1", "s2", "s3", "s4"});
        std::vector<double> values(20);
        // Five nodes with four values each: component c of node n is k = 4 n + c. In step 3,
        // component 2 of node 1 has k = 6 and the value 306, so a value tells its step and its
        // place.
        const auto fill = [&values](int i) {
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = 100.0 * i + double(k);
        };
        // Each run has a writer of its own, as a new process would. The assertions leave only the
        // lambda, so a failure in the first run is reported but does not keep the second from
        // starting.
        const auto run = [&](OvValueInfo* info, int dumpMode, int from, int to, QMap<QString, QVariant>& map) {
            qDeleteAll(nodes);
            nodes = {nodeSource(info, &values, "S")};
            OvXdmfFileWriter w(ovTestMeshLogger());
            ASSERT_TRUE(w.prepareFile(fileName, sim.get(), save.get(), {}, true, false, false, dumpMode, "s"));
            // The state has to be loaded between prepareFile and the first step, because beginStep
            // refuses until then.
            if (dumpMode == 2) {
                ASSERT_TRUE(w.stateControlMapDataLoaded(map));
            }
            for (int i = from; i <= to; ++i) {
                fill(i);
                // Only step 1 writes the geometry. The restored run starts at step 3, so its steps
                // refer back to the geometry in the data of the first run.
                ASSERT_TRUE(step(i, i, i == 1, &w));
                // The dump is taken after step 2 while the run goes on to step 3. The restored run
                // therefore meets a document that is longer than its state and has to replace that
                // last step.
                if (dumpMode == 1 && i == 2) {
                    ASSERT_TRUE(w.fillStateControlMapData(map));
                }
            }
            ASSERT_TRUE(w.closeFile(false));
        };
        QMap<QString, QVariant> map;
        run(&tensor, 1, 1, 3, map);
        // Taking the key out turns the map into one without any layouts; everything else needed
        // for the restore stays.
        if (!keptLayouts)
            map.remove("xdmfLayouts");
        run(&plain, 2, 3, 4, map);
        // The sources refer to tensor, plain and values, which end with this function, so they are
        // deleted first. Clearing the list keeps the destructor from deleting them again.
        qDeleteAll(nodes);
        nodes.clear();
    }
    static QString text(const QString& fileName)
    {
        QFile f(fileName);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    static bool parsesAsXml(const QString& text)
    {
        // Reads to the end or to the first error. This tells only whether the text is well formed,
        // with each element closed; it does not check that the elements are the right ones.
        QXmlStreamReader xml(text);
        while (!xml.atEnd())
            xml.readNext();
        return !xml.hasError();
    }

    // Members are destroyed in reverse order, so the directory is removed last, after the writer
    // is gone. For the same reason save comes after the mesh and the writer whose addresses it is
    // given.
    QTemporaryDir dir;
    OvTestMesh mesh;
    OvValueInfo pInfo, uInfo, sInfo;
    std::vector<double> p, u, s;
    OvXdmfFileWriter writer{ovTestMeshLogger()};
    std::unique_ptr<OvMeshSaveData> save;
    std::unique_ptr<OvValueAccessor> coord;
    // Null unless a test sets it. The writer accepts that, and the title in the document is then
    // empty.
    std::unique_ptr<OvSimulationData> sim;
    QVector<OvResultNodeDataSrc*> nodes;
    QVector<OvResultCellDataSrc*> cells;
};

// The start shared by the documents compared in full. The two MASKED lines are the version and the
// date as document() leaves them, and the title is empty because no simulation data is given.
const char* const Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "  <Xdmf xmlns:xi=\"http://www.w3.org/2001/XInclude\" Version=\"3.0\">\n"
                         "  <!-- Created by the Orva framework -->\n"
                         "MASKED\n"
                         "MASKED\n"
                         "  <!-- Simulation title:  -->\n"
                         "  <Domain>\n";

TEST_F(XdmfWriterTest, SingleSaveDocument)
{
    addSources();
    // With multiple false the document has one plain grid: there is no Time element, and the
    // dataset paths carry no step number.
    ASSERT_TRUE(prepare("single.xdmf", false));
    ASSERT_TRUE(step(0, 0.0, true));
    ASSERT_TRUE(writer.closeFile(false));
    const QString expected = QString(Head) +
        "    <Grid Name=\"testMesh\">\n"
        "      <Geometry GeometryType=\"XY\" Unit=\"\">\n"
        "        <DataItem Dimensions=\"5 2\" NumberType=\"Float\" Precision=\"8\" Format=\"HDF\">single.h5:/testMesh/geometry/nodeCoordinates</DataItem>\n"
        "      </Geometry>\n"
        "      <Topology TopologyType=\"Mixed\" NumberOfElements=\"2\">\n"
        "        <DataItem Dimensions=\"9\" NumberType=\"Int\" Precision=\"4\" Format=\"HDF\">single.h5:/testMesh/geometry/cellTopology</DataItem>\n"
        "      </Topology>\n"
        "      <Attribute Name=\"p\" Unit=\"\" AttributeType=\"Scalar\" Center=\"Node\">\n"
        "        <DataItem Dimensions=\"5\" NumberType=\"Float\" Precision=\"8\" Format=\"HDF\">single.h5:/testMesh/nodeData/p</DataItem>\n"
        "      </Attribute>\n"
        "      <Attribute Name=\"u\" Unit=\"\" AttributeType=\"Vector\" Center=\"Node\">\n"
        "        <DataItem Dimensions=\"5 3\" NumberType=\"Float\" Precision=\"8\" Format=\"HDF\">single.h5:/testMesh/nodeData/u</DataItem>\n"
        "      </Attribute>\n"
        "      <Attribute Name=\"s\" Unit=\"\" AttributeType=\"Scalar\" Center=\"Cell\">\n"
        "        <DataItem Dimensions=\"2\" NumberType=\"Float\" Precision=\"8\" Format=\"HDF\">single.h5:/testMesh/cellData/s</DataItem>\n"
        "      </Attribute>\n"
        "    </Grid>\n"
        "  </Domain>\n"
        "</Xdmf>\n";
    EXPECT_EQ(document("single.xdmf"), expected);
    OvHdf5Probe h5(path("single.h5"));
    // Each cell starts with the number of its type, 5 for the quad and 4 for the triangle,
    // followed by its nodes. That makes 5 + 4 = 9 numbers, the Dimensions in the document.
    EXPECT_EQ(h5.ints("/testMesh/geometry/cellTopology"), (std::vector<int>{5, 0, 1, 4, 3, 4, 1, 2, 4}));
    EXPECT_EQ(h5.doubles("/testMesh/cellData/s"), (std::vector<double>{-1, -2}));
    // A single save is no part of a sequence of data files, so the attribute is absent, while the
    // time is still kept at the root.
    EXPECT_FALSE(h5.hasAttribute("/", "fileSequenceNumber"));
    EXPECT_EQ(h5.numberAttribute("/", "simTime"), 0.0);
}

// By what a value is: a plane displacement (x y) is a Vector of three
// columns, a plane stress (xx yy zz xy) a Tensor6 of six, the arrays that
// readers warp and diagonalise; four values named otherwise stay a Vector
// of four. A value that names nothing keeps its shape whatever its length:
// an unnamed 4-vector is no stress and an unnamed 2-vector no plane
// displacement, so neither is reordered nor padded.
TEST_F(XdmfWriterTest, ValuesLaidOutByWhatTheyAre)
{
    OvValueInfo stressInfo("S", "stress", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
    stressInfo.setComponents({"xx", "yy", "zz", "xy"});
    OvValueInfo fourInfo("q", "four values", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
    fourInfo.setComponents({"q1", "q2", "q3", "q4"});
    OvValueInfo unnamedInfo("T", "unnamed", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
    OvValueInfo pairInfo("w", "unnamed pair", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 2, 1);
    std::vector<double> stress(20, 1.0), four(20, 2.0);
    addSources();
    // S and T share one vector, and w shares the values of u. Within each pair only the component
    // names differ, so the names alone have to account for the different layouts.
    nodes << nodeSource(&stressInfo, &stress, "S") << nodeSource(&fourInfo, &four, "q")
          << nodeSource(&unnamedInfo, &stress, "T") << nodeSource(&pairInfo, &u, "w");
    ASSERT_TRUE(prepare("plane.xdmf", false));
    ASSERT_TRUE(step(0, 0.0, true));
    ASSERT_TRUE(writer.closeFile(false));
    const QString doc = document("plane.xdmf");
    // Each text runs from the attribute's name into the line below it, so the type and the
    // dimensions are checked on the same attribute and not somewhere else in the document.
    for (const char* attribute : {"\"u\" Unit=\"\" AttributeType=\"Vector\" Center=\"Node\">\n"
                                  "        <DataItem Dimensions=\"5 3\"",
                                  "\"S\" Unit=\"\" AttributeType=\"Tensor6\" Center=\"Node\">\n"
                                  "        <DataItem Dimensions=\"5 6\"",
                                  "\"q\" Unit=\"\" AttributeType=\"Vector\" Center=\"Node\">\n"
                                  "        <DataItem Dimensions=\"5 4\"",
                                  "\"T\" Unit=\"\" AttributeType=\"Vector\" Center=\"Node\">\n"
                                  "        <DataItem Dimensions=\"5 4\"",
                                  "\"w\" Unit=\"\" AttributeType=\"Vector\" Center=\"Node\">\n"
                                  "        <DataItem Dimensions=\"5 2\""})
        EXPECT_TRUE(doc.contains(attribute)) << attribute << "\n" << doc.toStdString();
    OvHdf5Probe h5(path("plane.h5"));
    // The third column is filled with zeros: the pair (0, 0.5) of node 0 becomes 0, 0.5, 0.
    EXPECT_EQ(h5.doubles("/testMesh/nodeData/u"),
              (std::vector<double>{0, 0.5, 0, 1, 1.5, 0, 2, 2.5, 0, 3, 3.5, 0, 4, 4.5, 0}));
    EXPECT_EQ(h5.dims("/testMesh/nodeData/S"), (std::vector<hsize_t>{5, 6}));
    // These three come back equal to the input vectors, which shows that nothing was padded or
    // moved.
    EXPECT_EQ(h5.doubles("/testMesh/nodeData/q"), four);
    EXPECT_EQ(h5.doubles("/testMesh/nodeData/T"), stress);
    EXPECT_EQ(h5.doubles("/testMesh/nodeData/w"), u);
}

// A bar in a mixed topology is written as Polyline with its node count: the
// array is one number longer per bar, and the document says so.
TEST_F(XdmfWriterTest, MixedTopologyWithBars)
{
    addBar();
    addSources();
    ASSERT_TRUE(prepare("bars.xdmf", false));
    ASSERT_TRUE(step(0, 0.0, true));
    ASSERT_TRUE(writer.closeFile(false));
    OvHdf5Probe h5(path("bars.h5"));
    const std::vector<int> topology = h5.ints("/testMesh/geometry/cellTopology");
    // The last four numbers are the bar: type 2, node count 2, then nodes 3 and 4. The quad and
    // the triangle carry no count, so the array has 9 + 4 = 13 numbers.
    EXPECT_EQ(topology, (std::vector<int>{5, 0, 1, 4, 3, 4, 1, 2, 4, 2, 2, 3, 4}));
    // The size read from the file is used for both checks, so the dataset and the Dimensions in
    // the document cannot drift apart unnoticed.
    EXPECT_EQ(h5.dims("/testMesh/geometry/cellTopology"), (std::vector<hsize_t>{topology.size()}));
    EXPECT_TRUE(document("bars.xdmf").contains(
        QString("<Topology TopologyType=\"Mixed\" NumberOfElements=\"3\">\n"
                "        <DataItem Dimensions=\"%1\" NumberType=\"Int\" Precision=\"4\" Format=\"HDF\">"
                "bars.h5:/testMesh/geometry/cellTopology</DataItem>")
            .arg(topology.size())))
        << document("bars.xdmf").toStdString();
}

TEST_F(XdmfWriterTest, SeriesDocumentReusesTheFirstGeometry)
{
    nodes << nodeSource(&pInfo, &p, "p");
    ASSERT_TRUE(prepare("series.xdmf", true));
    ASSERT_TRUE(step(1, 0.5, true));
    // Changes the value between the steps, so the data file shows whether step 2 has its own
    // values or those of step 1.
    p[0] = 20;
    ASSERT_TRUE(step(2, 1234567.5, false));
    ASSERT_TRUE(writer.closeFile(false));
    // The first placeholder is the time and the second the step number of the node data. The
    // geometry paths have a fixed 1, because step 2 writes no geometry and both grids point to
    // that of step 1.
    const QString grid = QString(
        "      <Grid Name=\"testMesh\">\n"
        "        <Time Value=\"%1\" Unit=\"s\"/>\n"
        "        <Geometry GeometryType=\"XY\" Unit=\"\">\n"
        "          <DataItem Dimensions=\"5 2\" NumberType=\"Float\" Precision=\"8\" Format=\"HDF\">series.h5:/testMesh/geometry/1/nodeCoordinates</DataItem>\n"
        "        </Geometry>\n"
        "        <Topology TopologyType=\"Mixed\" NumberOfElements=\"2\">\n"
        "          <DataItem Dimensions=\"9\" NumberType=\"Int\" Precision=\"4\" Format=\"HDF\">series.h5:/testMesh/geometry/1/cellTopology</DataItem>\n"
        "        </Topology>\n"
        "        <Attribute Name=\"p\" Unit=\"\" AttributeType=\"Scalar\" Center=\"Node\">\n"
        "          <DataItem Dimensions=\"5\" NumberType=\"Float\" Precision=\"8\" Format=\"HDF\">series.h5:/testMesh/nodeData/%2/p</DataItem>\n"
        "        </Attribute>\n"
        "      </Grid>\n");
    // The time 1234567.5 needs eight digits. A number format with the usual six would turn it into
    // 1.23457e+06 and the texts would differ.
    const QString expected = QString(Head) +
        "    <Grid CollectionType=\"Temporal\" GridType=\"Collection\" Name=\"Time Collection\">\n" +
        grid.arg("0.5").arg(1) + grid.arg("1234567.5").arg(2) +
        "    </Grid>\n"
        "  </Domain>\n"
        "</Xdmf>\n";
    EXPECT_EQ(document("series.xdmf"), expected);
    OvHdf5Probe h5(path("series.h5"));
    EXPECT_EQ(h5.doubles("/testMesh/nodeData/2/p")[0], 20.0);
    EXPECT_EQ(h5.numberAttribute("/testMesh/nodeData/2", "simTime"), 1234567.5);
    EXPECT_EQ(h5.numberAttribute("/", "simEndTime"), 1234567.5);
}

TEST_F(XdmfWriterTest, MarkupInTextsIsEscaped)
{
    sim.reset(new OvSimulationData(nullptr, nullptr, QVariantMap(), QVariantMap()));
    // The title goes into an XML comment, where two hyphens in a row are not allowed, so escaping
    // markup characters would not be enough for it.
    sim->setSimulationGlobalInfo("a < b & \"c\" -- d", "line 1 -- end\n<&>", QVariantMap(), QVariantMap());
    nodes << nodeSource(&pInfo, &p, "p&<\"q\"");
    ASSERT_TRUE(writer.prepareFile(path("markup.xdmf"), sim.get(), save.get(), {}, true, false, false, 0,
                                   "s\"<&"));
    ASSERT_TRUE(step(1, 1.0, true));
    ASSERT_TRUE(writer.closeFile(false));
    // Read directly and not through document(), so the version and date lines are parsed with the
    // rest.
    QFile f(path("markup.xdmf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(parsesAsXml(text)) << text.toStdString();
    EXPECT_TRUE(text.contains("Name=\"p&amp;&lt;&quot;q&quot;\""));
}

TEST_F(XdmfWriterTest, PartialFrequencyRules)
{
    nodes << nodeSource(&pInfo, &p, "p");
    // Only the partial frequency is given here, and the data files are split at the same interval.
    ASSERT_TRUE(prepare("a.xdmf", true, {{"savePartialXdmf", 3}}));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(step(i, i, i == 1));
    // split frequency 3: the first data file is closed, a partial document written
    EXPECT_TRUE(QFile::exists(path("a_1.h5")));
    EXPECT_TRUE(parsesAsXml(document("a_partial.xdmf")));
    // The partial document is complete XML in itself and already covers step 3, the step that
    // triggered it, while the series is still open.
    EXPECT_TRUE(document("a_partial.xdmf").contains("a_1.h5:/testMesh/nodeData/3"));
    ASSERT_TRUE(writer.closeFile(false));
    // Once the full document is closed, the partial one is removed.
    EXPECT_FALSE(QFile::exists(path("a_partial.xdmf")));
    OvHdf5Probe first(path("a_1.h5"));
    EXPECT_EQ(first.numberAttribute("/", "fileNumSequences"), 1.0);

    // 4 is not a multiple of 3, so a partial document at step 4 would fall within an open data
    // file. Preparing still succeeds: only the partial saving is switched off, and the split at 3
    // stays, which puts step 4 into b_2.h5.
    ASSERT_TRUE(prepare("b.xdmf", true, {{"savePartialXdmf", 4}, {"splitDataFile", 3}}));
    EXPECT_TRUE(logged("Partial Xdmf file saving is not a multiple of the split frequency. Partial saving disabled."));
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(step(i, i, i == 1));
    EXPECT_FALSE(QFile::exists(path("b_partial.xdmf")));
    ASSERT_TRUE(writer.closeFile(false));
    EXPECT_TRUE(QFile::exists(path("b_2.h5")));
}

TEST_F(XdmfWriterTest, RestoreContinuesTheDocument)
{
    nodes << nodeSource(&pInfo, &p, "p");
    QMap<QString, QVariant> map;
    {
        // The block ends the first writer before the second opens the same document.
        OvXdmfFileWriter first(ovTestMeshLogger());
        ASSERT_TRUE(prepare("run.xdmf", true, {}, 1, &first));
        ASSERT_TRUE(step(1, 1.0, true, &first));
        ASSERT_TRUE(step(2, 2.0, false, &first));
        ASSERT_TRUE(first.fillStateControlMapData(map));
        ASSERT_TRUE(step(3, 3.0, false, &first));  // lost with the crash below
        first.closeFile(false);
    }
    // The position in the document is kept as a 64-bit number, which also holds offsets beyond 2
    // GiB.
    EXPECT_EQ(map.value("xdmfLastPos").type(), QVariant::LongLong);
    OvXdmfFileWriter restarted(ovTestMeshLogger());
    ASSERT_TRUE(prepare("run.xdmf", true, {}, 2, &restarted));
    // A restored writer does not yet know where the document continues, so a step before the state
    // is loaded is refused with a message. The refusal does no lasting harm: the load and the step
    // that follow succeed.
    EXPECT_FALSE(restarted.beginStep(3, 3.0));
    EXPECT_TRUE(logged("When a file is opened in Restore mode, new data can not be added before the file restauration."));
    ASSERT_TRUE(restarted.stateControlMapDataLoaded(map));
    // The value 33 and the time 3.5 differ from those of the lost step 3, so the checks can tell
    // which of the two ended up in the files.
    p[0] = 33;
    ASSERT_TRUE(step(3, 3.5, false, &restarted));
    ASSERT_TRUE(restarted.closeFile(false));
    const QString text = document("run.xdmf");
    EXPECT_TRUE(parsesAsXml(text)) << text.toStdString();
    EXPECT_EQ(text.count("<Time "), 3);
    EXPECT_TRUE(text.contains("<Time Value=\"3.5\""));
    // The closing quote belongs to the text searched for; without it the time 3.5 would match as
    // well.
    EXPECT_FALSE(text.contains("<Time Value=\"3\""));
    // the geometry of step 1 in the first data file serves the restarted step
    EXPECT_TRUE(text.contains("run_1.h5:/testMesh/geometry/1/nodeCoordinates"));
    EXPECT_EQ(OvHdf5Probe(path("run_3.h5")).doubles("/testMesh/nodeData/3/p")[0], 33.0);
}

// An attribute keeps the layout it started with in its document: the
// restored run writes S as the Tensor6 of the run before, though its own
// definition makes it a Vector of four.
TEST_F(XdmfWriterTest, RestoredSeriesKeepsTheLayoutItStartedWith)
{
    restoreAcrossALayoutChange(path("kept.xdmf"), true);
    const QString doc = document("kept.xdmf");
    EXPECT_TRUE(parsesAsXml(doc)) << doc.toStdString();
    EXPECT_EQ(doc.count("<Time "), 4);
    // One attribute for each of the four steps, the two of the restored run included.
    EXPECT_EQ(doc.count("AttributeType=\"Tensor6\""), 4);
    EXPECT_EQ(doc.count("<DataItem Dimensions=\"5 6\""), 4);
    OvHdf5Probe h5(path("kept_4.h5"));
    const std::vector<double> first(h5.doubles("/testMesh/nodeData/4/S"));
    // Row of node 0 in step 4: k runs from 0 to 3, which gives 400 to 403. The last two columns,
    // yz and xz, have no source component and are zero.
    EXPECT_EQ(std::vector<double>(first.begin(), first.begin() + 6), (std::vector<double>{400, 401, 402, 403, 0, 0}));
}

// A strain with an engineering shear (gxy) goes out as a Tensor6 with the
// shear halved; the dump keeps the halving ("3/2"), so the restored run goes
// on halving though its own definition names the shear xy.
TEST_F(XdmfWriterTest, HalvedShearsSurviveARestore)
{
    OvValueInfo engineering("Em", "strain", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
    engineering.setComponents({"xx", "yy", "zz", "gxy"});
    OvValueInfo tensor("Em", "strain", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
    tensor.setComponents({"xx", "yy", "zz", "xy"});
    std::vector<double> values(20);
    QMap<QString, QVariant> map;
    // The dump is taken after the last step of the first run, so the restored run only has to
    // append.
    const auto run = [&](OvValueInfo* info, int dumpMode, int from, int to) {
        qDeleteAll(nodes);
        nodes = {nodeSource(info, &values, "Em")};
        OvXdmfFileWriter w(ovTestMeshLogger());
        ASSERT_TRUE(w.prepareFile(path("shear.xdmf"), sim.get(), save.get(), {}, true, false, false, dumpMode, "s"));
        if (dumpMode == 2) {
            ASSERT_TRUE(w.stateControlMapDataLoaded(map));
        }
        for (int i = from; i <= to; ++i) {
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = 100.0 * i + double(k);
            ASSERT_TRUE(step(i, i, i == 1, &w));
        }
        if (dumpMode == 1) {
            ASSERT_TRUE(w.fillStateControlMapData(map));
        }
        ASSERT_TRUE(w.closeFile(false));
    };
    run(&engineering, 1, 1, 1);
    // A layout is the type name followed by one entry per column: the index of the source
    // component, "/2" if it is halved, or -1 for a column of zeros. The key has no step number, so
    // one layout serves the whole series.
    EXPECT_EQ(map.value("xdmfLayouts").toMap(), (QVariantMap{{"/testMesh/nodeData/Em", "Tensor6 0 1 2 3/2 -1 -1"}}));
    run(&tensor, 2, 2, 2);
    qDeleteAll(nodes);
    nodes.clear();
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const QByteArray dataset = QString("/testMesh/nodeData/%1/Em").arg(i).toUtf8();
        const std::vector<double> rows(OvHdf5Probe(path(QString("shear_%1.h5").arg(i))).doubles(dataset.constData()));
        // Five nodes with six columns each. The check comes before the first row is cut out, since
        // that reads six values.
        ASSERT_EQ(rows.size(), 30u);
        const double b = 100.0 * i;
        // In step 2 the row is 200, 201, 202, 101.5, 0, 0: the shear 203 is halved although the
        // second run names it xy. Halving these numbers is exact, so they are compared without a
        // tolerance.
        EXPECT_EQ(std::vector<double>(rows.begin(), rows.begin() + 6),
                  (std::vector<double>{b, b + 1, b + 2, (b + 3) / 2, 0, 0}));
    }
    EXPECT_EQ(document("shear.xdmf").count("AttributeType=\"Tensor6\""), 2);
}

// A dump that kept no layouts cannot say how its document laid S out: the
// document so far is kept, closed, under another name and the restored run
// goes on in a new one; a second restore of that state starts it again.
TEST_F(XdmfWriterTest, RestoreFromADumpWithoutLayoutsGoesOnInANewDocument)
{
    // The second round repeats the dump and the restore over the files of the first, with
    // old_to_step_2.xdmf already there, and has to end with the same two documents.
    for (int restore = 0; restore < 2; ++restore) {
        SCOPED_TRACE(restore);
        restoreAcrossALayoutChange(path("old.xdmf"), false);
        EXPECT_TRUE(logged("The state restored into Xdmf file '" + path("old.xdmf") +
                           "' does not say how its attributes were laid out: its steps up to 2 are kept in '" +
                           path("old_to_step_2.xdmf") + "' and the run goes on in a new '" + path("old.xdmf") + "'."));
        const QString before = text(path("old_to_step_2.xdmf")), after = text(path("old.xdmf"));
        EXPECT_TRUE(parsesAsXml(before) && parsesAsXml(after)) << before.toStdString() << after.toStdString();
        // The steps up to the dump, 1 and 2, in the layout they were written with. Step 3 of the
        // first run came after the dump and is in neither count.
        EXPECT_EQ(before.count("<Time "), 2);
        EXPECT_EQ(before.count("AttributeType=\"Tensor6\""), 2);
        EXPECT_FALSE(before.contains("AttributeType=\"Vector\""));
        // Steps 3 and 4 of the restored run. With no kept layout to follow, S is laid out by its
        // own names, as a Vector of four columns.
        EXPECT_EQ(after.count("<Time "), 2);
        EXPECT_TRUE(after.contains("<Time Value=\"3\"") && after.contains("<Time Value=\"4\""));
        EXPECT_EQ(after.count("AttributeType=\"Vector\""), 2);
        EXPECT_EQ(after.count("<DataItem Dimensions=\"5 4\""), 2);
        EXPECT_FALSE(after.contains("Tensor6"));
        // The geometry of step 1 serves the new document.
        EXPECT_TRUE(after.contains("old_1.h5:/testMesh/geometry/1/nodeCoordinates"));
    }
}

// A kept layout that the restored value cannot fill, and one the dump holds
// damaged, are refused with their names.
TEST_F(XdmfWriterTest, RestoredLayoutsThatCannotServeAreRefused)
{
    nodes << nodeSource(&uInfo, &u, "u");
    QMap<QString, QVariant> map;
    {
        OvXdmfFileWriter first(ovTestMeshLogger());
        ASSERT_TRUE(prepare("bad.xdmf", true, {}, 1, &first));
        ASSERT_TRUE(step(1, 1.0, true, &first));
        ASSERT_TRUE(first.fillStateControlMapData(map));
        first.closeFile(false);
    }
    // The two components of u and a third column of zeros.
    EXPECT_EQ(map.value("xdmfLayouts").toMap(), (QVariantMap{{"/testMesh/nodeData/u", "Vector 0 1 -1"}}));
    // This layout is well formed, so loading it succeeds. It asks for components 2 and 3, which a
    // value of two components does not have, and that shows only when the step is saved.
    map["xdmfLayouts"] = QVariantMap{{"/testMesh/nodeData/u", "Tensor6 0 1 2 3 -1 -1"}};
    OvXdmfFileWriter restarted(ovTestMeshLogger());
    ASSERT_TRUE(prepare("bad.xdmf", true, {}, 2, &restarted));
    ASSERT_TRUE(restarted.stateControlMapDataLoaded(map));
    EXPECT_FALSE(step(2, 2.0, false, &restarted));
    EXPECT_TRUE(logged("The values of attribute 'u' no longer fit the layout it has in Xdmf file '" +
                       path("bad.xdmf") + "' (Tensor6)."));
    // Ends the refused run, so the same writer can be prepared again below.
    restarted.closeFile(true);

    // Here an entry is no number, so the layout cannot be read at all and the load itself fails,
    // before any step.
    map["xdmfLayouts"] = QVariantMap{{"/testMesh/nodeData/u", "Vector 0 one"}};
    ASSERT_TRUE(prepare("bad.xdmf", true, {}, 2, &restarted));
    EXPECT_FALSE(restarted.stateControlMapDataLoaded(map));
    EXPECT_TRUE(logged("Error loading saved file data. Unexpected xdmf layout of attribute '/testMesh/nodeData/u'."));
}

TEST_F(XdmfWriterTest, FailureAfterRestoreKeepsEarlierResults)
{
    nodes << nodeSource(&pInfo, &p, "p");
    QMap<QString, QVariant> map;
    {
        OvXdmfFileWriter first(ovTestMeshLogger());
        ASSERT_TRUE(prepare("keep.xdmf", true, {}, 1, &first));
        ASSERT_TRUE(step(1, 1.0, true, &first));
        ASSERT_TRUE(first.fillStateControlMapData(map));
        first.closeFile(false);
    }
    OvXdmfFileWriter restarted(ovTestMeshLogger());
    ASSERT_TRUE(prepare("keep.xdmf", true, {}, 2, &restarted));
    ASSERT_TRUE(restarted.stateControlMapDataLoaded(map));
    ASSERT_TRUE(restarted.beginStep(2, 2.0));
    // The restored run is given up with its files removed. That covers only what it made itself:
    // keep_1.h5 and the grid of step 1 belong to the run before and stay, and the document is
    // closed again as valid XML.
    ASSERT_TRUE(restarted.closeFile(true));
    EXPECT_TRUE(QFile::exists(path("keep_1.h5")));
    EXPECT_FALSE(QFile::exists(path("keep_2.h5")));
    const QString text = document("keep.xdmf");
    EXPECT_TRUE(parsesAsXml(text)) << text.toStdString();
    EXPECT_EQ(text.count("<Time "), 1);
}

TEST_F(XdmfWriterTest, NamesComeFromTheExtensionlessBase)
{
    // The leftovers differ in their base name only: other_partial.xdmf belongs to another save and
    // has to survive, while res_partial_2.xdmf counts as an old partial document of res and is
    // removed.
    QFile stranger(path("other_partial.xdmf"));
    ASSERT_TRUE(stranger.open(QIODevice::WriteOnly));
    stranger.close();
    QFile old(path("res_partial_2.xdmf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // The base is the name without its extension, whatever that is: res.xmf gets the data file
    // res.h5.
    ASSERT_TRUE(prepare("res.xmf", false));
    ASSERT_TRUE(step(0, 0.0, true));
    ASSERT_TRUE(writer.closeFile(false));
    EXPECT_TRUE(QFile::exists(path("res.h5")));
    EXPECT_TRUE(QFile::exists(path("other_partial.xdmf")));
    EXPECT_FALSE(QFile::exists(path("res_partial_2.xdmf")));
    // The angle brackets make this the full text of the element, so the data file is named without
    // its directory.
    EXPECT_TRUE(document("res.xmf").contains(">res.h5:/testMesh/geometry/nodeCoordinates<"));
}

TEST_F(XdmfWriterTest, DecimalCommaLocaleChangesNoByte)
{
    nodes << nodeSource(&pInfo, &p, "p");
    // The reference is saved first, before the locale is changed.
    ASSERT_TRUE(prepare("c.xdmf", true));
    ASSERT_TRUE(step(1, 0.25, true));
    ASSERT_TRUE(writer.closeFile(false));
    const QLocale before;
    // Both locales are switched, Qt's default and the C library's numeric one, since either could
    // turn 0.25 into 0,25.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The install script creates de_DE.UTF-8.
    const bool had = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    ASSERT_TRUE(had) << "the de_DE.UTF-8 locale is not installed";
    ASSERT_TRUE(prepare("de.xdmf", true));
    ASSERT_TRUE(step(1, 0.25, true));
    ASSERT_TRUE(writer.closeFile(false));
    // Both are set back before the comparison, as they hold for the whole process and would affect
    // the tests that run later.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
    // The two documents may differ only in the name of their data file, which is replaced before
    // they are compared.
    EXPECT_EQ(document("de.xdmf").replace("de.h5", "c.h5"), document("c.xdmf"));
}

TEST_F(XdmfWriterTest, HdfFailureMidSaveLeavesNoFiles)
{
    // HDF5 does not create a dataset under a name that is already taken, so the second source
    // fails after the first has been written.
    nodes << nodeSource(&pInfo, &p, "p") << nodeSource(&pInfo, &p, "p");  // the same dataset twice
    ASSERT_TRUE(prepare("fail.xdmf", true));
    // The calls of step() are made one by one, to show that it is saveData that fails and not a
    // call before it.
    ASSERT_TRUE(writer.beginStep(1, 1.0));
    ASSERT_TRUE(writer.saveGeometry(coord.get(), nullptr, nullptr));
    EXPECT_FALSE(writer.saveData(nodes, cells, {}, 0, {}));
    EXPECT_TRUE(logged("Error saving mesh 'testMesh' node data (/testMesh/nodeData/1/p) to file"));
    EXPECT_TRUE(writer.closeFile(true));
    // The document and the data file are both gone, the part written before the failure included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(XdmfWriterTest, SerializerEntryAndDumpCapability)
{
    EXPECT_TRUE(writer.canDump());
    EXPECT_FALSE(writer.prepareResultsFile("x", nullptr, &mesh, {}, 1, 0, -1, false));
    EXPECT_TRUE(logged("XDMF files are saved through the 'xdmf' file IO object, not the results serializer."));
    ASSERT_TRUE(prepare("d.xdmf", false));
    writer.closeFile(true);
    // The answer depends on the last preparation: d.xdmf was prepared with dump mode 0, and
    // closing the file does not bring the capability back.
    EXPECT_FALSE(writer.canDump());
    EXPECT_TRUE(writer.tempFile().isEmpty());
}

// The files the real-reader tests check (CTest fixture io_reader_files):
// written into $ORVA_IO_READER_DIR with a JSON file of what went in, or
// into the test's own directory when it runs alone.
QString readerDir(const QTemporaryDir& fallback)
{
    const QString dir = qEnvironmentVariable("ORVA_IO_READER_DIR");
    // A variable that is unset and one that is empty are treated alike.
    if (dir.isEmpty())
        return fallback.path();
    QDir().mkpath(dir);
    return dir;
}

// Returns nothing, so that ASSERT_TRUE can be used; a failure is recorded but does not stop the
// calling test.
void writeJson(const QString& name, const QJsonObject& object)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(object).toJson());
}

// With width 1 the result is a flat list, otherwise one row per node or cell: u with width 2 gives
// [0, 0.5], [1, 1.5] and so on. The size of v has to be a multiple of width, because a row is read
// without a check against the end.
QJsonArray toJson(const std::vector<double>& v, int width)
{
    QJsonArray rows;
    for (size_t i = 0; i < v.size(); i += size_t(width)) {
        if (width == 1) {
            rows << v[i];
            continue;
        }
        QJsonArray row;
        for (int k = 0; k < width; ++k)
            row << v[i + size_t(k)];
        rows << row;
    }
    return rows;
}

TEST_F(XdmfWriterTest, RealReaderFilesSingleSave)
{
    const QString out = readerDir(dir);
    addBar();
    addSources();
    // Calls the writer directly, because prepare() would put the file into the test's own
    // directory.
    ASSERT_TRUE(writer.prepareFile(QDir(out).filePath("mesh.xdmf"), sim.get(), save.get(), {}, false, false, false,
                                   0, "s"));
    ASSERT_TRUE(step(0, 0.0, true));
    ASSERT_TRUE(writer.closeFile(false));
    QJsonArray points;
    std::unique_ptr<OvValueAccessor> xy(mesh.coordAccessor());
    for (int n = 0; n < mesh.numNodes(); ++n)
        points << QJsonArray{xy->value(n)[0], xy->value(n)[1]};
    // Holds what went in, not what the file looks like: u has two numbers per node here, though
    // its dataset has three columns. The values of s follow the order of the cells in the mesh: -1
    // for the quad, -2 for the triangle and -3 for the bar.
    writeJson(QDir(out).filePath("mesh.json"),
              {{"points", points},
               {"cells", QJsonObject{{"quad", QJsonArray{QJsonArray{0, 1, 4, 3}}},
                                     {"triangle", QJsonArray{QJsonArray{1, 2, 4}}},
                                     {"line", QJsonArray{QJsonArray{3, 4}}}}},
               {"point_data", QJsonObject{{"p", toJson(p, 1)}, {"u", toJson(u, 2)}}},
               {"cell_data", QJsonObject{{"s", toJson(s, 1)}}},
               {"datasets", QJsonArray{"/testMesh/nodeData/p", "/testMesh/nodeData/u", "/testMesh/cellData/s",
                                       "/testMesh/geometry/nodeCoordinates"}}});
}

TEST_F(XdmfWriterTest, RealReaderFilesSeries)
{
    const QString out = readerDir(dir);
    nodes << nodeSource(&pInfo, &p, "p");
    ASSERT_TRUE(writer.prepareFile(QDir(out).filePath("steps.xdmf"), sim.get(), save.get(), {}, true, false, false,
                                   0, "s"));
    QJsonArray steps;
    for (int i = 1; i <= 3; ++i) {
        std::fill(p.begin(), p.end(), 100.0 * i);
        ASSERT_TRUE(step(i, 0.5 * i, i == 1));
        // The values are copied into the JSON within the loop, as the next step overwrites p.
        steps << QJsonObject{{"time", 0.5 * i}, {"p", toJson(p, 1)}};
    }
    ASSERT_TRUE(writer.closeFile(false));
    writeJson(QDir(out).filePath("steps.json"), {{"steps", steps}});
}

// Two series restored across a change of S's layout: one from a dump that
// kept the layouts (one document), one from a dump that did not (the steps
// up to the dump in their own document).
TEST_F(XdmfWriterTest, RealReaderFilesRestoredSeries)
{
    const QDir out(readerDir(dir));
    // The two series need different names, since each leaves its documents and data files in the
    // same directory.
    restoreAcrossALayoutChange(out.filePath("restored.xdmf"), true);
    restoreAcrossALayoutChange(out.filePath("legacy.xdmf"), false);
    // Repeats the formula of restoreAcrossALayoutChange: step 3, node 1, column 2 gives 300 + 4 +
    // 2 = 306. Columns 4 and 5 exist only in the Tensor6 and are zero.
    const auto steps = [](int from, int to, int columns) {
        QJsonArray list;
        for (int i = from; i <= to; ++i) {
            QJsonArray rows;
            for (int n = 0; n < 5; ++n) {
                QJsonArray row;
                for (int c = 0; c < columns; ++c)
                    row << (c < 4 ? 100.0 * i + 4 * n + c : 0.0);
                rows << row;
            }
            list << QJsonObject{{"time", double(i)}, {"S", rows}};
        }
        return list;
    };
    // With the layouts kept, all four steps are in one document as Tensor6. Without them the steps
    // split at the dump: 1 and 2 as Tensor6, 3 and 4 as a Vector of four columns.
    writeJson(out.filePath("restored.json"),
              {{"documents",
                QJsonArray{QJsonObject{{"file", "restored.xdmf"}, {"type", "Tensor6"}, {"steps", steps(1, 4, 6)}},
                           QJsonObject{{"file", "legacy_to_step_2.xdmf"}, {"type", "Tensor6"}, {"steps", steps(1, 2, 6)}},
                           QJsonObject{{"file", "legacy.xdmf"}, {"type", "Vector"}, {"steps", steps(3, 4, 4)}}}}});
}

}  // namespace

namespace {

class XdmfGaussTest : public OvLogTest
{
};

// One unit-square quad4 with a Gauss value g = 10 (ip + 1) on the 2 x 2
// Gauss rule, whose points sit at (1 +- 1/sqrt(3)) / 2 on each axis.
TEST_F(XdmfGaussTest, GaussGridCoordinatesValuesAndIds)
{
    QTemporaryDir dir;
    OvTestMesh mesh(2);
    // The nodes go round the square here, so the cell lists them in plain order.
    for (const auto& xy : {std::make_pair(0, 0), {1, 0}, {1, 1}, {0, 1}})
        mesh.addNode(xy.first, xy.second);
    mesh.addCell(OV_QUAD4, {0, 1, 2, 3});
    auto* info = new OvValueInfo("g", "gauss value", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    info->setAllocMode(OV_ALLOC_FULL);
    ASSERT_TRUE(mesh.addGaussAttributeSet(info));
    auto* ac = mesh.gaussAttributeAccessor("g", Unit(), ovTestMeshLogger());
    ASSERT_TRUE(ac);
    ASSERT_EQ(ac->numPoints(mesh.cell(0)), 4);
    for (int ip = 0; ip < 4; ++ip)
        ac->setScalarValue(mesh.cell(0), ip, 10.0 * (ip + 1));
    OvResultGaussDataSrc src(0, ac);
    src.setBasicData(-1, "g", 0, OV_INTERP_DEFAULT, QVariant());

    OvXdmfFileWriter writer(ovTestMeshLogger());
    OvMeshSaveData save(&mesh, &writer);
    ASSERT_TRUE(save.prepare("g.xdmf", ovTestMeshLogger()));
    // Selects the rule set whose points are saved. The index starts at 0 while the names in the
    // file count from 1, hence testMesh_rule1 and optionRuleSet 1 below.
    save.setRuleSets({0});
    std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());
    const QString name = dir.filePath("g.xdmf");
    // The flag after multiple is true in the two tests with Gauss values and false in those that
    // save node and cell values.
    ASSERT_TRUE(writer.prepareFile(name, nullptr, &save, {}, false, true, false, 0, "s"));
    ASSERT_TRUE(writer.beginStep(0, 0.0));
    ASSERT_TRUE(writer.saveGeometry(coord.get(), nullptr, nullptr));
    // The GaussIdColumn option adds the dataset gaussId next to the values of g.
    ASSERT_TRUE(writer.saveData({}, {}, {&src}, OvFileIO::GaussIdColumn, {}));
    ASSERT_TRUE(writer.closeFile(false));

    OvHdf5Probe h5(dir.filePath("g.h5"));
    EXPECT_EQ(h5.doubles("/testMesh_rule1/gaussData/g"), (std::vector<double>{10, 20, 30, 40}));
    // Pairs of cell and point number, both counted from 1: (1, 1), (1, 2), (1, 3), (1, 4).
    EXPECT_EQ(h5.ints("/testMesh_rule1/gaussData/gaussId"), (std::vector<int>{1, 1, 1, 2, 1, 3, 1, 4}));
    std::vector<double> xy = h5.doubles("/testMesh_rule1/geometry/nodeCoordinates");
    ASSERT_EQ(xy.size(), 8u);
    const double a = (1.0 - 1.0 / std::sqrt(3.0)) / 2.0, b = (1.0 + 1.0 / std::sqrt(3.0)) / 2.0;
    // Sorting makes the check independent of the order of the points. Each of the two positions,
    // about 0.211 and 0.789, occurs twice in x and twice in y, so four times in all.
    std::sort(xy.begin(), xy.end());
    const double expected[] = {a, a, a, a, b, b, b, b};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(xy[size_t(i)], expected[i], 1e-12);
    EXPECT_EQ(h5.numberAttribute("/testMesh_rule1/gaussData/g", "optionRuleSet"), 1.0);
    EXPECT_EQ(h5.numberAttribute("/testMesh_rule1/gaussData/g", "savedNumGaussPoints"), 4.0);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The grid of a rule set is a cloud of points: four elements of one node each in place of the
    // single quad, with the values then attached to its nodes.
    EXPECT_TRUE(text.contains("    <Grid Name=\"testMesh_rule1\">\n"
                              "      <Geometry GeometryType=\"XY\" Unit=\"\">\n"
                              "        <DataItem Dimensions=\"4 2\" NumberType=\"Float\" Precision=\"8\" "
                              "Format=\"HDF\">g.h5:/testMesh_rule1/geometry/nodeCoordinates</DataItem>\n"
                              "      </Geometry>\n"
                              "      <Topology TopologyType=\"Polyvertex\" NumberOfElements=\"4\" "
                              "NodesPerElement=\"1\">\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("<Attribute Name=\"gaussId\" Unit=\"\" AttributeType=\"Matrix\" Center=\"Node\">"));
}

// A strain named with an engineering shear (xx yy zz gxy) at the points
// of a quad4, an int2dl4 and a bar2: the quad's shear goes out halved, the
// interface's and the line's, which hold a joint's or a crack's local jump
// (a slip), as they are.
TEST_F(XdmfGaussTest, JumpsAtInterfaceAndLinePointsAreNotHalved)
{
    QTemporaryDir dir;
    OvTestMesh mesh(2);
    for (const auto& xy : {std::make_pair(0, 0), {1, 0}, {1, 1}, {0, 1}})
        mesh.addNode(xy.first, xy.second);
    mesh.addCell(OV_QUAD4, {0, 1, 2, 3});
    // The interface has both its sides on the edge from node 0 to node 1, so its thickness is
    // zero.
    mesh.addCell(OV_INT2DL4, {0, 1, 1, 0});
    mesh.addCell(OV_BAR2, {1, 2});
    auto* info = new OvValueInfo("Em", "strain", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_VECTOR, 4, 1);
    info->setAllocMode(OV_ALLOC_FULL);
    info->setComponents({"xx", "yy", "zz", "gxy"});
    ASSERT_TRUE(mesh.addGaussAttributeSet(info));
    auto* ac = mesh.gaussAttributeAccessor("Em", Unit(), ovTestMeshLogger());
    ASSERT_TRUE(ac);
    std::vector<double> expected;
    for (int c = 0; c < 3; ++c)
        for (int ip = 0; ip < ac->numPoints(mesh.cell(c)); ++ip) {
            // The shear depends on the cell: 4 in the quad, 8 in the interface and 12 in the bar.
            // Only the 4 is expected halved, as 2; the other two stay, so a halving in the wrong
            // cell shows at once.
            const double v[4] = {1.0, 2.0, 0.0, 4.0 * (c + 1)};
            ac->setValue(mesh.cell(c), ip, v);
            // Tensor6: xx yy zz xy yz xz.
            expected.insert(expected.end(), {1.0, 2.0, 0.0, c == 0 ? 2.0 : 4.0 * (c + 1), 0.0, 0.0});
        }
    // Four points in the quad and two in each of the others make 8 rows of 6 numbers. Without this
    // check a cell with fewer points would quietly shorten the expected values.
    ASSERT_EQ(expected.size(), 6u * (4 + 2 + 2)) << "points per cell";
    OvResultGaussDataSrc src(0, ac);
    src.setBasicData(-1, "Em", 0, OV_INTERP_DEFAULT, QVariant());

    OvXdmfFileWriter writer(ovTestMeshLogger());
    OvMeshSaveData save(&mesh, &writer);
    ASSERT_TRUE(save.prepare("e.xdmf", ovTestMeshLogger()));
    save.setRuleSets({0});
    std::unique_ptr<OvValueAccessor> coord(mesh.coordAccessor());
    ASSERT_TRUE(writer.prepareFile(dir.filePath("e.xdmf"), nullptr, &save, {}, false, true, false, 0, "s"));
    ASSERT_TRUE(writer.beginStep(0, 0.0));
    ASSERT_TRUE(writer.saveGeometry(coord.get(), nullptr, nullptr));
    ASSERT_TRUE(writer.saveData({}, {}, {&src}, 0, {}));
    ASSERT_TRUE(writer.closeFile(false));
    // Copied and halved small integers: exact.
    EXPECT_EQ(OvHdf5Probe(dir.filePath("e.h5")).doubles("/testMesh_rule1/gaussData/Em"), expected);
}

}  // namespace
