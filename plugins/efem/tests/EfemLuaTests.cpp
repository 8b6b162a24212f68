// The enriched mesh's Lua objects driven by a solution script: 1-based
// indices, sub-element and fracture editing, their refusals, foreign
// elements and objects left stale by removals.

#include "tests/EfemModelFixture.h"

#include "lua/EfemLuaFracture.h"

#include "log/OvLogCategory.h"

namespace {

// Steps build on the state left by earlier ones, so their order matters. fails() takes the method
// and its arguments apart, so the call itself runs inside pcall, and it searches for the text with
// plain matching, since dots and parentheses would otherwise act as Lua patterns. Vertex 4 of the
// left piece lies on the parent's fourth corner, mesh node 5, while vertex 2 at (0, -1) lies on no
// corner and gives nil. Splitting the crack path (1, 1, 2) at node 6 makes the second path (1, 6,
// 2); splitting the cut (1, 0, 4) at 2 makes the second (1, 2, 4).
const QByteArray script = R"(
local function fails(msg, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok, 'no error for ' .. msg)
  assert(tostring(err):find(msg, 1, true), tostring(err))
end
local m = modelData:mesh('e')
local e = m:element(1)
assert(not e:enriched() and m:numRegularSubElements(e) == 0)
fails("Error: Invalid index in call to 'mesh':element().", m.element, m, 0)
fails("Error: Invalid index in call to 'mesh':element().", m.element, m, 7)
local left = Matrix({{-1, 0, 0, -1}, {-1, -1, 1, 1}})
assert(m:addSubElement(e, 'quad4', false, left) == 1)
assert(e:enriched() and m:element(1):enriched())
-- A fracture piece goes to the end of the list.
assert(m:addSubElement(e, 'tri3', true, Matrix({{0, 0, 0}, {-1, 0, 1}})) == 2)
local s = m:subElement(e, 2)
assert(s:fracture() and s:type() == 'tri3' and s:firstGaussPoint() == m:subElement(e, 1):numGaussPoints())
assert(s:nodeCoordinates():toString() == '[0, 0, 0], [-1, 0, 1]')
assert(m:fractureSubElement(e, 1):type() == 'tri3')
fails("Error: invalid rule set in call to mesh:addSubElement().", m.addSubElement, m, e, 'quad4', false, left, 0)
fails("Error: Invalid sub-element type in call to 'mesh':addSubElement().", m.addSubElement, m, e, 'quad5', false, 5)
fails("Error: Invalid coordinate matrix size in call to 'mesh':addSubElement().",
      m.addSubElement, m, e, 'tri3', true, left)
fails("Error: Unsupported sub-element type for this element in call to 'mesh':addSubElement().",
      m.addSubElement, m, e, 'bar2', false, Matrix(2, 2))
fails("Error: Invalid index in call to 'mesh':subElement().", m.subElement, m, e, 0)
fails("Error: Invalid index in call to 'mesh':subElement().", m.subElement, m, e, 3)
fails("Error: Invalid index in call to 'mesh':fractureSubElement().", m.fractureSubElement, m, e, 2)
fails("userdata expected, got number", m.numRegularSubElements, m, 1)
-- An element of another enriched mesh is refused.
fails("Error: Invalid element in call to 'mesh':addSubElement().",
      m.addSubElement, m, modelData:mesh('f'):element(1), 'quad4', false, left)

-- Vertices at the parent's corners name its nodes.
local x = m:nodeCoordAccessor()
local r = m:subElement(e, 1)
assert(r:nodeIndex(e, 1, x) == 1 and r:nodeIndex(e, 4, x) == 5)
assert(r:nodeIndex(e, 2, x) == nil)
fails("Error: Invalid index in call to 'subElement':nodeIndex().", r.nodeIndex, r, e, 5, x)
fails("Error: Invalid element in call to 'subElement':nodeIndex().", r.nodeIndex, r, m:element(2), 1, x)

local rule = m:enrichedElementRegularIntegrationRule(e)
assert(rule:ruleName() == 'efem')
assert(m:enrichedElementRegularIntegrationRule(m:element(2)):ruleName() ~= 'efem')
fails("Error: invalid rule set in call to mesh:enrichedElementRegularIntegrationRule().",
      m.enrichedElementRegularIntegrationRule, m, e, 0)
assert(m:enrichedElementFractureIntegrationRule(s):numPoints() == s:numGaussPoints())

assert(m:addGaussAttributeSet(ValueInfo('gauss attribute', {id = 'g'})))
assert(m:enrichedGaussAttributeAccessor('nope') == nil)
local g = m:enrichedGaussAttributeAccessor('g')
assert(g:numPoints(e) == r:numGaussPoints() + s:numGaussPoints())
assert(not pcall(m.enrichedGaussAttributeAccessor, m, 'g', m:numGaussAttributeStates('g'), false))

-- Removed records leave their objects stale.
m:removeSubElement(e, 1)
fails("Error: efemSubElement object is no longer valid.", s.type, s)
assert(m:numRegularSubElements(e) == 0 and m:numFractureSubElements(e) == 1)
fails("Error: invalid sub-element index in call to mesh:removeSubElement().", m.removeSubElement, m, e, 2)
m:clearSubElements()
fails("object is no longer valid.", rule.numPoints, rule)
assert(m:numFractureSubElements(e) == 0)

local f = m:addNaturalFracture({0, 0, 1, 0, 2, 1})
assert(f:numPoints() == 3 and m:numNaturalFractures() == 1)
assert(f:pointCoordinate(3):toString() == '[2], [1]')
assert(m:addNaturalFracture(Matrix({0, 1, 2, 3})):numPoints() == 2)
fails("Error: Invalid index in call to 'fracture':pointCoordinate().", f.pointCoordinate, f, 4)
fails("Invalid number of values in point list in call to 'mesh':addNaturalFracture().",
      m.addNaturalFracture, m, {0, 0, 1, 0, 2})
fails("Invalid point list in call to 'mesh':addNaturalFracture().", m.addNaturalFracture, m, Matrix(2, 2))
fails("Error: Invalid index in call to 'mesh':naturalFracture().", m.naturalFracture, m, 3)
fails("Error: Invalid second node index in call to 'fracture':appendCrackPath(). Node doesn't belong to the element.",
      f.appendCrackPath, f, 1, 1, 3, true)
fails("Error: Invalid element index in call to 'fracture':appendCrackPath().", f.appendCrackPath, f, 7, 1, 2, true)
f:appendCrackPath(1, 1, 2, true)
local a, b, c = f:crackPath(1)
assert(a == 1 and b == 1 and c == 2)
f:splitCrackPath(1, 6)
a, b, c = m:naturalFracture(1):crackPath(2)
assert(f:numCrackPaths() == 2 and a == 1 and b == 6 and c == 2)
fails("Error: Invalid node index in call to 'fracture':splitCrackPath(). Node doesn't belong to the element.",
      f.splitCrackPath, f, 1, 3)
f:appendElemCutPos(1, 0, 4, true)
fails("Error: Invalid second edge index in call to 'fracture':appendElemCutPos().", f.appendElemCutPos, f, 1, 0, 5, true)
f:splitElemCutPos(1, 2)
a, b, c = f:elemCutPos(2)
assert(f:numElemCutPos() == 2 and a == 1 and b == 2 and c == 4)
fails("Error: Invalid edge index in call to 'fracture':splitElemCutPos().", f.splitElemCutPos, f, 1, 5)
print('script done')
)";

