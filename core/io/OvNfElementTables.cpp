/*
 * Holds the fixed tables between cell types and the neutral file and answers lookups in them. Node
 * and Gauss point orders are filled once, on the first lookup, into lists indexed by cell type;
 * nfNodeOrder() and nfGaussOrder() read these and fall back to -1 and to the identity. The two
 * record tables are constant and also laid out by cell type, so a change of the type enumeration
 * has to be carried into both. nfReferencePoint() stands apart: it takes an nfread type and gives
 * rounded coordinates to compare a rule with.
 */
#include "io/OvNfElementTables.h"

#include <QVector>

#include <climits>

namespace {

// nfread's element type indices.
enum NfType { T3 = 0, T6 = 1, Q4 = 2, Q8 = 3, Q9 = 4, TETR4 = 12, TETR10 = 13, BRICK8 = 16, BRICK20 = 17,
              BRICKS = 18 };

// Fills the slots of point counts that have no block, which nfGaussOrder() answers with the
// identity.
constexpr int invalidEntry = -INT_MAX;

struct Tables
{
    QVector<int> nodeOrder[OV_NUM_CELL_TYPES];
    QVector<int> gaussOrder[OV_NUM_CELL_TYPES];
};

void setOrder(Tables& t, std::initializer_list<OvCellType> types, std::initializer_list<int> order)
{
    for (OvCellType type : types)
        t.nodeOrder[type] = QVector<int>(order);
}

// Block n of each type: the given order, or the identity.
void setBlocks(Tables& t, std::initializer_list<OvCellType> types, std::initializer_list<int> counts,
               std::initializer_list<int> order = {})
{
    int maxCount = 0;
    for (int n : counts)
        maxCount = std::max(maxCount, n);
    for (OvCellType type : types) {
        QVector<int>& list = t.gaussOrder[type];
        // The blocks lie in a triangle: the one for n points starts at n * (n - 1) / 2 and has n
        // entries. Counts 1 and 4 give 10 slots, with block 1 at slot 0, block 4 at slots 6 to 9
        // and the rest invalid.
        list.fill(invalidEntry, maxCount * (maxCount + 1) / 2);
        for (int n : counts) {
            const int start = n * (n - 1) / 2;
            // An order whose length differs from n is passed over for the identity.
            for (int j = 0; j < n; ++j)
                list[start + j] = order.size() == size_t(n) ? order.begin()[j] : j;
        }
    }
}

const Tables& tables()
{
    // Built once; concurrent first calls wait for the one that builds.
    static const Tables built = [] {
        Tables t;
        // Each list leads from file position to cell node. OV_QUAD8 alternates nodes 0 to 3 with
        // nodes 4 to 7, and -1 marks a position without a cell node, as in OV_INT2DL6, whose 6
        // nodes go into 8 positions.
        setOrder(t, {OV_QUAD4, OV_QUAD3D4, OV_INT2DL4, OV_HQUADP, OV_DGQUAD}, {0, 1, 2, 3});
        setOrder(t, {OV_QUAD8, OV_QUAD3D8}, {0, 4, 1, 5, 2, 6, 3, 7});
        setOrder(t, {OV_QUAD9}, {0, 4, 1, 5, 2, 6, 3, 7, 8});
        setOrder(t, {OV_TRI3, OV_TRI3D3}, {0, 1, 2});
        setOrder(t, {OV_TRI6, OV_TRI3D6}, {0, 3, 1, 4, 2, 5});
        setOrder(t, {OV_INT2DL6}, {0, -1, 1, 5, 2, -1, 3, 4});
        setOrder(t, {OV_INT2DQ6}, {0, 1, 2, 3, 4, 5});
        setOrder(t, {OV_INT2DQ8}, {0, 4, 1, 7, 2, 5, 3, 6});
        setOrder(t, {OV_HEX8, OV_INT3DL8, OV_HHEXP, OV_DGHEX}, {4, 5, 6, 7, 0, 1, 2, 3});
        setOrder(t, {OV_HEX20, OV_INT3DQ20}, {4, 16, 5, 17, 6, 18, 7, 19, 12, 13, 14, 15, 0, 8, 1, 9, 2, 10, 3, 11});
        setOrder(t, {OV_TET4}, {0, 2, 1, 3});
        setOrder(t, {OV_INT3DL12}, {4, -1, 5, -1, 6, -1, 7, -1, 8, 9, 10, 11, 0, -1, 1, -1, 2, -1, 3, -1});
        setOrder(t, {OV_INT3DQ16}, {4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11});
        setOrder(t, {OV_INT3DL6}, {3, 4, 5, 0, 1, 2});
        setOrder(t, {OV_INT3DQ12}, {3, 4, 5, 0, 1, 2, 9, 10, 11, 6, 7, 8});
        setOrder(t, {OV_TET10}, {0, 4, 1, 8, 3, 7, 6, 5, 9, 2});
        setOrder(t, {OV_WEDGE6}, {0, 1, 2, 3, 4, 5});
        setOrder(t, {OV_WEDGE15}, {0, 6, 1, 7, 2, 8, 12, 13, 14, 3, 9, 4, 10, 5, 11});
        setOrder(t, {OV_PYRA5}, {0, 1, 2, 3, 4});
        setOrder(t, {OV_PYRA13}, {0, 5, 1, 6, 2, 7, 3, 8, 4, 9, 10, 11, 12});

        setBlocks(t, {OV_QUAD4, OV_QUAD3D4}, {1, 4});
        setBlocks(t, {OV_QUAD8, OV_QUAD9, OV_QUAD3D8}, {4, 9});
        setBlocks(t, {OV_TRI3, OV_TRI6, OV_TRI3D3, OV_TRI3D6}, {1, 3});
        setBlocks(t, {OV_INT2DL4}, {1, 2});
        // Four file points draw on two rule points: 0, 1, 0, 1.
        setBlocks(t, {OV_INT2DL6, OV_INT2DQ8}, {4}, {0, 1, 0, 1});
        setBlocks(t, {OV_INT2DQ6}, {2, 3});
        setBlocks(t, {OV_HEX8}, {1, 8});
        setBlocks(t, {OV_HEX20}, {8, 27});
        setBlocks(t, {OV_TET4, OV_TET10}, {1, 4});
        setBlocks(t, {OV_INT3DL8}, {1, 4});
        setBlocks(t, {OV_INT3DL12, OV_INT3DQ16, OV_INT3DQ20, OV_INT3DQ15}, {4});
        setBlocks(t, {OV_INT3DL6, OV_INT3DL9, OV_INT3DQ12}, {1, 3});
        setBlocks(t, {OV_WEDGE6}, {1, 2, 3, 6});
        setBlocks(t, {OV_WEDGE15}, {6, 9});
        return t;
    }();
    return built;
}

}  // namespace

