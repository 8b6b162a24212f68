// The cell and integration-point tables over the in-test mesh.

#include "OvTestMesh.h"

#include "geometry/OvIntegrationRule.h"
#include "log/tests/OvLogTestFixture.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "utils/OvPrintUtils.h"

#include <memory>

namespace {

// The fixture builds a fresh mesh for each test, and rows() turns the captured log lines into
// comparable text.
class MeshPrintTest : public OvLogTest
{
protected:
  // Unit squares in a row; the first cell also lists ghost nodes 0 and 1.
  void SetUp() override
  {
    OvLogTest::SetUp();
    for (int i = 0; i <= 3; ++i) {
      mesh.addNode(i, 0);
      mesh.addNode(i, 1);
    }
    // The ghost nodes are added before the cell that refers to them. They have their own
    // numbering, so the flag is what tells ghost 0 from node 0 in the cell's list.
    mesh.addGhost();
    mesh.addGhost();
    mesh.addCell(OV_QUAD4, {0, 2, 3, 1, OvMesh::setGhostFlag(0), OvMesh::setGhostFlag(1)});
    mesh.addCell(OV_QUAD4, {2, 4, 5, 3});
    mesh.addCell(OV_QUAD4, {4, 6, 7, 5});
  }

  OvValueInfo* info(const QString& id, OvValueSetKind kind, int ruleSet = 0)
  {
    auto* v = new OvValueInfo(id, id, Unit(), kind, OV_DIM_SCALAR, 1, 1);
    // One decimal, so 1.5 * 2 is printed as 3.0.
    v->setFormat(6, 'f', 1);
    v->setRuleSet(ruleSet);
    return v;
  }

  // The logged rows between the header dashes and the end, trimmed.
  QStringList rows() const
  {
    QStringList out;
    bool inTable = false;
    for (QString line : lines) {
      line = line.trimmed();
      // A row of dashes, possibly in several columns, ends the header. The copy is needed because
      // remove() changes the string in place.
      if (!line.isEmpty() && QString(line).remove('-').remove(' ').isEmpty()) {
        inTable = true;
        continue;
      }
      // Column padding is reduced to single spaces, so expected rows do not depend on widths. The
      // table is never seen to end, so this suits a log with one table.
      if (inTable && !line.isEmpty() && !line.startsWith("=")) out << line.simplified();
    }
    return out;
  }

  OvTestMesh mesh{2, false, true};
  OvLogCategory logger{"orva.test.print"};
};

}  // namespace

TEST_F(MeshPrintTest, CellTableSkipsInactiveCellsAndMarksGhostNodes)
{
  ASSERT_TRUE(mesh.addCellAttributeSet(info("c", OV_VK_CELL_ATTRIBUTE)));
  std::unique_ptr<OvCellAccessor> c(mesh.cellAttributeAccessor("c", Unit(), logger));
  for (int i = 0; i < 3; ++i) c->setScalarValue(mesh.cell(i), 1.5 * i);
  mesh.cell(1)->setActive(false);
  OvPrintUtils printer(logger, InfoLevel,
                       PrintLineNumbers | PrintCellNodes | PrintNodeGeometry | PrintNodeGhost | PrintMarkGhost |
                           PrintCellActive | PrintActiveOnly);
  printer.printCellTable(&mesh, {c.get()}, "cells", {}, -1);
  // Printed numbers start at 1: nodes {0, 2, 3, 1} appear as 1,3,4,2, with the ghosts after the
  // bar. The last cell keeps its number 3 although cell 2 is skipped.
  EXPECT_EQ(rows().join(" / "), "1 1,3,4,2 | 1,2 true 0.0 / 3 5,7,8,6 true 3.0");
}

TEST_F(MeshPrintTest, GaussTableRowsPerPoint)
{
  ASSERT_TRUE(mesh.addGaussAttributeSet(info("g", OV_VK_GAUSS_ATTRIBUTE)));
  std::unique_ptr<OvGaussAccessor> g(mesh.gaussAttributeAccessor("g", Unit(), logger));
  // Only the last point gets a value; the others are expected to print as 0.0.
  g->setScalarValue(mesh.cell(2), 3, 7.0);
  mesh.cell(1)->setActive(false);
  OvPrintUtils printer(logger, InfoLevel, PrintLineNumbers | PrintCellType | PrintActiveOnly);
  printer.printGaussTable(&mesh, {g.get()}, "points", {});
  const QStringList r = rows();
  ASSERT_EQ(r.size(), 8);  // numbered on, without the gap of the inactive cell
  EXPECT_EQ(r[0], "1 1.01 quad4 0.0");
  // The label joins cell and point, both counted from 1: cell index 2, point index 3 gives 3.04.
  EXPECT_EQ(r[7], "8 3.04 quad4 7.0");
  EXPECT_TRUE(lines.filter("Elem.IP").size() == 1);
}

TEST_F(MeshPrintTest, GaussTableOverTwoRuleSets)
{
  mesh.addIntegrationRuleSet();
  // The second rule set needs its one-point quad4 rule before attribute "b" is added, since the
  // values of "b" are laid out by it.
  ASSERT_TRUE(mesh.setElementIntegrationRule(OV_QUAD4, OvIntegrationRule::instance(OV_QUAD4, 0, 0, GaussRule, 1, 1, -1),
                                             1));
  ASSERT_TRUE(mesh.addGaussAttributeSet(info("a", OV_VK_GAUSS_ATTRIBUTE, 0)));
  ASSERT_TRUE(mesh.addGaussAttributeSet(info("b", OV_VK_GAUSS_ATTRIBUTE, 1)));
  std::unique_ptr<OvGaussAccessor> a(mesh.gaussAttributeAccessor("a", Unit(), logger));
  std::unique_ptr<OvGaussAccessor> b(mesh.gaussAttributeAccessor("b", Unit(), logger));
  EXPECT_EQ(b->numPoints(mesh.cell(2)), 1);
  b->setScalarValue(mesh.cell(2), 0, 2.0);
  OvPrintUtils printer(logger, InfoLevel, PrintEvalPoint);
  printer.printGaussTable(&mesh, {a.get(), b.get()}, "points", {});
  const QStringList r = rows();
  // A cell takes as many rows as its largest rule has points: 3 * 4 = 12. Cell index 2 therefore
  // starts at row 8.
  ASSERT_EQ(r.size(), 12);
  EXPECT_EQ(r[8], "3.01 Multi rule sets 0.0 2.0");
  // Attribute "b" has just one point per cell, so from the second point on its column shows NA.
  EXPECT_EQ(r[9], "3.02 Multi rule sets 0.0 NA");
}

TEST_F(MeshPrintTest, ElementMeshValuesEndWithTheGaussTable)
{
  ASSERT_TRUE(mesh.addGaussAttributeSet(info("g", OV_VK_GAUSS_ATTRIBUTE)));
  mesh.printValues(logger, PrintHeaderTitle);
  EXPECT_EQ(lines.filter("Mesh 'testMesh' element values:").size(), 1);
  EXPECT_EQ(lines.filter("Mesh 'testMesh' Gauss attribute values:").size(), 1);
  // Without node sets, groups and boundaries only the last table closes.
  lines.clear();
  mesh.printValues(logger, PrintTrailler);
  int closing = 0;
  for (const QString& line : lines) {
    const QString t = line.trimmed();
    // Counts lines made only of equal signs; more than one would mean that an earlier table closed
    // as well.
    if (!t.isEmpty() && QString(t).remove('=').isEmpty()) ++closing;
  }
  EXPECT_EQ(closing, 1);
}
