/*
 * Checks the registry of result attributes with no simulation behind it. Registering a name hands
 * out an id, numeric attributes from 0 and string attributes from 1000, and later sets and reads
 * go through that id. An attribute belongs to the address passed as its owner, which decides who
 * may register the name again and what a removal takes away. Refusals show as a -1 id or a log
 * line, so the tests compare the log as well as the stored values.
 */
#include "log/tests/OvLogTestFixture.h"
#include "results/OvAttributeResultDataSrcInfo.h"
#include "results/OvResultsData.h"

#include <unit/Unit.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

class ResultsDataTest : public OvLogTest
{
protected:
    OvResultsData data{nullptr};
    // Two owners as the registry sees them: it is handed the addresses, and the tests make no use
    // of the int values.
    int owner = 0, other = 0;
};

}  // namespace

TEST_F(ResultsDataTest, NumericTableHoldsAThousandAndReusesSlots)
{
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(data.registerResultAttribute(&owner, QString("a%1").arg(i), "", Unit(), 1, 1, ""), i);
    EXPECT_EQ(data.registerResultAttribute(&other, "full", "", Unit(), 1, 1, ""), -1);
    EXPECT_EQ(data.resultAttributeId("full"), -1);
    data.removeRegisteredAttributes(&owner);
    EXPECT_EQ(data.resultAttributeId("a5"), -1);
    EXPECT_EQ(data.resultAttributeInfo(5), nullptr);
    EXPECT_EQ(data.resultAttributeBuffer(5), nullptr);
    // The freed slot 0 goes to a new attribute, so an id kept across a removal may name something
    // else.
    EXPECT_EQ(data.registerResultAttribute(&other, "again", "", Unit(), 2, 1, ""), 0);
}

TEST_F(ResultsDataTest, StringAttributesStartAtAThousand)
{
    EXPECT_EQ(data.registerResultAttribute(&owner, "status", "state", Unit(), 0, 0, ""), 1000);
    EXPECT_FALSE(OvResultsData::isNumericResult(1000));
    const QString value = data.resultAttributeString(1000);
    EXPECT_TRUE(value.isEmpty());
    // Empty but not null marks a registered string without a value yet; the unknown id 1001 below
    // gives null.
    EXPECT_FALSE(value.isNull());
    data.setResultAttributeValue(1000, QString("running"));
    EXPECT_EQ(data.resultAttributeString(1000), "running");
    EXPECT_TRUE(data.resultAttributeString(1001).isNull());
    EXPECT_EQ(data.resultAttributeInfo(1000)->description(), "state");
}

TEST_F(ResultsDataTest, ReRegistrationKeepsTheIdAndResetsValues)
{
    const int id = data.registerResultAttribute(&owner, "err", "error", Unit(), 1, 1, "g");
    data.setResultAttributeValue(id, 4.0);
    EXPECT_EQ(data.registerResultAttribute(&owner, "err", "other text", Unit(), 3, 1, "e"), id);
    EXPECT_EQ(data.resultAttributeInfo(id)->size(), 3);
    // The size follows the second call and the values restart at zero, but the first description
    // stays.
    EXPECT_EQ(data.resultAttributeInfo(id)->description(), "error");
    EXPECT_EQ(data.resultAttributeBuffer(id)[0], 0.0);
    EXPECT_EQ(data.resultAttributeBuffer(id)[2], 0.0);
    // A numeric attribute cannot turn into a string one, whose ids lie in another range, and
    // another owner is refused even with the same 3x1 size.
    EXPECT_EQ(data.registerResultAttribute(&owner, "err", "", Unit(), 0, 0, ""), -1);
    EXPECT_EQ(data.registerResultAttribute(&other, "err", "", Unit(), 3, 1, ""), -1);
}

TEST_F(ResultsDataTest, ValueSetsThatDoNotFitWriteNothing)
{
    const int one = data.registerResultAttribute(&owner, "one", "", Unit(), 1, 1, "");
    const int three = data.registerResultAttribute(&owner, "three", "", Unit(), 3, 1, "");
    data.setResultAttributeValue(one, 7.0);
    struct Case {
        const char* what;
        std::function<void()> set;
        int id;
    } cases[] = {
        {"three values on 1x1", [&] { data.setResultAttributeValue(one, 1.0, 2.0, 3.0); }, one},
        {"unknown id", [&] { data.setResultAttributeValue(999, 1.0); }, 999},
        {"negative id", [&] { data.setResultAttributeValue(-4, 1.0); }, -4},
        {"string id", [&] { data.setResultAttributeValue(1000, 1.0); }, 1000},
        {"short vector", [&] { data.setResultAttributeValue(three, arma::vec{1.0, 2.0}); }, three},
        {"text on numeric", [&] { data.setResultAttributeValue(one, QString("x")); }, one},
    };
    for (const Case& c : cases) {
        // Without this, the message of an earlier case with the same id could pass for the one
        // expected here.
        lines.clear();
        c.set();
        EXPECT_TRUE(logged(QString("Invalid result attribute id or value size %1.").arg(c.id))) << c.what;
    }
    EXPECT_EQ(data.resultAttributeBuffer(one)[0], 7.0);
    EXPECT_EQ(data.resultAttributeBuffer(three)[0], 0.0);
    // Separate values may be fewer than the size: two on 3x1 fill the first two places and leave
    // the third at 0, whereas the vector of two above was refused.
    data.setResultAttributeValue(three, 1.0, 2.0);
    data.setResultAttributeValue(one, arma::mat(1, 1, arma::fill::value(5.0)));
    EXPECT_EQ(data.resultAttributeBuffer(three)[1], 2.0);
    EXPECT_EQ(data.resultAttributeBuffer(three)[2], 0.0);
    EXPECT_EQ(data.resultAttributeBuffer(one)[0], 5.0);
}

TEST_F(ResultsDataTest, CurrentTimeIsRegisteredOnFirstUse)
{
    data.setCurrentTime(2.5);
    const int id = data.resultAttributeId("time");
    ASSERT_GE(id, 0);
    EXPECT_EQ(data.resultAttributeBuffer(id)[0], 2.5);
    EXPECT_EQ(data.resultAttributeInfo(id)->description(), "Current simulation time");

    OvResultsData taken(nullptr);
    ASSERT_EQ(taken.registerResultAttribute(&other, "time", "", Unit(), 1, 1, ""), 0);
    // The name belongs to another owner here, so the time is not written and the value stays 0.
    taken.setCurrentTime(9.0);
    EXPECT_EQ(taken.resultAttributeBuffer(0)[0], 0.0);
}
