// The dual-porosity materials as a loaded model binds them: fracture
// permeability, porosity and shape factors against the cubic law and the
// closed forms of the shape-factor models, and the refusals of bad input.

#include "OvpFlowTestModel.h"

#include "materials/OvpHydraulicMaterialDualPorosity.h"
#include "materials/OvpHydraulicMaterialEnhancedDualPorosity.h"
#include "physics/OvpFemPhysicsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using namespace flowtest;

// Dip angles in the cases below are radians, so kPi / 2 stands a horizontal set upright.
const double kPi = 3.141592653589793;

// One unit cell (quad4 or hex8) of a "DualFlow" model with the listed
// constants of the material beside K, gw, Pht, uf and shpFacType.
Fixture dualCell(int dim, const char* material, const QByteArray& constants, const QByteArray& properties)
{
    // unitCell gives the geometry, and the lines below replace its physics, material, constants
    // and properties. Both text arguments are glued to the end of an existing list, so a non-empty
    // one has to start with a comma. A constant added in the one needs its entry, under the same
    // id, in the other.
    Fixture f = unitCell(dim);
    f.stateVars = {"P", "Pf"};
    f.physicsType = "DualFlow";
    f.material = material;
    f.constants = "K = 1e-15, gw = 10, Pht = 0.1, uf = 1e-6, h = 1" + constants;
    f.properties = "{ id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'h' }, "
                   "{ id = 'uf' }" +
                   properties;
    return f;
}

// Looks up the material bound to the first element and returns null when it is of another class.
// The generalized and enhanced materials pass the cast as well, so the tests for them share this
// helper. Element 0 is the host cell even when fracture cells follow it in the mesh.
const OvpHydraulicMaterialDualPorosity* dualOf(Model& model)
{
    return dynamic_cast<const OvpHydraulicMaterialDualPorosity*>(model.physics()->hydraulicMaterial(model.element(0)));
}

// Three equal sets, s = 0.5 and b = 1e-4, one normal to each axis. A set conducts in its own
// plane, so two of the three contribute to any one axis.
TEST(FlowFemPhysicsDualMaterial, ThreeAxisSetsFollowTheCubicLaw)
{
    Model model;
    ASSERT_TRUE(model.load(dualCell(3, "dualPorosity", ", shpFacType = 3, Sx = 0.5, Sy = 0.5, Sz = 0.5, "
                                                       "bx = 1e-4, by = 1e-4, bz = 1e-4",
                                    ", { id = 'shpFacType' }, { id = 'Sx' }, { id = 'Sy' }, { id = 'Sz' }, "
                                    "{ id = 'bx' }, { id = 'by' }, { id = 'bz' }")
                               .text()))
        << model.log();
    const auto* m = dualOf(model);
    ASSERT_NE(m, nullptr);
    arma::mat K(3, 3, arma::fill::zeros);
    ASSERT_TRUE(m->fillFracturePermeability(model.element(0), K, nullptr, -1));
    // Two sets conduct along each axis: 2 b^3 / (12 s).
    const double k = 2.0 * 1e-12 / 6.0;
    // With b^3 = 1e-12 and 12 s = 6 a set gives 1.667e-13, and two sets 3.333e-13 m2.
    EXPECT_NEAR(K(0, 0), k, 1e-20);
    EXPECT_NEAR(K(1, 1), k, 1e-20);
    EXPECT_NEAR(K(2, 2), k, 1e-20);
    // Sets along the axes leave the off-diagonal entries at exactly zero, hence no tolerance here.
    EXPECT_EQ(arma::norm(K - arma::diagmat(K)), 0.0);
    // The porosity sums b / s over the sets: 3 * 1e-4 / 0.5 = 6e-4.
    EXPECT_NEAR(m->fillFracturePorosity(model.element(0), nullptr, -1), 6.0e-4, 1e-15);

    // setfrac changes its arguments in place. A zero spacing marks a missing set: its flag drops
    // to 0 and its spacing becomes 1, so that a later division by it stays finite. The count n
    // covers the two remaining sets, and L is their harmonic mean, 2 * 2 * 4 / (2 + 4) = 2.667.
    double sX = 2, sY = 0, sZ = 4, L = 0;
    int fX = 1, fY = 1, fZ = 1, n = 0;
    m->setfrac(sX, sY, sZ, fX, fY, fZ, n, L);
    EXPECT_EQ(fY, 0);
    EXPECT_EQ(sY, 1.0);
    EXPECT_EQ(n, 2);
    EXPECT_NEAR(L, 2.6666666666666665, 2.66667e-12);
}

