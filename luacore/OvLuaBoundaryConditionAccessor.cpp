/*
 * Adds reading to the row-based property accessor of an ordinary boundary condition. Both readers
 * take a row, a sub number and an optional coordinate from the Lua stack, and valueStr also takes
 * formatting options. parseIndex2 turns the two numbers into 0-based indexes and checks the second
 * against the list that the condition type uses.
 */
#include "OvLuaBoundaryConditionAccessor.h"

#include <QCoreApplication>

#include "OvLuakit.h"
#include "mesh/OvBoundaryConditionAccessor.h"

const OvLuaMethodEntry<OvLuaBoundaryConditionAccessor> OvLuaBoundaryConditionAccessor::methods[] = {
    {"value", &OvLuaBoundaryConditionAccessor::value},
    {"valueStr", &OvLuaBoundaryConditionAccessor::valueStr},
    {nullptr, nullptr}};

OvLuaBoundaryConditionAccessor::OvLuaBoundaryConditionAccessor(OvBoundaryConditionAccessor* accessor,
                                                               const OvBoundaryCondition* bc,
                                                               const OvLogCategory& logger, bool owned)
    : OvLuaBCAccessor<OvBoundaryConditionAccessor, OvBoundaryCondition>(accessor, bc, logger, owned)
{
}

OvLuaBoundaryConditionAccessor::~OvLuaBoundaryConditionAccessor() = default;

void* OvLuaBoundaryConditionAccessor::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaBoundaryConditionAccessor::typeName() const
{
    return "bcAccessor";
}

void OvLuaBoundaryConditionAccessor::fillMetatable(lua_State* L, int index)
{
    OvLuaBCAccessor<OvBoundaryConditionAccessor, OvBoundaryCondition>::fillMetatable(L, index);
    addMethods(L, index, methods);
}

int OvLuaBoundaryConditionAccessor::numRows() const
{
    // This count is the upper limit that parseIndex1 applies, so it ties valid rows to the lines
    // of the condition.
    return _bc->numValues();
}

QPair<int, int> OvLuaBoundaryConditionAccessor::parseIndex2(lua_State* L, int pos, const QString& methodName) const
{
    // The row is checked first because numNodes and numBoundaryCells below are asked about that
    // row.
    const int row = parseIndex1(L, pos, methodName);
    int sub = OvLuakit::checkInt(L, pos + 1) - 1;
    const auto tr = [](const char* text) { return QCoreApplication::translate("OvLuaAccessor", text); };
    // Arguments 2 and 3 give {1, 2} for a node condition whose second line has at least 3 nodes. A
    // cell condition has one cell per line, so the same arguments give {1, 0}. The default case
    // handles edges and faces.
    switch (_bc->bcType()) {
    case OvBoundaryConditionBase::BC_NODE:
        if (sub < 0 || sub >= _bc->numNodes(row))
            OvLuakit::raise(L, tr("Error: Invalid node list index in call to %1.").arg(methodName));
        break;
    case OvBoundaryConditionBase::BC_CELL:
        sub = 0;
        break;
    default:
        if (sub < 0 || sub >= _bc->numBoundaryCells(row))
            OvLuakit::raise(L, tr("Error: Invalid cell list index in call to %1.").arg(methodName));
    }
    return {row, sub};
}

int OvLuaBoundaryConditionAccessor::value(lua_State* L)
{
    const QString name = QStringLiteral("'accessor':value()");
    const auto at = parseIndex2(L, 2, name);
    arma::Col<double> coord;
    parseCoord(L, 4, name, coord);
    // An empty coordinate vector is passed on as a null pointer, which tells the accessor that no
    // coordinate was given.
    pushResult(L, _accessor->valueAt(at.first, at.second, coord.n_elem ? &coord : nullptr));
    return 1;
}

int OvLuaBoundaryConditionAccessor::valueStr(lua_State* L)
{
    const QString name = QStringLiteral("'accessor':valueStr()");
    const auto at = parseIndex2(L, 2, name);
    arma::Col<double> coord;
    parseCoord(L, 4, name, coord);
    Options o;
    // Options follow the coordinate, so a script that wants options but no coordinate still has to
    // fill position 4.
    parseOptions(L, 5, o);
    OvLuakit::pushText(L, _accessor->valueStr(at.first, at.second, o.evalFunctions, o.defNil, o.fieldWidth, o.format,
                                              o.precision, coord.n_elem ? &coord : nullptr));
    return 1;
}
