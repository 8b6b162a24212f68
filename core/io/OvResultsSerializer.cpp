/*
 * Saves a mesh and chosen node, cell and Gauss values to a results file through a format-specific
 * writer. Preparing a file turns the requested ids into accessors, drops those the format can't
 * hold, and writes nodes and cells; each added result then writes the current accessor values as
 * one more numbered step. The accessor lists, the mesh pointer, the open flag and the step counter
 * are shared by these calls, so a file must be prepared before results are added and closed
 * afterwards. Failures during this work go through one cleanup routine that resets that state. For
 * state dumps, the step counter and file type travel in a control map to which the writer adds its
 * own entries.
 */
#include "io/OvResultsSerializer.h"

#include "dump/OvStateDump.h"
#include "geometry/OvIntegrationRule.h"
#include "io/OvFileFormat.h"
#include "io/OvMeditFileWriter.h"
#include "io/OvNfFileWriter.h"
#include "io/OvXdmfFileWriter.h"
#include "log/OvLogCategory.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "results/OvResultsData.h"

#include <functional>
#include <memory>

// Returns null for an unknown type, so the caller has to test the pointer; otherwise the caller
// receives a newly allocated serializer.
OvResultsSerializer* OvResultsData::newSerializer(const QString& type, const OvLogCategory& logger) const
{
    return OvResultsSerializer::createInstance(type, logger);
}

OvResultsSerializer* OvResultsSerializer::createInstance(const QString& type, const OvLogCategory& logger)
{
    // The type match is case-sensitive: "nf" gives a writer, "NF" gives null. The same string is
    // kept by the serializer for its messages and for the check in stateLoaded.
    OvFileWriter* writer = nullptr;
    if (type == "h5")
        writer = new OvXdmfFileWriter(logger);
    else if (type == "medit")
        writer = new OvMeditFileWriter(logger);
    else if (type == "nf")
        writer = new OvNfFileWriter(logger);
    else
        return nullptr;
    return new OvResultsSerializer(type, writer, logger);
}

OvResultsSerializer::OvResultsSerializer(const QString& type, OvFileWriter* writer, const OvLogCategory& logger)
    : _logger(logger), _writer(writer), _fileType(type)
{
}

// An open file is closed without asking for its removal, so steps already written are kept.
OvResultsSerializer::~OvResultsSerializer()
{
    cleanup(false);
}

QString OvResultsSerializer::tempFile() const
{
    return _writer->tempFile();
}

// Returns false on purpose, so that a failing caller can clean up and report the failure in one
// statement. The result of closing the file is not passed on; closeFile is the call that reports
// it.
bool OvResultsSerializer::cleanup(bool removeFiles)
{
    if (_fileOpen)
        _writer->closeFile(removeFiles);
    // The serializer owns the accessors in its three lists. The lists are cleared after the
    // deletion because a serializer can be prepared again, and stale pointers would then be
    // deleted twice.
    qDeleteAll(_nodeAccessors);
    qDeleteAll(_cellAccessors);
    qDeleteAll(_gaussAccessors);
    _nodeAccessors.clear();
    _cellAccessors.clear();
    _gaussAccessors.clear();
    _mesh = nullptr;
    _fileOpen = false;
    // Numbering restarts here, so the first result after a new preparation is step 1.
    _iteration = 0;
    return false;
}

// Opens a file for a series of results that the caller adds one at a time. The format is checked
// first, so a refusal leaves a file that is already open and its accessors untouched.
bool OvResultsSerializer::prepareFile(const OvSimulationData* simData, OvMesh* mesh, const QStringList& nodeIds,
                                      const QList<Unit>& nodeUnits, const Unit& coordUnit,
                                      const QStringList& cellIds, const QList<Unit>& cellUnits,
                                      const QString& fileName, const QMap<QString, QVariant>& options)
{
    if (!_writer->fileFormat()->supportsMultipleIterations()) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("File type '%1' does not support multiple result sets.").arg(_fileType));
        return false;
    }
    return doPrepareFile(simData, mesh, nodeIds, nodeUnits, coordUnit, cellIds, cellUnits, fileName, options, true);
}

