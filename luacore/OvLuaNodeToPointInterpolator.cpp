/*
 * Evaluates node values at a point of a cell or element, in four variants: cell or element form,
 * each with one accessor or a list. createInterpolator picks the core class from the element flag
 * and from whether values is empty, and the wrapper keeps both choices. interpolate relies on them
 * for its casts and for the meaning of the script arguments. Only the element form accepts an
 * integration rule or stores into result accessors.
 */
#include "OvLuaNodeToPointInterpolator.h"

#include <QCoreApplication>

#include <lauxlib.h>

#include <memory>

#include "OvLuaCellMesh.h"
#include "OvLuaIntegrationRule.h"
#include "OvLuakit.h"
#include "geometry/OvIntegrationRule.h"
#include "interpolator/OvNodeToCellPointInterpolator.h"
#include "interpolator/OvNodeToElementPointInterpolator.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"

namespace
{
QString tr(const char* text)
{
    return QCoreApplication::translate("OvLuaNodeToPointInterpolator", text);
}
}  // namespace

const OvLuaMethodEntry<OvLuaNodeToPointInterpolator> OvLuaNodeToPointInterpolator::methods[] = {
    {"interpolate", &OvLuaNodeToPointInterpolator::interpolate}, {nullptr, nullptr}};

OvLuaNodeToPointInterpolator::OvLuaNodeToPointInterpolator(OvInterpolator* interpolator, bool element, bool multi,
                                                           bool hasResult, const OvLuaHeldObjects& held,
                                                           int valueSize, const OvLogCategory& logger)
    : OvLuaInterpolator(interpolator, multi, held, valueSize, logger), _element(element), _hasResult(hasResult)
{
}

void* OvLuaNodeToPointInterpolator::getClassMetatableID() const
{
    static int classID;
    return &classID;
}

const char* OvLuaNodeToPointInterpolator::typeName() const
{
    return "nodeToPointInterpolator";
}

void OvLuaNodeToPointInterpolator::fillMetatable(lua_State* L, int index)
{
    addMethods(L, index, methods);
}

OvLuaNodeToPointInterpolator* OvLuaNodeToPointInterpolator::createInterpolator(lua_State* L, bool element,
                                                                               const OvLogCategory& logger)
{
    const char* name = element ? "NodeToElementPointInterpolator" : "NodeToCellPointInterpolator";
    const OvInterpolatorType type =
        OvInterpolatorType(loadInterpolatorType(L, 1, QStringLiteral(" while creating interpolator")));
    const QVariant param = loadInterpolatorParameter(L, 2, name);
    OvLuaHeldObjects held;
    const OvValueAccessor* value = nullptr;
    const OvValueAccessor* coords = nullptr;
    QList<const OvValueAccessor*> values;
    loadValueAccessors(L, 3, 4, &value, values, &coords, "node", &held);
    const OvCellMesh* mesh = nullptr;
    // The mesh is optional: nil or a missing argument leaves it null. One that is given must be an
    // element mesh for the element form.
    if (!lua_isnoneornil(L, 5)) {
        mesh = checkObject<OvLuaCellMesh>(L, 5)->cellMesh();
        if (!mesh || (element && !dynamic_cast<const OvElementMesh*>(mesh)))
            OvLuakit::raise(L, tr("Invalid mesh type while creating interpolator."));
    }
    // The cell form never fills these, so its wrapper always gets hasResult false.
    OvGaussAccessor* result = nullptr;
    QList<OvGaussAccessor*> results;
    if (element) {
        loadResultAccessors(L, 6, &result, results, value, values, "gauss", &held);
        checkGaussRuleSets(L, results, logger, true);
    }
    std::unique_ptr<OvInterpolator> core;
    // In the element form a given mesh has already passed this cast above, so null here means that
    // none was given. The cell form ignores elementMesh and passes mesh.
    const auto* elementMesh = dynamic_cast<const OvElementMesh*>(mesh);
    // The cast to the base class gives both arms of the conditional one type; pointers to the two
    // core classes would not convert to each other.
    if (!element)
        core.reset(values.isEmpty() ? static_cast<OvInterpolator*>(
                                          new OvNodeToCellPointInterpolator(type, param, value, coords, mesh))
                                    : new OvNodeToCellPointMInterpolator(type, param, values, coords, mesh));
    else if (values.isEmpty())
        core.reset(new OvNodeToElementPointInterpolator(type, param, value, coords, elementMesh, result));
    else
        core.reset(new OvNodeToElementPointMInterpolator(type, param, values, coords, elementMesh, results));
    // Must come before the wrapper is made: an error raised here leaves core as the owner, and it
    // deletes the interpolator.
    checkValid(L, *core);
    auto* wrapper = new OvLuaNodeToPointInterpolator(core.get(), element, !values.isEmpty(),
                                                     result || !results.isEmpty(), held,
                                                     minValueSize(value, values), logger);
    // The wrapper has the interpolator from here on. Releasing earlier would leak it if the
    // wrapper's construction threw.
    core.release();
    // The cell form checks its points against this size. The element form calls coordSize for each
    // point instead, as the answer depends on the element and the cartesian flag.
    wrapper->_coordSize = coords->valueSize();
    return wrapper;
}

