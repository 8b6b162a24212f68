#pragma once
// Scalar diffusion, -div(k grad T) = s, on bar2, tri3, quad4 and hex8
// elements: the physics the solver tests assemble. Prescribed values and
// nodal fluxes are lists; switches make an element throw or return a code.

#include "physics/OvpFemPhysics.h"

#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvValueAccessor.h"
#include "shape/OvShape.h"
#include "thread/OvThreadManager.h"
#include "unit/Unit.h"

#include <map>
#include <memory>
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
    // Bound at once to every cell of a mesh.
    OvpDiffusionTestPhysics(OvSimulationData* sim, const QString& id, OvElementMesh* mesh, int baseDof, double k,
                            double s)
        : OvpFemPhysics(sim, id, QStringLiteral("diffusion"), diffusionTestLogger()), _k(k), _s(s)
    {
        setMesh(mesh);
        setMeshGroupSet(mesh->cellGroupSet(QList<int>(), false));
        bind(baseDof);
    }

    const char* pluginName() const override { return "TestDiffusion"; }
    const char* pluginType() const override { return "diffusion"; }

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

    FemResultType fillElementData(const OvElement* e, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors) override
    {
        if (e->id() == throwAt)
            throw std::runtime_error("element refused");
        if (e->id() == codeAt)
            return FemResultType(code);
        if (e->id() == cancelAt && cancelManager)
            cancelManager->setCancelFlag(true);
        const OvShape* shape = e->shape();
        const OvIntegrationRule* rule = elementIntegrationRule(e->type());
        arma::mat X, J, dN, dNc;
        e->fillNodeMatrix(_coord.get(), X, true, FILL_NODES);
        const int n = e->numNodes();
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, true);
        arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
        K.zeros();
        F.zeros();
        arma::vec nat, N;
        for (int p = 0; p < rule->numPoints(); ++p) {
            double w = 0.0;
            rule->integrationPoint(p, nat, &w);
            shape->jacobianAndPartials(nat, X, J, dN);
            shape->shapeCartesianPartialsFromPJ(dN, J, dNc);
            shape->shapeValues(nat, N);
            const double f = w * shape->scaledJacobianDet(J);
            K += (f * _k) * (dNc * dNc.t());
            F += (f * _s) * N;
        }
        (void)n;
        return FemOk;
    }

    bool fixedNodalDofsBc(QList<int>& nodes, QList<int>& dofs, QList<double>& values, bool& constant) const override
    {
        for (const auto& f : fixed) {
            nodes << f.first;
            dofs << _baseDof;
            values << f.second;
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
    bool constantFixed = true;
    bool parallel = false;
    bool dumping = true;
    int throwAt = -1;
    int codeAt = -1;
    int code = 1;
    int cancelAt = -1;
    OvThreadManager* cancelManager = nullptr;
    Unit dofUnitValue;
    Unit timeUnitValue;

protected:
    bool checkMeshDimension(int) override { return true; }
    // Keys: k, s, parallel, fixed and fluxes ({node (from 1), value} lists);
    // the dof is the first of state variable T.
    bool checkAndLoadPrivateData(LuaTable& table) override;
    bool checkAndLoadDofMapping(LuaTable&) override { return true; }
    bool checkAndLoadPropertyAccessors(LuaTable&) override { return true; }
    bool checkAndLoadAttributeAccessors(LuaTable&, LuaTable&) override { return true; }
    bool checkAndLoadExternalLoadAccessors(LuaTable&) override { return true; }
    bool checkAndLoadBcAccessors() override { return true; }
    bool checkAndLoadContactBcAccessors() override { return true; }
    bool checkAndLoadDiscontinuitySetAccessors(LuaTable&) override { return true; }

private:
    void bind(int baseDof)
    {
        _baseDof = baseDof;
        _coord.reset(mesh()->nodeCoordAccessor(Unit(), diffusionTestLogger()));
        for (OvCellType t : {OV_BAR2, OV_TRI3, OV_QUAD4, OV_HEX8})
            _maps[t].reset(new OvElementDof(t, QList<int>{baseDof}));
    }

    int _baseDof = 0;
    double _k = 1.0;
    double _s = 0.0;
    std::unique_ptr<OvValueAccessor> _coord;
    std::map<int, std::unique_ptr<OvElementDof>> _maps;
};
