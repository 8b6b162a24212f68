/*
 * Each binding pairs a destination with a component selector, so an engine can compute its results
 * without knowing where they end up. The engine asks numValues() how many results are expected and
 * dim(i) which component is wanted, then hands over each result with setValue(i, ...). A negative
 * dim stands for the whole value. Bindings own none of their destinations: the vectors, matrices,
 * lists, accessors and elements behind them must outlive the binding.
 */
#pragma once
// Output bindings: where the engines store their results (caller vectors,
// matrices or lists of them, or node values through writable accessors).

#include "interpolator/OvInterpolatorBindings.h"

#include <QList>

class OvElement;
class OvGaussAccessor;
class OvValueAccessor;

// One result vector of the caller. Assignment lets the vector take the size of the result, so it
// needs no sizing beforehand; dim is only reported to the engine and does not change what is
// stored.
class OvInterpolatorVectorOutputDataBinding : public OvInterpolatorOutputDataBinding
{
public:
    OvInterpolatorVectorOutputDataBinding(arma::Col<double>& result, int dim) : _result(result), _dim(dim) {}
    int numValues() const override { return 1; }
    int dim(int) const override { return _dim; }
    void setValue(int, const arma::Col<double>& v) override { _result = v; }

private:
    // A reference, so the caller's vector changes with each setValue and must outlive the binding.
    arma::Col<double>& _result;
    int _dim;
};

// Empties the caller's list and gives it one (empty) vector per value.
class OvInterpolatorMVectorOutputDataBinding : public OvInterpolatorOutputDataBinding
{
public:
    OvInterpolatorMVectorOutputDataBinding(QList<arma::Col<double>>& results, int numValues, int dim);
    // The count is the current length of the caller's list, so the list must not be resized while
    // the binding is in use.
    int numValues() const override { return _results.size(); }
    int dim(int) const override { return _dim; }
    void setValue(int i, const arma::Col<double>& v) override { _results[i] = v; }

private:
    QList<arma::Col<double>>& _results;
    int _dim;
};

// With a selected component only that component of the node value changes;
// the accessor always receives a whole value.
class OvInterpolatorNodeOutputDataBinding : public OvInterpolatorOutputDataBinding
{
public:
    OvInterpolatorNodeOutputDataBinding(OvValueAccessor* acc, int node, int dim) : _acc(acc), _node(node), _dim(dim) {}
    int numValues() const override { return 1; }
    int dim(int) const override { return _dim; }
    void setValue(int i, const arma::Col<double>& v) override;

    // Static, so that the list binding can use the same rule for each of its accessors without
    // building a binding per accessor.
    static void store(OvValueAccessor* acc, int node, int dim, const arma::Col<double>& v);

private:
    OvValueAccessor* _acc;
    int _node;
    int _dim;
};

// One node in several attributes: result i goes to accessor i, and the same component selector
// applies to all of them.
class OvInterpolatorMNodeOutputDataBinding : public OvInterpolatorOutputDataBinding
{
public:
    OvInterpolatorMNodeOutputDataBinding(const QList<OvValueAccessor*>& accs, int node, int dim)
        : _accs(accs), _node(node), _dim(dim)
    {
    }
    int numValues() const override { return _accs.size(); }
    int dim(int) const override { return _dim; }
    void setValue(int i, const arma::Col<double>& v) override;

private:
    // The list is held by value, so a temporary list may be passed in; the accessors it points to
    // are not owned.
    QList<OvValueAccessor*> _accs;
    int _node;
    int _dim;
};

// As the node outputs: a selected component replaces only that component.
class OvInterpolatorGaussOutputDataBinding : public OvInterpolatorOutputDataBinding
{
public:
    OvInterpolatorGaussOutputDataBinding(OvGaussAccessor* acc, const OvElement* element, int ip, int dim)
        : _acc(acc), _element(element), _ip(ip), _dim(dim)
    {
    }
    int numValues() const override { return 1; }
    int dim(int) const override { return _dim; }
    void setValue(int i, const arma::Col<double>& v) override;

    // Shared with the list binding below, like its node counterpart.
    static void store(OvGaussAccessor* acc, const OvElement* element, int ip, int dim, const arma::Col<double>& v);

private:
    OvGaussAccessor* _acc;
    const OvElement* _element;
    int _ip;
    int _dim;
};

// One integration point in several attributes, result i going to accessor i.
class OvInterpolatorMGaussOutputDataBinding : public OvInterpolatorOutputDataBinding
{
public:
    OvInterpolatorMGaussOutputDataBinding(const QList<OvGaussAccessor*>& accs, const OvElement* element, int ip,
                                          int dim)
        : _accs(accs), _element(element), _ip(ip), _dim(dim)
    {
    }
    int numValues() const override { return _accs.size(); }
    int dim(int) const override { return _dim; }
    void setValue(int i, const arma::Col<double>& v) override;

private:
    QList<OvGaussAccessor*> _accs;
    const OvElement* _element;
    int _ip;
    int _dim;
};

// Matrix counterpart of the single vector output, for engines that deliver many points at once;
// the caller's matrix takes the size of the result.
class OvInterpolatorMatrixOutputMultiDataBinding : public OvInterpolatorOutputMultiDataBinding
{
public:
    OvInterpolatorMatrixOutputMultiDataBinding(arma::Mat<double>& result, int dim) : _result(result), _dim(dim) {}
    int numValues() const override { return 1; }
    int dim(int) const override { return _dim; }
    void setValue(int, const arma::Mat<double>& m) override { _result = m; }

private:
    arma::Mat<double>& _result;
    int _dim;
};

// Empties the caller's list and gives it one (empty) matrix per value.
class OvInterpolatorMMatrixOutputMultiDataBinding : public OvInterpolatorOutputMultiDataBinding
{
public:
    OvInterpolatorMMatrixOutputMultiDataBinding(QList<arma::Mat<double>>& results, int numValues, int dim);
    int numValues() const override { return _results.size(); }
    int dim(int) const override { return _dim; }
    void setValue(int i, const arma::Mat<double>& m) override { _results[i] = m; }

private:
    QList<arma::Mat<double>>& _results;
    int _dim;
};
