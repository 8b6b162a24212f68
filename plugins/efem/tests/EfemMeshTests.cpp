// The enriched mesh over the mesh plugin's storage, loaded by the driver:
// index words with the mark, property rows, capabilities, type and count
// refusals, sub-elements through the mesh, and the same topology as the
// plain mesh.

#include "mesh/EfemOrvaMesh.h"
#include "mesh/EfemMeshState.h"
#include "mesh/EfemSubElementPrinter.h"

#include "tests/EfemModelFixture.h"

#include "dump/OvStateDump.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvValueAccessor.h"
#include "unit/Unit.h"

#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

namespace {

TEST_F(EfemMeshModel, IndexWordsMarksAndCapabilities)
{
    ASSERT_TRUE(load(model, mesh("p", "OrvaMesh.elem", grid) + mesh("e", "Efem.mesh", grid))) << model.log();
    EfemOrvaMesh* m = efem();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->numCells(), 6);
    EXPECT_STREQ(m->pluginName(), "Efem");
    EXPECT_STREQ(m->pluginType(), "mesh");
    EXPECT_TRUE(m->hasCapability("stateDump"));
    EXPECT_TRUE(m->hasCapability("enrichment"));
    EXPECT_TRUE(m->hasCapability("editGroups"));
    EXPECT_FALSE(model.mesh("p")->hasCapability("enrichment"));
    // Distinct registry slots for the plain and the enriched mesh.
    const OvCell* plain = static_cast<OvCellMesh*>(model.mesh("p"))->cell(0);
    EXPECT_NE(plain->meshIndex(), m->cell(0)->meshIndex());
    EXPECT_EQ(m->cell(0)->mesh(), m);
    EXPECT_EQ(plain->mesh(), model.mesh("p"));

    EfemElement* e = m->element(5);
    EXPECT_EQ(e->id(), 5);
    EXPECT_FALSE(e->isEnriched());
    e->setActive(false);
    ASSERT_TRUE(m->createEnrichedData(e));
    EXPECT_FALSE(m->createEnrichedData(e));
    EXPECT_TRUE(e->isEnriched());
    EXPECT_EQ(e->id(), 5);
    EXPECT_FALSE(e->isActive());
    EXPECT_EQ(m->numActiveCells(), 5);
    e->setEnriched(false);
    EXPECT_EQ(e->id(), 5);
    EXPECT_FALSE(e->isActive());
    e->setEnriched(true);
    ASSERT_NE(m->enrichedData(e), nullptr);
    EXPECT_EQ(m->numRegularSubElements(e), 0);
    EXPECT_EQ(m->numFractureSubElements(m->element(0)), 0);
    m->clearEnrichedData();
    EXPECT_FALSE(e->isEnriched());
    EXPECT_EQ(m->enrichedData(e), nullptr);
}

TEST_F(EfemMeshModel, SubElementsThroughTheMesh)
{
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", grid))) << model.log();
    EfemOrvaMesh* m = efem();
    ASSERT_NE(m, nullptr);
    EfemElement* e = m->element(1);
    const arma::mat left = {{-1, 0, 0, -1}, {-1, -1, 1, 1}};
    const arma::mat right = {{0, 1, 1, 0}, {-1, -1, 1, 1}};
    EXPECT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, left), 0), 0);
    EXPECT_TRUE(e->isEnriched());
    EXPECT_EQ(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, right), 0), 1);
    EXPECT_EQ(m->addSubElement(e, new EfemSubElement(OV_BAR2, true, arma::mat{{0, 0}, {-1, 1}}), 0), 2);
    // A piece the rule can not weigh is refused.
    EXPECT_EQ(m->addSubElement(e, new EfemSubElement(OV_HEX8, false, arma::mat(2, 8)), 0), -1);
    EXPECT_EQ(m->numRegularSubElements(e), 2);
    EXPECT_EQ(m->numFractureSubElements(e), 1);
    const OvIntegrationRule* rule = m->enrichedElementIntegrationRule(e, 0);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->ruleName(), QStringLiteral("efem"));
    double sum = 0.0;
    arma::vec x;
    for (int i = 0; i < rule->numPoints(); ++i) {
        double w = 0.0;
        rule->integrationPoint(i, x, &w);
        sum += w;
    }
    EXPECT_NEAR(sum, 4.0, 1e-12);
    EXPECT_EQ(m->fractureSubElement(e, 0)->firstGaussPoint, rule->numPoints());
    EXPECT_NE(m->enrichedElementIntegrationRule(m->element(0), 0)->ruleName(), QStringLiteral("efem"));
    m->clearSubElements(e);
    EXPECT_TRUE(e->isEnriched());
    EXPECT_EQ(m->numRegularSubElements(e), 0);
    m->clear();
    EXPECT_EQ(m->numCells(), 0);
}

