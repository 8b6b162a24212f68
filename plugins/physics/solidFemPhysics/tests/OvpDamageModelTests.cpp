// The damage and smeared-fracture materials at one point of a loaded
// element: uniaxial closed forms, the dissipated energies of the softening
// laws against G/h, criteria and tangents against central differences,
// the load checks of models with one mistake each.

#include "OvpTestMaterials.h"

#include "materials/OvpMaterialCrackingCrushingDamage.h"
#include "materials/OvpMaterialCrackingCrushingPlasticDamage.h"
#include "materials/OvpMaterialElastoplastic.h"
#include "materials/OvpMaterialIsotropicDamage.h"
#include "materials/OvpMechanicalMaterialEquivalentContinuum.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalUtils.h"
#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace solidtest;
using P = OvpMechanicPoint;
using ID = OvpMaterialIsotropicDamage;
using CC = OvpMaterialCrackingCrushingDamage;
using EC = OvpMechanicalMaterialEquivalentContinuum;

// An ordered list rather than a map, because some tests rely on position:
// LawDerivativesMatchFiniteDifferences prints law[0] as the law's name, and the crushing load
// checks erase the first two entries to drop E and nu. Values are text pasted into the model file
// and evaluated there, so "0/0" arrives as nan, "1/0" as inf and "{1, 2}" as a vector.
typedef std::vector<std::pair<QByteArray, QByteArray>> Constants;

// Overrides base by key. A key already present keeps its position and takes the new value; an
// unknown key goes to the end. If extra names a key twice, the last value wins. Since base is
// taken by value, nested calls such as with(with(a, b), c) leave the shared defaults untouched.
Constants with(Constants base, const Constants& extra)
{
    for (const auto& x : extra) {
        auto it = std::find_if(base.begin(), base.end(), [&](const auto& b) { return b.first == x.first; });
        if (it != base.end())
            it->second = x.second;
        else
            base.push_back(x);
    }
    return base;
}

// Gives the tail of a property declaration, to be spliced directly after the quoted id, which is
// why each non-empty result starts with a comma. An id missing from the table gets an empty string
// and so is declared without a unit. A new dimensional constant must be added to the table before
// a test uses it.
QByteArray unitOf(const QByteArray& id, const QByteArray& material)
{
    // The plastic-damage model's fourth shape factor is a stress.
    if (id == "A" && material == "crackingCrushingPlasticDamage")
        return ", unit = 'kPa'";
    static const std::vector<std::pair<QByteArray, QByteArray>> units = {
        {"E", "kPa"}, {"Gf", "kN/m"}, {"Gc", "kN/m"}, {"h", "m"}, {"Fcm", "kPa"}, {"Ft0", "kPa"},
        {"Fbt", "kPa"}, {"Ftc", "kPa"}, {"Fc0", "kPa"}, {"Fbc", "kPa"}, {"Lch", "m"}, {"Lchmin", "m"},
        {"Coh", "kPa"}, {"Phi", "rad"}, {"Psi", "rad"},
        {"InitialCenter", "kPa"}, {"VolStrainRate", "1/kPa"}, {"Knf", "kPa/m"}, {"Ksf", "kPa/m"}, {"Sfr", "m"}, {"bfr", "m"}, {"Dip", "rad"}, {"Strike", "rad"}};
    for (const auto& u : units)
        if (u.first == id)
            return ", unit = '" + u.second + "'";
    // De is declared by its size instead of a unit. The size is fixed at 4x4, the four stored
    // components of a two-dimensional model, so a case that gives De has to load on a
    // two-dimensional cell.
    return id == "De" ? ", dim = '4x4'" : "";
}

// A square (or cube) of side a split into cells of one type.
struct Cells {
    const char* type;
    int dim;
    // Coordinates always have three entries, with z = 0 in two dimensions. The cells below index
    // this list from zero, whereas the node numbers in the boundary condition text kPull start at
    // one.
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::vector<int>> cells;
};

// Lays count cells side by side along x, each a by a. Nodes are numbered column by column, bottom
// before top, so column i holds nodes 2i and 2i + 1. For one cell the nodes are (0,0), (0,a),
// (a,0), (a,a) and the cell is {0, 2, 3, 1}, which runs anticlockwise. Tests that append a second
// cell, and the pulled side in kPull, depend on this numbering.
Cells square(double a, int count = 1)
{
    Cells c{"quad4", 2, {}, {}};
    for (int i = 0; i <= count; ++i) {
        c.nodes.push_back({a * i, 0, 0});
        c.nodes.push_back({a * i, a, 0});
    }
    for (int i = 0; i < count; ++i)
        c.cells.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    return c;
}

// Nodes run round the bottom face anticlockwise and then round the top face in the same order, so
// node i + 4 lies straight above node i.
Cells cube(double a)
{
    return {"hex8", 3, {{0, 0, 0}, {a, 0, 0}, {a, a, 0}, {0, a, 0}, {0, 0, a}, {a, 0, a}, {a, a, a}, {0, a, a}},
            {{0, 1, 2, 3, 4, 5, 6, 7}}};
}

// One element of a material, its point 0 called directly.
struct Point {
    // The model is held by value and the pointers below lead into it, so a Point has to stay alive
    // as long as anything taken from it is used. The pointers stay null until load() has got past
    // reading the model; tests therefore assert load() before touching them.
    Model model;
    const OvpMechanicalMaterial* material = nullptr;
    const OvElement* e = nullptr;
    OvpMechanicPoint* mp = nullptr;
    arma::vec nat;
    // One bit per stress component, in the order xx, yy, zz, xy, xz, yz: 63 takes all six and 1
    // takes xx alone. load() replaces this default with the mask of the model's own stress state.
    unsigned int mask = 63;
    bool ps = false;
    // n counts the components the mask selects, while stored is the number kept per Gauss point, 2
    // * dim: 4 in two dimensions and 6 in three. A bar call with mask 1 works on one component yet
    // still writes a strain of the stored size.
    int n = 6;
    int stored = 6;

    // Writes a complete model around the given constants, reads it with the optional script, and
    // picks out the element, its material and the shared material point. A false return means
    // either that the model was refused, in which case the pointers are not set, or that the
    // material is not a mechanical one. The load check tests rely on the first meaning and then
    // look in the log.
    bool load(const char* name, const Constants& constants, const QByteArray& physicsType, const Cells& cells,
              int element = 0, const QByteArray& extra = "", const QByteArray& script = "")
    {
        Fixture f;
        f.extra = extra;
        // The physics asks for a boundary condition called 'pull' as soon as extra text is given,
        // so that text has to define one, as kPull does.
        if (!extra.isEmpty())
            f.physicsKeys = ", boundaryConditions = { 'pull' }";
        f.dim = cells.dim;
        f.cellType = cells.type;
        f.nodes = cells.nodes;
        f.cells = cells.cells;
        f.physicsType = physicsType;
        // The fixture's own property and constant texts are emptied first, because the loop below
        // writes the full set; leftovers would declare other constants next to those of the case.
        f.properties = "";
        f.constants = "";
        Constants all = constants;
        if (cells.dim == 2)
            all.push_back({"h", "1"});
        // Each constant yields one declaration and one value, for example "{ id = 'E', unit =
        // 'kPa' }, " and "E = 3e7, ". The length of a vector is its commas plus one, so "{1e5,
        // 1e5}" gets dim = 2. De is left out of that count: its nested braces hold fifteen commas,
        // and unitOf() already states its 4x4 size.
        for (const auto& c : all) {
            // A vector of numbers, one entry per fracture set.
            const QByteArray dim = c.first != "De" && c.second.startsWith('{')
                                       ? ", dim = " + QByteArray::number(c.second.count(',') + 1)
                                       : QByteArray();
            f.properties += "{ id = '" + c.first + "'" + unitOf(c.first, name) + dim + " }, ";
            f.constants += c.first + " = " + c.second + ", ";
        }
        // The fixture's text names the material type 'elastic'; swapping that one string puts the
        // material under test into an otherwise ordinary model. If the fixture ever writes that
        // line differently, the replacement finds nothing and the elastic material gets loaded
        // instead.
        if (!model.load(f.text().replace("materials = 'elastic'", "materials = '" + QByteArray(name) + "'"),
                        script))
            return false;
        // The qualification is needed because the parameter called element hides the function of
        // the same name.
        e = solidtest::element(model, element);
        mp = model.mechanical()->mechanicPoint();
        // All direct calls work at Gauss point 0. The natural coordinates are set to zero to match
        // the shape's dimension; they are passed along with each call.
        mp->ip = 0;
        material = dynamic_cast<const OvpMechanicalMaterial*>(model.mechanical()->material(e));
        mask = model.mechanical()->stress_state();
        ps = model.mechanical()->isPlaneStress();
        n = OvpMechanicalUtils::componentCount(mask);
        stored = 2 * cells.dim;
        nat.zeros(e->shape()->numNaturalCoord());
        return material != nullptr;
    }
    // Values are padded to the stored size.
    void set(OvGaussAccessor* ac, const arma::vec& v)
    {
        // The accessor reads the stored number of values from the pointer, so a shorter vector is
        // copied into a zero-filled one first. A one-component strain in a plane model becomes
        // {eps, 0, 0, 0}. ASSERT_TRUE leaves only this function when it fails; the calling test
        // carries on with the failure recorded.
        arma::vec full(std::max<arma::uword>(v.n_elem, stored), arma::fill::zeros);
        full.head(v.n_elem) = v;
        ASSERT_TRUE(ac->setValue(e, 0, full.memptr()));
    }
    void setScalar(int attr, double v) { ASSERT_TRUE(material->gaussAttrAc(attr)->setValue(e, 0, &v)); }
    double attr(int i) const { return material->gaussAttrAc(i)->scalarValueAt(e, 0, nullptr); }
    arma::vec stress(int count) const
    {
        // The vector is built from a const pointer, which makes Armadillo copy the values. Callers
        // can therefore hold a stress while the next call overwrites the stored one, as
        // finiteDifferences() does.
        return arma::vec(mp->savedAc(P::newStress)->valueAt(e, 0, nullptr), count);
    }
    // Stores the strain as the new one, then asks the material for stress and tangent. The stress
    // and the updated histories end up in the Gauss attributes, the tangent in D. The old values
    // are only moved by commit() or acceptStep(), so repeated calls without these all start from
    // the same converged state.
    bool call(const arma::vec& strain, arma::mat& D, unsigned int m = 0)
    {
        // A mask given by the caller replaces the model's and also switches plane stress off. A
        // call with mask 1 is thus a plain bar in xx, whatever physics the model was loaded with.
        const unsigned int useMask = m ? m : mask;
        set(mp->savedAc(P::newStrain), strain);
        const int count = OvpMechanicalUtils::componentCount(useMask);
        D.zeros(count, count);
        return material->mechanicalConstitutiveModel(e, D, mp, &nat, arma::vec{0, 0}, useMask, ps && !m);
    }
    // Starts the histories at their initial thresholds. The initial conditions are derived from
    // the stored old stress, so a test with an initial stress has to write it before calling this.
    bool initialize() { return material->setInitialConditions(e, mp, &nat, mask); }
    // The converged state becomes the previous one, as a step's end does.
    void commit(std::initializer_list<std::pair<int, int>> pairs)
    {
        // Each pair is {new attribute, old attribute}. Damage models that work from the total
        // strain need only their histories moved; the plastic model also needs stress, strain and
        // state, which acceptStep() handles.
        for (const auto& p : pairs)
            setScalar(p.second, attr(p.first));
    }
    // Central differences of the stored stress over the strain.
    arma::mat finiteDifferences(const arma::vec& strain, double h)
    {
        // Column j is the stress change for strain component j, taken between two calls that both
        // start from the last committed state. The strain has to sit farther than h from any
        // switch between elastic, loading and unloading, or the column mixes two branches. On
        // return the stored stress and histories belong to the last perturbed call, not to strain
        // itself. D is scratch here.
        arma::mat Dfd(n, n), D;
        for (int j = 0; j < n; ++j) {
            arma::vec plus = strain, minus = strain;
            plus(j) += h;
            minus(j) -= h;
            EXPECT_TRUE(call(plus, D));
            const arma::vec sp = stress(n);
            EXPECT_TRUE(call(minus, D));
            Dfd.col(j) = (sp - stress(n)) / (2 * h);
        }
        return Dfd;
    }
};

// The largest entry difference over the largest entry of b, so the second argument is the
// reference. Small entries are judged against the biggest one, not against themselves. An all-zero
// reference or a NaN makes the result non-finite, and EXPECT_LT then fails.
double relativeError(const arma::mat& a, const arma::mat& b) { return arma::abs(a - b).max() / arma::abs(b).max(); }

// ---- isotropic damage -------------------------------------------------------

const double E = 3e7, R0 = 1e-4, Gf = 0.1;

// Softening in tension with a strength of E * R0 = 3e7 * 1e-4 = 3000 kPa. Poisson's ratio is 0, so
// an xx strain alone gives an xx stress alone and closed forms of a bar apply; tests of the
// general tangent put nu back.
Constants isotropic(Constants extra = {})
{
    return with({{"E", "3e7"}, {"nu", "0"}, {"DAMCRT", "0"}, {"DAMLAW", "4"}, {"R0", "1e-4"}, {"Gf", "0.1"}},
                extra);
}

// Gives access to the methods that only this material has. The cast yields null for any other
// material, so it is meant for points loaded as "isotropicDamage".
const ID* damage(const Point& p) { return dynamic_cast<const ID*>(p.material); }

