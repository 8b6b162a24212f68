// Loading a model file and running its ProcessScript through the driver,
// over the probe plugin (process sets "probe" and "stranger", the alias
// ProbeData), with the log collected as text.

#include "OvDriverTestSupport.h"
#include "OvSimulation.h"

#include "log/OvLog.h"
#include "mesh/OvCellMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvModelData.h"
#include "model/OvPluginData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvUserFunction.h"
#include "results/OvResultsData.h"
#include "results/OvResultsRule.h"
#include "thread/OvThreadManager.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {

// Every model needs a mesh: one node of the mesh plugin.
#define ONE_NODE_MESH "Mesh{ id = 'mesh', typeName = 'OrvaMesh.nodes', coordinateDim = 1, nodeData = { { 0 } } }\n"

// Runs whole models through the driver inside one process and judges them by return values, by the
// objects left in the simulation data and by the collected log. start() writes a configuration and
// initialises the library, which has to happen before any model is loaded; load() does that, then
// writes the model and loads it. Text at the top level of a model runs during loading, while the
// body of ProcessScript waits for run(). Tables of cases use a local simulation for each entry, so
// that one failed load cannot affect the next.
class LoadingTest : public ::testing::Test
{
protected:
    // The application object is the first member, so it exists before the simulation and outlives
    // it. The list is registered in the body, once _lines has been built.
    LoadingTest() : _app(testArgc, testArgv) { OvSetStringListLogging(true, &_lines); }
    ~LoadingTest() override
    {
        // The simulation is cleared while the log list is still attached, so lines written during
        // the teardown have somewhere to go. Only then is the list detached, before it is
        // destroyed.
        _sim.clear();
        OvSetStringListLogging(false, nullptr);
    }

    QString path(const QString& name) const { return _dir.filePath(name); }
    // A failed ASSERT in here returns from this helper alone; the test is marked as failed but
    // carries on. The file is closed on return, so the driver reads the complete text.
    void write(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Extra configuration goes after the defaults. Print output is redirected to the logger so
    // that logged() can find what a script prints.
    bool start(const QByteArray& extraConfig = QByteArray())
    {
        write("config.lua", QByteArray("logToConsole = false\npluginDir = '" ORVA_PROBE_PLUGIN_DIR ";" ORVA_MESH_PLUGIN_DIR
                                       "'\nunitsDir = '" ORVA_UNITS_DIR "'\nredirectPrintToLogger = true\n") +
                                extraConfig);
        return _sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(),
                                OvSimulation::NoServer, 0, QString(), false);
    }
    // Starts with the default configuration and loads the model text.
    bool load(const QByteArray& model, const QMap<QString, QString>& globals = {},
              const QString& name = "model.lua")
    {
        // A library that does not start ends the load here, so a false result can come from either
        // stage; the dumped log tells which.
        if (!start())
            return false;
        write(name, model);
        return _sim.initSimulation(path(name), globals, -1, nullptr);
    }
    // A loadable model: one state variable, a one-node mesh, the given text,
    // then ProcessScript.
    static QByteArray model(const QByteArray& text, const QByteArray& script = "")
    {
        // The given text runs at load time and may refer to state variable T and mesh 'mesh',
        // which are defined above it. With maxThreads = 0 there are no worker states. The line
        // break before the closing end keeps a script that finishes in a Lua comment from
        // swallowing it.
        return "Simulation{ name = 'test', options = { maxThreads = 0 } }\n"
               "StateVar{ id = 'T', unit = 'degC' }\n"
               ONE_NODE_MESH +
               text + "\nfunction ProcessScript()\n" + script + "\nend\n";
    }
    // Entries are searched one by one, so the part must lie within a single entry. It may contain
    // line breaks if the entry itself does.
    bool logged(const QString& part) const
    {
        for (const QString& line : _lines)
            if (line.contains(part))
                return true;
        return false;
    }
    std::string dump() const { return _lines.join("").toStdString(); }

    QCoreApplication _app;
    QTemporaryDir _dir;
    QStringList _lines;
    OvSimulation _sim;
};

