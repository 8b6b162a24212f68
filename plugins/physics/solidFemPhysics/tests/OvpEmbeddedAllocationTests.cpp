// A cut element of the embedded-fracture physics allocates nothing per
// integration point: its call costs as many heap blocks with 2n bulk points
// as with n: no heap block per point in the enhanced strain, the jump
// iteration or the condensation.

#include "OvpKernelModels.h"

#include "mechanics/OvpMechanicalEmbeddedFracture.h"

#include <gtest/gtest.h>

namespace {

using namespace solidtest;

// Two unit quads over [0, 2] x [0, 1] under u_x = 1e-3 x, the second cut by
// the inclined test joint (Kn = 1000, Ks = 100) from (1.2, 0) to (1.8, 1);
// the quads integrate with the given rule.
QByteArray cutModel(const char* rule)
{
    const QByteArray joint = QByteArray::number(registerTestMaterial(kTestJoint, &LinearJoint::instance));
    return "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'w', unit = 'm', dim = 2 }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'material' },"
           " { id = 'Kn' }, { id = 'Ks' }}, values = {"
           "{ id = 'rock', E = 200, nu = 0.25, h = 1, material = 0, Kn = 0, Ks = 0 },"
           " { id = 'joint', E = 1, nu = 0, h = 1, material = " + joint + ", Kn = 1000, Ks = 100 }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm',"
           " elementRules = {{ quad4 = '" + QByteArray(rule) + "' }}, stateVars = { 'u', 'w' },"
           " cellProperties = { 'mat' }, nodeData = {{0,0},{1,0},{2,0},{0,1},{1,1},{2,1},{1.2,0},{1.8,1},{0,0.5}},"
           " cellData = {{ cellType = 'quad4', cellGroup = 'bulk', mat = 1, cellList = {{1,2,5,4},{2,3,6,5}} },"
           " { cellType = 'int2dl4', cellGroup = 'cracks', mat = 2, cellList = {{7,8,8,7}} }} }\n"
           "DiscontinuitySet{ id = 'd', mesh = 'm', addElements = true, properties = { 'mat' }, discontinuityData = {"
           "{ id = 'a', cellGroup = 'cracks', mat = 2, edgeList = {{1, 1}} }} }\n"
           "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {4, 0, 1e20},"
           " {3, 2e-3, 1e20}, {6, 2e-3, 1e20}} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics.EmbeddedPE', type = 'fem', mesh = 'm',"
           " materials = { 'elastic', 'testLinearJoint' }, elementGroups = { 'bulk' }, discontinuitySet = 'd',"
           " boundaryConditions = { 'fix' }, embeddedElementData = {{{2, 3}}} }\n";
}

// The heap blocks of a cut element's call after a first one, and its bulk
// points.
std::pair<long, int> allocationsOfACutCall(const char* rule)
{
    Model model;
    EXPECT_TRUE(model.load(cutModel(rule))) << model.log();
    auto* physics = dynamic_cast<OvpMechanicalEmbeddedFracture*>(model.mechanical());
    EXPECT_TRUE(physics);
    if (!physics)
        return {-1, 0};
    const OvElement* cut = element(model, 1);
    ElementSets sets(8, true);
    EXPECT_TRUE(physics->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    EXPECT_EQ(physics->fillElementData(cut, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    const long before = heapAllocations();
    EXPECT_EQ(physics->fillElementData(cut, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    const long blocks = heapAllocations() - before;
    // The call assembled the cut element: its stiffness is not the uncut one.
    EXPECT_GT(arma::norm(sets.matrices.matrix(OVP_FEM_K_MATRIX)), 0.0);
    return {blocks, physics->elementIntegrationRule(cut->type())->numPoints()};
}

TEST(SolidFemPhysicsEmbeddedFracture, NoAllocationPerIntegrationPointOfACutElement)
{
    const auto n = allocationsOfACutCall("g2x2");
    const auto twice = allocationsOfACutCall("g2x4");
    EXPECT_EQ(n.second, 4);
    EXPECT_EQ(twice.second, 2 * n.second);
    EXPECT_EQ(twice.first, n.first);
    std::printf("cut quad4: %d points %ld allocations, %d points %ld\n", n.second, n.first, twice.second,
                twice.first);
}

}  // namespace
