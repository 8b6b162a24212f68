/*
 * Loads a set of discontinuities from a Lua table, answers queries on their properties and
 * attributes, and ties polylines to the mesh. loadFromTable() validates the input and builds the
 * objects, which the set owns; the mesh, the spatial index and the property sets are only
 * referenced. buildIntersectionMaps() then finds the cell intersections, may break polylines where
 * they cross each other, and may add one bar element per piece, in that order. The map from cell
 * id to records holds plain pointers to records that the polylines keep. Indices are 1-based in
 * the input and in printed text, and 0-based everywhere else.
 */
#include "discontinuity/OvDiscontinuitySet.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuityAccessor.h"
#include "discontinuity/OvItemListDiscontinuity.h"
#include "discontinuity/OvPolylineDiscontinuity.h"
#include "discontinuity/OvSegmentCell2DIntersectionCoordAccessor.h"
#include "discontinuity/OvSegmentGeometry.h"
#include "discontinuity/OvTriSurfaceDiscontinuity.h"
#include "log/OvLog.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvModelData.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "model/OvValueSet.h"
#include "utils/OvPrintUtils.h"

#include "luakit/LuaTable.h"
#include "unit/Unit.h"
#include "unit/UnitConverter.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("OvDiscontinuitySet", text); }

bool isTable(const QVariant& v) { return v.userType() == qMetaTypeId<LuaTable>(); }

