/*
 * Saves a mesh with its node, cell and Gauss values through a format-specific writer, as one file
 * in a single call or as a series of results. Data sources are first built from Lua tables;
 * savePrepare then checks them and the options against the format and opens the file. Each result
 * set follows as step, geometry, discontinuities and data. Gauss values can be interpolated to
 * nodes and boundary condition tags collected just before the data are written. Sources and
 * per-save objects live until cleanup, which ends both successful and failed saves. For state
 * dumps, the result counter and the writer's own data travel in a control map.
 */
#include "io/OvFileIO.h"

#include "discontinuity/OvDiscontinuitySet.h"
#include "dump/OvStateDump.h"
#include "geometry/OvIntegrationRule.h"
#include "interpolator/OvInterpolator.h"
#include "interpolator/OvMeshGaussToElementNodeInterpolator.h"
#include "interpolator/OvMeshPointCloudInterpolator.h"
#include "io/OvFileReader.h"
#include "io/OvMeshSaveData.h"
#include "io/OvMeditFileWriter.h"
#include "io/OvNfFileWriter.h"
#include "io/OvXdmfFileWriter.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueInfo.h"
#include "model/OvValueAccessor.h"
#include "model/OvTrackedValueAccessor.h"
#include "model/OvVectorValueSetData.h"
#include "results/OvResultCellDataSrc.h"
#include "results/OvResultGaussDataSrc.h"
#include "results/OvResultNodeDataSrc.h"
#include "results/OvResultsRule.h"
#include "utils/OvParseUtils.h"

#include <luakit/LuaEnv.h>
#include <unit/UnitConverter.h>

#include <functional>
#include <QSet>

#include <algorithm>

namespace {

// Null gives an empty id, so messages and the control map can be filled without a mesh.
QString meshId(const OvMesh* mesh)
{
    return mesh ? mesh->id() : QString();
}

template <class Src>
void clearSources(QVector<Src*>& sources)
{
    // The vector owns its sources. It is emptied right after the deletion, so a later cleanup does
    // not meet the deleted pointers again.
    qDeleteAll(sources);
    sources.clear();
}

}  // namespace

// How Gauss data are interpolated to nodes, and one node value per Gauss source.
struct OvFileIO::GaussInterpSettings
{
    // Entry k of nodeData receives the interpolated values of _gaussAccessors[k]. The two are
    // matched by index alone, so no Gauss source may be added or removed after the entries are
    // built.
    struct NodeData
    {
        // Declared before values, which is built on this info, and so destroyed after it.
        std::unique_ptr<OvValueInfo> info;
        std::unique_ptr<OvValueSetData> values;
        OvResultNodeDataSrc* source = nullptr;  // in _nodeAccessors
    };
    int method = 0;  // 0 element, 1 node, 2 spline, 3 cloud
    bool keepGaussData = false;
    OvInterpolatorType interpType = OV_INTERP_DEFAULT;
    QVariant interpParam;
    int averageMode = 0;
    bool closestMode = false;
    bool radiusSearch = false;
    // A radius if radiusSearch is set, otherwise a number of points.
    double searchDomain = 0.0;
    const OvSpatialIndex* spatialIndex = nullptr;
    OvNumSolver* numSolver = nullptr;
    const OvCellGroupSet* cellGroups = nullptr;
    std::vector<NodeData> nodeData;
};

OvFileIO::OvFileIO(OvFileWriter* writer, const OvLogCategory& logger) : _logger(logger), _writer(writer) {}

OvFileIO* OvFileIO::createInstance(const QString& type, bool forWriting, const OvLogCategory& logger)
{
    // The type is matched whether or not the object is for writing, so an unknown type gives null
    // in both cases. The writer itself is created only when forWriting is set.
    std::function<OvFileWriter*()> make;
    if (type == "xdmf")
        make = [&] { return new OvXdmfFileWriter(logger); };
    else if (type == "medit")
        make = [&] { return new OvMeditFileWriter(logger); };
    else if (type == "nf" || type == "pos" || type == "dat")
        make = [&] { return new OvNfFileWriter(logger); };
    else
        return nullptr;
    // Without a writer the object exists, but adding sources or saving is refused with a message.
    return new OvFileIO(forWriting ? make() : nullptr, logger);
}

OvFileIO::~OvFileIO()
{
    // Closes a file that is still open, without marking it as failed, and deletes the sources.
    cleanup(false);
}

OvFileFormat* OvFileIO::format() const
{
    // A reader takes precedence. The result is null if there is neither a reader nor a writer,
    // which addSources checks before using it.
    if (_reader)
        return _reader->fileFormat();
    return _writer ? _writer->fileFormat() : nullptr;
}

QString OvFileIO::tempFile() const
{
    return _writer ? _writer->tempFile() : QString();
}

// ----------------------------------------------------------- data sources

template <class Src, class MeshT, class Factory>
bool OvFileIO::addSources(LuaTable* list, MeshT* mesh, bool split, const char* kind, QVector<Src*>& sources,
                          Factory factory)
{
    // No list means that nothing was asked for: the call succeeds and leaves the sources and
    // _sourcesMesh as they are.
    if (!list)
        return true;
    // Remembered so that checkSourcesMesh can refuse further lists, or a save, for a different
    // mesh.
    _sourcesMesh = mesh;
    OvFileFormat* f = format();
    if (!f) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("No file writer for this IO object."));
        return false;
    }
    const int dim = mesh->nodeCoordInfo()->size();
    // Vectors are split here only if the format cannot do it itself.
    const bool splitting = split && !f->supportsSplitVectors();
    const int n = list->size();
    // Lua tables count from 1. The balancer is created anew in each pass, so the Lua stack is
    // restored after every entry and also on the early return below.
    for (int i = 1; i <= n; ++i) {
        LuaStackBalancer balance(list->env());
        const QVariant definition = list->getIndex(i);
        // The factory can fail in two ways. With accessorError set, the data behind the definition
        // could not be reached, and this entry alone is skipped with a warning. Without it, the
        // definition could not be parsed, and the whole call fails.
        bool accessorError = false;
        QString id, error;
        Src* src = factory(mesh, definition, &accessorError, id, error);
        if (src) {
            // A non-scalar source that will be split is tested with component 0, which stands for
            // all its components. Any other source is tested with its own filter, where -1 means
            // the whole value. A 3-component vector can therefore be accepted in pieces by a
            // format that takes scalars but not vectors.
            const bool whole = splitting && !src->isScalar();
            if (f->supportsValue(src->valueInfo(), dim, whole ? 0 : src->dimFilter())) {
                if (whole)
                    sources += src->dimensionSplit();
                else
                    sources << src;
            } else {
                OV_LOG(_logger, WarningLevel,
                       QObject::tr("Unsupported %1 data type for id '%2' while preparing IO operation. The "
                                   "requested data will be ignored.")
                           .arg(kind, id));
                // The source was never added to the vector, so it has to be deleted here.
                delete src;
            }
        } else if (accessorError) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Error creating a %1 accessor for '%2' while preparing IO operation. The requested "
                               "data will be ignored.\nCheck the data src id, the requested unit and/or the "
                               "requested history state.")
                       .arg(kind, id));
        } else {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("Error parsing %1 data for IO operation (id = '%2'): %3").arg(kind, id, error));
            // The vector also holds what earlier calls for this kind added, and those sources go
            // as well.
            clearSources(sources);
            return false;
        }
    }
    return true;
}

bool OvFileIO::setNodeData(LuaTable* list, OvMesh* mesh, bool split)
{
    _mesh = mesh;
    if (list && !mesh) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Incompatible mesh '%1' type for IO operation.").arg(QString()));
        return false;
    }
    // Node, cell and Gauss sources must share one mesh. The first accepted sources fix it, and it
    // stays fixed until no sources are left.
    if (list && !checkSourcesMesh(mesh))
        return false;
    return addSources(list, mesh, split, "node", _nodeAccessors,
                      [this](OvMesh* m, const QVariant& d, bool* accErr, QString& id, QString& err) {
                          return OvResultsRule::createNodeDataSrc(0, m, d, false, _logger, accErr, id, err);
                      });
}

