// "EnhancedDualFlow": without embedded fractures the dual flow of its two
// materials against the closed-form blocks of a unit square; the terms of
// one fracture cell and of a fracture polygon against the cubic law along
// it and the exchange across it; a block crossed by a fracture along the
// gradient against the summed discharges (its fracture flux through a
// state dump), the exchange of uniform
// continua against its implicit decay, and the refusals.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicEnhancedDualFlow.h"

#include "dump/OvStateDump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

// kf = a^3 / (12 uf) of the fracture cells: Gap 1e-3, uf 1e-6.
const double kf = 1e-9 / 12e-6;

// The x part of the unit square's bilinear Laplacian.
const arma::mat Lx = arma::mat{{2, -2, -1, 1}, {-2, 2, 1, -1}, {-1, 1, 2, -2}, {1, -1, -2, 2}} / 6.0;
// A right triangle of unit legs (right angle at its first vertex): the
// linear Laplacian and the consistent mass.
const arma::mat L3 = arma::mat{{2, -1, -1}, {-1, 1, 0}, {-1, 0, 1}} / 2.0;
const arma::mat M3 = arma::mat{{2, 1, 1}, {1, 2, 1}, {1, 1, 2}} / 24.0;

double worst(const arma::mat& a, const arma::mat& b) { return arma::abs(a - b).max(); }

// A unit square (2D) or cube (3D) of "enhancedDualPorosity" with one
// horizontal set (spacing 1, aperture 1e-4, Kazemi), plus fracture cells
// of the given type (nodes appended) on an "interfaceFlow" material that
// no element lists as embedded. "material" holds the registry's type ids.
Fixture enhancedCell(int dim, const char* type = nullptr,
                     const std::vector<std::vector<std::array<double, 3>>>& cracks = {})
{
    Fixture f = unitCell(dim);
    f.stateVars = {"P", "Pf"};
    f.physicsType = "EnhancedDualFlow";
    f.material = "enhancedDualPorosity";
    const QByteArray sets = "shpFacType = 1, Sfr = 1, bfr = 1e-4, Dip = 0, Strike = 0, Bp = 1e-6, Bpf = 1e-6";
    f.constants = "K = 1e-15, gw = 10, Pht = 0, uf = 1e-6, h = 1, material = 8, Gap = 1e-3, " + sets;
    f.properties = "{ id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'h' }, { id = 'uf' }, "
                   "{ id = 'material' }, { id = 'Gap' }, { id = 'shpFacType' }, { id = 'Sfr' }, { id = 'bfr' }, "
                   "{ id = 'Dip' }, { id = 'Strike' }, { id = 'Bp' }, { id = 'Bpf' }";
    f.physicsKeys = ", materials = { 'enhancedDualPorosity', 'interfaceFlow' }";
    if (!type)
        return f;
    f.moreRows = "{ id = 'crack', K = 1e-15, gw = 10, Pht = 0, uf = 1e-6, h = 1, material = 2, Gap = 1e-3, " +
                 sets + " }";
    QByteArray list;
    for (const auto& crack : cracks) {
        list += "{";
        for (const auto& p : crack) {
            f.nodes.push_back(p);
            list += QByteArray::number(int(f.nodes.size())) + ",";
        }
        list += "},";
    }
    f.moreCellData = QByteArray("{ cellType = '") + type + "', cellGroup = 'cracks', mat = 2, cellList = {" + list +
                     "} }";
    return f;
}

OvpHydraulicEnhancedDualFlow* enhancedOf(Model& model)
{
    return dynamic_cast<OvpHydraulicEnhancedDualFlow*>(model.physics());
}

