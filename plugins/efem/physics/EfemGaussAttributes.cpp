/*
 * Chooses the accessor by the mesh's run-time type: an EfemMesh gives its enriched one, another
 * mesh its own, and a null mesh fails the cast and gives null.
 */
#include "physics/EfemGaussAttributes.h"

#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemMesh.h"

#include "mesh/OvElementMesh.h"

OvGaussAccessor* EfemGaussAttributes::accessor(const OvElementMesh* mesh, const QString& name, int state,
                                               bool locked, const Unit& unit, const OvLogCategory& logger)
{
    if (const auto* efem = dynamic_cast<const EfemMesh*>(mesh))
        return efem->enrichedGaussAttributeAccessor(name, state, locked, unit, logger);
    return mesh ? mesh->gaussAttributeAccessor(name, state, locked, unit, logger) : nullptr;
}