bool OvFileIO::setCellData(LuaTable* list, OvMesh* mesh, bool split)
{
    _mesh = mesh;
    // The cast gives null for a null mesh as well as for a mesh without cells, so one test below
    // covers both.
    auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    if (list && !cellMesh) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Incompatible mesh '%1' type for IO operation. Saving cell data requires a cell mesh.")
                   .arg(meshId(mesh)));
        return false;
    }
    if (list && !checkSourcesMesh(mesh))
        return false;
    return addSources(list, cellMesh, split, "cell", _cellAccessors,
                      [this](OvCellMesh* m, const QVariant& d, bool* accErr, QString& id, QString& err) {
                          return OvResultsRule::createCellDataSrc(0, m, d, false, _logger, accErr, id, err);
                      });
}

bool OvFileIO::setGaussData(LuaTable* list, OvMesh* mesh, bool split)
{
    _mesh = mesh;
    // As for cell data, a null mesh and a mesh of the wrong kind both end up as null here.
    auto* elementMesh = dynamic_cast<OvElementMesh*>(mesh);
    if (list && !elementMesh) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Incompatible mesh '%1' type for IO operation. Saving Gauss data requires an element "
                           "mesh.")
                   .arg(meshId(mesh)));
        return false;
    }
    if (list && !checkSourcesMesh(mesh))
        return false;
    return addSources(list, elementMesh, split, "Gauss", _gaussAccessors,
                      [this](OvElementMesh* m, const QVariant& d, bool* accErr, QString& id, QString& err) {
                          return OvResultsRule::createGaussDataSrc(0, m, d, false, _logger, accErr, id, err);
                      });
}

// ----------------------------------------------------------------- saving

bool OvFileIO::saveData(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                        const OvCellGroupSet* cellGroups, const QMap<QString, QVariant>& options)
{
    QVector<double> stateTimes;
    if (!savePrepare(fileName, simData, mesh, cellGroups, options, false, stateTimes))
        return false;
    bool ok = true;
    // No state times means one result set: step 0, stamped with the current simulation time, or 0
    // without simulation data. The && chain stops at the first failure, and beginStep has to come
    // before anything is written to the set.
    if (stateTimes.isEmpty()) {
        ok = _writer->beginStep(0, simData ? simData->currentTime() : 0.0) && doSaveGeometry() &&
             doSaveDiscontinuities() && doSaveData();
    } else {
        // Set i reads history state i: the sources are switched before each set.
        for (int i = 0; ok && i < stateTimes.size(); ++i)
            ok = adjustAcStates(i) && _writer->beginStep(i + 1, stateTimes[i]) &&
                 (i > 0 || (doSaveGeometry() && doSaveDiscontinuities())) && doSaveData();
    }
    if (!ok)
        return cleanup(true);
    // Closed separately from cleanup, which ignores what closeFile returns: a failure while
    // closing has to make the save fail. The cleanup that follows then finds nothing left to
    // close.
    const bool closed = closePrepared();
    cleanup(false);
    return closed;
}

bool OvFileIO::prepareForSaving(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                                const OvCellGroupSet* cellGroups, const QMap<QString, QVariant>& options)
{
    // Stays empty, since allStates is turned off for a series; the caller supplies the time of
    // each result instead.
    QVector<double> stateTimes;
    return savePrepare(fileName, simData, mesh, cellGroups, options, true, stateTimes);
}

bool OvFileIO::saveCurrentResult(double time, bool meshChanged, bool discontinuitiesChanged)
{
    if (!_writer) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("No file writer for this IO object."));
        return false;
    }
    if (!_prepared) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("No result file is prepared for saving."));
        return false;
    }
    // Counted up before use, so the first result of a series is step 1. If stateLoaded has
    // restored a count of 7, the next result is step 8, and the geometry is then written only if
    // the caller reports a change.
    ++_resultCount;
    if (!_writer->beginStep(_resultCount, time))
        return cleanup(true);
    if (meshChanged || discontinuitiesChanged) {
        // Tested before anything is written for the change. The flags count on the first result
        // too, so a format without mesh changes refuses them there as well.
        if (!format()->supportsMeshChanges()) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("File type '%1' does not support mesh changes.").arg(format()->formatName()));
            return cleanup(true);
        }
        // Nodes and cells to save were selected when the file was prepared; after a mesh change
        // that selection has to be made again before the geometry is written.
        if (meshChanged && !_saveData->prepare(_fileName, _logger))
            return cleanup(true);
    }
    // The first result has to carry the geometry even if no change is reported; later ones leave
    // it out unless the mesh has changed. Discontinuities follow the same rule with their own
    // flag.
    if ((meshChanged || _resultCount == 1) && !doSaveGeometry())
        return cleanup(true);
    if ((discontinuitiesChanged || _resultCount == 1) && !doSaveDiscontinuities())
        return cleanup(true);
    if (!doSaveData())
        return cleanup(true);
    return true;
}

bool OvFileIO::closeFile()
{
    // With no file open there is nothing that can fail, but sources defined so far are still
    // deleted.
    if (!_prepared) {
        cleanup(false);
        return true;
    }
    const bool closed = closePrepared();
    cleanup(false);
    return closed;
}

bool OvFileIO::closePrepared()
{
    // Cleared before closing, so that the cleanup which follows does not close the file a second
    // time.
    _prepared = false;
    return _reader ? _reader->closeFile() : _writer->closeFile(false);
}

bool OvFileIO::savePrepare(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                           const OvCellGroupSet* cellGroups, const QMap<QString, QVariant>& options,
                           bool prepareOnly, QVector<double>& stateTimes)
{
    // The steps below depend on each other. The save data must exist before sources are checked
    // against it, states are settled before the Gauss rules, rule sets before the interpolation
    // options, and coordinates before the discontinuities, which need their unit. The file is
    // opened last, so a refused option leaves no file behind from this call, and _prepared is set
    // only once that has worked.
    if (!_writer) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("No file writer for this IO object."));
        return cleanup(false);
    }
    // An open series is finished, and its per-save objects released, before
    // the next save starts.
    if (_prepared)
        cleanup(false);
    // The sources may have been defined on another mesh than the one given here; their values
    // would then not match its nodes and cells.
    if (!checkSourcesMesh(mesh))
        return cleanup(false);
    _fileName = fileName;
    _mesh = mesh;
    _options = options;
    const QString ghost = options.value("ghostMode").toString().toLower();
    // 0 saves the ordinary nodes, 1 the ghost nodes, 2 both. An empty option and "geometry" leave
    // it at 0, and so does an invalid one, after a warning.
    int ghostMode = 0;
    if (ghost == "ghost")
        ghostMode = 1;
    else if (ghost == "both")
        ghostMode = 2;
    else if (!ghost.isEmpty() && ghost != "geometry")
        OV_LOG(_logger, WarningLevel, QObject::tr("Invalid ghostMode file saving option. The option will be ignored."));
    // Holds what will be saved of the mesh for this format. The checks that follow and the writer
    // all use this one object.
    _saveData.reset(new OvMeshSaveData(mesh, format()));
    _saveData->setNodeOptions(ghostMode, options.value("activeNodesOnly").toBool());
    if (dynamic_cast<OvCellMesh*>(mesh))
        _saveData->setCellFilter(options.value("activeOnly").toBool(), cellGroups);
    if (!_saveData->prepare(fileName, _logger) || !checkDataForSaving(prepareOnly))
        return cleanup(false);
    // The result is not tested because this check merely warns and turns the option off.
    parseAndCheckDumpMode(prepareOnly);
    int state = -1;
    bool allStates = false;
    if (!parseAndCheckStates(prepareOnly, &state, &allStates, stateTimes))
        return cleanup(false);
    // A single requested state is selected once, here. For allStates, saveData switches the
    // sources before each set instead.
    if (state != -1)
        adjustAcStates(state);
    QVector<int> ruleSets;
    // Gauss data need an element mesh; for other meshes the rule sets stay empty.
    if (dynamic_cast<OvElementMesh*>(mesh)) {
        parseAndCheckGaussRules(ruleSets);
        _saveData->setRuleSets(ruleSets);
        if (!parseAndCheckGaussInterpolationOptions(simData))
            return cleanup(false);
    }
    if (!parseAndCheckCoordAccessor())
        return cleanup(false);
    parseAndCheckDiscontinuityOptions(simData);
    parseAndCheckExtraColumnOptions(simData);
    // allStates over values without history saves the current values once.
    const bool multiple = prepareOnly || !stateTimes.isEmpty();
    // Gauss values reach the file if some rule set is left and they are either not interpolated or
    // kept beside the node values (gaussMode "both").
    const bool gauss = !_saveData->ruleSets.isEmpty() && (!_gaussInterp || _gaussInterp->keepGaussData);
    if (!_writer->prepareFile(fileName, simData, _saveData.get(), options, multiple, gauss,
                              !_discontinuitySets.isEmpty(), _dumpMode,
                              simData ? simData->timeUnit().name() : QString()))
        return cleanup(false);
    _prepared = true;
    return true;
}

