/*
 * Lets scripts read a contact property by three indices: property row, b.c. line, and node or
 * boundary cell within that line. Both value() and valueStr() pass through parseIndex3(), which
 * turns the 1-based arguments into a checked 0-based triple, then read an optional coordinate and
 * ask the native accessor. The boundary condition is kept beside the accessor because the index
 * limits come from it.
 */
#include "OvLuaContactBoundaryConditionAccessor.h"

#include <QCoreApplication>

#include "OvLuakit.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"

const OvLuaMethodEntry<OvLuaContactBoundaryConditionAccessor> OvLuaContactBoundaryConditionAccessor::methods[] = {
    {"value", &OvLuaContactBoundaryConditionAccessor::value},
    {"valueStr", &OvLuaContactBoundaryConditionAccessor::valueStr},
    {nullptr, nullptr}};

OvLuaContactBoundaryConditionAccessor::OvLuaContactBoundaryConditionAccessor(
    OvContactBoundaryConditionAccessor* accessor, const OvContactBoundaryCondition* bc, const OvLogCategory& logger,
    bool owned)
    : OvLuaBCAccessor<OvContactBoundaryConditionAccessor, OvContactBoundaryCondition>(accessor, bc, logger, owned)
{
}

OvLuaContactBoundaryConditionAccessor::~OvLuaContactBoundaryConditionAccessor() = default;

void* OvLuaContactBoundaryConditionAccessor::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaContactBoundaryConditionAccessor::typeName() const
{
    return "contactBcAccessor";
}

void OvLuaContactBoundaryConditionAccessor::fillMetatable(lua_State* L, int index)
{
    OvLuaBCAccessor<OvContactBoundaryConditionAccessor, OvContactBoundaryCondition>::fillMetatable(L, index);
    addMethods(L, index, methods);
}

// The accessor stores one value per property row.
int OvLuaContactBoundaryConditionAccessor::numRows() const
{
    return _bc->numPropertyValues();
}

OvLuaContactBoundaryConditionAccessor::I OvLuaContactBoundaryConditionAccessor::parseIndex3(
    lua_State* L, int pos, const QString& methodName) const
{
    // Uses the context 'OvLuaAccessor' and not the class name, so the messages are looked up
    // there.
    const auto tr = [](const char* text) { return QCoreApplication::translate("OvLuaAccessor", text); };
    // Three consecutive arguments are read, starting at pos; script indices 1, 1, 1 become 0, 0,
    // 0.
    I at{OvLuakit::checkInt(L, pos) - 1, OvLuakit::checkInt(L, pos + 1) - 1, OvLuakit::checkInt(L, pos + 2) - 1};
    if (at.propertyRow < 0 || at.propertyRow >= _bc->numPropertyValues())
        OvLuakit::raise(L, tr("Error: Invalid contact boundary condition property index in call to %1.").arg(methodName));
    // The line has to be checked before the switch, which uses it to ask for the number of nodes
    // or boundary cells.
    if (at.row < 0 || at.row >= _bc->numValues())
        OvLuakit::raise(L, tr("Error: Invalid contact boundary condition b.c. index in call to %1.").arg(methodName));
    switch (_bc->bcType()) {
    case OvBoundaryConditionBase::BC_NODE:
        if (at.sub < 0 || at.sub >= _bc->numNodes(at.row))
            OvLuakit::raise(L, tr("Error: Invalid node list index in call to %1.").arg(methodName));
        break;
    case OvBoundaryConditionBase::BC_CELL:
        // A cell condition has no list below the line, so whatever number the script gave is
        // replaced by 0. The argument still takes its place and is read by checkInt() above.
        at.sub = 0;
        break;
    default:
        // Every type other than node and cell is indexed by its boundary cells.
        if (at.sub < 0 || at.sub >= _bc->numBoundaryCells(at.row))
            OvLuakit::raise(L, tr("Error: Invalid cell list index in call to %1.").arg(methodName));
    }
    return at;
}

int OvLuaContactBoundaryConditionAccessor::value(lua_State* L)
{
    const QString name = QStringLiteral("'accessor':value()");
    const I at = parseIndex3(L, 2, name);
    arma::Col<double> coord;
    parseCoord(L, 5, name, coord);
    // An empty vector stands for no coordinate and is passed on as a null pointer, so the accessor
    // doesn't receive a vector of length zero.
    pushResult(L, _accessor->valueAt(at.propertyRow, at.row, at.sub, coord.n_elem ? &coord : nullptr));
    return 1;
}

int OvLuaContactBoundaryConditionAccessor::valueStr(lua_State* L)
{
    const QString name = QStringLiteral("'accessor':valueStr()");
    const I at = parseIndex3(L, 2, name);
    arma::Col<double> coord;
    parseCoord(L, 5, name, coord);
    Options o;
    // Options are read from position 6, after the three indices and the coordinate. The positions
    // are fixed, so options don't move up when there is no coordinate.
    parseOptions(L, 6, o);
    OvLuakit::pushText(L, _accessor->valueStr(at.propertyRow, at.row, at.sub, o.evalFunctions, o.defNil, o.fieldWidth,
                                              o.format, o.precision, coord.n_elem ? &coord : nullptr));
    return 1;
}
