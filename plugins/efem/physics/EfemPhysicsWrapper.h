#pragma once
// An auxiliary physics of an enriched physics: the wrapped physics of the
// solid or the flow plugin, whose Gauss values are created by the enriched
// mesh, so that they exist at every integration point of the sub-elements.

#include "physics/EfemGaussAttributes.h"

template <class Physics>
class EfemPhysicsWrapper : public Physics
{
public:
    using Physics::Physics;

protected:
    OvGaussAccessor* createGaussAttributeAccessor(const OvElementMesh* mesh, const QString& name, int state,
                                                  bool locked, const Unit& unit,
                                                  const OvLogCategory& logger) const override
    {
        return EfemGaussAttributes::accessor(mesh, name, state, locked, unit, logger);
    }
};
