#pragma once
// The geometry toolbox shared by the fracture pre- and post-processing of
// the enriched solver: plane primitives and segment predicates, stress and
// frame helpers, the location of fracture paths in plane elements, the ghost
// nodes of crack points, the enrichment of cut elements (side values with
// the junction rule, tip regions). A tools object lives for one phase of one
// step on the solver's thread; it owns its four accessors. Points are column
// vectors; a point set has one row per point unless an operation says
// otherwise. Every operation answers false, with a message where the cause
// is the model's, when it could not do its work.

#include "solver/EfemSolverOptions.h"

#include <QList>
#include <QPair>
#include <QString>

#include <armadillo>
#include <memory>
#include <vector>

class EfemElement;
class EfemEnrichedElementData;
class EfemFracture;
class EfemGaussAccessor;
class EfemMesh;
class OvCell;
class OvCellAccessor;
class OvLogCategory;
class OvMesh;
class OvShape;
class OvSimulationData;
class OvValueAccessor;
class OvpFemPhysics;

class EfemTools
{
public:
    EfemTools(EfemMesh* mesh, const EfemSolverOptions& options, OvSimulationData* simulationData,
              const QList<OvpFemPhysics*>& physics, const OvLogCategory& logger);
    virtual ~EfemTools();
    EfemTools(const EfemTools&) = delete;
    EfemTools& operator=(const EfemTools&) = delete;

    int ruleSet() const { return _ruleSet; }
    void setRuleSet(int ruleSet) { _ruleSet = ruleSet; }
    const EfemSolverOptions& options() const { return _options; }
    int dimension() const { return _dimension; }

    // Ghost references in record doubles: the node number with bit 31 set,
    // held as the signed 32-bit value. The decoder flags what it reads, so
    // records that store plain numbers decode the same way.
    static double ghostRef(int node);
    static int ghostIndex(double ref);

    // Plane frames and tip squares.
    // 2D: unit direction of the last segment (false when its ends coincide);
    // 3D: an in-plane vector of the plane through the first three points.
    virtual bool pathDirection(arma::mat points, arma::vec& out);
    virtual bool planeLocalFrame(arma::mat points, arma::vec& t1, arma::vec& n, arma::vec& t2, arma::mat& R);
    // Five rows: the tip, then the corners of the square of side a ahead of it.
    virtual bool squareAheadOfTip(double a, arma::mat points, arma::vec d, arma::mat& out);

    // 2D: cuts the tip region (rows = vertices, the tip first) along the
    // crack paths of other fractures that cross its border and keeps the
    // piece on the tip's side.
    virtual bool checkRegionAgainstFractures(EfemMesh* mesh, arma::mat path, arma::mat& region, int fractureIndex);

    // Plane primitives.
    // Polygon with one column per vertex; false unless counter-clockwise.
    virtual bool polygonCentroid(const arma::mat& polygon, arma::vec& c);
    // Plane polygon in space, one column per vertex, listed around it;
    // false when it has no area.
    static bool polygonCentroid3D(const arma::mat& polygon, arma::vec& c);
    // out 1 inside, -1 outside or on the border; polygon rows are vertices.
    virtual bool locatePointInPolygon2D(double tol, arma::mat polygon, arma::vec x, int& out);
    virtual bool intersectSegmentsPoint2D(double tol, arma::vec a, arma::vec b, arma::vec u, arma::vec v,
                                          arma::vec& out, bool& crossing, bool& atB, bool& atA, bool& atV,
                                          bool& atU);
    virtual bool interpolatePoints(arma::vec a, arma::vec b, double t, arma::vec& out);
    virtual bool polygonRootArea2D(arma::mat polygon, double& out);
    virtual bool snapDirectionComponents(arma::vec& v, double tol);
    virtual bool orientation2D(double x1, double y1, double x2, double y2, double x3, double y3, double& out);
    // Entry 2 of out: 1.0 when a, b, g turn clockwise, else 0.0.
    virtual bool orientationSideFlag2D(arma::vec a, arma::vec b, arma::vec g, arma::vec& out);

    // Segment predicates and parameter lists.
    virtual bool nextCyclicIndex(int a, int count, int& out);
    // t along p1-p2 where p3-p4 meets it.
    virtual bool intersectSegments2D(arma::vec p1, arma::vec p2, arma::vec p3, arma::vec p4, double tol, double& t,
                                     bool& found);
    virtual bool addEndParameters(QList<double>& list);
    virtual bool sortParameters(QList<double>& list);
    virtual bool sortMergeParameters(QList<double>& list, double tol);
    virtual bool sortIndices(QList<int>& list);
    virtual bool sortMergeIndices(QList<int>& list, double tol);
    // code 0 off, 1 at a, 2 at b, 3 strictly inside.
    virtual bool locatePointOnSegment2D(arma::vec a, arma::vec b, arma::vec p, double tol, int& code);
    // Interior points of segments parallel to an axis only.
    virtual bool locatePointOnSegment3D(arma::vec a, arma::vec b, arma::vec p, double tol, int& code);

