#pragma once
// One tracked value as the client hands it on: numbers, or the text when
// there are none.

#include <QMetaType>
#include <QString>
#include <QVector>

struct OvCommClientTrackedData
{
    int id;  // track id
    QString text;
    QVector<double> values;
};

Q_DECLARE_METATYPE(OvCommClientTrackedData)
