#pragma once
// The closed two-phase block of the balance tests: the block of two rocks
// (3 x 3 x 3 unless sized; the top cell layer the second) as model text, the script that
// prints every node's and ghost node's capillary pressures around each
// step, and the non-wetting volume the retention law gives at those
// values, computed apart from the kernel's storage.

#include "tests/EfemCutBlock.h"

#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemMesh.h"
#include "mesh/EfemSubElement.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "model/OvSimulationData.h"
#include "model/OvSolutionData.h"
#include "physics/OvpFemPhysics.h"
#include "shape/OvShape.h"
#include "testsupport/OvModelHarness.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace efem_balance {

using namespace efem_cut_block;

// One material's retention data: Pbb, Srw, porosity; its permeability.
struct Rock {
    double Pbb = 10.0, Srw = 0.2, phi = 0.2, Kim = 1e-12;
};

// The stored saturation of the two-phase kernel: the law (Brooks-Corey,
// lambda 3, or van Genuchten-Mualem, n = 1 / 0.435, m = 0.565), its chord
// over the first tenth of Pbb above the entry pressure, 1 at and below it.
inline double storedSn(const Rock& r, bool vg, double pc)
{
    const auto law = [&](double p) {
        const double Se = vg ? (p > 0.0 ? std::pow(1.0 + std::pow(p / r.Pbb, 1.0 / 0.435), -0.565) : 1.0)
                             : (p > r.Pbb ? std::pow(r.Pbb / p, 3.0) : 1.0);
        return r.Srw + (1.0 - r.Srw) * Se;
    };
    const double entry = vg ? 0.0 : r.Pbb, width = 0.1 * r.Pbb;
    if (pc >= entry + width)
        return 1.0 - law(pc);
    return -(law(entry + width) - 1.0) / width * (std::max(pc, entry) - entry);
}

inline QByteArray values(const char* id, const Rock& r)
{
    return QByteArray("{ id = '") + id + "', E = 1000, nu = 0.25, K = 1e-5, gw = 10, Pht = " + number(r.phi) +
           ", Kww = 1e20, SPMax = 100, Kn = 1e6, Ks = 1e5, Kt = 1e5, Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, "
           "Lkt = 1e-6, Lkb = 1e-6, Srw = " + number(r.Srw) + ", Pbb = " + number(r.Pbb) +
           ", Ufnw = 2e-5, gnw = 8, Kim = " + number(r.Kim) + " }";
}

// The block, its top cell layer of rock 'two', the rest 'one';
// the displacements of the nodes below zHeld held (the enriched ones of the
// cut cells' nodes too; by default every node), the pressures of held
// ("{1, 0}": P at one corner) through a condition of those properties.
inline QByteArray blockModel(const Cuts* cuts, const Rock& one, const Rock& two, const QByteArray& held,
                      double zHeld = 1e9, const QByteArray& pressures = "{ id = 'P' }",
                      const BlockSize& size = {})
{
    QByteArray lower, upper, all, cut;
    const QByteArray cells = blockCells(size);
    int c = 0;
    for (const QByteArray& cell : cells.split('}')) {
        if (cell.indexOf('{') < 0)
            continue;
        (c++ < size.x * size.y * (size.z - 1) ? lower : upper) += cell.mid(cell.indexOf('{')) + "},";
    }
    for (int n = 0; n < size.numNodes(); ++n) {
        if (nodeAt(n, size)[2] > zHeld)
            continue;
        all += "{" + QByteArray::number(n + 1) + ", 0, 0, 0},";
        if (cuts && cuts->cutNode[size_t(n)])
            cut += "{" + QByteArray::number(n + 1) + ", 0, 0, 0},";
    }
    const QByteArray geometry =
        "coordinateDim = 3, coordinateUnit = 'm', cellProperties = { 'mat' }, nodeData = {" + blockNodes(size) +
        "}, cellData = {{ cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = {" + lower +
        "} }, { cellType = 'hex8', cellGroup = 'all', mat = 2, cellList = {" + upper + "} }}";
    const QByteArray fracture =
        cuts ? ", naturalFractures = {{{0,0,0},{1,1,1}, 'NaturalFrac', 'Open'}}, fractureData = {{" + cuts->points +
                   "}, {" + cuts->records + "}}"
             : QByteArray();
    return "Simulation{ name = 'balance', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 3 }\nStateVar{ id = 'a1', unit = 'm', dim = 3 }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pa1', unit = 'kPa' }\n"
           "StateVar{ id = 'Pf', unit = 'kPa', affectedNodes = 'both' }\nStateVar{ id = 'Pa2', unit = 'kPa' }\n"
           "StateVar{ id = 'Pa3', unit = 'kPa' }\nStateVar{ id = 'Pfnw', unit = 'kPa', affectedNodes = 'both' }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, "
           "{ id = 'Pht' }, { id = 'Kww', unit = 'kPa' }, { id = 'SPMax', unit = 'kPa' }, "
           "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, "
           "{ id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, "
           "{ id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Srw' }, "
           "{ id = 'Pbb', unit = 'kPa' }, { id = 'Ufnw', unit = 'kPa*s' }, { id = 'gnw', unit = 'kN/m3' }, "
           "{ id = 'Kim', unit = 'm2' }}, values = {" + values("one", one) + ", " + values("two", two) + "} }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', useGhostNodes = true, stateVars = { 'u', 'a1', 'P', 'Pa1', "
           "'Pf', 'Pa2', 'Pa3', 'Pfnw' }, " + geometry + fracture + ", gaussAttributes = {{ id = 'Sw' }} }\n"
           "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', "
           "defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 }}, nodeValues = {" + all +
           "} }\n"
           "BoundaryCondition{ id = 'a', type = 'node enriched displacements', mesh = 'e', properties = {{ id = "
           "'ax', defVal = 1e20 }, { id = 'ay', defVal = 1e20 }, { id = 'az', defVal = 1e20 }}, nodeValues = {" +
           (cut.isEmpty() ? QByteArray("{1, 0, 0, 0}") : cut) + "} }\n"
           "BoundaryCondition{ id = 'f', type = 'node pore pressure', mesh = 'e', properties = {" + pressures +
           "}, nodeValues = {" + held + "} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem.HydroMechanic3D', type = 'fem', mesh = 'e', "
           "materials = 'poroElastic', gaussAttributes = { Sw = 'Sw' }, boundaryConditions = { 'q', 'a', 'f' } }\n";
}

