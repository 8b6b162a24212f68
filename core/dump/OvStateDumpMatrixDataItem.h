#pragma once

#include "dump/OvStateDumpArmaDataItem.h"

class OvStateDumpMatrixDataItem : public OvStateDumpArmaDataItem<arma::mat>
{
public:
    OvStateDumpMatrixDataItem(qint32 id, arma::mat& matrix, const OvLogCategory& logger,
                              bool fixedSize, const QString& name = QString())
        : OvStateDumpArmaDataItem(id, matrix, logger, fixedSize,
                                  name.isEmpty() ? QStringLiteral("Mat") : name)
    {
    }
    qint32 itemType() const override { return 0x04000000; }
};
