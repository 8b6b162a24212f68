/*
 * Writes and reads the payload of a RULEDATAINFO frame; both methods must keep the same field
 * order and widths, since nothing in the frame names a field.
 */
#include "OvCommRuleDataInfoMessage.h"

#include <QDataStream>

OvCommRuleDataInfoMessage::OvCommRuleDataInfoMessage(unsigned clientId)
    : OvCommMessage(RuleDataInfoMessage, clientId)
{
}

// The client id is 0 here, because sending writes the receiver's id into the frame.
OvCommRuleDataInfoMessage::OvCommRuleDataInfoMessage(int id, int ruleId, const QString& name,
                                                     const QString& description, int type, const QString& unit,
                                                     int nlin, int ncol, const QString& format)
    : OvCommMessage(RuleDataInfoMessage, 0),
      _id(id),
      _ruleId(ruleId),
      _name(name),
      _description(description),
      _type(type),
      _unit(unit),
      _nlin(nlin),
      _ncol(ncol),
      _format(format)
{
}

void OvCommRuleDataInfoMessage::saveToDataStream(QDataStream& stream) const
{
    // Five integers and four strings: with empty strings that makes 36 bytes of payload and a
    // frame of 45.
    stream << qint32(_id) << qint32(_ruleId) << _name << _description << qint32(_type) << _unit << qint32(_nlin)
           << qint32(_ncol) << _format;
}

bool OvCommRuleDataInfoMessage::loadFromDataStream(QDataStream& stream, QString&)
{
    qint32 id = 0, ruleId = 0, type = 0, nlin = 0, ncol = 0;
    stream >> id >> ruleId;
    // readString tests the stream's status, so a failed read of the integers before it is caught
    // here as well.
    if (!readString(stream, _name) || !readString(stream, _description))
        return false;
    stream >> type;
    if (!readString(stream, _unit))
        return false;
    stream >> nlin >> ncol;
    if (!readString(stream, _format))
        return false;
    _id = id;
    _ruleId = ruleId;
    _type = type;
    _nlin = nlin;
    _ncol = ncol;
    return stream.status() == QDataStream::Ok;
}