// The enriched state of a mesh with a cut element and a fracture, read
// back into the same mesh after its enrichment was cleared, and refused
// (mesh left as it was) when damaged or of another mesh.
TEST_F(EfemMeshModel, EnrichedStateReadsBackAndRefusesDamagedBytes)
{
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", grid))) << model.log();
    EfemOrvaMesh* m = efem();
    ASSERT_NE(m, nullptr);
    // A fracture facet with fewer points than its rule has, as a build with
    // another facet rule saved it.
    ASSERT_GE(m->addSubElement(m->element(0), new EfemSubElement(OV_TRI3, true, {{-1, 1, -1}, {-1, -1, 1}}), 0), 0);
    m->enrichedData(m->element(0))->subElements[0]->numGaussPoints = 3;
    const QByteArray fewerFacetPoints = EfemMeshState::save(*m);
    m->clearEnrichedData();
    EfemElement* e = m->element(1);
    ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{-1, 0.2, 0.2, -1}, {-1, -1, 1, 1}}), 0), 0);
    ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, {{0.2, 1, 1, 0.2}, {-1, -1, 1, 1}}), 0), 0);
    ASSERT_GE(m->addSubElement(e, new EfemSubElement(OV_BAR2, true, {{0.2, 0.2}, {-1, 1}}), 0), 0);
    EfemEnrichedElementData* d = m->enrichedData(e);
    d->addSidePair(1, 0, true);
    d->addFlag(true, true);
    d->appendKeyedNodeList(3, {{1, 2}, {7}});
    auto* f = new EfemFracture(2, 2, {1.6, 0.0, 1.6, 1.0}, QStringLiteral("NaturalFrac"), QStringLiteral("Closed"));
    f->appendCrackPath(arma::vec{1, 12, 13}, true);
    f->endTipActive = false;
    m->addNaturalFracture(f);
    m->addEnrichedDofNames({QStringLiteral("a1")});
    const QByteArray bytes = EfemMeshState::save(*m);

    // Sub-elements, rule, lists and the fracture as they were.
    const auto expectRestored = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(m->element(1)->isEnriched());
        EXPECT_FALSE(m->element(0)->isEnriched());
        const EfemEnrichedElementData* r = m->enrichedData(m->element(1));
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->subElements.size(), 3);
        EXPECT_EQ(r->numRegularSubElements, 2);
        EXPECT_TRUE(r->subElements[2]->isFracture());
        EXPECT_EQ(r->subElements[1]->nodeCoordinates(0, 0), 0.2);
        EXPECT_EQ(r->subElements[2]->firstGaussPoint, 8);
        ASSERT_EQ(r->rule->numPoints(), 8);
        double sum = 0.0, w = 0.0;
        arma::vec x;
        for (int i = 0; i < 8; ++i) {
            r->rule->integrationPoint(i, x, &w);
            sum += w;
        }
        EXPECT_NEAR(sum, 4.0, 1e-12);
        EXPECT_EQ(r->rule->subElementIndex(7), 1);
        EXPECT_EQ(r->sidePairs, (QList<QPair<quint8, quint8>>{{1, 0}}));
        EXPECT_EQ(r->flags, QList<bool>{true});
        ASSERT_EQ(r->keyedNodeLists.size(), 1);
        EXPECT_EQ(r->keyedNodeLists[0].key, 3);
        EXPECT_EQ(r->keyedNodeLists[0].nodes, (QList<QList<int>>{{1, 2}, {7}}));
        ASSERT_EQ(m->naturalFractures().size(), 1);
        const EfemFracture* g = m->naturalFractures()[0];
        EXPECT_EQ(g->state, QStringLiteral("Closed"));
        EXPECT_EQ(g->points, (std::vector<double>{1.6, 0.0, 1.6, 1.0}));
        ASSERT_EQ(g->numCrackPaths(), 1);
        EXPECT_EQ(g->crackPaths[0][2], 13);
        EXPECT_FALSE(g->endTipActive);
        EXPECT_EQ(m->enrichedDofName(0), QStringLiteral("a1"));
    };
    m->clearEnrichedData();
    m->clearNaturalFractures();
    m->clearEnrichedDofNames();
    QString error;
    const quint64 generation = m->subElementGeneration();
    ASSERT_TRUE(EfemMeshState::restore(*m, bytes, error)) << error.toStdString();
    EXPECT_GT(m->subElementGeneration(), generation) << "stale sub-element objects must see it";
    expectRestored("read back");

    QByteArray otherMesh = bytes;
    otherMesh[11] = 7;  // the cell count, big-endian after magic and version
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } refused[] = {
        {"cut short", bytes.left(bytes.size() / 2), "the enriched state is damaged"},
        {"empty", QByteArray(), "not one this version wrote"},
        {"of 7 cells", otherMesh, "of a mesh of 7 cells, not 6"},
        {"facet of 3 points", fewerFacetPoints, "piece 1 of element 1 has 3 integration points, not the 6 of its rule"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(EfemMeshState::restore(*m, c.bytes, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        expectRestored(c.what);
    }
}

// A state saved with an enriched state variable the restoring model does
// not declare is refused by name, before anything is read.
TEST_F(EfemMeshModel, RestoreNamesAMissingEnrichedStateVariable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("e.dmp"));
    {
        OvModelHarness saving(ORVA_PLUGIN_DIR);
        ASSERT_TRUE(load(saving, "StateVar{ id = 'a1', unit = 'degC' }\n" +
                                     mesh("e", "Efem.mesh", grid + ", stateVars = { 'T', 'a1' }")))
            << saving.log();
        OvStateDump dump(saving.data());
        dump.setMode(OvDumpFile);
        dump.setSaveAndRestoreSupport(true);
        dump.setDumpFile(file);
        ASSERT_GE(dump.addGroupItem(saving.mesh("e"), -1), 0) << saving.log();
        ASSERT_TRUE(dump.init() && dump.save()) << saving.log();
        dump.flush();
    }
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", grid + ", stateVars = { 'T' }"))) << model.log();
    OvStateDump dump(model.data());
    dump.setMode(OvDumpRestore);
    dump.setDumpFile(file);
    ASSERT_GE(dump.addGroupItem(efem(), -1), 0) << model.log();
    ASSERT_TRUE(dump.init()) << model.log();
    EXPECT_FALSE(dump.load());
    EXPECT_TRUE(model.logged("The saved state of mesh 'e' has the node state variables a1 that the mesh has not"))
        << model.log();
}

TEST_F(EfemMeshModel, RefusedTypesAndCounts)
{
    ASSERT_FALSE(load(model, mesh("e", "Efem.mesh",
                                      "coordinateDim = 2, nodeData = {{0,0},{1,0},{1,1},{0,1},{0,2},{1,2}},"
                                      " cellData = {{ cellType = 'hquadp', cellList = {{1,2,3,4}} }}")));
    EXPECT_TRUE(model.logged("Cell type 'hquadp' is not supported by mesh 'e'.")) << model.log();
}

TEST_F(EfemMeshModel, AddCellsRefusesTypesWithoutAnElementClass)
{
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", grid))) << model.log();
    EfemOrvaMesh* m = efem();
    int counts[OvpNumCellTypes] = {};
    counts[OV_INT2DQ8] = 1;
    EXPECT_EQ(m->addCells(counts), -1);
    counts[OV_INT2DQ8] = 0;
    counts[OV_TRI3] = 2;
    EXPECT_EQ(m->addCells(counts), 6);
    EXPECT_EQ(m->element(7)->id(), 7);
    EXPECT_EQ(m->cell(7)->type(), OV_TRI3);
}

TEST_F(EfemMeshModel, TopologyEqualsThatOfThePlainMesh)
{
    ASSERT_TRUE(load(model, mesh("p", "OrvaMesh.elem", grid) + mesh("e", "Efem.mesh", grid))) << model.log();
    auto* plain = static_cast<OvCellMesh*>(model.mesh("p"));
    EfemOrvaMesh* m = efem();
    m->createEnrichedData(m->element(4));
    const OvCellMeshTopology* a = plain->topology(true);
    const OvCellMeshTopology* b = m->topology(true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr) << model.log();
    for (int c = 0; c < plain->numCells(); ++c) {
        for (int s = 0; s < 4; ++s) {
            int sa = -1, sb = -1;
            const OvCell* na = a->adjacentCell(plain->cell(c), s, &sa);
            const OvCell* nb = b->adjacentCell(m->cell(c), s, &sb);
            EXPECT_EQ(na ? na->id() : -1, nb ? nb->id() : -1) << c << " " << s;
            EXPECT_EQ(sa, sb);
        }
    }
}

}  // namespace

