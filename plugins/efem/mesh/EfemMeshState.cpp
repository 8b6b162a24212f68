#include "mesh/EfemMeshState.h"

#include "mesh/EfemGaussValueSet.h"
#include "mesh/EfemMesh.h"

#include "model/OvValueInfo.h"

#include <QDataStream>

#include <cstring>
#include <memory>

namespace {

const quint32 magic = 0x45464D53;  // "EFMS"
const qint32 version = 1;

// Writers and readers of the kinds the enriched data hold; a reader stops
// at the first failure (the stream's status then tells).
void put(QDataStream& s, int v) { s << qint32(v); }
void put(QDataStream& s, bool v) { s << v; }
void put(QDataStream& s, quint8 v) { s << v; }
void put(QDataStream& s, double v) { s << v; }
void put(QDataStream& s, const QString& v) { s << v; }
void put(QDataStream& s, const arma::mat& m)
{
    s << quint32(m.n_rows) << quint32(m.n_cols);
    for (arma::uword i = 0; i < m.n_elem; ++i)
        s << m[i];
}
void put(QDataStream& s, const arma::vec& v) { put(s, static_cast<const arma::mat&>(v)); }
void put(QDataStream& s, const EfemEnrichedElementData::KeyedMatrices& k);
void put(QDataStream& s, const EfemEnrichedElementData::KeyedNodeList& k);
template <class T>
void put(QDataStream& s, const QList<T>& l);
template <class A, class B>
void put(QDataStream& s, const QPair<A, B>& p)
{
    put(s, p.first);
    put(s, p.second);
}
template <class T>
void put(QDataStream& s, const QList<T>& l)
{
    s << qint32(l.size());
    for (const T& v : l)
        put(s, v);
}

bool get(QDataStream& s, int& v)
{
    qint32 x = 0;
    s >> x;
    v = x;
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, bool& v) { return (s >> v).status() == QDataStream::Ok; }
bool get(QDataStream& s, quint8& v) { return (s >> v).status() == QDataStream::Ok; }
bool get(QDataStream& s, double& v) { return (s >> v).status() == QDataStream::Ok; }
bool get(QDataStream& s, QString& v) { return (s >> v).status() == QDataStream::Ok; }
// A count no larger than the bytes left can hold: a damaged count fails
// instead of allocating.
bool count(QDataStream& s, qint64 bytesEach, qint64& n)
{
    qint32 c = -1;
    s >> c;
    n = c;
    return s.status() == QDataStream::Ok && c >= 0 &&
           n * bytesEach <= s.device()->bytesAvailable();
}
bool get(QDataStream& s, arma::mat& m)
{
    quint32 rows = 0, cols = 0;
    s >> rows >> cols;
    if (s.status() != QDataStream::Ok || qint64(rows) * qint64(cols) * 8 > s.device()->bytesAvailable())
        return false;
    m.set_size(rows, cols);
    for (arma::uword i = 0; i < m.n_elem; ++i)
        s >> m[i];
    return s.status() == QDataStream::Ok;
}
bool get(QDataStream& s, EfemEnrichedElementData::KeyedMatrices& k);
bool get(QDataStream& s, EfemEnrichedElementData::KeyedNodeList& k);
template <class T>
bool get(QDataStream& s, QList<T>& l);
bool get(QDataStream& s, arma::vec& v)
{
    arma::mat m;
    if (!get(s, m) || (m.n_cols != 1 && m.n_elem != 0))
        return false;
    v = arma::vectorise(m);
    return true;
}
template <class A, class B>
bool get(QDataStream& s, QPair<A, B>& p)
{
    return get(s, p.first) && get(s, p.second);
}
template <class T>
bool get(QDataStream& s, QList<T>& l)
{
    qint64 n = 0;
    if (!count(s, 1, n))
        return false;
    l.clear();
    l.reserve(int(n));
    for (qint64 i = 0; i < n; ++i) {
        T v;
        if (!get(s, v))
            return false;
        l.append(v);
    }
    return true;
}

void put(QDataStream& s, const EfemEnrichedElementData::KeyedMatrices& k)
{
    put(s, k.key);
    put(s, k.matrices);
}
bool get(QDataStream& s, EfemEnrichedElementData::KeyedMatrices& k) { return get(s, k.key) && get(s, k.matrices); }
void put(QDataStream& s, const EfemEnrichedElementData::KeyedNodeList& k)
{
    put(s, k.key);
    put(s, k.nodes);
}
bool get(QDataStream& s, EfemEnrichedElementData::KeyedNodeList& k) { return get(s, k.key) && get(s, k.nodes); }

void putData(QDataStream& s, const EfemEnrichedElementData& d)
{
    put(s, d.subElements.size());
    for (const EfemSubElement* sub : d.subElements) {
        put(s, sub->type);
        put(s, sub->nodeCoordinates);
        put(s, sub->firstGaussPoint);
        put(s, sub->numGaussPoints);
    }
    put(s, d.numRegularSubElements);
    const EfemIntegrationRule& rule = *d.rule;
    put(s, rule.numNaturalCoord());
    put(s, rule.numPoints());
    for (int p = 0; p < rule.numPoints(); ++p) {
        arma::vec x;
        double w = 0.0;
        rule.integrationPoint(p, x, &w);
        put(s, x);
        put(s, w);
        put(s, rule.subElementIndex(p));
    }
    put(s, d.cutPoints);
    put(s, d.fractureSegments);
    put(s, d.elementCutPositions);
    put(s, d.cutPointCounts);
    put(s, d.elementMatrices);
    put(s, d.keyedMatrixList);
    put(s, d.nodeLists);
    put(s, d.fractureNodeLists);
    put(s, d.topNodeLists);
    put(s, d.bottomNodeLists);
    put(s, d.keyedNodeLists);
    put(s, d.keyedTopNodeLists);
    put(s, d.keyedBottomNodeLists);
    put(s, d.sidePairs);
    put(s, d.flags);
    put(s, d.indexPairs);
    put(s, d.auxNodeLists);
}

EfemEnrichedElementData* getData(QDataStream& s)
{
    qint64 numSubs = 0;
    if (!count(s, 12, numSubs))
        return nullptr;
    QList<EfemSubElement*> subs;
    const auto fail = [&subs]() -> EfemEnrichedElementData* {
        qDeleteAll(subs);
        return nullptr;
    };
    for (qint64 i = 0; i < numSubs; ++i) {
        int type = 0;
        arma::mat x;
        if (!get(s, type) || !get(s, x))
            return fail();
        auto* sub = new EfemSubElement(OvCellType(0), false, x);
        sub->type = type;
        subs << sub;
        if (!get(s, sub->firstGaussPoint) || !get(s, sub->numGaussPoints))
            return fail();
    }
    int numRegular = 0, natCoord = 0, numPoints = 0;
    if (!get(s, numRegular) || numRegular < 0 || numRegular > subs.size() || !get(s, natCoord) ||
        !get(s, numPoints) || numPoints < 0 || qint64(numPoints) * 12 > s.device()->bytesAvailable())
        return fail();
    std::vector<EfemIntegrationRule::Point> points(static_cast<size_t>(numPoints));
    std::vector<int> owners(static_cast<size_t>(numPoints));
    for (int p = 0; p < numPoints; ++p)
        if (!get(s, points[size_t(p)].coordinates) || !get(s, points[size_t(p)].weight) ||
            !get(s, owners[size_t(p)]))
            return fail();
    auto* rule = new EfemIntegrationRule(natCoord);
    rule->setPoints(std::move(points), std::move(owners));
    std::unique_ptr<EfemEnrichedElementData> d(new EfemEnrichedElementData(rule));
    d->subElements = subs;
    subs.clear();
    d->numRegularSubElements = numRegular;
    if (!get(s, d->cutPoints) || !get(s, d->fractureSegments) || !get(s, d->elementCutPositions) ||
        !get(s, d->cutPointCounts) || !get(s, d->elementMatrices) || !get(s, d->keyedMatrixList) ||
        !get(s, d->nodeLists) || !get(s, d->fractureNodeLists) || !get(s, d->topNodeLists) ||
        !get(s, d->bottomNodeLists) || !get(s, d->keyedNodeLists) || !get(s, d->keyedTopNodeLists) ||
        !get(s, d->keyedBottomNodeLists) || !get(s, d->sidePairs) || !get(s, d->flags) || !get(s, d->indexPairs) ||
        !get(s, d->auxNodeLists))
        return nullptr;
    return d.release();
}

void putFracture(QDataStream& s, const EfemFracture& f)
{
    put(s, f.numPoints);
    put(s, f.dimension);
    s << quint32(f.points.size());
    for (double v : f.points)
        s << v;
    put(s, f.type);
    put(s, f.state);
    put(s, f.numPathPoints);
    put(s, f.startMatrices);
    put(s, f.endMatrices);
    put(s, f.crackPaths);
    put(s, f.savedCrackPaths);
    put(s, f.elemCutPositions);
    put(s, f.segments);
    put(s, f.pathPoints);
    put(s, f.cutElements);
    for (bool flag : {f.endTipActive, f.startTipActive, f.endTipPropagated, f.startTipPropagated, f.geometryChanged})
        put(s, flag);
    put(s, f.indexLists);
    put(s, f.pathGroups);
    put(s, f.elementPairs);
    put(s, f.elementStates);
}

EfemFracture* getFracture(QDataStream& s)
{
    int numPoints = 0, dimension = 0;
    quint32 size = 0;
    if (!get(s, numPoints) || !get(s, dimension))
        return nullptr;
    s >> size;
    if (s.status() != QDataStream::Ok || qint64(size) * 8 > s.device()->bytesAvailable() ||
        qint64(numPoints) * dimension != qint64(size) || numPoints < 0 || dimension < 0)
        return nullptr;
    std::vector<double> points(size);
    for (double& v : points)
        s >> v;
    QString type, state;
    if (!get(s, type) || !get(s, state))
        return nullptr;
    std::unique_ptr<EfemFracture> f(new EfemFracture(numPoints, dimension, std::move(points), type, state));
    if (!get(s, f->numPathPoints) || !get(s, f->startMatrices) || !get(s, f->endMatrices) ||
        !get(s, f->crackPaths) || !get(s, f->savedCrackPaths) || !get(s, f->elemCutPositions) ||
        !get(s, f->segments) || !get(s, f->pathPoints) || !get(s, f->cutElements))
        return nullptr;
    for (bool* flag : {&f->endTipActive, &f->startTipActive, &f->endTipPropagated, &f->startTipPropagated,
                       &f->geometryChanged})
        if (!get(s, *flag))
            return nullptr;
    if (!get(s, f->indexLists) || !get(s, f->pathGroups) || !get(s, f->elementPairs) || !get(s, f->elementStates))
        return nullptr;
    return f.release();
}

// The values of one Gauss set's enriched elements as read, applied only
// after everything has been read.
struct GaussEntries {
    EfemGaussValueSet* set;
    QList<QPair<int, std::vector<double>>> elements;  // (element, points x states x value size)
    QList<int> numPoints;
};

}  // namespace

