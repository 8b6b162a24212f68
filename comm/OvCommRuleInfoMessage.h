/*
 * Holds a rule's id, texts and number of data sources, set either by the long constructor for
 * sending or by loadFromDataStream after the factory has built the message from a client id.
 */
#pragma once
// RULEINFO: the description of one monitor rule.

#include "OvCommMessage.h"

class OvCommRuleInfoMessage : public OvCommMessage
{
public:
    explicit OvCommRuleInfoMessage(unsigned clientId);
    OvCommRuleInfoMessage(int id, const QString& name, const QString& description, const QString& meshName,
                          int numDataSrcs);

    const char* typeStr() const override { return "RULEINFO"; }
    int id() const { return _id; }
    const QString& name() const { return _name; }
    const QString& description() const { return _description; }
    const QString& meshName() const { return _meshName; }
    int numDataSrcs() const { return _numDataSrcs; }

protected:
    void saveToDataStream(QDataStream& stream) const override;
    bool loadFromDataStream(QDataStream& stream, QString& error) override;

private:
    // In a received message, -1 stands until the payload has been loaded.
    int _id = -1;
    QString _name;
    QString _description;
    QString _meshName;
    int _numDataSrcs = 0;
};
