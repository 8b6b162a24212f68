#include "tools/EfemPos.h"

bool EfemPos::checkFractureTips(OvMesh*) { return notAvailable(); }

bool EfemPos::setRegionsToCheck(OvMesh*) { return notAvailable(); }

bool EfemPos::checkPropagation(OvMesh*) { return notAvailable(); }

bool EfemPos::updateGeomEnrich(OvMesh*) { return notAvailable(); }

bool EfemPos::setUpdateAssembler(OvMesh*) { return notAvailable(); }
