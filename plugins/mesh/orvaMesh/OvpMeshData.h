#pragma once
// Node storage of a plugin mesh: coordinates of the geometry and ghost
// nodes (dim doubles per node, flat), the named node sets, and the link
// between node counts and the mesh's node value sets, which always hold one
// entry per node. V is OvSingleVector<double> or OvDualVector<double>.
// OvpMeshData holds the ghost part, OvpOrvaMeshData adds the geometry nodes.
// Growth, clearing and restores run on the main thread only.

#include "OvPodVector.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class OvLogCategory;
class OvMesh;
class OvNodeSet;
class OvStateDump;
class OvStateDumpBufferDataItem;
class OvValueInfo;
class OvValueSet;

template <class V>
class OvpMeshData
{
public:
    explicit OvpMeshData(OvMesh* mesh);
    virtual ~OvpMeshData();
    OvpMeshData(const OvpMeshData&) = delete;
    OvpMeshData& operator=(const OvpMeshData&) = delete;

    // 1 to 3; nothing is stored (the coordinate definition carries it).
    virtual bool setCoordinateDimension(int dim);
    virtual void clear(OvMesh* mesh);
    virtual void releaseMemory();
    // Index of the first new node, 0 for the first batch, -1 on failure.
    virtual int addFirstNodes(OvMesh* mesh, int nNodes, int nGhostNodes, QList<OvValueInfo*> nodeValues) = 0;
    virtual int addNewNodes(OvMesh* mesh, int n) = 0;
    virtual int numNodes() const = 0;
    virtual quint64 nodeSetsMemory() const;
    virtual bool addStateGeometryData(OvStateDump* dump, int group);
    virtual bool fillDumpControlMapData(OvMesh* mesh, QMap<QString, QVariant>* map, const OvLogCategory& logger);
    virtual bool dumpControlMapDataLoaded(OvMesh* mesh, QMap<QString, QVariant>* map, const OvLogCategory& logger);

    bool ghostEnabled() const { return _ghostEnabled; }
    void setGhostEnabled(bool on) { _ghostEnabled = on; }
    int numGhostNodes() const { return _numGhostNodes; }
    int addFirstGhostNodes(OvMesh* mesh, int n, QList<OvValueInfo*> ghostValues);
    int addNewGhostNodes(OvMesh* mesh, int n);
    // Creates the mesh's value sets of defs; ghostOnly skips the definitions
    // on both node kinds (made with the geometry nodes).
    bool addNodeValueSets(OvMesh* mesh, QList<OvValueInfo*> defs, int nNodes, int nGhostNodes, bool ghostOnly);
    // Grows every set by n; a failure shrinks the grown ones back.
    static bool resizeValueSets(const QList<OvValueSet*>& sets, int n);
    void setGhostCoordinatesData(int ghost, int d, double value) { _ghostCoords[quint64(ghost) * dim() + d] = value; }

    // Owned; set by the loader.
    OvValueInfo* coordInfo() const { return _coordInfo; }
    void setCoordInfo(OvValueInfo* info);
    int dim() const;
    V& ghostCoordinates() { return _ghostCoords; }
    const V& ghostCoordinates() const { return _ghostCoords; }
    const int& ghostCountRef() const { return _numGhostNodes; }
    // The storage owns its node sets and deletes them with itself.
    QMap<QString, OvNodeSet*>& nodeSets() { return _nodeSets; }
    const QMap<QString, OvNodeSet*>& nodeSets() const { return _nodeSets; }
    // The dump the geometry is being restored from (a mesh dump file).
    void setLoaderDump(OvStateDump* dump) { _loaderDump = dump; }
    OvStateDump* loaderDump() const { return _loaderDump; }
    // After a load: every node-set entry names an existing node or ghost
    // node; false with the sanity message otherwise.
    bool nodeSetsAreSane(const OvLogCategory& logger) const;

protected:
    // Grows coordinates and value sets by n nodes; the old count or -1.
    static int growNodes(V& coords, int& count, int dim, const QList<OvValueSet*>& sets, int n);

private:
    void releaseGhostNodes();

    OvMesh* _mesh;
    OvValueInfo* _coordInfo = nullptr;
    bool _ghostEnabled = false;
    int _numGhostNodes = -1;
    V _ghostCoords;
    QMap<QString, OvNodeSet*> _nodeSets;
    OvStateDump* _loaderDump = nullptr;
};

template <class V>
class OvpOrvaMeshData : public OvpMeshData<V>
{
public:
    explicit OvpOrvaMeshData(OvMesh* mesh);
    ~OvpOrvaMeshData() override;

    void clear(OvMesh* mesh) override;
    void releaseMemory() override;
    int addFirstNodes(OvMesh* mesh, int nNodes, int nGhostNodes, QList<OvValueInfo*> nodeValues) override;
    int addNewNodes(OvMesh* mesh, int n) override;
    int numNodes() const override { return _numNodes; }
    bool addStateGeometryData(OvStateDump* dump, int group) override;
    bool fillDumpControlMapData(OvMesh* mesh, QMap<QString, QVariant>* map, const OvLogCategory& logger) override;
    bool dumpControlMapDataLoaded(OvMesh* mesh, QMap<QString, QVariant>* map, const OvLogCategory& logger) override;
    // Bytes in use by node and ghost coordinates.
    virtual quint64 nodeMemory() const;

    V& coordinates() { return _coords; }
    const int& nodeCountRef() const { return _numNodes; }

private:
    void releaseMeshNodes();

    int _numNodes = -1;
    V _coords;
};

extern template class OvpMeshData<OvSingleVector<double>>;
extern template class OvpMeshData<OvDualVector<double>>;
extern template class OvpOrvaMeshData<OvSingleVector<double>>;
extern template class OvpOrvaMeshData<OvDualVector<double>>;
