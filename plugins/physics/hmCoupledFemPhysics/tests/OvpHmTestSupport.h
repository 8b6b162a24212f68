/*
 * Builds whole models as input text and checks what the program computes from them. Column::text
 * and dualPorosityModel return every declaration a model needs, and restartScript returns the Lua
 * that steps physics 'hm' with solver 'ns' and dumps mesh 'm', so it fits a Column model.
 * meshValues then flattens a mesh into plain numbers that expectSameValues compares between two
 * runs. expectStiffnessIsDerivative works on a single element of a model instead and writes to its
 * nodal values. The pieces meet only through ids inside strings, so an id changed in one string
 * has to change in the others.
 */
#pragma once
// The models and checks the tests and benchmarks of the plugin share.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "physics/OvpFemPhysicsCommon.h"

#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <gtest/gtest.h>

#include <QString>

#include <armadillo>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace hmtest {

// The state variables declared in the order the mesh lists them, which
// numbers their dofs; "T" is one no physics of the model uses.
inline QByteArray declarations(const QByteArray& order, int dim)
{
    QByteArray out;
    // Items are matched with their single quotes on, so "'u', 'P'" yields two declarations; an
    // item that matches none of the three is skipped without a message.
    for (const QByteArray& item : order.split(',')) {
        const QByteArray id = item.trimmed();
        if (id == "'u'")
            out += "StateVar{ id = 'u', unit = 'm', dim = " + QByteArray::number(dim) + " }\n";
        else if (id == "'P'")
            out += "StateVar{ id = 'P', unit = 'kPa' }\n";
        else if (id == "'T'")
            out += "StateVar{ id = 'T', unit = 'K' }\n";
    }
    return out;
}

// A column of n cells (quad4, or quad8 with nodes on the mid-sides), width
// 0.25 m and height 1 m, starting at x = x0: the sides on rollers, the base
// fixed and sealed, the top drained and loaded by 100 kPa. E = 1e4 kPa,
// nu = 0.25 (constrained modulus 12000 kPa), K = 1e-7 m/s, gw = 10,
// incompressible constituents.
struct Column {
    // At least 1, since text() divides the height by it.
    int cells = 4;
    // Adds the mid-side nodes, switches the cell type to quad8 and sets isoParametric = false on
    // the physics.
    bool quadratic = false;
    QByteArray type = "PlaneStrain";
    // Pasted as it stands behind the last entry of the PhysicalMethod, so a non-empty value has to
    // begin with a comma.
    QByteArray keys;
    // Goes both to declarations() and into the stateVars list of the mesh, which keeps the two in
    // the same order.
    QByteArray stateVars = "'u', 'P'";
    double x0 = 0.0;

