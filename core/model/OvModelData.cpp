/*
 * Keeps the model's objects in maps keyed by id and deletes them when the registry is cleared or
 * destroyed. The add methods go through addById, so ownership passes just when the id was free.
 * State variables need more: addStateVar checks the dof budget, registers the variable, then
 * writes the base dof and group id into it, drawing on _numStateVarDofs and _stateVarGroups, which
 * clear() resets along with the maps. printInfo walks the same maps and logs one numbered section
 * per kind, in key order rather than order of registration.
 */
#include "model/OvModelData.h"

#include "discontinuity/OvDiscontinuitySet.h"
#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvMesh.h"
#include "model/OvPluginData.h"
#include "model/OvSimulationData.h"
#include "model/OvPropertySet.h"
#include "model/OvSpatialIndex.h"
#include "model/OvStateVar.h"
#include "model/OvUserFunction.h"
#include "model/OvValueInfo.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvModelData", text);
}

template <class T>
bool addById(QMap<QString, T*>& registry, T* object, const QString& id)
{
    // QMap::insert would replace the pointer under a taken id, and the object held there would
    // leak.
    if (registry.contains(id))
        return false;
    registry.insert(id, object);
    return true;
}

// Leaves the deleted pointers in the map, so the caller must clear it or let it die before anyone
// reads it again.
template <class T>
void destroyEach(const QMap<QString, T*>& registry)
{
    for (T* object : registry)
        delete object;
}

QString affectedNodesTag(const OvValueInfo* info)
{
    switch (int(info->affectedNodes())) {
    case 1:
        return QStringLiteral(" [g] ");
    case 2:
        return QStringLiteral(" [b] ");
    default:
        return QString();
    }
}

}  // namespace

OvModelData::OvModelData()
{
    // The unnamed group holds id 0 from the start, so variables without a group name get 0 and the
    // first named group gets 1.
    _stateVarGroups.insert(QString(), 0);
}

OvModelData::~OvModelData()
{
    destroyAll();
}

bool OvModelData::addPropertySet(OvPropertySet* ps)
{
    return addById(_propertySets, ps, ps->id());
}

bool OvModelData::addMesh(OvMesh* mesh)
{
    return addById(_meshes, mesh, mesh->id());
}

bool OvModelData::addUserFunction(OvUserFunction* uf)
{
    return addById(_userFunctions, uf, uf->id());
}

bool OvModelData::addBoundaryCondition(OvBoundaryCondition* bc)
{
    return addById(_boundaryConditions, bc, bc->id());
}

bool OvModelData::addContactBoundaryCondition(OvContactBoundaryCondition* bc)
{
    return addById(_contactBoundaryConditions, bc, bc->id());
}

bool OvModelData::addSpatialIndex(OvSpatialIndex* si)
{
    return addById(_spatialIndices, si, si->id());
}

bool OvModelData::addDiscontinuitySet(OvDiscontinuitySet* ds)
{
    return addById(_discontinuitySets, ds, ds->id());
}

// The refusals come before the first write to the variable or the counters, which is what keeps a
// failed call without effect.
bool OvModelData::addStateVar(OvStateVar* sv)
{
    const int base = sv->baseDof();
    const int dim = sv->dim();
    // _numStateVarDofs is the next base to hand out: at 62, a variable with dim 2 gets base 62 and
    // brings the count to 64, while dim 3 would reach 65 and is refused.
    if (base == -1 && _numStateVarDofs + dim > MaxStateVarDofs)
        return false;
    // A preset range that leaves the 64 node dofs would alias another
    // variable's dofs in the per-node masks.
    if (base != -1 && (base < 0 || base + dim > MaxStateVarDofs))
        return false;
    if (!addById(_stateVars, sv, sv->id()))
        return false;
    if (base == -1) {
        sv->setBaseDof(_numStateVarDofs);
        _numStateVarDofs += dim;
    }
    sv->setGroupId(groupId(sv->groupName()));
    return true;
}

// Looks the name up and otherwise numbers it by the current map size: with the unnamed group and
// one named group present, the next new name gets 2. The size has to be read before the insert,
// which changes it.
int OvModelData::groupId(const QString& name)
{
    const auto it = _stateVarGroups.constFind(name);
    if (it != _stateVarGroups.constEnd() && it.value() != -1)
        return it.value();
    const int id = _stateVarGroups.size();
    _stateVarGroups.insert(name, id);
    return id;
}

void OvModelData::setStateVarGroupName(OvStateVar* sv, const QString& name)
{
    sv->setGroupId(name, groupId(name));
}

bool OvModelData::addPluginData(OvPluginData* pd)
{
    // operator[] creates the inner map for a type on its first use. Ids need to be unique just
    // within a type, so two types may each hold the same id.
    QMap<QString, OvPluginData*>& ofType = _pluginData[pd->typeName()];
    return addById(ofType, pd, pd->id());
}

void OvModelData::destroyAll()
{
    destroyEach(_stateVars);
    destroyEach(_propertySets);
    destroyEach(_meshes);
    destroyEach(_userFunctions);
    destroyEach(_boundaryConditions);
    destroyEach(_contactBoundaryConditions);
    destroyEach(_spatialIndices);
    destroyEach(_discontinuitySets);
    for (const auto& ofType : qAsConst(_pluginData))
        destroyEach(ofType);
}