TEST(FlowFemPhysicsEnhancedDualFlow, WithoutFracturesItIsTheDualFlowOfItsMaterials)
{
    // A horizontal set of spacing 1 and aperture 1e-4 conducts along x:
    // k = b^3 / 12 = 8.3333e-14 m2, the block (k / uf) Lx; Kazemi's
    // sigma = 4 Km / s^2 = 4e-15 gives the transfer (sigma / gw) M4; the
    // matrix block K / gw L4; storage Bp M4 in both continua.
    for (const char* material : {"enhancedDualPorosity", "generalizedDualPorosity"}) {
        SCOPED_TRACE(material);
        Fixture f = enhancedCell(2);
        f.material = material;
        f.physicsKeys = "";
        Model model;
        ASSERT_TRUE(model.load(f.text())) << model.log();
        ElementSets sets(8, true, true, false, false);
        ASSERT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
                  OvpFemPhysics::FemOk)
            << model.log();
        const arma::mat K = sets.H(), C = sets.S();
        const arma::uvec a{0, 2, 4, 6}, b{1, 3, 5, 7};
        const double k = 1e-12 / 12.0;
        EXPECT_LT(worst(K(a, a), 1e-16 * L4 + 4e-16 * M4), 1e-30);
        EXPECT_LT(worst(K(b, b), k / 1e-6 * Lx + 4e-16 * M4), 1e-20);
        EXPECT_LT(worst(K(a, b), -4e-16 * M4), 1e-30);
        EXPECT_LT(worst(C(a, a), 1e-6 * M4), 1e-20);
        EXPECT_LT(worst(C(b, b), 1e-6 * M4), 1e-20);
    }

    // The plain dual-porosity material is another physics' material.
    Fixture plain = enhancedCell(2);
    plain.material = "dualPorosity";
    plain.physicsKeys = "";
    Model model;
    ASSERT_TRUE(model.load(plain.text())) << model.log();
    ElementSets sets(8, true, false, false, false);
    EXPECT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemError);
    EXPECT_TRUE(model.logged("OvpHydraulicDualFlow: Unsuported material.")) << model.log();

    // Without embedded fractures both fracture routines add nothing.
    Model enhanced;
    ASSERT_TRUE(enhanced.load(enhancedCell(2).text())) << enhanced.log();
    OvpHydraulicEnhancedDualFlow* p = enhancedOf(enhanced);
    ASSERT_NE(p, nullptr);
    arma::mat K(8, 8, arma::fill::ones);
    arma::vec F(8, arma::fill::ones);
    EXPECT_EQ(p->fillFractureData(enhanced.element(0), K, F, true, true), OvpFemPhysics::FemOk);
    EXPECT_EQ(p->fillBarFractureData(enhanced.element(0), K, F, true, true, {0, 2, 4, 6}, {1, 3, 5, 7}),
              OvpFemPhysics::FemOk);
    EXPECT_EQ(arma::accu(K), 64.0);
    EXPECT_EQ(arma::accu(F), 8.0);
}