// The strain is that of uniaxial stress, with lateral strains -nu * eps, so in tension the three
// criteria all return eps = 1e-4. In compression they part: criterion 0 gives the same 1e-4,
// criterion 1 divides by Kappa = 10 to 1e-5, and criterion 2 sees only the two lateral extensions
// of 2e-5, sqrt(2) * 2e-5 = 2.83e-5.
TEST(IsotropicDamage, EquivalentStrainsOfTheThreeCriteria)
{
    const double eps = 1e-4, nu = 0.2;
    const arma::vec strain{eps, -nu * eps, -nu * eps, 0, 0, 0};
    // criterion, strain sign, expected equivalent strain.
    const struct {
        int criterion;
        double sign;
        double expected;
    } cases[] = {{0, 1, 1e-4}, {1, 1, 1e-4}, {2, 1, 1e-4},
                 {0, -1, 1e-4}, {1, -1, 1e-5}, {2, -1, std::sqrt(2.0) * nu * eps}};
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load("isotropicDamage",
                           isotropic({{"nu", "0.2"}, {"Kappa", "10"}, {"DAMCRT", QByteArray::number(c.criterion)}}),
                           "3D", cube(0.1)))
            << p.model.log();
        // kappa goes in as the history and comes out as the larger of history and equivalent
        // strain. Starting from 0 exposes the equivalent strain itself; starting from 1.0 further
        // down shows that a higher history is kept.
        double kappa = 0.0;
        arma::vec d;
        ASSERT_TRUE(damage(p)->damageCriterion(p.e, p.mp, &p.nat, p.mask, c.sign * strain, kappa, d, 0));
        EXPECT_NEAR(kappa, c.expected, 1e-9 * c.expected) << "criterion " << c.criterion << " sign " << c.sign;
        // Kappa never falls.
        double high = 1.0;
        damage(p)->damageCriterion(p.e, p.mp, &p.nat, p.mask, c.sign * strain, high, d, 0);
        EXPECT_EQ(high, 1.0);
    }
}

// Compares the derivative vector returned with the equivalent strain against central differences,
// at a strain with all six components nonzero and of mixed sign so that no term drops out.
TEST(IsotropicDamage, CriterionDerivativesMatchFiniteDifferences)
{
    const arma::vec strain{2e-4, -0.5e-4, 0.3e-4, 1e-4, -0.4e-4, 0.7e-4};
    for (int criterion = 0; criterion < 3; ++criterion) {
        Point p;
        ASSERT_TRUE(p.load("isotropicDamage",
                           isotropic({{"nu", "0.25"}, {"Kappa", "8"}, {"DAMCRT", QByteArray::number(criterion)}}),
                           "3D", cube(0.1)))
            << p.model.log();
        // The history restarts from 0 in each evaluation. If the value of the previous evaluation
        // were kept, a perturbation that lowers the equivalent strain would be hidden and the
        // difference would come out halved or zero.
        auto eq = [&](const arma::vec& s) {
            double kappa = 0.0;
            arma::vec d;
            damage(p)->damageCriterion(p.e, p.mp, &p.nat, p.mask, s, kappa, d, 0);
            return kappa;
        };
        double kappa = 0.0;
        arma::vec d;
        damage(p)->damageCriterion(p.e, p.mp, &p.nat, p.mask, strain, kappa, d, 0);
        arma::vec fd(6);
        // A step of 1e-10 against strains near 1e-4 is a relative change of about 1e-6: small
        // enough for the curvature to vanish and large enough to stay clear of round-off.
        const double h = 1e-10;
        for (int j = 0; j < 6; ++j) {
            arma::vec plus = strain, minus = strain;
            plus(j) += h;
            minus(j) -= h;
            fd(j) = (eq(plus) - eq(minus)) / (2 * h);
        }
        EXPECT_LT(relativeError(d, fd), 1e-5) << "criterion " << criterion << "\n" << d.t() << fd.t();
    }
    // At zero strain the derivative is zero, not a division by zero.
    Point p;
    ASSERT_TRUE(p.load("isotropicDamage", isotropic(), "3D", cube(0.1))) << p.model.log();
    double kappa = 0.0;
    arma::vec d;
    damage(p)->damageCriterion(p.e, p.mp, &p.nat, p.mask, arma::vec(6, arma::fill::zeros), kappa, d, 0);
    EXPECT_TRUE(d.is_finite());
    EXPECT_EQ(arma::abs(d).max(), 0.0);
}

// Checks dD/dkappa of each damage law. The DAMLAW entry comes first in every set because the
// failure message prints law[0].
TEST(IsotropicDamage, LawDerivativesMatchFiniteDifferences)
{
    const Constants laws[] = {{{"DAMLAW", "0"}}, {{"DAMLAW", "1"}, {"A", "0.9"}, {"B", "3000"}},
                              {{"DAMLAW", "2"}, {"A", "1e6"}, {"B", "2e3"}}, {{"DAMLAW", "3"}},
                              {{"DAMLAW", "4"}}};
    for (const Constants& law : laws) {
        Point p;
        ASSERT_TRUE(p.load("isotropicDamage", isotropic(law), "PlaneStrain", square(0.1))) << p.model.log();
        auto at = [&](double kappa, double& dD) {
            double D = 0.0;
            damage(p)->damageLaw(p.e, &p.nat, p.mp, p.mask, arma::vec(4), kappa, arma::vec(4), D, dD);
            return D;
        };
        // Both values lie beyond the threshold R0 = 1e-4 by far more than the difference step. At
        // R0 itself the law has a kink and a central difference would average the two sides.
        for (double kappa : {1.5e-4, 3e-4}) {
            double dD = 0.0, ignored = 0.0;
            const double D = at(kappa, dD);
            const double h = 1e-10;
            const double fd = (at(kappa + h, ignored) - at(kappa - h, ignored)) / (2 * h);
            EXPECT_GT(D, 0.0);
            EXPECT_NEAR(dD, fd, 1e-5 * std::abs(fd)) << law[0].second.constData() << " at " << kappa;
        }
    }
}

// h times the area under the uniaxial stress-strain curve of direct calls
// with mask 1 (xx alone, as a bar), the state committed after each.
double dissipation(Point& p, double h, double end, int steps, double* peak = nullptr)
{
    // The thresholds have to be in place before the first call. The checks in this helper are
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void.
    EXPECT_TRUE(p.initialize());
    double energy = 0.0, previous = 0.0, top = 0.0;
    arma::mat D;
    for (int i = 1; i <= steps; ++i) {
        // Each strain is computed from the step number, so no rounding error builds up over the
        // run. With end = 200 R0 and 40000 steps, step 200 lands on R0, which lets the caller
        // compare the peak with E * R0 to one part in a million.
        const double eps = end * i / steps;
        EXPECT_TRUE(p.call(arma::vec{eps}, D, 1u));
        const double s = p.stress(1)(0);
        // Trapezoid rule, including the elastic rise from zero. The committed histories grow with
        // the strain, so every step is a loading step and the sum is the full area under the
        // curve.
        energy += 0.5 * (s + previous) * end / steps;
        previous = s;
        top = std::max(top, s);
        p.commit({{ID::Damage, ID::OldDamage}, {ID::InternalVariable, ID::OldInternalVariable}});
    }
    if (peak)
        *peak = top;
    return h * energy;
}

// The elastic energy up to the peak is E * R0^2 / 2 = 0.15 kPa. Law 4 counts it inside Gf: for h =
// 0.1 the tail adds E * R0^2 / beta = 0.3 / 0.352941 = 0.85, together 1.0 = Gf / h. Laws 0 and 3
// spend Gf after the peak and come on top of it, so the expected value is 0.1 + 0.15 h, which is
// 0.115 for h = 0.1 and 0.13 for h = 0.2.
TEST(IsotropicDamage, DissipatedEnergyOfTheRegularisedLaws)
{
    // law, element size, expected h * integral of sigma d eps.
    const struct {
        const char* law;
        double h;
        double expected;
    } cases[] = {{"4", 0.1, Gf},           {"4", 0.2, Gf},
                 {"0", 0.1, 0.115},        {"0", 0.2, 0.13},
                 {"3", 0.1, 0.115},        {"3", 0.2, 0.13}};
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load("isotropicDamage", isotropic({{"DAMLAW", c.law}}), "PlaneStrain", square(c.h)))
            << p.model.log();
        double peak = 0.0;
        const double energy = dissipation(p, c.h, 200 * R0, 40000, &peak);
        EXPECT_NEAR(energy, c.expected, 1e-3 * c.expected) << "law " << c.law << " h " << c.h;
        EXPECT_NEAR(peak, E * R0, 1e-6 * E * R0);
    }
}

TEST(IsotropicDamage, UniaxialStressFollowsTheExponentialClosedForm)
{
    const double h = 0.1;
    Point p;
    ASSERT_TRUE(p.load("isotropicDamage", isotropic(), "PlaneStrain", square(h))) << p.model.log();
    ASSERT_TRUE(p.initialize());
    // The decay rate that makes the whole area equal Gf / h. Here Gf * E / ((R0 * E)^2 * h) = 3e6
    // / 9e5 = 3.3333, less 0.5 is 2.8333, and the inverse is 0.352941. The 0.5 is the share of the
    // elastic rise; the rate is positive only while h stays below 2 Gf / (E R0^2).
    const double beta = 1.0 / (Gf * E / (std::pow(R0 * E, 2) * h) - 0.5);
    EXPECT_NEAR(beta, 0.352941, 1e-6);
    arma::mat D;
    // One elastic point, the peak and three softening points, in rising order because the history
    // is committed after each. At 2e-4, for instance, the stress is 3000 * exp(-0.352941) = 2107.9
    // kPa. The history read at the end has to equal the largest strain applied.
    for (double eps : {0.5e-4, 1e-4, 2e-4, 1e-3, 3e-3}) {
        ASSERT_TRUE(p.call(arma::vec{eps}, D, 1u));
        const double expected = eps <= R0 ? E * eps : E * R0 * std::exp(-beta * (eps / R0 - 1));
        EXPECT_NEAR(p.stress(1)(0), expected, 1e-9 * E * R0) << eps;
        p.commit({{ID::Damage, ID::OldDamage}, {ID::InternalVariable, ID::OldInternalVariable}});
    }
    EXPECT_NEAR(p.attr(ID::InternalVariable), 3e-3, 1e-15);
}

// The plain length is the square root of the area or the cube root of the volume. A right triangle
// with legs 0.2 has area 0.02 and length 0.1414; the correction multiplies by sqrt(2) and returns
// the leg, 0.2. The four-node tetrahedron is corrected to the cube root of twelve times its
// volume, while the ten-node one and the quadrilateral and hexahedral cells keep the plain value.
TEST(IsotropicDamage, CharacteristicLengthOfTheCellTypes)
{
    // cell, correction flag, expected length.
    const double a = 0.2;
    Cells tri{"tri3", 2, {{0, 0, 0}, {a, 0, 0}, {0, a, 0}}, {{0, 1, 2}}};
    Cells tri6{"tri6", 2, {{0, 0, 0}, {a, 0, 0}, {0, a, 0}, {a / 2, 0, 0}, {a / 2, a / 2, 0}, {0, a / 2, 0}},
               {{0, 1, 2, 3, 4, 5}}};
    Cells tet{"tet4", 3, {{0, 0, 0}, {a, 0, 0}, {0, a, 0}, {0, 0, a}}, {{0, 1, 2, 3}}};
    Cells tet10{"tet10", 3,
                {{0, 0, 0}, {a, 0, 0}, {0, a, 0}, {0, 0, a}, {a / 2, 0, 0}, {a / 2, a / 2, 0}, {0, a / 2, 0},
                 {0, 0, a / 2}, {a / 2, 0, a / 2}, {0, a / 2, a / 2}},
                {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    const struct {
        Cells cells;
        const char* physics;
        double plain;
        double corrected;
    } cases[] = {{square(a), "PlaneStrain", a, a},
                 {tri, "PlaneStrain", a / std::sqrt(2.0), a},
                 {tri6, "PlaneStrain", a / std::sqrt(2.0), a},
                 {tet, "3D", std::cbrt(a * a * a / 6), std::cbrt(a * a * a * 2)},
                 {tet10, "3D", std::cbrt(a * a * a / 6), std::cbrt(a * a * a / 6)},
                 {cube(a), "3D", a, a}};
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load("isotropicDamage", isotropic(), c.physics, c.cells)) << p.model.log();
        EXPECT_NEAR(damage(p)->characteristicLength(p.e, p.material->nodeAc(), false), c.plain, 1e-12)
            << c.cells.type;
        EXPECT_NEAR(damage(p)->characteristicLength(p.e, p.material->nodeAc(), true), c.corrected, 1e-12)
            << c.cells.type;
    }
}

// No history is committed between calls, so each one loads from the initial threshold and the
// tangent has to contain the derivative of the damage as well as the secant stiffness. The
// variants pair the three criteria with laws 4 and 1, in four and in six components.
TEST(IsotropicDamage, LoadingTangentsMatchFiniteDifferences)
{
    const Constants variants[] = {{{"DAMCRT", "0"}, {"nu", "0.2"}},
                                  {{"DAMCRT", "1"}, {"nu", "0.2"}, {"Kappa", "10"}},
                                  {{"DAMCRT", "2"}, {"nu", "0.2"}, {"DAMLAW", "1"}, {"A", "0.9"}, {"B", "2000"}}};
    for (const Constants& v : variants) {
        for (const char* physics : {"PlaneStrain", "3D"}) {
            Point p;
            ASSERT_TRUE(p.load("isotropicDamage", isotropic(v), physics,
                               QByteArray(physics) == "3D" ? cube(0.1) : square(0.1)))
                << p.model.log();
            ASSERT_TRUE(p.initialize());
            const arma::vec full{2e-4, -0.3e-4, 0.5e-4, 1.2e-4, 0.4e-4, -0.6e-4};
            // Four components in plane strain, with zz held at 0, and all six in three dimensions.
            // The shear xy is the fourth entry in both.
            const arma::vec strain = p.n == 6 ? full : arma::vec{2e-4, -0.3e-4, 0.0, 1.2e-4};
            arma::mat D;
            ASSERT_TRUE(p.call(strain, D));
            const arma::mat Dfd = p.finiteDifferences(strain, 1e-10);
            EXPECT_LT(relativeError(D, Dfd), 1e-5) << v[0].second.constData() << " " << physics << "\n"
                                                   << D << Dfd;
            // Guards against an empty comparison: without damage the tangent would be the elastic
            // stiffness and agree with the differences trivially. The value belongs to the last
            // perturbed strain, which differs from the tested one by only 1e-10.
            EXPECT_GT(p.attr(ID::Damage), 0.1);
        }
    }
}