const OvNfElementType nfElementTypeTable[OV_NUM_CELL_TYPES] = {
    {OV_BAR2, "TRUSS", 1, 0, 0},         {OV_BAR3, "TRUSS", 1, 0, 0},
    {OV_BAR3D2, "TRUSS", 1, 0, 0},       {OV_BAR3D3, "TRUSS", 1, 0, 0},
    {OV_QUAD4, "Q4", 1, 1, 0},           {OV_QUAD8, "Q8", 1, 1, 0},
    {OV_QUAD9, "Q9", 1, 1, 0},           {OV_QUAD3D4, "Q4", 1, 1, 0},
    {OV_QUAD3D8, "Q8", 1, 1, 0},         {OV_TRI3, "T3", 1, 1, 0},
    {OV_TRI6, "T6", 1, 1, 0},            {OV_TRI3D3, "T3", 1, 1, 0},
    {OV_TRI3D6, "T6", 1, 1, 0},          {OV_INT2DL4, "INTERFACE", 1, 1, 2},
    {OV_INT2DL6, "Q8", 1, 1, 0},         {OV_INT2DQ6, "INTERFACE", 1, 1, 0},
    {OV_INT2DQ8, "Q8", 1, 1, 0},         {OV_HEX8, "BRICK8", 0, 1, 0},
    {OV_HEX20, "BRICK20", 0, 1, 0},      {OV_HEX27, "BRICKS", 0, 1, 0},
    {OV_TET4, "TETR4", 0, 1, 0},         {OV_INT3DL8, "INT3DS", 0, 1, 8},
    {OV_INT3DL12, "BRICK20", 0, 1, 0},   {OV_INT3DQ16, "INT3DS", 0, 1, 0},
    {OV_INT3DQ20, "BRICK20", 0, 1, 0},   {OV_INT3DL6, "INTERFACE_T3", 0, 1, 0},
    {OV_INT3DL9, "WEDGE15", 0, 1, 0},    {OV_INT3DQ12, "INTERFACE_T6", 0, 1, 0},
    {OV_INT3DQ15, "WEDGE15", 0, 1, 0},   {OV_TET10, "TETR10", 0, 1, 0},
    {OV_WEDGE6, "WEDGE6", 0, 1, 0},      {OV_WEDGE15, "WEDGE15", 0, 1, 0},
    {OV_PYRA5, "PYRA5", 0, 1, 0},        {OV_PYRA13, "PYRA13", 0, 1, 0},
    {OV_HQUADP, "Q4", 1, 1, 0},          {OV_HHEXP, "BRICK8", 0, 1, 0},
    {OV_DGQUAD, "Q4", 1, 1, 0},          {OV_DGHEX, "BRICK8", 0, 1, 0},
};

