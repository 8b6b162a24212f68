/*
 * Carries one rule's evaluation set, with its rule id and an elapsed time, over a QDataStream.
 * Saving writes the fixed fields, then the packed lines, and adds the integration-point and
 * coordinate vectors only when their first-line index is not negative. Loading reads in the same
 * order, lets the same two signs decide which vectors follow, and accepts the result only after
 * linesFitVectors() has checked it.
 */
#include "OvCommTrackedIndexMessage.h"

#include <QDataStream>

OvCommTrackedIndexMessage::OvCommTrackedIndexMessage(unsigned clientId)
    : OvCommMessage(TrackedIndexMessage, clientId)
{
}

OvCommTrackedIndexMessage::OvCommTrackedIndexMessage(int ruleId, const OvResultTrackedIndexData& index,
                                                     qint64 elapsedTime)
    : OvCommMessage(TrackedIndexMessage, 0), _ruleId(ruleId), _index(index), _elapsedTime(elapsedTime)
{
}

void OvCommTrackedIndexMessage::saveToDataStream(QDataStream& stream) const
{
    stream << qint32(_ruleId) << qint64(_elapsedTime) << qint8(_index.type) << qint32(_index.dim)
           << qint32(_index.firstIpLine) << qint32(_index.firstCoordLine) << _index.lines;
    if (_index.firstIpLine >= 0)
        stream << _index.ips;
    if (_index.firstCoordLine >= 0)
        stream << _index.coords;
}

bool OvCommTrackedIndexMessage::loadFromDataStream(QDataStream& stream, QString& error)
{
    qint32 ruleId = 0, dim = 0, firstIpLine = 0, firstCoordLine = 0;
    qint64 elapsed = 0;
    qint8 type = 0;
    stream >> ruleId >> elapsed >> type >> dim >> firstIpLine >> firstCoordLine;
    if (!readVector(stream, _index.lines))
        return false;
    // A vector that the frame leaves out must end up empty, not keep what the object held before.
    _index.ips.clear();
    _index.coords.clear();
    if (firstIpLine >= 0 && !readVector(stream, _index.ips))
        return false;
    if (firstCoordLine >= 0 && !readVector(stream, _index.coords))
        return false;
    if (stream.status() != QDataStream::Ok)
        return false;
    // linesFitVectors() reads the members, so they are set before it runs; a refused index
    // therefore stays in this object.
    _ruleId = ruleId;
    _elapsedTime = elapsed;
    _index.type = OvResultTrackedIndexData::IndexType(type);
    _index.dim = dim;
    _index.firstIpLine = firstIpLine;
    _index.firstCoordLine = firstCoordLine;
    if (!linesFitVectors()) {
        error = "Unexpected list size";
        return false;
    }
    return true;
}

bool OvCommTrackedIndexMessage::linesFitVectors() const
{
    const OvResultTrackedIndexData& index = _index;
    const int n = index.numLines();
    // -1 stands for no such line, so an index without lines passes only with -1 in both fields.
    if (index.firstIpLine < -1 || index.firstIpLine >= n || index.firstCoordLine < -1 ||
        index.firstCoordLine >= n || index.dim < 0 || index.dim > 3)
        return false;
    for (int line = 0; line < n; line++) {
        switch (index.lineType(line)) {
        case OvResultTrackedIndexData::CellIpLine: {
            const qint64 pos = qint64(line) - index.firstIpLine;
            if (index.firstIpLine < 0 || pos < 0 || pos >= index.ips.size())
                return false;
            break;
        }
        case OvResultTrackedIndexData::CellPointLine:
        case OvResultTrackedIndexData::PointLine: {
            const qint64 pos = qint64(line) - index.firstCoordLine;
            if (index.firstCoordLine < 0 || pos < 0 || (pos + 1) * index.dim > index.coords.size())
                return false;
            break;
        }
        default:
            break;
        }
    }
    return true;
}
