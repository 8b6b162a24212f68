// The project's path macros, the model parse and the records it builds.

#include "MonitorTestSupport.h"
#include "Project.h"
#include "ProjectModelData.h"

#include <QTemporaryDir>

namespace {

using Data = ProjectModelData;

// Parses file with the project's default macros; fails the test on an error.
std::unique_ptr<Project> parsed(const QString& file, const QString& userParams = QString())
{
    auto project = std::make_unique<Project>(file);
    QString error;
    EXPECT_TRUE(project->parseModel(userParams, project->macros(), error)) << error.toStdString();
    return project;
}

QString parseError(const QString& file, const QString& userParams = QString())
{
    Project project(file);
    QString error;
    EXPECT_FALSE(project.parseModel(userParams, project.macros(), error));
    EXPECT_EQ(project.modelData(), nullptr);
    EXPECT_EQ(project.loadedFiles(), QStringList{file});
    return error;
}

}  // namespace

TEST(ProjectMacros, DefaultsFromTheSimulatorAndTheModel)
{
    Project project("/data/m/case.final.lua");
    project.setLocalOrvaInfo("/opt/sim/bin/release/orva", "/opt/sim/config/defaultConfig.lua");
    const MacroMap m = project.macros();
    EXPECT_EQ(m.size(), 8);
    EXPECT_EQ(m["APP"], "/opt/sim/bin");
    EXPECT_EQ(m["BUILDMODE"], "release");
    EXPECT_EQ(m["SCRIPTS"], "/opt/sim/bin/scriptsLib");
    EXPECT_EQ(m["APPCONFIG"], "/opt/sim/config");
    EXPECT_EQ(m["SIMULATIONDIR"], "/data/m");
    EXPECT_EQ(m["SIMULATIONNAME"], "case");
    EXPECT_EQ(m["CURRENT"], QDir::currentPath());
    EXPECT_EQ(m["LOG"], QDir::currentPath());

    project.setLocalOrvaInfo("/opt/sim/bin/Debug/orva", "");
    EXPECT_EQ(project.macros()["APP"], "/opt/sim/bin/Debug");
    EXPECT_EQ(project.macros()["BUILDMODE"], "");

    project.setLocalOrvaInfo("", "");
    EXPECT_EQ(project.macros()["APP"], "");
    EXPECT_EQ(project.macros()["APPCONFIG"], "");
    EXPECT_EQ(project.macros()["SCRIPTS"], "/scriptsLib");
}

