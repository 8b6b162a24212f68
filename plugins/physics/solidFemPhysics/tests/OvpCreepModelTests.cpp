// The creep and viscoelastic models at one point of a loaded element and in
// solved runs: relaxation against its closed form, the transient laws
// against an ODE solution computed elsewhere, the laws' switches, the
// framework's temperature and dilatancy ratio, the load checks, plane
// stress and a restart from a state dump.

#include "OvpCreepProperties.h"
#include "OvpTestMaterials.h"

#include "materials/OvpMaterialCreep.h"
#include "materials/OvpMaterialDMCreep.h"
#include "materials/OvpMaterialDPCreep.h"
#include "materials/OvpMaterialEDMTCreep.h"
#include "materials/OvpMaterialMACreep.h"
#include "materials/OvpMaterialWDCreep.h"
#include "materials/OvpMaterialWDTCreep.h"
#include "materials/OvpMaterialSolidifyingKelvinChain.h"
#include "materials/OvpMaterialMDCreep.h"
#include "materials/OvpMaterialPowerLawCreep.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalUtils.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "model/OvGaussAccessor.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"
#include "shape/OvShape.h"
#include "unit/Unit.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace solidtest;
using P = OvpMechanicPoint;
using C = OvpMaterialCreep;

typedef std::vector<std::pair<QByteArray, QByteArray>> Constants;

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

// One element of a material at its point 0, called directly; accept()
// makes the call's values the last accepted ones, as a converged step does.
struct Point {
    Model model;
    const OvpMechanicalMaterial* material = nullptr;
    const OvElement* e = nullptr;
    OvpMechanicPoint* mp = nullptr;
    arma::vec nat;
    unsigned int mask = 63;
    bool ps = false;
    int n = 6;

    bool load(const char* name, const Constants& constants, const QByteArray& physicsType = "3D",
              const QByteArray& cellType = "", bool nodalTemperature = false)
    {
        Fixture f;
        const bool plane = physicsType != "3D";
        if (cellType == "quad8") {
            f.cellType = "quad8";
            f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}};
            f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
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
        f.properties = "";
        f.constants = "";
        Constants all = constants;
        if (plane)
            all.push_back({"h", "1"});
        appendCreepProperties(name, all, f.properties, f.constants);
        QByteArray text = f.text().replace("materials = 'elastic'", "materials = '" + QByteArray(name) + "'");
        if (nodalTemperature)
            text.replace("cellProperties = { 'mat' }", "nodeAttributes = {{ id = 'T', unit = 'K' }}, cellProperties = { 'mat' }");
        if (!model.load(text))
            return false;
        e = element(model, 0);
        mp = model.mechanical()->mechanicPoint();
        mp->ip = 0;
        material = dynamic_cast<const OvpMechanicalMaterial*>(model.mechanical()->material(e));
        mask = model.mechanical()->stress_state();
        ps = model.mechanical()->isPlaneStress();
        n = OvpMechanicalUtils::componentCount(mask);
        nat.zeros(e->shape()->numNaturalCoord());
        return material != nullptr;
    }
    const OvpMaterialCreep* creep() const { return dynamic_cast<const OvpMaterialCreep*>(material); }
    void set(int code, const arma::vec& v) { ASSERT_TRUE(mp->savedAc(code)->setValue(e, 0, v.memptr())); }
    arma::vec get(int code) const { return arma::vec(mp->savedAc(code)->valueAt(e, 0, nullptr), n); }
    double scalar(int code) const { return mp->savedAc(code)->scalarValueAt(e, 0, nullptr); }
    arma::vec attr(int i) const { return arma::vec(material->gaussAttrAc(i)->valueAt(e, 0, nullptr), n); }
    double attrScalar(int i) const { return material->gaussAttrAc(i)->scalarValueAt(e, 0, nullptr); }
    bool call(const arma::vec& strain, double t, double tPrev)
    {
        set(P::newStrain, strain);
        arma::mat D(n, n, arma::fill::zeros);
        return material->mechanicalConstitutiveModel(e, D, mp, &nat, arma::vec{t, tPrev}, mask, ps);
    }
    bool accept() { return model.mesh()->saveState(OvValueSet::Copy, model.mesh()->logger()); }
    // Held strain from an elastic start at t = 0, then steps to each time.
    bool hold(const arma::vec& strain, const std::vector<double>& times)
    {
        if (!call(strain, 0, 0) || !accept())
            return false;
        double previous = 0;
        for (double t : times) {
            if (!call(strain, t, previous) || !accept())
                return false;
            previous = t;
        }
        return true;
    }
};

double mises(const arma::vec& s, unsigned int mask = 63)
{
    return std::sqrt(3.0 * OvpMechanicalUtils::secondDeviatoricInvariant(s, mask));
}

// G = 1e6 kPa; pure shear of q0 = 1000 kPa.
const double kG = 1e6;
arma::vec shearStrain(double q0)
{
    arma::vec eps(6, arma::fill::zeros);
    eps(3) = q0 / std::sqrt(3.0) / kG;
    return eps;
}

std::vector<double> steps(double end, int count)
{
    std::vector<double> t;
    for (int k = 1; k <= count; ++k)
        t.push_back(end * k / count);
    return t;
}

Constants dpRelaxation(Constants extra = {})
{
    return with({{"E", "2.6e6"}, {"nu", "0.3"}, {"A1", "1e-9"}, {"n1", "3"}, {"Q1", "0"}, {"A2", "0"}, {"n2", "1"},
                 {"Q2", "0"}, {"So", "1000"}, {"R", "8.314"}, {"T", "300"}},
                extra);
}

// Uniaxial... here pure shear: q' = -3 G A1 (q / So)^3, so
// q(t) = (q0^-2 + 6e-12 t)^(-1/2).
double relaxed(double t) { return 1.0 / std::sqrt(1e-6 + 6e-12 * t); }

TEST(SolidFemPhysicsCreep, RelaxationFollowsTheClosedForm)
{
    const struct {
        const char* tol;
        double end;
        double bound;
    } cases[] = {{"1e-4", 1e5, 7.7e-6}, {"1e-6", 1e5, 8e-8}, {"1e-4", 5e5, 1.6e-5}, {"1e-6", 5e5, 1.6e-7}};
    for (const auto& c : cases)
        for (int count : {1, 10}) {
            Point p;
            ASSERT_TRUE(p.load("DPCreep", dpRelaxation({{"STol", c.tol}}))) << p.model.log();
            ASSERT_TRUE(p.hold(shearStrain(1000), steps(c.end, count))) << p.model.log();
            const double q = mises(p.get(P::newStress));
            EXPECT_LT(std::abs(q - relaxed(c.end)) / relaxed(c.end), c.bound)
                << c.tol << " " << c.end << " " << count << ": " << q;
        }
    EXPECT_NEAR(relaxed(1e5), 790.5694, 1e-4);
    EXPECT_NEAR(relaxed(5e5), 500.0, 1e-9);
}

TEST(SolidFemPhysicsCreep, ASimulationInDaysCreepsInSeconds)
{
    Point p;
    ASSERT_TRUE(p.load("DPCreep", dpRelaxation({{"STol", "1e-6"}}))) << p.model.log();
    p.model.data()->setCurrentTimeUnit(Unit("day"));
    ASSERT_TRUE(p.hold(shearStrain(1000), steps(1e5 / 86400.0, 10))) << p.model.log();
    EXPECT_LT(std::abs(mises(p.get(P::newStress)) - relaxed(1e5)) / relaxed(1e5), 8e-8);
    // A unit that is no time fails the call.
    p.model.data()->setCurrentTimeUnit(Unit("m"));
    EXPECT_FALSE(p.call(shearStrain(1000), 2, 1));
    EXPECT_TRUE(p.model.logged("DPCreep: Error the simulation time unit cannot be converted to 's'."))
        << p.model.log();
}

// The reference: RK4 on q' = -3 G F eps_ss, zeta' = (F - 1) eps_ss in 2e5
// steps, q(2e4 s) = 435.721, zeta = 1.4560e-4.
TEST(SolidFemPhysicsCreep, TransientLawsFollowTheODE)
{
    const Constants transient{{"XKo", "1"}, {"Xm", "1"}, {"Xc", "0"}, {"alphaH", "2"}, {"betaH", "0"},
                              {"deltaMin", "0.5"}, {"E", "2.6e6"}, {"nu", "0.3"}, {"R", "8.314"}, {"T", "300"}};
    const Constants edmt = with(transient, {{"DEDT", "1e-8"}, {"So", "1000"}, {"AN1", "3"}, {"AN2", "3"},
                                            {"QT", "5e4"}, {"To", "300"}});
    const Constants md = with(transient, {{"A1", "10"}, {"n1", "3"}, {"A2", "0"}, {"n2", "1"}, {"Q1", "0"},
                                          {"Q2", "0"}, {"So", "2000"}, {"B1", "0"}, {"B2", "0"}, {"Xq", "1"}});
    const struct {
        const char* tol;
        double qBound, zetaBound;
    } cases[] = {{"1e-4", 3e-3, 1e-2}, {"1e-8", 5e-5, 1e-4}};
    for (const char* name : {"EDMTCreep", "MDCreep"})
        for (const auto& c : cases) {
            Point p;
            ASSERT_TRUE(p.load(name, with(QByteArray(name) == "MDCreep" ? md : edmt, {{"STol", c.tol}})))
                << p.model.log();
            ASSERT_TRUE(p.hold(shearStrain(1000), {2e4})) << p.model.log();
            EXPECT_LT(std::abs(mises(p.get(P::newStress)) - 435.721) / 435.721, c.qBound) << name << " " << c.tol;
            EXPECT_LT(std::abs(p.attrScalar(C::Hardening) - 1.4560e-4) / 1.4560e-4, c.zetaBound)
                << name << " " << c.tol << ": " << p.attrScalar(C::Hardening);
        }
}

