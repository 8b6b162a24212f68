#pragma once
// What every sub-element operation must leave in an enriched element: one
// side pair and one open flag per fracture sub-element, in step with each
// other; regular pieces first, whose areas (volumes) sum to the element's;
// every vertex of every piece inside the element. Measures are computed
// from the pieces' vertices mapped through the element's shape, exact for
// straight-sided pieces of affine elements (the test fixtures).

#include "mesh/EfemMesh.h"

#include "model/OvValueAccessor.h"
#include "geometry/OvIntegrationRule.h"
#include "shape/OvShape.h"

#include <gtest/gtest.h>

#include <cmath>

// Area (2D) or volume (3D) of a straight-sided cell from its vertices, one
// column each, in the cell type's node order; 0 for other types.
inline double efemCellMeasure(OvCellType type, const arma::mat& x)
{
    auto tet = [&x](int a, int b, int c, int d) {
        const arma::vec p = x.col(arma::uword(a));
        arma::mat M(3, 3);
        M.col(0) = x.col(arma::uword(b)) - p;
        M.col(1) = x.col(arma::uword(c)) - p;
        M.col(2) = x.col(arma::uword(d)) - p;
        return arma::det(M) / 6.0;
    };
    switch (type) {
    case OV_TRI3:
    case OV_QUAD4: {
        double s = 0.0;
        for (arma::uword i = 0; i < x.n_cols; ++i) {
            const arma::uword j = (i + 1) % x.n_cols;
            s += x(0, i) * x(1, j) - x(0, j) * x(1, i);
        }
        return std::abs(s) / 2.0;
    }
    case OV_TET4:
        return std::abs(tet(0, 1, 2, 3));
    case OV_HEX8:
        return std::abs(tet(0, 1, 2, 6) + tet(0, 2, 3, 6) + tet(0, 3, 7, 6) + tet(0, 7, 4, 6) + tet(0, 4, 5, 6) +
                        tet(0, 5, 1, 6));
    default:
        return 0.0;
    }
}

// Area and first moments of the element's fracture pieces, measured as
// the mechanics integrates them: rule weight times the piece's surface
// Jacobian.
inline void efemFractureMoments(const EfemMesh* m, const EfemElement* e, const OvValueAccessor* x, double& area,
                     arma::vec& moment)
{
    arma::mat X;
    e->fillNodeMatrix(x, X, true, FILL_NODES);
    area = 0.0;
    moment = arma::zeros<arma::vec>(3);
    for (int k = 0; k < m->numFractureSubElements(e); ++k) {
        const EfemSubElement* piece = m->fractureSubElement(e, k);
        const OvShape* shape = OvShape::shapeFromElementType(piece->cellType(), 0, 0);
        const OvIntegrationRule* rule = m->subElementIntegrationRule(piece, 0);
        arma::mat Y(piece->nodeCoordinates.n_cols, 3);
        for (arma::uword c = 0; c < Y.n_rows; ++c) {
            arma::vec y;
            e->shape()->naturalToCartesian(piece->nodeCoordinates.col(c), X, y);
            Y.row(c) = y.t();
        }
        for (int i = 0; i < rule->numPoints(); ++i) {
            arma::vec xi, N;
            double w = 0.0;
            rule->integrationPoint(i, xi, &w);
            shape->shapeValues(xi, N);
            const arma::mat J = EfemSubElement::pieceJacobian(shape, xi, Y);
            const double dA = w * arma::norm(arma::cross(arma::vec3(J.row(0).t()), arma::vec3(J.row(1).t()))) *
                              shape->scaledJacobianDet(arma::eye(2, 2));
            area += dA;
            moment += dA * (Y.t() * N);
        }
    }
}

inline void expectSubElementInvariants(const EfemMesh* mesh, const EfemElement* element,
                                       const OvValueAccessor* coordinates, double eps = 1e-12)
{
    const EfemEnrichedElementData* d = mesh->enrichedData(element);
    ASSERT_NE(d, nullptr) << "element " << element->id() << " has no enrichment data";
    const int fractures = d->numFractureSubElements();
    EXPECT_EQ(d->sidePairs.size(), fractures) << "one side pair per fracture sub-element";
    EXPECT_EQ(d->flags.size(), fractures) << "one flag per fracture sub-element";
    for (int k = 0; k < qMin(d->flags.size(), d->sidePairs.size()); ++k)
        EXPECT_EQ(d->flags[k], d->sidePairs[k].second != 0) << "flag and open state of fracture piece " << k;

    arma::mat X;
    element->fillNodeMatrix(coordinates, X, true, FILL_NODES);
    const OvShape* shape = element->shape();
    const bool simplex = element->type() == OV_TRI3 || element->type() == OV_TET4;
    double sum = 0.0;
    for (int i = 0; i < d->subElements.size(); ++i) {
        const EfemSubElement* s = d->subElements[i];
        EXPECT_EQ(s->isFracture(), i >= d->numRegularSubElements) << "regular pieces first, piece " << i;
        const arma::mat& xi = s->nodeCoordinates;
        for (arma::uword v = 0; v < xi.n_cols; ++v) {
            if (simplex) {
                EXPECT_GE(xi.col(v).min(), -1e-9) << "piece " << i << " vertex " << v;
                EXPECT_LE(arma::accu(xi.col(v)), 1.0 + 1e-9) << "piece " << i << " vertex " << v;
            } else {
                EXPECT_LE(arma::abs(xi.col(v)).max(), 1.0 + 1e-9) << "piece " << i << " vertex " << v;
            }
        }
        if (s->isFracture())
            continue;
        arma::mat x(X.n_rows, xi.n_cols);
        for (arma::uword v = 0; v < xi.n_cols; ++v) {
            arma::vec p;
            shape->naturalToCartesian(xi.col(v), X, p);
            x.col(v) = p;
        }
        sum += efemCellMeasure(s->cellType(), x);
    }
    if (d->numRegularSubElements > 0) {
        EXPECT_NEAR(sum, efemCellMeasure(element->type(), X), eps) << "regular pieces of element " << element->id();
    }
}
