/*
 * Loads a regular grid of one to three dimensions from a Lua table and answers index, neighbour
 * and coordinate queries by arithmetic on its counts, origin and spacing, so no table of nodes or
 * links is kept. Loading fixes the lattice first, because the node values are sized by the node
 * count and the node set entries are checked against it. The queries share one numbering, in which
 * i runs fastest, then j, then k, and they rely on a load that succeeded.
 */
#include "OvpUniformGridMesh.h"

#include "OvpUniformGridMeshCoordAccessor.h"
#include "OvpUniformGridNodeSet.h"

#include "OvLuaUniformGridMesh.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueInfo.h"
#include "utils/OvParseUtils.h"
#include "utils/OvVectorUtils.h"

#include "luakit/LuaProxy.h"
#include "luakit/LuaTable.h"
#include "unit/UnitConverter.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

QString joined(const QVector<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QStringLiteral(", "));
}

QString joined(const QVector<bool>& values)
{
    QStringList parts;
    for (bool v : values)
        parts << QLatin1String(v ? "true" : "false");
    return parts.join(QStringLiteral(", "));
}

}  // namespace

OvpUniformGridMesh::OvpUniformGridMesh(OvSimulationData* simData, const QString& id, const QString& description,
                                       const OvLogCategory& logger)
    : OvUniformGridMesh(simData, id, description, logger)
{
}

// The node sets and the coordinate info belong to the mesh. Value infos accepted by
// addNodeValueSet are not freed here.
OvpUniformGridMesh::~OvpUniformGridMesh()
{
    qDeleteAll(_nodeSets);
    delete _coordInfo;
}

bool OvpUniformGridMesh::loadPrivateData(LuaTable& table)
{
    LuaStackBalancer balancer(table.env());
    // The order matters: both later steps read _numNodes, which loadLattice sets last of the
    // counts. The first step that fails ends the load, and what was stored before it stays in the
    // members.
    return loadLattice(table) && loadNodeValues(table) && loadNodeSets(table);
}

bool OvpUniformGridMesh::loadLattice(LuaTable& table)
{
    // The check script refuses what is tested here too; objects loaded past
    // it must still not index beyond their lattice.
    _dim = table.getField("coordinateDim").toInt();
    // Everything below is sized by _dim, and the queries hold their indices in arrays of three, so
    // a larger value would run past them.
    if (_dim < 1 || _dim > 3) {
        OV_LOG(logger(), ErrorLevel, tr("Invalid mesh dimension (should be equal to 1, 2 or 3)"));
        return false;
    }
    const Unit unit(table.getField("coordinateUnit").toString());
    _coordInfo = new OvValueInfo(QStringLiteral("Coord"), QStringLiteral("Coordinate values"), unit,
                                 OV_VK_NODE_COORDINATE, _dim == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR, _dim, 1);
    int width = 0;
    char format = 0;
    int precision = 0;
    if (OvParseUtils::parseFormat(table.getField("coordinateFormat").toString(), &width, &format, &precision))
        _coordInfo->setFormat(width, format, precision);

    // Reads a list of _dim numbers into out. A missing table or one that can't fill the vector is
    // logged with the given message, whose %1 becomes the mesh id.
    const auto sizedTable = [&](const char* key, arma::Col<double>& out, const char* message) {
        LuaTable list = table.getField(key).value<LuaTable>();
        if (!list.isValid() || !OvVectorUtils::fillFromLuaTable(out, list, _dim)) {
            OV_LOG(logger(), ErrorLevel, tr(message).arg(id()));
            return false;
        }
        return true;
    };
    // The origin is optional: anything but a table means zero in every dimension, while a table
    // that can't be read as _dim numbers is still an error.
    if (table.getField("nodeOrigin").userType() != qMetaTypeId<LuaTable>())
        _origin.zeros(_dim);
    else if (!sizedTable("nodeOrigin", _origin,
                         "Invalid nodeOrigin field for mesh %1. Expecting a table with size equal to coordinateDim."))
        return false;

    arma::Col<double> counts;
    if (!sizedTable("nodeCount", counts,
                    "Invalid nodeCount field for mesh %1. Expecting a table with size equal to coordinateDim."))
        return false;
    // Whole counts, so that the node count is the lattice's.
    counts = arma::floor(counts);
    // The product is kept in double, so that huge counts can't overflow before they are compared
    // with INT_MAX.
    double total = 1;
    for (double c : counts) {
        // Written as a negation so that NaN is refused too. Counts are already floored: 0.5 has
        // become 0 and fails, 2.9 has become 2 and passes.
        if (!(c >= 1)) {
            OV_LOG(logger(), ErrorLevel,
                   tr("Invalid nodeCount field for mesh %1. Count can not be less than 1 for any dimension.").arg(id()));
            return false;
        }
        total *= c;
    }
    if (total > INT_MAX) {
        OV_LOG(logger(), ErrorLevel,
               tr("Invalid nodeCount field for mesh %1. The grid would have %2 nodes, more than the supported %3.")
                   .arg(id(), QString::number(total, 'f', 0))
                   .arg(INT_MAX));
        return false;
    }
    // Each count is at least 1 and their product fits an int, so each count fits as well and the
    // casts below lose nothing.
    _count.clear();
    for (double c : counts)
        _count.append(int(c));
    _numNodes = int(total);

    if (!sizedTable("nodeSpacing", _spacing,
                    "Invalid nodeSpacing field for mesh %1. Expecting a table with size equal to coordinateDim or a "
                    "single numeric spacing."))
        return false;

    // Dimensions don't wrap unless nodeWrap says so. Lua lists start at 1, hence d + 1 below.
    _wrap = QVector<bool>(_dim, false);
    LuaTable wrap = table.getField("nodeWrap").value<LuaTable>();
    if (wrap.isValid())
        for (int d = 0; d < _dim; ++d)
            _wrap[d] = wrap.getIndex(d + 1).toBool();
    return true;
}