// The checks live in the Lua script: a failed assert there raises an error and ends the script at
// that point, so the C++ side has to look only at the run's result and at the last printed line.
// To add a check, put it before that print and mind which sub-elements and fractures exist by
// then.
TEST_F(EfemMeshModel, LuaObjectsEditAndRefuse)
{
    // Mesh 'f' has the same grid as 'e' and is there for one check: its element 1 has a valid
    // index, yet addSubElement() on 'e' must refuse it, which shows that belonging to the mesh is
    // tested and not just the number.
    ASSERT_TRUE(model.loadModel(OvModelHarness::withScript(
        "Simulation{ name = 'test', options = { maxThreads = 0 } }\nStateVar{ id = 'T' }\n" + mesh("e", "Efem.mesh", grid) +
            mesh("f", "Efem.mesh", grid),
        script)))
        << model.log();
    // This is a non-fatal check, so after a failed run the next one is still evaluated and
    // reported too.
    EXPECT_TRUE(model.run()) << model.log();
    // The print is the script's last statement, so finding its text shows that the asserts before
    // it were all reached and passed.
    EXPECT_TRUE(model.logged("script done")) << model.log();
}

// Builds the Lua-side object directly in C++, with no script, so that valid() can be asked before
// and after the mesh drops the fracture.
TEST_F(EfemMeshModel, FractureObjectsGoStaleWithTheirFractures)
{
    ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", grid))) << model.log();
    EfemOrvaMesh* m = efem();
    // Four values make two points of two coordinates, (0, 0) and (1, 1).
    auto* f = new EfemFracture(2, 2, {0, 0, 1, 1});
    // The mesh is handed the raw pointer and nothing here deletes it; f is not used again once the
    // fractures are cleared.
    m->addNaturalFracture(f);
    // Declared before the object that is given it, so it is destroyed after that object.
    const OvLogCategory log(QStringLiteral("test"));
    EfemLuaFracture object(f, m, log);
    // Without this check an object that was never valid would pass the test as well.
    EXPECT_TRUE(object.valid());
    // The object outlives this call, so valid() has to give its answer when the fracture is no
    // longer in the mesh.
    m->clearNaturalFractures();
    EXPECT_FALSE(object.valid());
}

}  // namespace
