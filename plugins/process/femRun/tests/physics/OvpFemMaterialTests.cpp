// The material framework: the registry, the creation of a physics'
// materials from its table and the choice of an element's material.

#include "OvpFemPhysicsTestFixture.h"

#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"

#include "dump/OvStateDump.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "mesh/OvElementMesh.h"

namespace {

// Describes one scalar property c that need not exist, so it also loads on meshes without that
// attribute.
class TestMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    using OvpFemPhysicsCommonMaterial::OvpFemPhysicsCommonMaterial;
    const QMap<QString, QVariant>* materialMetaDataMap() const override
    {
        // Built once and shared by all instances; being static, it keeps the returned pointer
        // valid after a material is gone.
        static const QMap<QString, QVariant> description = [] {
            QMap<QString, QVariant> d;
            d.insert("properties",
                     QVariant::fromValue(Common::ValueList{value(0, "c", {shape(0)}, Common::RequiredIf())}));
            return d;
        }();
        return &description;
    }
};

// Saves its one Gauss attribute, and names a second one it does not have.
class SavingMaterial : public OvpFemPhysicsCommonMaterial
{
public:
    using OvpFemPhysicsCommonMaterial::OvpFemPhysicsCommonMaterial;
    const QMap<QString, QVariant>* materialMetaDataMap() const override
    {
        static const QMap<QString, QVariant> description = [] {
            QMap<QString, QVariant> d;
            d.insert("gaussAttributes", QVariant::fromValue(Common::ValueList{value(0, "s", {shape(0)})}));
            // The ids are positions in gaussAttributes: 0 is s, and 1 lies past the end.
            d.insert("savedGaussAttributes", QVariant::fromValue(Common::IntList{0, 1}));
            return d;
        }();
        return &description;
    }
};

OvpFemPhysicsCommonMaterial* createSaving(OvSimulationData*, int index, const QString& name,
                                          const OvLogCategory& logger)
{
    // The caller takes ownership; the registry test puts such a result in a unique_ptr.
    return new SavingMaterial(index, name, logger);
}

OvpFemPhysicsCommonMaterial* createTest(OvSimulationData*, int index, const QString& name,
                                         const OvLogCategory& logger)
{
    return new TestMaterial(index, name, logger);
}

// Types "a" (0), "b" (1) and "c" (2); "a" is the default unless told.
OvpFemPhysicsCommonMaterialFactory factory(bool withDefault = true, int indexOfC = 2)
{
    OvpFemPhysicsCommonMaterialFactory f;
    f.registerMaterial(0, "a", createTest, withDefault);
    f.registerMaterial(1, "b", createTest, false);
    f.registerMaterial(indexOfC, "c", createTest, false);
    return f;
}

