/*
 * Checks how OvModelData registers meshes, boundary conditions and discontinuity sets by id, and
 * how its printed summary shows them. A successful add hands the heap object to the model, while a
 * refused duplicate remains with the caller, so duplicates live on the stack or in a unique_ptr.
 * The summary tests capture the log of printInfo, cut out one numbered section and compare it with
 * what the object prints by itself. This ties the summary to the objects' own output instead of to
 * fixed texts.
 */
#include "OvTestMesh.h"

#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"

#include "log/OvLogCategory.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <lauxlib.h>
#include <lua.h>

#include "../OvLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A unit square as a single four-node cell, with the nodes listed counter-clockwise. Two instances
// share the id "testMesh", which the duplicate test relies on.
struct OneQuad : OvTestMesh {
    OneQuad() : OvTestMesh(2)
    {
        addNode(0, 0);
        addNode(1, 0);
        addNode(1, 1);
        addNode(0, 1);
        addCell(OV_QUAD4, {0, 1, 2, 3});
    }
};

// The lines a section prints between its header plus separator and the next
// separator.
QStringList section(const QStringList& texts, const QString& header)
{
    // The separator has to match the printed line exactly, two spaces and 51 dashes, or the end of
    // the section is not found.
    const QString sep = "  " + QString(51, '-');
    const int start = texts.indexOf(header);
    // The marker text makes a missing header visible in the failure output and keeps it from
    // looking like an empty section.
    if (start < 0)
        return {"<no header>"};
    const int end = texts.indexOf(sep, start + 2);
    return texts.mid(start + 2, end - start - 2);
}

// Runs print with a fresh logger and capture, so the returned lines come from this one call. The
// logger and the capture must use the same category name, or nothing is collected.
QStringList captured(const std::function<void(const OvLogCategory&)>& print)
{
    OvLogCategory logger(QStringLiteral("test.modelMesh"));
    OvLogCapture capture("test.modelMesh");
    print(logger);
    return capture.texts();
}

}  // namespace

TEST(OvModelDataMeshes, DuplicateIdsStayTheCallers)
{
    OvModelData model;
    // Allocated with new because the model owns it after the successful add.
    auto* mesh = new OneQuad;
    ASSERT_TRUE(model.addMesh(mesh));
    // Lives on the stack on purpose. If the refused add kept the pointer, the later clear() would
    // delete an object that was never allocated with new.
    OneQuad second;
    EXPECT_FALSE(model.addMesh(&second));
    EXPECT_EQ(model.meshes().value("testMesh"), mesh);
    EXPECT_EQ(model.meshes().size(), 1);

    auto* bc = new OvBoundaryCondition("fix", "fixed", "dirichlet", mesh, OvBoundaryConditionBase::BC_NODE);
    ASSERT_TRUE(model.addBoundaryCondition(bc));
    OvBoundaryCondition other("fix", "other", "load", mesh, OvBoundaryConditionBase::BC_CELL);
    EXPECT_FALSE(model.addBoundaryCondition(&other));
    EXPECT_EQ(model.boundaryConditions().value("fix"), bc);
    // contact b.c. have their own ids
    auto* contact = new OvContactBoundaryCondition("fix", "contact", "c", mesh, OvBoundaryConditionBase::BC_EDGE);
    ASSERT_TRUE(model.addContactBoundaryCondition(contact));
    OvContactBoundaryCondition otherContact("fix", "contact", "c", mesh, OvBoundaryConditionBase::BC_EDGE);
    EXPECT_FALSE(model.addContactBoundaryCondition(&otherContact));
    EXPECT_EQ(model.contactBoundaryConditions().value("fix"), contact);

    // b.c. point at their mesh, so clearing must not trip over the order
    model.clear();
    EXPECT_TRUE(model.meshes().isEmpty());
    EXPECT_TRUE(model.boundaryConditions().isEmpty());
    EXPECT_TRUE(model.contactBoundaryConditions().isEmpty());
    // The id "testMesh" must be free again after clear(), so a new mesh with that id is accepted.
    EXPECT_TRUE(model.addMesh(new OneQuad));
}

