#pragma once
// The results registry of one simulation: named result attributes that live
// outside meshes (the simulation time, solver iteration counts, values set
// from Lua), registered by an owner, numeric (ids 0-999) or textual (ids
// from 1000).

#include "log/OvLogCategory.h"

#include <armadillo>

#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class OvAttributeResultDataSrcInfo;
class OvSimulationData;
class Unit;

class OvResultsData : public QObject
{
    Q_OBJECT
public:
    explicit OvResultsData(const OvSimulationData* simulation);
    ~OvResultsData() override;

    void clear();
    const OvLogCategory& logger() const { return _logger; }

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

private:
    static constexpr int firstStringAttributeId = 1000;
    using NumericSlot = QPair<OvAttributeResultDataSrcInfo*, double*>;
    using StringSlot = QPair<OvAttributeResultDataSrcInfo*, QString>;

    // exactCount: write count values into an attribute of at least that many;
    // else count must cover the attribute, whose size is copied.
    bool writeValues(int id, const double* values, int count, bool exactCount);
    void clearAttributes();

    const OvSimulationData* _simulation;
    OvLogCategory _logger{"orva.resultsData"};
    QMap<QString, QPair<const void*, int>> _attributeNames;
    int _timeAttributeId = -1;
    QVector<NumericSlot> _numericAttributes;
    QVector<StringSlot> _stringAttributes;
};
