/*
 * Gives interpolation tests a mesh with known fields and a spatial index whose answers come from
 * sorting every point by distance. LuaTestIndex copies the node and Gauss point positions when it
 * is built, and each query measures all of them again. The fixture builds two such indexes over
 * the mesh of its base class, wraps them for Lua, and then runs a script that creates the fields
 * and helper globals. fillGauss is a separate step for tests that need values in g, and works only
 * after SetUp has made those globals.
 */
#pragma once
// The in-test mesh with fields for interpolation: the linear field
// f = 1 + 2x + 3y at the nodes ("f"), the vector u = (x, y) ("u"), an
// empty node attribute "h" for results and a Gauss attribute "g", and a
// brute-force spatial index over the nodes and the rule-set-0 Gauss points
// (the global si, capabilities "nearestNode" and "nearestGauss").

#include <QList>
#include <QPair>

#include <algorithm>
#include <memory>
#include <vector>

#include "LuaMeshFixture.h"
#include "OvLuaSpatialIndex.h"
#include "model/OvMultiGaussCoordinates.h"
#include "model/OvSpatialIndex.h"

class LuaTestIndex : public OvSpatialIndex
{
public:
    // The mesh and the accessor are only pointed to and must outlive the index. Positions are
    // copied now, so nodes moved later do not change the answers.
    LuaTestIndex(const OvElementMesh* mesh, const OvValueAccessor* coords, int ruleSet)
        : OvSpatialIndex(nullptr, "index", "", luaMeshLogger()), _mesh(mesh), _coords(coords), _ruleSet(ruleSet)
    {
        for (int n = 0; n < mesh->numNodes(); ++n) {
            const double* x = coords->valueAt(n, nullptr);
            // Only two coordinates are kept, so a query point must have two entries as well;
            // sorted() subtracts the vectors and Armadillo rejects unequal sizes.
            _nodes.push_back(arma::vec{x[0], x[1]});
        }
        // The points are taken with 0 here whatever ruleSet was passed; that argument changes only
        // what ruleSet() reports.
        OvMultiGaussCoordinates gauss(mesh, 0, coords);
        arma::vec x;
        for (int c = 0; c < mesh->numCells(); ++c) {
            // The element must be set before its points are counted or read. The cast relies on
            // every cell of the mesh being an OvElement.
            gauss.setElement(static_cast<const OvElement*>(mesh->cell(c)));
            for (int ip = 0; ip < gauss.numPoints(); ++ip) {
                gauss.coord(ip, x);
                // The position is copied into the entry, so x can be reused for the next point.
                _gauss.push_back({{c, ip}, x});
            }
        }
    }

    const char* pluginName() const override { return "test"; }
    const char* pluginType() const override { return "bruteForce"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    bool hasCapability(const QString& c) const override { return c == "nearestNode" || c == "nearestGauss"; }
    const OvMesh* mesh() const override { return _mesh; }
    const OvValueAccessor* coordAccessor() const override { return _coords; }
    bool activeOnly() const override { return false; }
    int ruleSet() const override { return _ruleSet; }
    bool isOutsideOfDomain(const arma::Col<double>&) const override { return false; }
    int numReferences() const override { return int(_gauss.size()); }
    // Needs at least one node, as the first entry is read unchecked. Equal distances go to the
    // lower index: (0.5, 0.5) is at squared distance 0.5 from grid nodes 0, 1, 3 and 4, and the
    // answer is 0.
    int getClosestNode(const arma::Col<double>& p, double& sqDist) const override
    {
        const auto all = sorted(p, _nodes);
        sqDist = all[0].first;
        return all[0].second;
    }
    void getClosestNodes(const arma::Col<double>& p, double radius, QList<int>& nodes,
                         QList<double>& sqDist) const override
    {
        // Distances are squared, so the radius is squared too, and a point exactly on it counts.
        // Results are appended nearest first, and the two lists stay in step.
        for (const auto& e : sorted(p, _nodes))
            if (e.first <= radius * radius)
                nodes.append(e.second), sqDist.append(e.first);
    }
    void getClosestNodes(const arma::Col<double>& p, int count, QList<int>& nodes,
                         QList<double>& sqDist) const override
    {
        const auto all = sorted(p, _nodes);
        // A count above the number of points gives them all; zero or less adds nothing.
        for (int k = 0; k < count && k < int(all.size()); ++k)
            nodes.append(all[k].second), sqDist.append(all[k].first);
    }
    const OvCell* getContainingCell(const arma::Col<double>&) const override { return nullptr; }
    QPair<int, int> getClosestGaussPoint(const arma::Col<double>& p, double& sqDist) const override
    {
        const auto all = sorted(p, points());
        sqDist = all[0].first;
        // sorted() gives a position in _gauss, whose entry holds the 0-based cell and point pair.
        return _gauss[all[0].second].first;
    }
    void getClosestGaussPoints(const arma::Col<double>& p, double radius, QList<QPair<int, int>>& found,
                               QList<double>& sqDist) const override
    {
        for (const auto& e : sorted(p, points()))
            if (e.first <= radius * radius)
                found.append(_gauss[e.second].first), sqDist.append(e.first);
    }
    void getClosestGaussPoints(const arma::Col<double>& p, int count, QList<QPair<int, int>>& found,
                               QList<double>& sqDist) const override
    {
        const auto all = sorted(p, points());
        for (int k = 0; k < count && k < int(all.size()); ++k)
            found.append(_gauss[all[k].second].first), sqDist.append(all[k].first);
    }

private:
    // Keeps the order of _gauss, so a position found by sorting also selects the matching cell and
    // point.
    std::vector<arma::vec> points() const
    {
        std::vector<arma::vec> out;
        for (const auto& g : _gauss)
            out.push_back(g.second);
        return out;
    }
    // (squared distance, position), ascending.
    static std::vector<std::pair<double, int>> sorted(const arma::Col<double>& p, const std::vector<arma::vec>& at)
    {
        std::vector<std::pair<double, int>> all;
        for (size_t k = 0; k < at.size(); ++k)
            all.emplace_back(arma::accu(arma::square(at[k] - p)), int(k));
        // A stable sort keeps points at equal distance in index order, which makes the expected
        // results of tests definite.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return all;
    }

    const OvMesh* _mesh;
    const OvValueAccessor* _coords;
    int _ruleSet;
    std::vector<arma::vec> _nodes;
    std::vector<std::pair<QPair<int, int>, arma::vec>> _gauss;
};

class LuaInterpolationTest : public LuaMeshTest
{
protected:
    // A message without the "[string ...]:1: " of Lua's argument errors.
    static std::string withoutChunk(const std::string& message)
    {
        // The marker is six characters long, hence the + 6: [string "f()"]:1: bad argument becomes
        // bad argument. Text lacking either part comes back unchanged.
        const size_t end = message.rfind("\"]:1: ");
        return message.rfind("[string ", 0) == 0 && end != std::string::npos ? message.substr(end + 6) : message;
    }

