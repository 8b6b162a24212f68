/*
 * Packs tracked values of several ids into one frame with a shared elapsed time, each pair tagged
 * as text or as a number list. The frame size is worked out from the pairs alone, and splitToFit()
 * uses the same arithmetic to cut a large batch into smaller ones. These sizes must match what
 * saveToDataStream() writes, or a batch could exceed the limit it was cut for. Loading refuses an
 * empty batch.
 */
#include "OvCommTrackedValuesMessage.h"

#include <QDataStream>

namespace {
// Elapsed time and value count.
constexpr qint64 FixedPayloadSize = 8 + 4;
// Track id, text flag and the shortest text or number list.
constexpr qint64 MinPairSize = 4 + 1 + 4;
}  // namespace

OvCommTrackedValuesMessage::OvCommTrackedValuesMessage(unsigned clientId)
    : OvCommMessage(TrackedValuesMessage, clientId)
{
}

OvCommTrackedValuesMessage::OvCommTrackedValuesMessage(int trackId, const OvResultTrackedData& value,
                                                       qint64 elapsedTime)
    : OvCommMessage(TrackedValuesMessage, 0), _elapsedTime(elapsedTime)
{
    addValue(trackId, value);
}

void OvCommTrackedValuesMessage::addValue(int trackId, const OvResultTrackedData& value)
{
    _values.append(qMakePair(trackId, value));
}

qint64 OvCommTrackedValuesMessage::pairSize(const OvResultTrackedData& value)
{
    // Text travels as UTF-16, two bytes a character, and numbers as 8-byte doubles: "abc" takes 9
    // + 6 = 15 bytes, a single number 9 + 8 = 17.
    return MinPairSize + (value.isText() ? 2 * qint64(value.text.size()) : 8 * qint64(value.values.size()));
}

qint64 OvCommTrackedValuesMessage::frameSize() const
{
    qint64 size = HeaderSize + FixedPayloadSize;
    for (const auto& pair : _values)
        size += pairSize(pair.second);
    return size;
}

QList<OvCommTrackedValuesMessage> OvCommTrackedValuesMessage::splitToFit(qint64 maxFrameSize,
                                                                         int* numDropped) const
{
    QList<OvCommTrackedValuesMessage> batches;
    *numDropped = 0;
    const qint64 emptySize = HeaderSize + FixedPayloadSize;
    // Holds the frame size of the last batch and has no meaning until there is one, hence the
    // isEmpty() test before it is used.
    qint64 size = 0;
    for (const auto& pair : _values) {
        const qint64 s = pairSize(pair.second);
        if (emptySize + s > maxFrameSize) {
            (*numDropped)++;
            continue;
        }
        // Only the last batch is tried, which keeps the pairs in order even if an earlier batch
        // still has room.
        if (batches.isEmpty() || size + s > maxFrameSize) {
            batches.append(OvCommTrackedValuesMessage(pair.first, pair.second, _elapsedTime));
            size = emptySize + s;
        } else {
            batches.last().addValue(pair.first, pair.second);
            size += s;
        }
    }
    return batches;
}

void OvCommTrackedValuesMessage::saveToDataStream(QDataStream& stream) const
{
    stream << qint64(_elapsedTime) << qint32(_values.size());
    for (const auto& pair : _values) {
        const bool isText = pair.second.isText();
        stream << qint32(pair.first) << isText;
        if (isText)
            stream << pair.second.text;
        else
            stream << pair.second.values;
    }
}

bool OvCommTrackedValuesMessage::loadFromDataStream(QDataStream& stream, QString& error)
{
    qint64 elapsed = 0;
    qint32 count = 0;
    stream >> elapsed >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (count == 0) {
        error = "Unexpected list size";
        return false;
    }
    // The count comes from the stream and reserve() allocates for it, so it is checked first
    // against the smallest possible pair.
    if (!checkCount(stream, count, MinPairSize))
        return false;
    _values.clear();
    _values.reserve(count);
    for (qint32 i = 0; i < count; i++) {
        qint32 trackId = 0;
        bool isText = false;
        stream >> trackId >> isText;
        OvResultTrackedData value;
        if (!(isText ? readString(stream, value.text) : readVector(stream, value.values)))
            return false;
        _values.append(qMakePair(int(trackId), value));
    }
    _elapsedTime = elapsed;
    // Ids and flags are read without a check of their own; QDataStream keeps its first failure, so
    // this one test catches them.
    return stream.status() == QDataStream::Ok;
}