bool OvpUniformGridMesh::loadNodeValues(LuaTable& table)
{
    LuaTable stateVars = table.getField("stateVars").value<LuaTable>();
    if (stateVars.isValid()) {
        const QMap<QString, OvStateVar*>& vars = simulationData()->modelData()->stateVars();
        for (const QString& stateVar : stateVars.toStringList()) {
            const OvStateVar* var = vars.value(stateVar);
            if (!var)
                continue;  // the model-file language refuses unknown ids
            // A copy is handed over, as the original belongs to the model data. It stays ours to
            // delete only when addNodeValueSet refuses it.
            auto* info = new OvValueInfo(*var->info());
            if (!addNodeValueSet(info, _numNodes, 0)) {
                delete info;
                return false;
            }
        }
    }
    LuaTable attributes = table.getField("nodeAttributes").value<LuaTable>();
    QList<OvValueInfo*> defs = OvValueInfo::loadFromTableList(attributes, OV_VK_NODE_ATTRIBUTE);
    for (int i = 0; i < defs.size(); ++i) {
        if (!addNodeValueSet(defs[i], _numNodes, 0)) {
            // Infos before i were accepted and are no longer ours; the refused one and those after
            // it are. With three infos and a failure at i = 1, the last two are deleted.
            qDeleteAll(defs.mid(i));
            return false;
        }
    }
    return true;
}

bool OvpUniformGridMesh::loadNodeSets(LuaTable& table)
{
    LuaTable list = table.getField("nodeSetData").value<LuaTable>();
    if (!list.isValid())
        return true;
    const int entries = list.size();
    for (int e = 1; e <= entries; ++e) {
        LuaStackBalancer entryBalancer(table.env());
        LuaTable entry = list.getIndex(e).value<LuaTable>();
        const QString setId = entry.getField("id").toString();
        LuaTable nodes = entry.getField("nodeList").value<LuaTable>();
        // An entry without a node list still gives a set, with no nodes and a null array.
        const int m = nodes.isValid() ? nodes.size() : 0;
        int* array = nullptr;
        if (m > 0) {
            array = static_cast<int*>(std::malloc(sizeof(int) * size_t(m)));
            if (!array) {
                OV_LOG(logger(), ErrorLevel, tr("Error allocating memory for mesh %1 node set data.").arg(id()));
                return false;
            }
        }
        // The mesh is the sets' only holder: a later set of an id replaces
        // and frees the earlier one.
        delete _nodeSets.value(setId);
        // The set enters the map before its entries are checked, so after a bad entry it remains
        // there and the destructor deletes it.
        _nodeSets.insert(setId, new OvpUniformGridNodeSet(setId, this, m, array));
        for (int k = 1; k <= m; ++k) {
            // Lua entries count nodes from 1, the mesh from 0: entry 1 becomes node 0 and entry
            // _numNodes the last node. The range is tested on the double, before the cast, so NaN
            // and values too big for an int are refused; a fraction that passes is cut off.
            const double v = nodes.getIndex(k).toDouble() - 1;
            if (!(v >= 0 && v < _numNodes)) {
                OV_LOG(logger(), ErrorLevel,
                       tr("Invalid entry %1 for node set '%2' in mesh '%3'. Given entry references an invalid mesh "
                          "node index.")
                           .arg(k)
                           .arg(setId, id()));
                return false;
            }
            array[k - 1] = int(v);
        }
    }
    return true;
}

