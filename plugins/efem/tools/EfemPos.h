#pragma once
// The fracture post-processing after a converged step: tips, regions to
// check, propagation, the updated enrichment, and whether the equation
// numbering must follow.

#include "tools/EfemTools.h"

class EfemPos : public EfemTools
{
public:
    using EfemTools::EfemTools;

    // 3D: brings the connectivity of the given cut elements up to date after
    // the fronts advanced (index lists, interior nodes, front nodes, index
    // pairs of their neighbours, auxiliary lists).
    bool updateFractureConnectivity(EfemMesh* mesh, const QList<int>& elements);

    virtual bool checkFractureTips(OvMesh* mesh);
    virtual bool setRegionsToCheck(OvMesh* mesh);
    virtual bool checkPropagation(OvMesh* mesh);
    virtual bool updateGeomEnrich(OvMesh* mesh);
    // True when some fracture crossed elements: the assembler must update.
    virtual bool setUpdateAssembler(OvMesh* mesh);
    // Levels for the fractures that crossed new elements (kept where free,
    // raised on conflicts, older records rewritten), their records in the
    // new elements, and the variables of new levels.
    virtual bool updateEnrichedDofStateVars(EfemMesh* mesh);
};
