/*
 * Feeds the interpolation engine from matrices in memory and keeps what it writes, so that tests
 * need neither a mesh nor a model. A point set supplies coordinates while an input binding steps
 * through the matching value columns, and an output binding stores each result under its value
 * index. The two cursors differ: a point set must be reset before it iterates, whereas an input
 * already stands on its first column. Two further classes open protected engine functions and
 * provide an element without a mesh for the shape-based methods.
 */
#pragma once
// In-test bindings over plain matrices: points are columns, values are
// columns of one matrix per bound value.

#include "interpolator/OvInterpolator.h"
#include "interpolator/OvInterpolatorBindings.h"
#include "interpolator/OvInterpolatorObject.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"

#include <QList>
#include <QVector>

// Points given as columns; natural coordinates (for ipNaturalCoord) come
// from the rule when there is one, else from the optional matrix.
class MatrixPointSet : public OvInterpolatorGaussCoordinateSetBinding
{
public:
  // The matrices are copied, but the element and the rule are kept as plain pointers and must
  // outlive the set.
  explicit MatrixPointSet(const arma::mat& points, const OvElement* element = nullptr,
                          const OvIntegrationRule* rule = nullptr, const arma::mat& naturals = arma::mat())
      : _points(points), _naturals(naturals), _element(element), _rule(rule)
  {
  }

  int size() const override { return int(_points.n_cols); }
  int coordDimension() const override { return int(_points.n_rows); }
  const OvCell* cell() const override { return _element; }
  const OvMesh* mesh() const override { return nullptr; }
  const OvIntegrationRule* integrationRule() const override { return _rule; }
  // Has to come before the first step: the position starts at -1, and until a reset the stepping
  // functions return false.
  void reset() override { _pos = 0; }
  bool nextCoordinate(OvCRVector& coords) override
  {
    if (_pos < 0 || _pos >= size())
      return false;
    coordinate(coords);
    ++_pos;
    return true;
  }
  // Reads the current column without moving. The position must lie between 0 and size() - 1, which
  // nextCoordinate() and next() check before they call this.
  void coordinate(OvCRVector& coords) override { coords.setMemory(_points.colptr(_pos), int(_points.n_rows)); }
  bool nextIndex(const OvElement*& element, int& ip) override
  {
    if (_pos < 0 || _pos >= size())
      return false;
    element = _element;
    ip = _pos++;
    return true;
  }
  // The coordinates are taken first because nextIndex() moves the position on. At the end of the
  // set coords is left untouched and the result is false.
  bool next(OvCRVector& coords, const OvElement*& element, int& ip) override
  {
    if (_pos >= 0 && _pos < size())
      coordinate(coords);
    return nextIndex(element, ip);
  }
  // The weight is required by the rule's interface and then dropped. Without a rule, the optional
  // matrix must have a column for ip.
  void ipNaturalCoord(const OvElement*, int ip, arma::Col<double>& natural) const override
  {
    if (_rule)
      {
      double weight = 0.0;
      _rule->integrationPoint(ip, natural, &weight);
    }
    else
      natural = _naturals.col(ip);
  }

private:
  arma::mat _points, _naturals;
  const OvElement* _element;
  const OvIntegrationRule* _rule;
  int _pos = -1;
};

// Needs at least one matrix, and all of them with the same number of columns, because size() looks
// at the first alone.
class MatrixInput : public OvInterpolatorInputDataBinding
{
public:
  explicit MatrixInput(const QList<arma::mat>& values) : _values(values) {}

  int numValues() const override { return _values.size(); }
  int size() const override { return int(_values.first().n_cols); }
  int valueSize(int i) const override { return int(_values[i].n_rows); }
  void reset() override { _col = 0; }
  // Moves before it tests, since the first column is current from the start. With two columns, the
  // first call returns true and the second false.
  bool next() override { return ++_col < size(); }
  const double* value(int i) const override { return _values[i].colptr(_col); }
  int coordinate(OvCRVector&) const override { return 0; }

private:
  QList<arma::mat> _values;
  int _col = 0;
};

// Holds one result vector per bound value, empty until it is written. The same component choice
// applies to all values; the tests pass -1 to get all components.
class VectorOutput : public OvInterpolatorOutputDataBinding
{
public:
  VectorOutput(int n, int dim) : results(n), _dim(dim) {}

  int numValues() const override { return results.size(); }
  int dim(int) const override { return _dim; }
  void setValue(int i, const arma::Col<double>& v) override { results[i] = v; }

  QVector<arma::vec> results;

private:
  int _dim;
};

// The counterpart for Gauss-to-node results, where a matrix has one row per component and one
// column per node.
class MatrixOutput : public OvInterpolatorOutputMultiDataBinding
{
public:
  MatrixOutput(int n, int dim) : results(n), _dim(dim) {}

  int numValues() const override { return results.size(); }
  int dim(int) const override { return _dim; }
  void setValue(int i, const arma::Mat<double>& m) override { results[i] = m; }

  QVector<arma::mat> results;

private:
  int _dim;
};

// Opens the protected engines to the tests.
class TestInterpolator : public OvInterpolator
{
public:
  // Passes the checks of kind, type and parameter on to the base constructor, so an invalid
  // combination can be built and then queried.
  TestInterpolator(OvInterpolatorKind kind, OvInterpolatorType type, const QVariant& param = QVariant())
      : OvInterpolator(kind, type, param, nullptr, nullptr, false)
  {
  }
  using OvInterpolator::dimsInRange;
  using OvInterpolator::gaussToNodesInterpolate;
  using OvInterpolator::interpolate;
  using OvInterpolator::interpolatorObjectFromType;
  using OvInterpolator::scalarVectorListToVector;
};

// A free-standing element of any type; the weight objects only ask for its
// type, node count and shapes.
class TestElement : public OvElement
{
public:
  explicit TestElement(OvCellType type) : _type(type) {}

  int id() const override { return 0; }
  OvCellMesh* mesh() const override { return nullptr; }
  bool isActive() const override { return true; }
  void pushProxy(lua_State*, const OvLogCategory&) override {}
  OvCellType type() const override { return _type; }
  int numNodes() const override { return typeToNumNodes(_type); }
  // Nodes are their own local numbers, 0 to numNodes() - 1, as there is no mesh to number them.
  int nodeIndex(int i) const override { return i; }
  // The caller provides room for numNodes() integers.
  void nodes(int* out, bool) const override
  {
    for (int i = 0; i < numNodes(); ++i)
      out[i] = i;
  }
  int propertyIndex(int) const override { return -1; }
  void setActive(bool) override {}
  int meshIndex() const override { return 0; }

private:
  OvCellType _type;
};
