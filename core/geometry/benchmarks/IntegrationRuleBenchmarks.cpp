// integrationPoint in an element loop, against reading the same values from a
// plain array. Allocations inside the loop are counted and reported.
#include "geometry/OvHexIntegrationRules.h"
#include "geometry/OvIntegrationRule.h"
#include "geometry/OvWedgeGaussIntegrationRule.h"

#include "testsupport/OvAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Turns the benchmark argument into a rule: 0 gives a 3 x 3 x 3 hexahedron rule of 27 points, 1 an
// open Newton rule of order 5 with 56 points, and anything else a wedge rule of 6 x 3 = 18 points.
// The result for 1 comes from a lookup that can return null, so callers must test it.
std::unique_ptr<OvIntegrationRule> makeRule(int which) {
  switch (which) {
  case 0: return std::make_unique<OvHexGaussIntegrationRule>(3, 3, 3);
  case 1:
    return std::unique_ptr<OvIntegrationRule>(
        OvIntegrationRule::instance(OV_TET4, 0, 0, OpenNewtonRule, 5, -1, -1));
  default: return std::make_unique<OvWedgeGaussIntegrationRule>(6, 3);
  }
}

void ruleLoop(benchmark::State& state) {
  const std::unique_ptr<OvIntegrationRule> rule = makeRule(int(state.range(0)));
  if (!rule) {
    state.SkipWithError("rule not available");
    return;
  }
  state.SetLabel(rule->ruleName().toStdString());
  // Sized once here, so the loop has no reason to resize it.
  arma::vec coord(rule->numNaturalCoord());
  double w = 0;
  // Read after the label and the vector are set up, so their allocations stay out of the count.
  const long before = OvAllocationCount();
  for (auto _ : state) {
    double sum = 0;
    // numPoints() is called again on each step and is part of the measured cost; arrayLoop keeps
    // it in n.
    for (int i = 0; i < rule->numPoints(); ++i) {
      rule->integrationPoint(i, coord, &w);
      sum += w * coord[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  // A total over all iterations, not a value per call.
  state.counters["allocations"] = double(OvAllocationCount() - before);
  state.SetItemsProcessed(state.iterations() * rule->numPoints());
}

void arrayLoop(benchmark::State& state) {
  const std::unique_ptr<OvIntegrationRule> rule = makeRule(int(state.range(0)));
  if (!rule) {
    state.SkipWithError("rule not available");
    return;
  }
  state.SetLabel(rule->ruleName().toStdString());
  const int n = rule->numPoints(), d = rule->numNaturalCoord();
  // Point i fills entries i * d to i * d + d - 1, so with d = 3 point 2 starts at entry 6.
  std::vector<double> points(size_t(n) * d), weights(n);
  arma::vec coord(d);
  for (int i = 0; i < n; ++i) {
    rule->integrationPoint(i, coord, &weights[i]);
    for (int k = 0; k < d; ++k)
      points[size_t(i) * d + k] = coord[k];
  }
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      // Copies all d coordinates although the sum reads only the first, to match the work of
      // integrationPoint.
      for (int k = 0; k < d; ++k)
        coord[k] = points[size_t(i) * d + k];
      sum += weights[i] * coord[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(ruleLoop)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(arrayLoop)->Arg(0)->Arg(1)->Arg(2);

} // namespace
