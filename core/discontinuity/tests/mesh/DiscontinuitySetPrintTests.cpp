/*
 * Prints discontinuity sets to the log and compares the captured lines with the expected text. A
 * DiscTestModel holds a unit-grid mesh and loads the sets from Lua text. The OvLogCapture on the
 * model's log category is created only after that, so messages from loading stay out of the
 * comparison. The lines are checked as one complete list, searched for single lines, or joined
 * into one text where only the order of words counts.
 */
#include "DiscontinuityTestSupport.h"

#include "discontinuity/OvDiscontinuity.h"

TEST(DiscontinuitySetPrint, ParametersListTheSetAndItsDiscontinuities)
{
    DiscTestModel model;
    // The set below asks for addElements, which needs these capabilities from the mesh.
    model.add(discGridMesh(2, 1, true, OV_QUAD4, {"addNodes", "addCells", "editGroups"}));
    model.addPropertySet(new DiscTestPropertySet("rock", {"kn"}, {"soft", "hard"}));
    OvDiscontinuitySet* set = model.loadAndBuild(
        "{ id = 'set', description = 'cracks', mesh = 'testMesh', addElements = true, snapTol = 0.05,"
        "  properties = {'rock'}, discontinuityData = {"
        "  { id = 'a', cellGroup = 'g', rock = 2, polyline = {{-1, 0.5}, {3, 0.5}} },"
        "  { id = 'b', rock = 1, polyline = {{0.5, 0.25}, {0.5, 0.75}} } } }");
    ASSERT_NE(set, nullptr);
    OvLogCapture capture("orva.test.disc");
    set->printParameters(model.logger(), InfoLevel);
    // The complete list is compared, so an added, missing or reordered line fails. On the 2 x 1
    // grid, a runs along y = 0.5 through both cells and gets two intersections, while b stays
    // inside the first cell and gets one.
    EXPECT_EQ(capture.texts(), QStringList({"Id            : set", "Description   : cracks", "Type          : polyline",
                                            "Mesh          : testMesh", "Spatial index : ", "Snap tolerance: 0.05",
                                            "Add elem. (extra dofs) : true (false)", "No internal nodes      : false",
                                            "Internal intersections : false", "Discard original geom. : false",
                                            "Attributes :", "Property sets  : rock", "Discontinuities :",
                                            "Id : a, cellGroup = 'g', [rock = 2] - num segments = 1, num "
                                            "intersections = 2",
                                            "Id : b, cellGroup = '', [rock = 1] - num segments = 1, num "
                                            "intersections = 1"}));
}

TEST(DiscontinuitySetPrint, SectionsAndMemoryFollowTheKind)
{
    DiscTestModel model;
    model.add(discGridMesh(2, 1, true));
    const QString attributes = "attributes = { {id = 'w', defVal = 1} }";
    OvDiscontinuitySet* lines = model.loadAndBuild(polylineSet({"{{-1, 0.5}, {3, 0.5}}"}, attributes));
    OvDiscontinuitySet* edges = model.loadAndBuild(QString("{ id = 'e', mesh = 'testMesh', %1, discontinuityData = {"
                                                           "  { id = 'x', edgeList = { {1, 2} } } } }")
                                                       .arg(attributes));
    ASSERT_TRUE(lines && edges);

    OvLogCapture capture("orva.test.disc");
    lines->print(model.logger(), InfoLevel);
    EXPECT_TRUE(capture.texts().contains("Attribute values :"));
    EXPECT_TRUE(capture.texts().contains("p1 : {-1, 0.5}, {3, 0.5}"));
    EXPECT_TRUE(capture.texts().contains("Mesh intersections :"));
    // contains() on a string list matches whole entries, so this finds the bare heading of the
    // item's records, not the geometry line that begins with the same characters.
    EXPECT_TRUE(capture.texts().contains("p1 :"));
    // Without this the polyline set's lines would remain and the check below for an absent
    // intersection heading would fail.
    capture.messages.clear();
    edges->print(model.logger(), InfoLevel);
    EXPECT_TRUE(capture.texts().contains("x : {1, 2}"));
    EXPECT_FALSE(capture.texts().contains("Mesh intersections :"));

    capture.messages.clear();
    const quint64 total = lines->printMemoryStatistics(model.logger(), InfoLevel);
    EXPECT_EQ(total, lines->usedMemory());
    // value(0) gives an empty string when nothing was logged, so the check fails instead of
    // reading past the end.
    EXPECT_TRUE(capture.texts().value(0).startsWith("set          - "));
    EXPECT_TRUE(capture.texts().contains("Geometry + intersection data:"));
    // Two cells of one record each: two map nodes, no heap slots.
    const quint64 geometry = lines->discontinuity(0)->usedGeometryMemory();
    const quint64 records = lines->discontinuity(0)->usedIntersectionMemory();
    // Strictly greater, because the total also covers what the set stores around its single item.
    EXPECT_GT(total, geometry + records);
    capture.messages.clear();
    edges->printMemoryStatistics(model.logger(), InfoLevel);
    EXPECT_TRUE(capture.texts().contains("Geometry data:"));
    EXPECT_FALSE(capture.texts().contains("Geometry + intersection data:"));
}

// attributeIds() returns the names sorted, the table keeps the order of definition. Defining zeta
// before alpha makes the two orders differ, so one cannot pass for the other.
TEST(DiscontinuitySetPrint, AttributeColumnsInDefinitionOrder)
{
    DiscTestModel model;
    model.add(discGridMesh(1, 1, true));
    OvDiscontinuitySet* set = model.load(polylineSet(
        {"{{0, 0}, {1, 1}}"}, "attributes = { {id = 'zeta', defVal = 1}, {id = 'alpha', defVal = 2} }"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->attributeIds(), QStringList({"alpha", "zeta"}));
    OvLogCapture capture("orva.test.disc");
    set->print(model.logger(), InfoLevel);
    const QString text = capture.texts().join("\n");
    // The search for the columns starts at this heading, since the ids may also be printed before
    // the table.
    const int table = text.indexOf("Attribute values :");
    ASSERT_GE(table, 0);
    // A missing alpha gives -1, which is below any valid zeta position and so fails the last check
    // too.
    const int zeta = text.indexOf("zeta", table), alpha = text.indexOf("alpha", table);
    ASSERT_GE(zeta, 0);
    EXPECT_LT(zeta, alpha);
}
