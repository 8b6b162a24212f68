/*
 * Cuts the elements of a volume mesh with fracture polygons and turns the cuts into numeric
 * tables. The constructor files the polygons by number, computeSlices fills each entry with one
 * slice per element that is properly cut, and saveValues flattens those slices into point rows and
 * records. Slices must therefore be computed before saving, or nothing is appended. The mesh is
 * kept as a pointer and read during slicing, so it has to stay alive until then. Positions shared
 * by several slices are merged only on saving, through a hash grid.
 */
#include "imesh/FractureVolumeIntersection.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <numeric>
#include <unordered_map>

namespace iMesh {

namespace {

// Merges positions that agree within 1e-6 in every coordinate; the first
// one met stays. Cells are twice the tolerance wide, so a match lies in the
// cell of the position or a neighbouring one despite rounding.
class PointGrid
{
public:
    // Returns the index of p in kept, appending p when nothing near it is there. best starts at
    // kept.size(), which stands for no match.
    unsigned int number(const QVector3D& p)
    {
        const Cell c = cellOf(p);
        unsigned int best = unsigned(kept.size());
        for (std::int64_t i = -1; i <= 1; ++i)
            for (std::int64_t j = -1; j <= 1; ++j)
                for (std::int64_t k = -1; k <= 1; ++k) {
                    const auto found = cells.find({c.x + i, c.y + j, c.z + k});
                    if (found == cells.end())
                        continue;
                    // The lowest matching index wins, so the result does not depend on the order
                    // in which the cells are visited.
                    for (unsigned int q : found->second)
                        if (q < best && near(kept[q], p))
                            best = q;
                }
        if (best == kept.size()) {
            kept.push_back(p);
            cells[c].push_back(best);
        }
        return best;
    }

    std::vector<QVector3D> kept;

private:
    struct Cell
    {
        std::int64_t x, y, z;
        bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct CellHash
    {
        std::size_t operator()(const Cell& c) const
        {
            // Unsigned, so that the products wrap instead of overflowing.
            const auto u = [](std::int64_t v) { return std::uint64_t(v); };
            return std::size_t(u(c.x) * 73856093u ^ u(c.y) * 19349663u ^ u(c.z) * 83492791u);
        }
    };

    static constexpr double tolerance = 1e-6;

    static bool near(const QVector3D& a, const QVector3D& b)
    {
        return std::abs(double(a.x()) - b.x()) <= tolerance && std::abs(double(a.y()) - b.y()) <= tolerance &&
               std::abs(double(a.z()) - b.z()) <= tolerance;
    }
    // Far coordinates share the outermost cells; they are compared exactly
    // all the same.
    static std::int64_t index(float v)
    {
        // A cell is 2e-6 wide: 5.9e-6 falls in cell 2 and 6.1e-6 in cell 3, which is why number
        // also searches the neighbours.
        const double q = std::floor(double(v) / (2.0 * tolerance));
        // The bound lies inside the 64-bit range, so the conversion is defined and adding or
        // subtracting 1 for a neighbour cannot overflow.
        return std::int64_t(std::clamp(q, -4e18, 4e18));
    }
    static Cell cellOf(const QVector3D& p) { return {index(p.x()), index(p.y()), index(p.z())}; }

