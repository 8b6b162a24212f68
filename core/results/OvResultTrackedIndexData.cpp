/*
 * Packs evaluated lines into words and turns them back into readable text. Integration points and
 * coordinates are stored only from the first line of their sort on, and are found by subtracting
 * that line's number.
 */
#include "results/OvResultTrackedIndexData.h"

#include "utils/OvVectorUtils.h"

OvResultTrackedIndexData::OvResultTrackedIndexData(IndexType type_, int dim_) : type(type_), dim(dim_) {}

void OvResultTrackedIndexData::addLine(IndexDataType kind, int index)
{
    // The index must stay below 2^29 or it would spill into the kind bits; CellIpLine with index 5
    // gives 0x60000005.
    lines.append(encode(kind, index));
}

void OvResultTrackedIndexData::addLine(IndexDataType kind, int index, int ip)
{
    if (firstIpLine == -1)
        firstIpLine = lines.size();
    lines.append(encode(kind, index));
    ips.append(qint16(ip));
}

void OvResultTrackedIndexData::addLine(IndexDataType kind, int index, const arma::Col<double>& point)
{
    if (firstCoordLine == -1)
        firstCoordLine = lines.size();
    lines.append(encode(kind, index));
    for (int i = 0; i < dim; i++)
        coords.append(point(i));
}

QString OvResultTrackedIndexData::lineStr(int line) const
{
    // Stored indices count from 0, printed ones from 1.
    const int index = lineIndex(line) + 1;
    auto pointText = [this, line]() {
        // Wraps the stored coordinates without copying them.
        const arma::Col<double> p(const_cast<double*>(lineCoord(line)), dim, false, true);
        return OvVectorUtils::toString(p, 0, 'g', -1, false);
    };
    switch (lineType(line)) {
    case NodeLine:
        return QString("Node %1").arg(index);
    case GhostNodeLine:
        return QString("Ghost node %1").arg(index);
    case CellCentroidLine:
        return QString("Cell %1 @ centroid").arg(index);
    case CellIpLine:
        return QString("Cell %1 @ ip %2").arg(index).arg(lineIp(line) + 1);
    case CellPointLine:
        return QString("Cell %1 @ %2").arg(index).arg(pointText());
    case PointLine:
        return QString("@ %1").arg(pointText());
    default:
        return QString();
    }
}