bool OvFileIO::hasSources() const
{
    return !_nodeAccessors.isEmpty() || !_cellAccessors.isEmpty() || !_gaussAccessors.isEmpty();
}

bool OvFileIO::checkSourcesMesh(const OvMesh* mesh)
{
    // Without sources any mesh will do, since just the geometry is saved.
    if (!hasSources() || _sourcesMesh == mesh)
        return true;
    OV_LOG(_logger, ErrorLevel,
           QObject::tr("The data to save were defined on mesh '%1', not on mesh '%2'.")
               .arg(meshId(_sourcesMesh), meshId(mesh)));
    return false;
}

bool OvFileIO::checkDataForSaving(bool prepareOnly)
{
    OvFileFormat* f = format();
    // A prepared file may receive one result after another, so the format must be able to hold
    // several sets.
    if (prepareOnly && !f->supportsMultipleIterations()) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("File type '%1' does not support multiple result sets.").arg(f->formatName()));
        return false;
    }
    const int dim = _mesh->nodeCoordInfo()->size();
    if (!f->supportsDimension(dim)) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("File type '%1' does not support the mesh number of dimensions (%2).")
                   .arg(f->formatName())
                   .arg(dim));
        return false;
    }
    if (_saveData->savedNumInvalidCells > 0) {
        // A missing option means "warn". An option that is present but not one of abort, warn or
        // ignore gets a warning about the option itself, and the save goes on.
        const QString mode = _options.contains("onInvalidCells")
                                 ? _options.value("onInvalidCells").toString().toLower()
                                 : QStringLiteral("warn");
        const int n = _saveData->savedNumInvalidCells;
        if (mode == "abort") {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("The mesh has %1 cells with an invalid type for File type '%2'.")
                       .arg(n)
                       .arg(f->formatName()));
            return false;
        }
        if (mode == "warn")
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("The mesh has %1 cells with an invalid type for File type '%2'. Those cells will be "
                               "ignored.")
                       .arg(n)
                       .arg(f->formatName()));
        else if (mode != "ignore")
            OV_LOG(_logger, WarningLevel, QObject::tr("Invalid 'onInvalidCells' file saving option will be ignored."));
    }
    // The nodes that a source has values for must fit the nodes selected by ghostMode. A mismatch
    // stops the save instead of dropping the source.
    for (const OvResultNodeDataSrc* src : _nodeAccessors) {
        if (!_saveData->isCompatible(src->ac())) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("The set of affected nodes for node data '%1' is incompatible with the specified "
                               "ghostMode file saving option.")
                       .arg(src->id()));
            return false;
        }
    }
    if (_saveData->ghostSaveMode == 1 && (!_cellAccessors.isEmpty() || !_gaussAccessors.isEmpty())) {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("The ghost only file saving option is incompatible with saving cells and Gauss "
                           "attributes\nThe requestd cell and Gauss data will be ignored."));
        // A save of ghost nodes alone has no cells that these values could belong to. Clearing the
        // sources here also keeps the Gauss checks later in savePrepare from seeing them.
        clearSources(_cellAccessors);
        clearSources(_gaussAccessors);
    }
    return true;
}

bool OvFileIO::parseAndCheckDumpMode(bool multipleSaves)
{
    // 0 is no dumping, 1 stands for forDumping and 2 for forRestore. Conflicting or unsuitable
    // options leave it at 0 after a warning, and the function returns true in all cases.
    _dumpMode = 0;
    const bool forDumping = _options.value("forDumping").toBool();
    const bool forRestore = _options.value("forRestore").toBool();
    if (!forDumping && !forRestore)
        return true;
    if (forDumping && forRestore) {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("The 'forDumping' and the 'forRestore' options can not be specified together. Both "
                           "options will be disabled."));
    } else if (!multipleSaves) {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("The 'forDumping' and the 'forRestore' options should be used with multiple result "
                           "files only. Option will be disabled."));
    } else if (!_writer->canDump()) {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("The 'forDumping' and the 'forRestore' options can not be used with the specified file "
                           "type. Option will be disabled."));
    } else {
        _dumpMode = forDumping ? 1 : 2;
    }
    return true;
}

bool OvFileIO::parseAndCheckStates(bool multipleSaves, int* state, bool* allStates, QVector<double>& stateTimes)
{
    *state = _options.contains("state") ? _options.value("state").toInt() : -1;
    // -1 stands for "not given" and is accepted silently; anything below it is reported and then
    // treated in the same way.
    if (*state < -1) {
        OV_LOG(_logger, WarningLevel, QObject::tr("Invalid state number will be ignored while saving data."));
        *state = -1;
    }
    *allStates = _options.value("allStates").toBool();
    if (*allStates) {
        if (*state >= 0) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("The 'state' file saving option is incompatible with 'allStates' and will be "
                               "ignored."));
            *state = -1;
        }
        // In a series each call saves the values of its own moment, so going through stored states
        // has no place there.
        if (multipleSaves) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("The 'allStates' file saving option is incompatible with multiple save calls and "
                               "will be ignored."));
            *allStates = false;
        } else if (!format()->supportsMultipleIterations()) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("File type '%1' does not support multiple result sets. The 'allStates' option will "
                               "be ignored.\nOnly the current state will be saved.")
                       .arg(format()->formatName()));
            *allStates = false;
        }
    }
    // With neither option in effect the sources keep the states they were created with, including
    // a history given in an id.
    if (*state == -1 && !*allStates)
        return true;
    // A source that already names a history state in its id would contradict a state chosen for
    // the whole file, so the two cannot be combined.
    auto historyDefined = [](const auto& sources) {
        return std::any_of(sources.cbegin(), sources.cend(), [](const auto* s) { return s->history() != 0; });
    };
    if (historyDefined(_nodeAccessors) || historyDefined(_cellAccessors) || historyDefined(_gaussAccessors)) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("The 'state' and 'allStates' file saving option are incompatible with history "
                           "definitions done at the id level."));
        return false;
    }
    if (!*allStates)
        return true;
    bool consistent = true;
    // The first source that has states supplies the list of times. Later sources must have the
    // same number of states or no more than one: with three times collected, a source with three
    // states or one passes, and one with two makes the save fail.
    auto collect = [&](const auto& sources, auto numStates, auto stateTime) {
        for (const auto* src : sources) {
            // Negative means that the value keeps no history, so it takes no part. A positive
            // number is the count itself; for 0 the mesh is asked how many states it holds now.
            const int history = src->valueInfo()->history();
            if (history < 0)
                continue;
            const int n = history > 0 ? history : numStates(src->id());
            if (stateTimes.isEmpty()) {
                for (int s = 0; s < n; ++s)
                    stateTimes.append(stateTime(src->id(), s));
            } else if (n > 1 && n != stateTimes.size()) {
                consistent = false;
            }
        }
    };
    collect(_nodeAccessors, [&](const QString& id) { return _mesh->numNodeValueStates(id); },
            [&](const QString& id, int s) { return _mesh->nodeValueStateTime(id, s); });
    if (auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh))
        collect(_cellAccessors, [&](const QString& id) { return cellMesh->numCellAttributeStates(id); },
                [&](const QString& id, int s) { return cellMesh->cellAttributeStateTime(id, s); });
    if (auto* elementMesh = dynamic_cast<OvElementMesh*>(_mesh))
        collect(_gaussAccessors, [&](const QString& id) { return elementMesh->numGaussAttributeStates(id); },
                [&](const QString& id, int s) { return elementMesh->gaussAttributeStateTime(id, s); });
    // Set i takes state i from each source, so different counts would mix values of different
    // times.
    if (!consistent) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("The 'allStates' file saving option was specified but the requested data has different "
                           "number of states."));
        return false;
    }
    return true;
}

