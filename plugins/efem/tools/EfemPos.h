#pragma once
// The fracture post-processing after a converged step, run by the solver in
// this order: checkFractureTips, setRegionsToCheck, checkPropagation,
// updateGeomEnrich, setUpdateAssembler. Tips that cannot grow are withdrawn,
// the regions ahead of the active tips (2D) or front nodes (3D) are
// gathered, the largest principal stress (or strain) there is compared with
// "SPMax", and a propagating 2D tip advances by one segment through the next
// element; the elements entered are then re-enriched, their sub-elements
// and values rebuilt. A fracture without cut positions or crack paths (one
// a script added after the pre-processing) is skipped by every step.
//
// Direction rules: a 2D tip advances along the smallest in-plane principal
// direction of the averaged tip stress, turned ahead of the crack; a 3D front
// node along the eigenvector of the largest eigenvalue, turned to the
// frame's advance side.

#include "tools/EfemTools.h"

#include <QHash>
#include <QVector>

#include <functional>
#include <vector>

class EfemElement;
class OvCellMeshTopology;
struct EfemSubElement;

class EfemPos : public EfemTools
{
public:
    using EfemTools::EfemTools;

    // 3D: brings the connectivity of the given cut elements up to date after
    // the fronts advanced (index lists, interior nodes, front nodes, index
    // pairs of their neighbours, auxiliary lists).
    bool updateFractureConnectivity(EfemMesh* mesh, const QList<int>& elements);

    // The five steps.
    // 2D: clears both flags of a tip that is closed, on the mesh boundary or
    // not located; 3D changes nothing.
    virtual bool checkFractureTips(OvMesh* mesh);
    virtual bool setRegionsToCheck(OvMesh* mesh);
    virtual bool checkPropagation(OvMesh* mesh);
    virtual bool updateGeomEnrich(OvMesh* mesh);
    // True when some fracture crossed elements: the assembler must update.
    virtual bool setUpdateAssembler(OvMesh* mesh);

    // Regions. The end tip's regions go to the fracture's start matrices,
    // the start tip's to its end matrices.
    virtual bool setTipRegions2D(EfemMesh* mesh, EfemFracture* fracture, QList<arma::mat>& endTip,
                                 QList<arma::mat>& startTip, int fractureIndex);
    virtual bool setTipRegionsByRadius2D(EfemMesh* mesh, EfemFracture* fracture, QList<arma::mat>& endTip,
                                         QList<arma::mat>& startTip);
    // The square of side sqrt(element area) ahead of the path's last point.
    virtual bool tipRegion2D(EfemMesh* mesh, arma::vec path, arma::mat& region);
    // Rows are vertices; false for no vertex or a zero signed area.
    virtual bool polygonArea(arma::mat polygon, double& area);
    // Per front node, the points of the cells around the front element
    // within three characteristic lengths, as region groups of the
    // fracture; zone "tip" takes the cells across the faces holding the
    // node instead.
    virtual bool setRegionsToCheck3D(EfemMesh* mesh);
    bool setRegionsToCheckTip3D(EfemMesh* mesh);

    // Criterion: strictly greater than "SPMax" at some region point.
    virtual bool checkTipPropagation(EfemMesh* mesh, EfemFracture* fracture, bool endTip);
    virtual bool checkPropagation3D(EfemMesh* mesh);
    // Not part of the pass: as checkPropagation3D, adding to the node states,
    // over the points within three characteristic lengths of each active
    // front node in the cells around its element's index-pair nodes (cells
    // the fracture crosses passed over); a node without a front-node entry
    // is skipped.
    virtual bool checkPropagationNearFront3D(EfemMesh* mesh);

    // Weighted average (weight times det J) of the selected value over the
    // tip's region points and the plain mean of "SPMax" there. Vanishing
    // weights fall back to uniform ones.
    virtual bool averageTipStress(EfemMesh* mesh, EfemFracture* fracture, arma::vec& out, double& meanSPMax,
                                  bool endTip);
    // Weight of a point at distance r from the tip: 1, the Gauss kernel
    // exp(-r^2/(2R^2)) / ((2 pi)^1.5 R^3) or the cubic spline of radius R.
    virtual bool evaluateWeight(EfemMesh* mesh, EfemFracture* fracture, arma::vec x, double& w, bool endTip);

