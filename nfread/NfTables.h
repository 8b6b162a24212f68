// Fixed vocabularies of the cache files: element types, result kinds, load
// kinds, material kinds and properties, quadrature shapes.
#ifndef NFREAD_NFTABLES_H
#define NFREAD_NFTABLES_H

namespace NfTables {

constexpr int NumElementTypes = 22;
constexpr int NumElementColumns = 5;
constexpr int NumResultKinds = 17;
constexpr int NumLoadKinds = 24;
constexpr int NumMaterialKinds = 5;
constexpr int NumMaterialProperties = 2;
constexpr int NumQuadShapes = 5;

struct ElementType {
  const char* name;
  int nodes;
  bool thickness;
};

enum class Location { Nodes, ElementNodes, GaussPoints, Elements };

struct ResultKind {
  const char* tagSuffix; // as in the text file
  const char* keyName;   // as in the index, two components
  int components;
  Location location;
};

struct MaterialKind {
  const char* tag;       // sub-tag in the text file
  const char* name;      // key and block name
  int reals;             // reals per record, -1 for a counted list
};

struct QuadShape {
  const char* name;
  int orders;
};

extern const ElementType elementTypes[NumElementTypes];
extern const char* const elementColumns[NumElementColumns];
extern const ResultKind resultKinds[NumResultKinds];
extern const char* const loadKinds[NumLoadKinds];
extern const MaterialKind materialKinds[NumMaterialKinds];
extern const char* const materialProperties[NumMaterialProperties];
extern const QuadShape quadShapes[NumQuadShapes];

// Index of a name in its table, -1 when absent.
int elementTypeIndex(const char* name);
int resultKindIndex(const char* tagSuffix);
int quadShapeIndex(const char* name);

} // namespace NfTables

#endif