    QByteArray text() const
    {
        // 17 significant digits bring a double back unchanged when the text is read.
        auto num = [](double v) { return QByteArray::number(v, 'g', 17); };
        const double w = 0.25, H = 1.0;
        QByteArray nodes, quads, sides, base, top;
        int count = 0;
        // Returns the number of the node just added, counted from 1; that leaves 0 free to mean
        // "no node".
        auto add = [&](double x, double y) {
            nodes += "{" + num(x0 + x) + ", " + num(y) + "}, ";
            return ++count;
        };
        // level[j] holds the left, right and middle node of the horizontal line j, and between[j]
        // the left and right mid-height nodes of cell j. There is one line more than there are
        // cells.
        std::vector<std::array<int, 3>> level(cells + 1);
        std::vector<std::array<int, 2>> between(cells);
        for (int j = 0; j <= cells; ++j) {
            // H is a double and comes first, so the division is not an integer one: with 4 cells
            // the lines lie at 0, 0.25, 0.5, 0.75 and 1.
            const double y = H * j / cells;
            // The entries of a braced list are evaluated from left to right, which fixes the
            // numbering: quad4 lines get 1, 2, then 3, 4; the first quad8 line gets 1, 2, 3 and
            // the mid-height nodes above it 4, 5.
            level[j] = {add(0, y), add(w, y), quadratic ? add(0.5 * w, y) : 0};
            sides += QByteArray::number(level[j][0]) + ", " + QByteArray::number(level[j][1]) + ", ";
            if (quadratic && j < cells) {
                between[j] = {add(0, y + 0.5 * H / cells), add(w, y + 0.5 * H / cells)};
                sides += QByteArray::number(between[j][0]) + ", " + QByteArray::number(between[j][1]) + ", ";
            }
        }
        for (int j = 0; j < cells; ++j) {
            // Corners run counterclockwise from the lower left, then the mid-sides follow in the
            // order bottom, right, top, left. The first quad4 cell is 1, 2, 4, 3; the first quad8
            // cell is 1, 2, 7, 6, 3, 5, 8, 4.
            const auto &a = level[j], &b = level[j + 1];
            QList<int> c{a[0], a[1], b[1], b[0]};
            if (quadratic)
                c << a[2] << between[j][1] << b[2] << between[j][0];
            quads += "{";
            for (int k : c)
                quads += QByteArray::number(k) + ", ";
            quads += "}, ";
        }
        // The middle node is 0 for quad4 and is left out; for quad8 it has to be fixed along with
        // the corners.
        for (int k : {level[0][0], level[0][1], level[0][2]})
            if (k)
                base += QByteArray::number(k) + ", ";
        // Only the two corners, for quad8 too, so the drained condition names no mid-side node.
        top = QByteArray::number(level[cells][0]) + ", " + QByteArray::number(level[cells][1]);
        // The load sits on edge 3 of the last cell, the one from its third to its fourth corner,
        // which is the top because of the corner order above. 'sides' gives ux alone and leaves uy
        // at its default, while 'base' gives both.
        return "Simulation{ name = 'hm', options = { maxThreads = 0 } }\n" + declarations(stateVars, 2) +
               "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'E', unit = 'kPa' }, "
               "{ id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'Pht' }, { id = 'K', unit = 'm/s' }, "
               "{ id = 'gw', unit = 'kN/m3' } }, values = {{ id = 'one', E = 1e4, nu = 0.25, h = 1, Pht = 0.3, "
               "K = 1e-7, gw = 10 }} }\n"
               "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', stateVars = { " +
               stateVars + " }, cellProperties = { 'mat' }, nodeData = { " + nodes +
               " }, cellData = {{ cellType = '" + (quadratic ? "quad8" : "quad4") +
               "', cellGroup = 'all', mat = 1, cellList = { " + quads +
               " } }}, nodeSetData = { { id = 'sides', nodeList = { " + sides + " } }, { id = 'base', nodeList = { " +
               base + " } }, { id = 'top', nodeList = { " + top + " } } }, boundaryEdgeData = { { id = 'top', "
               "cellList = { { " + QByteArray::number(cells) + ", 3 } } } } }\n"
               "BoundaryCondition{ id = 'supports', type = 'node displacements', mesh = 'm', properties = { "
               "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 } }, nodeValues = { { 'sides', 0 }, "
               "{ 'base', 0, 0 } } }\n"
               "BoundaryCondition{ id = 'drained', type = 'node pore pressure', mesh = 'm', properties = { "
               "{ id = 'P', unit = 'kPa' } }, nodeValues = { { 'top', 0 } } }\n"
               "BoundaryCondition{ id = 'load', type = 'pressure load', mesh = 'm', properties = { "
               "{ id = 'pl', unit = 'kPa' } }, edgeValues = { { 'top', 100 } } }\n"
               "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
               "PhysicalMethod{ id = 'hm', typeName = 'HmCoupledFemPhysics." + type +
               "', type = 'fem', mesh = 'm', materials = 'poroElastic', boundaryConditions = { 'supports', "
               "'drained', 'load' }" + (quadratic ? ", isoParametric = false" : "") + keys + " }\n";
    }
};