TEST_F(LoadingTest, ModelLoadsAndRuns)
{
    // Must exist before the load, because the model runs dofile() on it at its top level.
    write("mylib.lua", "libValue = 5\n");
    // The assertions sit in ProcessScript, so they are checked by run(), not by the load. By then
    // the global Orva is gone, although model text can still reach it while loading. In Lua +
    // binds tighter than .., so the message reads 'computed 26', and print() puts a tab between
    // its arguments.
    ASSERT_TRUE(load("Simulation{ name = 'demo', description = 'a demo', constants = { g = 9.81 },\n"
                     "            options = { maxThreads = 0 } }\n"
                     "dofile('" + path("mylib.lua").toUtf8() + "')\n"
                     "StateVar{ id = 'T', unit = 'degC' }\n" ONE_NODE_MESH
                     "function ProcessScript()\n"
                     "  assert(libValue == 5 and constants.g == 9.81 and constants.driverProbe.answer == 42)\n"
                     "  assert(Orva == nil and options.maxThreads == 0)\n"
                     "  logMsg('info', 'computed ' .. 20 + 3 * 2)\n"
                     "  print('printed', 1)\n"
                     "end\n"))
        << dump();
    OvSimulationData* data = _sim.data();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->name(), "demo");
    EXPECT_EQ(data->description(), "a demo");
    EXPECT_EQ(data->simulationConstants().value("g").toDouble(), 9.81);
    // The model comes first and the library second: files are listed in the order in which they
    // were started.
    EXPECT_EQ(data->loadedFiles(), QStringList({path("model.lua"), path("mylib.lua")}));
    EXPECT_TRUE(data->modelData()->stateVars().contains("T"));

    EXPECT_EQ(_sim.run(), OvSimulationCompleted) << dump();
    EXPECT_TRUE(logged("computed 26")) << dump();
    EXPECT_TRUE(logged("printed\t1")) << dump();
    EXPECT_TRUE(logged("The simulation was completed successfully.")) << dump();
}

TEST_F(LoadingTest, LoadFailuresNameTheirCause)
{
    // Each entry gives a label, the model, user globals as text to be parsed, extra configuration
    // and the expected message. Entries that assign to the Orva lists put a record there without
    // calling the section function, so the fault is met when the list is read. The monitor rule
    // case has an accepted first rule and places its bad one at index 2, the number seen in the
    // message. The ProcessScript replacement relies on model("") producing an empty line between
    // the function header and its end.
    const struct {
        const char* name;
        QByteArray model;
        QMap<QString, QString> globals;
        QByteArray config;
        const char* message;
    } cases[] = {
        {"no Simulation", "StateVar{ id = 'T' }\nfunction ProcessScript() end\n", {}, "",
         "Missing 'Simulation' section while loading model file. Bailing out."},
        {"no state variable", "Simulation{ name = 'x' }\nfunction ProcessScript() end\n", {}, "",
         "Missing 'StateVar' sections while loading model file.\nA model should have at least one state variable."},
        {"script error", "Simulation{ name = 'x' }\nerror('broken model')\n", {}, "", "broken model"},
        {"no mesh", "Simulation{ name = 'x' }\nStateVar{ id = 'T' }\nfunction ProcessScript() end\n", {}, "",
         "Missing Mesh information on the simulation definition. Bailing out."},
        {"ProcessScript a number", model("").replace("function ProcessScript()\n\nend", "ProcessScript = 3"), {}, "",
         "Missing 'ProcessScript' function. Bailing out."},
        {"bad user global", model(""), {{"userParams", "{"}}, "",
         "Could not parse supplied value for global variable 'userParams'."},
        {"constant named like a plugin", model(""), {}, "modelConstants = { driverProbe = 1 }\n",
         "Constant names defined in the configuration file MUST not be equal to a plugin name ('driverProbe')"},
        {"mesh section", model("Mesh{ id = 'm', typeName = 'driverProbe.probe' }"), {}, "",
         "Unable to create a Mesh object of type driverProbe.probe"},
        {"boundary condition", model("BoundaryConditionsList = nil\nOrva.BoundaryConditionsList = { {} }"), {}, "",
         "Error parsing boundary condition 1'. Bailing out."},
        {"discontinuity set", model("Orva.DiscontinuitySetList = { {} }"), {}, "",
         "Error parsing discontinuity set 1. Bailing out."},
        {"monitor rule",
         model("MonitorRule{ id = 'r' }\nOrva.MonitorRuleList[2] = { id = 'q', mesh = 'none', nodeData = {} }"), {}, "",
         "Error parsing monitor rule 2'. Bailing out."},
        {"physics", model("PhysicalMethod{ id = 'p', typeName = 'x', type = 'y' }"), {}, "",
         "Unable to create a Physics object of type x"},
        {"rewritten list", model("Orva.UserFunctionList = 7"), {}, "",
         "Missing UserFunctionList list while loading the simulation definition. Bailing out."},
        {"open shared block", model("SharedCodeBegin()"), {}, "",
         "Shared code block was not closed properly. Bailing out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _lines.clear();
        // A new simulation for each case, started from the configuration written below, since some
        // cases add lines to it.
        OvSimulation sim;
        write("config.lua", QByteArray("logToConsole = false\npluginDir = '" ORVA_PROBE_PLUGIN_DIR ";" ORVA_MESH_PLUGIN_DIR
                                       "'\nunitsDir = '" ORVA_UNITS_DIR "'\n") +
                                c.config);
        write("model.lua", c.model);
        ASSERT_TRUE(sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(),
                                    OvSimulation::NoServer, 0, QString(), false));
        EXPECT_FALSE(sim.initSimulation(path("model.lua"), c.globals, -1, nullptr));
        EXPECT_TRUE(logged(c.message)) << dump();
        // A failed load leaves no data behind, and run() must cope with that by reporting an
        // abort.
        EXPECT_EQ(sim.data(), nullptr);
        EXPECT_EQ(sim.run(), OvSimulationAborted);
    }
}

