#pragma once
// The views through which the interpolation engines see source points,
// values, results and the target point. Concrete bindings build on these.

#include "model/OvCRVector.h"

#include <armadillo>

class OvCell;
class OvElement;
class OvIntegrationRule;
class OvMesh;
class OvValueAccessor;
class OvInterpolatorObject;

// A walk over source points. reset() must precede a walk; each advancing
// call delivers the point under the cursor and moves on, false at the end.
class OvInterpolatorCoordinateSetBinding
{
public:
  virtual ~OvInterpolatorCoordinateSetBinding() {}
  virtual int size() const = 0;
  virtual int coordDimension() const = 0;
  virtual const OvCell* cell() const = 0;
  virtual const OvMesh* mesh() const = 0;
  virtual const OvIntegrationRule* integrationRule() const = 0;
  virtual void reset() = 0;
  virtual bool nextCoordinate(OvCRVector& coords) = 0;
  // The point under the cursor, without advancing.
  virtual void coordinate(OvCRVector& coords) = 0;
};

class OvInterpolatorNodeCoordinateSetBinding : public OvInterpolatorCoordinateSetBinding
{
public:
  const OvIntegrationRule* integrationRule() const override { return nullptr; }
  virtual bool nextIndex(int& node) = 0;
  virtual bool next(OvCRVector& coords, int& node) = 0;
};

class OvInterpolatorGaussCoordinateSetBinding : public OvInterpolatorCoordinateSetBinding
{
public:
  virtual bool nextIndex(const OvElement*& element, int& ip) = 0;
  virtual bool next(OvCRVector& coords, const OvElement*& element, int& ip) = 0;
  virtual void ipNaturalCoord(const OvElement* element, int ip, arma::Col<double>& natural) const = 0;
};

class OvInterpolatorInputDataBinding
{
public:
  virtual ~OvInterpolatorInputDataBinding() {}
  virtual int numValues() const = 0;
  virtual int size() const = 0;
  virtual int valueSize(int i) const = 0;
  virtual void reset() = 0;
  virtual bool next() = 0;
  virtual const double* value(int i) const = 0;
  virtual int coordinate(OvCRVector& coords) const = 0;
};

class OvInterpolatorInOutDataBinding : public OvInterpolatorInputDataBinding
{
public:
  virtual bool setValue(int i, const double* values) = 0;
};

// dim(i) is the one component asked for, or -1 for the whole value.
class OvInterpolatorOutputDataBinding
{
public:
  virtual ~OvInterpolatorOutputDataBinding() {}
  virtual int numValues() const = 0;
  virtual int dim(int i) const = 0;
  virtual void setValue(int i, const arma::Col<double>& v) = 0;
};

class OvInterpolatorOutputMultiDataBinding
{
public:
  virtual ~OvInterpolatorOutputMultiDataBinding() {}
  virtual int numValues() const = 0;
  virtual int dim(int i) const = 0;
  virtual void setValue(int i, const arma::Mat<double>& m) = 0;
};

// The target point of a weighted evaluation. Points the caller gives are
// referenced, computed ones are held here.
class OvInterpolatorOutputCoordinateBinding
{
public:
  // A Cartesian point, or natural coordinates of element converted to
  // Cartesian unless the weight object wants natural ones.
  OvInterpolatorOutputCoordinateBinding(const OvElement* element, const arma::Col<double>& point,
                                        bool cartesian, const OvValueAccessor* coordAcc,
                                        const OvInterpolatorObject* object);
  OvInterpolatorOutputCoordinateBinding(const OvElement* element, const OvIntegrationRule* rule, int ip,
                                        const OvValueAccessor* coordAcc, const OvInterpolatorObject* object);
  // A mesh node, never converted.
  OvInterpolatorOutputCoordinateBinding(int node, const OvValueAccessor* coordAcc);

  OvInterpolatorOutputCoordinateBinding(const OvInterpolatorOutputCoordinateBinding&) = delete;
  OvInterpolatorOutputCoordinateBinding& operator=(const OvInterpolatorOutputCoordinateBinding&) = delete;

  const arma::Col<double>& point() const { return *_point; }

private:
  void toCartesian(const OvElement* element, const arma::Col<double>& natural, const OvValueAccessor* coordAcc);

  const arma::Col<double>* _point;
  arma::Col<double> _own;
};
