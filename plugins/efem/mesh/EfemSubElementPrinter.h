#pragma once
// The sub-element tables of an enriched mesh in the log, in the core's table
// conventions, visiting the enriched elements in ascending index: one row
// per sub-element with its vertices in the parent's natural coordinates or,
// with the cartesian flag, in the mesh's coordinates; or one row per
// enriched integration point with chosen Gauss values.

#include <QList>
#include <QString>

class EfemGaussAccessor;
class EfemMesh;
class OvLogCategory;
class OvPrintUtils;
struct lua_State;

namespace EfemSubElementPrinter {

// The print flags of these tables beyond the core's.
enum Flags { Cartesian = 0x40000, NumGauss = 0x80000, SubNumber = 0x100000, SubType = 0x200000 };

// The core's print options of argument index with cartesian and num_gauss.
void parseOptions(lua_State* L, int index, const QString& callName, int& flags, int* state);

void printSubElements(const EfemMesh* mesh, OvPrintUtils& printer);
// Widths of the "Elem.IP" column of the Gauss tables and of the "Elem"
// column of the sub-element table for a mesh of numCells cells.
int elementPointWidth(int numCells);
int elementWidth(int numCells);
// One row per enriched integration point of every enriched element (its
// regular points in the order of its rule, then each fracture piece's) with
// the accessors' values; nothing without accessors. widths as the core's
// tables take them.
void printSubElementsGaussData(const EfemMesh* mesh, const QList<EfemGaussAccessor*>& accessors,
                               const QString& title, const QList<int>& widths, const OvLogCategory& logger,
                               int options);

}  // namespace EfemSubElementPrinter
