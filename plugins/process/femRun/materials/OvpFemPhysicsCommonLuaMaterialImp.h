#pragma once
// What every Lua user material shares: its description read from the
// plugin data's metadataMap, and calls of its Lua functions with input
// tables filled on demand (properties, node and Gauss attributes, geometry,
// and one table of the caller's) and the Gauss attributes it writes back.
// Every piece of call state is per thread; nothing is locked.

#include "interpolator/OvInterpolator.h"

#include "luakit/LuaTable.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace arma {
template <typename eT>
class Col;
template <typename eT>
class Mat;
}  // namespace arma

class LuaFunction;
class OvCellAccessor;
class OvElement;
class OvGaussAccessor;
class OvLogCategory;
class OvPluginData;
class OvValueAccessor;
class OvpFemPhysicsCommonMaterial;
struct lua_State;

class OvpFemPhysicsCommonLuaMaterialImp
{
public:
    // An invalid answer is an unknown field (a Lua error); QVariant::fromValue(nullptr)
    // a field without a value here (nil).
    typedef QVariant (*Getter)(const QString& name, const void* context, const OvElement* element, int ipIndex,
                               const arma::Col<double>* naturalCoord, const OvLogCategory& logger);
    typedef bool (*Setter)(const QString& name, const void* context, const OvElement* element, int ipIndex,
                           const QVariant& value);

    struct TableAccess {
        const char* name = nullptr;
        Getter getter = nullptr;
        Setter setter = nullptr;
        const void* context = nullptr;
    };

    class CallData
    {
    public:
        // Calls the function with the input and output tables; false after a
        // logged Lua error.
        bool call();
        // Releases the tables and restores the Lua stack.
        void cleanup();
        LuaTable& inputTable() { return _input; }
        LuaTable& outputTable() { return _output; }

        // __index of the input sub-tables: fetches, caches and remembers a name.
        static int indexMM(lua_State* L);

    private:
        friend class OvpFemPhysicsCommonLuaMaterialImp;

        void storeOutputs(int kind);

        QString _method;
        LuaFunction* _function = nullptr;
        LuaTable _input;
        LuaTable _output;
        const OvElement* _element = nullptr;
        int _ipIndex = -1;
        const arma::Col<double>* _naturalCoord = nullptr;
        int _luaTop = -1;
        const OvpFemPhysicsCommonLuaMaterialImp* _imp = nullptr;
        TableAccess _extraTable;
        const TableAccess* _tables[5] = {};
        bool _prepared = false;
        bool _inCall = false;
    };

    OvpFemPhysicsCommonLuaMaterialImp(const OvPluginData* pluginData, OvpFemPhysicsCommonMaterial* material);
    ~OvpFemPhysicsCommonLuaMaterialImp();
    OvpFemPhysicsCommonLuaMaterialImp(const OvpFemPhysicsCommonLuaMaterialImp&) = delete;
    OvpFemPhysicsCommonLuaMaterialImp& operator=(const OvpFemPhysicsCommonLuaMaterialImp&) = delete;

    // Built on the first call.
    const QMap<QString, QVariant>* materialMetaDataMap();
    bool checkLoadedData(const OvElement*) const { return true; }
    const OvPluginData* pluginData() const { return _pluginData; }

    // The calling thread's call slot, prepared; null when the plugin data
    // has no function of that name for this thread, or a call of this
    // thread is running.
    CallData* prepareUserMethodCall(const QString& methodName, const OvElement* element, int ipIndex,
                                    const arma::Col<double>* naturalCoord, const char* extraName = nullptr,
                                    Getter extraGetter = nullptr, Setter extraSetter = nullptr,
                                    const void* extraContext = nullptr) const;

    static QVariant propertyAccessorValueToVariant(OvCellAccessor* ac, const OvElement* e, int ipIndex,
                                                   const arma::Col<double>* naturalCoord,
                                                   const OvLogCategory& logger);
    static QVariant gaussAccessorValueToVariant(OvGaussAccessor* ac, const OvElement* e, int ipIndex,
                                                const arma::Col<double>* naturalCoord, const OvLogCategory& logger);
    static QVariant nodeAccessorValueToVariant(OvValueAccessor* valueAc, OvValueAccessor* coordAc,
                                               const OvElement* e, int ipIndex,
                                               const arma::Col<double>* naturalCoord, OvInterpolatorType type,
                                               const QVariant& interpParam, const OvLogCategory& logger);
    // A scalar takes a number, a vector or matrix a Lua matrix of exactly its
    // shape; false (nothing stored) otherwise.
    static bool setGaussAccessorValueFromVariant(OvGaussAccessor* ac, const OvElement* e, int ipIndex,
                                                 const QVariant& value);
    static bool fillMatrixFromVariant(arma::Mat<double>& m, int nlin, int ncol, const QVariant& v, QString& error);

private:
    struct alignas(64) CallSlot {
        CallData data;
    };
    struct alignas(64) NameSlot {
        QSet<QString> names[5];
    };

    static QVariant getPropertyValue(const QString& name, const void* context, const OvElement* element, int ipIndex,
                                     const arma::Col<double>* naturalCoord, const OvLogCategory& logger);
    static QVariant getNodeAttrValue(const QString& name, const void* context, const OvElement* element, int ipIndex,
                                     const arma::Col<double>* naturalCoord, const OvLogCategory& logger);
    static QVariant getGaussAttrValue(const QString& name, const void* context, const OvElement* element,
                                      int ipIndex, const arma::Col<double>* naturalCoord,
                                      const OvLogCategory& logger);
    static QVariant getGeometryValue(const QString& name, const void* context, const OvElement* element,
                                     int ipIndex, const arma::Col<double>* naturalCoord,
                                     const OvLogCategory& logger);
    static bool setGaussAttrValue(const QString& name, const void* context, const OvElement* element, int ipIndex,
                                  const QVariant& value);

    void loadTableData(const QVariantMap& user, const char* key, QMap<QString, int>& indexMap,
                       QVector<QPair<OvInterpolatorType, QVariant>>* interp, bool saved);

    int slotIndex() const;

    const OvPluginData* _pluginData;
    OvpFemPhysicsCommonMaterial* _material;
    std::unique_ptr<QMap<QString, QVariant>> _metaDataMap;
    QMap<QString, int> _propertyIndex;
    QMap<QString, int> _nodeAttrIndex;
    QMap<QString, int> _gaussAttrIndex;
    QVector<QPair<OvInterpolatorType, QVariant>> _nodeAttrInterp;
    TableAccess _propertyTable;
    TableAccess _nodeAttrTable;
    TableAccess _gaussAttrTable;
    TableAccess _geometryTable;
    int _numSlots;
    std::unique_ptr<CallSlot[]> _callData;
    std::unique_ptr<NameSlot[]> _usedNames;

    static const QMap<QString, int> _geometryFieldsMap;
};
