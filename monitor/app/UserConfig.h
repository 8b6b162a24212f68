#pragma once
// The monitor's preferences: the configuration file's table configValues,
// overridden by settings stored under the same keys.

#include <QMap>
#include <QString>
#include <QVariant>

class UserConfig
{
public:
    static UserConfig& instance();

    bool load(QString fileName, bool clearSettings, QString& message);
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;

private:
    UserConfig() = default;
    QMap<QString, QVariant> _values;
};
