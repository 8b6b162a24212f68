#pragma once
// A block of unit hex8 cells from the origin (kCells^3 unless sized) cut
// through by one plane: the fracture data of its cut polygons, for tests
// that have the pre-processing of efem.init enrich it.

#include "geometry/OvCellGeometry.h"

#include <QByteArray>

#include <armadillo>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace efem_cut_block {

constexpr int kCells = 3;

// The block's cells along x, y and z.
struct BlockSize {
    int x = kCells, y = kCells, z = kCells;
    int numNodes() const { return (x + 1) * (y + 1) * (z + 1); }
    int numCells() const { return x * y * z; }
};

inline QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// The plane normal . x = c.
struct Plane {
    const char* name;
    arma::vec3 normal;
    double c;
};

inline int nodeId(int i, int j, int k, const BlockSize& size = {})
{
    return i + (size.x + 1) * (j + (size.y + 1) * k);
}
inline arma::vec3 nodeAt(int n, const BlockSize& size = {})
{
    const int mx = size.x + 1, my = size.y + 1;
    return {double(n % mx), double((n / mx) % my), double(n / (mx * my))};
}

// The nodes and the cells of the block, as the mesh's nodeData and cellList.
inline QByteArray blockNodes(const BlockSize& size = {})
{
    QByteArray nodes;
    for (int n = 0; n < size.numNodes(); ++n) {
        const arma::vec3 x = nodeAt(n, size);
        nodes += "{" + number(x[0]) + "," + number(x[1]) + "," + number(x[2]) + "},";
    }
    return nodes;
}

// A cell's eight nodes, hex8 order.
inline std::array<int, 8> cellNodes(int i, int j, int k, const BlockSize& size = {})
{
    return {nodeId(i, j, k, size),         nodeId(i + 1, j, k, size),     nodeId(i + 1, j + 1, k, size),
            nodeId(i, j + 1, k, size),     nodeId(i, j, k + 1, size),     nodeId(i + 1, j, k + 1, size),
            nodeId(i + 1, j + 1, k + 1, size), nodeId(i, j + 1, k + 1, size)};
}

inline QByteArray blockCells(const BlockSize& size = {})
{
    QByteArray cells;
    for (int k = 0; k < size.z; ++k)
        for (int j = 0; j < size.y; ++j)
            for (int i = 0; i < size.x; ++i) {
                cells += "{";
                for (int n : cellNodes(i, j, k, size))
                    cells += QByteArray::number(n + 1) + ",";
                cells += "},";
            }
    return cells;
}

// The fracture data of the plane: the cut points of every cell's edges (a
// node on the plane is a point of its own), one record per cut cell with
// its corners counter-clockwise about the normal; the cut cells' nodes.
struct Cuts {
    QByteArray points, records;
    std::vector<bool> cutNode;
    int numCut = 0;

    // Only the cells (i, j, k) that keep accepts join the crack; a second
    // crack of the mesh names its fracture and the number of its first point.
    explicit Cuts(const Plane& plane, const std::function<bool(int, int, int)>& keep = {}, int fracture = 1,
                  int firstPoint = 1, const BlockSize& size = {})
    {
        const OvCellGeometry hex(OV_HEX8);
        cutNode.assign(size_t(size.numNodes()), false);
        std::map<std::tuple<long, long, long>, int> ids;
        const auto pointId = [&](const arma::vec3& x) {
            const auto key = std::make_tuple(std::lround(x[0] * 1e9), std::lround(x[1] * 1e9), std::lround(x[2] * 1e9));
            auto it = ids.find(key);
            if (it != ids.end())
                return it->second;
            const int id = int(ids.size()) + firstPoint;
            ids.emplace(key, id);
            points += "{" + number(x[0]) + "," + number(x[1]) + "," + number(x[2]) + "},";
            return id;
        };
        int cell = 0;
        for (int k = 0; k < size.z; ++k)
            for (int j = 0; j < size.y; ++j)
                for (int i = 0; i < size.x; ++i, ++cell) {
                    const std::array<int, 8> nodes = cellNodes(i, j, k, size);
                    double phi[8];
                    for (int a = 0; a < 8; ++a)
                        phi[a] = arma::dot(plane.normal, nodeAt(nodes[a], size)) - plane.c;
                    if (*std::min_element(phi, phi + 8) >= 0.0 || *std::max_element(phi, phi + 8) <= 0.0 ||
                        (keep && !keep(i, j, k)))
                        continue;
                    std::vector<std::pair<int, arma::vec3>> corners;  // code, point
                    for (int a = 0; a < 8; ++a)
                        if (phi[a] == 0.0)
                            corners.push_back({-(a + 1), nodeAt(nodes[a], size)});
                    for (int e = 0; e < hex.numEdges(); ++e) {
                        const int a = hex.firstEdgeNode(e), b = hex.lastEdgeNode(e);
                        if (phi[a] * phi[b] < 0.0)
                            corners.push_back({e + 1, nodeAt(nodes[a], size) +
                                                          phi[a] / (phi[a] - phi[b]) *
                                                              (nodeAt(nodes[b], size) - nodeAt(nodes[a], size))});
                    }
                    arma::vec3 o(arma::fill::zeros);
                    for (const auto& p : corners)
                        o += p.second / double(corners.size());
                    const arma::vec3 n = arma::normalise(plane.normal);
                    const arma::vec3 e1 = arma::normalise(corners[0].second - o), e2 = arma::cross(n, e1);
                    const auto angle = [&](const arma::vec3& x) {
                        return std::atan2(arma::dot(x - o, e2), arma::dot(x - o, e1));
                    };
                    std::sort(corners.begin(), corners.end(),
                              [&](const auto& p, const auto& q) { return angle(p.second) < angle(q.second); });
                    records += "{" + QByteArray::number(cell + 1) + ", " + QByteArray::number(fracture) + ", 0";
                    for (const auto& p : corners)
                        records += ", " + QByteArray::number(p.first) + ", " + QByteArray::number(pointId(p.second));
                    records += "},";
                    for (int node : nodes)
                        cutNode[size_t(node)] = true;
                    ++numCut;
                }
    }
};

}  // namespace efem_cut_block
