/*
 * Keeps a polyline's points and its chain of cell intersection records, and owns both.
 * findIntersections checks the mesh, drops the old records and lets OvPolylineTrace fill the list.
 * Mutual crossings are handled in two steps: splitIntersection shortens a record and parks the new
 * second half in _pending, and mergePendingInsertions puts the parked halves behind the records
 * they came from. Until that merge the list keeps its order and indices, so a position taken from
 * a record stays valid while splitting goes on.
 */
#include "discontinuity/OvPolylineDiscontinuity.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvPolylineTrace.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCellMesh.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <limits>

OvPolylineDiscontinuity::OvPolylineDiscontinuity(const OvDiscontinuitySet* set, int index, const QString& id,
                                                 int cellGroupIndex, const QVector<int>& propertyIndices)
    : OvDiscontinuity(set, index, id, cellGroupIndex, propertyIndices)
{
}

OvPolylineDiscontinuity::~OvPolylineDiscontinuity()
{
    clearIntersections();
    std::free(_points);
    // Halves that were split off but not yet merged are held only by _pending; the merge empties
    // it, so no record is deleted twice.
    for (auto& entry : _pending)
        qDeleteAll(entry.second);
}

void OvPolylineDiscontinuity::clearIntersections()
{
    qDeleteAll(_intersections);
    _intersections.clear();
}

void OvPolylineDiscontinuity::clearGeometry()
{
    // Only the points are released; the intersection records stay, so numElements drops to 0 while
    // numIntersections keeps its value.
    std::free(_points);
    _points = nullptr;
    _numPoints = 0;
}

void OvPolylineDiscontinuity::setGeometry(double* coords, int numPoints, int* items, int)
{
    std::free(items);
    std::free(_points);
    _points = coords;
    _numPoints = numPoints;
}

void OvPolylineDiscontinuity::printGeometry(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!_points || !logger.isEnabled(level))
        return;
    // Enough digits (17 for an IEEE double) for a printed coordinate to read back as exactly the
    // same value.
    constexpr int precision = std::numeric_limits<double>::max_digits10;
    QStringList texts;
    for (int i = 0; i < _numPoints; ++i)
        texts << QString("{%1, %2}").arg(_points[2 * i], 0, 'g', precision).arg(_points[2 * i + 1], 0, 'g', precision);
    logger.log(level, QString("%1 : %2").arg(id(), texts.join(", ")));
}

bool OvPolylineDiscontinuity::findIntersections(const OvLogCategory& logger)
{
    // Checked before anything is cleared: a rejected mesh leaves the earlier records in place.
    if (!OvPolylineTrace::checkMesh(set()->mesh(), logger))
        return false;
    clearIntersections();
    if (_numPoints < 2)
        return true;
    OvPolylineTrace(this, logger).run();
    return true;
}

void OvPolylineDiscontinuity::printIntersections(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    logger.log(level, QString("%1 :").arg(id()));
    OvLogIdenter indent;
    for (const OvCompact2DSegmentCellIntersection* r : _intersections)
        r->print(logger, level);
}

quint64 OvPolylineDiscontinuity::usedIntersectionMemory() const
{
    return quint64(_intersections.capacity()) * sizeof(void*) +
           quint64(_intersections.size()) * sizeof(OvCompact2DSegmentCellIntersection);
}

bool OvPolylineDiscontinuity::splitIntersection(OvCompact2DSegmentCellIntersection* r, double t,
                                                const arma::Col<double>& x, const OvCellMesh* mesh,
                                                const OvValueAccessor* coordAcc, bool withElementId,
                                                const OvLogCategory& logger,
                                                OvCompact2DSegmentCellIntersection** created)
{
    *created = nullptr;
    r->setSegmentIntersection();
    // A crossing at an end of the record needs no new piece, so *created stays null and the call
    // still succeeds.
    if (t == 0.0 || t == 1.0)
        return true;
    const OvCell* cell = mesh->cell(r->cellId());
    arma::Col<double> nat;
    if (!OvPolylineTrace::naturalOfPoint(cell, coordAcc, x, nat)) {
        OV_LOG(logger, ErrorLevel,
               QCoreApplication::translate("OvPolylineDiscontinuity",
                                           "Cartesian to Natural error while calculating segment-segment intersection "
                                           "for mesh '%1', cell %2, segment [%3, %4].")
                   .arg(mesh->id())
                   .arg(r->cellId() + 1)
                   .arg(index() + 1)
                   .arg(r->segmentId().second + 1));
        return false;
    }
    OvSegmentCellIntersection full;
    full.cellId = r->cellId();
    // The list position is unknown until the merge, so the index is -1 for now;
    // mergePendingInsertions assigns the real one.
    full.segmentId = {r->segmentId().first, -1};
    full.edge = r->edge();
    full.continuous = true;
    full.points[0].cart = x;
    full.points[0].nat = nat;
    full.points[0].kind = PointKindInternal;
    full.points[0].border = -1;
    // The second half takes over r's old end point. It must be copied before updateOutputData
    // below moves that end of r to x.
    full.points[1].cart = r->cartCoord(1);
    full.points[1].nat = r->natCoord(1);
    full.points[1].kind = r->kind(1);
    full.points[1].border = r->border(1);
    OvCompact2DSegmentCellIntersection* n = OvCompact2DSegmentCellIntersection::instance(full, -1, withElementId);
    n->setSegmentIntersection();
    r->updateOutputData(x, nat, PointKindInternal, -1);

    // When r is itself the newest parked half, its index is still -1 and can't serve as a
    // position, so n joins r's entry. Splitting record 3 gives (3, {n1}); splitting n1 next gives
    // (3, {n1, n2}).
    if (!_pending.isEmpty() && !_pending.last().second.isEmpty() && _pending.last().second.last() == r)
        _pending.last().second.append(n);
    else
        _pending.append({r->segmentId().second, {n}});
    *created = n;
    return true;
}

void OvPolylineDiscontinuity::mergePendingInsertions()
{
    if (_pending.isEmpty())
        return;
    // The merge walks the list once, so entries must be in order of position; the stable sort
    // keeps equal positions in the order they were made.
    std::stable_sort(_pending.begin(), _pending.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int total = _intersections.size();
    for (const auto& entry : _pending)
        total += entry.second.size();
    QVector<OvCompact2DSegmentCellIntersection*> merged;
    merged.reserve(total);
    int e = 0;
    // With records A, B, C and the entry (1, {n1, n2}) the result is A, B, n1, n2, C, renumbered 0
    // to 4 below.
    for (int i = 0; i < _intersections.size(); ++i) {
        merged.append(_intersections[i]);
        for (; e < _pending.size() && _pending[e].first == i; ++e)
            merged += _pending[e].second;
    }
    for (; e < _pending.size(); ++e)  // positions past the end cannot occur; keep the records owned
        merged += _pending[e].second;
    _intersections = merged;
    for (int i = 0; i < _intersections.size(); ++i)
        _intersections[i]->setSegmentIdIndex(i);
    _pending.clear();
}