// The solver options of a script whose steps the solver may cut: a try
// that does not converge goes back to the step's start and the next try is
// a quarter of it, at most cuts times in a row (attemptsMax; no smaller
// increment bounds it); a quick one proposes a next try twice as long, up
// to the longest of the steps. advanceLua bounds the cuts over the script.
inline QByteArray cutOptions(unsigned cuts, const QByteArray& steps)
{
    double longest = 0.0;
    for (const QByteArray& dt : steps.split(','))
        longest = std::max(longest, dt.trimmed().toDouble());
    return ", attemptsMax = " + QByteArray::number(cuts) + ", timeMinIncrement = 0, timeMaxIncrement = " +
           number(longest);
}

// Lua of advance(s, dt): one of the script's steps of dt, in tries of the
// increment the solver proposes after each (the last one ends at dt); the
// tries and the cuts counted over the script, at most cuts of them. It
// returns the iterations of the last try.
inline QByteArray advanceLua(unsigned cuts)
{
    return "local tries, cuts, allowed = 0, 0, " + QByteArray::number(cuts) + R"(
local function advance(s, dt)
  local left, h, n = dt, dt, 0
  while left > 0 do
    local span = h < left * (1 - 1e-9) and h or left
    local next, _, converged, k = efem.step(s, span, true)
    tries, n = tries + 1, k
    if converged == 1 then left = span == left and 0 or left - span else cuts = cuts + 1 end
    if cuts > allowed then error(string.format('%d cuts, more than the %d allowed', cuts, allowed)) end
    h = next
  end
  return n
end
)";
}

// The script: pc at top on the top layer's nodes, below elsewhere, crack
// on the crack, then the steps; before and after each it prints "values k:"
// with every node's Pa2 and Pa3 and every ghost node's Pfnw. With cuts, the
// solver cuts a step's tries (cutOptions) and the script ends by printing
// "tries t cuts c".
inline QByteArray blockScript(const char* law, const char* scheme, double top, double below, const QByteArray& steps,
                       double crack, unsigned cuts = 0, const BlockSize& size = {})
{
    const int firstTop = size.numNodes() - (size.x + 1) * (size.y + 1);
    return "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = 1e-12, iterationsMax = 40, "
           "integrationScheme = '" + QByteArray(scheme) + "'" + (cuts ? cutOptions(cuts, steps) : QByteArray()) +
           " }, { noPostProcessing = true, multiPhasic = true, "
           "saturationRelativePermeabilityModel = '" + law + "' })\n"
           "local top, below, crack, steps = " + number(top) + ", " + number(below) + ", " + number(crack) + ", {" +
           steps + "}\n" + (cuts ? advanceLua(cuts) : QByteArray()) +
           "local mesh, firstTop = modelData:mesh('e'), " + QByteArray::number(firstTop) + R"(
local pc, pa, pcf = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pa3'), mesh:nodeValueAccessor('Pfnw')
for i = 1, mesh:numNodes() do pc:setValue(i, i > firstTop and top or below) end
for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do pcf:setValue(i, crack) end
local function show(k)
  local line = 'values ' .. k .. ':'
  for i = 1, mesh:numNodes() do line = line .. string.format(' %.17g %.17g', pc:value(i), pa:value(i)) end
  for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do
    line = line .. string.format(' %.17g', pcf:value(i))
  end
  print(line)
end
show(0)
)" + QByteArray(cuts ? R"(
for k, dt in ipairs(steps) do
  advance(s, dt)
  show(k)
end
print(string.format('tries %d cuts %d', tries, cuts))
)"
                     : R"(