TEST(FlowFemPhysicsEnhancedDualFlow, FractureCellsConductByTheCubicLawAndExchangeAcrossThemselves)
{
    // A = kf W Bf^T Bf along the cell; E = (W / gw)(8 knn / L^2) Nf Nf^T with
    // knn = n^T Km n and L the host's measure over the fracture's.
    const arma::mat bar = arma::mat{{1, -1}, {-1, 1}}, barMass = arma::mat{{2, 1}, {1, 2}} / 6.0;
    const arma::mat K2 = arma::diagmat(arma::vec{1e-15, 2e-15}), K3 = arma::diagmat(arma::vec{1e-15, 2e-15, 3e-15});
    const struct {
        const char* name;
        int dim;
        const char* type;
        std::vector<std::array<double, 3>> nodes;
        arma::mat Km;
        double L;
        arma::mat A, mass;  // A / kf and the fracture's consistent mass
        double knn;
    } cases[] = {
        {"horizontal bar2", 2, "bar2", {{0, 0.5, 0}, {1, 0.5, 0}}, K2, 1.0, bar, barMass, 2e-15},
        {"vertical bar2", 2, "bar2", {{0.5, 0, 0}, {0.5, 1, 0}}, K2, 1.0, bar, barMass, 1e-15},
        // Length sqrt 2, normal (-1, 1) / sqrt 2: knn = (1 + 2 - 2 * 0.5) / 2 with the off-diagonal 0.5.
        {"diagonal bar2", 2, "bar2", {{0, 0, 0}, {1, 1, 0}}, arma::mat{{1e-15, 0.5e-15}, {0.5e-15, 2e-15}},
         1.0 / std::sqrt(2.0), bar / std::sqrt(2.0), barMass * std::sqrt(2.0), 1e-15},
        {"tri3d3", 3, "tri3d3", {{0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}}, K3, 2.0, L3, M3, 3e-15},
        {"quad3d4", 3, "quad3d4", {{0, 0, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}, {0, 1, 0.5}}, K3, 1.0, L4, M4, 3e-15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        ASSERT_TRUE(model.load(enhancedCell(c.dim, c.type, {c.nodes}).text())) << model.log();
        OvpHydraulicEnhancedDualFlow* p = enhancedOf(model);
        ASSERT_NE(p, nullptr);
        const OvElement* crack = model.element(1);
        const arma::uword nf = c.nodes.size();
        const arma::mat& Km = c.Km;
        arma::mat A(nf, nf, arma::fill::zeros), E(nf, nf, arma::fill::zeros);
        arma::vec cv(nf, arma::fill::zeros);
        const arma::vec pF = arma::linspace(1.0, 2.0 * double(nf), nf);
        ASSERT_TRUE(p->fillFractureElementData(crack, A, E, Km, cv, pF, 10.0, c.L, true, false)) << model.log();
        EXPECT_LT(worst(A, kf * c.A), 1e-12 * kf);
        const arma::mat expectedE = c.mass * (8.0 * c.knn / (c.L * c.L) / 10.0);
        EXPECT_LT(worst(E, expectedE), 1e-12 * arma::abs(expectedE).max());
        EXPECT_EQ(arma::abs(cv).max(), 0.0);
        // The flux alone: c = A pF, A and E untouched.
        arma::mat A2(nf, nf, arma::fill::zeros), E2(nf, nf, arma::fill::zeros);
        ASSERT_TRUE(p->fillFractureElementData(crack, A2, E2, Km, cv, pF, 10.0, c.L, false, true));
        EXPECT_LT(arma::abs(cv - kf * c.A * pF).max(), 1e-12 * kf * arma::abs(pF).max());
        EXPECT_EQ(arma::abs(A2).max() + arma::abs(E2).max(), 0.0);
        // The host is no fracture: its material is not "interfaceFlow".
        EXPECT_FALSE(p->fillFractureElementData(model.element(0), A, E, Km, cv, pF, 10.0, c.L, true, true));
        EXPECT_TRUE(model.logged("OvpHydraulicEnhancedDualFlow: Unsuported fracture material."));
    }
}

TEST(FlowFemPhysicsEnhancedDualFlow, FracturePolygonsAreFansOfLinearTriangles)
{
    Model model;
    ASSERT_TRUE(model.load(enhancedCell(3).text())) << model.log();
    OvpHydraulicEnhancedDualFlow* p = enhancedOf(model);
    ASSERT_NE(p, nullptr);
    const arma::mat Km = arma::diagmat(arma::vec{1e-15, 2e-15, 3e-15});
    const double gw = 10.0, L = 1.0;

    // A unit square at z = 0.5 as the triangles (0, 1, 2) and (0, 2, 3): the
    // linear Laplacian of that split (not the bilinear one) and its masses
    // across the normal z (Km(3, 3)).
    const arma::mat square{{0, 0, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}, {0, 1, 0.5}};
    const arma::mat splitL = arma::mat{{1, -0.5, 0, -0.5}, {-0.5, 1, -0.5, 0}, {0, -0.5, 1, -0.5}, {-0.5, 0, -0.5, 1}};
    const arma::mat splitM =
        arma::mat{{4, 1, 2, 1}, {1, 2, 1, 0}, {2, 1, 4, 1}, {1, 0, 1, 2}} / 24.0;
    arma::mat A(4, 4, arma::fill::zeros), E(4, 4, arma::fill::zeros);
    ASSERT_TRUE(p->fillOrientedFractureData(model.element(0), A, E, square, 1e-3, 1e-6, L, Km, gw)) << model.log();
    EXPECT_LT(worst(A, kf * splitL), 1e-12 * kf) << A / kf;
    EXPECT_LT(worst(E, splitM * (8.0 * 3e-15 / gw)), 1e-27) << E;

    // A triangle in the plane x = 0.3 takes Km(1, 1) across it; its rows go
    // to positions 0 .. 2 of larger matrices.
    const arma::mat side{{0.3, 0, 0}, {0.3, 1, 0}, {0.3, 0, 1}};
    arma::mat A5(5, 5, arma::fill::zeros), E5(5, 5, arma::fill::zeros);
    ASSERT_TRUE(p->fillOrientedFractureData(model.element(0), A5, E5, side, 1e-3, 1e-6, L, Km, gw));
    EXPECT_LT(worst(A5.submat(0, 0, 2, 2), kf * L3), 1e-12 * kf);
    EXPECT_LT(worst(E5.submat(0, 0, 2, 2), M3 * (8.0 * 1e-15 / gw)), 1e-28);
    EXPECT_EQ(arma::abs(A5.tail_cols(2)).max() + arma::abs(E5.tail_rows(2)).max(), 0.0);

    // Collinear vertices add nothing; more vertices than positions are refused.
    const arma::mat line{{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}};
    arma::mat A3(3, 3, arma::fill::zeros), E3(3, 3, arma::fill::zeros);
    ASSERT_TRUE(p->fillOrientedFractureData(model.element(0), A3, E3, line, 1e-3, 1e-6, L, Km, gw));
    EXPECT_EQ(arma::abs(A3).max() + arma::abs(E3).max(), 0.0);
    EXPECT_FALSE(p->fillOrientedFractureData(model.element(0), A3, E3, square, 1e-3, 1e-6, L, Km, gw));

    // The unit normal of two tangent rows; parallel or too few rows give none.
    arma::vec n(3, arma::fill::zeros);
    ASSERT_TRUE(p->NormalFractureVector(n, arma::mat{{2, 0, 0}, {0, 3, 0}}));
    EXPECT_LT(arma::abs(n - arma::vec{0, 0, 1}).max(), 1e-15);
    EXPECT_FALSE(p->NormalFractureVector(n, arma::mat{{1, 2, 3}, {2, 4, 6}}));
    EXPECT_FALSE(p->NormalFractureVector(n, arma::mat{{1, 2, 3}}));

    // Polygons are planes of a 3-D model only.
    Model plane;
    ASSERT_TRUE(plane.load(enhancedCell(2).text())) << plane.log();
    arma::mat A2(3, 3, arma::fill::zeros), E2(3, 3, arma::fill::zeros);
    EXPECT_FALSE(enhancedOf(plane)->fillOrientedFractureData(plane.element(0), A2, E2, side, 1e-3, 1e-6, L,
                                                             arma::mat(2, 2, arma::fill::eye), gw));
}

// A row of four unit quad4 hosts (0 <= x <= 4) of "enhancedDualPorosity"
// (K = 1e-9 m/s, one horizontal set of spacing 1 and aperture 1e-5), each
// crossed along y = 0.5 by its own bar2 cell of "interfaceFlow" (Gap 1e-3).
Fixture fracturedRow()
{
    Fixture f = enhancedCell(2);
    f.nodes.clear();
    f.cells.clear();
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i <= 4; ++i)
            f.nodes.push_back({double(i), double(row), 0});
    for (int i = 0; i < 4; ++i)
        f.cells.push_back({i, i + 1, i + 6, i + 5});
    const QByteArray sets = "shpFacType = 1, Sfr = 1, bfr = 1e-5, Dip = 0, Strike = 0, Bp = 1e-6, Bpf = 1e-6";
    f.constants = "K = 1e-9, gw = 10, Pht = 0, uf = 1e-6, h = 1, material = 8, Gap = 1e-3, " + sets;
    f.moreRows = "{ id = 'crack', K = 1e-9, gw = 10, Pht = 0, uf = 1e-6, h = 1, material = 2, Gap = 1e-3, " + sets +
                 " }";
    QByteArray bars;
    for (int i = 0; i <= 4; ++i)
        f.nodes.push_back({double(i), 0.5, 0});
    for (int i = 0; i < 4; ++i)
        bars += "{" + QByteArray::number(11 + i) + "," + QByteArray::number(12 + i) + "},";
    f.moreCellData = "{ cellType = 'bar2', cellGroup = 'cracks', mat = 2, cellList = {" + bars + "} }";
    f.physicsKeys = ", materials = { 'enhancedDualPorosity', 'interfaceFlow' }, "
                    "embeddedElementData = {{ {1, 5}, {2, 6}, {3, 7}, {4, 8} }}";
    return f;
}

