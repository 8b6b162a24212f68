/*
 * Evaluates the node values of one element at a natural or Cartesian point, or at an integration
 * point, and returns the result or writes it to a Gauss accessor. The ordinary queries share one
 * path: bind the element's nodes and values, check dim, bind the output and the target, then call
 * evaluate. interpolateH leaves that path and sums the shape functions of hierarchical and
 * discontinuous elements itself, which takes a mesh for the orders. The M class does the ordinary
 * queries for several accessors at once, and the H class lets only ordinary elements through to
 * the point query.
 */
#include "interpolator/OvNodeToElementPointInterpolator.h"

#include "interpolator/OvInterpolatorDataBindings.h"
#include "interpolator/OvInterpolatorNodeCoordinateSets.h"
#include "interpolator/OvInterpolatorObject.h"
#include "interpolator/OvInterpolatorOutputBindings.h"

#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvHShape.h"

#include <limits>

namespace {

// The element's own shape can be the default here because the target binding is given the element,
// which shape methods need.
OvInterpolatorType resolvedType(OvInterpolatorType type)
{
    return type == OV_INTERP_DEFAULT ? OV_INTERP_SHAPE : type;
}

QVariant resolvedParam(OvInterpolatorType type, const QVariant& param)
{
    return type == OV_INTERP_DEFAULT ? QVariant() : param;
}

// Values on ghost nodes only have nothing at the element's nodes.
bool usable(const QList<const OvValueAccessor*>& values)
{
    // Only the accessors are judged, not the method: methods that need an element or natural
    // coordinates are welcome here. A single bad accessor fails the list.
    for (const OvValueAccessor* acc : values) {
        if (!acc || acc->info()->affectedNodes() == OV_AFFECTED_GHOST)
            return false;
    }
    return true;
}

// out must stay a reference. Callers fill it in the same argument list that passes it, and the
// order of arguments is not fixed; a copy could be taken while the vector is still empty.
double scalarOf(int count, const arma::Col<double>& out)
{
    return count < 0 || out.is_empty() ? std::numeric_limits<double>::lowest() : out[0];
}

}  // namespace

OvNodeToElementPointInterpolator::OvNodeToElementPointInterpolator(OvInterpolatorType type, const QVariant& param,
                                                                   const OvValueAccessor* values,
                                                                   const OvValueAccessor* coords,
                                                                   const OvElementMesh* mesh,
                                                                   OvGaussAccessor* gaussOut)
    : OvInterpolator(OV_INTERP_KIND_NODES_TO_POINT, resolvedType(type), resolvedParam(type, param), coords, mesh,
                     false),
      _values(values), _gaussOut(gaussOut)
{
    if (!usable({values}))
        _object = nullptr;
}

int OvNodeToElementPointInterpolator::interpolate(const OvElement* e, const arma::Col<double>& point,
                                                  bool cartesian, arma::Col<double>& out, int dim) const
{
    OvInterpolatorCellNodeCoordinateSetBinding set(e, _coordAccessor, _mesh);
    OvInterpolatorNodeDataBinding in(&set, _values);
    if (!dimInRange(in, dim))
        return -1;
    OvInterpolatorVectorOutputDataBinding result(out, dim);
    // The cartesian flag travels with the point, so the binding knows which kind of coordinates it
    // was given.
    const OvInterpolatorOutputCoordinateBinding target(e, point, cartesian, _coordAccessor, _object);
    return evaluate(set, in, result, target, set.size());
}

int OvNodeToElementPointInterpolator::interpolate(const OvElement* e, const OvIntegrationRule* rule, int ip,
                                                  arma::Col<double>& out, int dim) const
{
    OvInterpolatorCellNodeCoordinateSetBinding set(e, _coordAccessor, _mesh);
    OvInterpolatorNodeDataBinding in(&set, _values);
    if (!dimInRange(in, dim))
        return -1;
    OvInterpolatorVectorOutputDataBinding result(out, dim);
    const OvInterpolatorOutputCoordinateBinding target(e, rule, ip, _coordAccessor, _object);
    return evaluate(set, in, result, target, set.size());
}

int OvNodeToElementPointInterpolator::interpolate(const OvElement* e, const OvIntegrationRule* rule, int ip,
                                                  int dim) const
{
    OvInterpolatorCellNodeCoordinateSetBinding set(e, _coordAccessor, _mesh);
    OvInterpolatorNodeDataBinding in(&set, _values);
    // Both tests come before the output binding is made, so a missing accessor or a bad dim writes
    // nothing.
    if (!_gaussOut || !dimInRange(in, dim))
        return -1;
    OvInterpolatorGaussOutputDataBinding result(_gaussOut, e, ip, dim);
    const OvInterpolatorOutputCoordinateBinding target(e, rule, ip, _coordAccessor, _object);
    return evaluate(set, in, result, target, set.size());
}

