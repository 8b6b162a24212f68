// Rules over result attributes: loading, binding to attributes registered
// before or after the rule, the monitoring signals and the log tables.

#include "log/tests/OvLogTestFixture.h"
#include "model/OvSimulationData.h"
#include "results/OvAttributeResultDataSrc.h"
#include "results/OvResultsData.h"
#include "results/OvResultsRule.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>
#include <unit/Unit.h>

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

// The arguments of every emission of one registry signal.
class SignalRecorder
{
public:
    template <class... Args>
    SignalRecorder(OvResultsData* data, void (OvResultsData::*signal)(Args...))
    {
        _connection = QObject::connect(data, signal, [this](Args... args) {
            // Each argument is stored by value under its decayed type, because a reference passed
            // by the signal may not outlive the emission.
            calls.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }
    // The lambda holds this and the connection has no context object to end it, so a later
    // emission would reach a dead recorder if the connection stayed.
    ~SignalRecorder() { QObject::disconnect(_connection); }
    int count() const { return calls.size(); }
    QVariantList& operator[](int i) { return calls[i]; }
    QVariantList takeFirst() { return calls.takeFirst(); }
    void clear() { calls.clear(); }

    QList<QVariantList> calls;

private:
    QMetaObject::Connection _connection;
};

// Loads rules from Lua text into a fresh simulation and works on that simulation's registry. Rules
// accepted by addMonitorRule or addSaveRule are left to the registry; the others are held in a
// unique_ptr by the test.
class ResultsRuleTest : public OvLogTest
{
protected:
    ResultsRuleTest() : sim(nullptr, nullptr, constants, options), data(sim.resultsData()) {}

    // The rule of a Lua table constructor; null when the load fails.
    OvResultsRule* load(const QString& table, bool monitor = true)
    {
        QString error;
        EXPECT_TRUE(lua.runScriptStr("t = " + table, QString(), error)) << error.toStdString();
        LuaTable t = lua.getGlobal("t").value<LuaTable>();
        // The rule is not added to the registry here. Its attribute sources are nevertheless
        // bound, or start waiting for their names, during this call.
        return OvResultsRule::loadFromTable(t, monitor, &sim, data->logger(), data->logger());
    }
    const OvAttributeResultDataSrc* source(const OvResultsRule* rule, int i)
    {
        // The cast holds for attribute sources alone. Rules in these tests have no other kind, so
        // every valid index qualifies.
        return static_cast<const OvAttributeResultDataSrc*>(rule->dataSrcInfo(i));
    }

    // Members are built in declaration order: the two maps must come before sim, whose constructor
    // takes them, and sim before data, which is read from it.
    QVariantMap constants, options;
    OvSimulationData sim;
    OvResultsData* data;
    // The logged lines without their line ends.
    QStringList texts() const
    {
        QStringList out;
        for (QString line : lines)
            out << (line.endsWith('\n') ? line.chopped(1) : line);
        return out;
    }

    AutoLuaEnv lua;
    int owner = 0, other = 0;
};

}  // namespace

TEST_F(ResultsRuleTest, IdsCountMonitorRulesAndTheirSources)
{
    std::unique_ptr<OvResultsRule> a(load("{id = 'a', attributes = {'x', 'y'}}"));
    std::unique_ptr<OvResultsRule> b(load("{id = 'b', attributes = {'z'}}"));
    std::unique_ptr<OvResultsRule> s(load("{id = 's', attributes = {'w'}}", false));
    ASSERT_TRUE(a && b && s);
    EXPECT_EQ(b->ruleId(), a->ruleId() + 1);
    EXPECT_EQ(source(a.get(), 1)->trackId(), source(a.get(), 0)->trackId() + 1);
    // Track ids run on across monitor rules: if the sources of a have n and n + 1, the one of b
    // gets n + 2.
    EXPECT_EQ(source(b.get(), 0)->trackId(), source(a.get(), 0)->trackId() + 2);
    EXPECT_EQ(s->ruleId(), -1);
    EXPECT_EQ(source(s.get(), 0)->trackId(), -1);
    EXPECT_EQ(a->numDataSrcs(-1), 2);
}

TEST_F(ResultsRuleTest, AttributeSyntaxAndSharedAttributesFailTheLoad)
{
    // Neither a component in brackets nor an alias is part of the attribute syntax; node sources
    // accept both.
    EXPECT_EQ(load("{id = 'a', attributes = {'x[2]'}}"), nullptr);
    EXPECT_TRUE(logged("Invalid result attribute x[2] syntax."));
    EXPECT_EQ(load("{id = 'b', attributes = {'x as y'}}"), nullptr);

    std::unique_ptr<OvResultsRule> first(load("{id = 'c', attributes = {'shared'}}"));
    ASSERT_TRUE(first);
    // The failed rule's first attribute must not stay behind, waiting.
    EXPECT_EQ(load("{id = 'd', attributes = {'own', 'shared'}}"), nullptr);
    EXPECT_TRUE(logged("The same result attribute can NOT be associated with multiple rules: shared."));
    data->enableMonitoring();
    SignalRecorder info(data, &OvResultsData::monitoredAttributeInfoChanged);
    EXPECT_GE(data->registerResultAttribute(&owner, "own", "", Unit(), 1, 1, ""), 0);
    EXPECT_GE(data->registerResultAttribute(&owner, "shared", "", Unit(), 1, 1, ""), 0);
    // Both names get registered, but one signal goes out. It comes from first, which was never
    // added to the registry, so waiting for a name begins at load and not at addMonitorRule.
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][2].toString(), "shared");
}

