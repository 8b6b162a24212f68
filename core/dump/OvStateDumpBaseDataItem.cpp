/*
 * Composes the item's display name and gives the defaults for items without a data header, entry
 * size or suffix.
 */
#include "dump/OvStateDumpBaseDataItem.h"

OvStateDumpBaseDataItem::OvStateDumpBaseDataItem(qint32 id, const QString& name,
                                                 const OvLogCategory& logger)
    : _id(id), _name(name), _logger(logger)
{
}

QString OvStateDumpBaseDataItem::itemName() const
{
    const QString base = QString("%1_%2").arg(_name).arg(_id);
    const QString suffix = nameSuffix();
    // Name "Ac", id 3 and suffix "T" give "Ac_3_T"; without a suffix the result is "Ac_3".
    return suffix.isEmpty() ? base : QString("%1_%2").arg(base, suffix).left(80);
}

bool OvStateDumpBaseDataItem::fillDataHeader(char*)
{
    return false;
}

qint32 OvStateDumpBaseDataItem::itemSize() const
{
    return 0;
}

QString OvStateDumpBaseDataItem::nameSuffix() const
{
    return QString();
}
