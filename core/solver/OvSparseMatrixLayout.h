#ifndef OVSPARSEMATRIXLAYOUT_H
#define OVSPARSEMATRIXLAYOUT_H

#include <QObject>

class OvLogCategory;

enum OvSparseMatrixLayoutTypes : qint32 { compressedColumns = 0, compressedRows = 1 };

/*! Sparsity pattern of a square matrix, shared by the matrices built on it.
    layoutCompleted() tells them that the pattern is final. */
class OvSparseMatrixLayout : public QObject
{
    Q_OBJECT
public:
    explicit OvSparseMatrixLayout(OvSparseMatrixLayoutTypes type) : _layoutType(type) {}

    OvSparseMatrixLayoutTypes layoutType() const { return _layoutType; }
    bool shared() const { return _shared; }
    void setShared(bool on) { _shared = on; }

    void emitLayoutCompleted() { emit layoutCompleted(); }

    virtual bool empty() const = 0;
    virtual void clear() = 0;
    //! Position of (row, column), or -1 when it is not stored.
    virtual int index(int row, int column) const = 0;
    virtual int dindex(int line) const = 0;
    //! Line counts on the extinfo level of category.
    virtual void printStatistics(const OvLogCategory& category) const = 0;

signals:
    void layoutCompleted();

private:
    OvSparseMatrixLayoutTypes _layoutType;
    bool _shared = false;
};

//! Logger "orva.sparse" of the sparse storage; its reports are errors.
const OvLogCategory& OvSparseLogger();
//! Reports a failed allocation of operation ("layout", "set", "matAdd").
void OvSparseReportOutOfMemory(const char* operation);
//! Reports a build beyond 2^31 - 1 positions.
void OvSparseReportTooLarge();
//! Reports a declared position outside 0 to numLines - 1.
void OvSparseReportBadPosition(int row, int column, int numLines);

#endif
