/*
 * Default hooks: start and end succeed, a released buffer needs no action.
 */
#include "dump/OvMemoryDumpItem.h"

OvMemoryDumpItem::~OvMemoryDumpItem() = default;

bool OvMemoryDumpItem::opStart(int)
{
    return true;
}

bool OvMemoryDumpItem::opEnd(int)
{
    return true;
}

void OvMemoryDumpItem::bufferReleased(int, bool) {}
