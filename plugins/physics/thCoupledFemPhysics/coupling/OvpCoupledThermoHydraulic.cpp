/*
 * Builds the element matrices and vectors of pore pressure and temperature in one interleaved
 * system, using a heat and a flow sub-physics for their own terms. The constructor creates the two
 * sub-physics, and the load check refuses models the element cannot represent before assembly
 * relies on them. Assembly then goes point by point: shape values, gradients and weight first,
 * storage into C, flow, conduction and advection into K, heat generation into the load vector. The
 * internal vector comes last, as K times the nodal values, so K is built even when only that
 * vector is asked for. Boundary terms are computed by the sub-physics that owns the condition and
 * spread to the even or odd rows.
 */
#include "coupling/OvpCoupledThermoHydraulic.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "heat/OvpHeatFemPhysics.h"
#include "hydraulics/OvpHydraulic.h"
#include "log/OvLogCategory.h"
#include "materials/OvpCoupledTHMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"
#include "materials/OvpHydraulicMaterial.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvCellAccessor.h"
#include "shape/OvShape.h"

#include <cmath>

namespace {

// A scalar property of a physics: the element value when constant, else the
// value at the point; 0 without an accessor.
struct Scalar {
    OvCellAccessor* ac;
    bool constant;
    double value = 0.0;

    // A missing accessor counts as constant, so the point loop never reads it and the value set
    // before the loop stays.
    Scalar(OvCellAccessor* a, bool c) : ac(a), constant(!a || c) {}
    void read(const OvElement* e, const arma::vec* point, int ip)
    {
        if (ac)
            value = ac->scalarValueAt(e, point, ip);
    }
};

}  // namespace

OvpCoupledThermoHydraulic::OvpCoupledThermoHydraulic(const char* typeName, OvSimulationData* simulation,
                                                     const QString& id, const QString& description,
                                                     const OvpFemPhysicsCommonMaterialFactory* materials,
                                                     const OvLogCategory& logger)
    : OvpThCoupledFemPhysics(typeName, simulation, id, description, materials, logger)
{
    // Either cast leaves a null pointer when the sub-physics is missing or of another type.
    // checkAndLoadPrivateData of the base reports that; the other methods here use both pointers
    // without a test, so they need that check to have passed.
    _thermal = dynamic_cast<OvpHeatFemPhysics*>(addPhysics(QStringLiteral("HeatFemPhysics.heat")));
    _hydraulic = dynamic_cast<OvpHydraulic*>(addPhysics(QStringLiteral("FlowFemPhysics.Flow")));
    // One model-file material: "thermoPorous" here, "saturated" in the flow.
    if (_hydraulic && materials)
        _hydraulic->addMaterialTranslation(QStringLiteral("thermoPorous"), QStringLiteral("saturated"),
                                           materials->typeIndex(QStringLiteral("thermoPorous")), true);
}

OvpCoupledThermoHydraulic::~OvpCoupledThermoHydraulic() = default;

// The sub-physics check their own data first, and the first failure ends the check. Inactive cells
// and cells of unsupported types are passed over, so their materials and values are not examined.
bool OvpCoupledThermoHydraulic::checkLoadedData()
{
    const QString plugin = QString::fromLatin1(pluginName());
    if (!_thermal->checkLoadedData() || !_hydraulic->checkLoadedData() || !OvpThCoupledFemPhysics::checkLoadedData())
        return false;
    // The coupled element carries no elevation term, which the flow's
    // velocity would then hold.
    if (_hydraulic->attribute(OvpHydraulic::EnabledGravity).toBool()) {
        logger().log(ErrorLevel, QStringLiteral("%1: \"enabledGravity\" is not supported by this physics.").arg(plugin));
        return false;
    }
    const OvCellGroupSet* groups = meshGroupSet();
    const int count = groups ? groups->numCells() : 0;
    for (int i = 0; i < count; ++i) {
        const auto* e = static_cast<const OvElement*>(groups->cell(i));
        if (!e || !e->isActive() || !supportsCellType(e->type()))
            continue;
        // P and T are interpolated on the vertices.
        if (isoParametric() && e->shape() && e->linearShape() &&
            e->shape()->numFunctions() != e->linearShape()->numFunctions()) {
            logger().log(ErrorLevel, QStringLiteral("%1: quadratic cells need \"isoParametric\" false.").arg(plugin));
            return false;
        }
        const OvpFemPhysicsCommonMaterial* m = material(e);
        if (!m || !m->checkLoadedData(e) || !checkElementValues(e))
            return false;
    }
    return true;
}

