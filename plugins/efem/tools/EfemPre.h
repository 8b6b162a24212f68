#pragma once
// The fracture pre-processing of the enriched solver: fracture lines into
// crack paths, then the enrichment of the elements they cross.

#include "tools/EfemTools.h"

class EfemPre : public EfemTools
{
public:
    using EfemTools::EfemTools;

    virtual bool linesToFracPath(OvMesh* mesh);
    virtual bool GeomEnrich(OvMesh* mesh, const QList<OvpFemPhysics*>& physics);
    // The enrichment step alone.
    virtual bool geomEnrichOnly(OvMesh* mesh, const QList<OvpFemPhysics*>& physics);
};
