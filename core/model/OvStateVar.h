#pragma once
// A node value that a physics solves for: its value definition, the place of
// its components among a node's 64 state-variable dofs (from baseDof on) and
// its group. The model data hands out base dofs and group ids.

#include "unit/Unit.h"

#include <QString>

class OvValueInfo;

class OvStateVar
{
public:
    // Takes ownership of info.
    explicit OvStateVar(OvValueInfo* info);
    ~OvStateVar();
    OvStateVar(const OvStateVar&) = delete;
    OvStateVar& operator=(const OvStateVar&) = delete;

    const OvValueInfo* info() const { return _info; }
    OvValueInfo* info() { return _info; }
    QString id() const;
    QString description() const;
    Unit unit() const;
    // Rows times columns of the value definition.
    int dim() const;
    int isScalar() const;

    // -1 until the model data assigns it.
    int baseDof() const { return _baseDof; }
    int groupId() const { return _groupId; }
    const QString& groupName() const { return _groupName; }

    void setBaseDof(int dof) { _baseDof = dof; }
    void setGroupId(int id) { _groupId = id; }
    void setGroupId(const QString& name, int id)
    {
        _groupName = name;
        _groupId = id;
    }
    // The name only; the id stays.
    void setGroupName(const QString& name) { _groupName = name; }

private:
    OvValueInfo* _info;
    int _baseDof = -1;
    int _groupId = 0;
    QString _groupName;
};
