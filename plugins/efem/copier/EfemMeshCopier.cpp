#include "copier/EfemMeshCopier.h"

#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemMesh.h"
#include "solver/EfemSolver.h"
#include "tools/EfemTools.h"

#include "log/OvLog.h"
#include "log/OvTimeMsg.h"
#include "mesh/OvCellMeshTopology.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvPropertySet.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "unit/Unit.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("EfemMeshCopier", text); }

constexpr int numCellTypes = 38;
constexpr quint32 ghostFlag = 0x80000000u;

bool samePoint(const arma::vec& a, const arma::vec& b)
{
    if (a.n_elem != b.n_elem)
        return false;
    for (arma::uword k = 0; k < a.n_elem; ++k) {
        const double d = std::abs(a[k] - b[k]);
        if (!(d < 1e-12 || d <= 1e-8 * std::max(std::abs(a[k]), std::abs(b[k]))))
            return false;
    }
    return true;
}

bool compatible(const OvValueInfo* src, const OvValueInfo* dst)
{
    return src->dimType() == dst->dimType() && src->size() == dst->size() &&
           (!src->canStoreFunctions() || dst->canStoreFunctions());
}

// A step of copyAux: its timer, then the memory line on success.
bool timedStep(const OvLogCategory& logger, int step, const std::function<bool()>& body)
{
    bool ok;
    {
        OvTimeMsg timer(logger, QStringLiteral("  *** EfemMeshCopier - copyAux %1)").arg(step));
        ok = body();
    }
    if (ok)
        OvLogMemoryUsage(logger, QStringLiteral("at EfemMeshCopier after copyAux %1)").arg(step));
    return ok;
}

}  // namespace

EfemMeshCopier::EfemMeshCopier(EfemMesh* source, OvElementMesh* destination, const EfemSolver* solver,
                               const OvLogCategory& logger)
    : _source(source), _destination(destination), _solver(solver), _logger(logger),
      // The evaluations read it, and may run before a copy.
      _srcCoordinates(source->nodeCoordAccessor(Unit(), logger))
{
}

EfemMeshCopier::~EfemMeshCopier()
{
    qDeleteAll(_srcNodeValues);
    for (const QList<OvValueAccessor*>& l : _enrichedNodeValues)
        qDeleteAll(l);
    qDeleteAll(_dstNodeValues);
    qDeleteAll(_srcCellValues);
    qDeleteAll(_dstCellValues);
    qDeleteAll(_srcGaussValues);
    qDeleteAll(_dstGaussValues);
    delete _srcCoordinates;
    delete _dstCoordinates;
}

bool EfemMeshCopier::copyAll(bool splitFractures)
{
    OvTimeMsg timer(_logger, QStringLiteral("  *** EfemMeshCopier - TOTAL copy"));
    const QStringList nodes = _destination->nodeStateVarIds() + _destination->nodeAttributeIds();
    const QStringList elements = _destination->cellAttributeIds() + _destination->gaussAttributeIds();
    return run(nodes, elements, false, splitFractures);
}

bool EfemMeshCopier::copy(const QStringList& nodeValueNames, const QStringList& elementValueNames, bool createMissing,
                          bool splitFractures)
{
    return run(nodeValueNames, elementValueNames, createMissing, splitFractures);
}

bool EfemMeshCopier::run(const QStringList& nodeValueNames, const QStringList& elementValueNames, bool createMissing,
                         bool splitFractures)
{
    bool ok;
    {
        OvTimeMsg timer(_logger, QStringLiteral("  *** EfemMeshCopier - TOTAL copyAux"));
        ok = copyAux(nodeValueNames, elementValueNames, createMissing, splitFractures);
    }
    if (ok) {
        OvLogMemoryUsage(_logger, QStringLiteral("at EfemMeshCopier after TOTAL copyAux"));
        return true;
    }
    if (_destination->numNodes() > 0 && _destination->hasCapability(QStringLiteral("clear")))
        _destination->clear();
    return false;
}

void EfemMeshCopier::grabNodeValue(const QString& name, bool createMissing)
{
    OvValueAccessor* src = _source->nodeValueAccessor(name, Unit(), _logger);
    if (!src) {
        OV_LOG(_logger, WarningLevel,
               tr("EfemMeshCopier: Unknown node attribute %1 for mesh %2. Requested data will be ignored.")
                   .arg(name, _source->id()));
        return;
    }
    OvValueAccessor* dst = nullptr;
    if (const OvValueInfo* info = _destination->nodeValueInfo(name, -1)) {
        if (!compatible(src->info(), info) || info->affectedNodes() == OV_AFFECTED_GHOST)
            OV_LOG(_logger, WarningLevel,
                   tr("EfemMeshCopier: node attribute %1 for meshes %2 and %3 have incompatible types. Requested data "
                      "will be ignored.")
                       .arg(name, _source->id(), _destination->id()));
        else if (!(dst = _destination->nodeValueAccessor(name, src->unit(), _logger)))
            OV_LOG(_logger, WarningLevel,
                   tr("EfemMeshCopier: node attribute %1 for meshes %2 and %3 have incompatible units. Requested data "
                      "will be ignored.")
                       .arg(name, _source->id(), _destination->id()));
    } else if (createMissing) {
        auto* copy = new OvValueInfo(*src->info());
        copy->setAffectedNodes(OV_AFFECTED_GEOMETRY);
        copy->setHistory(-1);
        if (!_destination->addNodeValueSet(copy, -1, -1)) {
            delete copy;
            OV_LOG(_logger, WarningLevel,
                   tr("EfemMeshCopier: Error creating node attribute %1 for mesh %2. Requested data will be ignored.")
                       .arg(name, _destination->id()));
        } else {
            dst = _destination->nodeValueAccessor(name, Unit(), _logger);
        }
    } else {
        OV_LOG(_logger, WarningLevel,
               tr("EfemMeshCopier: Unknown node attribute %1 for mesh %2. Requested data will be ignored.")
                   .arg(name, _destination->id()));
    }
    if (!dst) {
        delete src;
        return;
    }
    _srcNodeValues << src;
    _dstNodeValues << dst;
}