// Needs _mesh to be set. Ids that are unknown or unsupported cost a warning, not the whole save,
// so the list can end up shorter than the id list and its positions need not match.
void OvResultsSerializer::fillNodeAccessorList(const QStringList& ids, const QList<Unit>& units, int state, int dim)
{
    for (int i = 0; i < ids.size(); ++i) {
        const QString& id = ids[i];
        // A state the value doesn't have falls back to 0, the current one: with 2 stored states, a
        // request for state 3 reads state 0.
        const int s = state < _mesh->numNodeValueStates(id) ? state : 0;
        // A unit list shorter than the id list is allowed; value(i) then yields a
        // default-constructed unit.
        OvValueAccessor* ac = _mesh->nodeValueAccessor(id, s, true, units.value(i), _logger);
        if (!ac) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Unknown node data id '%1' in call to save mesh data to a file. Requested data will "
                               "be ignored.")
                       .arg(id));
        } else if (!_writer->fileFormat()->supportsValue(ac->info(), dim, -1)) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Unsupported node data type for id '%1' in call to save mesh data to '%2' file. "
                               "Requested data will be ignored.")
                       .arg(id, _fileType));
            // A rejected accessor never enters the list that cleanup frees, so it has to be
            // deleted here.
            delete ac;
        } else {
            _nodeAccessors.append(ac);
        }
    }
}

// Sorts element ids into the cell and Gauss lists and returns the rule set of the first Gauss
// value, or -1 when no Gauss value remains. The writer receives that number when the file is
// prepared.
int OvResultsSerializer::fillElementAccessorList(OvCellMesh* mesh, const QStringList& ids, const QList<Unit>& units,
                                                 int state, int dim, bool activeOnly)
{
    OvFileFormat* format = _writer->fileFormat();
    // Null for a cell mesh that isn't an element mesh. The Gauss lookup is then skipped, the Gauss
    // list stays empty, and the early return below keeps the later code from using the null
    // pointer.
    auto* elementMesh = dynamic_cast<OvElementMesh*>(mesh);
    for (int i = 0; i < ids.size(); ++i) {
        const QString& id = ids[i];
        const Unit unit = units.value(i);
        OvCellAccessorProxy* proxy = nullptr;
        bool gauss = false;
        const int s = state < mesh->numCellAttributeStates(id) ? state : 0;
        // The lookup order decides which value wins when an id exists more than once: cell
        // attribute first, then Gauss attribute, then cell property.
        proxy = mesh->cellAttributeAccessor(id, s, true, unit, _logger);
        if (!proxy && elementMesh) {
            const int g = state < elementMesh->numGaussAttributeStates(id) ? state : 0;
            proxy = elementMesh->gaussAttributeAccessor(id, g, true, unit, _logger);
            // The flag records which lookup succeeded, and the static casts below rely on it to
            // pick the right accessor type and list.
            gauss = proxy != nullptr;
        }
        if (!proxy)
            proxy = mesh->cellPropertyAccessor(id, unit, _logger);
        if (!proxy) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Unknown element data id '%1' in call to save mesh data to a file. Requested data "
                               "will be ignored.")
                       .arg(id));
        } else if (!format->supportsValue(proxy->info(), dim, -1)) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Unsupported element data type for id '%1' in call to save mesh data to '%2' file. "
                               "Requested data will be ignored.")
                       .arg(id, _fileType));
            delete proxy;
        } else if (gauss) {
            _gaussAccessors.append(static_cast<OvGaussAccessor*>(proxy));
        } else {
            _cellAccessors.append(static_cast<OvCellAccessor*>(proxy));
        }
    }
    if (_gaussAccessors.isEmpty())
        return -1;
    const int ruleSet = _gaussAccessors.first()->info()->ruleSet();
    const int* counts = activeOnly ? mesh->numActiveCellTypes() : mesh->numCellTypes();
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        // Cell types without cells can't block the output. With activeOnly set, the counts cover
        // active cells, so a type present just in inactive cells is skipped as well.
        if (counts[t] == 0 ||
            format->supportsIntegrationRule(OvCellType(t), elementMesh->elementIntegrationRule(OvCellType(t), ruleSet)))
            continue;
        OV_LOG(_logger, WarningLevel,
               QObject::tr("The file format does not support the data integration rules.\nThe requested Gauss ids "
                           "will be ignored."));
        // One unsupported type in use drops the Gauss values as a whole. Returning -1 with an
        // empty list keeps the field count and the rule set passed to the writer consistent.
        qDeleteAll(_gaussAccessors);
        _gaussAccessors.clear();
        return -1;
    }
    if (_gaussAccessors.size() > 1 && elementMesh->numIntegrationRuleSets() > 1 &&
        !format->supportsMultipleGaussProfiles()) {
        // Runs backwards so that removing an entry doesn't shift the ones still to be checked.
        // Entry 0 defines the rule set and always stays: with rule sets 0, 1, 0 the middle value
        // is dropped and two remain.
        for (int i = _gaussAccessors.size() - 1; i >= 1; --i) {
            if (_gaussAccessors[i]->info()->ruleSet() == ruleSet)
                continue;
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("The file format does not support more than one Gauss profile in call to save mesh "
                               "data to a file.\nThe requested id '%1' will be ignored.")
                       .arg(_gaussAccessors[i]->info()->id()));
            delete _gaussAccessors.takeAt(i);
        }
    }
    return ruleSet;
}