bool OvFileIO::adjustAcStates(int state)
{
    // Split siblings share their accessor; setAc gives this source its own.
    auto adjust = [&](auto& sources, auto numStates, auto accessorAt) {
        // Sources without history, and those with too few states, keep their present accessor. A
        // value with one state is thus repeated in the sets written for states 1, 2 and so on.
        for (auto* src : sources) {
            const int history = src->valueInfo()->history();
            if (history < 0)
                continue;
            const int n = history > 0 ? history : numStates(src->id());
            if (state >= n)
                continue;
            // The new accessor is asked for in the source's own unit, so the values do not change
            // unit from one state to the next. If it cannot be had, the source goes on with the
            // old accessor after a warning.
            auto* ac = accessorAt(src->id(), src->unit());
            if (!ac)
                OV_LOG(_logger, WarningLevel,
                       QObject::tr("Error trying to update state for '%1' accessor duriong IO operation.")
                           .arg(src->id()));
            else
                src->setAc(ac);
        }
    };
    adjust(_nodeAccessors, [&](const QString& id) { return _mesh->numNodeValueStates(id); },
           [&](const QString& id, const Unit& u) { return _mesh->nodeValueAccessor(id, state, true, u, _logger); });
    if (auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh))
        adjust(_cellAccessors, [&](const QString& id) { return cellMesh->numCellAttributeStates(id); },
               [&](const QString& id, const Unit& u) {
                   return cellMesh->cellAttributeAccessor(id, state, true, u, _logger);
               });
    if (auto* elementMesh = dynamic_cast<OvElementMesh*>(_mesh))
        adjust(_gaussAccessors, [&](const QString& id) { return elementMesh->numGaussAttributeStates(id); },
               [&](const QString& id, const Unit& u) {
                   return elementMesh->gaussAttributeAccessor(id, state, true, u, _logger);
               });
    return true;
}

bool OvFileIO::parseAndCheckGaussRules(QVector<int>& ruleSets)
{
    auto* elementMesh = dynamic_cast<OvElementMesh*>(_mesh);
    OvFileFormat* f = format();
    // The verdict on each rule set is remembered, so several sources on one set cause one check
    // and at most one warning.
    QSet<int> accepted, refused;
    for (int i = 0; i < _gaussAccessors.size();) {
        const int r = _gaussAccessors[i]->valueInfo()->ruleSet();
        bool keep = accepted.contains(r);
        if (!keep && !refused.contains(r)) {
            // A rule set is accepted if the format supports its rule for each cell type that
            // occurs among the saved cells; types with a count of zero are not asked about.
            keep = true;
            for (int t = 0; keep && t < OV_NUM_CELL_TYPES; ++t)
                if (_saveData->cellTypeCounts[t] != 0 &&
                    !f->supportsIntegrationRule(OvCellType(t), elementMesh->elementIntegrationRule(OvCellType(t), r)))
                    keep = false;
            if (keep) {
                accepted.insert(r);
            } else {
                refused.insert(r);
                OV_LOG(_logger, WarningLevel,
                       QObject::tr("File type '%1' does not support the integration rules from integration rule set "
                                   "%2.\nThe requestd Gauss data tied to this rule set will be ignored.")
                           .arg(f->formatName())
                           .arg(r));
            }
        }
        if (keep) {
            ++i;
        } else {
            // Removing moves the next source to position i, which is why i advances only when a
            // source is kept.
            delete _gaussAccessors[i];
            _gaussAccessors.remove(i);
        }
    }
    ruleSets = accepted.values().toVector();
    // The values of a QSet come in no fixed order; sorting makes the order of the rule sets in the
    // file repeatable.
    std::sort(ruleSets.begin(), ruleSets.end());
    if (ruleSets.size() > 1 && !f->supportsMultipleGaussProfiles()) {
        // The rule set of the first remaining source wins, not the lowest number: with sources on
        // sets 2, 0 and 2, set 2 is kept and the source on set 0 is deleted.
        const int r0 = _gaussAccessors.first()->valueInfo()->ruleSet();
        ruleSets = {r0};
        OV_LOG(_logger, WarningLevel,
               QObject::tr("File type '%1' does not support more than one Gauss profile.\nRequested Gauss data tied "
                           "to rule sets other than %2 will be ignored.")
                   .arg(f->formatName())
                   .arg(r0));
        // Goes backwards so that removing an entry does not shift those still to be visited.
        for (int i = _gaussAccessors.size() - 1; i >= 0; --i) {
            if (_gaussAccessors[i]->valueInfo()->ruleSet() != r0) {
                delete _gaussAccessors[i];
                _gaussAccessors.remove(i);
            }
        }
    }
    return true;
}