void EfemMeshCopier::grabElementValue(const QString& name, bool createMissing)
{
    OvCellAccessor* cellSrc = _source->cellAttributeAccessor(name, Unit(), _logger);
    EfemGaussAccessor* gaussSrc = cellSrc ? nullptr : _source->enrichedGaussAttributeAccessor(name, Unit(), _logger);
    if (!cellSrc && !gaussSrc) {
        OV_LOG(_logger, WarningLevel,
               tr("EfemMeshCopier: Unknown element attribute %1 for mesh %2. Requested data will be ignored.")
                   .arg(name, _source->id()));
        return;
    }
    const OvValueInfo* srcInfo = cellSrc ? cellSrc->info() : gaussSrc->info();
    const Unit unit = cellSrc ? cellSrc->accessor()->unit() : gaussSrc->accessor()->unit();
    const auto dstAccessor = [&]() -> void* {
        return cellSrc ? static_cast<void*>(_destination->cellAttributeAccessor(name, unit, _logger))
                       : static_cast<void*>(_destination->gaussAttributeAccessor(name, unit, _logger));
    };
    void* dst = nullptr;
    const OvValueInfo* info = cellSrc ? _destination->cellAttributeInfo(name) : _destination->gaussAttributeInfo(name);
    if (info) {
        if (!compatible(srcInfo, info))
            OV_LOG(_logger, WarningLevel,
                   tr("EfemMeshCopier: element attribute %1 for meshes %2 and %3 have incompatible types. Requested "
                      "data will be ignored.")
                       .arg(name, _source->id(), _destination->id()));
        else if (!(dst = dstAccessor()))
            OV_LOG(_logger, WarningLevel,
                   tr("EfemMeshCopier: element attribute %1 for meshes %2 and %3 have incompatible units. Requested "
                      "data will be ignored.")
                       .arg(name, _source->id(), _destination->id()));
    } else if (createMissing) {
        auto* copy = new OvValueInfo(*srcInfo);
        copy->setHistory(-1);
        const bool added = cellSrc ? _destination->addCellAttributeSet(copy) : _destination->addGaussAttributeSet(copy);
        if (!added) {
            delete copy;
            OV_LOG(_logger, WarningLevel,
                   tr("EfemMeshCopier: Error creating element attribute %1 for mesh %2. Requested data will be "
                      "ignored.")
                       .arg(name, _destination->id()));
        } else {
            dst = dstAccessor();
        }
    } else {
        OV_LOG(_logger, WarningLevel,
               tr("EfemMeshCopier: Unknown element attribute %1 for mesh %2. Requested data will be ignored.")
                   .arg(name, _destination->id()));
    }
    if (!dst) {
        delete cellSrc;
        delete gaussSrc;
        return;
    }
    if (cellSrc) {
        _srcCellValues << cellSrc;
        _dstCellValues << static_cast<OvCellAccessor*>(dst);
    } else {
        _srcGaussValues << gaussSrc;
        _dstGaussValues << static_cast<OvGaussAccessor*>(dst);
    }
}

bool EfemMeshCopier::grabAccessors(const QStringList& nodeValueNames, const QStringList& elementValueNames,
                                   bool createMissing)
{
    _dstCoordinates = _srcCoordinates ? _destination->nodeCoordAccessor(_srcCoordinates->unit(), _logger) : nullptr;
    if (!_dstCoordinates) {
        OV_LOG(_logger, ErrorLevel,
               tr("EfemMeshCopier: Error grabing an accessor for node coordinates. Are coordinate units "
                  "compatible?"));
        return false;
    }
    for (const QString& name : nodeValueNames)
        grabNodeValue(name, createMissing);
    for (const QString& name : elementValueNames)
        grabElementValue(name, createMissing);
    for (int j = 0; j < _srcNodeValues.size(); ++j)
        _enrichedNodeValues << QList<OvValueAccessor*>();
    if (_solver) {
        QList<bool> taken;
        for (int j = 0; j < _srcNodeValues.size(); ++j)
            taken << false;
        for (const EfemSolverAccessorGroup& g : _solver->dofAccessorGroups()) {
            // The groups' accessors are read for their ids only.
            const QString id = g.main ? g.main->info()->id() : QString();
            for (int j = 0; j < _srcNodeValues.size() && g.main; ++j) {
                if (taken[j] || _srcNodeValues[j]->info()->id() != id)
                    continue;
                taken[j] = true;
                for (const OvValueAccessor* e : g.enriched)
                    if (OvValueAccessor* a = _source->nodeValueAccessor(e->info()->id(), Unit(), _logger))
                        _enrichedNodeValues[j] << a;
                break;
            }
            delete g.main;
            qDeleteAll(g.enriched);
        }
    }
    return true;
}