// Needs a loaded lattice, since the number format comes from _coordInfo without a null test.
void OvpUniformGridMesh::printParameters(const OvLogCategory& logger)
{
    OvMesh::printParameters(logger);
    OvLogIdenter indent;
    const int width = _coordInfo->fieldWidth();
    const char format = _coordInfo->format();
    const int precision = _coordInfo->precision();
    OV_LOG(logger, InfoLevel,
           tr("Grid origin    : %1").arg(OvVectorUtils::toString(_origin, width, format, precision, false)));
    OV_LOG(logger, InfoLevel,
           tr("Grid spacing   : %1").arg(OvVectorUtils::toString(_spacing, width, format, precision, false)));
    OV_LOG(logger, InfoLevel, tr("Grid count     : [%1]").arg(joined(_count)));
    OV_LOG(logger, InfoLevel, tr("Grid wrap      : [%1]").arg(joined(_wrap)));
}

void OvpUniformGridMesh::pushProxy(lua_State* L, const OvLogCategory& logger)
{
    // The unique_ptr keeps the wrapper until pushObject has returned, so an exception on the way
    // would not leak it.
    auto wrapper = std::make_unique<OvLuaUniformGridMesh>(this, logger);
    LuaProxy::pushObject(L, wrapper.get());
    wrapper.release();  // the userdata owns it
}

OvValueAccessor* OvpUniformGridMesh::nodeCoordAccessor(const Unit& unit, const OvLogCategory& logger) const
{
    // There is no coordinate info until loadLattice has accepted the dimension.
    if (!_coordInfo)
        return nullptr;
    // No converter is given both for units that need none and for units that
    // can not be converted: only the second is a failure.
    bool ok = false;
    std::unique_ptr<UnitConverter> converter(Unit::converter(_coordInfo->unit(), unit, &ok));
    if (!ok) {
        OV_LOG(logger, InfoLevel,
               tr("Could not create an accessor for mesh coordinates due to incompatible units.\nData unit = '%1'.  "
                  "Requested unit = '%2'.")
                   .arg(_coordInfo->unit().name(), unit.name()));
        return nullptr;
    }
    // The converter passed on is null when the units need no conversion.
    return new OvpUniformGridMeshCoordAccessor(this, logger, converter.release(), unit.name());
}

quint64 OvpUniformGridMesh::nodeSetsMemory() const
{
    quint64 bytes = 0;
    for (const OvNodeSet* set : _nodeSets)
        bytes += set->usedMemory();
    return bytes;
}

// Checks no ranges: indices must lie within the counts, and those beyond _dim are ignored. With
// counts 4, 3, 2 the index (1, 1, 1) gives 1 + 1 * 4 + 1 * 12 = 17.
int OvpUniformGridMesh::nodeFromIndex(int i, int j, int k) const
{
    int node = i;
    if (_dim >= 2)
        node += j * _count[0];
    if (_dim == 3)
        node += k * _count[1] * _count[0];
    return node;
}

// The inverse of nodeFromIndex, for a node within the grid. Outputs beyond _dim are left
// unwritten, so callers set them to 0 first. With counts 4, 3, 2 node 17 has k = 17 / 12 = 1,
// leaving 5, then j = 5 / 4 = 1 and i = 5 % 4 = 1.
void OvpUniformGridMesh::indexFromNode(int node, int* i, int* j, int* k) const
{
    if (_dim == 1) {
        *i = node;
        return;
    }
    if (_dim == 3) {
        const int layer = _count[1] * _count[0];
        *k = node / layer;
        node %= layer;
    }
    *j = node / _count[0];
    *i = node % _count[0];
}

// Gives the node at an offset of any size, or -1 when the start is no node or the offset leaves
// the grid in a dimension that doesn't wrap. Offsets beyond _dim are ignored.
int OvpUniformGridMesh::neighbor(int node, int di, int dj, int dk) const
{
    if (node < 0 || node >= _numNodes)
        return -1;
    int index[3] = {0, 0, 0};
    indexFromNode(node, &index[0], &index[1], &index[2]);
    const int offset[3] = {di, dj, dk};
    for (int d = 0; d < _dim; ++d) {
        // In 64 bits: an offset near INT_MAX must not wrap the sum.
        qint64 v = qint64(index[d]) + offset[d];
        const qint64 n = _count[d];
        if (v < 0 || v >= n) {
            if (!_wrap[d])
                return -1;
            // The remainder of a negative number is negative or zero in C++, so n is added and the
            // remainder taken again. From index 0 with offset -5 and n = 4: -5 % 4 = -1, plus 4 is
            // 3, the last index.
            v = (v % n + n) % n;
        }
        index[d] = int(v);
    }
    return nodeFromIndex(index[0], index[1], index[2]);
}

// Writes _dim values to out, which must have room for them; node is not checked. With origin 10
// and spacing 0.5, index 3 lies at 11.5.
void OvpUniformGridMesh::coordinates(int node, double* out) const
{
    int index[3] = {0, 0, 0};
    indexFromNode(node, &index[0], &index[1], &index[2]);
    for (int d = 0; d < _dim; ++d)
        out[d] = _origin[d] + index[d] * _spacing[d];
}
