#pragma once
// The definition of one stored quantity: id, unit, where it lives, its
// element type and shape, the names of its components, allocation, history, default (a constant or a user
// function name), named constants, print format and, for boundary-condition
// values, export tags. The enumeration values are stored in dump files and
// used by the Lua bindings: never renumber them.

#include "log/OvLogCategory.h"
#include "unit/Unit.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

class LuaTable;

enum OvValueSetKind {
    OV_VK_NODE_COORDINATE = 0,
    OV_VK_NODE_ATTRIBUTE = 1,
    OV_VK_NODE_STATE_VARIABLE = 2,
    OV_VK_CELL_ATTRIBUTE = 3,
    OV_VK_GAUSS_ATTRIBUTE = 4,
    OV_VK_PROPERTY = 5,
    OV_VK_BC_NODE_PROPERTY = 6,
    OV_VK_BC_BOUNDARY_PROPERTY = 7,
    OV_VK_DISCONTINUITY_ATTRIBUTE = 8,
    OV_VK_USER = 9
};

enum OvStorageType {
    OV_STORAGE_DOUBLE = 0,
    OV_STORAGE_FLOAT = 1,
    OV_STORAGE_INT32 = 2,
    OV_STORAGE_INT16 = 3,
    OV_STORAGE_BYTE = 4,
    OV_STORAGE_UINT32 = 5,
    OV_STORAGE_UINT16 = 6,
    OV_STORAGE_UBYTE = 7
};

enum OvDimType { OV_DIM_SCALAR = 0, OV_DIM_VECTOR = 1, OV_DIM_MATRIX = 2 };

enum OvAllocMode { OV_ALLOC_FULL = 0, OV_ALLOC_SPARSE = 1, OV_ALLOC_AUTO = 2 };

enum OvAllocStrategy { OV_ALLOC_STRATEGY_AUTO = 0, OV_ALLOC_STRATEGY_HASH = 1, OV_ALLOC_STRATEGY_LINKED = 2,
                       OV_ALLOC_STRATEGY_RLE = 3 };

enum OvAffectedNodes { OV_AFFECTED_GEOMETRY = 0, OV_AFFECTED_GHOST = 1, OV_AFFECTED_BOTH = 2 };

// Export tags of a boundary-condition value: tag t >= 1 stands for bit
// (t - 1) & 63 of a 64-bit mask, 0 for no tag.
struct OvBcTagInfo
{
    explicit OvBcTagInfo(int numComponents);
    OvBcTagInfo(const OvBcTagInfo& other);
    ~OvBcTagInfo();
    OvBcTagInfo& operator=(const OvBcTagInfo&) = delete;

    // The mask bit of one tag; 0 for t <= 0.
    static quint64 tagMask(int t);

    int* tags;
    int numTags;
    bool ignoreDef;
    bool ignoreZero;
};

class OvValueInfo
{
public:
    OvValueInfo(const QString& id, const QString& description, const Unit& unit, OvValueSetKind kind,
                OvDimType dimType, int nlin, int ncol);
    OvValueInfo(const OvValueInfo& other);
    OvValueInfo& operator=(const OvValueInfo&) = delete;
    virtual ~OvValueInfo();

    const QString& id() const { return _id; }
    const QString& description() const { return _description; }
    const Unit& unit() const { return _unit; }
    OvValueSetKind kind() const { return _kind; }
    OvStorageType storageType() const { return _storageType; }
    OvDimType dimType() const { return _dimType; }
    int nlin() const { return _nlin; }
    int ncol() const { return _ncol; }
    int size() const { return _nlin * _ncol; }
    bool isScalar() const { return _dimType == OV_DIM_SCALAR; }
    bool isNodeBased() const { return _kind < OV_VK_CELL_ATTRIBUTE; }
    OvAllocMode allocMode() const { return _allocMode; }
    OvAllocStrategy allocStrategy() const { return _allocStrategy; }
    OvAffectedNodes affectedNodes() const { return _affectedNodes; }
    const double* defValue() const { return _defValue; }
    double defScalarValue() const { return _defValue[0]; }
    const QString& defFunction() const { return _defFunction; }
    bool defIsFunction() const { return !_defFunction.isEmpty(); }
    bool canStoreFunctions() const { return _canStoreFunctions; }
    int history() const { return _history; }
    int ruleSet() const { return _ruleSet; }
    const OvBcTagInfo* tagInfo() const { return _tagInfo; }
    int fieldWidth() const { return _fieldWidth; }
    char format() const { return _format; }
    int precision() const { return _precision; }
    const QMap<QString, double>& constantMap() const { return _constantMap; }
    // What each component is, one name per component in storage order
    // ("x", "y" for a plane vector; "xx", "yy", "zz", "xy" for a plane
    // stress); empty when the definition does not say.
    const QStringList& components() const { return _components; }

