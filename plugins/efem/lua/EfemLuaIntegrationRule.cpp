/*
 * Records the mesh's enriched-data generation when made and is valid only while that number stays
 * the same, a test that never touches the rule.
 */
#include "lua/EfemLuaIntegrationRule.h"

#include "mesh/EfemMesh.h"

EfemLuaIntegrationRule::EfemLuaIntegrationRule(const OvIntegrationRule* rule, const EfemMesh* mesh,
                                               const OvLogCategory& logger)
    : OvLuaIntegrationRule(rule, false, logger), _mesh(mesh), _generation(mesh->enrichedDataGeneration())
{
}

bool EfemLuaIntegrationRule::valid() const { return _mesh->enrichedDataGeneration() == _generation; }
