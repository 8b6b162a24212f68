// A run monitored in process: the driver's server on an ephemeral loopback
// port and a raw client that decodes each frame with the protocol's own
// reader, so what it sees is what a monitor gets on the wire.

#include "OvDriverTestSupport.h"
#include "OvServerConnectionInfo.h"
#include "OvSimulation.h"

#include "OvCommMessage.h"
#include "OvCommRuleDataInfoMessage.h"
#include "OvCommRuleInfoMessage.h"
#include "OvCommSimStatusMessage.h"
#include "OvCommTrackedIndexMessage.h"
#include "OvCommTrackedValuesMessage.h"

#include "log/OvLog.h"
#include "model/OvSimulationData.h"
#include "results/OvResultDataSrcInfo.h"
#include "results/OvResultsData.h"
#include "results/OvResultsRule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include "OrvaTestPaths.h"

namespace {

template <typename M>
std::vector<const M*> ofType(const std::vector<std::unique_ptr<OvCommMessage>>& messages, OvCommMessageType type)
{
    std::vector<const M*> out;
    for (const auto& m : messages)
        if (m->type() == type)
            out.push_back(static_cast<const M*>(m.get()));
    return out;
}

// Two rules, loaded against the order of their ids: 'zone' watches the gap
// at node 2; 'watch' watches nodes 1 and 3 for the gap in mm, a 2x3 stress
// in kPa, and a 1x2 load in kN that the script registers and sets.
const QByteArray watchedModel =
    "Simulation{ name = 'watched', options = { maxThreads = 0 } }\n"
    "StateVar{ id = 'T', unit = 'degC' }\n"
    "Mesh{ id = 'm', typeName = 'OrvaMesh.nodes', coordinateDim = 1,\n"
    "  nodeAttributes = {{ id = 'gap', unit = 'm', defVal = 0.25 },\n"
    "                    { id = 's', dim = '2x3', unit = 'kPa', defVal = 7 }},\n"
    "  nodeData = {{0}, {1}, {2}} }\n"
    "MonitorRule{ id = 'zone', mesh = 'm', nodeData = { 'gap' }, nodeEvalSet = { nodes = { 2 } } }\n"
    "MonitorRule{ id = 'watch', description = 'gap and stress', mesh = 'm', attributes = { 'load' },\n"
    "  nodeData = { 'gap(mm)', 's' }, nodeEvalSet = { nodes = { 1, 3 } } }\n"
    "function ProcessScript()\n"
    "  local id = registerResultAttribute('load', 'applied load', 'kN', 1, 2)\n"
    "  setResultAttribute(id, {{1.5, 2.5}})\n"
    "  evalResults()\n"
    "end\n";

// The log is kept as text for the failure messages.
class MonitoredRun : public ::testing::Test
{
protected:
    MonitoredRun() : _app(testArgc, testArgv) { OvSetStringListLogging(true, &_lines); }
    ~MonitoredRun() override { OvSetStringListLogging(false, nullptr); }

    bool write(const QString& name, const QByteArray& text) const
    {
        QFile file(_dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    std::string dump() const { return _lines.join("").toStdString(); }

    QCoreApplication _app;
    QTemporaryDir _dir;
    QStringList _lines;
};

// A monitor ties data series and index lines to a rule by the rule number
// of RULEINFO, and places values by track id.
TEST_F(MonitoredRun, RawClientSeesTheRuleTracksAndUnits)
{
    ASSERT_TRUE(write("config.lua", "logToConsole = false\npluginDir = '" ORVA_MESH_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR
                                    "'\nenableMonitorServer = true\nmonitorServerAddress = 'localhost'\n"
                                    "monitorServerAddressFile = '$APPCONFIG/server.lua'\n"));
    ASSERT_TRUE(write("model.lua", watchedModel));
    std::vector<std::unique_ptr<OvCommMessage>> messages;
    OvSimulation sim;
    ASSERT_TRUE(sim.initLibrary(_dir.filePath("config.lua"), QString(), 0, QString(), QString(), QString(),
                                OvSimulation::ConfiguredServer, 0, QString(), false))
        << dump();
    const QPair<QString, int> server = connectionInfo(_dir.filePath("server.lua"));
    ASSERT_GT(server.second, 0) << server.first.toStdString();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.second));
    ASSERT_TRUE(socket.waitForConnected(10000));
    // Waiting for the client makes the server know it before the run.
    ASSERT_TRUE(sim.initSimulation(_dir.filePath("model.lua"), {}, 10000, nullptr)) << dump();
    ASSERT_EQ(sim.run(), OvSimulationCompleted) << dump();

    const QMap<QString, OvResultsRule*>& loaded = sim.data()->resultsData()->monitorRules();
    ASSERT_TRUE(loaded.contains("watch") && loaded.contains("zone"));
    ASSERT_EQ(loaded["watch"]->numDataSrcs(-1), 3);
    ASSERT_EQ(loaded["zone"]->numDataSrcs(-1), 1);
    const int loadTrack = loaded["watch"]->dataSrcInfo(0)->trackId();
    const int gapTrack = loaded["watch"]->dataSrcInfo(1)->trackId();
    const int stressTrack = loaded["watch"]->dataSrcInfo(2)->trackId();
    const int zoneTrack = loaded["zone"]->dataSrcInfo(0)->trackId();

