#pragma once
// Scalar diffusion, -div(k grad T) = s, on bar2, tri3, quad4 and hex8
// elements: the physics the solver tests assemble. Prescribed values and
// nodal fluxes are lists; switches make an element throw or return a code.

#include "physics/OvpFemPhysics.h"

#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "model/OvMatrixDof.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"
#include "thread/OvThreadManager.h"
#include "unit/Unit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

const OvLogCategory& diffusionTestLogger();

class OvpDiffusionTestPhysics : public OvpFemPhysics
{
public:
    // As the plugin creates it: loadPrivateData binds the rest.
    OvpDiffusionTestPhysics(OvSimulationData* sim, const QString& id, const QString& description,
                            const OvLogCategory& logger)
        : OvpFemPhysics(sim, id, description, logger)
    {
    }
    // Bound at once to every cell of a mesh; components uncoupled fields on
    // consecutive dofs from baseDof.
    OvpDiffusionTestPhysics(OvSimulationData* sim, const QString& id, OvElementMesh* mesh, int baseDof, double k,
                            double s, int components = 1)
        : OvpFemPhysics(sim, id, QStringLiteral("diffusion"), diffusionTestLogger()), _k(k), _s(s),
          _components(components)
    {
        setMesh(mesh);
        setMeshGroupSet(mesh->cellGroupSet(QList<int>(), false));
        bind(baseDof);
    }

    const char* pluginName() const override { return "TestDiffusion"; }
    const char* pluginType() const override { return "diffusion"; }
    // k is a constant: the stiffness is the same in every state.
    bool tangentFollowsState() const override { return false; }

    const OvElementDof* dofMapping(OvCellType type) const override
    {
        auto it = _maps.find(type);
        return it == _maps.end() ? nullptr : it->second.get();
    }
    Unit dofUnit(int) override { return dofUnitValue; }
    Unit timeUnit() override { return timeUnitValue; }
    bool supportsCellType(OvCellType type) const override { return dofMapping(type) != nullptr; }
    bool supportsParallel(FemSupportedParallelMethods) const override { return parallel; }
    bool supportsStateDumping() override { return dumping; }
    bool checkPhysicsDependencies(const QList<OvpFemPhysics*>&, int) override { return !failDependencies; }

    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        if (e->id() == throwAt)
            throw std::runtime_error("element refused");
        if (e->id() == codeAt)
            return FemResultType(code);
        if (e->id() == cancelAt && cancelManager)
            cancelManager->setCancelFlag(true);
        if (_meetThreads > 1)
            meet();
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, true);
        arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
        integrate(e, &K, F, _s);
        if (e->id() == nanAt)
            (nanInMatrix ? K(0, 0) : F(0)) = nanValue;
        return FemOk;
    }

    // Cell conditions of type "cellSource" add the source bcSource on their cells.
    const QStringList& supportedBcTypes() const override
    {
        static const QStringList types = {QStringLiteral("cellSource")};
        return types;
    }
    bool bcAffectsCalc(const OvBoundaryCondition*) const override { return true; }
    FemResultType fillElementDataForBc(const OvElement* e, const OvBoundaryCondition*, int, int, int,
                                       OvpFemMatrixSet&, OvpFemVectorSet& vectors) override
    {
        integrate(e, nullptr, vectors.useVector(OVP_FEM_FORCE_VECTOR, true), bcSource);
        return FemOk;
    }

    // External load "source" (the second of the list) adds loadSource on
    // its region; any other load index is an error.
    const QStringList& supportedExternalLoads() const override
    {
        static const QStringList loads = {QStringLiteral("unused"), QStringLiteral("source")};
        return loads;
    }
    FemResultType fillElementDataForLoads(const OvElement* e, int load, OvpFemVectorSet& vectors) override
    {
        if (load != 1)
            return FemError;
        integrate(e, nullptr, vectors.useVector(OVP_FEM_FORCE_VECTOR, true), loadSource);
        return FemOk;
    }

    // Local contact conditions of type "link" join the first node of two
    // lines with a conductance contactStiffness.
    const QStringList& supportedContactBcTypes() const override
    {
        static const QStringList types = {QStringLiteral("link")};
        return types;
    }
    FemResultType fillContactData(const OvContactBoundaryCondition* c, int a, int b, const OvMatrixDof& dof,
                                  OvpFemMatrixSet& matrices, OvpFemVectorSet&) override
    {
        OvMatrixDof& map = const_cast<OvMatrixDof&>(dof);
        map.setDofList({_baseDof});
        map.addNode(c->node(a, 0));
        map.addNode(c->node(b, 0));
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, true);
        K = contactStiffness * arma::mat({{1.0, -1.0}, {-1.0, 1.0}});
        return FemOk;
    }

    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override
    {
        for (const auto& f : fixed) {
            nodes << f.first;
            dofs << _baseDof;
            values << f.second;
        }
        for (const auto& f : fixedComponents) {
            nodes << f.first;
            dofs << _baseDof + f.second;
            values << 0.0;
        }
        constant = constantFixed;
        return true;
    }
    bool fixedNodalForcesBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values) const override
    {
        for (const auto& f : forces) {
            nodes << f.first;
            dofs << _baseDof;
            values << f.second;
        }
        return true;
    }

    QList<QPair<int, double>> fixed;
    QList<QPair<int, double>> forces;
    // (node, component) fixed at 0.
    QList<QPair<int, int>> fixedComponents;
    bool constantFixed = true;
    bool parallel = false;
    bool dumping = true;
    bool failDependencies = false;
    int throwAt = -1;
    int codeAt = -1;
    int code = 1;
    double bcSource = 0.0;
    double contactStiffness = 0.0;
    double loadSource = 0.0;
    int cancelAt = -1;
    // Element nanAt puts nanValue into its first force entry, or its first
    // matrix entry (the internal force of the nonlinear test physics).
    int nanAt = -1;
    bool nanInMatrix = false;
    double nanValue = std::numeric_limits<double>::quiet_NaN();
    OvThreadManager* cancelManager = nullptr;
    // From n > 1 on, an element waits until n threads have come to fill
    // elements since, so that workers that run meet whatever their timing;
    // after one wait of a second in vain, none waits again.
    void meetOn(int n)
    {
        std::lock_guard<std::mutex> lock(_meetMutex);
        _met.clear();
        _meetThreads = n;
    }
    Unit dofUnitValue;
    Unit timeUnitValue;

