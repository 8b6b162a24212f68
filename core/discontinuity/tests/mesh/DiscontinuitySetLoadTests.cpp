/*
 * Loads discontinuity sets from Lua section text and checks the result: type, geometry, property
 * and attribute lookup, snap tolerance, and the text logged on refusal. The fixture holds a model
 * with a 2 x 2 quad mesh and two property sets; tests that need a solid mesh or other options
 * build their own model. Refused loads are judged by a null result and by the messages
 * OvLogCapture collected, so the capture has to exist before the load. Item, point and property
 * entry numbers count from 1 in section text and from 0 in the loaded objects.
 */
#include "DiscontinuityTestSupport.h"

#include "discontinuity/OvDiscontinuity.h"
#include "discontinuity/OvDiscontinuityAccessor.h"
#include "discontinuity/OvItemListDiscontinuity.h"
#include "discontinuity/OvPolylineDiscontinuity.h"
#include "discontinuity/OvTriSurfaceDiscontinuity.h"
#include "model/OvValueInfo.h"

namespace {

class DiscontinuitySetLoad : public ::testing::Test
{
protected:
    DiscontinuitySetLoad() : DiscontinuitySetLoad(QVariantMap()) {}
    explicit DiscontinuitySetLoad(const QVariantMap& options) : model(options)
    {
        mesh = model.add(discGridMesh(2, 2, true));
        rock = model.addPropertySet(new DiscTestPropertySet("rock", {"kn", "ks"}, {"soft", "hard"}));
        // The outer index is the property and the inner one the entry: kn is 1 for soft and 2 for
        // hard, ks is 10 and 20. A discontinuity with rock = 'hard' therefore reads kn as 2.
        rock->values = {{1.0, 2.0}, {10.0, 20.0}};
        fluid = model.addPropertySet(new DiscTestPropertySet("fluid", {"perm"}, {"a", "b", "c"}));
    }

    // Runs a load that must be refused and returns what it logged. The null check does not stop
    // the test, so the messages come back either way.
    QStringList fatal(const QString& constructor)
    {
        OvLogCapture capture("orva.test.disc");
        EXPECT_EQ(model.load(constructor), nullptr) << qPrintable(constructor);
        return capture.texts();
    }

    DiscTestModel model;
    DiscTestMesh* mesh;
    DiscTestPropertySet* rock;
    DiscTestPropertySet* fluid;
};

}  // namespace

