#pragma once
// One MonitorRule or SaveRule entry of a model: result attributes, a mesh
// and node, cell and Gauss data sources, each kind with the evaluation set
// that says where it is evaluated. Every evaluation logs the current data;
// a monitor rule, while monitoring is on, also sends its values through the
// registry's signals.

#include "log/OvLogCategory.h"
#include "results/OvResultDataSrcInfo.h"

#include <armadillo>

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class LuaTable;
class OvAttributeResultDataSrc;
class OvCellMesh;
class OvElementMesh;
class OvMesh;
class OvResultAcDataSrcBase;
class OvResultCellDataSrc;
class OvResultGaussDataSrc;
class OvResultNodeDataSrc;
class OvResultsData;
class OvResultsEvalSet;
class OvSimulationData;
class OvSpatialIndex;
class OvValueAccessor;
class OvValueInfo;

class OvResultsRule
{
public:
    // Null after logging on logger when the table cannot be used; the
    // caller owns the rule. accessorLogger goes to accessor creation.
    static OvResultsRule* loadFromTable(LuaTable& table, bool monitorRule,
                                        OvSimulationData* simulation, const OvLogCategory& logger,
                                        const OvLogCategory& accessorLogger);
    virtual ~OvResultsRule();
    OvResultsRule(const OvResultsRule&) = delete;
    OvResultsRule& operator=(const OvResultsRule&) = delete;

    const QString& id() const { return _id; }
    const QString& description() const { return _description; }
    OvMesh* mesh() const { return _mesh; }
    // 0, 1, 2 ... for monitor rules in load order; -1 for save rules.
    int ruleId() const { return _ruleId; }

    // type -1: all sources.
    int numDataSrcs(int type) const;
    int dataSrcIndex(OvResultDataSrcType type, int i) const { return _first[type] + i; }
    const OvResultDataSrcInfo* dataSrcInfo(int i) const { return _sources[i]; }
    // 1 for an attribute source, else the lines of its evaluation set.
    int dataSrcSize(int i) const;
    // size() values, or null (error set when there is a reason).
    const double* dataSrcValue(int i, int line, QString& error) const;
    // The value of a bound string attribute; null for other sources.
    QString strDataSrcValue(int i, int line, QString& error) const;
    QString explain(int i, int line) const;
    // The registry bound an attribute source: room for its values.
    void dataSrcInfoChanged(const OvAttributeResultDataSrc* source);

    void evalMonitoredData(const OvLogCategory& logger) const;
    void printData(const OvLogCategory& logger, OvLogLevel level) const;
    void print(const OvLogCategory& logger, OvLogLevel level) const;

    // Sources from their model definitions; null with a message in error,
    // accessorError telling an accessor failure from a definition error.
    static OvResultNodeDataSrc* createNodeDataSrc(int trackId, OvMesh* mesh, const QVariant& definition,
                                                  bool interpolation, const OvLogCategory& logger,
                                                  bool* accessorError, QString& id, QString& error);
    static OvResultCellDataSrc* createCellDataSrc(int trackId, const OvCellMesh* mesh,
                                                  const QVariant& definition, bool interpolation,
                                                  const OvLogCategory& logger, bool* accessorError,
                                                  QString& id, QString& error);
    static OvResultGaussDataSrc* createGaussDataSrc(int trackId, const OvElementMesh* mesh,
                                                    const QVariant& definition, bool interpolation,
                                                    const OvLogCategory& logger,
                                                    bool* accessorError, QString& id, QString& error);
    // Component bound and the format and transformation fields; a format
    // outside the value-definition grammar is a warning on logger and the
    // default format applies.
    static bool parseAndCheckDataSrcFields(OvResultAcDataSrcBase* source, const OvValueInfo* info,
                                           const QVariant& definition, const OvLogCategory& logger,
                                           QString& error);

protected:
    OvResultsRule(int ruleId, const QString& id, const QString& description,
                  OvResultsData* resultsData);

private:
    QString ruleName() const;
    bool loadAttributes(LuaTable& table, bool monitorRule, const OvLogCategory& logger);
    bool loadAccessorSources(LuaTable& table, OvResultDataSrcType type, bool monitorRule,
                             const OvLogCategory& logger, const OvLogCategory& accessorLogger);
    bool loadEvalSets(LuaTable& table, OvSpatialIndex* spatialIndex, const OvLogCategory& logger);
    bool allocResultBuffers(const OvLogCategory& logger);
    OvResultsEvalSet* evalSet(int type) const;
    const double* nodeDataSrcValue(const OvResultNodeDataSrc* src, int line, QString& error) const;
    const double* cellDataSrcValue(const OvResultCellDataSrc* src, int line, QString& error) const;
    const double* gaussDataSrcValue(const OvResultGaussDataSrc* src, int line, QString& error) const;
    QString formatedNumericDataSrcValue(int i, const double* value, const QString& error) const;
    void printAttributeData(const OvLogCategory& logger, OvLogLevel level) const;
    void printEvalSetData(int type, const OvLogCategory& logger, OvLogLevel level) const;
    void evalMonitoredAttributeData(const OvLogCategory& logger) const;
    void evalMonitoredEvalSetData(int type, const OvLogCategory& logger) const;

    int _ruleId;
    QString _id;
    QString _description;
    OvResultsData* _resultsData;
    OvMesh* _mesh = nullptr;
    std::unique_ptr<OvValueAccessor> _coordAccessor;
    QVector<OvResultDataSrcInfo*> _sources;
    // First source of kind 0 (attributes) to 3 (Gauss), then the total.
    int _first[5] = {0, 0, 0, 0, 0};
    std::unique_ptr<OvResultsEvalSet> _evalSets[3];
    mutable std::vector<double> _interpBuffer;
    // Positions of the line being read, reused from line to line.
    mutable arma::Col<double> _position;
    mutable std::vector<double> _resultBuffer;
};