// The unnamed flag is ignored and point is read as natural coordinates. evaluate and _object play
// no part, so the method chosen in the constructor has no effect on this query.
int OvNodeToElementPointInterpolator::interpolateH(const OvElement* e, const arma::Col<double>& point, bool,
                                                   arma::Col<double>& out, int dim) const
{
    const OvCellType type = e->type();
    // The cast holds because the constructor accepts nothing but an OvElementMesh for _mesh.
    const auto* mesh = static_cast<const OvElementMesh*>(_mesh);
    // This relies on the enum order: the hierarchical and discontinuous types must stay at
    // OV_HQUADP and above, and ordinary ones below. The mesh is required here, unlike in the other
    // queries, as it supplies the orders.
    if (type < OV_HQUADP || !mesh || !dimInRange(dim, _values->valueSize()))
        return -1;
    const auto* shape = dynamic_cast<const OvHShape*>(
        OvShape::shapeFromElementType(type, mesh->hPOrder(), mesh->hQOrder()));
    // Covers both a missing shape and one of another class, since dynamic_cast gives null for
    // either.
    if (!shape)
        return -1;

    arma::Col<double> N;
    if (type == OV_DGQUAD || type == OV_DGHEX) {
        // One value per shape function, held by the element's ghost nodes.
        shape->shapeValues(point, N);
        // A dim of -1 asks for all components, any other for that one alone, stored at out[0].
        const int size = dim == -1 ? _values->valueSize() : 1;
        out.zeros(size);
        for (int k = 0; k < shape->numFunctions(); ++k) {
            // Ghost nodes follow the regular ones in the element's node list, so with 4 nodes
            // function 0 reads position 4. Two functions of 0.5 each over ghost values 2 and 4 add
            // up to 3.
            const double* v = _values->valueAt(e->nodeIndex(e->numNodes() + k), nullptr);
            for (int c = 0; c < size; ++c)
                out[c] += N[k] * v[dim == -1 ? c : dim];
        }
        return e->numNodes();
    }

    // The node list holds the P coefficients first and the Q coefficients after them, and N starts
    // with the P functions in the same order. With 4 P functions, k runs over positions 0 to 3 and
    // the Q part starts at 4.
    if (dim == 0) {
        shape->shapeValues(point, N);
        double sum = 0.0;
        for (int k = 0; k < shape->numPFunctions(); ++k)
            sum += N[k] * _values->scalarValueAt(e->nodeIndex(k), nullptr);
        out = {sum};
        return e->numNodes();
    }

    // The Q field: vector functions mapped by the Jacobian of the element's
    // multilinear geometry, over the vertices.
    const int nq = shape->numQFunctions();
    // From here on dim no longer matters: -1 and any dim above 0 both give the whole Q vector, not
    // a single component.
    arma::Col<double> q(nq);
    for (int k = 0; k < nq; ++k)
        q[k] = _values->scalarValueAt(e->nodeIndex(shape->numPFunctions() + k), nullptr);
    arma::Mat<double> X, J, Nv;
    e->fillNodeMatrix(_coordAccessor, X, true, FILL_NODES);
    // The multilinear shape takes one column per vertex, so the columns of the higher-order nodes
    // have to go before the Jacobian is formed.
    X = X.head_cols(shape->numPVertexFunctions());
    // The discontinuous types have returned above, so whatever is not OV_HQUADP is treated as a
    // hexahedron. The plain shapes need no orders, hence the zeros.
    OvShape::shapeFromElementType(type == OV_HQUADP ? OV_QUAD4 : OV_HEX8, 0, 0)->jacobian(point, X, J);
    shape->shapeValuesVec(point, Nv, false);
    // Nv has one column per Q function, so Nv * q is the field in natural directions and J turns
    // it into Cartesian ones. If J is twice the identity, the vector simply doubles.
    out = J * Nv * q;
    return e->numNodes();
}

double OvNodeToElementPointInterpolator::scalarInterpolate(const OvElement* e, const arma::Col<double>& point,
                                                           bool cartesian, int dim) const
{
    arma::Col<double> out;
    // out is filled by the inner call before scalarOf reads it through its reference.
    return scalarOf(interpolate(e, point, cartesian, out, dim), out);
}

double OvNodeToElementPointInterpolator::scalarInterpolate(const OvElement* e, const OvIntegrationRule* rule, int ip,
                                                           int dim) const
{
    arma::Col<double> out;
    return scalarOf(interpolate(e, rule, ip, out, dim), out);
}

