/*
 * Loads one monitor or save rule from a Lua table and later reads its values, as signals for the
 * monitor or as text for the log. The sources sit in one list ordered attributes, nodes, cells,
 * Gauss; _first[] holds where each kind starts, and the casts from the base type rely on it.
 * loadFromTable() runs attributes, accessor sources, evaluation sets and buffers in that order.
 * Afterwards dataSrcValue() picks the reader by kind, interpolates or converts into buffers shared
 * by the sources, and applies a Lua transformation, so the next call may overwrite its result.
 */
#include "results/OvResultsRule.h"

#include "geometry/OvIntegrationRule.h"
#include "interpolator/OvGaussToElementPointInterpolator.h"
#include "interpolator/OvInterpolatorObject.h"
#include "interpolator/OvNodeToCellPointInterpolator.h"
#include "interpolator/OvNodeToElementPointInterpolator.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvElementMesh.h"
#include "mesh/OvMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "results/OvAttributeResultDataSrc.h"
#include "results/OvResultCellDataSrc.h"
#include "results/OvResultGaussDataSrc.h"
#include "results/OvResultNodeDataSrc.h"
#include "results/OvResultTrackedData.h"
#include "results/OvResultTrackedIndexData.h"
#include "results/OvResultsData.h"
#include "results/OvResultsEvalSet.h"
#include "utils/OvParseUtils.h"

#include <luakit/LuaFunction.h>
#include <luakit/LuaTable.h>
#include <unit/UnitConverter.h>

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <new>

namespace {

// Never reset: ids stay unique for the whole process.
std::atomic<int> nextRuleId{0};
// One counter serves the attribute, node, cell and Gauss sources of all monitor rules, so a track
// id alone identifies the source in monitoredValueChanged(). Sources of save rules take no number
// and carry -1.
std::atomic<int> nextTrackId{0};

// Both arrays are indexed by OvResultDataSrcType and must keep its order. Slot 0 belongs to
// attributes, which loadAttributes() reads and which have no evaluation set.
const char* const kindTable[] = {"", "nodeData", "cellData", "gaussData"};
const char* const evalSetTable[] = {"", "nodeEvalSet", "cellEvalSet", "gaussEvalSet"};

// A missing field fails this test as well, which makes each data table of a rule optional.
bool isTable(const QVariant& v)
{
    return v.userType() == qMetaTypeId<LuaTable>();
}

// The common path of the three creators: parse the definition, make the accessor through the
// callback, fill in the source, check its fields. On failure it returns null, and accessorError,
// if given, tells a refused accessor from a bad definition. With interpolation off the parser gets
// null for the interpolator outputs, so type and param keep their defaults.
template <class Src, class MakeAccessor>
Src* createSource(int trackId, const QVariant& definition, bool interpolation,
                  const OvLogCategory& logger, bool* accessorError, QString& id, QString& error,
                  MakeAccessor makeAccessor)
{
    if (accessorError)
        *accessorError = false;
    QString unit, alias;
    int dim = -1, history = 0;
    OvInterpolatorType type = OV_INTERP_DEFAULT;
    QVariant param;
    if (!OvParseUtils::parseDataSrc(definition, id, &unit, &dim, &alias, &history, false,
                                    interpolation ? &type : nullptr, interpolation ? &param : nullptr,
                                    error))
        return nullptr;
    // Log lines and messages name a source by its alias, so the id stands in when the definition
    // gives none.
    if (alias.isEmpty())
        alias = id;
    auto* accessor = makeAccessor(id, history, unit.isEmpty() ? Unit() : Unit(unit));
    if (!accessor) {
        if (accessorError)
            *accessorError = true;
        error = QString("Error creating accessor for '%1'. Check the data src id, the requested unit "
                        "and/or the requested history state.")
                    .arg(id);
        return nullptr;
    }
    // The unique_ptr deletes the source when the field check below fails; release() then hands a
    // good one to the caller, who owns it.
    std::unique_ptr<Src> source(new Src(trackId, accessor));
    source->setBasicData(dim, alias, history, type, param);
    if (!OvResultsRule::parseAndCheckDataSrcFields(source.get(), source->valueInfo(), definition,
                                                   logger, error))
        return nullptr;
    return source.release();
}

// The format of an attribute comes from its registration: printed only in
// the value-definition grammar, else as %g.
QString formatAttributeValue(double v, const QString& format)
{
    int width = 0, precision = 6;
    char letter = 'g';
    if (!format.isEmpty() && !OvParseUtils::parseFormat(format, &width, &letter, &precision)) {
        // parseFormat() may have written some of its outputs before it failed, so all three are
        // put back to the %g defaults.
        width = 0;
        letter = 'g';
        precision = 6;
    }
    return QString("%1").arg(v, width, letter, precision);
}

}  // namespace

OvResultsRule::OvResultsRule(int ruleId, const QString& id, const QString& description,
                             OvResultsData* resultsData)
    : _ruleId(ruleId), _id(id), _description(description), _resultsData(resultsData)
{
}

// Also runs for a rule that failed halfway through loadFromTable(), so attribute sources bound by
// then leave the registry before they are deleted.
OvResultsRule::~OvResultsRule()
{
    // Nothing in the registry may name a deleted rule or source.
    if (_resultsData)
        _resultsData->removeRuleDataSrcs(this);
    qDeleteAll(_sources);
}

// Monitor rules are numbered from 0 and save rules carry -1, so the sign of the id is enough to
// tell them apart.
QString OvResultsRule::ruleName() const
{
    return QString("%1 '%2'").arg(_ruleId >= 0 ? QStringLiteral("monitor rule") : QStringLiteral("save rule"), _id);
}

// ---- creating sources ----

