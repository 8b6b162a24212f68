#pragma once
// The solver tests' mesh for solvers that save the mesh's value state: the
// test mesh has no simulation data to time-stamp cell value states with, so
// the saves reach its node values only.

#include "OvpFemTestSupport.h"

class StateMesh : public SimMesh
{
public:
    using SimMesh::SimMesh;
    bool saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger) override
    {
        return OvMesh::saveState(mode, logger);
    }
};
