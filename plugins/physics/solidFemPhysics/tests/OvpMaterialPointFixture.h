/*
 * Lets a test drive one integration point of a material by hand and compare its analytic
 * derivatives with numerical ones. Point::load comes first and must return true, because it fills
 * the pointers, mask and sizes that the other methods use. After that, call stores a strain and
 * runs the constitutive model, the getters read what it left in the accessors, and accept turns
 * the new values into the old ones for the next step. The functions steps and pressedCube do not
 * use Point; they return Lua text for a complete run that can be saved and continued.
 */
#pragma once
// One element of a material, loaded through the driver, whose point 0 the
// tests call directly: strains in, stresses, attributes and tangents out,
// with central differences of the stress and of a surface's derivatives;
// the script of a run dumped after one step and restored in another.

#include "OvpSolidTestModel.h"

#include "materials/OvpMaterialElastoplastic.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"
#include "materials/OvpMechanicalUtils.h"
#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace solidtest {

// Names and values of material constants, the values as Lua text. The order is kept, since the
// model lists them as given.
typedef std::vector<std::pair<QByteArray, QByteArray>> Constants;

// The unit each model declares; "breslerPister"'s angles have none.
inline QByteArray unitOf(const QByteArray& id, const QByteArray& material)
{
    // K is a stress for the other materials but a plain number for "extendedDruckerPrager", so the
    // material decides as well as the name.
    if (id == "E" || id == "Sy0" || id == "Coh" || id == "Pa" || (id == "K" && material != "extendedDruckerPrager"))
        return ", unit = 'kPa'";
    if ((id == "Phi" || id == "Psi") && material != "breslerPister")
        return ", unit = 'rad'";
    if (id == "h")
        return ", unit = 'm'";
    // A has two meanings. For these four materials it is a constant with the unit of a stress; for
    // the others it is the area that Point::load adds for a bar.
    if (id == "A")
        return material == "generalYieldSurface" || material == "capGeneralYieldSurface" ||
                       material == "testPassThroughCapGeneral" || material == "crackingCrushingPlasticDamage"
                   ? ", unit = 'kPa'"
                   : ", unit = 'm2'";
    // Any other constant gets an empty text, so nu is declared as just { id = 'nu' }.
    return "";
}

// One element of a material at its point 0, called directly.
struct Point {
    // Owns everything the raw pointers below refer to, so they are valid only after load and as
    // long as this object lives.
    Model model;
    const OvpMechanicalMaterial* material = nullptr;
    const OvElement* e = nullptr;
    OvpMechanicPoint* mp = nullptr;
    arma::vec nat;
    // One bit for each stress component present: 63 is all six, 15 is xx, yy, zz and xy. Both mask
    // and n are replaced in load by those of the physics.
    unsigned int mask = 63;
    bool ps = false;
    int n = 6;

