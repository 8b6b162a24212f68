// Results data fed by a stand-in server: tables, graphics and guards.

#include "OvcResultsData.h"
#include "StandInServer.h"

#include "OvCommClientData.h"

#include <limits>

namespace {

OvResultTrackedIndexData nodes(std::initializer_list<int> numbers)
{
    OvResultTrackedIndexData index(OvResultTrackedIndexData::NodeIndex, 0);
    for (int n : numbers)
        index.addLine(OvResultTrackedIndexData::NodeLine, n - 1);
    return index;
}

// Rule r1 with u (type 1, 2 x 1, m) and s (type 0); series "time" before them.
class ResultsDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a
        // link.
        ASSERT_TRUE(link.greeted);
        // Attached before the first message, so that the object sees the whole description of the
        // simulation.
        data.setSimulationData(link.client.clientData());
        // The last two numbers announce 2 rules and 3 series, and the messages below describe
        // exactly that many: one series for rule 0, two for rule 1.
        link.send(OvCommSimInfoMessage("sim", "", {}, QDateTime::currentDateTime(), QDateTime(), 2, 3));
        link.send(OvCommRuleInfoMessage(0, "globals", "", "", 1));
        link.send(OvCommRuleInfoMessage(1, "r1", "", "mesh", 2));
        link.send(OvCommRuleDataInfoMessage(0, 0, "time", "", 0, "s", 1, 1, ""));
        link.send(OvCommRuleDataInfoMessage(1, 1, "u", "", 1, "m", 2, 1, ""));
        link.send(OvCommRuleDataInfoMessage(2, 1, "s", "", 0, "", 1, 1, ""));
        link.sync();
    }
    // The elapsed time is sent in milliseconds and given back in seconds: 2500 is read as 2.5
    // below.
    void values(int trackId, const QVector<double>& v, qint64 elapsed = 0)
    {
        link.send(OvCommTrackedValuesMessage(trackId, OvResultTrackedData(v), elapsed));
    }

    // Declared before data, so it is destroyed after it and the client data stays valid for as
    // long as data refers to it.
    GreetedClient link;
    OvcResultsData data;
};

}  // namespace

TEST(OvcResultsData, FreshObjectHasTheSpecialGraphics)
{
    OvcResultsData data;
    ASSERT_EQ(data.graphics().size(), 3);
    EXPECT_EQ(data.numSpecialGraphics(), 3);
    EXPECT_EQ(data.graphics()[0]->title, "Execution x Simulation time");
    EXPECT_EQ(data.graphics()[1]->series, QStringList{"fem.iteration"});
    // A placeholder id, which is replaced by the real one when a server announces a series named
    // fem.iteration.
    EXPECT_EQ(data.graphics()[1]->trackId, -2);
    EXPECT_EQ(data.graphics()[2]->xAxisTitle, "Iteration");
    EXPECT_EQ(data.currentTime(), 0.0);
    EXPECT_TRUE(data.simExecTimeData().isEmpty());
    const auto& none = data.simRuleIndexData(0, 1);
    EXPECT_FALSE(none.isValid());
    // The addresses are compared: requests with nothing behind them return one shared invalid
    // object, so the caller gets a usable reference instead of an access out of range.
    EXPECT_EQ(&none, &data.simRuleIndexData(4, 0));
}

TEST_F(ResultsDataTest, RuleGraphicsAndSeriesNames)
{
    // Three special graphics come first, then one for each series, so series n has graphic 3 + n:
    // u is at 4 and s at 5.
    ASSERT_EQ(data.graphics().size(), 6);
    const auto* u = data.graphics()[4];
    const auto* s = data.graphics()[5];
    EXPECT_EQ(u->title, "r1 (u)");
    EXPECT_EQ(u->yAxisTitle, "u (m)");
    // A series of type 1 takes its names from an index that has not arrived yet; s, of type 0, is
    // named at once.
    EXPECT_TRUE(u->series.isEmpty());
    EXPECT_EQ(s->title, "r1 (s)");
    EXPECT_EQ(s->yAxisTitle, "s");
    EXPECT_EQ(s->series, QStringList{"s"});
    EXPECT_EQ(u->xAxisTitle, "Time (s)");
    EXPECT_EQ(data.timeTrackId(), 0);
    // The range starts inverted, so the first number stored replaces both ends.
    EXPECT_EQ(data.simTrackedData(1).minValue, std::numeric_limits<double>::max());
    EXPECT_EQ(data.simTrackedData(1).maxValue, -std::numeric_limits<double>::max());

    QSignalSpy stored(&data, &OvcResultsData::trackedDataReceived);
    values(1, {1, 2, 3, 4});  // before its index: dropped
    values(2, {7});           // before any time record: stamped 0
    values(0, {0.5, 1});      // two numbers: dropped
    values(0, {0.5}, 2500);
    link.send(OvCommTrackedIndexMessage(1, nodes({1, 2}), 0));
    // Two nodes with two components make four columns, filled in the order of the series names.
    // The 5 has no column and does not count for the maximum either, which stays 4.
    values(1, {1, 2, 3, 4, 5});
    link.sync();

    EXPECT_EQ(u->series, (QStringList{"Node 1 [1]", "Node 1 [2]", "Node 2 [1]", "Node 2 [2]"}));
    const auto& ut = data.simTrackedData(1);
    ASSERT_EQ(ut.values.size(), 4);
    EXPECT_EQ(ut.times, QVector<double>{0.5});
    for (const auto& column : ut.values)
        EXPECT_EQ(column.size(), ut.times.size());
    EXPECT_EQ(ut.values[3], QVector<double>{4}) << "numbers beyond the columns are not stored";
    EXPECT_EQ(ut.minValue, 1);
    EXPECT_EQ(ut.maxValue, 4);
    EXPECT_EQ(data.simTrackedData(2).times, QVector<double>{0});
    EXPECT_EQ(data.simTimeData(), QVector<double>{0.5});
    EXPECT_EQ(data.simExecTimeData(), QVector<double>{2.5});
    EXPECT_EQ(data.currentExecutionTime(), 2.5);
    QList<int> ids;
    for (const auto& signal : stored)
        ids << signal[0].toInt();
    // Of the five value messages three were stored, and the signal came for those alone, in the
    // order of arrival.
    EXPECT_EQ(ids, (QList<int>{2, 0, 1}));
}

