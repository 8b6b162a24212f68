/*
 * Walks integration points and hands out each one's element, point number and, on request,
 * Cartesian coordinates. The public calls of the shared base go through deliver(), which reads the
 * point under the cursor, and the next... calls then step with advance(). Cursors start at -1, so
 * a walk yields nothing until reset() is called. Coordinates are views into memory the set owns:
 * the element and neighbour sets keep a matrix with one column per point, while the list and mesh
 * sets reuse a buffer that the next coordinate request overwrites.
 */
#include "interpolator/OvInterpolatorGaussCoordinateSets.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvCellMeshTopology.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "thread/OvThreadManager.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The cast is unchecked, so it may only be given cells that really are elements.
const OvElement* asElement(const OvCell* cell)
{
    return static_cast<const OvElement*>(cell);
}

// Looks the rule up by element type on each call, because sets spanning several cells can mix
// types. The weight is required by integrationPoint() but dropped here.
void ruleNaturalCoord(const OvElementMesh* mesh, int ruleSet, const OvElement* element, int ip,
                      arma::Col<double>& natural)
{
    double weight = 0.0;
    mesh->elementIntegrationRule(element->type(), ruleSet)->integrationPoint(ip, natural, &weight);
}

}  // namespace

int OvInterpolatorGaussWalk::coordDimension() const
{
    return _coordAcc->info()->size();
}

bool OvInterpolatorGaussWalk::nextCoordinate(OvCRVector& coords)
{
    const OvElement* element = nullptr;
    int ip = -1;
    if (!deliver(&coords, element, ip))
        return false;
    advance();
    return true;
}

// Peeks without moving the cursor, so repeated calls give the same point. Before reset() or past
// the end the caller gets a null view of length 0.
void OvInterpolatorGaussWalk::coordinate(OvCRVector& coords)
{
    const OvElement* element = nullptr;
    int ip = -1;
    if (!deliver(&coords, element, ip))
        coords.setMemory(nullptr, 0);
}

// The null coords argument tells deliver() to skip all coordinate work, which keeps index-only
// walks cheap.
bool OvInterpolatorGaussWalk::nextIndex(const OvElement*& element, int& ip)
{
    if (!deliver(nullptr, element, ip))
        return false;
    advance();
    return true;
}

bool OvInterpolatorGaussWalk::next(OvCRVector& coords, const OvElement*& element, int& ip)
{
    if (!deliver(&coords, element, ip))
        return false;
    advance();
    return true;
}

// ------------------------------------------------------------ one element

OvInterpolatorElementGaussCoordinateSetBinding::OvInterpolatorElementGaussCoordinateSetBinding(
    const OvElement* element, const OvIntegrationRule* rule, const OvValueAccessor* coordAcc, const OvMesh* mesh)
    : OvInterpolatorGaussWalk(coordAcc), _element(element), _rule(rule), _mesh(mesh)
{
}

int OvInterpolatorElementGaussCoordinateSetBinding::size() const
{
    return _rule->numPoints();
}

const OvCell* OvInterpolatorElementGaussCoordinateSetBinding::cell() const
{
    return _element;
}

void OvInterpolatorElementGaussCoordinateSetBinding::reset()
{
    _pos = 0;
}

// Stores one column per point, so 3 coordinates and 8 points make a 3 x 8 matrix. Armadillo keeps
// columns contiguous, which lets deliver() hand out a column pointer as a vector.
void OvInterpolatorElementGaussCoordinateSetBinding::fillCoords()
{
    const OvSingleGaussCoordinates gauss(_rule, _element, _coordAcc);
    _coords.set_size(coordDimension(), size());
    arma::Col<double> x;
    for (int i = 0; i < size(); ++i) {
        gauss.coord(i, x);
        _coords.col(i) = x;
    }
}

bool OvInterpolatorElementGaussCoordinateSetBinding::deliver(OvCRVector* coords, const OvElement*& element, int& ip)
{
    // Rejects both the -1 of a set that was not reset and the position after the last point.
    if (_pos < 0 || _pos >= size())
        return false;
    element = _element;
    ip = _pos;
    if (coords) {
        // An empty matrix means not computed yet. It is filled once and then left alone, so views
        // given out earlier stay valid while the set lives.
        if (_coords.is_empty())
            fillCoords();
        coords->setMemory(_coords.colptr(_pos), int(_coords.n_rows));
    }
    return true;
}

// The element argument is ignored because this set has a single fixed rule.
void OvInterpolatorElementGaussCoordinateSetBinding::ipNaturalCoord(const OvElement*, int ip,
                                                                    arma::Col<double>& natural) const
{
    double weight = 0.0;
    _rule->integrationPoint(ip, natural, &weight);
}