TEST(OvpFemMaterialFactory, Registry)
{
    OvpFemPhysicsCommonMaterialFactory f = factory();
    f.registerMaterial(1, "b", nullptr, false);
    // Registering a name again replaces its entry: b moves from index 1 to 2, and instance() uses
    // createTest, not the null function. c has index 2 as well, which does not disturb these
    // lookups because they go by name.
    f.registerMaterial(2, "b", createTest, false);
    EXPECT_EQ(f.typeIndex("b"), 2);
    // An unknown name gives -1 here and null from instance().
    EXPECT_EQ(f.typeIndex("z"), -1);
    EXPECT_EQ(f.defaultMaterialType(), "a");
    std::unique_ptr<OvpFemPhysicsCommonMaterial> m(f.instance(nullptr, "b", physicsLogger()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->typeIndex(), 2);
    EXPECT_EQ(m->typeName(), "b");
    EXPECT_EQ(f.instance(nullptr, "z", physicsLogger()), nullptr);

    // The type map is valid when the indices run from 0 without gap or duplicate, in any order of
    // registration: {1, 0} passes, while {0, 2} has a gap, {0, 0} a duplicate and {-1, 0} a
    // negative index.
    const struct {
        QList<int> ids;
        bool ok;
    } maps[] = {{{0, 2}, false}, {{0, 0}, false}, {{1, 0}, true}, {{-1, 0}, false}};
    for (const auto& c : maps) {
        OvpFemPhysicsCommonMaterialFactory g;
        g.registerMaterial(c.ids[0], "x", createTest, false);
        g.registerMaterial(c.ids[1], "y", createTest, false);
        EXPECT_EQ(g.checkTypeMap(), c.ok) << c.ids[0] << "," << c.ids[1];
    }
}

// Adds the two things that the choice of a material depends on: an index per cell and a
// description that tells the physics where to find the table and the index.
class MaterialTest : public FemPhysicsTest
{
protected:
    // The cell attribute "mat" holds each cell's material index.
    void setIndices(const QList<double>& values)
    {
        _mesh->addCellAttributeSet(
            new OvValueInfo("mat", "mat", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1));
        std::unique_ptr<OvCellAccessor> ac(_mesh->cellAttributeAccessor("mat", Unit(), physicsLogger()));
        // Value i goes to cell i, so the list must not be longer than the mesh. On failure
        // ASSERT_TRUE leaves just this helper and the test carries on.
        for (int i = 0; i < values.size(); ++i)
            ASSERT_TRUE(ac->accessor()->setScalarValue(i, values[i]));
    }
    void describeMaterials(const char* key = "materials")
    {
        // key is the field of the loaded table that lists the materials; "mat" is the cell
        // attribute written by setIndices().
        describe("materialTable", key);
        describe("materialIndex", "mat");
    }
};

TEST_F(MaterialTest, Creation)
{
    makeMesh();
    const OvpFemPhysicsCommonMaterialFactory withDefault = factory();
    const OvpFemPhysicsCommonMaterialFactory noDefault = factory(false);
    // Three types with the indices 0, 1 and 5: the index of c is out of range for three types.
    const OvpFemPhysicsCommonMaterialFactory wrongIds = factory(true, 5);
    // Two rows are easy to misread. Without a factory loading succeeds and creates nothing, even
    // though 'a' is named. With 'a' given twice loading fails at the second one, so the first is
    // already in the list.
    const struct {
        const OvpFemPhysicsCommonMaterialFactory* f;
        const char* fields;
        bool ok;
        const char* text;
        const char* types;
    } cases[] = {
        {nullptr, "materials = { 'a' }", true, "", ""},
        {&noDefault, "", false, "TestFem: No material name was given and the physics does not specify a default "
                                "material.", ""},
        {&withDefault, "", true, "TestFem: Physics 'phys' gives no 'materials'; it takes the default material 'a'.",
         "a"},
        {&withDefault, "materials = 'b'", true, "", "b"},
        {&withDefault, "materials = { 'z' }", false, "TestFem: Unknown material type 'z'.", ""},
        {&wrongIds, "materials = { 'c' }", false, "TestFem: Material type 'c' has an invalid type index (5).", ""},
        {&withDefault, "materials = { 'a', 'a' }", false, "TestFem: Material type 'a' is given more than once.", "a"},
    };
    for (const auto& c : cases) {
        // A new physics per case, so that no material of the case before is left in the list.
        newPhysics(c.f);
        describeMaterials();
        _log.messages.clear();
        EXPECT_EQ(load(c.fields), c.ok) << c.fields;
        // value(0) of an empty log is an empty string, so an empty text in the table means that
        // nothing was logged.
        EXPECT_EQ(logged().value(0).toStdString(), c.text) << c.fields;
        QStringList types;
        for (const OvpFemPhysicsCommonMaterial* m : _physics->materialList())
            if (m)
                types << m->typeName();
        EXPECT_EQ(types.join(',').toStdString(), c.types) << c.fields;
    }
    // A single material serves every element, without an index property.
    newPhysics(&withDefault);
    describeMaterials();
    ASSERT_TRUE(load("materials = 'b'"));
    // setIndices() was not called, so there is no "mat" to read: the single material is taken as
    // it is, though b has type index 1.
    const OvpFemPhysicsCommonMaterial* b = _physics->material(_mesh->testCell(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->typeName(), "b");
    // The material works with the node accessor of its physics, not with one of its own.
    EXPECT_EQ(b->nodeAc(), _physics->nodeAc());
    EXPECT_EQ(b->nodeDim(), 2);
}

TEST_F(MaterialTest, ElementsChooseByIndex)
{
    makeMesh(5);
    // The values are cut toward zero: 2.7 gives 2, -0.5 gives 0 and -1.5 gives -1.
    setIndices({2.7, -0.5, 5, 1, -1.5});
    const OvpFemPhysicsCommonMaterialFactory f = factory();
    newPhysics(&f);
    describeMaterials();
    // An index means the factory's type index, not the position in this list: c is second here but
    // is chosen by 2. Index 1 belongs to b, which is registered but not loaded, so cell 3 gets no
    // material.
    ASSERT_TRUE(load("materials = { 'a', 'c' }"));
    const struct {
        int cell;
        const char* type;
        const char* warning;
    } cases[] = {
        {0, "c", ""},
        {1, "a", ""},
        {2, "", "TestFem: Element '2' referenced an unknown (or unloaded) material index (5)."},
        {3, "", "TestFem: Element '3' referenced an unknown (or unloaded) material index (1)."},
        {4, "", "TestFem: Element '4' referenced an unknown (or unloaded) material index (-1)."},
    };
    for (const auto& c : cases) {
        _log.messages.clear();
        const OvpFemPhysicsCommonMaterial* m = _physics->material(_mesh->testCell(c.cell));
        // No material is written as an empty string, to compare it with the table. The warnings
        // number elements from 0.
        EXPECT_EQ(m ? m->typeName().toStdString() : std::string(), c.type) << c.cell;
        EXPECT_EQ(logged().value(0).toStdString(), c.warning) << c.cell;
    }

    // Two materials without an index property cannot load.
    newPhysics(&f);
    describe("materialTable", "materials");
    // The mesh still has "mat", but the description now points to an attribute that does not
    // exist.
    describe("materialIndex", "none");
    EXPECT_FALSE(load("materials = { 'a', 'c' }"));
}

TEST_F(MaterialTest, Translations)
{
    makeMesh(2);
    // With translations these numbers mean the index given to addMaterialTranslation(), so cell 0
    // is 'soil' and cell 1 is 'void'.
    setIndices({0, 1});
    const OvpFemPhysicsCommonMaterialFactory f = factory();
    newPhysics(&f);
    describeMaterials();
    _physics->addMaterialTranslation("soil", "b", 0, true);
    // An empty type name makes 'void' a known name without a material. It still takes a place in
    // the list, which is why two entries are expected below.
    _physics->addMaterialTranslation("void", "", 1, false);
    // The later translation of a name wins, so 'soil' becomes c and no longer b.
    _physics->addMaterialTranslation("soil", "c", 0, true);
    // Two names, one of them no material: the index property still chooses.
    ASSERT_TRUE(load("materials = { 'soil', 'void' }"));
    ASSERT_EQ(_physics->materialList().size(), 2);
    EXPECT_EQ(_physics->material(QStringLiteral("soil"))->typeName(), "c");
    EXPECT_EQ(_physics->material(QStringLiteral("void")), nullptr);
    // The cell's index 0 led to 'soil' and from there to c, whose own type index is 2.
    EXPECT_EQ(_physics->material(_mesh->testCell(0))->typeIndex(), 2);
    _log.messages.clear();
    EXPECT_EQ(_physics->material(_mesh->testCell(1)), nullptr);
    EXPECT_FALSE(logged().isEmpty());

    newPhysics(&f);
    describeMaterials();
    _physics->addMaterialTranslation("soil", "b", 0, true);
    _log.messages.clear();
    // Once a translation exists, a name without one fails as untranslated, not as the unknown type
    // reported in Creation.
    EXPECT_FALSE(load("materials = { 'rock' }"));
    EXPECT_EQ(logged().value(0).toStdString(), "TestFem: Material type 'rock' could not be translated.");
}

TEST_F(MaterialTest, MaterialPropertiesAndVectorValues)
{
    makeMesh();
    _mesh->addCellAttributeSet(new OvValueInfo("c", "c", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_SCALAR, 1, 1));
    _mesh->addCellAttributeSet(new OvValueInfo("v", "v", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_VECTOR, 2, 1));
    _mesh->addCellAttributeSet(new OvValueInfo("m", "m", Unit(), OV_VK_CELL_ATTRIBUTE, OV_DIM_MATRIX, 2, 2));
    {
        std::unique_ptr<OvCellAccessor> c(_mesh->cellAttributeAccessor("c", Unit(), physicsLogger()));
        std::unique_ptr<OvCellAccessor> v(_mesh->cellAttributeAccessor("v", Unit(), physicsLogger()));
        ASSERT_TRUE(c->accessor()->setScalarValue(0, 4.0));
        const double x[2] = {1.0, 2.0};
        ASSERT_TRUE(v->accessor()->setValue(0, x));
    }
    const OvpFemPhysicsCommonMaterialFactory f = factory();
    newPhysics(&f);
    describeMaterials();
    // A physics requirement may name a property only its material describes.
    describe("properties", QVariant::fromValue(Common::ValueList{
                               value(0, "w", {shape(0)}, Common::RequiredIf("properties", "c", Common::RequiredIf::Defined))}));
    _log.messages.clear();
    // Nothing here adds an attribute w. The load succeeds because the condition on c is looked up
    // in the physics' own description, which does not have c.
    ASSERT_TRUE(load("materials = 'a'")) << logged().join('\n').toStdString();
    const OvpFemPhysicsCommonMaterial* a = _physics->materialList().value(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->propertyAc(0), nullptr);
    EXPECT_FALSE(_physics->isRequired(Common::RequiredIf("properties", "c", Common::RequiredIf::Defined)));
    // With the material passed along its properties are searched too, so the same condition now
    // holds.
    EXPECT_TRUE(_physics->isRequired(Common::RequiredIf("properties", "c", Common::RequiredIf::Defined), a));

    const OvElement* e = _mesh->testCell(0);
    // Starts with three entries to show that the call resizes it: a scalar leaves one entry and
    // the vector of 2 leaves two.
    arma::Col<double> out{9.0, 9.0, 9.0};
    EXPECT_TRUE(a->vectorPropertyValue(e, a->propertyAc(0), out, nullptr, -1));
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), std::vector<double>({4.0}));
    std::unique_ptr<OvCellAccessor> v(_mesh->cellAttributeAccessor("v", Unit(), physicsLogger()));
    EXPECT_TRUE(a->vectorPropertyValue(e, v.get(), out, nullptr, -1));
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), std::vector<double>({1.0, 2.0}));
    std::unique_ptr<OvCellAccessor> m(_mesh->cellAttributeAccessor("m", Unit(), physicsLogger()));
    // For the matrix accessor the call returns true, and out holds the same 1, 2 as after the
    // vector.
    EXPECT_TRUE(a->vectorPropertyValue(e, m.get(), out, nullptr, -1));
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), std::vector<double>({1.0, 2.0}));
    // A null accessor, as an absent optional property has, gives false.
    EXPECT_FALSE(a->vectorPropertyValue(e, nullptr, out, nullptr, -1));
}