// A misspelt key of any section, or of an entry of one, stops the load with
// the section, its id, the key and the nearest known key.
TEST_F(LoadingTest, MisspeltKeysNameTheNearestKnownKey)
{
    // The message locates the key by section and id, and for nested entries by position
    // ('parameter 1') or by id ('entry 'a''). Keys are case sensitive: nodedata is unknown though
    // nodeData exists. The last case has no near match, so no suggestion follows, and both bad
    // keys are reported in alphabetical order, colour before weight, although the model gives
    // weight first.
    const struct {
        QByteArray model;
        const char* message;
    } cases[] = {
        {"Simulation{ name = 'x', option = { maxThreads = 0 } }\nStateVar{ id = 'T' }\n" ONE_NODE_MESH
         "function ProcessScript() end\n",
         "Simulation 'x': unknown key 'option' (did you mean 'options'?)"},
        {model("NodeFunction{ id = 'f', parameters = {{ src = 'T' }}, methd = function() end }"),
         "NodeFunction 'f': unknown key 'methd' (did you mean 'method'?)"},
        {model("NodeFunction{ id = 'f', parameters = {{ scr = 'T' }}, method = function() end }"),
         "NodeFunction 'f' parameter 1: unknown key 'scr' (did you mean 'src'?)"},
        {model("Mesh{ id = 'm', typeName = 'OrvaMesh.nodes', coordinateDim = 1, nodeDate = {{ 0 }} }"),
         "Mesh 'm': unknown key 'nodeDate' (did you mean 'nodeData'?)"},
        {model("BoundaryCondition{ id = 'b', type = 't', mesh = 'mesh', properties = {{ id = 'v' }},\n"
               "  nodeValues = {{ 1, 0 }}, mrege = true }"),
         "BoundaryCondition 'b': unknown key 'mrege' (did you mean 'merge'?)"},
        {model("ContactBoundaryCondition{ id = 'c', type = 't', mesh = 'mesh', properties = {{ id = 'k' }},\n"
               "  materialList = { 1 }, propertyValues = { 1 }, nodeValues = { 1, 2 }, globl = true }"),
         "ContactBoundaryCondition 'c': unknown key 'globl' (did you mean 'global'?)"},
        {model("DiscontinuitySet{ id = 'd', mesh = 'mesh', snapTo1 = 1,\n"
               "  discontinuityData = {{ id = 'a', polyline = {{ 0 }, { 1 }} }} }"),
         "DiscontinuitySet 'd': unknown key 'snapTo1' (did you mean 'snapTol'?)"},
        {model("DiscontinuitySet{ id = 'd', mesh = 'mesh',\n"
               "  discontinuityData = {{ id = 'a', celGroup = 'g', polyline = {{ 0 }, { 1 }} }} }"),
         "DiscontinuitySet 'd' entry 'a': unknown key 'celGroup' (did you mean 'cellGroup'?)"},
        {model("DiscontinuitySet{ id = 'd', mesh = 'mesh', attributes = {{ id = 'w', defval = 0 }},\n"
               "  discontinuityData = {{ id = 'a', polyline = {{ 0 }, { 1 }} }} }"),
         "DiscontinuitySet 'd' attribute 'w': unknown key 'defval' (did you mean 'defVal'?)"},
        {model("MonitorRule{ id = 'r', mesh = 'mesh', nodedata = { 'T' } }"),
         "MonitorRule 'r': unknown key 'nodedata' (did you mean 'nodeData'?)"},
        {model("MonitorRule{ id = 'r', mesh = 'mesh', nodeData = { 'T' }, nodeEvalSet = { node = { 1 } } }"),
         "MonitorRule 'r' nodeEvalSet: unknown key 'node' (did you mean 'nodes'?)"},
        {model("StateVar{ id = 'S', weight = 1, colour = 'red' }"),
         "StateVar 'S': unknown key 'colour'\nStateVar 'S': unknown key 'weight'"},
    };
    // Called mainly for the configuration file it writes, which the simulations in the loop read;
    // no model is loaded into _sim here.
    ASSERT_TRUE(start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        _lines.clear();
        OvSimulation sim;
        write("model.lua", c.model);
        ASSERT_TRUE(sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(),
                                    OvSimulation::NoServer, 0, QString(), false));
        EXPECT_FALSE(sim.initSimulation(path("model.lua"), {}, -1, nullptr));
        EXPECT_TRUE(logged(c.message)) << dump();
    }
}