int OvLuaNodeToPointInterpolator::interpolate(lua_State* L)
{
    // Passing _element asks for an element in the element form; the static_cast to OvElement
    // further down depends on that.
    OvCell* cell = cellArg(L, 2, _element);
    const OvCellType cellType = cell->geometry().type();
    // Hierarchical and discontinuous cells read their own values.
    const bool special = cellType >= 34 && cellType <= 37;
    arma::Col<double> value;
    QList<arma::Col<double>> values;
    int r = 0;
    // The cell form takes the point at 3 and the dimension at 4. The element form has one more
    // argument, so its dimension is at 5.
    if (!_element) {
        arma::Col<double> point;
        coordArg(L, 3, special, point);
        checkCoordSize(L, point, _coordSize);
        const int dim = dimArg(L, 4);
        if (multi())
            r = static_cast<const OvNodeToCellPointMInterpolator*>(interpolator())->interpolate(cell, point, values,
                                                                                               dim);
        else
            r = static_cast<const OvNodeToCellPointInterpolator*>(interpolator())->interpolate(cell, point, value, dim);
        return results(L, r, false, [&] { pushInterpolationResult(L, value, values, logger()); });
    }

    const auto* e = static_cast<const OvElement*>(cell);
    // Exactly one of single and list is non-null, so the code below can test either one to tell
    // the forms apart.
    const auto* single = multi() ? nullptr : static_cast<const OvNodeToElementPointInterpolator*>(interpolator());
    const auto* list = multi() ? static_cast<const OvNodeToElementPointMInterpolator*>(interpolator()) : nullptr;
    // The type of argument 3 selects the call: with an integration rule, argument 4 is a point
    // number; otherwise argument 3 is read as a point and argument 4 as the cartesian flag.
    if (auto* ruleObject = toObject<OvLuaIntegrationRule>(L, 3)) {
        const OvIntegrationRule* rule = ruleObject->intRule();
        const int ip = OvLuakit::checkInt(L, 4);
        // Scripts count points from 1 and the core from 0: a rule with 4 points accepts 1 to 4 and
        // passes on 0 to 3.
        if (ip < 1 || ip > rule->numPoints())
            OvLuakit::raise(L, tr("Invalid integration point in call to 'interpolator':interpolate()."));
        const int dim = dimArg(L, 5);
        // With result accessors the overload without an output argument is called, so value and
        // values stay empty; results is told so through _hasResult.
        if (_hasResult)
            r = single ? single->interpolate(e, rule, ip - 1, dim) : list->interpolate(e, rule, ip - 1, dim);
        else
            r = single ? single->interpolate(e, rule, ip - 1, value, dim)
                       : list->interpolate(e, rule, ip - 1, values, dim);
        return results(L, r, _hasResult, [&] { pushInterpolationResult(L, value, values, logger()); });
    }
    arma::Col<double> point;
    coordArg(L, 3, special, point);
    // Read before the size check, because the expected number of coordinates depends on it.
    const bool cartesian = cartesianArg(L, 4);
    checkCoordSize(L, point, coordSize(e, cartesian));
    const int dim = dimArg(L, 5);
    // The list is tested first, so a list interpolator makes the same call for special cells too.
    // With a single accessor, cell type 35 goes to interpolateH and type 33 to the plain
    // interpolate.
    if (list)
        r = list->interpolate(e, point, cartesian, values, dim);
    else if (special)
        r = single->interpolateH(e, point, cartesian, value, dim);
    else
        r = single->interpolate(e, point, cartesian, value, dim);
    // With result accessors too, a point gives its value back: nothing is stored.
    return results(L, r, false, [&] { pushInterpolationResult(L, value, values, logger()); });
}
