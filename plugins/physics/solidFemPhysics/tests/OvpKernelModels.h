/*
 * Turns a table of cases into loaded single-element models whose assembly call can be repeated and
 * measured. kernelCases builds the fixtures, kernelModel turns one into model text with the
 * requested rule and joint material, and KernelElement loads that text and prepares the element's
 * matrix and vector sets. After a successful load, fill runs the kernel on those same sets and
 * points tells how many integration points the rule gave. Heap use is the difference of two
 * heapAllocations readings taken around a fill.
 */
#pragma once
// One element of each kernel the allocation tests and the benchmarks look
// at (bar, interface, reinforced interface, large displacement), loaded
// with a chosen integration rule, and the heap allocations of one call.

#include "OvpAlignedAllocationCounter.h"
#include "OvpTestMaterials.h"

#include "geometry/OvIntegrationRule.h"
#include "testsupport/OvAllocationCounter.h"

#include <cmath>
#include <memory>
#include <vector>

namespace solidtest {

// The mesh's rule for the element's type: rule for n points, doubled for 2n.
struct KernelCase {
    const char* name;
    // Needed even when text holds the whole model: kernelModel reads the cell and physics types
    // from it, and KernelElement::load takes the dimension that sizes the sets.
    Fixture fixture;
    const char* rule;
    const char* doubled;
    // Of a joint; the test joint when null.
    const char* material = nullptr;
    // The whole model when the fixture's one cell group does not do.
    QByteArray text = QByteArray();
};

// One cell over all the nodes, of a physics of the type.
inline Fixture oneCell(int dim, const char* type, const std::vector<std::array<double, 3>>& nodes,
                       const char* physics)
{
    Fixture f;
    f.dim = dim;
    f.cellType = type;
    f.nodes = nodes;
    // One empty cell must exist before the loop appends node indices to cells[0].
    f.cells = {{}};
    for (size_t i = 0; i < nodes.size(); ++i)
        f.cells[0].push_back(int(i));
    f.physicsType = physics;
    return f;
}

// A joint of a real material: extra holds "more properties|more constants".
inline KernelCase jointCase(const char* name, Fixture joint, const char* material, const char* extra)
{
    // An empty extra splits into a single part, so the joint keeps its properties unchanged. Both
    // halves start with a comma because they are appended to lists that already have entries.
    const QList<QByteArray> parts = QByteArray(extra).split('|');
    if (parts.size() == 2) {
        // joint is a by-value copy, so these additions do not leak into other cases built from the
        // same fixture.
        joint.properties += parts[0];
        joint.constants += parts[1];
    }
    const bool plane = joint.dim == 2;
    // A line joint goes from 2 to 4 points. A surface joint goes from 2x2 to 2x4, that is 4 to 8:
    // refining one direction only doubles the count, while refining both would quadruple it.
    return {name, joint, plane ? "g2" : "g2x2", plane ? "g4" : "g2x4", material};
}

// The joint int2dl4 (elasticInterface, Kn = 1000, Ks = 100) over the given
// four nodes, crossed at fifths of its length by four fibre bars
// (fiberStrainHardening, A = 1e-4, Kfs = 1e5) of 0.1 along its normal.
inline QByteArray reinforcedJointModel(const std::vector<std::array<double, 3>>& joint)
{
    // fibres starts with cell 1, the joint; the loop appends the bars as cells 2 to 5.
    QByteArray nodes, bars, fibres = "1";
    for (const auto& x : joint)
        nodes += "{" + number(x[0]) + "," + number(x[1]) + "},";
    // The direction comes from the first two nodes, the lower face. They must not coincide, since
    // l is a divisor below.
    const double tx = joint[1][0] - joint[0][0], ty = joint[1][1] - joint[0][1], l = std::hypot(tx, ty);
    for (int k = 1; k <= 4; ++k) {
        const double x = joint[0][0] + 0.2 * k * tx, y = joint[0][1] + 0.2 * k * ty;
        // The second node lies 0.1 along the normal (-ty, tx) / l. For a joint from (0, 0) to (2,
        // 0.5) and k = 1, the bar runs from (0.4, 0.1) to about (0.376, 0.197).
        nodes += "{" + number(x) + "," + number(y) + "},{" + number(x - 0.1 * ty / l) + "," + number(y + 0.1 * tx / l) +
                 "},";
        // Node numbers count from 1 and the joint takes 1 to 4, so k = 1 gives the bar {5,6} and k
        // = 4 gives {11,12}.
        bars += "{" + QByteArray::number(3 + 2 * k) + "," + QByteArray::number(4 + 2 * k) + "},";
        fibres += "," + QByteArray::number(1 + k);
    }
    // The joint's cell group must stay ahead of the bars, because embeddedElementData refers to
    // cells by number. The text "coordinateUnit = 'm'," must keep this spelling, as kernelModel
    // finds it to insert the rule.
    return "StateVar{ id = 'u', unit = 'm', dim = 2 }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'h', unit = 'm' }, { id = 'material' },"
           " { id = 'Kfs', unit = 'kPa/m' }, { id = 'Sy0', unit = 'kPa' }, { id = 'A', unit = 'm2' }}, values = {"
           "{ id = 'joint', Kn = 1000, Ks = 100, h = 1, material = 2, Kfs = 1, Sy0 = 1, A = 1 },"
           " { id = 'fibre', Kn = 1, Ks = 1, h = 1, material = 34, Kfs = 1e5, Sy0 = 500, A = 1e-4 }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', stateVars = { 'u' },"
           " cellProperties = { 'mat' }, nodeData = {" + nodes + "}, cellData = {{ cellType = 'int2dl4', cellGroup = "
           "'joint', mat = 1, cellList = {{1, 2, 3, 4}} }, { cellType = 'bar2', cellGroup = 'fibres', mat = 2,"
           " cellList = {" + bars + "} }} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics.ReinforcedInterface', type = 'fem', mesh = 'm',"
           " materials = { 'elasticInterface', 'fiberStrainHardening' }, elementGroups = { 'joint' },"
           " embeddedElementData = {{{" + fibres + "}}} }\n";
}

inline std::vector<KernelCase> kernelCases()
{
    Fixture bar = oneCell(2, "bar2", {{0, 0, 0}, {2, 1, 0}}, "Bar");
    bar.properties += ", { id = 'A', unit = 'm2' }";
    bar.constants += ", A = 0.01";
    Fixture bar3 = bar;
    bar3.dim = 3;
    bar3.cellType = "bar3d2";
    bar3.nodes = {{0, 0, 0}, {2, 1, 0.5}};
    bar3.physicsKeys = ", geometric = true";
    // Upper nodes coincide with lower ones, the third over the second and the fourth over the
    // first, so the joint starts with zero thickness. The slope makes its local axes differ from
    // the global ones.
    Fixture joint2 = oneCell(2, "int2dl4", {{0, 0, 0}, {2, 0.5, 0}, {2, 0.5, 0}, {0, 0, 0}}, "Interface");
    joint2.properties = "{ id = 'Kn' }, { id = 'Ks' }, { id = 'h', unit = 'm' }";
    joint2.constants = "Kn = 1000, Ks = 100, h = 1";
    // Here each upper node i + 4 lies on lower node i. The corner raised to 0.2 makes the face
    // non-planar.
    Fixture joint3 = oneCell(3, "int3dl8",
                             {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.2}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0.2}, {0, 1, 0}},
                             "Interface");
    joint3.properties = joint2.properties;
    joint3.constants = joint2.constants;
    const Fixture quad8 = oneCell(2, "quad8",
                                  {{0, 0, 0}, {1, 0, 0}, {1.1, 1, 0}, {0, 1.2, 0}, {0.5, 0, 0}, {1.05, 0.5, 0},
                                   {0.55, 1.1, 0}, {0, 0.6, 0}},
                                  "PlaneStrainLD");
    Fixture updated = quad8;
    updated.physicsKeys = ", largeDisplacementReference = 'updatedLagrangian'";
    Fixture axisymmetric = quad8;
    // Moves the element to radii from 1 to 2.1, away from the axis at r = 0.
    for (auto& x : axisymmetric.nodes)
        x[0] += 1.0;
    axisymmetric.physicsType = "AxisymmetricLD";
    const Fixture hex8 = oneCell(
        3, "hex8", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1.1, 1.1, 1}, {0, 1, 1.2}},
        "3DLD");
    return {{"bar2", bar, "g2", "g4"},
            {"bar3d2 geometric", bar3, "g2", "g4"},
            {"int2dl4", joint2, "g2", "g4"},
            {"int3dl8", joint3, "g2x2", "g2x4"},
            {"quad8 total Lagrangian", quad8, "g2x2", "g2x4"},
            {"quad8 updated Lagrangian", updated, "g2x2", "g2x4"},
            {"quad8 axisymmetric", axisymmetric, "g2x2", "g2x4"},
            {"hex8 total Lagrangian", hex8, "g2x2x2", "g2x2x4"},
            jointCase("int2dl4 elasticInterface", joint2, "elasticInterface", ""),
            jointCase("int2dl4 cohesiveLinearSoftening", joint2, "cohesiveLinearSoftening",
                      ", { id = 'Sn' }, { id = 'Ts' }, { id = 'ed' }|, Sn = 1, Ts = 1, ed = 0.01"),
            jointCase("int2dl4 interfaceMohrCoulomb", joint2, "interfaceMohrCoulomb",
                      ", { id = 'Cf' }, { id = 'Phif' }, { id = 'Psif' }, { id = 'Tcut' }|, Cf = 1, Phif = 0.5, "
                      "Psif = 0.1, Tcut = 1"),
            jointCase("int2dl4 cohesivePotentialSoftening", joint2, "cohesivePotentialSoftening",
                      ", { id = 'Gn' }, { id = 'Gs' }, { id = 'Sn' }, { id = 'Ts' }, { id = 'alpha' }, { id = 'beta' },"
                      " { id = 'Ln' }, { id = 'Ls' }|, Gn = 0.1, Gs = 0.2, Sn = 1000, Ts = 1500, alpha = 3, beta = 3,"
                      " Ln = 0.1, Ls = 0.1"),
            jointCase("int3dl8 elasticInterface", joint3, "elasticInterface", ", { id = 'Kt' }|, Kt = 100"),
            jointCase("int3dl8 cohesiveLinearSoftening", joint3, "cohesiveLinearSoftening",
                      ", { id = 'Kt' }, { id = 'Sn' }, { id = 'Ts' }, { id = 'Tt' }, { id = 'ed' }|, Kt = 100, Sn = 1,"
                      " Ts = 1, Tt = 1, ed = 0.01"),
            jointCase("int3dl8 interfaceMohrCoulomb", joint3, "interfaceMohrCoulomb",
                      ", { id = 'Kt' }, { id = 'Cf' }, { id = 'Phif' }, { id = 'Psif' }, { id = 'Tcut' }|, Kt = 100,"
                      " Cf = 1, Phif = 0.5, Psif = 0.1, Tcut = 1"),
            {"int2dl4 elasticInterface, four fibres", joint2, "g2", "g4", nullptr,
             reinforcedJointModel(joint2.nodes)}};
}