namespace {

// Two quad4 cells side by side over [0,2] x [0,1], with two ghost nodes: one
// inside the first cell, one inside the second.
QByteArray twoCells(const QByteArray& subElements)
{
    return "coordinateDim = 2, useGhostNodes = true,"
           " nodeData = {{0,0},{1,0},{2,0},{0,1},{1,1},{2,1}},"
           " ghostData = {{0.5,0.5},{1.5,0.5}},"
           " cellData = {{ cellType = 'quad4', cellList = {{1,2,5,4},{2,3,6,5}} }},"
           " subElementData = " + subElements;
}

TEST_F(EfemMeshModel, LoadsSubElementsOfNodesAndGhostNodes)
{
    // The first cell in two triangles through its corners and a fan of
    // four triangles around the inner ghost node in the second.
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh",
                                 twoCells("{{ element = 1, cellType = 'tri3', 1, 2, 5 },"
                                          " { element = 1, cellType = 'tri3', 1, 5, 4 },"
                                          " { element = 2, cellType = 'tri3', 2, 3, -2 },"
                                          " { element = 2, cellType = 'tri3', 3, 6, -2 },"
                                          " { element = 2, cellType = 'tri3', 6, 5, -2 },"
                                          " { element = 2, cellType = 'tri3', 5, 2, -2 },"
                                          " { element = 2, cellType = 'bar2', fracture = true, 2, 6 }}"))))
        << model.log();
    EfemOrvaMesh* m = efem();
    ASSERT_NE(m, nullptr);
    for (int c = 0; c < 2; ++c) {
        const OvIntegrationRule* rule = m->enrichedElementIntegrationRule(m->element(c), 0);
        double sum = 0.0;
        arma::vec x;
        for (int i = 0; i < rule->numPoints(); ++i) {
            double w = 0.0;
            rule->integrationPoint(i, x, &w);
            sum += w;
        }
        EXPECT_NEAR(sum, 4.0, 1e-12) << c;
    }
    EXPECT_EQ(m->numRegularSubElements(m->element(1)), 4);
    EXPECT_EQ(m->numFractureSubElements(m->element(1)), 1);
    // The ghost node at the centre of the second cell is its natural origin.
    const EfemSubElement* fan = m->subElement(m->element(1), 0);
    EXPECT_NEAR(arma::norm(fan->nodeCoordinates.col(2)), 0.0, 1e-12);
}

