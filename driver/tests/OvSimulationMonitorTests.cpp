// A run monitored in process: the driver's server on an ephemeral loopback
// port and a raw client that decodes each frame with the protocol's own
// reader, so what it sees is what a monitor gets on the wire.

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

namespace {

int argc = 1;
char arg0[] = "driver_tests";
char* argv[] = {arg0, nullptr};

quint16 listeningPort(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("port = "))
            return quint16(line.mid(7).toUInt());
    return 0;
}

template <typename M>
std::vector<const M*> ofType(const std::vector<std::unique_ptr<OvCommMessage>>& messages, OvCommMessageType type)
{
    std::vector<const M*> out;
    for (const auto& m : messages)
        if (m->type() == type)
            out.push_back(static_cast<const M*>(m.get()));
    return out;
}

// Two nodes watched of a three-node mesh: a gap in m read in mm, a 2x3
// stress in kPa, and a 1x2 load in kN that the script registers and sets.
const QByteArray watchedModel =
    "Simulation{ name = 'watched', options = { maxThreads = 0 } }\n"
    "StateVar{ id = 'T', unit = 'degC' }\n"
    "Mesh{ id = 'm', typeName = 'OrvaMesh.nodes', coordinateDim = 1,\n"
    "  nodeAttributes = {{ id = 'gap', unit = 'm', defVal = 0.25 },\n"
    "                    { id = 's', dim = '2x3', unit = 'kPa', defVal = 7 }},\n"
    "  nodeData = {{0}, {1}, {2}} }\n"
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
    MonitoredRun() : _app(argc, argv) { OvSetStringListLogging(true, &_lines); }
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
    const quint16 port = listeningPort(_dir.filePath("server.lua"));
    ASSERT_NE(port, 0);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(10000));
    // Waiting for the client makes the server know it before the run.
    ASSERT_TRUE(sim.initSimulation(_dir.filePath("model.lua"), {}, 10000, nullptr)) << dump();
    ASSERT_EQ(sim.run(), OvSimulationCompleted) << dump();

    const OvResultsRule* rule = sim.data()->resultsData()->monitorRules().value("watch");
    ASSERT_NE(rule, nullptr);
    ASSERT_EQ(rule->numDataSrcs(-1), 3);
    const int loadTrack = rule->dataSrcInfo(0)->trackId();
    const int gapTrack = rule->dataSrcInfo(1)->trackId();
    const int stressTrack = rule->dataSrcInfo(2)->trackId();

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
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->id(), 0);
    EXPECT_EQ(rules[0]->name(), "watch");
    EXPECT_EQ(rules[0]->description(), "gap and stress");
    EXPECT_EQ(rules[0]->meshName(), "m");
    EXPECT_EQ(rules[0]->numDataSrcs(), 3);

    // Three sources at load time, then the load again once registered.
    const struct {
        int track;
        const char* name;
        int type;
        const char* unit;
        int nlin, ncol;
    } infos[] = {
        {gapTrack, "gap", OvNodeDataSrc, "mm", 1, 1},
        {stressTrack, "s", OvNodeDataSrc, "kPa", 2, 3},
        {loadTrack, "load", OvAttributeDataSrc, "kN", 1, 2},
    };
    const auto dataInfos = ofType<OvCommRuleDataInfoMessage>(messages, RuleDataInfoMessage);
    ASSERT_EQ(dataInfos.size(), 4u);
    EXPECT_EQ(dataInfos[0]->id(), loadTrack);
    for (const auto& c : infos) {
        SCOPED_TRACE(c.name);
        const OvCommRuleDataInfoMessage* info = c.track == loadTrack ? dataInfos[3] : nullptr;
        for (size_t i = 1; i < 3; ++i)
            if (dataInfos[i]->id() == c.track)
                info = dataInfos[i];
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->ruleId(), 0);
        EXPECT_EQ(info->name().toStdString(), c.name);
        EXPECT_EQ(info->type(), c.type);
        EXPECT_EQ(info->unit().toStdString(), c.unit);
        EXPECT_EQ(info->nlin(), c.nlin);
        EXPECT_EQ(info->ncol(), c.ncol);
    }
    EXPECT_EQ(dataInfos[3]->description(), "applied load");

    // The load as it is set, then the rule's evaluation: the load, and
    // each node source over both lines (0.25 m is 250 mm).
    QMap<int, QList<QVector<double>>> values;
    for (const OvCommTrackedValuesMessage* batch : ofType<OvCommTrackedValuesMessage>(messages, TrackedValuesMessage))
        for (int i = 0; i < batch->numTrackedValues(); ++i)
            values[batch->trackedId(i)] << batch->trackedValue(i).values;
    EXPECT_EQ(values.keys(), QList<int>({loadTrack, gapTrack, stressTrack}));
    EXPECT_EQ(values[loadTrack], (QList<QVector<double>>{{1.5, 2.5}, {1.5, 2.5}}));
    EXPECT_EQ(values[gapTrack], (QList<QVector<double>>{{250.0, 250.0}}));
    EXPECT_EQ(values[stressTrack], (QList<QVector<double>>{QVector<double>(12, 7.0)}));

    // The lines those values stand for: the model's nodes 1 and 3.
    const auto indices = ofType<OvCommTrackedIndexMessage>(messages, TrackedIndexMessage);
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0]->ruleId(), 0);
    const OvResultTrackedIndexData& index = indices[0]->indexValue();
    ASSERT_EQ(index.numLines(), 2);
    for (int line = 0; line < 2; ++line) {
        EXPECT_EQ(index.lineType(line), OvResultTrackedIndexData::NodeLine);
        EXPECT_EQ(index.lineIndex(line), 2 * line);
    }
}

}  // namespace