// Common preparation for single results and series. Before the writer has opened the file,
// failures clean up without removal; after that, cleanup asks the writer to remove the incomplete
// file.
bool OvResultsSerializer::doPrepareFile(const OvSimulationData* simData, OvMesh* mesh, const QStringList& nodeIds,
                                        const QList<Unit>& nodeUnits, const Unit& coordUnit,
                                        const QStringList& cellIds, const QList<Unit>& cellUnits,
                                        const QString& fileName, const QMap<QString, QVariant>& options,
                                        bool multipleResults)
{
    // Must come before _mesh is assigned, since cleanup resets it. It also closes a file left open
    // by an earlier run.
    cleanup(false);
    _mesh = mesh;
    OvFileFormat* format = _writer->fileFormat();
    const int dim = mesh->nodeCoordInfo()->size();
    if (!format->supportsDimension(dim)) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("File type '%1' does not support the mesh number of dimensions (%2).")
                   .arg(_fileType)
                   .arg(dim));
        return cleanup(false);
    }
    // A missing option converts to 0, the current state.
    int state = options.value("state").toInt();
    if (state < 0) {
        OV_LOG(_logger, WarningLevel, QObject::tr("Invalid state number will be ignored while saving data."));
        state = 0;
    }
    fillNodeAccessorList(nodeIds, nodeUnits, state, dim);
    int ruleSet = -1;
    auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    if (cellMesh)
        ruleSet = fillElementAccessorList(cellMesh, cellIds, cellUnits, state, dim,
                                          options.value("activeOnly").toBool());
    // Runs after the accessor lists are filled, because the field counts must cover just the
    // values that passed the format checks.
    if (!_writer->prepareResultsFile(fileName, simData, mesh, options, _nodeAccessors.size(),
                                     _cellAccessors.size() + _gaussAccessors.size(), ruleSet, multipleResults))
        return cleanup(false);
    // From here on cleanup also closes the file through the writer.
    _fileOpen = true;

    const QString coordAttribute = options.value("coordAttribute").toString();
    // Used just while the nodes are written and freed on return, unlike the value accessors, which
    // stay for the later steps.
    std::unique_ptr<OvValueAccessor> coord;
    if (!coordAttribute.isEmpty())
        coord.reset(mesh->nodeValueAccessor(coordAttribute, coordUnit, _logger));
    // Also reached when the named coordinate attribute yields no accessor; the mesh's own
    // coordinates are used instead.
    if (!coord)
        coord.reset(mesh->nodeCoordAccessor(coordUnit, _logger));
    if (!coord)
        return cleanup(true);
    static const char* const axes[] = {"X", "Y", "Z"};
    QList<double> scales, offsets;
    for (int i = 0; i < dim && i < 3; ++i) {
        // Keys are built per axis, so a 2D mesh reads scaleFactorX, offsetX, scaleFactorY and
        // offsetY. Missing entries leave the coordinates unchanged with scale 1 and offset 0.
        const QVariant s = options.value(QString("scaleFactor") + axes[i]);
        const QVariant o = options.value(QString("offset") + axes[i]);
        scales << (s.isValid() ? s.toDouble() : 1.0);
        offsets << (o.isValid() ? o.toDouble() : 0.0);
    }
    // Cells are written after the nodes, and not at all if the nodes failed. A mesh without cells
    // needs just the nodes.
    const bool saved = _writer->saveNodes(mesh, coord.get(), scales, offsets) && (!cellMesh || _writer->saveCells(cellMesh));
    if (!saved)
        return cleanup(true);
    _split = options.value("split").toBool();
    if (_split && !format->supportsSplitVectors()) {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("File type '%1' does not support to split vectors values in scalar values.\nThe 'split' "
                           "option will be ignored.")
                   .arg(_fileType));
        _split = false;
    }
    _writer->flush();
    return true;
}