    // Returns false if the model does not load or if its material is not an OvpMechanicalMaterial;
    // the other methods must not be used then.
    bool load(const char* name, const Constants& constants, const QByteArray& physicsType = "3D")
    {
        Fixture f;
        const bool bar = physicsType == "Bar";
        // Every type other than "3D" and "Bar" is treated as plane and gets the unit square.
        const bool plane = physicsType != "3D" && !bar;
        if (bar) {
            f.cellType = "bar2";
            f.nodes = {{0, 0, 0}, {2, 0, 0}};
            f.cells = {{0, 1}};
        } else if (plane) {
            f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            f.cells = {{0, 1, 2, 3}};
        } else {
            f.dim = 3;
            f.cellType = "hex8";
            f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
            f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
        }
        f.physicsType = physicsType;
        f.physicsKeys = ", returnMappingInfo = true";
        // Emptied because both lists are rebuilt below from the given constants; the fixture's
        // defaults would otherwise be mixed in.
        f.properties = "";
        f.constants = "";
        // Works on a copy, so h for plane types and A for bars can be added without the test
        // having to list them.
        Constants all = constants;
        if (plane)
            all.push_back({"h", "1"});
        if (bar)
            all.push_back({"A", "0.5"});
        for (const auto& c : all) {
            // The pair ("E", "1000") adds "{ id = 'E', unit = 'kPa' }, " here and "E = 1000, " to
            // the constants. Lua accepts the comma left after the last entry.
            f.properties += "{ id = '" + c.first + "'" + unitOf(c.first, name) + " }, ";
            f.constants += c.first + " = " + c.second + ", ";
        }
        if (!model.load(f.text().replace("materials = 'elastic'", "materials = '" + QByteArray(name) + "'")))
            return false;
        e = element(model, 0);
        mp = model.mechanical()->mechanicPoint();
        // The methods below read and write the accessors at point 0, so the material has to be
        // told the same point.
        mp->ip = 0;
        material = dynamic_cast<const OvpMechanicalMaterial*>(model.mechanical()->material(e));
        mask = model.mechanical()->stress_state();
        ps = model.mechanical()->isPlaneStress();
        n = OvpMechanicalUtils::componentCount(mask);
        // The natural coordinates stay at zero for every call; they are not those of integration
        // point 0.
        nat.zeros(e->shape()->numNaturalCoord());
        return material != nullptr;
    }
    // Only a pointer is handed over, so v must have as many entries as the accessor stores.
    // ASSERT_TRUE needs a void function and leaves only this one on failure; the calling test goes
    // on.
    void set(int code, const arma::vec& v) { ASSERT_TRUE(mp->savedAc(code)->setValue(e, 0, v.memptr())); }
    // The vector is a copy, so it keeps its values when a later call overwrites the stored ones.
    arma::vec get(int code) const { return arma::vec(mp->savedAc(code)->valueAt(e, 0, nullptr), n); }
    void setAttr(int i, const arma::vec& v) { ASSERT_TRUE(material->gaussAttrAc(i)->setValue(e, 0, v.memptr())); }
    void setAttrScalar(int i, double v) { ASSERT_TRUE(material->gaussAttrAc(i)->setScalarValue(e, 0, v)); }
    // The step accepted: its new stress, strain, state and history become the old ones.
    void accept()
    {
        using EP = OvpMaterialElastoplastic;
        set(OvpMechanicPoint::oldStress, get(OvpMechanicPoint::newStress));
        set(OvpMechanicPoint::oldStrain, get(OvpMechanicPoint::newStrain));
        ASSERT_TRUE(mp->savedAc(OvpMechanicPoint::oldState)
                        ->setScalarValue(e, 0, scalar(OvpMechanicPoint::newState)));
        // These indices belong to OvpMaterialElastoplastic, so accept suits only materials that
        // keep its attribute layout.
        setAttr(EP::OldPlasticStrain, attr(EP::PlasticStrain));
        setAttrScalar(EP::OldHardening, attrScalar(EP::Hardening));
    }
    double scalar(int code) const { return mp->savedAc(code)->scalarValueAt(e, 0, nullptr); }
    arma::vec attr(int i) const { return arma::vec(material->gaussAttrAc(i)->valueAt(e, 0, nullptr), n); }
    double attrScalar(int i) const { return material->gaussAttrAc(i)->scalarValueAt(e, 0, nullptr); }
    bool call(const arma::vec& strain, arma::mat& D)
    {
        set(OvpMechanicPoint::newStrain, strain);
        // The matrix is sized and cleared here, so a test may pass an empty one or reuse one from
        // an earlier call.
        D.zeros(n, n);
        return material->mechanicalConstitutiveModel(e, D, mp, &nat, arma::vec{0, 0}, mask, ps);
    }
    // Central differences of the stored stress (and of "Hd", last row) over the strain.
    arma::mat finiteDifferences(const arma::vec& strain, double h = 1e-7)
    {
        using P = OvpMechanicPoint;
        using EP = OvpMaterialElastoplastic;
        // One row more than the tangent: rows 0 to n - 1 hold the stress derivatives and row n
        // those of the hardening variable.
        arma::mat Dfd(n + 1, n), D;
        for (int j = 0; j < n; ++j) {
            arma::vec plus = strain, minus = strain;
            plus(j) += h;
            minus(j) -= h;
            // EXPECT is used since the fatal ASSERT form does not compile in a function that
            // returns a value.
            EXPECT_TRUE(call(plus, D));
            // Has to be copied before the call with the minus strain, which overwrites the stored
            // stress and hardening.
            arma::vec sp = arma::join_cols(get(P::newStress), arma::vec{attrScalar(EP::Hardening)});
            EXPECT_TRUE(call(minus, D));
            arma::vec sm = arma::join_cols(get(P::newStress), arma::vec{attrScalar(EP::Hardening)});
            Dfd.col(j) = (sp - sm) / (2 * h);
        }
        // The accessors now hold the results of the last minus strain, not those of the given one.
        // A test that needs the latter has to call the material again.
        return Dfd;
    }
};

