#pragma once
// The trace of one polyline through the cells of its set's 2D cell mesh, on
// the linear geometry of the cells (corner nodes, edge end nodes).

#include "discontinuity/OvSegmentCellIntersection.h"
#include "discontinuity/OvSegmentGeometry.h"

#include <QPair>
#include <QVarLengthArray>

class OvCell;
class OvCellMesh;
class OvCellMeshTopology;
class OvPolylineDiscontinuity;
class OvShape;
class OvSpatialIndex;
class OvValueAccessor;

class OvPolylineTrace
{
public:
    OvPolylineTrace(OvPolylineDiscontinuity* polyline, const OvLogCategory& logger);
    ~OvPolylineTrace();
    OvPolylineTrace(const OvPolylineTrace&) = delete;
    OvPolylineTrace& operator=(const OvPolylineTrace&) = delete;

    // Refuses bar and interface cells and warns once about quadratic ones.
    static bool checkMesh(const OvCellMesh* mesh, const OvLogCategory& logger);

    // Fills the polyline's record list.
    void run();

    // The record edge of two piece points by their kinds and borders.
    static int pieceEdge(const OvCell* cell, OvSegmentCellIntersectionPointKind k0, int b0,
                         OvSegmentCellIntersectionPointKind k1, int b1);
    // Natural coordinates of a Cartesian point in the linear shape of a
    // cell; false (after the error message) when the conversion fails.
    static bool naturalOfPoint(const OvCell* cell, const OvValueAccessor* coordAcc, const arma::Col<double>& x,
                               arma::Col<double>& nat);

private:
    using Point = OvSegmentGeometry::Point;

    struct CellCorners {
        const OvCell* cell = nullptr;
        const OvShape* shape = nullptr;
        int numCorners = 0;
        int numEdges = 0;
        Point corners[8];
        int edgeA[8];
        int edgeB[8];
    };

    struct PiecePoint {
        Point p{0.0, 0.0};
        double t = 0.0;
        double s = 0.0;
        OvSegmentCellIntersectionPointKind kind = PointKindNone;
        int border = -1;
        bool snapped = false;  // a polyline point moved onto the border
    };

    struct Piece {
        OvSegmentCellIntersection record;
        PiecePoint entry;
        PiecePoint exit;  // point 1 before any collapse
    };

    using Candidates = QVarLengthArray<QPair<const OvCell*, int>, 16>;

    void loadCorners(const OvCell* cell, CellCorners& c) const;
    bool intersectCell(const OvCell* cell, const Point& p0, const Point& p1, int entryEdge, int segment,
                       Piece& piece);
    PiecePoint edgePoint(const CellCorners& c, int edge, double t, double s, const Point& x) const;
    PiecePoint endPoint(const CellCorners& c, const Point& p, double t) const;
    void naturalCoordinates(const CellCorners& c, const PiecePoint& pp, int segment, arma::Col<double>& nat);
    bool findStartCell(const Point& p0, const Point& p1, int segment, Piece& piece);
    void candidates(const OvCell* cell, const PiecePoint& exit, bool segmentEnded, Candidates& out) const;
    void removeInternalNodes();

    OvPolylineDiscontinuity* _polyline;
    const OvLogCategory& _logger;
    const OvCellMesh* _mesh;
    const OvSpatialIndex* _index;
    const OvCellMeshTopology* _topology = nullptr;
    OvValueAccessor* _coordAcc;
    double _tol;
    bool _withElementId;
    CellCorners _corners;
};
