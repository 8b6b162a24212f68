#ifndef OVSPARSEMATRIXTRIPLETDATA_H
#define OVSPARSEMATRIXTRIPLETDATA_H

#include <QtGlobal>
#include <QTypeInfo>

/*! One gathered add of a sparse matrix: the line (row for B = 1, column for
    B = 0) and the position inside the line form one 64-bit key, line in the
    high word, so sorting by key gives the order of the compressed layout. */
template <int B>
class OvSparseMatrixTripletData
{
public:
    //! Key with all bits set: sorts after every real entry.
    OvSparseMatrixTripletData() : _key(~quint64(0)), _value(0.0) {}
    OvSparseMatrixTripletData(int row, int column, double value)
        : _key(B ? makeKey(row, column) : makeKey(column, row)), _value(value) {}
    //! Line and index given directly, whatever B; the flag only selects this form.
    OvSparseMatrixTripletData(int line, int index, double value, bool)
        : _key(makeKey(line, index)), _value(value) {}

    int index() const { return int(quint32(_key)); }
    int ptr() const { return int(quint32(_key >> 32)); }
    quint64 key() const { return _key; }
    double value() const { return _value; }

    bool operator<(const OvSparseMatrixTripletData& other) const { return _key < other._key; }

private:
    static quint64 makeKey(int line, int index)
    {
        return (quint64(quint32(line)) << 32) | quint32(index);
    }

    quint64 _key;
    double  _value;
};

Q_DECLARE_TYPEINFO(OvSparseMatrixTripletData<0>, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(OvSparseMatrixTripletData<1>, Q_PRIMITIVE_TYPE);

static_assert(sizeof(OvSparseMatrixTripletData<0>) == 16, "triplets are moved as 16-byte records");

#endif