// One section serves the whole test. f1 picks rock by name and fluid by number, f2 the other way
// round, and f1 leaves out its second attribute value.
TEST_F(DiscontinuitySetLoad, TypeGeometryAndFieldsFromTheSection)
{
    OvDiscontinuitySet* set = model.load(
        "{ id = 'faults', description = 'two faults', mesh = 'testMesh', properties = {'rock', 'fluid'},"
        "  attributes = { {id = 'aperture', unit = 'm', defVal = 0.5}, {id = 'age', defVal = 3} },"
        "  discontinuityData = {"
        "    { id = 'f1', rock = 'hard', fluid = 3, attributeValues = {0.1}, polyline = {{0, 0.5}, {2, 0.5}} },"
        "    { id = 'f2', rock = 1, fluid = 'a', attributeValues = {0.2, 7}, polyline = {{0.5, 0}} } } }");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->id(), "faults");
    EXPECT_EQ(set->description(), "two faults");
    EXPECT_EQ(set->type(), OvDiscontinuitySet::PolylineType);
    EXPECT_EQ(set->mesh(), mesh);
    EXPECT_EQ(set->spatialIndex(), nullptr);
    EXPECT_EQ(set->snapTolerance(), 0.0);
    ASSERT_EQ(set->numDiscontinuities(), 2);
    EXPECT_EQ(set->discontinuityIndex("f2"), 1);
    EXPECT_EQ(set->discontinuityIndex("nope"), -1);

    const OvDiscontinuity* f1 = set->discontinuity(0);
    const OvDiscontinuity* f2 = set->discontinuity(1);
    EXPECT_EQ(f1->cellGroupIndex(), -1);
    // A name and a number both end as a 0-based index: 'hard' becomes 1, fluid = 3 becomes 2 and
    // rock = 1 becomes 0.
    EXPECT_EQ(f1->propertyIndex(0), 1);
    EXPECT_EQ(f1->propertyIndex(1), 2);
    EXPECT_EQ(f2->propertyIndex(0), 0);
    EXPECT_EQ(f2->propertyIndex(1), 0);
    EXPECT_EQ(f1->numElements(), 1);
    EXPECT_EQ(f2->numElements(), 0);  // one point, no segment
    const auto* p1 = dynamic_cast<const OvPolylineDiscontinuity*>(f1);
    ASSERT_NE(p1, nullptr);
    ASSERT_EQ(p1->numPoints(), 2);
    // Coordinates are packed as x, y pairs on this 2D mesh, so index 2 is the x of the second
    // point.
    EXPECT_EQ(p1->points()[2], 2.0);

    // Sorted ids; values in definition order, defaults where none given.
    EXPECT_EQ(set->attributeIds(), QStringList({"age", "aperture"}));
    EXPECT_EQ(set->numAttributeStates("age"), 1);
    EXPECT_EQ(set->numAttributeStates("nope"), -1);
    EXPECT_EQ(set->attributeInfo("nope"), nullptr);
    // The caller owns the accessors, hence the unique_ptr. The stored 0.1 m is requested in mm and
    // reads as 100.
    std::unique_ptr<OvDiscontinuityAccessor> aperture(set->attributeAccessor("aperture", Unit("mm"), model.logger()));
    std::unique_ptr<OvDiscontinuityAccessor> age(set->attributeAccessor("age", Unit(), model.logger()));
    ASSERT_TRUE(aperture && age);
    EXPECT_DOUBLE_EQ(aperture->scalarValue(f1), 100.0);
    EXPECT_DOUBLE_EQ(aperture->scalarValue(f2), 200.0);
    // The single value of f1 goes to aperture, the first attribute defined, so its age falls back
    // to 3.
    EXPECT_DOUBLE_EQ(age->scalarValue(f1), 3.0);
    EXPECT_DOUBLE_EQ(age->scalarValue(f2), 7.0);
    EXPECT_EQ(set->attributeAccessor("nope", Unit(), model.logger()), nullptr);

    // Properties by the first set that defines them, indexed by the entry.
    EXPECT_EQ(set->propertySetIndex("ks"), 0);
    EXPECT_EQ(set->propertySetIndex("perm"), 1);
    EXPECT_EQ(set->propertySetIndex("nope"), -1);
    EXPECT_EQ(set->propertyInfo("perm")->id(), "perm");
    EXPECT_EQ(set->propertyInfo("nope"), nullptr);
    std::unique_ptr<OvDiscontinuityAccessor> kn(set->propertyAccessor("kn", Unit(), model.logger()));
    ASSERT_TRUE(kn);
    EXPECT_DOUBLE_EQ(kn->scalarValue(f1), 2.0);
    EXPECT_DOUBLE_EQ(kn->scalarValue(f2), 1.0);
    EXPECT_EQ(set->propertyAccessor("nope", Unit(), model.logger()), nullptr);
}