OvResultNodeDataSrc* OvResultsRule::createNodeDataSrc(int trackId, OvMesh* mesh, const QVariant& definition,
                                                      bool interpolation, const OvLogCategory& logger,
                                                      bool* accessorError, QString& id, QString& error)
{
    return createSource<OvResultNodeDataSrc>(
        trackId, definition, interpolation, logger, accessorError, id, error,
        [&](const QString& value, int history, const Unit& unit) {
            return mesh->nodeValueAccessor(value, history, true, unit, logger);
        });
}

OvResultCellDataSrc* OvResultsRule::createCellDataSrc(int trackId, const OvCellMesh* mesh,
                                                      const QVariant& definition, bool interpolation,
                                                      const OvLogCategory& logger, bool* accessorError,
                                                      QString& id, QString& error)
{
    return createSource<OvResultCellDataSrc>(
        trackId, definition, interpolation, logger, accessorError, id, error,
        [&](const QString& value, int history, const Unit& unit) {
            // An attribute of that name wins; the property is tried only when no attribute
            // accessor comes back.
            OvCellAccessor* a = mesh->cellAttributeAccessor(value, history, true, unit, logger);
            return a ? a : mesh->cellPropertyAccessor(value, unit, logger);
        });
}

OvResultGaussDataSrc* OvResultsRule::createGaussDataSrc(int trackId, const OvElementMesh* mesh,
                                                        const QVariant& definition, bool interpolation,
                                                        const OvLogCategory& logger, bool* accessorError,
                                                        QString& id, QString& error)
{
    return createSource<OvResultGaussDataSrc>(
        trackId, definition, interpolation, logger, accessorError, id, error,
        [&](const QString& value, int history, const Unit& unit) {
            return mesh->gaussAttributeAccessor(value, history, true, unit, logger);
        });
}

// Needs a source whose basic data is already set, because it reads the component filter and the
// alias. The component counts from 0, with -1 for all of them: a value of size 3 accepts 0 to 2.
// The value's own format applies first and gives way to one from the table; a definition that is
// no table ends there.
bool OvResultsRule::parseAndCheckDataSrcFields(OvResultAcDataSrcBase* source, const OvValueInfo* info,
                                               const QVariant& definition, const OvLogCategory& logger,
                                               QString& error)
{
    const int component = source->dimFilter();
    if (component != -1 && (component < 0 || component >= info->size())) {
        error = QString("Invalid bound dimension for data src '%1'.").arg(info->id());
        return false;
    }
    source->setFormatStr(info->formatStr());
    if (!isTable(definition))
        return true;
    LuaTable table = definition.value<LuaTable>();
    const QString format = table.getField("format").toString();
    // A bad format is a warning, never a failed rule: the whole model load
    // would end with it.
    if (!format.isEmpty() && !source->setFormatStr(format)) {
        OV_LOG(logger, WarningLevel,
               QString("Invalid format '%1' for data src '%2'. The default format will be used.")
                   .arg(format, source->alias()));
        source->setFormatStr(QString());
    }
    const QVariant transform = table.getField("transform");
    if (transform.userType() == qMetaTypeId<LuaFunction>()) {
        int rows = 0, columns = 1;
        // The shape of the function's result. A single number n means n x 1. When no usable shape
        // is given, the result is taken to have the shape of the input: 1 x 1 with a bound
        // component, else that of the value, for example 3 x 1 for a vector of three.
        const int read = OvParseUtils::parseDimension(table.getField("resultDim"), &rows, &columns, nullptr);
        if (read == 1)
            columns = 1;
        if (read == 0 || rows <= 0 || columns <= 0) {
            rows = component >= 0 ? 1 : info->nlin();
            columns = component >= 0 ? 1 : info->ncol();
        }
        source->setTransformationFunction(transform.value<LuaFunction>(), rows, columns);
    }
    return true;
}

// ---- loading ----

OvResultsRule* OvResultsRule::loadFromTable(LuaTable& table, bool monitorRule, OvSimulationData* simulation,
                                            const OvLogCategory& logger, const OvLogCategory& accessorLogger)
{
    const QString id = table.getField("id").toString();
    const QString description = table.getField("description").toString();
    // The unique_ptr owns the rule until the end, so a failing step also unbinds and deletes the
    // sources created before it. A monitor rule that fails still uses up its id, which leaves a
    // gap in the numbers but no duplicate.
    std::unique_ptr<OvResultsRule> rule(
        new OvResultsRule(monitorRule ? nextRuleId++ : -1, id, description, simulation->resultsData()));
    if (!rule->loadAttributes(table, monitorRule, logger))
        return nullptr;

    // A name that matches no mesh leaves _mesh null. That is enough for a rule with attributes
    // alone; the tables of the other kinds are refused further on.
    const QString meshName = table.getField("mesh").toString();
    if (simulation->modelData())
        rule->_mesh = simulation->modelData()->meshes().value(meshName);
    // The interpolators made in loadEvalSets() receive this accessor, so it has to exist before
    // them and live as long as they are used. Its size also gives the coordinate dimension of the
    // monitored index.
    if (rule->_mesh)
        rule->_coordAccessor.reset(rule->_mesh->nodeCoordAccessor(Unit(), accessorLogger));
    // A name that matches no index is not an error at this point: the index serves only to locate
    // user points, and buildPointIndex() fails if it is null when there are some.
    OvSpatialIndex* spatialIndex = simulation->modelData()
                                       ? simulation->modelData()->spatialIndices().value(table.getField("spatialIndex").toString())
                                       : nullptr;
    // Cells found through the index are kept as ids and looked up again in the rule's mesh, so
    // both must refer to the same mesh.
    if (spatialIndex && spatialIndex->mesh() != rule->_mesh) {
        OV_LOG(logger, ErrorLevel,
               QString("Unable to retrieve spatial index for %1: incompatible meshes.").arg(rule->ruleName()));
        return nullptr;
    }

    const bool cellMesh = dynamic_cast<OvCellMesh*>(rule->_mesh) != nullptr;
    const bool elementMesh = dynamic_cast<OvElementMesh*>(rule->_mesh) != nullptr;
    // A rule without a mesh is refused here too, because a dynamic_cast of null gives null. The
    // later static_casts of _mesh to OvCellMesh and OvElementMesh rest on this test and the next
    // one.
    if (isTable(table.getField("cellData")) && !cellMesh) {
        OV_LOG(logger, ErrorLevel,
               QString("Unable to parse cellData/cellEvalSet tables for %1: invalid mesh type.").arg(rule->ruleName()));
        return nullptr;
    }
    if (isTable(table.getField("gaussData")) && !elementMesh) {
        OV_LOG(logger, ErrorLevel,
               QString("Unable to parse gaussData/gaussEvalSet tables for %1: invalid mesh type.")
                   .arg(rule->ruleName()));
        return nullptr;
    }
    // Ascending order is required: each call appends its sources at the end of the list and moves
    // the starts of the kinds after it.
    for (int type = OvNodeDataSrc; type <= OvGaussDataSrc; ++type)
        if (!rule->loadAccessorSources(table, OvResultDataSrcType(type), monitorRule, logger, accessorLogger))
            return nullptr;
    // The evaluation sets need the sources for their affected nodes, rule sets and interpolators,
    // and the buffers need the final list of sources.
    if (!rule->loadEvalSets(table, spatialIndex, logger) || !rule->allocResultBuffers(logger))
        return nullptr;
    return rule.release();
}

