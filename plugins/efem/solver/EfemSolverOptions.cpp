/*
 * Fills the option record from a Lua table: names become enum values, lengths and tolerances are
 * checked, and switches are read as booleans.
 */
#include "solver/EfemSolverOptions.h"

#include "OvLuakit.h"

#include <luakit/LuaEnv.h>
#include <luakit/LuaTable.h>

#include <QCoreApplication>

#include <cmath>

namespace {

// Each list follows the order of its enum, because the index found is stored as the enum value:
// "centroid" is 1, as is Centroid. The null ends the list.
const char* propagationNames[] = {"maxps", "maxpe", nullptr};
const char* zoneNames[] = {"tip", "centroid", "nonLocalQuad", "nonLocalCircle", nullptr};
const char* weightNames[] = {"uniform", "gauss", "cubic", nullptr};
const char* modelNames[] = {"BrooksAndCorey", "vanGenuchtenMualem", nullptr};

void loadName(LuaTable& table, const char* key, const char** names, int* field)
{
    const QString text = table.getField(key).toString();
    // A missing or empty name keeps the field's present value.
    if (!text.isEmpty())
        *field = OvLuakit::stringOptionIndex(text, names, table.env()->state(), key);
}

// A tolerance or length: zero, negative or not finite would make the
// enrichment geometry meaningless.
void loadPositive(LuaTable& table, const char* key, double* field)
{
    // A number out of range gets this message, anything else the reader's.
    const QVariant v = table.getField(key);
    bool isNumber = false;
    const double d = v.toDouble(&isNumber);
    // Booleans convert to numbers, so they are excluded here and left to the reader's own message.
    // The negated test also catches NaN.
    if (isNumber && v.userType() != QMetaType::Bool && !(std::isfinite(d) && d > 0.0))
        OvLuakit::raise(table.env()->state(),
                        QCoreApplication::translate("EfemSolverOptions",
                                                    "Invalid value for option field %1.  Expecting a positive finite "
                                                    "number.")
                            .arg(QString::fromLatin1(key)));
    OvLuakit::checkAndLoadDoubleOption(table, key, field);
}

}  // namespace

void EfemSolverOptions::loadFromTable(LuaTable& table)
{
    loadName(table, "propagationCriteria", propagationNames, &propagationCriterion);
    loadName(table, "evaluationZone", zoneNames, &evaluationZone);
    loadName(table, "weightFunction", weightNames, &weightFunction);
    loadPositive(table, "geometricTol", &geometricTol);
    loadPositive(table, "radius", &radius);
    // Switches are assigned unconditionally: a missing key turns an earlier true back to false,
    // unlike the names above.
    noPreProcessing = table.getField("noPreProcessing").toBool();
    noPostProcessing = table.getField("noPostProcessing").toBool();
    noCubicLaw = table.getField("noCubicLaw").toBool();
    multiPhasic = table.getField("multiPhasic").toBool();
    loadName(table, "saturationRelativePermeabilityModel", modelNames, &relativePermeabilityModel);
    nonIsoThermal = table.getField("nonIsoThermal").toBool();
}
