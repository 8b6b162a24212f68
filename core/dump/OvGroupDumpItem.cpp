/*
 * Default hooks that accept every save and load step, so a group item overrides just those it must
 * react to.
 */
#include "dump/OvGroupDumpItem.h"

OvGroupDumpItem::~OvGroupDumpItem() = default;

bool OvGroupDumpItem::stateAboutToBeSaved(OvStateDump*)
{
    return true;
}

bool OvGroupDumpItem::stateSaved(OvStateDump*)
{
    return true;
}

bool OvGroupDumpItem::stateAboutToBeLoaded(OvStateDump*)
{
    return true;
}

bool OvGroupDumpItem::stateLoaded(OvStateDump*)
{
    return true;
}
