/*
 * Turns the option table of a fem call into the fields of OvpFemSolverOptions. Named choices go
 * through null-terminated name lists, where the position of the matching name is handed to a
 * setter. Numbers go through range-checked OvLuakit loaders, and groups of switches are folded
 * into bit masks. loadFromTable drives it all and writes each field as soon as it is read, so the
 * order of the reads decides what has changed when a bad value stops the load. Tolerance and
 * convergence criterion have loaders of their own because they accept either a table or a single
 * value.
 */
#include "solver/OvpFemSolverOptions.h"

#include "OvLuakit.h"
#include "luakit/LuaTable.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "utils/OvParseUtils.h"

#include <QCoreApplication>

#include <limits>

namespace {

// The options class is no QObject and has no tr() of its own, so this helper supplies the
// translation context for the error texts.
QString tr(const char* text)
{
    return QCoreApplication::translate("OvpFemSolverOptions", text);
}

// The solvers count steps, attempts and iterations in int.
constexpr unsigned int countMax = std::numeric_limits<int>::max();
// Checked before a Lua number, which arrives as a double, is cast to int: converting a double
// outside the range of int is undefined in C++.
constexpr OvLuakit::NumberRange intRange{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};

// Compares the exact meta type. A missing field gives an invalid QVariant, which fails the test
// too, so callers need no separate check for it.
bool isTable(const QVariant& v)
{
    return v.userType() == qMetaTypeId<LuaTable>();
}

// Ors in the bit of every sub-key of the table that reads true.
int readBits(LuaTable& table, const char* const* keys)
{
    // Bit i belongs to keys[i]. With only the first and third keys true the result is 1 | 4 = 5.
    // Keys that are missing read as false, and the loop stops at the null entry, so a list without
    // one would be read past its end.
    int bits = 0;
    for (int i = 0; keys[i]; ++i)
        if (table.getField(keys[i]).toBool())
            bits |= 1 << i;
    return bits;
}

// The order is tied to OvpFemSolverOptions::PrintOptions, since position i yields the value 1 <<
// i. "linearSystemMatrix" stands at position 7 and so sets 128, PrintLinearSystemMatrix. A new key
// needs the same place in both.
const char* printOptionKeys[] = {"elementMatrices",   "elementVectors",     "elementDofMapping", "assembledMatrix",
                                 "assembledVector",   "globalMatrices",     "globalVectors",     "linearSystemMatrix",
                                 "linearSystemVector", "linearSystemResult", nullptr};

// Bound by position to SaveElementDataOptions in the same way: "saveFiVector" at position 6 sets
// 64, SaveFiVector.
const char* saveOptionKeys[] = {"saveIteration", "savePhysicsId", "savePhysicsHeader", "saveDofMap",
                                "saveDofValues", "saveFeVector",  "saveFiVector",      "saveKMatrix",
                                "saveCMatrix",   "saveMMatrix",   nullptr};

}  // namespace

// Defines one static member that returns its name list. The array is a function-local static, so
// the returned pointer stays valid after the call, and the closing nullptr marks the end for code
// that walks it.
#define OVP_OPTION_LIST(fn, ...)                             \
    const char** OvpFemSolverOptions::fn()                   \
    {                                                        \
        static const char* names[] = {__VA_ARGS__, nullptr}; \
        return names;                                        \
    }

// A name's position is the number kept in the options, here 0 for "static linear" and 1 for
// "static nonlinear". Inserting or reordering names therefore changes the meaning of the stored
// numbers and of the defaults in the header; the same holds for the lists below.
OVP_OPTION_LIST(solverTypeOptions, "static linear", "static nonlinear", "transient linear", "transient nonlinear",
                "transient nonlinear dc", "transient automatic time step", "static automatic step",
                "hydraulic fract", "transient iterative", "dynamic linear", "dynamic nonlinear", "state")
OVP_OPTION_LIST(incrementStrategyOptions, "load control", "displacement control", "cylindrical arc length",
                "spherical arc length", "dissipated energy", "combined arc dissipated energy", "strain control",
                "element control", "external work", "prescribed displacement")