// One unit cell (quad4, or quad8 without mid-side pressures), every node
// fixed; the constants name the values of the material entry (scalars or
// lists in braces).
inline QByteArray dualPorosityModel(const QByteArray& constants, bool quadratic = false, const QByteArray& keys = "",
                                    const QByteArray& material = "coupledDualPorosity")
{
    // The property declarations are derived from the constants, so a test states each name once.
    // "E = 1e4, a = {1, 2}" gives { id = 'E' } and { id = 'a', dim = 2 }.
    QByteArray names;
    int depth = 0, start = 0;
    for (int i = 0; i <= constants.size(); ++i) {
        // A comma is made up past the end so that the last item is closed like the others.
        const char c = i < constants.size() ? constants[i] : ',';
        // The depth keeps commas inside braces from splitting an item; braces must balance, or the
        // items after the open one are lost.
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (c != ',' || depth > 0)
            continue;
        const QByteArray item = constants.mid(start, i - start);
        // Moved on before the test for '=', so that a piece without one, such as the blank after a
        // trailing comma, is dropped and does not run into the next item.
        start = i + 1;
        const int eq = item.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = item.left(eq).trimmed(), v = item.mid(eq + 1).trimmed();
        // A list declares its length.
        const QByteArray dim = v.startsWith('{') ? ", dim = " + QByteArray::number(v.count(',') + 1) : "";
        names += "{ id = '" + name + "'" + dim + " }, ";
    }
    const QByteArray nodes = quadratic ? "{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}"
                                       : "{0, 0}, {1, 0}, {1, 1}, {0, 1}";
    const QByteArray cell = quadratic ? "{1, 2, 3, 4, 5, 6, 7, 8}" : "{1, 2, 3, 4}";
    return "Simulation{ name = 'dp', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 2 }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\n"
           "StateVar{ id = 'Pf', unit = 'kPa' }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { " +
           names + " }, values = {{ id = 'rock', " + constants +
           " }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm', "
           "stateVars = { 'u', 'P', 'Pf' }, cellProperties = { 'mat' }, nodeData = { " +
           nodes + " }, cellData = {{ cellType = '" + (quadratic ? "quad8" : "quad4") +
           "', cellGroup = 'all', mat = 1, cellList = { " + cell +
           " } }}, nodeSetData = { { id = 'all', nodeList = { 1, 2, 3, 4" + (quadratic ? ", 5, 6, 7, 8" : "") +
           " } } } }\n"
           "BoundaryCondition{ id = 'fixed', type = 'node displacements', mesh = 'm', properties = { "
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 } }, nodeValues = { { 'all', 0, 0 } } }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'dp', typeName = 'HmCoupledFemPhysics.DualPorosity', type = 'fem', mesh = 'm', "
           "materials = '" + material + "', boundaryConditions = { 'fixed' }" +
           (quadratic ? ", isoParametric = false" : "") + keys + " }\n";
}


