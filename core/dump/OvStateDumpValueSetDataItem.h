#pragma once
// The values of one history state of a value set, handed to the dump in
// place: the storage's contiguous block, or, for storage that holds only
// the default, the default itself (a value or a function name). A 16-byte
// header (default kind, function-map item number, entries, values per
// entry) lets a load check that the data fits the current definition.

#include "dump/OvStateDumpBaseDataItem.h"

#include <QByteArray>

class OvMesh;
class OvStateDumpFunctionMapDataItem;
class OvTrackedValueAccessor;
class OvValueSetData;

class OvStateDumpValueSetDataItem : public OvStateDumpBaseDataItem
{
public:
    // 0 a plain accessor; for a ghost-node accessor 2 its ghost part, 1 its
    // node part.
    enum AccessorType { PlainAccessor = 0, NodePart = 1, GhostPart = 2 };

    // Neither the accessor nor the function map is owned; mesh may be null.
    OvStateDumpValueSetDataItem(qint32 id, OvTrackedValueAccessor* accessor,
                                OvStateDumpFunctionMapDataItem* functionMap, qint32 acType,
                                const OvLogCategory& logger, bool fixedSize, const OvMesh* mesh,
                                const QString& name = QString());

    qint32 itemType() const override;
    bool canCompress() const override { return true; }
    bool partialOp() const override { return !isDefValueSetData(); }
    bool fixedSize() const override { return _fixedSize; }
    qint64 size() const override;
    bool fillDataHeader(char* header) override;
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override;
    bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size,
                       qint64 offset) override;
    void bufferReleased(int op, bool ok) override;
    qint32 itemSize() const override;
    QString nameSuffix() const override;

    qint32 acType() const { return _acType; }
    const OvMesh* mesh() const { return _mesh; }
    OvTrackedValueAccessor* accessor() const { return _accessor; }
    void resetSaved() { _savedInRun = false; }

private:
    void initDefBuffers();
    bool isDefValueSetData() const;
    // Turns default-only storage into full storage holding the default.
    bool detach();
    qint32 defaultKind() const;
    void translateFunctions();

    OvTrackedValueAccessor* _accessor;
    OvStateDumpFunctionMapDataItem* _functionMap;
    qint32 _acType;
    const OvMesh* _mesh;
    bool _fixedSize;
    QByteArray _defBlock;
    QByteArray _scratchBlock;
    bool _savedInRun = false;
    qint32 _loadedKind = -1;
};
