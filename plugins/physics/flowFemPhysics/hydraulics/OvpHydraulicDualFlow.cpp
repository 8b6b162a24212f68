/*
 * Builds the element matrices and flux vector of a flow problem with two pressure fields per node,
 * and derives the velocity of the second field. Loading runs the base checks first, then reads and
 * verifies the listed fracture cells and hands them to the materials that use them.
 * fillElementData runs one integration loop in which the fill methods produce pressure-sized
 * blocks and the assemble methods scatter them to the positions pa and pb. Matrix and flux come
 * from the same blocks, so the flux equals K times the pressures. After a step, calcDerivedResults
 * runs the base passes and then one more for the fracture velocity.
 */
#include "hydraulics/OvpHydraulicDualFlow.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpHydraulicMaterialEnhancedDualPorosity.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "shape/OvShape.h"

#include <stdexcept>

namespace {

using namespace OvpHydraulicDescription;

// The lists extended here are read from base, not from d, and then replace the entries of d under
// the same keys.
QMap<QString, QVariant> hydraulicDualFlowDescription(const QMap<QString, QVariant>& base)
{
    QMap<QString, QVariant> d = withSecondPressure(base, "Pf", "fracture", "qwf");
    Common::AttributeList attributes = Common::attributeList(base.value("attributes"));
    Common::Attribute set;
    // The id is the list size before the append, so the attribute takes the next index.
    // NewPropertySet = 9 matches it only while the base lists nine attributes.
    set.id = attributes.size();
    set.name = QStringLiteral("newPropertySet");
    set.type = 4;
    set.defaultValue = QStringLiteral("none");
    attributes << set;
    d.insert("attributes", QVariant::fromValue(attributes));

    Common::IntList forces = Common::intList(base.value("stateVarForces"));
    // 1 is the index under which the fracture pressure is reached elsewhere, as in svAc(1), and 3
    // is the id of the node attribute vFf added below.
    forces << 1 << 3;
    d.insert("stateVarForces", QVariant::fromValue(forces));

    const Common::ValueType result = shape(1, -2, -1, false, -1, "12.4f");
    Common::ValueList nodeAttributes = Common::valueList(base.value("nodeAttributes"));
    // The ids 3 and 4 have to equal NodeFractureFlux and NodeFractureVelocity, since accessors are
    // fetched by those numbers. Each value exists only under its own mode condition.
    nodeAttributes << value(3, "vFf", "fracture fluid flow", "m3/s", {shape(1, -1)},
                            equals("attributes", "volumeFluxMode", "node"))
                   << value(4, "vf", "fracture velocity", "m/s", {result}, equalsEither("velocityMode", "node", "both"));
    d.insert("nodeAttributes", QVariant::fromValue(nodeAttributes));
    Common::ValueList gaussAttributes = Common::valueList(base.value("gaussAttributes"));
    // The id has to equal GaussFractureVelocity. The mode "both" turns on this value and the nodal
    // one together.
    gaussAttributes << value(4, "vf", "fracture Velocity", "m/s", {result},
                             equalsEither("velocityMode", "gauss", "both"));
    d.insert("gaussAttributes", QVariant::fromValue(gaussAttributes));
    return d;
}

}  // namespace

OvpHydraulicDualFlow::~OvpHydraulicDualFlow() = default;

// The pointers are handed out last, so a listed cell that fails its check returns before a
// material receives the data.
bool OvpHydraulicDualFlow::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpHydraulic::checkAndLoadPrivateData(table))
        return false;
    const QString plugin = QString::fromLatin1(pluginName());
    if (!loadAdditionalPrivateData(table, _fractureData)) {
        logger().log(ErrorLevel,
                     QStringLiteral("%1: Error loading additional data in checkAndLoadPrivateData().").arg(plugin));
        return false;
    }
    const int cells = mesh() ? mesh()->numCells() : 0;
    for (int e = 0; e < cells; ++e) {
        // Indices count from zero here and the message adds one: cell 4 in element 0 is reported
        // as fracture 5 in element 1. A null cell is refused like one of a wrong type.
        for (int c : _fractureData.elementData(e)) {
            const OvCell* cell = mesh()->cell(c);
            if (cell && OvpHydraulicMaterialEnhancedDualPorosity::acceptedFracture(cell->type(), nodeDim()))
                continue;
            logger().log(ErrorLevel, QStringLiteral("%1: Invalid embedded fracture %2 in element %3.")
                                         .arg(plugin)
                                         .arg(c + 1)
                                         .arg(e + 1));
            return false;
        }
    }
    // Every enhanced material: one without the data would see no fractures.
    for (OvpFemPhysicsCommonMaterial* m : materialList()) {
        // The cast also accepts classes derived from the enhanced material; the name test leaves
        // out those that report another type.
        auto* enhanced = dynamic_cast<OvpHydraulicMaterialEnhancedDualPorosity*>(m);
        if (enhanced && enhanced->typeName() == QLatin1String("enhancedDualPorosity")) {
            // The material receives the address of the member, not of a copy, so the pointer is
            // good only while this physics object lives.
            enhanced->setFractureData(&_fractureData);
            enhanced->setMeshAccessor(mesh());
        }
    }
    return true;
}