// K of one element against central differences of its internal forces, at
// random nodal values; scale[i] sizes the values of state variable i.
inline void expectStiffnessIsDerivative(OvpFemPhysicsCommon* p, const OvElement* e, const std::vector<double>& scale)
{
    // Needs a nonzero scale for each state variable, as the differences are divided by it. The
    // nodal values are not put back: on return they hold the last perturbed state.
    const OvElementDof* map = p->dofMapping(e);
    ASSERT_NE(map, nullptr);
    const int nd = map->numDof();
    // Entry a: state variable, component.
    std::vector<std::pair<int, int>> of(nd);
    // A dof belongs to the state variable whose range, from baseDof(i) over the size of its info,
    // contains it; the offset in that range is the component.
    for (int a = 0; a < nd; ++a)
        for (int i = 0; i < p->svCount(); ++i)
            if (map->dof(a) >= p->baseDof(i) && map->dof(a) < p->baseDof(i) + p->svAc(i)->info()->size())
                of[a] = {i, map->dof(a) - p->baseDof(i)};
    auto set = [&](const arma::vec& x) {
        for (int a = 0; a < nd; ++a) {
            OvValueAccessor* ac = p->svAc(of[a].first);
            const int node = e->nodeIndex(map->node(a));
            // The vector copies the present values of the node, so writing it back changes one
            // component and keeps those set by earlier entries.
            arma::vec v(ac->value(node), ac->info()->size());
            v(of[a].second) = scale[of[a].first] * x(a);
            ac->setValue(node, v.memptr());
        }
    };
    OvpFemVectorSet vectors;
    vectors.initTypes(OvpFemVectorSet::MatchingVectors, 1, int(OVP_FEM_INTERNAL_FORCE_VECTOR));
    vectors.adjustSizes(0, 0, 64);
    // The set without matrix types serves the difference runs, which need the forces alone.
    OvpFemMatrixSet matrices, none;
    matrices.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 1, int(OVP_FEM_K_MATRIX));
    matrices.adjustSizes(0, 64, false);
    none.initTypes(nullptr, OvpFemMatrixSet::MatchingMatrices, 0);
    none.adjustSizes(0, 64, false);
    ASSERT_TRUE(p->beforeElementStiffnessLoop(matrices, vectors));
    // The result is returned by value because both evaluations of a difference fill the same
    // vector set.
    auto forces = [&](const arma::vec& x) {
        set(x);
        vectors.prepareSet(nd);
        none.prepareSet(nd);
        // An EXPECT, since an ASSERT returns without a value and cannot stand in a lambda that
        // returns a vector.
        EXPECT_EQ(p->fillElementData(e, none, vectors), OvpFemPhysics::FemOk);
        return arma::vec(vectors.vector(OVP_FEM_INTERNAL_FORCE_VECTOR));
    };
    // A fixed seed gives the same state on each run; randu draws from 0 to 1, so a value lies
    // between 0 and its scale.
    arma::arma_rng::set_seed(7);
    const arma::vec x0 = arma::randu<arma::vec>(nd);
    set(x0);
    matrices.prepareSet(nd);
    vectors.prepareSet(nd);
    ASSERT_EQ(p->fillElementData(e, matrices, vectors), OvpFemPhysics::FemOk);
    // Copied out at x0, before the loop below moves the nodal values.
    const arma::mat K = matrices.matrix(OVP_FEM_K_MATRIX);
    ASSERT_EQ(K.n_rows, arma::uword(nd));
    const double h = 1e-4;
    for (int b = 0; b < nd; ++b) {
        arma::vec xp = x0, xm = x0;
        xp(b) += h;
        xm(b) -= h;
        // x is dimensionless, so a step h changes the real value by h * scale: with scale 100 the
        // step is 0.01. Dividing by the scale as well gives the derivative by the real value,
        // which is what K holds.
        const arma::vec column = (forces(xp) - forces(xm)) / (2 * h * scale[of[b].first]);
        // The limit is relative to the column. The small addend lets a column of zeros pass, as 0
        // < 0 would fail.
        EXPECT_LT(arma::norm(column - K.col(b)), 1e-6 * (arma::norm(K.col(b)) + 1e-12)) << "column " << b;
    }
}

