#pragma once
// An object that owns a group of a state dump: it adds its items when asked
// and hears about every save and load of the dump.

class OvStateDump;

class OvGroupDumpItem
{
public:
    virtual ~OvGroupDumpItem();
    virtual bool addStateItemsToGroup(OvStateDump* stateDump, int group) = 0;
    virtual bool stateAboutToBeSaved(OvStateDump* stateDump);
    virtual bool stateSaved(OvStateDump* stateDump);
    virtual bool stateAboutToBeLoaded(OvStateDump* stateDump);
    virtual bool stateLoaded(OvStateDump* stateDump);
};
