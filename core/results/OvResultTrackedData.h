#pragma once
// One monitored value: a text, or numbers when the vector is not empty.

#include <QMetaType>
#include <QString>
#include <QVector>

struct OvResultTrackedData
{
    OvResultTrackedData() = default;
    explicit OvResultTrackedData(double v1);
    OvResultTrackedData(double v1, double v2);
    OvResultTrackedData(double v1, double v2, double v3);
    explicit OvResultTrackedData(const QVector<double>& v);  // shares v
    explicit OvResultTrackedData(const QString& t);

    bool isText() const { return values.isEmpty(); }

    QString text;
    QVector<double> values;
};

Q_DECLARE_METATYPE(OvResultTrackedData)