// Each nfread type stands in one row at most, because the reader adds up the file's element counts
// over all rows and a second row would count the same elements twice. Thus Q4 leads to OV_QUAD4,
// and OV_QUAD3D4 has -1.
const OvNfReaderType nfReaderTypeTable[OV_NUM_CELL_TYPES] = {
    {-1}, {-1}, {-1}, {-1},                   // bars
    {Q4}, {Q8}, {Q9}, {-1}, {-1},             // quad4 .. quad3d8
    {T3}, {T6}, {-1}, {-1},                   // tri3 .. tri3d6
    {-1}, {-1}, {-1}, {-1},                   // 2D interfaces
    {BRICK8}, {BRICK20}, {BRICKS}, {TETR4},   // hex8 .. tet4
    {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1},  // 3D interfaces
    {TETR10}, {-1}, {-1}, {-1}, {-1},         // tet10 .. pyra13
    {-1}, {-1}, {-1}, {-1},                   // hierarchical and dg cells
};

int nfNodeOrder(OvCellType type, int i)
{
    const QVector<int>& order = tables().nodeOrder[type];
    // Past the end the answer is -1 too, the same as for an extra node.
    return i < 0 ? order.size() : order.value(i, -1);
}

int nfGaussOrder(OvCellType type, int n, int j)
{
    const QVector<int>& list = tables().gaussOrder[type];
    // With n = 4 and j = 2 the slot is 6 + 2 = 8. The tests run before list[k] is read, so a count
    // beyond the list or an empty list gives j.
    const int k = n * (n - 1) / 2 + j;
    if (n < 1 || j < 0 || j >= n || k >= list.size() || list[k] == invalidEntry)
        return j;
    return list[k];
}

bool nfReferencePoint(int nfreadType, int n, int j, double* c, int* numCoords)
{
    // Zeros are also the right point for a single-point rule of the quadrilaterals and of BRICK8,
    // whose point is the centre.
    c[0] = c[1] = c[2] = 0.0;
    switch (nfreadType) {
    case T3:
    case T6: {
        *numCoords = 2;
        static const double p1[][2] = {{0.333, 0.333}};
        static const double p3[][2] = {{0.166, 0.166}, {0.666, 0.166}, {0.166, 0.666}};
        static const double p4[][2] = {{0.333, 0.333}, {0.2, 0.2}, {0.6, 0.2}, {0.2, 0.6}};
        // j must lie below n: the lists are indexed without a check.
        const double(*p)[2] = n == 1 ? p1 : n == 3 ? p3 : n == 4 ? p4 : nullptr;
        if (p) {
            c[0] = p[j][0];
            c[1] = p[j][1];
        }
        return true;
    }
    case Q4:
    case Q8:
    case Q9: {
        *numCoords = 2;
        static const double a[] = {-0.577, 0.577};
        static const double b[] = {-0.775, 0.0, 0.775};
        if (n == 4) {
            // The first coordinate runs fastest: j = 1 gives (0.577, -0.577), j = 2 gives (-0.577,
            // 0.577).
            c[0] = a[j % 2];
            c[1] = a[j / 2];
        } else if (n == 9 && nfreadType != Q4) {
            c[0] = b[j % 3];
            c[1] = b[j / 3];
        }
        return true;
    }
    case TETR4: {
        *numCoords = 3;
        static const double p4[][3] = {{0.58, 0.13, 0.13}, {0.13, 0.58, 0.13}, {0.13, 0.13, 0.58}, {0.13, 0.13, 0.13}};
        if (n == 1)
            c[0] = c[1] = c[2] = 0.25;
        else if (n == 4)
            for (int d = 0; d < 3; ++d)
                c[d] = p4[j][d];
        return true;
    }
    case BRICK8: {
        *numCoords = 3;
        // Bit d of j picks the sign of coordinate d: j = 5 is binary 101 and gives (0.577, -0.577,
        // 0.577).
        if (n == 8)
            for (int d = 0; d < 3; ++d)
                c[d] = ((j >> d) & 1) ? 0.577 : -0.577;
        return true;
    }
    default:
        // BRICK20, BRICKS and TETR10 end here, so checkGaussPoints() in the reader refuses them
        // once their rule has points.
        return false;
    }
}
