/*
 * Forwards setting by variant or function name to the wrapped accessor, and records the index
 * being read.
 */
#include "mesh/OvBcAccessorProxy.h"

#include "model/OvValueSetEvalContext.h"

#include <QVariant>

bool OvBcAccessorProxy::setValueFromVariant(int index, const QVariant& value, bool useDefaults, QString& err)
{
  return accessor()->setValueFromVariant(index, value, useDefaults, err);
}

bool OvBcAccessorProxy::setFunctionFromName(int index, const QString& name, QString& err)
{
  return accessor()->setFunctionFromName(index, name, err);
}

// Without an evaluation context there is nothing to record, and the call does nothing.
void OvBcAccessorProxy::saveDataInContext(int index) const
{
  if (OvValueSetEvalContext* ctx = accessor()->evalContext()) ctx->setDataIndex(index);
}