// Eight steps of dt of physics "hm" under the linear transient solver,
// each after the Lua lines eachStep (which see s and step); "save" writes
// the state after step 4 to file, "restore" reads it and goes on from
// step 5; "half" saves and stops there, "peek" restores and stops.
inline QByteArray restartScript(const char* mode, const QString& file, double dt, const QByteArray& eachStep = "")
{
    // Any other mode runs the eight steps straight through. The path lands in a single-quoted Lua
    // string unescaped, so it must hold no quote or backslash.
    const QByteArray m(mode), step = QByteArray::number(dt, 'g', 17);
    // saveAndRestore is true for 'file' and nil, that is absent, for 'restore'. The time is
    // computed from the step number, so a restored run reaches step 5 at 5 * dt like the unbroken
    // one. first = 5 and step == 4 belong together. 'half' and 'peek' both end with the state
    // after step 4 and can be compared directly.
    return "local s = fem.initTransientSolver('hm', 'ns')\n"
           "local function dump(mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file.toUtf8() +
           "', saveAndRestore = mode == 'file' or nil }\n"
           "  d:addGroupItem(modelData:mesh('m'))\n"
           "  return d\n"
           "end\n"
           "local first = 1\n"
           "if '" + m + "' == 'restore' or '" + m + "' == 'peek' then\n"
           "  local d = dump('restore')\n"
           "  if not (d:init() and d:load()) then error('no state restored') end\n"
           "  first = 5\n"
           "  if '" + m + "' == 'peek' then return end\n"
           "end\n"
           "for step = first, 8 do\n"
           "  setCurrentTime(step * " + step + ")\n" + eachStep +
           "  fem.transientStep(s, " + step + ", true)\n"
           "  if ('" + m + "' == 'save' or '" + m + "' == 'half') and step == 4 then\n"
           "    local d = dump('file')\n"
           "    if not (d:init() and d:save()) then error('no state saved') end\n"
           "    d:flush()\n"
           "    if '" + m + "' == 'half' then break end\n"
           "  end\n"
           "end\n";
}

// Every value the mesh holds, by id: the node state variables and
// attributes at every node, the Gauss attributes at every point.
inline std::map<QString, std::vector<double>> meshValues(const OvElementMesh* mesh)
{
    std::map<QString, std::vector<double>> out;
    // The cast serves only to ask for the lists of ids; nothing is changed through it.
    auto* m = const_cast<OvElementMesh*>(mesh);
    for (const QString& id : m->nodeStateVarIds() + m->nodeAttributeIds()) {
        std::unique_ptr<OvValueAccessor> ac(mesh->nodeValueAccessor(id, Unit(), mesh->logger()));
        // Values are appended node by node with the components of a node side by side; an id that
        // occurs in several lists would collect all of them in one vector.
        std::vector<double>& v = out[id];
        for (int n = 0; n < mesh->numNodes(); ++n)
            v.insert(v.end(), ac->value(n), ac->value(n) + ac->info()->size());
    }
    for (const QString& id : mesh->gaussAttributeIds()) {
        std::unique_ptr<OvGaussAccessor> ac(mesh->gaussAttributeAccessor(id, Unit(), mesh->logger()));
        std::vector<double>& v = out[id];
        // The number of points is asked for each cell, so cells of different types may share a
        // mesh.
        for (int c = 0; c < mesh->numCells(); ++c)
            for (int ip = 0; ip < ac->numPoints(mesh->cell(c)); ++ip) {
                const double* x = ac->valueAt(mesh->cell(c), ip, nullptr);
                v.insert(v.end(), x, x + ac->info()->size());
            }
    }
    return out;
}

inline void expectSameValues(const std::map<QString, std::vector<double>>& a,
                             const std::map<QString, std::vector<double>>& b, double tolerance)
{
    // Equal counts, together with finding each id of a in b, mean that the two sets of ids are the
    // same; a value present only in b cannot slip by.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [id, values] : a) {
        const auto other = b.find(id);
        ASSERT_NE(other, b.end()) << id.toStdString();
        ASSERT_EQ(other->second.size(), values.size()) << id.toStdString();
        // The limit is absolute near zero and relative for large values, measured on a: with
        // tolerance 1e-9 a value of 100 may differ by 1.01e-7.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(other->second[i], values[i], tolerance * (1 + std::abs(values[i])))
                << id.toStdString() << " " << i;
    }
}

}  // namespace hmtest