TEST_F(ResultsRuleTest, RuleBeforeItsAttributeIsBoundOnRegistration)
{
    OvResultsRule* rule = load("{id = 'r', attributes = {'err'}}");
    ASSERT_TRUE(rule && data->addMonitorRule(rule));
    data->enableMonitoring();
    SignalRecorder info(data, &OvResultsData::monitoredAttributeInfoChanged);
    const auto* src = source(rule, 0);
    // -1 is the size of a source whose attribute is not registered yet.
    EXPECT_EQ(src->size(), -1);

    const int id = data->registerResultAttribute(&owner, "err", "solver error", Unit(), 1, 1, "10.3e");
    ASSERT_EQ(info.count(), 1);
    const QList<QVariant> args = info.takeFirst();
    // The arguments are read by position: 0 is the track id, 1 the rule id, 2 the name, 3 the
    // description, 6 the size of this column attribute and 8 the format.
    EXPECT_EQ(args[0].toInt(), src->trackId());
    EXPECT_EQ(args[1].toInt(), rule->ruleId());
    EXPECT_EQ(args[3].toString(), "solver error");
    EXPECT_EQ(args[6].toInt(), 1);
    EXPECT_EQ(args[8].toString(), "10.3e");
    EXPECT_EQ(src->resultId(), id);

    // Removal unbinds: nothing may read the freed description or buffer.
    data->removeRegisteredAttributes(&owner);
    EXPECT_EQ(src->resultId(), -1);
    EXPECT_EQ(src->size(), -1);
    EXPECT_EQ(src->description(), "");
    SignalRecorder values(data, &OvResultsData::monitoredValueChanged);
    // A null id picks no single rule, and r is evaluated: its unbound source is logged as UNKNOWN
    // and sends no value.
    EXPECT_TRUE(data->evalRules(QString()));
    EXPECT_EQ(values.count(), 0);
    EXPECT_TRUE(logged("UNKNOWN"));

    // Another owner may take the name once it is free. The source, waiting again since the
    // removal, binds a second time; the count is 1 because takeFirst emptied the recorder.
    EXPECT_EQ(data->registerResultAttribute(&other, "err", "", Unit(), 1, 1, ""), id);
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(src->resultId(), id);
}