// Surface and face entries are tried on a single hexahedron, as the fixture's quad mesh refuses a
// faceList; edge lists use the quads.
TEST_F(DiscontinuitySetLoad, TypeIsTakenFromTheFirstEntry)
{
    struct Case {
        const char* geometry;
        OvDiscontinuitySet::DiscontinuityType type;
    };
    DiscTestModel solid;
    auto* hex = new DiscTestMesh(3, false);
    // The bits of k are the corner coordinates: k = 5 is binary 101 and gives x = 1, y = 0, z = 1.
    for (int k = 0; k < 8; ++k)
        hex->addNode(k & 1, (k >> 1) & 1, k >> 2);
    // Counting in bits jumps across a face, while a hexahedron lists the corners of its bottom and
    // top faces in a circle, so 3 comes before 2 and 7 before 6.
    hex->addCell(OV_HEX8, {0, 1, 3, 2, 4, 5, 7, 6});
    solid.add(hex);
    const Case cases[] = {
        {"surfaceData = { {{0,0,0.5}, {1,0,0.5}, {0,1,0.5}}, {{1, 2, 3}} }", OvDiscontinuitySet::TriSurfaceType},
        {"faceList = { {1, 6} }", OvDiscontinuitySet::FaceListType},
    };
    for (const Case& c : cases) {
        OvDiscontinuitySet* set = solid.load(
            QString("{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'a', %1 } } }").arg(c.geometry));
        ASSERT_NE(set, nullptr) << c.geometry;
        EXPECT_EQ(set->type(), c.type);
        EXPECT_EQ(set->discontinuity(0)->numElements(), 1);
    }
    OvDiscontinuitySet* edges = model.load("{ id = 'e', mesh = 'testMesh', discontinuityData = {"
                                           "  { id = 'a', edgeList = { {1, 2}, {4, 4} } }, { id = 'b', edgeList = {} } } }");
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->type(), OvDiscontinuitySet::EdgeListType);
    const auto* a = dynamic_cast<const OvItemListDiscontinuity*>(edges->discontinuity(0));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->numItems(), 2);
    // Pairs are stored flat: {1, 2}, {4, 4} become 0, 1, 3, 3, four ints that make up the 16 bytes
    // checked below.
    EXPECT_EQ(a->items()[2], 3);
    EXPECT_EQ(a->items()[3], 3);
    EXPECT_EQ(a->usedGeometryMemory(), 16u);
    EXPECT_TRUE(edges->buildIntersectionMaps(model.logger()));
    EXPECT_EQ(a->numIntersections(), 2);

    // The capture starts after loading and building, so it holds the printed lines only. An empty
    // list still prints its id, but after clearGeometry nothing is printed, which is why three
    // calls leave two lines.
    OvLogCapture capture("orva.test.disc");
    edges->discontinuity(0)->printGeometry(model.logger(), InfoLevel);
    edges->discontinuity(1)->printGeometry(model.logger(), InfoLevel);
    edges->discontinuity(0)->clearGeometry();
    edges->discontinuity(0)->printGeometry(model.logger(), InfoLevel);
    EXPECT_EQ(capture.texts(), QStringList({"a : {1, 2}, {4, 4}", "b : "}));
    EXPECT_EQ(a->numElements(), 0);
    EXPECT_EQ(a->usedGeometryMemory(), 0u);
}

TEST_F(DiscontinuitySetLoad, SnapToleranceFromTheSectionOrTheOption)
{
    OvDiscontinuitySet* own = model.load(polylineSet({"{{0, 0}, {1, 1}}"}, "snapTol = 0.25"));
    ASSERT_NE(own, nullptr);
    // 0.25 and 0.125 are exact in binary, so plain equality is enough here.
    EXPECT_EQ(own->snapTolerance(), 0.25);

    // Options are passed at construction, so the fallback needs a second model. The fixture's
    // model has no such option, and there a section without snapTol yields 0.
    DiscTestModel configured(QVariantMap{{"defDiscSnapTol", 0.125}});
    configured.add(discGridMesh(1, 1, false));
    OvDiscontinuitySet* fromOption = configured.load(polylineSet({"{{0, 0}, {1, 1}}"}));
    ASSERT_NE(fromOption, nullptr);
    EXPECT_EQ(fromOption->snapTolerance(), 0.125);
}

