/*
 * Holds the fixed tables that turn the numeric codes used by the queries into key names and record
 * sizes, and the searches that lead from a name back to its code. A row's position is its code, so
 * moving a row changes the meaning of numbers that callers already use. The searches need an
 * exact, case-sensitive match and give -1 otherwise, which the queries' range checks reject.
 */
#include "NfTables.h"

#include <cstring>

namespace NfTables {

// The node count sets how many NODE_ID values are read per element, so a wrong one would shift all
// reads after the first element.
const ElementType elementTypes[NumElementTypes] = {
  {"T3", 3, true},       {"T6", 6, true},         {"Q4", 4, true},
  {"Q8", 8, true},       {"Q9", 9, true},         {"DKT", 3, true},
  {"DKQ", 4, true},      {"QUAD", 8, true},       {"INTERFACE", 6, true},
  {"INFINITE", 5, true}, {"INF3DS", 12, false},   {"INT3DS", 16, false},
  {"TETR4", 4, false},   {"TETR10", 10, false},   {"WEDGE6", 6, false},
  {"WEDGE15", 15, false}, {"BRICK8", 8, false},   {"BRICK20", 20, false},
  {"BRICKS", 20, false}, {"INTERFACE_T3", 6, false}, {"INTERFACE_T6", 12, false},
  {"HEXAGONAL_PRISM", 12, false}};

// NODE_ID must stay at position 4, the one column that valuesPerElement treats as one value per
// node.
const char* const elementColumns[NumElementColumns] = {
  "ID", "MATERIAL_ID", "THICKNESS_ID", "INTEGRATION_ID", "NODE_ID"};

// Two names per kind, because they differ for some element kinds: one is matched by
// resultKindIndex, the other builds index keys. The number is the values per entry.
const ResultKind resultKinds[NumResultKinds] = {
  {"NODAL.DISPLACEMENT", "NODAL.DISPLACEMENT", 1, Location::Nodes},
  {"NODAL.SCALAR", "NODAL.SCALAR", 1, Location::Nodes},
  {"ELEMENT.NODAL.SCALAR", "ELEMENT.NODAL_SCALAR", 1, Location::ElementNodes},
  {"ELEMENT.GAUSS.SCALAR", "ELEMENT.GAUSS_SCALAR", 1, Location::GaussPoints},
  {"ELEMENT.SCALAR", "ELEMENT.SCALAR", 1, Location::Elements},
  {"NODAL.VECTOR", "NODAL.VECTOR", 3, Location::Nodes},
  {"ELEMENT.NODAL.VECTOR", "ELEMENT.NODAL_VECTOR", 3, Location::ElementNodes},
  {"ELEMENT.GAUSS.VECTOR", "ELEMENT.GAUSS_VECTOR", 3, Location::GaussPoints},
  {"ELEMENT.VECTOR", "ELEMENT.VECTOR", 3, Location::Elements},
  {"NODAL.TENSOR", "NODAL.TENSOR", 6, Location::Nodes},
  {"ELEMENT.NODAL.TENSOR", "ELEMENT.NODAL_TENSOR", 6, Location::ElementNodes},
  {"ELEMENT.GAUSS.TENSOR", "ELEMENT.GAUSS_TENSOR", 6, Location::GaussPoints},
  {"ELEMENT.TENSOR", "ELEMENT.TENSOR", 6, Location::Elements},
  {"NODAL.PRINCIPAL_TENSOR", "NODAL.PRINCIPAL_TENSOR", 12, Location::Nodes},
  {"ELEMENT.NODAL.PRINCIPAL_TENSOR", "ELEMENT.NODAL_PRINCIPAL_TENSOR", 12,
   Location::ElementNodes},
  {"ELEMENT.GAUSS.PRINCIPAL_TENSOR", "ELEMENT.GAUSS_PRINCIPAL_TENSOR", 12,
   Location::GaussPoints},
  {"ELEMENT.PRINCIPAL_TENSOR", "ELEMENT.PRINCIPAL_TENSOR", 12, Location::Elements}};

// NODAL.FORCE must stay first, since nfread_getLoads reads records for kind 0 only.
const char* const loadKinds[NumLoadKinds] = {
  "NODAL.FORCE", "NODAL.DISPLACEMENT", "NODAL.TEMPERATURE", "NODAL.PRESCRIBED.TEMPERATURE",
  "NODAL.INITIAL.TEMPERATURE", "LINE.FORCE.UNIFORM", "LINE.FORCE.VARIABLE",
  "LINE.MOMENT.UNIFORM", "LINE.MOMENT.VARIABLE", "DOMAIN.FORCE.UNIFORM",
  "DOMAIN.INITIAL.STRESS.UNIFORM", "AREA.PRESSURE.UNIFORM", "AREA.PRESSURE.VARIABLE",
  "BEAM.FORCE", "BEAM.UNIFORM", "BEAM.LINEAR", "LINE.CONVECTION.UNIFORM",
  "LINE.HEAT.FLUX.UNIFORM", "LINE.HEAT.FLUX.VARIABLE", "AREA.TEMPERATURE",
  "DOMAIN.TEMPERATURE.UNIFORM", "AREA.HEAT.FLUX.UNIFORM", "AREA.HEAT.FLUX.VARIABLE",
  "GRAVITY"};

// The last number is the reals per record; -1 marks records that state their own length.
const MaterialKind materialKinds[NumMaterialKinds] = {
  {"ISOTROPIC", "ISOTROPIC", 2},
  {"MISES", "MISES", 4},
  {"MOHR.COULOMB", "MOHR_COULOMB", 4},
  {"INTERFACE", "INTERFACE", 4},
  {"GENERIC", "GENERIC", -1}};

const char* const materialProperties[NumMaterialProperties] = {"DENSITY", "THERMAL_EXPANSION"};

const QuadShape quadShapes[NumQuadShapes] = {
  {"TRIANGLE", 1}, {"QUADRILATERAL", 2}, {"TETRAHEDRON", 1}, {"CUBE", 3}, {"WEDGE", 2}};

int elementTypeIndex(const char* name)
{
  // Each row needs a name: if the array were longer than its list, the rest would hold null and
  // strcmp would fail on it.
  for (int i = 0; i < NumElementTypes; ++i)
    if (strcmp(elementTypes[i].name, name) == 0)
      return i;
  return -1;
}

int resultKindIndex(const char* tagSuffix)
{
  for (int i = 0; i < NumResultKinds; ++i)
    if (strcmp(resultKinds[i].tagSuffix, tagSuffix) == 0)
      return i;
  return -1;
}

int quadShapeIndex(const char* name)
{
  for (int i = 0; i < NumQuadShapes; ++i)
    if (strcmp(quadShapes[i].name, name) == 0)
      return i;
  return -1;
}

} // namespace NfTables
