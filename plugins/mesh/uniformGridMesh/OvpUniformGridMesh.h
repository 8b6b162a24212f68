#pragma once
// A mesh of implicit nodes on a regular lattice of 1, 2 or 3 dimensions:
// node = i + j * count[0] + k * count[0] * count[1], at origin + index *
// spacing. Nodes take no storage; node values and node sets are kept as on
// any mesh. The mesh has no cells and no capability (no state dumps).

#include "mesh/OvUniformGridMesh.h"

#include <armadillo>

#include <QMap>
#include <QVector>

class OvpUniformGridMesh : public OvUniformGridMesh
{
public:
    OvpUniformGridMesh(OvSimulationData* simData, const QString& id, const QString& description,
                       const OvLogCategory& logger);
    ~OvpUniformGridMesh() override;
    OvpUniformGridMesh(const OvpUniformGridMesh&) = delete;
    OvpUniformGridMesh& operator=(const OvpUniformGridMesh&) = delete;

    const char* pluginName() const override { return "UniformGridMesh"; }
    const char* pluginType() const override { return "grid"; }
    bool loadPrivateData(LuaTable& table) override;
    void printParameters(const OvLogCategory& logger) override;

    bool hasCapability(const QString&) const override { return false; }
    void pushProxy(lua_State* L, const OvLogCategory& logger) override;
    OvValueInfo* nodeCoordInfo() const override { return _coordInfo; }
    OvValueAccessor* nodeCoordAccessor(const Unit& unit, const OvLogCategory& logger) const override;
    int numNodes() const override { return _numNodes; }
    const QMap<QString, OvNodeSet*>& nodeSets() const override { return _nodeSets; }
    quint64 nodeMemory() const override { return 0; }
    quint64 nodeSetsMemory() const override;

    // Unchecked but for neighbor.
    double nodeSpacing(int dim) const override { return _spacing[dim]; }
    int nodeCount(int dim) const override { return _count[dim]; }
    bool nodeWrap(int dim) const override { return _wrap[dim]; }
    int nodeFromIndex(int i, int j, int k) const override;
    // Outputs beyond the mesh dimension are left untouched.
    void indexFromNode(int node, int* i, int* j, int* k) const override;
    // Offsets of any size: wrapping dimensions reduce them fully, the others
    // give -1 off the lattice; a node outside the mesh also gives -1.
    int neighbor(int node, int di, int dj, int dk) const override;

    // The dimension() coordinates of node into out, in the coordinate unit.
    void coordinates(int node, double* out) const;
    double scalarCoordinate(int node) const { return node * _spacing[0] + _origin[0]; }

private:
    bool loadLattice(LuaTable& table);
    bool loadNodeValues(LuaTable& table);
    bool loadNodeSets(LuaTable& table);

    int _dim = 0;
    int _numNodes = 0;
    OvValueInfo* _coordInfo = nullptr;
    arma::Col<double> _origin;
    arma::Col<double> _spacing;
    QVector<int> _count;
    QVector<bool> _wrap;
    QMap<QString, OvNodeSet*> _nodeSets;  // owned
};