// Creates and binds the attribute sources in the order of the list. The attribute need not exist
// yet: the registry keeps the source waiting, and until it is bound its resultId() is negative,
// which the readers take as no value.
bool OvResultsRule::loadAttributes(LuaTable& table, bool monitorRule, const OvLogCategory& logger)
{
    const QVariant attributes = table.getField("attributes");
    if (isTable(attributes)) {
        LuaTable list = attributes.value<LuaTable>();
        for (int i = 1, n = list.size(); i <= n; ++i) {
            const QVariant entry = list.getIndex(i);
            QString name, unit;
            if (entry.type() != QVariant::String ||
                !OvParseUtils::parseDataSrcString(entry.toString(), name, &unit, nullptr, nullptr)) {
                OV_LOG(logger, ErrorLevel, QString("Invalid result attribute %1 syntax.").arg(entry.toString()));
                return false;
            }
            auto* source = new OvAttributeResultDataSrc(monitorRule ? nextTrackId++ : -1, OvAttributeDataSrc, name,
                                                        unit.isEmpty() ? Unit() : Unit(unit));
            // Appended before the registration, so that when this fails the rule already owns the
            // source and its destructor deletes it.
            _sources.append(source);
            if (!_resultsData || !_resultsData->registerAttributeRuleDataSrc(this, source))
                return false;
        }
    }
    // The later kinds start out empty, with equal bounds; loadAccessorSources() moves the bounds
    // as it adds sources.
    _first[1] = _first[2] = _first[3] = _first[4] = _sources.size();
    return true;
}

bool OvResultsRule::loadAccessorSources(LuaTable& table, OvResultDataSrcType type, bool monitorRule,
                                        const OvLogCategory& logger, const OvLogCategory& accessorLogger)
{
    // A missing table is no error and leaves the bounds as they are. The first bad definition
    // fails the whole rule, and the sources added so far are deleted with it.
    const QVariant data = table.getField(kindTable[type]);
    if (!isTable(data))
        return true;
    if (!_mesh) {
        OV_LOG(logger, ErrorLevel,
               QString("Unable to parse %1 table for %2: no mesh.").arg(QLatin1String(kindTable[type]), ruleName()));
        return false;
    }
    LuaTable list = data.value<LuaTable>();
    for (int i = 1, n = list.size(); i <= n; ++i) {
        const QVariant definition = list.getIndex(i);
        const int trackId = monitorRule ? nextTrackId++ : -1;
        QString id, error;
        OvResultDataSrcInfo* source = nullptr;
        if (type == OvNodeDataSrc)
            source = createNodeDataSrc(trackId, _mesh, definition, true, accessorLogger, nullptr, id, error);
        else if (type == OvCellDataSrc)
            source = createCellDataSrc(trackId, static_cast<OvCellMesh*>(_mesh), definition, true,
                                       accessorLogger, nullptr, id, error);
        else
            source = createGaussDataSrc(trackId, static_cast<OvElementMesh*>(_mesh), definition, true,
                                        accessorLogger, nullptr, id, error);
        if (!source) {
            OV_LOG(logger, ErrorLevel,
                   QString("Error while parsing %1 table for %2: %3").arg(QLatin1String(kindTable[type]), ruleName(), error));
            return false;
        }
        _sources.append(source);
    }
    // With 2 attributes, 3 node sources, no cell data and 1 Gauss source, _first[1] to _first[4]
    // go from 2 2 2 2 to 2 5 5 5 and end as 2 5 5 6. The cell range is then 5 to 5, so it is empty
    // although its table was skipped.
    for (int t = type + 1; t <= 4; ++t)
        _first[t] = _sources.size();
    return true;
}