    QString kindStr() const { return dataKindToStr(_kind); }
    QString storageTypeStr() const { return storageTypeToStr(_storageType); }
    QString dimTypeStr() const { return dimTypeToStr(_dimType, _nlin, _ncol); }
    QString allocModeStr() const { return allocModeToStr(_allocMode); }
    QString allocStrategyStr() const { return allocStrategyToStr(_allocStrategy); }
    QString affectedNodesStr() const { return affectedNodesToStr(_affectedNodes); }

    // Resets the default to nlin x ncol zeros; the default function stays.
    void setDimType(OvDimType type, int nlin, int ncol);
    // Copies size() doubles and clears the default function.
    void setDefValue(const double* v);
    // A non-empty name zeroes the default array.
    void setDefFunction(const QString& name);
    // Takes ownership; null removes the tag info.
    void setTagInfo(OvBcTagInfo* info);
    void setFormat(int fieldWidth, char format, int precision);
    void setStorageType(OvStorageType type) { _storageType = type; }
    void setAllocMode(OvAllocMode mode) { _allocMode = mode; }
    void setAllocStrategy(OvAllocStrategy strategy) { _allocStrategy = strategy; }
    void setAffectedNodes(OvAffectedNodes nodes) { _affectedNodes = nodes; }
    void setCanStoreFunctions(bool on) { _canStoreFunctions = on; }
    void setHistory(int history) { _history = history; }
    void setRuleSet(int ruleSet) { _ruleSet = ruleSet; }
    void setUnit(const Unit& unit) { _unit = unit; }
    void setConstantMap(const QMap<QString, double>& map) { _constantMap = map; }
    // Kept only with one name per component.
    void setComponents(const QStringList& names);

    static QString dataKindToStr(int kind);
    static QString storageTypeToStr(int type);
    static QString dimTypeToStr(int type, int nlin, int ncol);
    static QString allocModeToStr(int mode);
    static QString allocStrategyToStr(int strategy);
    static QString affectedNodesToStr(int nodes);

    // Never fails: the model loader checks the tables before; missing or
    // unexpected entries take the defaults. The caller owns the result.
    static OvValueInfo* loadFromTable(LuaTable& table, OvValueSetKind kind);
    static QList<OvValueInfo*> loadFromTableList(LuaTable& table, OvValueSetKind kind);

    // "12.2f" for the defaults.
    QString formatStr() const;
    void print(const OvLogCategory& logger, OvLogLevel level) const;

private:
    QString _id;
    QString _description;
    Unit _unit;
    OvValueSetKind _kind;
    OvStorageType _storageType = OV_STORAGE_DOUBLE;
    OvDimType _dimType = OV_DIM_SCALAR;
    OvAllocMode _allocMode = OV_ALLOC_AUTO;
    OvAllocStrategy _allocStrategy = OV_ALLOC_STRATEGY_AUTO;
    OvAffectedNodes _affectedNodes = OV_AFFECTED_GEOMETRY;
    double* _defValue = nullptr;
    QString _defFunction;
    int _nlin = 1;
    int _ncol = 1;
    bool _canStoreFunctions = false;
    int _history = -1;
    int _ruleSet = 0;
    OvBcTagInfo* _tagInfo = nullptr;
    int _fieldWidth = 12;
    char _format = 'f';
    int _precision = 2;
    QMap<QString, double> _constantMap;
    QStringList _components;
};
