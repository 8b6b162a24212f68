#pragma once
// The copy of an enriched mesh into an empty element mesh: plain elements
// as they are, enriched ones replaced by their regular sub-elements. The
// destination's nodes are the source's nodes, then its ghost nodes (the cut
// points), then one new node per sub-element vertex that is neither, whose
// values are evaluated from the parent's enriched field. Node, cell and
// Gauss values are carried over. Runs once, on the script thread.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <armadillo>

class EfemEnrichedElementData;
class EfemGaussAccessor;
class EfemMesh;
class EfemSolver;
class OvCellAccessor;
class OvElement;
class OvElementMesh;
class OvGaussAccessor;
class OvLogCategory;
class OvValueAccessor;

class EfemMeshCopier
{
public:
    EfemMeshCopier(EfemMesh* source, OvElementMesh* destination, const EfemSolver* solver,
                   const OvLogCategory& logger);
    virtual ~EfemMeshCopier();
    EfemMeshCopier(const EfemMeshCopier&) = delete;
    EfemMeshCopier& operator=(const EfemMeshCopier&) = delete;

    // Every value the destination defines.
    bool copyAll(bool splitFractures);
    bool copy(const QStringList& nodeValueNames, const QStringList& elementValueNames, bool createMissing,
              bool splitFractures);

    // The evaluations read short paths, records and junctions as nothing;
    // a copy refuses them before it starts (checkEnrichedData).
    // The enriched field of element at natural coordinates xi: the shape
    // interpolation of u plus, per enriched accessor, its jump term.
    void enrichedValueAt(const OvElement* element, const OvValueAccessor* u, const QList<OvValueAccessor*>& enriched,
                         const arma::vec& xi, arma::vec& out) const;
    // +1 when (x, y) lies left of (or on) the polyline's first segment.
    static double fractureSideSign(const arma::vec& point, const arma::mat& polyline);
    // (x, y) of the vertices' centroid.
    static arma::vec polygonCentroid(const arma::mat& vertices);
    // Junction records (A, B, flag): B's sign is zeroed on A's positive side
    // (flag set) or negative side. signs: one row per path.
    static void applyJunctionRule(const QList<arma::vec>& junctions, const QList<int>& pathFractures,
                                  arma::mat& signs);
    // The enriched accessors that belong to one of the element's counted
    // enrichment records, each with its record.
    QList<QPair<OvValueAccessor*, int>> ownedEnrichment(const EfemEnrichedElementData* data,
                                                        const QList<OvValueAccessor*>& enriched) const;

    // The value of u at destination node a (a source node in linear
    // numbering) on the side of the fracture where piece (element,
    // sub-element or -1) lies; zeros without a piece.
    void enrichedSideValueAt(OvValueAccessor* u, const QList<OvValueAccessor*>& enriched, int a,
                             const QPair<int, int>& piece, arma::vec& out) const;

private:
    struct CrackPiece {
        int element;
        int points[2];
        int sides[2];
    };
    struct StarEdge {
        int neighbour;
        int before = -1;
        int after = -1;
        int crack = -1;
    };
    struct FracturePoint {
        bool onBoundary = false;
        QList<int> paths;
        QList<QPair<int, int>> pieces;
        QList<StarEdge> star;
    };

    // Gives each face of every fracture its own nodes; false only when the
    // destination refuses nodes.
    bool splitAlongFractures(const int* firstCellOfType);
    QList<CrackPiece> crackPieces() const;
    void collectFracturePoints(const QList<CrackPiece>& cracks, QMap<int, FracturePoint>& points,
                               QMap<QPair<int, int>, int>& pieceCell) const;
    void buildEdgeStar(int a, FracturePoint& point, const QList<CrackPiece>& cracks,
                       const QMap<QPair<int, int>, int>& pieceCell) const;
    // Reorders the star counterclockwise from its first crack edge; the
    // number of crack edges, and in half the last edge within half a turn.
    int sortEdgeStar(int a, FracturePoint& point, int* half) const;
    void replaceNode(int oldNode, int newNode, int cell);
    void setSplitNodeValues(int a, int target, const FracturePoint& point, int piece);
    // Per crack path of data: its first-segment polyline rows, empty when short.
    QList<arma::mat> polylines(const EfemEnrichedElementData* data, QList<int>& fractures) const;

    // False, with the error naming the first element, when an enriched
    // element's paths, records or junctions are too short or name points
    // that are no ghost nodes of the source.
    bool checkEnrichedData() const;
    bool run(const QStringList& nodeValueNames, const QStringList& elementValueNames, bool createMissing,
             bool splitFractures);
    bool copyAux(const QStringList& nodeValueNames, const QStringList& elementValueNames, bool createMissing,
                 bool splitFractures);
    bool grabAccessors(const QStringList& nodeValueNames, const QStringList& elementValueNames, bool createMissing);
    void grabNodeValue(const QString& name, bool createMissing);
    void grabElementValue(const QString& name, bool createMissing);

    struct SubElementNodes {
        int element;
        int subElement;
        QVector<int> nodes;
    };
    struct NewPoint {
        int element;
        arma::vec natural;
    };

    EfemMesh* _source;
    OvElementMesh* _destination;
    const EfemSolver* _solver;
    const OvLogCategory& _logger;
    QList<OvValueAccessor*> _srcNodeValues;
    QList<QList<OvValueAccessor*>> _enrichedNodeValues;
    QList<OvValueAccessor*> _dstNodeValues;
    QList<OvCellAccessor*> _srcCellValues;
    QList<OvCellAccessor*> _dstCellValues;
    QList<EfemGaussAccessor*> _srcGaussValues;
    QList<OvGaussAccessor*> _dstGaussValues;
    OvValueAccessor* _srcCoordinates;
    OvValueAccessor* _dstCoordinates = nullptr;
};