QString boolStr(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// The position of a key is cast to DiscontinuityType in loadFromTable(), so the order here has to
// follow that enum.
const char* const geometryKeys[] = {"polyline", "surfaceData", "edgeList", "faceList"};

// Reads m rows of c values into a new malloc'd buffer of T; check converts
// and validates one value (row and column 0-based). Null after the message.
template <class T, class Check>
T* readList(LuaTable& list, int c, const QString& name, const QString& discId, int& m, Check check,
            const OvLogCategory& logger)
{
    m = list.size();
    // The count is computed as size_t so that a long list can't overflow int. At least one element
    // is requested because malloc(0) may return null, which would be reported as a failed
    // allocation for an empty list.
    T* buffer = static_cast<T*>(std::malloc(sizeof(T) * std::max<size_t>(size_t(m) * c, 1)));
    if (!buffer) {
        OV_LOG(logger, FatalLevel,
               tr("Error allocating memory for %1 %2 points for discontinuity %3.").arg(m).arg(name, discId));
        return nullptr;
    }
    for (int r = 0; r < m; ++r) {
        const QVariant rowValue = list.getIndex(r + 1);
        if (!isTable(rowValue)) {
            OV_LOG(logger, FatalLevel,
                   tr("Invalid %1 entry %2 for discontinuity %3. Expecting a table.").arg(name).arg(r + 1).arg(discId));
            std::free(buffer);
            return nullptr;
        }
        LuaTable row = rowValue.value<LuaTable>();
        // Values are checked row by row and from left to right. The edge and face lists depend on
        // this: their check of column 1 uses the cell that column 0 has just given.
        for (int j = 0; j < c; ++j) {
            if (!check(row.getIndex(j + 1), r, j, buffer[size_t(r) * c + j])) {
                OV_LOG(logger, FatalLevel,
                       tr("Invalid %1 value at entry %2, column %3 for discontinuity %4.")
                           .arg(name)
                           .arg(r + 1)
                           .arg(j + 1)
                           .arg(discId));
                std::free(buffer);
                return nullptr;
            }
        }
    }
    return buffer;
}

bool toDouble(const QVariant& v, double& out)
{
    // Tables and missing values are refused before the conversion, so that a short row is an error
    // and not a zero.
    if (!v.isValid() || isTable(v))
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

// An integer k with 1 <= k <= upper, stored as k - 1.
bool toIndex(const QVariant& v, int upper, int& out)
{
    double d = 0.0;
    // The range is tested on the double, before the cast, so a huge value can't overflow int. NaN
    // fails the floor comparison and infinity the upper bound. With upper = 8, the value 8 is
    // stored as 7, while 0, 2.5 and 9 are refused.
    if (!toDouble(v, d) || d != std::floor(d) || d < 1.0 || d > double(upper))
        return false;
    out = int(d) - 1;
    return true;
}

}  // namespace

OvDiscontinuitySet::~OvDiscontinuitySet()
{
    // Deletes what the set owns. The mesh, the spatial index and the property sets come from the
    // model and are left alone.
    qDeleteAll(_attributeSets);
    qDeleteAll(_discontinuities);
}

QString OvDiscontinuitySet::discontinuityTypeToStr(DiscontinuityType type)
{
    switch (type) {
    case PolylineType: return tr("polyline");
    case TriSurfaceType: return tr("tri. surface");
    case EdgeListType: return tr("edge list");
    case FaceListType: return tr("face list");
    }
    return QString();
}

// ------------------------------------------------------------------ loading

OvDiscontinuitySet* OvDiscontinuitySet::loadFromTable(LuaTable& table, OvSimulationData* simData,
                                                      const OvLogCategory& logger)
{
    // Logs the text and yields a null pointer, so that a check can report and leave in one
    // statement.
    const auto fail = [&logger](const QString& text) {
        OV_LOG(logger, FatalLevel, text);
        return nullptr;
    };
    const OvModelData* model = simData->modelData();
    const QString id = table.getField("id").toString();
    const QString description = table.getField("description").toString();
    const QString meshId = table.getField("mesh").toString();
    const QString indexId = table.getField("index").toString();
    const bool addElements = table.getField("addElements").toBool();
    const bool extraDofs = table.getField("extraDofs").toBool();
    LuaTable data = table.getField("discontinuityData").value<LuaTable>();
    const int n = data.size();

    // The first entry alone decides the type of the whole set, and if it has several geometry keys
    // the earliest in geometryKeys wins. A set without entries has no type and is refused below.
    int typeValue = -1;
    if (n > 0) {
        LuaTable first = data.getIndex(1).value<LuaTable>();
        for (int k = 0; k < 4 && typeValue < 0; ++k)
            if (first.getField(geometryKeys[k]).isValid())
                typeValue = k;
    }
    if (typeValue < 0)
        return fail(tr("Incompatible mesh and geometric data types for discontinuity set '%1'.").arg(id));
    const auto type = DiscontinuityType(typeValue);
    const char* geometryKey = geometryKeys[typeValue];

    auto* mesh = dynamic_cast<OvCellMesh*>(model->meshes().value(meshId));
    // Polylines and edge lists need a mesh with two node coordinates, surfaces and face lists one
    // with three. Later code relies on this when it hands two doubles per node to the mesh.
    const int dim = type == PolylineType || type == EdgeListType ? 2 : 3;
    if (!mesh || !mesh->nodeCoordInfo() || mesh->nodeCoordInfo()->size() != dim)
        return fail(tr("Incompatible mesh and geometric data types for discontinuity set '%1'.").arg(id));

    const bool editGroups = mesh->hasCapability("editGroups");
    if (addElements) {
        if (!mesh->hasCapability("addNodes") || !mesh->hasCapability("addCells"))
            return fail(tr("Incompatible mesh capabilities for discontinuity set '%1'. Mesh does not support adding "
                           "nodes and/or elements.")
                            .arg(id));
        // Missing group support costs only the grouping, so it is a warning, unlike missing
        // support for nodes or cells.
        if (!editGroups)
            OV_LOG(logger, WarningLevel,
                   tr("The mesh associated with discontinuity set '%1' has no support for cell group editing. Added "
                      "elements will not be grouped.")
                       .arg(id));
    }

    OvSpatialIndex* index = nullptr;
    if (!indexId.isEmpty()) {
        index = model->spatialIndices().value(indexId);
        // The index has to be built on this very mesh object, since the cells it finds are used
        // together with the set's mesh.
        if (!index || index->mesh() != mesh)
            return fail(tr("Meshes defined by the discontinuity set '%1' and its declared spatial index are not the "
                           "same.")
                            .arg(id));
        if (!index->hasCapability("containingCell"))
            return fail(tr("The spatial index defined by the discontinuity set '%1' does not implement the "
                           "containingCell capability.")
                            .arg(id));
    }

    const QVariant snapField = table.getField("snapTol");
    // A tolerance in the table wins, even if it is 0; otherwise the simulation option is used, and
    // 0 if that isn't set either.
    const double snapTol =
        snapField.isValid() ? snapField.toDouble() : simData->optionValue("defDiscSnapTol", 0.0).toDouble();

    // Owns everything made from here on, so each early return below also frees the discontinuities
    // and value sets created so far.
    std::unique_ptr<OvDiscontinuitySet> set(new OvDiscontinuitySet);
    set->_id = id;
    set->_description = description;
    set->_type = type;
    set->_mesh = mesh;
    set->_spatialIndex = index;
    set->_addElements = addElements;
    set->_extraDofs = extraDofs;
    set->_snapTol = snapTol;
    set->_noInternalNodes = table.getField("noInternalNodes").toBool();
    set->_internalIntersections = table.getField("internalIntersections").toBool();
    set->_discardOriginalGeometry = table.getField("discardOriginalGeometry").toBool();
    // Without added elements, the list of edges or faces is all that such a discontinuity has, so
    // the flag is dropped after a warning.
    if (set->_discardOriginalGeometry && (type == EdgeListType || type == FaceListType) && !addElements) {
        OV_LOG(logger, WarningLevel,
               tr("The discardOriginalGeometry flag can not be used with edge list or cell list discontinuity set "
                  "types when addElements is false, and will be ignored for discontinuity set '%1'.")
                   .arg(id));
        set->_discardOriginalGeometry = false;
    }

    // Attributes, with one writing accessor each for the entries below.
    std::vector<std::unique_ptr<OvValueAccessor>> attributeAccessors;
    const QVariant attributesField = table.getField("attributes");
    if (isTable(attributesField)) {
        LuaTable attributes = attributesField.value<LuaTable>();
        // Each info goes to a value set with one entry per discontinuity. The order of the infos
        // matters, because attributeValues in the entries is read by position.
        QList<OvValueInfo*> infos = OvValueInfo::loadFromTableList(attributes, OV_VK_DISCONTINUITY_ATTRIBUTE);
        for (int k = 0; k < infos.size(); ++k) {
            OvValueInfo* info = infos[k];
            auto* valueSet = new OvValueSet(info, nullptr, nullptr);
            if (!valueSet->init(n, false)) {
                OV_LOG(logger, FatalLevel,
                       tr("Error creating ValueSet for property '%1' of discontinuity set '%2'. Out of memory?")
                           .arg(info->id(), id));
                OV_LOG(logger, FatalLevel,
                       tr("  ValueSet required space for %1 entries of type %2")
                           .arg(n)
                           .arg(OvValueInfo::dimTypeToStr(info->dimType(), info->nlin(), info->ncol())));
                delete valueSet;
                // The infos after k have not been given to a value set yet, so nothing else would
                // free them. The sets made in earlier rounds go with the unique_ptr.
                qDeleteAll(infos.mid(k + 1));
                return nullptr;
            }
            set->_attributeIndex.insert(info->id(), set->_attributeSets.size());
            set->_attributeSets.append(valueSet);
            // Declared after the set, the accessors are destroyed before it on every early return,
            // so they don't outlive the value sets they write to.
            attributeAccessors.emplace_back(valueSet->accessor(0, true, Unit(), logger, nullptr));
        }
    }

    const QVariant propertiesField = table.getField("properties");
    if (isTable(propertiesField)) {
        QSet<QString> gathered;
        for (const QString& psId : propertiesField.value<LuaTable>().toStringList()) {
            OvPropertySet* ps = model->propertySets().value(psId);
            if (!ps)
                return fail(tr("Unknown property set '%1' for discontinuity set %2.").arg(psId, id));
            const QStringList ids = ps->propertyIds();
            // A set must add as many new ids as it has. If the first one brings E and nu and the
            // second nu and k, the size grows from 2 to 3, which is 1 for 2 ids, and the load
            // fails. This uniqueness lets propertySetIndex() stop at its first match.
            const int before = gathered.size();
            for (const QString& p : ids)
                gathered.insert(p);
            if (gathered.size() - before < ids.size())
                return fail(tr("Invalid property sets for discontinuity set %1.\nEvery property id should be unique "
                               "among all referenced property sets.")
                                .arg(id));
            // The position in this list is also the position in each discontinuity's property
            // indices, so the two have to keep the same order.
            set->_propertySets.append(ps);
        }
    }
    if (addElements) {
        // New cells take an entry from every property set of the mesh. This check ensures that
        // add2DSegmentCellIntersectionsToMesh() finds each of them in _propertySets.
        for (OvPropertySet* ps : mesh->propertySets())
            if (!set->_propertySets.contains(ps))
                return fail(tr("Missing property set '%1' from discontinuity set %2.\nWhen adding elements to the "
                               "mesh, every mesh property set must exist in the discontinuity set.")
                                .arg(ps->id(), id));
    }

    for (int i = 1; i <= n; ++i) {
        LuaTable entry = data.getIndex(i).value<LuaTable>();
        const QString discId = entry.getField("id").toString();
        const QString groupName = entry.getField("cellGroup").toString();

        // Stays -1, for no group, unless elements are added, the mesh can edit groups and the
        // entry names one. An unknown name makes a new group, which later entries with the same
        // name then find; if that fails, only the grouping is lost.
        int group = -1;
        if (!groupName.isEmpty() && addElements && editGroups) {
            group = mesh->cellGroupIds().indexOf(groupName);
            if (group < 0) {
                group = mesh->addCellGroup(groupName);
                if (group == -1)
                    OV_LOG(logger, WarningLevel,
                           tr("Error cretaing mesh cell group '%1'. Elements for discontinuity '%2' will not be "
                              "grouped.")
                               .arg(groupName, discId));
            }
        }

        QVector<int> propertyIndices;
        for (OvPropertySet* ps : set->_propertySets) {
            const QVariant v = entry.getField(ps->id());
            int k = -1;
            // An entry is named either by its value id or by a 1-based number. A missing field
            // converts to 0, which becomes k = -1 and is refused below along with unknown numbers.
            if (v.type() == QVariant::String)
                k = ps->valueIndex(v.toString());
            else
                k = v.toInt() - 1;
            if (k < 0 || k >= ps->numValues())
                return fail(tr("Invalid property value for discontinuity %1 from discontinuity set %2.").arg(discId, id));
            propertyIndices.append(k);
        }

        const int di = i - 1;
        OvDiscontinuity* d = nullptr;
        // The index di is the position in _discontinuities and also the row in the attribute value
        // sets, so discontinuities have to be created in input order.
        switch (type) {
        case PolylineType: d = new OvPolylineDiscontinuity(set.get(), di, discId, group, propertyIndices); break;
        case TriSurfaceType: d = new OvTriSurfaceDiscontinuity(set.get(), di, discId, group, propertyIndices); break;
        case EdgeListType: d = new OvEdgeListDiscontinuity(set.get(), di, discId, group, propertyIndices); break;
        case FaceListType: d = new OvFaceListDiscontinuity(set.get(), di, discId, group, propertyIndices); break;
        }
        // Appended before its values and geometry are read, so that the set frees it if either of
        // them fails.
        set->_discontinuities.append(d);
        set->_discontinuityIndex.insert(discId, di);

        const QVariant valuesField = entry.getField("attributeValues");
        if (isTable(valuesField)) {
            LuaTable values = valuesField.value<LuaTable>();
            for (int j = 1; j <= int(attributeAccessors.size()); ++j) {
                const QVariant value = values.getIndex(j);
                // A hole in the list leaves that attribute as the value set was initialised; it
                // doesn't shift the columns after it.
                if (!value.isValid())
                    continue;
                QString message;
                if (!attributeAccessors[j - 1]->setValueFromVariant(di, value, false, message))
                    return fail(tr("Invalid attribute for discontinuity %1, column %2 for discontinuity set %3. %4.")
                                    .arg(discId)
                                    .arg(j)
                                    .arg(id, message));
            }
        }

        if (!loadGeometry(d, entry, type, mesh, logger))
            return nullptr;
        // By now the geometry has been copied into buffers of the discontinuity, so the Lua entry
        // can give up its own list.
        entry.setField(geometryKey, QVariant());
    }
    return set.release();
}

// Reads the geometry of one entry into malloc'd buffers and passes them to setGeometry(), which
// takes ownership. Until that call the buffers belong to this method, which has to free them on
// failure; readList() frees the one it is working on.
bool OvDiscontinuitySet::loadGeometry(OvDiscontinuity* d, LuaTable& entry, DiscontinuityType type,
                                      const OvCellMesh* mesh, const OvLogCategory& logger)
{
    const QString discId = d->id();
    // Coordinates need no range check, so row and column are ignored.
    const auto points = [](const QVariant& v, int, int, double& out) { return toDouble(v, out); };
    int m = 0;
    switch (type) {
    case PolylineType: {
        LuaTable list = entry.getField("polyline").value<LuaTable>();
        double* xy = readList<double>(list, 2, "polyline", discId, m, points, logger);
        if (!xy)
            return false;
        d->setGeometry(xy, m, nullptr, 0);
        return true;
    }
    case TriSurfaceType: {
        LuaTable pair = entry.getField("surfaceData").value<LuaTable>();
        const QVariant first = pair.getIndex(1), second = pair.getIndex(2);
        if (!isTable(first) || !isTable(second)) {
            OV_LOG(logger, FatalLevel,
                   tr("Invalid surfaceData entry for discontinuity %1. Expecting a pair of tables.").arg(discId));
            return false;
        }
        LuaTable pointList = first.value<LuaTable>();
        double* xyz = readList<double>(pointList, 3, "surfaceData points", discId, m, points, logger);
        if (!xyz)
            return false;
        // The second readList() call overwrites m with the number of triangles, so the number of
        // points is kept here, both for the check of the incidences and for setGeometry().
        const int numPoints = m;
        LuaTable triangleList = second.value<LuaTable>();
        int* triangles = readList<int>(
            triangleList, 3, "surfaceData tri incidences", discId, m,
            [numPoints](const QVariant& v, int, int, int& out) { return toIndex(v, numPoints, out); }, logger);
        if (!triangles) {
            // The points were read successfully but never handed over, so they are still owned
            // here.
            std::free(xyz);
            return false;
        }
        d->setGeometry(xyz, numPoints, triangles, m);
        return true;
    }
    case EdgeListType:
    case FaceListType: {
        const bool edges = type == EdgeListType;
        const char* name = edges ? "edgeList" : "faceList";
        LuaTable list = entry.getField(name).value<LuaTable>();
        // Carries the cell from column 0 to the check of column 1 within a row. It is always valid
        // there, since a bad cell ends the reading before column 1 is reached.
        int cell = -1;
        int* items = readList<int>(
            list, 2, name, discId, m,
            [mesh, edges, &cell](const QVariant& v, int, int column, int& out) {
                if (column == 0) {
                    if (!toIndex(v, mesh->numCells(), out))
                        return false;
                    cell = out;
                    return true;
                }
                const OvCellGeometry g = mesh->cell(cell)->geometry();
                // The limit depends on the cell: for a cell with 4 edges, the row {5, 4} is stored
                // as 4, 3, while {5, 5} is refused.
                return toIndex(v, edges ? g.numEdges() : g.numFaces(), out);
            },
            logger);
        if (!items)
            return false;
        d->setGeometry(nullptr, 0, items, m);
        return true;
    }
    }
    return true;
}

// ----------------------------------------------------------------- lookups

int OvDiscontinuitySet::propertySetIndex(const QString& propertyId) const
{
    // Property ids are unique among the referenced sets, so the first match is the only one. An
    // unknown id gives -1.
    for (int i = 0; i < _propertySets.size(); ++i)
        if (_propertySets[i]->propertyInfo(propertyId))
            return i;
    return -1;
}

OvValueInfo* OvDiscontinuitySet::propertyInfo(const QString& propertyId) const
{
    const int i = propertySetIndex(propertyId);
    return i < 0 ? nullptr : const_cast<OvValueInfo*>(_propertySets[i]->propertyInfo(propertyId));
}

OvDiscontinuityAccessor* OvDiscontinuitySet::propertyAccessor(const QString& propertyId, const Unit& unit,
                                                              const OvLogCategory& logger) const
{
    const int i = propertySetIndex(propertyId);
    if (i < 0)
        return nullptr;
    OvValueAccessor* acc = _propertySets[i]->propertyAccessor(propertyId, unit, logger, nullptr);
    // The new accessor takes over acc and belongs to the caller. It is given i so that it can ask
    // each discontinuity for its entry in that property set. Null stands for an unknown property
    // or one without an accessor for this unit.
    return acc ? new OvPropertyDiscontinuityAccessor(acc, i) : nullptr;
}

OvValueInfo* OvDiscontinuitySet::attributeInfo(const QString& id) const
{
    const int i = _attributeIndex.value(id, -1);
    return i < 0 ? nullptr : _attributeSets[i]->info();
}

int OvDiscontinuitySet::numAttributeStates(const QString& id) const
{
    const int i = _attributeIndex.value(id, -1);
    // An unknown attribute gives -1, which keeps it apart from any real number of states.
    return i < 0 ? -1 : _attributeSets[i]->numSets();
}

OvDiscontinuityAccessor* OvDiscontinuitySet::attributeAccessor(const QString& id, int state, bool followState,
                                                               const Unit& unit, const OvLogCategory& logger) const
{
    const int i = _attributeIndex.value(id, -1);
    if (i < 0)
        return nullptr;
    OvValueAccessor* acc = _attributeSets[i]->accessor(state, followState, unit, logger, nullptr);
    // Attributes have one row per discontinuity, so this accessor needs no position, unlike the
    // one for properties. The caller owns it.
    return acc ? new OvAttributeDiscontinuityAccessor(acc) : nullptr;
}

OvDiscontinuityAccessor* OvDiscontinuitySet::attributeAccessor(const QString& id, const Unit& unit,
                                                               const OvLogCategory& logger) const
{
    return attributeAccessor(id, 0, true, unit, logger);
}

// ---------------------------------------------------------------- printing

void OvDiscontinuitySet::printParameters(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    logger.log(level, tr("Id            : %1").arg(_id));
    logger.log(level, tr("Description   : %1").arg(_description));
    logger.log(level, tr("Type          : %1").arg(discontinuityTypeToStr(_type)));
    logger.log(level, tr("Mesh          : %1").arg(_mesh ? _mesh->id() : QString()));
    logger.log(level, tr("Spatial index : %1").arg(_spatialIndex ? _spatialIndex->id() : QString()));
    logger.log(level, tr("Snap tolerance: %1").arg(_snapTol));
    logger.log(level, tr("Add elem. (extra dofs) : %1 (%2)").arg(boolStr(_addElements), boolStr(_extraDofs)));
    logger.log(level, tr("No internal nodes      : %1").arg(boolStr(_noInternalNodes)));
    logger.log(level, tr("Internal intersections : %1").arg(boolStr(_internalIntersections)));
    logger.log(level, tr("Discard original geom. : %1").arg(boolStr(_discardOriginalGeometry)));

    logger.log(level, tr("Attributes :"));
    {
        OvLogIdenter indent;
        for (const OvValueSet* vs : _attributeSets)
            vs->info()->print(logger, level);
    }

    QString psIds;
    for (const OvPropertySet* ps : _propertySets)
        psIds += ps->id() + ", ";
    // Removes the separator after the last id; with no property sets the string is empty and
    // chop() does nothing.
    psIds.chop(2);
    logger.log(level, tr("Property sets  : %1").arg(psIds));

    logger.log(level, tr("Discontinuities :"));
    OvLogIdenter indent;
    // Group names are looked up only when elements are added, since otherwise no discontinuity is
    // given a group.
    const QStringList groups = _addElements && _mesh ? _mesh->cellGroupIds() : QStringList();
    for (const OvDiscontinuity* d : _discontinuities) {
        const QString group =
            _addElements ? QString("cellGroup = '%1', ").arg(d->cellGroupIndex() >= 0 ? groups.value(d->cellGroupIndex())
                                                                                       : QString())
                         : QString();
        QStringList props;
        // Adding 1 shows the entry number as the input table would give it.
        for (int k = 0; k < _propertySets.size(); ++k)
            props << QString("%1 = %2").arg(_propertySets[k]->id()).arg(d->propertyIndex(k) + 1);
        logger.log(level, tr("Id : %1, %2[%3] - num segments = %4, num intersections = %5")
                              .arg(d->id(), group, props.join(", "))
                              .arg(d->numElements())
                              .arg(d->numIntersections()));
    }
}

void OvDiscontinuitySet::print(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    printParameters(logger, level);

    logger.log(level, tr("Attribute values :"));
    {
        OvLogIdenter indent;
        OvPrintUtils printer(logger, level, 72177);
        QStringList ids;
        for (const OvDiscontinuity* d : _discontinuities)
            ids << d->id();
        QList<OvValueAccessor*> columns;
        // The ids form the first column; the attribute columns follow in declaration order, at
        // state 0. An attribute without an accessor has no column.
        columns << printer.valueAccessorForStringColumn(tr("Discontinuity"), ids, 20);
        for (OvValueSet* vs : _attributeSets)
            if (OvValueAccessor* acc = vs->accessor(0, true, Unit(), logger, nullptr))
                columns << acc;
        printer.printValueTable(columns, QString(), QList<int>());
        // The printer's string column and the attribute accessors are both freed here, once the
        // table has been printed.
        qDeleteAll(columns);
    }

    logger.log(level, tr("Geometry :"));
    {
        OvLogIdenter indent;
        for (const OvDiscontinuity* d : _discontinuities)
            d->printGeometry(logger, level);
    }

    // Edge and face lists name their mesh items directly, so they have no intersections to print.
    if (_type == PolylineType || _type == TriSurfaceType) {
        logger.log(level, tr("Mesh intersections :"));
        OvLogIdenter indent;
        for (const OvDiscontinuity* d : _discontinuities)
            d->printIntersections(logger, level);
    }
}

quint64 OvDiscontinuitySet::cellIntersectionMapMemory() const
{
    // One map node (key and inline list) per cell, plus the heap slots of
    // lists that outgrew their inline record.
    quint64 bytes = 0;
    for (auto it = _cellIntersections.cbegin(); it != _cellIntersections.cend(); ++it) {
        bytes += sizeof(QMapNode<int, CellIntersectionList>);
        // A list with one record adds nothing to its map node. One with three records and room for
        // four adds four pointers, because the capacity is counted and not the size.
        if (it.value().size() > 1)
            bytes += quint64(it.value().capacity()) * sizeof(void*);
    }
    return bytes;
}

quint64 OvDiscontinuitySet::usedMemory() const
{
    // The records themselves are counted by their discontinuities, the map only for its nodes and
    // pointers, so nothing is added twice. The referenced mesh and property sets are left out.
    quint64 bytes = cellIntersectionMapMemory();
    for (const OvValueSet* vs : _attributeSets)
        bytes += vs->usedMemory();
    for (const OvDiscontinuity* d : _discontinuities)
        bytes += d->usedGeometryMemory() + d->usedIntersectionMemory();
    return bytes;
}

quint64 OvDiscontinuitySet::printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const
{
    const quint64 total = usedMemory();
    // The total is returned even if the level is disabled, so a caller can sum it up without
    // printing.
    if (!logger.isEnabled(level))
        return total;
    logger.log(level, QString("%1 - %2").arg(_id, -12).arg(OvLogFormatMemory(total)));
    OvLogIdenter indent;
    logger.log(level, tr("Discontinuity set attribute data:"));
    for (OvValueSet* vs : _attributeSets)
        vs->printMemoryStatistics(logger, level);
    if (_type == PolylineType || _type == TriSurfaceType) {
        logger.log(level, tr("Geometry + intersection data:"));
        for (const OvDiscontinuity* d : _discontinuities) {
            const quint64 g = d->usedGeometryMemory(), x = d->usedIntersectionMemory();
            logger.log(level, QString("  %1 - %2 + %3 = %4")
                                  .arg(d->id(), -12)
                                  .arg(OvLogFormatMemory(g), OvLogFormatMemory(x), OvLogFormatMemory(g + x)));
        }
        logger.log(level, tr("Element intersection index data: %1").arg(OvLogFormatMemory(cellIntersectionMapMemory())));
    } else {
        logger.log(level, tr("Geometry data:"));
        for (const OvDiscontinuity* d : _discontinuities)
            logger.log(level, QString("  %1 - %2").arg(d->id(), -12).arg(OvLogFormatMemory(d->usedGeometryMemory())));
    }
    return total;
}

// ----------------------------------------------------- intersection queries

const OvDiscontinuitySet::CellIntersectionList& OvDiscontinuitySet::cell2DPolylineIntersections(const OvCell* cell) const
{
    // Shared by every cell without records, so that the returned reference stays valid.
    // constFind() is used because operator[] would insert an empty list for each cell asked about.
    static const CellIntersectionList empty;
    const auto it = _cellIntersections.constFind(cell->id());
    return it == _cellIntersections.cend() ? empty : it.value();
}

OvSegmentCell2DIntersectionCoordAccessor* OvDiscontinuitySet::cell2DPolylineCoordAccessor(
    const Unit& unit, const OvLogCategory& logger) const
{
    const OvValueInfo* info = _mesh->nodeCoordInfo();
    bool ok = false;
    UnitConverter* converter = Unit::converter(info->unit(), unit, &ok);
    // Failure is judged by ok and not by the pointer, so a null converter with ok set is passed on
    // to the accessor.
    if (!ok) {
        OV_LOG(logger, InfoLevel,
               tr("Could not create a segment-cell intersection coordinate accessor for mesh '%1' due to "
                  "incompatible units.\nData unit = '%2'.  Requested unit = '%3'.")
                   .arg(_mesh->id(), info->unit().name(), unit.name()));
        return nullptr;
    }
    return new OvSegmentCell2DIntersectionCoordAccessor(info->size(), converter, unit.name());
}

// ----------------------------------------------------- intersection maps

bool OvDiscontinuitySet::buildIntersectionMaps(const OvLogCategory& logger)
{
    // The map holds plain pointers to records of an earlier run, so it is emptied before
    // findIntersections() is called again.
    _cellIntersections.clear();
    if (_type == PolylineType || _type == TriSurfaceType) {
        for (OvDiscontinuity* d : _discontinuities) {
            if (!d->findIntersections(logger)) {
                OV_LOG(logger, ErrorLevel,
                       tr("Error finding discontinuity-cell intersections for discontinuity '%1' from set '%2'.")
                           .arg(d->id(), _id));
                return false;
            }
            // Lists fill in the order of the discontinuities and, within one, along its own record
            // list. Surfaces find their intersections too but don't enter this map.
            if (_type == PolylineType)
                for (OvCompact2DSegmentCellIntersection* r : static_cast<OvPolylineDiscontinuity*>(d)->intersections())
                    _cellIntersections[r->cellId()].append(r);
        }
    }
    // Breaking comes before adding elements, because each record becomes exactly one bar: two
    // crossing pieces have to be four records by then, so that the bars can meet in a common node.
    if (_type == PolylineType && _internalIntersections && !break2DPolylinesAtIntersections(logger))
        return false;
    if (_type == PolylineType && _addElements && !add2DSegmentCellIntersectionsToMesh(logger))
        return false;
    // Comes last, so that the steps above still have the original geometry; after a failure it is
    // not reached and the geometry stays.
    if (_discardOriginalGeometry)
        for (OvDiscontinuity* d : _discontinuities)
            d->clearGeometry();
    return true;
}

bool OvDiscontinuitySet::break2DPolylinesAtIntersections(const OvLogCategory& logger)
{
    using OvSegmentGeometry::Point;
    // One cut of one record: its position in the cell's list before any split, the parameter along
    // the record, and the cut point.
    struct BreakPoint {
        int position;
        double t;
        arma::Col<double> x;
    };
    std::unique_ptr<OvValueAccessor> coordAcc(_mesh->nodeCoordAccessor(Unit(), logger));
    QVector<BreakPoint> breaks;
    for (int c = 0; c < _mesh->numCells(); ++c) {
        const auto it = _cellIntersections.find(_mesh->cell(c)->id());
        // A crossing needs two records in the same cell, so cells with fewer are skipped.
        if (it == _cellIntersections.end() || it.value().size() < 2)
            continue;
        CellIntersectionList& list = it.value();
        breaks.clear();
        for (int i = 0; i < list.size(); ++i) {
            for (int j = i + 1; j < list.size(); ++j) {
                const OvCompact2DSegmentCellIntersection* ri = list[i];
                const OvCompact2DSegmentCellIntersection* rj = list[j];
                // Pieces of the same discontinuity are not compared. Neighbours along a polyline
                // meet at a common end, which is no crossing; a polyline that crosses itself isn't
                // broken either.
                if (ri->segmentId().first == rj->segmentId().first)
                    continue;
                const double* a0 = ri->rawCartCoord(0);
                const double* a1 = ri->rawCartCoord(1);
                const double* b0 = rj->rawCartCoord(0);
                const double* b1 = rj->rawCartCoord(1);
                const OvSegmentGeometry::SegmentIntersection x = OvSegmentGeometry::intersectSegments(
                    Point{a0[0], a0[1]}, Point{a1[0], a1[1]}, Point{b0[0], b0[1]}, Point{b1[0], b1[1]});
                if (x.kind == OvSegmentGeometry::SingleIntersection) {
                    const arma::Col<double> p{x.point[0].x, x.point[0].y};
                    // Both records get the same point p, with their own parameter. The equal
                    // coordinates matter later, when nodes are shared by comparing points exactly.
                    breaks.append({i, x.t[0], p});
                    breaks.append({j, x.s[0], p});
                } else if (x.kind == OvSegmentGeometry::OverlapIntersection) {
                    OV_LOG(logger, WarningLevel,
                           tr("Two intersecting collinear segments from distinct discontinuities where found on\nmesh "
                              "'%1', element '%2', segments [%3, %4] and [%5, %6]. That intersection will be ignored.")
                               .arg(_mesh->id())
                               .arg(c + 1)
                               .arg(ri->segmentId().first + 1)
                               .arg(ri->segmentId().second + 1)
                               .arg(rj->segmentId().first + 1)
                               .arg(rj->segmentId().second + 1));
                }
            }
        }
        // Orders the cuts by record and then along it, which the shifting by k below depends on.
        // All pairs have been compared by now, so the list may change from here on.
        std::stable_sort(breaks.begin(), breaks.end(), [](const BreakPoint& a, const BreakPoint& b) {
            return a.position < b.position || (a.position == b.position && a.t < b.t);
        });
        // Counts the records inserted so far, which is how far the old positions have moved. For
        // list A, B, C with two cuts in A and one in C, the first cut adds A2 at 1, the second
        // cuts list[0 + 1] = A2 and adds A3 at 2, and the third finds C at list[2 + 2].
        int k = 0;
        for (const BreakPoint& bp : breaks) {
            OvCompact2DSegmentCellIntersection* r = list[bp.position + k];
            auto* polyline = static_cast<OvPolylineDiscontinuity*>(_discontinuities[r->segmentId().first]);
            OvCompact2DSegmentCellIntersection* created = nullptr;
            if (!polyline->splitIntersection(r, bp.t, bp.x, _mesh, coordAcc.get(), _addElements, logger, &created))
                return false;
            // A cut that creates no record leaves k as it is, so the next cut of that record still
            // finds it.
            if (created) {
                list.insert(bp.position + k + 1, created);
                ++k;
            }
        }
    }
    // Runs only after every cell has been handled. The next step reads the polylines' own record
    // lists and not the map, so these have to be complete before it starts.
    for (OvDiscontinuity* d : _discontinuities)
        static_cast<OvPolylineDiscontinuity*>(d)->mergePendingInsertions();
    return true;
}

bool OvDiscontinuitySet::add2DSegmentCellIntersectionsToMesh(const OvLogCategory& logger)
{
    using PointKey = QPair<double, double>;
    // The discontinuities that have a flagged record ending at a point, and the one node they
    // share there; -1 until the first of them is numbered.
    struct Crossing {
        QSet<int> discontinuities;
        int node = -1;
    };
    // Points are matched by exact coordinates, without a tolerance. That works at crossings
    // because both polylines were cut with the same computed point.
    const auto keyOf = [](const OvCompact2DSegmentCellIntersection* r, int i) {
        const double* x = r->rawCartCoord(i);
        return PointKey(x[0], x[1]);
    };

    int numRecords = 0;
    QMap<PointKey, Crossing> crossings;
    for (const OvDiscontinuity* d : _discontinuities) {
        for (const OvCompact2DSegmentCellIntersection* r : static_cast<const OvPolylineDiscontinuity*>(d)->intersections()) {
            ++numRecords;
            // A flagged record registers both its ends, although perhaps only one is a crossing.
            // The other end then lists just its own discontinuity, which does no harm: pieces of
            // that polyline meeting there share the node.
            if (r->segmentIntersection())
                for (int i = 0; i < 2; ++i)
                    crossings[keyOf(r, i)].discontinuities.insert(r->segmentId().first);
        }
    }
    // Nothing to add, so the mesh is left as it is and no change is announced.
    if (numRecords == 0)
        return true;

    // First pass: the node of every record point, relative to the first new
    // node. A point on a crossing of its own discontinuity takes the
    // crossing's node whatever its record's flags, so that the polylines
    // meeting there share it and the count is exact.
    QVector<int> recordNodes;
    recordNodes.reserve(2 * numRecords);
    QVector<const OvCompact2DSegmentCellIntersection*> nodePoints;  // (record, point) that defines each new node
    QVector<int> nodePointIndex;
    // Numbers a new node and remembers which record point gives its coordinates, since the mesh
    // has no room for it until addNodes() is called.
    const auto newNode = [&](const OvCompact2DSegmentCellIntersection* r, int i) {
        nodePoints.append(r);
        nodePointIndex.append(i);
        return nodePoints.size() - 1;
    };
    for (const OvDiscontinuity* d : _discontinuities) {
        // Starts anew for each discontinuity, so that the first piece never joins the end of the
        // previous polyline.
        int previousNode1 = -1;
        for (const OvCompact2DSegmentCellIntersection* r : static_cast<const OvPolylineDiscontinuity*>(d)->intersections()) {
            int nodes[2];
            for (int i = 0; i < 2; ++i) {
                const auto it = crossings.find(keyOf(r, i));
                // The test on the discontinuity keeps a polyline that merely passes through the
                // point, without a flagged record there, on a node of its own.
                if (it != crossings.end() && it.value().discontinuities.contains(r->segmentId().first)) {
                    if (it.value().node < 0)
                        it.value().node = newNode(r, i);
                    nodes[i] = it.value().node;
                } else if (i == 0 && r->continuous() && previousNode1 >= 0) {
                    nodes[i] = previousNode1;
                } else {
                    nodes[i] = newNode(r, i);
                }
            }
            recordNodes << nodes[0] << nodes[1];
            previousNode1 = nodes[1];
        }
    }
    const int numNewNodes = nodePoints.size();

    // Nodes and cells are added in one call each, and the code below counts on them being numbered
    // consecutively from the returned index.
    const int firstNode = _mesh->addNodes(numNewNodes);
    if (firstNode == -1) {
        OV_LOG(logger, ErrorLevel,
               tr("Error adding %1 nodes to mesh '%2 'for discontinuity set '%3'.").arg(numNewNodes).arg(_mesh->id(), _id));
        return false;
    }
    int counts[OV_NUM_CELL_TYPES] = {};
    // One two-node bar for each record and no cell of any other type.
    counts[OV_BAR2] = numRecords;
    const int firstCell = _mesh->addCells(counts);
    if (firstCell == -1) {
        OV_LOG(logger, ErrorLevel,
               tr("Error adding %1 cells to mesh '%2 'for discontinuity set '%3'.").arg(numRecords).arg(_mesh->id(), _id));
        return false;
    }

    // Fetched after addNodes(), because it writes to nodes that exist only from then on.
    std::unique_ptr<OvValueAccessor> coordAcc(_mesh->nodeCoordAccessor(Unit(), logger));
    for (int k = 0; k < numNewNodes; ++k)
        coordAcc->setValue(firstNode + k, nodePoints[k]->rawCartCoord(nodePointIndex[k]));

    const QList<OvPropertySet*>& meshPropertySets = _mesh->propertySets();
    QVector<int> propertyMap;
    // Gives, for each property set of the mesh, its position in the set's own list. With mesh sets
    // P, Q and own sets Q, R, P the map is 2, 0; R has no counterpart and is not used for cells.
    for (OvPropertySet* ps : meshPropertySets)
        propertyMap.append(_propertySets.indexOf(ps));

    // Attributes the mesh cells also have, paired once.
    struct AttributePair {
        std::unique_ptr<OvCellAccessor> cell;
        std::unique_ptr<OvDiscontinuityAccessor> disc;
    };
    std::vector<AttributePair> pairs;
    for (const OvValueSet* vs : _attributeSets) {
        const OvValueInfo* info = vs->info();
        const OvValueInfo* cellInfo = _mesh->cellAttributeInfo(info->id());
        // Only an attribute with the same id, type and size in both places can be copied; others
        // are left out without a message.
        if (!cellInfo || cellInfo->dimType() != info->dimType() || cellInfo->size() != info->size())
            continue;
        std::unique_ptr<OvCellAccessor> cellAcc(_mesh->cellAttributeAccessor(info->id(), Unit(), logger));
        if (!cellAcc)
            continue;
        // Reading in the unit of the cell accessor lets the values be written below without a
        // further conversion.
        std::unique_ptr<OvDiscontinuityAccessor> discAcc(attributeAccessor(info->id(), cellAcc->unit(), logger));
        if (!discAcc)
            continue;
        pairs.push_back({std::move(cellAcc), std::move(discAcc)});
    }

    // For each cell group, the inclusive ranges of new cells that go into it.
    QMap<int, QVector<QPair<int, int>>> groupRanges;
    QVector<int> properties(meshPropertySets.size());
    int cell = firstCell;
    int recordIndex = 0;
    for (const OvDiscontinuity* d : _discontinuities) {
        const auto& records = static_cast<const OvPolylineDiscontinuity*>(d)->intersections();
        // Property entries belong to the discontinuity, so they are gathered once and used for all
        // its cells, in the order of the mesh's property sets.
        for (int k = 0; k < propertyMap.size(); ++k)
            properties[k] = d->propertyIndex(propertyMap[k]);
        if (d->cellGroupIndex() != -1 && !records.isEmpty()) {
            QVector<QPair<int, int>>& ranges = groupRanges[d->cellGroupIndex()];
            const QPair<int, int> range(cell, cell + records.size() - 1);
            // Joins ranges that touch. With firstCell = 100, three records give 100 to 102 and two
            // more of the next discontinuity in the same group extend that to 100 to 104. Cells of
            // another group in between start a new range.
            if (!ranges.isEmpty() && ranges.last().second + 1 == range.first)
                ranges.last().second = range.second;
            else
                ranges.append(range);
        }
        for (OvCompact2DSegmentCellIntersection* r : records) {
            // Turns the relative numbers of the first pass into mesh nodes: with firstNode = 50,
            // the pair 1, 2 becomes 51, 52.
            const int nodes[2] = {firstNode + recordNodes[2 * recordIndex], firstNode + recordNodes[2 * recordIndex + 1]};
            ++recordIndex;
            Q_ASSERT(nodes[0] >= firstNode && nodes[0] < firstNode + numNewNodes);
            Q_ASSERT(nodes[1] >= firstNode && nodes[1] < firstNode + numNewNodes);
            OvCell* newCell = _mesh->cell(cell);
            newCell->setNodes(nodes);
            // Links the record back to its bar. It needs the id slot, so polylines have to create
            // their records with one when elements are added.
            r->setIntersectionElementId(cell);
            if (!meshPropertySets.isEmpty())
                newCell->setProperties(properties.constData(), properties.size());
            for (const AttributePair& p : pairs)
                p.cell->accessor()->setValue(cell, p.disc->value(d));
            ++cell;
        }
    }

    // The bars are already in the mesh at this point, so a failure here is only a warning and
    // leaves the cells ungrouped.
    for (auto it = groupRanges.cbegin(); it != groupRanges.cend(); ++it)
        if (!_mesh->addCellsToGroup(it.key(), it.value()))
            OV_LOG(logger, WarningLevel, tr("Error adding cells to cell group %1.").arg(it.key()));

    // Sent once and at the end, when the new cells have their nodes, properties, attributes and
    // groups, so that no one reacts to a half-filled mesh.
    _mesh->emitMeshChanged();
    return true;
}
