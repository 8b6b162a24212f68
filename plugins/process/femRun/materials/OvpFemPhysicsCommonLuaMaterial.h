/*
 * Puts Lua-backed behaviour on top of a material class given as the template parameter. Work that
 * does not depend on Base sits in the Imp object, to which the methods here forward. A concrete
 * material calls prepareUserMethodCall, runs the returned call data and then reads its output; the
 * static helpers convert values between accessors, matrices and variants along the way.
 */
#pragma once
// Turns a material class of a physics plugin into a user material: its
// description comes from a PluginData section's metadataMap and its
// computations are calls of that section's Lua functions.

#include "materials/OvpFemPhysicsCommonLuaMaterialImp.h"

#include <QString>

class OvPluginData;

template <class Base>
class OvpFemPhysicsCommonLuaMaterial : public Base
{
public:
    using Imp = OvpFemPhysicsCommonLuaMaterialImp;

    // The Imp keeps a pointer to this object while the derived classes are still unbuilt, so its
    // constructor may store the pointer but must not call virtual methods through it. Base has to
    // be convertible to the material type the Imp expects.
    OvpFemPhysicsCommonLuaMaterial(const OvPluginData* pluginData, int typeIndex, const QString& typeName,
                                   const OvLogCategory& logger)
        : Base(typeIndex, typeName, logger), _imp(new Imp(pluginData, this))
    {
    }
    // Deleting the Imp also takes tables of a last prepared call off the Lua stack, so the Lua
    // environment must still exist here.
    ~OvpFemPhysicsCommonLuaMaterial() override { delete _imp; }

    const QMap<QString, QVariant>* materialMetaDataMap() const override { return _imp->materialMetaDataMap(); }
    // The Imp answers alone; the check of Base is not called.
    bool checkLoadedData(const OvElement* e) const override { return _imp->checkLoadedData(e); }

    // The result belongs to the Imp and is reused by the next call prepared on the same thread, so
    // it must not be kept or deleted. It is null if the function does not exist or another call is
    // running on this thread. The element, the coordinates and the extra context are held by
    // pointer and must live until the call is finished.
    Imp::CallData* prepareUserMethodCall(const QString& methodName, const OvElement* element, int ipIndex,
                                         const arma::Col<double>* naturalCoord, const char* extraName = nullptr,
                                         Imp::Getter extraGetter = nullptr, Imp::Setter extraSetter = nullptr,
                                         const void* extraContext = nullptr) const
    {
        return _imp->prepareUserMethodCall(methodName, element, ipIndex, naturalCoord, extraName, extraGetter,
                                           extraSetter, extraContext);
    }

    static bool fillMatrixFromVariant(arma::Mat<double>& m, int nlin, int ncol, const QVariant& v, QString& error)
    {
        return Imp::fillMatrixFromVariant(m, nlin, ncol, v, error);
    }
    static QVariant propertyAccessorValueToVariant(OvCellAccessor* ac, const OvElement* e, int ipIndex,
                                                   const arma::Col<double>* naturalCoord, const OvLogCategory& logger)
    {
        return Imp::propertyAccessorValueToVariant(ac, e, ipIndex, naturalCoord, logger);
    }
    static QVariant gaussAccessorValueToVariant(OvGaussAccessor* ac, const OvElement* e, int ipIndex,
                                                const arma::Col<double>* naturalCoord, const OvLogCategory& logger)
    {
        return Imp::gaussAccessorValueToVariant(ac, e, ipIndex, naturalCoord, logger);
    }
    static QVariant nodeAccessorValueToVariant(OvValueAccessor* valueAc, OvValueAccessor* coordAc, const OvElement* e,
                                               int ipIndex, const arma::Col<double>* naturalCoord,
                                               OvInterpolatorType type, const QVariant& interpParam,
                                               const OvLogCategory& logger)
    {
        return Imp::nodeAccessorValueToVariant(valueAc, coordAc, e, ipIndex, naturalCoord, type, interpParam, logger);
    }
    static bool setGaussAccessorValueFromVariant(OvGaussAccessor* ac, const OvElement* e, int ipIndex,
                                                 const QVariant& value)
    {
        return Imp::setGaussAccessorValueFromVariant(ac, e, ipIndex, value);
    }

protected:
    const OvPluginData* pluginData() const { return _imp->pluginData(); }

private:
    Imp* _imp;
};
