#pragma once
// Value sets store user functions and evaluators by address, which means
// nothing in another run. This item saves the table that turns the
// addresses of the saving run into function ids, so that a later run can
// set the functions again by id.

#include "dump/OvStateDumpBaseDataItem.h"

#include <QByteArray>
#include <QHash>

class OvValueAccessor;

class OvStateDumpFunctionMapDataItem : public OvStateDumpBaseDataItem
{
public:
    // ghostAccessor may be null; neither accessor is owned.
    OvStateDumpFunctionMapDataItem(qint32 id, OvValueAccessor* accessor,
                                   OvValueAccessor* ghostAccessor, const OvLogCategory& logger,
                                   const QString& name = QString());

    qint32 itemType() const override { return 0x02000000; }
    bool canCompress() const override { return false; }
    bool partialOp() const override { return false; }
    bool fixedSize() const override { return true; }
    qint64 size() const override { return _table.size(); }
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override;
    bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size,
                       qint64 offset) override;
    void bufferReleased(int op, bool ok) override;
    QString nameSuffix() const override;

    // Rebuilds the table when the number of functions or evaluators
    // changed since the last update; true when it did.
    bool updateFunctionList();
    // The id saved for a function (or evaluator) address of the saving
    // run; empty, with a warning, when the address is unknown.
    QString translateFunction(quint64 address, bool isEvaluator) const;
    void resetSaved() { _savedInRun = false; }
    bool savedInRun() const { return _savedInRun; }

private:
    int numUserFunctions() const;
    int numEvaluators() const;
    bool readTable();

    OvValueAccessor* _accessor;
    OvValueAccessor* _ghostAccessor;
    bool _savedInRun = false;
    qint32 _lastNumFunctions = -1;
    qint32 _lastNumEvaluators = -1;
    QByteArray _table;
    QHash<quint64, QString> _functions;
    QHash<quint64, QString> _evaluators;
};