Constants dm(Constants extra = {})
{
    return with({{"E", "2.6e6"}, {"nu", "0.3"}, {"QT", "0"}, {"R", "8.314"}, {"DEDT", "1e-8"}, {"So", "1000"},
                 {"To", "300"}, {"AN1", "3"}, {"AN2", "5"}, {"T", "300"}},
                extra);
}

TEST(SolidFemPhysicsCreep, TheLawsSwitchWhereTheyShould)
{
    const arma::vec times{1, 0};
    {
        Point p;
        ASSERT_TRUE(p.load("DMCreep", dm())) << p.model.log();
        const C* m = p.creep();
        // At So the second exponent; just below it the first.
        EXPECT_NEAR(m->fillCreepStrainRate(p.e, p.mp, &p.nat, times, 1000, nullptr), 1e-8, 1e-20);
        const double below = 1000 * (1 - 1e-12);
        EXPECT_NEAR(m->fillCreepStrainRate(p.e, p.mp, &p.nat, times, below, nullptr), 1e-8 * std::pow(1 - 1e-12, 3),
                    1e-22);
        EXPECT_NEAR(m->fillCreepStrainRate(p.e, p.mp, &p.nat, times, 2000, nullptr), 1e-8 * 32, 3.2e-19);
        EXPECT_EQ(m->fillCreepStrainRate(p.e, p.mp, &p.nat, times, 0, nullptr), 0.0);
    }
    {
        // Arrhenius: exp(QT / (R To) - QT / (R T)) between 300 K and 320 K.
        Point p;
        ASSERT_TRUE(p.load("DMCreep", dm({{"QT", "5e4"}, {"T", "320"}}))) << p.model.log();
        const double factor = std::exp(5e4 / 8.314 * (1.0 / 300 - 1.0 / 320));
        EXPECT_NEAR(p.creep()->fillCreepStrainRate(p.e, p.mp, &p.nat, times, 500, nullptr) / (1e-8 * 0.125), factor,
                    1e-12 * factor);
    }
    {
        Point p;
        ASSERT_TRUE(p.load("PLCreep", {{"E", "2.6e6"}, {"nu", "0.3"}, {"Af", "2e-12"}, {"An", "2"}, {"Am", "-0.5"},
                                       {"Ak", "1"}, {"T", "300"}}))
            << p.model.log();
        const C* m = p.creep();
        EXPECT_EQ(m->fillCreepStrainRate(p.e, p.mp, &p.nat, arma::vec{0, -1}, 500, nullptr), 0.0);
        EXPECT_EQ(m->fillCreepStrainRate(p.e, p.mp, &p.nat, arma::vec{-1, -2}, 500, nullptr), 0.0);
        EXPECT_EQ(m->fillCreepStrainRate(p.e, p.mp, &p.nat, arma::vec{4, 1}, 0, nullptr), 0.0);
        EXPECT_NEAR(m->fillCreepStrainRate(p.e, p.mp, &p.nat, arma::vec{4, 1}, 500, nullptr),
                    2e-12 * 300 * 250000 * 0.5, 1e-12 * 2e-12 * 300 * 250000 * 0.5);
    }
    {
        // zeta = eps_t: F = 1, the steady rate; at q = 0 nothing is reported.
        Point p;
        ASSERT_TRUE(p.load("EDMTCreep", with(dm({{"AN2", "3"}}), {{"XKo", "1"}, {"Xm", "1"}, {"Xc", "0"},
                                                                  {"alphaH", "2"}, {"betaH", "0"},
                                                                  {"deltaMin", "0.5"}})))
            << p.model.log();
        C::HardeningState h;
        h.zeta = 500 / kG;
        EXPECT_NEAR(p.creep()->fillCreepStrainRate(p.e, p.mp, &p.nat, times, 500, &h), 1e-8 * 0.125, 1.25e-21);
        EXPECT_NEAR(h.factor, 1.0, 1e-12);
        EXPECT_EQ(h.zetaRate, 0.0);
        C::HardeningState none;
        EXPECT_EQ(p.creep()->fillCreepStrainRate(p.e, p.mp, &p.nat, times, 0, &none), 0.0);
        EXPECT_FALSE(none.evaluated);
        // A call at hydrostatic stress writes no hardening.
        p.set(P::oldStress, arma::vec{-100, -100, -100, 0, 0, 0});
        ASSERT_TRUE(p.material->gaussAttrAc(C::Hardening)->setScalarValue(p.e, 0, 0.5));
        ASSERT_TRUE(p.call(arma::vec(6, arma::fill::zeros), 10, 0));
        EXPECT_EQ(p.attrScalar(C::Hardening), 0.5);
    }
}

TEST(SolidFemPhysicsCreep, EachCallStoresItsOwnIncrement)
{
    Point p;
    ASSERT_TRUE(p.load("DPCreep", dpRelaxation())) << p.model.log();
    // Zero stress, zero increment: stays zero, no creep.
    ASSERT_TRUE(p.call(arma::vec(6, arma::fill::zeros), 10, 0));
    EXPECT_EQ(arma::abs(p.get(P::newStress)).max(), 0.0);
    EXPECT_EQ(arma::abs(p.attr(C::CreepStrain)).max(), 0.0);
    ASSERT_TRUE(p.hold(shearStrain(1000), {1e4}));
    const arma::vec first = p.attr(C::CreepStrain);
    ASSERT_TRUE(p.call(shearStrain(1000), 2e4, 1e4));
    const arma::vec second = p.attr(C::CreepStrain);
    // The shear creep strain of each call is what the stress lost by it.
    const double tau0 = 1000 / std::sqrt(3.0), tau1 = relaxed(1e4) / std::sqrt(3.0), tau2 = relaxed(2e4) / std::sqrt(3.0);
    // (within the sub-steps' error: "Ec" sums the second evaluations, the
    // stress takes the mean of both.)
    EXPECT_NEAR(first(3), (tau0 - tau1) / kG, 2e-2 * first(3));
    EXPECT_NEAR(second(3), (tau1 - tau2) / kG, 2e-2 * second(3));
    EXPECT_EQ(arma::abs(second.head(3)).max(), 0.0);
}

TEST(SolidFemPhysicsCreep, TemperatureFromTheCornerNodes)
{
    Point p;
    ASSERT_TRUE(p.load("DPCreep", dpRelaxation(), "PlaneStrain", "quad8", true)) << p.model.log();
    std::unique_ptr<OvValueAccessor> T(p.model.mesh()->nodeValueAccessor("T", Unit(), p.model.mesh()->logger()));
    ASSERT_NE(T, nullptr);
    const double values[] = {300, 310, 320, 330, 1000, 1000, 1000, 1000};
    for (int i = 0; i < 8; ++i)
        T->setScalarValue(i, values[i]);
    EXPECT_NEAR(p.creep()->pointTemperature(p.e, &p.nat, 0), 315.0, 3.15e-10);
}

TEST(SolidFemPhysicsCreep, TheDilatancyRatio)
{
    const arma::vec s{-300, -100, -100, 0, 0, 0};
    const struct {
        Constants extra;
        double ratio;
    } cases[] = {
        {{}, 0.0},
        {{{"DilatCrt", "0"}, {"DilatParam", "0.8"}}, 0.288675},
        {{{"DilatCrt", "7"}, {"DilatParam", "1"}}, 1.0},
    };
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load("DPCreep", dpRelaxation(c.extra))) << p.model.log();
        EXPECT_NEAR(p.creep()->yieldStrengthRatio(p.e, s, &p.nat, 0, 63), c.ratio, 1e-6);
    }
    // The ratio reaches "newYSR" of a call.
    Point p;
    ASSERT_TRUE(p.load("DPCreep", dpRelaxation({{"DilatCrt", "0"}, {"DilatParam", "0.8"}}))) << p.model.log();
    p.set(P::oldStress, s);
    ASSERT_TRUE(p.call(arma::vec(6, arma::fill::zeros), 0, 0));
    EXPECT_NEAR(p.scalar(P::newYSR), 0.288675, 1e-6);
}

