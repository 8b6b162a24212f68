#pragma once
// The element wrappers that make a flow physics class T concrete: the
// gradient matrix of the pressure shape from the geometry's Jacobian, and
// for axisymmetric continua (x the radius) the circumferential factor.
// Header only: other plugins instantiate them over their own classes.

#include "log/OvLogCategory.h"
#include "shape/OvShape.h"

#include <armadillo>

namespace OvpHydraulicWrapper {

inline double gradient(const OvShape* shape, const arma::Col<double>& natural, const arma::Mat<double>& J,
                       arma::Mat<double>& B)
{
    return shape->shapeCartesianPartialsFromJacobian(natural, J, B, true);
}

// 2 pi r, r interpolated over the entries of N (the pressure nodes come first).
inline double circumference(const arma::Mat<double>& X, const arma::Col<double>& N)
{
    double r = 0.0;
    for (arma::uword i = 0; i < N.n_elem && i < X.n_rows; ++i)
        r += X(i, 0) * N(i);
    return 6.283185307179586 * r;
}

}  // namespace OvpHydraulicWrapper

// Plane and three-dimensional continua.
template <class T>
class OvpHydraulicFlow : public T
{
public:
    using T::T;
    ~OvpHydraulicFlow() override = default;

    double fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural, const arma::Mat<double>&,
                              const arma::Col<double>&, const arma::Mat<double>& J, arma::Mat<double>& B) override
    {
        return OvpHydraulicWrapper::gradient(shape, natural, J, B);
    }
};

// Axisymmetric continua: x is the radius, y the axis; two dimensions only.
template <class T>
class OvpHydraulicAxFlow : public T
{
public:
    using T::T;
    ~OvpHydraulicAxFlow() override = default;

    double fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural, const arma::Mat<double>&,
                              const arma::Col<double>&, const arma::Mat<double>& J, arma::Mat<double>& B) override
    {
        return OvpHydraulicWrapper::gradient(shape, natural, J, B);
    }
    bool isAxisymmetric() override { return true; }
    double axisymmetricFactor(const OvElement*, const arma::Mat<double>& X, const arma::Col<double>& N) override
    {
        return OvpHydraulicWrapper::circumference(X, N);
    }

protected:
    bool checkMeshDimension(int dim) override
    {
        if (dim == 2)
            return T::checkMeshDimension(dim);
        this->logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2' does not support %3D meshes.")
                                           .arg(QString::fromLatin1(this->pluginName()), this->id())
                                           .arg(dim));
        return false;
    }
};

// Interface elements: the gradient along the mid-plane ((d - 1) x h).
template <class T>
class OvpInterfaceFlow : public T
{
public:
    using T::T;
    ~OvpInterfaceFlow() override = default;

    double fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural, const arma::Mat<double>&,
                              const arma::Col<double>&, const arma::Mat<double>& J, arma::Mat<double>& B) override
    {
        return OvpHydraulicWrapper::gradient(shape, natural, J, B);
    }
};

// Axisymmetric interface elements: the radius interpolated over the first
// face (the first h nodes); two dimensions only.
template <class T>
class OvpInterfaceAxFlow : public OvpInterfaceFlow<T>
{
public:
    using OvpInterfaceFlow<T>::OvpInterfaceFlow;
    ~OvpInterfaceAxFlow() override = default;

    double axisymmetricFactor(const OvElement*, const arma::Mat<double>& X, const arma::Col<double>& N) override
    {
        return OvpHydraulicWrapper::circumference(X, N);
    }

protected:
    bool checkMeshDimension(int dim) override
    {
        if (dim == 2)
            return T::checkMeshDimension(dim);
        this->logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2' does not support %3D meshes.")
                                           .arg(QString::fromLatin1(this->pluginName()), this->id())
                                           .arg(dim));
        return false;
    }
};

// The Brinkman physics: the gradient of the shape it is given (the velocity
// or the pressure shape).
template <class T>
class OvpHydraulicBrinkman : public T
{
public:
    using T::T;
    ~OvpHydraulicBrinkman() override = default;

    double fillGradientMatrix(const OvShape* shape, const arma::Col<double>& natural, const arma::Mat<double>&,
                              const arma::Col<double>&, const arma::Mat<double>& J, arma::Mat<double>& B) override
    {
        return OvpHydraulicWrapper::gradient(shape, natural, J, B);
    }
};