bool EfemMeshCopier::checkEnrichedData() const
{
    const int ghosts = _source->numGhostNodes();
    const auto isGhost = [ghosts](double ref) { return OvMesh::clearGhostFlag(EfemTools::ghostIndex(ref)) < ghosts; };
    for (int e = 0; e < _source->numCells(); ++e) {
        const EfemElement* element = _source->element(e);
        const EfemEnrichedElementData* data = element->isEnriched() ? _source->enrichedData(element) : nullptr;
        if (!data)
            continue;
        int counted = 0;
        data->cutPointCount(counted, 0);
        // Counted record k belongs to path k and names its enrichment in entry 1.
        bool valid = counted >= 0 && counted <= data->elementMatrices.size() && counted <= data->cutPoints.size();
        for (int k = 0; valid && k < counted; ++k)
            valid = data->elementMatrices[k].n_elem >= 2;
        // A path is its fracture, then at least the two points of its first segment.
        for (int p = 0; valid && p < data->cutPoints.size(); ++p) {
            const arma::vec& path = data->cutPoints[p];
            valid = path.n_elem >= 3;
            for (arma::uword k = 1; valid && k < path.n_elem; ++k)
                valid = isGhost(path[k]);
        }
        for (int j = 0; valid && j < data->elementCutPositions.size(); ++j)
            valid = data->elementCutPositions[j].n_elem >= 3;
        if (!valid) {
            OV_LOG(_logger, ErrorLevel, tr("EfemMeshCopier: invalid enrichment data in element %1.").arg(e + 1));
            return false;
        }
    }
    return true;
}