TEST(SolidFemPhysicsCreep, BadPropertiesAreRefusedByName)
{
    const struct {
        Constants constants;
        const char* message;
    } cases[] = {
        {dpRelaxation({{"DilatCrt", "0"}}), "DPCreep: Error Dilatancy parameters must be provided"},
        {dpRelaxation({{"DilatCrt", "0"}, {"DilatParam", "{1, 2}"}}),
         "DPCreep: Error vanSambeek criterion requires only 1.0 parameters"},
        {dpRelaxation({{"DilatCrt", "1"}, {"DilatParam", "1"}}), "DPCreep: Error DeVries criterion requires 4.0 parameters"},
        {dpRelaxation({{"DilatCrt", "2"}, {"DilatParam", "{1, 2}"}}),
         "DPCreep: Error HunscheMod criterion requires 4.0 parameters"},
        {dpRelaxation({{"STol", "1"}}), "DPCreep: Error stress tolerance 'STol' must lie between 0 and 1."},
        {dpRelaxation({{"STol", "0"}}), "DPCreep: Error stress tolerance 'STol' must lie between 0 and 1."},
        {{{"nu", "0.3"}, {"A1", "1e-9"}, {"n1", "3"}, {"Q1", "0"}, {"A2", "0"}, {"n2", "1"}, {"Q2", "0"}, {"So", "1000"},
          {"R", "8.314"}, {"T", "300"}},
         "DPCreep: Error creep materials need the properties 'E' and 'nu'."},
        {dpRelaxation({{"E", "-1"}}), "DPCreep: Error Young modulus property data. Negative value"},
        {dpRelaxation({{"nu", "0.6"}}), "DPCreep: Error Poisson's coeficient"},
        {dpRelaxation({{"R", "0"}}), "DPCreep: Error invalid value 0 of property 'R'."},
        {dpRelaxation({{"T", "0/0"}}), "DPCreep: Error invalid value nan of property 'T'."},
        {dpRelaxation({{"T", "0"}}), "DPCreep: Error invalid value 0 of property 'T'."},
        {dpRelaxation({{"So", "-5"}}), "DPCreep: Error invalid value -5 of property 'So'."},
        {dpRelaxation({{"A1", "1/0"}}), "DPCreep: Error invalid value inf of property 'A1'."},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("DPCreep", c.constants)) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
    // No temperature at all.
    Constants noT = dpRelaxation();
    noT.erase(std::find_if(noT.begin(), noT.end(), [](const auto& x) { return x.first == "T"; }));
    Point p;
    EXPECT_FALSE(p.load("DPCreep", noT));
    EXPECT_TRUE(p.model.logged("DPCreep: Error temperature missing: give property 'T' or node attribute 'T'."));
    // A node attribute "T" stands in for the property.
    Point q;
    EXPECT_TRUE(q.load("DPCreep", noT, "3D", "", true)) << q.model.log();
}

// A steep law (rate ~ q^7) that records the interval of every evaluation.
class RecordingCreep : public OvpMaterialCreep
{
public:
    using OvpMaterialCreep::OvpMaterialCreep;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int index, const QString& name,
                                                 const OvLogCategory& logger)
    {
        return new RecordingCreep(index, name, logger);
    }
    double fillCreepStrainRate(const OvElement*, const OvpMechanicPoint*, const arma::vec*, const arma::vec& times,
                               double q, HardeningState*) const override
    {
        intervals.emplace_back(times(0), times(1));
        return 1e-9 * std::pow(q / 1000, 7);
    }
    static inline std::vector<std::pair<double, double>> intervals;
};

// The sub-steps of one call: a rejected trial retries from the same start
// with a fraction cut by at most 10; an accepted one grows the next by at
// most 2, by at most 1 after a rejection, never past the increment's end.
TEST(SolidFemPhysicsCreep, SubStepsFollowTheFractionRules)
{
    ASSERT_GE(registerTestMaterial("testRecordingCreep", &RecordingCreep::instance), 0);
    Point p;
    ASSERT_TRUE(p.load("testRecordingCreep", {{"E", "2.6e6"}, {"nu", "0.3"}, {"T", "300"}})) << p.model.log();
    ASSERT_TRUE(p.call(shearStrain(1000), 0, 0));
    ASSERT_TRUE(p.accept());
    RecordingCreep::intervals.clear();
    const double dt = 1e5;
    ASSERT_TRUE(p.call(shearStrain(1000), dt, 0));
    // Two evaluations per trial over the same interval.
    std::vector<std::pair<double, double>> trials;
    for (const auto& i : RecordingCreep::intervals)
        if (trials.empty() || trials.back() != i)
            trials.push_back(i);
    ASSERT_GT(trials.size(), 3u);
    int rejections = 0;
    double done = 0;
    bool rejectedHere = false;
    for (size_t k = 0; k < trials.size(); ++k) {
        const double P = (trials[k].first - trials[k].second) / dt;
        if (k + 1 == trials.size()) {
            done += P;
            break;
        }
        const double next = (trials[k + 1].first - trials[k + 1].second) / dt;
        const bool accepted = trials[k + 1].second == trials[k].first;
        if (accepted) {
            done += P;
            EXPECT_LE(next, (rejectedHere ? 1.0 : 2.0) * P * (1 + 1e-12)) << k;
            EXPECT_LE(next, 1 - done + 1e-12) << k;
            rejectedHere = false;
        } else {
            EXPECT_EQ(trials[k + 1].second, trials[k].second) << k;
            EXPECT_LT(next, 0.8 * P) << k;
            EXPECT_GE(next, 0.1 * P * (1 - 1e-12)) << k;
            ++rejections;
            rejectedHere = true;
        }
    }
    EXPECT_GT(rejections, 0);
    EXPECT_NEAR(done, 1.0, 1e-12);
    EXPECT_NEAR(trials.back().first, dt, 1e-6);
}

// ---- MA, WD, WDT --------------------------------------------------------------------------

// E = 2.5e6 kPa, nu = 0.25: G = 1e6 kPa.
Constants ma(Constants extra = {})
{
    return with({{"E", "2.5e6"}, {"nu", "0.25"}, {"C1", "1e3"}, {"C2", "1e12"}, {"A1", "1e-20"}, {"A2", "1e-22"},
                 {"N", "3"}, {"B", "1e3"}, {"R", "2"}},
                extra);
}

TEST(SolidFemPhysicsMACreep, ThreeStagesFromTheTrialStress)
{
    const double G = 1e6, A1 = 1e-20, A2 = 1e-22, C1 = 1e3, C2 = 1e12;
    {
        // t = 0: no damage, rate A1 q^3 + G q / (C1 C2) + A2 q^3 along the shear.
        Point p;
        ASSERT_TRUE(p.load("MACreep", ma())) << p.model.log();
        const double tau = 300;
        ASSERT_TRUE(p.call(shearStrain(std::sqrt(3.0) * tau), 0, 0));
        const double q = std::sqrt(3.0) * tau;
        const double rate = A1 * q * q * q + G * q / (C1 * C2) + A2 * q * q * q;
        EXPECT_EQ(p.attrScalar(OvpMaterialMACreep::Damage), 0.0);
        EXPECT_NEAR(p.attr(OvpMaterialMACreep::CreepStrainRate)(3), std::sqrt(3.0) * rate, 1e-12 * rate);
        EXPECT_NEAR(p.get(P::newStress)(3), tau, 1e-9);  // no time went by
    }
    // p = -100: sigma_eq = 100 at q = 0 and 291.548 at q = 300; the damage at
    // t = 1 s is 1 - (1 - 3 t (sigma_eq / B)^2)^(1/3).
    const struct {
        arma::vec stress;
        double sigmaEq;
    } cases[] = {{{-100, -100, -100, 0, 0, 0}, 100.0}, {{100, -200, -200, 0, 0, 0}, 291.548}};
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load("MACreep", ma())) << p.model.log();
        p.set(P::oldStress, c.stress);
        ASSERT_TRUE(p.call(arma::vec(6, arma::fill::zeros), 1, 1));
        const double w = 1 - std::cbrt(1 - 3 * std::pow(c.sigmaEq / 1e3, 2));
        EXPECT_NEAR(p.attrScalar(OvpMaterialMACreep::Damage), w, 1e-5 * w) << c.sigmaEq;
        EXPECT_TRUE(std::isfinite(p.attrScalar(OvpMaterialMACreep::Damage)));
    }
    // Past rupture: 3 t (sigma_eq / B)^2 >= 1.
    Point p;
    ASSERT_TRUE(p.load("MACreep", ma())) << p.model.log();
    p.set(P::oldStress, cases[1].stress);
    EXPECT_FALSE(p.call(arma::vec(6, arma::fill::zeros), 1e3, 1e3));
    EXPECT_TRUE(p.model.logged("MACreep: creep rupture reached at element")) << p.model.log();
    // "De" does not stand in for E and nu.
    Point q;
    EXPECT_FALSE(q.load("MACreep", with(ma(), {{"E", "0"}, {"nu", "0"}})));
    Constants noE = ma();
    noE.erase(noE.begin(), noE.begin() + 2);
    Point r;
    EXPECT_FALSE(r.load("MACreep", noE));
    EXPECT_TRUE(r.model.logged("MACreep: Error creep materials need the properties 'E' and 'nu'.")) << r.model.log();
}

Constants wd(Constants extra = {})
{
    return with({{"E", "2.5e6"}, {"nu", "0.25"}, {"A", "1e3"}, {"B", "1e9"}, {"C1", "1e12"}, {"C2", "1e-22"},
                 {"N", "3"}, {"F", "1e6"}, {"R", "1"}},
                extra);
}

struct WDState {
    arma::vec stress, creep;
    double damage;
};

WDState wdState(const Point& p)
{
    return {p.get(P::newStress), p.attr(OvpMaterialWDCreep::CreepStrain),
            p.attrScalar(OvpMaterialWDCreep::Damage)};
}

