/*
 * Creates a Gauss-to-element-node interpolator from Lua arguments and runs it for one element at a
 * time. Creation picks the single or the multi-accessor core by whether the values list is empty,
 * and interpolate() relies on that same choice for its cast and for the shape of what it pushes:
 * one matrix, or a table of matrices. The base class supplies the argument checks and keeps the
 * accessor and mesh objects alive while the core uses them.
 */
#include "OvLuaGaussToNodeInterpolator.h"

#include <lauxlib.h>

#include <memory>

#include "OvLuaElement.h"
#include "OvLuaElementMesh.h"
#include "OvLuaMatrix.h"
#include "OvLuakit.h"
#include "interpolator/OvGaussToElementNodeInterpolator.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"

const OvLuaMethodEntry<OvLuaGaussToNodeInterpolator> OvLuaGaussToNodeInterpolator::methods[] = {
    {"interpolate", &OvLuaGaussToNodeInterpolator::interpolate}, {nullptr, nullptr}};

OvLuaGaussToNodeInterpolator::OvLuaGaussToNodeInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held, int valueSize,
          const OvLogCategory& logger)
    : OvLuaInterpolator(interpolator, multi, held, valueSize, logger)
{
}

void* OvLuaGaussToNodeInterpolator::getClassMetatableID() const
{
    // The address of this static identifies the class, so each class needs a variable of its own;
    // sharing one would make two object types look the same.
    static int classID;
    return &classID;
}

const char* OvLuaGaussToNodeInterpolator::typeName() const
{
    return "gaussToNodeInterpolator";
}

void OvLuaGaussToNodeInterpolator::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

OvLuaGaussToNodeInterpolator* OvLuaGaussToNodeInterpolator::createInterpolator(lua_State* L, const OvLogCategory& logger)
{
    const OvInterpolatorType type =
        OvInterpolatorType(loadInterpolatorType(L, 1, QStringLiteral(" while creating interpolator")));
    const QVariant param = loadInterpolatorParameter(L, 2, "GaussToElementNodeInterpolator");
    OvLuaHeldObjects held;
    const OvGaussAccessor* value = nullptr;
    const OvValueAccessor* coords = nullptr;
    QList<const OvGaussAccessor*> values;
    // Fills value for a single accessor or values for several, and collects in held the wrappers
    // that must outlive the core.
    loadValueAccessors(L, 3, 4, &value, values, &coords, "Gauss", &held);
    checkGaussRuleSets(L, values, logger, false);
    const OvElementMesh* mesh = checkObject<OvLuaElementMesh>(L, 5)->elementMesh();
    std::unique_ptr<OvInterpolator> core;
    if (values.isEmpty())
        core.reset(new OvGaussToElementNodeInterpolator(type, param, value, coords, mesh));
    else
        core.reset(new OvGaussToElementNodeMInterpolator(type, param, values, coords, mesh));
    // Must run before the wrapper is made: a core that rejects its parameters is then freed by the
    // unique_ptr as the error unwinds.
    checkValid(L, *core);
    auto* wrapper = new OvLuaGaussToNodeInterpolator(core.get(), !values.isEmpty(), held, minValueSize(value, values), logger);
    core.release();
    wrapper->_coordSize = coords->valueSize();
    return wrapper;
}

int OvLuaGaussToNodeInterpolator::interpolate(lua_State* L)
{
    // Passing true makes cellArg() reject a cell that is not an OvElement, which is what entitles
    // this line to a static_cast.
    const auto* e = static_cast<const OvElement*>(cellArg(L, 2, true));
    const int dim = dimArg(L, 3);
    arma::Mat<double> value;
    QList<arma::Mat<double>> values;
    // The cast follows multi(), fixed at creation together with the core class. Only the matching
    // one of value and values is filled.
    const int r = multi() ? static_cast<const OvGaussToElementNodeMInterpolator*>(interpolator())
                                ->interpolate(e, values, dim)
                          : static_cast<const OvGaussToElementNodeInterpolator*>(interpolator())
                                ->interpolate(e, value, dim);
    return results(L, r, false, [&] {
        if (!multi()) {
            OvLuaMatrix::push(L, std::move(value), logger());
            return;
        }
        // Two slots are needed at once: the table and the matrix about to be stored in it.
        luaL_checkstack(L, 2, nullptr);
        lua_createtable(L, values.size(), 0);
        for (int i = 0; i < values.size(); ++i) {
            OvLuaMatrix::push(L, std::move(values[i]), logger());
            // The matrix is on top, so the table sits at -2, and rawseti pops the matrix. Core
            // index 0 becomes Lua index 1: three accessors give entries 1, 2 and 3.
            lua_rawseti(L, -2, i + 1);
        }
    });
}
