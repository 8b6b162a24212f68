#pragma once

#include "model/OvAccessorProxy.h"

class OvUserFunction;
class OvUserFunctionEvaluator;
class QVariant;

// Shared base of the b.c. accessors: the set operations and function queries
// by value index (the b.c. line, or a contact property line). Owns the
// wrapped accessor.
class OvBcAccessorProxy : public OvAccessorProxy
{
public:
  explicit OvBcAccessorProxy(OvValueAccessor* accessor) : OvAccessorProxy(accessor) {}

  bool setValue(int index, const double* v) { return accessor()->setValue(index, v); }
  bool setScalarValue(int index, double v) { return accessor()->setScalarValue(index, v); }
  bool setScalarValueAtDim(int index, int dim, double v) { return accessor()->setScalarValueAtDim(index, dim, v); }
  bool setValueAsDef(int index) { return accessor()->setValueAsDef(index); }
  bool setValueFromVariant(int index, const QVariant& value, bool useDefaults, QString& err);
  bool setFunctionValue(int index, OvUserFunction* f) { return accessor()->setFunctionValue(index, f); }
  bool setFunctionValue(int index, OvUserFunctionEvaluator* e) { return accessor()->setFunctionValue(index, e); }
  bool setFunctionFromName(int index, const QString& name, QString& err);
  bool isFunction(int index) const { return accessor()->isFunction(index); }
  QString functionId(int index) const { return accessor()->functionId(index); }
  bool isDefValue(int index) const { return accessor()->isDefValue(index); }

protected:
  // Tells user functions behind the value which node or cell is read.
  void saveDataInContext(int index) const;
};