TEST_F(ResultsRuleTest, OwnerReRegisteringABoundAttributeResizesTheReader)
{
    const int id = data->registerResultAttribute(&owner, "v", "", Unit(), 1, 1, "");
    // The attribute exists already, so the source is bound while the rule loads. The signal
    // recorded below therefore belongs to the new size, not to a first binding.
    OvResultsRule* rule = load("{id = 'r', attributes = {'v'}}");
    ASSERT_TRUE(rule && data->addMonitorRule(rule));
    data->enableMonitoring();
    SignalRecorder info(data, &OvResultsData::monitoredAttributeInfoChanged);

    ASSERT_EQ(data->registerResultAttribute(&owner, "v", "", Unit(), 3, 1, ""), id);
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][6].toInt(), 3);
    data->setResultAttributeValue(id, 1.0, 2.5, 3.0);
    QString error;
    // Reading the third value shows that the rule's own room grew from one value to three along
    // with the registered size.
    const double* v = rule->dataSrcValue(0, 0, error);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[2], 3.0);

    // Registering with an unchanged size is no news for the monitor, so the count stays at 1.
    ASSERT_EQ(data->registerResultAttribute(&owner, "v", "", Unit(), 3, 1, ""), id);
    EXPECT_EQ(info.count(), 1);
}

TEST_F(ResultsRuleTest, ValuesSetOnAMonitoredAttributeAreSentAtOnce)
{
    const int id = data->registerResultAttribute(&owner, "it", "", Unit(), 1, 1, "");
    const int text = data->registerResultAttribute(&owner, "phase", "", Unit(), 0, 0, "");
    OvResultsRule* rule = load("{id = 'r', attributes = {'it', 'phase'}}");
    ASSERT_TRUE(rule && data->addMonitorRule(rule));
    SignalRecorder values(data, &OvResultsData::monitoredValueChanged);
    data->setResultAttributeValue(id, 4.0);
    // With monitoring off the value is stored but not sent.
    EXPECT_EQ(values.count(), 0);

    data->enableMonitoring();
    data->setResultAttributeValue(id, 5.0);
    data->setResultAttributeValue(text, QString("elastic"));
    ASSERT_EQ(values.count(), 2);
    EXPECT_EQ(values[0][0].toInt(), source(rule, 0)->trackId());
    // Numbers travel in values and strings in text of the same data type. The last argument is
    // false for a value sent by a set and true for one sent by evalRules, as checked further down.
    EXPECT_EQ(values[0][1].value<OvResultTrackedData>().values, QVector<double>{5.0});
    EXPECT_FALSE(values[0][2].toBool());
    EXPECT_EQ(values[1][1].value<OvResultTrackedData>().text, "elastic");

    values.clear();
    SignalRecorder done(data, &OvResultsData::monitoredValueChangedDone);
    data->evalRules("r");
    ASSERT_EQ(values.count(), 2);
    EXPECT_TRUE(values[0][2].toBool());
    // The closing signal comes once per evaluation, not once per value, so a receiver can wait for
    // it before it redraws.
    EXPECT_EQ(done.count(), 1);
}

TEST_F(ResultsRuleTest, AttributeReadInARequestedUnitIsConverted)
{
    const int id = data->registerResultAttribute(&owner, "gap", "", Unit("m"), 1, 1, "");
    data->setResultAttributeValue(id, 0.25);
    std::unique_ptr<OvResultsRule> rule(load("{id = 'r', attributes = {'gap(mm)'}}"));
    ASSERT_TRUE(rule);
    QString error;
    const double* v = rule->dataSrcValue(0, 0, error);
    ASSERT_NE(v, nullptr);
    // The registry keeps 0.25 in m and the conversion happens on reading: 0.25 * 1000 = 250 mm.
    // The tolerance is 1e-12 of that value.
    EXPECT_NEAR(v[0], 250.0, 2.5e-10);
    EXPECT_EQ(rule->dataSrcInfo(0)->unit().name(), "mm");

    // The attribute must be registered before the load, since its unit is needed to find that m
    // cannot become s.
    data->registerResultAttribute(&owner, "width", "", Unit("m"), 1, 1, "");
    EXPECT_EQ(load("{id = 's', attributes = {'width(s)'}}"), nullptr);
    EXPECT_TRUE(logged("Incompatible requested unit for result attribute width: [m]x[s]."));
}

