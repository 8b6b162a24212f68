#pragma once
// What a parsed model defines: one record per section call, with the file
// and line of the call. Built once from the loader's table, read-only after.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

class ProjectModelData
{
public:
    struct AttributeInfo {
        AttributeInfo() = default;
        AttributeInfo(QString id, QString description, QString unit, QString dimension);
        QString name() const { return id; }
        QString detailsText() const;
        QString id;
        QString description;
        QString unit;
        int rows = 1;
        int columns = 1;
    };

    struct DataSrcInfo {
        QString name() const { return id; }
        QString detailsText() const;
        int kind = 0;  // 0 attributes, 1 node, 2 cell, 3 gauss data
        QString id;
        QString src;
        int dim = 0;
        QString unit;
        int history = 0;
        bool transform = false;
        QString resultDim;
    };

    struct BaseInfo {
        BaseInfo(QString fileName, int lineNumber, QString key)
            : fileName(fileName), lineNumber(lineNumber), key(key) {}
        virtual ~BaseInfo() = default;
        virtual QString name() const = 0;
        virtual QString detailsText() const = 0;
        QString fileName;
        int lineNumber;
        QString key;
    };

    struct SimData : BaseInfo {
        using BaseInfo::BaseInfo;
        QString name() const override { return simName; }
        QString detailsText() const override;
        QString simName;  // the simulation's "name"
        QString description;
    };

    struct StateVarData : BaseInfo {
        using BaseInfo::BaseInfo;
        QString name() const override { return attribute.id; }
        QString detailsText() const override { return attribute.detailsText(); }
        AttributeInfo attribute;
    };

    struct UserFunctionData : BaseInfo {
        using BaseInfo::BaseInfo;
        QString name() const override { return id; }
        QString detailsText() const override;
        QString id;
        QString type;
    };

    struct PropertySetData : BaseInfo {
        using BaseInfo::BaseInfo;
        QString name() const override { return id; }
        QString detailsText() const override;
        QString id, description, typeName;
        QVector<AttributeInfo> properties;
    };

    struct MeshData : BaseInfo {
        using BaseInfo::BaseInfo;
        QString name() const override { return id; }
        QString detailsText() const override;
        QString id, description, typeName;
        int coordinateDim = 0;
        QString coordinateUnit;
        QStringList stateVars, cellProperties;
        int hOrderP = 0, hOrderQ = 0;
        int numNodes = 0, numCells = 0;
        QStringList cellTypes;
        QVector<double> nodeOrigin, nodeCount, nodeSpacing;
        QVector<bool> nodeWrap;
        QVector<AttributeInfo> nodeAttributes, cellAttributes, gaussAttributes;
        QStringList boundaryEdgeData, boundaryFaceData, nodeSetData;
    };

    struct SpatialIndexData : BaseInfo {
        using BaseInfo::BaseInfo;
        QString name() const override { return id; }
        QString detailsText() const override;
        QString id, description, typeName, mesh;
    };

    struct BoundaryConditionData : BaseInfo {
        BoundaryConditionData(QString id, QString description, QString type, QString mesh, QString bcType,
                              QVector<AttributeInfo> properties, QString fileName, int lineNumber);
        QString name() const override { return id; }
        QString detailsText() const override;
        QString id, description, type, mesh, bcType;
        QVector<AttributeInfo> properties;
    };

    struct NumericalSolverData : BaseInfo {
        using BaseInfo::BaseInfo;
        QString name() const override { return id; }
        QString detailsText() const override;
        QString id, description, typeName;
    };

    struct PhysicsData : BaseInfo {
        PhysicsData(QString id, QString description, QString typeName, QString type, QString mesh,
                    QStringList boundaryConditions, QString fileName, int lineNumber);
        QString name() const override { return id; }
        QString detailsText() const override;
        QString id, description, typeName, type, mesh;
        QStringList boundaryConditions;
    };

    struct RuleData : BaseInfo {
        RuleData(QString key, QString id, QString description, QString mesh, QString spatialIndex,
                 QString fileName, int lineNumber);
        QString name() const override { return id; }
        QString detailsText() const override;
        QString id, description, mesh, spatialIndex;
        QVector<DataSrcInfo> attributes, nodeData, cellData, gaussData;
    };

    struct MonitorRuleData : RuleData {
        MonitorRuleData(QString id, QString description, QString mesh, QString spatialIndex, QString fileName,
                        int lineNumber)
            : RuleData("MonitorRule", id, description, mesh, spatialIndex, fileName, lineNumber) {}
    };

    struct SaveRuleData : RuleData {
        SaveRuleData(QString id, QString description, QString mesh, QString spatialIndex, QString fileName,
                     int lineNumber)
            : RuleData("SaveRule", id, description, mesh, spatialIndex, fileName, lineNumber) {}
    };

    explicit ProjectModelData(const QVariantMap& orva);
    ~ProjectModelData();
    ProjectModelData(const ProjectModelData&) = delete;
    ProjectModelData& operator=(const ProjectModelData&) = delete;

    SimData* simData;
    QVector<StateVarData*> stateVars;
    QVector<UserFunctionData*> userFunctions;
    QVector<PropertySetData*> propertySets;
    QVector<MeshData*> meshes;
    QVector<SpatialIndexData*> spatialIndices;
    QVector<BoundaryConditionData*> boundaryConditions;
    QVector<NumericalSolverData*> numericalSolvers;
    QVector<PhysicsData*> physics;
    QVector<MonitorRuleData*> monitorRules;
    QVector<SaveRuleData*> saveRules;
};

Q_DECLARE_METATYPE(const ProjectModelData::BaseInfo*)
Q_DECLARE_METATYPE(const ProjectModelData::AttributeInfo*)
Q_DECLARE_METATYPE(const ProjectModelData::DataSrcInfo*)