TEST(OvcResultsData, IterationAndErrorSeriesInEitherOrder)
{
    for (bool errorFirst : {false, true}) {
        GreetedClient link;
        ASSERT_TRUE(link.greeted);
        OvcResultsData data;
        data.setSimulationData(link.client.clientData());
        link.send(OvCommSimInfoMessage("sim", "", {}, QDateTime::currentDateTime(), QDateTime(), 1, 4));
        link.send(OvCommRuleInfoMessage(0, "solver", "", "", 4));
        // With errorFirst, series 0 is fem.error and series 1 is fem.iteration; otherwise the two
        // change places. Series 2 and 3 are both named time.
        const char* names[] = {errorFirst ? "fem.error" : "fem.iteration", errorFirst ? "fem.iteration" : "fem.error",
                               "time", "time"};
        for (int i = 0; i < 4; ++i)
            link.send(OvCommRuleDataInfoMessage(i, 0, names[i], "", 0, "", 1, 1, ""));
        link.sync();
        // The graphics keep their places and the ids follow the names: graphic 1 belongs to the
        // iterations even if these are announced second.
        EXPECT_EQ(data.graphics()[1]->trackId, errorFirst ? 1 : 0);
        EXPECT_EQ(data.graphics()[2]->trackId, errorFirst ? 0 : 1);
        EXPECT_EQ(data.timeTrackId(), 2) << "a second series named time is ordinary";
    }
}

TEST(OvcResultsData, DescriptionsAServerGotWrongStoreNothing)
{
    GreetedClient link;
    ASSERT_TRUE(link.greeted);
    OvcResultsData data;
    data.setSimulationData(link.client.clientData());
    link.send(OvCommSimInfoMessage("sim", "", {}, QDateTime::currentDateTime(), QDateTime(), 2, 4));
    link.send(OvCommRuleInfoMessage(0, "bad", "", "", 3));
    // A rule claiming far more series than were announced.
    link.send(OvCommRuleInfoMessage(1, "greedy", "", "", 2147483647));
    link.send(OvCommRuleDataInfoMessage(0, 0, "kind7", "", 7, "", 1, 1, ""));
    link.send(OvCommRuleDataInfoMessage(1, 0, "negative", "", 0, "", -1, 1, ""));
    // The size is 2^20 x 2^20 = 2^40 columns, more than a 32-bit int can hold, so a product taken
    // in int would overflow before it could be compared with a limit.
    link.send(OvCommRuleDataInfoMessage(2, 0, "huge", "", 0, "", 1 << 20, 1 << 20, ""));
    link.send(OvCommRuleDataInfoMessage(3, 1, "ok", "", 0, "", 1, 1, ""));
    link.sync();
    // Three special graphics and the four announced series make 7; the count claimed by the greedy
    // rule adds none.
    ASSERT_EQ(data.graphics().size(), 7) << "one graphic per announced series, no more";
    for (int g = 3; g < 6; ++g)
        EXPECT_TRUE(data.graphics()[g]->series.isEmpty()) << g;

    QSignalSpy stored(&data, &OvcResultsData::trackedDataReceived);
    QSignalSpy indexed(&data, &OvcResultsData::trackedIndexDataAvailable);
    for (int id : {0, 1, 2})
        link.send(OvCommTrackedValuesMessage(id, OvResultTrackedData(1.0), 0));
    // An index of an unknown type must be dropped without a signal, which the empty indexed spy
    // confirms.
    OvResultTrackedIndexData kind5(OvResultTrackedIndexData::IndexType(5), 0);
    link.send(OvCommTrackedIndexMessage(0, kind5, 0));
    // Sent last and well described: its single stored record shows that the link still worked, so
    // the messages before it were refused and not merely lost.
    link.send(OvCommTrackedValuesMessage(3, OvResultTrackedData(1.0), 0));
    link.sync();
    for (int id : {0, 1, 2}) {
        EXPECT_TRUE(data.simTrackedData(id).values.isEmpty()) << id;
        EXPECT_TRUE(data.simTrackedData(id).times.isEmpty()) << id;
    }
    EXPECT_EQ(indexed.count(), 0);
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored[0][0].toInt(), 3);
}