TEST(SolidFemPhysicsWDCreep, TheDamageStepRule)
{
    // Pure shear q = 300 at the start of the step, t from -dt to 0 (so that
    // the intact fraction is 1): the damage grows by dt sigma_eq / F,
    // sigma_eq = q sqrt(5/6).
    const double sigmaEq = 300 * std::sqrt(5.0 / 6.0);
    const double dtLimit = 0.001 * 1e6 / sigmaEq;
    for (double factor : {1 - 1e-9, 1 + 1e-9}) {
        Point p;
        ASSERT_TRUE(p.load("WDCreep", wd())) << p.model.log();
        p.set(P::oldStress, arma::vec{0, 0, 0, 300 / std::sqrt(3.0), 0, 0});
        p.set(P::newStress, arma::vec(6, arma::fill::ones));
        ASSERT_TRUE(p.material->gaussAttrAc(OvpMaterialWDCreep::Damage)->setScalarValue(p.e, 0, 0.5));
        const bool accepted = p.call(arma::vec(6, arma::fill::zeros), 0, -dtLimit * factor);
        EXPECT_EQ(accepted, factor < 1) << factor;
        if (accepted) {
            EXPECT_NEAR(p.attrScalar(OvpMaterialWDCreep::Damage), 0.001, 1e-11);
        } else {
            EXPECT_EQ(p.attrScalar(OvpMaterialWDCreep::Damage), 0.5);
            EXPECT_EQ(p.get(P::newStress)(0), 1.0);
        }
    }
    // dt = 0: the damage stays, no creep, the damaged elastic update.
    Point p;
    ASSERT_TRUE(p.load("WDCreep", wd())) << p.model.log();
    ASSERT_TRUE(p.material->gaussAttrAc(OvpMaterialWDCreep::Damage)->setScalarValue(p.e, 0, 0.2));
    ASSERT_TRUE(p.accept());
    p.set(P::oldStress, arma::vec{0, 0, 0, 100, 0, 0});
    const arma::vec strain = shearStrain(300);
    ASSERT_TRUE(p.call(strain, 50, 50));
    const WDState w = wdState(p);
    EXPECT_NEAR(w.damage, 0.2, 2e-13);
    EXPECT_EQ(arma::abs(w.creep).max(), 0.0);
    EXPECT_NEAR(w.stress(3), 100 + 0.8 * 1e6 * strain(3), 1e-9);
    // Across rupture: 2 t sigma_eq / F >= 1.
    p.set(P::oldStress, arma::vec{0, 0, 0, 300 / std::sqrt(3.0), 0, 0});
    EXPECT_FALSE(p.call(arma::vec(6, arma::fill::zeros), 1e4, 1e4 - 1e-6));
    EXPECT_TRUE(p.model.logged("WDCreep: creep rupture reached at element")) << p.model.log();
}

TEST(SolidFemPhysicsWDCreep, WDTAtTheReferenceTemperatureIsWD)
{
    const arma::vec old{-50, -20, -10, 30, 0, 0}, strain{1e-4, 0, 0, 5e-5, 0, 0};
    Point a;
    ASSERT_TRUE(a.load("WDCreep", wd())) << a.model.log();
    a.set(P::oldStress, old);
    ASSERT_TRUE(a.call(strain, 20, 10));
    Point b;
    ASSERT_TRUE(b.load("WDTCreep", wd({{"M", "2"}, {"Tref", "300"}, {"T", "300"}}))) << b.model.log();
    b.set(P::oldStress, old);
    ASSERT_TRUE(b.call(strain, 20, 10));
    const WDState x = wdState(a), y = wdState(b);
    EXPECT_LT(arma::abs(x.stress - y.stress).max(), 1e-12);
    EXPECT_LT(arma::abs(x.creep - y.creep).max(), 1e-20);
    EXPECT_GT(arma::abs(x.creep).max(), 0.0);
    EXPECT_EQ(x.damage, y.damage);
    EXPECT_EQ(b.attrScalar(OvpMaterialWDTCreep::UsedTemperature), 300.0);
    // A nodal temperature wins over the property.
    Point c;
    ASSERT_TRUE(c.load("WDTCreep", wd({{"M", "2"}, {"Tref", "300"}, {"T", "300"}}), "3D", "", true)) << c.model.log();
    std::unique_ptr<OvValueAccessor> T(c.model.mesh()->nodeValueAccessor("T", Unit(), c.model.mesh()->logger()));
    for (int i = 0; i < 8; ++i)
        T->setScalarValue(i, 330);
    c.set(P::oldStress, old);
    ASSERT_TRUE(c.call(strain, 20, 10));
    EXPECT_NEAR(c.attrScalar(OvpMaterialWDTCreep::UsedTemperature), 330.0, 3.3e-10);
    // A nodal temperature below 0 K fails the call, writing nothing.
    for (int i = 0; i < 8; ++i)
        T->setScalarValue(i, -10);
    c.set(P::newStress, arma::vec(6, arma::fill::ones));
    EXPECT_FALSE(c.call(strain, 30, 20));
    EXPECT_TRUE(c.model.logged("WDTCreep: Error invalid temperature -10 at element")) << c.model.log();
    EXPECT_EQ(c.get(P::newStress)(0), 1.0);
    // No temperature at all.
    Point d;
    EXPECT_FALSE(d.load("WDTCreep", wd({{"M", "2"}, {"Tref", "300"}})));
    EXPECT_TRUE(d.model.logged("WDTCreep: Error temperature missing: give property 'T' or node attribute 'T'."));
}

// One step of dt = 100 s (t from 1000 to 1100 s) from the pure shear
// tau = 100 kPa (q = sqrt(3) tau, sigma_eq = q sqrt(5/6) at nu = 0.25) with
// the strain held and the damage w_old = 0.2 stored, each term of the law
// alone (the others switched off by huge A, C1 or a zero C2). The shear
// creep strain is gamma_c = sqrt(3) dE with
//   secondary: dE = cT q dt / C1 (gamma_c = 3 cT tau dt / C1),
//   primary:   dE = cT (q / A) (exp(-G t_prev / B) - exp(-G t / B)),
//   tertiary:  dE = cT dt C2 (N t q^N sigma_eq^R / ((1 - w)^(R + N + 1) F^R) + (q / (1 - w))^N),
// w = w_old + dt (sigma_eq / (r_w F))^R, r_w = (1 - (R + 1) t (sigma_eq / F)^R)^(1 / (R + 1)),
// F over cT for WDT, cT = (T / Tref)^M; and tau_new = tau - (1 - w) G gamma_c.
TEST(SolidFemPhysicsWDCreep, OneStepOfEachTermFromPureShear)
{
    const double G = 1e6, tau = 100, q = std::sqrt(3.0) * tau, sigmaEq = q * std::sqrt(5.0 / 6.0);
    const double t0 = 1000, t1 = 1100, dt = t1 - t0, wOld = 0.2, F = 1e8, R = 1, N = 3;
    const struct {
        const char* name;
        const char* A;
        const char* C1;
        const char* C2;
    } terms[] = {{"secondary", "1e30", "1e12", "0"}, {"primary", "1e8", "1e30", "0"}, {"tertiary", "1e30", "1e30", "2e-17"}};
    const struct {
        const char* law;
        Constants extra;
        double cT;
    } laws[] = {{"WDCreep", {}, 1.0}, {"WDTCreep", {{"M", "2"}, {"Tref", "300"}, {"T", "330"}}, 1.21}};
    for (const auto& law : laws) {
        for (const auto& term : terms) {
            SCOPED_TRACE(std::string(law.law) + ", " + term.name);
            Point p;
            ASSERT_TRUE(p.load(law.law, with(wd({{"A", term.A}, {"C1", term.C1}, {"C2", term.C2}, {"F", "1e8"}}),
                                             law.extra)))
                << p.model.log();
            ASSERT_TRUE(p.material->gaussAttrAc(OvpMaterialWDCreep::Damage)->setScalarValue(p.e, 0, wOld));
            ASSERT_TRUE(p.accept());
            p.set(P::oldStress, arma::vec{0, 0, 0, tau, 0, 0});
            ASSERT_TRUE(p.call(arma::vec(6, arma::fill::zeros), t1, t0)) << p.model.log();
            const double FT = F / law.cT;
            const double rw = std::pow(1 - (R + 1) * t1 * std::pow(sigmaEq / FT, R), 1 / (R + 1));
            const double w = wOld + dt * std::pow(sigmaEq / (rw * FT), R);
            double dE = 0;
            if (std::string(term.name) == "secondary")
                dE = q * dt / 1e12;
            else if (std::string(term.name) == "primary")
                dE = q / 1e8 * (std::exp(-G * t0 / 1e9) - std::exp(-G * t1 / 1e9));
            else
                dE = dt * 2e-17 *
                     (N * t1 * std::pow(q, N) * std::pow(sigmaEq, R) / (std::pow(1 - w, R + N + 1) * std::pow(FT, R)) +
                      std::pow(q / (1 - w), N));
            const double gamma = std::sqrt(3.0) * law.cT * dE;
            if (std::string(term.name) == "secondary") {
                EXPECT_NEAR(gamma, 3 * law.cT * tau * dt / 1e12, 1e-12 * gamma);
            }
            const WDState s = wdState(p);
            EXPECT_NEAR(s.damage, w, 1e-12);
            EXPECT_NEAR(s.creep(3), gamma, 1e-9 * gamma);
            EXPECT_NEAR(s.stress(3), tau - (1 - w) * G * gamma, 1e-9 * G * gamma);
            EXPECT_GT(G * gamma, 1e-3);  // the step creeps visibly
        }
    }
}