protected:
    bool checkMeshDimension(int) override { return true; }
    // Keys: k, s, bcSource, contactStiffness, loadSource, parallel, fixed and fluxes ({node (from 1), value} lists);
    // the dof is the first of state variable T.
    bool checkAndLoadPrivateData(LuaTable& table) override;
    QStringList definitionKeys(const QString& table) const override
    {
        if (!table.isEmpty())
            return OvpFemPhysics::definitionKeys(table);
        return OvpFemPhysics::definitionKeys(table) << "k" << "s" << "bcSource" << "contactStiffness" << "loadSource"
                                               << "parallel" << "fixed" << "fluxes";
    }
    bool checkAndLoadDofMapping(LuaTable&) override { return true; }
    bool checkAndLoadPropertyAccessors(LuaTable&) override { return true; }
    bool checkAndLoadAttributeAccessors(LuaTable&, LuaTable&) override { return true; }
    bool checkAndLoadExternalLoadAccessors(LuaTable&) override { return true; }
    bool checkAndLoadBcAccessors() override { return true; }
    bool checkAndLoadContactBcAccessors() override { return true; }
    bool checkAndLoadDiscontinuitySetAccessors(LuaTable&) override { return true; }

private:
    void meet()
    {
        std::unique_lock<std::mutex> lock(_meetMutex);
        _met.insert(OvThreadManager::currentId());
        _meetCondition.notify_all();
        if (!_meetCondition.wait_for(lock, std::chrono::seconds(1), [&] { return int(_met.size()) >= _meetThreads; }))
            _meetThreads = 0;
    }

    // K (when given) = sum of k grad N grad N, F = sum of s N, over the
    // element's rule.
    void integrate(const OvElement* e, arma::mat* K, arma::vec& F, double s) const
    {
        const OvShape* shape = e->shape();
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        // Per-thread scratch: no heap allocation per element.
        thread_local arma::mat X, J, dN, dNc;
        thread_local arma::vec nat, N;
        e->fillNodeMatrix(_coord.get(), X, true, FILL_NODES);
        const int n = e->numNodes();
        // A type the solver left out of this assembly comes back empty.
        if (K && K->is_empty())
            K = nullptr;
        if (K)
            K->zeros();
        F.zeros();
        const bool load = !F.is_empty();
        for (int p = 0; p < rule->numPoints(); ++p) {
            double w = 0.0;
            rule->integrationPoint(p, nat, &w);
            shape->jacobianAndPartials(nat, X, J, dN);
            shape->shapeCartesianPartialsFromPJ(dN, J, dNc);
            shape->shapeValues(nat, N);
            const double f = w * shape->scaledJacobianDet(J);
            const int dim = int(dNc.n_cols);
            const int c = _components;
            for (int a = 0; a < n; ++a) {
                for (int q = 0; load && q < c; ++q)
                    F(a * c + q) += f * s * N(a);
                for (int b = 0; K && b < n; ++b) {
                    double g = 0.0;
                    for (int d = 0; d < dim; ++d)
                        g += dNc(a, d) * dNc(b, d);
                    for (int q = 0; q < c; ++q)
                        (*K)(a * c + q, b * c + q) += f * _k * g;
                }
            }
        }
    }

    void bind(int baseDof)
    {
        _baseDof = baseDof;
        _coord.reset(mesh()->nodeCoordAccessor(Unit(), diffusionTestLogger()));
        QList<int> dofs;
        for (int q = 0; q < _components; ++q)
            dofs << baseDof + q;
        for (OvCellType t : {OV_BAR2, OV_TRI3, OV_QUAD4, OV_HEX8})
            _maps[t].reset(new OvElementDof(t, dofs));
    }

    int _baseDof = 0;
    double _k = 1.0;
    double _s = 0.0;
    int _components = 1;
    std::atomic<int> _meetThreads{0};
    std::mutex _meetMutex;
    std::condition_variable _meetCondition;
    std::set<int> _met;
    std::unique_ptr<OvValueAccessor> _coord;
    std::map<int, std::unique_ptr<OvElementDof>> _maps;
};