bool OvpCoupledThermoHydraulic::checkElementValues(const OvElement* e) const
{
    const Value* named = nullptr;
    const ValueList properties = valueList(physicsMetaDataMap()->value("properties"));
    // Logs the value under the property's table name and returns false, so that a caller can
    // report and leave in one statement.
    auto outOfRange = [&](int id, double v) {
        for (const Value& p : properties)
            if (p.id == id)
                named = &p;
        logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                     .arg(QString::fromLatin1(pluginName()), named ? named->name : QString(), this->id())
                                     .arg(v));
        return false;
    };
    // The loop and the density test below rely on the order of the property ids: conductivity
    // first, then the expansions, then density and heat capacity. Values given as functions are
    // skipped, since there is no point to evaluate them at.
    for (int p = FluidConductivity; p <= FluidHeatCapacity; ++p) {
        OvCellAccessor* ac = propertyAc(p);
        if (!ac || ac->isFunction(e))
            continue;
        if (p == FluidConductivity) {
            arma::mat K(nodeDim(), nodeDim());
            fillFluidConductivityMatrix(K, e, nullptr, -1);
            // Finiteness is tested on all entries before the sign, because a NaN on the diagonal
            // would pass the comparison with 0. A zero diagonal is accepted, and off-diagonal
            // entries may be negative.
            for (arma::uword k = 0; k < K.n_elem; ++k)
                if (!std::isfinite(K(k)))
                    return outOfRange(p, K(k));
            for (arma::uword k = 0; k < K.n_rows; ++k)
                if (K(k, k) < 0.0)
                    return outOfRange(p, K(k, k));
            continue;
        }
        const double v = ac->scalarValueAt(e, nullptr, -1);
        // The expansions may have either sign; the fluid's density and heat capacity are above 0.
        if (!std::isfinite(v) || (p >= FluidDensity && v <= 0.0))
            return outOfRange(p, v);
    }
    return true;
}

bool OvpCoupledThermoHydraulic::stateLoaded(OvStateDump* dump)
{
    return _thermal->stateLoaded(dump) && _hydraulic->stateLoaded(dump) && OvpThCoupledFemPhysics::stateLoaded(dump);
}

