/*
 * Gives Lua scripts access to the values an OvGaussAccessor keeps per cell and integration point.
 * Methods that address a point go through parseIndex, which checks the cell and turns the script's
 * 1-based point number into the accessor's 0-based one; numPoints needs the cell alone. After that
 * the call is passed to the accessor, and the result is pushed with helpers from the base class or
 * OvLuakit. Since cell and point take stack positions 2 and 3, further arguments start at 4.
 */
#include "OvLuaGaussAccessor.h"

#include <QCoreApplication>

#include "OvLuaCell.h"
#include "OvLuakit.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaAccessor", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaGaussAccessor> OvLuaGaussAccessor::methods[] = {
    {"numPoints", &OvLuaGaussAccessor::numPoints},
    {"isDefValue", &OvLuaGaussAccessor::isDefValue},
    {"isFunction", &OvLuaGaussAccessor::isFunction},
    {"value", &OvLuaGaussAccessor::value},
    {"setValue", &OvLuaGaussAccessor::setValue},
    {"setValueAsDef", &OvLuaGaussAccessor::setValueAsDef},
    {"valueStr", &OvLuaGaussAccessor::valueStr},
    {"functionId", &OvLuaGaussAccessor::functionId},
    {nullptr, nullptr}};

// mesh is only stored, never deleted here, and may be null; cellArg then accepts cells of any
// mesh. accessor and owned go to the base class.
OvLuaGaussAccessor::OvLuaGaussAccessor(OvGaussAccessor* accessor, OvElementMesh* mesh, const OvLogCategory& logger,
                                       bool owned)
    : OvLuaAccessorBase<OvGaussAccessor>(accessor, logger, owned), _mesh(mesh)
{
}

OvLuaGaussAccessor::~OvLuaGaussAccessor() = default;

void* OvLuaGaussAccessor::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaGaussAccessor::typeName() const
{
    return "gaussAccessor";
}

// The base class fills the table first, then this class adds its own entries to the same one.
void OvLuaGaussAccessor::fillMetatable(lua_State* L, int index)
{
    OvLuaAccessorBase<OvGaussAccessor>::fillMetatable(L, index);
    addMethods(L, index, methods);
}

// The accessor reads the cell's points without checks: a cell of another
// mesh would index outside its values.
const OvCell* OvLuaGaussAccessor::cellArg(lua_State* L, int pos, const QString& error) const
{
    auto* object = toObject<OvLuaCell>(L, pos);
    // Rejects three things with the same message: an object that is no cell, a wrapper without a
    // cell, and a cell of a different mesh. The cast brings both mesh pointers to the same type
    // for the comparison.
    if (!object || !object->cell() || (_mesh && object->cell()->mesh() != static_cast<OvCellMesh*>(_mesh)))
        OvLuakit::raise(L, error);
    return object->cell();
}

// The cell is checked first because the range of the point number depends on it. methodName only
// serves the error texts.
QPair<const OvCell*, int> OvLuaGaussAccessor::parseIndex(lua_State* L, int pos, const QString& methodName) const
{
    const OvCell* cell =
        cellArg(L, pos, tr("Error: Invalid index in call to %1.  Expecting a cell object.").arg(methodName));
    const int ip = OvLuakit::checkInt(L, pos + 1) - 1;
    // For a cell with 4 points the script may pass 1 to 4, which become 0 to 3; 0 gives -1 and 5
    // gives 4, and both raise.
    if (ip < 0 || ip >= _accessor->numPoints(cell))
        OvLuakit::raise(L, tr("Error: Invalid integration point number in call to %1.").arg(methodName));
    return {cell, ip};
}

int OvLuaGaussAccessor::numPoints(lua_State* L)
{
    const OvCell* cell =
        cellArg(L, 2, tr("Error: Invalid parameter in call to 'accessor':numPoints().  Expecting a cell object."));
    lua_pushinteger(L, _accessor->numPoints(cell));
    return 1;
}

int OvLuaGaussAccessor::isDefValue(lua_State* L)
{
    const auto at = parseIndex(L, 2, QStringLiteral("'accessor':isDefValue()"));
    lua_pushboolean(L, _accessor->isDefValue(at.first, at.second));
    return 1;
}

int OvLuaGaussAccessor::isFunction(lua_State* L)
{
    const auto at = parseIndex(L, 2, QStringLiteral("'accessor':isFunction()"));
    lua_pushboolean(L, _accessor->isFunction(at.first, at.second));
    return 1;
}

int OvLuaGaussAccessor::functionId(lua_State* L)
{
    const auto at = parseIndex(L, 2, QStringLiteral("'accessor':functionId()"));
    OvLuakit::pushText(L, _accessor->functionId(at.first, at.second));
    return 1;
}

int OvLuaGaussAccessor::setValueAsDef(lua_State* L)
{
    const auto at = parseIndex(L, 2, QStringLiteral("'accessor':setValueAsDef()"));
    _accessor->setValueAsDef(at.first, at.second);
    return 0;
}

int OvLuaGaussAccessor::value(lua_State* L)
{
    const QString name = QStringLiteral("'accessor':value()");
    const auto at = parseIndex(L, 2, name);
    arma::Col<double> coord;
    parseCoord(L, 4, name, coord);
    // Without a coordinate coord stays empty and null is passed on, so the accessor can tell "none
    // given" from a real position.
    pushResult(L, _accessor->valueAt(at.first, at.second, coord.n_elem ? &coord : nullptr));
    return 1;
}

int OvLuaGaussAccessor::valueStr(lua_State* L)
{
    const QString name = QStringLiteral("'accessor':valueStr()");
    const auto at = parseIndex(L, 2, name);
    arma::Col<double> coord;
    parseCoord(L, 4, name, coord);
    // Starts with the defaults of Options; parseOptions reads the script's choices from position
    // 5, after the coordinate.
    Options o;
    parseOptions(L, 5, o);
    OvLuakit::pushText(L, _accessor->valueStr(at.first, at.second, o.evalFunctions, o.defNil, o.fieldWidth, o.format,
                                              o.precision, coord.n_elem ? &coord : nullptr));
    return 1;
}

int OvLuaGaussAccessor::setValue(lua_State* L)
{
    // Adapter between the base class and this accessor: storeValue works out what kind of value
    // the script gave and calls the matching override, while the cell and point stay fixed in at.
    struct At : Store
    {
        At(OvGaussAccessor* a, QPair<const OvCell*, int> p) : accessor(a), at(p) {}
        void scalar(double v) override { accessor->setScalarValue(at.first, at.second, v); }
        void atDim(int dim, double v) override { accessor->setScalarValueAtDim(at.first, at.second, dim, v); }
        void whole(const double* v) override { accessor->setValue(at.first, at.second, v); }
        // Reports failure through the return value and error, and raises nothing itself.
        bool function(const QString& name, QString& error) override
        {
            return accessor->setFunctionFromName(at.first, at.second, name, error);
        }
        OvGaussAccessor* accessor;
        QPair<const OvCell*, int> at;
    } at(_accessor, parseIndex(L, 2, QStringLiteral("'accessor':setValue()")));
    // Reached only with a valid cell and point, since parseIndex raises while at is being built; a
    // bad index therefore writes nothing.
    storeValue(L, 4, 4, at);
    return 0;
}