    // The server sends on its own thread; the final status closes the run.
    QElapsedTimer timer;
    timer.start();
    QString error;
    bool done = false;
    while (!done && error.isEmpty() && timer.elapsed() < 10000) {
        socket.waitForReadyRead(50);
        while (OvCommMessage* msg = OvCommMessage::receive(&socket, error)) {
            messages.emplace_back(msg);
            done = done || (msg->type() == SimStatusMessage &&
                            static_cast<const OvCommSimStatusMessage*>(msg)->status() == SimDone);
        }
    }
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(done) << "no final status";

    const auto rules = ofType<OvCommRuleInfoMessage>(messages, RuleInfoMessage);
    ASSERT_EQ(rules.size(), 2u);
    QMap<QString, int> number;
    for (const OvCommRuleInfoMessage* r : rules)
        number[r->name()] = r->id();
    ASSERT_EQ(number.keys(), QStringList({"watch", "zone"}));
    EXPECT_NE(number["watch"], number["zone"]);
    for (const OvCommRuleInfoMessage* r : rules) {
        SCOPED_TRACE(r->name().toStdString());
        EXPECT_EQ(r->description(), r->name() == "watch" ? "gap and stress" : "");
        EXPECT_EQ(r->meshName(), "m");
        EXPECT_EQ(r->numDataSrcs(), r->name() == "watch" ? 3 : 1);
    }

    // Four sources at load time, then the load again once registered.
    const struct {
        int track;
        const char* rule;
        const char* name;
        int type;
        const char* unit;
        int nlin, ncol;
    } infos[] = {
        {zoneTrack, "zone", "gap", OvNodeDataSrc, "m", 1, 1},
        {gapTrack, "watch", "gap", OvNodeDataSrc, "mm", 1, 1},
        {stressTrack, "watch", "s", OvNodeDataSrc, "kPa", 2, 3},
        {loadTrack, "watch", "load", OvAttributeDataSrc, "kN", 1, 2},
    };
    const auto dataInfos = ofType<OvCommRuleDataInfoMessage>(messages, RuleDataInfoMessage);
    ASSERT_EQ(dataInfos.size(), 5u);
    EXPECT_EQ(dataInfos[4]->id(), loadTrack);
    EXPECT_EQ(dataInfos[4]->description(), "applied load");
    for (const auto& c : infos) {
        SCOPED_TRACE(c.name);
        // The load's description at load time is not bound yet: the later one counts.
        const OvCommRuleDataInfoMessage* info = nullptr;
        for (const OvCommRuleDataInfoMessage* m : dataInfos)
            if (m->id() == c.track)
                info = m;
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->ruleId(), number[c.rule]);
        EXPECT_EQ(info->name().toStdString(), c.name);
        EXPECT_EQ(info->type(), c.type);
        EXPECT_EQ(info->unit().toStdString(), c.unit);
        EXPECT_EQ(info->nlin(), c.nlin);
        EXPECT_EQ(info->ncol(), c.ncol);
    }

    // The load as it is set, then the rules' evaluation: the load, and each
    // node source over its lines (0.25 m is 250 mm).
    QMap<int, QList<QVector<double>>> values;
    for (const OvCommTrackedValuesMessage* batch : ofType<OvCommTrackedValuesMessage>(messages, TrackedValuesMessage))
        for (int i = 0; i < batch->numTrackedValues(); ++i)
            values[batch->trackedId(i)] << batch->trackedValue(i).values;
    EXPECT_EQ(values.size(), 4);
    EXPECT_EQ(values[loadTrack], (QList<QVector<double>>{{1.5, 2.5}, {1.5, 2.5}}));
    EXPECT_EQ(values[gapTrack], (QList<QVector<double>>{{250.0, 250.0}}));
    EXPECT_EQ(values[stressTrack], (QList<QVector<double>>{QVector<double>(12, 7.0)}));
    EXPECT_EQ(values[zoneTrack], (QList<QVector<double>>{{0.25}}));

    // The lines those values stand for, under each rule's number: the
    // model's nodes 1 and 3 for 'watch', node 2 for 'zone' (0-based here).
    const auto indices = ofType<OvCommTrackedIndexMessage>(messages, TrackedIndexMessage);
    ASSERT_EQ(indices.size(), 2u);
    QMap<int, QVector<int>> lines;
    for (const OvCommTrackedIndexMessage* m : indices) {
        const OvResultTrackedIndexData& index = m->indexValue();
        for (int line = 0; line < index.numLines(); ++line) {
            EXPECT_EQ(index.lineType(line), OvResultTrackedIndexData::NodeLine);
            lines[m->ruleId()] << index.lineIndex(line);
        }
    }
    EXPECT_EQ(lines.value(number["watch"]), QVector<int>({0, 2}));
    EXPECT_EQ(lines.value(number["zone"]), QVector<int>({1}));
}

}  // namespace