// With unit spacings L is 1, and the expected values show the bare coefficients. Model 0 is 4 n (n
// + 2) k, which is 60 k for three sets and 32 k for two. Model 1 adds 4 k / s^2 per set, and model
// 2 pi^2 k / s^2. Model 4 returns "Wff" as it stands, without a factor k, and model 5 gives zero.
TEST(FlowFemPhysicsDualMaterial, ShapeFactorModelsAgainstTheirClosedForms)
{
    const double k = 1e-15;
    const struct {
        int dim;
        const char* model;
        const char* extra;
        double sigma;
    } cases[] = {
        {3, "0", "", 60 * k},  {3, "1", "", 12 * k}, {3, "2", "", 3 * kPi * kPi * k}, {3, "3", "", 24 * k},
        {2, "0", "", 32 * k},  {3, "4", ", Wff = 7", 7.0},
        // The pi^2 formula overwrites a given "Wff".
        {3, "2", ", Wff = 7", 3 * kPi * kPi * k},
        {3, "5", "", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + c.extra + " in " + std::to_string(c.dim) + "D");
        QByteArray constants = QByteArray(", shpFacType = ") + c.model + ", Sx = 1, Sy = 1" + c.extra;
        QByteArray properties = ", { id = 'shpFacType' }, { id = 'Sx' }, { id = 'Sy' }";
        // The plane cases leave "Sz" out, so the number of sets follows the dimension and model 0
        // gets n = 2.
        if (c.dim == 3) {
            constants += ", Sz = 1";
            properties += ", { id = 'Sz' }";
        }
        // "Wff" is declared just in the cases that give it a value, which keeps the property list
        // and the constants in step.
        if (*c.extra)
            properties += ", { id = 'Wff' }";
        Model model;
        ASSERT_TRUE(model.load(dualCell(c.dim, "dualPorosity", constants, properties).text())) << model.log();
        const auto* m = dualOf(model);
        ASSERT_NE(m, nullptr);
        double sigma = 0.0;
        ASSERT_TRUE(m->fillShapeFactor(model.element(0), sigma, arma::eye(c.dim, c.dim) * k, nullptr, -1));
        // The tolerance is relative, 1e-12 of the expected factor. The floor of 1e-15 leaves 1e-27
        // for model 5, where the expected value is zero.
        EXPECT_NEAR(sigma, c.sigma, 1e-12 * std::max(1e-15, std::abs(c.sigma)));
    }
}

// A spacing of zero, or none given, means that the set is missing. Read as a number it would end
// up in a denominator, both in b^3 / (12 s) and in the shape factor.
TEST(FlowFemPhysicsDualMaterial, AbsentSetsGiveNoFlowAndNoTransfer)
{
    // 2D, "Sy" = 0 with "by" given: the y set does not exist.
    Model model;
    ASSERT_TRUE(model.load(dualCell(2, "dualPorosity", ", shpFacType = 0, Sx = 1, bx = 1e-3, Sy = 0, by = 1e-3",
                                    ", { id = 'shpFacType' }, { id = 'Sx' }, { id = 'bx' }, { id = 'Sy' }, "
                                    "{ id = 'by' }")
                               .text()))
        << model.log();
    arma::mat K(2, 2, arma::fill::zeros);
    ASSERT_TRUE(dualOf(model)->fillFracturePermeability(model.element(0), K, nullptr, -1));
    // The y set is the one that would conduct along x, so this entry is exactly zero. The x set, b
    // = 1e-3 and s = 1, conducts along y with 1e-9 / 12.
    EXPECT_EQ(K(0, 0), 0.0);
    EXPECT_NEAR(K(1, 1), 1e-9 / 12.0, 1e-22);

    // No set at all with Warren-Root: no transfer (not 0 / 0).
    Model none;
    ASSERT_TRUE(none.load(dualCell(3, "dualPorosity", ", shpFacType = 0", ", { id = 'shpFacType' }").text()))
        << none.log();
    double sigma = 0.0;
    ASSERT_TRUE(dualOf(none)->fillShapeFactor(none.element(0), sigma, arma::eye(3, 3) * 1e-15, nullptr, -1));
    EXPECT_EQ(sigma, 0.0);
}

