// Cell property rows of element meshes over property sets of the
// property-set plugin: group defaults by number or line id, row overrides,
// the errors of rows that name no line, accessors in other units and rows
// restored from a dump.

#include "OvpModelFixture.h"

#include "dump/OvStateDump.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "mesh/OvElementMesh.h"

#include "unit/Unit.h"

#include <memory>
#include <vector>

namespace {

const QByteArray materials = "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps',"
                             "  properties = {{ id = 'E', unit = 'kPa' }, { id = 'nu' }},"
                             "  values = {{ id = 'soft', E = 1000, nu = 0.3 }, { id = 'hard', E = 5000, nu = 0.2 },"
                             "            { E = 9000 }} }\n";

// Three quad4 cells in a row; cells carries the group's keys and rows.
QByteArray elemMesh(const QByteArray& cells, const QByteArray& extra = "")
{
    // Nodes 1 to 4 form the bottom edge and 5 to 8 the top, so the first cell is 1,2,6,5. The
    // cells text lands inside the open group table, which is why it can hold both the group
    // default and cellList; extra follows after cellData is closed.
    return "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm',"
           "  nodeData = {{0,0},{1,0},{2,0},{3,0},{0,1},{1,1},{2,1},{3,1}}, cellProperties = {'mat'},"
           "  cellData = {{ cellType = 'quad4', cellGroup = 'g', " +
           cells + " }}" + extra + " }\n";
}

// Collects, in cell order, the zero-based line each cell uses in the mesh's first property set, so
// 'mat = 2' in the input shows up as 1. If 'm' is absent or is not a cell mesh the result is
// empty, and the comparison fails instead of dereferencing null.
std::vector<int> rows(const OvpModelFixture& model)
{
    auto* mesh = dynamic_cast<OvCellMesh*>(model.modelData()->meshes().value("m"));
    std::vector<int> out;
    for (int c = 0; mesh && c < mesh->numCells(); ++c)
        out.push_back(mesh->cell(c)->propertyIndex(0));
    return out;
}

TEST(MeshPropertyRows, GroupDefaultsAndRowOverridesNameLines)
{
    struct Case {
        const char* cells;
        std::vector<int> rows;
    };
    // The cases cover a default alone, a default that one row overrides, and no default with a
    // value in each row. In the last, the quoted '3' matches no id yet still selects the third
    // line, giving index 2.
    const Case cases[] = {
        {"mat = 2, cellList = {{1,2,6,5}, {2,3,7,6}, {3,4,8,7}}", {1, 1, 1}},
        {"mat = 'soft', cellList = {{1,2,6,5}, {2,3,7,6, mat = 3}, {3,4,8,7}}", {0, 2, 0}},
        {"cellList = {{1,2,6,5, mat = 'hard'}, {2,3,7,6, mat = '3'}, {3,4,8,7, mat = 1}}", {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        // A fresh model per case keeps meshes and log text from one case out of the next.
        OvpModelFixture model;
        ASSERT_TRUE(model.load(materials + elemMesh(c.cells))) << model.log();
        EXPECT_EQ(rows(model), c.rows);
    }
}

TEST(MeshPropertyRows, RowsThatNameNoLineAreRefused)
{
    struct Case {
        const char* cells;
        const char* message;
    };
    const Case cases[] = {
        {"mat = 1, cellList = {{1,2,6,5}, {2,3,7,6, mat = 'none'}}",
         "Invalid property 'mat' value for cell 2 in group 'g' in mesh 'm'."},
        {"mat = 1, cellList = {{1,2,6,5, mat = 4}}", "Invalid property 'mat' value for cell 1 in group 'g' in mesh 'm'."},
        {"cellList = {{1,2,6,5, mat = 1}, {2,3,7,6}}", "Invalid property 'mat' value for cell 2 in group 'g' in mesh 'm'."},
        {"mat = 'clay', cellList = {{1,2,6,5}}", "Invalid default property 'mat' value for cell group 'g' in mesh 'm'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        OvpModelFixture model;
        EXPECT_FALSE(model.load(materials + elemMesh(c.cells)));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(MeshPropertyRows, PropertyIdsAreUniqueAcrossTheMeshSets)
{
    OvpModelFixture model;
    // Both sets define nu, and the mesh names a valid line in each, so the repeated property id is
    // the reason for refusal.
    const QByteArray other = "PropertySet{ id = 'other', typeName = 'OrvaPropertySet.ps',"
                             "  properties = {{ id = 'nu' }}, values = {{ nu = 0.1 }} }\n";
    QByteArray mesh = elemMesh("mat = 1, other = 1, cellList = {{1,2,6,5}}");
    // The search text must match what elemMesh writes exactly; otherwise nothing is replaced and
    // the mesh never lists the second set.
    mesh.replace("cellProperties = {'mat'}", "cellProperties = {'mat', 'other'}");
    EXPECT_FALSE(model.load(materials + other + mesh));
    EXPECT_TRUE(model.logged("Invalid property sets for mesh m.\n"
                             "Every property id should be unique among all mesh property sets."))
        << model.log();
}

TEST(MeshPropertyRows, AccessorsReadEachCellsLineInTheirUnit)
{
    OvpModelFixture model;
    // The group default is hard, so only cells 1 and 3 override it. Read in MPa, 1000, 5000 and
    // 9000 kPa become 1, 5 and 9. A unit of another dimension, or an unknown property id, yields
    // nil.
    ASSERT_TRUE(model.load(materials + elemMesh("mat = 'hard', cellList = {{1,2,6,5, mat = 'soft'}, {2,3,7,6},"
                                                "{3,4,8,7, mat = 3}}"),
                           "local m = modelData:mesh('m')\n"
                           "local E = m:cellPropertyAccessor('E', 'MPa')\n"
                           "assert(E:value(m:cell(1)) == 1 and E:value(m:cell(2)) == 5 and E:value(m:cell(3)) == 9)\n"
                           "assert(m:cellPropertyAccessor('E', 's') == nil)\n"
                           "assert(m:cellPropertyAccessor('G') == nil)\n"))
        << model.log();
    EXPECT_TRUE(model.run()) << model.log();
    auto* mesh = dynamic_cast<OvCellMesh*>(model.modelData()->meshes().value("m"));
    // The caller owns the returned accessor, hence the unique_ptr.
    std::unique_ptr<OvCellAccessor> nu(mesh->cellPropertyAccessor("nu", Unit(), mesh->logger()));
    ASSERT_NE(nu, nullptr);
    // Cell indexes start at 0 here, unlike in the script, so cell(1) is the second cell, which
    // takes nu = 0.2 from the default line hard.
    EXPECT_DOUBLE_EQ(nu->scalarValueAt(mesh->cell(1), nullptr), 0.2);
    // The property keeps its declared unit even though an accessor in MPa was requested for it.
    EXPECT_EQ(mesh->cellPropertyInfo("E")->unit().name(), "kPa");
}

// Writes only mesh 'm' to the file. The && chain fixes the order, adding the item before init and
// init before save, and stops at the first failure; addGroupItem signals success with 0.
bool saveMesh(const OvpModelFixture& model, const QString& file)
{
    OvStateDump dump(model.data());
    dump.setMode(OvDumpFile);
    dump.setSaveAndRestoreSupport(true);
    dump.setDumpFile(file);
    return dump.addGroupItem(model.modelData()->meshes().value("m"), -1) == 0 && dump.init() && dump.save();
}

TEST(MeshPropertyRows, DumpsRestoreRowsAgainstTheModelsSet)
{
    OvpModelFixture saved;
    ASSERT_TRUE(saved.load(materials + elemMesh("mat = 'hard', cellList = {{1,2,6,5}, {2,3,7,6, mat = 3}}")))
        << saved.log();
    const QString file = saved.path("mesh.dump");
    ASSERT_TRUE(saveMesh(saved, file)) << saved.log();

    // No nodeData or cellData is given, so the cells and their rows must come from the dump, while
    // the lines of 'mat' come from the model text loaded before it.
    const QByteArray restoredMesh = "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, "
                                    "cellProperties = {'mat'}, dumpFile = '" + file.toUtf8() + "' }\n";
    OvpModelFixture restored;
    ASSERT_TRUE(restored.load(materials + restoredMesh)) << restored.log();
    // Cell 1 had the default hard (index 1) and cell 2 the override 3 (index 2); both survive the
    // round trip.
    EXPECT_EQ(rows(restored), std::vector<int>({1, 2}));

    // A set with fewer lines than the saved rows name.
    QByteArray shorter = materials;
    // The search text spans the join of two literals in materials, so its spaces must match
    // exactly. With the third line gone only indexes 0 and 1 exist, and the saved index 2 of the
    // second cell points past the end.
    shorter.replace(",            { E = 9000 }", "");
    OvpModelFixture refused;
    EXPECT_FALSE(refused.load(shorter + restoredMesh));
    EXPECT_TRUE(refused.logged("Sanity check error (cell data) recovering mesh 'm' data.")) << refused.log();
}

}  // namespace