const QMap<QString, QVariant>* OvpHydraulicDualFlow::physicsMetaDataMap() const
{
    // Built on the first call and shared by all objects of the class, so the returned pointer
    // stays valid until the program ends. The base call is qualified because a virtual one would
    // come back here.
    static const QMap<QString, QVariant> description =
        hydraulicDualFlowDescription(*OvpHydraulic::physicsMetaDataMap());
    return &description;
}

const OvpHydraulicMaterialDualPorosity* OvpHydraulicDualFlow::dualMaterial(const OvElement* element) const
{
    const auto* m = dynamic_cast<const OvpHydraulicMaterialDualPorosity*>(material(element));
    if (!m)
        logger().log(ErrorLevel, QStringLiteral("OvpHydraulicDualFlow: Unsuported material."));
    return m;
}

// The count is that of the pressure functions, which need not equal the number of geometric nodes.
// Three functions give pa = 0, 2, 4 and pb = 1, 3, 5.
void OvpHydraulicDualFlow::FillDofIndexPosition(const OvElement* element, QList<int>& pa, QList<int>& pb) const
{
    const OvShape* P = pressureShape(element);
    twoFieldPositions(P ? P->numFunctions() : 0, pa, pb);
}

// The name is looked up at each call. Null also comes back while there is no simulation data or
// model.
OvPropertySet* OvpHydraulicDualFlow::fracturePropertySet(int i) const
{
    const OvModelData* model = simulationData() ? simulationData()->modelData() : nullptr;
    return model ? model->propertySets().value(attribute(i).toString(), nullptr) : nullptr;
}

void OvpHydraulicDualFlow::fillElementFracturePorePressure(const OvElement* element, arma::Col<double>& pf) const
{
    fillElementPressureField(1, element, pf);
}

void OvpHydraulicDualFlow::fillFractureStorageCompMatrix(const OvElement* element, const arma::Col<double>* point,
                                                         int ip, arma::Mat<double>& S, const arma::Col<double>& N,
                                                         double w)
{
    // This method returns void, so an unsuitable material ends in an exception where the sibling
    // methods return false. fillElementData tests the material beforehand and does not reach the
    // throw.
    const OvpHydraulicMaterialDualPorosity* mat = dualMaterial(element);
    if (!mat)
        throw std::runtime_error("OvpHydraulicDualFlow: Unsuported material.");
    // With porosity 0.02, bulk modulus 2e6, compressibility 1e-8 and w = 0.5, the factor is (1e-8
    // + 1e-8) * 0.5 = 1e-8.
    const double f = (mat->fillFracturePorosity(element, point, ip) / mat->waterBulkModulus(element, point, ip) +
                      mat->fracturePoreCompressibility(element, point, ip)) *
                     w;
    massBlock(S, N, f, attribute(UseConsistentMatrix).toBool());
}

bool OvpHydraulicDualFlow::fillTransferMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                              arma::Mat<double>& T, const arma::Col<double>& N, double w)
{
    const OvpHydraulicMaterialDualPorosity* mat = dualMaterial(element);
    if (!mat)
        return false;
    // The shape factor is given the matrix permeability, so Km has to be filled before
    // fillShapeFactor is called.
    arma::mat Km(nodeDim(), nodeDim(), arma::fill::zeros);
    mat->permeabilityStiffness(element, point, ip, Km);
    double sigma = 0.0;
    if (!mat->fillShapeFactor(element, sigma, Km, point, ip))
        return false;
    // The exchange is consistent whatever the attribute says; only storage follows
    // UseConsistentMatrix. With w = 0.5, sigma = 4 and a unit weight of 10 the factor is 0.2.
    massBlock(T, N, w * sigma / mat->gammaWater(element, point, ip), true);
    return true;
}

