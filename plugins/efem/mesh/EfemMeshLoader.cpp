#include "mesh/EfemMeshLoader.h"

#include "mesh/EfemMesh.h"

#include "log/OvLog.h"
#include "geometry/OvCellGeometry.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"

#include <luakit/LuaTable.h>

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("EfemMeshLoader", text); }

bool isTable(const QVariant& v) { return v.userType() == qMetaTypeId<LuaTable>(); }

// A whole number read from a Lua value; false for anything else.
bool wholeNumber(const QVariant& v, qint64* out)
{
    const int t = v.userType();
    if (t != QMetaType::Double && t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::Float)
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 2147483647.0)
        return false;
    *out = qint64(d);
    return true;
}

}  // namespace

bool EfemMeshLoader::loadMeshData(LuaTable& table, OvMesh* mesh, OvpOrvaMeshData<OvSingleVector<double>>* nodeData,
                                  OvpOrvaCellMeshData<OvSingleVector>* cellData, OvpCellAllocator allocator)
{
    // Enrichment places ghost nodes on crack paths.
    nodeData->setGhostEnabled(true);
    if (cellData)
        cellData->setGhostEnabled(true);
    if (!OvpMeshLoader<OvSingleVector>::loadMeshData(table, mesh, nodeData, cellData, allocator))
        return false;
    auto* efem = dynamic_cast<EfemMesh*>(mesh);
    const QVariant subElements = table.getField("subElementData");
    if (efem && isTable(subElements)) {
        LuaTable list = subElements.value<LuaTable>();
        if (!loadSubElements(list, efem)) {
            cleanup(mesh);
            return false;
        }
        table.setField("subElementData", QVariant());
    }
    const QVariant fractures = table.getField("naturalFractures");
    if (efem && isTable(fractures)) {
        LuaTable list = fractures.value<LuaTable>();
        if (!loadNaturalFractures(list, efem)) {
            efem->clearEnrichedData();
            cleanup(mesh);
            return false;
        }
        table.setField("naturalFractures", QVariant());
    }
    const QVariant data = table.getField("fractureData");
    if (efem && isTable(data)) {
        LuaTable pair = data.value<LuaTable>();
        const QVariant records = pair.getIndex(2);
        const QVariant points = pair.getIndex(1);
        if (isTable(records) && isTable(points)) {
            LuaTable r = records.value<LuaTable>();
            LuaTable p = points.value<LuaTable>();
            if (!loadFractureData(r, p, efem)) {
                efem->clearEnrichedData();
                cleanup(mesh);
                return false;
            }
        }
    }
    return true;
}

bool EfemMeshLoader::readPoint(const QVariant& entry, int d, double* out)
{
    if (!isTable(entry))
        return false;
    LuaTable point = entry.value<LuaTable>();
    for (int k = 0; k < d; ++k) {
        const QVariant v = point.getIndex(k + 1);
        const int t = v.userType();
        if (!v.isValid()) {
            out[k] = 0.0;
            continue;
        }
        if (t != QMetaType::Double && t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::Float)
            return false;
        out[k] = v.toDouble();
        if (!std::isfinite(out[k]))
            return false;
    }
    return true;
}

bool EfemMeshLoader::loadNaturalFractures(LuaTable& list, EfemMesh* mesh)
{
    const QString id = mesh->id();
    const int d = mesh->nodeCoordInfo() ? mesh->nodeCoordInfo()->size() : 0;
    const int n = list.size();
    for (int o = 1; o <= n; ++o) {
        const QVariant value = list.getIndex(o);
        LuaTable def = isTable(value) ? value.value<LuaTable>() : LuaTable();
        const int m = isTable(value) ? def.size() : 0;
        QString type = QStringLiteral("HydraFrac");
        QString state = QStringLiteral("Open");
        int t = 0;
        if (m >= 1) {
            const QVariant last = def.getIndex(m);
            if (last.userType() == QMetaType::QString &&
                (last.toString() == QLatin1String("Open") || last.toString() == QLatin1String("Closed"))) {
                state = last.toString();
                type = def.getIndex(m - 1).toString();
                t = 2;
            }
        }
        // The two texts are no points.
        if (m - t < 2) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Fracture definition '%1' in mesh '%2' has less than two points.").arg(o).arg(id));
            mesh->clearNaturalFractures();
            return false;
        }
        std::vector<double> points;
        try {
            points.resize(size_t(m - t) * size_t(d));
        } catch (const std::bad_alloc&) {
            OV_LOG(_logger, ErrorLevel, tr("Out of memory while reading fracture definitions in mesh '%1'.").arg(id));
            mesh->clearNaturalFractures();
            return false;
        }
        for (int k = 0; k < m - t; ++k) {
            if (!readPoint(def.getIndex(k + 1), d, &points[size_t(k) * size_t(d)])) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid point definition for fracture '%1' in mesh '%2'.").arg(o).arg(id));
                mesh->clearNaturalFractures();
                return false;
            }
        }
        mesh->addNaturalFracture(new EfemFracture(m - t, d, std::move(points), type, state));
    }
    return true;
}