// Writes the values the accessors deliver now as the next step. On failure the file is closed for
// removal and the lists are emptied, so the series can't be continued without a new preparation.
bool OvResultsSerializer::addCurrentResult(double time)
{
    ++_iteration;
    // Node values go first, and a failure there skips the cell values. The cast can't give null
    // when it is reached, since the cell and Gauss lists are filled for cell meshes only.
    const bool ok =
        (_nodeAccessors.isEmpty() || _writer->saveNodeResults(_mesh, _nodeAccessors, _iteration, time, _split)) &&
        ((_cellAccessors.isEmpty() && _gaussAccessors.isEmpty()) ||
         _writer->saveCellResults(dynamic_cast<OvCellMesh*>(_mesh), _cellAccessors, _gaussAccessors, _iteration, time,
                                  _split));
    return ok || cleanup(true);
}

bool OvResultsSerializer::closeFile()
{
    const bool ok = !_fileOpen || _writer->closeFile(false);
    // Cleared before cleanup so that the writer isn't asked to close the same file twice. The
    // result was taken beforehand because cleanup always returns false.
    _fileOpen = false;
    cleanup(false);
    return ok;
}

// Points the accessors at stored state s while keeping their order and units, so each field keeps
// its place from step to step.
void OvResultsSerializer::updateAccessorLists(int s)
{
    auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh);
    auto* elementMesh = dynamic_cast<OvElementMesh*>(_mesh);
    auto replace = [&](auto& list, auto numStates, auto accessorAt) {
        for (auto& ac : list) {
            const QString id = ac->info()->id();
            // A value with too few states keeps its present accessor: for s = 4, one with 3 states
            // is left alone.
            if (numStates(id) <= s)
                continue;
            // The new accessor is obtained before the old one is deleted, so a failed lookup
            // leaves a usable entry in the list.
            auto* fresh = accessorAt(id, ac->unit());
            if (!fresh) {
                OV_LOG(_logger, WarningLevel, QObject::tr("Error trying to update state for %1 accessor.").arg(id));
                continue;
            }
            delete ac;
            ac = fresh;
        }
    };
    replace(_nodeAccessors, [&](const QString& id) { return _mesh->numNodeValueStates(id); },
            [&](const QString& id, const Unit& u) { return _mesh->nodeValueAccessor(id, s, true, u, _logger); });
    if (cellMesh)
        replace(_cellAccessors, [&](const QString& id) { return cellMesh->numCellAttributeStates(id); },
                [&](const QString& id, const Unit& u) {
                    return cellMesh->cellAttributeAccessor(id, s, true, u, _logger);
                });
    if (elementMesh)
        replace(_gaussAccessors, [&](const QString& id) { return elementMesh->numGaussAttributeStates(id); },
                [&](const QString& id, const Unit& u) {
                    return elementMesh->gaussAttributeAccessor(id, s, true, u, _logger);
                });
}

