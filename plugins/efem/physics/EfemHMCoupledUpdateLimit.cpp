#include "physics/EfemHMCoupled.h"

#include "mesh/EfemEnrichedElementData.h"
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

// The factor of a node's jump on its far side (the side of the crack the
// node is not on) in cell e, 0 where the node carries no jump there.
double farFactor(const EfemMesh* m, const EfemElement* e, int k)
{
    const EfemEnrichedElementData* data = e->isEnriched() ? m->enrichedData(e) : nullptr;
    if (!data || k >= data->nodeLists.size() || data->nodeLists.at(k).isEmpty() || data->topNodeLists.isEmpty() ||
        data->topNodeLists.first().isEmpty() || data->topNodeLists.first().first().isEmpty() ||
        data->bottomNodeLists.isEmpty() || data->bottomNodeLists.first().isEmpty() ||
        data->bottomNodeLists.first().first().isEmpty())
        return 0.0;
    const int own = data->nodeLists.at(k).first(), top = data->topNodeLists.first().first().first(),
              bottom = data->bottomNodeLists.first().first().first();
    return own == top || own == bottom ? double((top - own) + (bottom - own)) : 0.0;
}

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
        // The rock's node sides, then the crack's corners: these only where
        // the predictor takes them across the entry, as their rows take
        // their slope from the exchange with the rock, which a cut would
        // starve.
        const int n = e->numNodes();
        e->nodes(node, true);
        for (int k = 0; k < n; ++k) {
            // Each node's regular side once, with the law of the first cell
            // it is in; its far side once, in the first cut cell it is in
            // (its first cell may be uncut).
            const int linear = m->toLinearGhostIndex(node[k]);
            if (linear < 0 || linear >= size || seen[size_t(linear)] == 3)
                continue;
            const int row = assembler.dofIndex(node[k], baseDof(Pa2));
            if (row < 0 || row >= rows)
                continue;
            const double f = farFactor(m, e, k);
            const bool regular = !(seen[size_t(linear)] & 1), far = f != 0.0 && !(seen[size_t(linear)] & 2);
            if (!regular && !far)
                continue;
            seen[size_t(linear)] |= char((regular ? 1 : 0) | (far ? 2 : 0));
            // The share of a side's change, its pc at(t) from at(0) to at(1)
            // (from at the state), that the limit keeps: a side that drains
            // stops at the entry pressure first (below it the law holds no
            // slope to come back by), and its saturation moves by at most
            // kSaturationStep.
            const auto kept = [&](double from, const auto& at) {
                const double start = at(0.0), end = at(1.0);
                double t = from > entry + band && end < entry ? std::clamp((entry - start) / (end - start), 0.0, 1.0)
                                                              : 1.0;
                Retention before, after;
                if (!retention(e, centre, -1, from, before, false) || !retention(e, centre, -1, at(t), after, false))
                    return 1.0;
                if (std::abs(after.Sw - before.Sw) > kSaturationStep) {
                    double low = 0.0, high = t;
                    for (int i = 0; i < 40; ++i) {
                        const double mid = 0.5 * (low + high);
                        Retention r;
                        if (!retention(e, centre, -1, at(mid), r, false))
                            break;
                        (std::abs(r.Sw - before.Sw) > kSaturationStep ? high : low) = mid;
                    }
                    t = low;
                }
                return t;
            };
            const auto shorten = [&](int at, double t) {
                if (t < 1.0) {
                    increment(arma::uword(at)) *= t;
                    ++shortened;
                }
            };
            const double pc = state(arma::uword(row)), d = increment(arma::uword(row));
            if (regular && d != 0.0)
                shorten(row, kept(pc, [&](double t) { return pc + t * d; }));
            // The far side (the enriched pc's factor f there) likewise, by
            // the jump's change alone. Where the crack cuts a sliver off the
            // node's support, a far side taken below the entry leaves the
            // node's enriched rows next to nothing, and Newton's first step
            // throws its enriched pressures by MPa.
            const int jumpRow = assembler.dofIndex(node[k], baseDof(Pa3));
            if (!far || jumpRow < 0 || jumpRow >= rows || increment(arma::uword(jumpRow)) == 0.0)
                continue;
            const double side = pc + f * state(arma::uword(jumpRow)), dr = increment(arma::uword(row)),
                         de = increment(arma::uword(jumpRow));
            shorten(jumpRow, kept(side, [&](double t) { return side + dr + t * f * de; }));
        }
        // A crack corner that holds the phase and would cross the entry
        // stops half way to it: at or below it the corner has no flow of
        // the phase and, closed, stores none, so where the crack would give
        // its non-wetting row is empty. At the entry itself it would be too.
        for (int k = n, end = e->totalNumNodes(); k < end && k < 64; ++k) {
            const int linear = m->toLinearGhostIndex(node[k]);
            if (linear < 0 || linear >= size || seen[size_t(linear)])
                continue;
            seen[size_t(linear)] = 1;
            const int row = assembler.dofIndex(node[k], baseDof(Pfnw));
            if (row < 0 || row >= rows)
                continue;
            const double pc = state(arma::uword(row)), d = increment(arma::uword(row));
            if (pc > entry + band && pc + d < entry) {
                increment(arma::uword(row)) = 0.5 * (entry - pc);
                ++shortened;
            }
        }
    });
    return shortened;
}