// Options are read back by scripts too: an unknown one warns, and the
// configuration's own options are known.
TEST_F(LoadingTest, UnknownOptionsOnlyWarn)
{
    // gridSize becomes a known option by being listed in the configuration, so the model may set
    // it without a warning, and the model's 2 wins over the configured 1. The misspelt maxThread
    // is reported but still stored, which is why the script can read it back as 0.
    ASSERT_TRUE(start("modelOptions = { gridSize = 1 }\n"));
    write("model.lua", "Simulation{ name = 'x', options = { maxThreads = 0, gridSize = 2, maxThread = 0 } }\n"
                       "StateVar{ id = 'T' }\n" ONE_NODE_MESH
                       "function ProcessScript() assert(options.maxThread == 0 and options.gridSize == 2) end\n");
    ASSERT_TRUE(_sim.initSimulation(path("model.lua"), {}, -1, nullptr)) << dump();
    EXPECT_TRUE(logged("Simulation 'x' options: unknown key 'maxThread' (did you mean 'maxThreads'?)")) << dump();
    EXPECT_FALSE(logged("'gridSize'")) << dump();
    EXPECT_EQ(_sim.run(), OvSimulationCompleted) << dump();
}

TEST_F(LoadingTest, WaitWithoutServerOnlyWarns)
{
    ASSERT_TRUE(start());
    write("model.lua", model(""));
    // The third argument is the wait for clients. A wait of 2000 cannot be honoured because
    // start() asks for no server, yet the load still succeeds.
    EXPECT_TRUE(_sim.initSimulation(path("model.lua"), {}, 2000, nullptr)) << dump();
    EXPECT_TRUE(logged("Unable to wait for client connections since the monitor server is NOT running.")) << dump();
}

TEST_F(LoadingTest, RunOutcomes)
{
    // The load succeeds because it merely defines ProcessScript; the error is raised when run()
    // calls it. The prefix, the script's own text and the closing message are looked for
    // separately, as they need not share one log entry.
    ASSERT_TRUE(load(model("", "error('bad step')"))) << dump();
    EXPECT_EQ(_sim.run(), OvSimulationAborted);
    EXPECT_TRUE(logged("Error running simulation: ")) << dump();
    EXPECT_TRUE(logged("bad step")) << dump();
    EXPECT_TRUE(logged("The simulation was aborted due to a run time error.")) << dump();
}

// The states close before the data goes: wrappers still held by scripts
// find their objects when collected (run under AddressSanitizer).
TEST_F(LoadingTest, ClearAfterARunWithWrappersHeld)
{
    // held is a global, so both wrappers stay reachable after ProcessScript returns and are
    // collected when the Lua state closes.
    ASSERT_TRUE(load("Simulation{ name = 'x', options = { maxThreads = 1 } }\nStateVar{ id = 'T' }\n" ONE_NODE_MESH
                     "function ProcessScript() held = { modelData, modelData } end\n"))
        << dump();
    EXPECT_EQ(_sim.run(), OvSimulationCompleted) << dump();
    // The fixture's destructor clears again, so clear() must also work on a simulation that is
    // already empty.
    _sim.clear();
    EXPECT_EQ(_sim.data(), nullptr);
    EXPECT_EQ(_sim.env(), nullptr);
}

TEST_F(LoadingTest, ProcessSetTablesLoadTheirObjectOnce)
{
    // Reading the two names with leading underscores is checked before the object is loaded.
    // Looking up setName then loads it, leaving created at 1. The later lookups of missing keys
    // give nil with created still 1, and the metatable is gone, so they cannot trigger another
    // load. A set that its plugin does not recognise logs an error but does not end the run, and
    // the value the model put in that table stays readable.
    ASSERT_TRUE(load(model("stranger = { mine = 7 }",
                           "assert(probe.__setName == 'probe' and probe.__pluginName == 'driverProbe')\n"
                           // The first lookup loads the object and answers from it.
                           "assert(probe.setName == 'probe')\n"
                           "assert(probe.missing == nil and probe.created == 1 and probe.setName == 'probe')\n"
                           "assert(probe.other == nil and probe.created == 1 and getmetatable(probe) == nil)\n"
                           "assert(stranger.mine == 7 and stranger.x == nil)\n")))
        << dump();
    EXPECT_EQ(_sim.run(), OvSimulationCompleted) << dump();
    EXPECT_TRUE(logged("Error: set name 'stranger' is not recognized by plugin 'driverProbe'")) << dump();
}

// A strip of quad4 cells, each with its own two nodes on the right.
QByteArray quadStrip(int cells)
{
    QByteArray nodes, list;
    // A strip of n cells has n + 1 columns of two nodes, hence the <=. Column i holds node 2i + 1
    // at (i, 0) and node 2i + 2 at (i, 1). The trailing comma is legal in a Lua table.
    for (int i = 0; i <= cells; ++i)
        nodes += "{" + QByteArray::number(i) + ",0},{" + QByteArray::number(i) + ",1},";
    for (int i = 0; i < cells; ++i) {
        const QByteArray a = QByteArray::number(2 * i + 1), b = QByteArray::number(2 * i + 2),
                         c = QByteArray::number(2 * i + 3), d = QByteArray::number(2 * i + 4);
        // The corners go round the cell counter-clockwise: lower left, lower right, upper right,
        // upper left. Cell 1 is therefore {1,3,4,2}, and the next one {3,5,6,4} shares nodes 3 and
        // 4 with it.
        list += "{" + a + "," + c + "," + d + "," + b + "},";
    }
    return "Mesh{ id = 'm', typeName = 'OrvaMesh.cell', coordinateDim = 2, nodeData = {" + nodes +
           "}, cellData = {{ cellType = 'quad4', cellList = {" + list + "} }} }\n";
}