// Only the sets that contain a type get that matrix or vector. FemError is returned for a missing
// material part, shape or rule, for a NaN solid modulus and for results that are not finite.
OvpFemPhysics::FemResultType OvpCoupledThermoHydraulic::fillElementData(const OvElement* e, OvpFemMatrixSet& matrices,
                                                                        OvpFemVectorSet& vectors)
{
    const auto* coupled = dynamic_cast<const OvpCoupledTHMaterial*>(material(e));
    const OvpHydraulicMaterial* hydraulic = coupled ? coupled->hydro() : nullptr;
    const OvShape* G = e->shape();
    const OvShape* P = e->linearShape();
    const OvIntegrationRule* rule = elementIntegrationRule(e->type());
    if (!hydraulic || !G || !P || !rule)
        return FemError;
    const bool wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    const bool wantFi = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool generation = vectors.containsType(OVP_FEM_FORCE_VECTOR) &&
                            _thermal->attribute(OvpHeatFemPhysics::EnableGeneration).toBool();
    // The internal vector is K times the nodal values, so it needs the whole flow branch even when
    // no K is requested; Ke then refers to the scratch matrix.
    const bool flow = wantK || wantFi;
    const int m = P->numFunctions(), n = 2 * m, d = nodeDim();

    // Buffers kept between elements: no heap block per element or point
    // once they have the largest element's size.
    thread_local arma::mat Kscratch, X, J, B, H, ks, kf, lambda, LB;
    thread_local arma::vec xi, N, Ng, p, v, vB, x, T;
    arma::mat& Ke = wantK ? matrices.useMatrix(OVP_FEM_K_MATRIX, true, false) : Kscratch;
    if (flow)
        Ke.zeros(n, n);
    arma::mat* Ce = wantC ? &matrices.useMatrix(OVP_FEM_C_MATRIX, true, false) : nullptr;
    if (Ce)
        Ce->zeros(n, n);
    arma::vec* Fe = generation ? &vectors.useVector(OVP_FEM_FORCE_VECTOR, true) : nullptr;
    if (Fe)
        Fe->zeros(n);

    const bool consistent = _hydraulic->attribute(OvpHydraulic::UseConsistentMatrix).toBool();
    Scalar h(d == 2 ? _hydraulic->propertyAc(OvpHydraulic::PlaneWidth) : nullptr,
             _hydraulic->constantProperty(OvpHydraulic::PlaneWidth));
    // Outside 2D, or without a width accessor, the thickness must be 1: the default 0 would wipe
    // out the integration weight and with it each term.
    if (!h.ac)
        h.value = 1.0;
    Scalar alphaS(propertyAc(SolidExpansion), constantProperty(SolidExpansion));
    Scalar alphaF(propertyAc(FluidExpansion), constantProperty(FluidExpansion));
    Scalar rhoF(propertyAc(FluidDensity), constantProperty(FluidDensity));
    Scalar cpF(propertyAc(FluidHeatCapacity), constantProperty(FluidHeatCapacity));
    Scalar rhoS(wantC ? _thermal->propertyAc(OvpHeatFemPhysics::Density) : nullptr,
                _thermal->constantProperty(OvpHeatFemPhysics::Density));
    Scalar cpS(wantC ? _thermal->propertyAc(OvpHeatFemPhysics::SpecificHeat) : nullptr,
               _thermal->constantProperty(OvpHeatFemPhysics::SpecificHeat));
    Scalar source(generation ? _thermal->propertyAc(OvpHeatFemPhysics::GenerationRate) : nullptr,
                  _thermal->constantProperty(OvpHeatFemPhysics::GenerationRate));
    Scalar* scalars[] = {&h, &alphaS, &alphaF, &rhoF, &cpF, &rhoS, &cpS, &source};
    const bool ksConstant = _thermal->constantProperty(OvpHeatFemPhysics::Conductivity);
    const bool kfConstant = constantProperty(FluidConductivity);
    ks.set_size(d, d);
    kf.set_size(d, d);
    B.set_size(d, m);
    if (flow && ksConstant)
        _thermal->fillConductivityMatrix(ks, e, nullptr, -1);
    if (flow && kfConstant)
        fillFluidConductivityMatrix(kf, e, nullptr, -1);
    // Constant values are read once here, with no point and index -1; the others are read again at
    // each integration point below.
    for (Scalar* s : scalars)
        if (s->constant)
            s->read(e, nullptr, -1);

    e->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    if (flow)
        _hydraulic->fillElementPorePressure(e, p);
    for (int q = 0; q < rule->numPoints(); ++q) {
        double w = 0.0;
        rule->integrationPoint(q, xi, &w);
        for (Scalar* s : scalars)
            if (!s->constant)
                s->read(e, &xi, q);
        G->jacobian(xi, X, J, true);
        G->shapeValues(xi, Ng);
        P->shapeValues(xi, N);
        // The gradients are those of the vertex functions P, but they are mapped with the Jacobian
        // of the full geometry G. J therefore has to be filled first.
        _hydraulic->fillGradientMatrix(P, xi, X, Ng, J, B);
        const double W = _hydraulic->axisymmetricFactor(e, X, N) * G->scaledJacobianDet(J) * w * h.value;
        const double phi = hydraulic->porosity(e, &xi, q);
        const double rcF = rhoF.value * cpF.value;
        if (Ce) {
            const double Ks = coupled->solidBulkModulus(e, &xi, q);
            if (std::isnan(Ks))
                return FemError;
            // The storage is the porosity-weighted sum of the grain and water compressibilities.
            // An infinite Ks drops the grain term and leaves phi over the water modulus.
            const double S = (1.0 - phi) / Ks + phi / hydraulic->waterBulkModulus(e, &xi, q);
            // The factor 3 turns linear expansions into volumetric ones. With phi = 0.25, alphaS =
            // 1e-5 and alphaF = 2e-4, beta is 3 * (0.75e-5 + 5e-5) = 1.725e-4.
            const double beta = 3.0 * ((1.0 - phi) * alphaS.value + phi * alphaF.value);
            // With phi = 0.25, solid 2600 * 800 and fluid 1000 * 4000, this is 1.56e6 + 1.0e6 =
            // 2.56e6.
            const double capacity = (1.0 - phi) * rhoS.value * cpS.value + phi * rcF;
            for (int a = 0; a < m; ++a) {
                for (int b = 0; b < m; ++b) {
                    const double nn = N[a] * N[b] * W;
                    if (consistent)
                        Ce->at(2 * a, 2 * b) += S * nn;
                    // Warming lowers the storage side of the P row, hence the minus sign. The
                    // matching P column of the T row stays zero, so C is not symmetric.
                    Ce->at(2 * a, 2 * b + 1) -= beta * nn;
                    Ce->at(2 * a + 1, 2 * b + 1) += capacity * nn;
                }
                // The vertex functions sum to 1, so the sum of S * N[a] * N[b] * W over b is S * W
                // * N[a]. The lumped diagonal keeps the row sum; the beta and capacity terms stay
                // unlumped in both cases.
                if (!consistent)
                    Ce->at(2 * a, 2 * a) += S * W * N[a];
            }
        }
        if (flow) {
            // W goes into this call, and H is added to Ke below without a further weight, unlike
            // the thermal terms, which are multiplied by W there.
            _hydraulic->fillFlowMatrix(e, &xi, q, H, B, W);
            if (!ksConstant)
                _thermal->fillConductivityMatrix(ks, e, &xi, q);
            if (!kfConstant)
                fillFluidConductivityMatrix(kf, e, &xi, q);
            // A volume-weighted mean: with phi = 0.25, solid 2 and fluid 0.6 it gives 1.5 + 0.15 =
            // 1.65 on the diagonal.
            lambda = (1.0 - phi) * ks + phi * kf;
            LB.set_size(d, m);
            LB = lambda * B;
            vB.zeros(m);
            // With a zero fluid density or heat capacity, which a missing accessor also gives, the
            // T block is pure conduction and no velocity is requested here.
            if (rcF != 0.0) {
                _hydraulic->fillFluidVelocity(e, &xi, q, v, p, B);
                // v . grad N_b does not depend on the row, so it is summed once per column and
                // reused for each a.
                for (int b = 0; b < m; ++b)
                    for (int r = 0; r < d; ++r)
                        vB[b] += v[r] * B.at(r, b);
            }
            // Conduction B^T lambda B and advection rhoF cpF N (v . grad N).
            for (int a = 0; a < m; ++a)
                for (int b = 0; b < m; ++b) {
                    double c = 0.0;
                    for (int r = 0; r < d; ++r)
                        c += B.at(r, a) * LB.at(r, b);
                    // For a = 0 and b = 1, H goes to (0, 2) and the thermal term to (1, 3). T rows
                    // feel P only through the velocity taken from the current p, so K depends on
                    // the solution while their P columns stay zero.
                    Ke.at(2 * a, 2 * b) += H.at(a, b);
                    Ke.at(2 * a + 1, 2 * b + 1) += W * (c + rcF * N[a] * vB[b]);
                }
        }
        if (Fe)
            for (int a = 0; a < m; ++a)
                Fe->at(2 * a + 1) += W * source.value * N[a];
    }
    // The test comes before the internal vector is formed, so bad entries are not multiplied on.
    // Ke is tested only when it was filled, since the scratch matrix may hold an earlier element.
    if ((flow && !Ke.is_finite()) || (Ce && !Ce->is_finite()) || (Fe && !Fe->is_finite())) {
        logger().log(ErrorLevel, QStringLiteral("%1: Element %2 gives values that are not finite.")
                                     .arg(QString::fromLatin1(pluginName()))
                                     .arg(e->id() + 1));
        return FemError;
    }
    if (wantFi) {
        x.set_size(n);
        T.set_size(m);
        // Only the m vertex values of T are read, in the same node order as p, because both fields
        // use the linear functions.
        fillElementNodeValues(svAc(1), e, T, m);
        for (int a = 0; a < m; ++a) {
            x[2 * a] = p[a];
            x[2 * a + 1] = T[a];
        }
        arma::vec& Fi = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
        Fi.set_size(n);
        Fi = Ke * x;
    }
    return FemOk;
}