// "Kff" takes the place of the cubic law: no spacing or aperture is listed, and still the
// permeability is not zero. It is isotropic, the same on both diagonal entries.
TEST(FlowFemPhysicsDualMaterial, GivenConductivityBecomesAPermeability)
{
    // "Kff" 1e-5 m/s, uf 1e-6 kPa s, gw 10 kN/m3: k = Kff uf / gw = 1e-12 m2.
    Model model;
    ASSERT_TRUE(model.load(dualCell(2, "dualPorosity", ", shpFacType = 3, Kff = 1e-5",
                                    ", { id = 'shpFacType' }, { id = 'Kff', unit = 'm/s' }")
                               .text()))
        << model.log();
    arma::mat K(2, 2, arma::fill::zeros);
    ASSERT_TRUE(dualOf(model)->fillFracturePermeability(model.element(0), K, nullptr, -1));
    // The largest deviation over all entries is compared, so the off-diagonal zeros are covered
    // too.
    EXPECT_NEAR(arma::abs(K - arma::eye(2, 2) * 1e-12).max(), 0.0, 1e-25);
}

// One set given by dip and strike instead of by an axis. With strike 0, dip 0 puts its normal on z
// and the set conducts in x and y; dip pi / 2 turns the normal onto x, and it conducts in y and z.
// Km has three different diagonal entries, so the shape factor tells which direction was taken: 4
// * 3e-15 / 0.25 = 4.8e-14 along z, 4 * 1e-15 / 0.25 = 1.6e-14 along x.
TEST(FlowFemPhysicsDualMaterial, GeneralizedSetsRotateWithDipAndStrike)
{
    const double k = 1e-12 / 6.0;  // b^3 / (12 s), s = 0.5, b = 1e-4
    const struct {
        double dip;
        arma::vec diagonal;
        double sigma;  // model 1 with Km = diag(1, 2, 3) 1e-15: 4 n^T Km n / s^2
    } cases[] = {{0.0, arma::vec{k, k, 0}, 4.8e-14}, {kPi / 2, arma::vec{0, k, k}, 1.6e-14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dip);
        Model model;
        ASSERT_TRUE(model.load(dualCell(3, "generalizedDualPorosity",
                                        ", shpFacType = 1, Sfr = 0.5, bfr = 1e-4, Strike = 0, Dip = " + number(c.dip),
                                        ", { id = 'shpFacType' }, { id = 'Sfr' }, { id = 'bfr' }, { id = 'Dip' }, "
                                        "{ id = 'Strike' }")
                                   .text()))
            << model.log();
        const auto* m = dualOf(model);
        ASSERT_NE(m, nullptr);
        arma::mat K(3, 3, arma::fill::zeros);
        ASSERT_TRUE(m->fillFracturePermeability(model.element(0), K, nullptr, -1));
        // An error e in the angle leaves off-diagonal entries of about k e. With k = 1.67e-13 the
        // bound 1e-28 allows e near 6e-16, so number() has to write the dip with practically all
        // its digits.
        EXPECT_LT(arma::abs(K - arma::diagmat(c.diagonal)).max(), 1e-28) << K;
        // The porosity b / s = 1e-4 / 0.5 does not depend on the orientation.
        EXPECT_NEAR(m->fillFracturePorosity(model.element(0), nullptr, -1), 2.0e-4, 1e-18);
        double sigma = 0.0;
        ASSERT_TRUE(m->fillShapeFactor(model.element(0), sigma, arma::diagmat(arma::vec{1, 2, 3}) * 1e-15, nullptr,
                                       -1));
        EXPECT_NEAR(sigma, c.sigma, 1e-27);
    }
    // Two sets with Warren-Root: c = 4 m (m + 2) = 32 for each.
    Model two;
    // With several sets the properties become lists, and "dim" in the property entry has to match
    // their length. The two sets are identical and still count twice: m = 2 gives 4 * 2 * 4 = 32
    // for each, 64e-15 in total.
    ASSERT_TRUE(two.load(dualCell(3, "generalizedDualPorosity",
                                  ", shpFacType = 0, Sfr = {1, 1}, bfr = {1e-4, 1e-4}, Dip = {0, 0}, Strike = {0, 0}",
                                  ", { id = 'shpFacType' }, { id = 'Sfr', dim = 2 }, { id = 'bfr', dim = 2 }, "
                                  "{ id = 'Dip', dim = 2 }, { id = 'Strike', dim = 2 }")
                             .text()))
        << two.log();
    double sigma = 0.0;
    ASSERT_TRUE(dualOf(two)->fillShapeFactor(two.element(0), sigma, arma::eye(3, 3) * 1e-15, nullptr, -1));
    EXPECT_NEAR(sigma, 2 * 32 * 1e-15, 1e-27);
}