    // 3D front. Frame rows: advance direction, front tangent, fracture
    // normal, entries below 0.1 zeroed; degenerate when the direction or the
    // normal has no length (the node's patch is then dropped).
    virtual bool frontNodeFrame3D(EfemMesh* mesh, EfemFracture* fracture, int node, arma::mat& frame,
                                  bool& degenerate);
    // det J average of "S" over the node's region points (the enriched rule
    // of every cell), its eigenvalues (ascending) and eigenvectors (columns);
    // noPoints when there is none.
    virtual bool averageFrontStress3D(EfemMesh* mesh, EfemFracture* fracture, int node, arma::mat frame,
                                      arma::vec& values, arma::mat& vectors, bool& noPoints);
    // Not part of the pass: the det J average over the points of the plain
    // cells around the element's nodes within three characteristic lengths
    // of the node whose value exceeds "SPMax", rotated into the frame, and
    // its eigen decomposition; noPoints when none exceeds.
    virtual bool averageStressNearNode3D(EfemMesh* mesh, const EfemElement* element, int node, arma::mat frame,
                                         arma::vec& values, arma::mat& vectors, bool& noPoints);
    // Adds the node and its advance point P + 4 h v (v frame row 0, the
    // outward direction, normal to the largest eigenvalue's eigenvector;
    // false, logged, for a frame that is no 3 x 3 matrix) to the patch; every
    // second node closes a quadrilateral (corners = the element's last cut
    // polygon, normal of the quad), a degenerate one restarts from this node.
    virtual bool advanceFrontNode3D(EfemMesh* mesh, const EfemElement* element, int node, arma::mat frame,
                                    arma::vec values, arma::mat vectors, arma::mat& corners, arma::vec& normal,
                                    arma::mat& patch, QList<int>& patchNodes);
    // Not part of the pass: as advanceFrontNode3D with the advance point
    // P + 4 h (frame row 0), the corners filled at every call.
    virtual bool advanceFrontNodeInFrame3D(EfemMesh* mesh, const EfemElement* element, int node, arma::mat frame,
                                           arma::vec values, arma::mat vectors, arma::mat& corners,
                                           arma::vec& normal, arma::mat& patch, QList<int>& patchNodes);
    virtual bool updateGeomEnrich3D(EfemMesh* mesh);
    // Records a traced patch (points in element e) in fracture fi: points
    // that coincide with neighbours' cut nodes reuse them (matched: [point +
    // 1, node]), the others get ghost numbers from g on; stop when fi already
    // crosses e. The patch slides to [Q3; Q2].
    virtual bool extendFracture3D(EfemMesh* mesh, arma::mat& patch, QList<arma::mat> points, int e, int fi, int& g,
                                  arma::vec& crackPath, bool& stop, QList<arma::vec>& matched);
    virtual bool addTipGhostNodes3D(EfemMesh* mesh, QList<arma::mat> points, const QList<arma::vec>& matched,
                                    arma::vec crackPath, int fi);

    // 2D, not part of the pass: seeds a hydraulic fracture in the cell whose
    // det J averaged value exceeds its "SPMax" the most, a segment through
    // the centroid along the smallest principal direction, with its ghost
    // nodes after the existing ones; true and nothing created when no cell
    // exceeds.
    virtual bool createHydraulicFracture(EfemMesh* mesh);

