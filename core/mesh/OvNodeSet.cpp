#include "mesh/OvNodeSet.h"

bool OvNodeSet::setNodeData(int, const int*)
{
  return false;
}
