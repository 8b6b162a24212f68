/*
 * Takes the integration point values of one element to a given point, in one or two steps. At
 * construction mode decides from the kinds the method supports which way to go and stores it in
 * _twoStep. The direct way weights the integration points themselves; the other extrapolates to
 * the nodes first and then weights the nodes. dim is applied once, in the first step that runs,
 * and the closing evaluate writes the caller's object.
 */
#include "interpolator/OvGaussToElementPointInterpolator.h"

#include "interpolator/OvGaussToElementNodeInterpolator.h"
#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorGaussCoordinateSets.h"
#include "interpolator/OvInterpolatorNodeCoordinateSets.h"
#include "interpolator/OvInterpolatorObject.h"
#include "interpolator/OvInterpolatorOutputBindings.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"

#include <limits>

namespace {

OvInterpolatorType resolvedType(OvInterpolatorType type)
{
    return type == OV_INTERP_DEFAULT ? OV_INTERP_SHAPE : type;
}

// Must be given the unresolved type, or a param passed along with the default would be kept.
QVariant resolvedParam(OvInterpolatorType type, const QVariant& param)
{
    return type == OV_INTERP_DEFAULT ? QVariant() : param;
}

// Direct on kind 2; in two steps (Gauss to nodes, nodes to the point) for
// methods that serve kinds 1 and 0; null otherwise.
const OvInterpolatorObject* mode(const OvInterpolatorObject* object, const QVariant& param, bool& twoStep)
{
    if (!object || !object->typeParamIsValid(param))
        return nullptr;
    // A method serving kind 2 gives false even if it also serves 1 and 0, so the direct way wins.
    // Kinds 1 and 0 without 2 give true, and 0 alone ends in null.
    twoStep = !object->supportsInterpolatorKind(OV_INTERP_KIND_GAUSS_TO_POINT);
    if (twoStep && !(object->supportsInterpolatorKind(OV_INTERP_KIND_GAUSS_TO_NODES) &&
                     object->supportsInterpolatorKind(OV_INTERP_KIND_NODES_TO_POINT)))
        return nullptr;
    return object;
}

// Without a mesh (user functions build the interpolators so) the element's
// own mesh gives the rule.
const OvIntegrationRule* ruleOf(const OvMesh* mesh, const OvElement* e, const OvGaussAccessor* gauss)
{
    // A mesh given at construction wins over the element's own. If the element's mesh is not an
    // element mesh, dynamic_cast gives null and interpolate returns -1.
    const auto* elementMesh = mesh ? static_cast<const OvElementMesh*>(mesh)
                                   : dynamic_cast<const OvElementMesh*>(e->mesh());
    return elementMesh ? elementMesh->elementIntegrationRule(e->type(), gauss->info()->ruleSet()) : nullptr;
}

}  // namespace

OvGaussToElementPointInterpolator::OvGaussToElementPointInterpolator(OvInterpolatorType type, const QVariant& param,
                                                                     const OvGaussAccessor* gauss,
                                                                     const OvValueAccessor* coords,
                                                                     const OvElementMesh* mesh)
    : OvInterpolator(OV_INTERP_KIND_GAUSS_TO_POINT, resolvedType(type), resolvedParam(type, param), coords, mesh,
                     true),
      _gauss(gauss)
{
    // Runs in the body because it replaces the _object of the already constructed base; the same
    // call fills _twoStep.
    _object = mode(_object, _param, _twoStep);
}

int OvGaussToElementPointInterpolator::interpolate(const OvElement* e, const arma::Col<double>& point,
                                                   bool cartesian, arma::Col<double>& out, int dim) const
{
    const OvIntegrationRule* rule = ruleOf(_mesh, e, _gauss);
    if (!rule || !dimInRange(dim, _gauss->valueSize()))
        return -1;
    const OvInterpolatorOutputCoordinateBinding target(e, point, cartesian, _coordAccessor, _object);
    // In two steps nodeValues has already been cut down to the chosen component, so the output
    // must not select again: dim 3 of 6 leaves one row, and a row 3 no longer exists. -1 stands
    // for no selection.
    OvInterpolatorVectorOutputDataBinding result(out, _twoStep ? -1 : dim);
    if (!_twoStep) {
        OvInterpolatorElementGaussCoordinateSetBinding set(e, rule, _coordAccessor, _mesh);
        OvInterpolatorGaussDataBinding in(&set, _gauss, false);
        // The last argument counts the inputs: integration points here, nodes in the two-step
        // branch.
        return evaluate(set, in, result, target, rule->numPoints());
    }
    // The helper takes its type from the method in use and gets the same param, so both steps
    // follow one method.
    const OvGaussToElementNodeInterpolator toNodes(_object->type(), _param, _gauss, _coordAccessor,
                                                   static_cast<const OvElementMesh*>(_mesh));
    arma::Mat<double> nodeValues;
    // The helper's two reasons for -1, no rule and a dim outside the value, were excluded above,
    // so its return value is not looked at.
    toNodes.interpolate(e, nodeValues, dim);
    OvInterpolatorCellNodeCoordinateSetBinding set(e, _coordAccessor, _mesh);
    OvInterpolatorMatrixInputDataBinding in(nodeValues);
    return evaluate(set, in, result, target, e->numNodes());
}

