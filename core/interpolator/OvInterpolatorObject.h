#pragma once
// Stateless weight objects: one per method, shared by every interpolator of
// every thread for the life of the process, so no virtual destructor.

#include "interpolator/OvInterpolator.h"

#include <QVariant>

#include <armadillo>

class OvInterpolatorObject
{
public:
    virtual OvInterpolatorType type() const = 0;
    // Base: only the empty variant.
    virtual bool typeParamIsValid(const QVariant& param) const;
    virtual QString typeParamToStr(const QVariant& param) const;
    virtual bool supportsInterpolatorKind(OvInterpolatorKind kind) const = 0;
    virtual bool requiresElement() const { return false; }
    virtual bool requiresMesh() const { return false; }
    // Target points must be natural coordinates of the set's element.
    virtual bool requiresNaturalCoordinates() const { return false; }
    // Base: weights from the squared distances to point (over point's length);
    // a source within 1e-5 takes the whole weight. An empty set leaves
    // weights untouched and succeeds.
    virtual bool interpolationWeights(OvInterpolatorCoordinateSetBinding& set, const arma::Col<double>& point,
                                      const QVariant& param, arma::Col<double>& weights) const;
    virtual bool distanceBasedWeights(OvInterpolatorCoordinateSetBinding& set, const arma::Col<double>& point,
                                      const arma::Col<double>& squaredDistances, const QVariant& param,
                                      arma::Col<double>& weights) const;
    // Rows are element nodes, columns Gauss points. Base: scratch, untouched.
    virtual const arma::Mat<double>& gaussToNodesExtrapolationMatrix(OvInterpolatorGaussCoordinateSetBinding& set,
                                                                     const QVariant& param,
                                                                     arma::Mat<double>& scratch) const;

protected:
    OvInterpolatorObject() = default;
    OvInterpolatorObject(const OvInterpolatorObject&) = default;
};

// k nearest points (parameter k > 0, default 1) averaged with equal weights.
class OvNnInterpolatorObject : public OvInterpolatorObject
{
public:
    OvInterpolatorType type() const override { return OV_INTERP_NN; }
    bool typeParamIsValid(const QVariant& param) const override;
    QString typeParamToStr(const QVariant& param) const override;
    bool supportsInterpolatorKind(OvInterpolatorKind kind) const override;
    bool distanceBasedWeights(OvInterpolatorCoordinateSetBinding& set, const arma::Col<double>& point,
                              const arma::Col<double>& squaredDistances, const QVariant& param,
                              arma::Col<double>& weights) const override;
};

// Weights 1/d^p (parameter p != 0, default 2), normalised.
class OvIdwInterpolatorObject : public OvInterpolatorObject
{
public:
    OvInterpolatorType type() const override { return OV_INTERP_IDW; }
    bool typeParamIsValid(const QVariant& param) const override;
    QString typeParamToStr(const QVariant& param) const override;
    bool supportsInterpolatorKind(OvInterpolatorKind kind) const override;
    bool distanceBasedWeights(OvInterpolatorCoordinateSetBinding& set, const arma::Col<double>& point,
                              const arma::Col<double>& squaredDistances, const QVariant& param,
                              arma::Col<double>& weights) const override;
};

// Moving least squares with a linear basis and a quartic Wendland weight.
// Fails on sets that cannot fix a plane (2D) or a linear field (3D).
class OvMlsInterpolatorObject : public OvInterpolatorObject
{
public:
    OvInterpolatorType type() const override { return OV_INTERP_MLS; }
    bool supportsInterpolatorKind(OvInterpolatorKind kind) const override;
    bool distanceBasedWeights(OvInterpolatorCoordinateSetBinding& set, const arma::Col<double>& point,
                              const arma::Col<double>& squaredDistances, const QVariant& param,
                              arma::Col<double>& weights) const override;

private:
    bool checkColinearity(OvInterpolatorCoordinateSetBinding& set) const;
    bool checkCoplanarity(OvInterpolatorCoordinateSetBinding& set) const;
};

// The element's shape functions, or with the linear flag those of its linear
// counterpart (zero weights for the nodes beyond the corners).
class OvShapeInterpolatorObject : public OvInterpolatorObject
{
public:
    OvShapeInterpolatorObject(const OvShapeInterpolatorObject&) = default;

    OvInterpolatorType type() const override { return _linear ? OV_INTERP_LSHAPE : OV_INTERP_SHAPE; }
    bool supportsInterpolatorKind(OvInterpolatorKind kind) const override;
    bool requiresElement() const override { return true; }
    bool requiresNaturalCoordinates() const override { return true; }
    bool interpolationWeights(OvInterpolatorCoordinateSetBinding& set, const arma::Col<double>& point,
                              const QVariant& param, arma::Col<double>& weights) const override;
    const arma::Mat<double>& gaussToNodesExtrapolationMatrix(OvInterpolatorGaussCoordinateSetBinding& set,
                                                             const QVariant& param,
                                                             arma::Mat<double>& scratch) const override;

protected:
    explicit OvShapeInterpolatorObject(bool linear) : _linear(linear) {}

private:
    friend class OvInterpolator;
    bool _linear;
};