// Works in three stages: gather what the sources demand, parse the set of each kind that has a
// data table, then create the interpolators and prepare the sets. Interpolators come before
// prepare() because they decide whether natural coordinates of the user points have to be stored.
bool OvResultsRule::loadEvalSets(LuaTable& table, OvSpatialIndex* spatialIndex, const OvLogCategory& logger)
{
    // The node sources' kinds of affected nodes decide which nodes a
    // whole-mesh node set covers.
    OvAffectedNodes affected = OV_AFFECTED_GEOMETRY;
    bool geometry = false, ghost = false, mixed = false;
    for (int i = _first[1]; i < _first[2]; ++i) {
        const OvAffectedNodes a = static_cast<OvResultAcDataSrcBase*>(_sources[i])->valueInfo()->affectedNodes();
        geometry |= a == OV_AFFECTED_GEOMETRY;
        ghost |= a == OV_AFFECTED_GHOST;
        mixed |= a != static_cast<OvResultAcDataSrcBase*>(_sources[_first[1]])->valueInfo()->affectedNodes();
        if (a == OV_AFFECTED_BOTH)
            geometry = ghost = true;
    }
    if (mixed)
        OV_LOG(logger, WarningLevel,
               QString("The configured node data sources for %1 have different types of affected nodes.").arg(ruleName()));
    // A geometry source next to a ghost source has the same effect as one source for both: a
    // whole-mesh set covers all nodes, and nodeDataSrcValue() returns no value on the lines a
    // source does not serve.
    affected = geometry && ghost ? OV_AFFECTED_BOTH : ghost ? OV_AFFECTED_GHOST : OV_AFFECTED_GEOMETRY;

    int gaussRuleSet = 0;
    for (int i = _first[3]; i < _first[4]; ++i) {
        const int rs = static_cast<OvResultAcDataSrcBase*>(_sources[i])->valueInfo()->ruleSet();
        // All Gauss sources share the lines of one set, and a line names a point of one rule set,
        // so the sources must agree. The first source only supplies the number the others are
        // compared with.
        if (i > _first[3] && rs != gaussRuleSet) {
            OV_LOG(logger, ErrorLevel,
                   QString("Error while parsing gaussData table for %1: The configured data sources have different "
                           "rule sets.")
                       .arg(ruleName()));
            return false;
        }
        gaussRuleSet = rs;
    }

    const QString name = ruleName();
    // An evaluation table without its data table is ignored, and a data table without an
    // evaluation table gets the default set. Gauss data starts from all integration points (-2)
    // with the rule set of its sources; node and cell data start from the centroid (-1) and let
    // the cells table choose the rule set.
    for (int type = 1; type <= 3; ++type) {
        if (!isTable(table.getField(kindTable[type])))
            continue;
        _evalSets[type - 1].reset(OvResultsEvalSet::loadFromTable(
            table.getField(evalSetTable[type]), _mesh, QLatin1String(evalSetTable[type]), name, type == 1,
            type == 3 ? -2 : -1, type == 3 ? gaussRuleSet : -1, logger));
        if (!_evalSets[type - 1])
            return false;
    }

    auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh);
    auto* elementMesh = dynamic_cast<OvElementMesh*>(_mesh);
    if (OvResultsEvalSet* set = _evalSets[0].get()) {
        bool natural = false;
        // Node lines read the accessor directly, so interpolators are made only when the set also
        // has cells or user points. Both questions can be answered before prepare(), which is
        // called further down.
        if (set->hasIpBasedLines() || set->hasPosBasedLines()) {
            QString error;
            for (int i = _first[1]; i < _first[2] && error.isEmpty(); ++i) {
                auto* source = static_cast<OvResultNodeDataSrc*>(_sources[i]);
                if (!cellMesh) {
                    error = QStringLiteral("Node data interpolation for node meshes is not yet implemented.");
                    break;
                }
                if (source->valueInfo()->affectedNodes() == OV_AFFECTED_GHOST) {
                    error = QString("Node data interpolation is not available for ghost only data source '%1'.")
                                .arg(source->alias());
                    break;
                }
                // On an element mesh it must be the element kind: nodeDataSrcValue() finds out by
                // a cast which of the two it has, and on integration-point lines calls the element
                // version without testing the cast.
                OvInterpolator* interpolator =
                    elementMesh ? static_cast<OvInterpolator*>(new OvNodeToElementPointInterpolator(
                                      source->interpolatorType(), source->interpolatorParameter(), source->ac(),
                                      _coordAccessor.get(), elementMesh, nullptr))
                                : new OvNodeToCellPointInterpolator(source->interpolatorType(),
                                                                    source->interpolatorParameter(), source->ac(),
                                                                    _coordAccessor.get(), cellMesh);
                // The source has not received it yet, so nothing else would delete it.
                if (!interpolator->isValid()) {
                    delete interpolator;
                    error = QString("Invalid interpolator parameters for node data source '%1'.").arg(source->alias());
                    break;
                }
                // One interpolator that wants natural coordinates is enough to have them stored
                // for the whole set. When reading, each source asks its own interpolator again and
                // gets the matching form from cellPos().
                natural |= interpolator->interpolatorObject()->requiresNaturalCoordinates();
                source->setInterpolator(interpolator);
            }
            if (!error.isEmpty()) {
                OV_LOG(logger, ErrorLevel, QString("Error creating node interpolators for %1: %2").arg(name, error));
                return false;
            }
        }
        if (!set->prepare(spatialIndex, natural, affected, name, logger))
            return false;
    }
    // No interpolator is involved here: the mesh type alone decides about natural coordinates.
    // cellDataSrcValue() passes the same condition to cellPos(), and the two must stay alike,
    // since otherwise it would index natural points that were not stored.
    if (OvResultsEvalSet* set = _evalSets[1].get())
        if (!set->prepare(spatialIndex, elementMesh != nullptr, affected, name, logger))
            return false;
    // Integration-point lines read the Gauss values directly, so interpolators are made just for
    // centroids and user points. The affected nodes passed to prepare() have no influence, because
    // this set has no node lines.
    if (OvResultsEvalSet* set = _evalSets[2].get()) {
        bool natural = false;
        if (set->hasPosBasedLines()) {
            for (int i = _first[3]; i < _first[4]; ++i) {
                auto* source = static_cast<OvResultGaussDataSrc*>(_sources[i]);
                auto* interpolator = new OvGaussToElementPointInterpolator(
                    source->interpolatorType(), source->interpolatorParameter(), source->ac(), _coordAccessor.get(),
                    elementMesh);
                if (!interpolator->isValid()) {
                    delete interpolator;
                    OV_LOG(logger, ErrorLevel,
                           QString("Error creating Gauss interpolators for %1: %2")
                               .arg(name, QString("Invalid interpolator parameters for Gauss data source '%1'.")
                                              .arg(source->alias())));
                    return false;
                }
                natural |= interpolator->interpolatorObject()->requiresNaturalCoordinates();
                source->setInterpolator(interpolator);
            }
        }
        if (!set->prepare(spatialIndex, natural, affected, name, logger))
            return false;
    }
    return true;
}