// A step of dt = 0.5 s (t from 0.5 to 1 s) from the pure shear tau = 100
// kPa with the strain held: the stored rate is the law's at t (damage
// w = 1 - (1 - 3 t (sigma_eq / B)^2)^(1/3), sigma_eq = q sqrt(5/6)), and the
// stress relaxes by G dt times it: tau_new = tau - G dt sqrt(3) rate.
TEST(SolidFemPhysicsMACreep, OneStepRelaxesByTheRate)
{
    const double G = 1e6, A1 = 1e-20, A2 = 1e-22, C1 = 1e3, C2 = 1e12, N = 3, B = 1e3, R = 2;
    const double tau = 100, q = std::sqrt(3.0) * tau, sigmaEq = q * std::sqrt(5.0 / 6.0), t0 = 0.5, t1 = 1;
    Point p;
    ASSERT_TRUE(p.load("MACreep", ma())) << p.model.log();
    p.set(P::oldStress, arma::vec{0, 0, 0, tau, 0, 0});
    ASSERT_TRUE(p.call(arma::vec(6, arma::fill::zeros), t1, t0)) << p.model.log();
    const double w = 1 - std::cbrt(1 - 3 * t1 * std::pow(sigmaEq / B, 2));
    const double rate = A1 * std::pow(q, N) + G * q / (C1 * C2) * std::exp(-G * t1 / C2) +
                        A2 * std::pow(q / (1 - w), N) +
                        A2 * N * t1 * std::pow(q, N) * std::pow(sigmaEq, R) / (std::pow(1 - w, R + N + 1) * std::pow(B, R));
    EXPECT_NEAR(p.attrScalar(OvpMaterialMACreep::Damage), w, 1e-12);
    EXPECT_NEAR(p.attr(OvpMaterialMACreep::CreepStrainRate)(3), std::sqrt(3.0) * rate, 1e-9 * rate);
    EXPECT_NEAR(p.get(P::newStress)(3), tau - G * (t1 - t0) * std::sqrt(3.0) * rate, 1e-9 * G * rate);
    EXPECT_GT(G * (t1 - t0) * rate, 1e-2);  // the step relaxes visibly
}

// A held in-plane strain for 10 steps: sigma_zz stays 0, the first
// (elastic) step is the plane-stress matrix's, and the stress relaxes.
TEST(SolidFemPhysicsCreep, PlaneStressKeepsTheThicknessStressFree)
{
    const struct {
        const char* name;
        Constants constants;
        double E, nu, end;
    } cases[] = {
        {"DPCreep", dpRelaxation({{"STol", "1e-6"}}), 2.6e6, 0.3, 1e5},
        {"MACreep", ma({{"B", "1e4"}}), 2.5e6, 0.25, 1},
        {"WDCreep", wd(), 2.5e6, 0.25, 1},
    };
    for (const auto& c : cases) {
        Point p;
        ASSERT_TRUE(p.load(c.name, c.constants, "PlaneStress")) << p.model.log();
        ASSERT_TRUE(p.ps);
        const arma::vec strain{3e-4, -1e-4, 0, 2e-4};
        ASSERT_TRUE(p.call(strain, 0, 0));
        arma::mat Dps(4, 4, arma::fill::zeros);
        OvpMechanicalUtils::elasticStiffness(Dps, c.E, c.nu, p.mask, true);
        EXPECT_LT(arma::abs(p.get(P::newStress) - Dps * strain).max(), 1e-9) << c.name;
        ASSERT_TRUE(p.accept());
        double previous = 0;
        for (double t : steps(c.end, 10)) {
            ASSERT_TRUE(p.call(strain, t, previous)) << c.name << p.model.log();
            ASSERT_TRUE(p.accept());
            previous = t;
            EXPECT_EQ(p.get(P::newStress)(2), 0.0) << c.name << " " << t;
        }
        EXPECT_LT(mises(p.get(P::newStress), p.mask), mises(Dps * strain, p.mask)) << c.name;
    }
}

// "WDCreep" is linear in the strain: a 3D point whose eps_zz is solved for
// sigma_zz = 0 has the in-plane stresses of the plane-stress point.
TEST(SolidFemPhysicsWDCreep, PlaneStressIsTheMixedControl3DRun)
{
    Point plane, solid;
    ASSERT_TRUE(plane.load("WDCreep", wd(), "PlaneStress")) << plane.model.log();
    ASSERT_TRUE(solid.load("WDCreep", wd())) << solid.model.log();
    const arma::vec in{3e-4, -1e-4, 0, 2e-4};
    double previous = 0;
    for (double t : {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}) {
        ASSERT_TRUE(plane.call(in, t, previous)) << t;
        // sigma_zz is affine in eps_zz: two calls give the root.
        arma::vec strain{in(0), in(1), 0, in(3), 0, 0};
        ASSERT_TRUE(solid.call(strain, t, previous));
        const double s0 = solid.get(P::newStress)(2);
        strain(2) = 1e-4;
        ASSERT_TRUE(solid.call(strain, t, previous));
        const double s1 = solid.get(P::newStress)(2);
        strain(2) = -s0 * 1e-4 / (s1 - s0);
        ASSERT_TRUE(solid.call(strain, t, previous));
        const arma::vec a = plane.get(P::newStress), b = solid.get(P::newStress);
        EXPECT_NEAR(b(2), 0.0, 1e-9) << t;
        for (int i : {0, 1})
            EXPECT_NEAR(a(i), b(i), 1e-9 * std::abs(a(0))) << t << " " << i;
        EXPECT_NEAR(a(3), b(3), 1e-9 * std::abs(a(0))) << t;
        EXPECT_NEAR(plane.attrScalar(OvpMaterialWDCreep::Damage), solid.attrScalar(OvpMaterialWDCreep::Damage), 1e-15);
        ASSERT_TRUE(plane.accept());
        ASSERT_TRUE(solid.accept());
        previous = t;
    }
    EXPECT_GT(plane.attrScalar(OvpMaterialWDCreep::Damage), 0.0);
}

// ---- Kelvin chain ---------------------------------------------------------------------------

Constants kelvin(Constants extra = {})
{
    return with({{"E0", "2e7"}, {"nu", "0"}, {"Ei", "{2e7, 1e7}"}, {"tau", "{1, 10}"}, {"alpha", "0"}}, extra);
}

// sigma_xx = 1000 kPa held from t = 0: eps_xx(t) = sigma / E0 + sum sigma /
// Ei (1 - exp(-t / tau_i)), each unit's creep strain its term.
double chainStrain(double t, int unit = -1)
{
    const double Ei[] = {2e7, 1e7}, tau[] = {1, 10};
    double eps = unit < 0 ? 1000 / 2e7 : 0.0;
    for (int k = 0; k < 2; ++k)
        if (unit < 0 || unit == k)
            eps += 1000 / Ei[k] * (1 - std::exp(-t / tau[k]));
    return eps;
}

TEST(SolidFemPhysicsKelvinChain, ConstantStressGivesTheChainsCompliance)
{
    for (double scale : {1.0, 86400.0}) {
        // In days, and in seconds with tau still in days.
        Point p;
        ASSERT_TRUE(p.load("solidifyingKelvinChain", kelvin())) << p.model.log();
        if (scale != 1.0)
            p.model.data()->setCurrentTimeUnit(Unit("s"));
        double previous = 0;
        for (double t : {0.0, 0.5, 1.0, 2.0, 5.0, 10.0}) {
            const arma::vec strain{chainStrain(t), 0, 0, 0, 0, 0};
            ASSERT_TRUE(p.call(strain, t * scale, previous * scale)) << p.model.log();
            EXPECT_NEAR(p.get(P::newStress)(0), 1000, 1e-7) << scale << " " << t;
            EXPECT_LT(arma::abs(p.get(P::newStress).tail(5)).max(), 1e-7);
            const arma::mat ecc(p.material->gaussAttrAc(0)->valueAt(p.e, 0, nullptr), 6, 2);
            if (t == 0.0) {
                EXPECT_EQ(arma::abs(ecc).max(), 0.0);
            }
            if (t == 5.0) {
                EXPECT_NEAR(chainStrain(5), 1.3901004e-4, 1e-11);
                EXPECT_NEAR(ecc(0, 0), 4.9663103e-5, 1e-12);
                EXPECT_NEAR(ecc(0, 1), 3.9346934e-5, 1e-12);
            }
            ASSERT_TRUE(p.accept());
            previous = t;
        }
    }
}