// ------------------------------------------------------------ point list

OvInterpolatorGaussListCoordinateSetBinding::OvInterpolatorGaussListCoordinateSetBinding(
    const QList<QPair<int, int>>& points, int ruleSet, const OvValueAccessor* coordAcc, const OvElementMesh* mesh)
    : OvInterpolatorGaussWalk(coordAcc),
      _points(points),
      _mesh(mesh),
      _ruleSet(ruleSet),
      _gauss(mesh, ruleSet, coordAcc),
      _stride((coordAcc->info()->size() + 7) / 8 * 8),
      _buffers(nullptr, std::free),
      _numBuffers(std::max(OvThreadManager::maxWorkerThreads(), 0) + 1)
{
    // One buffer per thread id, each on its own cache lines.
    _buffers.reset(static_cast<double*>(std::aligned_alloc(64, sizeof(double) * size_t(_stride) * _numBuffers)));
    // aligned_alloc reports failure with null, so it is turned into an exception here. _stride is
    // rounded up to eight doubles, 3 coordinates giving (3 + 7) / 8 * 8 = 8, so the requested size
    // is a multiple of the 64-byte alignment. The memory must go back through std::free, hence the
    // custom deleter.
    if (!_buffers)
        throw std::bad_alloc();
}

const OvMesh* OvInterpolatorGaussListCoordinateSetBinding::mesh() const
{
    return _mesh;
}

void OvInterpolatorGaussListCoordinateSetBinding::reset()
{
    _pos = 0;
}

bool OvInterpolatorGaussListCoordinateSetBinding::deliver(OvCRVector* coords, const OvElement*& element, int& ip)
{
    if (_pos < 0 || _pos >= _points.size())
        return false;
    // The pair holds the cell index first and the point number within that cell second.
    const QPair<int, int>& point = _points.at(_pos);
    element = asElement(_mesh->cell(point.first));
    ip = point.second;
    if (coords) {
        // Consecutive points of one cell share one switch.
        if (point.first != _bound) {
            // _bound records the cell last switched to, not the cell of the previous point, so it
            // stays right when index-only steps passed over cells in between. The list (4,0),
            // (4,1), (7,0) switches twice; (4,0), (7,0), (4,1) switches three times.
            _bound = point.first;
            _gauss.setElement(element);
        }
        const int id = OvThreadManager::currentId();
        // Thread ids index the buffers directly, so they must lie in 0 .. _numBuffers - 1.
        Q_ASSERT(id >= 0 && id < _numBuffers);
        double* buffer = _buffers.get() + size_t(id) * _stride;
        const int dim = coordDimension();
        // The vector borrows the buffer without copying, and its strict flag forbids resizing.
        // Without these the result could land in other memory and the view handed out below would
        // show old values.
        arma::Col<double> view(buffer, dim, false, true);
        _gauss.coord(ip, view);
        coords->setMemory(buffer, dim);
    }
    return true;
}

void OvInterpolatorGaussListCoordinateSetBinding::ipNaturalCoord(const OvElement* element, int ip,
                                                                 arma::Col<double>& natural) const
{
    ruleNaturalCoord(_mesh, _ruleSet, element, ip, natural);
}

// ------------------------------------------------------------ cell group set

OvInterpolatorMeshGaussCoordinateSetBinding::OvInterpolatorMeshGaussCoordinateSetBinding(
    const OvCellGroupSet* cells, int ruleSet, bool activeOnly, const OvValueAccessor* coordAcc,
    const OvGaussIndex* index)
    : OvInterpolatorGaussWalk(coordAcc),
      _cells(cells),
      _ownsCells(false),
      _ruleSet(ruleSet),
      _activeOnly(activeOnly),
      _mesh(dynamic_cast<const OvElementMesh*>(cells->mesh())),
      _gauss(_mesh, ruleSet, coordAcc),
      _buffer(coordAcc->info()->size()),
      _count(index ? index->numPoints() : countPoints())
{
}

OvInterpolatorMeshGaussCoordinateSetBinding::OvInterpolatorMeshGaussCoordinateSetBinding(
    const OvElementMesh* mesh, int ruleSet, bool activeOnly, const OvValueAccessor* coordAcc,
    const OvGaussIndex* index)
    : OvInterpolatorMeshGaussCoordinateSetBinding(new OvCellMeshGroupSet(const_cast<OvElementMesh*>(mesh)), ruleSet,
                                                  activeOnly, coordAcc, index)
{
    // The delegated constructor sets this to false, so ownership of the new group set is claimed
    // after it returns. A group set passed in by the caller is not deleted.
    _ownsCells = true;
}

