#pragma once
// An object that owns a group of a state dump: it adds its items when asked
// and hears about every save and load of the dump; false from any of these
// fails the dump operation.

class OvStateDump;

class OvGroupDumpItem
{
public:
    virtual ~OvGroupDumpItem() {}

    virtual bool addStateItemsToGroup(OvStateDump* dump, int group) = 0;
    virtual bool stateAboutToBeSaved(OvStateDump*) { return true; }
    virtual bool stateSaved(OvStateDump*) { return true; }
    virtual bool stateAboutToBeLoaded(OvStateDump*) { return true; }
    virtual bool stateLoaded(OvStateDump*) { return true; }
};
