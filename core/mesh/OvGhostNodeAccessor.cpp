/*
 * Joins an accessor for node values and one for ghost node values into a single index range, nodes
 * first. Calls that take an index go through route, which picks the part and rewrites the index to
 * that part's own numbering. Calls without an index, such as those for the definition, the unit
 * and the conversions, are answered by the ghost accessor, so both parts have to agree on these.
 */
#include "mesh/OvGhostNodeAccessor.h"

#include "mesh/OvMesh.h"

#include <QString>
#include <QVariant>

// Both accessors are owned from here on and must be two different objects. nodeAccessor may be
// null, leaving ghosts only; ghostAccessor must not be, as it is used without a test.
OvGhostNodeAccessor::OvGhostNodeAccessor(OvValueAccessor* nodeAccessor, OvValueAccessor* ghostAccessor)
    : _nodeAccessor(nodeAccessor), _ghostAccessor(ghostAccessor)
{
}

OvGhostNodeAccessor::~OvGhostNodeAccessor()
{
  delete _nodeAccessor;
  delete _ghostAccessor;
}

// Changes index in place, so callers have to pass on the changed value together with the returned
// accessor.
OvValueAccessor* OvGhostNodeAccessor::route(int& index) const
{
  if (_nodeAccessor && index >= 0) {
    const int n = _nodeAccessor->size();
    if (index < n) return _nodeAccessor;
    // Ghost values follow the node values. With 100 node values, index 40 stays with the node
    // accessor, while 103 goes to the ghost accessor as 3.
    index -= n;
    return _ghostAccessor;
  }
  // Negative indices arrive here, and without a node accessor so does every other index, which
  // then counts ghosts alone.
  index = OvMesh::clearGhostFlag(index);
  return _ghostAccessor;
}

int OvGhostNodeAccessor::size() const
{
  return (_nodeAccessor ? _nodeAccessor->size() : 0) + _ghostAccessor->size();
}

OvValueInfo* OvGhostNodeAccessor::info() const { return _ghostAccessor->info(); }
Unit OvGhostNodeAccessor::unit() { return _ghostAccessor->unit(); }
bool OvGhostNodeAccessor::hasUnitConversion() const { return _ghostAccessor->hasUnitConversion(); }

int OvGhostNodeAccessor::adjustLinearIndex(int index, int numNodes)
{
  // Takes an index that counts nodes first, then ghosts. With 100 nodes and 10 ghosts, 103 stays
  // 103 if a node accessor is present and becomes 3 if not. Without one, node index 40 gives -60
  // and so -1; index 110 gives -1 either way.
  const int r = _nodeAccessor ? index : index - numNodes;
  return r >= 0 && r < size() ? r : -1;
}

int OvGhostNodeAccessor::adjustLinearIndex(int index, const OvMesh* mesh)
{
  return adjustLinearIndex(index, mesh->numNodes());
}

bool OvGhostNodeAccessor::isDefValue(int index) const
{
  // Kept as a separate statement here and in the methods below: before C++17,
  // route(index)->isDefValue(index) could read index before route had rewritten it.
  OvValueAccessor* a = route(index);
  return a->isDefValue(index);
}

const double* OvGhostNodeAccessor::valueAt(int index, const arma::Col<double>* coord) const
{
  OvValueAccessor* a = route(index);
  return a->valueAt(index, coord);
}

double OvGhostNodeAccessor::scalarValueAt(int index, const arma::Col<double>* coord) const
{
  OvValueAccessor* a = route(index);
  return a->scalarValueAt(index, coord);
}

bool OvGhostNodeAccessor::setValue(int index, const double* v)
{
  OvValueAccessor* a = route(index);
  return a->setValue(index, v);
}

bool OvGhostNodeAccessor::setScalarValue(int index, double v)
{
  OvValueAccessor* a = route(index);
  return a->setScalarValue(index, v);
}

bool OvGhostNodeAccessor::setValueAsDef(int index)
{
  OvValueAccessor* a = route(index);
  return a->setValueAsDef(index);
}

bool OvGhostNodeAccessor::setFunctionValue(int index, OvUserFunctionEvaluator* e)
{
  OvValueAccessor* a = route(index);
  return a->setFunctionValue(index, e);
}

bool OvGhostNodeAccessor::setFunctionValue(int index, OvUserFunction* f)
{
  OvValueAccessor* a = route(index);
  return a->setFunctionValue(index, f);
}

QString OvGhostNodeAccessor::valueStr(int index, bool evalFunctions, bool defNil, int fieldWidth, char format,
                                      int precision, const arma::Col<double>* coord)
{
  OvValueAccessor* a = route(index);
  return a->valueStr(index, evalFunctions, defNil, fieldWidth, format, precision, coord);
}

bool OvGhostNodeAccessor::setFunctionFromName(int index, const QString& name, QString& err)
{
  OvValueAccessor* a = route(index);
  return a->setFunctionFromName(index, name, err);
}

bool OvGhostNodeAccessor::setValueFromVariant(int index, const QVariant& value, bool useDefaults, QString& err)
{
  OvValueAccessor* a = route(index);
  return a->setValueFromVariant(index, value, useDefaults, err);
}

bool OvGhostNodeAccessor::isFunction(int index) const
{
  OvValueAccessor* a = route(index);
  return a->isFunction(index);
}

QString OvGhostNodeAccessor::functionId(int index)
{
  OvValueAccessor* a = route(index);
  return a->functionId(index);
}

namespace {
// The parts' conversions are protected; a pointer to the inherited member,
// formed in a class of the hierarchy, reaches them with virtual dispatch.
struct ConversionAccess : OvValueAccessor {
  using ToArray = const double* (OvValueAccessor::*)(const double*) const;
  using ToScalar = double (OvValueAccessor::*)(double) const;
  using FromArray = void (OvValueAccessor::*)(const double*, double*) const;
  using FromScalar = void (OvValueAccessor::*)(double, double*) const;
  // The cast selects the overload with the matching signature. The result is a pointer to a member
  // of OvValueAccessor, so it can be applied to any accessor, not just to a ConversionAccess.
  static ToArray toArray() { return static_cast<ToArray>(&ConversionAccess::convertToAccessorUnit); }
  static ToScalar toScalar() { return static_cast<ToScalar>(&ConversionAccess::convertToAccessorUnit); }
  static FromArray fromArray() { return static_cast<FromArray>(&ConversionAccess::convertFromAccessorUnit); }
  static FromScalar fromScalar() { return static_cast<FromScalar>(&ConversionAccess::convertFromAccessorUnit); }
};
}  // namespace

const double* OvGhostNodeAccessor::convertToAccessorUnit(const double* v) const
{
  // No index is given, so the call cannot be routed. The ghost accessor converts for both parts,
  // which holds only while they use the same unit.
  return (_ghostAccessor->*ConversionAccess::toArray())(v);
}

double OvGhostNodeAccessor::convertToAccessorUnit(double v) const
{
  return (_ghostAccessor->*ConversionAccess::toScalar())(v);
}

// The parentheses around the member selection are required, because a call binds tighter than ->*.
void OvGhostNodeAccessor::convertFromAccessorUnit(const double* v, double* out) const
{
  (_ghostAccessor->*ConversionAccess::fromArray())(v, out);
}

void OvGhostNodeAccessor::convertFromAccessorUnit(double v, double* out) const
{
  (_ghostAccessor->*ConversionAccess::fromScalar())(v, out);
}
