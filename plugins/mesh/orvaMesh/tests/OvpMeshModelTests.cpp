// The plugin as a model file meets it: meshes defined in Lua go through the
// driver's model loader, the plugin's check script and the mesh loader, and
// are then read through the core mesh interfaces and the Lua wrappers. The
// plugin is loaded from the build's plugin folder, as orva loads it.

#include "OvSimulation.h"

#include "dump/OvStateDump.h"
#include "log/OvLog.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellBoundary.h"
#include "mesh/OvCellMeshTopology.h"
#include "mesh/OvElementMesh.h"
#include "mesh/OvNodeSet.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "plugin/OvPluginObject.h"
#include "plugin/OvPluginObjectFactory.h"

#include <QCoreApplication>
#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {

// QCoreApplication keeps references to argc and argv, so they need static storage that lasts as
// long as the application object.
int argc = 1;
char arg0[] = "orvaMesh_model_tests";
char* argv[] = {arg0, nullptr};

// Qt allows one application object per process. It is made on the first call, shared by later
// calls and not deleted, so it outlives the models of all tests.
QCoreApplication& app()
{
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// One simulation loaded from a model text, its log kept as text.
class Model
{
public:
    // Logging is directed to _lines before load() runs, so messages from the library start and the
    // model check are kept too.
    Model() { OvSetStringListLogging(true, &_lines); }
    // The simulation is cleared while the log still works, so that messages from its teardown have
    // a place to go. Logging is then switched off before _lines is destroyed.
    ~Model()
    {
        _sim.clear();
        OvSetStringListLogging(false, nullptr);
    }

    // Paths lie in the model's temporary directory, which is removed with the model. A dump file
    // written there can be read just as long as that Model object lives.
    QString path(const QString& name) const { return _dir.filePath(name); }
    // Writes a configuration and a model file, then starts the library and the simulation from
    // them; false means that one of the two starts failed. The script becomes the body of
    // ProcessScript, so a test that passes one also has to call run().
    bool load(const QByteArray& text, const QByteArray& script = "")
    {
        app();
        // The directory macros are string literals that the compiler joins with the text around
        // them. Lua print output is redirected to the logger.
        write("config.lua", "logToConsole = false\npluginDir = '" ORVA_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR
                            "'\nredirectPrintToLogger = true\n");
        if (!_sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(),
                              OvSimulation::NoServer, 0, QString(), false))
            return false;
        // The state variable T is part of each model, and the case of a node attribute with the id
        // T depends on it. The text is placed at the top level of the file, so Lua locals in it
        // are visible to the Mesh calls that follow.
        write("model.lua", "Simulation{ name = 'test', options = { maxThreads = 0 } }\n"
                           "StateVar{ id = 'T', unit = 'degC' }\n" +
                               text + "\nfunction ProcessScript()\n" + script + "\nend\n");
        return _sim.initSimulation(path("model.lua"), {}, -1, nullptr);
    }
    bool run() { return _sim.run() == OvSimulationCompleted; }
    OvMesh* mesh(const QString& id = "m") const { return _sim.data()->modelData()->meshes().value(id); }
    // The cast gives null for a mesh without cells, which tests use to tell node meshes from cell
    // meshes.
    OvCellMesh* cellMesh(const QString& id = "m") const { return dynamic_cast<OvCellMesh*>(mesh(id)); }
    OvSimulationData* data() const { return _sim.data(); }
    // Looks for the part within single log entries. A message that contains a line break is
    // therefore found just when it was logged as one entry.
    bool logged(const QString& part) const
    {
        for (const QString& line : _lines)
            if (line.contains(part))
                return true;
        return false;
    }
    std::string log() const { return _lines.join("\n").toStdString(); }

private:
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this function and
    // not the test. The file is closed at the end of the scope, so the text is on disk before the
    // library reads it.
    void write(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The order of the members matters: the application is there before _sim is built, and on
    // destruction _sim goes first, while the log lines and the directory still exist.
    QCoreApplication& _app = app();  // before the simulation
    QTemporaryDir _dir;
    QStringList _lines;
    OvSimulation _sim;
};

// The keys are Lua table fields without outer braces, so a caller can extend them with ", name =
// value". The id is fixed to 'm', the default id of mesh() and cellMesh().
QByteArray meshDef(const QByteArray& typeName, const QByteArray& keys)
{
    return "Mesh{ id = 'm', typeName = 'OrvaMesh." + typeName + "', " + keys + " }\n";
}

// Two quad4 cells sharing the edge 2-5 over a 3 x 2 grid of nodes.
const QByteArray twoQuads = "coordinateDim = 2, coordinateUnit = 'm',"
                            "nodeData = {{0,0},{1,0},{2,0},{0,1},{1,1},{2,1}},"
                            "cellData = {{ cellType = 'quad4', cellGroup = 'g', cellList = {{1,2,5,4},{2,3,6,5}} }}";

// A unit cube with nodes 1 to 4 at z = 0 and 5 to 8 above them. The cell entry has no cellGroup;
// for such entries the loader's messages name the group by its position, '1'.
const QByteArray oneHex = "coordinateDim = 3, nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},"
                          "{0,1,1}}, cellData = {{ cellType = 'hex8', cellList = {{1,2,3,4,5,6,7,8}} }}";

// The caller owns the accessor, and the values are copied out before it is deleted. Node indices
// count from 0 here, while the Lua definitions count from 1, so node 5 of twoQuads is the sixth
// row, {2, 1}.
std::vector<double> coords(const OvMesh* mesh, int node, const Unit& unit = Unit())
{
    std::unique_ptr<OvValueAccessor> accessor(mesh->nodeCoordAccessor(unit, mesh->logger()));
    const double* v = accessor->valueAt(node, nullptr);
    return std::vector<double>(v, v + mesh->nodeCoordInfo()->size());
}

// The same keys are loaded as each of the six types; the two node types accept the cell data but
// offer no cells. The script checks the mesh with Lua's numbering and the C++ part repeats it from
// 0: m:cell(2):nodeIndex(3) == 6 is the same entry as cell(1)->nodeIndex(2) == 5.
TEST(MeshModel, EveryTypeLoadsFromTablesAndScriptsReachIt)
{
    for (const char* type : {"nodes", "cell", "elem", "nodesd", "celld", "elemd"}) {
        SCOPED_TRACE(type);
        Model model;
        ASSERT_TRUE(model.load(meshDef(type, twoQuads + ", nodeSetData = {{ id = 'left', nodeList = {1, 4} }}"),
                               "local m = modelData:mesh('m')\n"
                               "assert(m:numNodes() == 6 and m:nodeSets().left ~= nil)\n"
                               "if m.numCells then\n"
                               "  assert(m:numCells() == 2 and m:cellGroupIds()[1] == 'g')\n"
                               "  local c = m:cell(2)\n"
                               "  assert(c:numNodes() == 4 and c:nodeIndex(1) == 2 and c:nodeIndex(3) == 6)\n"
                               "end\n"))
            << model.log();
        EXPECT_TRUE(model.run()) << model.log();
        OvMesh* mesh = model.mesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->pluginName(), "OrvaMesh");
        EXPECT_STREQ(mesh->pluginType(), type);
        EXPECT_EQ(mesh->numNodes(), 6);
        EXPECT_EQ(coords(mesh, 5), std::vector<double>({2, 1}));
        // The prefix test covers the types with a trailing d as well, so four of the six names
        // count as cell meshes.
        const bool hasCells = QByteArray(type).startsWith("cell") || QByteArray(type).startsWith("elem");
        ASSERT_EQ(model.cellMesh() != nullptr, hasCells);
        EXPECT_EQ(mesh->hasCapability("addCells"), hasCells);
        EXPECT_EQ(mesh->hasCapability("topology"), hasCells);
        if (hasCells) {
            EXPECT_EQ(model.cellMesh()->numCells(), 2);
            EXPECT_EQ(model.cellMesh()->cell(1)->nodeIndex(2), 5);
            EXPECT_EQ(model.cellMesh()->numCellTypes()[OV_QUAD4], 2);
        }
    }
}