for k, dt in ipairs(steps) do
  local _, _, converged, n = efem.step(s, dt, true)
  if converged ~= 1 then error('step ' .. k .. ' did not converge') end
  show(k)
end
)") + "print('script done')\n";
}

// The values of each "values k:" line: per node (Pa2, Pa3), then the ghost nodes' Pfnw.
inline std::vector<std::vector<double>> printedValues(const std::string& log)
{
    std::vector<std::vector<double>> out;
    for (const QString& line : QString::fromStdString(log).split('\n')) {
        const int at = line.indexOf(QStringLiteral("values "));
        if (at < 0)
            continue;
        std::vector<double> v;
        for (const QString& w : line.mid(line.indexOf(':', at) + 1).split(' ', Qt::SkipEmptyParts))
            v.push_back(w.toDouble());
        out.push_back(v);
    }
    return out;
}

// The non-wetting volume of the block at the printed values v: over the
// points of each cell's rule (a cut cell's pieces), phi Sn dV of each node
// at its own value on the point's side (pc + (s - n) Pa3, the lumped
// storage), and along each fracture piece Gap Sn A / 4 at each of its
// corners (rectangles); rock of the cell's layer. Also the pore volume and,
// where asked, the least of those node-side and corner values.
inline double stored(const OvModelHarness& run, const std::vector<double>& v, const Rock& one, const Rock& two, bool vg,
              double& pores, double* lowest = nullptr, const BlockSize& size = {})
{
    double least = std::numeric_limits<double>::infinity();
    const auto* mesh = dynamic_cast<const EfemMesh*>(run.mesh("e"));
    const auto* cells = dynamic_cast<const OvCellMesh*>(run.mesh("e"));
    const auto* physics = dynamic_cast<const OvpFemPhysics*>(run.data()->solutionData()->physics().value("p"));
    const int nodes = size.numNodes();
    if (!mesh || !cells || !physics)
        return -1.0;
    double volume = 0.0;
    pores = 0.0;
    arma::vec xi, N;
    for (int c = 0; c < cells->numCells(); ++c) {
        const auto* e = dynamic_cast<const EfemElement*>(cells->cell(c));
        const Rock& rock = c < size.x * size.y * (size.z - 1) ? one : two;
        const EfemEnrichedElementData* data = e->isEnriched() ? mesh->enrichedData(e) : nullptr;
        const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(e, physics->integrationRuleSet());
        pores += rock.phi;
        for (int p = 0; p < rule->numPoints(); ++p) {
            double w = 0.0;
            rule->integrationPoint(p, xi, &w);
            e->linearShape()->shapeValues(xi, N);
            const int s = data ? data->fractureNodeLists.at(p).at(0).at(0) : 0;
            for (int a = 0; a < 8; ++a) {
                const int n = e->nodeIndex(a);
                const int f = data ? s - data->nodeLists.at(a).at(0) : 0;
                const double side = v[size_t(2 * n)] + f * v[size_t(2 * n + 1)];
                least = std::min(least, side);
                volume += rock.phi * w / 8.0 * N(arma::uword(a)) * storedSn(rock, vg, side);
            }
        }
        if (!data)
            continue;
        int all[64];
        e->nodes(all, true);
        const int ghosts = e->totalNumNodes() - e->numNodes();
        if (data->numFractureSubElements() != 1 || ghosts != 4)
            return -1.0;
        const arma::mat& V = data->subElements[data->numRegularSubElements]->nodeCoordinates;
        arma::vec3 area(arma::fill::zeros);
        const arma::vec3 origin = nodeAt(e->nodeIndex(0), size);
        std::vector<arma::vec3> x;
        for (arma::uword k = 0; k < V.n_cols; ++k)
            x.push_back(origin + 0.5 * (V.col(k).head(3) + 1.0));
        for (size_t k = 0; k < x.size(); ++k)
            area += 0.5 * arma::cross(x[k], x[(k + 1) % x.size()]);
        const double A = arma::norm(area);
        pores += 1e-3 * A;
        for (int g = 0; g < ghosts; ++g) {
            const double corner = v[size_t(nodes + mesh->toLinearGhostIndex(all[8 + g]))];
            least = std::min(least, corner);
            volume += 1e-3 * A / 4.0 * storedSn(rock, vg, corner);
        }
    }
    if (lowest)
        *lowest = least;
    return volume;
}

}  // namespace efem_balance