// Both pressures of the row: 100 kPa at x = 0, 0 at x = 4.
void prescribeEnds(Fixture& f)
{
    f.extra = "BoundaryCondition{ id = 'ends', type = 'node pore pressure', mesh = 'm', properties = {{ id = 'P', "
              "unit = 'kPa' }}, nodeValues = {{1, 100}, {6, 100}, {5, 0}, {10, 0}} }\n"
              "BoundaryCondition{ id = 'endsF', type = 'node fracture pore pressure', mesh = 'm', properties = {{ "
              "id = 'Pf', unit = 'kPa' }}, nodeValues = {{1, 100}, {6, 100}, {5, 0}, {10, 0}} }\n";
    f.physicsKeys += ", boundaryConditions = { 'ends', 'endsF' }";
}

TEST(FlowFemPhysicsEnhancedDualFlow, FractureAlongTheGradientAddsItsCubicLawOnce)
{
    // Both pressures 100 kPa at x = 0 and 0 at x = 4: linear in both
    // continua, equal everywhere, so nothing is exchanged, and the inflow
    // is the matrix's K / gw, the set's b^3 / (12 s uf) over the unit
    // height plus the fracture's a^3 / (12 uf), each times the gradient 25.
    Fixture f = fracturedRow();
    prescribeEnds(f);
    f.physicsKeys += ", flowMode = 'node'";
    Model model;
    ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    for (int n = 0; n < 10; ++n) {
        const double exact = 100.0 - 25.0 * (n % 5);
        EXPECT_NEAR(model.nodeValue("P", n)(0), exact, 1e-9 * 100.0) << "node " << n;
        EXPECT_NEAR(model.nodeValue("Pf", n)(0), exact, 1e-9 * 100.0) << "node " << n;
    }
    ElementSets sets(8, false, false, false, true);
    ASSERT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    const arma::vec F = sets.internal();
    // Local nodes 0 and 3 are the inlet's; matrix rows even, fracture rows odd.
    const double matrixFlow = 1e-9 / 10.0 * 25.0, fractureFlow = (1e-15 / 12.0 / 1e-6 + kf) * 25.0;
    EXPECT_NEAR(F(0) + F(6), matrixFlow, 1e-9 * matrixFlow);
    EXPECT_NEAR(F(1) + F(7), fractureFlow, 1e-9 * fractureFlow);
    // The fracture cells' flux along x at their nodes, kept in the mesh's state.
    OvStateDump dump(model.data());
    dump.setMode(OvDumpMemory);
    ASSERT_GE(dump.addGroupItem(model.mesh(), -1), 0) << model.log();
    ASSERT_TRUE(dump.init() && dump.save()) << model.log();
    {
        std::unique_ptr<OvValueAccessor> qfc(model.mesh()->nodeValueAccessor("qfc", Unit(), model.mesh()->logger()));
        const double zero[2] = {0.0, 0.0};
        for (int n = 10; n < 15; ++n)
            ASSERT_TRUE(qfc->setValue(n, zero));
        EXPECT_EQ(model.nodeValue("qfc", 10)(0), 0.0);
    }
    ASSERT_TRUE(dump.load()) << model.log();
    for (int n = 10; n < 15; ++n) {
        const arma::vec q = model.nodeValue("qfc", n);
        ASSERT_EQ(q.n_elem, 2u);
        EXPECT_NEAR(q(0), kf * 25.0, 1e-9 * kf * 25.0) << "node " << n;
        EXPECT_NEAR(q(1), 0.0, 1e-12 * kf * 25.0) << "node " << n;
    }
}

