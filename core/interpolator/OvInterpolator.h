#pragma once
// Interpolation methods and kinds, and the base of every interpolator: it
// holds the method's weight object and applies the weights to bound data.

#include <QList>
#include <QString>
#include <QVariant>

#include <armadillo>

class OvInterpolatorObject;
class OvInterpolatorCoordinateSetBinding;
class OvInterpolatorGaussCoordinateSetBinding;
class OvInterpolatorInputDataBinding;
class OvInterpolatorOutputDataBinding;
class OvInterpolatorOutputMultiDataBinding;
class OvInterpolatorOutputCoordinateBinding;
class OvMesh;
class OvValueAccessor;

enum OvInterpolatorType {
    OV_INTERP_NN = 0,        // "nn": nearest neighbours, equal weights
    OV_INTERP_IDW = 1,       // "idw": inverse distance weighting
    OV_INTERP_MLS = 2,       // "mls": moving least squares, linear basis
    OV_INTERP_SHAPE = 3,     // "shape": the element's shape functions
    OV_INTERP_LSHAPE = 4,    // "lshape": shape functions of the linear counterpart
    OV_INTERP_RESERVED = 5,  // no name, no weight object
    OV_INTERP_NO = 6,        // "no": no interpolation requested
    OV_INTERP_DEFAULT = 7    // "default": the interpolator's own default
};

// What is interpolated to what; the weight objects test these values.
enum OvInterpolatorKind {
    OV_INTERP_KIND_NODES_TO_POINT = 0,        // node values to a point of one cell
    OV_INTERP_KIND_GAUSS_TO_NODES = 1,        // Gauss values of an element to its nodes
    OV_INTERP_KIND_GAUSS_TO_POINT = 2,        // Gauss values of an element to a point in it
    OV_INTERP_KIND_CLOUD_TO_POINT = 3         // a point cloud to a point
};

class OvInterpolator
{
public:
    virtual ~OvInterpolator() {}
    OvInterpolator(const OvInterpolator&) = default;
    OvInterpolator& operator=(const OvInterpolator&) = default;

    // Creates the shared weight objects; safe to call any number of times.
    static bool initInterpolators();
    // The method named by text, compared in lower case: "" and "default" give
    // 7, "no" gives 6 only when acceptNo is set; -1 for anything else.
    static int strToInterpolatorType(const QString& text, bool acceptNo);
    // The method's name, "name [param]" when a parameter is given; the empty
    // text for type 5 and values outside 0-7.
    static QString interpolatorTypeToStr(OvInterpolatorType type, const QVariant& param);
    // False for types without a weight object (5-7).
    static bool validInterpolatorForKind(OvInterpolatorType type, const QVariant& param, OvInterpolatorKind kind);

    bool isValid() const { return _object != nullptr; }
    const OvInterpolatorObject* interpolatorObject() const { return _object; }
    const OvMesh* mesh() const { return _mesh; }
    // "invalid" for an invalid interpolator.
    QString interpolatorTypeToStr() const;

protected:
    // type must be 0-4 (derived classes resolve 7 first). Unless skipChecks,
    // the interpolator is invalid when the method needs a mesh and has none,
    // does not serve kind, or refuses param.
    OvInterpolator(OvInterpolatorKind kind, OvInterpolatorType type, const QVariant& param,
                   const OvValueAccessor* coordAccessor, const OvMesh* mesh, bool skipChecks);

    // Null for types without a weight object.
    static const OvInterpolatorObject* interpolatorObjectFromType(OvInterpolatorType type);
    static void scalarVectorListToVector(const QList<arma::Col<double>>& list, arma::Col<double>& out);
    // Every component out asks for is -1 or below the value size of in; the
    // public forms refuse anything else before the unchecked engines run.
    static bool dimsInRange(const OvInterpolatorInputDataBinding& in, const OvInterpolatorOutputDataBinding& out);
    static bool dimInRange(int dim, int valueSize) { return dim == -1 || (dim >= 0 && dim < valueSize); }
    // The same check on an input binding before any output is touched.
    static bool dimInRange(const OvInterpolatorInputDataBinding& in, int dim);

    // Writes every output (zeros when the weights failed) and returns whether
    // the weights were computed. Components selected by out.dim() are not
    // checked against the value size.
    bool interpolate(OvInterpolatorCoordinateSetBinding& set, OvInterpolatorInputDataBinding& in,
                     OvInterpolatorOutputDataBinding& out, const OvInterpolatorOutputCoordinateBinding& target) const;
    // One result matrix per value: a row per component (or the one selected),
    // a column per element node.
    // The engine for the public queries: count when the weights were
    // computed, else -1 (the outputs then hold zeros).
    int evaluate(OvInterpolatorCoordinateSetBinding& set, OvInterpolatorInputDataBinding& in,
                 OvInterpolatorOutputDataBinding& out, const OvInterpolatorOutputCoordinateBinding& target,
                 int count) const
    {
        return interpolate(set, in, out, target) ? count : -1;
    }
    void gaussToNodesInterpolate(OvInterpolatorGaussCoordinateSetBinding& set, OvInterpolatorInputDataBinding& in,
                                 OvInterpolatorOutputMultiDataBinding& out) const;

    const OvInterpolatorObject* _object;
    QVariant _param;
    const OvValueAccessor* _coordAccessor;
    const OvMesh* _mesh;

private:
    // The five weight objects, indexed by type 0-4, built on first use.
    static const OvInterpolatorObject* const* iObjects();
};