OVP_OPTION_LIST(iterationStrategyOptions, "load control", "displacement control", "linear arc length",
                "cylindrical arc length", "spherical arc length", "dissipated energy",
                "combined arc dissipated energy", "element control", "strain control", "minimal norm",
                "orthogonal residue", "prescribed displacement")
OVP_OPTION_LIST(newtonRaphsonModeOptions, "full", "modified", "broyden", "bfgs")
OVP_OPTION_LIST(integrationSchemeOptions, "explicit", "crank_nicolson", "implicit")
OVP_OPTION_LIST(geostaticTypeOptions, "none", "fixedNode", "selfWeight")
OVP_OPTION_LIST(couplingStrategyOptions, "fully", "iterative")
OVP_OPTION_LIST(transientLinearOptions, "Implicit", "Runge-Kutta-2", "Runge-Kutta-4", "Runge-Kutta-6")
OVP_OPTION_LIST(reductionMethodOptions, "noReduction", "Guyan_Reduction")
OVP_OPTION_LIST(timeIncrementAdaptativeOptions, "userDefined", "rate_based", "maxIncrementTransientVar")
OVP_OPTION_LIST(AccurateMethodOptions, "firstOrder", "secondOrder")
OVP_OPTION_LIST(asssemblerModeOptions, "automatic", "add fixed dofs", "remove fixed dofs")
OVP_OPTION_LIST(convergenceCriterionOptions, "load", "displacement", "velocity", "flux")

#undef OVP_OPTION_LIST

void OvpFemSolverOptions::setIntegrationScheme(int v)
{
    // Follows the order of integrationSchemeOptions: "explicit" gives 0.0, "crank_nicolson" 0.5
    // and "implicit" 1.0. The weight is stored, not the position.
    static const double weights[] = {0.0, 0.5, 1.0};
    // A position outside the table leaves the previous weight in place.
    if (v >= 0 && v < 3)
        integrationWeight = weights[v];
}

// Builds one tolerance for each state variable group of the model. A number applies to all groups,
// a table sets groups by name, and a missing field leaves 1e-5 everywhere.
void OvpFemSolverOptions::loadTolerance(LuaTable& table, OvSimulationData* simulationData)
{
    const QMap<QString, int>& groups = simulationData->modelData()->stateVarGroupNames();
    // Resizes as well as fills, so values from an earlier load are gone before the field is looked
    // at and the vector always matches the current model.
    tolerance.fill(1e-5, groups.size());
    const QVariant v = table.getField("tolerance");
    if (!v.isValid())
        return;
    lua_State* L = table.env()->state();
    if (isTable(v)) {
        LuaTable t = v.value<LuaTable>();
        // Walks the groups of the model, not the keys of the table, so a key that names no group
        // is passed over silently. With groups u at 0 and p at 1, the table {u = 1e-3} gives 1e-3
        // for u and leaves 1e-5 for p.
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            const QVariant g = t.getField(it.key());
            if (!g.isValid() || it.value() < 0 || it.value() >= tolerance.size())
                continue;
            // Kept in a named variable so that the pointer from constData() stays valid during the
            // check. It also carries the group name, as in "tolerance.u".
            const QByteArray key = "tolerance." + it.key().toUtf8();
            tolerance[it.value()] = OvLuakit::checkNumberValue(L, g, key.constData(), OvLuakit::positiveNumber);
        }
        return;
    }
    bool ok = false;
    // QVariant converts true to 1.0 and reports success, so booleans have to be refused by type in
    // the next test.
    v.toDouble(&ok);
    if (!ok || v.type() == QVariant::Bool)
        OvLuakit::raise(L, tr("Invalid value for option field tolerance. Expecting a number or a table."));
    // Without a size argument fill() keeps the length set above and overwrites each entry.
    tolerance.fill(OvLuakit::checkNumberValue(L, v, "tolerance", OvLuakit::positiveNumber));
}