OvNodeToElementPointMInterpolator::OvNodeToElementPointMInterpolator(OvInterpolatorType type, const QVariant& param,
                                                                     const QList<const OvValueAccessor*>& values,
                                                                     const OvValueAccessor* coords,
                                                                     const OvElementMesh* mesh,
                                                                     const QList<OvGaussAccessor*>& gaussOut)
    : OvInterpolator(OV_INTERP_KIND_NODES_TO_POINT, resolvedType(type), resolvedParam(type, param), coords, mesh,
                     false),
      _values(values), _gaussOut(gaussOut)
{
    // One unusable accessor disables the queries for all of them, since there is a single _object.
    if (!usable(values))
        _object = nullptr;
}

int OvNodeToElementPointMInterpolator::interpolate(const OvElement* e, const arma::Col<double>& point,
                                                   bool cartesian, QList<arma::Col<double>>& out, int dim) const
{
    OvInterpolatorCellNodeCoordinateSetBinding set(e, _coordAccessor, _mesh);
    OvInterpolatorMNodeDataBinding in(&set, _values);
    // in covers all accessors, so one dim has to suit the whole list.
    if (!dimInRange(in, dim))
        return -1;
    OvInterpolatorMVectorOutputDataBinding result(out, _values.size(), dim);
    const OvInterpolatorOutputCoordinateBinding target(e, point, cartesian, _coordAccessor, _object);
    return evaluate(set, in, result, target, set.size());
}

int OvNodeToElementPointMInterpolator::interpolate(const OvElement* e, const OvIntegrationRule* rule, int ip,
                                                   QList<arma::Col<double>>& out, int dim) const
{
    OvInterpolatorCellNodeCoordinateSetBinding set(e, _coordAccessor, _mesh);
    OvInterpolatorMNodeDataBinding in(&set, _values);
    if (!dimInRange(in, dim))
        return -1;
    OvInterpolatorMVectorOutputDataBinding result(out, _values.size(), dim);
    const OvInterpolatorOutputCoordinateBinding target(e, rule, ip, _coordAccessor, _object);
    return evaluate(set, in, result, target, set.size());
}

int OvNodeToElementPointMInterpolator::interpolate(const OvElement* e, const OvIntegrationRule* rule, int ip,
                                                   int dim) const
{
    OvInterpolatorCellNodeCoordinateSetBinding set(e, _coordAccessor, _mesh);
    OvInterpolatorMNodeDataBinding in(&set, _values);
    // Surplus outputs are allowed but missing ones are not: 2 values with 3 outputs pass, 3 values
    // with 2 give -1. A null anywhere in the list fails the call, even among the surplus.
    if (_gaussOut.size() < _values.size() || _gaussOut.contains(nullptr) || !dimInRange(in, dim))
        return -1;
    // The list is cut to the number of values so that output i pairs with value i.
    OvInterpolatorMGaussOutputDataBinding result(_gaussOut.mid(0, _values.size()), e, ip, dim);
    const OvInterpolatorOutputCoordinateBinding target(e, rule, ip, _coordAccessor, _object);
    return evaluate(set, in, result, target, set.size());
}

bool OvNodeToElementPointMInterpolator::scalarInterpolate(const OvElement* e, const arma::Col<double>& point,
                                                          bool cartesian, arma::Col<double>& out, int dim) const
{
    QList<arma::Col<double>> values;
    // Working on a local list keeps out unchanged when the query fails, even if the list was
    // already filled with zeros.
    if (interpolate(e, point, cartesian, values, dim) < 0)
        return false;
    scalarVectorListToVector(values, out);
    return true;
}

bool OvNodeToElementPointMInterpolator::scalarInterpolate(const OvElement* e, const OvIntegrationRule* rule, int ip,
                                                          arma::Col<double>& out, int dim) const
{
    QList<arma::Col<double>> values;
    // Same rule as for the point form: out is written only after a count that is not negative.
    if (interpolate(e, rule, ip, values, dim) < 0)
        return false;
    scalarVectorListToVector(values, out);
    return true;
}

// Declaring this overload hides the base's integration-point forms of interpolate when called by
// name on this class.
int OvNodeToElementPointInterpolatorH::interpolate(const OvElement* e, const arma::Col<double>& point,
                                                   bool cartesian, arma::Col<double>& out, int dim) const
{
    if (e->type() >= OV_HQUADP)
        return -1;
    // The qualified name is needed, as a plain call would find this method again and recurse
    // without end.
    return OvNodeToElementPointInterpolator::interpolate(e, point, cartesian, out, dim);
}
