#include "mesh/EfemMeshLoader.h"

#include "mesh/EfemMesh.h"

#include "log/OvLog.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"

#include <luakit/LuaTable.h>

#include <QCoreApplication>

#include <cmath>
#include <memory>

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
    // Fractures come with the fracture tables of a later build: a model
    // that declares them must not run without them.
    for (const char* key : {"naturalFractures", "fractureData"}) {
        if (table.getField(key).isValid()) {
            OV_LOG(_logger, ErrorLevel,
                   tr("Efem: fractures ('%1') are not available in this build (mesh '%2').")
                       .arg(QString::fromLatin1(key), mesh->id()));
            efem->clearEnrichedData();
            cleanup(mesh);
            return false;
        }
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