// Both buffers are sized for the largest source, as they serve one source at a time. An attribute
// that is not registered yet has size -1; starting from 0 keeps the maximum valid, and
// dataSrcInfoChanged() enlarges the buffer later. Interpolation writes dimSize() values and a
// transformation size() values, hence the two different maxima.
bool OvResultsRule::allocResultBuffers(const OvLogCategory& logger)
{
    int result = 0, interp = 0;
    for (int i = 0; i < _sources.size(); ++i) {
        result = std::max(result, _sources[i]->size());
        if (i >= _first[1])
            interp = std::max(interp, static_cast<OvResultAcDataSrcBase*>(_sources[i])->dimSize());
    }
    try {
        _resultBuffer.assign(size_t(result), 0.0);
        _interpBuffer.assign(size_t(interp), 0.0);
    } catch (const std::bad_alloc&) {
        OV_LOG(logger, ErrorLevel, QString("Error creating result buffers for %1.").arg(ruleName()));
        return false;
    }
    return true;
}

// ---- queries ----

int OvResultsRule::numDataSrcs(int type) const
{
    // A negative type asks for the total. For a kind it is the distance between two neighbouring
    // starts, which is 0 when the kind has no sources.
    return type < 0 ? _first[4] : _first[type + 1] - _first[type];
}

OvResultsEvalSet* OvResultsRule::evalSet(int type) const
{
    // Null for attributes and for a kind whose data table was not given, so callers either test it
    // or know that the kind has sources.
    return type >= OvNodeDataSrc && type <= OvGaussDataSrc ? _evalSets[type - 1].get() : nullptr;
}

int OvResultsRule::dataSrcSize(int i) const
{
    const OvResultsEvalSet* set = evalSet(_sources[i]->type());
    // An attribute takes one line however many values it has; the other kinds have the lines of
    // their evaluation set.
    return i < _first[1] || !set ? 1 : set->numLines();
}

QString OvResultsRule::explain(int i, int line) const
{
    if (i < _first[1])
        return _sources[i]->alias();
    return evalSet(_sources[i]->type())->explain(line);
}

// The buffer only grows, since another source may still need the present length. Its contents need
// not survive because each read fills it again, but growing can move it, so a pointer from an
// earlier dataSrcValue() must not be used afterwards.
void OvResultsRule::dataSrcInfoChanged(const OvAttributeResultDataSrc* source)
{
    if (source->size() > int(_resultBuffer.size()))
        _resultBuffer.assign(size_t(source->size()), 0.0);
}

// Serves text attributes. A null string means that there is no text: another kind of source, no
// registry, or a source still waiting for its attribute. Callers test isNull() and not isEmpty(),
// so an empty text still counts as a value.
QString OvResultsRule::strDataSrcValue(int i, int, QString& error) const
{
    error.clear();
    if (i >= _first[1] || !_resultsData)
        return QString();
    const auto* source = static_cast<const OvAttributeResultDataSrc*>(_sources[i]);
    return source->resultId() < 0 ? QString() : _resultsData->resultAttributeString(source->resultId());
}

// Returns the size() values of one line, or null. Null with an empty error means the source has no
// value there; null with a text means the evaluation failed. The pointer may lead into
// _resultBuffer, into _interpBuffer or to memory of the accessor, so it must be read or copied
// before the next call.
const double* OvResultsRule::dataSrcValue(int i, int line, QString& error) const
{
    error.clear();
    if (i < _first[1]) {
        const auto* source = static_cast<const OvAttributeResultDataSrc*>(_sources[i]);
        const double* values =
            source->resultId() < 0 || !_resultsData ? nullptr : _resultsData->resultAttributeBuffer(source->resultId());
        const int n = source->size();
        // A text attribute has size 0 and an unregistered one -1, and neither gives numbers. The
        // comparison with the buffer keeps the copy below within its length.
        if (!values || n <= 0 || n > int(_resultBuffer.size()))
            return nullptr;
        // Converts into the buffer, so the registry's own values stay in the unit they were
        // registered with.
        if (UnitConverter* converter = source->unitConverter())
            converter->convertArray(values, n, _resultBuffer.data());
        else
            std::copy(values, values + n, _resultBuffer.begin());
        return _resultBuffer.data();
    }
    const double* v;
    if (i < _first[2])
        v = nodeDataSrcValue(static_cast<const OvResultNodeDataSrc*>(_sources[i]), line, error);
    else if (i < _first[3])
        v = cellDataSrcValue(static_cast<const OvResultCellDataSrc*>(_sources[i]), line, error);
    else
        v = gaussDataSrcValue(static_cast<const OvResultGaussDataSrc*>(_sources[i]), line, error);
    const auto* source = static_cast<const OvResultAcDataSrcBase*>(_sources[i]);
    // Without a transformation the reader's pointer is passed on as it is. Otherwise the function
    // reads from the accessor or _interpBuffer and its result goes to _resultBuffer, so
    // interpolated input and output never share memory.
    if (!v || !source->hasTransformation())
        return v;
    return source->transform(v, _resultBuffer.data(), error) ? _resultBuffer.data() : nullptr;
}

