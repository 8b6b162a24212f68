#include "io/OvFileIO.h"

#include "mesh/OvCellMesh.h"
#include "model/OvPropertySet.h"

QString OvFileIO::extraColumnName(ExtraColumns kind, const OvCellMesh* mesh, int index)
{
    switch (kind) {
    case NodeIdColumn:
        return QStringLiteral("nodeId");
    case CellIdColumn:
        return QStringLiteral("cellId");
    case CellTypeColumn:
        return QStringLiteral("cellType");
    case CellActiveColumn:
        return QStringLiteral("cellActive");
    case CellMatColumn: {
        if (!mesh)
            return QString();
        const QList<OvPropertySet*>& sets = mesh->propertySets();
        if (sets.size() == 1)
            return QStringLiteral("cellMat");
        OvPropertySet* set = sets.value(index);
        return set ? QStringLiteral("cellMat_%1").arg(set->id()) : QString();
    }
    case GaussIdColumn:
        return QStringLiteral("gaussId");
    case BcTagColumn:
        return QStringLiteral("bcTag");
    }
    return QString();
}
