#pragma once
// Shared pieces of the discontinuity tests: a simulation with meshes built
// from unit cells, a test mesh that can grow (nodes, bar cells, groups), a
// property set over plain arrays, a grid spatial index, and sets loaded
// from Lua text.

#include "OvLogCapture.h"
#include "OvTestMesh.h"

#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvPolylineDiscontinuity.h"
#include "log/OvLogCategory.h"
#include "model/OvModelData.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvSpatialIndex.h"
#include "model/OvValueSet.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// A two-node cell added by the growing mesh.
class DiscTestBar : public OvElement
{
public:
    DiscTestBar(OvCellMesh* mesh, int id) : _mesh(mesh), _id(id) {}
    int id() const override { return _id; }
    OvCellMesh* mesh() const override { return _mesh; }
    bool isActive() const override { return true; }
    void pushProxy(lua_State*, const OvLogCategory&) override {}
    OvCellType type() const override { return OV_BAR2; }
    int numNodes() const override { return 2; }
    int nodeIndex(int i) const override { return _nodes[i]; }
    void nodes(int* out, bool) const override { out[0] = _nodes[0], out[1] = _nodes[1]; }
    int propertyIndex(int i) const override { return _properties.value(i, -1); }
    void setActive(bool) override {}
    bool setNodes(const int* nodes) override
    {
        _nodes[0] = nodes[0], _nodes[1] = nodes[1];
        return true;
    }
    bool setProperties(const int* p, int n) override
    {
        _properties = QVector<int>(p, p + n);
        return true;
    }
    int meshIndex() const override { return 0; }

private:
    OvCellMesh* _mesh;
    int _id;
    int _nodes[2] = {-1, -1};
    QVector<int> _properties;
};

// The in-test mesh with the capabilities that adding elements needs.
class DiscTestMesh : public OvTestMesh
{
public:
    DiscTestMesh(int dim, bool withTopology, const QStringList& capabilities = QStringList(),
                 const QString& coordUnit = QString())
        : OvTestMesh(dim, withTopology),
          _capabilities(capabilities),
          _coordInfo(new OvValueInfo("coord", "Node coordinates", Unit(coordUnit, false), OV_VK_NODE_COORDINATE,
                                     OV_DIM_VECTOR, dim, 1))
    {
    }

    bool hasCapability(const QString& name) const override
    {
        return _capabilities.contains(name) || OvTestMesh::hasCapability(name);
    }
    OvValueInfo* nodeCoordInfo() const override { return _coordInfo.get(); }
    int addNodes(int n) override
    {
        const int first = numNodes();
        for (int i = 0; i < n; ++i)
            addNode(0.0, 0.0, 0.0);
        return first;
    }
    int addCells(const int* counts) override
    {
        const int first = numCells();
        for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
            if (t != OV_BAR2 && counts[t] != 0)
                return -1;
        for (int i = 0; i < counts[OV_BAR2]; ++i)
            _bars.emplace_back(new DiscTestBar(this, numCells()));
        for (OvValueSet* vs : cellValueSets())
            vs->addValues(counts[OV_BAR2]);
        return first;
    }
    int numCells() const override { return OvTestMesh::numCells() + int(_bars.size()); }
    OvCell* cell(int i) override { return i < OvTestMesh::numCells() ? OvTestMesh::cell(i) : bar(i); }
    const OvCell* cell(int i) const override
    {
        return i < OvTestMesh::numCells() ? OvTestMesh::cell(i) : const_cast<DiscTestMesh*>(this)->bar(i);
    }
    int addCellGroup(const QString& name) override { return addGroup(name, {}); }
    bool addCellsToGroup(int group, const QVector<QPair<int, int>>& ranges) override
    {
        groupRanges.append({group, ranges});
        return true;
    }
    void emitMeshChanged() override { ++meshChangedCount; }
    const QList<OvPropertySet*>& propertySets() const override { return meshPropertySets; }

    int numBars() const { return int(_bars.size()); }
    const double* coord(int node) const
    {
        _acc.reset(coordAccessor());
        return _acc->value(node);
    }

    QList<OvPropertySet*> meshPropertySets;
    QVector<QPair<int, QVector<QPair<int, int>>>> groupRanges;
    int meshChangedCount = 0;

private:
    DiscTestBar* bar(int i) { return _bars[size_t(i - OvTestMesh::numCells())].get(); }

    QStringList _capabilities;
    std::unique_ptr<OvValueInfo> _coordInfo;
    std::vector<std::unique_ptr<DiscTestBar>> _bars;
    mutable std::unique_ptr<OvValueAccessor> _acc;
};

// nx x ny unit quads (or two triangles per square) over [0, nx] x [0, ny],
// node (i, j) at index j * (nx + 1) + i, cells row by row.
DiscTestMesh* discGridMesh(int nx, int ny, bool withTopology, OvCellType type = OV_QUAD4,
                           const QStringList& capabilities = QStringList(), const QString& coordUnit = QString());

