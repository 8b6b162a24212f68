#pragma once
// The physics from which every concrete FEM physics derives. A physics
// describes itself once (physicsMetaDataMap: dimensions, cell types and
// every value it reads, with the shapes it accepts and when it needs them);
// loading binds one accessor per described value, and the element code
// reaches them by the describing record's id.

#include "physics/OvpFemPhysics.h"

#include "unit/Unit.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>

namespace arma {
template <typename eT>
class Col;
template <typename eT>
class Mat;
}  // namespace arma

class OvBoundaryConditionAccessor;
class OvCellAccessor;
class OvContactBoundaryConditionAccessor;
class OvDiscontinuityAccessor;
class OvSegmentCell2DIntersectionCoordAccessor;
class OvValueInfo;
class OvpFemPhysicsCommonMaterial;
class OvpFemPhysicsCommonMaterialFactory;
class OvpFemNeuralNetwork;
class OvpFemPhysicsData;

class OvpFemPhysicsCommon : public OvpFemPhysics
{
public:
    // When a described value is needed; operands are owned and copied deeply.
    struct RequiredIf {
        enum Kind { Never = 0, Always = 1, Condition = 2, Combination = 3 };
        enum Op { Eq = 0, Ne, Lt, Le, Gt, Ge, Defined, NotDefined, Or, And };

        RequiredIf(int kind = Never) : kind(kind) {}
        RequiredIf(const QString& source, const QString& name, int op, const QVariant& value = QVariant());
        RequiredIf(const RequiredIf& left, int op, const RequiredIf& right);
        RequiredIf(const RequiredIf& other);
        RequiredIf& operator=(const RequiredIf& other);
        ~RequiredIf();

        int kind = Never;
        QString source;
        QString name;
        int op = Eq;
        QVariant value;
        RequiredIf* left = nullptr;
        RequiredIf* right = nullptr;
    };

    // One accepted shape of a value.
    struct ValueType {
        int dimType = 0;
        int dim1 = -1;
        int dim2 = -1;
        QString dim1Source;
        QString dim2Source;
        QString dim1Name;
        QString dim2Name;
        bool functions = false;
        int history = -1;
        QString format;
        // What the components of a vector of this shape are, in storage
        // order ("x", "y", "z"; a stress in the physics' own order): a
        // bound vector whose definition names none takes the first of
        // them, one per component, so that result files know what it is.
        QStringList components;
    };

    struct Value {
        int id = -1;
        QString name;
        QString description;
        QString unit;
        // Empty for a state reference: the value refId of the same list at state.
        QList<ValueType> types;
        RequiredIf required;
        int refId = -1;
        int state = 0;
        bool locked = true;
    };

    struct Bc {
        enum Application { Nodes = 0, Edges = 1, Faces = 2, Cells = 3, Border = 4 };
        int id = -1;
        QString type;
        int bcType = Nodes;
        // 0: applied through the element calculation.
        int mode = 0;
        QList<Value> values;
        RequiredIf required;
    };

    struct Attribute {
        int id = -1;
        QString name;
        int type = 0;
        int dim1 = -1;
        int dim2 = -1;
        QString dim1Source;
        QString dim2Source;
        QString dim1Name;
        QString dim2Name;
        QString unit;
        QVariant defaultValue;
        QMap<QString, int> options;
        RequiredIf required;
    };

    typedef QList<Attribute> AttributeList;
    typedef QList<Value> ValueList;
    typedef QList<Bc> BcList;
    typedef QList<int> IntList;

    // t with the names of its components; spaceComponents: x y z, those of
    // a displacement, a force, a flux or a gradient.
    static ValueType named(ValueType t, const QStringList& components)
    {
        t.components = components;
        return t;
    }
    static const QStringList& spaceComponents();
    // Registers the description types under their names; idempotent.
    static void registerMetaTypes();
    // Reads a list entry of a description, also when it holds a single item.
    static ValueList valueList(const QVariant& v);
    static BcList bcList(const QVariant& v);
    static AttributeList attributeList(const QVariant& v);
    static IntList intList(const QVariant& v);
    // Every list of a description numbered 0 .. n - 1, Bc values sharing one
    // numbering; err names the first list that is not.
    static bool checkDescriptionIds(const QMap<QString, QVariant>& description, QString& err);

    OvpFemPhysicsCommon(OvSimulationData* simData, const QString& id, const QString& description,
                        const OvpFemPhysicsCommonMaterialFactory* materialFactory, const OvLogCategory& logger);
    ~OvpFemPhysicsCommon() override;

