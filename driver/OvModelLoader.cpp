/*
 * Fills the model data of a simulation from the section lists that a model file left in the Orva
 * table. load runs one step per kind of object and stops at the first failure; what earlier steps
 * added stays in the model. Property sets, meshes and spatial indices are created by the plugin
 * loader, the other kinds here. Every step follows the same pattern: fetch the list, check that
 * each entry is a table, build the object and offer it to the model, which may refuse it. A
 * refused object is deleted here.
 */
#include "OvModelLoader.h"

#include "OvLoaderLists.h"
#include "OvPluginLoaderResultAdder.h"

#include "log/OvLogCategory.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvMesh.h"
#include "model/OvModelData.h"
#include "model/OvPluginData.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvStateVar.h"
#include "model/OvUserFunction.h"
#include "model/OvValueInfo.h"
#include "plugin/OvPluginLoader.h"

#include "luakit/LuaEnv.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvModelLoader", text);
}

}  // namespace

OvModelLoader::OvModelLoader(const OvLogCategory& logger, OvPluginLoader* pluginLoader,
                             OvSimulationData* simulationData)
    : _logger(logger), _pluginLoader(pluginLoader), _simulationData(simulationData)
{
}

// The order matters: loadMeshes looks up state variables by name in the model, so loadStateVars
// has to run before it. Discontinuity sets come after the meshes because their last step finds
// intersections with them.
bool OvModelLoader::load(LuaTable& orva)
{
    OvModelData* modelData = _simulationData->modelData();
    // These adapters let the plugin loader hand each object it creates to the matching add method
    // of the model. They are passed by address and have to outlive the calls below.
    OvPluginLoaderResultAdder<OvPropertySet, OvModelData> propertySets(modelData, &OvModelData::addPropertySet);
    OvPluginLoaderResultAdder<OvSpatialIndex, OvModelData> spatialIndices(modelData, &OvModelData::addSpatialIndex);

    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ModelLoader: Parsing 'StateVar' definitions..."));
    if (!loadStateVars(orva, modelData))
        return false;
    OV_LOG(_logger, ExtInfoLevel,
           QStringLiteral("    ModelLoader: Parsing 'NodeFunction / CellFunction' definitions..."));
    if (!loadUserFunctions(orva, modelData))
        return false;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ModelLoader: Parsing 'PluginData' definitions..."));
    if (!loadPluginData(orva, modelData))
        return false;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ModelLoader: Parsing 'PropertySet' definitions..."));
    if (!_pluginLoader->loadPluginObjectList(orva, _simulationData, QStringLiteral("PropertySet"),
                                             QStringLiteral("PropertySetList"), false, &propertySets))
        return false;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ModelLoader: Parsing 'Mesh' definitions..."));
    if (!loadMeshes(orva, modelData))
        return false;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ModelLoader: Parsing 'BoundaryCondition' definitions..."));
    if (!loadBoundaryConditions(orva, modelData))
        return false;
    OV_LOG(_logger, ExtInfoLevel,
           QStringLiteral("    ModelLoader: Parsing 'ContactBoundaryCondition' definitions..."));
    if (!loadContactBoundaryConditions(orva, modelData))
        return false;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ModelLoader: Parsing 'SpatialIndex' definitions..."));
    if (!_pluginLoader->loadPluginObjectList(orva, _simulationData, QStringLiteral("SpatialIndex"),
                                             QStringLiteral("SpatialIndexList"), false, &spatialIndices))
        return false;
    OV_LOG(_logger, ExtInfoLevel, QStringLiteral("    ModelLoader: Parsing 'DiscontinuitySet' definitions..."));
    return loadDiscontinuitySets(orva, modelData);
}