const double* OvResultsRule::nodeDataSrcValue(const OvResultNodeDataSrc* source, int line, QString& error) const
{
    const OvResultsEvalSet* set = _evalSets[0].get();
    // On node lines the accessor is read without a filter, so a bound component is reached by an
    // offset: component 2 gives v + 2. Interpolators receive the filter themselves and write from
    // the start of the buffer, so no offset is added there.
    const int component = std::max(source->dimFilter(), 0);
    if (set->isNodeBased(line)) {
        const int node = set->nodeIndex(line);
        const OvAffectedNodes affected = source->valueInfo()->affectedNodes();
        // Occurs when a ghost node is listed for a geometry source, or when sources with different
        // affected nodes share the set. The line then has no value, and error stays empty.
        if ((affected == OV_AFFECTED_GEOMETRY && OvMesh::isGhostNode(node)) ||
            (affected == OV_AFFECTED_GHOST && !OvMesh::isGhostNode(node)))
            return nullptr;
        const double* v = source->ac()->value(node);
        return v ? v + component : nullptr;
    }
    const OvInterpolator* interpolator = source->interpolator();
    auto* cellMesh = dynamic_cast<const OvCellMesh*>(_mesh);
    if (!interpolator || !cellMesh) {
        error = QStringLiteral("Node data interpolation error.");
        return nullptr;
    }
    // Wraps _interpBuffer without copying it. The last argument binds the vector to this memory
    // and its size, so the interpolated values are sure to land in the buffer returned below.
    arma::Col<double> out(_interpBuffer.data(), size_t(source->dimSize()), false, true);
    int used;
    const auto* elementInterpolator = dynamic_cast<const OvNodeToElementPointInterpolator*>(interpolator);
    if (set->isIpBased(line)) {
        int ip, ruleSet;
        const OvCell* cell = cellMesh->cell(set->cellIpIndex(line, &ip, &ruleSet));
        const OvIntegrationRule* rule =
            static_cast<const OvElementMesh*>(cellMesh)->elementIntegrationRule(cell->type(), ruleSet);
        // A point chosen for the whole set may be absent from this cell's rule: point index 8 does
        // not exist in a rule of four points. Such a line has no value, which is not reported as
        // an error.
        if (!rule || ip >= rule->numPoints())
            return nullptr;
        used = elementInterpolator->interpolate(static_cast<const OvElement*>(cell), rule, ip, out,
                                                source->dimFilter());
    } else {
        // The interpolator tells which coordinates it wants. The flag given to interpolate() below
        // is the opposite one: it is true when _position is Cartesian.
        const bool natural = interpolator->interpolatorObject()->requiresNaturalCoordinates();
        const int c = set->cellPos(line, natural, _position);
        if (c < 0) {
            error = QStringLiteral("Node data interpolation error.");
            return nullptr;
        }
        const OvCell* cell = cellMesh->cell(c);
        used = elementInterpolator
                   ? elementInterpolator->interpolate(static_cast<const OvElement*>(cell), _position, !natural, out,
                                                      source->dimFilter())
                   : static_cast<const OvNodeToCellPointInterpolator*>(interpolator)
                         ->interpolate(cell, _position, out, source->dimFilter());
    }
    if (used < 0) {
        error = QStringLiteral("Node data interpolation error.");
        return nullptr;
    }
    return _interpBuffer.data();
}

// Integration-point lines give the accessor the position and the number of the point; centroids
// and user points give the position and -1. Both ways overwrite _position, a member that the node
// and Gauss readers use as well.
const double* OvResultsRule::cellDataSrcValue(const OvResultCellDataSrc* source, int line, QString&) const
{
    const OvResultsEvalSet* set = _evalSets[1].get();
    const auto* cellMesh = static_cast<const OvCellMesh*>(_mesh);
    const OvCellAccessor* accessor = source->ac();
    const double* v;
    if (set->isIpBased(line)) {
        int ip, ruleSet;
        const OvCell* cell = cellMesh->cell(set->cellIpIndex(line, &ip, &ruleSet));
        const OvIntegrationRule* rule =
            static_cast<const OvElementMesh*>(cellMesh)->elementIntegrationRule(cell->type(), ruleSet);
        if (!rule || ip >= rule->numPoints())
            return nullptr;
        // Filled together with the position and not used further: the value is read at the point,
        // not integrated.
        double weight;
        rule->integrationPoint(ip, _position, &weight);
        v = accessor->valueAt(cell, &_position, ip);
    } else {
        const int c = set->cellPos(line, dynamic_cast<const OvElementMesh*>(_mesh) != nullptr, _position);
        if (c < 0)
            return nullptr;
        v = accessor->valueAt(cellMesh->cell(c), &_position, -1);
    }
    return v ? v + std::max(source->dimFilter(), 0) : nullptr;
}

// The mirror image of node data: integration-point lines are read directly, and centroids and user
// points go through the interpolator. loadEvalSets() gives the sources one whenever the set has
// such lines.
const double* OvResultsRule::gaussDataSrcValue(const OvResultGaussDataSrc* source, int line, QString& error) const
{
    const OvResultsEvalSet* set = _evalSets[2].get();
    const auto* mesh = static_cast<const OvElementMesh*>(_mesh);
    if (!set->isIpBased(line)) {
        const auto* interpolator = static_cast<const OvGaussToElementPointInterpolator*>(source->interpolator());
        const bool natural = interpolator && interpolator->interpolatorObject()->requiresNaturalCoordinates();
        const int c = interpolator ? set->cellPos(line, natural, _position) : -1;
        arma::Col<double> out(_interpBuffer.data(), size_t(source->dimSize()), false, true);
        // A missing interpolator leaves c at -1. The test of c comes first, so interpolate() is
        // not called through a null pointer.
        if (c < 0 || interpolator->interpolate(static_cast<const OvElement*>(mesh->cell(c)), _position, !natural, out,
                                               source->dimFilter()) < 0) {
            error = QStringLiteral("Gauss data interpolation error.");
            return nullptr;
        }
        return _interpBuffer.data();
    }
    int ip, ruleSet;
    const OvCell* cell = mesh->cell(set->cellIpIndex(line, &ip, &ruleSet));
    const OvIntegrationRule* rule = mesh->elementIntegrationRule(cell->type(), ruleSet);
    if (!rule || ip >= rule->numPoints())
        return nullptr;
    double weight;
    rule->integrationPoint(ip, _position, &weight);
    const double* v = source->ac()->valueAt(cell, ip, &_position);
    return v ? v + std::max(source->dimFilter(), 0) : nullptr;
}