TEST(SolidFemPhysicsKelvinChain, AgeingAndTheTangent)
{
    // a_f = 1 + 1 / (2 sqrt(3 + 1)) = 1.25 divides the tangent.
    Point p;
    ASSERT_TRUE(p.load("solidifyingKelvinChain", kelvin({{"nu", "0.2"}}))) << p.model.log();
    Point q;
    ASSERT_TRUE(q.load("solidifyingKelvinChain", kelvin({{"nu", "0.2"}, {"alpha", "2"}}))) << q.model.log();
    const arma::vec strain{1e-4, -2e-5, 3e-5, 4e-5, -1e-5, 2e-5};
    arma::mat D0(6, 6, arma::fill::zeros), Da(6, 6, arma::fill::zeros);
    p.set(P::newStrain, strain);
    q.set(P::newStrain, strain);
    ASSERT_TRUE(p.material->mechanicalConstitutiveModel(p.e, D0, p.mp, &p.nat, arma::vec{5, 3}, 63, false));
    ASSERT_TRUE(q.material->mechanicalConstitutiveModel(q.e, Da, q.mp, &q.nat, arma::vec{5, 3}, 63, false));
    EXPECT_LT(arma::abs(Da * 1.25 - D0).max(), 1e-9 * arma::abs(D0).max());
    // The tangent is the derivative of the stress, also under plane stress
    // (the xx, yy, xy block).
    for (const char* physics : {"3D", "PlaneStress"}) {
        Point r;
        ASSERT_TRUE(r.load("solidifyingKelvinChain", kelvin({{"nu", "0.2"}, {"alpha", "2"}}), physics))
            << r.model.log();
        arma::vec s0 = strain.head(r.n);
        arma::mat D(r.n, r.n, arma::fill::zeros), Dfd(r.n, r.n, arma::fill::zeros);
        const double h = 1e-9;
        const std::vector<arma::uword> free = r.ps ? std::vector<arma::uword>{0, 1, 3}
                                                   : std::vector<arma::uword>{0, 1, 2, 3, 4, 5};
        for (arma::uword j : free) {
            arma::vec plus = s0, minus = s0;
            plus(j) += h;
            minus(j) -= h;
            ASSERT_TRUE(r.call(plus, 5, 3));
            const arma::vec sp = r.get(P::newStress);
            ASSERT_TRUE(r.call(minus, 5, 3));
            Dfd.col(j) = (sp - r.get(P::newStress)) / (2 * h);
        }
        r.set(P::newStrain, s0);
        ASSERT_TRUE(r.material->mechanicalConstitutiveModel(r.e, D, r.mp, &r.nat, arma::vec{5, 3}, r.mask, r.ps));
        for (arma::uword i : free)
            for (arma::uword j : free)
                EXPECT_NEAR(D(i, j), Dfd(i, j), 1e-6 * arma::abs(D).max()) << physics << " " << i << j;
    }
    // A zero step is elastic: sigma = E0 B deps.
    Point z;
    ASSERT_TRUE(z.load("solidifyingKelvinChain", kelvin({{"nu", "0.2"}}))) << z.model.log();
    ASSERT_TRUE(z.call(strain, 4, 4));
    arma::mat De(6, 6, arma::fill::zeros);
    OvpMechanicalUtils::elasticStiffness(De, 2e7, 0.2, 63, false);
    EXPECT_LT(arma::abs(z.get(P::newStress) - De * strain).max(), 1e-9);
    EXPECT_TRUE(z.get(P::newStress).is_finite());
    // Ageing needs a positive age.
    Point young;
    ASSERT_TRUE(young.load("solidifyingKelvinChain", kelvin({{"alpha", "2"}}))) << young.model.log();
    EXPECT_FALSE(young.call(strain, 0, 0));
    EXPECT_TRUE(young.model.logged("solidifyingKelvinChain: Error material age t_prev + dt/2 must be positive when "
                               "'alpha' is not 0."));
}

TEST(SolidFemPhysicsKelvinChain, TheLoadChecks)
{
    const struct {
        Constants extra;
        const char* message;
    } cases[] = {
        {{{"E0", "0"}}, "solidifyingKelvinChain: Error 'E0' property data. Value must be greater than zero."},
        {{{"alpha", "-1"}},
         "solidifyingKelvinChain: Error 'alpha' property data. Value must be greater than or equal to zero."},
        {{{"Ei", "{2e7, -1}"}}, "solidifyingKelvinChain: Error 'Ei' property data. All values must be greater than zero."},
        {{{"tau", "{1, 0}"}}, "solidifyingKelvinChain: Error 'tau' property data. All values must be greater than zero."},
        {{{"E0", "0/0"}}, "solidifyingKelvinChain: Error invalid value nan of property 'E0'."},
    };
    for (const auto& c : cases) {
        Point p;
        EXPECT_FALSE(p.load("solidifyingKelvinChain", kelvin(c.extra))) << c.message;
        EXPECT_TRUE(p.model.logged(c.message)) << c.message << "\n" << p.model.log();
    }
    // Three moduli, two times: a warning, two units.
    Point p;
    ASSERT_TRUE(p.load("solidifyingKelvinChain", kelvin({{"Ei", "{2e7, 1e7, 5e6}"}}))) << p.model.log();
    EXPECT_TRUE(p.model.logged("solidifyingKelvinChain: Incompatibility between 'Ei' and 'tau' vectors. The smallest "
                               "dimension will be used!"));
    ASSERT_TRUE(p.call(arma::vec{chainStrain(0), 0, 0, 0, 0, 0}, 0, 0));
    ASSERT_TRUE(p.accept());
    ASSERT_TRUE(p.call(arma::vec{chainStrain(5), 0, 0, 0, 0, 0}, 5, 0));
    EXPECT_NEAR(p.get(P::newStress)(0), 1000, 1e-7);
}

// ---- restart ------------------------------------------------------------------------------

// A unit hex8 on rollers at x = 0, y = 0, z = 0, its top lowered to
// eps_zz = -3.84615e-4 and held.
QByteArray heldCube(const char* material, const Constants& constants)
{
    Fixture f;
    f.dim = 3;
    f.cellType = "hex8";
    f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    f.physicsType = "3D";
    f.properties = "";
    f.constants = "";
    appendCreepProperties(material, constants, f.properties, f.constants);
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }},"
              " nodeValues = {{1, 0, 0, 0}, {2, nil, 0, 0}, {3, nil, nil, 0}, {4, 0, nil, 0}, {5, 0, 0, -3.84615e-4},"
              " {6, nil, 0, -3.84615e-4}, {7, nil, nil, -3.84615e-4}, {8, 0, nil, -3.84615e-4}} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix' }";
    return f.text().replace("materials = 'elastic'", "materials = '" + QByteArray(material) + "'");
}

// The elastic step at t = 0, then four time steps of dt; "save" writes the
// state after time step 2, "restore" reads it and takes steps 3 and 4.
QByteArray timeSteps(double dt, const char* mode, const QString& file)
{
    const QByteArray m(mode);
    return "local function dump(s, mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() +
           "', saveAndRestore = mode == 'file' or nil }\n"
           "  d:addGroupItem(modelData:mesh('m'))\n"
           "  d:addGroupItem(s)\n"
           "  return d\n"
           "end\n"
           "local dt = " + number(dt) + "\n"
           "local first, s = 1\n"
           "local function transient()\n"
           "  return fem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-8, iterationsMax = 50 })\n"
           "end\n"
           "if '" + m + "' == 'restore' then\n"
           "  s = transient()\n"
           "  local d = dump(s, 'restore')\n"
           "  if not (d:init() and d:load()) then error('no state restored') end\n"
           "  setCurrentTime(2 * dt)\n"
           "  first = 3\n"
           "else\n"
           "  setCurrentTime(0)\n"
           "  local e = fem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
           " iterationsStrategy = 'load control', loadPredictorIncrement = 1, loadMaxIncrement = 1, tolerance = 1e-12 })\n"
           "  for step = 1, 2 do\n"
           "    local _, converged = fem.step(e, step)\n"
           "    if not converged then error('the elastic step did not converge') end\n"
           "  end\n"
           "  fem.release(e)\n"
           "  s = transient()\n"
           "end\n"
           "for step = first, 4 do\n"
           "  local _, converged = fem.step(s, dt)\n"
           "  if not converged then error('step ' .. step .. ' did not converge') end\n"
           "  if '" + m + "' == 'save' and step == 2 then\n"
           "    local d = dump(s, 'file')\n"
           "    if not (d:init() and d:save()) then error('no state saved') end\n"
           "    d:flush()\n"
           "    break\n"
           "  end\n"
           "end\n"
           "fem.release(s)\n";
}

// The stress and the history attribute at point 0.
arma::vec heldState(Model& model, int attribute)
{
    const OvElement* e = element(model, 0);
    const auto* m = model.physics()->material(e);
    OvpMechanicPoint* mp = model.physics()->mechanicPoint();
    const OvGaussAccessor* h = m->gaussAttrAc(attribute);
    return arma::join_cols(arma::vec(mp->savedAc(P::newStress)->valueAt(e, 0, nullptr), 6),
                           arma::vec(h->valueAt(e, 0, nullptr), h->info()->size()));
}