double OvGaussToElementPointInterpolator::scalarInterpolate(const OvElement* e, const arma::Col<double>& point,
                                                            bool cartesian, int dim) const
{
    arma::Col<double> out;
    // Only a negative count is a failure here; a count of 0 passes as long as out has an entry.
    if (interpolate(e, point, cartesian, out, dim) < 0 || out.is_empty())
        return std::numeric_limits<double>::lowest();
    return out[0];
}

OvGaussToElementPointMInterpolator::OvGaussToElementPointMInterpolator(OvInterpolatorType type,
                                                                       const QVariant& param,
                                                                       const QList<const OvGaussAccessor*>& gauss,
                                                                       const OvValueAccessor* coords,
                                                                       const OvElementMesh* mesh)
    : OvInterpolator(OV_INTERP_KIND_GAUSS_TO_POINT, resolvedType(type), resolvedParam(type, param), coords, mesh,
                     true),
      _gauss(gauss)
{
    _object = mode(_object, _param, _twoStep);
    for (const OvGaussAccessor* acc : gauss) {
        // The rule found for the first accessor is used for the whole list, so the rule sets must
        // agree. An empty list is not marked here; interpolate answers it with -1.
        if (acc->info()->ruleSet() != gauss.first()->info()->ruleSet())
            _object = nullptr;
    }
}

int OvGaussToElementPointMInterpolator::interpolate(const OvElement* e, const arma::Col<double>& point,
                                                    bool cartesian, QList<arma::Col<double>>& out, int dim) const
{
    // Must come before first(), which needs an entry.
    if (_gauss.isEmpty())
        return -1;
    const OvIntegrationRule* rule = ruleOf(_mesh, e, _gauss.first());
    if (!rule)
        return -1;
    for (const OvGaussAccessor* acc : _gauss) {
        if (!dimInRange(dim, acc->valueSize()))
            return -1;
    }
    const OvInterpolatorOutputCoordinateBinding target(e, point, cartesian, _coordAccessor, _object);
    // As in the single class, dim is spent on the extrapolation: with dim 3 and 2 accessors,
    // nodeValues holds 2 matrices of one row.
    OvInterpolatorMVectorOutputDataBinding result(out, _gauss.size(), _twoStep ? -1 : dim);
    if (!_twoStep) {
        OvInterpolatorElementGaussCoordinateSetBinding set(e, rule, _coordAccessor, _mesh);
        OvInterpolatorMGaussDataBinding in(&set, _gauss, false);
        return evaluate(set, in, result, target, rule->numPoints());
    }
    const OvGaussToElementNodeMInterpolator toNodes(_object->type(), _param, _gauss, _coordAccessor,
                                                    static_cast<const OvElementMesh*>(_mesh));
    QList<arma::Mat<double>> nodeValues;
    // One call extrapolates the whole list over a shared coordinate set, and the evaluate below
    // then weights the nodes once for the list.
    toNodes.interpolate(e, nodeValues, dim);
    OvInterpolatorCellNodeCoordinateSetBinding set(e, _coordAccessor, _mesh);
    OvInterpolatorMMatrixInputDataBinding in(nodeValues);
    return evaluate(set, in, result, target, e->numNodes());
}

bool OvGaussToElementPointMInterpolator::scalarInterpolate(const OvElement* e, const arma::Col<double>& point,
                                                           bool cartesian, arma::Col<double>& out, int dim) const
{
    QList<arma::Col<double>> values;
    // On false out is untouched, because the results are gathered in a local list first.
    if (interpolate(e, point, cartesian, values, dim) < 0)
        return false;
    scalarVectorListToVector(values, out);
    return true;
}
