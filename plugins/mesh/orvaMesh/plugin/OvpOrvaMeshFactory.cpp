/*
 * Creates the plugin's mesh objects from a type string and sets up the process-wide tables they
 * use. The two constants below exist for the side effects of their initializers, which run at
 * library load; the factory's constructor merely refers to them. Three mesh classes are offered,
 * each over two vector templates.
 */
#include "OvpOrvaMeshFactory.h"

#include "OvpCellMeshBase.h"
#include "OvpOrvaMeshVersion.h"
#include "topology/HafaOrvaTemplate.h"

namespace {

// The hierarchical order table starts empty once per process, when the
// plugin library is loaded.
const bool ordersReset = (OvpCellMeshDataBase::resetHierarchicalOrders(), true);

// The topology templates, read from the core's cell geometry registry.
const bool templatesBuilt = (HafaOrvaTemplate::initTemplates(), true);

}  // namespace

OvpOrvaMeshFactory::OvpOrvaMeshFactory() : OvPluginObjectFactory(QStringLiteral("OrvaMesh"))
{
    Q_UNUSED(ordersReset);
    Q_UNUSED(templatesBuilt);
}

// The caller gets an object made with new, or null for an unknown type. Names match exactly and
// with case; a trailing d selects OvDualVector, so "elem" and "elemd" differ in that template
// argument alone. The first argument is ignored.
OvPluginObject* OvpOrvaMeshFactory::create(const QString&, const QString& type, OvSimulationData* simulationData,
                                           const QString& id, const QString& description)
{
    if (type == QLatin1String("nodes"))
        return new OvpMeshBase<OvMesh, OvSingleVector>(simulationData, id, description, logger());
    if (type == QLatin1String("cell"))
        return new OvpOrvaCellMeshBase<OvSingleVector>(simulationData, id, description, logger());
    if (type == QLatin1String("elem"))
        return new OvpOrvaElementMeshBase<OvSingleVector>(simulationData, id, description, logger());
    if (type == QLatin1String("nodesd"))
        return new OvpMeshBase<OvMesh, OvDualVector>(simulationData, id, description, logger());
    if (type == QLatin1String("celld"))
        return new OvpOrvaCellMeshBase<OvDualVector>(simulationData, id, description, logger());
    if (type == QLatin1String("elemd"))
        return new OvpOrvaElementMeshBase<OvDualVector>(simulationData, id, description, logger());
    return nullptr;
}

const QStringList& OvpOrvaMeshFactory::versionInfo()
{
    return OvpOrvaMeshVersionInfo();
}

const QStringList& OvpOrvaMeshFactory::revisionDependencies()
{
    return OvpOrvaMeshRevisionDependencies();
}
