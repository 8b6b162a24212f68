#pragma once
// SIMINFO: name, description and files of the simulation, its loading and
// running times and the numbers of monitor rules and tracked data series.

#include "OvCommMessage.h"

#include <QDateTime>

class OvCommSimInfoMessage : public OvCommMessage
{
public:
    // Bound on both counts: the client sizes its tables by them.
    static constexpr int MaxCount = 1 << 20;

    explicit OvCommSimInfoMessage(unsigned clientId);
    OvCommSimInfoMessage(const QString& name, const QString& description, const QStringList& loadedFiles,
                         const QDateTime& loadingTime, const QDateTime& runningTime, int numResultRules,
                         int numResultDataSrcs);

    const char* typeStr() const override { return "SIMINFO"; }
    const QString& name() const { return _name; }
    const QString& description() const { return _description; }
    const QStringList& loadedFiles() const { return _loadedFiles; }
    const QDateTime& loadingTime() const { return _loadingTime; }
    const QDateTime& runningTime() const { return _runningTime; }
    int numResultRules() const { return _numResultRules; }
    int numResultDataSrcs() const { return _numResultDataSrcs; }

protected:
    void saveToDataStream(QDataStream& stream) const override;
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    QString _name;
    QString _description;
    QStringList _loadedFiles;
    QDateTime _loadingTime;
    QDateTime _runningTime;
    int _numResultRules = 0;
    int _numResultDataSrcs = 0;
};
