// The cut element allocates nothing per integration point: the unit square
// cut at x = 1/2 costs as many heap blocks when its pieces and its crack
// are each split in two (twice the points) as when they are whole.

#include "tests/EfemElementSets.h"
#include "tests/EfemModelFixture.h"

#include "testsupport/OvAllocationCounter.h"
#include "OvpAlignedAllocationCounter.h"

#include "mesh/EfemEnrichedElementData.h"
#include "physics/EfemMechanic.h"

#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"

namespace {

long heapAllocations() { return OvAllocationCount() + OvpAlignedAllocationCount(); }

const QByteArray kModel =
    "Simulation{ name = 'efem', options = { maxThreads = 0 } }\n"
    "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
    "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
    "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' }, "
    "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' }, "
    "{ id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' }, "
    "{ id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }}, values = {{ id = 'one', E = 1000, nu = 0.25, "
    "h = 0.5, SPMax = 100, Kn = 1e6, Ks = 1e5, Gf = 0.1, Gap = 1e-3, Cf = 10, Phif = 0.5, Psif = 0, Tcut = 50 }} }\n"
    "Mesh{ id = 'e', typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm', stateVars = { 'u', 'a1' }, "
    "cellProperties = { 'mat' }, nodeData = {{0,0},{1,0},{1,1},{0,1}}, cellData = {{ cellType = 'quad4', "
    "cellGroup = 'all', mat = 1, cellList = {{1,2,3,4}} }} }\n"
    "PhysicalMethod{ id = 'p', typeName = 'Efem.PlaneStrain', type = 'fem', mesh = 'e', materials = 'elastic' }\n";

// The pieces left (-1) and right (+1) of x = 1/2 in the parent's natural
// coordinates, each cut into `parts` strips along y, and the crack likewise.
bool cut(EfemOrvaMesh* m, EfemElement* e, int parts)
{
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < parts; ++k) {
            const double x0 = side - 1.0, x1 = side, y0 = -1.0 + 2.0 * k / parts, y1 = -1.0 + 2.0 * (k + 1) / parts;
            if (m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, arma::mat{{x0, x1, x1, x0}, {y0, y0, y1, y1}}),
                                 0) < 0)
                return false;
        }
    EfemEnrichedElementData* data = m->enrichedData(e);
    for (int k = 0; k < parts; ++k) {
        const double y0 = -1.0 + 2.0 * k / parts, y1 = -1.0 + 2.0 * (k + 1) / parts;
        if (m->addSubElement(e, new EfemSubElement(OV_BAR2, true, arma::mat{{0, 0}, {y0, y1}}), 0) < 0)
            return false;
        data->appendTopNodeList({{-1}});
        data->appendBottomNodeList({{1}});
        data->addSidePair(0, 0, true);
        data->addFlag(false, true);
    }
    data->appendElementMatrix(arma::mat(arma::rowvec{0.0, 1.0}));
    data->setCutPointCount(1, 0);
    data->setNodeLists({{-1}, {1}, {1}, {-1}});
    for (int p = 0; p < data->rule->numPoints(); ++p)
        data->appendFractureNodeList({{data->rule->subElementIndex(p) < parts ? -1 : 1}});
    return true;
}

// The heap blocks of a second element call, and the points it visited.
std::pair<long, int> allocationsOfACall(int parts)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    EXPECT_TRUE(model.loadModel(OvModelHarness::withScript(kModel, ""))) << model.log();
    auto* p = dynamic_cast<EfemMechanic*>(model.data()->solutionData()->physics().value("p"));
    auto* m = dynamic_cast<EfemOrvaMesh*>(model.mesh("e"));
    if (!p || !m)
        return {-1, 0};
    EfemElement* e = m->element(0);
    EXPECT_TRUE(cut(m, e, parts));
    EfemEnrichedElementData* data = m->enrichedData(e);
    EfemElementSets sets(16);
    EXPECT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    const long before = heapAllocations();
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    const long count = heapAllocations() - before;
    int points = data->rule->numPoints();
    for (int k = data->numRegularSubElements; k < data->subElements.size(); ++k)
        points += data->subElements[k]->numGaussPoints;
    return {count, points};
}

TEST(EfemMechanicKernel, NoAllocationPerIntegrationPoint)
{
    const auto whole = allocationsOfACall(1);
    const auto split = allocationsOfACall(2);
    EXPECT_EQ(split.second, 2 * whole.second);
    EXPECT_EQ(split.first, whole.first);
    std::printf("cut quad4: %d points %ld allocations, %d points %ld\n", whole.second, whole.first, split.second,
                split.first);
}

}  // namespace
