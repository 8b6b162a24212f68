#pragma once

#include "dump/OvStateDumpMapDataItem.h"

class OvStateDumpVariantMapDataItem : public OvStateDumpMapDataItem<QString, QVariant>
{
public:
    OvStateDumpVariantMapDataItem(qint32 id, QVariantMap& map, bool fixedSize,
                                  const OvLogCategory& logger, const QString& name = QString())
        : OvStateDumpMapDataItem(id, map, fixedSize, logger, name)
    {
    }
};
