// The solid physics as model files meet it: the driver loads the plugin
// with femRun, the mesh, property-set and direct-solver plugins from the
// build's plugin folder; the hooks are then called on the loaded physics or
// the model is solved with fem.solve.

#include "OvSimulation.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvCellGeometry.h"
#include "log/OvLog.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalMaterialElastic.h"
#include "materials/OvpMechanicalUtils.h"
#include "mechanics/OvpMechanic.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "plugin/OvpMechanicalPhysicsFactory.h"
#include "shape/OvShape.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

int argc = 1;
char arg0[] = "solidFemPhysics_tests";
char* argv[] = {arg0, nullptr};

QCoreApplication& app()
{
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

class Model
{
public:
    Model() { OvSetStringListLogging(true, &_lines); }
    ~Model()
    {
        _sim.clear();
        OvSetStringListLogging(false, nullptr);
    }

    bool load(const QByteArray& text, const QByteArray& script = "")
    {
        write("config.lua", "logToConsole = false\npluginDir = '" ORVA_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR
                            "'\nredirectPrintToLogger = true\n");
        if (!_sim.initLibrary(_dir.filePath("config.lua"), QString(), 0, QString(), QString(), QString(),
                              OvSimulation::NoServer, 0, QString(), false))
            return false;
        write("model.lua", "Simulation{ name = 'solid', options = { maxThreads = 0 } }\n" + text +
                               "\nfunction ProcessScript()\n" + script + "\nend\n");
        return _sim.initSimulation(_dir.filePath("model.lua"), {}, -1, nullptr);
    }
    bool run() { return _sim.run() == OvSimulationCompleted; }
    OvpMechanicalSolid* physics() const
    {
        return dynamic_cast<OvpMechanicalSolid*>(_sim.data()->solutionData()->physics().value("p"));
    }
    OvElementMesh* mesh() const
    {
        return dynamic_cast<OvElementMesh*>(_sim.data()->modelData()->meshes().value("m"));
    }
    arma::vec nodeValue(const QString& id, int node) const
    {
        std::unique_ptr<OvValueAccessor> acc(mesh()->nodeValueAccessor(id, Unit(), mesh()->logger()));
        return arma::vec(acc->value(node), acc->info()->size());
    }
    bool logged(const QString& part) const
    {
        for (const QString& line : _lines)
            if (line.contains(part))
                return true;
        return false;
    }
    std::string log() const { return _lines.join("\n").toStdString(); }

private:
    void write(const QString& name, const QByteArray& text) const
    {
        QFile file(_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QCoreApplication& _app = app();
    QTemporaryDir _dir;
    QStringList _lines;
    OvSimulation _sim;
};

QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// A mesh of given nodes and cells of one type, its material constants in a
// property set, and a physics of the given type over it.
struct Fixture {
    int dim = 2;
    const char* cellType = "quad4";
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::vector<int>> cells;  // 0-based
    QByteArray constants = "E = 200, nu = 0.25, h = 1";
    QByteArray physicsType = "PlaneStrain";
    QByteArray physicsKeys;
    QByteArray extra;

    QByteArray text() const
    {
        QByteArray n, c;
        for (const auto& p : nodes) {
            n += "{" + number(p[0]) + "," + number(p[1]);
            if (dim == 3)
                n += "," + number(p[2]);
            n += "},";
        }
        for (const auto& cell : cells) {
            c += "{";
            for (int k : cell)
                c += QByteArray::number(k + 1) + ",";
            c += "},";
        }
        return "StateVar{ id = 'u', unit = 'm', dim = " + QByteArray::number(dim) +
               " }\n"
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {{ id = 'E', unit = 'kPa' },"
               " { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'Sws', unit = 'kN/m3' }, { id = 'rhob' },"
               " { id = 'gr' }}, values = {{ id = 'one', " + constants + " }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + QByteArray::number(dim) +
               ", coordinateUnit = 'm', stateVars = { 'u' }, cellProperties = { 'mat' }, nodeData = {" + n +
               "}, cellData = {{ cellType = '" + cellType + "', cellGroup = 'all', mat = 1, cellList = {" + c +
               "} }} }\n" + extra +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics." + physicsType +
               "', type = 'fem', mesh = 'm', materials = 'elastic'" + physicsKeys + " }\n";
    }
};

// ---- patch tests ----------------------------------------------------------

// Corner lattice of a distorted patch over [0, 2]^d (3^d points, the centre
// moved): the linear cells, and for higher-order types the other nodes
// placed through the linear shape, so every edge stays straight.
struct Patch {
    int dim;
    OvCellType type;
    OvCellType linear;
    const char* name;
};

std::array<double, 3> latticePoint(int dim, int i, int j, int k)
{
    std::array<double, 3> p{double(i), double(j), dim == 3 ? double(k) : 0.0};
    if (i == 1 && j == 1 && (dim == 2 || k == 1)) {
        p[0] = 1.13;
        p[1] = 0.91;
        if (dim == 3)
            p[2] = 1.07;
    }
    return p;
}

double signedMeasure(const std::vector<std::array<double, 3>>& x, const std::vector<int>& c, int dim)
{
    auto d = [&](int a, int b, int k) { return x[c[b]][k] - x[c[a]][k]; };
    if (dim == 2)
        return d(0, 1, 0) * d(0, 2, 1) - d(0, 1, 1) * d(0, 2, 0);
    // Three edges from corner 0 that span the cell: hexahedra go up through corner 4.
    const int p = c.size() == 8 ? 3 : 2, q = c.size() == 8 ? 4 : 3;
    const arma::vec3 a{d(0, 1, 0), d(0, 1, 1), d(0, 1, 2)}, b{d(0, p, 0), d(0, p, 1), d(0, p, 2)};
    const arma::vec3 e{d(0, q, 0), d(0, q, 1), d(0, q, 2)};
    return arma::dot(arma::cross(a, b), e);
}

// Linear cells over the lattice, oriented with a positive measure.
std::vector<std::vector<int>> linearCells(int dim, OvCellType linear, int n)
{
    auto id = [&](int i, int j, int k) { return i + n * (j + n * k); };
    std::vector<std::vector<int>> cells;
    for (int k = 0; k < (dim == 3 ? n - 1 : 1); ++k)
        for (int j = 0; j < n - 1; ++j)
            for (int i = 0; i < n - 1; ++i) {
                const int v[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                  id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                  id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                switch (linear) {
                case OV_QUAD4: cells.push_back({v[0], v[1], v[2], v[3]}); break;
                case OV_TRI3:
                    cells.push_back({v[0], v[1], v[2]});
                    cells.push_back({v[0], v[2], v[3]});
                    break;
                case OV_HEX8: cells.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}); break;
                case OV_WEDGE6:
                    cells.push_back({v[0], v[1], v[2], v[4], v[5], v[6]});
                    cells.push_back({v[0], v[2], v[3], v[4], v[6], v[7]});
                    break;
                case OV_TET4: {
                    // Six tetrahedra around the diagonal 0-6.
                    const int path[6][2] = {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}};
                    for (const auto& p : path)
                        cells.push_back({v[0], v[p[0]], v[p[1]], v[6]});
                    break;
                }
                default: break;
                }
            }
    return cells;
}

struct PatchMesh {
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::vector<int>> cells;
};

PatchMesh patchMesh(const Patch& patch)
{
    const int n = 3;
    PatchMesh out;
    std::vector<std::array<double, 3>> corners;
    for (int k = 0; k < (patch.dim == 3 ? n : 1); ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                corners.push_back(latticePoint(patch.dim, i, j, k));
    OvShape::initShapeFunctions();
    const OvShape* shape = OvShape::shapeFromElementType(patch.type, 0, 0);
    const OvShape* linear = OvShape::shapeFromElementType(patch.linear, 0, 0);
    std::map<std::array<long, 3>, int> index;
    for (std::vector<int> c : linearCells(patch.dim, patch.linear, n)) {
        if (signedMeasure(corners, c, patch.dim) < 0) {
            // Mirror the cell: swap the second and third corner (of each layer for wedges).
            std::swap(c[1], c[2]);
            if (patch.linear == OV_WEDGE6)
                std::swap(c[4], c[5]);
        }
        arma::mat X(3, c.size());
        for (size_t a = 0; a < c.size(); ++a)
            X.col(a) = arma::vec3{corners[c[a]][0], corners[c[a]][1], corners[c[a]][2]};
        std::vector<int> cell;
        arma::vec nat, L;
        for (int a = 0; a < shape->numFunctions(); ++a) {
            shape->nodeNaturalCoord(a, nat);
            linear->shapeValues(nat, L);
            const arma::vec x = X * L;
            const std::array<long, 3> key{std::lround(x(0) * 1e9), std::lround(x(1) * 1e9), std::lround(x(2) * 1e9)};
            auto it = index.find(key);
            if (it == index.end()) {
                it = index.emplace(key, int(out.nodes.size())).first;
                out.nodes.push_back({x(0), x(1), x(2)});
            }
            cell.push_back(it->second);
        }
        out.cells.push_back(cell);
    }
    return out;
}

// u = u0 + G x on the boundary of [0, 2]^d, every other node free; the
// interior nodes and every Gauss stress must come out exact.
void runPatch(const Patch& patch, const char* physicsType, bool axisymmetric, double tol)
{
    SCOPED_TRACE(std::string(patch.name) + " " + physicsType);
    const int d = patch.dim;
    PatchMesh mesh = patchMesh(patch);
    if (axisymmetric)
        for (auto& p : mesh.nodes)
            p[0] += 1.0;  // radii 1 .. 3
    const arma::mat G = d == 2 ? arma::mat{{2e-3, 5e-4}, {-1e-3, 3e-3}}
                               : arma::mat{{2e-3, 5e-4, 1e-4}, {-1e-3, 3e-3, 2e-4}, {7e-4, -3e-4, 1e-3}};
    const arma::vec u0 = d == 2 ? arma::vec{1e-3, -2e-3} : arma::vec{1e-3, -2e-3, 5e-4};
    // Axisymmetric: u_r = c r, u_z = e z + f.
    auto exact = [&](const std::array<double, 3>& p) {
        const arma::vec x{p[0], p[1], p[2]};
        if (axisymmetric)
            return arma::vec{2e-3 * x(0), 3e-3 * x(1) - 1e-3};
        return arma::vec(u0 + G * x.head(d));
    };
    auto onBoundary = [&](const std::array<double, 3>& p) {
        for (int k = 0; k < d; ++k) {
            const double x = axisymmetric && k == 0 ? p[0] - 1.0 : p[k];
            if (std::abs(x) < 1e-9 || std::abs(x - 2.0) < 1e-9)
                return true;
        }
        return false;
    };
    Fixture f;
    f.dim = d;
    f.cellType = patch.name;
    f.nodes = mesh.nodes;
    f.cells = mesh.cells;
    f.physicsType = physicsType;
    QByteArray lines;
    for (size_t i = 0; i < mesh.nodes.size(); ++i) {
        if (!onBoundary(mesh.nodes[i]))
            continue;
        const arma::vec u = exact(mesh.nodes[i]);
        lines += "{" + QByteArray::number(int(i) + 1);
        for (int k = 0; k < d; ++k)
            lines += "," + number(u(k));
        lines += "},";
    }
    f.extra = "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
              "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }},"
              " nodeValues = {" + lines + "} }\n";
    f.physicsKeys = ", boundaryConditions = { 'fix' }";
    Model model;
    ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    int interior = 0;
    double scale = 0.0;
    for (size_t i = 0; i < mesh.nodes.size(); ++i)
        scale = std::max(scale, arma::norm(exact(mesh.nodes[i])));
    for (size_t i = 0; i < mesh.nodes.size(); ++i) {
        if (onBoundary(mesh.nodes[i]))
            continue;
        ++interior;
        EXPECT_LT(arma::norm(model.nodeValue("u", int(i)) - exact(mesh.nodes[i])), tol * scale) << "node " << i;
    }
    EXPECT_GT(interior, 0);

    // Gauss stresses: D times the strain of the field.
    const bool ps = QByteArray(physicsType) == "PlaneStress";
    arma::vec eps(2 * d, arma::fill::zeros);
    if (axisymmetric) {
        eps = {2e-3, 3e-3, 2e-3, 0.0};
    } else {
        eps(0) = G(0, 0);
        eps(1) = G(1, 1);
        if (d == 3) {
            eps(2) = G(2, 2);
            eps(4) = G(0, 2) + G(2, 0);
            eps(5) = G(1, 2) + G(2, 1);
        }
        eps(3) = G(0, 1) + G(1, 0);
    }
    arma::mat D(2 * d, 2 * d);
    OvpMechanicalUtils::elasticStiffness(D, 200.0, 0.25, d == 2 ? 15 : 63, ps);
    const arma::vec sigma = D * eps;
    OvpMechanicalSolid* physics = model.physics();
    ASSERT_NE(physics, nullptr);
    OvGaussAccessor* S = physics->gaussAttrAc(OvpMechanicalPhysics::GaussStress);
    for (int c = 0; c < model.mesh()->numCells(); ++c) {
        const OvCell* cell = model.mesh()->cell(c);
        for (int ip = 0; ip < S->numPoints(cell); ++ip) {
            const arma::vec s(S->valueAt(cell, ip, nullptr), 2 * d);
            EXPECT_LT(arma::norm(s - sigma), tol * 10 * arma::norm(sigma)) << "cell " << c << " point " << ip;
        }
    }
}

TEST(SolidFemPhysicsPatch, TwoDimensionalTypesReproduceALinearField)
{
    const Patch patches[] = {{2, OV_QUAD4, OV_QUAD4, "quad4"}, {2, OV_QUAD8, OV_QUAD4, "quad8"},
                             {2, OV_QUAD9, OV_QUAD4, "quad9"}, {2, OV_TRI3, OV_TRI3, "tri3"},
                             {2, OV_TRI6, OV_TRI3, "tri6"}};
    for (const Patch& p : patches)
        for (const char* type : {"PlaneStrain", "PlaneStress", "Axisymmetric"})
            runPatch(p, type, QByteArray(type) == "Axisymmetric", 1e-10);
}

TEST(SolidFemPhysicsPatch, ThreeDimensionalTypesReproduceALinearField)
{
    const Patch patches[] = {{3, OV_HEX8, OV_HEX8, "hex8"},       {3, OV_HEX20, OV_HEX8, "hex20"},
                             {3, OV_HEX27, OV_HEX8, "hex27"},     {3, OV_TET4, OV_TET4, "tet4"},
                             {3, OV_TET10, OV_TET4, "tet10"},     {3, OV_WEDGE6, OV_WEDGE6, "wedge6"},
                             {3, OV_WEDGE15, OV_WEDGE6, "wedge15"}};
    for (const Patch& p : patches)
        runPatch(p, "3D", false, 1e-10);
}

}  // namespace