bool OvModelLoader::loadStateVars(LuaTable& orva, OvModelData* modelData)
{
    // Restores the Lua stack when the method returns, on the failure paths as well.
    LuaStackBalancer balancer(orva.env());
    LuaTable list;
    if (!OvLoaderLists::list(_logger, orva, "StateVarList", list))
        return false;
    const int n = list.size();
    if (n == 0) {
        OV_LOG(_logger, FatalLevel,
               tr("Missing 'StateVar' sections while loading model file.\n"
                  "A model should have at least one state variable. Bailing out."));
        return false;
    }
    // All entries are checked before any info is created, so a bad one can end the load with
    // nothing to free.
    for (int i = 1; i <= n; ++i) {
        LuaTable entry;
        if (!OvLoaderLists::entry(_logger, list, "StateVarList", i, entry))
            return false;
    }
    // The result follows the order of the list, which lets the loop below pair each info with its
    // table.
    const QList<OvValueInfo*> infos = OvValueInfo::loadFromTableList(list, OV_VK_NODE_STATE_VARIABLE);
    for (int i = 0; i < infos.size(); ++i) {
        // Lua counts from 1, so infos[i] belongs to entry i + 1.
        LuaTable entry = list.getIndex(i + 1).value<LuaTable>();
        auto* stateVar = new OvStateVar(infos[i]);
        stateVar->setGroupName(entry.getField("groupName").toString());
        // False means the model did not take the state variable, so it still has to be deleted
        // here.
        if (!modelData->addStateVar(stateVar)) {
            OV_LOG(_logger, FatalLevel,
                   tr("Error adding state var %1 to the model.\n"
                      "Please check if your model didn't passed the limit of %2 degrees of freedom per node.")
                       .arg(stateVar->id())
                       .arg(OvModelData::MaxStateVarDofs));
            delete stateVar;
            // Only infos not yet given to a state variable are freed. With 5 infos and a failure
            // at i = 2, these are 3 and 4; 0 and 1 already belong to stored state variables.
            qDeleteAll(infos.mid(i + 1));
            return false;
        }
    }
    return true;
}

bool OvModelLoader::loadUserFunctions(LuaTable& orva, OvModelData* modelData)
{
    LuaStackBalancer balancer(orva.env());
    LuaTable list;
    if (!OvLoaderLists::list(_logger, orva, "UserFunctionList", list))
        return false;
    const int n = list.size();
    for (int i = 1; i <= n; ++i) {
        // A second balancer per entry gives back the stack places used in each round, so a long
        // list does not make the stack grow.
        LuaStackBalancer entryBalancer(orva.env());
        LuaTable entry;
        if (!OvLoaderLists::entry(_logger, list, "UserFunctionList", i, entry))
            return false;
        const QString id = entry.getField("id").toString();
        // Any type text other than "node", including a missing one, makes a cell function.
        const OvUserFunctionType type =
            entry.getField("type").toString() == QLatin1String("node") ? OV_NODE_FUNCTION : OV_CELL_FUNCTION;
        auto* function = new OvUserFunction(id, type);

        const QVariant parameters = entry.getField("parameters");
        // Parameters are optional; a function without such a table simply gets none.
        if (parameters.userType() == qMetaTypeId<LuaTable>()) {
            LuaTable parameterList = parameters.value<LuaTable>();
            const int count = parameterList.size();
            for (int j = 1; j <= count; ++j) {
                LuaStackBalancer parameterBalancer(orva.env());
                LuaTable parameter = parameterList.getIndex(j).value<LuaTable>();
                const QString interpText = parameter.getField("interpType").toString();
                int interpType = OV_INTERP_DEFAULT;
                // Only cell functions use the interpolation text; node functions keep the default
                // whatever it says. 'no' is accepted here, while an unknown name gives -1 and
                // falls back to the default instead of ending the load.
                if (type == OV_CELL_FUNCTION) {
                    interpType = OvInterpolator::strToInterpolatorType(interpText, true);
                    if (interpType < 0)
                        interpType = OV_INTERP_DEFAULT;
                }
                const int history = parameter.getField("history").toInt();
                // A missing dim reads as 0 and becomes -1, meaning no chosen dimension, while dim
                // = 2 becomes 1. A missing history reads as 0 and a negative one is raised to 0.
                function->addParameter(parameter.getField("src").toString(),
                                       Unit(parameter.getField("unit").toString(), false),
                                       parameter.getField("dim").toInt() - 1, history < 0 ? 0 : history,
                                       OvInterpolatorType(interpType), parameter.getField("interpParam"));
            }
        }

        const QVariant method = entry.getField("method");
        // A Lua method takes precedence: when the field is set, typeName and methodName are not
        // read and no plugin is needed.
        if (method.isValid()) {
            // The function gets a heap copy, because the variant is gone at the end of this round.
            function->setLuaMethod(0, new LuaFunction(method.value<LuaFunction>()));
        } else {
            const QString typeName = entry.getField("typeName").toString();
            // The factory is fetched while loading, so an unknown plugin is reported now and not
            // when the function is first called.
            OvPluginObjectFactory* factory =
                _pluginLoader->objectFactory(typeName, QStringLiteral("Physics"), QString());
            if (!factory) {
                OV_LOG(_logger, FatalLevel,
                       tr("Could not load plugin named %1 referenced by user function %2.").arg(typeName, id));
                // The function is not in the model yet, so nothing else would free it.
                delete function;
                return false;
            }
            function->setCMethod(typeName, entry.getField("methodName").toString(), factory);
        }
        // A repeated id (a rewritten list) is not stored: free it here.
        if (!modelData->addUserFunction(function))
            delete function;
    }
    return true;
}

