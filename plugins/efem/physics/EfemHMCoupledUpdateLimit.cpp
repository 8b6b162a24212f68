#include "physics/EfemHMCoupled.h"

#include "mesh/EfemMesh.h"

#include "assembly/OvpFemAssembler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The most a node's saturation may change in one limited change: a
// prediction from saturation taken whole overshoots a drainage front by
// orders of magnitude in pc, where the law is flat and the mobility nil.
constexpr double kSaturationStep = 0.2;

}  // namespace

int EfemHMCoupled::limitIncrement(const OvpFemAssembler& assembler, const arma::Col<double>& state,
                                  arma::Col<double>& increment) const
{
    Layout kind = Plain;
    const EfemMesh* m = coupledMesh();
    if (!m || !layout(kind) || kind != MultiPhase || state.n_elem != increment.n_elem)
        return 0;
    const int size = m->numNodes() + m->numGhostNodes(), rows = int(increment.n_elem);
    std::vector<char> seen(size_t(size), 0);
    const arma::vec centre(nodeDim(), arma::fill::zeros);
    int node[64], shortened = 0;
    forEachLawCell([&](const EfemElement* e, double entry, double band) {
        // The rock's node sides only: a crack's ghost rows take their
        // slope from the exchange with the rock, which a cut would starve.
        const int n = e->numNodes();
        e->nodes(node, true);
        for (int k = 0; k < n; ++k) {
            // Each node once, with the law of the first cell it is in.
            const int linear = m->toLinearGhostIndex(node[k]);
            if (linear < 0 || linear >= size || seen[size_t(linear)])
                continue;
            seen[size_t(linear)] = 1;
            const int row = assembler.dofIndex(node[k], baseDof(Pa2));
            if (row < 0 || row >= rows || increment(arma::uword(row)) == 0.0)
                continue;
            const double pc = state(arma::uword(row)), d = increment(arma::uword(row));
            // A side that drains stops at the entry pressure first: below
            // it the law holds no slope to come back by.
            double t = pc > entry + band && pc + d < entry ? (entry - pc) / d : 1.0;
            Retention from, to;
            if (!retention(e, centre, -1, pc, from, false) || !retention(e, centre, -1, pc + t * d, to, false))
                continue;
            if (std::abs(to.Sw - from.Sw) > kSaturationStep) {
                double low = 0.0, high = t;
                for (int i = 0; i < 40; ++i) {
                    const double mid = 0.5 * (low + high);
                    Retention r;
                    if (!retention(e, centre, -1, pc + mid * d, r, false))
                        break;
                    (std::abs(r.Sw - from.Sw) > kSaturationStep ? high : low) = mid;
                }
                t = low;
            }
            if (t < 1.0) {
                increment(arma::uword(row)) = t * d;
                ++shortened;
            }
        }
    });
    return shortened;
}