bool OvFileIO::parseAndCheckGaussInterpolationOptions(const OvSimulationData* simData)
{
    if (_gaussAccessors.isEmpty())
        return true;
    const QString mode = _options.value("gaussMode").toString().toLower();
    // Just "node" and "both" ask for interpolation. Otherwise _gaussInterp stays null, which the
    // rest of the class reads as "save Gauss data as they are".
    if (mode != "node" && mode != "both") {
        if (!mode.isEmpty() && mode != "gauss")
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Invalid gaussMode file saving option. The option will be ignored."));
        return true;
    }
    // The interpolated values cover ordinary nodes, so they cannot fill the slots of a save that
    // includes ghost nodes. The Gauss data are then saved without interpolation.
    if (_saveData->ghostSaveMode != 0) {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("Interpolation requests are not compatible with saving ghost node data. The interpolation "
                           "option will be ignored."));
        return true;
    }
    _gaussInterp.reset(new GaussInterpSettings);
    GaussInterpSettings& g = *_gaussInterp;
    g.keepGaussData = mode == "both";
    const QVariantMap sub = _options.value("gaussInterp").toMap();
    if (!sub.isEmpty()) {
        const QString method = sub.value("mode").toString().toLower();
        if (method == "node")
            g.method = 1;
        else if (method == "spline")
            g.method = 2;
        else if (method == "cloud")
            g.method = 3;
        else if (!method.isEmpty() && method != "element")
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Invalid gaussInterp.mode file saving option. The option will be ignored."));
        // This method works from the cells around a node, which takes a mesh that can answer
        // topological queries.
        if (g.method == 1 && !_mesh->hasCapability("topology")) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("The 'node' gaussInterp.mode file saving option was specified but the saved mesh does "
                               "NOT support topological queries."));
            return false;
        }
        // Splines have no interpolator type or parameter to choose, so these options are not read
        // for them.
        if (g.method != 2) {
            const QString type = sub.value("interpType").toString().toLower();
            if (!type.isEmpty()) {
                const int t = OvInterpolator::strToInterpolatorType(type, false);
                if (t == -1) {
                    OV_LOG(_logger, ErrorLevel, QObject::tr("Invalid interpolator type"));
                    return false;
                }
                g.interpType = OvInterpolatorType(t);
            }
            g.interpParam = sub.value("interpParam");
            // Method 0 interpolates inside one element; the node and cloud methods treat the Gauss
            // points as a cloud. A type can be valid for one kind and not for the other, and the
            // default type is not tested at all.
            const OvInterpolatorKind kind =
                g.method == 0 ? OV_INTERP_KIND_GAUSS_TO_NODES : OV_INTERP_KIND_CLOUD_TO_POINT;
            if (g.interpType != OV_INTERP_DEFAULT &&
                !OvInterpolator::validInterpolatorForKind(g.interpType, g.interpParam, kind)) {
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("The configured interpolator type/parameter is not valid for the requested "
                                   "interpolation mode."));
                return false;
            }
        }
        if (g.method == 0) {
            const QString average = sub.value("averageMode").toString();
            if (average == "area")
                g.averageMode = 1;
            else if (!average.isEmpty() && average != "mean")
                OV_LOG(_logger, WarningLevel,
                       QObject::tr("Invalid gaussInterp.averageMode file saving option. The option will be ignored."));
        }
        if (g.method == 1)
            g.closestMode = sub.value("closestMode").toBool();
        if (g.method == 2 || g.method == 3) {
            const QString search = sub.value("searchMode").toString().toLower();
            // Unlike the options above, the search mode has no default: if it is missing, the save
            // is refused.
            if (search != "radius" && search != "closest") {
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("The 'spline' or 'cloud' gaussInterp.mode file saving option was specified but the "
                                   "search mode is either missing or invalid."));
                return false;
            }
            g.radiusSearch = search == "radius";
            bool ok = false;
            const QVariant domain = sub.value("searchDomain");
            // A radius may be fractional, while a number of points is read as an unsigned integer.
            // A missing option fails the conversion in both cases and leaves ok false.
            g.searchDomain = g.radiusSearch ? domain.toDouble(&ok) : double(domain.toUInt(&ok));
            if (!ok) {
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("The 'spline'or 'cloud' gaussInterp.mode file saving option was specified but the "
                                   "search domain does not have a valid radius / number of points."));
                return false;
            }
            const OvModelData* model = simData ? simData->modelData() : nullptr;
            g.spatialIndex = model ? model->spatialIndices().value(sub.value("index").toString()) : nullptr;
            // The index must belong to the saved mesh and be able to search Gauss points. An id
            // that is not found gives null and ends here too.
            if (!g.spatialIndex || g.spatialIndex->mesh() != _mesh || !g.spatialIndex->hasCapability("nearestGauss")) {
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("The 'spline' or 'cloud' gaussInterp.mode file saving option was specified but the "
                                   "spatial index object was either not found, not specified or is invalid."));
                return false;
            }
            // One index covers the points of one rule set, so the sources must all use that set.
            // The sets have already been reduced by parseAndCheckGaussRules, which therefore has
            // to run first.
            const QVector<int>& sets = _saveData->ruleSets;
            if (!sets.isEmpty() && (sets.size() > 1 || sets.first() != g.spatialIndex->ruleSet())) {
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("The spatial index is tied to a different rule set than the interpolated Gauss "
                                   "attributes."));
                return false;
            }
        }
        if (g.method == 2) {
            const OvSolutionData* solution = simData ? simData->solutionData() : nullptr;
            g.numSolver = solution ? solution->numSolvers().value(sub.value("solver").toString()) : nullptr;
            if (!g.numSolver) {
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("The 'spline' gaussInterp.mode file saving option was specified but the numeric "
                                   "solver object was either not found or not specified."));
                return false;
            }
        }
    }
    auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh);
    g.cellGroups = cellMesh->cellGroupSet(QList<int>(), false);
    // With "both" the Gauss values and their node values go into the same file; the prefix keeps
    // their names apart. With "node" the Gauss values are left out and the plain name is free.
    const QString prefix = g.keepGaussData ? QStringLiteral("gauss_") : QString();
    const QString type = OvInterpolator::interpolatorTypeToStr(g.interpType, g.interpParam);
    const QString domain = QString::number(g.searchDomain, 'g');
    const QString search = g.radiusSearch ? QStringLiteral("radius") : QStringLiteral("closest");
    // Text for the description of the new values; a cloud search with a radius of 0.5, for
    // instance, ends in "radius [0.5]".
    QString method;
    switch (g.method) {
    case 0:
        method = QString("element, %1, %2").arg(type, g.averageMode ? "area" : "mean");
        break;
    case 1:
        method = QString("node, %1, %2").arg(type, g.closestMode ? "true" : "false");
        break;
    case 2:
        method = QString("spline, %1 [%2]").arg(search, domain);
        break;
    default:
        method = QString("cloud, %1, %2 [%3]").arg(type, search, domain);
        break;
    }
    for (const OvResultGaussDataSrc* src : _gaussAccessors) {
        const OvValueInfo* gi = src->valueInfo();
        GaussInterpSettings::NodeData d;
        // The node value takes over dimensions, unit, format and component names from the Gauss
        // value, so it is written in the same way as its origin.
        d.info.reset(new OvValueInfo(prefix + gi->id(),
                                     QObject::tr("Node interpolated value for the %1 Gauss attribute. Method = %2")
                                         .arg(gi->id(), method),
                                     src->unit(), OV_VK_NODE_ATTRIBUTE, gi->dimType(), gi->nlin(), gi->ncol()));
        d.info->setAllocMode(OV_ALLOC_FULL);
        d.info->setHistory(gi->history());
        d.info->setFormat(gi->fieldWidth(), gi->format(), gi->precision());
        d.info->setComponents(gi->components());
        d.values.reset(new OvVectorValueSetData<double>(d.info.get()));
        // No values yet: prepareNodeInterpolatedValues sizes the buffers at each save, when the
        // current number of nodes is known.
        d.values->init(0);
        d.source = new OvResultNodeDataSrc(0, d.values->accessor(_logger, nullptr, QString(), false));
        d.source->setBasicData(src->dimFilter(), prefix + src->alias(), src->history(), OV_INTERP_NO, QVariant());
        d.source->setFormatStr(src->formatStr());
        // From here on the writer sees the result as an ordinary node source. _nodeAccessors owns
        // it, and nodeData keeps a plain pointer for filling in the values.
        _nodeAccessors.append(d.source);
        // Moving the entry, or a later growth of the vector, leaves the info and values objects
        // where they are, so the pointers held by the accessor and the source stay valid.
        g.nodeData.push_back(std::move(d));
    }
    return true;
}

