#pragma once

// Small helpers shared by the family descriptions (not part of the public
// interface of the geometry layer).

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryMetadata.h"

#include <armadillo>

#include <initializer_list>
#include <utility>

namespace OvCellGeometryFamilyTools {

inline void setEdgeElementType(OvCellGeometryMetadata& m, OvCellType type)
{
    for (OvCellGeometryEdge& e : m.edges)
        e.elementType = type;
}

// Columns k of the result: the midpoint of the columns pairs[k] of X (the
// mid-line or mid-surface of an interface cell).
inline arma::Mat<double> midpoints(const arma::Mat<double>& X, std::initializer_list<std::pair<int, int>> pairs)
{
    arma::Mat<double> M(X.n_rows, pairs.size());
    arma::uword k = 0;
    for (const auto& p : pairs) {
        M.col(k++) = 0.5 * (X.col(arma::uword(p.first)) + X.col(arma::uword(p.second)));
    }
    return M;
}

// The columns order[0..N-1] of X in a fixed-size matrix: the boundary loop
// of a quadratic cell without a heap allocation.
template <int Rows, int N>
typename arma::Mat<double>::template fixed<Rows, N> columns(const arma::Mat<double>& X, const int (&order)[N])
{
    typename arma::Mat<double>::template fixed<Rows, N> R;
    for (int j = 0; j < N; ++j)
        R.col(j) = X.col(arma::uword(order[j]));
    return R;
}

// Hands the XDMF record of a registered type to the topology table; an empty
// order is the identity, id -1 means no XDMF topology.
inline void registerXdmf(OvCellType type, int32_t topologyId, const char* topologyName,
                         QVector<int> nodeOrder = {})
{
    OvCellXdmfTopology t;
    if (topologyId >= 0) {
        t.topologyId = topologyId;
        t.topologyName = topologyName;
        t.orderKind = nodeOrder.contains(-1) ? 2 : 1;
        t.nodeOrder = std::move(nodeOrder);
    }
    OvCellGeometry::registerXdmfTopology(type, std::move(t));
}

} // namespace OvCellGeometryFamilyTools
