// The composite solid: a unit plane-strain block (E = 200, nu = 0) with a
// fibre across it, stretched by u_x = eps x, against E A eps closed forms.

#include "OvpTestMaterials.h"

#include "materials/OvpMechanicalMaterialElastic.h"
#include "mechanics/OvpMechanicalComposite.h"

#include <gtest/gtest.h>

namespace {

using namespace solidtest;

const double kEps = 1e-3;

// Host quad (nodes 1-4) and one bar2 fibre (nodes 5, 6) from (0, y0) to
// (x1, y1); E_f = 1000, A_f = 0.01. The fibres' group is not the
// physics' own: their nodes get no dofs. A fibre material other than
// "elastic" (its type index given) is chosen by the cells' material index.
QByteArray compositeModel(double y0, double x1, double y1, const QByteArray& keys, const QByteArray& fibreE = "1000",
                          const QByteArray& fibreMaterial = "elastic", int fibreIndex = 0)
{
    const bool indexed = fibreMaterial != "elastic";
    return "StateVar{ id = 'u', unit = 'm', dim = 2 }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'A', unit = 'm2' }" +
           QByteArray(indexed ? ", { id = 'material' }" : "") +
           "}, values = {{ id = 'host', E = 200, nu = 0, h = 1, A = 0" + (indexed ? ", material = 0" : "") +
           " }, { id = 'fibre', E = " + fibreE + ", nu = 0, h = 1, A = 0.01" +
           (indexed ? ", material = " + QByteArray::number(fibreIndex) : QByteArray()) + " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', stateVars = { 'u' },"
           " cellProperties = { 'mat' }, nodeData = {{0,0},{1,0},{1,1},{0,1},{0," + number(y0) + "},{" + number(x1) +
           "," + number(y1) + "}},"
           " cellData = {{ cellType = 'quad4', cellGroup = 'host', mat = 1, cellList = {{1,2,3,4}} },"
           " { cellType = 'bar2', cellGroup = 'fibres', mat = 2, cellList = {{5,6}} }} }\n"
           "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {2, " +
           number(kEps) + ", 1e20}, {3, " + number(kEps) + ", 1e20}, {4, 0, 1e20}} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics.CompositePE', type = 'fem', mesh = 'm',"
           " materials = " + (indexed ? "{ 'elastic', '" + fibreMaterial + "' }" : QByteArray("'elastic'")) +
           ", elementGroups = { 'host' }, boundaryConditions = { 'fix' }" + keys + " }\n";
}

const QByteArray kFibre = ", embeddedElementData = {{{1, 2}}}";

arma::vec hostForces(Model& model)
{
    ElementSets sets(8, true);
    EXPECT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemOk)
        << model.log();
    return sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
}

TEST(SolidFemPhysicsComposite, AFibreAddsItsAxialStiffness)
{
    // Without fibres the solid's reaction E eps; a fibre across adds
    // E_f A_f eps; one ending at x = 1/2 pulls the right nodes with half its
    // force (the host's shape values there).
    const struct {
        const char* name;
        QByteArray keys;
        double y0, x1, y1, reaction;
    } cases[] = {{"no fibre", "", 0.5, 1, 0.5, 200 * kEps},
                 {"along x", kFibre, 0.5, 1, 0.5, 200 * kEps + 1000 * 0.01 * kEps},
                 {"half way", kFibre, 0.5, 0.5, 0.5, 200 * kEps + 1000 * 0.01 * kEps * 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        ASSERT_TRUE(model.load(compositeModel(c.y0, c.x1, c.y1, c.keys), "fem.solve('p', 'ns')")) << model.log();
        ASSERT_TRUE(model.run()) << model.log();
        const arma::vec Fi = hostForces(model);
        EXPECT_NEAR(Fi(2) + Fi(4), c.reaction, 1e-12);
        EXPECT_NEAR(Fi(0) + Fi(6), -c.reaction, 1e-12);
        // The fibre's end follows the host: u_x = eps x there.
        if (!c.keys.isEmpty()) {
            EXPECT_NEAR(model.nodeValue("u", 5)(0), kEps * c.x1, 1e-12);
        }
    }
}

TEST(SolidFemPhysicsComposite, FibreOutsideItsHostFails)
{
    Model model;
    ASSERT_TRUE(model.load(compositeModel(0.5, 1.5, 0.5, kFibre))) << model.log();
    ElementSets sets(8, true);
    EXPECT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemError);
    EXPECT_TRUE(model.logged("OvpMechanicalComposite: Error evaluating fillCondensationMatrix in CartesianToNatural."));
    auto* p = dynamic_cast<OvpMechanicalComposite*>(model.mechanical());
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->calcDerivedResults(true));
}

// Elastic data, a constitutive call that always fails.
class FailingFibre : public OvpMechanicalMaterialElastic
{
public:
    using OvpMechanicalMaterialElastic::OvpMechanicalMaterialElastic;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int index, const QString& name,
                                                 const OvLogCategory& logger)
    {
        return new FailingFibre(index, name, logger);
    }
    bool mechanicalConstitutiveModel(const OvElement*, arma::Mat<double>&, const OvpMechanicPoint*,
                                     const arma::Col<double>*, const arma::Col<double>&, unsigned int,
                                     bool) const override
    {
        return false;
    }
};

TEST(SolidFemPhysicsComposite, AFailingFibreFailsItsHostWithOne)
{
    // "Plasticity1D", a fibre material not built yet, stands for one whose
    // point cannot be evaluated; the host's own points are elastic.
    const int index = registerTestMaterial("Plasticity1D", &FailingFibre::instance);
    ASSERT_GE(index, 0);
    Model model;
    ASSERT_TRUE(model.load(compositeModel(0.5, 1, 0.5, kFibre, "1000", "Plasticity1D", index))) << model.log();
    ElementSets sets(8, true);
    EXPECT_EQ(model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemResultType(1));
    EXPECT_TRUE(model.logged("SolidFemPhysics: Error evaluating the mechanical constitutive model of fiber."))
        << model.log();
}

TEST(SolidFemPhysicsComposite, FibreMaterialDataIsCheckedOnLoad)
{
    // The fibres lie outside the physics' element groups; their data is
    // checked all the same.
    Model model;
    EXPECT_FALSE(model.load(compositeModel(0.5, 1, 0.5, kFibre, "0/0")));
    EXPECT_TRUE(model.logged("SolidFemPhysics: Material 'elastic', Error verifying uploaded property data"))
        << model.log();
}

}  // namespace
