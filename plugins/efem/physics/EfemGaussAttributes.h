#pragma once
// The Gauss attribute accessors every enriched physics and its auxiliary
// physics use: those of the enriched mesh (one value per point of every
// sub-element), or the element mesh's own on another mesh.

#include <QString>

class OvElementMesh;
class OvGaussAccessor;
class OvLogCategory;
class Unit;

namespace EfemGaussAttributes {

OvGaussAccessor* accessor(const OvElementMesh* mesh, const QString& name, int state, bool locked, const Unit& unit,
                          const OvLogCategory& logger);

}  // namespace EfemGaussAttributes