// ---- monitoring ----

void OvResultsRule::evalMonitoredData(const OvLogCategory& logger) const
{
    // The values leave through the signals of the registry, so without one there is nothing to do.
    // Attributes go first, then nodes, cells and Gauss points, and a kind that has sources closes
    // its own batch with monitoredValueChangedDone().
    if (!_resultsData)
        return;
    evalMonitoredAttributeData(logger);
    for (int type = OvNodeDataSrc; type <= OvGaussDataSrc; ++type)
        evalMonitoredEvalSetData(type, logger);
}

void OvResultsRule::evalMonitoredAttributeData(const OvLogCategory& logger) const
{
    if (numDataSrcs(OvAttributeDataSrc) == 0)
        return;
    QString error;
    for (int i = 0; i < _first[1]; ++i) {
        const auto* source = static_cast<const OvAttributeResultDataSrc*>(_sources[i]);
        // The attribute has not been registered yet. It is passed over silently and will be sent
        // in a later evaluation once it is bound.
        if (source->resultId() < 0)
            continue;
        const int n = source->size();
        // Size 0 marks a text attribute, 1 a scalar and more an array, and each goes out as its
        // own form of OvResultTrackedData.
        if (n != 0) {
            const double* v = dataSrcValue(i, 0, error);
            if (!v) {
                if (!error.isEmpty())
                    OV_LOG(logger, ErrorLevel,
                           QString("Error evaluating monitored value '%1':%2").arg(source->alias(), error));
                continue;
            }
            // An array is copied into a QVector before it is sent, because the next source reuses
            // the buffer that v points into. The final true announces further signals; the batch
            // ends with the Done signal after the loop, which is sent even when no source had a
            // value.
            emit _resultsData->monitoredValueChanged(
                source->trackId(), n == 1 ? OvResultTrackedData(v[0]) : OvResultTrackedData(QVector<double>(v, v + n)),
                true);
        } else {
            const QString text = source->type() == OvAttributeDataSrc
                                     ? _resultsData->resultAttributeString(source->resultId())
                                     : QString();
            if (!text.isNull())
                emit _resultsData->monitoredValueChanged(source->trackId(), OvResultTrackedData(text), true);
        }
    }
    emit _resultsData->monitoredValueChangedDone();
}

void OvResultsRule::evalMonitoredEvalSetData(int type, const OvLogCategory& logger) const
{
    // Also covers the null case of evalSet(): sources of a kind come from its data table, and
    // loading fails when that table gets no evaluation set. The set can therefore be used below
    // without a test.
    if (numDataSrcs(type) == 0)
        return;
    OvResultsEvalSet* set = evalSet(type);
    // The index describes what each line stands for, and the values that follow carry no such
    // information. A new set reports a change, so its index goes out before its first values and
    // is not repeated until the set changes again.
    if (set->changed()) {
        set->resetChanges();
        OvResultTrackedIndexData index(OvResultTrackedIndexData::IndexType(type - 1),
                                       _coordAccessor ? _coordAccessor->info()->size() : 0);
        for (int line = 0; line < set->numLines(); ++line)
            set->explainToIndex(index, line);
        emit _resultsData->monitoredIndexChanged(_ruleId, index);
    }
    QString error;
    const int lines = set->numLines();
    for (int i = _first[type]; i < _first[type + 1]; ++i) {
        const int n = _sources[i]->size();
        QVector<double> values(n * lines, 0.0);
        bool failed = false;
        for (int line = 0; line < lines && !failed; ++line) {
            const double* v = dataSrcValue(i, line, error);
            if (v)
                std::copy(v, v + n, values.begin() + line * n);
            else if (!error.isEmpty()) {
                // The first error ends the loop over the lines, so it is logged once and not for
                // each line. Nothing is sent for this source in this step; the other sources go
                // on.
                OV_LOG(logger, ErrorLevel,
                       QString("Error evaluating monitored value '%1':%2").arg(_sources[i]->alias(), error));
                failed = true;
            }
        }
        if (!failed)
            emit _resultsData->monitoredValueChanged(_sources[i]->trackId(), OvResultTrackedData(values), true);
    }
    emit _resultsData->monitoredValueChangedDone();
}

// ---- logging ----