bool OvpHydraulicDualFlow::fillFractureFlowMatrix(const OvElement* element, const arma::Col<double>* point, int ip,
                                                  arma::Mat<double>& H, const arma::Mat<double>& B, double w)
{
    const OvpHydraulicMaterialDualPorosity* mat = dualMaterial(element);
    if (!mat)
        return false;
    arma::mat Kf(nodeDim(), nodeDim(), arma::fill::zeros);
    if (!mat->fillFracturePermeability(element, Kf, point, ip))
        return false;
    H = B.t() * Kf * B * (w / mat->fractureViscosity(element, point, ip));
    return true;
}

void OvpHydraulicDualFlow::assembleStorageBlocks(const OvElement*, arma::Mat<double>& Cap, arma::Mat<double> Sm,
                                                 arma::Mat<double> Sf, QList<int> pa, QList<int> pb)
{
    // No off-diagonal blocks: the storage of each continuum depends on its own pressure alone.
    addTwoFieldBlocks(Cap, Sm, nullptr, nullptr, Sf, pa, pb);
}

void OvpHydraulicDualFlow::assembleConductivityBlocks(const OvElement*, arma::Mat<double>& K, arma::Mat<double> Hm,
                                                      arma::Mat<double> Hf, arma::Mat<double> T, QList<int> pa,
                                                      QList<int> pb)
{
    // The exchange enters both diagonal blocks with plus and both coupling blocks with minus, so
    // equal pressures exchange nothing. For one node with Hm = 3, Hf = 5 and T = 2, K is [5 -2; -2
    // 7].
    const arma::mat minusT = -T;
    addTwoFieldBlocks(K, Hm + T, &minusT, &minusT, Hf + T, pa, pb);
}

void OvpHydraulicDualFlow::assembleFluxVector(const OvElement*, arma::Col<double>& F, arma::Mat<double> Hm,
                                              arma::Mat<double> Hf, arma::Mat<double> T, arma::Col<double> pm,
                                              arma::Col<double> pf, QList<int> pa, QList<int> pb)
{
    // This is K times the pressures, written out by block. With Hm = 3, Hf = 5, T = 2, pm = 10 and
    // pf = 4 the entries are 5 * 10 - 2 * 4 = 42 and 7 * 4 - 2 * 10 = 8.
    addTwoFieldVectors(F, (Hm + T) * pm - T * pf, (Hf + T) * pf - T * pm, pa, pb);
}

