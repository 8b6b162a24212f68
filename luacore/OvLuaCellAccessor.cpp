/*
 * Lets scripts read the values of a cell accessor, with a cell object as the index. value() and
 * valueStr() both get the cell from parseIndex() and the optional coordinate from parseCoord(),
 * then ask the accessor and push a value or a text.
 */
#include "OvLuaCellAccessor.h"

#include <QCoreApplication>

#include "OvLuaCell.h"
#include "OvLuakit.h"
#include "model/OvCellAccessor.h"

const OvLuaMethodEntry<OvLuaCellAccessor> OvLuaCellAccessor::methods[] = {
    {"value", &OvLuaCellAccessor::value}, {"valueStr", &OvLuaCellAccessor::valueStr}, {nullptr, nullptr}};

OvLuaCellAccessor::OvLuaCellAccessor(OvCellAccessor* accessor, const OvLogCategory& logger, bool owned)
    : OvLuaAccessorIndex<OvCellAccessor, const OvCell*>(accessor, logger, owned)
{
}

OvLuaCellAccessor::~OvLuaCellAccessor() = default;

void* OvLuaCellAccessor::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaCellAccessor::typeName() const
{
    return "cellAccessor";
}

void OvLuaCellAccessor::fillMetatable(lua_State* L, int index)
{
    // The inherited methods are added first, then this class's two, all into the same metatable.
    OvLuaAccessorIndex<OvCellAccessor, const OvCell*>::fillMetatable(L, index);
    addMethods(L, index, methods);
}

// Refuses anything but a cell object, a cell whose mesh has since changed its cells, and a cell
// whose index is outside 0 to size() - 1. All give the same error, so callers can use the result
// without a null test.
const OvCell* OvLuaCellAccessor::parseIndex(lua_State* L, int pos, const QString& methodName) const
{
    auto* object = toObject<OvLuaCell>(L, pos);
    // A cell of another mesh may index past this accessor's values.
    if (!object || !object->cell() || _accessor->queryIndex(object->cell()) < 0 ||
        _accessor->queryIndex(object->cell()) >= _accessor->size())
        OvLuakit::raise(L, QCoreApplication::translate("OvLuaAccessor",
                                                       "Error: Invalid index in call to %1.  Expecting a cell object.")
                               .arg(methodName));
    return object->cell();
}

namespace
{
// The optional 1-based integration point at pos; -1 for none (absent or 0).
int pointArg(lua_State* L, int pos)
{
    return lua_isnoneornil(L, pos) ? -1 : OvLuakit::checkInt(L, pos) - 1;
}
}  // namespace

int OvLuaCellAccessor::value(lua_State* L)
{
    const QString name = QStringLiteral("'accessor':value()");
    const OvCell* cell = parseIndex(L, 2, name);
    arma::Col<double> coord;
    parseCoord(L, 3, name, coord);
    // An empty coord means none was given and is passed as null. The integration point is argument
    // 4 here.
    pushResult(L, _accessor->valueAt(cell, coord.n_elem ? &coord : nullptr, pointArg(L, 4)));
    return 1;
}

int OvLuaCellAccessor::valueStr(lua_State* L)
{
    const QString name = QStringLiteral("'accessor':valueStr()");
    const OvCell* cell = parseIndex(L, 2, name);
    arma::Col<double> coord;
    parseCoord(L, 3, name, coord);
    Options o;
    // The options take position 4, which moves the integration point to 5.
    parseOptions(L, 4, o);
    OvLuakit::pushText(L, _accessor->valueStr(cell, o.evalFunctions, o.defNil, o.fieldWidth, o.format, o.precision,
                                              coord.n_elem ? &coord : nullptr, pointArg(L, 5)));
    return 1;
}
