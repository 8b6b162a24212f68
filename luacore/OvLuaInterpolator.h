#pragma once
// OvLuaInterpolator: what the six interpolator objects share. Each owns one
// core interpolator (its "M" twin when built from a table of accessors) and
// offers the single method interpolate. The core interpolator keeps plain
// pointers to the accessors and the spatial index it was built with, so the
// object holds a reference to each of their wrappers until it is gone.

#include <QList>

#include <armadillo>
#include <memory>
#include <vector>

#include "OvLuaInterpolatorReaders.h"
#include "OvLuaObject.h"

class OvCell;
class OvElement;
class OvInterpolator;

class __attribute__((visibility("default"))) OvLuaInterpolator : public OvLuaObject
{
public:
    ~OvLuaInterpolator() override;

    // "<type name> '<the core's type text>'"
    QString toString() const override;
    // False once a held accessor object is stale: the core interpolator
    // points into the value sets behind it.
    bool valid() const override;

    OvInterpolator* interpolator() const { return _interpolator.get(); }
    bool multi() const { return _multi; }

protected:
    // Takes interpolator; refs every held wrapper. valueSize is the smallest
    // value size of the value accessors, the bound of a dim argument.
    OvLuaInterpolator(OvInterpolator* interpolator, bool multi, const OvLuaHeldObjects& held, int valueSize,
                      const OvLogCategory& logger);

    // An invalid core interpolator is deleted and raises "Unable to create
    // interpolator with the given parameters."
    static void checkValid(lua_State* L, const OvInterpolator& interpolator);
    // The smallest value size of a single accessor or a list.
    template <class A>
    static int minValueSize(const A* single, const QList<const A*>& list);

    // The 0-based component at pos, -1 when absent or nil.
    int dimArg(lua_State* L, int pos) const;
    // The point at pos: required, not empty unless allowEmpty.
    static void coordArg(lua_State* L, int pos, bool allowEmpty, arma::Col<double>& point);
    // A point that is not empty must have expected coordinates (any count
    // when expected is -1).
    static void checkCoordSize(lua_State* L, const arma::Col<double>& point, int expected);
    // The cell of the cell object at pos; an element when element is set;
    // it must be a cell of the interpolator's mesh when it has one.
    OvCell* cellArg(lua_State* L, int pos, bool element) const;
    // Coordinates of a point of e: Cartesian (the mesh's count) or natural.
    int coordSize(const OvElement* e, bool cartesian) const;
    // The coordinate-type argument at pos (required): whether the point is
    // Cartesian; refused for methods that need natural coordinates.
    bool cartesianArg(lua_State* L, int pos) const;

    // r = 0 and r = -1: a warning and nil. Otherwise the count alone
    // (countOnly) or the values pushed by pushValues, then the count.
    template <class F>
    int results(lua_State* L, int r, bool countOnly, F pushValues, bool gaussCloud = false) const;

    int _coordSize = 0;

private:
    void warn(int r, bool gaussCloud) const;

    std::unique_ptr<OvInterpolator> _interpolator;
    bool _multi;
    std::vector<OvLuaObject*> _held;
    int _valueSize;
};

// Pushes the values of one accessor (values empty) or of a list: a number
// for one element, nil for none, else one-column matrix objects (a table of
// them, or of numbers when every value has one element). Returns 1.
__attribute__((visibility("default"))) int pushInterpolationResult(lua_State* L, const arma::Col<double>& value,
                                                                   const QList<arma::Col<double>>& values,
                                                                   const OvLogCategory& logger);

template <class A>
int OvLuaInterpolator::minValueSize(const A* single, const QList<const A*>& list)
{
    int n = single ? single->valueSize() : 0;
    for (int k = 0; k < list.size(); ++k)
        n = k == 0 ? list[k]->valueSize() : std::min(n, list[k]->valueSize());
    return n;
}

template <class F>
int OvLuaInterpolator::results(lua_State* L, int r, bool countOnly, F pushValues, bool gaussCloud) const
{
    if (r == 0 || r == -1) {
        warn(r, gaussCloud);
        lua_pushnil(L);
        return 1;
    }
    if (countOnly) {
        lua_pushnumber(L, r);
        return 1;
    }
    pushValues();
    lua_pushnumber(L, r);
    return 2;
}