TEST_F(EfemMeshModel, RefusesBadSubElementEntries)
{
    struct Case {
        const char* entries;
        const char* message;
    };
    const Case cases[] = {
        {"{{ element = 0, cellType = 'tri3', 1, 2, 5 }}", "Invalid element number '0' for sub-element '1' in mesh 'e'."},
        {"{{ element = 3, cellType = 'tri3', 1, 2, 5 }}", "Invalid element number '3' for sub-element '1' in mesh 'e'."},
        {"{{ element = 1, cellType = 'tri9', 1, 2, 5 }}", "Invalid type 'tri9' for sub-element '1' in mesh 'e'."},
        {"{{ element = 1, cellType = 'tri3', 1, 2, 5, 4 }}",
         "Invalid number of nodes for sub-element '1' in mesh 'e'. Expecting 3 nodes, found 4."},
        {"{{ element = 1, cellType = 'tri3', 1, 2, 0 }}", "Invalid node number for sub-element 1 in mesh 'e'."},
        {"{{ element = 1, cellType = 'tri3', 1, 2, 1.5 }}", "Invalid number of nodes for sub-element 1 in mesh 'e'."},
        {"{{ element = 1, cellType = 'tri3', 1, 2, -3 }}", "Invalid ghost node number for sub-element 1 in mesh 'e'."},
        {"{{ element = 1, cellType = 'tri3', 1, 2, 3 }}",
         "Invalid node (3) for sub-element 1 in mesh 'e'. A node should belong to its father element."},
        // The second ghost node lies in the other cell.
        {"{{ element = 1, cellType = 'tri3', 1, 2, 5 }, { element = 1, cellType = 'tri3', 1, 2, -2 }}",
         "Invalid ghost node (-2) for sub-element 2 in mesh 'e'. A ghost node should be inside its father element."},
        {"{{ element = 1, cellType = 'tri3', ruleSet = 2, 1, 2, 5 }}",
         "Invalid rule set '2' for sub-element '1' in mesh 'e'."},
        {"{{ element = 1, cellType = 'hex8', 1, 2, 5, 4, 1, 2, 5, 4 }}",
         "Sub-element 1 of type 'hex8' is not supported in element 1 of mesh 'e'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        OvModelHarness one(ORVA_PLUGIN_DIR);
        EXPECT_FALSE(load(one, mesh("e", "Efem.mesh", twoCells(c.entries))));
        EXPECT_TRUE(one.logged(c.message)) << one.log();
    }
}

// Five quad4 cells in a row over [0,5] x [0,1], eight points for the paths.
QByteArray fiveCells(const QByteArray& keys)
{
    return "coordinateDim = 2,"
           " nodeData = {{0,0},{1,0},{2,0},{3,0},{4,0},{5,0},{0,1},{1,1},{2,1},{3,1},{4,1},{5,1}},"
           " cellData = {{ cellType = 'quad4', cellList = {{1,2,8,7},{2,3,9,8},{3,4,10,9},{4,5,11,10},"
           "{5,6,12,11}} }}, " + keys;
}

const QByteArray eightPoints = "{{0,0},{1,0},{2,0},{3,0},{4,0},{5,0},{4,0.5},{5,0.5}}";

TEST_F(EfemMeshModel, LoadsFracturesAndWhereTheyCrossTheMesh)
{
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh",
                                 fiveCells("naturalFractures = {{{4, 0.5}, {5, 0.5}, 'NaturalFrac', 'Closed'},"
                                           " {{0, 0}, {1, 1}}},"
                                           " fractureData = {" + eightPoints +
                                           ", {{5, 1, 0, 2, 7, 3, 8}, {5, 1, 0, 2, 8, 3, 7, 4}}}"))))
        << model.log();
    EfemOrvaMesh* m = efem();
    ASSERT_EQ(m->naturalFractures().size(), 2);
    const EfemFracture* f = m->naturalFractures()[0];
    EXPECT_EQ(f->numPoints, 2);
    EXPECT_EQ(f->type, QStringLiteral("NaturalFrac"));
    EXPECT_EQ(f->state, QStringLiteral("Closed"));
    EXPECT_EQ(f->point(1)[0], 5.0);
    EXPECT_EQ(m->naturalFractures()[1]->type, QStringLiteral("HydraFrac"));
    EXPECT_EQ(m->naturalFractures()[1]->state, QStringLiteral("Open"));
    ASSERT_EQ(f->elemCutPositions.size(), 2);
    EXPECT_TRUE(arma::approx_equal(f->elemCutPositions[0], arma::vec({4, 2, 3}), "absdiff", 0.0));
    ASSERT_EQ(f->numCrackPaths(), 2);
    const arma::vec& path = f->crackPaths[0];
    EXPECT_EQ(path[0], 4.0);
    EXPECT_EQ(quint32(int(path[1])), 0x80000006u);
    EXPECT_EQ(quint32(int(path[2])), 0x80000007u);
    // Points 7 and 8, each once, in record order.
    ASSERT_EQ(f->numPathPoints, 2);
    EXPECT_TRUE(arma::approx_equal(f->pathPoints[0], arma::vec({4, 0.5}), "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(f->pathPoints[1], arma::vec({5, 0.5}), "absdiff", 0.0));
}

TEST_F(EfemMeshModel, RefusesBadFractureDefinitionsAndRecords)
{
    struct Case {
        QByteArray keys;
        const char* message;
    };
    const QByteArray one = "naturalFractures = {{{4, 0.5}, {5, 0.5}}}, ";
    const Case cases[] = {
        {"naturalFractures = {{{0, 0}}}", "Fracture definition '1' in mesh 'e' has less than two points."},
        {"naturalFractures = {{{0, 0}, 'NaturalFrac', 'Closed'}}",
         "Fracture definition '1' in mesh 'e' has less than two points."},
        {"naturalFractures = {{{0, 0}, {1, 1}, 'NaturalFrac'}}",
         "Invalid point definition for fracture '1' in mesh 'e'."},
        {"naturalFractures = {{{0, 0}, {1, 0/0}}}", "Invalid point definition for fracture '1' in mesh 'e'."},
        {one + "fractureData = {{{0, 0}, {1, 1/0}}, {}}",
         "Invalid point definition for fracture 'fractureData' in mesh 'e'."},
        {one + "fractureData = {{{0, 0}, 7}, {}}",
         "Invalid point definition for fracture 'fractureData' in mesh 'e'."},
        {one + "fractureData = {" + eightPoints + ", {{5, 1, 0}}}", "Invalid fracture data record 1 in mesh 'e'."},
        {one + "fractureData = {" + eightPoints + ", {{5, 1, 0, 2, 7}}}", "Invalid fracture data record 1 in mesh 'e'."},
        {one + "fractureData = {" + eightPoints + ", {{5, 2, 0, 2, 7, 3, 8}}}",
         "Invalid fracture data record 1 in mesh 'e'."},
        {one + "fractureData = {" + eightPoints + ", {{0, 1, 0, 2, 7, 3, 8}}}",
         "Invalid fracture data record 1 in mesh 'e'."},
        {one + "fractureData = {" + eightPoints + ", {{6, 1, 0, 2, 7, 3, 8}}}",
         "Invalid fracture data record 1 in mesh 'e'."},
        {one + "fractureData = {" + eightPoints + ", {{5, 1, 0, 2, 7, 3, 9}}}",
         "Invalid fracture data record 1 in mesh 'e'."},
        {one + "fractureData = {" + eightPoints + ", {{5, 1, 0, 5, 7, 3, 8}}}",
         "Invalid fracture data record 1 in mesh 'e'."},
        {one + "fractureData = {" + eightPoints + ", {{5, 1, 0, 100, 7, -5, 8}}}",
         "Invalid fracture data record 1 in mesh 'e'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.constData());
        OvModelHarness one(ORVA_PLUGIN_DIR);
        EXPECT_FALSE(load(one, mesh("e", "Efem.mesh", fiveCells(c.keys))));
        EXPECT_TRUE(one.logged(c.message)) << one.log();
    }
    // Node codes and the inside code are accepted.
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh",
                                 fiveCells(one + "fractureData = {" + eightPoints + ", {{5, 1, 0, 100, 7, -4, 8}}}"))))
        << model.log();
    EXPECT_TRUE(arma::approx_equal(efem()->naturalFractures()[0]->elemCutPositions[0], arma::vec({4, 100, -4}),
                                   "absdiff", 0.0));
}

