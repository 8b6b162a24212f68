/*
 * Resolves the "cellGroup" option to the set of cells an index is limited to. A missing or empty
 * option and an unknown name both end in null, which the cell walk takes as the whole mesh, so a
 * misspelt group widens the index and does not stop it.
 */
#include "OvpMmCellFilter.h"

#include "log/OvLogCategory.h"

#include <QCoreApplication>

const OvCellGroupSet* OvpMmCellGroupFilter(const OvCellMesh* mesh, const QVariantMap& options,
                                           const OvLogCategory& logger, const QString& indexId)
{
    const QString group = options.value(QStringLiteral("cellGroup")).toString();
    if (group.isEmpty())
        return nullptr;
    const int position = mesh->cellGroupIds().indexOf(group);
    if (position >= 0)
        return mesh->cellGroupSet({position}, true);
    OV_LOG(logger, WarningLevel,
           QCoreApplication::translate("OvpMmBucketIndex", "Spatial index: Unknown cell group '%1' while loading "
                                                           "'%2' spatial index. The requested filter will be "
                                                           "ignored.")
               .arg(group, indexId));
    return nullptr;
}
