/*
 * Turns Gauss point attributes into node attributes in two ways. The element based way
 * extrapolates each active element to its own nodes, gathers weighted sums in local arrays and
 * writes the averages at the end. The node based way visits the nodes of the set and lets an
 * interpolator write each one directly, with a second interpolator ready for nodes the first
 * cannot solve. The single attribute overloads wrap their accessors in one-item lists.
 */
#include "interpolator/OvMeshGaussToElementNodeInterpolator.h"

#include "interpolator/OvGaussNeighborsToNodeInterpolator.h"
#include "interpolator/OvGaussToElementNodeInterpolator.h"

#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvValueAccessor.h"

#include <algorithm>
#include <new>
#include <vector>

namespace OvMeshGaussToElementNodeInterpolator {

bool elementBasedInterpolation(OvInterpolatorType type, const QVariant& param, OvInterpolatorAveraging averaging,
                               const QList<const OvGaussAccessor*>& gauss, const QList<OvValueAccessor*>& nodes,
                               const OvValueAccessor* coords, const OvCellGroupSet* cells)
{
    const auto* mesh = dynamic_cast<const OvElementMesh*>(cells->mesh());
    // The node list may be longer than the Gauss list; the surplus node attributes are not
    // touched. The cast fails for a mesh without elements, and its success is what permits the
    // static cast of the cells below.
    if (!mesh || gauss.isEmpty() || nodes.size() < gauss.size())
        return false;
    const OvGaussToElementNodeMInterpolator interpolator(type, param, gauss, coords, mesh);
    if (!interpolator.isValid())
        return false;

    // The weighted sums are gathered here and every node written once at
    // the end: nodes no active element reaches get zero.
    const int n = mesh->numNodes();
    const int numValues = gauss.size();
    std::vector<double> sums;
    std::vector<std::vector<double>> values(static_cast<size_t>(numValues));
    // All the large arrays are allocated before the first write, so running out of memory here
    // leaves the node attributes as they were.
    try {
        sums.assign(size_t(n), 0.0);
        for (int a = 0; a < numValues; ++a)
            values[a].assign(size_t(n) * nodes[a]->valueSize(), 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    QList<arma::Mat<double>> extrapolated;
    for (int i = 0; i < cells->numCells(); ++i) {
        const auto* e = static_cast<const OvElement*>(cells->cell(i));
        // An inactive or failed element is skipped before its weight is added, so it does not pull
        // the average of its nodes towards zero.
        if (!e->isActive() || interpolator.interpolate(e, extrapolated, -1) < 0)
            continue;
        const double w = averaging == OV_AVERAGING_SIZE ? e->characteristicDimension(coords, GEOMETRY_DEFAULT) : 1.0;
        for (int k = 0; k < e->numNodes(); ++k) {
            const int m = e->nodeIndex(k);
            sums[m] += w;
            for (int a = 0; a < numValues; ++a) {
                const arma::Mat<double>& R = extrapolated[a];
                if (k >= int(R.n_cols))
                    continue;
                const int size = nodes[a]->valueSize();
                // Components of one node lie side by side: with size 3, node 5 starts at offset
                // 15. The smaller of the two component counts limits the loop, and components the
                // source lacks stay zero.
                double* v = values[a].data() + size_t(m) * size;
                for (int c = 0; c < std::min(size, int(R.n_rows)); ++c)
                    v[c] += w * R(c, k);
            }
        }
    }

    // Dividing by the summed weights gives the mean. Elements of area 1 and 3 that deliver 10 and
    // 20 to a node give (10 + 60) / 4 = 17.5 by size and 15 by plain mean.
    for (int a = 0; a < numValues; ++a) {
        const int size = nodes[a]->valueSize();
        for (int m = 0; m < n; ++m) {
            double* v = values[a].data() + size_t(m) * size;
            // A zero sum means nothing was gathered; skipping the division keeps the zeros instead
            // of producing NaN from 0 / 0.
            if (sums[m] != 0.0) {
                for (int c = 0; c < size; ++c)
                    v[c] /= sums[m];
            }
            nodes[a]->setValue(m, v);
        }
    }
    return true;
}

bool elementBasedInterpolation(OvInterpolatorType type, const QVariant& param, OvInterpolatorAveraging averaging,
                               const OvGaussAccessor* gauss, OvValueAccessor* node, const OvValueAccessor* coords,
                               const OvCellGroupSet* cells)
{
    return elementBasedInterpolation(type, param, averaging, QList<const OvGaussAccessor*>{gauss},
                                     QList<OvValueAccessor*>{node}, coords, cells);
}

bool nodeBasedInterpolation(OvInterpolatorType type, const QVariant& param, bool closest,
                            const QList<const OvGaussAccessor*>& gauss, const QList<OvValueAccessor*>& nodes,
                            const OvValueAccessor* coords, const OvCellGroupSet* cells)
{
    const auto* mesh = dynamic_cast<const OvElementMesh*>(cells->mesh());
    if (gauss.isEmpty() || nodes.size() < gauss.size())
        return false;
    // Both interpolators are built and checked before the loop, since each successful call already
    // writes into the node attributes.
    const OvGaussNeighborsToNodeMInterpolator primary(type, param, closest, gauss, coords, mesh, true, nodes);
    const OvGaussNeighborsToNodeMInterpolator fallback(OV_INTERP_DEFAULT, QVariant(), closest, gauss, coords, mesh,
                                                       true, nodes);
    if (!primary.isValid() || !fallback.isValid())
        return false;
    for (int i = 0; i < cells->numNodes(); ++i) {
        const int node = cells->node(i);
        // Only -1 leads to the second method; other results are taken as final.
        if (primary.interpolate(node, -1) == -1)
            fallback.interpolate(node, -1);
    }
    return true;
}

bool nodeBasedInterpolation(OvInterpolatorType type, const QVariant& param, bool closest,
                            const OvGaussAccessor* gauss, OvValueAccessor* node, const OvValueAccessor* coords,
                            const OvCellGroupSet* cells)
{
    return nodeBasedInterpolation(type, param, closest, QList<const OvGaussAccessor*>{gauss},
                                  QList<OvValueAccessor*>{node}, coords, cells);
}

}  // namespace OvMeshGaussToElementNodeInterpolator
