#pragma once
// Data bindings: the values at the point a coordinate set is on (node
// values through value accessors, or columns of plain matrices). One class
// serves one accessor or a list of them; the in-out forms also write back.

#include "interpolator/OvInterpolatorBindings.h"

#include <QList>

class OvElement;
class OvGaussAccessor;
class OvValueAccessor;

// Node values read through value accessors, without coordinates. Base is
// the input or in-out interface, Acc the (const) accessor type.
template <class Base, class Acc>
class OvInterpolatorNodeDataBindingT : public Base
{
public:
    OvInterpolatorNodeDataBindingT(OvInterpolatorNodeCoordinateSetBinding* set, Acc* acc);
    OvInterpolatorNodeDataBindingT(OvInterpolatorNodeCoordinateSetBinding* set, const QList<Acc*>& accs);

    int numValues() const override { return _count; }
    int size() const override;
    int valueSize(int i) const override;
    void reset() override;
    bool next() override;
    const double* value(int i) const override;
    int coordinate(OvCRVector& coords) const override;

protected:
    Acc* accessor(int i) const { return _accs.isEmpty() ? _one : _accs.at(i); }

    OvInterpolatorNodeCoordinateSetBinding* _set;
    Acc* _one = nullptr;
    QList<Acc*> _accs;
    int _count;
    int _node = -1;
    OvCRVector _coords;
};

using OvInterpolatorNodeDataBinding = OvInterpolatorNodeDataBindingT<OvInterpolatorInputDataBinding, const OvValueAccessor>;
using OvInterpolatorMNodeDataBinding = OvInterpolatorNodeDataBinding;

class OvInterpolatorNodeInOutDataBinding
    : public OvInterpolatorNodeDataBindingT<OvInterpolatorInOutDataBinding, OvValueAccessor>
{
public:
    using OvInterpolatorNodeDataBindingT::OvInterpolatorNodeDataBindingT;
    bool setValue(int i, const double* values) override;
};
using OvInterpolatorMNodeInOutDataBinding = OvInterpolatorNodeInOutDataBinding;

// Gauss values through Gauss accessors; a value that may hold functions is
// evaluated at the point's natural coordinates. Without withCoords the walk
// asks the set for no coordinates (the engines read values only, and a
// set's coordinates cost a shape evaluation per point); coordinate() then
// gives none.
template <class Base, class Acc>
class OvInterpolatorGaussDataBindingT : public Base
{
public:
    OvInterpolatorGaussDataBindingT(OvInterpolatorGaussCoordinateSetBinding* set, Acc* acc, bool withCoords = true);
    OvInterpolatorGaussDataBindingT(OvInterpolatorGaussCoordinateSetBinding* set, const QList<Acc*>& accs,
                                    bool withCoords = true);

    int numValues() const override { return _count; }
    int size() const override;
    int valueSize(int i) const override;
    void reset() override;
    bool next() override;
    const double* value(int i) const override;
    int coordinate(OvCRVector& coords) const override;

protected:
    Acc* accessor(int i) const { return _accs.isEmpty() ? _one : _accs.at(i); }

    OvInterpolatorGaussCoordinateSetBinding* _set;
    Acc* _one = nullptr;
    QList<Acc*> _accs;
    int _count;
    bool _withCoords;
    const OvElement* _element = nullptr;
    int _ip = -1;
    OvCRVector _coords;
    mutable arma::Col<double> _natural;
};

using OvInterpolatorGaussDataBinding = OvInterpolatorGaussDataBindingT<OvInterpolatorInputDataBinding, const OvGaussAccessor>;
using OvInterpolatorMGaussDataBinding = OvInterpolatorGaussDataBinding;

class OvInterpolatorGaussInOutDataBinding
    : public OvInterpolatorGaussDataBindingT<OvInterpolatorInOutDataBinding, OvGaussAccessor>
{
public:
    using OvInterpolatorGaussDataBindingT::OvInterpolatorGaussDataBindingT;
    bool setValue(int i, const double* values) override;
};
using OvInterpolatorMGaussInOutDataBinding = OvInterpolatorGaussInOutDataBinding;

// Column j of each matrix is the value at point j.
class OvInterpolatorMatrixInputDataBinding : public OvInterpolatorInputDataBinding
{
public:
    explicit OvInterpolatorMatrixInputDataBinding(const arma::Mat<double>& m) : _matrices({m}) {}
    explicit OvInterpolatorMatrixInputDataBinding(const QList<arma::Mat<double>>& m) : _matrices(m) {}

    int numValues() const override { return _matrices.size(); }
    int size() const override { return _matrices.isEmpty() ? 0 : int(_matrices.first().n_cols); }
    int valueSize(int i) const override { return int(_matrices.at(i).n_rows); }
    void reset() override { _col = 0; }
    bool next() override { return ++_col < size(); }
    const double* value(int i) const override { return _matrices.at(i).colptr(_col); }
    int coordinate(OvCRVector&) const override { return 0; }

private:
    QList<arma::Mat<double>> _matrices;
    int _col = 0;
};
using OvInterpolatorMMatrixInputDataBinding = OvInterpolatorMatrixInputDataBinding;