    // Stress and frame helpers (order xx, yy, zz, xy[, xz, yz]; strains carry
    // engineering shears).
    virtual bool convertVoigtTensor(arma::vec& v, arma::mat& T, int n, QString kind, bool toTensor);
    // In 2D the out-of-plane entry is carried over unchanged.
    virtual bool rotateStressVector(arma::vec s, arma::mat R, arma::vec& out);
    virtual bool rotateStrainVector(arma::vec e, arma::mat R, arma::vec& out);
    // Rows of a local frame from a line tangent (2D, through the shape's
    // scaled Jacobian) or two surface tangents (3D).
    void rotationFromVector(const OvShape* shape, arma::mat J, arma::mat& R) const;
    // Largest in-plane, out-of-plane, smallest in-plane.
    virtual bool principalValues2D(arma::vec s, arma::vec& p);
    virtual bool principalDirection2D(arma::vec s, arma::vec p, int k, arma::vec& u);
    virtual bool isWithinDistance(arma::vec a, arma::vec b, double h, double tol, int& inside);
    // Columns [cell id, integration points inside the zone] of the cells
    // around the element (column entry 0), one per shared edge-start node.
    virtual bool collectZonePoints(EfemMesh* mesh, arma::mat zone, QList<arma::mat>& out, arma::vec element);

    // Fracture paths in plane elements.
    // The fracture's first segment cut at every cell edge it crosses.
    virtual bool computeFracturePathPoints(EfemMesh* mesh, EfemFracture* fracture, double tol);
    virtual bool computeElemCutPositions(EfemMesh* mesh);
    // out = (element index, code of row 0, code of row 1); false when no
    // element holds the segment.
    virtual bool locateSegment(EfemMesh* mesh, arma::mat segment, arma::vec& out, double tol);
    // The two corner polygons (2 rows, one column per vertex) on either side
    // of a crack segment whose ends lie on the cell's border.
    virtual bool traceSidePolygons(const OvCell* cell, arma::mat segment, QList<arma::mat>& out, double tol);

    // Ghost nodes of crack points.
    virtual bool createPathGhostNodes(EfemMesh* mesh);
    virtual bool createCrackGhostNodes(EfemMesh* mesh);

    // Element enrichment and side values.
    virtual bool collectEnrichedElements(EfemMesh* mesh);
    virtual bool fillElementNodeLists(EfemMesh* mesh, double element);
    // +1 on the left of the crack line (2D) or on the normal's side (3D),
    // points on it included; -1 otherwise.
    void pointSide(const arma::vec& point, const arma::mat& cut, arma::vec& out) const;
    void pointSides(const arma::mat& points, const arma::mat& cut, arma::vec& out) const;
    void applyJunctionsToPoint(const EfemEnrichedElementData* data, const QList<double>& cutFractures,
                               QList<arma::vec>& sides) const;
    void applyJunctionsToNodes(const EfemEnrichedElementData* data, const QList<double>& cutFractures,
                               QList<arma::vec>& sides) const;

    // Enrichment levels and their dof state variables. Levels start at 1;
    // fractures that meet in an element, or in 2D in elements sharing a
    // node, get different ones.
    virtual bool assignFractureLevels(EfemMesh* mesh);
    // 2D: raises the larger-indexed of two equal levels of fractures that cut
    // the element and a node neighbour.
    virtual bool separateNeighbourLevels(EfemMesh* mesh, const OvCell* element, QList<int>& levels, int& highest,
                                         bool& changed);
    virtual bool storeFractureLevels(EfemMesh* mesh, int highest, const QList<arma::vec>& table);
    virtual bool storeFractureLevelsCoupled(EfemMesh* mesh, int highest, int& out, const QList<arma::vec>& table);
    virtual bool setEnrichedDofNames(EfemMesh* mesh, const QString& physicsType);
    // Registers the variables of the levels above those that exist, up to levels.
    virtual bool addEnrichedDofStateVars(EfemMesh* mesh, int levels, const QString& physicsType);

    // Neighbour tables of junction elements: the enrichments that act at a
    // node shared with a junction element reach the neighbours around it.
    virtual bool updateCutElements(EfemMesh* mesh);
    virtual bool setNeighbourKeyedMatrices(EfemMesh* mesh, double element, QList<int>& elements);
    virtual bool addNeighbourCutElements(EfemMesh* mesh, double element, QList<int>& elements);
    virtual bool fillKeyedNodeLists(EfemMesh* mesh, double element);
    virtual bool clearNeighbourKeyedLists(EfemMesh* mesh, double element);

