/*
 * Turns plain number lists into a mesh and a list of usable fracture polygons. The load converts
 * the nodes first, since element numbers are checked against them, then the elements, then the
 * fractures, each into member lists. A bad element or polygon is reported and left out while the
 * load goes on. The mesh is built only at the end, when at least one polygon has passed, by moving
 * the node and element lists into it.
 */
#include "imesh/FractureVolumeMeshLoader.h"

#include <cmath>
#include <ios>
#include <iostream>

namespace iMesh {

namespace {

// Every message stands on a line of its own after an empty one.
template <typename... Parts>
void message(const Parts&... parts)
{
    std::cout << std::endl;
    (std::cout << ... << parts);
    std::cout << std::endl;
}

// Compares after the conversion to float, without a tolerance: 1.0 and 1.00000001 are the same
// corner here, while corners that differ in the last float digit are distinct.
bool sameCorner(const QVector3D& a, const QVector3D& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

// Sum of the signed exterior angles about n: 2 pi for a convex polygon, a
// larger multiple for one that winds round more than once (a star).
double totalTurning(const std::vector<QVector3D>& p, const QVector3D& n)
{
    // The axis must have unit length, so that the first argument of atan2 is on the same scale as
    // the dot product in the second.
    const QVector3D axis = n.normalized();
    const std::size_t count = p.size();
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const QVector3D in = p[k] - p[(k + count - 1) % count];
        const QVector3D out = p[(k + 1) % count] - p[k];
        // In a unit square each corner gives atan2(1, 0), a quarter turn, and four of them make 2
        // pi. A five-pointed star turns by 144 degrees at each of its five tips, which makes 4 pi.
        sum += std::atan2(double(QVector3D::dotProduct(axis, QVector3D::crossProduct(in, out))),
                          double(QVector3D::dotProduct(in, out)));
    }
    return sum;
}

} // namespace

FractureVolumeMeshLoader::~FractureVolumeMeshLoader() = default;

// A later load that succeeds replaces the mesh, so a pointer from an earlier call dangles from
// then on.
VolumeMesh* FractureVolumeMeshLoader::load(const std::vector<std::vector<double>>& nodes,
                                           const std::vector<std::vector<int>>& elements,
                                           const std::vector<std::vector<double>>& fractures)
{
    _fractures.clear();
    _nodes.clear();
    _elements.clear();
    try {
        _nodes.reserve(nodes.size());
        for (const std::vector<double>& v : nodes) {
            auto at = [&v](std::size_t i) { return i < v.size() ? float(v[i]) : 0.0f; };
            _nodes.emplace_back(at(0), at(1), at(2));
        }
        for (std::size_t i = 0; i < elements.size(); ++i)
            addElement(elements[i], i);
        for (std::size_t i = 0; i < fractures.size(); ++i) {
            // Set before the call because addFracture takes its number from here. It is the
            // position in the input, so when the second polygon is rejected the third still gets
            // number 2.
            _fractureNumber = int(i);
            addFracture(fractures[i]);
        }
        if (_fractures.empty()) {
            message("!!! Warning: Model has zero fractures!");
            return nullptr;
        }
    } catch (const std::ios_base::failure& e) {
        // The standard output stream failed: report on the error stream,
        // untied for the moment, as flushing the failed stream would throw
        // again.
        std::ostream* tie = std::cerr.tie(nullptr);
        std::cerr << "\n!!! Error: Exception thrown when Loading data \n\tException: " << e.what() << std::endl;
        std::cerr.tie(tie);
        _nodes.clear();
        _elements.clear();
        return nullptr;
    }
    _volumeMesh = std::make_unique<VolumeMesh>();
    _volumeMesh->nodes = std::move(_nodes);
    _volumeMesh->elements = std::move(_elements);
    // A moved-from vector has no specified content, so both are brought back to empty.
    _nodes.clear();
    _elements.clear();
    return _volumeMesh.get();
}

// Empty lists are left out silently; later elements move up one index.
void FractureVolumeMeshLoader::addElement(const std::vector<int>& numbers, std::size_t position)
{
    if (numbers.empty())
        return;
    // Messages count from 1 over the input list, empty entries included, so this may differ from
    // the element's place in the mesh.
    const unsigned long n = position + 1;
    if (numbers.size() != 4 && numbers.size() != 8) {
        message("!!! Warning: Element #", n, " with ", numbers.size(),
                " nodes is neither a tetrahedron nor a hexahedron and will be ignored!");
        return;
    }
    std::vector<int> indices;
    indices.reserve(numbers.size());
    for (int number : numbers) {
        // The range is tested before the shift to 0-based: with 8 nodes, 1 to 8 pass and are
        // stored as 0 to 7. One bad number drops the whole element.
        if (number < 1 || std::size_t(number) > _nodes.size()) {
            message("!!! Warning: Element #", n, " names a missing node and will be ignored!");
            return;
        }
        indices.push_back(number - 1);
    }
    _elements.push_back(std::move(indices));
}

void FractureVolumeMeshLoader::addFracture(const std::vector<double>& values)
{
    const unsigned int n = unsigned(_fractureNumber) + 1;
    std::vector<QVector3D> p;
    p.reserve(10);
    // An incomplete last triple is filled up with zeros: 10 values give 4 corners, the last with y
    // and z at 0.
    for (std::size_t i = 0; i < values.size(); i += 3) {
        auto at = [&values](std::size_t j) { return j < values.size() ? float(values[j]) : 0.0f; };
        p.emplace_back(at(i), at(i + 1), at(i + 2));
    }
    const std::size_t count = p.size();
    if (count < 3) {
        message("!!! Warning: Fracture #", n, " with less than 3 points was found and will be ignored!");
        return;
    }
    for (std::size_t j = 0; j < count; ++j)
        for (std::size_t k = j + 1; k < count; ++k)
            if (sameCorner(p[j], p[k])) {
                message("!!! Warning: Fracture #", n, " with replicated points was found and will be ignored!");
                return;
            }

    const float tol = 1e-6f;
    QVector3D normal;
    // Takes the normal from the first three consecutive corners that are not nearly in line. Its
    // sign is free: that triple counts as a positive turn, and a corner turning the other way
    // gives a negative d below.
    for (std::size_t k = 0; k < count; ++k) {
        normal = QVector3D::crossProduct(p[(k + 1) % count] - p[k], p[(k + 2) % count] - p[k]);
        if (normal.lengthSquared() > tol)
            break;
    }
    std::vector<std::size_t> collinear;
    for (std::size_t k = 1; k <= count; ++k) {
        const QVector3D& before = p[k - 1];
        const float d = QVector3D::dotProduct(
            normal, QVector3D::crossProduct(p[k % count] - before, p[(k + 1) % count] - before));
        // The corner under test is k % count, so the last round tests corner 0. Its index goes to
        // the front to keep the list ascending.
        if (std::abs(d) <= tol) {
            if (k == count)
                collinear.insert(collinear.begin(), 0);
            else
                collinear.push_back(k);
        } else if (d < -tol) {
            message("!!! Warning: Fracture #", n, " is a complex or nonconvex polygon and will be ignored!");
            return;
        }
    }
    if (!collinear.empty()) {
        message("!!! Warning: Fracture #", n, " with collinear points was found and will be fixed!");
        // Erasing from the highest index down leaves the lower ones correct: for 1 and 3, corner 3
        // goes first and corner 1 has not moved.
        for (auto k = collinear.rbegin(); k != collinear.rend(); ++k)
            p.erase(p.begin() + std::ptrdiff_t(*k));
    }
    if (p.size() < 3) {
        message("!!! Warning: Fracture #", n,
                " with less than 3 non collinear points was found and will be ignored!");
        return;
    }
    // Turns of one sign alone also pass a star drawn in one stroke.
    const double pi = std::acos(-1.0);
    // A closed polygon turns by a whole multiple of 2 pi, so a margin of pi absorbs rounding and
    // still tells 2 pi from 4 pi. The inner abs accepts either direction.
    if (std::abs(std::abs(totalTurning(p, normal)) - 2.0 * pi) > pi) {
        message("!!! Warning: Fracture #", n, " is a complex or nonconvex polygon and will be ignored!");
        return;
    }
    message("!!! MSG: Fracture #", n, " is a simple and convex polygon and will be considered!");
    _fractures.push_back({unsigned(_fractureNumber), std::move(p)});
}

} // namespace iMesh
