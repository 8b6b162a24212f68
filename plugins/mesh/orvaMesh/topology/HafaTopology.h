#pragma once
// The half-face structure ("HAFA") over a geometry adapter G: every side of
// every cell (a face of a solid cell, an edge of a surface cell) is a 32-bit
// half-side, side << 28 | cell, and five flat tables link them: O (the
// opposite half-side, or a border value), Of (each cell's first linear index,
// only when side counts differ from node counts), VH (one half-side per
// node, a border one where the node is on the border), B (the first half-edge
// of each border loop of a surface mesh) and EH (one half-face per edge of a
// solid, on request). Built once, then extended as cells are appended.
// Limits: cell indices below 2^28, at most 14 sides per cell.

#include "HafaHashMap.h"
#include "HafaOrvaCellMeshDataGeometry.h"
#include "HafaTopologyBase.h"

#include "log/OvLogCategory.h"

#include <QVector>

template <class G>
class HafaTopology : public HafaTopologyBase, public G
{
public:
    template <class T>
    using Vec = typename G::template Vector<T>;
    using FaceList = typename G::FaceList;
    using List = typename G::List;

    static constexpr quint32 invalid = 0xFFFFFFFFu;
    static constexpr quint32 borderMark = 0xF0000000u;
    static constexpr quint32 midMark = 0xE0000000u;

    explicit HafaTopology(OvCellMesh* mesh);
    HafaTopology(typename G::NodeData* nodeData, typename G::CellData* cellData);
    ~HafaTopology() override;

    bool init(bool useEdgeHalfFaceMap) override;
    bool addNewCells() override;
    bool cellIsIndexed(int cell) const override { return cell >= 0 && cell < numIndexedCells; }
    bool isSolid() const override { return this->solid(); }
    Query newQuery() override;

    // Half-side values.
    static quint32 hsMake(int cell, int side) { return quint32(side) << 28 | quint32(cell); }
    static int hsCell(quint32 hs) { return int(hs & 0x0FFFFFFFu); }
    static int hsSide(quint32 hs) { return int(hs >> 28); }
    static bool hsIsValid(quint32 hs) { return (hs >> 28) < 14; }
    static bool hsIsMidElement(quint32 hs) { return (hs >> 28) == 14; }
    static bool isBorderValue(quint32 o) { return (o >> 28) == 15; }
    quint32 firstHs(int cell) const { return quint32(cell); }
    quint32 nextHs(quint32 hs) const
    {
        const int c = hsCell(hs);
        return hsMake(c, (hsSide(hs) + 1) % this->numSides(c));
    }
    quint32 prevHs(quint32 hs) const
    {
        const int c = hsCell(hs);
        const int n = this->numSides(c);
        return hsMake(c, (hsSide(hs) - 1 + n) % n);
    }
    quint64 offset(int cell) const;
    quint64 linearHs(int cell, int side) const { return offset(cell) + quint64(side); }
    quint64 linearHs(quint32 hs) const { return linearHs(hsCell(hs), hsSide(hs)); }
    quint32 oppositeHs(quint32 hs) const { return O[linearHs(hs)]; }
    quint32 oppositeHs(int cell, int side) const { return O[linearHs(cell, side)]; }
    bool isBorderHs(int cell, int side) const { return isBorderValue(oppositeHs(cell, side)); }
    bool isBorderHs(quint32 hs) const { return isBorderValue(oppositeHs(hs)); }
    bool isInterfaceBorderHs(quint32 hs) const { return oppositeHs(hs) == invalid; }
    bool isNonInterfaceBorderHs(quint32 hs) const
    {
        const quint32 o = oppositeHs(hs);
        return this->solid() ? isBorderValue(o) : isBorderValue(o) && o != invalid;
    }
    // Solid meshes: the other face of the cell across face edge k, and the
    // O entry of that face.
    quint32 adjacentHf(quint32 hf, int k) const
    {
        const int c = hsCell(hf);
        return hsMake(c, this->tt(c)->adjacentFaces(hsSide(hf))[k]);
    }
    // VH entry of a node, invalid for a node beyond the table.
    quint32 vertexHs(int node) const { return node >= 0 && quint64(node) < VH.size() ? VH[quint64(node)] : invalid; }

    static quint64 makeSurfaceKey(const FaceList& list) { return G::encodeEdge(list[0], list[1]); }
    static HafaFaceKey makeSolidKey(FaceList& list);

    // Reports.
    void printParameters(const OvLogCategory& logger, OvLogLevel level) const;
    quint64 printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const;
    quint64 usedMemory() const;
    void print(const OvLogCategory& logger, OvLogLevel level) const;
    QString hsText(quint32 v) const;

    int numHalfSides = 0;
    bool hasOffsetTable = false;
    bool useEdgeHalfFaceMap = false;
    int numIndexedCells = 0;
    Vec<quint32> O;
    Vec<quint32> Of;
    Vec<quint32> VH;
    QVector<quint32> B;
    HafaHashMap<quint64> EH;

protected:
    int buildOffsetTable();
    bool buildOppositeTable();
    bool buildVertexHalfSideTable();
    bool buildBordersTable();
    bool buildEdgeHalfFaceMap() { return edgeHalfFaceMapTraverseCells(0, this->numCells() - 1); }
    bool numNodesDifferentFromNumEdges() const;
    // Pairs the sides of cells first .. last among themselves, in visiting
    // order; unmatched ones stay in pending.
    template <class Key, class KeyFn>
    bool oppositeTableTraverseCells(KeyFn keyFn, int first, int last, HafaHashMap<Key>& pending);
    void vertexHalfSideTableTraverseCells(int first, int last);
    bool edgeHalfFaceMapTraverseCells(int first, int last);

    int updateOffsetTable(int n);
    bool updateOppositeTable(int n);
    bool updateVertexHalfSideTable(int n);
    bool updateBordersTable(int n);

private:
    int halfSideCount(bool update, int n);
    // fn(cell, side, template, cell nodes, linear index) for every side of
    // the cells with a template; false from fn stops and is returned.
    template <class Fn>
    bool forEachSide(int first, int last, Fn fn) const;
    // Earlier half-sides that an update paired with new cells.
    QVector<quint32> _pairedEarlier;
};

extern template class HafaTopology<HafaOrvaCellMeshDataGeometry<0, OvSingleVector>>;
extern template class HafaTopology<HafaOrvaCellMeshDataGeometry<1, OvSingleVector>>;
extern template class HafaTopology<HafaOrvaCellMeshDataGeometry<0, OvDualVector>>;
extern template class HafaTopology<HafaOrvaCellMeshDataGeometry<1, OvDualVector>>;