QByteArray EfemMeshState::save(const EfemMesh& mesh)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_15);
    s << magic << version;
    put(s, mesh.numCells());
    put(s, mesh._enrichedData.size());
    for (auto it = mesh._enrichedData.cbegin(); it != mesh._enrichedData.cend(); ++it) {
        put(s, it.key());
        put(s, int(mesh.element(it.key())->type()));
        putData(s, *it.value());
    }
    put(s, mesh._fractures.size());
    for (const EfemFracture* f : mesh._fractures)
        putFracture(s, *f);
    put(s, mesh._fracturedElements);
    put(s, mesh._enrichedDofCounts);
    put(s, QList<QString>(mesh._enrichedDofNames));
    put(s, mesh._noCubicLaw);
    put(s, mesh._multiPhasic);
    put(s, mesh._nonIsoThermal);
    put(s, mesh._relPermModel);
    put(s, mesh._nodeElements);
    put(s, mesh._elementNeighbours);
    put(s, mesh._elementFaceNeighbours);
    const QList<EfemGaussValueSet*> sets = mesh.enrichedGaussSets();
    put(s, sets.size());
    for (const EfemGaussValueSet* set : sets) {
        const int n = set->info()->size(), states = set->numSets();
        put(s, set->info()->id());
        put(s, n);
        put(s, states);
        QList<int> elements;
        for (auto it = mesh._enrichedData.cbegin(); it != mesh._enrichedData.cend(); ++it)
            if (set->hasElement(it.key()))
                elements << it.key();
        put(s, elements.size());
        for (int e : elements) {
            const int points = set->numPoints(e);
            put(s, e);
            put(s, points);
            // By relative state: the ring position of the restoring run may differ.
            for (int state = 0; state < states && points > 0; ++state) {
                const double* v = set->valuePtr(e, 0, set->t(state));
                for (int i = 0; i < points * n; ++i)
                    s << v[i];
            }
        }
    }
    return bytes;
}

