/*
 * Holds what the node, cell and Gauss kinds of bucket index have in common: the bound mesh, its
 * owned coordinate accessor, the dimension taken from that accessor, and the names of the kinds.
 * bindMesh sets the first three together, called by the solution-script constructor here or by a
 * derived class on the model-file path. The closest-item and containing-cell queries are answered
 * here with a warning and a fixed result, so a derived kind overrides just those it can serve.
 */
#include "OvpMmBucketIndex.h"

#include "log/OvLogCategory.h"
#include "mesh/OvMesh.h"
#include "model/OvValueAccessor.h"

#include <QCoreApplication>

#include <cmath>

namespace {
// Indexed by GSBIType, so the order must match the enum values 0, 1 and 2.
const char* const typeNames[] = {"node", "cell", "gauss"};
}

OvpMmBucketIndex::OvpMmBucketIndex(OvSimulationData* simulationData, const QString& id, const QString& description,
                                   const OvLogCategory& logger, GSBIType type)
    : OvSpatialIndex(simulationData, id, description, logger), _type(type)
{
}

OvpMmBucketIndex::OvpMmBucketIndex(OvSimulationData* simulationData, const OvMesh* mesh,
                                   const OvLogCategory& logger, GSBIType type)
    : OvSpatialIndex(simulationData, QStringLiteral("anonymousBI"), QString(), logger), _type(type)
{
    bindMesh(mesh);
}

OvpMmBucketIndex::~OvpMmBucketIndex()
{
    delete _coordAccessor;
}

// May run more than once: the old accessor is deleted before a new one replaces it, while the mesh
// is merely pointed to and must outlive the index. Without an accessor the dimension becomes 0,
// which the build step refuses.
void OvpMmBucketIndex::bindMesh(const OvMesh* mesh)
{
    _mesh = mesh;
    delete _coordAccessor;
    _coordAccessor = mesh->nodeCoordAccessor(Unit(), logger());
    _ndim = _coordAccessor ? _coordAccessor->valueSize() : 0;
}

QString OvpMmBucketIndex::bucketTypeToStr(int type)
{
    return type >= NodeType && type <= GaussType ? QString::fromLatin1(typeNames[type]) : QString();
}

int OvpMmBucketIndex::strToBucketType(const QString& name)
{
    // Lowering the case first lets "Gauss" match "gauss" and give 2.
    const QString lower = name.toLower();
    for (int i = NodeType; i <= GaussType; ++i)
        if (lower == QLatin1String(typeNames[i]))
            return i;
    return -1;
}

int OvpMmBucketIndex::nonFiniteNode(const OvValueAccessor* coords)
{
    const int n = coords->valueSize();
    for (int i = 0; i < coords->size(); ++i) {
        const double* x = coords->valueAt(i, nullptr);
        for (int d = 0; d < n; ++d)
            if (!std::isfinite(x[d]))
                return i;
    }
    return -1;
}

void OvpMmBucketIndex::warnUnsupported(const char* method) const
{
    // Tested first, so a disabled warning level costs no translation or string building.
    if (!logger().isEnabled(WarningLevel))
        return;
    if (qstrcmp(method, "getContainingCell") == 0)
        logger().log(WarningLevel, QCoreApplication::translate("OvpMmBucketIndex",
                                                               "getContainingCell() method is not supported for "
                                                               "this bucket type."));
    else
        logger().log(WarningLevel,
                     QCoreApplication::translate("OvpMmBucketIndex", "%1() method is not supported by '%2' bucket "
                                                                     "type.")
                         .arg(QLatin1String(method), bucketTypeToStr(_type)));
}

// Leaves sqDist unwritten, so the returned -1 is what tells the caller that there is no result.
int OvpMmBucketIndex::getClosestNode(const arma::Col<double>&, double&) const
{
    warnUnsupported("getClosestNode");
    return -1;
}

void OvpMmBucketIndex::getClosestNodes(const arma::Col<double>&, double, QList<int>&, QList<double>&) const
{
    warnUnsupported("getClosestNodes");
}

void OvpMmBucketIndex::getClosestNodes(const arma::Col<double>&, int, QList<int>&, QList<double>&) const
{
    warnUnsupported("getClosestNodes");
}

const OvCell* OvpMmBucketIndex::getContainingCell(const arma::Col<double>&) const
{
    warnUnsupported("getContainingCell");
    return nullptr;
}

QPair<int, int> OvpMmBucketIndex::getClosestGaussPoint(const arma::Col<double>&, double&) const
{
    warnUnsupported("getClosestGaussPoint");
    return qMakePair(0, 0);
}

void OvpMmBucketIndex::getClosestGaussPoints(const arma::Col<double>&, double, QList<QPair<int, int>>&,
                                             QList<double>&) const
{
    warnUnsupported("getClosestGaussPoints");
}

void OvpMmBucketIndex::getClosestGaussPoints(const arma::Col<double>&, int, QList<QPair<int, int>>&,
                                             QList<double>&) const
{
    warnUnsupported("getClosestGaussPoints");
}
