// The Lua user materials "umat1" .. "umat5" through one-element models:
// linear elasticity written in Lua against "elastic", the input fields and
// the "mp" table, the optional functions, the check script of the blocks and
// the refusal of bad scripts.

#include "OvpSolidTestModel.h"

#include "materials/OvpMechanicalMaterialLua.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace solidtest;

// Linear elasticity in Lua: D of E and nu, sigma = sigma0 + D (eps - eps0) + sigmaR.
const char* const kElasticBlock = R"(
MechanicalFemUserMaterial{
  id = 'umat1',
  metadataMap = { properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' } } },
  constitutiveModel = function(input, output)
    local E, nu, ns = input.properties.E, input.properties.nu, input.ns
    local l, g = E * nu / ((1 + nu) * (1 - 2 * nu)), E / (2 * (1 + nu))
    local D = Matrix(ns, ns)
    for i = 1, 3 do
      for j = 1, 3 do D:set(i, j, l) end
      D:set(i, i, l + 2 * g)
    end
    for i = 4, ns do D:set(i, i, g) end
    local mp = input.mp
    output.De = D
    output.mp.newStress = mp.oldStress + D * (mp.newStrain - mp.oldStrain) + mp.residualStress
  end,
}
)";

// A block whose constitutiveModel body is given; De = E I, zero stress
// unless the body says otherwise.
QByteArray block(const QByteArray& body, const QByteArray& fields = "",
                 const QByteArray& gauss = "{ id = 'probe', dim = 8 }")
{
    // The body is pasted after the defaults, so whatever it assigns wins, and it can still reach
    // mp, ns and D as locals. D and output.De are the same matrix here: a body that only does
    // D:set(2, 2, 0 / 0) spoils De as well. The fields go after the function's closing "end,",
    // inside the block's table, so each of them must end with its own comma.
    return "MechanicalFemUserMaterial{\n  id = 'umat1',\n"
           "  metadataMap = { properties = { { id = 'E', unit = 'kPa' } }, gaussAttributes = { " + gauss + " } },\n"
           "  constitutiveModel = function(input, output)\n"
           "    local mp, ns = input.mp, input.ns\n"
           "    local D = Matrix(ns, ns)\n"
           "    for i = 1, ns do D:set(i, i, input.properties.E) end\n"
           "    output.De = D\n"
           "    output.mp.newStress = Matrix(ns, 1)\n" + body + "\n  end,\n" + fields + "}\n";
}