TEST(ProjectMacros, DofilePathsAreTranslated)
{
    QTemporaryDir dir;
    const QString model = writeFile(dir.path(), "model.lua", R"(
        paths = {}
        for _, p in ipairs({ '$APPCONFIG/x.lua', '$SCRIPTS/lib/$SIMULATIONNAME.lua', '$FOO/x.lua', '$LOG/a.lua' }) do
          paths[#paths + 1] = _translateDofilePath_(p)
        end
        Simulation{ name = table.concat(paths, ';') })");
    Project project(model);
    MacroMap macros = project.macros();
    macros["APPCONFIG"] = "/cfg";
    macros["APP"] = "/app";
    macros["LOG"] = "";
    macros.remove("SCRIPTS");
    QString error;
    ASSERT_TRUE(project.parseModel("", macros, error)) << error.toStdString();
    EXPECT_EQ(project.modelData()->simData->simName, "/cfg/x.lua;UNKNOWN_MACRO/lib/model.lua;$FOO/x.lua;/a.lua");
    EXPECT_EQ(project.macros(), macros);
}

TEST(ProjectParse, RecordsWithFileAndLine)
{
    const auto project = parsed(fixture("records.lua"));
    const Data* d = project->modelData();
    ASSERT_NE(d, nullptr);
    const QString records = fixture("records.lua");
    const QString mesh = fixture("mesh.lua");
    EXPECT_EQ(project->loadedFiles(), QStringList({records, mesh}));

    EXPECT_EQ(d->simData->simName, "records");  // the second Simulation call wins
    EXPECT_EQ(d->simData->lineNumber, 2);
    ASSERT_EQ(d->stateVars.size(), 2);
    EXPECT_EQ(d->stateVars[1]->attribute.rows, 3);
    EXPECT_EQ(d->stateVars[1]->attribute.columns, 3);
    EXPECT_EQ(d->stateVars[1]->lineNumber, 4);
    EXPECT_EQ(d->stateVars[1]->fileName, records);
    ASSERT_EQ(d->userFunctions.size(), 2);
    EXPECT_EQ(d->userFunctions[0]->key, "NodeFunction");
    EXPECT_EQ(d->userFunctions[0]->type, "node");
    EXPECT_EQ(d->userFunctions[1]->key, "CellFunction");
    ASSERT_EQ(d->propertySets.size(), 1);
    EXPECT_EQ(d->propertySets[0]->properties.size(), 2);

    ASSERT_EQ(d->meshes.size(), 1);
    const Data::MeshData* m = d->meshes[0];
    EXPECT_EQ(m->fileName, mesh);  // inside the dofile'd file
    EXPECT_EQ(m->lineNumber, 1);
    EXPECT_EQ(m->numNodes, 3);
    EXPECT_EQ(m->numCells, 2);
    EXPECT_EQ(m->cellTypes, QStringList{"tri3"});
    EXPECT_EQ(m->nodeSetData, QStringList{"base"});
    EXPECT_EQ(m->hOrderP, 2);
    EXPECT_EQ(m->hOrderQ, 1);
    EXPECT_EQ(m->nodeAttributes.size(), 1);
    EXPECT_EQ(m->nodeAttributes[0].rows, 2);

    ASSERT_EQ(d->boundaryConditions.size(), 1);
    EXPECT_EQ(d->boundaryConditions[0]->bcType, "cell");
    EXPECT_EQ(d->boundaryConditions[0]->fileName, records);  // the outer file again after the dofile
    EXPECT_EQ(d->boundaryConditions[0]->lineNumber, 9);
    EXPECT_EQ(d->physics[0]->boundaryConditions, QStringList{"fix"});
    EXPECT_EQ(d->numericalSolvers[0]->typeName, "DirectSolver.ns");

    ASSERT_EQ(d->monitorRules.size(), 1);
    const QVector<Data::DataSrcInfo>& n = d->monitorRules[0]->nodeData;
    ASSERT_EQ(n.size(), 5);
    struct Expected {
        const char *id, *src, *unit;
        int dim, history;
        bool transform;
    };
    const Expected expected[] = {{"disp", "u", "m", 2, 0, false},   {"stress", "stress", "MPa", 0, 0, false},
                                 {"temp", "temp", "", 0, 0, false}, {"u", "u", "mm", 3, 2, false},
                                 {"p", "p", "", 0, 0, true}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(n[i].kind, 1);
        EXPECT_EQ(n[i].id, expected[i].id) << i;
        EXPECT_EQ(n[i].src, expected[i].src) << i;
        EXPECT_EQ(n[i].unit, expected[i].unit) << i;
        EXPECT_EQ(n[i].dim, expected[i].dim) << i;
        EXPECT_EQ(n[i].history, expected[i].history) << i;
        EXPECT_EQ(n[i].transform, expected[i].transform) << i;
    }
    EXPECT_EQ(n[4].resultDim, "1");
    ASSERT_EQ(d->monitorRules[0]->attributes.size(), 1);
    EXPECT_EQ(d->monitorRules[0]->attributes[0].id, "E");  // an attribute never takes its alias
    EXPECT_EQ(d->saveRules.size(), 1);
}

TEST(ProjectParse, UserParametersAndEdgeModels)
{
    QTemporaryDir dir;
    const QString params = writeFile(dir.path(), "params.lua",
                                     "Simulation{ name = type(userParams) .. ':' .. tostring(userParams and userParams.a) }");
    EXPECT_EQ(parsed(params, "{a = 1}")->modelData()->simData->simName, "table:1");
    EXPECT_EQ(parsed(params)->modelData()->simData->simName, "nil:nil");

    const QString empty = writeFile(dir.path(), "empty.lua", "OrvaLoadedFiles = 3");
    const auto project = parsed(empty);
    EXPECT_EQ(project->loadedFiles(), QStringList{empty});
    EXPECT_EQ(project->modelData()->stateVars.size(), 0);
    EXPECT_EQ(project->modelData()->simData->lineNumber, 0);

    const QString plain = writeFile(dir.path(), "plain.lua", "x = 1");
    const QString twice = writeFile(dir.path(), "twice.lua", "dofile('$SIMULATIONDIR/plain.lua')\n"
                                                             "dofile('$SIMULATIONDIR/plain.lua')\nlogMsg('x')\n"
                                                             "assert(constants.a.b.c ~= nil)\nassert(gte(1, 1 + 1e-12))");
    EXPECT_EQ(parsed(twice)->loadedFiles(), QStringList({twice, plain, plain}));

    // A path with a character outside ASCII loads, its records name it unchanged.
    const QString accented = writeFile(dir.path(), "é.lua", "StateVar{ id = 'x' }");
    const QString outer = writeFile(dir.path(), "outer.lua", "dofile('$SIMULATIONDIR/é.lua')");
    const auto withAccent = parsed(outer);
    EXPECT_EQ(withAccent->loadedFiles(), QStringList({outer, accented}));
    EXPECT_EQ(withAccent->modelData()->stateVars[0]->fileName, accented);
}

TEST(ProjectParse, ErrorsNameTheirStep)
{
    QTemporaryDir dir;
    const QString model = writeFile(dir.path(), "m.lua", "Simulation{ name = 'x' }");
    EXPECT_TRUE(parseError(model, "{a = ").startsWith("Error parsing the given user parameters.\nError: "));
    const QString disc = writeFile(dir.path(), "disc.lua", "DiscontinuitySet{ id = 'crack' }");
    const QString error = parseError(disc);
    EXPECT_TRUE(error.startsWith("Error loading the simulation file. The project could not be parsed.\nError: "))
        << error.toStdString();
    EXPECT_TRUE(error.contains("DiscontinuitySet")) << error.toStdString();
    EXPECT_TRUE(parseError(dir.path() + "/none.lua").startsWith("Error loading the simulation file."));
    const QString missing = writeFile(dir.path(), "missing.lua", "dofile('$SIMULATIONDIR/nothere.lua')");
    EXPECT_TRUE(parseError(missing).startsWith("Error loading the simulation file."));
}

TEST(ProjectParse, PlantedScriptsInTheWorkingDirectoryNeverRun)
{
    QTemporaryDir dir;
    writeFile(dir.path(), "simulationLoader.lua", "error('planted loader ran')");
    writeFile(dir.path(), "globalEnv.lua", "error('planted environment ran')");
    writeFile(dir.path(), "lib.lua", "StateVar{ id = 'fromLib' }");
    const QString model = writeFile(dir.path(), "model.lua", "dofile('lib.lua')");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto project = parsed(model);
    QDir::setCurrent(previous);
    // The model's own relative dofile resolves against the working directory.
    ASSERT_EQ(project->modelData()->stateVars.size(), 1);
    EXPECT_EQ(project->modelData()->stateVars[0]->attribute.id, "fromLib");
    EXPECT_EQ(project->loadedFiles(), QStringList({model, "lib.lua"}));
}

TEST(ProjectModelRecords, DimensionTexts)
{
    const struct {
        const char* text;
        int rows, columns;
    } cases[] = {{"6", 6, 1}, {"3x3", 3, 3}, {"3X3", 3, 3}, {"2x3", 2, 3}, {"x3", 0, 3},
                 {"abc", 1, 1}, {"0", 0, 1}, {"", 1, 1}};
    for (const auto& c : cases) {
        const Data::AttributeInfo a("id", "", "", c.text);
        EXPECT_EQ(a.rows, c.rows) << c.text;
        EXPECT_EQ(a.columns, c.columns) << c.text;
    }
    const struct {
        int rows, columns;
        const char* text;
    } dims[] = {{3, 1, "vector (3)"}, {1, 1, "scalar"}, {2, 2, "matrix (2 x 2)"}, {1, 4, "matrix (1 x 4)"}};
    for (const auto& c : dims) {
        Data::AttributeInfo a("T", "Temp", "K", "");
        a.rows = c.rows;
        a.columns = c.columns;
        EXPECT_EQ(a.detailsText(),
                  QString("<b>Id: </b>T<br><b>Description: </b>Temp<br><b>Unit: </b>K<br><b>Dimension: </b>") + c.text);
    }
}

TEST(ProjectModelRecords, DetailTextsAndEscaping)
{
    const auto project = parsed(fixture("records.lua"));
    const Data* d = project->modelData();
    // A description is shown as the characters it holds; a "%2" in it stays text.
    EXPECT_EQ(d->simData->detailsText(), "<b>Name: </b>records<br><b>Description: </b>&lt;b&gt;x&lt;/b&gt; %2");
    EXPECT_EQ(d->meshes[0]->detailsText(),
              "<b>Id: </b>block<br><b>Description: </b><br><b>Plugin type: </b>OrvaMesh.elem<br><b>Dimension: </b>3"
              "<br><b>Coordinates unit: </b>m<br><b>Hierarchical order: </b>P = 2, Q = 1<br><b>Number of nodes: </b>3"
              "<br><b>Number of cells: </b>2<br><b>Cell types: </b>tri3<br><b>State variables: </b>T, missing"
              "<br><b>Property sets: </b>rock<br><b>Node attributes: </b>h<br><b>Node sets: </b>base");
    EXPECT_EQ(d->saveRules[0]->detailsText(),
              "<b>Id: </b>save<br><b>Description: </b><br><b>Mesh: </b>block<br><b>Spatial index: </b><br>");
    EXPECT_EQ(d->monitorRules[0]->nodeData[0].detailsText(),
              "<b>Id (alias): </b>disp<br><b>Src: </b>u<br><b>Unit: </b>m<br><b>Dim filter: </b>2<br><b>History: </b>"
              "<br><b>Transform function: </b>No<br><b>Transform dim: </b>");
    EXPECT_EQ(d->monitorRules[0]->attributes[0].detailsText(), "<b>Id: </b>E<br><b>Unit: </b>");
    EXPECT_EQ(d->propertySets[0]->detailsText(),
              "<b>Id: </b>rock<br><b>Description: </b><br><b>Plugin type: </b>OrvaPropertySet<br><b>Properties: </b>E, nu");

    Data::MeshData grid("f", 1, "Mesh");
    grid.nodeOrigin = {2.5, 0.0000001, 10, 1.0 / 3};
    grid.nodeWrap = {true, false};
    grid.hOrderP = 2;
    EXPECT_TRUE(grid.detailsText().endsWith("<b>Regular node origin: </b>[2.5, 1e-07, 10, 0.333333]"
                                            "<br><b>Regular node wraping: </b>[true, false]"));
}

TEST(ProjectModelRecords, BuilderTakesWhatItGets)
{
    const QVariantMap input{
        {"UserFunctionList", QVariantList{QVariantMap{{"type", "other"}}, "not a table"}},
        {"StateVarList", QVariantList{QVariantMap{{"id", "s"}, {"dim", 6.0}}}},
        {"MeshList", QVariantList{QVariantMap{{"nodeWrap", QVariantList{true, false}},
                                               {"nodeOrigin", QVariantList{0.0, 1.5}}, {"hOrder", QVariantList{}}}}}};
    const Data d(input);
    EXPECT_EQ(d.simData->simName, "");
    ASSERT_EQ(d.userFunctions.size(), 2);
    EXPECT_EQ(d.userFunctions[0]->key, "CellFunction");
    EXPECT_EQ(d.userFunctions[0]->type, "other");
    EXPECT_EQ(d.userFunctions[1]->id, "");
    EXPECT_EQ(d.stateVars[0]->attribute.rows, 6);
    EXPECT_EQ(d.meshes[0]->nodeWrap, QVector<bool>({true, false}));
    EXPECT_EQ(d.meshes[0]->nodeOrigin, QVector<double>({0.0, 1.5}));
    EXPECT_EQ(d.meshes[0]->hOrderP, 0);
    EXPECT_TRUE(d.physics.isEmpty());
}