// Two halves. The first goes back to a third of the committed strain, where the damage must stay
// at its history and the tangent must be the secant (1 - d) De. The second loads in plane stress
// and checks the shape of the tangent and its softening slope.
TEST(IsotropicDamage, UnloadingAndPlaneStressTangents)
{
    Point p;
    ASSERT_TRUE(p.load("isotropicDamage", isotropic({{"nu", "0.2"}}), "PlaneStrain", square(0.1)))
        << p.model.log();
    ASSERT_TRUE(p.initialize());
    arma::mat D, De(4, 4);
    ASSERT_TRUE(p.call(arma::vec{3e-4, 0, 0, 0}, D));
    p.commit({{ID::Damage, ID::OldDamage}, {ID::InternalVariable, ID::OldInternalVariable}});
    const double d = p.attr(ID::Damage);
    ASSERT_GT(d, 0.3);
    ASSERT_TRUE(p.call(arma::vec{1e-4, 0, 0, 0}, D));
    OvpMechanicalUtils::elasticStiffness(De, E, 0.2, p.mask, false);
    EXPECT_LT(relativeError(D, (1 - d) * De), 1e-12);
    EXPECT_DOUBLE_EQ(p.attr(ID::Damage), d);

    Point q;
    ASSERT_TRUE(q.load("isotropicDamage", isotropic({{"nu", "0.2"}}), "PlaneStress", square(0.1)))
        << q.model.log();
    ASSERT_TRUE(q.ps);
    ASSERT_TRUE(q.initialize());
    // The lateral strain is -nu times the axial one, so this is uniaxial stress along x and the
    // equivalent strain is 3e-4.
    ASSERT_TRUE(q.call(arma::vec{3e-4, -0.6e-4, 0, 0}, D));
    // In plane stress the zz equation is decoupled: a unit diagonal with zeros beside it keeps the
    // matrix invertible without tying zz to the in-plane strains.
    EXPECT_EQ(D(2, 2), 1.0);
    for (int k : {0, 1, 3}) {
        EXPECT_EQ(D(2, k), 0.0);
        EXPECT_EQ(D(k, 2), 0.0);
    }
    // Uniaxial stress: d sigma_xx / d eps_xx of the condensed tangent is the
    // softening slope E R0 (-beta / R0) exp(-beta (eps / R0 - 1)).
    const double beta = 1.0 / (Gf * E / (std::pow(R0 * E, 2) * 0.1) - 0.5);
    // With eps / R0 - 1 = 2 the factor is exp(-0.70588) = 0.4937, so the expected slope is -3e7 *
    // 0.352941 * 0.4937, about -5.23e6 kPa. Eliminating the yy strain under zero yy stress, D00 -
    // D01 D10 / D11, turns the full tangent into this one-dimensional slope.
    const double g = std::exp(-beta * 2.0);
    const double Dyy = D(1, 1), Dxy = D(0, 1), Dyx = D(1, 0);
    EXPECT_NEAR(D(0, 0) - Dxy * Dyx / Dyy, -E * beta * g, 1e-6 * E * beta * g);
}

TEST(IsotropicDamage, InitialStressGivesTheGeostaticStrain)
{
    Point p;
    ASSERT_TRUE(p.load("isotropicDamage", isotropic({{"nu", "0.25"}}), "PlaneStrain", square(0.1)))
        << p.model.log();
    // The zz stress is nu * (-100 - 200) = -75, consistent with plane strain, and every component
    // is far below the strength of 3000 kPa, so no damage starts. The stress is written before
    // initialize(), which turns it into the stored geostatic strain C * sigma0.
    const arma::vec sigma0{-100, -200, -75, 10};
    p.set(p.mp->savedAc(P::oldStress), sigma0);
    ASSERT_TRUE(p.initialize());
    arma::mat C(4, 4);
    OvpMechanicalUtils::elasticCompliance(C, E, 0.25, p.mask, false);
    const arma::vec eo(p.material->gaussAttrAc(ID::GeostaticStrain)->valueAt(p.e, 0, nullptr), 4);
    EXPECT_LT(relativeError(eo, C * sigma0), 1e-12);
    EXPECT_EQ(p.attr(ID::InternalVariable), R0);
    EXPECT_EQ(p.attr(ID::OldInternalVariable), R0);
    // Zero strain then gives back the initial stress.
    arma::mat D;
    ASSERT_TRUE(p.call(arma::vec(4, arma::fill::zeros), D));
    EXPECT_LT(relativeError(p.stress(4), sigma0), 1e-10);
}

// Loading accepts nu = 0.5, and the call must then report failure instead of returning infinities.
// In plane strain the elastic stiffness divides by 1 - 2 nu = 0. In plane stress it divides by 1 -
// nu^2 = 0.75 and stays finite, so the second case adds criterion 1 and expects the refusal there
// too.
TEST(IsotropicDamage, IncompressibleRefusedWhereTheStiffnessDividesByIt)
{
    Point p;
    ASSERT_TRUE(p.load("isotropicDamage", isotropic({{"nu", "0.5"}}), "PlaneStrain", square(0.1)))
        << p.model.log();
    arma::mat D;
    EXPECT_FALSE(p.call(arma::vec{1e-4, 0, 0, 0}, D));
    Point q;
    ASSERT_TRUE(q.load("isotropicDamage", isotropic({{"nu", "0.5"}, {"DAMCRT", "1"}, {"Kappa", "10"}}),
                       "PlaneStress", square(0.1)))
        << q.model.log();
    EXPECT_FALSE(q.call(arma::vec{1e-4, 0, 0, 0}, D));
}

// Each case takes a valid set and spoils one thing, then looks for the message in the log. The
// texts have to match the library's output letter for letter, its spelling included. Range limits
// show up as well: Rmax equal to R0 = 1e-4 is refused, so it has to be larger, and a Gf of 0 under
// law 0 makes Rmax required.
TEST(IsotropicDamage, LoadChecksNameTheMistake)
{
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {{{"De", "{{3e7, 0, 0, 0}, {0, 3e7, 0, 0}, {0, 0, 3e7, 0}, {0, 0, 0, 1.5e7}}"}, {"DAMCRT", "0"},
          {"DAMLAW", "4"}, {"R0", "1e-4"}, {"Gf", "0.1"}},
         "MaterialIsotropicDamage: Missing property E"},
        {isotropic({{"DAMCRT", "3"}}), "MaterialIsotropicDamage: Invalid Damage Criterion"},
        {isotropic({{"DAMLAW", "7"}}), "MaterialIsotropicDamage: Invalid Damage law"},
        {isotropic({{"DAMLAW", "1"}, {"B", "10"}}), "MaterialIsotropicDamage: Missing property A"},
        {isotropic({{"DAMLAW", "2"}, {"A", "10"}}), "MaterialIsotropicDamage: Missing property B"},
        {isotropic({{"DAMCRT", "1"}}), "MaterialIsotropicDamage: Missing property Kappa"},
        {isotropic({{"DAMLAW", "0"}, {"Gf", "0"}}), "MaterialIsotropicDamage: Missing property Rmax"},
        {isotropic({{"E", "0/0"}}), "Error Young modulus property data. The value nan is not a finite number"},
        {isotropic({{"R0", "0"}}), "isotropicDamage: Error invalid value 0 of property 'R0'."},
        {isotropic({{"Gf", "-1"}}), "isotropicDamage: Error invalid value -1 of property 'Gf'."},
        {isotropic({{"DAMCRT", "1"}, {"Kappa", "0"}}), "isotropicDamage: Error invalid value 0 of property 'Kappa'."},
        {isotropic({{"DAMLAW", "0"}, {"Gf", "0"}, {"Rmax", "1e-4"}}),
         "isotropicDamage: Error invalid value 0.0001 of property 'Rmax'."},
        {isotropic({{"nu", "0.6"}}), "Poisson's coeficient"},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("isotropicDamage", c.constants, "PlaneStrain", square(0.1)));
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
    // Law 1 needs neither E nor Gf when the criterion does not read them.
    Point p;
    EXPECT_TRUE(p.load("isotropicDamage",
                       {{"E", "3e7"}, {"nu", "0.2"}, {"DAMCRT", "2"}, {"DAMLAW", "1"}, {"R0", "1e-4"}, {"A", "0.9"},
                        {"B", "100"}},
                       "PlaneStrain", square(0.1)))
        << p.model.log();
}

TEST(IsotropicDamage, LawFourRefusesAnElementTooLargeToSoften)
{
    // 2 Gf / (E R0^2) = 0.667 m. The second cell of a constant-property
    // model is too large: every element is checked.
    Cells two = square(0.1);
    two.nodes.push_back({0.8, 0, 0});
    two.nodes.push_back({0.8, 0.7, 0});
    two.nodes.push_back({0.1, 0.7, 0});
    two.cells.push_back({2, 4, 5, 6});
    Point p;
    EXPECT_FALSE(p.load("isotropicDamage", isotropic(), "PlaneStrain", two));
    EXPECT_TRUE(p.model.logged("MaterialIsotropicDamage: Invalid Finite Element Size")) << p.model.log();
    EXPECT_TRUE(p.model.logged("Material 'isotropicDamage', Error verifying uploaded property data"));
    // The other side of the limit: 0.6 m is below 0.667 m and loads.
    Point q;
    EXPECT_TRUE(q.load("isotropicDamage", isotropic(), "PlaneStrain", square(0.6))) << q.model.log();
}

// ---- cracking-crushing damage ------------------------------------------------

const double Fcm = 30000, Rcm = 0.002, Fc0 = 10000, Ft0 = 3000, Gc = 10;

// E and nu have to stay the first two entries, because a load check removes them by position. The
// values put the elastic limit in compression at Fc0 / E = 3.33e-4, the peak at Rcm = 0.002 and
// the tensile threshold at Ft0 / E = 1e-4.
Constants crushing(Constants extra = {})
{
    return with({{"E", "3e7"}, {"nu", "0"}, {"Fcm", "30000"}, {"Rcm", "0.002"}, {"Ft0", "3000"}, {"Fbt", "3480"},
                 {"Ftc", "12000"}, {"Fc0", "10000"}, {"Fbc", "34800"}, {"Rho", "0.6"}, {"Gf", "0.1"}, {"Gc", "10"}},
                extra);
}

// Gives access to damageLaw() and characteristicLength(). It also serves UncheckedCrushing, which
// derives from this class.
const CC* crushingOf(const Point& p) { return dynamic_cast<const CC*>(p.material); }

// Direct uniaxial calls with mask 1 from the initial state to end,
// committed after each; the area under the curve beyond from.
double uniaxialArea(Point& p, double end, int steps, double from, std::vector<std::pair<double, double>>* curve = nullptr)
{
    // Initialises on its own, so a test may have called the damage law directly before. The
    // histories then advance with every step, and any damage left over from an earlier run would
    // distort the curve.
    EXPECT_TRUE(p.initialize());
    double area = 0.0, previousEps = 0.0, previous = 0.0;
    arma::mat D;
    for (int i = 1; i <= steps; ++i) {
        const double eps = end * i / steps;
        EXPECT_TRUE(p.call(arma::vec{eps}, D, 1u));
        const double s = p.stress(1)(0);
        // Counts only trapezoids that begin at or beyond from, which leaves out the elastic rise.
        // Magnitudes are compared so that from can be negative. In compression both the stress and
        // the strain step are negative, so the area still comes out positive.
        if (std::abs(previousEps) >= std::abs(from))
            area += 0.5 * (s + previous) * (eps - previousEps);
        previousEps = eps;
        previous = s;
        if (curve)
            curve->push_back({eps, s});
        p.commit({{CC::Damage, CC::OldDamage}, {CC::TensileVariable, CC::OldTensileVariable},
                  {CC::CompressiveVariable, CC::OldCompressiveVariable}});
    }
    return area;
}

// At the peak the damage must be 1 - Fcm / (E * Rcm) = 1 - 30000 / 60000 = 0.5. The area beyond
// the elastic limit, hardening and softening together, must be Gc / h: 100 kPa for h = 0.1 and 50
// kPa for h = 0.2.
TEST(CrackingCrushingDamage, CompressionReachesFcmAtRcmAndDissipatesGcOverH)
{
    for (double h : {0.1, 0.2}) {
        Point p;
        ASSERT_TRUE(p.load("crackingCrushingDamage", crushing(), "PlaneStrain", square(h))) << p.model.log();
        ASSERT_TRUE(p.initialize());
        // Both branches of the compressive damage meet at the peak.
        double D = 0, dT = 0, dC = 0;
        // The tensile variable is passed at its threshold Ft0 / E, so it adds no damage and D
        // comes from the compressive law. The value at Rcm and the one a hair below it fall on
        // different branches; agreement at both shows the curve has no jump at the peak.
        ASSERT_TRUE(crushingOf(p)->damageLaw(p.e, &p.nat, p.mp, Ft0 / E, Rcm, D, dT, dC));
        EXPECT_NEAR((1 - D) * E * Rcm, Fcm, 1e-9 * Fcm);
        ASSERT_TRUE(crushingOf(p)->damageLaw(p.e, &p.nat, p.mp, Ft0 / E, Rcm * (1 - 1e-12), D, dT, dC));
        EXPECT_NEAR((1 - D) * E * Rcm, Fcm, 1e-6 * Fcm);
        // At the elastic limit there is no damage yet.
        ASSERT_TRUE(crushingOf(p)->damageLaw(p.e, &p.nat, p.mp, Ft0 / E, Fc0 / E, D, dT, dC));
        EXPECT_NEAR(D, 0.0, 1e-14);
        std::vector<std::pair<double, double>> curve;
        // The run goes to fifteen times the peak strain, so that what is left of the tail does not
        // count against the tolerance of one in a thousand.
        const double area = uniaxialArea(p, -0.03, 60000, -Fc0 / E, &curve);
        EXPECT_NEAR(area, Gc / h, 1e-3 * Gc / h) << "h " << h;
        double peak = 0.0;
        for (const auto& c : curve)
            peak = std::max(peak, -c.second);
        EXPECT_NEAR(peak, Fcm, 1e-4 * Fcm);
    }
}