bool EfemMeshCopier::copyAux(const QStringList& nodeValueNames, const QStringList& elementValueNames,
                             bool createMissing, bool splitFractures)
{
    // Before anything, value sets included, is written to the destination.
    if (!checkEnrichedData())
        return false;
    if (!timedStep(_logger, 1, [&] { return grabAccessors(nodeValueNames, elementValueNames, createMissing); }))
        return false;

    QList<int> propertySetMap;
    if (!timedStep(_logger, 2, [&] {
            const QList<OvPropertySet*>& sourceSets = _source->propertySets();
            for (OvPropertySet* set : _destination->propertySets()) {
                const int i = sourceSets.indexOf(set);
                if (i < 0) {
                    OV_LOG(_logger, ErrorLevel,
                           tr("EfemMeshCopier: mesh %1 references property set %2 which is not bound to mesh %3.")
                               .arg(_destination->id(), set->id(), _source->id()));
                    return false;
                }
                propertySetMap << i;
            }
            return true;
        }))
        return false;

    const int total = _source->totalNumNodes();
    QList<SubElementNodes> subElementNodes;
    QList<NewPoint> newPoints;
    if (!timedStep(_logger, 3, [&] {
            for (int e = 0; e < _source->numCells(); ++e) {
                EfemElement* element = _source->element(e);
                const EfemEnrichedElementData* data = element->isEnriched() ? _source->enrichedData(element) : nullptr;
                if (!data)
                    continue;
                const int firstOfElement = newPoints.size();
                for (int c = 0; c < data->numRegularSubElements; ++c) {
                    const EfemSubElement* sub = data->subElements[c];
                    SubElementNodes record{e, c, {}};
                    const int vertices =
                        qMin(OvCell::typeToNumNodes(sub->cellType()), int(sub->nodeCoordinates.n_cols));
                    for (int v = 0; v < vertices; ++v) {
                        bool found = false;
                        const int node = sub->nodeIndex(element, v, _srcCoordinates, &found);
                        if (found) {
                            record.nodes << _source->toLinearGhostIndex(node);
                            continue;
                        }
                        const arma::vec x = sub->nodeCoordinates.col(arma::uword(v));
                        int k = firstOfElement;
                        while (k < newPoints.size() && !samePoint(newPoints[k].natural, x))
                            ++k;
                        if (k == newPoints.size())
                            newPoints << NewPoint{e, x};
                        record.nodes << total + k;
                    }
                    subElementNodes << record;
                }
            }
            return true;
        }))
        return false;

    if (!timedStep(_logger, 4, [&] {
            const int n = total + newPoints.size();
            if (_destination->addNodes(n) == -1) {
                OV_LOG(_logger, ErrorLevel,
                       tr("EfemMeshCopier: error adding %1 nodes to mesh %2.").arg(n).arg(_destination->id()));
                return false;
            }
            return true;
        }))
        return false;

    timedStep(_logger, 5, [&] {
        for (int i = 0; i < total; ++i) {
            const int c = i < _source->numNodes() ? i : int(quint32(i - _source->numNodes()) | ghostFlag);
            _dstCoordinates->setValue(i, _srcCoordinates->valueAt(c, nullptr));
            for (int j = 0; j < _srcNodeValues.size(); ++j) {
                OvValueAccessor* src = _srcNodeValues[j];
                const int idx = src->adjustLinearIndex(i, _source);
                if (idx < 0)
                    continue;
                QString err;
                if (src->isFunction(idx))
                    _dstNodeValues[j]->setFunctionFromName(i, src->functionId(idx), err);
                else
                    _dstNodeValues[j]->setValue(i, src->valueAt(idx, nullptr));
            }
        }
        for (int k = 0; k < newPoints.size(); ++k) {
            const OvElement* parent = _source->element(newPoints[k].element);
            arma::mat X;
            parent->fillNodeMatrix(_srcCoordinates, X, true, FILL_NODES);
            arma::vec x;
            parent->shape()->naturalToCartesian(newPoints[k].natural, X, x);
            _dstCoordinates->setValue(total + k, x.memptr());
            for (int j = 0; j < _srcNodeValues.size(); ++j) {
                arma::vec value(arma::uword(_srcNodeValues[j]->info()->size()));
                enrichedValueAt(parent, _srcNodeValues[j], _enrichedNodeValues[j], newPoints[k].natural, value);
                _dstNodeValues[j]->setValue(total + k, value.memptr());
            }
        }
        return true;
    });

    int firstCellOfType[numCellTypes] = {};
    if (!timedStep(_logger, 6, [&] {
            int counts[numCellTypes] = {};
            int cells = 0;
            for (int e = 0; e < _source->numCells(); ++e) {
                const EfemElement* element = _source->element(e);
                const EfemEnrichedElementData* data = element->isEnriched() ? _source->enrichedData(element) : nullptr;
                if (!data) {
                    ++counts[element->type()];
                    ++cells;
                    continue;
                }
                // Without regular pieces the element would vanish from the copy.
                if (data->numRegularSubElements == 0) {
                    OV_LOG(_logger, ErrorLevel,
                           tr("EfemMeshCopier: enriched element %1 has no regular sub-elements.").arg(e + 1));
                    return false;
                }
                for (int c = 0; c < data->numRegularSubElements; ++c)
                    ++counts[data->subElements[c]->cellType()];
                cells += data->numRegularSubElements;
            }
            if (_destination->addCells(counts) == -1) {
                OV_LOG(_logger, ErrorLevel,
                       tr("EfemMeshCopier: error adding %1 elements to mesh %2.").arg(cells).arg(_destination->id()));
                return false;
            }
            for (int t = 1; t < numCellTypes; ++t)
                firstCellOfType[t] = firstCellOfType[t - 1] + counts[t - 1];
            return true;
        }))
        return false;

    if (!timedStep(_logger, 7, [&] {
            int next[numCellTypes];
            std::copy(firstCellOfType, firstCellOfType + numCellTypes, next);
            int f = 0;
            QVector<int> properties(propertySetMap.size());
            for (int e = 0; e < _source->numCells(); ++e) {
                const EfemElement* element = _source->element(e);
                const EfemEnrichedElementData* data = element->isEnriched() ? _source->enrichedData(element) : nullptr;
                const int pieces = data ? data->numRegularSubElements : 1;
                for (int piece = 0; piece < pieces; ++piece) {
                    const EfemSubElement* sub = data ? data->subElements[piece] : nullptr;
                    const int type = sub ? int(sub->cellType()) : int(element->type());
                    OvCell* d = _destination->cell(next[type]++);
                    if (sub) {
                        d->setNodes(subElementNodes[f++].nodes.constData());
                    } else {
                        QVector<int> nodes(element->numNodes());
                        for (int k = 0; k < nodes.size(); ++k)
                            nodes[k] = element->nodeIndex(k);
                        d->setNodes(nodes.constData());
                    }
                    if (!propertySetMap.isEmpty()) {
                        for (int i = 0; i < propertySetMap.size(); ++i)
                            properties[i] = element->propertyIndex(propertySetMap[i]);
                        d->setProperties(properties.constData(), properties.size());
                    }
                    if (!element->isActive())
                        d->setActive(false);
                    for (int a = 0; a < _srcCellValues.size(); ++a) {
                        QString err;
                        if (_srcCellValues[a]->isFunction(element))
                            _dstCellValues[a]->setFunctionFromName(d, _srcCellValues[a]->functionId(element), err);
                        else
                            _dstCellValues[a]->setValue(d, _srcCellValues[a]->valueAt(element, nullptr, -1));
                    }
                    for (int a = 0; a < _srcGaussValues.size(); ++a) {
                        const EfemGaussAccessor* gs = _srcGaussValues[a];
                        OvGaussAccessor* gd = _dstGaussValues[a];
                        const int m = sub ? sub->numGaussPoints : gs->numPoints(element);
                        const int first = sub ? sub->firstGaussPoint : 0;
                        if (m != gd->numPoints(d)) {
                            OV_LOG(_logger, ErrorLevel,
                                   tr("EfemMeshCopier: error copying attribute %1 from element %2, sub-element %3, "
                                      "mesh %4 to mesh %5. Incompatible number of integration points.")
                                       .arg(gs->info()->id())
                                       .arg(e + 1)
                                       .arg(piece + 1)
                                       .arg(_source->id(), _destination->id()));
                            return false;
                        }
                        for (int p = 0; p < m; ++p) {
                            QString err;
                            if (gs->isFunction(element, first + p))
                                gd->setFunctionFromName(d, p, gs->functionId(element, first + p), err);
                            else
                                gd->setValue(d, p, gs->valueAt(element, first + p, nullptr));
                        }
                    }
                }
            }
            return true;
        }))
        return false;

    return timedStep(_logger, 8, [&] {
        if (!splitFractures || splitAlongFractures(firstCellOfType))
            return true;
        OV_LOG(_logger, ErrorLevel,
               tr("EfemMeshCopier: error splitting the destination mesh (%1) along fractures.").arg(_destination->id()));
        return false;
    });
}