    void printParameters(const OvLogCategory& logger) override;
    const OvElementDof* dofMapping(OvCellType type) const override;
    using OvpFemPhysics::dofMapping;
    Unit dofUnit(int dof) override;
    Unit timeUnit() override { return _timeUnit; }
    const QList<QPair<int, OvValueAccessor*>>& dofForceAttributes() const override { return _dofForceAttributes; }
    bool supportsCellType(OvCellType type) const override { return _supportedCellTypes[type]; }
    bool supportsParallel(FemSupportedParallelMethods m) const override { return (_parallelMethods & m) != 0; }
    const QStringList& supportedBcTypes() const override { return _supportedBcTypes; }
    bool bcAffectsCalc(const OvBoundaryCondition* bc) const override;
    const QStringList& supportedContactBcTypes() const override { return _supportedContactBcTypes; }
    const QStringList& supportedExternalLoads() const override { return _supportedExternalLoads; }

    virtual const QMap<QString, QVariant>* physicsMetaDataMap() const = 0;
    virtual void calcElementDerivedResultAtPoints(const OvElement* element, int result,
                                                  const arma::Mat<double>& points, bool accumulate,
                                                  arma::Mat<double>& values);
    virtual bool checkLoadedData() { return true; }
    // The base keys and those of the description: its "keys" list, every
    // attribute with its unit key, the material table and the unit system.
    // A mapping table maps the names of the description's and the
    // materials' values of its kind.
    QStringList definitionKeys(const QString& table) const override;

    bool isRequired(const RequiredIf& condition, const OvpFemPhysicsCommonMaterial* material = nullptr) const;
    int resolveDimension(int code, const QString& source, const QString& name,
                         const OvpFemPhysicsCommonMaterial* material = nullptr) const;

    const QVariant& attribute(int i) const { return _attributes[i]; }
    int baseDof(int i) const { return _baseDof[i]; }
    OvBoundaryConditionAccessor* bcAc(int i) const { return _bcAc[i]; }
    const OvBoundaryCondition* boundaryCondition(int i) const { return _bcList[i]; }
    OvContactBoundaryConditionAccessor* contactAc(int i) const { return _contactAc[i]; }
    const OvContactBoundaryCondition* contactCondition(int i) const { return _contactBcList[i]; }
    bool constantBc(int i) const { return _constantBc[i]; }
    bool constantContactBc(int i) const { return _constantContactBc[i]; }
    bool constantProperty(int i) const { return _constantProperty[i]; }
    const QVector<const OvBoundaryCondition*>& calcBoundaryConditions() const { return _calcBcList; }

    OvValueAccessor* svAc(int i) const { return _svAc[i]; }
    int svCount() const { return _svAc.size(); }
    OvValueAccessor* nodeAc() const { return _nodeAc; }
    int nodeDim() const { return _nodeDim; }
    bool isoParametric() const { return _isoParametric; }
    OvCellAccessor* propertyAc(int i) const { return _propertyAc[i]; }
    OvValueAccessor* nodeAttrAc(int i) const { return _nodeAttrAc[i]; }
    OvGaussAccessor* gaussAttrAc(int i) const { return _gaussAttrAc[i]; }
    OvValueAccessor* loadAc(int i) const { return _loadAc[i]; }
    OvDiscontinuityAccessor* discontinuityAc(int i) const { return _discontinuityAc[i]; }
    OvSegmentCell2DIntersectionCoordAccessor* discontinuity2dIntersectionCoordAc() const
    {
        return _dsIntersectionCoordAc;
    }

    // v is sized by the caller to at least nNodes x value size; -1: all nodes.
    void fillElementNodeValues(const OvValueAccessor* ac, const OvElement* e, arma::Col<double>& v,
                               int nNodes = -1) const;
    // m's row count n: value x identity, a diagonal or the first n x n values.
    static void fillMatrixFromPropertyAc(OvCellAccessor* ac, const OvElement* e, const arma::Col<double>* coords,
                                         int point, arma::Mat<double>& m);

    OvValueAccessor* cloneSvAcWithDifferentUnit(int id, const QString& name, const QString& defaultUnit) const;
    OvValueAccessor* cloneNodeAttrAcWithDifferentUnit(int id, const QString& name, const QString& defaultUnit) const;
    OvCellAccessor* clonePropertyAcWithDifferentUnit(int id, const QString& name, const QString& defaultUnit) const;
    OvGaussAccessor* cloneGaussAttrAcWithDifferentUnit(int id, const QString& name, const QString& defaultUnit) const;