// base with the entries of extra, replacing those of the same name.
inline Constants with(Constants base, const Constants& extra)
{
    // With base {E = 1, K = 2} and extra {K = 0, c = 3} the result is {E = 1, K = 0, c = 3}. The
    // base is passed by value, so the caller's list stays as it was.
    for (const auto& x : extra) {
        auto it = std::find_if(base.begin(), base.end(), [&](const auto& b) { return b.first == x.first; });
        if (it != base.end())
            it->second = x.second;
        else
            base.push_back(x);
    }
    return base;
}

inline double relativeError(const arma::mat& a, const arma::mat& b)
{
    // Scaled by the largest entry of b, the reference. If b is all zero the result is infinite or
    // not a number, and an EXPECT_LT on it fails.
    return arma::abs(a - b).max() / arma::abs(b).max();
}

inline arma::vec shear(double g, int n = 6)
{
    // Position 3 is xy both with six components and with the four of mask 15, so n must be at
    // least 4.
    arma::vec s(n, arma::fill::zeros);
    s(3) = g;
    return s;
}

// The surface's derivatives at stress s against central differences of the
// surface itself: gradients of f and g, Hessians of the gradients (that of
// f from hessianF). Under plane stress zz is out of the flow.
template <class M>
void checkDerivatives(const Point& p, const M* m, const arma::vec& s,
                      bool (M::*hessianF)(const OvElement*, arma::mat&, const arma::vec&, const arma::vec*, int,
                                          unsigned int, bool) const,
                      const std::string& what, double tolerance = 1e-6)
{
    const double h = 1e-4;
    arma::vec nf(p.n, arma::fill::zeros), mg(p.n, arma::fill::zeros), ndiff(p.n), mdiff(p.n);
    arma::mat Hf(p.n, p.n), Hg(p.n, p.n), Hfd(p.n, p.n), Hgd(p.n, p.n);
    // The gradient of f and that of the potential g are taken from the material at s itself. The
    // Hessian of f comes through a member pointer, so the caller picks the function to check.
    m->yieldStressGradient(p.e, nf, s, &p.nat, 0, p.mask, p.ps);
    m->flowVector(p.e, mg, s, &p.nat, 0, p.mask, p.ps);
    (m->*hessianF)(p.e, Hf, s, &p.nat, 0, p.mask, p.ps);
    m->flowVectorStressGradient(p.e, Hg, s, &p.nat, 0, p.mask, p.ps);
    for (int j = 0; j < p.n; ++j) {
        arma::vec plus = s, minus = s;
        plus(j) += h;
        minus(j) -= h;
        // Gradients are checked against differences of the scalar functions, and the Hessians
        // below against differences of the gradients. An error in a gradient therefore shows in
        // the first comparison, even if its Hessian agrees with it.
        ndiff(j) = (m->yieldCriterion(p.e, plus, &p.nat, 0, p.mask) -
                    m->yieldCriterion(p.e, minus, &p.nat, 0, p.mask)) / (2 * h);
        mdiff(j) = (m->plasticFPotential(p.e, plus, &p.nat, 0, p.mask) -
                    m->plasticFPotential(p.e, minus, &p.nat, 0, p.mask)) / (2 * h);
        arma::vec a(p.n, arma::fill::zeros), b(p.n, arma::fill::zeros);
        m->yieldStressGradient(p.e, a, plus, &p.nat, 0, p.mask, p.ps);
        m->yieldStressGradient(p.e, b, minus, &p.nat, 0, p.mask, p.ps);
        Hfd.col(j) = (a - b) / (2 * h);
        // Cleared because a and b still hold the yield gradients from above.
        a.zeros();
        b.zeros();
        m->flowVector(p.e, a, plus, &p.nat, 0, p.mask, p.ps);
        m->flowVector(p.e, b, minus, &p.nat, 0, p.mask, p.ps);
        Hgd.col(j) = (a - b) / (2 * h);
    }
    // The scalar functions still vary with zz, while the material returns a zero zz gradient and a
    // Hessian with 1 on that diagonal entry. The numerical values are brought to the same form, or
    // the comparisons below would fail on zz alone.
    if (p.ps) {
        EXPECT_EQ(nf(2), 0.0) << what;
        EXPECT_EQ(Hf(2, 2), 1.0) << what;
        ndiff(2) = mdiff(2) = 0.0;
        for (arma::mat* H : {&Hfd, &Hgd}) {
            H->row(2).zeros();
            H->col(2).zeros();
            (*H)(2, 2) = 1.0;
        }
    }
    EXPECT_LT(relativeError(nf, ndiff), tolerance) << what << nf.t() << ndiff.t();
    EXPECT_LT(relativeError(mg, mdiff), tolerance) << what;
    EXPECT_LT(relativeError(Hf, Hfd), tolerance) << what << Hf << Hfd;
    EXPECT_LT(relativeError(Hg, Hgd), tolerance) << what;
}