bool EfemMeshState::restore(EfemMesh& mesh, const QByteArray& bytes, QString& error)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_5_15);
    quint32 m = 0;
    qint32 v = 0;
    s >> m >> v;
    if (s.status() != QDataStream::Ok || m != magic || v != version) {
        error = QStringLiteral("the enriched state is not one this version wrote");
        return false;
    }
    const auto damaged = [&error](const QString& what) {
        error = QStringLiteral("the enriched state is damaged (%1)").arg(what);
        return false;
    };
    int cells = 0, numData = 0;
    if (!get(s, cells) || !get(s, numData) || numData < 0)
        return damaged(QStringLiteral("header"));
    if (cells != mesh.numCells()) {
        error = QStringLiteral("the enriched state is of a mesh of %1 cells, not %2").arg(cells).arg(mesh.numCells());
        return false;
    }
    QMap<int, EfemEnrichedElementData*> data;
    QList<EfemFracture*> fractures;
    struct Owned {
        QMap<int, EfemEnrichedElementData*>& data;
        QList<EfemFracture*>& fractures;
        ~Owned()
        {
            qDeleteAll(data);
            qDeleteAll(fractures);
        }
    } owned{data, fractures};
    for (int i = 0; i < numData; ++i) {
        int index = -1, type = -1;
        if (!get(s, index) || !get(s, type))
            return damaged(QStringLiteral("element"));
        if (index < 0 || index >= cells || data.contains(index) || int(mesh.element(index)->type()) != type) {
            error = QStringLiteral("the enriched state names element %1, which this mesh does not have as saved")
                        .arg(index + 1);
            return false;
        }
        EfemEnrichedElementData* d = getData(s);
        if (!d)
            return damaged(QStringLiteral("element %1").arg(index + 1));
        data.insert(index, d);
        // Facets saved with fewer points than their rule has would be read past their values.
        for (int k = d->numRegularSubElements; k < d->subElements.size(); ++k) {
            const EfemSubElement* sub = d->subElements[k];
            const OvIntegrationRule* facet = EfemMesh::fractureFacetRule(sub->cellType());
            if (facet && sub->numGaussPoints != facet->numPoints()) {
                error = QStringLiteral("the enriched state's fracture piece %1 of element %2 has %3 integration "
                                       "points, not the %4 of its rule")
                            .arg(k - d->numRegularSubElements + 1)
                            .arg(index + 1)
                            .arg(sub->numGaussPoints)
                            .arg(facet->numPoints());
                return false;
            }
        }
    }
    int numFractures = 0;
    if (!get(s, numFractures) || numFractures < 0)
        return damaged(QStringLiteral("fractures"));
    for (int i = 0; i < numFractures; ++i) {
        EfemFracture* f = getFracture(s);
        if (!f)
            return damaged(QStringLiteral("fracture %1").arg(i + 1));
        fractures << f;
    }
    QList<arma::vec> fracturedElements;
    QList<int> dofCounts;
    QList<QString> dofNames;
    bool noCubicLaw = false, multiPhasic = false, nonIsoThermal = false;
    quint8 relPerm = 0;
    QList<QList<int>> nodeElements, neighbours;
    QList<QList<QPair<int, QList<int>>>> faceNeighbours;
    if (!get(s, fracturedElements) || !get(s, dofCounts) || !get(s, dofNames) || !get(s, noCubicLaw) ||
        !get(s, multiPhasic) || !get(s, nonIsoThermal) || !get(s, relPerm) || !get(s, nodeElements) ||
        !get(s, neighbours) || !get(s, faceNeighbours))
        return damaged(QStringLiteral("tables"));

    const QList<EfemGaussValueSet*> sets = mesh.enrichedGaussSets();
    int numSets = 0;
    if (!get(s, numSets) || numSets < 0)
        return damaged(QStringLiteral("Gauss values"));
    if (numSets != sets.size()) {
        error = QStringLiteral("the enriched state holds %1 Gauss attributes, the mesh %2").arg(numSets).arg(sets.size());
        return false;
    }
    QList<GaussEntries> gauss;
    for (EfemGaussValueSet* set : sets) {
        QString id;
        int n = 0, states = 0, numElements = 0;
        if (!get(s, id) || !get(s, n) || !get(s, states) || !get(s, numElements) || numElements < 0)
            return damaged(QStringLiteral("Gauss values"));
        if (id != set->info()->id() || n != set->info()->size() || states != set->numSets()) {
            error = QStringLiteral("the enriched Gauss attribute '%1' (%2 values, %3 states) does not match the "
                                   "mesh's '%4' (%5 values, %6 states)")
                        .arg(id)
                        .arg(n)
                        .arg(states)
                        .arg(set->info()->id())
                        .arg(set->info()->size())
                        .arg(set->numSets());
            return false;
        }
        GaussEntries entries{set, {}, {}};
        for (int i = 0; i < numElements; ++i) {
            int e = -1, points = -1;
            if (!get(s, e) || !get(s, points) || points < 0 ||
                qint64(points) * n * states * 8 > s.device()->bytesAvailable())
                return damaged(QStringLiteral("Gauss values of '%1'").arg(id));
            const EfemEnrichedElementData* d = data.value(e);
            int expected = 0;
            for (const EfemSubElement* sub : d ? d->subElements : QList<EfemSubElement*>())
                expected += sub->numGaussPoints;
            if (!d || points != expected)
                return damaged(QStringLiteral("Gauss values of '%1' at element %2").arg(id).arg(e + 1));
            std::vector<double> values(size_t(points) * size_t(n) * size_t(states));
            for (double& x : values)
                s >> x;
            entries.elements.append({e, std::move(values)});
            entries.numPoints << points;
        }
        gauss << std::move(entries);
    }
    if (s.status() != QDataStream::Ok)
        return damaged(QStringLiteral("values"));

    // Everything read: the mesh takes it over.
    mesh.clearEnrichedData();
    mesh.clearNaturalFractures();
    for (int c = 0; c < cells; ++c)
        mesh.element(c)->setEnriched(data.contains(c));
    mesh._enrichedData = data;
    data.clear();
    mesh._fractures = fractures;
    fractures.clear();
    mesh._fracturedElements = fracturedElements;
    mesh._enrichedDofCounts = dofCounts;
    mesh._enrichedDofNames = QStringList(dofNames);
    mesh.setOptionCopies(noCubicLaw, multiPhasic, nonIsoThermal, relPerm);
    mesh._nodeElements = nodeElements;
    mesh._elementNeighbours = neighbours;
    mesh._elementFaceNeighbours = faceNeighbours;
    for (const GaussEntries& entries : gauss) {
        EfemGaussValueSet* set = entries.set;
        const size_t n = size_t(set->info()->size());
        for (int i = 0; i < entries.elements.size(); ++i) {
            const int e = entries.elements[i].first, points = entries.numPoints[i];
            if (points == 0)
                continue;
            set->insertPoints(e, 0, points);
            const double* from = entries.elements[i].second.data();
            for (int state = 0; state < set->numSets(); ++state, from += size_t(points) * n)
                std::memcpy(set->valuePtr(e, 0, set->t(state)), from, sizeof(double) * size_t(points) * n);
        }
    }
    ++mesh._enrichedDataGeneration;
    ++mesh._subElementGeneration;
    ++mesh._fractureGeneration;
    return true;
}