// Its Gauss accessors hold plain arrays, which a state dump cannot track.
class UntrackedPhysics : public TestPhysics
{
public:
    using TestPhysics::TestPhysics;

protected:
    OvGaussAccessor* createGaussAttributeAccessor(const OvElementMesh* mesh, const QString& name, int, bool,
                                                  const Unit&, const OvLogCategory&) const override
    {
        // The accessors made here work on the same _storage, whatever the name or state.
        return new OvGaussAccessor(new OvTestArrayAccessor(mesh->gaussAttributeInfo(name), &_storage), nullptr);
    }

private:
    // Mutable because the const method above hands out its address for writing.
    mutable std::vector<double> _storage = std::vector<double>(16, 0.0);
};

TEST_F(MaterialTest, SavedGaussAttributes)
{
    makeMesh();
    OvpFemPhysicsCommonMaterialFactory f;
    f.registerMaterial(0, "saving", createSaving, true);
    newPhysics(&f);
    describeMaterials();
    _log.messages.clear();
    // An id past the material's Gauss attributes is reported and skipped.
    ASSERT_TRUE(load());
    // The whole log is compared, so order and number of messages count. Neither message stops the
    // load.
    EXPECT_EQ(logged(), QStringList({"TestFem: Physics 'phys' missing saved Gauss Attributes prefix.",
                                     "TestFem: Physics 'phys' invalid saved Gauss attribute id: '1'."}));
    OvpFemPhysicsCommonMaterial* m = _physics->materialList().value(0);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->gaussAttrAc(0), nullptr);
    OvStateDump dump(&_sim);
    // Attribute 0 is still added to the dump, although id 1 was refused.
    EXPECT_TRUE(m->addStateItemsToGroup(&dump, _mesh, false, 0));

    // newPhysics() would make the plain test physics, so this one is built here and gets its
    // dimension and cell types by hand.
    _physics.reset(new UntrackedPhysics(&_sim, &f));
    describe("dimension", 2);
    describe("cellTypes", QVariant::fromValue(Common::IntList{OV_TRI3, OV_TRI6}));
    describeMaterials();
    ASSERT_TRUE(load());
    OvStateDump refusing(&_sim);
    // Must exist before the call below, as it collects the messages logged from here on.
    OvLogCapture all("");
    // The list is read again, since m came from the physics that reset() destroyed. This time the
    // attribute lies in a plain array, so adding it fails and the message names s.
    EXPECT_FALSE(_physics->materialList().value(0)->addStateItemsToGroup(&refusing, _mesh, false, 0));
    EXPECT_TRUE(all.texts().contains("Error preparing FEM material state dump for 's' Gauss attribute."))
        << all.texts().join('\n').toStdString();
}

}  // namespace