TEST_F(DiscontinuitySetLoad, FatalMessages)
{
    struct Case {
        const char* constructor;
        const char* message;
    };
    // Positions in the messages count from 1. The mesh has four cells of four edges, so {5, 1}
    // fails in column 1 and {1, 5} in column 2. rock has two entries, which makes 0 and 3 the
    // nearest numbers outside its range. Naming rock twice defines kn and ks twice. The empty
    // message in the last case selects a comparison of the beginning only.
    const Case cases[] = {
        {"{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'a', faceList = { {1, 1} } } } }",
         "Incompatible mesh and geometric data types for discontinuity set 's'."},
        {"{ id = 's', mesh = 'testMesh', addElements = true, discontinuityData = { { id = 'a', polyline = {} } } }",
         "Incompatible mesh capabilities for discontinuity set 's'. Mesh does not support adding nodes and/or elements."},
        {"{ id = 's', mesh = 'testMesh', properties = {'rock'}, discontinuityData = { { id = 'a', rock = 'medium', "
         "polyline = {} } } }",
         "Invalid property value for discontinuity a from discontinuity set s."},
        {"{ id = 's', mesh = 'testMesh', properties = {'rock'}, discontinuityData = { { id = 'a', rock = 0, "
         "polyline = {} } } }",
         "Invalid property value for discontinuity a from discontinuity set s."},
        {"{ id = 's', mesh = 'testMesh', properties = {'rock'}, discontinuityData = { { id = 'a', rock = 3, "
         "polyline = {} } } }",
         "Invalid property value for discontinuity a from discontinuity set s."},
        {"{ id = 's', mesh = 'testMesh', properties = {'rock', 'rock'}, discontinuityData = { { id = 'a', "
         "polyline = {} } } }",
         "Invalid property sets for discontinuity set s.\nEvery property id should be unique among all referenced "
         "property sets."},
        {"{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'a', edgeList = { {1, 1}, {5, 1} } } } }",
         "Invalid edgeList value at entry 2, column 1 for discontinuity a."},
        {"{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'a', edgeList = { {1, 5} } } } }",
         "Invalid edgeList value at entry 1, column 2 for discontinuity a."},
        {"{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'a', polyline = { {0, 0}, 3 } } } }",
         "Invalid polyline entry 2 for discontinuity a. Expecting a table."},
        {"{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'a', polyline = { {0, 'x'} } } } }",
         "Invalid polyline value at entry 1, column 2 for discontinuity a."},
        {"{ id = 's', mesh = 'testMesh', attributes = { {id = 'w', defVal = 1} }, discontinuityData = { { id = 'a', "
         "attributeValues = { 'x' }, polyline = {} } } }",
         ""},
    };
    for (const Case& c : cases) {
        const QStringList texts = fatal(c.constructor);
        // last() must not be called on an empty list. Only the last message is compared, so a load
        // may log others before it.
        ASSERT_FALSE(texts.isEmpty()) << c.constructor;
        if (*c.message)
            EXPECT_EQ(texts.last(), QString(c.message));
        else
            EXPECT_TRUE(texts.last().startsWith("Invalid attribute for discontinuity a, column 1 for discontinuity "
                                                "set s."))
                << qPrintable(texts.last());
    }
}

// Tries both ends of the index range against three points. The first triangle is valid, so the
// error must name entry 2: 0 is too low in column 1, and 4 is too high in column 3.
TEST_F(DiscontinuitySetLoad, TriangleIndicesAreCheckedAgainstThePoints)
{
    DiscTestModel solid;
    auto* hex = new DiscTestMesh(3, false);
    for (int k = 0; k < 8; ++k)
        hex->addNode(k & 1, (k >> 1) & 1, k >> 2);
    hex->addCell(OV_HEX8, {0, 1, 3, 2, 4, 5, 7, 6});
    solid.add(hex);
    for (const char* triangle : {"{0, 1, 2}", "{1, 2, 4}"}) {
        // A fresh capture per load makes value(0) the first message of this load. value() gives an
        // empty string if there is none, so the comparison fails without an out-of-range access.
        OvLogCapture capture("orva.test.disc");
        EXPECT_EQ(solid.load(QString("{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'a', surfaceData = "
                                     "{ {{0,0,0}, {1,0,0}, {0,1,0}}, {{1, 2, 3}, %1} } } } }")
                                 .arg(triangle)),
                  nullptr);
        const int column = QString(triangle) == "{0, 1, 2}" ? 1 : 3;
        EXPECT_EQ(capture.texts().value(0),
                  QString("Invalid surfaceData tri incidences value at entry 2, column %1 for discontinuity a.").arg(column));
    }
    OvLogCapture capture("orva.test.disc");
    // Gives one table where the points and the triangles are expected as two.
    EXPECT_EQ(solid.load("{ id = 's', mesh = 'testMesh', discontinuityData = { { id = 'a', surfaceData = { {} } } } }"),
              nullptr);
    EXPECT_EQ(capture.texts().value(0), "Invalid surfaceData entry for discontinuity a. Expecting a pair of tables.");
}