// Builds a model of a single element. The material name goes into the physics line and extra holds
// further Lua text, such as a user material block or nothing. The result has to be turned into a
// script with text() below, not with Fixture::text(), because the material key is given a second
// time here.
Fixture oneElement(const char* type, int dim, const QByteArray& material, const QByteArray& extra)
{
    Fixture f;
    f.dim = dim;
    f.physicsType = type;
    f.constants = "E = 1000, nu = 0.3, h = 1";
    // In the 2D quad every x lies between 0.9 and 2.2, so no radius is zero or negative when the
    // same nodes serve the axisymmetric case.
    if (dim == 2) {
        // Distorted, off the axis for the axisymmetric case.
        f.nodes = {{1.0, 0.0, 0}, {2.2, 0.1, 0}, {2.1, 1.3, 0}, {0.9, 0.9, 0}};
        f.cells = {{0, 1, 2, 3}};
    } else {
        f.cellType = "hex8";
        // Several corners are moved off the unit cube, so the strain differs from one integration
        // point to the next and the terms of the stiffness do not cancel by symmetry.
        f.nodes = {{0, 0, 0}, {1.1, 0, 0.1}, {1, 1.2, 0}, {0, 1, 0}, {0, 0.1, 1}, {1, 0, 1}, {1.2, 1, 1.1}, {0, 1, 1}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    }
    // Starts with a comma because it continues the keys already on the physics line.
    f.physicsKeys = ", materials = '" + material + "'";
    f.extra = extra;
    return f;
}

// The fixture's text with its material: the physics line names it last.
QByteArray text(const Fixture& f)
{
    QByteArray t = f.text();
    // Turns "materials = 'elastic', materials = 'umat1'" into "materials = 'umat1'". Lua leaves
    // the order of assignment in a table constructor undefined, so a key given twice would not
    // reliably take the last value. The search text must match the fixture's wording exactly,
    // since a replace without a match changes nothing and reports nothing.
    t.replace("materials = 'elastic', materials", "materials");
    return t;
}

// Every node displaced by its own amount.
QByteArray displacements(const Fixture& f)
{
    // The amounts are fixed by a sine and not random, so each run sees the same numbers. Node 0,
    // direction 0 gets 1e-3 * sin(0.3), about 2.96e-4, and no amount exceeds 1e-3. Lua counts
    // nodes and directions from 1, hence the + 1 on both.
    QByteArray s = "local u = modelData:mesh('m'):nodeValueAccessor('u')\n";
    for (size_t i = 0; i < f.nodes.size(); ++i)
        for (int k = 0; k < f.dim; ++k)
            s += "u:setValue(" + QByteArray::number(int(i) + 1) + ", " + QByteArray::number(k + 1) + ", " +
                 number(1e-3 * std::sin(1.7 * double(int(i) * f.dim + k) + 0.3)) + ")\n";
    return s;
}

// What one assembly of element 0 gave. The result starts as an error, so an Evaluation that was
// never filled cannot pass for a good one.
struct Evaluation {
    OvpFemPhysics::FemResultType result = OvpFemPhysics::FemError;
    arma::vec Fi;
    arma::mat K;
};

// Assembles element 0 directly, without a solver step, which calls the material at the integration
// points. The attributes read by materialGauss and stress are those left by this call, so tests
// call it first. The size n is the element's number of degrees of freedom: 8 for the quad, 24 for
// the hex.
Evaluation evaluate(Model& model, int n)
{
    ElementSets sets(n, true);
    Evaluation r;
    r.result = model.mechanical()->fillElementData(element(model, 0), sets.matrices, sets.vectors);
    r.Fi = sets.vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR);
    r.K = sets.matrices.matrix(OVP_FEM_K_MATRIX);
    return r;
}

// The material's Gauss attribute i at point ip.
arma::vec materialGauss(const Model& model, int i, int ip)
{
    // An element without a material, or a material without attribute i, gives an empty vector,
    // which a test catches by checking n_elem before it reads entries. Otherwise the values are
    // copied out of the accessor.
    const OvpFemPhysicsCommonMaterial* m = model.mechanical()->material(element(model, 0));
    OvGaussAccessor* ac = m ? m->gaussAttrAc(i) : nullptr;
    if (!ac)
        return {};
    return arma::vec(ac->valueAt(model.mesh()->cell(0), ip, nullptr), arma::uword(ac->info()->size()));
}

// The caller gives the number of components, n: 4 for the 2D types and 6 for 3D. The point index
// ip counts from 0.
arma::vec stress(const Model& model, int ip, int n)
{
    OvGaussAccessor* ac = model.mechanical()->gaussAttrAc(OvpMechanicalPhysics::GaussStress);
    return arma::vec(ac->valueAt(model.mesh()->cell(0), ip, nullptr), arma::uword(n));
}

}  // namespace