TEST_F(EfemMeshModel, CellCountStopsBelowTheMark)
{
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", grid))) << model.log();
    int counts[OvpNumCellTypes] = {};
    counts[OV_QUAD4] = EfemOrvaMesh::maxElements - 6 + 1;
    EXPECT_EQ(efem()->addCells(counts), -1);
    EXPECT_TRUE(model.logged("Unsupported number of cells for mesh 'e'. A mesh can contain at most 134217728 cells."))
        << model.log();
}

}  // namespace

namespace {

// The mark shares the index word: an enriched element still reads its own
// property row.
TEST_F(EfemMeshModel, EnrichedElementsReadTheirOwnPropertyRows)
{
    const QByteArray materials = "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps',"
                                 "  properties = {{ id = 'E', unit = 'kPa' }},"
                                 "  values = {{ id = 'soft', E = 1000 }, { id = 'hard', E = 5000 }} }\n";
    ASSERT_TRUE(load(model, materials + mesh("e", "Efem.mesh",
                                             "coordinateDim = 2, nodeData = {{0,0},{1,0},{2,0},{0,1},{1,1},{2,1}},"
                                             " cellProperties = {'mat'}, cellData = {{ cellType = 'quad4',"
                                             " cellList = {{1,2,5,4, mat = 'soft'}, {2,3,6,5, mat = 'hard'}} }}")))
        << model.log();
    EfemOrvaMesh* m = efem();
    EfemElement* e = m->element(1);
    const int row = e->propertyIndex(0);
    EXPECT_NE(row, m->element(0)->propertyIndex(0));
    ASSERT_TRUE(m->createEnrichedData(e));
    EXPECT_EQ(e->propertyIndex(0), row);
}

}  // namespace

