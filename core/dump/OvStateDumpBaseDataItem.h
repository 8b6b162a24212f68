#pragma once
// Base of every state-dump item: its number inside the group, a name and the
// logger it reports to. Items that count partial operations in entries give
// the entry size through itemSize.

#include "dump/OvMemoryDumpItem.h"

class OvLogCategory;

class OvStateDumpBaseDataItem : public OvMemoryDumpItem
{
public:
    OvStateDumpBaseDataItem(qint32 id, const QString& name, const OvLogCategory& logger);

    // "name_id", then "_suffix" when there is one, at most 80 characters.
    QString itemName() const override;
    bool fillDataHeader(char* header) override;
    // Bytes per entry for partial operations; 0 = not counted in entries.
    virtual qint32 itemSize() const;
    virtual QString nameSuffix() const;

    qint32 id() const { return _id; }
    const OvLogCategory& logger() const { return _logger; }

private:
    qint32 _id;
    QString _name;
    const OvLogCategory& _logger;
};
