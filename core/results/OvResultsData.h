#pragma once
// The results registry of one simulation: the monitor and save rules of the
// model, named result attributes that live outside meshes (the simulation
// time, solver iteration counts, values set from Lua), registered by an
// owner, numeric (ids 0-999) or textual (ids from 1000), the bindings of the
// rules' attribute sources to them, and the monitoring signals. The signals
// cross to the monitor server's thread queued, with copied arguments.

#include "log/OvLogCategory.h"
#include "results/OvResultTrackedData.h"
#include "results/OvResultTrackedIndexData.h"

#include <armadillo>

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class OvAttributeResultDataSrc;
class OvAttributeResultDataSrcInfo;
class OvResultsRule;
class OvResultsSerializer;
class OvSimulationData;
class Unit;

class OvResultsData : public QObject
{
    Q_OBJECT
public:
    explicit OvResultsData(const OvSimulationData* simulation);
    ~OvResultsData() override;

    // Deletes the rules (and every binding naming them) and the attributes.
    void clear();
    const OvLogCategory& logger() const { return _logger; }

    // False, the rule staying the caller's, when a rule of the same id is
    // there; otherwise the registry owns it.
    bool addMonitorRule(OvResultsRule* rule);
    bool addSaveRule(OvResultsRule* rule);
    const QMap<QString, OvResultsRule*>& monitorRules() const { return _monitorRules; }
    const QMap<QString, OvResultsRule*>& saveRules() const { return _saveRules; }
    int numTrackedDataSrcs() const { return _numTrackedDataSrcs; }
    // The monitor rules, at info level of logger.
    void printInfo(const OvLogCategory& logger) const;
    // The rule of that id, or every rule for an empty name; always true.
    bool evalRules(const QString& name);
    // Set once, before the solution script starts; never cleared.
    void enableMonitoring() { _monitoring = true; }
    bool monitoringEnabled() const { return _monitoring; }
    QMutex* monitoringMutex() { return &_monitoringMutex; }
    // A serializer of type "medit", "nf" or "h5", null for another type;
    // the caller owns it. Defined with the serializers.
    OvResultsSerializer* newSerializer(const QString& type, const OvLogCategory& logger) const;

    // Binds a rule's attribute source now, or when its attribute is
    // registered; false (logged) when another rule reads the attribute or
    // the units cannot be converted.
    bool registerAttributeRuleDataSrc(OvResultsRule* rule, OvAttributeResultDataSrc* source);
    // Forgets every bound and waiting source of the rule.
    void removeRuleDataSrcs(const OvResultsRule* rule);

    // The attribute id, or -1: numeric table full, kind change, other owner.
    int registerResultAttribute(const void* owner, const QString& id, const QString& description,
                                const Unit& unit, int nlin, int ncol, const QString& format);
    void removeRegisteredAttributes(const void* owner);
    int resultAttributeId(const QString& name) const;
    static bool isNumericResult(int id) { return id < firstStringAttributeId; }
    // Null ("") for an id outside the tables or a free slot.
    const OvAttributeResultDataSrcInfo* resultAttributeInfo(int id) const;
    const double* resultAttributeBuffer(int id) const;
    QString resultAttributeString(int id) const;

    // Each checks the id, its kind and that the attribute holds the values
    // given; otherwise it logs and writes nothing.
    void setResultAttributeValue(int id, double a);
    void setResultAttributeValue(int id, double a, double b);
    void setResultAttributeValue(int id, double a, double b, double c);
    // size is the number of values given; at least the attribute's size.
    void setResultAttributeValue(int id, const double* values, int size);
    void setResultAttributeValue(int id, const arma::Col<double>& v);
    void setResultAttributeValue(int id, const arma::Mat<double>& m);
    void setResultAttributeValue(int id, const QString& value);

    // Registers "time" on first use; writes nothing when another owner has it.
    void setCurrentTime(double t);

signals:
    void monitoredValueChanged(int trackId, const OvResultTrackedData& value, bool waitForMore);
    void monitoredValueChangedDone();
    void monitoredIndexChanged(int ruleId, const OvResultTrackedIndexData& value);
    void monitoredAttributeInfoChanged(int trackId, int ruleId, const QString& name,
                                       const QString& description, int type, const QString& unit,
                                       int nlin, int ncol, const QString& format);

private:
    using SourceBinding = QPair<OvResultsRule*, OvAttributeResultDataSrc*>;

    static constexpr int firstStringAttributeId = 1000;
    using NumericSlot = QPair<OvAttributeResultDataSrcInfo*, double*>;
    using StringSlot = QPair<OvAttributeResultDataSrcInfo*, QString>;

    // exactCount: write count values into an attribute of at least that many;
    // else count must cover the attribute, whose size is copied.
    bool writeValues(int id, const double* values, int count, bool exactCount);
    void clearAttributes();
    bool addRule(QMap<QString, OvResultsRule*>& rules, OvResultsRule* rule);
    void evalRule(const OvResultsRule* rule, bool monitor);
    // While monitoring is on, the source bound to id, else null.
    OvAttributeResultDataSrc* monitoredAttrDataSrc(int id) const;
    // Binds a waiting source to the newly registered attribute id.
    bool bindPendingSource(const QString& name, int id);
    // The owner registered a bound attribute again: the source reads the
    // new shape, or waits again when it cannot.
    void rebindSource(int id, const QString& name, const OvAttributeResultDataSrcInfo& before);
    void emitAttributeInfo(const SourceBinding& binding);

    const OvSimulationData* _simulation;
    bool _monitoring = false;
    QMutex _monitoringMutex;
    QMap<QString, OvResultsRule*> _monitorRules;
    QMap<QString, OvResultsRule*> _saveRules;
    int _numTrackedDataSrcs = 0;
    OvLogCategory _logger{"orva.resultsData"};
    QMap<QString, QPair<const void*, int>> _attributeNames;
    int _timeAttributeId = -1;
    QVector<NumericSlot> _numericAttributes;
    QVector<StringSlot> _stringAttributes;
    QMap<int, SourceBinding> _boundSources;
    QMap<QString, SourceBinding> _pendingSources;
};