// The values are negative, above an upper limit, or infinite (1/0). Refusal means that load itself
// returns false, before any element is computed.
TEST(FlowFemPhysicsDualMaterial, BadInputIsRefusedAtLoad)
{
    const struct {
        const char* constants;
        const char* properties;
        const char* named;
    } cases[] = {
        {", shpFacType = 7", ", { id = 'shpFacType' }", "'shpFacType'"},
        {", shpFacType = 3, Sx = -1", ", { id = 'shpFacType' }, { id = 'Sx' }", "'Sx'"},
        {", shpFacType = 3, PorF = 1.5", ", { id = 'shpFacType' }, { id = 'PorF' }", "'PorF'"},
        {", shpFacType = 4, Wff = -1", ", { id = 'shpFacType' }, { id = 'Wff' }", "'Wff'"},
        {", shpFacType = 3, Kff = -1e-5", ", { id = 'shpFacType' }, { id = 'Kff' }", "'Kff'"},
        {", shpFacType = 3, bx = 1/0", ", { id = 'shpFacType' }, { id = 'bx' }", "'bx'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constants);
        Model model;
        EXPECT_FALSE(model.load(dualCell(2, "dualPorosity", c.constants, c.properties).text()));
        // The quoted name ties the refusal to the broken property; a load that failed for some
        // other reason would not pass.
        EXPECT_NE(model.log().find(c.named), std::string::npos) << model.log();
        EXPECT_NE(model.log().find("is out of range"), std::string::npos) << model.log();
    }
}

}  // namespace