bool OvFileIO::prepareNodeInterpolatedValues()
{
    GaussInterpSettings& g = *_gaussInterp;
    const int n = _mesh->numNodes();
    // All buffers grow together, so the first one speaks for the rest. They are never shrunk;
    // extra entries simply remain if the mesh gets smaller.
    if (!g.nodeData.empty() && g.nodeData.front().values->numValues() < n) {
        std::vector<int> before;
        for (auto& d : g.nodeData) {
            before.push_back(d.values->numValues());
            if (!d.values->addValues(n - before.back())) {
                // Takes back the growth of the buffers before the failed one, so that all have
                // equal sizes again. If the third fails, before has three entries and buffers 0
                // and 1 are restored.
                for (size_t k = 0; k + 1 < before.size(); ++k)
                    g.nodeData[k].values->restoreSize(before[k]);
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("Error preparing interpolation buffers for Gauss data for mesh %1.")
                           .arg(_mesh->id()));
                return false;
            }
        }
    }
    // One call handles all values of a rule set together, because they share the same Gauss
    // points; values on another set need a call of their own.
    for (int r : _saveData->ruleSets) {
        QList<const OvGaussAccessor*> sources;
        QList<OvValueAccessor*> targets;
        for (size_t k = 0; k < g.nodeData.size(); ++k) {
            // The index k pairs a Gauss source with its node buffer, and both lists are filled in
            // the same order for the interpolator.
            if (_gaussAccessors[int(k)]->valueInfo()->ruleSet() != r)
                continue;
            sources << _gaussAccessors[int(k)]->ac();
            targets << g.nodeData[k].source->ac();
        }
        if (sources.isEmpty())
            continue;
        const OvPointCloudSearchDomain search = g.radiusSearch ? OV_SEARCH_RADIUS : OV_SEARCH_CLOSEST;
        bool ok = false;
        switch (g.method) {
        case 0:
            ok = OvMeshGaussToElementNodeInterpolator::elementBasedInterpolation(
                g.interpType, g.interpParam, OvInterpolatorAveraging(g.averageMode), sources, targets,
                _coordAccessor.get(), g.cellGroups);
            break;
        case 1:
            ok = OvMeshGaussToElementNodeInterpolator::nodeBasedInterpolation(
                g.interpType, g.interpParam, g.closestMode, sources, targets, _coordAccessor.get(), g.cellGroups);
            break;
        case 3:
            ok = OvMeshPointCloudInterpolator::gaussToNodeMInterpolation(g.interpType, g.interpParam, g.searchDomain,
                                                                         search, g.spatialIndex, sources, _mesh,
                                                                         targets, _logger);
            break;
        case 2:
            ok = OvMeshPointCloudInterpolator::gaussToNodeSplineMInterpolation(
                g.searchDomain, search, g.spatialIndex, sources, _mesh, targets, g.numSolver, _logger);
            break;
        default:
            break;
        }
        // Also reached with a method outside 0 to 3, since ok starts as false.
        if (!ok) {
            OV_LOG(_logger, ErrorLevel, QObject::tr("Error interpolating Gauss data for mesh %1.").arg(_mesh->id()));
            return false;
        }
    }
    return true;
}

bool OvFileIO::parseAndCheckCoordAccessor()
{
    const OvValueInfo* coordInfo = _mesh->nodeCoordInfo();
    const int d = coordInfo->size();
    const QString attribute = _options.value("coordAttribute").toString();
    if (!attribute.isEmpty()) {
        QString id, unit;
        OvValueAccessor* ac = nullptr;
        // The text can carry a unit beside the id. The id "coordinate" means the mesh's own
        // coordinates, perhaps in another unit; any other id names a node value used as position.
        if (OvParseUtils::parseDataSrcString(attribute, id, &unit, nullptr, nullptr))
            ac = id == "coordinate" ? _mesh->nodeCoordAccessor(Unit(unit), _logger)
                                    : _mesh->nodeValueAccessor(id, Unit(unit), _logger);
        if (!ac) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Error retrieving a coordinate accessor using the 'coordAttribute' file saving option "
                               "for mesh '%1'.\nThe default mesh coordinate data and unit will be used instead.")
                       .arg(_mesh->id()));
        } else if (ac->info()->size() != d || !_saveData->isCompatible(ac)) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("The coordinate data specified by the 'coordAttribute' file saving option for mesh "
                               "'%1' is incompatble with the mesh dimension or with the selected ghost mode "
                               "option.\nThe default mesh coordinate data and unit will be used instead.")
                       .arg(_mesh->id()));
            // Rejected accessors belong to this function. _coordAccessor stays null, so the
            // default coordinates are fetched below.
            delete ac;
        } else {
            _coordAccessor.reset(ac);
        }
    }
    if (!_coordAccessor) {
        // The fallback is the mesh's own coordinate data. If that fails as well, no geometry can
        // be written and the save stops.
        _coordAccessor.reset(_mesh->nodeCoordAccessor(Unit(), _logger));
        if (!_coordAccessor) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("Error retrieving a coordinate accessor from mesh '%1' for IO operation.")
                       .arg(_mesh->id()));
            return false;
        }
    }
    static const char* const axes[] = {"X", "Y", "Z"};
    _transformCoords = false;
    for (int i = 0; i < d && i < 3; ++i) {
        // A missing option fails the conversion and leaves its flag false. One usable number for
        // any axis turns the transformation on for all of them.
        bool a = false, b = false;
        _options.value(QString("scaleFactor") + axes[i]).toDouble(&a);
        _options.value(QString("offset") + axes[i]).toDouble(&b);
        _transformCoords = _transformCoords || a || b;
    }
    if (_transformCoords) {
        for (int i = 0; i < d && i < 3; ++i) {
            // Axes without an option get the neutral values. In a 2D mesh with scaleFactorX = 1000
            // alone, the scales become 1000 and 1 and both offsets 0.
            const QVariant s = _options.value(QString("scaleFactor") + axes[i]);
            const QVariant o = _options.value(QString("offset") + axes[i]);
            _coordScale[i] = s.isValid() ? s.toDouble() : 1.0;
            _coordOffset[i] = o.isValid() ? o.toDouble() : 0.0;
        }
    }
    return true;
}

bool OvFileIO::parseAndCheckDiscontinuityOptions(const OvSimulationData* simData)
{
    const QStringList ids = _options.value("discontinuitySet").toStringList();
    if (ids.isEmpty())
        return true;
    const OvModelData* model = simData ? simData->modelData() : nullptr;
    for (const QString& id : ids) {
        // An unusable set is skipped with a warning and the others are still saved. Without
        // simulation data no id can be found, so each one is reported as unknown.
        OvDiscontinuitySet* set = model ? model->discontinuitySets().value(id) : nullptr;
        if (!set) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Unknown discontinuity set '%1' requested while saving file. Option will be ignored.")
                       .arg(id));
        } else if (set->mesh() != _mesh) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Referenced discontinuity set '%1' while saving file is from a different mesh. Option "
                               "will be ignored.")
                       .arg(id));
        } else if (!format()->supportsDiscontinuityType(set->type())) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("File type '%1' does not support the type of discontinuity set '%2'. Option will be "
                               "ignored.")
                       .arg(format()->formatName(), id));
        } else {
            _discontinuitySets.append(set);
        }
    }
    if (_discontinuitySets.isEmpty())
        return true;
    const QVariant modeOption = _options.value("discontinuityMode");
    const QString mode = modeOption.toString();
    if (mode.isEmpty() || mode == "original") {
        // The modes combine like bits: 1 is the original geometry, 2 the intersection with the
        // mesh, 3 both. 0 means that no discontinuities are saved.
        _discontinuityMode = 1;
    } else if (mode == "intersection") {
        _discontinuityMode = 2;
    } else if (mode == "both") {
        _discontinuityMode = 3;
    } else {
        OV_LOG(_logger, WarningLevel,
               QObject::tr("Invalid discontinuity mode option '%1' while saving file. Option will be ignored.")
                   .arg(mode));
        _discontinuityMode = 1;
    }
    // One set without its original geometry decides for all of them. "both" is reduced from 3 to
    // 2, "original" from 1 to 0, and "intersection" does not need the original and stays.
    const bool discarded = std::any_of(_discontinuitySets.cbegin(), _discontinuitySets.cend(),
                                       [](const OvDiscontinuitySet* s) { return s->discardOriginalGeometry(); });
    if (discarded && _discontinuityMode == 3) {
        _discontinuityMode = 2;
        OV_LOG(_logger, WarningLevel,
               QObject::tr("At least one of the selected discontinuity sets has discarded its original data. Only the "
                           "intersection data will be saved."));
    } else if (discarded && _discontinuityMode == 1) {
        _discontinuityMode = 0;
        _discontinuitySets.clear();
        OV_LOG(_logger, WarningLevel,
               QObject::tr("At least one of the selected discontinuity sets has discarded its original data. No "
                           "discontinuity set data will be saved."));
        return true;
    }
    // Converts from the unit of the mesh coordinates to that of the coordinates being saved, so
    // that discontinuities and nodes end up in the same unit in the file.
    if (_coordAccessor->hasUnitConversion()) {
        bool ok = false;
        _discontinuityUnitConverter.reset(Unit::converter(_mesh->nodeCoordInfo()->unit(), _coordAccessor->unit(), &ok));
    }
    return true;
}