// The model of the case with the rule; the joints get the test's joint.
inline QByteArray kernelModel(const KernelCase& c, const char* rule)
{
    QByteArray text = c.text.isEmpty() ? c.fixture.text() : c.text;
    // replace does nothing when the text is not found, and the model would then load without the
    // requested rule; comparing points() for both rules reveals that.
    text.replace(
        "coordinateUnit = 'm',", "coordinateUnit = 'm', elementRules = {{ " + QByteArray(c.fixture.cellType) +
                                     " = '" + rule + "' }},");
    // Other physics keep 'elastic'. The reinforced model also enters here through its fixture, but
    // its materials are a braced list that does not match, so they stay as written.
    if (QByteArray(c.fixture.physicsType) == "Interface")
        text.replace("materials = 'elastic'",
                     "materials = '" + QByteArray(c.material ? c.material : "testLinearJoint") + "'");
    return text;
}

// The first element of a case's model and the sets the assembly prepares
// for it, stiffness included.
class KernelElement
{
public:
    bool load(const KernelCase& c, const char* rule)
    {
        // The static runs the registration once for all elements and keeps its result, so a failed
        // one makes every later load return false. It must precede model.load, whose text may name
        // the test joint.
        static const bool joint = registerTestMaterial(kTestJoint, &LinearJoint::instance) >= 0;
        if (!joint || !model.load(kernelModel(c, rule)))
            return false;
        physics = model.mechanical();
        element = solidtest::element(model, 0);
        // One row per node and direction, for example 4 * 2 = 8 for int2dl4 and 8 * 3 = 24 for
        // hex8.
        sets = std::make_unique<ElementSets>(element->numNodes() * c.fixture.dim, true);
        return physics && physics->beforeElementStiffnessLoop(sets->matrices, sets->vectors);
    }
    // Requires a successful load, as the pointers are not checked. Repeated calls reuse the same
    // sets, so a first call can absorb one-time allocations before a second is measured.
    OvpFemPhysics::FemResultType fill() { return physics->fillElementData(element, sets->matrices, sets->vectors); }
    int points() const { return physics->elementIntegrationRule(element->type())->numPoints(); }

    Model model;
    OvpMechanicalPhysics* physics = nullptr;
    const OvElement* element = nullptr;
    std::unique_ptr<ElementSets> sets;
};

// Blocks from operator new and the dense-matrix library's aligned ones.
inline long heapAllocations() { return OvAllocationCount() + OvpAlignedAllocationCount(); }

}  // namespace solidtest