TEST_F(ResultsRuleTest, RegistryKeepsOneRulePerIdAndClearForgetsTheBindings)
{
    OvResultsRule* a = load("{id = 'a', attributes = {'x', 'y'}}");
    ASSERT_TRUE(data->addMonitorRule(a));
    std::unique_ptr<OvResultsRule> again(load("{id = 'a', attributes = {'z'}}"));
    // A refused rule stays with the caller, here the unique_ptr, and its source is not counted:
    // the two tracked ones are x and y.
    EXPECT_FALSE(data->addMonitorRule(again.get()));
    EXPECT_EQ(data->numTrackedDataSrcs(), 2);

    data->clear();
    EXPECT_TRUE(data->monitorRules().isEmpty());
    EXPECT_EQ(data->numTrackedDataSrcs(), 0);
    // The deleted rule's sources waited for x: nothing may reach them now.
    data->enableMonitoring();
    SignalRecorder info(data, &OvResultsData::monitoredAttributeInfoChanged);
    EXPECT_EQ(data->registerResultAttribute(&owner, "x", "", Unit(), 1, 1, ""), 0);
    EXPECT_EQ(info.count(), 0);
}

TEST_F(ResultsRuleTest, PrintInfoListsMonitorRulesOnly)
{
    OvLogCategory logger("test.results");
    data->printInfo(logger);
    // An empty registry prints nothing, not even the frame. With one save rule the frame and the
    // heading appear, but the save rule itself is not listed.
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_TRUE(data->addSaveRule(load("{id = 's', attributes = {'q'}}", false)));
    data->printInfo(logger);
    const QString dashes = "  " + QString(51, '-');
    EXPECT_EQ(texts(), QStringList({dashes, "  1) Monitor rules:", dashes, dashes}));
}

TEST_F(ResultsRuleTest, EvaluatingLogsTheAttributeTable)
{
    const int id = data->registerResultAttribute(&owner, "err", "", Unit("m"), 1, 1, "12.5e");
    const int vec = data->registerResultAttribute(&owner, "vec", "", Unit(), 3, 1, "");
    data->registerResultAttribute(&owner, "fmt", "", Unit(), 1, 1, "s");
    data->setResultAttributeValue(id, 1234.5);
    data->setResultAttributeValue(vec, 1.0, 2.5, 3.0);
    ASSERT_TRUE(data->addMonitorRule(load("{id = 'r', attributes = {'err', 'vec', 'fmt', 'later'}}")));
    lines.clear();
    // An unknown rule id is not an error: the call returns true and logs nothing.
    EXPECT_TRUE(data->evalRules("nothing"));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(data->evalRules("r"));
    // Names with their unit are padded to 25 characters. The format 12.5e turns 1234.5 into eleven
    // characters, hence the leading blank, while vec has no format and uses the plain default. The
    // headings of the node, cell and Gauss tables appear even though the rule has no such sources.
    const QStringList expected = {
        "Rule: r",
        "Attribute data:",
        QString("%1 %2").arg("err(m):", -25).arg(" 1.23450e+03"),
        QString("%1 %2").arg("vec():", -25).arg("[1, 2.5, 3]"),
        // A format outside the grammar is never handed to printf.
        QString("%1 %2").arg("fmt():", -25).arg("0"),
        QString("%1 %2").arg("later():", -25).arg("UNKNOWN"),
        "Node data:",
        "Cell data:",
        "Gauss data:",
    };
    EXPECT_EQ(texts(), expected);
}