// Beyond the strength the stress decays at the rate Ft0 * h / Gf, which is 3000 per unit strain
// for h = 0.1. The area of that tail is 3000 / 3000 = 1 kPa = Gf / h; the elastic part is not
// counted, unlike in law 4 of the isotropic model.
TEST(CrackingCrushingDamage, TensionSoftensFromFt0AndDissipatesGfOverH)
{
    for (double h : {0.1, 0.2}) {
        Point p;
        ASSERT_TRUE(p.load("crackingCrushingDamage", crushing(), "PlaneStrain", square(h))) << p.model.log();
        std::vector<std::pair<double, double>> curve;
        const double area = uniaxialArea(p, 0.01, 50000, Ft0 / E, &curve);
        EXPECT_NEAR(area, 0.1 / h, 1e-3 * 0.1 / h) << "h " << h;
        // Elastic up to the strength, then ft exp(-ft h / Gf (eps - ft / E)).
        for (const auto& c : curve) {
            const double expected = c.first <= Ft0 / E ? E * c.first
                                                       : Ft0 * std::exp(-Ft0 * h / 0.1 * (c.first - Ft0 / E));
            ASSERT_NEAR(c.second, expected, 1e-9 * Ft0) << c.first;
        }
    }
}

// Lch, when given, replaces the cell size of 0.1, and Lchmin is a lower bound applied last. With
// Lch = 0.05 and Lchmin = 0.08 the result is 0.08; with Lchmin = 0.15 alone the cell size is
// raised to 0.15.
TEST(CrackingCrushingDamage, CharacteristicLengthFromLchAndLchmin)
{
    const struct {
        Constants extra;
        double expected;
    } cases[] = {{{}, 0.1}, {{{"Lch", "0.05"}}, 0.05}, {{{"Lchmin", "0.15"}}, 0.15},
                 {{{"Lch", "0.05"}, {"Lchmin", "0.08"}}, 0.08}};
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load("crackingCrushingDamage", crushing(c.extra), "PlaneStrain", square(0.1))) << p.model.log();
        EXPECT_NEAR(crushingOf(p)->characteristicLength(p.e, nullptr, 0, p.material->nodeAc(), true), c.expected,
                    1e-12);
    }
}

// The load check of "elastic" alone: an oversized element reaches the call.
class UncheckedCrushing : public CC
{
public:
    using CC::CC;
    // Goes straight to the elastic base class and so skips the element size check of the damage
    // material. Only this way can an oversized element be loaded and the refusal inside the damage
    // law be reached.
    bool checkLoadedData(const OvElement* e) const override { return OvpMechanicalMaterialElastic::checkLoadedData(e); }
    // Has the signature registerTestMaterial() asks for. The material is created with new and
    // handed over to whoever calls the factory.
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int index, const QString& name,
                                                 const OvLogCategory& logger)
    {
        return new UncheckedCrushing(index, name, logger);
    }
};

TEST(CrackingCrushingDamage, ElementTooLargeForGcFailsTheCallAndTheLoad)
{
    // g = 40 kPa: Gc / g = 0.25 m.
    ASSERT_GE(registerTestMaterial("testUncheckedCrushing", &UncheckedCrushing::instance), 0);
    Point p;
    ASSERT_TRUE(p.load("testUncheckedCrushing", crushing(), "PlaneStrain", square(0.3))) << p.model.log();
    ASSERT_TRUE(p.initialize());
    // D starts at a value the law would not produce for these arguments, so finding it unchanged
    // shows that a refused call leaves its output alone. The cell is 0.3 m wide, above the limit
    // of 0.25 m; the failure has to travel up from the law through the full constitutive call as
    // well.
    double D = 0.5, dT = 0, dC = 0;
    EXPECT_FALSE(crushingOf(p)->damageLaw(p.e, &p.nat, p.mp, Ft0 / E, Fc0 / E, D, dT, dC));
    EXPECT_EQ(D, 0.5);
    arma::mat Dm;
    EXPECT_FALSE(p.call(arma::vec{-1e-3}, Dm, 1u));
    EXPECT_TRUE(p.model.logged("MaterialCrackingCrushingDamage: Invalid Finite Element Size"));

    // The second cell of a constant-property model is 0.3 m wide.
    Cells two = square(0.1);
    two.nodes.push_back({0.4, 0, 0});
    two.nodes.push_back({0.4, 0.3, 0});
    two.nodes.push_back({0.1, 0.3, 0});
    two.cells.push_back({2, 4, 5, 6});
    Point q;
    EXPECT_FALSE(q.load("crackingCrushingDamage", crushing(), "PlaneStrain", two));
    EXPECT_TRUE(q.model.logged("MaterialCrackingCrushingDamage: Invalid Finite Element Size")) << q.model.log();
}

// Each state loads directly from the initial thresholds, so the tangent includes the derivatives
// of both equivalent strains and of the damage. In pure shear the first stress invariant and the
// third deviatoric one vanish, and expressions that divide by them or by their roots are the ones
// at risk; hence the check for finite entries before the comparison.
TEST(CrackingCrushingDamage, TangentsMatchFiniteDifferences)
{
    // Pure shear (I1 = J3 = 0, fault of the small-J3 test), a tensile and a
    // compressive state, loading from the initial thresholds.
    const arma::vec states[] = {{0, 0, 0, 2.5e-4, 0, 0},
                                {1.5e-4, 0.3e-4, -0.2e-4, 0.5e-4, 0.1e-4, -0.3e-4},
                                {-6e-4, 1e-4, 0.5e-4, 1e-4, 0, 0.5e-4}};
    int loaded = 0;  // states loading in compression: the last one
    for (const arma::vec& strain : states) {
        Point p;
        ASSERT_TRUE(p.load("crackingCrushingDamage", crushing({{"nu", "0.2"}}), "3D", cube(0.1))) << p.model.log();
        ASSERT_TRUE(p.initialize());
        arma::mat D;
        ASSERT_TRUE(p.call(strain, D));
        ASSERT_TRUE(D.is_finite()) << D;
        ASSERT_GT(p.attr(CC::Damage), 0.0) << strain.t();
        // Read before the differences, which overwrite the stored histories. The comparison adds 1
        // for a state that moved the compressive variable past its threshold, and the final count
        // of exactly 1 shows that the compressive branch of the tangent really was exercised.
        loaded += p.attr(CC::CompressiveVariable) > Fc0 / E;
        const arma::mat Dfd = p.finiteDifferences(strain, 1e-10);
        EXPECT_LT(relativeError(D, Dfd), 1e-5) << strain.t() << D << Dfd;
    }
    EXPECT_EQ(loaded, 1);
}

// Loads into tension along x with the lateral strain of uniaxial stress, commits, then halves the
// strain. Below the committed thresholds the tangent must fall back to the secant (1 - d) De, with
// De the plane stress stiffness.
TEST(CrackingCrushingDamage, UnloadingAndPlaneStressTangents)
{
    Point p;
    ASSERT_TRUE(p.load("crackingCrushingDamage", crushing({{"nu", "0.2"}}), "PlaneStress", square(0.1)))
        << p.model.log();
    ASSERT_TRUE(p.initialize());
    arma::mat D;
    ASSERT_TRUE(p.call(arma::vec{2e-4, -0.4e-4, 0, 0}, D));
    EXPECT_EQ(D(2, 2), 1.0);
    p.commit({{CC::Damage, CC::OldDamage}, {CC::TensileVariable, CC::OldTensileVariable},
              {CC::CompressiveVariable, CC::OldCompressiveVariable}});
    const double d = p.attr(CC::Damage);
    ASSERT_GT(d, 0.1);
    ASSERT_TRUE(p.call(arma::vec{1e-4, -0.2e-4, 0, 0}, D));
    arma::mat De(4, 4);
    OvpMechanicalUtils::elasticStiffness(De, E, 0.2, p.mask, true);
    EXPECT_LT(relativeError(D, (1 - d) * De), 1e-12);
}

// One spoiled constant per case. The bounds are exclusive where the case sits on them: a Rho of
// 0.5 and a Gc of 0 are refused. The infinite Lch shows that a number has to be finite as well as
// in range.
TEST(CrackingCrushingDamage, LoadChecksNameTheMistake)
{
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {with(crushing(), {{"E", "0/0"}}), "The value nan is not a finite number"},
        {with(crushing(), {{"E", "-3"}}), "Error Young modulus property data. Negative value"},
        {with(crushing(), {{"Gc", "0"}}), "crackingCrushingDamage: Error invalid value 0 of property 'Gc'."},
        {with(crushing(), {{"Ft0", "-1"}}), "crackingCrushingDamage: Error invalid value -1 of property 'Ft0'."},
        {with(crushing(), {{"Rho", "0.5"}}), "crackingCrushingDamage: Error invalid value 0.5 of property 'Rho'."},
        {with(crushing(), {{"Lch", "1/0"}}), "crackingCrushingDamage: Error invalid value inf of property 'Lch'."},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("crackingCrushingDamage", c.constants, "PlaneStrain", square(0.1)));
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
    // De alone leaves E at 0, which the equivalent strains divide by.
    Constants noE = crushing({{"De", "{{3e7, 0, 0, 0}, {0, 3e7, 0, 0}, {0, 0, 3e7, 0}, {0, 0, 0, 1.5e7}}"}});
    // Drops E and nu, which crushing() lists first. The De added by with() sits at the end and
    // remains as the only stiffness data.
    noE.erase(noE.begin(), noE.begin() + 2);
    Point p;
    EXPECT_FALSE(p.load("crackingCrushingDamage", noE, "PlaneStrain", square(0.1)));
    EXPECT_TRUE(p.model.logged("MaterialCrackingCrushingDamage: Missing property E")) << p.model.log();
}

// ---- equivalent continuum ---------------------------------------------------

Constants jointed(Constants extra = {})
{
    // A single horizontal joint set in rock without lateral strain. Its compliances simply add to
    // the rock's: across the joints 1 / 1e6 + 1 / (1e5 * 1) = 1.1e-5, so the stiffness is 90909.09
    // kPa, and in shear 2e-6 + 1 / (5e4 * 1) = 2.2e-5, giving 45454.55 kPa.
    return with({{"E", "1e6"}, {"nu", "0"}, {"Knf", "1e5"}, {"Ksf", "5e4"}, {"Sfr", "1"}, {"Dip", "0"}}, extra);
}

const EC* continuumOf(const Point& p) { return dynamic_cast<const EC*>(p.material); }

// The compliance of parallel joints as a fourth-order tensor, in Voigt form
// with engineering shears, plus the rock's: its inverse is the stiffness.
arma::mat tensorFormStiffness(double E, double nu, unsigned int mask, double kn, double ks, double s,
                              const arma::vec& normal)
{
    // A reference that needs no rotation matrix: the joint normal enters the tensor directly. The
    // normal appears only in products of two or four components, so its sign does not matter, but
    // it must have unit length. The rock's compliance is regular for nu below 0.5, which keeps the
    // sum invertible.
    const int n = OvpMechanicalUtils::componentCount(mask);
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    auto d = [](int i, int j) { return i == j ? 1.0 : 0.0; };
    // The first term acts along the normal, the symmetrised second one on sliding. For a normal
    // along y, C(1,1,1,1) is 1/kn - 1/ks + 4/(4 ks) = 1/kn, and C(0,1,0,1) is 1/(4 ks), each
    // divided by the spacing.
    auto C = [&](int i, int j, int k, int l) {
        const arma::vec& m = normal;
        return ((1 / kn - 1 / ks) * m(i) * m(j) * m(k) * m(l) +
                (d(i, k) * m(j) * m(l) + d(i, l) * m(j) * m(k) + d(j, k) * m(i) * m(l) + d(j, l) * m(i) * m(k)) /
                    (4 * ks)) /
               s;
    };
    arma::mat Cf(n, n), Cm(n, n);
    for (int I = 0; I < n; ++I)
        for (int J = 0; J < n; ++J) {
            // Engineering shears count the tensor component twice, hence a factor 2 for each shear
            // index and 4 when both are shears. For the normal along y this turns 1/(4 ks) into
            // the expected 1/ks.
            const double f = (I > 2 ? 2.0 : 1.0) * (J > 2 ? 2.0 : 1.0);
            Cf(I, J) = f * C(pairs[I][0], pairs[I][1], pairs[J][0], pairs[J][1]);
        }
    OvpMechanicalUtils::elasticCompliance(Cm, E, nu, mask, false);
    return arma::inv(Cm + Cf);
}

arma::mat continuumStiffness(const Point& p)
{
    // Asks the material for the stiffness at Gauss point 0. The result depends on what is stored
    // there, so for a set with a closure law the initial conditions have to be up to date. The
    // second matrix the call fills is not used by the tests.
    arma::mat D(p.n, p.n), Cf(p.n, p.n);
    continuumOf(p)->stiffness(p.e, p.mask, D, Cf, &p.nat, p.ps, 0);
    return D;
}