    // Geometric update helpers.
    // Opens closed fracture sub-elements of the data: natural ones whose
    // flag is set, hydraulic ones with a point whose normal entry lies in
    // [0, 0.3 SPMax].
    virtual bool updateSubElementOpening(EfemMesh* mesh, arma::vec crackPath, EfemEnrichedElementData* data);
    // One new segment from the tip: the element it lies in (id) and its far
    // end (points); stop when the tip cannot advance in this pass.
    virtual bool advanceCrackTip(EfemMesh* mesh, EfemFracture* fracture, int tipCode, int fractureIndex, bool endTip,
                                 arma::vec tipPath, arma::vec tipStress, QList<arma::vec>& points, int& id,
                                 bool& stop);
    // Unit direction of the smallest in-plane principal value of the tip
    // value, turned ahead of the crack; M the tip path's points (rows).
    // Stops a tip inside its element whose direction runs along another
    // segment there.
    virtual bool tipPropagationDirection(EfemMesh* mesh, const EfemElement* element, arma::vec tipStress,
                                         arma::vec principal, bool endTip, arma::vec tipPath, bool inside,
                                         arma::mat& M, arma::vec& dir, bool& stop);
    // Position code of a point in the element: edge and vertex codes first,
    // 100 only strictly inside, 0 outside.
    virtual bool locatePathPoint(EfemMesh* mesh, int element, arma::vec point, int& code);
    // Ends the new segment (tip -> points[0]) where it first meets another
    // fracture's segment in the element, splits that fracture there and
    // records the junction; owner is the fracture the new segment belongs
    // to (a branch about to be created has the next index).
    virtual bool splitFractureSegments(EfemMesh* mesh, EfemElement* element, arma::vec tip,
                                       EfemEnrichedElementData* data, QList<arma::vec>& points, int fractureIndex,
                                       int owner);
    // Closes the parent's tip and appends a two-point hydraulic fracture
    // from it to the new point; index and count follow the mesh's list.
    virtual bool createBranchFracture(EfemMesh* mesh, EfemFracture* parent, arma::vec tipPath,
                                      QList<arma::vec> points, bool endTip, int& index, int& count);
    // The ghost node g at x, the segment's nodes in the element, its cut point.
    virtual bool addTipGhostNode(EfemMesh* mesh, EfemFracture* fracture, int g, arma::vec x, arma::vec crackPath,
                                 int fractureIndex);

