/*
 * Registers solvers and physics under their ids, logs them and deletes them. An added object stays
 * in its map until clear or the destructor runs, and both free it through destroyAll. The maps are
 * sorted by key, so the log lists entries by id or type name, not in order of registration.
 */
#include "model/OvSolutionData.h"

#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "model/OvNumSolver.h"
#include "model/OvPhysics.h"

#include <QCoreApplication>

OvSolutionData::~OvSolutionData()
{
    destroyAll();
}

bool OvSolutionData::addNumSolver(OvNumSolver* solver)
{
    // Tested first because QMap::insert would replace the pointer under a taken id, and the
    // registry would lose the object it owns.
    if (_numSolvers.contains(solver->id()))
        return false;
    _numSolvers.insert(solver->id(), solver);
    return true;
}

bool OvSolutionData::addPhysics(OvPhysics* physics)
{
    if (_physics.contains(physics->id()))
        return false;
    _physics.insert(physics->id(), physics);
    return true;
}

bool OvSolutionData::addProcessSet(const QString& typeName, const QString& pluginName)
{
    if (_processSets.contains(typeName))
        return false;
    _processSets.insert(typeName, pluginName);
    return true;
}

// Frees the objects but leaves their pointers in the maps, so a caller that lives on must empty
// both maps before anything reads them, as clear does. Physics go before solvers.
void OvSolutionData::destroyAll()
{
    for (OvPhysics* physics : qAsConst(_physics))
        delete physics;
    for (OvNumSolver* solver : qAsConst(_numSolvers))
        delete solver;
}

void OvSolutionData::clear()
{
    destroyAll();
    _mainScript = LuaFunction();
    _processSets.clear();
    _physics.clear();
    _numSolvers.clear();
}

void OvSolutionData::printInfo(const OvLogCategory& logger) const
{
    // With the info level off, no object's printParameters is called.
    if (!logger.isEnabled(InfoLevel))
        return;
    const auto tr = [](const char* text) { return QCoreApplication::translate("OvSolutionData", text); };
    const QString separator = QStringLiteral("  ") + QString(51, QLatin1Char('-'));
    const auto line = [&logger](const QString& text) { logger.log(InfoLevel, text); };
    const auto header = [&](const char* title) {
        line(separator);
        line(tr(title));
        line(separator);
    };

    header("  1) Numerical solvers:");
    {
        // The braces end the indenter's life before the next header is written.
        OvLogIdenter indent(2);
        for (OvNumSolver* solver : _numSolvers) {
            solver->printParameters(logger);
            line(QString());
        }
    }
    header("  2) Physical methods:");
    {
        OvLogIdenter indent(2);
        for (OvPhysics* physics : _physics) {
            physics->printParameters(logger);
            line(QString());
        }
    }
    header("  3) Available process sets:");
    for (auto it = _processSets.constBegin(); it != _processSets.constEnd(); ++it)
        line(QStringLiteral("    %1").arg(it.key()));
    line(QString());
    line(separator);
}
