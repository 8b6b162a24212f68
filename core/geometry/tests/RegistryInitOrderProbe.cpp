// A static object of another translation unit that reads the tables while
// the test binary initialises; RegistryInitOrderTests checks what it saw.
#include "RegistryInitOrderProbe.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvGaussIntegrationTables.h"
#include "geometry/OvLobattoIntegrationTables.h"
#include "geometry/OvNewtonIntegrationTables.h"


namespace {

RegistryInitOrderProbe probe() {
  RegistryInitOrderProbe p;
  if (const OvLineIntegrationTable* t = OvGaussIntegrationTables::lineRuleTable(3))
    p.gaussPoints = t->size();
  if (const OvLineIntegrationTable* t = OvLobattoIntegrationTables::lineRuleTable(5))
    p.lobattoPoints = t->size();
  if (const OvPointIntegrationTable* t = OvNewtonIntegrationTables::tetRuleTable(5, true))
    p.newtonPoints = t->size();
  p.maxNumNodes = OvCellGeometry::maxNumNodes();
  if (const OvCellGeometryInfo* info = OvCellGeometry::geometryInfo(OV_HEX27))
    p.hex27Nodes = info->numNodes;
  return p;
}

} // namespace

const RegistryInitOrderProbe registryInitOrderProbe = probe();