TEST(EquivalentContinuum, OneSetInTwoDimensions)
{
    const double dip30 = M_PI / 6;
    Point p;
    ASSERT_TRUE(p.load("equivalentContinuum", jointed(), "PlaneStrain", square(1))) << p.model.log();
    arma::mat D = continuumStiffness(p);
    // E_eq = 1 / (1 / E + 1 / (k s)) across the joints, the rock along them.
    EXPECT_NEAR(D(1, 1), 90909.09, 0.01);
    EXPECT_NEAR(D(3, 3), 45454.55, 0.01);
    EXPECT_NEAR(D(0, 0), 1e6, 1e-6);

    Point q;
    // Vertical joints swap the roles of xx and yy; the shear stiffness stays the same.
    ASSERT_TRUE(q.load("equivalentContinuum", jointed({{"Dip", number(M_PI / 2)}}), "PlaneStrain", square(1)))
        << q.model.log();
    D = continuumStiffness(q);
    EXPECT_NEAR(D(0, 0), 90909.09, 0.01);
    EXPECT_NEAR(D(1, 1), 1e6, 1e-4);
    EXPECT_NEAR(D(3, 3), 45454.55, 0.01);

    Point r;
    ASSERT_TRUE(r.load("equivalentContinuum", jointed({{"Dip", number(dip30)}}), "PlaneStrain", square(1)))
        << r.model.log();
    D = continuumStiffness(r);
    // Dip 30 degrees, worked out from the values in the joint axes. D(0,0) is cos^4 * 1e6 + sin^4
    // * 90909.09 + 4 sin^2 cos^2 * 45454.55 = 562500 + 5681.8 + 34090.9 = 602272.7. Magnitudes are
    // compared here because the sign of the coupling with shear follows the direction of the dip;
    // the tensor form below checks the signs.
    const struct {
        int i, j;
        double v;
    } entries[] = {{0, 0, 602272.7}, {0, 1, 170454.5}, {1, 1, 147727.3},
                   {0, 3, 295235.9}, {1, 3, 98411.98}, {3, 3, 215909.1}};
    for (const auto& x : entries)
        EXPECT_NEAR(std::abs(D(x.i, x.j)), x.v, 0.1) << x.i << "," << x.j;
    const arma::mat T = tensorFormStiffness(1e6, 0, r.mask, 1e5, 5e4, 1, {-std::sin(dip30), std::cos(dip30), 0});
    EXPECT_LT(relativeError(D, T), 1e-10) << D << T;
    // The tangent and the stress update use the same matrix.
    arma::mat Dt;
    r.material->tangentModulus(r.e, Dt, r.mp, &r.nat, r.mask, 0);
    EXPECT_LT(relativeError(Dt, D), 1e-14);
    ASSERT_TRUE(r.call(arma::vec{1e-4, -2e-4, 0, 3e-4}, Dt));
    EXPECT_LT(relativeError(r.stress(4), D * arma::vec{1e-4, -2e-4, 0, 3e-4}), 1e-12);
}

// Three-dimensional sets against closed forms: a horizontal one, an inclined one with a strike,
// and two identical ones.
TEST(EquivalentContinuum, SetsInThreeDimensions)
{
    Point p;
    ASSERT_TRUE(p.load("equivalentContinuum", jointed({{"nu", "0.25"}, {"Strike", "0.7"}}), "3D", cube(1)))
        << p.model.log();
    arma::mat C(6, 6);
    OvpMechanicalUtils::elasticCompliance(C, 1e6, 0.25, 63u, false);
    // Dip 0: a horizontal set whatever the strike softens zz, xz and yz.
    C(2, 2) += 1 / 1e5;
    C(4, 4) += 1 / 5e4;
    C(5, 5) += 1 / 5e4;
    EXPECT_LT(relativeError(continuumStiffness(p), arma::inv(C)), 1e-12);

    const double dip = 0.6, strike = 0.3;
    Point q;
    ASSERT_TRUE(q.load("equivalentContinuum",
                       jointed({{"nu", "0.25"}, {"Dip", number(dip)}, {"Strike", number(strike)}}), "3D", cube(1)))
        << q.model.log();
    // The unit normal for this dip and strike. Its squares add up to sin^2(dip) + cos^2(dip) = 1,
    // as tensorFormStiffness() requires.
    const arma::vec normal{-std::sin(dip) * std::cos(strike), std::sin(dip) * std::sin(strike), -std::cos(dip)};
    EXPECT_LT(relativeError(continuumStiffness(q), tensorFormStiffness(1e6, 0.25, 63u, 1e5, 5e4, 1, normal)), 1e-10);

    // Two equal sets are one at half the spacing.
    Point two, half;
    ASSERT_TRUE(two.load("equivalentContinuum",
                         jointed({{"Knf", "{1e5, 1e5}"}, {"Ksf", "{5e4, 5e4}"}, {"Sfr", "{1, 1}"},
                                  {"Dip", "{0.6, 0.6}"}, {"Strike", "{0.3, 0.3}"}}),
                         "3D", cube(1)))
        << two.model.log();
    // The compliances of the sets add up, each divided by its spacing. Two sets at spacing 1 give
    // 2 / 1e5 across the joints, the same as 1 / (1e5 * 0.5) for one set at half the spacing.
    ASSERT_TRUE(half.load("equivalentContinuum", jointed({{"Sfr", "0.5"}, {"Dip", "0.6"}, {"Strike", "0.3"}}), "3D",
                          cube(1)))
        << half.model.log();
    EXPECT_LT(relativeError(continuumStiffness(two), continuumStiffness(half)), 1e-12);
}

TEST(EquivalentContinuum, ClosureModels)
{
    // A Closure of 1.7 must behave like a normal stiffness a thousand times larger, 1e8 instead of
    // 1e5, with the shear stiffness unchanged. The inclined set mixes both stiffnesses into every
    // in-plane entry, so a change in either would be seen.
    Point stiff, thousand;
    ASSERT_TRUE(stiff.load("equivalentContinuum", jointed({{"Closure", "1.7"}, {"Dip", "0.4"}}), "PlaneStrain",
                           square(1)))
        << stiff.model.log();
    ASSERT_TRUE(thousand.load("equivalentContinuum", jointed({{"Knf", "1e8"}, {"Dip", "0.4"}}), "PlaneStrain",
                              square(1)))
        << thousand.model.log();
    EXPECT_LT(relativeError(continuumStiffness(stiff), continuumStiffness(thousand)), 1e-12);

    // Hyperbolic closure: no initial stress leaves the maximum closure at
    // the aperture and the stiffness at Knf's.
    const Constants hyperbolic = jointed({{"Closure", "2"}, {"bfr", "1e-3"}});
    Point h;
    ASSERT_TRUE(h.load("equivalentContinuum", hyperbolic, "PlaneStrain", square(1))) << h.model.log();
    ASSERT_TRUE(h.initialize());
    EXPECT_NEAR(h.material->gaussAttrAc(EC::MaximumClosure)->scalarValueAt(h.e, 0, nullptr), 1e-3, 1e-15);
    Point plain;
    ASSERT_TRUE(plain.load("equivalentContinuum", jointed(), "PlaneStrain", square(1))) << plain.model.log();
    EXPECT_LT(relativeError(continuumStiffness(h), continuumStiffness(plain)), 1e-12);

    // A compressive normal stress: Vm solves sigma_n = -Kn (Vm - b0) Vm / b0.
    const double sn = -50, b0 = 1e-3, kn = 1e5;
    h.set(h.mp->savedAc(P::oldStress), arma::vec{0, sn, 0, 0});
    ASSERT_TRUE(h.initialize());
    const double vm = h.material->gaussAttrAc(EC::MaximumClosure)->scalarValueAt(h.e, 0, nullptr);
    EXPECT_GT(vm, b0);
    EXPECT_NEAR(-kn * (vm - b0) * vm / b0, sn, 1e-9 * std::abs(sn));
    // A tension above Kn b0 / 4 has no real root: Vm = b0, no NaN.
    h.set(h.mp->savedAc(P::oldStress), arma::vec{0, 30, 0, 0});
    ASSERT_TRUE(h.initialize());
    EXPECT_EQ(h.material->gaussAttrAc(EC::MaximumClosure)->scalarValueAt(h.e, 0, nullptr), b0);
    EXPECT_TRUE(continuumStiffness(h).is_finite());
}

// The aperture change is rebuilt each time from the old change plus the step's normal stress
// increment over Knf. Here the normal stress goes from -10 to 20, so the change is 2e-4 + 30 / 1e5
// = 5e-4 and the aperture 1e-3 + 5e-4 = 1.5e-3. Adding to the current value instead would count
// the step again on the second pass.
TEST(EquivalentContinuum, ApertureFollowsTheStepsNormalStressOnce)
{
    Point p;
    ASSERT_TRUE(p.load("equivalentContinuum", jointed({{"bfr", "1e-3"}}), "PlaneStrain", square(1))) << p.model.log();
    ASSERT_TRUE(p.initialize());
    const double previous = 2e-4;
    ASSERT_TRUE(p.material->gaussAttrAc(EC::OldApertureChange)->setValue(p.e, 0, &previous));
    p.set(p.mp->savedAc(P::oldStress), arma::vec{0, -10, 0, 0});
    // The xx and xy entries are nonzero only to show that they have no effect: with a dip of 0 the
    // normal stress is yy alone.
    p.set(p.mp->savedAc(P::newStress), arma::vec{5, 20, 0, 7});
    // A repeated pass (a repeated step, a state load) adds nothing more.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(p.material->calcDerivedResults(p.e, p.mp, &p.nat, p.mask));
        EXPECT_NEAR(p.material->gaussAttrAc(EC::ApertureChange)->scalarValueAt(p.e, 0, nullptr),
                    previous + 30 / 1e5, 1e-15);
    }
    EXPECT_NEAR(continuumOf(p)->updatedFractureAperture(p.e, &p.nat, 0)(0), 1e-3 + previous + 3e-4, 1e-15);
    // Closed past zero the aperture reads 0.
    const double shut = -3e-3;
    // The sum 1e-3 - 3e-3 is negative, and a negative aperture must not be handed out.
    ASSERT_TRUE(p.material->gaussAttrAc(EC::ApertureChange)->setValue(p.e, 0, &shut));
    EXPECT_EQ(continuumOf(p)->updatedFractureAperture(p.e, &p.nat, 0)(0), 0.0);

    // Without bfr there is no aperture to follow.
    Point q;
    // The attribute exists only for materials with bfr. Code that visits all attributes has to
    // expect a null accessor, as state() does.
    ASSERT_TRUE(q.load("equivalentContinuum", jointed(), "PlaneStrain", square(1))) << q.model.log();
    EXPECT_EQ(q.material->gaussAttrAc(EC::ApertureChange), nullptr);
    EXPECT_TRUE(q.material->calcDerivedResults(q.e, q.mp, &q.nat, q.mask));
    EXPECT_TRUE(continuumOf(q)->updatedFractureAperture(q.e, &q.nat, 0).is_empty());
}

// The vectors must agree in length, one entry per set: two spacings against single stiffnesses are
// refused, as are two values of bfr for one set. Strike is required in three dimensions and bfr
// with Closure 2.
TEST(EquivalentContinuum, LoadChecksNameTheMistake)
{
    const struct {
        Constants constants;
        const char* physics;
        const char* message;
    } cases[] = {
        {jointed({{"Knf", "0"}}), "PlaneStrain", "Fracture set data are inconsistent: Knf."},
        {jointed({{"Ksf", "-5"}}), "PlaneStrain", "Fracture set data are inconsistent: Ksf."},
        {jointed({{"Sfr", "{1, 2}"}}), "PlaneStrain", "Fracture set data are inconsistent: Sfr."},
        {jointed({{"Knf", "{1e5, 1e5}"}, {"Ksf", "{5e4, 5e4}"}, {"Sfr", "{1, 1}"}, {"Dip", "{0, 1}"}}), "3D",
         "Fracture set data are inconsistent: Strike."},
        {jointed({{"Closure", "2"}}), "PlaneStrain", "Fracture set data are inconsistent: bfr."},
        {jointed({{"bfr", "{1e-3, 1e-3}"}}), "PlaneStrain", "Fracture set data are inconsistent: bfr."},
        {jointed({{"Dip", "0/0"}}), "PlaneStrain", "equivalentContinuum: Error invalid value nan of property 'Dip'."},
        {jointed({{"E", "0"}}), "PlaneStrain", "Error Young modulus property data. Missing or zero value"},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("equivalentContinuum", c.constants, c.physics,
                            QByteArray(c.physics) == "3D" ? cube(1) : square(1)));
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
}

// ---- cracking-crushing plastic damage -----------------------------------------

using PD = OvpMaterialCrackingCrushingPlasticDamage;
using EP = OvpMaterialElastoplastic;

// E = 3e7, Ft0 = 3000, Gf = 0.1, Fc0 = 1e4, Fcm = 3e4, Rcm = 0.0022, Gc = 20,
// Lch = 0.1: kt = 3000, gh = 45.3333 kPa, Gc / gh = 0.44118 m. The shear
// surface and the cap stay far away unless a case brings them in.
Constants plasticDamage(Constants extra = {})
{
    // Lch is fixed at 0.1, so the softening does not depend on the cell's size unless a case sets
    // Lch to 0. The tensile decay rate kt is Ft0 * Lch / Gf = 3000 * 0.1 / 0.1 = 3000. With nu = 0
    // an xx strain gives uniaxial stress, as uniaxialPath() needs.
    return with({{"E", "3e7"},       {"nu", "0"},     {"Fcm", "3e4"},   {"Rcm", "0.0022"},        {"Ft0", "3000"},
                 {"Fbt", "3480"},    {"Ftc", "12000"}, {"Fc0", "1e4"},  {"Fbc", "34800"},         {"Rho", "0.6"},
                 {"Gf", "0.1"},      {"Gc", "20"},    {"Lch", "0.1"},   {"Coh", "1e8"},           {"Phi", "0.5"},
                 {"Psi", "0.3"},     {"Alpha", "1"},  {"Beta", "0.9"},  {"Gamma", "0.2"},         {"A", "10"},
                 {"InitialCenter", "-1e9"}, {"Ratio", "2"}},
                extra);
}