QList<QPair<OvValueAccessor*, int>> EfemMeshCopier::ownedEnrichment(const EfemEnrichedElementData* data,
                                                                     const QList<OvValueAccessor*>& enriched) const
{
    QList<QPair<OvValueAccessor*, int>> owned;
    if (!data)
        return owned;
    int counted = 0;
    data->cutPointCount(counted, 0);
    counted = qMin(counted, data->elementMatrices.size());
    for (OvValueAccessor* e : enriched) {
        if (!e)
            continue;
        const QString id = e->info()->id();
        for (int k = 0; k < counted; ++k) {
            const arma::mat& record = data->elementMatrices[k];
            // A record without its enrichment number names nothing.
            if (record.n_elem < 2)
                continue;
            const QString number = QString::number(record(1), 'g', 6);
            if (id == QLatin1Char('a') + number || id == QLatin1String("Pa") + number) {
                owned << qMakePair(e, k);
                break;
            }
        }
    }
    return owned;
}

double EfemMeshCopier::fractureSideSign(const arma::vec& point, const arma::mat& polyline)
{
    const double c = (polyline(0, 0) - point[0]) * (polyline(1, 1) - point[1]) -
                     (polyline(0, 1) - point[1]) * (polyline(1, 0) - point[0]);
    return c >= 0.0 ? 1.0 : -1.0;
}

arma::vec EfemMeshCopier::polygonCentroid(const arma::mat& vertices)
{
    const arma::uword m = vertices.n_rows;
    double a = 0.0, cx = 0.0, cy = 0.0;
    for (arma::uword j = 0; j < m; ++j) {
        const arma::uword k = (j + 1) % m;
        const double d = vertices(j, 0) * vertices(k, 1) - vertices(k, 0) * vertices(j, 1);
        a += d;
        cx += (vertices(j, 0) + vertices(k, 0)) * d;
        cy += (vertices(j, 1) + vertices(k, 1)) * d;
    }
    return arma::vec{cx / (3.0 * a), cy / (3.0 * a)};
}

void EfemMeshCopier::applyJunctionRule(const QList<arma::vec>& junctions, const QList<int>& pathFractures,
                                       arma::mat& signs)
{
    for (const arma::vec& j : junctions) {
        // A short record is no junction.
        if (j.n_elem < 3)
            continue;
        const int a = qMax(0, pathFractures.indexOf(int(j[0])));
        const int b = qMax(0, pathFractures.indexOf(int(j[1])));
        if (arma::uword(a) >= signs.n_rows || arma::uword(b) >= signs.n_rows)
            continue;
        for (arma::uword c = 0; c < signs.n_cols; ++c)
            if (j[2] != 0.0 ? signs(a, c) > 0.0 : signs(a, c) < 0.0)
                signs(b, c) = 0.0;
    }
}

void EfemMeshCopier::enrichedValueAt(const OvElement* element, const OvValueAccessor* u,
                                     const QList<OvValueAccessor*>& enriched, const arma::vec& xi,
                                     arma::vec& out) const
{
    const OvShape* shape = element->shape();
    arma::vec N;
    shape->shapeValues(xi, N);
    const int n = element->numNodes();
    const arma::uword size = out.n_elem;
    out.zeros();
    const auto valueOf = [&](const OvValueAccessor* a, int node) { return arma::vec(a->valueAt(node, nullptr), size); };
    const EfemEnrichedElementData* data =
        static_cast<const EfemElement*>(element)->isEnriched()
            ? _source->enrichedData(static_cast<const EfemElement*>(element))
            : nullptr;
    const QList<QPair<OvValueAccessor*, int>> owned = ownedEnrichment(data, enriched);
    // The fracture geometry is planar.
    if (owned.isEmpty() || _srcCoordinates->info()->size() < 2) {
        for (int i = 0; i < n; ++i)
            out += N[arma::uword(i)] * valueOf(u, element->nodeIndex(i));
        return;
    }
    arma::mat X;
    element->fillNodeMatrix(_srcCoordinates, X, true, FILL_NODES);
    arma::vec x;
    shape->naturalToCartesian(xi, X, x);
    QList<int> fractures;
    const QList<arma::mat> lines = polylines(data, fractures);
    const int paths = lines.size();
    arma::mat h(arma::uword(paths), arma::uword(n), arma::fill::zeros);
    arma::mat H(arma::uword(paths), 1, arma::fill::zeros);
    for (int p = 0; p < paths; ++p) {
        // A path of fewer than two points has no side.
        if (lines[p].n_rows < 2)
            continue;
        for (int i = 0; i < n; ++i)
            h(arma::uword(p), arma::uword(i)) = fractureSideSign(X.col(arma::uword(i)), lines[p]);
        H(arma::uword(p), 0) = fractureSideSign(x, lines[p]);
    }
    QList<arma::vec> junctions;
    for (const arma::mat& m : data->elementCutPositions)
        junctions << arma::vec(arma::vectorise(m));
    applyJunctionRule(junctions, fractures, h);
    applyJunctionRule(junctions, fractures, H);
    for (int i = 0; i < n; ++i) {
        const int node = element->nodeIndex(i);
        out += N[arma::uword(i)] * valueOf(u, node);
        for (const auto& e : owned) {
            const arma::uword k = arma::uword(e.second);
            if (k < arma::uword(paths))
                out += N[arma::uword(i)] * (H(k, 0) - h(k, arma::uword(i))) * valueOf(e.first, node);
        }
    }
}

