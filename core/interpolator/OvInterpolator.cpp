/*
 * Turns a method name or type number into a shared weight object and applies that object's weights
 * to bound data. The constructor keeps the object for its type, or drops it to mark the
 * interpolator invalid. The two engines ask the object for weights or for an extrapolation matrix,
 * walk the input binding once per value and hand each result to the output binding. Both
 * dereference the object directly, so isValid() has to hold before they run.
 */
#include "interpolator/OvInterpolator.h"

#include "interpolator/OvInterpolatorBindings.h"
#include "interpolator/OvInterpolatorObject.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Indexed by OvInterpolatorType, so the order has to follow the enum; parsing and printing both
// read the names by that index.
const char* const typeNames[] = {"nn", "idw", "mls", "shape", "lshape", "", "no", "default"};

}  // namespace

const OvInterpolatorObject* const* OvInterpolator::iObjects()
{
    // Function-local statics: whoever asks first builds them, whatever the
    // order in which the library's static initialisers run.
    static const OvNnInterpolatorObject nn;
    static const OvIdwInterpolatorObject idw;
    static const OvMlsInterpolatorObject mls;
    static const OvShapeInterpolatorObject shape(false);
    static const OvShapeInterpolatorObject lshape(true);
    // The position is the type number, with entry 3 for shape and 4 for lshape, because
    // interpolatorObjectFromType() indexes the table with the type itself.
    static const OvInterpolatorObject* const table[] = {&nn, &idw, &mls, &shape, &lshape};
    return table;
}

bool OvInterpolator::initInterpolators()
{
    // The table's address is never null, so the result is true; the call matters for building the
    // objects.
    return iObjects() != nullptr;
}

namespace {

// The bool only carries the call, which builds the objects during static initialisation if nothing
// asked for them earlier.
[[maybe_unused]] const bool interpolatorsReady = OvInterpolator::initInterpolators();

}  // namespace

int OvInterpolator::strToInterpolatorType(const QString& text, bool acceptNo)
{
    const QString name = text.toLower();
    if (name.isEmpty() || name == QLatin1String("default"))
        return OV_INTERP_DEFAULT;
    if (name == QLatin1String("no"))
        return acceptNo ? OV_INTERP_NO : -1;
    // Stops at lshape because "no" and "default" were handled above. For example, "IDW" is lowered
    // to "idw" and gives 1.
    for (int i = OV_INTERP_NN; i <= OV_INTERP_LSHAPE; ++i) {
        if (name == QLatin1String(typeNames[i]))
            return i;
    }
    return -1;
}

QString OvInterpolator::interpolatorTypeToStr(OvInterpolatorType type, const QVariant& param)
{
    if (type < OV_INTERP_NN || type > OV_INTERP_DEFAULT)
        return QString();
    const QString name = QString::fromLatin1(typeNames[type]);
    const OvInterpolatorObject* object = interpolatorObjectFromType(type);
    // Types 5 to 7 have no weight object to format a parameter, so one given with them is ignored.
    if (!param.isValid() || !object)
        return name;
    return QStringLiteral("%1 [%2]").arg(name, object->typeParamToStr(param));
}

bool OvInterpolator::validInterpolatorForKind(OvInterpolatorType type, const QVariant& param, OvInterpolatorKind kind)
{
    const OvInterpolatorObject* object = interpolatorObjectFromType(type);
    return object && object->typeParamIsValid(param) && object->supportsInterpolatorKind(kind);
}

const OvInterpolatorObject* OvInterpolator::interpolatorObjectFromType(OvInterpolatorType type)
{
    return type >= OV_INTERP_NN && type <= OV_INTERP_LSHAPE ? iObjects()[type] : nullptr;
}

void OvInterpolator::scalarVectorListToVector(const QList<arma::Col<double>>& list, arma::Col<double>& out)
{
    out.set_size(list.size());
    // Only the first component of each vector is kept, and an empty vector counts as 0: (5), ()
    // and (7, 8) become (5, 0, 7).
    for (int i = 0; i < list.size(); ++i)
        out[i] = list[i].is_empty() ? 0.0 : list[i][0];
}

bool OvInterpolator::dimsInRange(const OvInterpolatorInputDataBinding& in, const OvInterpolatorOutputDataBinding& out)
{
    for (int i = 0; i < in.numValues(); ++i) {
        if (!dimInRange(out.dim(i), in.valueSize(i)))
            return false;
    }
    return true;
}

