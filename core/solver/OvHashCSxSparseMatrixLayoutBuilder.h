#ifndef OVHASHCSXSPARSEMATRIXLAYOUTBUILDER_H
#define OVHASHCSXSPARSEMATRIXLAYOUTBUILDER_H

#include <QPair>
#include <QSet>

#include "solver/OvCSxSparseMatrixLayout.h"
#include "solver/OvSparseMatrixLayoutBuilder.h"

//! Builder that collects the distinct (row, column) pairs in a hash set.
template <typename I, int B>
class OvHashCSxSparseMatrixLayoutBuilder : public OvSparseMatrixLayoutBuilder
{
public:
    explicit OvHashCSxSparseMatrixLayoutBuilder(OvCSxSparseMatrixLayout<I, B>* layout) : _layout(layout) {}

    bool begin(int numLines, int slotsHint) override;
    bool addEntry(int row, int column) override;
    bool end() override;

private:
    bool fail(bool tooLarge);

    OvCSxSparseMatrixLayout<I, B>* _layout;
    QSet<QPair<int, int>> _positions;
    qint64 _expectedSize = 0;
};

#endif
