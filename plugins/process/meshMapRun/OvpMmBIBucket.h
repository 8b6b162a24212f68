#pragma once
// One stored reference of a bucket index and one bucket: a block of
// reference slots that serves one or more grid cells. Plain values.

#include <QList>
#include <QPair>
#include <QVector>

template <class T>
class OvpMmBIReference
{
public:
    OvpMmBIReference() : _value() {}
    explicit OvpMmBIReference(const T& value) : _value(value) {}
    const T& value() const { return _value; }

private:
    T _value;
};

template <class T>
class OvpMmBIBucket
{
public:
    using Reference = OvpMmBIReference<T>;

    OvpMmBIBucket() = default;
    OvpMmBIBucket(int id, int gridCell, int capacity)
        : _id(id), _capacity(capacity), _refs(capacity), _gridCells{gridCell}
    {
    }

    // False, nothing stored, when the bucket is full.
    bool addReference(const Reference& ref)
    {
        if (_count == _capacity)
            return false;
        _refs[_count++] = ref;
        return true;
    }
    // Stores ref, doubling the slots of a full bucket: construction never
    // drops a reference.
    void addReferenceGrowing(const Reference& ref)
    {
        if (_count == _capacity) {
            _capacity *= 2;
            _refs.resize(_capacity);
        }
        _refs[_count++] = ref;
    }
    bool isFull() const { return _count == _capacity; }
    bool isShared() const { return _gridCells.size() > 1; }

    void attachToCellGrid(int gridCell) { _gridCells.append(gridCell); }
    bool detachToCellGrid(int gridCell) { return _gridCells.removeOne(gridCell); }
    void detachToAllGridCells() { _gridCells.clear(); }
    // Zero slots, none in use; the grid cells stay.
    void empty()
    {
        _refs.fill(Reference());
        _count = 0;
    }

    int id() const { return _id; }
    int capacity() const { return _capacity; }
    int getNumberOfStoredReferences() const { return _count; }
    const Reference& reference(int i) const { return _refs[i]; }
    QList<Reference> getReferenceList() const
    {
        QList<Reference> list;
        list.reserve(_count);
        for (int i = 0; i < _count; ++i)
            list.append(_refs[i]);
        return list;
    }
    const QList<int>& gridCells() const { return _gridCells; }

private:
    int _id = -1;
    int _capacity = 0;
    QVector<Reference> _refs;
    int _count = 0;
    QList<int> _gridCells;
};