QList<arma::mat> EfemMeshCopier::polylines(const EfemEnrichedElementData* data, QList<int>& fractures) const
{
    QList<arma::mat> lines;
    for (const arma::vec& path : data->cutPoints) {
        fractures << (path.is_empty() ? -1 : int(path[0]));
        arma::mat polyline(path.n_elem > 1 ? path.n_elem - 1 : 0, 2);
        for (arma::uword k = 1; k < path.n_elem; ++k) {
            const double* c = _srcCoordinates->valueAt(EfemTools::ghostIndex(path[k]), nullptr);
            polyline(k - 1, 0) = c[0];
            polyline(k - 1, 1) = c[1];
        }
        lines << polyline;
    }
    return lines;
}

void EfemMeshCopier::enrichedSideValueAt(OvValueAccessor* u, const QList<OvValueAccessor*>& enriched, int a,
                                         const QPair<int, int>& piece, arma::vec& out) const
{
    out.zeros();
    if (piece.first < 0 || piece.first >= _source->numCells())
        return;
    const EfemElement* element = _source->element(piece.first);
    const EfemEnrichedElementData* data = element->isEnriched() ? _source->enrichedData(element) : nullptr;
    const arma::uword size = out.n_elem;
    const int numNodes = _source->numNodes();
    const auto valueOf = [&](OvValueAccessor* acc, int node) {
        const int idx = acc->adjustLinearIndex(node, _source);
        return idx < 0 ? arma::vec(size, arma::fill::zeros) : arma::vec(acc->valueAt(idx, nullptr), size);
    };
    // The fracture geometry is planar.
    const bool planar = _srcCoordinates->info()->size() >= 2;
    const QList<QPair<OvValueAccessor*, int>> owned =
        planar ? ownedEnrichment(data, enriched) : QList<QPair<OvValueAccessor*, int>>();
    if (a < numNodes && owned.isEmpty()) {
        out = valueOf(u, a);
        return;
    }
    const OvShape* shape = element->shape();
    arma::mat X;
    element->fillNodeMatrix(_srcCoordinates, X, true, FILL_NODES);
    // The side of the piece: the centroid of its vertices.
    arma::vec c;
    const bool sub = data && piece.second >= 0 && piece.second < data->subElements.size();
    if (sub) {
        const arma::mat& xi = data->subElements[piece.second]->nodeCoordinates;
        arma::mat vertices(xi.n_cols, 2);
        for (arma::uword v = 0; v < xi.n_cols; ++v) {
            arma::vec x;
            shape->naturalToCartesian(arma::vec(xi.col(v)), X, x);
            vertices(v, 0) = x[0];
            vertices(v, 1) = x.n_elem > 1 ? x[1] : 0.0;
        }
        c = polygonCentroid(vertices);
    } else {
        c = arma::vec(arma::mean(X, 1));
    }
    QList<int> fractures;
    const QList<arma::mat> lines = data && planar ? polylines(data, fractures) : QList<arma::mat>();
    const int paths = lines.size();
    QList<arma::vec> junctions;
    if (data)
        for (const arma::mat& m : data->elementCutPositions)
            junctions << arma::vec(arma::vectorise(m));
    arma::mat G(arma::uword(paths), 1, arma::fill::zeros);
    for (int p = 0; p < paths; ++p)
        if (lines[p].n_rows >= 2)
            G(arma::uword(p), 0) = fractureSideSign(c, lines[p]);
    applyJunctionRule(junctions, fractures, G);
    if (a < numNodes) {
        out = valueOf(u, a);
        for (const auto& e : owned)
            if (e.second < paths)
                out += G(arma::uword(e.second), 0) * valueOf(e.first, a);
        return;
    }
    // A cut point: the field of the element there, seen from the piece's side.
    const arma::uword dim = X.n_rows;
    const arma::vec point(_srcCoordinates->valueAt(int(quint32(a - numNodes) | ghostFlag), nullptr), dim);
    arma::vec xi, N;
    bool inside = false;
    shape->cartesianToNatural(point, X, xi, &inside);
    shape->shapeValues(xi, N);
    const int n = element->numNodes();
    arma::mat h(arma::uword(paths), arma::uword(n), arma::fill::zeros);
    for (int p = 0; p < paths; ++p)
        if (lines[p].n_rows >= 2)
            for (int i = 0; i < n; ++i)
                h(arma::uword(p), arma::uword(i)) = fractureSideSign(X.col(arma::uword(i)), lines[p]);
    applyJunctionRule(junctions, fractures, h);
    for (int i = 0; i < n; ++i) {
        const int node = element->nodeIndex(i);
        out += N[arma::uword(i)] * valueOf(u, node);
        for (const auto& e : owned)
            if (e.second < paths)
                out += N[arma::uword(i)] * (G(arma::uword(e.second), 0) - h(arma::uword(e.second), arma::uword(i))) *
                       valueOf(e.first, node);
    }
}