// Runs the same element and displacements twice, first with the built-in material as reference and
// then with the Lua block, and compares stiffness, internal forces and stresses.
TEST(SolidFemPhysicsLuaMaterial, ElasticWrittenInLuaGivesTheElasticStiffnessAndStresses)
{
    const struct {
        const char* type;
        int dim;
    } cases[] = {{"PlaneStrain", 2}, {"Axisymmetric", 2}, {"3D", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // This fixture is built only to count its nodes: 4 * 2 = 8 or 8 * 3 = 24 degrees of
        // freedom.
        const int n = int(oneElement(c.type, c.dim, "elastic", "").nodes.size()) * c.dim;
        Evaluation results[2];
        arma::vec sigma[2];
        int k = 0;
        for (const char* material : {"elastic", "umat1"}) {
            // Only the Lua material needs the block, and the first letter of the name tells the
            // two apart.
            const Fixture f = oneElement(c.type, c.dim, material, material[0] == 'u' ? kElasticBlock : "");
            Model model;
            ASSERT_TRUE(model.load(text(f), displacements(f)) && model.run()) << model.log();
            results[k] = evaluate(model, n);
            ASSERT_EQ(results[k].result, OvpFemPhysics::FemOk) << model.log();
            sigma[k] = stress(model, 1, 2 * c.dim);
            ++k;
        }
        // The tolerances are relative to the largest reference entry, because single entries may
        // be close to zero where a relative check per entry would fail on rounding.
        EXPECT_LT(arma::abs(results[1].K - results[0].K).max(), 1e-12 * arma::abs(results[0].K).max());
        EXPECT_LT(arma::abs(results[1].Fi - results[0].Fi).max(), 1e-12 * arma::abs(results[0].Fi).max());
        EXPECT_LT(arma::abs(sigma[1] - sigma[0]).max(), 1e-12 * arma::abs(sigma[0]).max());
        // Makes sure the displacements really strained the element, so that the comparison is not
        // one of zeros.
        EXPECT_GT(arma::abs(sigma[0]).max(), 0.0);
    }
}

// Lua code reports what it was given by writing it into the probe attribute, which C++ then reads.
// In the body keptF is not declared local, so it is a global that survives from one point's call
// to the next.
TEST(SolidFemPhysicsLuaMaterial, InputFieldsAndTheMaterialPoint)
{
    // probe = ns, ips, time, prevTime, oldTemp is nil, F11 (or -1), the F kept by
    // the previous call (or -1), enabledK0.
    const QByteArray body = "    local function flag(v) return v and 1 or 0 end\n"
                            "    local F = mp.F\n"
                            "    output.gaussAttributes.probe = Matrix({ ns, flag(input.ips), input.time, "
                            "input.prevTime, flag(mp.oldTemp == nil), F and F(1, 1) or -1, keptF and keptF(1, 1) or -1, "
                            "flag(mp.enabledK0) })\n"
                            "    keptF = F\n";
    // Plane stress, small strain: no F.
    {
        const Fixture f = oneElement("PlaneStress", 2, "umat1", block(body));
        Model model;
        ASSERT_TRUE(model.load(text(f), displacements(f)) && model.run()) << model.log();
        ASSERT_EQ(evaluate(model, 8).result, OvpFemPhysics::FemOk) << model.log();
        // Point 2 has earlier points before it, so the -1 expected in p(6) shows that those had no
        // F to keep either.
        const arma::vec p = materialGauss(model, 0, 2);
        ASSERT_EQ(p.n_elem, 8u);
        EXPECT_EQ(p(0), 4.0);
        EXPECT_EQ(p(1), 1.0);
        EXPECT_EQ(p(4), 1.0);
        EXPECT_EQ(p(5), -1.0);
        EXPECT_EQ(p(6), -1.0);
        EXPECT_EQ(p(7), 0.0);
        // The tangent is the function's De.
        EXPECT_NEAR(model.mechanical()->dep()(3, 3), 1000.0, 1e-12);
    }
    // Large displacement, x = 1.25 X: F read as a copy, and the copy kept by
    // the previous point still valid; updateDeformationGradient's F reaches
    // the point.
    const QByteArray update = "  updateDeformationGradient = function(input, output)\n"
                              "    local F = input.F\n"
                              "    F:set(3, 3, input.ips and 0.5 or 0.75)\n"
                              "    output.F = F\n"
                              "  end,\n";
    // Slot 8 in Lua is p(7) in C++. It held the enabledK0 flag and now holds F(3, 3), which
    // updateDeformationGradient sets to 0.75 when ips is false and 0.5 when it is true.
    const QByteArray body3 = body + "    output.gaussAttributes.probe:set(8, F(3, 3))\n";
    Fixture f = oneElement("PlaneStrainLD", 2, "umat1", block(body3, update));
    // A unit square keeps the expected value simple: moving the side x = 1 by 0.25 gives F(1, 1) =
    // 1 + 0.25 / 1 = 1.25 at every point.
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    f.physicsKeys += ", largeDisplacementReference = 'totalLagrangian'";
    QByteArray script = "local u = modelData:mesh('m'):nodeValueAccessor('u')\n"
                        "u:setValue(2, 1, 0.25) u:setValue(3, 1, 0.25)\n";
    Model model;
    ASSERT_TRUE(model.load(text(f), script) && model.run()) << model.log();
    ASSERT_EQ(evaluate(model, 8).result, OvpFemPhysics::FemOk) << model.log();
    // Point 1 is read because point 0 has already left its F in keptF by then; at point 0 the
    // value would come from an earlier assembly or be missing.
    const arma::vec p = materialGauss(model, 0, 1);
    ASSERT_EQ(p.n_elem, 8u);
    EXPECT_EQ(p(1), 0.0);
    EXPECT_NEAR(p(5), 1.25, 1e-14);
    EXPECT_NEAR(p(6), 1.25, 1e-14);
    EXPECT_EQ(p(7), 0.75);
}

// Loads the same material without and with the optional entries. The constitutive body is empty,
// so probe changes only if one of the optional functions writes it.
TEST(SolidFemPhysicsLuaMaterial, OptionalFunctionsAndIsotropy)
{
    // Entry 0 leaves all of them out, entry 1 gives all of them. The two functions write different
    // values, ns = 4 and then 7, so the probe tells which of them ran last.
    const char* const fields[] = {
        "",
        "  isIsotropic = false,\n"
        "  setInitialConditions = function(input, output) output.gaussAttributes.probe = Matrix(8, 1) + input.ns end,\n"
        "  calcDerivedResults = function(input, output) output.gaussAttributes.probe = Matrix(8, 1) + 7 end,\n"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const Fixture f = oneElement("PlaneStrain", 2, "umat1", block("", fields[k]));
        Model model;
        ASSERT_TRUE(model.load(text(f)) && model.run()) << model.log();
        OvpMechanicalSolid* solid = model.physics();
        ASSERT_NE(solid, nullptr);
        const auto* m = dynamic_cast<const OvpMechanicalMaterial*>(solid->material(element(model, 0)));
        ASSERT_NE(m, nullptr);
        // A block that does not mention isIsotropic counts as isotropic.
        EXPECT_EQ(m->isIsotropic(), k == 0);
        // The first assembly applies the initial conditions; the final derived pass follows a step.
        ElementSets sets(8, true);
        ASSERT_TRUE(solid->beforeElementStiffnessLoop(sets.matrices, sets.vectors)) << model.log();
        // Must be read before calcDerivedResults, which overwrites the 4 with 7.
        EXPECT_EQ(materialGauss(model, 0, 0)(0), k == 0 ? 0.0 : 4.0);
        ASSERT_TRUE(solid->calcDerivedResults(true)) << model.log();
        EXPECT_EQ(materialGauss(model, 0, 3)(7), k == 0 ? 0.0 : 7.0);
    }
}

// Each body breaks one result of an otherwise valid function. The test expects the assembly to
// report failure, with one message for the exact cause and a general one naming the material.
TEST(SolidFemPhysicsLuaMaterial, BadResultsFailTheCallNamingWhatIsWrong)
{
    // Plane strain has ns = 4, so the 3 by 3 and 3 by 1 matrices have the wrong size. The 4 by 1
    // stress has the right size but is infinite, since 1 / 0 does not raise an error in Lua; this
    // way the finite check is reached and not the size check. A plain number in place of a matrix
    // is reported as an empty value.
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"error('no convergence')", "Error executing Lua material function 'constitutiveModel': "},
        {"output.De = nil", "Error retrieving the De matrix returned from the Lua material function "
                            "'constitutiveModel()': Empty value."},
        {"output.De = Matrix(3, 3)", "Error retrieving the De matrix returned from the Lua material function "
                                     "'constitutiveModel()': Invalid dimension."},
        {"D:set(2, 2, 0 / 0)", "Error retrieving the De matrix returned from the Lua material function "
                               "'constitutiveModel()': Non-finite value."},
        {"output.mp.newStress = Matrix(3, 1)", "umat1: Invalid value returned by the Lua material function "
                                               "'constitutiveModel()' in 'mp.newStress': Invalid dimension."},
        {"output.mp.newStress = Matrix(4, 1) + 1 / 0", "umat1: Invalid value returned by the Lua material function "
                                                       "'constitutiveModel()' in 'mp.newStress': Non-finite value."},
        {"output.mp.newStrain = 1", "umat1: Invalid value returned by the Lua material function "
                                    "'constitutiveModel()' in 'mp.newStrain': Empty value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Fixture f = oneElement("PlaneStrain", 2, "umat1", block(c.body));
        Model model;
        // Loading and running must still succeed: these bodies are valid Lua, and the failure is
        // expected from the assembly below.
        ASSERT_TRUE(model.load(text(f), displacements(f)) && model.run()) << model.log();
        EXPECT_EQ(evaluate(model, 8).result, OvpFemPhysics::FemResultType(1));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
        EXPECT_TRUE(model.logged("umat1: Error in the Lua user material function 'constitutiveModel()'."))
            << model.log();
    }
    // Writing a flag of the point only warns.
    const Fixture f = oneElement("PlaneStrain", 2, "umat1", block("output.mp.enabledK0 = true"));
    Model model;
    ASSERT_TRUE(model.load(text(f), displacements(f)) && model.run()) << model.log();
    // The call still succeeds, and the log has to name the field that was written.
    EXPECT_EQ(evaluate(model, 8).result, OvpFemPhysics::FemOk) << model.log();
    EXPECT_TRUE(model.logged("'mp.enabledK0'")) << model.log();
}

