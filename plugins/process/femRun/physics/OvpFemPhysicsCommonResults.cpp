// Node values a non-isoparametric physics leaves out, and derived results
// at Gauss points and nodes.

#include "physics/OvpFemPhysicsCommon.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"

#include <armadillo>

#include <new>
#include <vector>

namespace {

// Natural coordinates of a rule's points or of a shape's nodes, one column each.
arma::Mat<double> rulePoints(const OvIntegrationRule* rule)
{
    // The weight is fetched only because integrationPoint writes one; just the positions are kept.
    // A rule with 2 natural coordinates and 4 points gives a 2 x 4 matrix.
    arma::Mat<double> P(rule->numNaturalCoord(), rule->numPoints());
    arma::Col<double> c;
    double w = 0.0;
    for (int k = 0; k < rule->numPoints(); ++k) {
        rule->integrationPoint(k, c, &w);
        P.col(k) = c;
    }
    return P;
}

// The columns follow the shape's local node order, so column k of a result computed from them
// belongs to local node k.
arma::Mat<double> nodePoints(const OvShape* shape)
{
    arma::Mat<double> P(shape->numNaturalCoord(), shape->numFunctions());
    arma::Col<double> c;
    for (int k = 0; k < shape->numFunctions(); ++k) {
        shape->nodeNaturalCoord(k, c);
        P.col(k) = c;
    }
    return P;
}

}  // namespace

// Nodes beyond the vertices get values interpolated from their element's vertex values with the
// linear shape functions. An isoparametric physics has nothing to fill and returns true at once;
// false is returned only when the marker vector cannot be allocated.
bool OvpFemPhysicsCommon::fillMissingNodeValues(OvValueAccessor* ac)
{
    if (_isoParametric)
        return true;
    OvElementMesh* m = mesh();
    std::vector<char> done;
    try {
        done.assign(size_t(m->numNodes()), 0);
    } catch (const std::bad_alloc&) {
        logError(QStringLiteral("%1: Unable to allocate temporary node vector for filling missing state var values.")
                     .arg(QString::fromLatin1(pluginName())));
        return false;
    }
    const int s = ac->info()->size();
    const OvCellGroupSet* set = meshGroupSet();
    arma::Col<double> nat;
    arma::Col<double> w;
    std::vector<double> value(static_cast<size_t>(s));
    for (int c = 0; c < set->numCells(); ++c) {
        const OvCell* cell = set->cell(c);
        if (!cell->isActive())
            continue;
        const auto* e = static_cast<const OvElement*>(cell);
        // Local nodes 0 to v-1 are taken as the vertices and v to n-1 as the nodes to fill, so an
        // element with v equal to n has none.
        const int v = OvCellGeometry::geometryInfo(e->type())->numVertices;
        const int n = e->numNodes();
        if (v == n)
            continue;
        const OvShape* shape = e->shape();
        const OvShape* linear = e->linearShape();
        if (!shape || !linear)
            continue;
        for (int j = v; j < n; ++j) {
            const int node = e->nodeIndex(j);
            // The first active element to reach a node sets its value, and other elements sharing
            // the node then skip it. Indices outside the mesh's node range are passed over too.
            if (node < 0 || node >= int(done.size()) || done[size_t(node)])
                continue;
            done[size_t(node)] = 1;
            // The node's place comes from the full shape, the weights from the linear shape at
            // that place. A node midway between two vertices on an edge has weights 0.5 and 0.5,
            // so vertex values 10 and 20 give 15.
            shape->nodeNaturalCoord(j, nat);
            linear->shapeValues(nat, w);
            std::fill(value.begin(), value.end(), 0.0);
            for (int l = 0; l < v; ++l) {
                const double* x = ac->valueAt(e->nodeIndex(l), nullptr);
                for (int k = 0; k < s; ++k)
                    value[size_t(k)] += w[l] * x[k];
            }
            ac->setValue(node, value.data());
        }
    }
    return true;
}