    // Mid-side, face and interior nodes of a non-isoparametric physics get
    // the linear interpolation of their element's vertex values.
    bool fillMissingNodeValues(OvValueAccessor* ac);
    // One derived result at the Gauss points and/or the nodes: flags 1 store
    // at Gauss points, 2 node values, 4 direct node evaluation, 8 accumulate,
    // 16 no direct evaluation possible, 32 read the stored Gauss values.
    bool calcDerivedResult(int flags, OvValueAccessor* nodeAc, OvGaussAccessor* gaussAc, int result);

    void addMaterialTranslation(const QString& material, const QString& typeName, int index, bool isDefault);
    const QVector<OvpFemPhysicsCommonMaterial*>& materialList() const { return _materials; }
    // The material a translated name maps to; null without a translation.
    OvpFemPhysicsCommonMaterial* material(const QString& name) const;
    // The element's material by its material index; null, with a warning,
    // for an index that selects no material.
    const OvpFemPhysicsCommonMaterial* material(const OvElement* e) const;

    // The fixed-dof builders for fixedNodalDofsBc / fixedNodalForcesBc; they
    // append and never fail. constant may be null.
    bool fillScalarFixedNodalBcLists(int bcIndex, int bcAcIndex, int svIndex, QList<int>& nodes, QList<int>& dofs,
                                     QList<double>& values, bool* constant) const;
    bool fillVectorFixedNodalBcLists(int bcIndex, int bcAcIndex, int svIndex, bool skipZero, bool skipDefault,
                                     QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                                     bool* constant) const;
    bool fillMultiScalarFixedNodalBcLists(int bcIndex, const QList<int>& bcAcIndices, int svIndex, bool skipZero,
                                          bool skipDefault, QList<int>& nodes, QList<int>& dofs,
                                          QList<double>& values, bool* constant) const;

protected:
    bool checkMeshDimension(int dim) override;
    bool checkAndLoadPrivateData(LuaTable& table) override;
    bool checkAndLoadDofMapping(LuaTable& stateVars) override;
    bool checkAndLoadPropertyAccessors(LuaTable& properties) override;
    bool checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes) override;
    bool checkAndLoadExternalLoadAccessors(LuaTable& externalLoads) override;
    bool checkAndLoadBcAccessors() override;
    bool checkAndLoadContactBcAccessors() override;
    bool checkAndLoadDiscontinuitySetAccessors(LuaTable& properties) override;

    bool checkAndLoadPropertyAccessorsAux(LuaTable& table, const ValueList& list, QVector<OvCellAccessor*>& acs,
                                          QVector<bool>& constant);
    bool checkAndLoadNodeAttributeAccessors(LuaTable& table, const ValueList& list, QVector<OvValueAccessor*>& acs,
                                            const OvpFemPhysicsCommonMaterial* material);
    bool checkAndLoadGaussAttributeAccessors(LuaTable& table, const ValueList& list, QVector<OvGaussAccessor*>& acs,
                                             const OvpFemPhysicsCommonMaterial* material);
    bool checkAndLoadSavedGaussAttributes(const IntList& ids, const QString& prefix, int count, QVector<int>& saved);

    bool createMaterials(LuaTable& table);
    QString getUnit(const QString& name, const QString& defaultUnit) const;
    void loadUnitSystemData(LuaTable& table);
    bool loadAttributes(LuaTable& table);
    bool loadAdditionalPrivateData(LuaTable& table, OvpFemPhysicsData& data);
    bool loadElementData(LuaTable& rows, OvpFemPhysicsData& data);
    bool loadNodeData(LuaTable& rows, OvpFemPhysicsData& data);
    // The network under key; true, net unchanged, when the key holds no table.
    bool loadNeuralNetworkData(LuaTable& table, const char* key, OvpFemNeuralNetwork* net);

    // The map of a cell type with `first` on every node, followed by `rest`
    // on the nodes that carry the other fields (every node when
    // isoparametric, else the type's vertices); cached as dofMapping's own,
    // null for a type the physics does not support.
    const OvElementDof* splitDofMapping(OvCellType type, const QList<int>& first, const QList<int>& rest) const;
    // The map splitDofMapping has built for a type; null before (ask first:
    // building the lists costs more than the lookup).
    const OvElementDof* cachedDofMapping(OvCellType type) const;

    const QMap<QString, QVariant>* metaData() const { return _metaData; }
    const OvpFemPhysicsCommonMaterialFactory* materialFactory() const { return _materialFactory; }