bool OvFileIO::parseAndCheckExtraColumnOptions(const OvSimulationData* simData)
{
    if (_options.value("saveNodeId").toBool())
        _extraColumns |= NodeIdColumn;
    const QVariant tags = _options.value("saveNodeBcTags");
    const OvModelData* model = simData ? simData->modelData() : nullptr;
    // Boundary conditions are looked up in the model, so without simulation data no tags are
    // saved.
    if (tags.isValid() && model) {
        const QMap<QString, OvBoundaryCondition*>& conditions = model->boundaryConditions();
        if (tags.type() == QVariant::Bool || tags.canConvert<double>()) {
            if (tags.toBool())
                for (OvBoundaryCondition* bc : conditions)
                    if (bc && bc->mesh() == _mesh && bc->hasTags())
                        _bcTagConditions.append(bc);
        } else {
            for (const QString& id : tags.toStringList()) {
                OvBoundaryCondition* bc = conditions.value(id);
                if (!bc)
                    OV_LOG(_logger, WarningLevel,
                           QObject::tr("Unknown boundary condition '%1' requested while saving file. Option will be "
                                       "ignored.")
                               .arg(id));
                else if (bc->mesh() != _mesh)
                    OV_LOG(_logger, WarningLevel,
                           QObject::tr("Referenced boundary condition '%1' while saving file is from a different "
                                       "mesh. Option will be ignored.")
                               .arg(id));
                else if (!bc->hasTags())
                    OV_LOG(_logger, WarningLevel,
                           QObject::tr("Referenced boundary condition '%1' has no tags. Option will be ignored.")
                               .arg(id));
                else
                    _bcTagConditions.append(bc);
            }
        }
    }
    // One scalar node value collects the tags of all selected conditions. It is built only if at
    // least one condition is left.
    if (!_bcTagConditions.isEmpty()) {
        _bcTagInfo.reset(new OvValueInfo("bcTag", "BC tags", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1));
        _bcTagInfo->setAllocMode(OV_ALLOC_FULL);
        // Makes the buffer stand for the same nodes as the ghostMode of this save;
        // prepareNodeBcValues lays out its slots in the same way.
        _bcTagInfo->setAffectedNodes(OvAffectedNodes(_saveData->ghostSaveMode));
        _bcTagValues.reset(new OvVectorValueSetData<double>(_bcTagInfo.get()));
        _bcTagValues->init(0);
        _bcTagSource = new OvResultNodeDataSrc(0, _bcTagValues->accessor(_logger, nullptr, QString(), false));
        _bcTagSource->setBasicData(-1, "bcTag", 0, OV_INTERP_NO, QVariant());
        // Appended like any other node source and owned by _nodeAccessors. _bcTagSource is a
        // second pointer to it, used to fill in the values before each save.
        _nodeAccessors.append(_bcTagSource);
        _extraColumns |= BcTagColumn;
    }
    if (auto* cellMesh = dynamic_cast<OvCellMesh*>(_mesh)) {
        if (_options.value("saveCellId").toBool())
            _extraColumns |= CellIdColumn;
        if (_options.value("saveCellType").toBool())
            _extraColumns |= CellTypeColumn;
        if (_options.value("saveCellActive").toBool())
            _extraColumns |= CellActiveColumn;
        QStringList ids = _options.value("saveCellMaterial").toStringList();
        // The second option is a fallback, read only if the first names no property set.
        if (ids.isEmpty())
            ids = _options.value("materialPropertySet").toStringList();
        const QList<OvPropertySet*>& sets = cellMesh->propertySets();
        for (const QString& id : ids) {
            // The position in propertySets() is stored, not the id. It is the same index that
            // extraColumnName takes, so the list must not be reordered during a save.
            const auto it = std::find_if(sets.cbegin(), sets.cend(), [&](OvPropertySet* s) { return s->id() == id; });
            if (it == sets.cend())
                OV_LOG(_logger, WarningLevel,
                       QObject::tr("Unknown material property set '%1' while saving file. Option will be ignored.")
                           .arg(id));
            else
                _cellMatPropertySets.append(int(it - sets.cbegin()));
        }
        if (!_cellMatPropertySets.isEmpty())
            _extraColumns |= CellMatColumn;
    }
    if (dynamic_cast<OvElementMesh*>(_mesh) && _options.value("saveGaussId").toBool())
        _extraColumns |= GaussIdColumn;
    return true;
}

bool OvFileIO::doSaveGeometry()
{
    // Null pointers tell the writer that there is no scale or offset to apply.
    return _writer->saveGeometry(_coordAccessor.get(), _transformCoords ? _coordScale : nullptr,
                                 _transformCoords ? _coordOffset : nullptr);
}

bool OvFileIO::doSaveDiscontinuities()
{
    if (_discontinuityMode == 0)
        return true;
    // Scale and offset are the same as for the nodes, so the discontinuities stay in place
    // relative to the mesh.
    return _writer->saveDiscontinuities(_discontinuitySets, _discontinuityMode, _discontinuityUnitConverter.get(),
                                        _transformCoords ? _coordScale : nullptr,
                                        _transformCoords ? _coordOffset : nullptr);
}