bool EfemMeshLoader::loadFractureData(LuaTable& records, LuaTable& points, EfemMesh* mesh)
{
    const QString id = mesh->id();
    const int d = mesh->nodeCoordInfo() ? mesh->nodeCoordInfo()->size() : 0;
    const QList<EfemFracture*>& fractures = mesh->naturalFractures();
    const auto fail = [&](const QString& text) {
        OV_LOG(_logger, ErrorLevel, text);
        mesh->clearNaturalFractures();
        return false;
    };
    const int numPoints = points.size();
    QVector<arma::vec> coordinates(numPoints);
    for (int p = 0; p < numPoints; ++p) {
        coordinates[p].set_size(arma::uword(d));
        if (!readPoint(points.getIndex(p + 1), d, coordinates[p].memptr()))
            return fail(tr("Invalid point definition for fracture '%1' in mesh '%2'.")
                            .arg(QStringLiteral("fractureData"), id));
    }
    // Every record checked before any is stored.
    struct Record {
        int fracture;
        arma::vec cut, path;
        QList<int> points;
    };
    QList<Record> read;
    const int n = records.size();
    for (int r = 1; r <= n; ++r) {
        const QVariant value = records.getIndex(r);
        if (!isTable(value))
            continue;
        LuaTable record = value.value<LuaTable>();
        const int s = record.size();
        const int pairs = s >= 3 ? (s - 3) / 2 : 0;
        const QString bad = tr("Invalid fracture data record %1 in mesh '%2'.").arg(r).arg(id);
        // A trailing entry without its pair is not read.
        const int used = pairs > 0 ? 3 + 2 * pairs : qMin(s, 2);
        QVector<qint64> v(used + 1);
        bool whole = true;
        for (int k = 1; k <= used && whole; ++k)
            whole = k == 3 || wholeNumber(record.getIndex(k), &v[k]);
        if (!whole || pairs < 2 || v[1] < 1 || v[1] > mesh->numCells() || v[2] < 1 || v[2] > fractures.size())
            return fail(bad);
        const OvCell* element = mesh->cell(int(v[1] - 1));
        const int edges = element->geometry().numEdges();
        const int nodes = element->numNodes();
        Record rec;
        rec.fracture = int(v[2] - 1);
        rec.cut.set_size(arma::uword(pairs + 1));
        rec.path.set_size(arma::uword(pairs + 1));
        rec.cut[0] = rec.path[0] = double(v[1] - 1);
        for (int j = 1; j <= pairs; ++j) {
            const qint64 code = v[2 + 2 * j];
            const qint64 point = v[3 + 2 * j];
            const bool side = (code >= 1 && code <= edges) || (code <= -1 && code >= -nodes) || code == 100;
            if (!side || point < 1 || point > numPoints)
                return fail(bad);
            rec.cut[arma::uword(j)] = double(code);
            rec.path[arma::uword(j)] = double(int(quint32(point - 1) | 0x80000000u));
            rec.points.append(int(point - 1));
        }
        read.append(rec);
    }
    for (const Record& rec : read) {
        fractures[rec.fracture]->appendElemCutPos(rec.cut, true);
        fractures[rec.fracture]->appendCrackPath(rec.path, true);
    }
    for (int k = 0; k < fractures.size(); ++k) {
        QList<int> ids;
        for (const Record& rec : read)
            if (rec.fracture == k)
                for (int p : rec.points)
                    if (!ids.contains(p))
                        ids.append(p);
        QList<arma::vec> path;
        for (int p : ids)
            path.append(coordinates[p]);
        if (!path.isEmpty())
            fractures[k]->addPathPoints(path, true);
    }
    return true;
}

bool EfemMeshLoader::loadSubElements(LuaTable& list, EfemMesh* mesh)
{
    std::unique_ptr<OvValueAccessor> coordinates(mesh->nodeCoordAccessor(mesh->nodeCoordInfo()->unit(), _logger));
    const int n = list.size();
    for (int i = 1; i <= n; ++i) {
        const QVariant entry = list.getIndex(i);
        LuaTable table = isTable(entry) ? entry.value<LuaTable>() : LuaTable();
        if (!isTable(entry) || !coordinates || !loadSubElement(table, i, mesh, coordinates.get())) {
            mesh->clearEnrichedData();
            return false;
        }
    }
    return true;
}