OvInterpolatorMeshGaussCoordinateSetBinding::~OvInterpolatorMeshGaussCoordinateSetBinding()
{
    if (_ownsCells)
        delete _cells;
}

const OvMesh* OvInterpolatorMeshGaussCoordinateSetBinding::mesh() const
{
    return _mesh;
}

// Called from the constructor's initialiser list, so every member read here must be declared
// before _count in the class. It is skipped when an index supplies the count.
int OvInterpolatorMeshGaussCoordinateSetBinding::countPoints() const
{
    // The mesh is null when the group set's mesh is not an OvElementMesh; the set is then empty.
    if (!_mesh)
        return 0;
    int count = 0;
    // The rule is looked up again only when the type changes, so a run of 100 cells of one type
    // costs one lookup.
    int lastType = -1;
    const OvIntegrationRule* rule = nullptr;
    for (int i = 0; i < _cells->numCells(); ++i) {
        const OvCell* cell = _cells->cell(i);
        if (_activeOnly && !cell->isActive())
            continue;
        if (cell->type() != lastType) {
            lastType = cell->type();
            rule = _mesh->elementIntegrationRule(cell->type(), _ruleSet);
        }
        count += rule ? rule->numPoints() : 0;
    }
    return count;
}

// Finds the first cell at or after from that takes part in the walk, or -1 when none is left. With
// activeOnly it must skip the same cells as countPoints().
int OvInterpolatorMeshGaussCoordinateSetBinding::nextCell(int from) const
{
    for (int i = from; i < _cells->numCells(); ++i) {
        if (!_activeOnly || _cells->cell(i)->isActive())
            return i;
    }
    return -1;
}

// A cell of -1 marks the end: the Gauss coordinates stay on the last cell, and deliver() refuses
// because _cell is negative.
void OvInterpolatorMeshGaussCoordinateSetBinding::bind(int cell)
{
    _cell = cell;
    if (cell >= 0)
        _gauss.setElement(asElement(_cells->cell(cell)));
}

void OvInterpolatorMeshGaussCoordinateSetBinding::reset()
{
    _pos = 0;
    _ip = 0;
    _cell = -1;
    // An empty set binds no cell, so _cell stays -1.
    if (_count > 0)
        bind(nextCell(0));
}

bool OvInterpolatorMeshGaussCoordinateSetBinding::deliver(OvCRVector* coords, const OvElement*& element, int& ip)
{
    // The walk ends at whichever comes first, the point count or the last cell, since the count
    // may come from an index instead of the cells.
    if (_pos < 0 || _pos >= _count || _cell < 0)
        return false;
    element = asElement(_cells->cell(_cell));
    ip = _ip;
    if (coords) {
        // One buffer serves all points, so callers must copy coordinates they want to keep beyond
        // the next request.
        _gauss.coord(_ip, _buffer);
        coords->setMemory(_buffer.memptr(), int(_buffer.n_elem));
    }
    return true;
}

void OvInterpolatorMeshGaussCoordinateSetBinding::advance()
{
    ++_pos;
    // The rule is that of the bound cell, so cells are bound here even in index-only walks. With 8
    // points per cell, the step after point 7 makes _ip 8, which wraps to 0 on the next cell.
    if (++_ip >= _gauss.integrationRule()->numPoints()) {
        _ip = 0;
        bind(nextCell(_cell + 1));
    }
}

void OvInterpolatorMeshGaussCoordinateSetBinding::ipNaturalCoord(const OvElement* element, int ip,
                                                                 arma::Col<double>& natural) const
{
    ruleNaturalCoord(_mesh, _ruleSet, element, ip, natural);
}

// ------------------------------------------------------------ around a node

