// The cut element allocates nothing per integration point: the unit square
// (cube) cut at x = 1/2 costs as many heap blocks when its pieces and its
// crack are each split in two (twice the points) as when they are whole.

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

QByteArray modelText(int dim)
{
    const QByteArray d = QByteArray::number(dim);
    const QByteArray cell = dim == 2 ? "nodeData = {{0,0},{1,0},{1,1},{0,1}}, cellData = {{ cellType = 'quad4', "
                                       "cellGroup = 'all', mat = 1, cellList = {{1,2,3,4}} }}"
                                     : "nodeData = {{0,0,0},{1,0,0},{1,1,0},{0,1,0},{0,0,1},{1,0,1},{1,1,1},{0,1,1}}, "
                                       "cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, "
                                       "cellList = {{1,2,3,4,5,6,7,8}} }}";
    return "Simulation{ name = 'efem', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = " + d + " }\nStateVar{ id = 'a1', unit = 'm', dim = " + d + " }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' }, "
           "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, "
           "{ id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' }, "
           "{ id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }}, "
           "values = {{ id = 'one', E = 1000, nu = 0.25, h = 0.5, SPMax = 100, Kn = 1e6, Ks = 1e5, Kt = 1e5, "
           "Gf = 0.1, Gap = 1e-3, Cf = 10, Phif = 0.5, Psif = 0, Tcut = 50 }} }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', coordinateDim = " + d + ", coordinateUnit = 'm', "
           "stateVars = { 'u', 'a1' }, cellProperties = { 'mat' }, " + cell + " }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem." + (dim == 2 ? "PlaneStrain" : "3D") +
           "', type = 'fem', mesh = 'e', materials = 'elastic' }\n";
}

// The pieces left (-1) and right (+1) of x = 1/2 in the parent's natural
// coordinates, each cut into `parts` strips along y, and the crack likewise
// (in 3D the pieces span z).
bool cut(EfemOrvaMesh* m, EfemElement* e, int parts, int dim)
{
    auto strip = [&](double x0, double x1, int k) {
        const double y0 = -1.0 + 2.0 * k / parts, y1 = -1.0 + 2.0 * (k + 1) / parts;
        if (dim == 2)
            return arma::mat{{x0, x1, x1, x0}, {y0, y0, y1, y1}};
        return arma::mat{{x0, x1, x1, x0, x0, x1, x1, x0}, {y0, y0, y1, y1, y0, y0, y1, y1}, {-1, -1, -1, -1, 1, 1, 1, 1}};
    };
    const OvCellType piece = dim == 2 ? OV_QUAD4 : OV_HEX8, crack = dim == 2 ? OV_BAR2 : OV_QUAD4;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < parts; ++k)
            if (m->addSubElement(e, new EfemSubElement(piece, false, strip(side - 1.0, side, k)), 0) < 0)
                return false;
    EfemEnrichedElementData* data = m->enrichedData(e);
    for (int k = 0; k < parts; ++k) {
        const double y0 = -1.0 + 2.0 * k / parts, y1 = -1.0 + 2.0 * (k + 1) / parts;
        const arma::mat V = dim == 2 ? arma::mat{{0, 0}, {y0, y1}} : arma::mat{{0, 0, 0, 0}, {y0, y1, y1, y0}, {-1, -1, 1, 1}};
        if (m->addSubElement(e, new EfemSubElement(crack, true, V), 0) < 0)
            return false;
        data->appendTopNodeList({{-1}});
        data->appendBottomNodeList({{1}});
        data->addSidePair(0, 0, true);
        data->addFlag(false, true);
    }
    data->appendElementMatrix(arma::mat(arma::rowvec{0.0, 1.0}));
    data->setCutPointCount(1, 0);
    QList<QList<int>> sides;
    for (int i = 0; i < e->numNodes(); ++i)
        sides << QList<int>{i % 4 == 0 || i % 4 == 3 ? -1 : 1};
    data->setNodeLists(sides);
    for (int p = 0; p < data->rule->numPoints(); ++p)
        data->appendFractureNodeList({{data->rule->subElementIndex(p) < parts ? -1 : 1}});
    return true;
}

// The heap blocks of a second element call, and the points it visited.
std::pair<long, int> allocationsOfACall(int parts, int dim)
{
    OvModelHarness model(ORVA_PLUGIN_DIR);
    EXPECT_TRUE(model.loadModel(OvModelHarness::withScript(modelText(dim), ""))) << model.log();
    auto* p = dynamic_cast<EfemMechanic*>(model.data()->solutionData()->physics().value("p"));
    auto* m = dynamic_cast<EfemOrvaMesh*>(model.mesh("e"));
    if (!p || !m)
        return {-1, 0};
    EfemElement* e = m->element(0);
    EXPECT_TRUE(cut(m, e, parts, dim));
    EfemEnrichedElementData* data = m->enrichedData(e);
    EfemElementSets sets(2 * dim * e->numNodes());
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
    for (int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        const auto whole = allocationsOfACall(1, dim);
        const auto split = allocationsOfACall(2, dim);
        EXPECT_EQ(split.second, 2 * whole.second);
        EXPECT_EQ(split.first, whole.first);
        std::printf("cut %s: %d points %ld allocations, %d points %ld\n", dim == 2 ? "quad4" : "hex8", whole.second,
                    whole.first, split.second, split.first);
    }
}

}  // namespace