// Every cell reaches exactly one worker call: the ids seen over all states
// add up to 1 + 2 + ... + n, and to that less the multiples of 3 once those
// cells are switched off.
TEST_F(LoadingTest, CellParallelCallVisitsEveryCellOnce)
{
    // sumIds is in a shared block because worker states see shared code, not the rest of the
    // model. Each state adds to its own globals, and 'or 0' covers the first cell it meets. There
    // are more tasks than threads, so a state may be called several times and has to accumulate.
    // The trailing argument reaches the function as the name of the global to fill.
    ASSERT_TRUE(load("Simulation{ name = 'cells', options = { maxThreads = 2 } }\nStateVar{ id = 'T' }\n" +
                     quadStrip(40) +
                     "SharedCodeBegin()\n"
                     "function sumIds(cells, name)\n"
                     "  for c in cells() do _G[name] = (_G[name] or 0) + c:id(); _G[name .. 'N'] = (_G[name .. 'N'] "
                     "or 0) + 1 end\n"
                     "end\n"
                     "SharedCodeEnd()\n"
                     "function ProcessScript()\n"
                     "  local m = modelData:mesh('m')\n"
                     "  assert(cellParallelCall(m, false, 'sumIds', {ntasks = 4}, 'all'))\n"
                     "  for i = 3, m:numCells(), 3 do m:cell(i):setActive(false) end\n"
                     "  assert(cellParallelCall(m, true, 'sumIds', {ntasks = 3}, 'active'))\n"
                     "end\n"))
        << dump();
    ASSERT_EQ(_sim.run(), OvSimulationCompleted) << dump();
    // Adds up a global over state 0, the main one, and workers 1 and 2. A state that received no
    // cells never set the global and contributes 0. This has to be read before the simulation is
    // cleared, while the states are open.
    const auto total = [this](const char* name) {
        double sum = 0;
        for (int i = 0; i <= 2; ++i) {
            LuaEnv* env = _sim.data()->threadManager()->threadLuaEnv(i);
            if (env)
                sum += env->getGlobal(name).toDouble();
        }
        return sum;
    };
    // 1 + ... + 40 is 820. The 13 multiples of 3 up to 39 add up to 3 * 91 = 273, which leaves 547
    // over 27 cells. Sum and count are both needed: missing one cell and visiting another twice
    // keeps the count but changes the sum.
    EXPECT_EQ(total("all"), 40 * 41 / 2);
    EXPECT_EQ(total("allN"), 40);
    EXPECT_EQ(total("active"), 40 * 41 / 2 - 3 * (13 * 14 / 2));
    EXPECT_EQ(total("activeN"), 27);
}

// Attribute values given inside node and cell rows, after the coordinates
// and after the cell's nodes; a value left out keeps the default.
TEST_F(LoadingTest, AttributeValuesInsideRows)
{
    // With coordinateDim = 2, the third value of a node row belongs to a and the fourth, a pair,
    // to b. Node 3 stops after its coordinates; node 4 writes nil for a, which holds the place so
    // that {41,42} still goes to b. In a quad4 row the values start after four node numbers: cell
    // 1 gives c and d, cell 2 gives c alone and takes 9 for d.
    ASSERT_TRUE(load("Simulation{ name = 'rows', options = { maxThreads = 0 } }\nStateVar{ id = 'T' }\n"
                     "Mesh{ id = 'm', typeName = 'OrvaMesh.cell', coordinateDim = 2,\n"
                     "  nodeAttributes = {{ id = 'a', defVal = -1 }, { id = 'b', dim = 2 }},\n"
                     "  nodeData = {{0,0, 10, {11,12}}, {1,0, 20, {21,22}}, {2,0}, {0,1, nil, {41,42}},\n"
                     "              {1,1, 50, {51,52}}, {2,1, 60, {61,62}}},\n"
                     "  cellAttributes = {{ id = 'c' }, { id = 'd', defVal = 9 }},\n"
                     "  cellData = {{ cellType = 'quad4', cellList = {{1,2,5,4, 7.5, 8}, {2,3,6,5, 6.5}} }} }\n"
                     "function ProcessScript() end\n"))
        << dump();
    OvMesh* mesh = _sim.data()->modelData()->meshes().value("m");
    // Cell attributes need the cell mesh type. The cast gives null both for a missing mesh and for
    // another kind of mesh, so the check below covers the two before mesh is used.
    auto* cells = dynamic_cast<OvCellMesh*>(mesh);
    ASSERT_NE(cells, nullptr);
    // The accessors are handed over to the caller, and unique_ptr frees them even when a later
    // ASSERT leaves the test.
    std::unique_ptr<OvValueAccessor> a(mesh->nodeValueAccessor("a", Unit(), mesh->logger()));
    std::unique_ptr<OvValueAccessor> b(mesh->nodeValueAccessor("b", Unit(), mesh->logger()));
    ASSERT_TRUE(a && b);
    // Accessor indices start at 0 while the model counts nodes from 1, so index 3 is node 4. Nodes
    // 3 and 4 both show the default of -1, one for a short row and the other for nil.
    const double expectedA[] = {10, 20, -1, -1, 50, 60};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(a->scalarValueAt(n, nullptr), expectedA[n]) << "node " << n + 1;
    EXPECT_EQ(b->valueAt(0, nullptr)[0], 11);
    EXPECT_EQ(b->valueAt(0, nullptr)[1], 12);
    EXPECT_EQ(b->valueAt(3, nullptr)[1], 42);
    EXPECT_EQ(b->valueAt(5, nullptr)[0], 61);
    std::unique_ptr<OvCellAccessor> c(cells->cellAttributeAccessor("c", Unit(), mesh->logger()));
    std::unique_ptr<OvCellAccessor> d(cells->cellAttributeAccessor("d", Unit(), mesh->logger()));
    ASSERT_TRUE(c && d);
    EXPECT_EQ(c->scalarValueAt(cells->cell(0), nullptr), 7.5);
    EXPECT_EQ(d->scalarValueAt(cells->cell(0), nullptr), 8);
    EXPECT_EQ(c->scalarValueAt(cells->cell(1), nullptr), 6.5);
    EXPECT_EQ(d->scalarValueAt(cells->cell(1), nullptr), 9);
}