OvpFemPhysics::FemResultType OvpHydraulicDualFlow::fillElementData(const OvElement* element,
                                                                  OvpFemMatrixSet& matrices,
                                                                  OvpFemVectorSet& vectors)
{
    const OvpHydraulicMaterialDualPorosity* mat = dualMaterial(element);
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    const OvIntegrationRule* rule = elementIntegrationRule(element->type());
    if (!mat || !G || !P || !rule)
        return FemError;
    const bool needF = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool needK = matrices.containsType(OVP_FEM_K_MATRIX);
    const bool needC = matrices.containsType(OVP_FEM_C_MATRIX);
    // The loop only adds, so the arrays have to start from zero. Derived classes take them again
    // afterwards without zeroing and add their own terms.
    arma::vec& F = vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    arma::mat& K = matrices.useMatrix(OVP_FEM_K_MATRIX, true, mat->permeabilityStiffnessIsSymmetric());
    arma::mat& Cap = matrices.useMatrix(OVP_FEM_C_MATRIX, true, false);

    const int m = P->numFunctions();
    const int d = nodeDim();
    QList<int> pa, pb;
    FillDofIndexPosition(element, pa, pb);
    arma::mat X, J, B(d, m), Sm, Sf, Hm, Hf, T;
    arma::vec xi, Np, Ng, pm, pf;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    // Only the flux needs the current pressures; they do not enter K or C here.
    if (needF) {
        fillElementPorePressure(element, pm);
        fillElementFracturePorePressure(element, pf);
    }
    VolumePoints points(*this, element, G, P, rule, X);
    for (int i = 0; i < rule->numPoints(); ++i) {
        // Besides the factor c, the call sets xi, J and Np for this point, which the rest of the
        // round reads, so it has to come first.
        const double c = points.at(i, xi, J, Np);
        if (needC) {
            fillStorageCompMatrix(element, &xi, i, Sm, Np, c);
            fillFractureStorageCompMatrix(element, &xi, i, Sf, Np, c);
            assembleStorageBlocks(element, Cap, Sm, Sf, pa, pb);
        }
        // Storage needs no gradients or permeabilities, so a request for C alone stops here at
        // each point.
        if (!needK && !needF)
            continue;
        G->shapeValues(xi, Ng);
        // The coordinates are interpolated with G while the gradient is that of P, and the two
        // shapes may differ in order.
        fillGradientMatrix(P, xi, X, Ng, J, B);
        fillFlowMatrix(element, &xi, i, Hm, B, c);
        // On failure the arrays already hold the earlier points, so a caller that gets FemError
        // must not use them.
        if (!fillFractureFlowMatrix(element, &xi, i, Hf, B, c) || !fillTransferMatrix(element, &xi, i, T, Np, c)) {
            logger().log(ErrorLevel, QStringLiteral("OvpHydraulicDualFlow: Error evaluating the fracture properties "
                                                    "of element %1.")
                                         .arg(element->id() + 1));
            return FemError;
        }
        if (needK)
            assembleConductivityBlocks(element, K, Hm, Hf, T, pa, pb);
        if (needF)
            assembleFluxVector(element, F, Hm, Hf, T, pm, pf, pa, pb);
    }
    // Only requested arrays are tested for infinities and NaN.
    return finiteResult(element, (!needK || K.is_finite()) && (!needC || Cap.is_finite()) &&
                                     (!needF || F.is_finite()));
}

bool OvpHydraulicDualFlow::calcDerivedResults(bool final)
{
    if (!OvpHydraulic::calcDerivedResults(final) || !fillMissingNodeValues(svAc(1)))
        return false;
    // The node and Gauss requests each set their own bit: both together give 16 + 2 + 1 = 19.
    int flags = 16;
    if (nodeVelocity())
        flags |= 2;
    if (gaussVelocity())
        flags |= 1;
    return calcDerivedResult(flags, nodeAttrAc(NodeFractureVelocity), gaussAttrAc(GaussFractureVelocity),
                             FractureVelocityResult);
}

void OvpHydraulicDualFlow::calcElementDerivedResultAtPoints(const OvElement* element, int resultId,
                                                            const arma::Mat<double>& points, bool accumulate,
                                                            arma::Mat<double>& values)
{
    if (resultId == FractureVelocityResult)
        calcElementFractureVelocityAtPoints(element, points, values);
    else
        OvpHydraulic::calcElementDerivedResultAtPoints(element, resultId, points, accumulate, values);
}

void OvpHydraulicDualFlow::calcElementFractureVelocityAtPoints(const OvElement* element,
                                                               const arma::Mat<double>& points,
                                                               arma::Mat<double>& values)
{
    const int d = nodeDim();
    // One column per point, zero from the start, so an early return or a skipped point reads as
    // zero velocity.
    values.zeros(d, points.n_cols);
    const OvpHydraulicMaterialDualPorosity* mat = dualMaterial(element);
    const OvShape* G = element->shape();
    const OvShape* P = pressureShape(element);
    if (!mat || !G || !P)
        return;
    const int m = P->numFunctions();
    arma::mat X, J, B(d, m), Kf(d, d);
    arma::vec pf, xi, Ng;
    element->fillNodeMatrix(nodeAc(), X, false, FILL_NODES);
    fillElementFracturePorePressure(element, pf);
    for (arma::uword j = 0; j < points.n_cols; ++j) {
        xi = points.col(j);
        Kf.zeros();
        // A point without a permeability is skipped and the others go on, whereas fillElementData
        // fails the whole element in that case.
        if (!mat->fillFracturePermeability(element, Kf, &xi, int(j)))
            continue;
        G->jacobian(xi, X, J, true);
        G->shapeValues(xi, Ng);
        fillGradientMatrix(P, xi, X, Ng, J, B);
        // The fracture flux: -(Kf / uf) grad pf, no elevation (no gravity here).
        values.col(j) = -Kf * (B * pf) / mat->fractureViscosity(element, &xi, int(j));
    }
}
