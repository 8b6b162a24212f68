#pragma once
// An object that owns a group of a state dump: it adds its items when asked
// and hears about every save and load of the dump.
// The definition is kept token for token equal to the one in
// mesh/OvGroupDumpItem.h until the mesh area includes this header instead.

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