// Accepts a plain value or a table holding exactly one name. A missing field keeps the current
// criterion.
void OvpFemSolverOptions::loadConvergenceCriterion(LuaTable& table)
{
    // Consumers compare the field with one position, so only one name is
    // meaningful.
    const QVariant v = table.getField("convergenceCriterion");
    if (!v.isValid())
        return;
    lua_State* L = table.env()->state();
    // Staying empty is the common sign of failure: a table with no name or with two, such as
    // {"load", "flux"}, and a value of an unsuitable type all end in the one error below.
    QString name;
    if (isTable(v)) {
        LuaTable t = v.value<LuaTable>();
        const QStringList names = t.toStringList();
        if (names.size() == 1)
            name = names.first();
    } else if (v.type() == QVariant::String || v.canConvert<double>()) {
        name = v.toString();
    }
    if (name.isEmpty())
        OvLuakit::raise(L, tr("Invalid value for option field convergenceCriterion. Expecting one name."));
    convergenceCriterion = OvLuakit::stringOptionIndex(name, convergenceCriterionOptions(), L, "convergenceCriterion");
}

void OvpFemSolverOptions::loadFromTable(LuaTable& table, OvSimulationData* simulationData)
{
    // The top is restored by hand on the normal path only: restoring it
    // while a raised error unwinds would replace the error message.
    lua_State* L = table.env()->state();
    const int top = lua_gettop(L);

    // An absent or empty text keeps the current setting. Going through a setter instead of a field
    // pointer lets integrationScheme store a weight while the other names store their position.
    auto byName = [&](const char* key, const char** list, void (OvpFemSolverOptions::*setter)(int)) {
        const QString text = table.getField(key).toString();
        if (!text.isEmpty())
            (this->*setter)(OvLuakit::stringOptionIndex(text, list, L, key));
    };
    // A missing key writes false here, whereas the named options keep their value. On a new object
    // this makes no difference because the flags read this way all start as false; on a second
    // load it clears them.
    auto flag = [&](const char* key, bool* target) { *target = table.getField(key).toBool(); };

    const QVariant print = table.getField("printOptions");
    if (isTable(print)) {
        LuaTable p = print.value<LuaTable>();
        // Adds to the bits already set, so a second load can switch printing on but not off.
        printOptions |= readBits(p, printOptionKeys);
        const QString format = p.getField("format").toString();
        if (!format.isEmpty())
            OvParseUtils::parseFormat(format, &printWidth, &printFormat, &printPrecision);
    }

    // The field is a plain int while the loader wants a pointer to the enum, hence the local copy
    // that is written back only after the call returns.
    OvTaskManager::CellPartitionStrategy strategy = OvTaskManager::CellPartitionStrategy(cellPartitionStrategy);
    OvLuakit::checkAndLoadTaskOptions(table, &numThreads, &numTasks, nullptr, &strategy);
    cellPartitionStrategy = strategy;

    byName("assemblerDofMode", asssemblerModeOptions(), &OvpFemSolverOptions::setAsssemblerMode);

    const QString prefix = table.getField("resultAttributePrefix").toString();
    if (!prefix.isEmpty())
        resultAttributePrefix = prefix;

    // The fields are unsigned, but countMax caps them at the int limit: 3000000000 fits in
    // unsigned and would not fit in the int counters of the solvers.
    OvLuakit::checkAndLoadUnsignedOption(table, "stepsMax", &stepsMax, countMax);
    OvLuakit::checkAndLoadUnsignedOption(table, "attemptsMax", &attemptsMax, countMax);
    OvLuakit::checkAndLoadUnsignedOption(table, "iterationsMax", &iterationsMax, countMax);
    OvLuakit::checkAndLoadUnsignedOption(table, "iterationsDesired", &iterationsDesired, countMax);

    loadConvergenceCriterion(table);
    loadTolerance(table, simulationData);

    const QVariant disp = table.getField("dispControlData");
    if (isTable(disp)) {
        LuaTable d = disp.value<LuaTable>();
        // Lua indices start at 1. An absent entry becomes 0, so {4} is stored as {4, 0}, and a
        // table always leaves exactly two elements.
        auto entry = [&](int i) {
            const QVariant e = d.getIndex(i);
            return e.isValid() ? int(OvLuakit::checkNumberValue(L, e, "dispControlData", intRange)) : 0;
        };
        dispControlData = {entry(1), entry(2)};
    }

    OvLuakit::checkAndLoadDoubleOption(table, "loadMax", &loadMax, OvLuakit::positiveNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "loadMaxIncrement", &loadMaxIncrement, OvLuakit::nonNegativeNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "loadPredictorIncrement", &loadPredictorIncrement);
    OvLuakit::checkAndLoadDoubleOption(table, "loadOld", &loadOld);
    OvLuakit::checkAndLoadDoubleOption(table, "minDissipatedEnergy", &minDissipatedEnergy,
                                       OvLuakit::nonNegativeNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "initialEnergyIncrement", &initialEnergyIncrement);
    flag("loadAdjustStep", &loadAdjustStep);
    flag("normalFlow", &normalFlow);
    flag("crackTracking", &crackTracking);

    OvLuakit::checkAndLoadDoubleOption(table, "timeMax", &timeMax);
    OvLuakit::checkAndLoadDoubleOption(table, "timeInitIncrement", &timeInitIncrement);
    OvLuakit::checkAndLoadDoubleOption(table, "timeMinIncrement", &timeMinIncrement, OvLuakit::nonNegativeNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "timeMaxIncrement", &timeMaxIncrement, OvLuakit::positiveNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "ITOL", &ITOL, OvLuakit::positiveNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "DTOL", &DTOL, OvLuakit::positiveNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "UTOL", &UTOL, OvLuakit::positiveNumber);
    flag("timeAdjustStep", &timeAdjustStep);
    flag("skipLocalErrorCheck", &skipLocalErrorCheck);

    // The factors of the next time increment: growth, safety, and the two
    // cuts, which must shrink it.
    OvLuakit::checkAndLoadDoubleOption(table, "DLTM", &DLTM, OvLuakit::positiveNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "DLTG", &DLTG, OvLuakit::positiveNumber);
    OvLuakit::checkAndLoadDoubleOption(table, "DLTB", &DLTB, OvLuakit::NumberRange{0.0, 1.0, true, false});
    OvLuakit::checkAndLoadDoubleOption(table, "DLTF", &DLTF, OvLuakit::NumberRange{0.0, 1.0, true, true});
    OvLuakit::checkAndLoadUnsignedOption(table, "IncT", &IncT, countMax);
    OvLuakit::checkAndLoadUnsignedOption(table, "IterationsL", &IterationsL, countMax);
    OvLuakit::checkAndLoadUnsignedOption(table, "IterationsG", &IterationsG, countMax);
    flag("timeControl", &timeControl);

    byName("type", solverTypeOptions(), &OvpFemSolverOptions::setSolverType);
    byName("incrementsStrategy", incrementStrategyOptions(), &OvpFemSolverOptions::setIncrementStrategy);
    byName("iterationsStrategy", iterationStrategyOptions(), &OvpFemSolverOptions::setIterationStrategy);
    byName("newtonRaphsonMode", newtonRaphsonModeOptions(), &OvpFemSolverOptions::setNewtonRaphsonMode);
    byName("integrationScheme", integrationSchemeOptions(), &OvpFemSolverOptions::setIntegrationScheme);
    byName("geostaticType", geostaticTypeOptions(), &OvpFemSolverOptions::setGeostaticType);
    byName("couplingStrategy", couplingStrategyOptions(), &OvpFemSolverOptions::setCouplingStrategy);
    byName("linearTransientMethod", transientLinearOptions(), &OvpFemSolverOptions::setLinearTransient);
    byName("reductionMethod", reductionMethodOptions(), &OvpFemSolverOptions::setReductionMethod);
    byName("timeIncrementStrategy", timeIncrementAdaptativeOptions(), &OvpFemSolverOptions::setTimeIncrementStrategy);
    byName("_Order", AccurateMethodOptions(), &OvpFemSolverOptions::setAccurateMethod);

    flag("resetDisplacementToZero", &resetDisplacementToZero);
    flag("saveElementData", &saveElementData);
    // File name and column choice are read only when saving is on; otherwise both keep what they
    // had.
    if (saveElementData) {
        const QString file = table.getField("saveElementDataFile").toString();
        if (!file.isEmpty())
            saveElementDataFile = file;
        const QVariant save = table.getField("saveElementDataOptions");
        if (isTable(save)) {
            LuaTable s = save.value<LuaTable>();
            // Replaces the default mask instead of adding to it. A table with only saveKMatrix =
            // true gives 128, and the header, dof values and Fi columns of the default are
            // dropped.
            saveElementDataOptions = readBits(s, saveOptionKeys);
        }
    }
    lua_settop(L, top);
}