// Checks that a faulty block makes the load itself fail, before any assembly, and that the log
// names the faulty entry.
TEST(SolidFemPhysicsLuaMaterial, BadBlocksAreRefusedAtLoad)
{
    const QByteArray good = block("");
    // Returns a changed copy of the good block. If the text to replace is not found, the copy
    // stays good, the load succeeds and the test fails, so a mistyped search text does not go
    // unnoticed.
    const auto without = [&](const char* from, const char* to) {
        QByteArray t = good;
        t.replace(from, to);
        return t;
    };
    // Replacing this text with "constitutiveModel = 1, other = function" moves the function to an
    // unrelated key, so the block still parses and only the type of constitutiveModel is wrong.
    const QByteArray fn = "constitutiveModel = function";
    // In the last case the open "if ns then" takes the "end" meant for the function, which leaves
    // the parser at the comma after it, where it expects a statement. The line number in the
    // message depends on the fixture's text and on the layout of block(), so adding a line to
    // either one changes it.
    const struct {
        QByteArray block;
        const char* message;
    } cases[] = {
        {without(fn, "constitutiveModel = 1, other = function"),
         "Missing constitutive model function from the mechanical fem user material umat1"},
        {block("", "  isIsotropic = 1,\n"),
         "Invalid type for field isIsotropic from the mechanical fem user material umat1"},
        {block("", "  setInitialConditions = 3,\n"),
         "Invalid type for set initial conditions function from the mechanical fem user material umat1"},
        {block("", "  updateDeformationGradient = 'F',\n"),
         "Invalid type for update deformation gradient function from the mechanical fem user material umat1"},
        {block("", "  calcDerivedResults = {},\n"),
         "Invalid type for calc derived results function from the mechanical fem user material umat1"},
        {without("metadataMap", "metadata"), "Missing metadata map."},
        // A syntax error in the function: the model file does not parse.
        {block("if ns then"), "model.lua:15: unexpected symbol near ','"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Fixture f = oneElement("PlaneStrain", 2, "umat1", c.block);
        Model model;
        EXPECT_FALSE(model.load(text(f)));
        EXPECT_TRUE(model.logged(c.message)) << model.log();
    }
    // A user-material name without its block.
    const Fixture f = oneElement("PlaneStrain", 2, "umat2", good);
    Model model;
    // The block defines umat1 while the physics asks for umat2. The refusal may come from the load
    // or from the run, and either one satisfies the test.
    EXPECT_FALSE(model.load(text(f)) && model.run());
    EXPECT_TRUE(model.logged("Unknown material type 'umat2'")) << model.log();
}
