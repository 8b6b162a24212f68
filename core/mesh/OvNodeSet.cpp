/*
 * Refuses a replacement node list by default, leaving the array with the caller.
 */
#include "mesh/OvNodeSet.h"

bool OvNodeSet::setNodeData(int, int*)
{
  return false;
}
