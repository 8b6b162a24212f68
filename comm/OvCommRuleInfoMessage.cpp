/*
 * Streams a RULEINFO payload; saveToDataStream and loadFromDataStream must handle the fields in
 * the same order.
 */
#include "OvCommRuleInfoMessage.h"

#include <QDataStream>

OvCommRuleInfoMessage::OvCommRuleInfoMessage(unsigned clientId) : OvCommMessage(RuleInfoMessage, clientId) {}

OvCommRuleInfoMessage::OvCommRuleInfoMessage(int id, const QString& name, const QString& description,
                                             const QString& meshName, int numDataSrcs)
    : OvCommMessage(RuleInfoMessage, 0),
      _id(id),
      _name(name),
      _description(description),
      _meshName(meshName),
      _numDataSrcs(numDataSrcs)
{
}

void OvCommRuleInfoMessage::saveToDataStream(QDataStream& stream) const
{
    // Two integers and three strings: 20 bytes of payload when the strings are empty, so a frame
    // of 29.
    stream << qint32(_id) << _name << _description << _meshName << qint32(_numDataSrcs);
}

bool OvCommRuleInfoMessage::loadFromDataStream(QDataStream& stream, QString&)
{
    qint32 id = 0, numDataSrcs = 0;
    stream >> id;
    if (!readString(stream, _name) || !readString(stream, _description) || !readString(stream, _meshName))
        return false;
    stream >> numDataSrcs;
    _id = id;
    _numDataSrcs = numDataSrcs;
    // No readString follows the last integer, so a failure to read it shows only in this status.
    return stream.status() == QDataStream::Ok;
}
