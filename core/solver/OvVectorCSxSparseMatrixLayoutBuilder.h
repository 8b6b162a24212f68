#ifndef OVVECTORCSXSPARSEMATRIXLAYOUTBUILDER_H
#define OVVECTORCSXSPARSEMATRIXLAYOUTBUILDER_H

#include "solver/OvCSxSparseMatrixLayout.h"
#include "solver/OvSparseMatrixLayoutBuilder.h"

/*! Builder with a fixed row of slots per line (free slots -1). A line that
    outgrows its row moves its first four entries to an overflow array, whose
    negated capacity and address then head the row; the array doubles when
    full. */
template <typename I, int B>
class OvVectorCSxSparseMatrixLayoutBuilder : public OvSparseMatrixLayoutBuilder
{
public:
    explicit OvVectorCSxSparseMatrixLayoutBuilder(OvCSxSparseMatrixLayout<I, B>* layout) : _layout(layout) {}
    ~OvVectorCSxSparseMatrixLayoutBuilder() override;

    bool begin(int numLines, int slotsHint) override;
    bool addEntry(int row, int column) override;
    bool end() override;

    int slotsPerLine() const { return _slotsPerLine; }
    bool overflowUsed() const { return _overflowUsed; }

private:
    static constexpr int headerSlots = 4;

    int* overflowArray(const int* slotRow) const;
    void setOverflowArray(int* slotRow, int* array, int capacity) const;
    void releaseTable();
    bool fail(bool tooLarge);

    OvCSxSparseMatrixLayout<I, B>* _layout;
    int  _slotsPerLine = 0;
    int  _numLines = 0;
    bool _overflowUsed = false;
    int* _table = nullptr;
};

#endif
