#pragma once
// The root of one loaded simulation: options and constants with their
// precedence (the model's own values hide the configuration's), the clock
// and its time unit, the shared Lua code, a hardware snapshot, the thread and
// task managers and the model, solution and results data. It writes the
// summary of the loaded model to the log.

#include "unit/Unit.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class OvModelData;
class OvPath;
class OvPluginLoader;
class OvResultsData;
class OvSolutionData;
class OvTaskManager;
class OvThreadManager;
class OvLogCategory;
struct QtGlobalMemUsage;
struct QtHardwareInfo;

class OvSimulationData
{
public:
    // The configuration maps are the driver's and must outlive this object.
    OvSimulationData(OvPluginLoader* loader, const OvPath* paths, const QVariantMap& configConstants,
                     const QVariantMap& configOptions);
    // Destroys everything it owns except the thread manager, which the owner
    // takes with threadManager() beforehand and destroys afterwards.
    ~OvSimulationData();
    OvSimulationData(const OvSimulationData&) = delete;
    OvSimulationData& operator=(const OvSimulationData&) = delete;

    void setSimulationGlobalInfo(const QString& name, const QString& description, const QVariantMap& constants,
                                 const QVariantMap& options);
    void setLoadedFiles(const QStringList& files) { _loadedFiles = files; }
    void setSharedCode(const QString& code) { _sharedCode = code; }

    // Creates the thread and task managers and passes the shape-function
    // options on. Once, after setSimulationGlobalInfo and before the model's
    // objects are created.
    void init();
    // Empties the model, solution and results data without destroying them.
    void clearData();

    const QString& name() const { return _name; }
    const QString& description() const { return _description; }
    const QStringList& loadedFiles() const { return _loadedFiles; }
    const QString& sharedCode() const { return _sharedCode; }
    const QVariantMap& simulationConstants() const { return _simulationConstants; }
    const QVariantMap& simulationOptions() const { return _simulationOptions; }
    const QVariantMap& configConstants() const { return _configConstants; }
    const QVariantMap& configOptions() const { return _configOptions; }
    OvModelData* modelData() const { return _modelData; }
    OvSolutionData* solutionData() const { return _solutionData; }
    OvResultsData* resultsData() const { return _resultsData; }
    OvPluginLoader* loader() const { return _loader; }
    const OvPath* paths() const { return _paths; }
    OvThreadManager* threadManager() const { return _threadManager; }
    OvTaskManager* taskManager() const { return _taskManager; }
    const QtHardwareInfo* hwInfo() const { return _hwInfo; }
    const Unit& timeUnit() const { return _timeUnit; }

    // The simulation value when the key is present there (even when null),
    // else the configuration value, else def. Keys are case-sensitive.
    QVariant optionValue(const QString& key, const QVariant& def) const;
    // The same, or a shared null variant when the key is in neither map.
    const QVariant& optionValue(const QString& key) const;
    QVariant constantValue(const QString& key, const QVariant& def) const;
    const QVariant& constantValue(const QString& key) const;

    // The precedence rule over any two maps.
    static const QVariant& mapValue(const QString& key, const QVariantMap& first, const QVariantMap& second);
    static QVariant mapValue(const QString& key, const QVariantMap& first, const QVariantMap& second,
                             const QVariant& def);

    double currentTime() const { return _currentTime; }
    double previousTime() const { return _previousTime; }
    // Converted from the time unit to u; the raw value when either unit has
    // no name; -1.0 when the conversion fails (ok, when given, tells apart a
    // real -1).
    double currentTime(const Unit& u) const { return convertTime(_currentTime, u, nullptr); }
    double previousTime(const Unit& u) const { return convertTime(_previousTime, u, nullptr); }
    double currentTime(const Unit& u, bool* ok) const { return convertTime(_currentTime, u, ok); }
    double previousTime(const Unit& u, bool* ok) const { return convertTime(_previousTime, u, ok); }
    // With keepPrevious the previous time becomes the current one (0 when t
    // is 0); then the current time becomes t, also in the results' "time".
    void setCurrentTime(double t, bool keepPrevious);
    void setPreviousTime(double t) { _previousTime = t; }
    // The stored values are not converted.
    void setCurrentTimeUnit(const Unit& unit) { _timeUnit = unit; }

    // Only after init.
    bool cancelRequested() const;

    void printInfo() const;

    // 'text', true/false, numbers in %g with 6 digits, { a = 1, b = 'x' }
    // for maps, { 1, 2 } for lists, "function", "nil" for a null variant.
    static QString variantToString(const QVariant& value);
    // One "key = value" line per effective key on the logger's info level:
    // the first map's keys, a dash line when both maps hold keys, then the
    // second map's keys the first does not hold.
    static void printMapValues(const OvLogCategory& logger, const QVariantMap& first, const QVariantMap& second);

private:
    double convertTime(double t, const Unit& u, bool* ok) const;

    QString _name;
    QString _description;
    QStringList _loadedFiles;
    QVariantMap _simulationConstants;
    QVariantMap _simulationOptions;
    const QVariantMap& _configConstants;
    const QVariantMap& _configOptions;
    OvModelData* _modelData;
    OvSolutionData* _solutionData;
    OvResultsData* _resultsData;
    QString _sharedCode;
    QtHardwareInfo* _hwInfo;
    QtGlobalMemUsage* _memoryAtStart;
    OvThreadManager* _threadManager = nullptr;
    OvTaskManager* _taskManager = nullptr;
    OvPluginLoader* _loader;
    const OvPath* _paths;
    double _currentTime = 0.0;
    double _previousTime = 0.0;
    Unit _timeUnit;
};