// For edge lists the flag is dropped with a message and the load still succeeds; polylines keep it
// and act on it when the maps are built.
TEST_F(DiscontinuitySetLoad, DiscardOriginalGeometryOnEdgeListsNeedsAddedElements)
{
    OvLogCapture capture("orva.test.disc");
    OvDiscontinuitySet* edges = model.load("{ id = 'e', mesh = 'testMesh', discardOriginalGeometry = true,"
                                           "  discontinuityData = { { id = 'a', edgeList = { {1, 2} } } } }");
    ASSERT_NE(edges, nullptr);
    EXPECT_FALSE(edges->discardOriginalGeometry());
    EXPECT_EQ(capture.texts(), QStringList({"The discardOriginalGeometry flag can not be used with edge list or cell "
                                            "list discontinuity set types when addElements is false, and will be "
                                            "ignored for discontinuity set 'e'."}));
    OvDiscontinuitySet* lines = model.load(polylineSet({"{{0, 0.5}, {2, 0.5}}"}, "discardOriginalGeometry = true"));
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->discardOriginalGeometry());
    ASSERT_TRUE(lines->buildIntersectionMaps(model.logger()));
    const auto* p = dynamic_cast<const OvPolylineDiscontinuity*>(lines->discontinuity(0));
    // The points are gone once the maps are built, while the intersections stay available.
    EXPECT_EQ(p->points(), nullptr);
    EXPECT_EQ(p->numIntersections(), 2);
}

TEST_F(DiscontinuitySetLoad, DiscontinuityAccessorsRefuseFunctionValues)
{
    OvDiscontinuitySet* set = model.load(polylineSet({"{{0, 0.5}, {2, 0.5}}"}, "attributes = { {id = 'w', defVal = 1} }"));
    ASSERT_NE(set, nullptr);
    std::unique_ptr<OvDiscontinuityAccessor> w(set->attributeAccessor("w", Unit(), model.logger()));
    ASSERT_TRUE(w);
    const OvDiscontinuity* d = set->discontinuity(0);
    QString message;
    OvLogCapture capture("orva.test.disc");
    // This call reports through its message argument; the two overloads below log the same text,
    // which accounts for the count of 2. The casts choose the overload, as a bare nullptr would
    // fit both.
    EXPECT_FALSE(w->setFunctionFromName(d, "f", message));
    EXPECT_EQ(message, "Discontinuity accessor does not accept function values.");
    EXPECT_FALSE(w->setFunctionValue(d, static_cast<OvUserFunction*>(nullptr)));
    EXPECT_FALSE(w->setFunctionValue(d, static_cast<OvUserFunctionEvaluator*>(nullptr)));
    EXPECT_EQ(capture.texts().count("Discontinuity accessor does not accept function values."), 2);
    // A write through one accessor shows through another of the same state.
    std::unique_ptr<OvDiscontinuityAccessor> other(set->attributeAccessor("w", Unit(), model.logger()));
    // The second accessor was created before this write, so reading 4.5 through it shows that it
    // took no copy of the value. The write also ends the default state of the entry for both.
    EXPECT_TRUE(w->setScalarValue(d, 4.5));
    EXPECT_DOUBLE_EQ(other->scalarValue(d), 4.5);
    EXPECT_FALSE(other->isDefValue(d));
}