// Tight return tolerances: the tangents are compared with differences of
// converged stresses.
const Constants kTight = {{"FTol", "1e-9"}, {"STol", "1e-14"}, {"HTol", "1e-9"}};

const PD* plasticDamageOf(const Point& p) { return dynamic_cast<const PD*>(p.material); }

arma::vec attrVector(const Point& p, int i, int n)
{
    return arma::vec(p.material->gaussAttrAc(i)->valueAt(p.e, 0, nullptr), arma::uword(n));
}

// The step accepted: stress, strain, state and every history become the old ones.
void acceptStep(Point& p)
{
    // The plastic model works from increments: the next call measures its strain increment from
    // the old strain and adds to the old stress. Stress, strain, state, plastic strain, hardening
    // and damage histories therefore have to move together; leaving one behind would start the
    // next step from a state that never existed.
    p.set(p.mp->savedAc(P::oldStress), p.stress(p.n));
    p.set(p.mp->savedAc(P::oldStrain), arma::vec(p.mp->savedAc(P::newStrain)->valueAt(p.e, 0, nullptr), p.n));
    ASSERT_TRUE(p.mp->savedAc(P::oldState)->setScalarValue(
        p.e, 0, p.mp->savedAc(P::newState)->scalarValueAt(p.e, 0, nullptr)));
    p.set(p.material->gaussAttrAc(EP::OldPlasticStrain), attrVector(p, EP::PlasticStrain, p.n));
    p.commit({{EP::Hardening, EP::OldHardening},
              {PD::Damage, PD::OldDamage},
              {PD::TensileVariable, PD::OldTensileVariable},
              {PD::CompressiveVariable, PD::OldCompressiveVariable}});
}

// xx strain from 0 to end in steps, each accepted (nu = 0: uniaxial stress).
std::vector<std::pair<double, double>> uniaxialPath(Point& p, double end, int steps)
{
    // Applies the strain in equal steps and accepts each, so plasticity and damage build up along
    // the path as in a real analysis. The curve keeps every point for the comparison with the
    // closed forms.
    std::vector<std::pair<double, double>> curve;
    arma::mat D;
    arma::vec strain(p.n, arma::fill::zeros);
    for (int i = 1; i <= steps; ++i) {
        strain(0) = end * i / steps;
        EXPECT_TRUE(p.call(strain, D)) << p.model.log();
        curve.push_back({strain(0), p.stress(p.n)(0)});
        acceptStep(p);
    }
    return curve;
}

double areaBeyond(const std::vector<std::pair<double, double>>& curve, double from)
{
    // Same idea as in uniaxialArea(), on a recorded curve. The factor 1 - 1e-12 admits the step
    // that is meant to land on from but came out one rounding lower, such as 1.5e-3 * 200 / 3000
    // against 1e-4; without it a whole trapezoid could drop out.
    double area = 0.0;
    for (size_t k = 1; k < curve.size(); ++k)
        if (std::abs(curve[k - 1].first) >= std::abs(from) * (1 - 1e-12))
            area += 0.5 * (curve[k].second + curve[k - 1].second) * (curve[k].first - curve[k - 1].first);
    return area;
}

TEST(CrackingCrushingPlasticDamage, TensionSoftensExponentiallyAndDissipatesGfOverLch)
{
    Point p;
    ASSERT_TRUE(p.load("crackingCrushingPlasticDamage", plasticDamage(), "3D", cube(0.1))) << p.model.log();
    ASSERT_TRUE(p.initialize());
    // The initial tensile threshold is Ft0 / E = 3000 / 3e7.
    EXPECT_EQ(p.attr(PD::OldTensileVariable), 1e-4);
    const double et0 = 1e-4, kt = 3000, end = 1.5e-3;
    const auto curve = uniaxialPath(p, end, 3000);
    for (const auto& c : curve) {
        const double expected = c.first <= et0 ? 3e7 * c.first : 3000 * std::exp(-kt * (c.first - et0));
        ASSERT_NEAR(c.second, expected, 1e-7 * 3000) << c.first;
    }
    // The path stops before the tail has died out, so the expected area is the truncated integral:
    // 3000 / 3000 * (1 - exp(-3000 * 1.4e-3)) = 1 - exp(-4.2) = 0.985 kPa, against 1 kPa for the
    // whole tail.
    const double closed = 3000 / kt * (1 - std::exp(-kt * (end - et0)));
    EXPECT_NEAR(areaBeyond(curve, et0), closed, 1e-4 * closed);
    // The hardening variable still has its initial value: pure tension never reached the cap.
    EXPECT_EQ(p.attr(EP::Hardening), -1e9);

    // Far down the tail 1 - d would round to 0: d stays at 0.9999 and the
    // next call still divides by 1 - d.
    arma::mat D;
    arma::vec strain(6, arma::fill::zeros);
    for (double eps : {et0 + 0.02, et0 + 0.0205}) {
        strain(0) = eps;
        ASSERT_TRUE(p.call(strain, D));
        EXPECT_EQ(p.attr(PD::Damage), PD::kMaxDamage);
        EXPECT_NEAR(p.stress(6)(0), (1 - PD::kMaxDamage) * 3e7 * eps, 1e-9 * 3e7 * eps);
        ASSERT_TRUE(D.is_finite());
        acceptStep(p);
    }
}

TEST(CrackingCrushingPlasticDamage, CompressionHardensToFcmAtRcmThenDissipatesGcOverLch)
{
    Point p;
    ASSERT_TRUE(p.load("crackingCrushingPlasticDamage", plasticDamage(), "3D", cube(0.1))) << p.model.log();
    ASSERT_TRUE(p.initialize());
    const double ec0 = 1e4 / 3e7, ecm = 0.0022, Fcm = 3e4, gh = 45.0 + 1.0 / 3.0, Lch = 0.1, end = 0.012;
    // The decay beyond the peak is chosen so that its full area is Gc / Lch - gh = 200 - 45.33 =
    // 154.67 kPa. With Fcm * Lch = 3000 and Gc - gh * Lch = 15.467 the ratio is 193.97, and rc is
    // about 29549. The expression needs gh * Lch below Gc, the same limit that refuses oversized
    // elements.
    const double rc = M_PI / 4 * std::pow(Fcm * Lch / (20 - gh * Lch), 2);
    const auto curve = uniaxialPath(p, -end, 12000);
    double peak = 0.0, peakStrain = 0.0;
    for (const auto& c : curve)
        if (-c.second > peak) {
            peak = -c.second;
            peakStrain = -c.first;
        }
    EXPECT_NEAR(peak, Fcm, 1e-6 * Fcm);
    // The strain advances by 1e-6 per step, so the peak may be found up to two steps away from
    // Rcm.
    EXPECT_NEAR(peakStrain, ecm, 2e-6);
    // gh under the hardening branch, Fcm exp(-rc x^2) beyond the peak.
    const double closed = gh + Fcm * std::sqrt(M_PI / rc) / 2 * std::erf(std::sqrt(rc) * (end - ecm));
    EXPECT_NEAR(areaBeyond(curve, -ec0), closed, 1e-4 * closed);

    // Unloading keeps d and the secant stiffness.
    const double d = p.attr(PD::Damage);
    ASSERT_GT(d, 0.5);
    arma::mat D;
    // The last accepted strain is -0.012, so -0.011 lies inside both histories: no new damage, and
    // the tangent is the secant stiffness.
    ASSERT_TRUE(p.call(arma::vec{-0.011, 0, 0, 0, 0, 0}, D));
    EXPECT_EQ(p.attr(PD::Damage), d);
    arma::mat De(6, 6);
    OvpMechanicalUtils::elasticStiffness(De, 3e7, 0, 63, false);
    EXPECT_LT(relativeError(D, (1 - d) * De), 1e-12);
}

// A point whose initial conditions were never set (its thresholds still 0)
// starts from the initial thresholds: the same answer as an initialised
// point, where it used to answer true with a NaN stress and tangent.
TEST(CrackingCrushingPlasticDamage, ACallBeforeTheInitialConditionsStartsFromTheInitialThresholds)
{
    const struct {
        const char* name;
        Constants constants;
        int damage;
    } models[] = {{"crackingCrushingDamage", crushing({{"nu", "0.2"}}), CC::Damage},
                  {"crackingCrushingPlasticDamage", plasticDamage({{"nu", "0.2"}}), PD::Damage}};
    // The first strain passes the tensile threshold of 1e-4 and damages the point. The second is a
    // hundred times smaller and has to stay elastic; a threshold left at 0 would treat even that
    // one as loading.
    const arma::vec strains[] = {{2e-4, -0.3e-4, 0.5e-4, 1.2e-4, 0.4e-4, -0.6e-4}, {1e-6, -0.2e-6, 0.3e-6, 0.1e-6, 0, 0}};
    for (const auto& m : models)
        for (const arma::vec& strain : strains) {
            Point fresh, initialised;
            ASSERT_TRUE(fresh.load(m.name, m.constants, "3D", cube(0.1))) << fresh.model.log();
            ASSERT_TRUE(initialised.load(m.name, m.constants, "3D", cube(0.1))) << initialised.model.log();
            ASSERT_TRUE(initialised.initialize());
            arma::mat D, expected;
            ASSERT_TRUE(fresh.call(strain, D)) << m.name;
            ASSERT_TRUE(initialised.call(strain, expected)) << m.name;
            ASSERT_TRUE(D.is_finite()) << m.name << D;
            EXPECT_LT(relativeError(D, expected), 1e-12) << m.name << strain.t();
            EXPECT_NEAR(fresh.attr(m.damage), initialised.attr(m.damage), 1e-12) << m.name;
        }
}

// Three states, each of which brings in another part of the model: damage alone, damage with the
// shear surface, and the cap. The multipliers of the two surfaces tell afterwards whether the
// intended part was active, so that a change in the constants cannot quietly turn a case into an
// easier one.
TEST(CrackingCrushingPlasticDamage, TangentsMatchFiniteDifferences)
{
    const struct {
        const char* what;
        Constants extra;
        arma::vec strain;
    } cases[] = {
        // I1 = J3 = 0: the Lode-angle gradient of the criterion stays finite.
        {"pure shear damage", {}, {0, 0, 0, 2.5e-4, 0, 0}},
        {"shear surface and tension damage",
         {{"Coh", "3000"}, {"Psi", "0.2"}},
         {2.25e-4, 0.45e-4, -0.3e-4, 0.75e-4, 0.15e-4, -0.45e-4}},
        {"cap",
         {{"Coh", "3000"}, {"InitialCenter", "-1e4"}, {"MaxVolStrain", "0.05"}, {"VolStrainRate", "1e-4"}},
         {-6e-4, -5e-4, -5.5e-4, 1e-4, 0, 0.5e-4}},
    };
    for (const auto& c : cases) {
        Point p;
        Constants constants = with(plasticDamage({{"nu", "0.2"}}), c.extra);
        constants = with(constants, kTight);
        ASSERT_TRUE(p.load("crackingCrushingPlasticDamage", constants, "3D", cube(0.1))) << p.model.log();
        ASSERT_TRUE(p.initialize());
        arma::mat D;
        ASSERT_TRUE(p.call(c.strain, D)) << c.what << p.model.log();
        ASSERT_TRUE(D.is_finite()) << c.what << D;
        // Copied before the differences are taken, as these overwrite the attribute. Entry 0
        // belongs to the shear surface and entry 1 to the cap.
        const arma::vec lambda = attrVector(p, PD::SurfaceMultipliers, 2);
        const std::string what = c.what;
        if (what == "cap") {
            EXPECT_GT(lambda(1), 0.0);
        } else {
            EXPECT_GT(p.attr(PD::Damage), 0.0) << what;
            EXPECT_EQ(lambda(0) > 0.0, what != "pure shear damage") << lambda.t();
        }
        // A wider step than for the pure damage models. The stress comes from an iterative return
        // and carries its tolerance as noise, which the division by 2h magnifies; kTight and the
        // step of 1e-8 together keep that noise below the limit of 1e-5.
        const arma::mat Dfd = p.finiteDifferences(c.strain, 1e-8);
        EXPECT_LT(relativeError(D, Dfd), 1e-5) << c.what << D << Dfd;
    }
}

// Newton passes whose stress leaves a ball of radius bound fail (a
// non-finite step length; the surface operations are final), so that a
// large increment is split into substeps; refused counts them.
class SubsteppedPlasticDamage : public PD
{
public:
    using PD::PD;
    // Static, because the library creates the material through the factory and the test has no
    // other way to set it. It is shared by all instances, so a test that lowers it has to put it
    // back before it ends.
    static double bound;
    static int refused;
    using PD::lineSearch;
    double lineSearch(const OvElement* e, const OvpMechanicPoint* mp, const arma::vec* coords, const arma::mat& Ce,
                      const arma::vec& increment, const arma::vec& dinc, const arma::vec& sigma,
                      const arma::vec& sigmaS, const arma::vec& dsigma, double kappa, double kappaS, double dkappa,
                      const arma::vec& dlam, const arma::vec& ddlam, double c, double mu, unsigned int mask,
                      bool ps) const override
    {
        if (arma::norm(sigma) > bound) {
            ++refused;
            return arma::datum::nan;
        }
        return PD::lineSearch(e, mp, coords, Ce, increment, dinc, sigma, sigmaS, dsigma, kappa, kappaS, dkappa, dlam,
                              ddlam, c, mu, mask, ps);
    }
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int index, const QString& name,
                                                 const OvLogCategory& logger)
    {
        return new SubsteppedPlasticDamage(index, name, logger);
    }
};
double SubsteppedPlasticDamage::bound = 1e300;
int SubsteppedPlasticDamage::refused = 0;