// The objects are deleted through the maps, so destroyAll has to run before the maps are emptied,
// and a registry handled in one step must be handled in the other.
void OvModelData::clear()
{
    destroyAll();
    _stateVars.clear();
    _propertySets.clear();
    _meshes.clear();
    _userFunctions.clear();
    _boundaryConditions.clear();
    _contactBoundaryConditions.clear();
    _spatialIndices.clear();
    _discontinuitySets.clear();
    _pluginData.clear();
    _stateVarGroups.clear();
    // Restores the constructor's entry; without it the first group asked for after a clear would
    // get id 0 whatever its name.
    _stateVarGroups.insert(QString(), 0);
    _numStateVarDofs = 0;
}

void OvModelData::printInfo(const OvLogCategory& logger, const OvSimulationData* simData) const
{
    if (!logger.isEnabled(InfoLevel))
        return;
    const QString separator = QStringLiteral("  ") + QString(51, QLatin1Char('-'));
    const auto line = [&logger](const QString& text) { logger.log(InfoLevel, text); };
    const auto header = [&](const char* title) {
        line(tr(title));
        line(separator);
    };

    header("  1) State variables:");
    for (const OvStateVar* sv : _stateVars) {
        const OvValueInfo* info = sv->info();
        // The multi-argument arg() fills the markers in one pass, so a percent sign in an id or
        // description is not taken for a marker, and the markers may stand out of order.
        if (info->isScalar())
            line(tr("    %1 (%2)%5 - Base dof: %4 - %3")
                     .arg(sv->id(), info->unit().name(), sv->description(), QString::number(sv->baseDof()),
                          affectedNodesTag(info)));
        else
            line(tr("    %1[%5] (%2)%6 - Base dof: %4 - %3")
                     .arg(sv->id(), info->unit().name(), sv->description(), QString::number(sv->baseDof()),
                          QString::number(sv->dim()), affectedNodesTag(info)));
    }
    line(QString());
    line(separator);

    header("  2) User Functions:");
    for (const OvUserFunction* uf : _userFunctions) {
        const QString target = uf->type() == OV_NODE_FUNCTION ? tr("nodes") : tr("cells");
        if (uf->isCFunction())
            line(tr("    %1: C function '%2' applied on %3 ").arg(uf->id(), uf->cFunctionName(), target));
        else
            line(tr("    %1: Lua function applied on %2 ").arg(uf->id(), target));
        int n = 1;
        for (const OvUserFunction::OvUserFunctionParameter& p : uf->parameterList()) {
            // dim is zero-based with -1 for none, so dim 0 prints as at dim=1. History 0 and the
            // default interpolation likewise leave no trace in the line.
            const QString dim = p.dim != -1 ? tr(" at dim=%1").arg(p.dim + 1) : QString();
            const QString state = p.history != 0 ? tr(" at state=%1").arg(p.history) : QString();
            const QString interp = p.interpType != OV_INTERP_DEFAULT
                                       ? tr(" [Interp. type = %1]").arg(OvInterpolator::interpolatorTypeToStr(p.interpType, p.interpParam))
                                       : QString();
            line(tr("      Param %1: %2(%3)%4%5%6").arg(QString::number(n++), p.name, p.unit.name(), dim, state, interp));
        }
    }
    line(QString());
    line(separator);

    header("  3) Plugin data:");
    {
        // The braces end the indenter's lifetime before the closing separator is printed; the
        // later sections do the same.
        OvLogIdenter indent(2);
        for (const auto& ofType : _pluginData)
            for (const OvPluginData* pd : ofType) {
                pd->printParameters(logger);
                line(QString());
            }
    }
    line(separator);

    header("  4) Property Sets:");
    {
        OvLogIdenter indent(2);
        for (OvPropertySet* ps : _propertySets) {
            ps->printParameters(logger);
            ps->printValues(logger);
            line(QString());
        }
    }
    line(separator);

    header("  5) Meshes:");
    {
        OvLogIdenter indent(2);
        for (OvMesh* mesh : _meshes) {
            mesh->printParameters(logger);
            line(QString());
        }
    }
    line(separator);

    // Read once for both boundary sections; without simulation data, or without the option, it is
    // 0.
    const int bcRows = simData ? simData->optionValue(QStringLiteral("defBCSummaryPrint"), 0).toInt() : 0;
    header("  6) Boundary conditions:");
    {
        OvLogIdenter indent(2);
        for (const OvBoundaryCondition* bc : _boundaryConditions) {
            bc->print(logger, InfoLevel, bcRows);
            line(QString());
        }
    }
    line(separator);
    header("  7) Contact Boundary conditions:");
    {
        OvLogIdenter indent(2);
        for (const OvContactBoundaryCondition* bc : _contactBoundaryConditions) {
            bc->print(logger, InfoLevel, bcRows);
            line(QString());
        }
    }
    line(separator);

    header("  8) Spatial indices:");
    {
        OvLogIdenter indent(2);
        for (OvSpatialIndex* si : _spatialIndices) {
            si->printParameters(logger);
            line(QString());
        }
    }
    line(separator);

    header("  9) Discontinuity sets:");
    {
        OvLogIdenter indent(2);
        for (const OvDiscontinuitySet* ds : _discontinuitySets) {
            ds->printParameters(logger, InfoLevel);
            line(QString());
        }
    }
    line(separator);
}
