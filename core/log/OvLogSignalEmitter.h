#pragma once

#include <QObject>
#include <QString>

// Carries every log line to the monitor server when the logging signal is on.
class OvLogSignalEmitter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void logMessage(int level, QString msg);
};