// The tangent chained through substeps (an elastic start, plastic substeps
// with the cap hardening) against differences of the same substepped calls.
TEST(CrackingCrushingPlasticDamage, SubsteppedTangentMatchesFiniteDifferences)
{
    ASSERT_GE(registerTestMaterial("testSubsteppedPlasticDamage", &SubsteppedPlasticDamage::instance), 0);
    const Constants constants =
        with(plasticDamage({{"nu", "0.2"}, {"Coh", "3000"}, {"InitialCenter", "-1e4"}, {"MaxVolStrain", "0.05"},
                            {"VolStrainRate", "1e-4"}, {"substepping", "1"}}),
             kTight);
    const arma::vec strain{-6e-4, -5e-4, -5.5e-4, 1e-4, 0, 0.5e-4};
    // First the whole increment in one go, with the bound out of reach. It supplies the returned
    // stress from which the bound is computed and shows that without a bound nothing is refused.
    Point whole;
    ASSERT_TRUE(whole.load("testSubsteppedPlasticDamage", constants, "3D", cube(0.1))) << whole.model.log();
    ASSERT_TRUE(whole.initialize());
    arma::mat D;
    ASSERT_TRUE(whole.call(strain, D));
    ASSERT_EQ(SubsteppedPlasticDamage::refused, 0);
    const arma::vec returned = whole.stress(6);
    // Between the returned stress and the trial of the whole increment.
    arma::mat De(6, 6);
    OvpMechanicalUtils::elasticStiffness(De, 3e7, 0.2, 63, false);
    // Halfway between the norm of the returned stress and that of the elastic trial. The trial of
    // the full increment lies outside the ball and is refused, which starts the substepping, while
    // a stress near the final answer is inside and can converge.
    SubsteppedPlasticDamage::bound = 0.5 * (arma::norm(returned) + arma::norm(De * strain));

    Point p;
    ASSERT_TRUE(p.load("testSubsteppedPlasticDamage", constants, "3D", cube(0.1))) << p.model.log();
    ASSERT_TRUE(p.initialize());
    ASSERT_TRUE(p.call(strain, D)) << p.model.log();
    EXPECT_GT(SubsteppedPlasticDamage::refused, 0);
    // Splitting the increment changes the order of cap hardening and return, so the two stresses
    // agree closely but not exactly.
    EXPECT_LT(arma::abs(p.stress(6) - returned).max(), 2e-2 * arma::abs(returned).max());
    const arma::mat Dfd = p.finiteDifferences(strain, 1e-8);
    // Reset only after the differences, which have to be substepped like the call that produced D,
    // and before the final check.
    SubsteppedPlasticDamage::bound = 1e300;
    EXPECT_LT(relativeError(D, Dfd), 1e-5) << D << Dfd;
}

// Along a hydrostatic compaction (no damage: both equivalent strains stay
// below their histories) the plastic volumetric strain follows the
// compaction law at the computed cap centre, under every line search.
TEST(CrackingCrushingPlasticDamage, HydrostaticCompactionFollowsTheCompactionLaw)
{
    const Constants cap = {{"E", "2e5"},   {"nu", "0.25"},  {"Coh", "100"},  {"Phi", "0.3"},  {"Psi", "0.3"},
                           {"A", "10"},    {"Rcm", "0.3"},  {"Gc", "1e4"},   {"InitialCenter", "-1000"},
                           {"MaxVolStrain", "0.05"},       {"VolStrainRate", "1e-4"}};
    for (const char* lineSearch : {"0", "1", "2", "3"}) {
        Point p;
        ASSERT_TRUE(p.load("crackingCrushingPlasticDamage", with(plasticDamage(cap), {{"lineSearch", lineSearch}}),
                           "3D", cube(0.1)))
            << p.model.log();
        ASSERT_TRUE(p.initialize());
        EXPECT_EQ(p.attr(EP::OldHardening), -1000);
        // These repeat the constants of the case: MaxVolStrain, VolStrainRate, Ratio and
        // InitialCenter. A change to cap above has to be made here too.
        const double W = 0.05, Dc = 1e-4, Rc = 2.0, kappa0 = -1000.0;
        // The slope and the intercept of the shear surface from Phi = 0.3 and Coh = 100: M =
        // 0.3785 and k = 122.37. X then gives the end of the cap for a centre y, for example
        // X(-1000) = -1000 - 2 * (122.37 + 126.18) = -1497.1. As the centre moves down, X falls
        // faster, and the law turns that into a negative, compactive volumetric strain.
        const double M = 6 * std::sin(0.3) / ((3 - std::sin(0.3)) * std::sqrt(3.0));
        const double k = 6 * 100 * std::cos(0.3) / ((3 - std::sin(0.3)) * std::sqrt(3.0));
        auto X = [&](double y) { return y - Rc * (k - M * y / 3); };
        arma::mat D;
        bool yielded = false;
        for (int i = 1; i <= 400; ++i) {
            ASSERT_TRUE(p.call(-0.01 * i / 400.0 * arma::vec{1, 1, 1, 0, 0, 0}, D)) << i << p.model.log();
            // A state of 1 marks a plastic step. The test insists on at least one, since an
            // elastic run would leave both sides of the law at zero.
            yielded = yielded || p.mp->savedAc(P::newState)->scalarValueAt(p.e, 0, nullptr) == 1.0;
            acceptStep(p);
        }
        ASSERT_TRUE(yielded);
        EXPECT_EQ(p.attr(PD::Damage), 0.0);
        const double kappa = p.attr(EP::Hardening);
        const double trEp = arma::accu(attrVector(p, EP::PlasticStrain, 6).head(3));
        const double closed = W * (std::exp(Dc * (X(kappa) - X(kappa0))) - 1);
        EXPECT_LT(kappa, kappa0);
        EXPECT_LT(std::abs(trEp - closed), 2e-3 * std::abs(closed)) << lineSearch << " " << trEp << " " << closed;
    }
}

// The residual stress enters the trial of the first substep and the return
// measures from that trial: the same as an old stress holding it.
TEST(CrackingCrushingPlasticDamage, ResidualStressEntersTheReturnOnce)
{
    const Constants constants = with(plasticDamage({{"nu", "0.2"}, {"Coh", "1000"}}), kTight);
    const arma::vec residual{800, -300, 200, 150, 0, -100};
    const arma::vec strain{1e-4, 0.3e-4, -0.2e-4, 0.5e-4, 0.1e-4, -0.3e-4};
    Point a, b;
    ASSERT_TRUE(a.load("crackingCrushingPlasticDamage", constants, "3D", cube(0.1))) << a.model.log();
    ASSERT_TRUE(b.load("crackingCrushingPlasticDamage", constants, "3D", cube(0.1))) << b.model.log();
    ASSERT_TRUE(a.initialize());
    ASSERT_TRUE(b.initialize());
    ASSERT_NE(a.mp->savedAc(P::residualStress), nullptr);
    // Point a carries the stress as residual stress and point b as old stress, with b's residual
    // set to zero. Counting the residual twice, or leaving it out of the trial from which the
    // return is measured, would make their stresses and plastic strains differ.
    a.set(a.mp->savedAc(P::residualStress), residual);
    b.set(b.mp->savedAc(P::oldStress), residual);
    b.set(b.mp->savedAc(P::residualStress), arma::vec(6, arma::fill::zeros));
    arma::mat Da, Db;
    ASSERT_TRUE(a.call(strain, Da));
    ASSERT_TRUE(b.call(strain, Db));
    // The comparison says something only if the return ran, so the step has to be plastic here and
    // the plastic strain clearly nonzero at the end.
    ASSERT_EQ(a.mp->savedAc(P::newState)->scalarValueAt(a.e, 0, nullptr), 1.0);
    EXPECT_LT(arma::abs(a.stress(6) - b.stress(6)).max(), 1e-9 * arma::abs(b.stress(6)).max());
    EXPECT_LT(arma::abs(attrVector(a, EP::PlasticStrain, 6) - attrVector(b, EP::PlasticStrain, 6)).max(), 1e-15);
    EXPECT_GT(arma::abs(attrVector(a, EP::PlasticStrain, 6)).max(), 1e-7);
}

TEST(CrackingCrushingPlasticDamage, PlaneStressHoldsSigmaZzAtZero)
{
    Point p;
    ASSERT_TRUE(p.load("crackingCrushingPlasticDamage",
                       with(plasticDamage({{"nu", "0.2"}, {"Coh", "1000"}}), kTight), "PlaneStress", square(0.1)))
        << p.model.log();
    ASSERT_TRUE(p.initialize());
    arma::mat D;
    const arma::vec strain{2e-4, -0.4e-4, 0, 0.5e-4};
    ASSERT_TRUE(p.call(strain, D)) << p.model.log();
    ASSERT_GT(attrVector(p, PD::SurfaceMultipliers, 2)(0), 0.0);
    EXPECT_LT(std::abs(p.stress(4)(2)), 1e-6);
    EXPECT_EQ(D(2, 2), 1.0);
    // The unit diagonal is counted once in the row and once in the column, so a sum of exactly 2
    // means that every coupling of zz with the other components is zero.
    EXPECT_EQ(arma::accu(arma::abs(D.row(2))) + arma::accu(arma::abs(D.col(2))), 2.0);
    // The in-plane tangent against differences over the in-plane strains.
    const arma::uvec in{0, 1, 3};
    // The zz strain is perturbed as well, but only the rows and columns of xx, yy and xy are
    // compared, the zz entries being placeholders.
    const arma::mat Dfd = p.finiteDifferences(strain, 1e-9);
    EXPECT_LT(relativeError(D.submat(in, in), Dfd.submat(in, in)), 1e-5) << D << Dfd;
}

// Works as in the model without plasticity, except that plasticDamage() already sets Lch; an Lch
// of 0 means that the cell's own size, 0.1 here, is used.
TEST(CrackingCrushingPlasticDamage, CharacteristicLengthFromLchAndLchmin)
{
    const struct {
        Constants extra;
        double expected;
    } cases[] = {{{{"Lch", "0"}}, 0.1}, {{{"Lch", "0.05"}}, 0.05}, {{{"Lch", "0"}, {"Lchmin", "0.15"}}, 0.15},
                 {{{"Lch", "0.05"}, {"Lchmin", "0.08"}}, 0.08}};
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load("crackingCrushingPlasticDamage", plasticDamage(c.extra), "PlaneStrain", square(0.1)))
            << p.model.log();
        EXPECT_NEAR(plasticDamageOf(p)->characteristicLength(p.e, nullptr, 0, p.material->nodeAc(), true), c.expected,
                    1e-12);
    }
}

// Gc / gh = 0.44 m: a larger element is refused once, at its initial
// conditions, rather than reported as a success at every call.
TEST(CrackingCrushingPlasticDamage, ElementTooLargeForGcFailsItsInitialConditions)
{
    // The limit is 20 / 45.333 = 0.44118 m. The load accepts an Lch of 0.5 and the initial
    // conditions refuse it, after which the damage law and the call fail too. An Lch of 0.44 sits
    // just under the limit and passes.
    Point p;
    ASSERT_TRUE(p.load("crackingCrushingPlasticDamage", plasticDamage({{"Lch", "0.5"}}), "3D", cube(0.1)))
        << p.model.log();
    EXPECT_FALSE(p.initialize());
    EXPECT_TRUE(p.model.logged("MaterialCrackingCrushingPlasticDamage: Invalid Finite Element Size"));
    double d = 0.5, dT = 0, dC = 0;
    EXPECT_FALSE(plasticDamageOf(p)->damageLaw(p.e, &p.nat, p.mp, 1e-4, 1e4 / 3e7, d, dT, dC));
    EXPECT_EQ(d, 0.5);
    arma::mat D;
    EXPECT_FALSE(p.call(arma::vec{-1e-3, 0, 0, 0, 0, 0}, D));
    Point q;
    ASSERT_TRUE(q.load("crackingCrushingPlasticDamage", plasticDamage({{"Lch", "0.44"}}), "3D", cube(0.1)));
    EXPECT_TRUE(q.initialize());
}

TEST(CrackingCrushingPlasticDamage, DescriptionAndLoadChecks)
{
    Point p;
    ASSERT_TRUE(p.load("crackingCrushingPlasticDamage", plasticDamage(), "3D", cube(0.1))) << p.model.log();
    const QMap<QString, QVariant>* d = p.material->materialMetaDataMap();
    // Pins the material's description. Adding a property or reordering the Gauss attributes
    // changes these counts and indices, so the numbers here have to move along with such a change.
    EXPECT_EQ(d->value("properties").value<OvpFemPhysicsCommon::ValueList>().size(), 33);
    EXPECT_EQ(d->value("gaussAttributes").value<OvpFemPhysicsCommon::ValueList>().size(), 12);
    EXPECT_EQ(d->value("savedGaussAttributes").value<OvpFemPhysicsCommon::IntList>(),
              (OvpFemPhysicsCommon::IntList{1, 3, 7, 9, 11}));
    // Neither constant is given in plasticDamage(), so these are the defaults.
    EXPECT_EQ(plasticDamageOf(p)->maxVolumetricStrain(p.e, nullptr, 0), 1e10);
    EXPECT_EQ(plasticDamageOf(p)->volumetricStrainRate(p.e, nullptr, 0), 0.001);

    const struct {
        Constants extra;
        const char* message;
    } cases[] = {
        {{{"Gf", "0"}}, "crackingCrushingPlasticDamage: Error invalid value 0 of property 'Gf'."},
        {{{"Rcm", "-1"}}, "crackingCrushingPlasticDamage: Error invalid value -1 of property 'Rcm'."},
        {{{"Rho", "0.5"}}, "crackingCrushingPlasticDamage: Error invalid value 0.5 of property 'Rho'."},
        {{{"Ratio", "0"}}, "crackingCrushingPlasticDamage: Error invalid value 0 of property 'Ratio'."},
        {{{"Lch", "1/0"}}, "crackingCrushingPlasticDamage: Error invalid value inf of property 'Lch'."},
        {{{"InitialCenter", "0/0"}}, "crackingCrushingPlasticDamage: Error invalid value nan of property 'InitialCenter'."},
    };
    for (const auto& c : cases) {
        Point q;
        EXPECT_FALSE(q.load("crackingCrushingPlasticDamage", plasticDamage(c.extra), "3D", cube(0.1)));
        EXPECT_TRUE(q.model.logged(c.message)) << c.message << "\n" << q.model.log();
    }
}