    // Tip regions and side points.
    virtual bool collectTipRegionElements(EfemMesh* mesh, arma::vec tip, QList<arma::mat>& out);
    virtual bool pointBesideFracture(const OvCell* cell, arma::mat segment, arma::vec& out, int side);

    // 3D geometry (EfemTools3D.cpp): fracture connectivity, plane and face
    // primitives, front tracing through hexahedra. Faces are taken by their
    // four corners; other faces are refused.
    // Per fracture: index lists [element, linear crack nodes], front nodes
    // (node, active), index pairs of front edges and auxiliary lists of
    // crack segments along faces.
    virtual bool setFractureConnectivity(EfemMesh* mesh);
    // code 1: the segment p-r crosses the face plane on an edge (x written);
    // 2: it lies in the plane; 0 otherwise.
    virtual bool intersectSegmentWithFace(arma::vec p, arma::vec r, arma::mat face, arma::vec n, arma::vec& x,
                                          int& code);
    // code 2: two rows inserted at the top of S, both on the line where the
    // plane through polygon row 0 (normal nA) meets the face plane: the
    // anchor in the face box and where the line leaves the box. 1: the planes
    // coincide, 0: parallel or the line misses the box.
    virtual bool intersectPlaneWithFace(arma::mat polygon, arma::vec nA, arma::mat face, arma::vec nB, arma::mat& S,
                                        int& code);
    // The older form: code 2 only when the line's point level with polygon
    // row 0 lies on an edge of the face, with one row inserted at the top of
    // S: the point 4h along the line into the face box (h given), or where
    // it leaves the box when that is nearer; 0 when the point is on no edge.
    virtual bool intersectPlanesAtFaceEdge(arma::mat polygon, arma::vec nA, arma::mat face, arma::vec nB,
                                           arma::mat& S, int& code, const double* h);
    // Carries the patch (rows Q0 .. Q3, Q0 and Q3 on the front of current)
    // into the candidate it enters: points = [Q0, X1, X2, Q3] there and
    // element its index; or, when the front ends here, stop set and the
    // patch cut to [Q3; Q2].
    virtual bool traceFrontPatch3D(EfemMesh* mesh, const OvCell* current, QList<int> candidates, arma::vec normal,
                                   arma::mat& patch, arma::mat excluded, QList<arma::mat>& points, int& element,
                                   bool& stop);
    // Fracture polygons (x0, y0, z0, x1, ...) cut with tetrahedra and
    // hexahedra (1-based node numbers, other sizes skipped): the distinct
    // points, one per row, and per slice [element + 1, fracture + 1, area,
    // (edge + 1, point number) ...]. False when no polygon is accepted.
    virtual bool intersectVolume(const arma::mat& nodes, const QList<arma::mat>& elements,
                                 const QList<arma::mat>& fractures, arma::mat& points, QList<arma::mat>& slices);
    // The volume form of traceFrontPatch3D: the patch cut with the first
    // candidate it enters through a face; points gets the cut's corners in
    // order round it, or stop is set when the cut has another corner count.
    virtual bool intersectFractureElement(EfemMesh* mesh, const OvCell* cell, QList<int> candidates, arma::vec normal,
                                          arma::mat patch, arma::mat excluded, QList<arma::mat>& points,
                                          int& element, bool& stop);

    // Sub-elements of enriched elements. Vertex matrices hold Cartesian
    // coordinates, one column per vertex.
    // 2D: the element's polygon cut along each of its cuts in turn; the
    // pieces keep the element's turning sense. False when a crossing point
    // lies on no edge of the polygon it cuts.
    virtual bool splitElement2D(EfemMesh* mesh, EfemElement* element, QList<arma::mat>& out, double tol);
    // 3D: the tetrahedra of a hex8 cut by one fracture polygon whose
    // corners are its ghost nodes, by TetGen; appended to out.
    virtual bool tetrahedralizeElement(EfemMesh* mesh, EfemElement* element, QList<arma::mat>& out);
    // The regular pieces typed by vertex count (2D: 3 tri3, 4 quad4, more a
    // fan of tri3 around the centroid; 3D: 4 tet4, 8 hex8), then the
    // fracture pieces of each fracture segment (2D a bar2; 3D a tri3 or
    // quad4 for 3 or 4 corners, a fan of tri3 for 5 or 6), each with its
    // side pair and open flag (kept when the piece has them already).
    virtual bool createSubElements(EfemMesh* mesh, EfemElement* element, QList<arma::mat> vertices);
    // One record from the vertices' natural coordinates in the element;
    // rule set -1 is 0.
    virtual bool createSubElement(EfemMesh* mesh, EfemElement* element, arma::mat vertices, int type, int ruleSet,
                                  bool fracture);
    // Every state of every Gauss attribute interpolated from the element's
    // ordinary values to its regular points and the points of its closed
    // fracture pieces, where "S" and "Em" turn into the fracture's frame.
    virtual bool transferGaussValues(EfemMesh* mesh, EfemElement* element);