// The definition is a QByteArray because it owns the text put together by meshDef(); the two
// pointers refer to string literals. The message may be a part of the logged line.
struct RefusedCase {
    const char* name;
    QByteArray definition;
    const char* message;
};

TEST(MeshModel, TheCheckScriptRefusesBadDefinitions)
{
    const QByteArray cell = "OrvaMesh.cell";
    // Edge and face boundary groups share one set of ids, so using 'b' in both is refused at the
    // second. Their empty cell lists are not the reason: a boundary group may be empty, as a later
    // test shows, but a cellData entry may not.
    const RefusedCase cases[] = {
        {"dimension as text", meshDef("nodes", "coordinateDim = '2'"),
         "Invalid mesh field type (coordinateDim). Expected number got string"},
        {"dimension 0", meshDef("nodes", "coordinateDim = 0"), "Invalid mesh dimension (should be between 1 and 3)"},
        {"dimension 4", meshDef("nodes", "coordinateDim = 4"), "Invalid mesh dimension (should be between 1 and 3)"},
        {"rule cg2", meshDef("elem", oneHex + ", elementRules = {{ hex8 = 'cg2' }}"),
         "Invalid element rule value for element hex8 in rule set 1 in mesh m"},
        {"rule 0", meshDef("elem", oneHex + ", elementRules = {{ hex8 = 0 }}"),
         "Invalid element rule value for element hex8 in rule set 1 in mesh m"},
        {"Gauss id of a cell attribute",
         meshDef("elem", oneHex + ", cellAttributes = {{ id = 'a' }}, gaussAttributes = {{ id = 'a' }}"),
         "Mesh m Gauss attribute ids should be different from cell attribute ids (a)"},
        {"node attribute id of a state variable", meshDef("nodes", "coordinateDim = 1, nodeAttributes = {{ id = 'T' }}"),
         "Mesh m attribute ids should be different from state var ids (T)"},
        {"empty cell list", meshDef("cell", "coordinateDim = 1, cellData = {{ cellType = 'bar2', cellList = {} }}"),
         "Mesh m contains an invalid cell group entry (1). Cell list should not be empty."},
        {"boundary id twice",
         meshDef("cell", twoQuads + ", boundaryEdgeData = {{ id = 'b', cellList = {} }},"
                                    "boundaryFaceData = {{ id = 'b', cellList = {} }}"),
         "Mesh m contains an invalid boundary face group entry (1). Boundary group ids should be unique."},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case starts with an empty log, so a message can't be left over from
        // the case before.
        Model model;
        EXPECT_FALSE(model.load(c.definition));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(MeshModel, TheCheckScriptWarnsAndMarksRowLists)
{
    {
        Model model;
        // Neither finding stops the load. An empty node list gives a mesh with no nodes, and the
        // ghost row is left out because useGhostNodes is not set.
        ASSERT_TRUE(model.load(meshDef("nodes", "coordinateDim = 1, nodeData = {}, ghostData = {{1}}"))) << model.log();
        EXPECT_TRUE(model.logged("Mesh m contains empty node list.")) << model.log();
        EXPECT_TRUE(model.logged("Mesh m contains ghost data but useGhostNodes was not set to true.")) << model.log();
        EXPECT_EQ(model.mesh()->numNodes(), 0);
        EXPECT_EQ(model.mesh()->numGhostNodes(), 0);
    }
    {
        // Nested tables are marked multiple; an empty inner table adds no row.
        Model model;
        // The three inner tables give two rows, none and one, so the mesh has 3 nodes and the last
        // one, index 2, lies at 3.
        ASSERT_TRUE(model.load(meshDef("nodes", "coordinateDim = 1, nodeData = {{{1},{2}},{},{{3}}}"))) << model.log();
        ASSERT_EQ(model.mesh()->numNodes(), 3);
        EXPECT_EQ(coords(model.mesh(), 2), std::vector<double>({3}));
    }
    {
        Model model;
        // Three spellings of a rule that the check script accepts, unlike 'cg2' above. Each table
        // in elementRules makes one rule set, hence the count of 3.
        ASSERT_TRUE(model.load(meshDef("elem", oneHex + ", elementRules = {{ hex8 = 'on 2' }, { hex8 = 'cn3' },"
                                                        "{ hex8 = 'G2' }}")))
            << model.log();
        EXPECT_EQ(static_cast<OvElementMesh*>(model.mesh())->numIntegrationRuleSets(), 3);
    }
}

TEST(MeshModel, RowListsComeAsTablesSeveralTablesOrFunctions)
{
    Model model;
    // A row function is called without an argument for the number of rows and with 1 to that
    // number for the rows themselves. The cell list sets the multiple mark by hand, and its empty
    // table adds no cell. Mesh 'f' has a function that raises an error when asked for its size:
    // this is logged and the mesh loads with no nodes, while the model as a whole still succeeds.
    ASSERT_TRUE(model.load("local rows = {{0,0},{1,0},{1,1},{0,1}}\n" +
                           meshDef("cell", "coordinateDim = 2, nodeData = function(i) if i == nil then return 4 "
                                           "end return rows[i] end,"
                                           "cellData = {{ cellType = 'tri3', cellList = { multiple = true, "
                                           "{{1,2,3}}, {}, {{1,3,4}} } }}") +
                           "Mesh{ id = 'f', typeName = 'OrvaMesh.nodes', coordinateDim = 3,\n"
                           "      nodeData = function() error('no count') end }\n"))
        << model.log();
    EXPECT_EQ(model.mesh()->numNodes(), 4);
    EXPECT_EQ(coords(model.mesh(), 2), std::vector<double>({1, 1}));
    ASSERT_EQ(model.cellMesh()->numCells(), 2);
    // The second cell is {1,3,4}; its third node is 4 in Lua and 3 here.
    EXPECT_EQ(model.cellMesh()->cell(1)->nodeIndex(2), 3);
    EXPECT_EQ(model.mesh("f")->numNodes(), 0);
    EXPECT_TRUE(model.logged("Error geting table 'nodeData' size from function:")) << model.log();
}

// A node row must hold its coordinates as finite numbers, and no more values
// than the coordinates and the node attributes; cell rows hold whole node
// numbers. Tables and row functions alike.
TEST(MeshModel, TheLoaderRefusesBadNodeRowsAndNodeNumbers)
{
    // The function reads a Lua variable named rows, so a definition that uses this text must put a
    // local of that name before the Mesh call.
    const QByteArray rowFunction = "nodeData = function(i) if i == nil then return 2 end return rows[i] end";
    // The message names the first coordinate that fails: the row {5} in 3 dimensions has a valid
    // coordinate 1 and lacks coordinate 2. In Lua 1/0 is infinite and 0/0 is not a number, so both
    // are numbers by type and have to be caught by value. Without node attributes the longest
    // valid row equals the dimension.
    const RefusedCase cases[] = {
        {"short row", meshDef("nodes", "coordinateDim = 3, nodeData = {{0,0,0},{5}}"),
         "Invalid row 2 of list 'nodeData' in mesh 'm': coordinate 2 is not a finite number."},
        {"long row", meshDef("nodes", "coordinateDim = 2, nodeData = {{0,0,1}}"),
         "Invalid row 1 of list 'nodeData' in mesh 'm': 3 values, at most 2 expected."},
        {"text coordinate", meshDef("nodes", "coordinateDim = 2, nodeData = {{0,'x'}}"),
         "Invalid row 1 of list 'nodeData' in mesh 'm': coordinate 2 is not a finite number."},
        {"infinite coordinate", meshDef("nodes", "coordinateDim = 2, nodeData = {{1/0,0}}"),
         "Invalid row 1 of list 'nodeData' in mesh 'm': coordinate 1 is not a finite number."},
        {"NaN from a row function", "local rows = {{0,0},{0/0,1}}\n" + meshDef("nodes", "coordinateDim = 2, " + rowFunction),
         "Invalid row 2 of list 'nodeData' in mesh 'm': coordinate 1 is not a finite number."},
        {"ghost row", meshDef("cell", "coordinateDim = 1, nodeData = {{0}}, useGhostNodes = true, ghostData = {{}}"),
         "Invalid row 1 of list 'ghostData' in mesh 'm': coordinate 1 is not a finite number."},
        {"fractional node number",
         meshDef("cell", "coordinateDim = 2, nodeData = {{0,0},{1,0},{0,1}}, cellData = {{ cellType = 'tri3', "
                         "cellGroup = 'g', cellList = {{1, 2.5, 3}} }}"),
         "Invalid node number/number of nodes at cell 1 in cell group 'g' in mesh 'm'."},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        EXPECT_FALSE(model.load(c.definition));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
    // Node attribute values may follow the coordinates.
    Model model;
    // One attribute raises the limit to 2 + 1 = 3 values, so {0,0,4} fits. The second row shows
    // that the attribute value may be left out.
    ASSERT_TRUE(model.load(meshDef("nodes", "coordinateDim = 2, nodeAttributes = {{ id = 'a' }}, "
                                            "nodeData = {{0,0,4},{1,0}}")))
        << model.log();
}

TEST(MeshModel, NodeSetsTakeNodesGhostsAndGroups)
{
    {
        Model model;
        // A negative entry refers to a ghost: -1 is the first ghost, stored as index 0 with the
        // ghost flag. A string in place of the list names a cell group and takes its nodes, with
        // shared ones entered once: the two quads list 8 nodes, of which 2 are shared, and the set
        // has 6.
        ASSERT_TRUE(model.load(meshDef("cell", twoQuads + ", useGhostNodes = true, ghostData = {{9,9}},"
                                                          "nodeSetData = {{ id = 's', nodeList = {1, -1} },"
                                                          "{ id = 'g', nodeList = 'g' }}")))
            << model.log();
        OvNodeSet* s = model.mesh()->nodeSets().value("s");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->numNodes(), 2);
        EXPECT_EQ(s->node(0), 0);
        EXPECT_EQ(s->node(1), OvMesh::setGhostFlag(0));
        OvNodeSet* g = model.mesh()->nodeSets().value("g");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->numNodes(), 6);
        EXPECT_EQ(g->node(5), 5);
    }
    // Entry -1 needs a ghost node to refer to, and 0 lies between the two numberings and is
    // neither node nor ghost. A node mesh has no cell groups, so the name 'g' is unknown there
    // even though the definition contains it.
    const RefusedCase cases[] = {
        {"ghost without ghosts", meshDef("cell", twoQuads + ", nodeSetData = {{ id = 's', nodeList = {1, -1} }}"),
         "Invalid entry 2 for node set 's' in mesh 'm'. Given entry references an invalid mesh ghost node index."},
        {"node 0", meshDef("cell", twoQuads + ", nodeSetData = {{ id = 's', nodeList = {0} }}"),
         "Invalid entry 1 for node set 's' in mesh 'm'. Given entry references an invalid mesh node index."},
        {"group on a node mesh", meshDef("nodes", twoQuads + ", nodeSetData = {{ id = 's', nodeList = 'g' }}"),
         "Unknown cell group name 'g' for mesh m node set data."},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        EXPECT_FALSE(model.load(c.definition));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

// These definitions pass the field checks seen above as far as their layout goes, and fail on what
// the rows, types and sizes refer to. Borders are limited by the cell type: a hex8 has 6 faces, so
// face 7 is refused, while edge 12 is valid in a later test.
TEST(MeshModel, TheLoaderRefusesBadCellsBordersAndSizes)
{
    // The nodes of oneHex without its cell data, so that a case can add a cellData list of its
    // own.
    const QByteArray hexNodes = "coordinateDim = 3, nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},"
                                "{1,1,1},{0,1,1}}";
    // A cell row holds its nodes and then at most one value per cell attribute. With one attribute
    // a quad4 takes up to 5 values, so {1,2,3,4,7} passes, the 7 being the attribute, and the six
    // values of the second row are refused. Size limits also apply to sums: 2^27 and 2^27 + 1
    // cells fit alone but come to 2^28 + 1 together. 80000000 hex27 cells are few enough as cells,
    // but need 2160000000 node entries, more than 2147483647.
    const RefusedCase cases[] = {
        {"border 7 of a hex8 face group",
         meshDef("cell", oneHex + ", boundaryFaceData = {{ id = 'b', cellList = {{1, 7}} }}"),
         "Invalid entry 1 for boundary group 'b' in mesh 'm'. Invalid border index."},
        {"cell 2 of one", meshDef("cell", oneHex + ", boundaryFaceData = {{ id = 'b', cellList = {{2, 1}} }}"),
         "Invalid entry 1 for boundary group 'b' in mesh 'm'. Invalid cell index."},
        {"text border", meshDef("cell", oneHex + ", boundaryEdgeData = {{ id = 'b', cellList = {{'x', 1}} }}"),
         "Invalid entry 1 for boundary group 'b' in mesh 'm'. Invalid cell/border index type."},
        {"unknown type", meshDef("cell", hexNodes + ", cellData = {{ cellType = 'hexa', cellList = {{1}} }}"),
         "Unknown cell type hexa in mesh m"},
        {"int2dq8", meshDef("cell", hexNodes + ", cellData = {{ cellType = 'int2dq8', cellList = {{1}} }}"),
         "Cell type 'int2dq8' is not supported by mesh 'm'."},
        {"int3dq20 in an element mesh",
         meshDef("elem", hexNodes + ", cellData = {{ cellType = 'int3dq20', cellList = {{1}} }}"),
         "Cell type 'int3dq20' is not supported by mesh 'm'."},
        {"hquadp without hOrder",
         meshDef("elem", hexNodes + ", cellData = {{ cellType = 'hquadp', cellList = {{1,2,3,4}} }}"),
         "Cell type 'hquadp' is incompatible with mesh 'm' type."},
        {"hex8 with hOrder", meshDef("elem", oneHex + ", hOrder = { P = 2, Q = 2 }"),
         "Cell type 'hex8' is incompatible with mesh 'm' type."},
        {"node 9 of 8",
         meshDef("cell", hexNodes + ", cellData = {{ cellType = 'hex8', cellGroup = 'g', cellList = {{1,2,3,4,5,6,7,9}} }}"),
         "Invalid node number/number of nodes at cell 1 in cell group 'g' in mesh 'm'."},
        {"short row", meshDef("cell", hexNodes + ", cellData = {{ cellType = 'hex8', cellList = {{1,2,3}} }}"),
         "Invalid node number/number of nodes at cell 1 in cell group '1' in mesh 'm'."},
        {"hex8 row as a quad4",
         meshDef("cell", hexNodes + ", cellData = {{ cellType = 'quad4', cellList = {{1,2,3,4,5,6,7,8}} }}"),
         "Invalid node number/number of nodes at cell 1 in cell group '1' in mesh 'm'."},
        {"a node past the attribute column",
         meshDef("cell", hexNodes + ", cellAttributes = {{ id = 'a' }}, cellData = {{ cellType = 'quad4', "
                                    "cellList = {{1,2,3,4,7},{1,2,3,4,7,8}} }}"),
         "Invalid node number/number of nodes at cell 2 in cell group '1' in mesh 'm'."},
        {"long row from a row function",
         "local rows = {{1,2,3,4},{1,2,3,4,5}}\n" +
             meshDef("cell", hexNodes + ", cellData = {{ cellType = 'quad4', cellList = function(i) "
                                        "if i == nil then return 2 end return rows[i] end }}"),
         "Invalid node number/number of nodes at cell 2 in cell group '1' in mesh 'm'."},
        {"ghost 2 of 1",
         meshDef("cell", hexNodes + ", useGhostNodes = true, ghostData = {{0,0,0}}, cellData = {{ cellType = 'hex8',"
                                    "cellList = {{1,2,3,4,5,6,7,8, ghostNodes = {2}}} }}"),
         "Invalid ghost node number at cell 1 in cell group '1' in mesh 'm'."},
        {"Gauss rule set 2 of 1",
         meshDef("elem", oneHex + ", elementRules = {{ hex8 = 2 }}, gaussAttributes = {{ id = 'g', ruleSet = 2 }}"),
         "Invalid ruleSet for Gauss attribute 'g' in mesh 'm'."},
        {"negative size", meshDef("nodes", "coordinateDim = 1, nodeData = function() return -5 end"),
         "Invalid size -5 of list 'nodeData' in mesh 'm'."},
        {"size past the node limit", meshDef("nodes", "coordinateDim = 2, nodeData = function() return 2^30 end"),
         "Invalid size 1073741824 of list 'nodeData' in mesh 'm'."},
        {"cell count past the limit",
         meshDef("cell", hexNodes + ", cellData = {{ cellType = 'hex8', cellList = function() return 2^28 + 1 end }}"),
         "Invalid size 268435457 of list 'cellList' in mesh 'm'."},
        {"cell entries past the limit",
         meshDef("cell", hexNodes + ", cellData = {{ cellType = 'bar2', cellList = function() return 2^27 end },"
                                    "{ cellType = 'bar2', cellList = function() return 2^27 + 1 end }}"),
         "Unsupported number of cells for mesh 'm'. A mesh can contain at most 268435456 cells."},
        {"cell node entries past the limit",
         meshDef("cell", hexNodes + ", cellData = {{ cellType = 'hex27', cellList = function() return 80000000 end }}"),
         "Unsupported number of cell nodes for mesh 'm'. A mesh can contain at most 2147483647 cell node entries."},
        {"hOrder P 6", meshDef("elem", "coordinateDim = 2, hOrder = { P = 6, Q = 1 }"),
         "Error loading mesh hierarchical order. Invalid values for P and/or Q.\nMaximum supported polynomial order is 5"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        // The size cases return their count whatever the argument, without rows behind it, so the
        // expected message concerns the size and not a row.
        EXPECT_FALSE(model.load(c.definition));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(MeshModel, CellEntriesOptionsAndWarnings)
{
    Model model;
    // Each oddity here gives at most a warning. The type name is matched without regard to case, a
    // second cell type overrides singleCellType, and an attribute for ghost nodes is dropped on a
    // mesh without them. The replace call applies to the second definition alone and renames that
    // mesh to 'n', so both meshes can stand in one model.
    ASSERT_TRUE(model.load(
        meshDef("cell", "coordinateDim = 3, singleCellType = true,"
                        "nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}},"
                        "cellData = {{ cellType = 'HEX8', cellGroup = 'h', cellList = {{1,2,3,4,5,6,7,8}} },"
                        "            { cellType = 'tri3', cellList = {{1,2,3}} }},"
                        "boundaryEdgeData = {{ id = 'e', cellList = {{1, 12}} }},"
                        "boundaryFaceData = {{ id = 'empty', cellList = {} }}") +
        meshDef("nodes", "coordinateDim = 1, nodeAttributes = {{ id = 'gh', affectedNodes = 'ghost' }}")
            .replace("id = 'm'", "id = 'n'")))
        << model.log();
    EXPECT_TRUE(model.logged("The singleCellType flag was set to true for mesh 'm', but the mesh has multiple types "
                             "of cells."))
        << model.log();
    EXPECT_TRUE(model.logged("Ghost only attribute definition 'gh' will be ignored since mesh n does not supports "
                             "ghost nodes."))
        << model.log();
    OvCellMesh* mesh = model.cellMesh();
    EXPECT_EQ(mesh->cell(0)->type(), OV_HEX8);
    OvCellBoundary* edges = mesh->cellBoundaryGroups().value("e");
    ASSERT_NE(edges, nullptr);
    // Border 12 of the definition, the last edge of a hex8, is stored as 11.
    EXPECT_EQ(edges->cellBorder(0), 11);
    // A group with an empty cell list is still created, so it can be looked up by its id.
    ASSERT_NE(mesh->cellBoundaryGroups().value("empty"), nullptr);
    EXPECT_EQ(mesh->cellBoundaryGroups().value("empty")->numCells(), 0);
    // A single-type mesh would refuse the second type.
    const int counts[OV_NUM_CELL_TYPES] = {};
    // The counts are zero for each cell type, so there is nothing to add and the result is -1
    // instead of a first cell index.
    EXPECT_EQ(mesh->addCells(counts), -1);
    EXPECT_TRUE(model.mesh("n")->nodeAttributeIds().isEmpty());
}

TEST(MeshModel, HierarchicalOrdersTurnGhostNodesOn)
{
    // The two limits are enforced at different places: the loader reports an order above 5, while
    // the check script already stops Q = 0 and names the mesh.
    const RefusedCase cases[] = {
        {"P 6", meshDef("elem", "coordinateDim = 2, hOrder = { P = 6, Q = 1 }"),
         "Maximum supported polynomial order is 5"},
        {"Q 0 (the script refuses)", meshDef("elem", "coordinateDim = 2, hOrder = { P = 3, Q = 0 }"),
         "Missing or invalid Q order for hierarchical elements in mesh m."},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        EXPECT_FALSE(model.load(c.definition));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
    Model model;
    // The definition has no useGhostNodes key; setting hOrder is enough to give the mesh the
    // ghostNodes capability. The orders are also what makes the hquadp type acceptable, since
    // without them it is refused as incompatible.
    ASSERT_TRUE(model.load(meshDef("elem", "coordinateDim = 2, nodeData = {{0,0},{1,0},{1,1},{0,1}},"
                                           "hOrder = { P = 2, Q = 2 },"
                                           "cellData = {{ cellType = 'hquadp', cellList = {{1,2,3,4}} }}")))
        << model.log();
    auto* mesh = static_cast<OvElementMesh*>(model.mesh());
    EXPECT_TRUE(mesh->hasCapability("ghostNodes"));
    EXPECT_EQ(mesh->hPOrder(), 2);
    EXPECT_EQ(mesh->hQOrder(), 2);
    EXPECT_EQ(mesh->cell(0)->type(), OV_HQUADP);
}

TEST(MeshModel, CoordinateAccessorsConvertUnitsAndCoverGhosts)
{
    Model model;
    ASSERT_TRUE(model.load(meshDef("nodes", "coordinateDim = 1, coordinateUnit = 'm', useGhostNodes = true,"
                                            "nodeData = {{0},{1},{2},{3},{4},{5},{6},{7},{8},{9}},"
                                            "ghostData = {{10},{11},{12}}")))
        << model.log();
    OvMesh* mesh = model.mesh();
    // Seconds can't be converted to metres, so the result is null and the reason is logged. A
    // caller has to test the pointer before using it.
    std::unique_ptr<OvValueAccessor> seconds(mesh->nodeCoordAccessor(Unit("s"), mesh->logger()));
    EXPECT_EQ(seconds, nullptr);
    EXPECT_TRUE(model.logged("Could not create an accessor for mesh coordinates due to incompatible units.\nData "
                             "unit = 'm'.  Requested unit = 's'."))
        << model.log();
    std::unique_ptr<OvValueAccessor> metres(mesh->nodeCoordAccessor(Unit("m"), mesh->logger()));
    ASSERT_NE(metres, nullptr);
    EXPECT_FALSE(metres->hasUnitConversion());
    // This accessor covers the 10 nodes followed by the 3 ghosts. Index 11 is therefore ghost 1,
    // since 11 - 10 = 1, and the same ghost can be reached through its flagged index in the next
    // check.
    EXPECT_EQ(metres->size(), 13);
    EXPECT_EQ(metres->scalarValueAt(11, nullptr), 11.0);
    EXPECT_EQ(metres->scalarValueAt(OvMesh::setGhostFlag(1), nullptr), 11.0);
    EXPECT_EQ(metres->scalarValueAt(3, nullptr), 3.0);
    std::unique_ptr<OvValueAccessor> millimetres(mesh->nodeCoordAccessor(Unit("mm"), mesh->logger()));
    ASSERT_NE(millimetres, nullptr);
    // The node at 3 m reads as 3000 mm; the tolerance leaves room for rounding in the conversion.
    EXPECT_NEAR(millimetres->scalarValueAt(3, nullptr), 3000.0, 3e-09);
}

TEST(MeshModel, CellsNotifyTheirMeshAndKeepGhostNodes)
{
    Model model;
    QByteArray nodes = "nodeData = {";
    // Nodes 0 to 19 lie on a line at x = i. The comma after the last row is allowed in a Lua
    // table, here and in the cell row below.
    for (int i = 0; i < 20; ++i)
        nodes += "{" + QByteArray::number(i) + ",0,0},";
    nodes += "}";
    QByteArray row = "{";
    for (int i = 1; i <= 20; ++i)
        row += QByteArray::number(i) + ",";
    row += "}";
    ASSERT_TRUE(model.load(meshDef("celld", "coordinateDim = 3, useGhostNodes = true, ghostData = {{0,0,0},{1,1,1}}, " +
                                                nodes + ", cellData = {{ cellType = 'hex20', cellList = {" + row +
                                                "} }}")))
        << model.log();
    OvCellMesh* mesh = model.cellMesh();
    OvCell* cell = mesh->cell(0);
    cell->setActive(false);
    // The repeated call changes nothing: the mesh counts changes of state and not calls, so the
    // active count goes from 1 to 0 and stays there.
    cell->setActive(false);
    EXPECT_EQ(mesh->numActiveCells(), 0);
    EXPECT_EQ(mesh->numActiveCellTypes()[OV_HEX20], 0);
    // The new id leaves the inactive state as it was. The id goes back to 0 afterwards, to match
    // the cell's place in the mesh again for the steps that follow.
    cell->replaceCellId(5, true);
    EXPECT_EQ(cell->id(), 5);
    EXPECT_FALSE(cell->isActive());
    cell->replaceCellId(0, false);
    // Ghost nodes come after the 20 regular nodes of the cell, so the first gets position 20. The
    // same ghost may be added again and takes position 21. Ghost 2 doesn't exist in a mesh with
    // ghosts 0 and 1, hence -1.
    EXPECT_EQ(cell->addGhostNode(1), 20);
    EXPECT_EQ(cell->addGhostNode(1), 21);
    EXPECT_EQ(cell->addGhostNode(2), -1);
    // The mesh keeps the largest counts over its cells, and adding ghosts to the cell updates
    // them: 2 ghosts, and 20 + 2 = 22 nodes in total.
    EXPECT_EQ(mesh->maxNumCellGhostNodes(), 2);
    EXPECT_EQ(mesh->maxTotalNumCellNodes(), 22);
    EXPECT_EQ(cell->nodeIndex(21), OvMesh::setGhostFlag(1));

    // Cells added later sit in the second block of the dual vectors.
    int counts[OV_NUM_CELL_TYPES] = {};
    counts[OV_TET4] = 2;
    // The result is the index of the first new cell. With cell 0 already there, the two tetrahedra
    // become cells 1 and 2.
    EXPECT_EQ(mesh->addCells(counts), 1);
    const int tet[4] = {3, 2, 1, 0};
    ASSERT_TRUE(mesh->cell(2)->setNodes(tet));
    EXPECT_EQ(mesh->cell(2)->nodeIndex(0), 3);
    // Reads the last node of the first cell again, to see that the growth left the older entries
    // in place.
    EXPECT_EQ(mesh->cell(0)->nodeIndex(19), 19);
    EXPECT_EQ(mesh->addedCells(), QList<int>({1, 2}));
    // Indexed cells keep their nodes; cells added later take theirs until
    // the change is announced.
    ASSERT_NE(mesh->topology(true), nullptr);
    // Cell 2 took the same nodes before the topology was built. Now it is indexed, and new nodes
    // would no longer agree with the stored neighbours, so the call returns false.
    EXPECT_FALSE(mesh->cell(2)->setNodes(tet));
    EXPECT_EQ(mesh->addCells(counts), 3);
    EXPECT_TRUE(mesh->cell(3)->setNodes(tet));
    // Announcing the change brings cells 3 and 4 into the topology, and from then on they refuse
    // new nodes like the others. Nodes must therefore be set between addCells() and this call.
    mesh->emitMeshChanged();
    EXPECT_FALSE(mesh->cell(3)->setNodes(tet));
}

// Saves the mesh's dump group into a file.
bool saveMesh(OvSimulationData* data, OvMesh* mesh, const QString& file)
{
    OvStateDump dump(data);
    dump.setMode(OvDumpFile);
    dump.setSaveAndRestoreSupport(true);
    dump.setDumpFile(file);
    // The steps depend on each other and run from left to right: the mesh must be in the dump
    // before init(), and init() must succeed before save(). The first failure ends the chain and
    // gives false.
    return dump.addGroupItem(mesh, -1) == 0 && dump.init() && dump.save();
}

TEST(MeshModel, DumpFilesRecreateWholeMeshes)
{
    Model saved;
    ASSERT_TRUE(saved.load(meshDef("elem", twoQuads + ", useGhostNodes = true, ghostData = {{5,5}},"
                                                      "cellAttributes = {{ id = 'a', defVal = 3 }},"
                                                      "boundaryEdgeData = {{ id = 'b', cellList = {{2, 3}} }},"
                                                      "nodeSetData = {{ id = 's', nodeList = {2, -1} }}")))
        << saved.log();
    // One cell added after the load: the restore lists it as added again.
    int counts[OV_NUM_CELL_TYPES] = {};
    counts[OV_QUAD4] = 1;
    // The two quads are cells 0 and 1, so the added one is cell 2. It gets the nodes of the first
    // quad, {1,2,5,4} in Lua numbering.
    ASSERT_EQ(saved.cellMesh()->addCells(counts), 2);
    const int quad[4] = {0, 1, 4, 3};
    ASSERT_TRUE(saved.cellMesh()->cell(2)->setNodes(quad));
    const QString file = saved.path("mesh.dump");
    ASSERT_TRUE(saveMesh(saved.data(), saved.mesh(), file)) << saved.log();

    Model restored;
    // The definition repeats the dimension, the ghost setting and the cell attribute but gives no
    // nodes, cells, boundaries or sets; these come from the file. The file lies in the directory
    // of saved, which must stay alive until the last load below.
    ASSERT_TRUE(restored.load(meshDef("elem", "coordinateDim = 2, useGhostNodes = true, dumpFile = '" +
                                                  file.toUtf8() + "', cellAttributes = {{ id = 'a', defVal = 3 }}")))
        << restored.log();
    EXPECT_TRUE(restored.logged("Mesh 'm' geometry & data where successfully loaded from dump file")) << restored.log();
    OvCellMesh* mesh = restored.cellMesh();
    EXPECT_EQ(mesh->numNodes(), 6);
    EXPECT_EQ(mesh->numGhostNodes(), 1);
    ASSERT_EQ(mesh->numCells(), 3);
    // The second quad is {2,3,6,5} in the definition, so its last node is 5 there and 4 here.
    EXPECT_EQ(mesh->cell(1)->nodeIndex(3), 4);
    EXPECT_EQ(mesh->cell(2)->nodeIndex(2), 4);
    // Cells 0 and 1 came with the definition and are not listed; cell 2 was added afterwards, and
    // the dump keeps that difference.
    EXPECT_EQ(mesh->addedCells(), QList<int>({2}));
    EXPECT_EQ(mesh->cellGroupIds(), QStringList({"g"}));
    ASSERT_NE(mesh->cellBoundaryGroups().value("b"), nullptr);
    EXPECT_EQ(mesh->cellBoundaryGroups().value("b")->cellBorder(0), 2);
    ASSERT_NE(mesh->nodeSets().value("s"), nullptr);
    // The ghost entry -1 returns as ghost 0 with its flag, so the set still tells ghosts from
    // nodes after the restore.
    EXPECT_EQ(mesh->nodeSets().value("s")->node(1), OvMesh::setGhostFlag(0));
    EXPECT_EQ(coords(mesh, 5), std::vector<double>({2, 1}));

    // An element mesh's dump is no cell mesh's; a missing file fails alike.
    for (const QString& name : {file, saved.path("none")}) {
        Model refused;
        EXPECT_FALSE(refused.load(meshDef("cell", "coordinateDim = 2, dumpFile = '" + name.toUtf8() + "'")));
        EXPECT_TRUE(refused.logged("Error initializing mesh 'm' state dump. Geometry & data can not be loaded from "
                                   "dump file"))
            << refused.log();
    }
}

TEST(MeshModel, TheFactoryMatchesTypeNamesExactly)
{
    app();
    // Loads the plugin library directly, without a simulation, to reach its factory. If the load
    // fails, instance() returns null, the cast passes that on, and the assertion prints the
    // loader's own error text.
    QPluginLoader loader(QStringLiteral(ORVA_PLUGIN_DIR "/orvaMesh.so"));
    auto* factory = qobject_cast<OvPluginObjectFactory*>(loader.instance());
    ASSERT_NE(factory, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(factory->versionInfo().value(5), "plugins/mesh/orvaMesh");
    // Capitals and a trailing space are enough to miss a type, in contrast to cell type names,
    // where 'HEX8' is accepted.
    for (const char* name : {"Elem", "CELL", "nodes "})
        EXPECT_EQ(factory->create("Mesh", name, nullptr, "x", QString()), nullptr) << name;
    // The type name decides what is created: with "Process" in place of "Mesh" as first argument
    // the factory still returns a cell mesh. The caller owns the object.
    std::unique_ptr<OvPluginObject> mesh(factory->create("Process", "celld", nullptr, "x", QString()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->pluginType(), "celld");
    EXPECT_NE(dynamic_cast<OvCellMesh*>(mesh.get()), nullptr);
}

}  // namespace

TEST(MeshModel, TopologyFromTheDefinitionForScriptsAndDumps)
{
    Model saved;
    // Side 2 of cell 1 is the shared edge 2-5, which is side 4 of cell 2, and side 1 lies on the
    // border. The script then joins quad {3, 7, 8, 6} to cell 2 along edge 3-6. Neither cell knows
    // the other until emitMeshChanged(), after which setNodes raises a Lua error, caught by pcall,
    // where the C++ call returns false.
    ASSERT_TRUE(saved.load(meshDef("celld", twoQuads + ", topology = true"),
                           "local m = modelData:mesh('m')\n"
                           "local c, side = m:adjacentCell(m:cell(1), 2)\n"
                           "assert(c:id() == 2 and side == 4)\n"
                           "assert(m:adjacentCell(m:cell(1), 1) == nil)\n"
                           "assert(m:isBorderNode(1) and #m:nodeAdjacentCells(2) == 2)\n"
                           "assert(#m:nodeAdjacentNodes(2, 'star') == 3 and #m:edgeAdjacentCells(m:cell(1), 2) == 2)\n"
                           // A cell added beside cell 2 is unknown until the change is announced.
                           "local n = m:addNodes(2)\n"
                           "local new = m:cell(m:addCells({ quad4 = 1 }))\n"
                           "new:setNodes({3, n, n + 1, 6})\n"
                           "assert(m:adjacentCell(new, 4) == nil and m:adjacentCell(m:cell(2), 2) == nil)\n"
                           "m:emitMeshChanged()\n"
                           "assert(m:adjacentCell(m:cell(2), 2):id() == 3)\n"
                           "assert(not pcall(new.setNodes, new, {3, n, n + 1, 6}))\n"))
        << saved.log();
    ASSERT_TRUE(saved.run()) << saved.log();
    // The argument false asks for the structure without building it, so a result other than null
    // shows that the definition's topology key had it built.
    ASSERT_NE(saved.cellMesh()->topology(false), nullptr);
    EXPECT_FALSE(saved.cellMesh()->cell(0)->setNodes(std::vector<int>({0, 1, 4, 3}).data()));
    const QString file = saved.path("mesh.dump");
    ASSERT_TRUE(saveMesh(saved.data(), saved.mesh(), file)) << saved.log();

    // The dump says the saved mesh had a topology: the restore builds it.
    Model restored;
    ASSERT_TRUE(restored.load(meshDef("celld", "coordinateDim = 2, dumpFile = '" + file.toUtf8() + "'")))
        << restored.log();
    const OvCellMeshTopology* topology = restored.cellMesh()->topology(false);
    ASSERT_NE(topology, nullptr);
    int side = -1;
    // Counted from 0, this is the cell added by the script and its fourth side. The neighbour is
    // the second quad, met at its side 1, the edge between nodes 3 and 6 of the definition.
    ASSERT_NE(topology->adjacentCell(restored.cellMesh()->cell(2), 3, &side), nullptr);
    EXPECT_EQ(side, 1);
    // Node 6 is the first of the two nodes that the script added, so nodes added during the run
    // are in the dump as well.
    EXPECT_TRUE(topology->isBorderNode(6));

    // Element meshes with the edge map, and a solid mesh.
    Model elements;
    // Node 1 of the cube is joined by edges to nodes 2, 4 and 5, which gives the count of 3. After
    // clearTopology() the query for the cells at an edge still gets its answer, so the wrapper
    // doesn't depend on the structure built at load time.
    ASSERT_TRUE(elements.load(meshDef("elem", oneHex + ", topology = true, topologyBuildEdgeMap = true"),
                              "local m = modelData:mesh('m')\n"
                              "assert(#m:nodeAdjacentNodes(1, 'qstar') == 3 and m:isBorderNode(8))\n"
                              "m:clearTopology()\n"
                              "assert(#m:edgeAdjacentCells(m:cell(1), 1) == 1)\n"))
        << elements.log();
    EXPECT_TRUE(elements.run()) << elements.log();
    EXPECT_TRUE(elements.cellMesh()->hasCapability("topology"));
}

TEST(MeshModel, DiscontinuitySetsUseTheTopology)
{
    // With n = 2 this makes 27 nodes and 8 hexahedra. The function id numbers the nodes from 1
    // with i running fastest: id(1, 1, 1) = (1 * 3 + 1) * 3 + 1 + 1 = 14 is the centre of the
    // block. The first cell is {1, 2, 5, 4, 10, 11, 14, 13}, in the same node order as oneHex.
    const QByteArray block = "local nodes, cells, n = {}, {}, 2\n"
                             "local function id(i, j, k) return (k * (n + 1) + j) * (n + 1) + i + 1 end\n"
                             "for k = 0, n do for j = 0, n do for i = 0, n do\n"
                             "  nodes[#nodes + 1] = {i, j, k}\n"
                             "end end end\n"
                             "for k = 0, n - 1 do for j = 0, n - 1 do for i = 0, n - 1 do\n"
                             "  cells[#cells + 1] = {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k),\n"
                             "    id(i, j + 1, k),\n"
                             "    id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)}\n"
                             "end end end\n"
                             "Mesh{ id = 'm', typeName = 'OrvaMesh.cell', coordinateDim = 3, nodeData = nodes,\n"
                             "      cellData = {{ cellType = 'hex8', cellList = cells }} }\n";
    // A plane through the middle layer of cells, corners outside the block.
    Model model;
    // The surface is given as four points and two triangles that refer to them by number. At z =
    // 0.5 it cuts the four cells between z = 0 and z = 1 halfway up, away from their nodes, and it
    // reaches from -1 to 3, beyond the block's 0 to 2 on each side.
    ASSERT_TRUE(model.load(block + "DiscontinuitySet{ id = 's', mesh = 'm', discontinuityData = {{ id = 'plane',\n"
                                   "  surfaceData = { {{-1, -1, 0.5}, {3, -1, 0.5}, {3, 3, 0.5}, {-1, 3, 0.5}},\n"
                                   "                  {{1, 2, 3}, {1, 3, 4}} } }} }\n"))
        << model.log();
    EXPECT_FALSE(model.logged("lacks topological support")) << model.log();
    // The set asked for the structure while it checked its cut cells.
    EXPECT_NE(model.cellMesh()->topology(false), nullptr);
    EXPECT_TRUE(model.run()) << model.log();
}