OvpFemPhysics::FemResultType OvpCoupledThermoHydraulic::fillElementDataForBc(const OvElement* e,
                                                                             const OvBoundaryCondition* bc, int line,
                                                                             int index, int border,
                                                                             OvpFemMatrixSet& matrices,
                                                                             OvpFemVectorSet& vectors)
{
    const bool thermal = _thermal->calcBoundaryConditions().contains(bc);
    // A condition known to neither sub-physics is no error: nothing is written and FemOk is
    // returned.
    if (!thermal && !_hydraulic->calcBoundaryConditions().contains(bc))
        return FemOk;
    arma::mat Kb;
    arma::vec Fb, Ib;
    bool convective = false;
    const FemResultType code = thermal
                                   ? _thermal->fillElementDataBc(e, bc, line, index, border, Kb, Fb, Ib, convective)
                                   : _hydraulic->fillElementDataBc(e, bc, line, index, border, Kb, Fb);
    if (code != FemOk)
        return code;
    // T at the odd positions, P at the even ones.
    const arma::uword m = Fb.n_elem, shift = thermal ? 1 : 0;
    if (vectors.containsType(OVP_FEM_FORCE_VECTOR)) {
        arma::vec& F = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
        F.zeros(2 * m);
        for (arma::uword a = 0; a < m; ++a)
            F(2 * a + shift) = Fb(a);
    }
    // Only the heat call can set convective, which is why the rows and columns below are fixed to
    // the odd positions.
    if (!convective)
        return FemOk;
    if (matrices.containsType(OVP_FEM_K_MATRIX)) {
        arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
        K.zeros(2 * m, 2 * m);
        for (arma::uword a = 0; a < m; ++a)
            for (arma::uword b = 0; b < m; ++b)
                K(2 * a + 1, 2 * b + 1) = Kb(a, b);
    }
    if (vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR)) {
        arma::vec& I = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
        I.zeros(2 * m);
        for (arma::uword a = 0; a < m; ++a)
            I(2 * a + 1) = Ib(a);
    }
    return FemOk;
}

// Index 1 is T in the state variable table. The flow's results are computed only after the T
// values were filled successfully.
bool OvpCoupledThermoHydraulic::calcDerivedResults(bool final)
{
    return fillMissingNodeValues(svAc(1)) && _hydraulic->calcDerivedResults(final);
}
