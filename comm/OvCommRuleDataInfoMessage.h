/*
 * Takes a series' description from the server, which fills it with the long constructor, to a
 * receiver, where the factory builds it and loadFromDataStream fills it.
 */
#pragma once
// RULEDATAINFO: the description of one tracked data series of a rule.

#include "OvCommMessage.h"

class OvCommRuleDataInfoMessage : public OvCommMessage
{
public:
    explicit OvCommRuleDataInfoMessage(unsigned clientId);
    OvCommRuleDataInfoMessage(int id, int ruleId, const QString& name, const QString& description, int type,
                              const QString& unit, int nlin, int ncol, const QString& format);

    const char* typeStr() const override { return "RULEDATAINFO"; }
    int id() const { return _id; }
    int ruleId() const { return _ruleId; }
    const QString& name() const { return _name; }
    const QString& description() const { return _description; }
    // Hides the base's type(): called on this class it gives the series' type, while called
    // through an OvCommMessage pointer it gives the frame type, 5.
    int type() const { return _type; }
    const QString& unit() const { return _unit; }
    int nlin() const { return _nlin; }
    int ncol() const { return _ncol; }
    const QString& format() const { return _format; }

protected:
    void saveToDataStream(QDataStream& stream) const override;
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    // In a received message, -1 stands until the payload has been loaded.
    int _id = -1;
    int _ruleId = -1;
    QString _name;
    QString _description;
    int _type = 0;
    QString _unit;
    int _nlin = 0;
    int _ncol = 0;
    QString _format;
};
