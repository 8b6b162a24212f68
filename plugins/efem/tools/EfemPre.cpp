#include "tools/EfemPre.h"

bool EfemPre::linesToFracPath(OvMesh*) { return notAvailable(); }

bool EfemPre::GeomEnrich(OvMesh*, const QList<OvpFemPhysics*>&) { return notAvailable(); }

bool EfemPre::geomEnrichOnly(OvMesh*, const QList<OvpFemPhysics*>&) { return notAvailable(); }
