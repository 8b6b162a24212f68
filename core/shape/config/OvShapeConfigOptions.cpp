// The configurable defaults of the Cartesian-to-natural conversion. Built
// only with the simulation data (core/model), which owns the options.
#include "model/OvSimulationData.h"
#include "shape/OvShape.h"

#include <QtGlobal>

namespace
{
// The option's value, or the current one (with a warning) when the option
// is given but not a number.
template <class T> T numericOption(const OvSimulationData& data, const char* name, T current)
{
  const QVariant v = data.optionValue(QString::fromLatin1(name), QVariant::fromValue(current));
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok)
  {
    qWarning("Option \"%s\" is not a number: \"%s\"; keeping %g", name, qPrintable(v.toString()),
             double(current));
    return current;
  }
  return static_cast<T>(d);
}
} // namespace

void OvShape::setConfigOptions(const OvSimulationData& data)
{
  _preferGeometricConfig =
      data.optionValue(QStringLiteral("defCtoNPreferGeometric"), _preferGeometricConfig).toBool();
  _gradTolConfig = numericOption(data, "defCtoNGradTol", _gradTolConfig);
  _maxGradIterConfig = numericOption(data, "defCtoNMaxGradIter", _maxGradIterConfig);
  _outsideNatTolConfig = numericOption(data, "defCtoNOutsideNatTol", _outsideNatTolConfig);
}
