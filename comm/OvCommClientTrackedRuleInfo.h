#pragma once
// The client's copy of one monitor rule's description.

#include <QString>

struct OvCommClientTrackedRuleInfo
{
    int id = -1;  // rule number
    QString name;
    QString description;
    QString meshName;
    int numDataSrcs;
};