bool OvModelLoader::loadPluginData(LuaTable& orva, OvModelData* modelData)
{
    LuaStackBalancer balancer(orva.env());
    LuaTable list;
    if (!OvLoaderLists::list(_logger, orva, "PluginDataList", list))
        return false;
    const int n = list.size();
    for (int i = 1; i <= n; ++i) {
        LuaStackBalancer entryBalancer(orva.env());
        LuaTable entry;
        if (!OvLoaderLists::entry(_logger, list, "PluginDataList", i, entry))
            return false;
        const QString id = entry.getField("id").toString();
        const QString typeName = entry.getField("typeName").toString();
        // The plain type "PluginData" has no plugin to check it against. Any other type name has
        // its attributes checked by the plugin loader, and a failure ends the load.
        if (typeName != QLatin1String("PluginData") &&
            !_pluginLoader->checkPluginDataAttributes(orva, typeName, entry)) {
            OV_LOG(_logger, FatalLevel,
                   tr("Invalid data while parsing PuginData (%1) object '%2'. Bailing out.").arg(typeName, id));
            return false;
        }
        QVariant value = QVariant::fromValue(entry);
        // The check above takes the LuaTable, so it has to come before this step, which turns the
        // entry into the map that OvPluginData is built from.
        auto* data = new OvPluginData(LuaEnv::clearReferences(value, true, true, true).toMap());
        // A refused object is freed and the loop goes on. This is more lenient than loadEntries,
        // where a refusal ends the load.
        if (!modelData->addPluginData(data))
            delete data;
    }
    return true;
}

// Works in two passes over the same list. The plugin loader first creates the meshes and adds them
// to the model; the second pass then attaches to each mesh the state variables its entry names.
bool OvModelLoader::loadMeshes(LuaTable& orva, OvModelData* modelData)
{
    OvPluginLoaderResultAdder<OvMesh, OvModelData> meshes(modelData, &OvModelData::addMesh);
    if (!_pluginLoader->loadPluginObjectList(orva, _simulationData, QStringLiteral("Mesh"), QStringLiteral("MeshList"),
                                             true, &meshes))
        return false;

    LuaStackBalancer balancer(orva.env());
    LuaTable list;
    if (!OvLoaderLists::list(_logger, orva, "MeshList", list))
        return false;
    const int n = list.size();
    for (int i = 1; i <= n; ++i) {
        LuaTable entry = list.getIndex(i).value<LuaTable>();
        const QVariant stateVars = entry.getField("stateVars");
        // stateVars is optional, and a mesh without it needs no binding.
        if (stateVars.userType() != qMetaTypeId<LuaTable>())
            continue;
        const QString id = entry.getField("id").toString();
        // QMap and QHash both return a null pointer for an unknown id, and such an entry is passed
        // over.
        OvMesh* mesh = modelData->meshes().value(id);
        if (!mesh)
            continue;
        for (const QString& name : stateVars.value<LuaTable>().toStringList()) {
            // A name already in use on the mesh is harmless if it is a state variable, as with a
            // mesh that brought it along. If it is another kind of value, binding would mix two
            // meanings under one name, so the load ends.
            const OvValueInfo* existing = mesh->nodeValueInfo(name, -1);
            if (existing) {
                if (existing->kind() == OV_VK_NODE_STATE_VARIABLE)
                    continue;
                OV_LOG(_logger, FatalLevel,
                       tr("Cannot bind state variable '%1' to mesh '%2' as it already has an attribute with that "
                          "name.")
                           .arg(name, id));
                return false;
            }
            const OvStateVar* stateVar = modelData->stateVars().value(name);
            if (!stateVar) {  // a list the model file rewrote
                OV_LOG(_logger, FatalLevel, tr("Mesh %1 referenced an unknown state variable (%2)").arg(id, name));
                return false;
            }
            // The mesh gets its own copy, since the original info belongs to the state variable
            // and one variable may be bound to several meshes.
            auto* info = new OvValueInfo(*stateVar->info());
            // If the mesh refuses the value set, the copy still belongs to this method and is
            // freed.
            if (!mesh->addNodeValueSet(info, -1, -1)) {
                delete info;
                return false;
            }
        }
    }
    return true;
}

