#pragma once
// The cut block of the hydro-mechanics tests as a run: the model text and
// the script of its four transient steps, for every coupled kernel.

#include "tests/EfemCoupledModels.h"
#include "tests/EfemCutBlock.h"
#include "tests/EfemModelFixture.h"

#include <QByteArray>

#include <functional>

namespace efem_cut_block {

// The 3 x 3 x 3 block cut by a plane (enriched by efem.init), an open crack
// with leak-off, its bottom held, its top pulled up and drained (and heated
// for the thermal kernel), four transient steps. The two-phase kernel
// ("multiPhasic") starts unsaturated at 30 kPa (Pbb 10 kPa) with Pa2 = 20
// on the top, so the saturation varies; "saturated" starts at pc = 0 with
// Pa2 = -20 on the top instead, pc <= 0 everywhere. Each step prints its
// iterations; "final:" holds every node and ghost node value, "shared:" the
// fields of the single-phase kernel (u, a1, P, Pa1, Pf).
struct CutBlockRun {
    QByteArray text;
    std::function<QByteArray(int, bool)> script;
};

inline CutBlockRun cutBlockRun(const Plane& plane, const QByteArray& kernel, const QByteArray& file,
                               const QByteArray& tolerance)
{
    const Cuts cuts(plane);
    QByteArray bottom, top;
    for (int n = 0; n < (kCells + 1) * (kCells + 1) * (kCells + 1); ++n) {
        const double z = nodeAt(n)[2];
        if (z == 0.0 || z == kCells)
            (z == 0.0 ? bottom : top) += QByteArray::number(n + 1) + ",";
    }
    const QByteArray free = "defVal = 1e20";
    const QByteArray bcs =
        "BoundaryCondition{ id = 'q', type = 'node displacements', mesh = 'e', properties = {{ id = 'ux', " + free +
        " }, { id = 'uy', " + free + " }, { id = 'uz', " + free + " }}, nodeValues = {{ 'bottom', 0, 0, 0 },"
        " { 'top', 1e20, 1e20, 1e-4 }} }\n"
        "BoundaryCondition{ id = 'f', type = 'node pore pressure', mesh = 'e', properties = {{ id = 'P' }},"
        " nodeValues = {{ 'top', 0 }} }\n"
        "BoundaryCondition{ id = 't', type = 'node temperature', mesh = 'e', properties = {{ id = 'T' }},"
        " nodeValues = {{ 'top', 10 }} }\n"
        "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n";
    CutBlockRun run;
    run.text = coupled3DModel(
        blockNodes(), blockCells(),
        ", naturalFractures = {{{0,0,0},{1,1,1}, 'NaturalFrac', 'Open'}}, fractureData = {{" + cuts.points + "}, {" +
            cuts.records + "}}, nodeSetData = {{ id = 'bottom', nodeList = {" + bottom + "} }, { id = 'top', "
            "nodeList = {" + top + "} }}",
        "", bcs);
    QByteArray& text = run.text;
    text.replace("Lkt = 0, Lkb = 0", "Lkt = 1e-6, Lkb = 1e-6");
    const bool thermal = kernel == "nonIsoThermal", drained = kernel.startsWith("drained");
    const bool saturated = kernel.startsWith("saturated") || drained;
    // "saturated" Pa2 [BC]: Brooks-Corey with BC, van Genuchten else;
    // "drained" Pa2 [BC] the same start, its top back at -20 after step 2.
    const bool brooksCorey = kernel.endsWith("BC");
    const int head = drained ? 7 : 9;
    const QByteArray pcTop = saturated ? kernel.mid(head, brooksCorey ? kernel.size() - head - 2 : -1) : QByteArray("20");
    const bool multi = saturated || kernel == "multiPhasic";
    if (thermal)
        text.replace("boundaryConditions = { 'q', 'f' }", "boundaryConditions = { 'q', 'f', 't' }");
    if (multi) {
        // Pa2 on the top in the same condition as P.
        text.replace("properties = {{ id = 'P' }}, nodeValues = {{ 'top', 0 }}",
                     "properties = {{ id = 'P' }, { id = 'Pa2' }}, nodeValues = {{ 'top', 0, " + pcTop + " }}");
        text.replace("nodeList = {" + top + "} }}", "nodeList = {" + top + "} }}, gaussAttributes = {{ id = 'Sw' }}");
        text.replace("materials = 'poroElastic'", "materials = 'poroElastic', gaussAttributes = { Sw = 'Sw' }");
    }
    const QByteArray nodeVars = thermal ? "'u', 'a1', 'P', 'Pa1', 'T', 'Ta1'"
                                : multi ? "'u', 'a1', 'P', 'Pa1', 'Pa2', 'Pa3'"
                                        : "'u', 'a1', 'P', 'Pa1'";
    const QByteArray ghostVars = thermal ? "'Pf', 'Td'" : multi ? "'Pf', 'Pfnw'" : "'Pf'";
    const QByteArray option = thermal ? ", nonIsoThermal = true"
                              : multi ? ", multiPhasic = true, saturationRelativePermeabilityModel = '" +
                                            QByteArray(brooksCorey ? "BrooksAndCorey" : "vanGenuchtenMualem") + "'"
                                      : "";
    // Unsaturated at 30 kPa at the start, every node and ghost node.
    const QByteArray start = multi && !saturated ? R"(
if not restore then
  local pc, pcf = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pfnw')
  for i = 1, mesh:numNodes() do pc:setValue(i, 30) end
  for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do pcf:setValue(i, 30) end
end
)" : "";
    // Saturated, the nodes below the top and the ghost nodes end at the
    // entry pressure (0 van Genuchten, Pbb = 10 Brooks-Corey), Pa3 at 0.
    const QByteArray held = saturated && !drained ? "local entry = " + QByteArray(brooksCorey ? "10" : "0") +
                                            "\nlocal isTop = {}\nfor _, n in ipairs({" + top +
                                            "}) do isTop[n] = true end\n"
                                      : QByteArray("local entry\n");
    run.script = [=](int first, bool restore) {
        return "local first, restore = " + QByteArray::number(first) + ", " + (restore ? "true" : "false") +
               "\nlocal drained = " + (drained ? "true" : "false") +
               "\nlocal nodeVars, ghostVars = { " + nodeVars + " }, { " + ghostVars + " }\n" + held +
               "local s = efem.init('p', 'ns', { type = 'transient nonlinear', tolerance = " + tolerance + " },"
               " { noPostProcessing = true" + option + " })\n" + restartLua(file, restore) + start + R"(
-- Drained: the lowest saturation of every point after each step.
local function lowest()
  local plain, enriched, low = mesh:gaussAttributeAccessor('Sw'), mesh:enrichedGaussAttributeAccessor('Sw'), 1
  for c = 1, mesh:numCells() do
    local cell = mesh:cell(c)
    local Sw = cell:enriched() and enriched or plain
    for ip = 1, Sw:numPoints(cell) do low = math.min(low, Sw:value(cell, ip)) end
  end
  return low
end
for step = first, 4 do
  if drained and step == 3 then
    modelData:boundaryCondition('f'):propertyAccessor('Pa2'):setValue(1, -20)
    modelData:boundaryCondition('f'):reloadNodeBoundaryData(1)
  end
  local _, _, converged, n = efem.step(s, 100, true)
  print(string.format('step %d in %d', step, n))
  if drained then print(string.format('lowest Sw %d %.17g', step, lowest())) end
  if converged ~= 1 then error(string.format('Step %d did not converge', step)) end
  if step == (drained and 1 or 2) and not restore then save() end
end
local function text(v)
  if type(v) == 'number' then return string.format(' %.17g', v) end
  return string.format(' %.17g %.17g %.17g', v(1), v(2), v(3))
end
local line, shared, moved = 'final:', 'shared:', 0
for k, id in ipairs(nodeVars) do
  local values = mesh:nodeValueAccessor(id)
  for i = 1, mesh:numNodes() do
    line = line .. text(values:value(i))
    if k <= 4 then shared = shared .. text(values:value(i)) end
  end
end
local ghosts, seen = {}, {}
for c = 1, mesh:numCells() do
  local cell = mesh:cell(c)
  for k = cell:numNodes() + 1, cell:totalNumNodes() do
    local g = cell:nodeIndex(k)
    if not seen[g] then seen[g] = true ghosts[#ghosts + 1] = g end
  end
end
for _, id in ipairs(ghostVars) do
  local values = mesh:nodeValueAccessor(id)
  for _, g in ipairs(ghosts) do
    line = line .. text(values:value(g))
    if id == 'Pf' then
      shared = shared .. text(values:value(g))
      moved = math.max(moved, math.abs(values:value(g)))
    end
  end
end
print(line)
print(shared)
if entry then
  local Pa2, Pa3, Pfnw, off = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pa3'), mesh:nodeValueAccessor('Pfnw'), 0
  for i = 1, mesh:numNodes() do
    if not isTop[i] then off = math.max(off, math.abs(Pa2:value(i) - entry), math.abs(Pa3:value(i))) end
  end
  for _, g in ipairs(ghosts) do off = math.max(off, math.abs(Pfnw:value(g) - entry)) end
  print(string.format('held off %.3e', off))
end
print(string.format('%d ghost nodes, fracture pressure %.3e', #ghosts, moved))
print('script done')
)";
    };
    return run;
}

}  // namespace efem_cut_block