// The parameter options of a cell function reach the loaded function.
TEST_F(LoadingTest, CellFunctionParametersReachTheFunction)
{
    // The interpolation names are given in different letter case on purpose of coverage: 'NN' and
    // 'mls' must both be recognised. The unit of the second parameter differs from that of its
    // state variable, and the third parameter sets no options, so it shows the default. The method
    // may take fewer arguments than there are parameters, since Lua drops the surplus.
    ASSERT_TRUE(load(model("StateVar{ id = 'p', unit = 'Pa' }\n"
                           "CellFunction{ id = 'c', parameters = {\n"
                           "  { src = 'T', interpType = 'NN', interpParam = 3 },\n"
                           "  { src = 'p', unit = 'kPa', interpType = 'mls', interpParam = 2.5 },\n"
                           "  { src = 'T' } },\n"
                           "  method = function(t, p) return t end }\n")))
        << dump();
    const OvUserFunction* f = _sim.data()->modelData()->userFunctions().value("c");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type(), OV_CELL_FUNCTION);
    const auto& params = f->parameterList();
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(params[0].name, "T");
    EXPECT_EQ(params[0].interpType, OV_INTERP_NN);
    EXPECT_EQ(params[0].interpParam.toInt(), 3);
    EXPECT_EQ(params[1].name, "p");
    EXPECT_EQ(params[1].unit, Unit("kPa"));
    EXPECT_EQ(params[1].interpType, OV_INTERP_MLS);
    EXPECT_EQ(params[1].interpParam.toDouble(), 2.5);
    EXPECT_EQ(params[2].interpType, OV_INTERP_DEFAULT);
}

TEST_F(LoadingTest, ModelDataFromTheSections)
{
    // The text follows the scalar T that model() defines, which affects the degree of freedom
    // expected for u.
    ASSERT_TRUE(load(model("StateVar{ id = 'u', dim = 3, groupName = 'mech' }\n"
                           "NodeFunction{ id = 'f', parameters = { { src = 'T' }, { src = 'u', dim = 3, history = -2 } },\n"
                           "  method = function(t, u) return t end }\n"
                           "ProbeData{ id = 'p', scale = 2, fn = function() return 1 end }\n"
                           "PluginData{ id = 'q', items = { 1, 2 } }\n"
                           "MonitorRule{ id = 'r', description = 'watch' }\n")))
        << dump();
    const OvModelData* model = _sim.data()->modelData();
    // T occupies degree of freedom 0, so the three of u start at 1.
    EXPECT_EQ(model->stateVars().value("u")->baseDof(), 1);
    EXPECT_EQ(model->stateVars().value("u")->groupName(), "mech");
    const OvUserFunction* f = model->userFunctions().value("f");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->parameterList().size(), 2);
    // A parameter's dim counts from 1 in the model and from 0 once loaded: 3 becomes 2, and an
    // omitted dim is stored as -1. The history of -2 ends up as 0.
    EXPECT_EQ(f->parameterList()[0].dim, -1);
    EXPECT_EQ(f->parameterList()[1].dim, 2);
    EXPECT_EQ(f->parameterList()[1].history, 0);
    EXPECT_NE(f->luaFunction(), nullptr);
    // Data given through the alias is filed under the alias name, apart from entries made with
    // PluginData. Functions are fetched with luaFunction(), other fields with value(), and the
    // numbers of a list arrive as doubles.
    const OvPluginData* p = model->pluginData("ProbeData").value("p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value("scale").toDouble(), 2.0);
    EXPECT_NE(p->luaFunction("fn"), nullptr);
    EXPECT_EQ(model->pluginData("PluginData").value("q")->value("items").toList(), QVariantList({1.0, 2.0}));
    ASSERT_TRUE(_sim.data()->resultsData()->monitorRules().contains("r"));
    EXPECT_EQ(_sim.data()->resultsData()->monitorRules().value("r")->description(), "watch");
}

