// Element calls of the embedded-fracture solids on the cracked bar (the
// inclined crack of the tests), after its solve: the solid plugin's
// "EmbeddedPE" and the enriched plugin's "embeddedPE", condensed and with
// global jumps, each on an uncut quad4 (the baseline of that physics) and
// on the cut one (within 4 times it). Reported per element. Run by hand.

#include "tests/EfemElementSets.h"
#include "tests/EfemEmbeddedBar.h"
#include "EfemBenchmarkPlate.h"

#include "model/OvElementDof.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "physics/OvpFemPhysics.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvCell.h"
#include "testsupport/OvModelHarness.h"

#include <benchmark/benchmark.h>

#include <memory>
#include "OrvaTestPaths.h"

namespace {

using namespace embeddedbar;

QByteArray modelOf(int physics)
{
    const arma::vec a{1.2, 0.0}, b{1.8, 1.0};
    const QByteArray text = physics == 0 ? solidBarModel(a, b)
                                         : barModel(a, b, physics == 1 ? ", staticCondensation = true" : "");
    return OvModelHarness::withScript(text, "fem.solve('p', 'ns')\n");
}

// physics 0: the solid's, 1: the enriched one condensed, 2: with global
// jumps; cell 0 is uncut, cell 1 cut.
void BM_EmbeddedElementCall(benchmark::State& state)
{
    const int physics = int(state.range(0)), cell = int(state.range(1));
    OvModelHarness model(ORVA_PLUGIN_DIR);
    if (!model.loadModel(modelOf(physics)) || !model.run()) {
        state.SkipWithError(("model not run\n" + model.log()).c_str());
        return;
    }
    auto* p = dynamic_cast<OvpFemPhysics*>(model.data()->solutionData()->physics().value("p"));
    const auto* e = static_cast<const OvElement*>(static_cast<OvCellMesh*>(model.mesh("m"))->cell(cell));
    EfemElementSets sets(p->dofMapping(e)->numDof());
    p->beforeElementStiffnessLoop(sets.matrices, sets.vectors);
    for (auto _ : state)
        benchmark::DoNotOptimize(p->fillElementData(e, sets.matrices, sets.vectors));
    efemCountElementTime(state, 1.0);
}

}  // namespace

BENCHMARK(BM_EmbeddedElementCall)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);