TEST(OvModelDataMeshes, SummaryPrintsMeshesAndBcRowsOfTheOption)
{
    QVariantMap constants;
    // The option limits how many rows of a boundary condition the summary prints, here to one.
    QVariantMap options{{"defBCSummaryPrint", 1}};
    OvSimulationData sim(nullptr, nullptr, constants, options);
    OvModelData& model = *sim.modelData();
    auto* mesh = new OneQuad;
    ASSERT_TRUE(model.addMesh(mesh));
    auto* bc = new OvBoundaryCondition("fix", "fixed", "dirichlet", mesh, OvBoundaryConditionBase::BC_NODE);
    // Three node rows are needed so that printing one row and printing them all give different
    // output.
    for (int node = 0; node < 3; ++node)
        bc->addNodeLine(node);
    ASSERT_TRUE(model.addBoundaryCondition(bc));
    auto* contact = new OvContactBoundaryCondition("touch", "contact", "c", mesh, OvBoundaryConditionBase::BC_NODE);
    ASSERT_TRUE(model.addContactBoundaryCondition(contact));

    const QStringList texts = captured([&](const OvLogCategory& l) { model.printInfo(l, &sim); });
    // Not const, because the comparison below appends the blank line that ends a section directly
    // to this list.
    QStringList meshLines = captured([&](const OvLogCategory& l) { mesh->printParameters(l); });
    EXPECT_EQ(section(texts, "  5) Meshes:"), meshLines << "");

    // The last argument of print is the row limit, where 0 means no limit. These two captures are
    // the references for the summary with and without the option.
    const QStringList oneRow = captured([&](const OvLogCategory& l) { bc->print(l, InfoLevel, 1); });
    const QStringList allRows = captured([&](const OvLogCategory& l) { bc->print(l, InfoLevel, 0); });
    // If both outputs were the same, the checks below would pass whether or not the option is
    // honoured.
    ASSERT_NE(oneRow, allRows);
    EXPECT_EQ(section(texts, "  6) Boundary conditions:"), QStringList(oneRow) << "");
    const QStringList contactLines = captured([&](const OvLogCategory& l) { contact->print(l, InfoLevel, 1); });
    EXPECT_EQ(section(texts, "  7) Contact Boundary conditions:"), QStringList(contactLines) << "");

    // without the option every row is printed
    const QStringList noOption = captured([&](const OvLogCategory& l) { model.printInfo(l, nullptr); });
    EXPECT_EQ(section(noOption, "  6) Boundary conditions:"), QStringList(allRows) << "");
}

TEST(OvModelDataMeshes, DiscontinuitySetsByIdInTheSummary)
{
    QVariantMap constants, options;
    OvSimulationData sim(nullptr, nullptr, constants, options);
    OvModelData& model = *sim.modelData();
    // Three by two nodes, numbered row by row: node j * 3 + i lies at (i, j). The two cells share
    // the edge between nodes 1 and 4.
    auto* mesh = new OvTestMesh(2, true);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            mesh->addNode(i, j);
    mesh->addCell(OV_QUAD4, {0, 1, 4, 3});
    mesh->addCell(OV_QUAD4, {1, 2, 5, 4});
    ASSERT_TRUE(model.addMesh(mesh));

    AutoLuaEnv env;
    // Builds a discontinuity set from a Lua table with the given id. The table names its mesh by
    // id, so the mesh must already be in the model when this runs.
    const auto load = [&](const char* id) {
        const QByteArray code = QByteArray("return { id = '") + id
                                + "', mesh = 'testMesh', discontinuityData = { { id = 'x', edgeList = { {1, 2} } } } }";
        EXPECT_EQ(luaL_dostring(env.state(), code.constData()), LUA_OK);
        // The wrapper is created from the top of the stack and used after the pop, so it must hold
        // the table by its own reference. The pop keeps the stack balanced between calls.
        LuaTable table(&env, -1, true);
        lua_pop(env.state(), 1);
        OvLogCategory logger(QStringLiteral("test.modelMesh"));
        OvLogCapture capture("test.modelMesh");
        OvDiscontinuitySet* loaded = OvDiscontinuitySet::loadFromTable(table, &sim, logger);
        // ASSERT macros need a void function, so this lambda only records the failure and returns
        // the null pointer. The callers stop the test with their own ASSERT_NE.
        EXPECT_TRUE(loaded) << qPrintable(capture.texts().join('\n'));
        return loaded;
    };
    OvDiscontinuitySet* set = load("cracks");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(model.addDiscontinuitySet(set));
    // The model refuses this second set with the same id, so the unique_ptr stays its owner and
    // deletes it.
    std::unique_ptr<OvDiscontinuitySet> again(load("cracks"));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(model.addDiscontinuitySet(again.get()));
    EXPECT_EQ(model.discontinuitySets().value("cracks"), set);

    const QStringList texts = captured([&](const OvLogCategory& l) { model.printInfo(l, &sim); });
    const QStringList setLines = captured([&](const OvLogCategory& l) { set->printParameters(l, InfoLevel); });
    EXPECT_EQ(section(texts, "  9) Discontinuity sets:"), QStringList(setLines) << "");
    model.clear();
    EXPECT_TRUE(model.discontinuitySets().isEmpty());
}
