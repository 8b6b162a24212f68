// One 3D call of the creep and viscoelastic laws at point 0 of a hex8,
// repeated from the same held state: "DPCreep" and "EDMTCreep" at STol 1e-4
// and 1e-6 over an interval their Heun loop takes in one sub-step and over
// a relaxation interval, "MACreep", "WDCreep" and a five-unit
// "solidifyingKelvinChain". Targets are ratios to BM_ElasticConstitutiveCall
// of the same run. Counters: heap blocks (operator new and aligned) per
// call; the sub-steps and trials of a call, from a counting copy of the law
// called once outside the timing; the bytes per point of the mesh's Gauss
// attributes (doubles times states).

#include "OvpCreepProperties.h"
#include "OvpKernelModels.h"

#include "materials/OvpMaterialDPCreep.h"
#include "materials/OvpMaterialEDMTCreep.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterial.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

namespace {

using namespace solidtest;
using P = OvpMechanicPoint;
typedef std::vector<std::pair<QByteArray, QByteArray>> Constants;

// The rate evaluations of the counting laws since reset: a trial of the
// Heun loop evaluates twice from one start time, an accepted sub-step moves
// the start. One counted call at a time.
struct RateCount {
    static void reset()
    {
        evaluations = substeps = 0;
        start = std::numeric_limits<double>::quiet_NaN();
    }
    static inline long evaluations = 0, substeps = 0;
    static inline double start = 0.0;
};

template <class Law>
class Counting : public Law
{
public:
    using Law::Law;
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* sim, int index, const QString& name,
                                                 const OvLogCategory& logger)
    {
        return new Counting(index, name, logger, sim);
    }
    double fillCreepStrainRate(const OvElement* e, const OvpMechanicPoint* mp, const arma::Col<double>* coords,
                               const arma::Col<double>& times, double q,
                               OvpMaterialCreep::HardeningState* hardening) const override
    {
        ++RateCount::evaluations;
        if (times(1) != RateCount::start) {
            RateCount::start = times(1);
            ++RateCount::substeps;
        }
        return Law::fillCreepStrainRate(e, mp, coords, times, q, hardening);
    }
};

// A hex8 of the law, its point 0 holding strain with stress oldStress since
// the last accepted state (newStrain - oldStrain = increment).
struct CreepPoint {
    Model model;
    const OvpMechanicalMaterial* material = nullptr;
    const OvElement* e = nullptr;
    OvpMechanicPoint* mp = nullptr;
    arma::mat D = arma::mat(6, 6);
    const arma::vec nat = arma::vec(3, arma::fill::zeros);

    bool load(const char* name, const Constants& constants, const arma::vec& oldStress, const arma::vec& strain,
              const arma::vec& increment)
    {
        Fixture f = oneCell(3, "hex8",
                            {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                            "3D");
        f.properties = f.constants = "";
        appendCreepProperties(name, constants, f.properties, f.constants);
        if (!model.load(f.text().replace("materials = 'elastic'", "materials = '" + QByteArray(name) + "'")))
            return false;
        e = element(model, 0);
        mp = model.physics()->mechanicPoint();
        mp->ip = 0;
        material = dynamic_cast<const OvpMechanicalMaterial*>(model.physics()->material(e));
        const arma::vec newStrain = strain + increment;
        return material && mp->savedAc(P::oldStress)->setValue(e, 0, oldStress.memptr()) &&
               mp->savedAc(P::oldStrain)->setValue(e, 0, strain.memptr()) &&
               mp->savedAc(P::newStrain)->setValue(e, 0, newStrain.memptr());
    }
    bool call(const arma::vec& times) { return material->mechanicalConstitutiveModel(e, D, mp, &nat, times, 63, false); }
    // Doubles times states of every Gauss attribute on the mesh, in bytes.
    double bytesPerPoint() const
    {
        double bytes = 0.0;
        const OvElementMesh* mesh = model.mesh();
        for (const QString& id : mesh->gaussAttributeIds())
            bytes += 8.0 * mesh->gaussAttributeInfo(id)->size() * std::max(1, mesh->numGaussAttributeStates(id));
        return bytes;
    }
};

// Times the call; with countAs, a counting copy of the law registered under
// that name reports the sub-steps and trials of one call.
void creepCall(benchmark::State& state, const char* name, const Constants& constants, const arma::vec& oldStress,
               const arma::vec& strain, const arma::vec& increment, const arma::vec& times,
               const char* countAs = nullptr)
{
    CreepPoint point;
    if (!point.load(name, constants, oldStress, strain, increment)) {
        state.SkipWithError("model not loaded");
        return;
    }
    // Never time a failing call.
    if (!point.call(times)) {
        state.SkipWithError(point.model.log().c_str());
        return;
    }
    const long before = heapAllocations();
    long calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(point.call(times));
        ++calls;
    }
    state.counters["allocs/call"] = double(heapAllocations() - before) / double(std::max(calls, 1L));
    state.counters["bytes/point"] = point.bytesPerPoint();
    if (!countAs)
        return;
    CreepPoint counted;
    if (!counted.load(countAs, constants, oldStress, strain, increment)) {
        state.SkipWithError("counting model not loaded");
        return;
    }
    RateCount::reset();
    if (!counted.call(times)) {
        state.SkipWithError(counted.model.log().c_str());
        return;
    }
    state.counters["substeps/call"] = double(RateCount::substeps);
    state.counters["trials/call"] = double(RateCount::evaluations) / 2.0;
}

