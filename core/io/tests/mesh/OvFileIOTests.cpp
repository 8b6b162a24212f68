// The file IO object over the XDMF writer: options, one-call and series
// saves, history states and the cleanup after failures.

#include "io/OvFileIO.h"
#include "mesh/OvBoundaryCondition.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "OvHdf5Probe.h"
#include "OvLogTestFixture.h"
#include "OvTestMesh.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// quad4 + tri3 over 5 nodes; p is a scalar with three history states
// (current 3, then 2, then 1 at times 30, 20, 10), u a 2-vector with the
// same states, u(node n) = p (n, 10 n).
class FileIOTest : public OvLogTest
{
protected:
    // The base and the members are ready when the body runs, so the body can use sim, logger and
    // the Lua state at once.
    FileIOTest() : sim(nullptr, nullptr, constants, options)
    {
        mesh = new OvTestMesh(2);
        const double xy[5][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
        for (const auto& n : xy)
            mesh->addNode(n[0], n[1]);
        // The quad runs counter-clockwise over the unit square, and the triangle shares its edge
        // 1-4. Node 2 belongs to the triangle alone.
        mesh->addCell(OV_QUAD4, {0, 1, 4, 3});
        mesh->addCell(OV_TRI3, {1, 2, 4});
        auto* p = new OvValueInfo("p", "pressure", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        p->setAllocMode(OV_ALLOC_FULL);
        p->setHistory(3);
        EXPECT_TRUE(mesh->addNodeValueSet(p, -1, -1));
        auto* u = new OvValueInfo("u", "displacement", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 2, 1);
        u->setAllocMode(OV_ALLOC_FULL);
        u->setHistory(3);
        EXPECT_TRUE(mesh->addNodeValueSet(u, -1, -1));
        setAll("p", 1.0);
        setU(1.0);
        // Each pass copies the current values into the history and then overwrites the current
        // ones. Starting from 1, the passes for 2 and 3 leave 3 in state 0, 2 in state 1 and 1 in
        // state 2.
        for (double v : {2.0, 3.0}) {
            // the test mesh has no simulation data for the mesh's own state save
            for (OvValueSet* set : mesh->nodeValueSets())
                EXPECT_TRUE(set->saveState(OvValueSet::Copy, logger));
            setAll("p", v);
            setU(v);
        }
        // State 0 is the newest and gets the latest time: 30, 20 and 10 for s = 0, 1 and 2. Only p
        // is given times here.
        for (int s = 0; s < 3; ++s)
            mesh->setNodeValueStateTime("p", s, 30.0 - 10.0 * s);
        EXPECT_TRUE(sim.modelData()->addMesh(mesh));
        io.reset(OvFileIO::createInstance("xdmf", true, logger));
    }
    // u(node n) = f (n, 10 n)
    void setU(double f)
    {
        // The accessor writes to the current state only; older states change through saveState.
        std::unique_ptr<OvValueAccessor> a(mesh->nodeValueAccessor("u", Unit(), logger));
        for (int n = 0; n < mesh->numNodes(); ++n) {
            const double v[] = {f * n, f * 10.0 * n};
            a->setValue(n, v);
        }
    }
    void setAll(const char* id, double v)
    {
        std::unique_ptr<OvValueAccessor> a(mesh->nodeValueAccessor(id, Unit(), logger));
        for (int n = 0; n < mesh->numNodes(); ++n)
            a->setScalarValue(n, v);
    }
    // Runs the text as a Lua assignment to the global t and reads it back, so sources are given in
    // the same table form as in a script. Each call replaces t.
    LuaTable table(const QString& text)
    {
        QString error;
        EXPECT_TRUE(lua.runScriptStr("t = " + text, QString(), error)) << error.toStdString();
        return lua.getGlobal("t").value<LuaTable>();
    }
    // Sets the node sources for the next save. With split, each component of a vector becomes a
    // dataset of its own, such as u_1 and u_2.
    bool setNodes(const QString& text, bool split = false)
    {
        LuaTable t = table(text);
        return io->setNodeData(&t, mesh, split);
    }
    QString path(const char* name) const { return dir.filePath(name); }

    // Declared ahead of sim because members are built in this order and sim's constructor receives
    // both maps.
    QVariantMap constants, options;
    OvSimulationData sim;
    // Handed to the model data of sim in the constructor; the fixture itself does not delete it.
    OvTestMesh* mesh;
    OvLogCategory logger{"test.io"};
    AutoLuaEnv lua;
    QTemporaryDir dir;
    // Declared last and so destroyed first, while the logger, the Lua state and the directory
    // still exist.
    std::unique_ptr<OvFileIO> io;
};

TEST_F(FileIOTest, FactoryTypes)
{
    std::unique_ptr<OvFileIO> reading(OvFileIO::createInstance("xdmf", false, logger));
    ASSERT_TRUE(reading);
    // The object made for reading exists but has no writer, so the save fails with a message
    // instead of using a null writer.
    EXPECT_FALSE(reading->saveData(path("x.xdmf"), &sim, mesh, nullptr, {}));
    EXPECT_TRUE(logged("No file writer for this IO object."));
    // Type names must match exactly: neither the upper-case form nor the file extension is
    // accepted.
    for (const char* type : {"XDMF", "h5", ""})
        EXPECT_EQ(OvFileIO::createInstance(type, true, logger), nullptr) << type;
}

// The Medit and neutral writers take no step-by-step saves; a save through
// the IO object must say so rather than fail silently.
TEST_F(FileIOTest, SerializerOnlyFormatsSayWhyTheyDoNotSave)
{
    // The message names the format by its display name, which differs from the type string given
    // to the factory.
    const struct {
        const char* type;
        const char* file;
        const char* format;
    } cases[] = {{"medit", "m.mesh", "Medit"}, {"nf", "m.pos", "Neutral file"}};
    for (const auto& c : cases) {
        // Messages of the case before would otherwise satisfy the check of this one.
        lines.clear();
        std::unique_ptr<OvFileIO> writer(OvFileIO::createInstance(c.type, true, logger));
        ASSERT_TRUE(writer) << c.type;
        EXPECT_FALSE(writer->saveData(path(c.file), &sim, mesh, nullptr, {}));
        EXPECT_TRUE(logged(QString("File type '%1' is written by the results serializer only; file '%2' was not "
                                   "written.")
                               .arg(c.format, QDir::toNativeSeparators(path(c.file)))))
            << lines.join('|').toStdString();
        // The refusal must come without leaving an empty file behind.
        EXPECT_FALSE(QFile::exists(path(c.file)));
    }
}

TEST_F(FileIOTest, OptionWarningsAndErrors)
{
    // Each row is one save with its options. series picks the prepare and close calls instead of
    // the single saveData, since some messages depend on which of the two is used. A null message
    // means that nothing at all may be logged. ok is true in each row: a bad option here is
    // reported and dropped, and the save goes on.
    struct Case {
        QVariantMap options;
        bool series;
        bool ok;
        const char* message;
    } cases[] = {
        {{{"forDumping", true}, {"forRestore", true}}, true, true,
         "The 'forDumping' and the 'forRestore' options can not be specified together. Both options will be disabled."},
        {{{"forDumping", true}}, false, true,
         "The 'forDumping' and the 'forRestore' options should be used with multiple result files only. Option will "
         "be disabled."},
        {{{"coordAttribute", "disp[2]"}}, false, true,
         "Error retrieving a coordinate accessor using the 'coordAttribute' file saving option for mesh 'testMesh'.\n"
         "The default mesh coordinate data and unit will be used instead."},
        {{{"coordAttribute", "u"}, {"ghostMode", "Geometry"}}, false, true, nullptr},
        {{{"state", -2}}, false, true, "Invalid state number will be ignored while saving data."},
        {{{"state", 1}, {"allStates", true}}, false, true,
         "The 'state' file saving option is incompatible with 'allStates' and will be ignored."},
        {{{"allStates", true}}, true, true,
         "The 'allStates' file saving option is incompatible with multiple save calls and will be ignored."},
        {{{"ghostMode", "ghosts"}}, false, true, "Invalid ghostMode file saving option. The option will be ignored."},
        {{{"onInvalidCells", "abort"}}, false, true, nullptr},
        {{{"discontinuitySet", QStringList{"none"}}}, false, true,
         "Unknown discontinuity set 'none' requested while saving file. Option will be ignored."},
    };
    int i = 0;
    for (const Case& c : cases) {
        lines.clear();
        // Each case gets its own file, o0.xdmf, o1.xdmf and so on, so no save meets the result of
        // another.
        const QString name = path(qPrintable(QString("o%1.xdmf").arg(i++)));
        // A series without any step is enough here, because the options are checked while
        // preparing. closeFile is skipped when the preparation fails.
        const bool ok = c.series ? io->prepareForSaving(name, &sim, mesh, nullptr, c.options) && io->closeFile()
                                 : io->saveData(name, &sim, mesh, nullptr, c.options);
        EXPECT_EQ(ok, c.ok) << name.toStdString();
        if (c.message)
            EXPECT_TRUE(logged(c.message)) << c.message;
        else
            EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
    }
}

TEST_F(FileIOTest, AllStatesWritesEachHistoryState)
{
    ASSERT_EQ(mesh->numNodeValueStates("p"), 3);
    ASSERT_TRUE(setNodes("{'p', 'u'}"));
    ASSERT_TRUE(io->saveData(path("states.xdmf"), &sim, mesh, nullptr, {{"allStates", true}}));
    OvHdf5Probe h5(path("states.h5"));
    // Steps count from 1 with the newest state first, so they run back in time: step 1 holds 3 at
    // time 30, step 2 holds 2 at time 20 and step 3 holds 1 at time 10.
    for (int set = 1; set <= 3; ++set) {
        const QByteArray ds = QString("/testMesh/nodeData/%1/p").arg(set).toLatin1();
        const double expected = 4.0 - set;  // state set - 1
        EXPECT_EQ(h5.doubles(ds.constData()), std::vector<double>(5, expected)) << ds.constData();
        EXPECT_EQ(h5.numberAttribute(QString("/testMesh/nodeData/%1").arg(set).toLatin1().constData(), "simTime"),
                  40.0 - 10.0 * set);
    }
}

TEST_F(FileIOTest, SplitVectorReadsAnOlderState)
{
    // u_1 and u_2 share one accessor until the state switch gives each its own.
    ASSERT_TRUE(setNodes("{'u', 'p'}", true));
    ASSERT_TRUE(io->saveData(path("split.xdmf"), &sim, mesh, nullptr, {{"state", 1}}));
    OvHdf5Probe h5(path("split.h5"));
    // State 1 was written with f = 2, so at node n the first component is 2 n and the second 20 n;
    // node 4 gives 8 and 80. A single-state save puts the datasets directly under nodeData,
    // without a step number in the path.
    EXPECT_EQ(h5.doubles("/testMesh/nodeData/u_1"), (std::vector<double>{0, 2, 4, 6, 8}));
    EXPECT_EQ(h5.doubles("/testMesh/nodeData/u_2"), (std::vector<double>{0, 20, 40, 60, 80}));
    // A scalar has nothing to split and keeps its plain name.
    EXPECT_EQ(h5.doubles("/testMesh/nodeData/p"), std::vector<double>(5, 2.0));
}

TEST_F(FileIOTest, SeriesWritesGeometryOnceAndCleansUpAfterFailure)
{
    ASSERT_TRUE(setNodes("{'p'}"));
    // The sources are set once, before the series, and serve all three steps.
    ASSERT_TRUE(io->prepareForSaving(path("run.xdmf"), &sim, mesh, nullptr, {{"saveNodeId", true}}));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(io->saveCurrentResult(i, false, false));
    ASSERT_TRUE(io->closeFile());
    OvHdf5Probe h5(path("run.h5"));
    // The mesh does not change between the steps, so the geometry of step 1 serves for steps 2 and
    // 3 as well.
    EXPECT_TRUE(h5.exists("/testMesh/geometry/1"));
    EXPECT_FALSE(h5.exists("/testMesh/geometry/2"));
    // Saved node ids count from 1, while node indices in the mesh count from 0.
    EXPECT_EQ(h5.ints("/testMesh/nodeData/3/nodeId"), (std::vector<int>{1, 2, 3, 4, 5}));

    // the lists are empty after a save: nothing but the geometry is written
    ASSERT_TRUE(io->saveData(path("again.xdmf"), &sim, mesh, nullptr, {}));
    EXPECT_FALSE(OvHdf5Probe(path("again.h5")).exists("/testMesh/nodeData"));

    // Naming p twice is accepted when the list is set; the clash shows only while the data are
    // written, when both files already exist.
    ASSERT_TRUE(setNodes("{'p', 'p'}"));  // the second dataset of the same name fails
    EXPECT_FALSE(io->saveData(path("fail.xdmf"), &sim, mesh, nullptr, {}));
    // A failed save removes the document as well as the data file, so no half-written pair is
    // left.
    EXPECT_FALSE(QFile::exists(path("fail.xdmf")));
    EXPECT_FALSE(QFile::exists(path("fail.h5")));
}

TEST_F(FileIOTest, SourceListErrors)
{
    // An unknown name is logged, yet the call still succeeds. Only text that can not be parsed,
    // like the open bracket below, makes it return false.
    EXPECT_TRUE(setNodes("{'nothing'}"));
    EXPECT_TRUE(logged("Error creating a node accessor for 'nothing' while preparing IO operation."));
    EXPECT_FALSE(setNodes("{'p', 'p[x'}"));
    EXPECT_TRUE(logged("Error parsing node data for IO operation"));
    LuaTable t = table("{'p'}");
    // With a null mesh there is no type to report, so the message shows an empty pair of quotes.
    OvTestMesh* none = nullptr;
    EXPECT_FALSE(io->setCellData(&t, none, false));
    EXPECT_TRUE(logged("Incompatible mesh '' type for IO operation. Saving cell data requires a cell mesh."));
}

// Sources index the nodes of the mesh they were made for: saving them with a
// smaller mesh would read past its values.
TEST_F(FileIOTest, SourcesOfAnotherMeshAreRefused)
{
    // One node against the five that p has values for.
    OvTestMesh other(2);
    other.addNode(0, 0);
    ASSERT_TRUE(setNodes("{'p'}"));
    LuaTable t = table("{'p'}");
    // The node list already ties the IO object to the first mesh, so a cell list for another mesh
    // is refused. Both meshes are called 'testMesh', so a comparison by name would not tell them
    // apart.
    EXPECT_FALSE(io->setCellData(&t, &other, false));
    EXPECT_TRUE(logged("The data to save were defined on mesh 'testMesh', not on mesh 'testMesh'."));
    // The same check guards the save itself, and it comes before a document is left on disk.
    EXPECT_FALSE(io->saveData(path("other.xdmf"), &sim, &other, nullptr, {}));
    EXPECT_FALSE(QFile::exists(path("other.xdmf")));
    // the failed save dropped the lists: the next ones may name any mesh
    ASSERT_TRUE(io->setNodeData(nullptr, &other, false));
    // The null table named no source, so it did not tie the object to the other mesh and this save
    // is accepted.
    EXPECT_TRUE(io->saveData(path("own.xdmf"), &sim, mesh, nullptr, {}));
}

}  // namespace

namespace {

// Node conditions tagged 1 (bit 0) on node 2, 3 (bit 2) on nodes 2 and 4,
// and 61 (bit 60, beyond a double's exact range) on node 0.
TEST_F(FileIOTest, BcTagColumnOrsTheMasks)
{
    // Makes a node condition with one tagged property. Tag t stands for bit t - 1, so tag 3 has
    // the mask 4. A failing ASSERT in here leaves only the lambda, not the test.
    auto addBc = [&](const char* id, int tag, const QVector<int>& nodes) {
        auto* bc = new OvBoundaryCondition(id, "", "fix", mesh, OvBoundaryConditionBase::BC_NODE);
        for (int n : nodes)
            bc->addNodeLine(n);
        auto* info = new OvValueInfo("v", "v", Unit(), OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1);
        auto* tags = new OvBcTagInfo(1);
        tags->tags[0] = tag;
        info->setTagInfo(tags);
        ASSERT_TRUE(bc->addProperty(info, nullptr, logger));
        // Called once the property is in place, because the tags come from the property's tag
        // info.
        bc->setupTags();
        ASSERT_TRUE(sim.modelData()->addBoundaryCondition(bc));
    };
    addBc("a", 1, {2});
    addBc("b", 3, {2, 4});
    addBc("c", 61, {0});
    ASSERT_TRUE(io->saveData(path("tags.xdmf"), &sim, mesh, nullptr, {{"saveNodeBcTags", true}}));
    // Node 2 carries both a and b, so its value is 1 | 4 = 5; node 4 has b alone and gets 4. Node
    // 0 stays 0 because bit 60 is dropped: a double holds whole numbers exactly only up to 2^53.
    EXPECT_EQ(OvHdf5Probe(path("tags.h5")).doubles("/testMesh/nodeData/bcTag"), (std::vector<double>{0, 0, 5, 0, 4}));
    EXPECT_TRUE(logged("b.c. tag bits above 52 of 'c' can not be saved and are dropped."));

    lines.clear();
    // A list of ids in place of true limits the column to those conditions. Without a, node 2
    // falls from 5 to 4, and the unknown id is only reported.
    ASSERT_TRUE(io->saveData(path("b.xdmf"), &sim, mesh, nullptr, {{"saveNodeBcTags", QStringList{"b", "none"}}}));
    EXPECT_EQ(OvHdf5Probe(path("b.h5")).doubles("/testMesh/nodeData/bcTag"), (std::vector<double>{0, 0, 4, 0, 4}));
    EXPECT_TRUE(logged("Unknown boundary condition 'none' requested while saving file. Option will be ignored."));
}

}  // namespace

namespace {

// Adds integration point data to the mesh that the base fixture has already built and registered.
class FileIOGaussTest : public FileIOTest
{
protected:
    // g = 7 at every integration point of both cells.
    FileIOGaussTest()
    {
        auto* info = new OvValueInfo("g", "gauss value", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        info->setAllocMode(OV_ALLOC_FULL);
        EXPECT_TRUE(mesh->addGaussAttributeSet(info));
        std::unique_ptr<OvGaussAccessor> g(mesh->gaussAttributeAccessor("g", Unit(), logger));
        // The number of points is asked for each cell, since a quad and a triangle need not have
        // the same number.
        for (int c = 0; c < mesh->numCells(); ++c)
            for (int ip = 0; ip < g->numPoints(mesh->cell(c)); ++ip)
                g->setScalarValue(mesh->cell(c), ip, 7.0);
    }
    // Has to be called again before each save, because a save empties the source lists.
    void addGauss()
    {
        LuaTable t = table("{'g'}");
        ASSERT_TRUE(io->setGaussData(&t, mesh, false));
    }
};

TEST_F(FileIOGaussTest, ElementInterpolationReproducesAConstant)
{
    addGauss();
    // Writes the values at the integration points and, next to them, values interpolated to the
    // nodes.
    ASSERT_TRUE(io->saveData(path("both.xdmf"), &sim, mesh, nullptr, {{"gaussMode", "both"}}));
    OvHdf5Probe h5(path("both.h5"));
    const std::vector<double> both = h5.doubles("/testMesh/nodeData/gauss_g");
    ASSERT_EQ(both.size(), 5u);
    // Interpolating a constant must give it back at each node, whichever cells meet there. The
    // tolerance only allows for rounding.
    for (double v : both)
        EXPECT_NEAR(v, 7.0, 1e-12);
    // The point values go to a grid of their own, so the node values carry the prefix gauss_ to
    // tell them apart.
    EXPECT_TRUE(h5.exists("/testMesh_rule1/gaussData/g"));
    EXPECT_EQ(h5.stringAttribute("/testMesh/nodeData/gauss_g", "dataDescription"),
              "Node interpolated value for the g Gauss attribute. Method = element, default, mean");

    addGauss();
    ASSERT_TRUE(io->saveData(path("node.xdmf"), &sim, mesh, nullptr, {{"gaussMode", "node"}}));
    OvHdf5Probe only(path("node.h5"));
    // With node values alone the attribute keeps its plain name g, and the separate grid for the
    // points is not written.
    const std::vector<double> node = only.doubles("/testMesh/nodeData/g");
    ASSERT_EQ(node.size(), 5u);
    for (double v : node)
        EXPECT_NEAR(v, 7.0, 1e-12);
    EXPECT_FALSE(only.exists("/testMesh_rule1"));
}

TEST_F(FileIOGaussTest, InterpolationOptionChecks)
{
    // The first two rows lack a usable search size: one has no searchDomain, the other has text
    // that is not a number. The third asks for a mode that needs topological queries, which the
    // test mesh does not support. These fail the save, while the unknown gaussMode in the last row
    // is only reported.
    struct Case {
        QVariantMap options;
        bool ok;
        const char* message;
    } cases[] = {
        {{{"gaussMode", "node"}, {"gaussInterp", QVariantMap{{"mode", "cloud"}, {"searchMode", "closest"}}}}, false,
         "The 'spline'or 'cloud' gaussInterp.mode file saving option was specified but the search domain does not "
         "have a valid radius / number of points."},
        {{{"gaussMode", "node"},
          {"gaussInterp", QVariantMap{{"mode", "cloud"}, {"searchMode", "closest"}, {"searchDomain", "many"}}}},
         false,
         "The 'spline'or 'cloud' gaussInterp.mode file saving option was specified but the search domain does not "
         "have a valid radius / number of points."},
        {{{"gaussMode", "node"}, {"gaussInterp", QVariantMap{{"mode", "node"}}}}, false,
         "The 'node' gaussInterp.mode file saving option was specified but the saved mesh does NOT support "
         "topological queries."},
        {{{"gaussMode", "nodes"}}, true, "Invalid gaussMode file saving option. The option will be ignored."},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The source is set again for each case, and the log is cleared afterwards so that only
        // messages of the save are checked.
        addGauss();
        lines.clear();
        const QString name = path(qPrintable(QString("g%1.xdmf").arg(i++)));
        EXPECT_EQ(io->saveData(name, &sim, mesh, nullptr, c.options), c.ok) << c.message;
        EXPECT_TRUE(logged(c.message)) << c.message;
    }
}

}  // namespace

namespace {

TEST_F(FileIOTest, AllStatesNeedsOneStateCount)
{
    auto* r = new OvValueInfo("r", "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    r->setAllocMode(OV_ALLOC_FULL);
    // One state fewer than p, which has three.
    r->setHistory(2);
    ASSERT_TRUE(mesh->addNodeValueSet(r, -1, -1));
    ASSERT_EQ(mesh->numNodeValueStates("r"), 2);
    ASSERT_TRUE(setNodes("{'p', 'r'}"));
    // One save writes the same number of steps for all its sources. At the third step p would
    // still have a state and r would not, so the save is refused as a whole.
    EXPECT_FALSE(io->saveData(path("mixed.xdmf"), &sim, mesh, nullptr, {{"allStates", true}}));
    EXPECT_TRUE(logged("The 'allStates' file saving option was specified but the requested data has different "
                       "number of states."));
    EXPECT_FALSE(QFile::exists(path("mixed.xdmf")));
}

}  // namespace