namespace {

// The plugin's check script runs on the definition before the mesh loads.
TEST_F(EfemMeshModel, CheckScriptRefusesMalformedTables)
{
    struct Case {
        const char* keys;
        const char* message;
    };
    const Case cases[] = {
        {", subElementData = 'x'", "Invalid subElementData field for mesh e. Expecting a table."},
        {", subElementData = {7}", "Mesh e contains an invalid sub-element group entry. Entry 1 should be a table."},
        {", subElementData = {{ cellType = 'tri3' }}",
         "Mesh e contains an invalid sub-element group entry (1). Missing element number."},
        {", subElementData = {{ element = 1 }}",
         "Mesh e contains an invalid sub-element group entry (1). Missing sub-element type."},
        {", naturalFractures = 3", "Invalid naturalFractures field for mesh e. Expecting a table."},
        {", naturalFractures = {1}", "Mesh e contains an invalid fracture definition entry. Entry 1 should be a table."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        OvModelHarness one(ORVA_PLUGIN_DIR);
        EXPECT_FALSE(load(one, mesh("e", "Efem.mesh", grid + c.keys)));
        EXPECT_TRUE(one.logged(c.message)) << one.log();
    }
}

}  // namespace

namespace {

TEST_F(EfemMeshModel, SubElementVerticesNameTheParentsNodes)
{
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", twoCells("{}")))) << model.log();
    EfemOrvaMesh* m = efem();
    OvCell* parent = m->cell(1);
    ASSERT_GE(parent->addGhostNode(int(0x80000001u)), 0);
    std::unique_ptr<OvValueAccessor> coordinates(m->nodeCoordAccessor(Unit(), m->logger()));
    // A corner, the ghost node at the centre, and a point where no node lies.
    const EfemSubElement piece(OV_TRI3, false, arma::mat{{-1, 0, 0.5}, {-1, 0, 0.5}});
    bool found = false;
    EXPECT_EQ(piece.nodeIndex(parent, 0, coordinates.get(), &found), 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(quint32(piece.nodeIndex(parent, 1, coordinates.get(), &found)), 0x80000001u);
    EXPECT_TRUE(found);
    EXPECT_EQ(piece.nodeIndex(parent, 2, coordinates.get(), &found), 0);
    EXPECT_FALSE(found);
    // Within 1e-12 of a corner is the corner.
    const EfemSubElement near(OV_BAR2, true, arma::mat{{1 - 1e-13, 1}, {1, -1}});
    EXPECT_EQ(near.nodeIndex(parent, 0, coordinates.get(), &found), 5);
    EXPECT_TRUE(found);
}

}  // namespace

namespace {

TEST(EfemPrinter, IndexColumnsWidenBeyond9999Cells)
{
    const struct {
        int cells, point, element;
    } cases[] = {{1, 7, 4}, {9999, 7, 4}, {10000, 8, 5}, {12345, 8, 5}, {123456, 9, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(EfemSubElementPrinter::elementPointWidth(c.cells), c.point) << c.cells;
        EXPECT_EQ(EfemSubElementPrinter::elementWidth(c.cells), c.element) << c.cells;
    }
}

TEST_F(EfemMeshModel, PrintsSubElementsAndFractures)
{
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh",
                                 twoCells("{{ element = 1, cellType = 'tri3', 1, 2, 5 },"
                                          " { element = 2, cellType = 'bar2', fracture = true, 2, 6 }},"
                                          " naturalFractures = {{{0, 0}, {1, 1}}, {{1, 0}, {2, 1}}}"))))
        << model.log();
    efem()->printValues(efem()->logger(), 0x119F1);
    EXPECT_TRUE(model.logged("Nat. Coord")) << model.log();
    EXPECT_TRUE(model.logged("[-1.00, -1.00] [ 1.00, -1.00] [ 1.00,  1.00]")) << model.log();
    EXPECT_TRUE(model.logged("[bar2]")) << model.log();
    EXPECT_TRUE(model.logged("Natural fracture '0' coordinates:")) << model.log();
    EXPECT_TRUE(model.logged("Natural fracture '1' coordinates:")) << model.log();
}

}  // namespace
