#pragma once
// The integration-rule object of an enriched element's own rule, which its
// enriched data own: no longer valid once the mesh destroys enriched data.

#include "OvLuaIntegrationRule.h"

#include <QtGlobal>

class EfemMesh;

class EfemLuaIntegrationRule : public OvLuaIntegrationRule
{
public:
    EfemLuaIntegrationRule(const OvIntegrationRule* rule, const EfemMesh* mesh, const OvLogCategory& logger);
    bool valid() const override;

private:
    const EfemMesh* _mesh;
    quint64 _generation;
};