// Dumped after step 2 and restored in a fresh run, the last steps end where
// the uninterrupted run does: hardening, damage and unit strains are in the dump.
TEST(SolidFemPhysicsCreep, ARestoredRunGoesOnFromItsHistory)
{
    const Constants edmt{{"E", "2.6e6"}, {"nu", "0.3"}, {"T", "300"}, {"DEDT", "1e-8"}, {"So", "1000"},
                         {"AN1", "3"}, {"AN2", "3"}, {"QT", "5e4"}, {"R", "8.314"}, {"To", "300"}, {"XKo", "1"},
                         {"Xm", "1"}, {"Xc", "0"}, {"alphaH", "2"}, {"betaH", "0"}, {"deltaMin", "0.5"}};
    const struct {
        const char* name;
        Constants constants;
        int attribute;
        double dt;
    } cases[] = {
        {"EDMTCreep", edmt, C::Hardening, 5e3},
        {"WDCreep", wd(), OvpMaterialWDCreep::Damage, 0.5},
        {"solidifyingKelvinChain", kelvin({{"nu", "0.2"}}), OvpMaterialSolidifyingKelvinChain::UnitCreepStrains, 1},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("held.dmp");
        const QByteArray model = heldCube(c.name, c.constants);
        arma::vec whole;
        {
            Model m;
            ASSERT_TRUE(m.load(model, timeSteps(c.dt, "", ""))) << c.name << m.log();
            ASSERT_TRUE(m.run()) << c.name << m.log();
            whole = heldState(m, c.attribute);
        }
        EXPECT_GT(arma::abs(whole.tail(whole.n_elem - 6)).max(), 0.0) << c.name;
        {
            Model m;
            ASSERT_TRUE(m.load(model, timeSteps(c.dt, "save", file))) << c.name << m.log();
            ASSERT_TRUE(m.run()) << c.name << m.log();
        }
        Model m;
        ASSERT_TRUE(m.load(model, timeSteps(c.dt, "restore", file))) << c.name << m.log();
        ASSERT_TRUE(m.run()) << c.name << m.log();
        const arma::vec restored = heldState(m, c.attribute);
        EXPECT_LT(arma::abs(restored.head(6) - whole.head(6)).max(), 1e-12 * arma::abs(whole.head(6)).max())
            << c.name;
        EXPECT_LT(arma::abs(restored.tail(restored.n_elem - 6) - whole.tail(whole.n_elem - 6)).max(),
                  1e-12 * arma::abs(whole.tail(whole.n_elem - 6)).max())
            << c.name;
    }
}

// Static nonlinear steps at t = dt .. 4 dt: the top lowered in the first
// step and held; "save" writes the state after step 2 and stops, "restore"
// reads it and takes steps 3 and 4.
QByteArray staticTimeSteps(double dt, const char* mode, const QString& file)
{
    const QByteArray m(mode);
    return "local s = fem.init('p', 'ns', { type = 'static nonlinear', incrementsStrategy = 'load control',"
           " iterationsStrategy = 'load control', loadPredictorIncrement = 1, loadMaxIncrement = 0,"
           " tolerance = 1e-12, iterationsMax = 50 })\n"
           "local function dump(mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() +
           "', saveAndRestore = mode == 'file' or nil }\n"
           "  d:addGroupItem(modelData:mesh('m'))\n"
           "  d:addGroupItem(s)\n"
           "  return d\n"
           "end\n"
           "local dt, first = " + number(dt) + ", 1\n"
           "setCurrentTime(0)\n"
           "if '" + m + "' == 'restore' then\n"
           "  local d = dump('restore')\n"
           "  if not (d:init() and d:load()) then error('no state restored') end\n"
           "  setCurrentTime(2 * dt)\n"
           "  first = 3\n"
           "end\n"
           "for step = first, 4 do\n"
           "  setCurrentTime(step * dt)\n"
           "  local _, converged = fem.step(s, step)\n"
           "  if not converged then error('step ' .. step .. ' did not converge') end\n"
           "  if '" + m + "' == 'save' and step == 2 then\n"
           "    local d = dump('file')\n"
           "    if not (d:init() and d:save()) then error('no state saved') end\n"
           "    d:flush()\n"
           "    break\n"
           "  end\n"
           "end\n"
           "fem.release(s)\n";
}

// The static solver's dump holds the accepted state of its last step: a
// held strain relaxing through static steps at moving times goes on after
// a restore as the uninterrupted run does (the stress of the step before
// the dump would merge the last increment into the next one).
TEST(SolidFemPhysicsCreep, AStaticRunRestoredAtAMovingTimeGoesOnFromItsLastStep)
{
    const struct {
        const char* name;
        Constants constants;
        int attribute;
        double dt;
    } cases[] = {
        {"solidifyingKelvinChain", kelvin({{"nu", "0.2"}}), OvpMaterialSolidifyingKelvinChain::UnitCreepStrains, 1},
        {"WDCreep", wd(), OvpMaterialWDCreep::Damage, 0.5},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("held.dmp");
        const QByteArray model = heldCube(c.name, c.constants);
        arma::vec whole, second;
        {
            Model m;
            ASSERT_TRUE(m.load(model, staticTimeSteps(c.dt, "", ""))) << c.name << m.log();
            ASSERT_TRUE(m.run()) << c.name << m.log();
            whole = heldState(m, c.attribute);
        }
        {
            Model m;
            ASSERT_TRUE(m.load(model, staticTimeSteps(c.dt, "save", file))) << c.name << m.log();
            ASSERT_TRUE(m.run()) << c.name << m.log();
            second = heldState(m, c.attribute);
        }
        // The stress relaxed after step 2: the held path is no proportional one.
        EXPECT_GT(arma::abs(second.head(6) - whole.head(6)).max(), 1e-6 * arma::abs(whole.head(6)).max()) << c.name;
        Model m;
        ASSERT_TRUE(m.load(model, staticTimeSteps(c.dt, "restore", file))) << c.name << m.log();
        ASSERT_TRUE(m.run()) << c.name << m.log();
        const arma::vec restored = heldState(m, c.attribute);
        const arma::uword n = whole.n_elem;
        EXPECT_LT(arma::abs(restored.head(6) - whole.head(6)).max(), 1e-10 * arma::abs(whole.head(6)).max())
            << c.name << restored.t() << whole.t();
        EXPECT_LT(arma::abs(restored.tail(n - 6) - whole.tail(n - 6)).max(), 1e-10 * arma::abs(whole.tail(n - 6)).max())
            << c.name << restored.t() << whole.t();
    }
}

// A unit hex8 on rollers at x = 0, y = 0 and z = 0 under a held uniaxial
// stress: forces of -q / 4 at the four top nodes.
QByteArray stressedCube(const char* material, const Constants& constants, double q)
{
    QByteArray cube = heldCube(material, constants);
    const QByteArray f = number(-q / 4);
    cube.replace("{5, 0, 0, -3.84615e-4}, {6, nil, 0, -3.84615e-4}, {7, nil, nil, -3.84615e-4}, "
                 "{8, 0, nil, -3.84615e-4}",
                 "{5, 0, 0}, {6, nil, 0}, {8, 0}");
    cube.replace("BoundaryCondition{ id = 'fix'",
                 "BoundaryCondition{ id = 'top', type = 'node concentrated forces', mesh = 'm', properties = "
                 "{{ id = 'f', unit = 'kN', dim = 3 }}, nodeValues = {{5, {0, 0, " + f + "}}, {6, {0, 0, " + f +
                     "}}, {7, {0, 0, " + f + "}}, {8, {0, 0, " + f + "}}} }\nBoundaryCondition{ id = 'fix'");
    cube.replace("boundaryConditions = { 'fix' }", "boundaryConditions = { 'fix', 'top' }");
    return cube;
}

// The solvers that take steps: static steps of the first nonlinear solver
// (fem.init / fem.step) or of the second (fem.solverInit / fem.solverStep),
// and time steps of the transient nonlinear solver.
enum class Stepper { First, Second, Transient };

// Steps to the given times; each logs "held <step> <eps_zz> <sigma_zz>".
// "save" writes the state after step dumpStep and stops; "restore" reads it
// and takes the rest.
QByteArray heldSteps(Stepper stepper, const std::vector<double>& times, const char* mode = "", int dumpStep = 0,
                     const QString& file = QString())
{
    QByteArray list;
    for (double t : times)
        list += number(t) + ", ";
    const QByteArray m(mode);
    const QByteArray staticOptions = "{ type = 'static nonlinear', incrementsStrategy = 'load control',"
                                     " iterationsStrategy = 'load control', loadPredictorIncrement = 1,"
                                     " loadMaxIncrement = 0, tolerance = 1e-12, iterationsMax = 50 }";
    const QByteArray log =
        "  logMsg('info', string.format('held %d %.17g %.17g', step, u:value(7)(3), S:value(mesh:cell(1), 1)(3)))\n";
    // A transient run starts from the converged elastic step of a static
    // solver released before it.
    const QByteArray init =
        stepper == Stepper::Transient
            ? "local e, step = fem.init('p', 'ns', " + staticOptions + "), 1\n"
              "if not select(2, fem.step(e, 1)) then error('the elastic step did not converge') end\n" + log +
                  "fem.release(e)\n"
                  "local s = fem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-10, iterationsMax = 50 })\n"
            : "local s = fem." + QByteArray(stepper == Stepper::Second ? "solverInit" : "init") + "('p', 'ns', " +
                  staticOptions + ")\n";
    // The transient solver moves the time itself; the second solver raises
    // an error for a step that does not converge.
    const QByteArray step =
        stepper == Stepper::Transient ? "  local converged = select(2, fem.step(s, times[step] - currentTime()))\n"
        : stepper == Stepper::Second  ? "  setCurrentTime(times[step])\n"
                                        "  local converged = fem.solverStep(s, step) and true\n"
                                      : "  setCurrentTime(times[step])\n"
                                        "  local converged = select(2, fem.step(s, step))\n";
    return "local mesh = modelData:mesh('m')\n"
           "local u, S = mesh:nodeValueAccessor('u'), mesh:gaussAttributeAccessor('S')\n"
           "setCurrentTime(0)\n" +
           init +
           "local function dump(mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() +
           "', saveAndRestore = mode == 'file' or nil }\n"
           "  d:addGroupItem(modelData:mesh('m'))\n"
           "  d:addGroupItem(s)\n"
           "  return d\n"
           "end\n"
           // A transient run has taken step 1 (t = 0) with the static solver.
           "local times, first = { " + list + "}, " + (stepper == Stepper::Transient ? "2" : "1") + "\n"
           "if '" + m + "' == 'restore' then\n"
           "  local d = dump('restore')\n"
           "  if not (d:init() and d:load()) then error('no state restored') end\n"
           "  first = " + QByteArray::number(dumpStep + 1) + "\n"
           "  setCurrentTime(times[first - 1])\n"
           "end\n"
           "for step = first, #times do\n" + step +
           "  if not converged then error('step ' .. step .. ' did not converge') end\n" +
           log +
           "  if '" + m + "' == 'save' and step == " + QByteArray::number(dumpStep) + " then\n"
           "    local d = dump('file')\n"
           "    if not (d:init() and d:save()) then error('no state saved') end\n"
           "    d:flush()\n"
           "    break\n"
           "  end\n"
           "end\n"
           "fem.release(s)\n";
}