    // Crack growth (2D): the far end of a probe 4 sqrt(area) long from the
    // tip along dir where it first leaves the cell (corner rows N, m edges),
    // the tip segment's own direction when the probe crosses no edge;
    // points empty when neither does.
    virtual bool findTipExitPoint(EfemMesh* mesh, EfemFracture* fracture, int m, arma::mat N, arma::vec tip,
                                  arma::vec dir, QList<arma::vec>& points, bool endTip, arma::vec tipPath);
    // Appends the parameters t along a-b where it crosses the edges of the
    // polygon of corner rows N (m edges), but for those within tol of a.
    bool edgeCrossings2D(const arma::vec& a, const arma::vec& b, const arma::mat& N, int m, double tol,
                         QList<double>& params);
    // Pieces and values of every row of the enriched-element table: split
    // (2D) or tetrahedralised (3D), typed, values interpolated.
    virtual bool createSubElements2D(EfemMesh* mesh);
    virtual bool createSubElements3D(EfemMesh* mesh);

protected:
    // The largest k for which "a"k is a node state variable of the mesh.
    static int existingLevels(const EfemMesh* mesh);
    // Mechanic ("a"k, then for "HydroMechanic" hydraulic "Pa"k) variables of
    // levels first .. last.
    bool registerLevels(EfemMesh* mesh, int first, int last, const QString& physicsType);
    // The first physics' type; empty without physics.
    QString physicsType() const;
    // The cells other than element around the first node of each of its
    // edges (enriched ones only when asked), once per such node, with that
    // mesh node; false, with a message, without topology.
    bool nodeNeighbours(const EfemMesh* mesh, const OvCell* element, bool enrichedOnly,
                        QList<QPair<const OvCell*, int>>& out) const;
    // The coordinates of a record's ghost nodes (entries first ..), one row each.
    arma::mat ghostPoints(const arma::vec& record, int first = 1) const;
    arma::vec coordinates(int flaggedIndex) const;
    // False, with a message, for an index that names no cell of the mesh.
    bool hasElement(const EfemMesh* mesh, double element) const;
    // Adds the ghost node (a flagged number) to the cell unless the cell
    // holds it; false, with a message, when the cell refuses it.
    bool holdGhostNode(OvCell* cell, int node) const;

    // The plane cells whose box meets the given one, in index order, from a
    // bucket grid built at the first call.
    void cellsInBox(const EfemMesh* mesh, double xmin, double ymin, double xmax, double ymax, std::vector<int>& out);

    // 3D geometry helpers (EfemTools3D.cpp). Crack nodes are linear node
    // numbers. Face corners one per row; false, with a message, for a face
    // without four.
    bool faceCorners(const OvCell* cell, int face, arma::mat& out) const;
    // The first edge of the four-corner face that holds p.
    bool onFaceEdge(const arma::mat& face, const arma::vec& p, bool& on);
    // The line where the plane through polygon row 0 (normal nA) meets the
    // face plane: its point c level with that row, direction g; false (code
    // set) when the planes count as parallel or the arguments are short.
    bool planeFaceLine(const arma::mat& polygon, const arma::vec& nA, const arma::mat& face, const arma::vec& nB,
                       arma::vec& c, arma::vec& g, int& code) const;
    // Whether one face of the cell holds both points on its edges.
    bool faceEdgesHold(const OvCell* cell, const arma::vec& a, const arma::vec& b, bool& held);
    arma::vec crackNodeCoordinates(const EfemMesh* mesh, int node) const;
    // The local ends of the first edge of the element that holds the node.
    bool crackNodeEdge(const EfemMesh* mesh, const OvCell* element, int node, int& a, int& b, bool& found);
    // Whether the node lies on fracture f's front in the element (an edge on
    // a face whose neighbour f does not cut): index pairs and front-node list.
    bool testFrontNode(EfemMesh* mesh, int f, int element, int node);
    // Auxiliary lists of consecutive crack nodes of an index list that lie on
    // two edges of one face with a neighbour.
    bool testCrackFaces(EfemMesh* mesh, const QList<int>& list);

    OvValueAccessor* _coordAccessor = nullptr;
    EfemGaussAccessor* _stressAccessor = nullptr;
    EfemGaussAccessor* _emAccessor = nullptr;
    OvCellAccessor* _spMaxAccessor = nullptr;
    int _ruleSet = 0;
    EfemSolverOptions _options;
    OvSimulationData* _simData;
    QList<OvpFemPhysics*> _physics;
    int _dimension = 2;
    const OvLogCategory* _logger;

private:
    struct CellGrid;
    std::unique_ptr<CellGrid> _cellGrid;
};