OvInterpolatorNeighborGaussCoordinateSetBinding::OvInterpolatorNeighborGaussCoordinateSetBinding(
    int node, int ruleSet, bool closest, const OvValueAccessor* coordAcc, const OvElementMesh* mesh, bool activeOnly)
    : OvInterpolatorGaussWalk(coordAcc), _mesh(mesh), _ruleSet(ruleSet), _closest(closest)
{
    const OvCellMeshTopology* topology = mesh->topology(true);
    // Without a topology _count stays 0 and the walk delivers nothing.
    if (!topology)
        return;
    QVector<const OvCell*> around;
    topology->nodeAdjacentCells(node, around);
    for (const OvCell* cell : around) {
        if (!activeOnly || cell->isActive())
            _cells.append(cell);
    }

    if (!closest) {
        for (const OvCell* cell : qAsConst(_cells)) {
            const OvIntegrationRule* rule = mesh->elementIntegrationRule(cell->type(), ruleSet);
            _points.append(rule ? rule->numPoints() : 0);
            _count += _points.last();
        }
        _cell = 0;
        return;
    }

    // One entry per cell (its first closest point), then the further
    // closest points of every cell, in the order found.
    QVector<const OvCell*> extraCells;
    QVector<int> extraPoints;
    // If cell A has closest points 2 and 5 and cell B has 0, the lists end as cells A, B, A and
    // points 2, 0, 5, with a count of 3.
    _points.resize(_cells.size());
    for (int i = 0; i < _cells.size(); ++i) {
        const OvCell* cell = _cells[i];
        int local = -1;
        // Translates the mesh node into the cell's own node number, which the rule needs to find
        // its closest points. The loop stops at the first match.
        for (int k = 0; k < cell->numNodes() && local < 0; ++k) {
            if (cell->nodeIndex(k) == node)
                local = k;
        }
        const QVector<int>& found = mesh->elementIntegrationRule(cell->type(), ruleSet)
                                        ->closestIntegrationIndex(cell->type(), mesh->hPOrder(), mesh->hQOrder(),
                                                                  local);
        // value(0) yields 0 for an empty list, so each cell keeps exactly one entry in this first
        // part.
        _points[i] = found.value(0);
        for (int k = 1; k < found.size(); ++k) {
            extraCells.append(cell);
            extraPoints.append(found[k]);
        }
    }
    // Both lists grow by the same number of entries, which keeps _cells[j] and _points[j] paired.
    _cells += extraCells;
    _points += extraPoints;
    _count = _cells.size();
}

const OvMesh* OvInterpolatorNeighborGaussCoordinateSetBinding::mesh() const
{
    return _mesh;
}

void OvInterpolatorNeighborGaussCoordinateSetBinding::reset()
{
    _pos = 0;
    // Closest mode needs only _pos, which indexes both lists directly.
    if (!_closest) {
        _cell = 0;
        _ip = 0;
    }
}

// Columns must be written in the order the walk visits points, because deliver() picks the column
// by _pos.
void OvInterpolatorNeighborGaussCoordinateSetBinding::fillCoords()
{
    OvMultiGaussCoordinates gauss(_mesh, _ruleSet, _coordAcc);
    _coords.set_size(coordDimension(), _count);
    arma::Col<double> x;
    const OvCell* bound = nullptr;
    int j = 0;
    for (int c = 0; c < _cells.size(); ++c) {
        if (_cells[c] != bound) {
            bound = _cells[c];
            gauss.setElement(asElement(bound));
        }
        // Closest mode computes the single point _points[c]; otherwise points 0 .. _points[c] - 1
        // are computed. With counts 8 and 4, point 2 of the second cell lands in column 10.
        const int first = _closest ? _points[c] : 0;
        const int last = _closest ? first + 1 : _points[c];
        for (int ip = first; ip < last; ++ip) {
            gauss.coord(ip, x);
            _coords.col(j++) = x;
        }
    }
}

bool OvInterpolatorNeighborGaussCoordinateSetBinding::deliver(OvCRVector* coords, const OvElement*& element,
                                                              int& ip)
{
    if (_pos < 0 || _pos >= _count)
        return false;
    if (_closest) {
        element = asElement(_cells[_pos]);
        ip = _points[_pos];
    } else {
        element = asElement(_cells[_cell]);
        ip = _ip;
    }
    if (coords) {
        if (_coords.is_empty())
            fillCoords();
        coords->setMemory(_coords.colptr(_pos), int(_coords.n_rows));
    }
    return true;
}

void OvInterpolatorNeighborGaussCoordinateSetBinding::advance()
{
    ++_pos;
    // _cell and _ip follow _pos through the cells. With counts 8, 0, 4, the step after point 7
    // moves from cell 0 to cell 2. After the last point _cell may equal the number of cells, but
    // _pos has then reached _count and deliver() stops first.
    if (!_closest && ++_ip >= _points[_cell]) {
        _ip = 0;
        ++_cell;
        // Cells without points are passed over.
        while (_cell < _cells.size() && _points[_cell] == 0)
            ++_cell;
    }
}

void OvInterpolatorNeighborGaussCoordinateSetBinding::ipNaturalCoord(const OvElement* element, int ip,
                                                                     arma::Col<double>& natural) const
{
    ruleNaturalCoord(_mesh, _ruleSet, element, ip, natural);
}