bool OvInterpolator::dimInRange(const OvInterpolatorInputDataBinding& in, int dim)
{
    for (int i = 0; i < in.numValues(); ++i) {
        if (!dimInRange(dim, in.valueSize(i)))
            return false;
    }
    return true;
}

OvInterpolator::OvInterpolator(OvInterpolatorKind kind, OvInterpolatorType type, const QVariant& param,
                               const OvValueAccessor* coordAccessor, const OvMesh* mesh, bool skipChecks)
    : _object(interpolatorObjectFromType(type)), _param(param), _coordAccessor(coordAccessor), _mesh(mesh)
{
    // A type without a weight object is already invalid, and returning here keeps the checks below
    // from dereferencing null.
    if (skipChecks || !_object)
        return;
    // Clearing the pointer is the only record of a refusal, since isValid() tests nothing else.
    if ((_object->requiresMesh() && !mesh) || !_object->supportsInterpolatorKind(kind) ||
        !_object->typeParamIsValid(param))
        _object = nullptr;
}

QString OvInterpolator::interpolatorTypeToStr() const
{
    if (!_object)
        return QCoreApplication::translate("OvInterpolator", "invalid");
    return interpolatorTypeToStr(_object->type(), _param);
}

bool OvInterpolator::interpolate(OvInterpolatorCoordinateSetBinding& set, OvInterpolatorInputDataBinding& in,
                                 OvInterpolatorOutputDataBinding& out,
                                 const OvInterpolatorOutputCoordinateBinding& target) const
{
    // Per-thread scratch: no allocation per query once the sizes settle. The
    // point is copied as it may view a buffer the set rewrites while walked.
    thread_local arma::Col<double> point, weights, acc;
    point = target.point();
    const int n = set.size();
    const bool ok = _object->interpolationWeights(set, point, _param, weights);
    // Shape weights of a hierarchical element cover its vertices only.
    const int count = ok ? std::min(n, int(weights.n_elem)) : -1;
    for (int i = 0; i < in.numValues(); ++i) {
        const int comp = out.dim(i);
        const int size = in.valueSize(i);
        // With failed weights count is -1, the walk below is skipped and these zeros are what gets
        // written.
        acc.zeros(comp == -1 ? size : 1);
        // Weight k belongs to source point k, so each value restarts at the first point; the walk
        // for the previous value left the cursor at another place.
        in.reset();
        for (int k = 0; k < count; ++k) {
            const double* v = in.value(i);
            if (comp == -1) {
                for (int c = 0; c < size; ++c)
                    acc[c] += weights[k] * v[c];
            } else {
                // Weights 0.25 and 0.75 with selected components 4 and 8 give 1 + 6 = 7.
                acc[0] += weights[k] * v[comp];
            }
            in.next();
        }
        // acc is overwritten for the next value and by later calls on this thread, so the binding
        // has to take the numbers before it returns.
        out.setValue(i, acc);
    }
    return ok;
}

void OvInterpolator::gaussToNodesInterpolate(OvInterpolatorGaussCoordinateSetBinding& set,
                                             OvInterpolatorInputDataBinding& in,
                                             OvInterpolatorOutputMultiDataBinding& out) const
{
    thread_local arma::Mat<double> scratch, G, R;
    const int g = set.size();
    // The matrix comes back by reference, possibly to scratch, so scratch must stay untouched
    // while E is in use.
    const arma::Mat<double>& E = _object->gaussToNodesExtrapolationMatrix(set, _param, scratch);
    for (int i = 0; i < in.numValues(); ++i) {
        const int comp = out.dim(i);
        const int size = comp == -1 ? in.valueSize(i) : 1;
        if (int(E.n_cols) != g) {
            // No matrix for this element and rule: an empty result, not a
            // product of mismatched sizes.
            R.zeros(size, E.n_rows);
            out.setValue(i, R);
            continue;
        }
        G.set_size(g, size);
        in.reset();
        for (int j = 0; j < g; ++j) {
            const double* v = in.value(i);
            for (int c = 0; c < size; ++c)
                G(j, c) = v[comp == -1 ? c : comp];
            in.next();
        }
        // For 4 nodes, 9 integration points and 6 components, E is 4x9 and G is 9x6; the transpose
        // turns the 4x6 product into one column per node.
        R = (E * G).t();
        out.setValue(i, R);
    }
}