namespace {

using namespace flowtest;

// A unit host (quad4 or hex8) of "DualFlow" with "enhancedDualPorosity" and
// one embedded fracture cell of the given type and nodes; the sets add
// nothing (aperture 0, model 5 but for the embedded term).
Fixture embedded(int dim, const char* type, const std::vector<std::array<double, 3>>& fracture,
                 const QByteArray& keys = ", embeddedElementData = {{ {1, 2} }}")
{
    // An aperture bfr = 0 removes the cubic-law term of the regular set, and model 5 its shape
    // factor. What the tests then measure comes from the embedded cell alone, whose aperture b is
    // "Gap" = 1e-3.
    Fixture f = dualCell(dim, "enhancedDualPorosity", ", shpFacType = 5, Sfr = 1, bfr = 0, Dip = 0, Strike = 0, Gap = 1e-3",
                         ", { id = 'shpFacType' }, { id = 'Sfr' }, { id = 'bfr' }, { id = 'Dip' }, "
                         "{ id = 'Strike' }, { id = 'Gap' }");
    QByteArray list;
    for (const auto& p : fracture) {
        // The fracture gets nodes of its own behind those of the host. The node numbers in the
        // script count from 1, so the size after push_back is the number of the node just added: 5
        // and 6 for a bar2 in a quad4.
        f.nodes.push_back(p);
        list += QByteArray::number(int(f.nodes.size())) + ",";
    }
    f.moreCellData = QByteArray("{ cellType = '") + type + "', cellGroup = 'cracks', mat = 1, cellList = {{" + list +
                     "}} }";
    // The default key pairs host and fracture by element number, {1, 2}: the fracture cell comes
    // second in the mesh. Empty keys leave the fracture in the mesh but embedded in nothing.
    f.physicsKeys = keys;
    return f;
}

TEST(FlowFemPhysicsDualMaterial, EmbeddedFracturesAddTheirOrientedCubicLaw)
{
    // k = (measure_f b / measure_host)(b^2 / 12) = 8.3333e-11 for a unit
    // measure, b = 1e-3; sigma = (2 measure_f / measure_host)^2 Km across it.
    const double k = 1e-9 / 12.0;
    // Three different entries make the factor show which normal was used. The bar at y = 0.5 has
    // its normal on y and takes 2e-15, the upright bar takes 1e-15 from x.
    const arma::mat Km = arma::diagmat(arma::vec{1, 2, 3}) * 1e-15;
    const struct {
        int dim;
        const char* type;
        std::vector<std::array<double, 3>> nodes;
        arma::vec diagonal;
        double sigma;
    } cases[] = {
        {2, "bar2", {{0, 0.5, 0}, {1, 0.5, 0}}, arma::vec{k, 0}, 4 * 2e-15},
        {2, "bar2", {{0.5, 0, 0}, {0.5, 1, 0}}, arma::vec{0, k}, 4 * 1e-15},
        {3, "tri3d3", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, arma::vec{k / 2, k / 2, 0}, 3e-15},
        // A square: the normal has unit length whatever the angle at node 1.
        {3, "quad3d4", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, arma::vec{k, k, 0}, 4 * 3e-15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Model model;
        ASSERT_TRUE(model.load(embedded(c.dim, c.type, c.nodes).text())) << model.log();
        const auto* m = dualOf(model);
        ASSERT_NE(m, nullptr);
        arma::mat K(c.dim, c.dim, arma::fill::zeros);
        ASSERT_TRUE(m->fillFracturePermeability(model.element(0), K, nullptr, -1));
        EXPECT_LT(arma::abs(K - arma::diagmat(c.diagonal)).max(), 1e-22) << K;
        double sigma = 0.0;
        // A plane host takes the leading 2 x 2 block of Km, a hex8 all of it.
        ASSERT_TRUE(m->fillShapeFactor(model.element(0), sigma, Km.submat(0, 0, c.dim - 1, c.dim - 1), nullptr, -1));
        EXPECT_NEAR(sigma, c.sigma, 1e-27);
    }
}

// Two materials are created for one physics here. The enhanced one is searched for in the whole
// material list, because the lookup through the element hands out a single material.
TEST(FlowFemPhysicsDualMaterial, EveryEnhancedMaterialSeesTheFractures)
{
    // The enhanced material behind another dual-porosity one gets the data too.
    Fixture f = embedded(2, "bar2", {{0, 0.5, 0}, {1, 0.5, 0}});
    // The keys are appended, so the embeddedElementData list set by embedded() stays in force.
    f.physicsKeys += ", materials = { 'dualPorosity', 'enhancedDualPorosity' }";
    f.constants += ", material = 8";
    f.properties += ", { id = 'material' }";
    Model model;
    ASSERT_TRUE(model.load(f.text())) << model.log();
    int enhanced = 0;
    for (OvpFemPhysicsCommonMaterial* m : model.physics()->materialList()) {
        auto* e = dynamic_cast<OvpHydraulicMaterialEnhancedDualPorosity*>(m);
        if (!e)
            continue;
        arma::mat K(2, 2, arma::fill::zeros);
        ASSERT_TRUE(e->fillFracturePermeability(model.element(0), K, nullptr, -1));
        EXPECT_NEAR(K(0, 0), 1e-9 / 12.0, 1e-22);
        ++enhanced;
    }
    // Without this count the test would pass with no enhanced material in the list, since the loop
    // would then check nothing.
    EXPECT_EQ(enhanced, 1);
}

TEST(FlowFemPhysicsDualMaterial, EmbeddedFracturesCheckedAtLoad)
{
    // A tri3d3 cell is no fracture of a plane model.
    Model wrong;
    // The cell has an area in the plane of the quad4, while a fracture of a plane host is a line
    // such as bar2. The message gives the numbers as the script counts them: fracture 2, host 1.
    EXPECT_FALSE(wrong.load(embedded(2, "tri3", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).text()));
    EXPECT_NE(wrong.log().find("Invalid embedded fracture 2 in element 1."), std::string::npos) << wrong.log();
    // "EnhancedDualFlow" takes them, with or without a list.
    Fixture f = embedded(2, "bar2", {{0, 0.5, 0}, {1, 0.5, 0}});
    f.physicsType = "EnhancedDualFlow";
    Model enhanced;
    EXPECT_TRUE(enhanced.load(f.text())) << enhanced.log();
    // The fracture cell remains in the mesh here; just its pairing with the host is gone.
    f.physicsKeys = "";
    Model plain;
    EXPECT_TRUE(plain.load(f.text())) << plain.log();
}

}  // namespace

namespace {

using namespace flowtest;

// Calls the plane shape-factor methods directly, on hand-made fracture records instead of embedded
// cells. The model is loaded without an embedded list and serves to obtain the material. The
// factors expected below equal the fracture length divided by the mean distance of the unit
// square's points from the fracture.
TEST(FlowFemPhysicsDualMaterial, PlaneShapeFactorsOfACrossingFracture)
{
    Model model;
    ASSERT_TRUE(model.load(embedded(2, "bar2", {{0, 0.5, 0}, {1, 0.5, 0}}, "").text())) << model.log();
    OvpHydraulicMaterialEnhancedDualPorosity* m = nullptr;
    for (OvpFemPhysicsCommonMaterial* c : model.physics()->materialList())
        if (auto* e = dynamic_cast<OvpHydraulicMaterialEnhancedDualPorosity*>(c))
            m = e;
    ASSERT_NE(m, nullptr);
    // Fracture nodes 1 .. 7 of the records below.
    OvpFemPhysicsData data;
    for (arma::vec p : std::vector<arma::vec>{arma::vec{0, 0}, arma::vec{1, 1}, arma::vec{0.3, 0}, arma::vec{0.3, 1}, arma::vec{0.5, 0},
                        arma::vec{1, 0.5}, arma::vec{0, 0.4}})
        data.addNode(p);
    ASSERT_TRUE(m->setFractureData(&data));
    arma::mat X{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A record holds the entry edge and its node in places 2 and 3, the exit edge and its node in
    // places 4 and 5. Edges count from 1 around the square: bottom, right, top, left. Nodes count
    // from 1 in the order of the addNode calls.
    auto record = [](double in, double a, double out, double b) { return arma::vec{0, 0, in, a, out, b}; };

    // The mean distance of a right triangle's points from its hypotenuse, a b / (3 sqrt(a^2 +
    // b^2)): 12 / 15 = 0.8 for legs 3 and 4. Legs of zero give 0 instead of 0 / 0.
    EXPECT_NEAR(m->meanDistance(3, 4), 0.8, 1e-15);
    EXPECT_NEAR(m->meanDistance(1, 1), 0.23570226, 1e-8);
    EXPECT_EQ(m->meanDistance(0, 0), 0.0);
    arma::vec diagonal = record(1, 1, 2, 2), vertical = record(1, 3, 3, 4), oriented = record(1, 5, 2, 6);
    // The diagonal has length 1.41421 and mean distance 0.23570, which gives 6.
    EXPECT_NEAR(m->fillShapeFactorOrientedFracture(X, diagonal), 6.0, 1e-12);
    // For the line x = 0.3 the mean distance is (0.3^2 + 0.7^2) / 2 = 0.29, and the length is 1.
    EXPECT_NEAR(m->fillShapeFactorOrtogonalFracture(X, vertical), 1.0 / (0.58 / 2.0), 1e-12);
    // From (0.5, 0) to (1, 0.5) the length is 0.70711 and the mean distance 0.38302. The fracture
    // cuts off a small triangle, and both sides enter the mean by their area.
    EXPECT_NEAR(m->fillShapeFactorOrientedFracture(X, oriented), 24.0 / 13.0, 1e-12);
    // A (0, 0.4) to (1, 0.4): horizontal.
    arma::vec right{1, 0.4};
    // This becomes node 8. The material reads it although setFractureData was called earlier, so
    // it works on the caller's object.
    data.addNode(right);
    arma::vec level = record(4, 7, 2, 8);
    // The result is 1 for a vertical, 0 for a horizontal and 2 for an inclined fracture. With 3 as
    // the second argument the inclined record gives 0 as well.
    EXPECT_EQ(m->checkFractureOrientation(vertical, 2), 1);
    EXPECT_EQ(m->checkFractureOrientation(level, 2), 0);
    EXPECT_EQ(m->checkFractureOrientation(oriented, 2), 2);
    EXPECT_EQ(m->checkFractureOrientation(oriented, 3), 0);
    // An edge pair outside the table gives no factor; node 0 and edge 5 do not exist.
    arma::vec fromFour = record(4, 7, 1, 5);
    EXPECT_EQ(m->fillShapeFactorOrientedFracture(X, fromFour), 0.0);
    // A valid edge pair that is missing from the table just yields zero, whereas a node or edge
    // number outside its range throws.
    arma::vec noNode = record(1, 0, 2, 6), noEdge = record(5, 3, 3, 4);
    EXPECT_THROW(m->fillShapeFactorOrientedFracture(X, noNode), std::out_of_range);
    EXPECT_THROW(m->fillShapeFactorOrtogonalFracture(X, noEdge), std::out_of_range);
    // R R^T = I for triangles of any shape.
    arma::arma_rng::set_seed(7);
    for (int i = 0; i < 20; ++i) {
        const arma::mat T = arma::randu(3, 3);
        const arma::mat R = m->fillRotationMatrix(T);
        EXPECT_LT(arma::abs(R * R.t() - arma::eye(3, 3)).max(), 1e-12);
    }
    // The data object is local and destroyed before the model, which was declared earlier.
    // Clearing the pointer keeps the material from holding on to a dead object.
    m->setFractureData(nullptr);
}

}  // namespace