// Both pressures prescribed at the ends of the row: without a set (spacing
// 0) nothing but the fracture cells reaches the fracture continuum, and
// they fix only its mean across them, so its pressure at the six inner
// nodes is undetermined (listed hosts or not): the load says so before the
// solve finds the system singular.
TEST(FlowFemPhysicsEnhancedDualFlow, AnUndeterminedFracturePressureIsNamedAtLoad)
{
    const QString warning = QStringLiteral(
        "Physics 'p': at 6 nodes (the first: node 2) the fracture sets give the fracture continuum no conductivity "
        "and no transfer, and its pressure is not prescribed");
    const struct {
        const char* name;
        const char* spacing;
        const char* listed;
        bool warned;
    } cases[] = {
        {"no set, every host", "Sfr = 0", "{1, 5}, {2, 6}, {3, 7}, {4, 8}", true},
        {"no set, two hosts", "Sfr = 0", "{1, 5}, {2, 6}", true},
        {"a set, two hosts", "Sfr = 1", "{1, 5}, {2, 6}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f = fracturedRow();
        f.constants.replace("Sfr = 1", c.spacing);
        f.moreRows.replace("Sfr = 1", c.spacing);
        f.physicsKeys.replace("{1, 5}, {2, 6}, {3, 7}, {4, 8}", c.listed);
        prescribeEnds(f);
        Model model;
        ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
        EXPECT_EQ(QString::fromStdString(model.log()).contains(warning), c.warned) << model.log();
        EXPECT_EQ(model.run(), !c.warned) << model.log();
    }
}

TEST(FlowFemPhysicsEnhancedDualFlow, ExchangeOfAFractureCellDecaysAsTheImplicitClosedForm)
{
    // A unit host with no set (aperture 0, model 5) and a bar2 cell along
    // y = 0.5: E integrates (8 K / (gw L^2)) along its unit length, L = 1,
    // so lambda = (8e-9 / 10)(1 / Sm + 1 / Sf) = 8e-10 * 2e6 = 1.6e-3 1/s;
    // an implicit step of 100 s divides pm - pf by 1.16 and keeps the mean.
    Fixture f = enhancedCell(2, "bar2", {{{0, 0.5, 0}, {1, 0.5, 0}}});
    const QByteArray sets = "shpFacType = 5, Sfr = 1, bfr = 0, Dip = 0, Strike = 0, Bp = 1e-6, Bpf = 1e-6";
    f.constants = "K = 1e-9, gw = 10, Pht = 0, uf = 1e-6, h = 1, material = 8, Gap = 1e-3, " + sets;
    f.moreRows = "{ id = 'crack', K = 1e-9, gw = 10, Pht = 0, uf = 1e-6, h = 1, material = 2, Gap = 1e-3, " + sets +
                 " }";
    f.physicsKeys += ", embeddedElementData = {{ {1, 2} }}";
    Model model;
    ASSERT_TRUE(model.load(f.text(), "local P = modelData:mesh('m'):nodeValueAccessor('P')\n"
                                     "for n = 1, 4 do P:setValue(n, 100) end\n"
                                     "local s = fem.initTransientSolver('p', 'ns')\n"
                                     "for i = 1, 5 do setCurrentTime(100 * i); fem.transientStep(s, 100, true) end"))
        << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    const double gap = 100.0 / std::pow(1.16, 5);
    for (int n = 0; n < 4; ++n) {
        const double pm = model.nodeValue("P", n)(0), pf = model.nodeValue("Pf", n)(0);
        EXPECT_NEAR(pm - pf, gap, 1e-6 * gap) << "node " << n;
        EXPECT_NEAR(pm + pf, 100.0, 1e-9 * 100.0) << "node " << n;
    }
}

TEST(FlowFemPhysicsEnhancedDualFlow, TheBarRoutineAndTheRefusals)
{
    // A quadratic host cannot condense its cells.
    Fixture quad8 = enhancedCell(2, "bar2", {{{0, 0.5, 0}, {1, 0.5, 0}}});
    quad8.cellType = "quad8";
    quad8.nodes.insert(quad8.nodes.begin() + 4, {{0.5, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}, {0, 0.5, 0}});
    quad8.cells = {{0, 1, 2, 3, 4, 5, 6, 7}};
    quad8.moreCellData = "{ cellType = 'bar2', cellGroup = 'cracks', mat = 2, cellList = {{9, 10}} }";
    quad8.physicsKeys += ", embeddedElementData = {{ {1, 2} }}";
    Model quadratic;
    EXPECT_FALSE(quadratic.load(quad8.text()));
    EXPECT_TRUE(quadratic.logged("FlowFemPhysics: Element 1 lists embedded fractures: only tri3, quad4, hex8 and "
                                 "tet4 hosts condense them."))
        << quadratic.log();

    // In 2D the bar routine gives the element's own terms (the cell's normal in the plane).
    Fixture plane = enhancedCell(2, "bar2", {{{0, 0.25, 0}, {1, 0.75, 0}}});
    plane.physicsKeys += ", embeddedElementData = {{ {1, 2} }}";
    Model square;
    ASSERT_TRUE(square.load(plane.text())) << square.log();
    arma::mat Kall(8, 8, arma::fill::zeros), Kbar(8, 8, arma::fill::zeros);
    arma::vec none(8, arma::fill::zeros);
    ASSERT_EQ(enhancedOf(square)->fillFractureData(square.element(0), Kall, none, true, false), OvpFemPhysics::FemOk)
        << square.log();
    ASSERT_EQ(enhancedOf(square)->fillBarFractureData(square.element(0), Kbar, none, true, false, {0, 2, 4, 6},
                                                      {1, 3, 5, 7}),
              OvpFemPhysics::FemOk);
    EXPECT_GT(arma::abs(Kall).max(), 0.0);
    EXPECT_LT(worst(Kbar, Kall), 1e-12 * arma::abs(Kall).max());

    // A cell outside its host stops the element; the bar routine takes bar2 only.
    Fixture outside = enhancedCell(2, "bar2", {{{0, 0.5, 0}, {2, 0.5, 0}}});
    outside.physicsKeys += ", embeddedElementData = {{ {1, 2} }}";
    Model model;
    ASSERT_TRUE(model.load(outside.text())) << model.log();
    ElementSets sets(8, true, false, false, true);
    EXPECT_EQ(model.physics()->fillElementData(model.element(0), sets.matrices, sets.vectors),
              OvpFemPhysics::FemError);
    EXPECT_TRUE(model.logged("OvpHydraulicEnhancedDualFlow: Error evaluating fillCondensationMatrix in "
                             "CartesianToNatural."));
    Fixture tri = enhancedCell(3, "tri3d3", {{{0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}}});
    tri.physicsKeys += ", embeddedElementData = {{ {1, 2} }}";
    Model cube;
    ASSERT_TRUE(cube.load(tri.text())) << cube.log();
    arma::mat K(16, 16, arma::fill::zeros);
    arma::vec F(16, arma::fill::zeros);
    QList<int> pa, pb;
    for (int i = 0; i < 8; ++i) {
        pa << 2 * i;
        pb << 2 * i + 1;
    }
    EXPECT_EQ(enhancedOf(cube)->fillFractureData(cube.element(0), K, F, true, false), OvpFemPhysics::FemOk);
    EXPECT_GT(arma::abs(K).max(), 0.0);
    EXPECT_EQ(enhancedOf(cube)->fillBarFractureData(cube.element(0), K, F, true, false, pa, pb),
              OvpFemPhysics::FemError);
    EXPECT_TRUE(cube.logged("FlowFemPhysics: Invalid embedded fracture 2 in element 1.")) << cube.log();
}

}  // namespace
