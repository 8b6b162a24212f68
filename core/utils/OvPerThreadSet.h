#pragma once
// Common machinery of the element matrix and vector sets: a table of the
// type ids a set holds, and one copy of its objects and flags per thread,
// viewing slots of one preallocated, cache-line aligned data block.

#include <QString>
#include <QStringList>
#include <armadillo>
#include <cstdarg>

template <typename ObjT, int NumFlags>
class OvPerThreadSet
{
public:
    OvPerThreadSet(int numTypeIds, const QStringList& typeNames);
    ~OvPerThreadSet();
    OvPerThreadSet(const OvPerThreadSet&) = delete;
    OvPerThreadSet& operator=(const OvPerThreadSet&) = delete;

    // Grows the data blocks so that every object can hold a dim-sized
    // element; the capacity never shrinks. Must not run during element work.
    bool adjustSizes(int dim);
    // Prepares the calling thread's copy for one element of dim dofs; -1
    // detaches the objects from the block so that they can be sized freely.
    void prepareSet(int dim);
    void clear();

    bool containsType(int type) const;
    int index(int type) const;
    void setTypeEnabled(int type, bool on);
    bool typeEnabled(int type) const { return _typeEnabled && type >= 0 && type < _numTypeIds && _typeEnabled[type]; }
    int numEnabledTypes() const { return _numEnabledTypes; }
    QString typeName(int type) const;
    int typeFromIndex(int i) const { return _types[i]; }

    bool filled(int type) const { return flag(0, type); }
    void setFilled(int type, bool on) { setFlag(0, type, on); }
    bool filledFromIndex(int i) const { return copy().flags[0][i]; }

    int capacity() const { return _capacity; }
    int numCopies() const { return _numCopies; }

protected:
    bool initTypesFromList(int numTypes, va_list typeIds);

    // The calling thread's object of a type id; its empty object when the
    // type is not held or disabled.
    ObjT& object(int type);
    // Marks a held and enabled type filled; with zero also sets it to 0.
    ObjT& useObject(int type, bool zero);
    const ObjT& objectFromIndex(int i) const { return copy().objects[i]; }

    bool flag(int which, int type) const;
    void setFlag(int which, int type, bool on);
    bool flagFromIndex(int which, int i) const { return copy().flags[which][i]; }

    // One thread's share; aligned so that two threads never write to one
    // cache line.
    struct alignas(64) ThreadCopy
    {
        ObjT* objects = nullptr;
        bool* flags[NumFlags] = {};
        double* data = nullptr;
        bool blockMode = false;
        ObjT empty;
    };

    ThreadCopy& copy();
    const ThreadCopy& copy() const;

    int _numTypeIds;
    int* _typeIndex = nullptr;
    int* _types = nullptr;
    bool* _typeEnabled = nullptr;
    int _numEnabledTypes = 0;
    QStringList _typeNames;
    int _numObjects = 0;
    int _capacity = 0;

    int _numCopies;
    ThreadCopy* _copies;
    // Raw blocks shared by all copies; each copy's slice starts on a
    // cache line.
    void* _dataBlock = nullptr;
    size_t _dataSliceDoubles = 0;
    void* _objectBlock = nullptr;
    void* _flagBlock = nullptr;

private:
    void viewSlots(ThreadCopy& c, int dim);
    void makeEmpty(ThreadCopy& c);
    void releaseObjects();
};
