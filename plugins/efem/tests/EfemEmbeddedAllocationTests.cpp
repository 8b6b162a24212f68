// The cut quad of "embeddedPE" allocates nothing per integration point: with
// jumps condensed or global, its call costs as many heap blocks when the
// quads integrate with 2n points as with n.

#include "tests/EfemElementSets.h"
#include "tests/EfemEmbeddedBar.h"
#include "tests/EfemModelFixture.h"

#include "testsupport/OvAllocationCounter.h"
#include "OvpAlignedAllocationCounter.h"

#include "physics/EfemMechanicEmbeddedFracture.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCellMesh.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"

namespace {

// Only the difference of two readings means anything, since both counters also hold whatever ran
// earlier.
long blocks() { return OvAllocationCount() + OvpAlignedAllocationCount(); }

// The heap blocks of the cut quad's second call, and its bulk points.
std::pair<long, int> allocationsOfACutCall(const char* rule, bool condensed)
{
    QByteArray text = embeddedbar::barModel({1.2, 0}, {1.8, 1},
                                            condensed ? ", staticCondensation = true" : ", staticCondensation = false");
    // Puts the integration rule into the mesh text; if the matched words were absent, both rules
    // would give the same point count and the test would fail on it.
    text.replace("coordinateUnit = 'm',", "coordinateUnit = 'm', elementRules = {{ quad4 = '" + QByteArray(rule) + "' }},");
    OvModelHarness model(ORVA_PLUGIN_DIR);
    EXPECT_TRUE(model.loadModel(OvModelHarness::withScript(text, ""))) << model.log();
    auto* p = dynamic_cast<EfemMechanicEmbeddedFracture*>(model.data()->solutionData()->physics().value("p"));
    auto* mesh = dynamic_cast<OvCellMesh*>(model.mesh("m"));
    // The checks above don't stop the function, so a failed load ends here, and the 0 points then
    // fail the caller's comparison with 4.
    if (!p || !mesh)
        return {-1, 0};
    const auto* e = static_cast<const OvElement*>(mesh->cell(1));
    // Four nodes with two displacements give 8 dofs; global jumps add 4 more, making 12.
    EfemElementSets sets(condensed ? 8 : 12);
    EXPECT_TRUE(p->beforeElementStiffnessLoop(sets.matrices, sets.vectors));
    // This first call is left out of the count, so storage set up once and then reused does not
    // show.
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    const long before = blocks();
    EXPECT_EQ(p->fillElementData(e, sets.matrices, sets.vectors), OvpFemPhysics::FemOk) << model.log();
    // Read before K() below, which returns a matrix by value and could add blocks of its own.
    const long count = blocks() - before;
    EXPECT_EQ(sets.K().n_rows, condensed ? 8u : 12u);
    return {count, p->elementIntegrationRule(e->type())->numPoints()};
}

TEST(EfemEmbeddedKernel, NoAllocationPerIntegrationPointOfACutQuad)
{
    for (bool condensed : {true, false}) {
        SCOPED_TRACE(condensed);
        const auto n = allocationsOfACutCall("g2x2", condensed);
        const auto twice = allocationsOfACutCall("g2x4", condensed);
        EXPECT_EQ(n.second, 4);
        EXPECT_EQ(twice.second, 2 * n.second);
        // Compares the counts with each other, not with zero: a fixed cost per call is allowed,
        // but one block per point would add 4 when going from 4 to 8 points.
        EXPECT_EQ(twice.first, n.first);
        std::printf("cut quad4 %s: %d points %ld allocations, %d points %ld\n", condensed ? "condensed" : "global",
                    n.second, n.first, twice.second, twice.first);
    }
}

}  // namespace