// The material is const: eight threads on the eight points of a hex8, each
// with its own copy of the material point, give what one thread gives.
TEST(CrackingCrushingPlasticDamage, EightThreadsOnDistinctPointsEqualOne)
{
    Point p;
    ASSERT_TRUE(p.load("crackingCrushingPlasticDamage", plasticDamage({{"nu", "0.2"}, {"Coh", "3000"}}), "3D",
                       cube(0.1)))
        << p.model.log();
    OvGaussAccessor* stress = p.mp->savedAc(P::newStress);
    const int points = stress->numPoints(p.e);
    ASSERT_EQ(points, 8);
    for (int i = 0; i < points; ++i) {
        // The material point holds the index of the Gauss point being worked on. Each point gets
        // its own copy, because threads that changed ip on a shared one would write into each
        // other's results.
        OvpMechanicPoint mp = *p.mp;
        mp.ip = i;
        ASSERT_TRUE(p.material->setInitialConditions(p.e, &mp, &p.nat, 63));
        // Every point gets a different strain, scaled from 1.0 to 1.7. A result written to the
        // wrong point, or scratch data shared between threads, then shows up as a difference
        // instead of going unnoticed among equal numbers.
        const arma::vec strain = arma::vec{2.25e-4, 0.45e-4, -0.3e-4, 0.75e-4, 0.15e-4, -0.45e-4} * (1 + 0.1 * i);
        ASSERT_TRUE(p.mp->savedAc(P::newStrain)->setValue(p.e, i, strain.memptr()));
    }
    auto run = [&](int i, arma::mat& D) {
        OvpMechanicPoint mp = *p.mp;
        mp.ip = i;
        D.zeros(6, 6);
        return p.material->mechanicalConstitutiveModel(p.e, D, &mp, &p.nat, arma::vec{0, 0}, 63, false);
    };
    // Thirteen rows per point: six stresses in rows 0 to 5, six plastic strains in 6 to 11 and the
    // damage in 12. The checks further down address the rows by these numbers.
    auto results = [&] {
        arma::mat out(13, points);
        for (int i = 0; i < points; ++i)
            out.col(i) = arma::join_cols(
                arma::vec(stress->valueAt(p.e, i, nullptr), 6),
                arma::vec(p.material->gaussAttrAc(EP::PlasticStrain)->valueAt(p.e, i, nullptr), 6),
                arma::vec{p.material->gaussAttrAc(PD::Damage)->scalarValueAt(p.e, i, nullptr)});
        return out;
    };
    // Sized before the threads start, so that no vector is reallocated while a thread holds a
    // reference to its own entry.
    std::vector<arma::mat> one(points), eight(points);
    for (int i = 0; i < points; ++i)
        ASSERT_TRUE(run(i, one[i])) << i << "\n" << p.model.log();
    const arma::mat sequential = results();
    EXPECT_GT(arma::abs(sequential.rows(6, 11)).max(), 0.0);
    EXPECT_GT(sequential.row(12).min(), 0.0);
    std::vector<std::thread> threads;
    // int rather than bool: std::vector<bool> packs its entries into shared words, and threads
    // writing neighbouring flags would race.
    std::vector<int> ok(points, 0);
    // The loop variable is captured by value, since it changes while the threads are already
    // running; everything else is captured by reference and outlives them because they are joined
    // before the results are read.
    for (int i = 0; i < points; ++i)
        threads.emplace_back([&, i] { ok[i] = run(i, eight[i]); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::count(ok.begin(), ok.end(), 1), points);
    // Exact equality is intended. Nothing was accepted between the two runs, so both start from
    // the same old state and every point goes through the same operations.
    EXPECT_EQ(arma::abs(results() - sequential).max(), 0.0);
    for (int i = 0; i < points; ++i)
        EXPECT_EQ(arma::abs(eight[i] - one[i]).max(), 0.0) << i;
}

// ---- restart ----------------------------------------------------------------

// The right side of a unit square moved by step * increment (rollers at
// the left and the bottom).
const QByteArray kPull = "BoundaryCondition{ id = 'pull', type = 'node displacements', mesh = 'm', properties = {"
                         "{ id = 'ux', unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 }},"
                         " nodeValues = {{1, 0, 0}, {2, 0}, {3, 0, 0}, {4, 0}} }\n";

// Steps first .. last, out to three increments and back to one: "save"
// writes a state after step 3, the peak, to file, "restore" reads it
// before step 4. The restored run stays below the peak, where a run that
// lost the history would have softened less.
QByteArray pullScript(int first, int last, double increment, const char* mode, const QString& file,
                      double tolerance = 1e-12)
{
    return "local s = fem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
           " iterationsStrategy = 'load control', newtonRaphsonMode = 'full', loadPredictorIncrement = 1,"
           " loadMaxIncrement = 1, tolerance = " + number(tolerance) + " })\n"
           "local bc = modelData:boundaryCondition('pull')\n"
           "local ux = bc:propertyAccessor('ux')\n"
           "local function dump(mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() + "', saveAndRestore = mode == 'file' or nil }\n"
           "  d:addGroupItem(modelData:mesh('m'))\n"
           "  d:addGroupItem(s)\n"
           "  return d\n"
           "end\n"
           "if '" + QByteArray(mode) + "' == 'restore' then\n"
           "  local d = dump('restore')\n"
           "  if not (d:init() and d:load()) then error('no state restored') end\n"
           "end\n"
           "for step = " + QByteArray::number(first) + ", " + QByteArray::number(last) + " do\n"
           "  for line = 3, 4 do\n"
           "    ux:setValue(line, ({1, 2, 3, 2, 1.5, 1})[step] * " + number(increment) + ")\n"
           "    bc:reloadNodeBoundaryData(line)\n"
           "  end\n"
           "  fem.update(s, 'fixedBcsChanged')\n"
           "  local t, converged = fem.step(s, step)\n"
           "  if not converged then error('step ' .. step .. ' did not converge') end\n"
           "  if '" + QByteArray(mode) + "' == 'save' and step == 3 then\n"
           "    local d = dump('file')\n"
           "    if not (d:init() and d:save()) then error('no state saved') end\n"
           "    d:flush()\n"
           "  end\n"
           "end\n"
           "fem.release(s)\n";
}

// Every Gauss attribute of the material and the stresses at every point.
arma::vec state(Point& p)
{
    // Flattens the four Gauss points into one vector, with stresses first and then the material's
    // attributes, always in the same order, so that two runs of the same material can be compared
    // entry by entry. Attributes the material does not have are null and are skipped.
    std::vector<double> all;
    for (int ip = 0; ip < 4; ++ip) {
        const double* s = p.mp->savedAc(P::newStress)->valueAt(p.e, ip, nullptr);
        all.insert(all.end(), s, s + 4);
        for (int a = 0; a < p.material->numGaussAttrAc(); ++a) {
            const OvGaussAccessor* ac = p.material->gaussAttrAc(a);
            if (!ac)
                continue;
            const double* v = ac->valueAt(p.e, ip, nullptr);
            all.insert(all.end(), v, v + ac->info()->size());
        }
    }
    return arma::vec(all);
}

TEST(DamageRestart, ARestoredRunEndsWhereTheWholeRunDoes)
{
    const struct {
        const char* material;
        Constants constants;
        // The square has side 1, so the increment is also the xx strain of the first step. With
        // 6e-5 the peak at step 3 is 1.8e-4, beyond the tensile threshold of 1e-4, and the steps
        // after the restart unload from it. The crushing case fixes Lch at 0.1, since a length of
        // 1 m would exceed its limit of 0.25 m.
        double increment;
        double tolerance;
    } cases[] = {
        // Softening from step 2 on.
        {"isotropicDamage", isotropic({{"nu", "0.2"}, {"DAMLAW", "3"}, {"Gf", "1"}}), 6e-5, 1e-12},
        {"crackingCrushingDamage", crushing({{"nu", "0.2"}, {"Gf", "1"}, {"Lch", "0.1"}}), 6e-5, 1e-12},
        // Its local return stops at round-off: the residual stalls near 3e-12.
        {"crackingCrushingPlasticDamage",
         plasticDamage({{"nu", "0.2"}, {"Gf", "1"}, {"Coh", "3000"}, {"InitialCenter", "-1e5"}}), 6e-5, 1e-10},
        // Closing fractures, whose apertures and stiffness follow each step.
        {"equivalentContinuum", jointed({{"nu", "0.2"}, {"Dip", "0.3"}, {"Closure", "2"}, {"bfr", "1e-4"}}), -2e-5,
         1e-12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        // The directory is deleted with this object at the end of each pass, so it has to outlive
        // both the run that writes the dump and the one that reads it.
        QTemporaryDir dir;
        const QString file = dir.filePath("pull.dmp");
        // The newest harness keeps the log of all three.
        Point whole, saved, restored;
        // Three runs of the same model: steps 1 to 6 in one go, steps 1 to 3 with a dump at the
        // end, and steps 4 to 6 from that dump. The first and the last must end in the same state
        // to within round-off.
        ASSERT_TRUE(whole.load(c.material, c.constants, "PlaneStrain", square(1), 0, kPull,
                               pullScript(1, 6, c.increment, "", "", c.tolerance)))
            << restored.model.log();
        ASSERT_TRUE(whole.model.run()) << restored.model.log();
        ASSERT_TRUE(saved.load(c.material, c.constants, "PlaneStrain", square(1), 0, kPull,
                               pullScript(1, 3, c.increment, "save", file, c.tolerance)))
            << restored.model.log();
        ASSERT_TRUE(saved.model.run()) << restored.model.log();
        ASSERT_TRUE(restored.load(c.material, c.constants, "PlaneStrain", square(1), 0, kPull,
                                  pullScript(4, 6, c.increment, "restore", file, c.tolerance)))
            << restored.model.log();
        ASSERT_TRUE(restored.model.run()) << restored.model.log();
        // The saved run stands at the peak, where its dump was written. It serves only to show
        // that steps 4 to 6 really changed the state.
        const arma::vec a = state(whole), b = state(restored), mid = state(saved);
        ASSERT_EQ(a.n_elem, b.n_elem);
        EXPECT_LT(arma::abs(a - b).max(), 1e-12 * arma::abs(a).max()) << c.material;
        // The state changed after the dump: the comparison is not empty.
        EXPECT_GT(arma::abs(a - mid).max(), 1e-6 * arma::abs(a).max()) << c.material;
    }
}

// The dump keeps the maximum closure and the converged aperture change; the
// derived pass after the load adds no increment of its own.
TEST(DamageRestart, ARestoredContinuumKeepsItsApertures)
{
    // Closing fractures stiffen.
    const Constants constants = jointed({{"nu", "0.2"}, {"Dip", "0.3"}, {"Closure", "2"}, {"bfr", "1e-4"}});
    QTemporaryDir dir;
    const QString file = dir.filePath("pull.dmp");
    Point saved, restored;
    ASSERT_TRUE(saved.load("equivalentContinuum", constants, "PlaneStrain", square(1), 0, kPull,
                           pullScript(1, 3, -2e-5, "save", file)))
        << saved.model.log();
    ASSERT_TRUE(saved.model.run()) << saved.model.log();
    // Starting at 4 and ending at 3 runs no step at all, so the stored apertures are exactly what
    // the load and the derived pass after it have left.
    ASSERT_TRUE(restored.load("equivalentContinuum", constants, "PlaneStrain", square(1), 0, kPull,
                              pullScript(4, 3, -2e-5, "restore", file)))
        << restored.model.log();
    ASSERT_TRUE(restored.model.run()) << restored.model.log();
    auto attr = [](const Point& p, int a, int ip) { return p.material->gaussAttrAc(a)->scalarValueAt(p.e, ip, nullptr); };
    for (int ip = 0; ip < 4; ++ip) {
        // An aperture change of zero would make the equalities below hold for a dump that had lost
        // it.
        ASSERT_GT(std::abs(attr(saved, EC::OldApertureChange, ip)), 1e-6);
        EXPECT_EQ(attr(restored, EC::MaximumClosure, ip), attr(saved, EC::MaximumClosure, ip));
        EXPECT_EQ(attr(restored, EC::OldApertureChange, ip), attr(saved, EC::OldApertureChange, ip));
        // No step followed the load, so the current change has to equal the converged one; a
        // derived pass that added an increment of its own would separate the two.
        EXPECT_EQ(attr(restored, EC::ApertureChange, ip), attr(restored, EC::OldApertureChange, ip));
    }
    // Without bfr there is nothing of the material's to dump; the run and
    // its dump go through.
    Point plain;
    ASSERT_TRUE(plain.load("equivalentContinuum", jointed({{"nu", "0.2"}, {"Dip", "0.3"}}), "PlaneStrain", square(1),
                           0, kPull, pullScript(1, 3, -2e-5, "save", dir.filePath("plain.dmp"))))
        << plain.model.log();
    EXPECT_TRUE(plain.model.run()) << plain.model.log();
}

}  // namespace