QList<EfemMeshCopier::CrackPiece> EfemMeshCopier::crackPieces() const
{
    // The processing's saved paths when there are any, else the paths and
    // cut codes the model file gave; a cut code that names no side (0, a
    // vertex, 100) is a point inside.
    QList<CrackPiece> pieces;
    const auto side = [](qint64 code, int edges) { return code >= 1 && code <= edges ? int(code - 1) : 100; };
    for (const EfemFracture* f : _source->naturalFractures()) {
        const bool saved = !f->savedCrackPaths.isEmpty();
        const int count = saved ? f->savedCrackPaths.size() : f->crackPaths.size();
        for (int i = 0; i < count; ++i) {
            const arma::vec path = saved ? arma::vec(arma::vectorise(f->savedCrackPaths[i])) : f->crackPaths[i];
            const arma::vec codes = saved ? (i < f->segments.size() ? arma::vec(arma::vectorise(f->segments[i]))
                                                                    : arma::vec())
                                          : (i < f->elemCutPositions.size() ? f->elemCutPositions[i] : arma::vec());
            if (path.n_elem < 3 || path[0] < 0 || path[0] >= _source->numCells())
                continue;
            const int element = int(path[0]);
            const int edges = _source->cell(element)->geometry().numEdges();
            for (arma::uword k = 1; k + 1 < path.n_elem; ++k) {
                CrackPiece c;
                c.element = element;
                c.points[0] = int(qint64(path[k]));
                c.points[1] = int(qint64(path[k + 1]));
                c.sides[0] = codes.n_elem > k ? side(qint64(codes[k]), edges) : 100;
                c.sides[1] = codes.n_elem > k + 1 ? side(qint64(codes[k + 1]), edges) : 100;
                pieces << c;
            }
        }
    }
    return pieces;
}

void EfemMeshCopier::collectFracturePoints(const QList<CrackPiece>& cracks, QMap<int, FracturePoint>& points,
                                           QMap<QPair<int, int>, int>& pieceCell) const
{
    const OvCellMeshTopology* topology = _source->topology(true);
    for (int k = 0; k < cracks.size(); ++k) {
        const CrackPiece& crack = cracks[k];
        const OvCell* pathCell = _source->cell(crack.element);
        for (int end = 0; end < 2; ++end) {
            const int key = crack.points[end];
            FracturePoint& point = points[key];
            point.paths << k;
            QVector<const OvCell*> cells;
            if (OvMesh::isGhostNode(key)) {
                cells << pathCell;
                int adjBorder = -1;
                if (crack.sides[end] != 100 && topology &&
                    !topology->adjacentCell(pathCell, crack.sides[end], &adjBorder))
                    point.onBoundary = true;
            } else if (topology && key >= 0 && key < _source->numNodes()) {
                topology->nodeAdjacentCells(key, cells);
                if (topology->isBorderNode(key))
                    point.onBoundary = true;
            }
            for (const OvCell* cell : cells) {
                const auto* element = static_cast<const EfemElement*>(cell);
                const EfemEnrichedElementData* data = element->isEnriched() ? _source->enrichedData(element) : nullptr;
                QList<QPair<int, int>> found;
                if (!data) {
                    found << qMakePair(cell->id(), -1);
                } else {
                    for (int s = 0; s < data->numRegularSubElements; ++s) {
                        const EfemSubElement* sub = data->subElements[s];
                        for (arma::uword v = 0; v < sub->nodeCoordinates.n_cols; ++v) {
                            bool hit = false;
                            if (sub->nodeIndex(cell, int(v), _srcCoordinates, &hit) == key && hit) {
                                found << qMakePair(cell->id(), s);
                                break;
                            }
                        }
                    }
                }
                for (const auto& piece : found) {
                    if (!point.pieces.contains(piece))
                        point.pieces << piece;
                    pieceCell.insert(piece, -1);
                }
            }
        }
    }
}

void EfemMeshCopier::buildEdgeStar(int a, FracturePoint& point, const QList<CrackPiece>& cracks,
                                   const QMap<QPair<int, int>, int>& pieceCell) const
{
    const auto edgeTo = [&](int neighbour) -> StarEdge& {
        for (StarEdge& e : point.star)
            if (e.neighbour == neighbour)
                return e;
        StarEdge e;
        e.neighbour = neighbour;
        for (int k = 0; k < point.paths.size() && e.crack < 0; ++k) {
            const CrackPiece& c = cracks[point.paths[k]];
            const int p = _source->toLinearGhostIndex(c.points[0]), q = _source->toLinearGhostIndex(c.points[1]);
            if ((p == a && q == neighbour) || (q == a && p == neighbour))
                e.crack = k;
        }
        point.star << e;
        return point.star.last();
    };
    for (int q = 0; q < point.pieces.size(); ++q) {
        const int cellIndex = pieceCell.value(point.pieces[q], -1);
        if (cellIndex < 0)
            continue;
        const OvCell* d = _destination->cell(cellIndex);
        const int m = d->numNodes();
        int j = 0;
        while (j < m && d->nodeIndex(j) != a)
            ++j;
        // A piece whose cell does not hold the point has no edges there.
        if (j == m)
            continue;
        edgeTo(d->nodeIndex(j == 0 ? m - 1 : j - 1)).before = q;
        edgeTo(d->nodeIndex((j + 1) % m)).after = q;
    }
}

