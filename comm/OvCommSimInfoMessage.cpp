/*
 * Streams a SIMINFO payload in one fixed field order and bounds the two counts on reading, before
 * they reach the members.
 */
#include "OvCommSimInfoMessage.h"

#include <QDataStream>

OvCommSimInfoMessage::OvCommSimInfoMessage(unsigned clientId) : OvCommMessage(SimInfoMessage, clientId) {}

OvCommSimInfoMessage::OvCommSimInfoMessage(const QString& name, const QString& description,
                                           const QStringList& loadedFiles, const QDateTime& loadingTime,
                                           const QDateTime& runningTime, int numResultRules,
                                           int numResultDataSrcs)
    : OvCommMessage(SimInfoMessage, 0),
      _name(name),
      _description(description),
      _loadedFiles(loadedFiles),
      _loadingTime(loadingTime),
      _runningTime(runningTime),
      _numResultRules(numResultRules),
      _numResultDataSrcs(numResultDataSrcs)
{
}

void OvCommSimInfoMessage::saveToDataStream(QDataStream& stream) const
{
    stream << _name << _description << _loadedFiles << _loadingTime << _runningTime << qint32(_numResultRules)
           << qint32(_numResultDataSrcs);
}

bool OvCommSimInfoMessage::loadFromDataStream(QDataStream& stream, QString& error)
{
    if (!readString(stream, _name) || !readString(stream, _description) || !readStringList(stream, _loadedFiles))
        return false;
    qint32 numRules = 0, numDataSrcs = 0;
    stream >> _loadingTime >> _runningTime >> numRules >> numDataSrcs;
    // A failed integer read leaves 0, which the range test below would accept, so the status is
    // tested first; error stays empty and receive words it from the status.
    if (stream.status() != QDataStream::Ok)
        return false;
    // Both counts may run from 0 to 1048576; 1048577 is refused although the stream itself is
    // still Ok, hence the text set here.
    if (numRules < 0 || numRules > MaxCount || numDataSrcs < 0 || numDataSrcs > MaxCount) {
        error = "Unexpected list size";
        return false;
    }
    _numResultRules = numRules;
    _numResultDataSrcs = numDataSrcs;
    return true;
}
