#pragma once
// The sub-element table of an enriched mesh in the log, in the core's table
// conventions: one row per sub-element of every enriched element (ascending
// element index), with its vertices in the parent's natural coordinates or,
// with the cartesian flag, in the mesh's coordinates.

class EfemMesh;
class OvPrintUtils;

namespace EfemSubElementPrinter {

// The print flags of these tables beyond the core's.
enum Flags { Cartesian = 0x40000, NumGauss = 0x80000, SubNumber = 0x100000, SubType = 0x200000 };

void printSubElements(const EfemMesh* mesh, OvPrintUtils& printer);

}  // namespace EfemSubElementPrinter