// A property set with scalar properties, one value per entry.
class DiscTestPropertySet : public OvPropertySet
{
public:
    DiscTestPropertySet(const QString& id, const QStringList& properties, const QStringList& entries);
    ~DiscTestPropertySet() override;

    const char* pluginName() const override { return "test"; }
    const char* pluginType() const override { return "testPropertySet"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    int numProperties() override { return _ids.size(); }
    int numValues() override { return _entries.size(); }
    QStringList propertyIds() override { return _ids; }
    QStringList valueIds() override { return _entries; }
    const OvValueInfo* propertyInfo(const QString& id) override;
    OvValueAccessor* propertyAccessor(const QString& id, const Unit& unit, const OvLogCategory& logger,
                                      const OvMesh* mesh) override;
    int valueIndex(const QString& id) override { return _entries.indexOf(id); }

    // values[property][entry]
    std::vector<std::vector<double>> values;

private:
    QStringList _ids;
    QStringList _entries;
    std::vector<std::unique_ptr<OvValueInfo>> _infos;
};

// Containing cells of a unit grid by arithmetic.
class DiscTestGridIndex : public OvSpatialIndex
{
public:
    DiscTestGridIndex(const QString& id, const OvCellMesh* mesh, int nx, int ny, bool containingCell = true);

    const char* pluginName() const override { return "test"; }
    const char* pluginType() const override { return "testIndex"; }
    bool loadPrivateData(LuaTable&) override { return true; }
    bool hasCapability(const QString& c) const override { return _containingCell && c == "containingCell"; }
    const OvMesh* mesh() const override { return _mesh; }
    const OvValueAccessor* coordAccessor() const override { return nullptr; }
    bool activeOnly() const override { return false; }
    int ruleSet() const override { return 0; }
    bool isOutsideOfDomain(const arma::Col<double>&) const override { return false; }
    int numReferences() const override { return 0; }
    int getClosestNode(const arma::Col<double>&, double&) const override { return -1; }
    void getClosestNodes(const arma::Col<double>&, double, QList<int>&, QList<double>&) const override {}
    void getClosestNodes(const arma::Col<double>&, int, QList<int>&, QList<double>&) const override {}
    const OvCell* getContainingCell(const arma::Col<double>& point) const override;
    QPair<int, int> getClosestGaussPoint(const arma::Col<double>&, double&) const override { return {-1, -1}; }
    void getClosestGaussPoints(const arma::Col<double>&, double, QList<QPair<int, int>>&,
                               QList<double>&) const override
    {
    }
    void getClosestGaussPoints(const arma::Col<double>&, int, QList<QPair<int, int>>&, QList<double>&) const override
    {
    }

    mutable int queries = 0;

private:
    const OvCellMesh* _mesh;
    int _nx, _ny;
    bool _containingCell;
};

// A simulation whose model holds the meshes, property sets and indices of a
// test; sets are loaded from Lua table constructors.
class DiscTestModel
{
public:
    DiscTestModel(const QVariantMap& options = QVariantMap());
    ~DiscTestModel();

    // The model owns what it is given; the mesh keeps its id "testMesh".
    template <class M>
    M* add(M* mesh)
    {
        sim.modelData()->addMesh(mesh);
        return mesh;
    }
    DiscTestPropertySet* addPropertySet(DiscTestPropertySet* ps)
    {
        sim.modelData()->addPropertySet(ps);
        return ps;
    }
    DiscTestGridIndex* addIndex(DiscTestGridIndex* index)
    {
        sim.modelData()->addSpatialIndex(index);
        return index;
    }

    // Loads "return <constructor>" as a set; null on failure.
    OvDiscontinuitySet* load(const QString& constructor);
    // Loads and builds the intersection maps; fails the test on either error.
    OvDiscontinuitySet* loadAndBuild(const QString& constructor);

    const OvLogCategory& logger() const;

    QVariantMap config;
    QVariantMap configOptions;
    OvSimulationData sim;
    std::unique_ptr<LuaEnv> lua;
    std::vector<std::unique_ptr<OvDiscontinuitySet>> sets;
};

// A polyline set over the model's mesh with extra keys (Lua text after the
// data list) and polylines given as Lua point lists.
QString polylineSet(const QStringList& polylines, const QString& extra = QString());

// The set's i-th item as a polyline, null for any other kind.
inline const OvPolylineDiscontinuity* polyline(const OvDiscontinuitySet* set, int i = 0)
{
    return dynamic_cast<const OvPolylineDiscontinuity*>(set->discontinuity(i));
}

inline void expectPoint(const double* p, double x, double y, const char* what)
{
    EXPECT_NEAR(p[0], x, 1e-12) << what;
    EXPECT_NEAR(p[1], y, 1e-12) << what;
}
