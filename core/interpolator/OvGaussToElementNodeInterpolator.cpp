/*
 * Extrapolates the integration point values of one element to its nodes. interpolate looks up the
 * rule for the element's type, binds its points and the accessor's values, and has
 * gaussToNodesInterpolate fill a matrix; scalarInterpolate keeps the first row of it. The M class
 * runs the extrapolation once for a list of accessors, which works because they share one rule set
 * and so one rule per element.
 */
#include "interpolator/OvGaussToElementNodeInterpolator.h"

#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorGaussCoordinateSets.h"
#include "interpolator/OvInterpolatorOutputBindings.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"

namespace {

OvInterpolatorType resolvedType(OvInterpolatorType type)
{
    return type == OV_INTERP_DEFAULT ? OV_INTERP_SHAPE : type;
}

// Looks at the type before it is resolved; a param given with the default type is dropped.
QVariant resolvedParam(OvInterpolatorType type, const QVariant& param)
{
    return type == OV_INTERP_DEFAULT ? QVariant() : param;
}

// Without a mesh (user functions build the interpolators so) the element's
// own mesh gives the rule.
const OvIntegrationRule* ruleOf(const OvMesh* mesh, const OvElement* e, const OvGaussAccessor* gauss)
{
    // The constructors accept just element meshes, so the static cast holds; the element's own
    // mesh may be of another kind, which dynamic_cast turns into null and interpolate into -1.
    const auto* elementMesh = mesh ? static_cast<const OvElementMesh*>(mesh)
                                   : dynamic_cast<const OvElementMesh*>(e->mesh());
    return elementMesh ? elementMesh->elementIntegrationRule(e->type(), gauss->info()->ruleSet()) : nullptr;
}

}  // namespace

OvGaussToElementNodeInterpolator::OvGaussToElementNodeInterpolator(OvInterpolatorType type, const QVariant& param,
                                                                   const OvGaussAccessor* gauss,
                                                                   const OvValueAccessor* coords,
                                                                   const OvElementMesh* mesh)
    : OvInterpolator(OV_INTERP_KIND_GAUSS_TO_NODES, resolvedType(type), resolvedParam(type, param), coords, mesh,
                     false),
      _gauss(gauss)
{
}

int OvGaussToElementNodeInterpolator::interpolate(const OvElement* e, arma::Mat<double>& out, int dim) const
{
    const OvIntegrationRule* rule = ruleOf(_mesh, e, _gauss);
    if (!rule || !dimInRange(dim, _gauss->valueSize()))
        return -1;
    // _mesh may be null here although a rule was found, because the rule can come from the
    // element's mesh.
    OvInterpolatorElementGaussCoordinateSetBinding set(e, rule, _coordAccessor, _mesh);
    OvInterpolatorGaussDataBinding in(&set, _gauss, false);
    OvInterpolatorMatrixOutputMultiDataBinding result(out, dim);
    gaussToNodesInterpolate(set, in, result);
    // Counts integration points, not nodes: 8 nodes with a 27-point rule return 27.
    return rule->numPoints();
}

void OvGaussToElementNodeInterpolator::scalarInterpolate(const OvElement* e, arma::Col<double>& out, int dim) const
{
    arma::Mat<double> values;
    // For 8 nodes the 1 x 8 row becomes a column of 8 entries; the n_rows test keeps row(0) off an
    // empty matrix.
    if (interpolate(e, values, dim) >= 0 && values.n_rows > 0)
        out = values.row(0).t();
}

OvGaussToElementNodeMInterpolator::OvGaussToElementNodeMInterpolator(OvInterpolatorType type, const QVariant& param,
                                                                     const QList<const OvGaussAccessor*>& gauss,
                                                                     const OvValueAccessor* coords,
                                                                     const OvElementMesh* mesh)
    : OvInterpolator(OV_INTERP_KIND_GAUSS_TO_NODES, resolvedType(type), resolvedParam(type, param), coords, mesh,
                     false),
      _gauss(gauss)
{
    // first() is reached only when the list has an entry. An empty list passes here and is refused
    // by interpolate.
    for (const OvGaussAccessor* acc : gauss) {
        if (acc->info()->ruleSet() != gauss.first()->info()->ruleSet())
            _object = nullptr;
    }
}

int OvGaussToElementNodeMInterpolator::interpolate(const OvElement* e, QList<arma::Mat<double>>& out,
                                                   int dim) const
{
    if (_gauss.isEmpty())
        return -1;
    const OvIntegrationRule* rule = ruleOf(_mesh, e, _gauss.first());
    if (!rule)
        return -1;
    // One accessor too narrow for dim fails the call before out is touched.
    for (const OvGaussAccessor* acc : _gauss) {
        if (!dimInRange(dim, acc->valueSize()))
            return -1;
    }
    OvInterpolatorElementGaussCoordinateSetBinding set(e, rule, _coordAccessor, _mesh);
    OvInterpolatorMGaussDataBinding in(&set, _gauss, false);
    OvInterpolatorMMatrixOutputMultiDataBinding result(out, _gauss.size(), dim);
    gaussToNodesInterpolate(set, in, result);
    return rule->numPoints();
}

void OvGaussToElementNodeMInterpolator::scalarInterpolate(const OvElement* e, QList<arma::Col<double>>& out,
                                                          int dim) const
{
    QList<arma::Mat<double>> values;
    if (interpolate(e, values, dim) < 0)
        return;
    // An empty matrix still adds an empty column, so no accessor is skipped in out. The explicit
    // Col gives both branches of the conditional one type.
    for (const arma::Mat<double>& m : values)
        out.append(m.n_rows > 0 ? arma::Col<double>(m.row(0).t()) : arma::Col<double>());
}
