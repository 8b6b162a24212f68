#pragma once
// A model file loaded through the driver with the build's plugin folder: a
// mesh of given nodes and cells of one type, its material constants in a
// property set and a physics of the flow plugin over it.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "hydraulics/OvpHydraulic.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "plugin/OvpFlowFemPhysicsFactory.h"
#include "testsupport/OvModelHarness.h"

#include <armadillo>

#include <array>
#include <memory>
#include <vector>
#include "OrvaTestPaths.h"

class OvStateDump;

namespace flowtest {

class Model : public OvModelHarness
{
public:
    explicit Model(const QByteArray& pluginDirs = ORVA_PLUGIN_DIR) : OvModelHarness(pluginDirs) {}

    bool load(const QByteArray& text, const QByteArray& script = "")
    {
        return loadModel(withScript("Simulation{ name = 'flow', options = { maxThreads = 0 } }\n" + text, script));
    }
    OvpHydraulic* physics() const
    {
        return dynamic_cast<OvpHydraulic*>(data()->solutionData()->physics().value("p"));
    }
    OvElementMesh* mesh() const { return dynamic_cast<OvElementMesh*>(OvModelHarness::mesh("m")); }
    const OvElement* element(int i) const { return static_cast<const OvElement*>(mesh()->cell(i)); }
    arma::vec nodeValue(const QString& id, int node) const
    {
        std::unique_ptr<OvValueAccessor> acc(mesh()->nodeValueAccessor(id, Unit(), mesh()->logger()));
        return arma::vec(acc->value(node), acc->info()->size());
    }
    // The scalar node values of id, node i at v(i).
    void setNodeValues(const QString& id, const arma::vec& v) const
    {
        std::unique_ptr<OvValueAccessor> acc(mesh()->nodeValueAccessor(id, Unit(), mesh()->logger()));
        for (arma::uword i = 0; i < v.n_elem; ++i)
            acc->setScalarValue(int(i), v(i));
    }
};

inline QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// Nodes and cells of one type, the material constants in a property set and
// a physics over them.
struct Fixture {
    int dim = 2;
    const char* cellType = "quad4";
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::vector<int>> cells;  // 0-based
    QByteArray constants = "K = 1e-6, gw = 10, Pht = 0.3, h = 1";
    // A property listed without a value for the cell reads as 0: list only those given.
    QByteArray properties = "{ id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, "
                            "{ id = 'h', unit = 'm' }";
    QByteArray physicsType = "Flow";
    QByteArray material = "saturated";
    QByteArray physicsKeys;
    QByteArray extra;
    // Further rows of the property set, e.g. { id = 'two', ... }.
    QByteArray moreRows;
    // Further cellData entries, e.g. embedded fracture cells.
    QByteArray moreCellData;
    // The state variables, in the order of the physics' dofs.
    std::vector<QByteArray> stateVars{"P"};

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
        QByteArray declared, listed;
        for (const QByteArray& v : stateVars) {
            declared += "StateVar{ id = '" + v + "', unit = 'kPa' }\n";
            listed += "'" + v + "',";
        }
        return declared + "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + properties +
               "}, values = {{ id = 'one', " + constants + " }, " + moreRows + "} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + QByteArray::number(dim) +
               ", coordinateUnit = 'm', stateVars = {" + listed + "}, cellProperties = { 'mat' }, nodeData = {" + n +
               "}, cellData = {{ cellType = '" + cellType + "', cellGroup = 'all', mat = 1, cellList = {" + c +
               "} }, " + moreCellData + "} }\n" + extra +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'p', typeName = 'FlowFemPhysics." + physicsType +
               "', type = 'fem', mesh = 'm', materials = '" + material + "'" + physicsKeys + " }\n";
    }
};

// The unit square (quad4, counter-clockwise from the origin) or the unit cube (hex8).
inline Fixture unitCell(int dim = 2)
{
    Fixture f;
    f.dim = dim;
    if (dim == 2) {
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        f.cells = {{0, 1, 2, 3}};
    } else {
        f.cellType = "hex8";
        f.nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        f.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    }
    return f;
}

// The bilinear unit square's Laplacian (the integral of grad N grad N^T) and consistent mass (of N N^T).
inline const arma::mat L4 = arma::mat{{4, -1, -2, -1}, {-1, 4, -1, -2}, {-2, -1, 4, -1}, {-1, -2, -1, 4}} / 6.0;
inline const arma::mat M4 = arma::mat{{4, 2, 1, 2}, {2, 4, 2, 1}, {1, 2, 4, 2}, {2, 1, 2, 4}} / 36.0;