    // Closing phase.
    // Re-splits the listed elements (each once), transfers their values and
    // removes the sub-elements they had.
    virtual bool createSubElem2D(EfemMesh* mesh, QList<int> elements);
    // Junction elements: per side of the main fracture, the det J average
    // of the old regular values goes to the new regular pieces of that side
    // and, rotated, to the branch's new fracture piece; old fracture values
    // carry over to new pieces of their fracture.
    // 3D: re-meshes the listed elements (each once) by TetGen.
    virtual bool createSubElem(EfemMesh* mesh, QList<int> elements);
    virtual bool transferSubElementValues2D(EfemMesh* mesh, EfemElement* element, int oldRegular, int oldFracture);
    virtual bool updateCutPointCounts(EfemMesh* mesh, QList<int> elements);
    virtual bool reenrichCutElements(EfemMesh* mesh);
    // Levels for the fractures that crossed new elements (kept where free,
    // raised on conflicts, older records rewritten), their records in the
    // new elements, and the variables of new levels.
    virtual bool updateEnrichedDofStateVars(EfemMesh* mesh);

private:
    bool regionsToCheck3D(EfemMesh* mesh, bool acrossFaces);
    // One tip of fracture i; false on failure. count is the fracture count
    // the pass visits.
    bool advanceTip(EfemMesh* mesh, int i, bool endTip, bool& stopped);
    // The openings of the fracture's pieces in the elements of its crack path.
    bool updateOpenings(EfemMesh* mesh, EfemFracture* fracture);
    // The selected value of a cell at point k, and "SPMax" there.
    arma::vec pointValue(const OvCell* cell, int k, const arma::vec& nat, double* threshold) const;
    EfemGaussAccessor* selectedAccessor() const;
    // Whether the selected value's largest eigenvalue at point k exceeds
    // "SPMax" there (the value in *value); false when the tensor fails.
    bool exceedsAt(const OvCell* cell, int k, const arma::vec& nat, bool& exceeds, arma::vec* value = nullptr);
    // The same for the first exceeding point of a region whose cell is
    // entry cellEntry, its point indices after it.
    bool regionExceeds(EfemMesh* mesh, const arma::mat& region, arma::uword cellEntry, bool& exceeds);
    // The topology, with a message when the mesh has none.
    const OvCellMeshTopology* requireTopology(EfemMesh* mesh) const;
    bool crossedBy(const EfemMesh* mesh, const OvCell* cell, int fracture) const;
    // Runs visit(fracture index, fracture, list, its element) over every
    // non-empty index list of every fracture; false at the first failing
    // visit or list whose entry 0 names no cell.
    using FrontElementVisit = std::function<bool(int, EfemFracture*, const QList<int>&, const EfemElement*)>;
    bool forEachFrontElement(EfemMesh* mesh, const FrontElementVisit& visit);
    // Per candidate cell other than skip and those passed over, the points
    // of its enriched rule within three characteristic lengths of P, each
    // once: [cell id, point indices ...].
    bool pointsNear(EfemMesh* mesh, const QList<const OvCell*>& candidates, int skip, const arma::vec& P,
                    const std::function<bool(const OvCell*)>& passOver, QList<arma::vec>& regions);
    // Adds det J times the value at the region's points (from entry first
    // on; only the exceeding ones when asked) to A, det J to W: an enriched
    // cell's points read through "S", a plain cell's the selected value.
    bool accumulatePoints(const EfemMesh* mesh, const EfemElement* cell, const arma::mat& region, arma::uword first,
                          bool exceedingOnly, arma::vec& A, double& W);
    // Eigenvalues (ascending) and eigenvectors (columns) of A / W, rotated
    // into the frame when given; noPoints when W is not positive.
    bool decomposeMean(const arma::vec& A, double W, const arma::mat* frame, arma::vec& values, arma::mat& vectors,
                       bool& noPoints);
    // False, with a message, for a frame that is not 3 x 3.
    bool frameGiven(const arma::mat& frame, int node) const;
    // advanceFrontNode3D's patch step along v.
    bool advancePatch(EfemMesh* mesh, const EfemElement* element, int node, const arma::vec& v, bool cornersEveryCall,
                      arma::mat& corners, arma::vec& normal, arma::mat& patch, QList<int>& patchNodes);
    // The cell holding the vertex tip moved along dir, other than the tip
    // element and cells the fracture crosses; -1 when none.
    int cellAtVertex(EfemMesh* mesh, const OvCell* tipCell, int vertex, const arma::vec& tip, const arma::vec& dir,
                     int fractureIndex);
    void stopAtBoundary(EfemFracture* fracture, int fractureIndex, bool endTip);
    // Values of a re-split element, whose current ones live at its old
    // pieces (regular first, then fracture ones, before the new ones): new
    // fracture piece j takes those of an old piece of its fracture (false
    // when none); new regular points the nearest old regular point's (in
    // natural coordinates), other new fracture pieces that value rotated
    // into their segment's frame.
    struct CarriedValue;
    std::vector<CarriedValue> carriedValues(EfemMesh* mesh, bool stressAndStrainOnly) const;
    bool carryFractureValues(EfemMesh* mesh, EfemElement* element, int j, int oldFracture,
                             const std::vector<CarriedValue>& values);
    bool carryRegularValues(EfemMesh* mesh, EfemElement* element, int oldRegular, int oldFracture);
    // The frame of a fracture piece's segment: 2D rows (t, n), 3D that of the
    // interface shape over its four corners.
    bool segmentFrame(EfemMesh* mesh, const arma::mat& segment, const EfemSubElement* piece, arma::mat& frame);
    void removeOldPieces(EfemMesh* mesh, EfemElement* element, int oldRegular, int oldFracture);
    // createSubElem2D and, solid, createSubElem.
    bool resplitElements(EfemMesh* mesh, const QList<int>& elements, bool solid);
    // The fracture of each old piece of the elements whose segments a
    // junction split shifted in this pass (element id as key).
    QHash<int, QVector<int>> _oldPieceFractures;
};