// Node values are found per element, either by extrapolating its Gauss values or by evaluating
// directly at its nodes, and are then averaged over the elements that share a node. Returns false
// on unusable accessors, on a failed allocation, or when an extrapolation is not available and
// direct evaluation is ruled out.
bool OvpFemPhysicsCommon::calcDerivedResult(int flags, OvValueAccessor* nodeAc, OvGaussAccessor* gaussAc, int result)
{
    // Bit 32 reads the Gauss values from gaussAc instead of computing them and so turns off bit 1,
    // which stores them. Bit 2 asks for node values, bit 4 for direct evaluation at the nodes, bit
    // 8 adds to the values already stored, and bit 16 rules out direct evaluation. For example, 34
    // extrapolates stored Gauss values to the nodes, while 33 leaves nothing to do.
    const bool R = flags & 32;
    const bool G = (flags & 1) && !R;
    const bool N = flags & 2;
    bool D = (flags & 4) && !(flags & 16);
    const bool A = flags & 8;
    if (!N && !G)
        return true;
    const QString plugin = QString::fromLatin1(pluginName());
    // A missing accessor, or two of different sizes, would be written past.
    if ((N && !nodeAc) || ((G || R) && !gaussAc)
        || (N && gaussAc && (G || R) && nodeAc->info()->size() != gaussAc->info()->size())) {
        logError(QStringLiteral("%1: Invalid accessors for derived result %2.").arg(plugin).arg(result));
        return false;
    }
    OvElementMesh* m = mesh();
    const int* counts = m->numCellTypes();
    QVector<int> used;
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
        if (counts[t] > 0 && supportsCellType(OvCellType(t)))
            used << t;
    QVector<const arma::Mat<double>*> extrapolation(OV_NUM_CELL_TYPES, nullptr);
    if (N && !D) {
        for (int t : used) {
            const OvShape* shape = OvShape::shapeFromElementType(OvCellType(t), m->hPOrder(), m->hQOrder());
            const OvIntegrationRule* rule = elementIntegrationRule(OvCellType(t));
            // Only the address is kept, so the matrix has to stay alive through the element loop
            // below.
            const arma::Mat<double>* E = shape && rule ? &shape->gaussExtrapolationMatrix(rule) : nullptr;
            if (E && !E->is_empty()) {
                extrapolation[t] = E;
                continue;
            }
            const QString type = QString::fromLatin1(OvCell::typeToStr(OvCellType(t)));
            if (flags & 16) {
                logError(QStringLiteral("%1: Element type (%2) does not allow for Gauss point derived result "
                                        "extrapolation\nand the physics does not support direct node evaluation.  "
                                        "Bailing out.")
                             .arg(plugin, type));
                return false;
            }
            logger().log(WarningLevel, QStringLiteral("%1: Element type (%2) does not allow for Gauss point derived "
                                                      "result extrapolation.\nUsing direct node approach instead.")
                                           .arg(plugin, type));
            // One type without a matrix switches the whole run to direct evaluation, so the
            // matrices found so far are dropped.
            extrapolation.fill(nullptr);
            D = true;
            break;
        }
    }
    // Extrapolation needs the Gauss values even when they are not to be stored.
    const bool needGauss = G || (N && !D);
    QVector<arma::Mat<double>> gaussPoints(OV_NUM_CELL_TYPES);
    QVector<arma::Mat<double>> nodeCoords(OV_NUM_CELL_TYPES);
    int maxPoints = 0;
    int maxNodes = 0;
    for (int t : used) {
        const OvIntegrationRule* rule = elementIntegrationRule(OvCellType(t));
        if (needGauss && rule) {
            gaussPoints[t] = rulePoints(rule);
            maxPoints = std::max(maxPoints, rule->numPoints());
        }
        const OvShape* shape = OvShape::shapeFromElementType(OvCellType(t), m->hPOrder(), m->hQOrder());
        if (N && shape) {
            maxNodes = std::max(maxNodes, shape->numFunctions());
            if (D)
                nodeCoords[t] = nodePoints(shape);
        }
    }
    // Where both accessors take part, their sizes were found equal above, so either gives the
    // component count.
    const int s = (G || R) ? gaussAc->info()->size() : nodeAc->info()->size();
    std::vector<double> hits;
    arma::Mat<double> sums;
    if (N) {
        try {
            hits.assign(size_t(m->numNodes()), 0.0);
            if (A)
                sums.zeros(s, m->numNodes());
        } catch (const std::bad_alloc&) {
            logError(QStringLiteral("%1: Unable to allocate temporary node space for derived results calculation.")
                         .arg(plugin));
            return false;
        }
        // Without bit 8 the node accessor itself collects the sums, so it must start at zero;
        // nodes that no element reaches stay zero. With bit 8 the old values have to survive the
        // loop, so the sums go to a separate matrix.
        if (!A) {
            const std::vector<double> zero(size_t(s), 0.0);
            for (int J = 0; J < m->numNodes(); ++J)
                nodeAc->setValue(J, zero.data());
        }
    }
    // Buffers reused for every element.
    arma::Mat<double> gv(s, std::max(maxPoints, 1));
    arma::Mat<double> nv(s, std::max(maxNodes, 1));
    arma::Col<double> point;
    arma::Col<double> value(s);
    bool isUsed[OV_NUM_CELL_TYPES] = {};
    for (int t : used)
        isUsed[t] = true;
    const OvCellGroupSet* set = meshGroupSet();
    for (int c = 0; c < set->numCells(); ++c) {
        const OvCell* cell = set->cell(c);
        const int t = cell->type();
        if (!cell->isActive() || !isUsed[t])
            continue;
        const auto* e = static_cast<const OvElement*>(cell);
        if (needGauss) {
            const arma::Mat<double>& P = gaussPoints[t];
            // The type may change from one cell to the next, so the buffer is fitted to this
            // type's point count.
            gv.set_size(s, P.n_cols);
            if (R) {
                for (arma::uword k = 0; k < P.n_cols; ++k) {
                    point = P.col(k);
                    const double* x = gaussAc->valueAt(e, int(k), &point);
                    std::copy(x, x + s, gv.colptr(k));
                }
            } else {
                // Resizing does not clear the buffer, so the previous element's values would
                // remain wherever the element routine writes nothing.
                gv.zeros();
                calcElementDerivedResultAtPoints(e, result, P, true, gv);
                if (G) {
                    for (arma::uword k = 0; k < P.n_cols; ++k) {
                        value = gv.col(k);
                        if (A) {
                            point = P.col(k);
                            const double* old = gaussAc->valueAt(e, int(k), &point);
                            // This vector borrows the accessor's memory without copying it and is
                            // only read, which is why the const can be cast away.
                            value += arma::Col<double>(const_cast<double*>(old), s, false, true);
                        }
                        gaussAc->setVectorValue(e, int(k), value);
                    }
                }
            }
        }
        if (!N)
            continue;
        const int n = e->numNodes();
        if (D) {
            nv.zeros(s, nodeCoords[t].n_cols);
            calcElementDerivedResultAtPoints(e, result, nodeCoords[t], false, nv);
        } else {
            // The extrapolation matrix has one row per node and one column per Gauss point. With 6
            // components, 4 points and 8 nodes, 6 x 4 times 4 x 8 gives 6 x 8, one column per
            // node.
            nv = gv * extrapolation[t]->t();
        }
        for (int k = 0; k < n && k < int(nv.n_cols); ++k) {
            const int J = e->nodeIndex(k);
            // An element counts with weight one whatever its size; the count is the divisor of the
            // averaging below.
            hits[size_t(J)] += 1.0;
            if (A) {
                sums.col(J) += nv.col(k);
            } else {
                const double* old = nodeAc->valueAt(J, nullptr);
                for (int i = 0; i < s; ++i)
                    value[i] = old[i] + nv(i, k);
                nodeAc->setValue(J, value.memptr());
            }
        }
    }
    if (N) {
        for (int J = 0; J < m->numNodes(); ++J) {
            const double count = hits[size_t(J)];
            // A node without contributions is skipped, which avoids dividing by zero. It keeps
            // zero or, with bit 8, its old value.
            if (count == 0.0)
                continue;
            const double* old = nodeAc->valueAt(J, nullptr);
            // Element values 10, 20 and 30 at a node average to 20; with bit 8 and an old value of
            // 5 the node ends at 25.
            for (int i = 0; i < s; ++i)
                value[i] = A ? old[i] + sums(i, J) / count : old[i] / count;
            nodeAc->setValue(J, value.memptr());
        }
    }
    return true;
}
