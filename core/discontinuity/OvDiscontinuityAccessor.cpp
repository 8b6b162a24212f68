/*
 * Picks the index under which a discontinuity's value is stored and turns down function values in
 * one common wording. The refusals return false and leave the stored values untouched.
 */
#include "discontinuity/OvDiscontinuityAccessor.h"

#include "discontinuity/OvDiscontinuity.h"
#include "model/OvValueAccessorBase.h"

#include <QCoreApplication>

namespace {
QString functionRefusal()
{
    return QCoreApplication::translate("OvDiscontinuityAccessor", "Discontinuity accessor does not accept function values.");
}
}  // namespace

bool OvDiscontinuityAccessor::setFunctionFromName(const OvDiscontinuity*, const QString&, QString& message)
{
    message = functionRefusal();
    return false;
}

bool OvDiscontinuityAccessor::setFunctionValue(const OvDiscontinuity*, OvUserFunction*)
{
    return logUserFunctionError();
}

bool OvDiscontinuityAccessor::setFunctionValue(const OvDiscontinuity*, OvUserFunctionEvaluator*)
{
    return logUserFunctionError();
}

bool OvDiscontinuityAccessor::logUserFunctionError() const
{
    // The setters that end here have no message argument, so the refusal goes to the wrapped
    // accessor's logger; an accessor of another base is refused without a log line.
    const auto* base = dynamic_cast<const OvValueAccessorBase*>(accessor());
    if (base)
        OV_LOG(base->logger(), WarningLevel, functionRefusal());
    return false;
}

int OvAttributeDiscontinuityAccessor::queryIndex(const OvDiscontinuity* d) const { return d->index(); }

int OvPropertyDiscontinuityAccessor::queryIndex(const OvDiscontinuity* d) const
{
    // Several discontinuities may share one entry of a property set, so their own index can't be
    // used here.
    return d->propertyIndex(_propertySetPosition);
}
