// "EmbeddedFracture": fracture cells condensed into their hosts against
// the cubic law of a fracture through a row of hosts, the condensation on
// corners, and the refusals at load.

#include "OvpFlowTestModel.h"

#include "hydraulics/OvpHydraulicEmbeddedFracture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace flowtest;

// n unit-high quad4 hosts over 0 <= x <= 1, K = 1e-15, a bar2 fracture cell
// at height y in each ("interfaceFlow", Gap a, uf 1e-6, row 'two').
Fixture row(int n, double y, const char* gap = "1e-3", const char* fractureMaterial = "2")
{
    Fixture f;
    for (int i = 0; i <= n; ++i) {
        f.nodes.push_back({double(i) / n, 0, 0});
        f.nodes.push_back({double(i) / n, 1, 0});
    }
    for (int i = 0; i < n; ++i)
        f.cells.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    QByteArray fractures, embedded;
    const int first = int(f.nodes.size());
    for (int i = 0; i <= n; ++i)
        f.nodes.push_back({double(i) / n, y, 0});
    for (int i = 0; i < n; ++i) {
        fractures += "{" + QByteArray::number(first + i + 1) + "," + QByteArray::number(first + i + 2) + "},";
        embedded += "{" + QByteArray::number(i + 1) + "," + QByteArray::number(n + i + 1) + "},";
    }
    f.physicsType = "EmbeddedFracture";
    f.constants = "K = 1e-15, gw = 10, Pht = 0.3, h = 1, Gap = 1e-3, uf = 1e-6, material = 0";
    f.properties += ", { id = 'Gap' }, { id = 'uf' }, { id = 'material' }";
    f.moreRows = QByteArray("{ id = 'two', K = 1e-15, gw = 10, Pht = 0.3, h = 1, Gap = ") + gap +
                 ", uf = 1e-6, material = " + fractureMaterial + " }";
    f.moreCellData = "{ cellType = 'bar2', cellGroup = 'cracks', mat = 2, cellList = {" + fractures + "} }";
    f.physicsKeys = ", materials = { 'saturated', 'interfaceFlow' }, embeddedElementData = {{" + embedded + "}}";
    return f;
}

TEST(FlowFemPhysicsEmbeddedFracture, AFractureThroughARowOfHostsCarriesTheCubicLaw)
{
    // 10 kPa over 1 m: Q = a^3 dp / (12 uf L) = 8.3333e-4 m3/s per metre of
    // width; the hosts' own K / gw = 1e-7 m2/(kPa s) adds exactly 1e-6.
    const int n = 4;
    Fixture f = row(n, 0.5);
    f.constants.replace("K = 1e-15", "K = 1e-6");
    f.extra = fixedPressures({{0, 10.0}, {1, 10.0}, {2 * n, 0.0}, {2 * n + 1, 0.0}});
    f.physicsKeys += ", boundaryConditions = { 'fix' }";
    Model model;
    ASSERT_TRUE(model.load(f.text(), "fem.solve('p', 'ns')")) << model.log();
    ASSERT_TRUE(model.run()) << model.log();
    OvpHydraulic* p = model.physics();
    // The inflow: the first host's internal flux on its two inlet corners.
    ElementSets sets(4, false, false, false, true);
    ASSERT_EQ(p->fillElementData(model.element(0), sets.matrices, sets.vectors), OvpFemPhysics::FemOk);
    const arma::vec F = sets.internal();
    const double Q = F(0) + F(3), exact = 1e-9 * 10.0 / 12e-6 + 1e-6;
    EXPECT_NEAR(Q, exact, 1e-9 * exact);
    // After the step the fracture nodes hold the host field 10 (1 - x).
    for (int i = 0; i <= n; ++i)
        EXPECT_NEAR(model.nodeValue("P", 2 * (n + 1) + i)(0), 10.0 * (1.0 - double(i) / n), 1e-9);
}

TEST(FlowFemPhysicsEmbeddedFracture, CornersGiveUnitRowsAndAClosedGapIsRefused)
{
    // A fracture along the bottom edge of one host: its rows of Mc are unit
    // rows, so its conductance T / L sits on corners 0 and 1 only; a closed
    // one ("Gap" 0) is refused like any out-of-range value.
    Model closed;
    EXPECT_FALSE(closed.load(row(1, 0.0, "0").text()));
    EXPECT_NE(closed.log().find("Property 'Gap' of 'interfaceFlow' is out of range (0)."), std::string::npos)
        << closed.log();
    for (const char* gap : {"1e-3"}) {
        SCOPED_TRACE(gap);
        Model with, without;
        ASSERT_TRUE(with.load(row(1, 0.0, gap).text())) << with.log();
        Fixture plain = row(1, 0.0, gap);
        plain.physicsKeys = ", materials = { 'saturated', 'interfaceFlow' }";
        ASSERT_TRUE(without.load(plain.text())) << without.log();
        ElementSets a(4, true, false, false, false), b(4, true, false, false, false);
        ASSERT_EQ(with.physics()->fillElementData(with.element(0), a.matrices, a.vectors), OvpFemPhysics::FemOk);
        ASSERT_EQ(without.physics()->fillElementData(without.element(0), b.matrices, b.vectors),
                  OvpFemPhysics::FemOk);
        const double T = 1e-9 / 12e-6;
        arma::mat expected(4, 4, arma::fill::zeros);
        expected(0, 0) = expected(1, 1) = T;
        expected(0, 1) = expected(1, 0) = -T;
        EXPECT_LT(arma::abs(a.H() - b.H() - expected).max(), 1e-15) << a.H() - b.H();
    }
}

TEST(FlowFemPhysicsEmbeddedFracture, BadFracturesAreRefusedAtLoad)
{
    Fixture outside = row(1, 1.5);
    Fixture saturated = row(1, 0.5, "1e-3", "0");
    Fixture tri6 = row(1, 0.5);
    tri6.cellType = "tri6";
    tri6.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0},
                  {0.1, 0.2, 0}, {0.2, 0.2, 0}};
    tri6.cells = {{0, 1, 2, 3, 4, 5}};
    tri6.moreCellData = "{ cellType = 'bar2', cellGroup = 'cracks', mat = 2, cellList = {{7, 8}} }";
    tri6.physicsKeys = ", materials = { 'saturated', 'interfaceFlow' }, embeddedElementData = {{ {1, 2} }}";
    for (const Fixture* f : {&outside, &saturated, &tri6}) {
        Model model;
        EXPECT_FALSE(model.load(f->text()));
        EXPECT_NE(model.log().find("Invalid embedded fracture 2 in element 1."), std::string::npos) << model.log();
    }
}

}  // namespace
