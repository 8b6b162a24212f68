#include "io/OvMeditFileFormat.h"

#include "model/OvValueInfo.h"

const QVector<int>& OvMeditFileFormat::cellNodeOrder(OvCellType) const
{
    static const QVector<int> empty;
    return empty;
}

bool OvMeditFileFormat::supportsValue(const OvValueInfo* info, int dim, int component) const
{
    if (info->kind() == OV_VK_GAUSS_ATTRIBUTE)
        return false;
    if (component != -1)
        return true;
    switch (info->dimType()) {
    case OV_DIM_VECTOR:
        return info->size() == dim;
    case OV_DIM_MATRIX:
        return info->nlin() == dim && info->ncol() == dim;
    default:
        return true;
    }
}