// A "surface pore flow" "in" of value q on edge 1 of cell 1, given to the physics.
inline void addSurfaceFlow(Fixture& f, const char* q)
{
    f.extra += QByteArray("BoundaryCondition{ id = 'in', type = 'surface pore flow', mesh = 'm',"
                          " properties = {{ id = 'inflow', unit = 'm3/s/m2' }}, edgeValues = {{ {1, 1}, ") +
               q + " }} }\n";
    f.physicsKeys += ", boundaryConditions = { 'in' }";
}

// The interface material M whose state-dump items are refused.
template <class M>
class DumpRefusingMaterial : public M
{
public:
    using M::M;
    bool addStateItemsToGroup(OvStateDump*, OvElementMesh*, bool, int) override { return false; }
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData*, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger)
    {
        return new DumpRefusingMaterial(typeIndex, typeName, logger);
    }
};

// For its lifetime the plugin's registry creates standIn under name; then
// original again, so that no later test in the process sees the stand-in.
class RegistryStandIn
{
public:
    RegistryStandIn(const char* name, OvpFemPhysicsCommonMaterialFactory::CreateFunction standIn,
                    OvpFemPhysicsCommonMaterialFactory::CreateFunction original)
        : _name(QString::fromLatin1(name)), _original(original)
    {
        // The registry is built by the first model of the process.
        Model first;
        if (first.load(unitCell().text()))
            _registry =
                const_cast<OvpFemPhysicsCommonMaterialFactory*>(OvpFlowFemPhysicsFactory::materialFactory(first.data()));
        if (_registry)
            _registry->registerMaterial(_registry->typeIndex(_name), _name, standIn, false);
    }
    ~RegistryStandIn()
    {
        if (_registry)
            _registry->registerMaterial(_registry->typeIndex(_name), _name, _original, false);
    }
    bool active() const { return _registry != nullptr; }

private:
    QString _name;
    OvpFemPhysicsCommonMaterialFactory::CreateFunction _original;
    OvpFemPhysicsCommonMaterialFactory* _registry = nullptr;
};

#ifdef FLOW_DIFFUSION_PLUGIN_DIR
// femRun's test diffusion physics on the state variable "T" (declared first
// in the fixture's list), held at 0: it takes dof 0 of every node, so the
// flow's base dofs start at 1.
inline const QByteArray diffusionPluginDirs = ORVA_PLUGIN_DIR ";" FLOW_DIFFUSION_PLUGIN_DIR;
inline const QByteArray diffusionFirst = "PhysicalMethod{ id = 'heat', typeName = 'TestDiffusion.diffusion', "
                                         "type = 'fem', mesh = 'm', k = 1, s = 0, fixed = {{1, 0}} }\n";
#endif

// Prescribed pore pressures: (0-based node, value).
inline QByteArray fixedPressures(const std::vector<std::pair<int, double>>& values, const char* id = "fix")
{
    QByteArray lines;
    for (const auto& v : values)
        lines += "{" + QByteArray::number(v.first + 1) + "," + number(v.second) + "},";
    return QByteArray("BoundaryCondition{ id = '") + id +
           "', type = 'node pore pressure', mesh = 'm', properties = {{ id = 'P', unit = 'kPa' }}, nodeValues = {" +
           lines + "} }\n";
}

// The element matrices and vectors of one element, as the assembly prepares them.
struct ElementSets {
    ElementSets(int n, bool flow, bool storage, bool external, bool internal)
    {
        QList<int> m, v;
        if (flow)
            m << OVP_FEM_K_MATRIX;
        if (storage)
            m << OVP_FEM_C_MATRIX;
        if (external)
            v << OVP_FEM_FORCE_VECTOR;
        if (internal)
            v << OVP_FEM_INTERNAL_FORCE_VECTOR;
        if (v.size() == 2)
            vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, v[0], v[1]);
        else if (v.size() == 1)
            vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, v[0]);
        else
            vectors.initTypes(OvpFemVectorSet::MatchingVectors, 0);
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(n);
        if (m.size() == 2)
            matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 2, m[0], m[1]);
        else if (m.size() == 1)
            matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, m[0]);
        else
            matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 0);
        matrices.adjustSizes(0, 64, false);
        matrices.prepareSet(n);
    }
    arma::mat H() { return matrices.matrix(OVP_FEM_K_MATRIX); }
    arma::mat S() { return matrices.matrix(OVP_FEM_C_MATRIX); }
    arma::vec external() { return vectors.vector(OVP_FEM_FORCE_VECTOR); }
    arma::vec internal() { return vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR); }
    OvpFemVectorSet vectors;
    OvpFemMatrixSet matrices;
};

}  // namespace flowtest
