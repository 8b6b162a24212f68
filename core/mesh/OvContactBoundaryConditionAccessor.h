/*
 * Two indices travel separately through each read: valueIndex goes unchanged to the wrapped
 * accessor, while line and point become an application point index that is only stored in the
 * context. The variants without a coordinate call their At counterparts with a null coord, so they
 * store the point as well.
 */
#pragma once

#include "mesh/OvBcAccessorProxy.h"
#include "mesh/OvContactBoundaryCondition.h"

class OvCRMatrix;
class OvCRVector;

// Reads one property of a contact b.c.: the value of a property line
// (valueIndex, from contactIndex), with the node or cell of the application
// point (line, point) recorded for user functions first.
class OvContactBoundaryConditionAccessor : public OvBcAccessorProxy
{
public:
  // Takes ownership of accessor; must not outlive bc.
  OvContactBoundaryConditionAccessor(OvValueAccessor* accessor, const OvContactBoundaryCondition* bc)
      : OvBcAccessorProxy(accessor), _bc(bc)
  {
  }

  const double* valueAt(int valueIndex, int line, int point, const arma::Col<double>* coord) const
  {
    // The wrapped accessor is passed neither line nor point, so they have to be stored before the
    // call below. Stored afterwards, a function evaluated there would see the point of an earlier
    // read.
    saveDataInContext(dataIndex(line, point));
    return accessor()->valueAt(valueIndex, coord);
  }
  const double* value(int valueIndex, int line, int point) const { return valueAt(valueIndex, line, point, nullptr); }
  double scalarValueAt(int valueIndex, int line, int point, const arma::Col<double>* coord) const
  {
    saveDataInContext(dataIndex(line, point));
    return accessor()->scalarValueAt(valueIndex, coord);
  }
  double scalarValue(int valueIndex, int line, int point) const
  {
    return scalarValueAt(valueIndex, line, point, nullptr);
  }
  void vectorValueAt(int valueIndex, int line, int point, const arma::Col<double>* coord, OvCRVector& v) const
  {
    saveDataInContext(dataIndex(line, point));
    accessor()->vectorValueAt(valueIndex, coord, v);
  }
  void vectorValue(int valueIndex, int line, int point, OvCRVector& v) const
  {
    vectorValueAt(valueIndex, line, point, nullptr, v);
  }
  void matrixValueAt(int valueIndex, int line, int point, const arma::Col<double>* coord, OvCRMatrix& m) const
  {
    saveDataInContext(dataIndex(line, point));
    accessor()->matrixValueAt(valueIndex, coord, m);
  }
  void matrixValue(int valueIndex, int line, int point, OvCRMatrix& m) const
  {
    matrixValueAt(valueIndex, line, point, nullptr, m);
  }
  QString valueStr(int valueIndex, int line, int point, bool evalFunctions, bool defNil, int fieldWidth, char format,
                   int precision, const arma::Col<double>* coord) const
  {
    // Stored even when evalFunctions is false, so formatting a value also replaces the point left
    // by the previous read.
    saveDataInContext(dataIndex(line, point));
    return accessor()->valueStr(valueIndex, evalFunctions, defNil, fieldWidth, format, precision, coord);
  }

protected:
  // The result serves the context alone and must not be used to address a value in the accessor.
  int dataIndex(int line, int point) const { return _bc->appPointIndex(line, point); }

private:
  // Borrowed, and dereferenced on each read through dataIndex.
  const OvContactBoundaryCondition* _bc;
};