// G = 1e6 kPa (E = 2.6e6, nu = 0.3); pure shear of q = 1000 kPa held.
const arma::vec kShearStress{0, 0, 0, 1000 / std::sqrt(3.0), 0, 0};
const arma::vec kShearStrain{0, 0, 0, 1000 / std::sqrt(3.0) / 1e6, 0, 0};
const arma::vec kHeld(6, arma::fill::zeros);

// Arguments: the law (0 "DPCreep", 1 "EDMTCreep"), STol = 10^-arg, the
// interval (0: 1 s, one sub-step; 1: the relaxation of the creep tests, 1e5 s
// for DP, 2e4 s for EDMT).
void BM_CreepCall(benchmark::State& state)
{
    static const bool registered =
        registerTestMaterial("benchCountingDPCreep", &Counting<OvpMaterialDPCreep>::instance) >= 0 &&
        registerTestMaterial("benchCountingEDMTCreep", &Counting<OvpMaterialEDMTCreep>::instance) >= 0;
    if (!registered) {
        state.SkipWithError("counting laws not registered");
        return;
    }
    const bool edmt = state.range(0) == 1;
    const QByteArray tol = "1e-" + QByteArray::number(int(state.range(1)));
    const Constants dp{{"E", "2.6e6"}, {"nu", "0.3"}, {"A1", "1e-9"}, {"n1", "3"}, {"Q1", "0"}, {"A2", "0"},
                       {"n2", "1"},    {"Q2", "0"},   {"So", "1000"}, {"R", "8.314"}, {"T", "300"}, {"STol", tol}};
    const Constants transient{{"E", "2.6e6"}, {"nu", "0.3"}, {"R", "8.314"}, {"T", "300"}, {"DEDT", "1e-8"},
                              {"So", "1000"}, {"AN1", "3"},  {"AN2", "3"},   {"QT", "5e4"}, {"To", "300"},
                              {"XKo", "1"},   {"Xm", "1"},   {"Xc", "0"},    {"alphaH", "2"}, {"betaH", "0"},
                              {"deltaMin", "0.5"}, {"STol", tol}};
    const double dt = state.range(2) == 0 ? 1.0 : edmt ? 2e4 : 1e5;
    state.SetLabel((edmt ? "EDMTCreep STol " : "DPCreep STol ") + tol.toStdString() +
                   (state.range(2) == 0 ? " dt 1 s" : " relaxation"));
    creepCall(state, edmt ? "EDMTCreep" : "DPCreep", edmt ? transient : dp, kShearStress, kShearStrain, kHeld,
              arma::vec{dt, 0}, edmt ? "benchCountingEDMTCreep" : "benchCountingDPCreep");
}

// Argument: 0 "MACreep" and 1 "WDCreep" under q = 300 kPa over 1 s from
// t = 0 (their clocks are absolute), 2 a five-unit "solidifyingKelvinChain"
// loaded by a strain increment over day 1 to 2.
void BM_ExplicitCreepCall(benchmark::State& state)
{
    const arma::vec shear{0, 0, 0, 300 / std::sqrt(3.0), 0, 0}, shearStrain = shear / 1e6;
    switch (state.range(0)) {
    case 0:
        state.SetLabel("MACreep");
        creepCall(state, "MACreep",
                  {{"E", "2.5e6"}, {"nu", "0.25"}, {"C1", "1e3"}, {"C2", "1e12"}, {"A1", "1e-20"}, {"A2", "1e-22"},
                   {"N", "3"}, {"B", "1e4"}, {"R", "2"}},
                  shear, shearStrain, kHeld, arma::vec{1, 0});
        break;
    case 1:
        state.SetLabel("WDCreep");
        creepCall(state, "WDCreep",
                  {{"E", "2.5e6"}, {"nu", "0.25"}, {"A", "1e3"}, {"B", "1e9"}, {"C1", "1e12"}, {"C2", "1e-22"},
                   {"N", "3"}, {"F", "1e6"}, {"R", "1"}},
                  shear, shearStrain, kHeld, arma::vec{1, 0});
        break;
    default:
        state.SetLabel("solidifyingKelvinChain 5 units");
        creepCall(state, "solidifyingKelvinChain",
                  {{"E0", "2e7"}, {"nu", "0.2"}, {"Ei", "{2e7, 1e7, 5e6, 2.5e6, 1e6}"},
                   {"tau", "{1, 10, 100, 1000, 10000}"}, {"alpha", "0"}},
                  arma::vec{1000, 0, 0, 0, 0, 0}, arma::vec{5e-5, -1e-5, -1e-5, 0, 0, 0},
                  arma::vec{1e-5, -2e-6, -2e-6, 0, 0, 0}, arma::vec{2, 1});
        break;
    }
}

BENCHMARK(BM_CreepCall)->ArgsProduct({{0, 1}, {4, 6}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplicitCreepCall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
