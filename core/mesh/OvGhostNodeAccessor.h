#pragma once

#include "model/OvValueAccessor.h"

// One accessor over a value's ordinary-node and ghost-node sets. Indices below
// the node part's size go to it; larger ones are linear ghost indices, and a
// flagged index (bit 31) addresses the ghost part directly. Owns both parts.
class OvGhostNodeAccessor : public OvValueAccessor
{
public:
  // nodeAccessor is null for a ghost-only value; ghostAccessor never is.
  OvGhostNodeAccessor(OvValueAccessor* nodeAccessor, OvValueAccessor* ghostAccessor);
  ~OvGhostNodeAccessor() override;
  OvGhostNodeAccessor(const OvGhostNodeAccessor&) = delete;
  OvGhostNodeAccessor& operator=(const OvGhostNodeAccessor&) = delete;

  OvValueAccessor* nodeAccessor() const { return _nodeAccessor; }
  OvValueAccessor* ghostAccessor() const { return _ghostAccessor; }

  int size() const override;
  OvValueInfo* info() const override;
  bool isDefValue(int index) const override;
  Unit unit() override;
  bool hasUnitConversion() const override;
  int adjustLinearIndex(int index, int numNodes) override;
  int adjustLinearIndex(int index, const OvMesh* mesh) override;
  const double* valueAt(int index, const arma::Col<double>* coord) const override;
  double scalarValueAt(int index, const arma::Col<double>* coord) const override;
  bool setValue(int index, const double* v) override;
  bool setScalarValue(int index, double v) override;
  bool setValueAsDef(int index) override;
  bool setFunctionValue(int index, OvUserFunctionEvaluator* e) override;
  bool setFunctionValue(int index, OvUserFunction* f) override;
  QString valueStr(int index, bool evalFunctions, bool defNil, int fieldWidth, char format, int precision,
                   const arma::Col<double>* coord) override;
  bool setFunctionFromName(int index, const QString& name, QString& err) override;
  bool setValueFromVariant(int index, const QVariant& value, bool useDefaults, QString& err) override;
  bool isFunction(int index) const override;
  QString functionId(int index) override;
  void setEvalContext(OvValueSetEvalContext*, bool) override {}
  OvValueSetEvalContext* evalContext() const override { return nullptr; }

protected:
  const double* convertToAccessorUnit(const double* v) const override;
  double convertToAccessorUnit(double v) const override;
  void convertFromAccessorUnit(const double* v, double* out) const override;
  void convertFromAccessorUnit(double v, double* out) const override;

private:
  // The part that holds index, with index rewritten to that part's numbering.
  OvValueAccessor* route(int& index) const;

  OvValueAccessor* _nodeAccessor;
  OvValueAccessor* _ghostAccessor;
};
