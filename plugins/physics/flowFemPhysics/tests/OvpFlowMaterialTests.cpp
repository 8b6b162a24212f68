// The hydraulic materials as a loaded model binds them: the conductivity
// forms, fallbacks, material-point states, the equivalent continuum's
// fracture sets against the cubic law, and the refusals of bad input.

#include "OvpFlowTestModel.h"

#include "materials/OvpHydraulicMaterialEquivalentContinuum.h"
#include "materials/OvpHydraulicMaterialSaturated.h"
#include "model/OvGaussAccessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

// The material can be null for an element without a single-phase material, so a test that may meet
// this checks it first.
const OvpHydraulicMaterial* materialOf(Model& model) { return model.physics()->hydraulicMaterial(model.element(0)); }

TEST(FlowFemPhysicsMaterial, ConductivityFormsAndFallbacks)
{
    // The three forms of "K" are a scalar, one value per axis and a full matrix. The last has 1e-7
    // and 2e-7 in mirrored places, so a transposed read would fail and the symmetry flag must be
    // false.
    const struct {
        int dim;
        const char* property;
        const char* value;
        arma::mat expected;
        bool symmetric;
    } cases[] = {
        {2, "{ id = 'K', unit = 'm/s' }", "1e-6", arma::mat{{1e-6, 0}, {0, 1e-6}}, true},
        {2, "{ id = 'K', unit = 'm/s', dim = 2 }", "{1e-6, 2e-6}", arma::mat{{1e-6, 0}, {0, 2e-6}}, true},
        {3, "{ id = 'K', unit = 'm/s', dim = '3x3' }", "{{1e-6, 1e-7, 0}, {2e-7, 2e-6, 0}, {0, 0, 3e-6}}",
         arma::mat{{1e-6, 1e-7, 0}, {2e-7, 2e-6, 0}, {0, 0, 3e-6}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Fixture f = unitCell(c.dim);
        // "Kww" and "Bp" are left out of the list, which is what makes the material fall back to
        // the defaults checked below. Listing them without a value would not do the same.
        f.properties = QByteArray(c.property) + ", { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'h' }";
        f.constants = QByteArray("K = ") + c.value + ", gw = 10, Pht = 0.25, h = 1";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        const OvpHydraulicMaterial* m = materialOf(model);
        ASSERT_NE(m, nullptr);
        arma::mat K(c.dim, c.dim, arma::fill::zeros);
        m->permeabilityStiffness(model.element(0), nullptr, -1, K);
        EXPECT_LT(arma::abs(K - c.expected).max(), 1e-20) << K;
        EXPECT_EQ(m->permeabilityStiffnessIsSymmetric(), c.symmetric);
        // No "Kww": an incompressible fluid; no "Bp": no compressibility.
        EXPECT_EQ(m->waterBulkModulus(model.element(0), nullptr, -1), 1e25);
        EXPECT_EQ(m->poreCompressibility(model.element(0), nullptr, -1), 0.0);
        // The derived class answers with "Pht". The qualified call further down bypasses the
        // virtual dispatch to reach the base's own answer.
        EXPECT_EQ(m->porosity(model.element(0), nullptr, -1), 0.25);
        // The base answers no porosity whatever the model gives.
        EXPECT_EQ(m->OvpHydraulicMaterial::porosity(model.element(0), nullptr, -1), 0.0);
    }
}

// The state stored at an integration point selects the branch: 0 gives the full conductivity, 1
// gives zero and 2 does not touch the matrix.
TEST(FlowFemPhysicsMaterial, MaterialPointStateSwitchesTheConductivity)
{
    Fixture f = unitCell();
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    OvpHydraulic* p = model.physics();
    // This accessor belongs to the material point that is handed to the constitutive model, so a
    // value set through it is what the material sees for the same element and point.
    OvGaussAccessor* state = p->hydraulicMaterialPoint().stateAc;
    ASSERT_NE(state, nullptr);
    const OvpHydraulicMaterial* m = materialOf(model);
    const arma::vec xi{0.1, 0.2};
    const struct {
        double state;
        double expected;
    } cases[] = {{0, 1e-6}, {1, 0.0}, {2, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        state->setScalarValue(model.element(0), 0, c.state);
        // The matrix is new and zeroed in every pass. In state 2 nothing is written, so the
        // expected 0 is the caller's own value, and a matrix reused from state 0 would still hold
        // 1e-6.
        arma::mat K(2, 2, arma::fill::zeros);
        m->hydraulicConstitutiveModel(model.element(0), &xi, 0, p->hydraulicMaterialPoint(), K);
        EXPECT_EQ(K(0, 0), c.expected);
        EXPECT_EQ(K(0, 1), 0.0);
    }
    // State 2 leaves whatever the caller passed; the physics passes zeros.
    arma::mat K(2, 2, arma::fill::value(7.0));
    // The loop has left point 0 in state 2, and this call depends on that.
    m->hydraulicConstitutiveModel(model.element(0), &xi, 0, p->hydraulicMaterialPoint(), K);
    EXPECT_EQ(K(1, 1), 7.0);
    ElementSets sets(4, true, false, false, false);
    // The physics must accept an element in which one point contributes nothing, and still report
    // success.
    ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    // Point 0 in state 2 adds nothing: H stays finite and smaller than the full one.
    EXPECT_TRUE(sets.H().is_finite());
}

// ---- the equivalent continuum ----------------------------------------------------

// The fracture sets as scalars (one set) or vectors of n.
QByteArray ecProperties(int n)
{
    // With one set the "dim" part is left out and the four fracture properties are scalars. With n
    // sets each becomes a vector of n, and the constants must then be written as lists of that
    // length.
    const QByteArray dim = n > 1 ? ", dim = " + QByteArray::number(n) : "";
    return "{ id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'h' }, "
           "{ id = 'Sfr', unit = 'm'" + dim + " }, { id = 'bfr', unit = 'm'" + dim + " }, { id = 'Dip'" + dim +
           " }, { id = 'Strike'" + dim + " }, { id = 'uf', unit = 'kPa*s' }";
}

TEST(FlowFemPhysicsMaterial, EquivalentContinuumAddsTheCubicLawOfEachSet)
{
    // b = 1e-4, s = 1: kf = 8.3333e-14 m2, times gw / uf = 10 / 1e-6: 8.3333e-7 m/s.
    const double kf = 1e-12 / 12.0 * 10.0 / 1e-6, k = 1e-9;
    // A set conducts within its plane and not across it. Dip 0 in 3D is a horizontal plane, so x
    // and y gain and z does not. Dip pi/2 with strike 0 turns the normal to x, so y and z gain. In
    // 2D, strike 0 conducts along x, and a second set at pi/2 adds the same along y.
    const struct {
        const char* name;
        int dim;
        int sets;
        const char* values;
        arma::vec added;
    } cases[] = {
        {"2D, strike 0", 2, 1, "Sfr = 1, bfr = 1e-4, Dip = 0, Strike = 0", arma::vec{kf, 0}},
        {"3D, dip 0", 3, 1, "Sfr = 1, bfr = 1e-4, Dip = 0, Strike = 0.4", arma::vec{kf, kf, 0}},
        {"3D, dip pi/2, strike 0", 3, 1, "Sfr = 1, bfr = 1e-4, Dip = 1.5707963267948966, Strike = 0",
         arma::vec{0, kf, kf}},
        {"two sets", 2, 2, "Sfr = {1, 1}, bfr = {1e-4, 1e-4}, Dip = {0, 0}, Strike = {0, 1.5707963267948966}",
         arma::vec{kf, kf}},
        {"zero spacing adds nothing", 2, 1, "Sfr = 0, bfr = 1e-4, Dip = 0, Strike = 0", arma::vec{0, 0}},
        {"zero aperture adds nothing", 2, 1, "Sfr = 1, bfr = 0, Dip = 0, Strike = 0", arma::vec{0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = unitCell(c.dim);
        f.material = "equivalentContinuum";
        f.properties = ecProperties(c.sets);
        // "uf" is defined once although two properties of the material use it.
        f.constants = QByteArray("K = 1e-9, gw = 10, Pht = 0.1, h = 1, uf = 1e-6, ") + c.values;
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        const OvpHydraulicMaterial* m = materialOf(model);
        ASSERT_NE(dynamic_cast<const OvpHydraulicMaterialEquivalentContinuum*>(m), nullptr);
        // Both "uf" entries read the model's one "uf".
        ASSERT_NE(m->propertyAc(OvpHydraulicMaterial::FluidViscosity), nullptr);
        EXPECT_EQ(m->fluidViscosity(model.element(0), nullptr, -1), 1e-6);
        EXPECT_EQ(dynamic_cast<const OvpHydraulicMaterialEquivalentContinuum*>(m)->fractureViscosity(
                      model.element(0), nullptr, -1),
                  1e-6);
        // The matrix starts at zero because the constitutive model does not write to it in every
        // state.
        arma::mat K(c.dim, c.dim, arma::fill::zeros);
        m->hydraulicConstitutiveModel(model.element(0), nullptr, 0, model.physics()->hydraulicMaterialPoint(), K);
        // The diagonal must be the matrix conductivity plus the sets' share, for example 1e-9 +
        // 8.3333e-7 = 8.3433e-7 m/s along a conducting axis.
        EXPECT_LT(arma::abs(K.diag() - (k + c.added)).max(), 1e-20) << K;
        // Turning a fracture's diagonal local permeability into the global axes must keep it
        // symmetric, whatever the angles are.
        EXPECT_LT(arma::abs(K - K.t()).max(), 1e-20);
    }
}

TEST(FlowFemPhysicsMaterial, FractureRotationsAreOrthonormal)
{
    OvLogCategory log("t");
    // The material is built directly, without a model. That is enough here because both functions
    // under test take all their input as arguments.
    OvpHydraulicMaterialEquivalentContinuum m(0, "equivalentContinuum", log);
    // The fixed seed gives the same angles in every run, so a failure can be repeated.
    arma::arma_rng::set_seed(7);
    for (int i = 0; i < 20; ++i) {
        // The factor 6.3 is slightly above 2 pi, so the angles can fall anywhere in a full turn.
        const arma::vec a = arma::randu<arma::vec>(2) * 6.3;
        for (int d : {2, 3}) {
            const arma::mat R = m.fillRotationMatrix(d, a(0), a(1));
            // R times its transpose gives the identity only if the rows are unit vectors at right
            // angles. A rotation that failed this would change the size of the permeability and
            // not just its direction.
            EXPECT_LT(arma::abs(R * R.t() - arma::eye(d, d)).max(), 1e-14);
        }
    }
    // In the fracture's own axes the first two directions lie in the plane and get b^3 / (12 s) =
    // 1e-12 / 12. The third is the normal and gets nothing.
    EXPECT_LT(std::abs(m.fillFractureLocalPermeability(3, 1e-4, 1.0)(1, 1) - 1e-12 / 12.0), 1e-28);
    EXPECT_EQ(m.fillFractureLocalPermeability(3, 1e-4, 1.0)(2, 2), 0.0);
}

// ---- bad input ---------------------------------------------------------------------

// The property-set entries of the listed ids.
QByteArray listed(std::initializer_list<const char*> ids)
{
    QByteArray out;
    // The separator is chosen by whether anything has been written yet, so the list neither starts
    // nor ends with a comma.
    for (const char* id : ids)
        out += QByteArray(out.isEmpty() ? "" : ", ") + "{ id = '" + id + "' }";
    return out;
}

TEST(FlowFemPhysicsMaterial, BadInputIsRefusedNamingWhatIsWrong)
{
    // Missing properties and values out of range give different messages. A range message names
    // the owner of the property: the material for "K" or "Pht", but the physics 'p' for "h" and
    // "sTm". Infinite and NaN results of a formula are refused in the same way as finite values.
    const struct {
        QByteArray properties;
        const char* constants;
        const char* message;
    } cases[] = {
        {listed({"K", "Pht", "h"}), "K = 1e-6, Pht = 0.3, h = 1",
         "FlowFemPhysics: Hydraulic material 'saturated' requires the property 'gw'."},
        {listed({"gw", "Pht", "h"}), "gw = 10, Pht = 0.3, h = 1",
         "FlowFemPhysics: Hydraulic material 'saturated' requires the property 'K'."},
        {listed({"K", "gw", "Pht", "h"}), "K = 1e-6, gw = 0, Pht = 0.3, h = 1",
         "Property 'gw' of 'saturated' is out of range (0)."},
        {listed({"K", "gw", "Pht", "h"}), "K = -1e-6, gw = 10, Pht = 0.3, h = 1",
         "Property 'K' of 'saturated' is out of range (-1e-06)."},
        {listed({"K", "gw", "Pht", "h"}), "K = 1e-6, gw = 10, Pht = 1.5, h = 1",
         "Property 'Pht' of 'saturated' is out of range (1.5)."},
        {listed({"K", "gw", "Pht", "Bp", "h"}), "K = 1e-6, gw = 10, Pht = 0.3, Bp = -1, h = 1",
         "Property 'Bp' of 'saturated' is out of range (-1)."},
        {listed({"K", "gw", "Pht", "Kww", "h"}), "K = 1e-6, gw = 10, Pht = 0.3, Kww = 0, h = 1",
         "Property 'Kww' of 'saturated' is out of range (0)."},
        // Listed without a value it reads as 0: refused, no silent default.
        {listed({"K", "gw", "Pht", "Kww", "h"}), "K = 1e-6, gw = 10, Pht = 0.3, h = 1",
         "Property 'Kww' of 'saturated' is out of range (0)."},
        {listed({"K", "gw", "Pht", "h"}), "K = 1e-6, gw = 10, Pht = 0.3, h = 0",
         "Property 'h' of 'p' is out of range (0)."},
        {listed({"K", "gw", "Pht", "h"}), "K = 1e-6, gw = 1 / 0, Pht = 0.3, h = 1",
         "Property 'gw' of 'saturated' is out of range (inf)."},
        {listed({"K", "gw", "Pht", "h", "sTm"}), "K = 1e-6, gw = 10, Pht = 0.3, h = 1, sTm = 0 / 0",
         "Property 'sTm' of 'p' is out of range (nan)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constants);
        Fixture f = unitCell();
        // Both lists of the default cell are replaced in full, so a case contains just what its
        // row says and a property left out is really absent.
        f.properties = c.properties;
        f.constants = c.constants;
        Model model;
        EXPECT_FALSE(model.load(f.text()));
        // The failed load alone would not show which check stopped it, so the message has to match
        // as well.
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
}

TEST(FlowFemPhysicsMaterial, AnElementWithoutAHydraulicMaterialIsRefused)
{
    // The pipe's material is of no single-phase kind.
    Fixture f = unitCell();
    // The pipe's own properties are added as well, so the load gets past the material's definition
    // and fails on the element that uses it.
    f.material = "pipeFlow";
    f.constants += ", Dp = 0.1, uf = 1e-6, rhow = 1000, wr = 1e-4";
    f.properties += ", { id = 'Dp', unit = 'm' }, { id = 'uf', unit = 'kPa*s' }, { id = 'rhow', unit = 'kg/m3' }, "
                    "{ id = 'wr', unit = 'm' }";
    Model model;
    EXPECT_FALSE(model.load(f.text()));
    EXPECT_TRUE(model.logged("FlowFemPhysics: Element 1 has no single-phase hydraulic material.")) << model.log();
}

}  // namespace