namespace {

// One loop for the lists of conditions and discontinuity sets: entry i
// built by load (a null object logs message with i), stored by add, then
// handed to stored (i, object), whose false ends the load.
template <class T, class Load, class Add, class Stored>
bool loadEntries(const OvLogCategory& logger, LuaTable& orva, const char* name, const QString& message, Load load,
                 Add add, Stored stored)
{
    LuaStackBalancer balancer(orva.env());
    LuaTable list;
    if (!OvLoaderLists::list(logger, orva, name, list))
        return false;
    const int n = list.size();
    for (int i = 1; i <= n; ++i) {
        LuaStackBalancer entryBalancer(orva.env());
        LuaTable entry;
        if (!OvLoaderLists::entry(logger, list, name, i, entry))
            return false;
        // T appears in no parameter, so callers have to name it in angle brackets. The load
        // function returns a new object or null.
        T* object = load(entry);
        if (!object) {
            // The message has to contain %1, which is replaced by the position in the list counted
            // from 1.
            OV_LOG(logger, FatalLevel, message.arg(i));
            return false;
        }
        // A repeated id (a rewritten list) is not stored.
        if (!add(object)) {
            // The message reads the id from the object, so it has to be logged before the delete.
            OV_LOG(logger, FatalLevel, QCoreApplication::translate("OvModelLoader", "Repeated id '%1' in %2. Bailing out.")
                                           .arg(object->id(), QLatin1String(name)));
            delete object;
            return false;
        }
        // The model already holds the object at this point, so a false result ends the load
        // without deleting it.
        if (!stored(i, object))
            return false;
    }
    return true;
}

// Stands in for the stored step where there is nothing more to do. Any object pointer converts to
// const void*, so one function fits both kinds of condition.
bool noFurtherStep(int, const void*)
{
    return true;
}

}  // namespace

bool OvModelLoader::loadBoundaryConditions(LuaTable& orva, OvModelData* modelData)
{
    // The lambdas capture by reference, which is fine because loadEntries calls them before it
    // returns and does not keep them.
    return loadEntries<OvBoundaryCondition>(
        _logger, orva, "BoundaryConditionsList", tr("Error parsing boundary condition %1'. Bailing out."),
        [&](LuaTable& entry) { return OvBoundaryCondition::loadFromTable(entry, _simulationData, _logger); },
        [&](OvBoundaryCondition* bc) { return modelData->addBoundaryCondition(bc); }, noFurtherStep);
}

bool OvModelLoader::loadContactBoundaryConditions(LuaTable& orva, OvModelData* modelData)
{
    // Same path as the plain boundary conditions, but with a separate list and a separate add
    // method.
    return loadEntries<OvContactBoundaryCondition>(
        _logger, orva, "ContactBoundaryConditionsList",
        tr("Error parsing contact boundary condition '%1'. Bailing out."),
        [&](LuaTable& entry) { return OvContactBoundaryCondition::loadFromTable(entry, _simulationData, _logger); },
        [&](OvContactBoundaryCondition* bc) { return modelData->addContactBoundaryCondition(bc); }, noFurtherStep);
}

bool OvModelLoader::loadDiscontinuitySets(LuaTable& orva, OvModelData* modelData)
{
    return loadEntries<OvDiscontinuitySet>(
        _logger, orva, "DiscontinuitySetList", tr("Error parsing discontinuity set %1. Bailing out."),
        [&](LuaTable& entry) { return OvDiscontinuitySet::loadFromTable(entry, _simulationData, _logger); },
        [&](OvDiscontinuitySet* set) { return modelData->addDiscontinuitySet(set); },
        [&](int i, OvDiscontinuitySet* set) {
            // Runs once the set is stored in the model. If it fails, the set stays there and the
            // whole load returns false.
            if (set->buildIntersectionMaps(_logger))
                return true;
            OV_LOG(_logger, FatalLevel,
                   tr("Error finding discontinuity-mesh intersections for set %1. Bailing out.").arg(i));
            return false;
        });
}