TEST_F(LoadingTest, StateVariableDofLimit)
{
    // T takes 1, a takes 31 and b takes 32, which is exactly 64. The limit is inclusive, so c is
    // the first variable refused and the one named in the message.
    EXPECT_FALSE(load(model("StateVar{ id = 'a', dim = 31 }\nStateVar{ id = 'b', dim = 32 }\n"
                            "StateVar{ id = 'c' }\n")));
    EXPECT_TRUE(logged("Error adding state var c to the model.\nPlease check if your model didn't passed the limit "
                       "of 64 degrees of freedom per node."))
        << dump();
}

TEST_F(LoadingTest, AliasThatIsAlreadyAGlobalWarns)
{
    // User globals are already in place when the alias is registered, so the alias finds its name
    // taken. The load goes on with a warning.
    ASSERT_TRUE(load(model(""), {{"ProbeData", "1"}})) << dump();
    EXPECT_TRUE(logged("Invalid alias name 'ProbeData'. A global variable already exists with that name.")) << dump();
}

TEST_F(LoadingTest, WorkerStatesRunTheSharedCode)
{
    const QByteArray text = "Simulation{ name = 'shared', options = { maxThreads = 2 } }\n"
                            "StateVar{ id = 'T' }\n" ONE_NODE_MESH
                            "NodeFunction{ id = 'f', parameters = { { src = 'T' } },\n"
                            "  method = function(t) return t * 2 end }  -- tail { not counted\n"
                            "SharedCodeBegin()\n"
                            "sharedValue = threadId\n"
                            "SharedCodeEnd()\n"
                            "function ProcessScript() end\n";
    // Read again from a path outside Latin-1 to cut out the shared code.
    ASSERT_TRUE(load(text, {}, QString::fromUtf8("mod\xc3\xa8le \xce\xb1.lua"))) << dump();
    // The function comes first and the explicit block after it, as in the model. The trailing
    // comment is not part of the cut, and its open brace must not extend the block.
    EXPECT_EQ(_sim.data()->sharedCode(), "NodeFunction{ id = 'f', parameters = { { src = 'T' } },\n"
                                         "  method = function(t) return t * 2 end }\n"
                                         "SharedCodeBegin()\n"
                                         "sharedValue = threadId\n"
                                         "SharedCodeEnd()\n");
    OvThreadManager* threads = _sim.data()->threadManager();
    ASSERT_EQ(OvThreadManager::maxWorkerThreads(), 2);
    // Every worker state runs the same shared text but sees its own threadId, so sharedValue tells
    // the states apart. The global OrvaUserFunctions must not be left behind in them.
    for (int i = 1; i <= 2; ++i) {
        LuaEnv* worker = threads->threadLuaEnv(i);
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(worker->getGlobal("sharedValue").toInt(), i);
        EXPECT_FALSE(worker->getGlobal("OrvaUserFunctions").isValid());
    }
    // Index 0 is the main state, the one that ran the model; workers count from 1.
    EXPECT_EQ(threads->threadLuaEnv(0), _sim.env());
}

TEST_F(LoadingTest, NoSharedCodeWithoutWorkerThreads)
{
    // model() sets maxThreads = 0. The function would count as shared code, but with no worker
    // state to run it nothing is cut out, and asking for worker 1 gives null.
    ASSERT_TRUE(load(model("NodeFunction{ id = 'f', parameters = {}, method = function() end }"))) << dump();
    EXPECT_TRUE(_sim.data()->sharedCode().isEmpty());
    EXPECT_EQ(_sim.data()->threadManager()->threadLuaEnv(1), nullptr);
}

TEST_F(LoadingTest, FailingSharedCodeStopsLoading)
{
    // The block also runs in the main state as ordinary model text. There threadId is not above 0,
    // so the model itself passes and the error comes from worker 1, after the model has run.
    EXPECT_FALSE(load("Simulation{ name = 'x', options = { maxThreads = 1 } }\nStateVar{ id = 'T' }\n" ONE_NODE_MESH
                      "SharedCodeBegin()\nif threadId > 0 then error('worker refused') end\nSharedCodeEnd()\n"
                      "function ProcessScript() end\n"));
    EXPECT_TRUE(logged("worker refused")) << dump();
    EXPECT_TRUE(logged("Could not load shared code block. Bailing out.")) << dump();
    EXPECT_EQ(_sim.data(), nullptr);
}

