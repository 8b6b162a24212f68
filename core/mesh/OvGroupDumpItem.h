#pragma once

class OvStateDump;

// An object that adds its own items to a state-dump group. The dump calls
// addStateItemsToGroup once at registration and stateLoaded after every item
// of the group was loaded; false from either fails the dump operation.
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