// Values for the physicsType of Point::load: the first gives the hex8 and the other two the unit
// square with h added.
inline const char* const kPhysics[] = {"3D", "PlaneStrain", "PlaneStress"};

// Steps first .. last; "save" writes the state after step 2, "restore" reads it first.
inline QByteArray steps(int first, int last, const char* mode, const QString& file, bool withMesh = true)
{
    // A "save" run with steps 1 to 4 stops for the dump at load 2 * 0.25 = 0.5; a "restore" run
    // with the same file can then start at step 3, and its end state can be compared with that of
    // the first. Any other mode just runs the steps. In the dump table "mode == 'file' or nil"
    // leaves saveAndRestore out when restoring. Each failure raises a Lua error, so it cannot pass
    // as a finished run. The file name is placed between single quotes and must not contain one.
    return "local s = fem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
           " iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 0.25,"
           " loadMaxIncrement = 0.25, tolerance = 1e-11 })\n"
           "local function dump(mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() +
           "', saveAndRestore = mode == 'file' or nil }\n"
           + QByteArray(withMesh ? "  d:addGroupItem(modelData:mesh('m'))\n" : "") +
           "  d:addGroupItem(s)\n"
           "  return d\n"
           "end\n"
           "if '" + QByteArray(mode) + "' == 'restore' then\n"
           "  local d = dump('restore')\n"
           "  if not (d:init() and d:load()) then error('no state restored') end\n"
           "end\n"
           "for step = " + QByteArray::number(first) + ", " + QByteArray::number(last) + " do\n"
           "  local t, converged = fem.step(s, step)\n"
           "  if not converged then error('step ' .. step .. ' did not converge') end\n"
           "  if '" + QByteArray(mode) + "' == 'save' and step == 2 then\n"
           "    local d = dump('file')\n"
           "    if not (d:init() and d:save()) then error('no state saved') end\n"
           "    d:flush()\n"
           "  end\n"
           "end\n"
           "fem.release(s)\n";
}

// A unit hex8 of hardening von Mises (or another material) in confined
// compression, pressed on top in four load steps.
inline QByteArray pressedCube(const QByteArray& material = "vonMises",
                       const QByteArray& properties = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, "
                                                      "{ id = 'Sy0', unit = 'kPa' }, { id = 'K', unit = 'kPa' }",
                       const QByteArray& constants = "E = 200000, nu = 0.3, Sy0 = 250, K = 10000")
{
    // With the default constants the full load is 4 * 250 = 1000 on the unit top face, 250 per
    // step. While elastic, the side stress is 0.3 / 0.7 of the axial one, so the von Mises stress
    // is 4/7 of it: about 143 after step 1 and 286 at step 2, above Sy0 = 250. Yielding thus
    // begins before the state is saved after step 2, and the dump has plastic history to carry.
    Fixture f;
    f.dim = 3;
    f.cellType = "hex8";
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    f.physicsType = "3D";
    // Both texts must name the same constants; a test that changes the material passes all three
    // arguments together.
    f.properties = properties;
    f.constants = constants;
    // Nodes 1 to 4 are held in all directions. Nodes 5 to 8 list only ux and uy and leave uz at
    // its default, so the top can move down while the sides stay in place.
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }},"
              " nodeValues = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0}, {6, 0, 0},"
              " {7, 0, 0}, {8, 0, 0}} }\n"
              "BoundaryCondition{ id = 'load', type = 'node concentrated forces', mesh = 'm', properties = {"
              "{ id = 'f', unit = 'kN', dim = 3 }}, nodeValues = {{5, {0, 0, -250}}, {6, {0, 0, -250}},"
              " {7, {0, 0, -250}}, {8, {0, 0, -250}}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix', 'load' }";
    return f.text().replace("materials = 'elastic'", "materials = '" + material + "'");
}

}  // namespace solidtest