QString OvResultsRule::formatedNumericDataSrcValue(int i, const double* value, const QString& error) const
{
    // NA stands for a line where the source has no value, ERROR for a failed evaluation whose text
    // the caller logs separately.
    if (!value)
        return error.isEmpty() ? QStringLiteral("NA") : QStringLiteral("ERROR");
    const OvResultDataSrcInfo* info = _sources[i];
    // Accessor sources format their values themselves. Attributes are no OvResultAcDataSrcBase, so
    // the cast is limited to indices from _first[1] on, and their format string goes through
    // formatAttributeValue().
    const auto* acSource = i >= _first[1] ? static_cast<const OvResultAcDataSrcBase*>(info) : nullptr;
    auto format = [&](double v) {
        return acSource ? acSource->formatValue(v) : formatAttributeValue(v, info->formatStr());
    };
    const int n = info->size();
    if (n == 1)
        return format(value[0]);
    QStringList parts;
    for (int k = 0; k < n; ++k)
        parts << format(value[k]);
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

void OvResultsRule::printData(const OvLogCategory& logger, OvLogLevel level) const
{
    // No text is built while the level is off.
    if (!logger.isEnabled(level))
        return;
    logger.log(level, QString("Rule: %1").arg(_id));
    logger.log(level, QStringLiteral("Attribute data:"));
    printAttributeData(logger, level);
    const char* const headings[] = {"", "Node data:", "Cell data:", "Gauss data:"};
    for (int type = OvNodeDataSrc; type <= OvGaussDataSrc; ++type) {
        logger.log(level, QLatin1String(headings[type]));
        printEvalSetData(type, logger, level);
    }
}

void OvResultsRule::printAttributeData(const OvLogCategory& logger, OvLogLevel level) const
{
    QString error;
    for (int i = 0; i < _first[1]; ++i) {
        const auto* source = static_cast<const OvAttributeResultDataSrc*>(_sources[i]);
        const QString label = QString("%1(%2):").arg(source->alias(), source->unit().name());
        QString value;
        // Cleared here because the UNKNOWN branch calls nothing that would do it, and the message
        // of the attribute before would be logged a second time.
        error.clear();
        if (source->resultId() < 0) {
            value = QStringLiteral("UNKNOWN");
        } else if (source->size() != 0) {
            // error is passed by reference and read inside the formatter, after dataSrcValue() has
            // run, so the order in which the arguments are evaluated does not matter.
            value = formatedNumericDataSrcValue(i, dataSrcValue(i, 0, error), error);
        } else {
            value = strDataSrcValue(i, 0, error);
            if (value.isNull())
                value = error.isEmpty() ? QStringLiteral("NA") : QStringLiteral("ERROR");
        }
        // A negative width pads on the right: the label takes at least 25 characters, and a longer
        // one is not cut.
        logger.log(level, QString("%1 %2").arg(label, -25).arg(value));
        if (!error.isEmpty())
            logger.log(level, error);
    }
}

// Writes a table with one row per line of the set and one column per source. Each value becomes
// text before the next source is read, which is necessary because the sources share their buffers.
void OvResultsRule::printEvalSetData(int type, const OvLogCategory& logger, OvLogLevel level) const
{
    if (numDataSrcs(type) == 0)
        return;
    const OvResultsEvalSet* set = evalSet(type);
    QStringList columns;
    for (int i = _first[type]; i < _first[type + 1]; ++i)
        columns << QString("%1(%2)").arg(_sources[i]->alias(), _sources[i]->unit().name());
    // The 25 blanks match the width to which the line texts below are padded, so the column titles
    // begin where the values do.
    logger.log(level, QString(25, QLatin1Char(' ')) + columns.join(QStringLiteral("  ")));
    QString error;
    QStringList messages;
    for (int line = 0; line < set->numLines(); ++line) {
        QStringList values;
        // Errors are collected while a row is built and logged after it, so they do not split the
        // row.
        messages.clear();
        for (int i = _first[type]; i < _first[type + 1]; ++i) {
            values << formatedNumericDataSrcValue(i, dataSrcValue(i, line, error), error);
            if (!error.isEmpty())
                messages << error;
        }
        logger.log(level, QString("%1").arg(set->explain(line), -25) + values.join(QStringLiteral("  ")));
        for (const QString& m : qAsConst(messages))
            logger.log(level, m);
    }
}

void OvResultsRule::print(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!logger.isEnabled(level))
        return;
    logger.log(level, QString("Id          : %1").arg(_id));
    logger.log(level, QString("Description : %1").arg(_description));
    logger.log(level, QString("Mesh        : %1").arg(_mesh ? _mesh->id() : QString()));
    logger.log(level, QStringLiteral("Data sources:"));
    {
        OvLogIdenter indent(1);
        for (int i = 0; i < _sources.size(); ++i) {
            const OvResultDataSrcInfo* s = _sources[i];
            QString text;
            QStringList options;
            if (i < _first[1]) {
                text = QString("Attribute: %1(%2)").arg(s->alias(), s->unit().name());
            } else {
                const auto* a = static_cast<const OvResultAcDataSrcBase*>(s);
                // The component is shown counted from 1, so index 1 prints as [2], and the alias
                // appears only when it differs from the id. A source without a component filter,
                // where dimFilter() is -1, gets no brackets.
                text = QString("%1%2(%3)%4")
                           .arg(a->id(), a->dimFilter() >= 0 ? QString("[%1]").arg(a->dimFilter() + 1) : QString(),
                                a->unit().name(), a->alias() != a->id() ? QString(" as %1").arg(a->alias()) : QString());
                if (a->history() != 0)
                    options << QString("history=%1").arg(a->history());
                if (const OvInterpolator* interp = a->interpolator())
                    options << QString("interp=%1").arg(interp->interpolatorTypeToStr());
                if (a->hasTransformation())
                    options << QStringLiteral("transformation=true");
            }
            // Size -1 belongs to an attribute that is still waiting for its registration, so there
            // is no shape to print yet.
            if (s->size() == -1) {
                logger.log(level, text);
                continue;
            }
            // The size is tested before the columns: 1 x 1 is a scalar, 6 x 1 a vector, and 1 x 3
            // a matrix because it has more than one column.
            const int dimType = s->size() == 1 ? OV_DIM_SCALAR : s->ncol() == 1 ? OV_DIM_VECTOR : OV_DIM_MATRIX;
            logger.log(level, QString("%1 - %2%3")
                                  .arg(text, OvValueInfo::dimTypeToStr(dimType, s->nlin(), s->ncol()),
                                       options.isEmpty() ? QString() : QString(" [%1]").arg(options.join(", "))));
        }
    }
    const char* const titles[] = {"Node eval set: (%1 lines)", "Cell eval set: (%1 lines)", "Gauss eval set (%1 lines)"};
    for (int k = 0; k < 3; ++k) {
        // A kind without a data table has no set, and its heading is left out.
        if (!_evalSets[k])
            continue;
        logger.log(level, QString(QLatin1String(titles[k])).arg(_evalSets[k]->numLines()));
        OvLogIdenter indent(1);
        _evalSets[k]->print(logger, level);
    }
}
