#pragma once
// The client's copy of one tracked data series' description.

#include <QString>

struct OvCommClientTrackedRuleDataInfo
{
    int id = -1;  // track id
    int ruleId = -1;
    QString name;
    QString description;
    int type;  // data-source type
    QString unit;
    int nlin;
    int ncol;
    QString format;
};
