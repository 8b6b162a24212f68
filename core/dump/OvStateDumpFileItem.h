#pragma once
// A text file being written through a stdio stream: a save records its size,
// a load cuts the file back to it. When the saved name is another file of the
// same folder, its saved part is copied in. The stream stays the caller's.

#include "dump/OvStateDumpVariantMapDataItem.h"

#include <cstdio>

class OvStateDumpFileItem : public OvStateDumpVariantMapDataItem
{
public:
    OvStateDumpFileItem(qint32 id, FILE* stream, const QString& baseName, const QString& fileName,
                        const OvLogCategory& logger, const QString& name = QString());

    qint32 itemType() const override { return 0x08000000; }
    bool fixedSize() const override { return true; }
    bool fillMapData(QVariantMap& map) override;
    bool mapDataLoaded(QVariantMap& map) override;

private:
    bool copySavedContent(const QString& savedName, qint64 savedSize);

    QVariantMap _fields;  // the base keeps a reference; it is used only after construction
    FILE* _stream;
    QString _baseName;
    QString _fileName;
};