private:
    // A coupled physics loads its auxiliary physics step by step and merges their lists.
    friend class OvpFemPhysicsCoupled;

    bool loadPropertyList(LuaTable& table, const ValueList& list, QVector<OvCellAccessor*>& acs,
                          QVector<bool>& constant, const OvpFemPhysicsCommonMaterial* material);
    template <class Ac, class Bind>
    bool optionLoop(const ValueList& list, QVector<Ac*>& acs, QVector<bool>* constant,
                    const OvpFemPhysicsCommonMaterial* material, const QString& severalText, Bind bind);
    template <class Ac, class Ref, class Bind, class Create>
    bool loadAttributeList(const ValueList& list, QVector<Ac*>& acs, const OvpFemPhysicsCommonMaterial* material,
                           const char* kind, Ref ref, Bind bind, Create create);
    template <class Cond, class Ac, class Bind>
    bool loadBcAccessors(const char* key, bool contact, const QMap<QString, const Cond*>& bound,
                         QVector<const Cond*>& objects, QVector<Ac*>& acs, QVector<bool>& constant,
                         QStringList& types, Bind bind);
    // The id of the value of that name in a description list, -1 when none.
    static int valueId(const QMap<QString, QVariant>* description, const char* list, const QString& name);
    // The definition behind the property or state variable named, looked up
    // in the physics and then, for properties, in the material; null when
    // the model did not give it.
    const OvValueInfo* describedInfo(const QString& source, const QString& name, bool* known,
                                     const OvpFemPhysicsCommonMaterial* material) const;
    void logError(const QString& text) const;

    mutable std::atomic<OvElementDof*> _dofMaps[OV_NUM_CELL_TYPES];
    const QMap<QString, QVariant>* _metaData = nullptr;
    const OvpFemPhysicsCommonMaterialFactory* _materialFactory;
    QVector<QVariant> _attributes;
    int _nodeDim = 0;
    bool _isoParametric = true;
    bool _supportedCellTypes[OV_NUM_CELL_TYPES] = {};
    unsigned int _parallelMethods = 0;
    QList<QPair<int, OvValueAccessor*>> _dofForceAttributes;
    QVector<OvValueAccessor*> _svAc;
    QVector<int> _baseDof;
    OvValueAccessor* _nodeAc = nullptr;
    QVector<OvCellAccessor*> _propertyAc;
    QVector<bool> _constantProperty;
    QVector<OvValueAccessor*> _nodeAttrAc;
    QVector<OvGaussAccessor*> _gaussAttrAc;
    QVector<const OvBoundaryCondition*> _bcList;
    QVector<const OvContactBoundaryCondition*> _contactBcList;
    QStringList _supportedBcTypes;
    QStringList _supportedContactBcTypes;
    QVector<const OvBoundaryCondition*> _calcBcList;
    QVector<OvBoundaryConditionAccessor*> _bcAc;
    QVector<OvContactBoundaryConditionAccessor*> _contactAc;
    QVector<bool> _constantBc;
    QVector<bool> _constantContactBc;
    QVector<OvValueAccessor*> _loadAc;
    QStringList _supportedExternalLoads;
    QVector<OvDiscontinuityAccessor*> _discontinuityAc;
    OvSegmentCell2DIntersectionCoordAccessor* _dsIntersectionCoordAc = nullptr;
    QMap<QString, QString> _unitSystem;
    Unit _timeUnit;
    QVector<OvpFemPhysicsCommonMaterial*> _materials;
    OvCellAccessor* _materialIndexAc = nullptr;
    int _singleMaterial = -1;
    // Names the physics table listed: with two or more, elements choose by index.
    int _numMaterialNames = 0;
    QMap<QString, QPair<QString, int>> _materialTranslations;
    int _maxTranslationIndex = -1;
    QString _defaultMaterialName;
    // The coupled physics an auxiliary physics reads the table of: the
    // default-material warning names it, once for all its physics.
    OvpFemPhysicsCommon* _owner = nullptr;
    bool _defaultMaterialLogged = false;
};

Q_DECLARE_METATYPE(OvpFemPhysicsCommon::Attribute)
Q_DECLARE_METATYPE(OvpFemPhysicsCommon::Value)
Q_DECLARE_METATYPE(OvpFemPhysicsCommon::Bc)
Q_DECLARE_METATYPE(OvpFemPhysicsCommon::AttributeList)
Q_DECLARE_METATYPE(OvpFemPhysicsCommon::ValueList)
Q_DECLARE_METATYPE(OvpFemPhysicsCommon::BcList)
