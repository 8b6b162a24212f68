#pragma once
// A block of kCells^3 unit hex8 cells from the origin cut through by one
// plane: the fracture data of its cut polygons, for tests that have the
// pre-processing of efem.init enrich it.

#include "geometry/OvCellGeometry.h"

#include <QByteArray>

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace efem_cut_block {

constexpr int kCells = 3;

inline QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// The plane normal . x = c.
struct Plane {
    const char* name;
    arma::vec3 normal;
    double c;
};

inline int nodeId(int i, int j, int k) { return i + (kCells + 1) * (j + (kCells + 1) * k); }
inline arma::vec3 nodeAt(int n)
{
    const int m = kCells + 1;
    return {double(n % m), double((n / m) % m), double(n / (m * m))};
}

// The nodes and the cells of the block, as the mesh's nodeData and cellList.
inline QByteArray blockNodes()
{
    QByteArray nodes;
    for (int n = 0; n < (kCells + 1) * (kCells + 1) * (kCells + 1); ++n) {
        const arma::vec3 x = nodeAt(n);
        nodes += "{" + number(x[0]) + "," + number(x[1]) + "," + number(x[2]) + "},";
    }
    return nodes;
}

inline QByteArray blockCells()
{
    QByteArray cells;
    for (int k = 0; k < kCells; ++k)
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i) {
                cells += "{";
                for (int n : {nodeId(i, j, k), nodeId(i + 1, j, k), nodeId(i + 1, j + 1, k), nodeId(i, j + 1, k),
                              nodeId(i, j, k + 1), nodeId(i + 1, j, k + 1), nodeId(i + 1, j + 1, k + 1),
                              nodeId(i, j + 1, k + 1)})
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
                  int firstPoint = 1)
    {
        const OvCellGeometry hex(OV_HEX8);
        const int m = kCells + 1;
        cutNode.assign(size_t(m * m * m), false);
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
        for (int k = 0; k < kCells; ++k)
            for (int j = 0; j < kCells; ++j)
                for (int i = 0; i < kCells; ++i, ++cell) {
                    const int nodes[8] = {nodeId(i, j, k),         nodeId(i + 1, j, k),     nodeId(i + 1, j + 1, k),
                                          nodeId(i, j + 1, k),     nodeId(i, j, k + 1),     nodeId(i + 1, j, k + 1),
                                          nodeId(i + 1, j + 1, k + 1), nodeId(i, j + 1, k + 1)};
                    double phi[8];
                    for (int a = 0; a < 8; ++a)
                        phi[a] = arma::dot(plane.normal, nodeAt(nodes[a])) - plane.c;
                    if (*std::min_element(phi, phi + 8) >= 0.0 || *std::max_element(phi, phi + 8) <= 0.0 ||
                        (keep && !keep(i, j, k)))
                        continue;
                    std::vector<std::pair<int, arma::vec3>> corners;  // code, point
                    for (int a = 0; a < 8; ++a)
                        if (phi[a] == 0.0)
                            corners.push_back({-(a + 1), nodeAt(nodes[a])});
                    for (int e = 0; e < hex.numEdges(); ++e) {
                        const int a = hex.firstEdgeNode(e), b = hex.lastEdgeNode(e);
                        if (phi[a] * phi[b] < 0.0)
                            corners.push_back({e + 1, nodeAt(nodes[a]) + phi[a] / (phi[a] - phi[b]) *
                                                                              (nodeAt(nodes[b]) - nodeAt(nodes[a]))});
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