    std::unordered_map<Cell, std::vector<unsigned int>, CellHash> cells;
};

// Orders by x, then y, then z without a tolerance; a tolerant comparison would not be the strict
// weak ordering std::sort requires.
bool exactLess(const QVector3D& a, const QVector3D& b)
{
    if (a.x() != b.x())
        return a.x() < b.x();
    if (a.y() != b.y())
        return a.y() < b.y();
    return a.z() < b.z();
}

} // namespace

// Leaves one processor free where it can: 8 give 7 threads, 1 still gives 1.
FractureVolumeIntersection::FractureVolumeIntersection(const VolumeMesh* volumeMesh,
                                                       const std::vector<FracturePolygon>& fractures)
    : _threads(std::max(1, omp_get_num_procs() - 1))
    , _volumeMesh(volumeMesh)
{
    // Polygons with the same number share one entry, and the later one's points replace the
    // earlier one's.
    for (const FracturePolygon& f : fractures)
        _fractureSlices[f.number].points = f.points;
}

void FractureVolumeIntersection::setThreads(int threads)
{
    _threads = std::max(1, threads);
}

unsigned int FractureVolumeIntersection::computeSlices(bool serial)
{
    unsigned int total = 0;
    for (auto& entry : _fractureSlices)
        total += computeFractureSlices(entry.first, serial);
    return total;
}

// Each thread keeps its own slices; joined in element order, the result does
// not depend on the number of threads or on which finishes first.
unsigned int FractureVolumeIntersection::computeFractureSlices(unsigned int fracture, bool serial)
{
    FractureSliceSet& entry = _fractureSlices.at(fracture);
    // Starting empty lets the slices be computed again without doubling them.
    entry.slices.clear();
    const std::vector<QVector3D>& corners = entry.points;
    // The last, first and second corners define the normal, so they must not lie on one line.
    const QVector3D normal = QVector3D::normal(corners.back(), corners[0], corners[1]);
    const VolumeMesh& mesh = *_volumeMesh;
    const std::int64_t count = std::int64_t(mesh.elements.size());
    const int teams = serial ? 1 : _threads;
    std::vector<std::vector<Slice>> found(static_cast<std::size_t>(teams));
#pragma omp parallel num_threads(teams) if (!serial)
    {
        // In a serial run the region has a single thread numbered 0, which matches the one list
        // allocated.
        std::vector<Slice>& mine = found[std::size_t(omp_get_thread_num())];
        Slice slice;
        slice.points.reserve(12);
#pragma omp for schedule(static)
        for (std::int64_t i = 0; i < count; ++i) {
            slice.element = unsigned(i);
            slice.points.clear();
            mesh.collectEdgeCuts(std::size_t(i), corners, slice);
            if (slice.points.size() < 3)
                continue;
            // Removing duplicates can leave four cuts with only two distinct points, hence the
            // second count.
            slice.removeDuplicatePoints();
            if (slice.points.size() < 3)
                continue;
            slice.orderAround(normal);
            mine.push_back(slice);
        }
    }
    for (std::vector<Slice>& part : found)
        entry.slices.insert(entry.slices.end(), std::make_move_iterator(part.begin()),
                            std::make_move_iterator(part.end()));
    // An element gives at most one slice per fracture, so there are no ties to break.
    std::sort(entry.slices.begin(), entry.slices.end(),
              [](const Slice& a, const Slice& b) { return a.element < b.element; });
    return unsigned(entry.slices.size());
}

bool FractureVolumeIntersection::saveValues(std::vector<std::vector<double>>& points,
                                            std::vector<std::vector<double>>& records) const
{
    std::cout << "Save value...\n";
    PointGrid grid;
    std::vector<unsigned int> numbers;
    for (const auto& entry : _fractureSlices)
        for (const Slice& slice : entry.second.slices)
            for (const SlicePoint& p : slice.points)
                numbers.push_back(grid.number(p.position));

    // order lists grid indices by position and rank is its inverse, counted from 1. With kept x
    // values 5, 2, 9, order is 1, 0, 2 and rank is 2, 1, 3.
    std::vector<unsigned int> order(grid.kept.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&grid](unsigned int a, unsigned int b) { return exactLess(grid.kept[a], grid.kept[b]); });
    std::vector<double> rank(order.size());
    points.reserve(points.size() + order.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        const QVector3D& p = grid.kept[order[r]];
        points.push_back({p.x(), p.y(), p.z()});
        rank[order[r]] = double(r + 1);
    }

    // next replays numbers, so these loops must visit the slice points exactly as the first pass
    // did.
    std::size_t next = 0;
    for (const auto& entry : _fractureSlices)
        for (const Slice& slice : entry.second.slices) {
            // Indices are written from 1: a three-point slice of element 4 in fracture 0 gives 5,
            // 1, its area, then three pairs of edge and point number, nine values in all.
            std::vector<double> record{double(slice.element) + 1, double(entry.first) + 1, slice.area()};
            record.reserve(3 + 2 * slice.points.size());
            for (const SlicePoint& p : slice.points) {
                record.push_back(p.edge + 1);
                record.push_back(rank[numbers[next++]]);
            }
            records.push_back(std::move(record));
        }
    return true;
}

} // namespace iMesh