// Prepares, writes and closes a file in one call, with either one result or, under allStates, the
// stored history. The final close result is returned, so an error that shows up on closing is
// reported too.
bool OvResultsSerializer::saveMeshDataToFile(const OvSimulationData* simData, OvMesh* mesh,
                                             const QStringList& nodeIds, const QList<Unit>& nodeUnits,
                                             const Unit& coordUnit, const QStringList& cellIds,
                                             const QList<Unit>& cellUnits, const QString& fileName,
                                             const QMap<QString, QVariant>& options)
{
    bool allStates = options.value("allStates").toBool();
    if (allStates && !_writer->fileFormat()->supportsMultipleIterations()) {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("File type '%1' does not support multiple result sets. The 'allStates' option will be "
                           "ignored.\nOnly the current state will be saved.")
                   .arg(_fileType));
        allStates = false;
    }
    if (!doPrepareFile(simData, mesh, nodeIds, nodeUnits, coordUnit, cellIds, cellUnits, fileName, options,
                       allStates))
        return false;
    if (!allStates) {
        // Without simulation data the single result is given time 0.
        if (!addCurrentResult(simData ? simData->currentTime() : 0.0))
            return false;
    } else {
        // States and times from the first value that keeps a history.
        int numStates = 0;
        // Set only together with a positive state count. The loop below runs only in that case, so
        // it never calls an empty function.
        std::function<double(int)> stateTime;
        for (OvValueAccessor* ac : _nodeAccessors) {
            const QString id = ac->info()->id();
            if (ac->info()->history() != 0 && (numStates = _mesh->numNodeValueStates(id)) > 0) {
                stateTime = [this, id](int s) { return _mesh->nodeValueStateTime(id, s); };
                break;
            }
        }
        auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh);
        for (OvCellAccessor* ac : _cellAccessors) {
            const QString id = ac->info()->id();
            // Stops once an earlier value has supplied the states, which gives node values
            // priority over cell values and those over Gauss values.
            if (numStates > 0)
                break;
            if (ac->info()->history() != 0 && (numStates = cellMesh->numCellAttributeStates(id)) > 0)
                stateTime = [cellMesh, id](int s) { return cellMesh->cellAttributeStateTime(id, s); };
        }
        auto* elementMesh = dynamic_cast<OvElementMesh*>(_mesh);
        for (OvGaussAccessor* ac : _gaussAccessors) {
            const QString id = ac->info()->id();
            if (numStates > 0)
                break;
            if (ac->info()->history() != 0 && (numStates = elementMesh->numGaussAttributeStates(id)) > 0)
                stateTime = [elementMesh, id](int s) { return elementMesh->gaussAttributeStateTime(id, s); };
        }
        // Oldest first: the last stored state is step 1, the current one the last step.
        for (int s = numStates - 1; s >= 0; --s) {
            // The accessors must be switched before the step is written. If the leading value has
            // 5 states and another has 2, the latter keeps its prepared accessor for s = 4, 3 and
            // 2 and follows the history for s = 1 and 0.
            updateAccessorLists(s);
            if (!addCurrentResult(stateTime(s)))
                return false;
        }
    }
    return closeFile();
}

// Returns false if the writer can't be dumped or the dump answers with a negative number. The map
// is passed by address, and it is the same one that stateAboutToBeSaved fills and stateLoaded
// reads.
bool OvResultsSerializer::addStateItemsToGroup(OvStateDump* dump, int group)
{
    if (!_writer->canDump())
        return false;
    return dump->addStateItem(&_ctrlMap, false, group, "IoFileCtrlMap") >= 0;
}

bool OvResultsSerializer::stateAboutToBeSaved(OvStateDump*)
{
    // The writer adds its entries to this same map, so its keys must differ from "iter" and
    // "fileType".
    _ctrlMap["iter"] = _iteration;
    _ctrlMap["fileType"] = _fileType;
    return _writer->fillStateControlMapData(_ctrlMap);
}

bool OvResultsSerializer::stateLoaded(OvStateDump* dump)
{
    // Checked before the writer sees the map, so that a writer never interprets entries stored for
    // another format.
    if (_ctrlMap.value("fileType").toString() != _fileType) {
        OV_LOG(dump->logger(), ErrorLevel, QObject::tr("Error loading saved file data. Unexpected file format"));
        return false;
    }
    if (!_writer->stateControlMapDataLoaded(_ctrlMap))
        return false;
    // Restored once the writer has accepted its data. After a saved count of 5, the next result
    // becomes step 6.
    _iteration = _ctrlMap.value("iter").toInt();
    return true;
}