bool OvFileIO::prepareNodeBcValues()
{
    const int mode = _saveData->ghostSaveMode;
    const int numNodes = _mesh->numNodes();
    // Slots hold the ordinary nodes, then the ghost nodes; a part that is not saved takes no room.
    // With 10 nodes and 3 ghosts, n is 10, 3 or 13 for modes 0, 1 and 2.
    const int n = (mode != 1 ? numNodes : 0) + (mode != 0 ? _mesh->numGhostNodes() : 0);
    const int have = _bcTagValues->numValues();
    if (have < n && !_bcTagValues->addValues(n - have)) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error preparing node BC buffers for for mesh %1.").arg(_mesh->id()));
        return false;
    }
    OvValueAccessor* values = _bcTagSource->ac();
    // A mask is stored as the double of its value: exact for bits 0 to 52.
    constexpr quint64 exact = (quint64(1) << 53) - 1;
    // Limits the message about dropped bits to one per condition, however many nodes it has.
    QSet<QString> warned;
    auto addMask = [&](const OvBoundaryCondition* bc, int slot, quint64 mask) {
        if ((mask & ~exact) && !warned.contains(bc->id())) {
            warned.insert(bc->id());
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("b.c. tag bits above 52 of '%1' can not be saved and are dropped.").arg(bc->id()));
        }
        // Masks are merged by OR, so a node under two conditions keeps the tags of both: 1 and 4
        // give 5. Slots outside the buffer are nodes that this save does not include, and they are
        // ignored.
        if (slot >= 0 && slot < n)
            values->setScalarValue(slot, double(quint64(values->scalarValue(slot)) | (mask & exact)));
    };
    for (const OvBoundaryCondition* bc : _bcTagConditions) {
        if (bc->bcType() == OvBoundaryConditionBase::BC_NODE) {
            for (int l = 0; l < bc->numValues(); ++l) {
                // Evaluated once per line and used for all its nodes, unless the condition says
                // that the tag differs from node to node.
                const quint64 lineMask = bc->tagMask(l, 0);
                for (int j = 0; j < bc->numNodes(l); ++j) {
                    int node = bc->node(l, j);
                    // Ghost nodes follow the ordinary ones. With 10 nodes, ghost 2 becomes slot
                    // 12; saving ghosts alone brings it back to 2, while ordinary node 3 becomes
                    // -7 and is dropped by addMask.
                    if (OvMesh::isGhostNode(node))
                        node = OvMesh::clearGhostFlag(node) + numNodes;
                    if (mode == 1)
                        node -= numNodes;
                    addMask(bc, node, bc->tagNeedsPerNodeEvaluation() ? bc->tagMask(l, j) : lineMask);
                }
            }
            continue;
        }
        // Conditions on cells, edges and faces add no tags when ghost nodes alone are saved.
        if (mode == 1)
            continue;
        // Here one mask, taken from the first line, serves the whole condition.
        const quint64 mask = bc->tagMask(0, 0);
        auto markCell = [&](const OvCell* cell, int border) {
            // A cell left out of the file by the activeOnly option must not tag its nodes either.
            // Nodes it shares with an active cell are still tagged through that one.
            if (!cell || (_saveData->activeOnly && !cell->isActive()))
                return;
            const OvCellGeometry g = cell->geometry();
            if (bc->bcType() == OvBoundaryConditionBase::BC_CELL) {
                for (int j = 0; j < cell->numNodes(); ++j)
                    addMask(bc, cell->nodeIndex(j), mask);
            } else if (bc->bcType() == OvBoundaryConditionBase::BC_EDGE) {
                for (int j = 0; j < g.numEdgeNodes(border); ++j)
                    addMask(bc, cell->nodeIndex(g.edgeNode(border, j)), mask);
            } else {
                for (int j = 0; j < g.numFaceBoundaryNodes(border); ++j)
                    addMask(bc, cell->nodeIndex(g.faceNode(border, j)), mask);
            }
        };
        for (int l = 0; l < bc->numValues(); ++l) {
            // A cell condition names its cells directly and has no border, hence the -1, which
            // markCell does not use in that case. Edge and face conditions can have several
            // boundary cells per line, each with its own border number.
            if (bc->bcType() == OvBoundaryConditionBase::BC_CELL)
                markCell(bc->cell(l), -1);
            else
                for (int i = 0; i < bc->numBoundaryCells(l); ++i)
                    markCell(bc->boundaryCell(l, i), bc->boundaryCellBorder(l, i));
        }
    }
    return true;
}

bool OvFileIO::doSaveData()
{
    // Interpolated values and tags are ordinary node sources for the writer, so their buffers must
    // be filled before the data are written.
    if (_gaussInterp && !prepareNodeInterpolatedValues())
        return false;
    if ((_extraColumns & BcTagColumn) && !prepareNodeBcValues())
        return false;
    // Passed in place of the Gauss sources if these were interpolated and not kept. The sources
    // themselves must stay, since the next result of the series is interpolated from them.
    static const QVector<OvResultGaussDataSrc*> none;
    return _writer->saveData(_nodeAccessors, _cellAccessors,
                             _gaussInterp && !_gaussInterp->keepGaussData ? none : _gaussAccessors, _extraColumns,
                             _cellMatPropertySets);
}

bool OvFileIO::cleanup(bool error)
{
    // A file is open only while this flag is set. The error flag is handed to the writer, so it
    // can tell a broken save from a finished one.
    if (_prepared) {
        _prepared = false;
        if (_reader)
            _reader->closeFile();
        else
            _writer->closeFile(error);
    }
    // The sources go first: those added for interpolated values and for tags read from value sets
    // that _gaussInterp and _bcTagValues own, and which are released further down.
    clearSources(_nodeAccessors);
    clearSources(_cellAccessors);
    clearSources(_gaussAccessors);
    _discontinuitySets.clear();
    _saveData.reset();
    _coordAccessor.reset();
    _discontinuityUnitConverter.reset();
    _gaussInterp.reset();
    // The source itself was deleted with _nodeAccessors; this drops the second pointer to it.
    _bcTagSource = nullptr;
    // The values are built on _bcTagInfo and have to go before it.
    _bcTagValues.reset();
    _bcTagInfo.reset();
    _bcTagConditions.clear();
    _extraColumns = 0;
    _cellMatPropertySets.clear();
    _mesh = nullptr;
    _resultCount = 0;
    _discontinuityMode = 0;
    // Constant, so that a failing caller can write "return cleanup(...)"; it says nothing about
    // the cleanup itself.
    return false;
}

// ------------------------------------------------------------ state dumps

bool OvFileIO::addStateItemsToGroup(OvStateDump* dump, int group)
{
    // The mode is set while a file is being prepared, so a series must have been prepared with one
    // of the two options before its state can be added to a dump.
    if (_dumpMode == 0) {
        OV_LOG(dump->logger(), ErrorLevel,
               QObject::tr("No support for IO dumping. Either the 'forDumping' or 'forRestore' flags where not "
                           "defined or the file type does not support dumping operations."));
        return false;
    }
    // The map is registered by its address. stateAboutToBeSaved fills this same map and
    // stateLoaded reads it, so it has to live as long as the dump uses it.
    return dump->addStateItem(&_ctrlMap, false, group, "FileIoCtrlMap") >= 0;
}

bool OvFileIO::stateAboutToBeSaved(OvStateDump*)
{
    if (!_writer)
        return false;
    // The count of the last result written, the format and the mesh id are what stateLoaded needs
    // to continue the series and to recognise a dump that does not belong to it. The writer then
    // adds its own entries to the same map.
    _ctrlMap["iter"] = _resultCount;
    _ctrlMap["fileFormat"] = QString(format()->formatName());
    _ctrlMap["meshId"] = meshId(_mesh);
    return _writer->fillStateControlMapData(_ctrlMap);
}

bool OvFileIO::stateLoaded(OvStateDump* dump)
{
    if (!_writer)
        return false;
    // Format and mesh are compared before the writer sees the map, so data of another kind of file
    // do not reach it.
    if (_ctrlMap.value("fileFormat").toString() != format()->formatName()) {
        OV_LOG(dump->logger(), ErrorLevel, QObject::tr("Error loading saved file data. Unexpected file format."));
        return false;
    }
    if (_ctrlMap.value("meshId").toString() != meshId(_mesh)) {
        OV_LOG(dump->logger(), ErrorLevel, QObject::tr("Error loading saved file data. Unexpected mesh id."));
        return false;
    }
    if (!_writer->stateControlMapDataLoaded(_ctrlMap))
        return false;
    // Restored last, after the writer has accepted its data. A refused dump therefore leaves the
    // counter unchanged, while an accepted one makes the next result continue the numbering.
    _resultCount = _ctrlMap.value("iter").toInt();
    return true;
}

QString OvFileIO::extraColumnName(ExtraColumns kind, const OvCellMesh* mesh, int index)
{
    switch (kind) {
    case NodeIdColumn:
        return QStringLiteral("nodeId");
    case CellIdColumn:
        return QStringLiteral("cellId");
    case CellTypeColumn:
        return QStringLiteral("cellType");
    case CellActiveColumn:
        return QStringLiteral("cellActive");
    case CellMatColumn: {
        // Material columns are named after the mesh's property sets, so without a mesh there is no
        // name.
        if (!mesh)
            return QString();
        const QList<OvPropertySet*>& sets = mesh->propertySets();
        // A single set needs no suffix, and the index is then not looked at. With two sets "rock"
        // and "soil", index 1 gives "cellMat_soil".
        if (sets.size() == 1)
            return QStringLiteral("cellMat");
        // value() gives null for an index out of range, which ends in an empty name.
        OvPropertySet* set = sets.value(index);
        return set ? QStringLiteral("cellMat_%1").arg(set->id()) : QString();
    }
    case GaussIdColumn:
        return QStringLiteral("gaussId");
    case BcTagColumn:
        return QStringLiteral("bcTag");
    }
    return QString();
}