// The strain and stress each step logged, by step.
std::map<int, std::pair<double, double>> heldLog(const Model& m)
{
    std::map<int, std::pair<double, double>> values;
    const QRegularExpression line(QStringLiteral("held (\\d+) (\\S+) (\\S+)"));
    for (auto it = line.globalMatch(QString::fromStdString(m.log())); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        values[match.captured(1).toInt()] = {match.captured(2).toDouble(), match.captured(3).toDouble()};
    }
    return values;
}

// A step whose time equals the previous one (an instantaneous load change
// after creep) adds no creep and keeps all history: under a held stress the
// strain meets the law's closed form at every step, before, at and after the
// zero-duration step, with either nonlinear solver.
TEST(SolidFemPhysicsCreep, AZeroDurationStepKeepsTheHistory)
{
    // Power law under q = 1000 kPa: eps_zz = -q / E - A1 (q / So)^3 t. Kelvin
    // chain under 1000 kPa: eps_zz = -chainStrain(t) (nu = 0).
    const double dp = 2e4;
    const struct {
        const char* name;
        Constants constants;
        std::vector<double> times;
        std::function<double(double)> strain;
    } cases[] = {
        {"DPCreep", dpRelaxation({{"STol", "1e-6"}}), {0, dp, 2 * dp, 2 * dp, 3 * dp, 5 * dp},
         [](double t) { return -1000 / 2.6e6 - 1e-9 * t; }},
        {"solidifyingKelvinChain", kelvin(), {0, 0.5, 1, 1, 2, 5}, [](double t) { return -chainStrain(t); }},
        // Rate independent, nothing may change after the load: von Mises with
        // linear hardening, eps_zz = -(q / E + (q - Sy0) / K) at q = 300 kPa.
        {"vonMises", {{"E", "2e5"}, {"nu", "0.3"}, {"Sy0", "250"}, {"K", "1e4"}}, {0, 1, 2, 2, 3, 4},
         [](double) { return -(300 / 2e5 + 50 / 1e4); }},
    };
    for (const auto& c : cases)
        for (Stepper stepper : {Stepper::First, Stepper::Second, Stepper::Transient}) {
            Model m;
            const double q = QByteArray(c.name) == "vonMises" ? 300 : 1000;
            ASSERT_TRUE(m.load(stressedCube(c.name, c.constants, q), heldSteps(stepper, c.times)))
                << c.name << m.log();
            ASSERT_TRUE(m.run()) << c.name << m.log();
            const auto values = heldLog(m);
            const bool transient = stepper == Stepper::Transient;
            ASSERT_EQ(values.size(), c.times.size()) << c.name << m.log();
            for (const auto& [step, v] : values) {
                const double expected = c.strain(c.times[step - 1]);
                EXPECT_NEAR(v.first, expected, (transient ? 1e-7 : 1e-9) * std::abs(expected))
                    << c.name << " solver " << int(stepper) << ", step " << step;
                EXPECT_NEAR(v.second, -q, 1e-6 * q) << c.name << " step " << step;
            }
        }
}

// The held-strain form: the top lowered at t = 0 and held, the power law
// relaxes as q(t) = (q0^-2 + 2 E A1 t / So^3)^(-1/2); a lost step would be a
// 5 % error. Creep damage neither grows nor heals in a zero-duration step,
// and a dump taken there goes on as the uninterrupted run.
TEST(SolidFemPhysicsCreep, AZeroDurationStepUnderAHeldStrainAndItsDump)
{
    const double dt = 2e4;
    const std::vector<double> times{0, dt, 2 * dt, 2 * dt, 3 * dt, 4 * dt};
    {
        Model m;
        ASSERT_TRUE(m.load(heldCube("DPCreep", dpRelaxation({{"STol", "1e-8"}})), heldSteps(Stepper::First, times)))
            << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        for (const auto& [step, v] : heldLog(m)) {
            const double t = times[step - 1], q = std::pow(1e-6 + 2 * 2.6e6 * 1e-9 * t / 1e9, -0.5);
            EXPECT_NEAR(-v.second, q, 1e-4 * q) << "step " << step;
        }
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("zero.dmp");
    const QByteArray model = heldCube("WDCreep", wd());
    const std::vector<double> wdTimes{0, 0.5, 1, 1, 1.5, 2};
    std::map<int, std::pair<double, double>> whole, restored;
    arma::vec end;
    {
        Model m;
        ASSERT_TRUE(m.load(model, heldSteps(Stepper::First, wdTimes))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
        whole = heldLog(m);
        end = heldState(m, OvpMaterialWDCreep::Damage);
    }
    ASSERT_EQ(whole.size(), wdTimes.size());
    // The stress relaxes in every timed step and stays in the zero one.
    EXPECT_GT(std::abs(whole[3].second - whole[2].second), 1e-6 * std::abs(whole[2].second));
    EXPECT_NEAR(whole[4].second, whole[3].second, 1e-12 * std::abs(whole[3].second));
    EXPECT_GT(std::abs(whole[5].second - whole[4].second), 1e-6 * std::abs(whole[4].second));
    {
        Model m;
        ASSERT_TRUE(m.load(model, heldSteps(Stepper::First, wdTimes, "save", 4, file))) << m.log();
        ASSERT_TRUE(m.run()) << m.log();
    }
    Model m;
    ASSERT_TRUE(m.load(model, heldSteps(Stepper::First, wdTimes, "restore", 4, file))) << m.log();
    ASSERT_TRUE(m.run()) << m.log();
    restored = heldLog(m);
    for (int step : {5, 6}) {
        ASSERT_TRUE(restored.count(step)) << step << m.log();
        EXPECT_NEAR(restored[step].second, whole[step].second, 1e-10 * std::abs(whole[step].second)) << step;
    }
    const arma::vec damage = heldState(m, OvpMaterialWDCreep::Damage);
    EXPECT_GT(end(6), 0.0);
    EXPECT_NEAR(damage(6), end(6), 1e-10 * end(6));
}

// ---- registry ---------------------------------------------------------------------------

template <class T>
bool is(const OvpFemPhysicsCommonMaterial* m)
{
    return dynamic_cast<const T*>(m) != nullptr;
}

TEST(SolidFemPhysicsCreep, EachNameCreatesItsClassUnderItsId)
{
    Point p;
    ASSERT_TRUE(p.load("DPCreep", dpRelaxation())) << p.model.log();
    const OvpFemPhysicsCommonMaterialFactory* registry = OvpMechanicalPhysicsFactory::materialFactory(p.model.data());
    ASSERT_NE(registry, nullptr);
    const struct {
        const char* name;
        int id;
        bool (*isClass)(const OvpFemPhysicsCommonMaterial*);
        int properties;
        bool saved;
    } cases[] = {
        {"DMCreep", 12, &is<OvpMaterialDMCreep>, 15, false},
        {"PLCreep", 23, &is<OvpMaterialPowerLawCreep>, 12, false},
        {"DPCreep", 24, &is<OvpMaterialDPCreep>, 16, false},
        {"EDMTCreep", 29, &is<OvpMaterialEDMTCreep>, 21, true},
        {"MDCreep", 30, &is<OvpMaterialMDCreep>, 25, true},
        {"MACreep", 20, &is<OvpMaterialMACreep>, 11, false},
        {"WDCreep", 27, &is<OvpMaterialWDCreep>, 11, true},
        {"WDTCreep", 28, &is<OvpMaterialWDTCreep>, 14, true},
        {"solidifyingKelvinChain", 25, &is<OvpMaterialSolidifyingKelvinChain>, 5, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry->typeIndex(c.name), c.id) << c.name;
        std::unique_ptr<OvpFemPhysicsCommonMaterial> m(
            registry->instance(p.model.data(), c.name, p.model.physics()->logger()));
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_TRUE(c.isClass(m.get())) << c.name;
        const QMap<QString, QVariant>* d = m->materialMetaDataMap();
        EXPECT_EQ(d->value("properties").value<OvpFemPhysicsCommon::ValueList>().size(), c.properties) << c.name;
        EXPECT_EQ(d->value("savedGaussAttributes").value<OvpFemPhysicsCommon::IntList>(),
                  !c.saved ? OvpFemPhysicsCommon::IntList{}
                           : OvpFemPhysicsCommon::IntList{QByteArray(c.name) == "solidifyingKelvinChain" ? 1 : 3})
            << c.name;
    }
}

}  // namespace
