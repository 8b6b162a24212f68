/*
 * Adapts an arma::vec to the state dump, supplying just a default name for an empty one and the
 * type tag; the base class does the rest.
 */
#pragma once

#include "dump/OvStateDumpArmaDataItem.h"

class OvStateDumpVectorDataItem : public OvStateDumpArmaDataItem<arma::vec>
{
public:
    OvStateDumpVectorDataItem(qint32 id, arma::vec& vector, const OvLogCategory& logger,
                              bool fixedSize, const QString& name = QString())
        : OvStateDumpArmaDataItem(id, vector, logger, fixedSize,
                                  name.isEmpty() ? QStringLiteral("Vec") : name)
    {
    }
    qint32 itemType() const override { return 0x03000000; }
};