TEST_F(LoadingTest, CancelWhileTheModelRuns)
{
    ASSERT_TRUE(start());
    // The first accepted section asks to cancel: the next Lua-callable function fails.
    QObject::connect(&_sim, &OvSimulation::sectionParsed, [this](QString, LuaTable&) {
        // A direct connection runs the request at once, in the middle of parsing, instead of
        // queueing it for an event loop.
        QMetaObject::invokeMethod(&_sim, "cancelRequested", Qt::DirectConnection);
    });
    // The logMsg() call is in the load-time text, after the first sections, so its absence from
    // the log shows that the script stopped before reaching it.
    write("model.lua", model("logMsg('info', 'never')"));
    EXPECT_FALSE(_sim.initSimulation(path("model.lua"), {}, -1, nullptr));
    EXPECT_TRUE(logged("The simulation loading was canceled by the user.")) << dump();
    EXPECT_FALSE(logged("never"));
}

TEST_F(LoadingTest, CancelDuringTheRunEndsIt)
{
    // The loop has no exit of its own; checkForCancelation() is what ends the run once the request
    // has been made.
    ASSERT_TRUE(load(model("", "while true do checkForCancelation() end"))) << dump();
    std::thread canceler([this]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The main thread is inside run(), so the request is executed directly on this second
        // thread rather than queued for the main one.
        QMetaObject::invokeMethod(&_sim, "cancelRequested", Qt::DirectConnection);
    });
    // An EXPECT, because leaving the test early would destroy a thread that has not been joined,
    // and that terminates the program.
    EXPECT_EQ(_sim.run(), OvSimulationCanceled) << dump();
    canceler.join();
    EXPECT_TRUE(logged("The simulation was canceled by the user.")) << dump();
}

// Worker 1 is busy in its shared code while the request arrives: loading
// ends canceled instead of hanging on the driver's mutex. The worker holds
// until the request is made, however late a loaded machine gets there.
TEST_F(LoadingTest, CancelWhileWorkerStatesAreMade)
{
    ASSERT_TRUE(start());
    // Two files act as signals between the worker's shell command and this test: busy says that
    // the worker has started, release lets it finish.
    const QString busy = path("busy");
    const QString release = path("release");
    // The threadId test keeps the main state, which runs the same text, from blocking. The shell
    // polls up to 1200 times at 0.05 s, so the worker gives up after about a minute if release
    // never appears.
    write("model.lua", QString("Simulation{ name = 'x', options = { maxThreads = 1 } }\nStateVar{ id = 'T' }\n" ONE_NODE_MESH
                               "SharedCodeBegin()\n"
                               "if threadId == 1 then os.execute(\"touch '%1'; for i in $(seq 1200); do "
                               "[ -e '%2' ] && break; sleep 0.05; done\") end\n"
                               "SharedCodeEnd()\nfunction ProcessScript() end\n")
                           .arg(busy, release)
                           .toUtf8());
    std::thread canceler([this, &busy, &release]() {
        // Polls for at most 1200 * 50 ms, one minute, so a worker that never starts cannot hang
        // the test.
        for (int i = 0; i < 1200 && !QFile::exists(busy); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QMetaObject::invokeMethod(&_sim, "cancelRequested", Qt::DirectConnection);
        // Opening for writing is enough to create the empty file. It has to come after the
        // request, or the worker could be finished before the cancellation arrives.
        QFile(release).open(QIODevice::WriteOnly);
    });
    EXPECT_FALSE(_sim.initSimulation(path("model.lua"), {}, -1, nullptr));
    canceler.join();
    EXPECT_TRUE(logged("The simulation loading was canceled by the user.")) << dump();
    EXPECT_EQ(_sim.data(), nullptr);
}

// Collections after the load stop even when a finalizer keeps making garbage.
TEST_F(LoadingTest, ReArmingFinalizerDoesNotHoldUpLoading)
{
    // Each finalized table makes another one with the same metatable, so there is always a
    // finalizer pending and memory use keeps changing; a loop that collects until nothing changes
    // would not end. __gc is set before setmetatable() because Lua marks a table for finalization
    // only if the field is present at that moment.
    EXPECT_TRUE(load(model("junk = {}\nlocal mt = {}\n"
                           "mt.__gc = function() junk[#junk + 1] = {} setmetatable({}, mt) end\n"
                           "setmetatable({}, mt)")))
        << dump();
}

TEST_F(LoadingTest, CancelWithoutModelDoesNothing)
{
    ASSERT_TRUE(start());
    // The library is initialised but no model is loaded. The request must not be remembered, or
    // the load that follows would be canceled by it.
    QMetaObject::invokeMethod(&_sim, "cancelRequested", Qt::DirectConnection);
    write("model.lua", model(""));
    EXPECT_TRUE(_sim.initSimulation(path("model.lua"), {}, -1, nullptr)) << dump();
}

}  // namespace