int EfemMeshCopier::sortEdgeStar(int a, FracturePoint& point, int* half) const
{
    int r = 0;
    while (r < point.star.size() && point.star[r].crack < 0)
        ++r;
    if (r == point.star.size())
        return 0;
    const double* pa = _dstCoordinates->valueAt(a, nullptr);
    const auto angleOf = [&](const StarEdge& e) {
        const double* p = _dstCoordinates->valueAt(e.neighbour, nullptr);
        return std::atan2(p[1] - pa[1], p[0] - pa[0]);
    };
    const double base = angleOf(point.star[r]);
    QList<QPair<double, int>> order;
    for (int k = 0; k < point.star.size(); ++k) {
        double angle = k == r ? 0.0 : angleOf(point.star[k]) - base;
        if (angle < 0.0)
            angle += 6.283185307179586;
        order << qMakePair(angle, k);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const QPair<double, int>& x, const QPair<double, int>& y) { return x.first < y.first; });
    QList<StarEdge> sorted;
    int cracks = 0;
    for (const auto& o : order) {
        sorted << point.star[o.second];
        cracks += sorted.last().crack >= 0 ? 1 : 0;
    }
    point.star = sorted;
    *half = order.size() - 1;
    for (int k = 1; k < order.size(); ++k)
        if (order[k].first > 3.141592653589793) {
            *half = k - 1;
            break;
        }
    return cracks;
}

void EfemMeshCopier::replaceNode(int oldNode, int newNode, int cell)
{
    OvCell* d = _destination->cell(cell);
    QVector<int> nodes(d->numNodes());
    for (int k = 0; k < nodes.size(); ++k)
        nodes[k] = d->nodeIndex(k) == oldNode ? newNode : d->nodeIndex(k);
    d->setNodes(nodes.constData());
    const int source = oldNode < _source->numNodes() ? oldNode
                                                     : int(quint32(oldNode - _source->numNodes()) | ghostFlag);
    _dstCoordinates->setValue(newNode, _srcCoordinates->valueAt(source, nullptr));
}

void EfemMeshCopier::setSplitNodeValues(int a, int target, const FracturePoint& point, int piece)
{
    const QPair<int, int> p = piece >= 0 ? point.pieces[piece] : qMakePair(-1, -1);
    for (int j = 0; j < _srcNodeValues.size(); ++j) {
        arma::vec value(arma::uword(_srcNodeValues[j]->info()->size()), arma::fill::zeros);
        enrichedSideValueAt(_srcNodeValues[j], _enrichedNodeValues[j], a, p, value);
        _dstNodeValues[j]->setValue(target, value.memptr());
    }
}

bool EfemMeshCopier::splitAlongFractures(const int* firstCellOfType)
{
    const QList<CrackPiece> cracks = crackPieces();
    // Nothing to split: spare the source's topology.
    if (cracks.isEmpty())
        return true;
    QMap<int, FracturePoint> points;
    QMap<QPair<int, int>, int> pieceCell;
    collectFracturePoints(cracks, points, pieceCell);
    int next[numCellTypes];
    std::copy(firstCellOfType, firstCellOfType + numCellTypes, next);
    for (int e = 0; e < _source->numCells(); ++e) {
        const EfemElement* element = _source->element(e);
        const EfemEnrichedElementData* data = element->isEnriched() ? _source->enrichedData(element) : nullptr;
        const int pieces = data ? data->numRegularSubElements : 1;
        for (int s = 0; s < pieces; ++s) {
            const int type = data ? int(data->subElements[s]->cellType()) : int(element->type());
            const QPair<int, int> key(e, data ? s : -1);
            const int cell = next[type]++;
            if (pieceCell.contains(key))
                pieceCell[key] = cell;
        }
    }
    // Every star before any node moves.
    for (auto it = points.begin(); it != points.end(); ++it)
        buildEdgeStar(_source->toLinearGhostIndex(it.key()), it.value(), cracks, pieceCell);
    for (auto it = points.begin(); it != points.end(); ++it) {
        FracturePoint& point = it.value();
        const int a = _source->toLinearGhostIndex(it.key());
        int half = 0;
        const int k = sortEdgeStar(a, point, &half);
        if (k == 0) {
            OV_LOG(_logger, WarningLevel, tr("EfemMeshCopier: fracture point %1 can not be split.").arg(a + 1));
            continue;
        }
        const StarEdge& e0 = point.star[0];
        if (k == 1 && !point.onBoundary) {
            // A tip inside: one node, valued on the counterclockwise side.
            setSplitNodeValues(a, a, point, e0.after);
            continue;
        }
        const int first = _destination->numNodes();
        const int c = k > 1 ? k - 1 : 1;
        if (_destination->addNodes(c) == -1) {
            OV_LOG(_logger, ErrorLevel,
                   tr("EfemMeshCopier: error adding %1 nodes while splitting mesh %2.").arg(c).arg(_destination->id()));
            return false;
        }
        if (k == 1) {
            for (int edge = 0; edge <= half && edge < point.star.size(); ++edge)
                if (point.star[edge].after >= 0)
                    replaceNode(a, first, pieceCell.value(point.pieces[point.star[edge].after]));
            setSplitNodeValues(a, first, point, e0.after);
            setSplitNodeValues(a, a, point, e0.before);
            continue;
        }
        QList<int> crackEdges;
        for (int edge = 0; edge < point.star.size(); ++edge)
            if (point.star[edge].crack >= 0)
                crackEdges << edge;
        for (int o = 0; o + 1 < k; ++o) {
            for (int edge = crackEdges[o]; edge < crackEdges[o + 1]; ++edge)
                if (point.star[edge].after >= 0)
                    replaceNode(a, first + o, pieceCell.value(point.pieces[point.star[edge].after]));
            setSplitNodeValues(a, first + o, point, point.star[crackEdges[o]].after);
            if (o == 0)
                setSplitNodeValues(a, a, point, e0.before);
        }
    }
    return true;
}