bool EfemMeshLoader::loadSubElement(LuaTable& entry, int i, EfemMesh* mesh, const OvValueAccessor* coordinates)
{
    const QString id = mesh->id();
    const QVariant elementValue = entry.getField("element");
    qint64 element = 0;
    if (elementValue.isValid() && !wholeNumber(elementValue, &element))
        element = 0;
    const QString typeText = entry.getField("cellType").toString();
    const int ruleSetValue = entry.getField("ruleSet").toInt();
    const bool fracture = entry.getField("fracture").toBool();
    const int ruleSet = ruleSetValue > 0 ? ruleSetValue - 1 : 0;
    if (element - 1 < 0 || element - 1 >= mesh->numCells()) {
        OV_LOG(_logger, ErrorLevel,
               tr("Invalid element number '%1' for sub-element '%2' in mesh '%3'.").arg(element).arg(i).arg(id));
        return false;
    }
    const int type = OvCell::strToType(typeText);
    if (type < 0) {
        OV_LOG(_logger, ErrorLevel, tr("Invalid type '%1' for sub-element '%2' in mesh '%3'.").arg(typeText).arg(i).arg(id));
        return false;
    }
    if (ruleSet >= mesh->numIntegrationRuleSets()) {
        OV_LOG(_logger, ErrorLevel,
               tr("Invalid rule set '%1' for sub-element '%2' in mesh '%3'.").arg(ruleSetValue).arg(i).arg(id));
        return false;
    }
    const int n = OvCell::typeToNumNodes(OvCellType(type));
    const int size = entry.size();
    if (size != n) {
        OV_LOG(_logger, ErrorLevel,
               tr("Invalid number of nodes for sub-element '%1' in mesh '%2'. Expecting %3 nodes, found %4.")
                   .arg(i)
                   .arg(id)
                   .arg(n)
                   .arg(size));
        return false;
    }
    EfemElement* parent = mesh->element(int(element - 1));
    const OvShape* shape = OvShape::shapeFromElementType(parent->type(), 0, 0);
    arma::mat X;
    parent->fillNodeMatrix(coordinates, X, true, FILL_NODES);
    arma::mat natural(arma::uword(shape->numNaturalCoord()), arma::uword(n));
    for (int k = 1; k <= n; ++k) {
        qint64 v = 0;
        if (!wholeNumber(entry.getIndex(k), &v)) {
            OV_LOG(_logger, ErrorLevel, tr("Invalid number of nodes for sub-element %1 in mesh '%2'.").arg(i).arg(id));
            return false;
        }
        arma::vec column;
        if (v < 0) {
            const qint64 g = -v - 1;
            if (g >= mesh->numGhostNodes()) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid ghost node number for sub-element %1 in mesh '%2'.").arg(i).arg(id));
                return false;
            }
            const arma::uword dim = arma::uword(X.n_rows);
            const arma::vec point(coordinates->valueAt(int(quint32(g) | 0x80000000u), nullptr), dim);
            bool inside = false;
            if (!shape->cartesianToNatural(point, X, column, &inside) || !inside) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid ghost node (-%1) for sub-element %2 in mesh '%3'. A ghost node should be inside "
                          "its father element.")
                           .arg(g + 1)
                           .arg(i)
                           .arg(id));
                return false;
            }
        } else {
            if (v == 0 || v - 1 >= mesh->numNodes()) {
                OV_LOG(_logger, ErrorLevel, tr("Invalid node number for sub-element %1 in mesh '%2'.").arg(i).arg(id));
                return false;
            }
            int local = -1;
            for (int j = 0; j < parent->numNodes() && local < 0; ++j)
                if (parent->nodeIndex(j) == int(v - 1))
                    local = j;
            if (local < 0) {
                OV_LOG(_logger, ErrorLevel,
                       tr("Invalid node (%1) for sub-element %2 in mesh '%3'. A node should belong to its father "
                          "element.")
                           .arg(v)
                           .arg(i)
                           .arg(id));
                return false;
            }
            shape->nodeNaturalCoord(local, column);
        }
        natural.col(arma::uword(k - 1)) = column;
    }
    if (mesh->addSubElement(parent, new EfemSubElement(OvCellType(type), fracture, natural), ruleSet) < 0) {
        OV_LOG(_logger, ErrorLevel,
               tr("Sub-element %1 of type '%2' is not supported in element %3 of mesh '%4'.")
                   .arg(i)
                   .arg(typeText)
                   .arg(element)
                   .arg(id));
        return false;
    }
    return true;
}
