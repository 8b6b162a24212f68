#pragma once
// A model file loaded through the driver with the build's plugin folder:
// a mesh of given nodes and cells of one type, its material constants in a
// property set and a physics of the solid plugin over it. Shared by the
// model tests and the benchmarks.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "mesh/OvCell.h"

#include "log/OvLog.h"
#include "mechanics/OvpMechanicalSolid.h"
#include "mesh/OvElementMesh.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "testsupport/OvModelHarness.h"

#include <armadillo>

#include <array>
#include <memory>
#include <vector>
#include "OrvaTestPaths.h"

namespace solidtest {

class Model : public OvModelHarness
{
public:
    Model() : OvModelHarness(ORVA_PLUGIN_DIR) {}

    bool load(const QByteArray& text, const QByteArray& script = "")
    {
        return loadModel(withScript("Simulation{ name = 'solid', options = { maxThreads = 0 } }\n" + text, script));
    }
    OvpMechanicalSolid* physics() const { return dynamic_cast<OvpMechanicalSolid*>(mechanical()); }
    OvpMechanicalPhysics* mechanical() const
    {
        return dynamic_cast<OvpMechanicalPhysics*>(data()->solutionData()->physics().value("p"));
    }
    OvElementMesh* mesh() const { return dynamic_cast<OvElementMesh*>(OvModelHarness::mesh("m")); }
    arma::vec nodeValue(const QString& id, int node) const
    {
        std::unique_ptr<OvValueAccessor> acc(mesh()->nodeValueAccessor(id, Unit(), mesh()->logger()));
        return arma::vec(acc->value(node), acc->info()->size());
    }
};

inline QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// A mesh of given nodes and cells of one type, its material constants in a
// property set, and a physics of the given type over it.
struct Fixture {
    int dim = 2;
    const char* cellType = "quad4";
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::vector<int>> cells;  // 0-based
    QByteArray constants = "E = 200, nu = 0.25, h = 1";
    QByteArray properties = "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, "
                            "{ id = 'Sws', unit = 'kN/m3' }, { id = 'rhob' }, { id = 'gr' }";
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
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + properties +
               "}, values = {{ id = 'one', " + constants + " }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = " + QByteArray::number(dim) +
               ", coordinateUnit = 'm', stateVars = { 'u' }, cellProperties = { 'mat' }, nodeData = {" + n +
               "}, cellData = {{ cellType = '" + cellType + "', cellGroup = 'all', mat = 1, cellList = {" + c +
               "} }} }\n" + extra +
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics." + physicsType +
               "', type = 'fem', mesh = 'm', materials = 'elastic'" + physicsKeys + " }\n";
    }
};

// The element vectors of one element, as the assembly prepares them.
struct ElementSets {
    explicit ElementSets(int n, bool stiffness = false)
    {
        vectors.initTypes(OvpFemVectorSet::MatchingVectors, 2, int(OVP_FEM_FORCE_VECTOR),
                          int(OVP_FEM_INTERNAL_FORCE_VECTOR));
        vectors.adjustSizes(0, 0, 64);
        vectors.prepareSet(n);
        if (stiffness) {
            matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
            matrices.adjustSizes(0, 64, false);
        }
        matrices.prepareSet(n);
    }
    arma::vec force() { return vectors.vector(OVP_FEM_FORCE_VECTOR); }
    OvpFemVectorSet vectors;
    OvpFemMatrixSet matrices;
};

inline const OvElement* element(const Model& model, int i) { return static_cast<const OvElement*>(model.mesh()->cell(i)); }

}  // namespace solidtest
