/*
 * Gives access to a boundary condition's property by line and point. Each read first turns the
 * pair into a node or cell index, stores it in the evaluation context, and then asks the wrapped
 * accessor for the line's value. The forms without coordinates pass null on to the ones that take
 * them.
 */
#pragma once

#include "mesh/OvBcAccessorProxy.h"
#include "mesh/OvBoundaryCondition.h"

class OvCRMatrix;
class OvCRVector;

// Reads one property of an ordinary b.c. by (line, point): the point's node
// or cell is recorded for user functions, then the line's value is read.
class OvBoundaryConditionAccessor : public OvBcAccessorProxy
{
public:
  // Takes ownership of accessor; must not outlive bc.
  OvBoundaryConditionAccessor(OvValueAccessor* accessor, const OvBoundaryCondition* bc)
      : OvBcAccessorProxy(accessor), _bc(bc)
  {
  }

  const double* valueAt(int line, int point, const arma::Col<double>* coord) const
  {
    // Must precede the read: a user function evaluated by the accessor would otherwise work with
    // the index of an earlier point.
    saveDataInContext(dataIndex(line, point));
    return accessor()->valueAt(line, coord);
  }
  const double* value(int line, int point) const { return valueAt(line, point, nullptr); }
  double scalarValueAt(int line, int point, const arma::Col<double>* coord) const
  {
    saveDataInContext(dataIndex(line, point));
    return accessor()->scalarValueAt(line, coord);
  }
  double scalarValue(int line, int point) const { return scalarValueAt(line, point, nullptr); }
  void vectorValueAt(int line, int point, const arma::Col<double>* coord, OvCRVector& v) const
  {
    saveDataInContext(dataIndex(line, point));
    accessor()->vectorValueAt(line, coord, v);
  }
  void vectorValue(int line, int point, OvCRVector& v) const { vectorValueAt(line, point, nullptr, v); }
  void matrixValueAt(int line, int point, const arma::Col<double>* coord, OvCRMatrix& m) const
  {
    saveDataInContext(dataIndex(line, point));
    accessor()->matrixValueAt(line, coord, m);
  }
  void matrixValue(int line, int point, OvCRMatrix& m) const { matrixValueAt(line, point, nullptr, m); }
  QString valueStr(int line, int point, bool evalFunctions, bool defNil, int fieldWidth, char format, int precision,
                   const arma::Col<double>* coord) const
  {
    saveDataInContext(dataIndex(line, point));
    return accessor()->valueStr(line, evalFunctions, defNil, fieldWidth, format, precision, coord);
  }

protected:
  // The line selects the value, while this index names the place: the node, with ghosts numbered
  // after ordinary nodes, or the cell.
  int dataIndex(int line, int point) const { return _bc->appPointIndex(line, point); }

private:
  const OvBoundaryCondition* _bc;
};
