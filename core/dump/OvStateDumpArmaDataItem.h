#pragma once
// A column vector or a matrix of doubles held by the caller; partial
// operations count doubles. A whole load of a vector that is not of fixed
// size takes the saved length (a solver's dofs may have changed since);
// otherwise a load never resizes the object.

#include "dump/OvStateDumpBaseDataItem.h"

#include <armadillo>

template <typename T>
class OvStateDumpArmaDataItem : public OvStateDumpBaseDataItem
{
public:
    OvStateDumpArmaDataItem(qint32 id, T& object, const OvLogCategory& logger, bool fixedSize,
                            const QString& name);

    bool canCompress() const override { return true; }
    bool partialOp() const override { return true; }
    bool fixedSize() const override { return _fixedSize; }
    qint64 size() const override;
    void getDataBuffer(OvMemoryBufferList& list, qint64 size, qint64 offset) override;
    bool setDataBuffer(OvMemoryBufferList& list, const char* header, qint64 size,
                       qint64 offset) override;
    qint32 itemSize() const override { return 8; }

private:
    T& _object;
    bool _fixedSize;
};

extern template class OvStateDumpArmaDataItem<arma::vec>;
extern template class OvStateDumpArmaDataItem<arma::mat>;
