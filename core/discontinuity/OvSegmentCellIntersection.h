#pragma once
// The full record of one piece of a polyline segment inside one cell, used
// while the pieces are computed; polylines keep the compact form.

#include "log/OvLogCategory.h"

#include <QPair>

#include <armadillo>

enum OvSegmentCellIntersectionPointKind {
    PointKindNone = 0,
    PointKindNode = 1,
    PointKindEdge = 2,
    PointKindFace = 3,
    PointKindInternal = 4
};

struct OvSegmentCellIntersectionPoint {
    arma::Col<double> cart;
    arma::Col<double> nat;
    OvSegmentCellIntersectionPointKind kind = PointKindNone;
    int border = -1;  // local node or edge index
};

struct OvSegmentCellIntersection {
    int cellId = -1;
    QPair<int, int> segmentId{0, 0};  // (discontinuity index, segment index)
    OvSegmentCellIntersectionPoint points[2];
    int edge = -1;  // the cell edge the whole piece runs along
    int face = -1;
    bool continuous = false;
    bool collapsed = false;

    void print(const OvLogCategory& logger, OvLogLevel level) const;

    static const char* kindToStr(OvSegmentCellIntersectionPointKind kind);
};
