/*
 * Provides the node part of a bucket index, over all nodes of a mesh or those of one node set.
 * initKind() chooses the set, which then decides what is counted and inserted. A reference is the
 * node number itself, so its coordinates are read straight from the coordinate accessor during a
 * search.
 */
#include "OvpMmNodeBucketIndex.h"

#include "log/OvLogCategory.h"
#include "mesh/OvMesh.h"
#include "mesh/OvNodeSet.h"
#include "model/OvValueAccessor.h"

#include <QCoreApplication>

OvpMmNodeBucketIndex::OvpMmNodeBucketIndex(OvSimulationData* simulationData, const QString& id,
                                           const QString& description, const OvLogCategory& logger)
    : OvpMmBucketIndexBase<int>(simulationData, id, description, logger, NodeType)
{
}

OvpMmNodeBucketIndex::OvpMmNodeBucketIndex(OvSimulationData* simulationData, const OvMesh* mesh,
                                           const OvLogCategory& logger, const QVariantMap& options)
    : OvpMmBucketIndexBase<int>(simulationData, mesh, logger, NodeType)
{
    build(options);
}

bool OvpMmNodeBucketIndex::hasCapability(const QString& capability) const
{
    return capability == QLatin1String("nearestNode");
}

bool OvpMmNodeBucketIndex::initKind(const QVariantMap& options)
{
    const QString name = options.value(QStringLiteral("nodeSet")).toString();
    // Cleared first, so that a set from an earlier load does not survive when the option is now
    // empty.
    _nodeSet = nullptr;
    if (name.isEmpty())
        return true;
    _nodeSet = mesh()->nodeSets().value(name);
    if (!_nodeSet)
        OV_LOG(logger(), WarningLevel,
               QCoreApplication::translate("OvpMmBucketIndex", "Spatial index: Unknown node set '%1' while loading "
                                                               "'%2' spatial index. The requested filter will be "
                                                               "ignored.")
                   .arg(name, id()));
    // An unknown set is no failure: _nodeSet stays null and all nodes are indexed.
    return true;
}

int OvpMmNodeBucketIndex::autoReferenceCount() const
{
    return mesh()->numNodes();
}

qint64 OvpMmNodeBucketIndex::expectedReferences() const
{
    // An upper bound when a node set is used, because insertValues() skips entries out of range.
    return _nodeSet ? _nodeSet->numNodes() : coordAccessor()->size();
}

void OvpMmNodeBucketIndex::insertValues()
{
    const OvValueAccessor* coords = coordAccessor();
    const int n = _nodeSet ? _nodeSet->numNodes() : coords->size();
    for (int i = 0; i < n; ++i) {
        const int node = _nodeSet ? _nodeSet->node(i) : i;
        // With 100 coordinates, nodes 0 to 99 are inserted while -1 and 120 are skipped.
        // getCrdFromRef() relies on this, as it reads without a range check.
        if (node < 0 || node >= coords->size())
            continue;  // a ghost or foreign entry of the node set has no coordinates here
        insertValue(node, coords->valueAt(node, nullptr));
    }
}

const double* OvpMmNodeBucketIndex::getCrdFromRef(const int& ref, Scratch&) const
{
    return coordAccessor()->valueAt(ref, nullptr);
}

int OvpMmNodeBucketIndex::getClosestNode(const arma::Col<double>& point, double& sqDist) const
{
    bool found = false;
    const Reference ref = getClosestReference(point, sqDist, &found);
    // The reference is read only when something was found; callers recognize an empty result by
    // the negative node.
    return found ? ref.value() : -1;
}

void OvpMmNodeBucketIndex::getClosestNodes(const arma::Col<double>& point, double radius, QList<int>& nodes,
                                           QList<double>& sqDist) const
{
    getClosestValues(point, radius, nodes, sqDist);
}

// An int argument selects this count form, a double the radius form above.
void OvpMmNodeBucketIndex::getClosestNodes(const arma::Col<double>& point, int count, QList<int>& nodes,
                                           QList<double>& sqDist) const
{
    getClosestValues(point, count, nodes, sqDist);
}
