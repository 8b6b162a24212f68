#pragma once
// A Lua object whose handle is not a plain group-item pointer (a solver of
// a plugin's own handle type, which other functions must not take for
// theirs) but that a state dump may still take as a group object.

class OvGroupDumpItem;

class OvLuaGroupDumpSource
{
public:
    virtual ~OvLuaGroupDumpSource() {}
    // Null when the object is gone.
    virtual OvGroupDumpItem* groupDumpItem() const = 0;
};