    void SetUp() override
    {
        // The base class creates the mesh and the Lua global m, which all the steps below use.
        LuaMeshTest::SetUp();
        coords.reset(mesh->coordAccessor());
        index = std::make_unique<LuaTestIndex>(mesh, coords.get(), 0);
        otherRuleSet = std::make_unique<LuaTestIndex>(mesh, coords.get(), 1);
        OvLuaObject::pushNew(env.state(), new OvLuaSpatialIndex(index.get(), false, luaMeshLogger()));
        lua_setglobal(env.state(), "si");
        OvLuaObject::pushNew(env.state(), new OvLuaSpatialIndex(otherRuleSet.get(), false, luaMeshLogger()));
        lua_setglobal(env.state(), "si1");
        // f is linear, so its exact value is known anywhere: node 6 at (2, 1) holds 1 + 4 + 3 = 8.
        ASSERT_EQ(run("x = m:nodeCoordAccessor() "
                      "m:addNodeValueSet(ValueInfo('node attribute', {id = 'f'})) f = m:nodeValueAccessor('f') "
                      "m:addNodeValueSet(ValueInfo('node attribute', {id = 'u', dim = 2})) u = m:nodeValueAccessor('u') "
                      "m:addNodeValueSet(ValueInfo('node attribute', {id = 'h'})) h = m:nodeValueAccessor('h') "
                      "assert(m:addGaussAttributeSet(ValueInfo('gauss attribute', {id = 'g'}))) "
                      "g = m:gaussAttributeAccessor('g') "
                      "for n = 1, m:numNodes() do local X = x:value(n) "
                      "  f:setValue(n, 1 + 2 * X(1) + 3 * X(2)) u:setValue(n, {X(1), X(2)}) end "
                      "c = cellObject(1) b = cellObjectB(1) r = IntegrationRule('quad4', 'gauss', 2, 2)"),
                  "");
    }

    // Fills g at every point of every cell from the node field f (the
    // node-to-element interpolator writing into g).
    void fillGauss()
    {
        // A failed assert in the script arrives as message text. ASSERT_EQ then leaves only this
        // function, and the calling test goes on.
        ASSERT_EQ(run("local I = NodeToElementPointInterpolator('shape', nil, f, x, m, g) "
                      "for k = 1, m:numCells() do local e = cellObject(k) "
                      "  for ip = 1, g:numPoints(e) do assert(I:interpolate(e, r, ip) == 4) end end"),
                  "");
    }

    // Declared before the indexes so that it is destroyed after them, since both keep a pointer to
    // it.
    std::unique_ptr<OvValueAccessor> coords;
    std::unique_ptr<LuaTestIndex> index;
    std::unique_ptr<LuaTestIndex> otherRuleSet;
};
