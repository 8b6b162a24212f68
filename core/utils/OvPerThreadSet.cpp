/*
 * Gives each thread its own set of matrices or vectors, so that threads can fill them without
 * locks. initTypesFromList maps type ids to positions and builds the objects and flags,
 * adjustSizes allocates the numbers for the largest dimension, and prepareSet then shapes the
 * calling thread's objects as views into that memory before each use. Objects, flags and data lie
 * in three blocks, each cut into one slice per thread. copy() picks the slice by the current
 * thread id, while adjustSizes and clear touch all slices and must not run while other threads use
 * the set.
 */
#include "utils/OvPerThreadSet.h"

#include "thread/OvThreadManager.h"

#include <QtGlobal>
#include <algorithm>
#include <new>

namespace {

constexpr size_t kLine = 64;

// 1 to 64 bytes give 64, and 65 give 128. Slices rounded like this never share a 64-byte line
// between two threads.
size_t roundToLine(size_t bytes)
{
    return (bytes + kLine - 1) / kLine * kLine;
}

void* allocLines(size_t bytes)
{
    // Null can mean a failed allocation or a request for 0 bytes, so callers check the size as
    // well.
    return bytes ? ::operator new(bytes, std::align_val_t(kLine), std::nothrow) : nullptr;
}

void freeLines(void* p)
{
    // Memory obtained with an alignment has to be released with the same one.
    if (p)
        ::operator delete(p, std::align_val_t(kLine));
}

// How an object of each kind views dim dofs of external memory. Armadillo
// cannot re-point a strict view, so views are always built anew in place.
template <typename ObjT> struct ObjTraits;

template <> struct ObjTraits<arma::Mat<double>>
{
    static size_t slotDoubles(int dim) { return size_t(dim) * size_t(dim); }
    static void view(arma::Mat<double>* where, double* mem, int dim)
    {
        // The flags mean: use mem without copying it, and keep the size fixed. The object formerly
        // at this place must have been destroyed already.
        new (where) arma::Mat<double>(mem, dim, dim, false, true);
    }
    static void own(arma::Mat<double>* where, int dim)
    {
        new (where) arma::Mat<double>(dim, dim, arma::fill::zeros);
    }
};

template <> struct ObjTraits<arma::Col<double>>
{
    static size_t slotDoubles(int dim) { return size_t(dim); }
    static void view(arma::Col<double>* where, double* mem, int dim)
    {
        new (where) arma::Col<double>(mem, dim, false, true);
    }
    static void own(arma::Col<double>* where, int dim)
    {
        new (where) arma::Col<double>(dim, arma::fill::zeros);
    }
};

} // namespace

// One copy for each possible worker thread and one more; the count is fixed here and every block
// is sized by it.
template <typename ObjT, int NumFlags>
OvPerThreadSet<ObjT, NumFlags>::OvPerThreadSet(int numTypeIds, const QStringList& typeNames)
    : _numTypeIds(numTypeIds),
      _typeNames(typeNames),
      _numCopies(std::max(OvThreadManager::maxWorkerThreads(), 0) + 1),
      _copies(new ThreadCopy[_numCopies])
{
}

template <typename ObjT, int NumFlags>
OvPerThreadSet<ObjT, NumFlags>::~OvPerThreadSet()
{
    clear();
    delete[] _copies;
}

template <typename ObjT, int NumFlags>
typename OvPerThreadSet<ObjT, NumFlags>::ThreadCopy& OvPerThreadSet<ObjT, NumFlags>::copy()
{
    const int id = OvThreadManager::currentId();
    Q_ASSERT(id < _numCopies); // a set must be built after the thread manager
    return _copies[id];
}

template <typename ObjT, int NumFlags>
const typename OvPerThreadSet<ObjT, NumFlags>::ThreadCopy& OvPerThreadSet<ObjT, NumFlags>::copy() const
{
    const int id = OvThreadManager::currentId();
    Q_ASSERT(id < _numCopies);
    return _copies[id];
}

// False means an allocation failed; what was obtained until then stays in the members, and clear()
// releases it.
template <typename ObjT, int NumFlags>
bool OvPerThreadSet<ObjT, NumFlags>::initTypesFromList(int numTypes, va_list typeIds)
{
    // A second initialisation would leave the views of the first one over
    // a block sized for other positions.
    if (_typeIndex)
        clear();
    _typeIndex = new (std::nothrow) int[_numTypeIds];
    _types = new (std::nothrow) int[std::max(numTypes, 1)];
    _typeEnabled = new (std::nothrow) bool[_numTypeIds];
    if (!_typeIndex || !_types || !_typeEnabled)
        return false;
    // -1 marks a type id that is not in this set.
    std::fill(_typeIndex, _typeIndex + _numTypeIds, -1);
    std::fill(_typeEnabled, _typeEnabled + _numTypeIds, false);
    for (int k = 0; k < numTypes; ++k) {
        const int t = va_arg(typeIds, int);
        Q_ASSERT(t >= 0 && t < _numTypeIds);
        // With the ids 5 and 2, type 5 gets position 0 and type 2 position 1. The ids must be
        // distinct, since a repeated one would take two positions and be counted twice.
        _typeIndex[t] = k;
        _types[k] = t;
        _typeEnabled[t] = true;
        ++_numEnabledTypes;
    }
    _numObjects = numTypes;

    const size_t objectSlice = roundToLine(sizeof(ObjT) * size_t(numTypes));
    const size_t flagSlice = roundToLine(sizeof(bool) * size_t(NumFlags) * size_t(numTypes));
    _objectBlock = allocLines(objectSlice * size_t(_numCopies));
    _flagBlock = allocLines(flagSlice * size_t(_numCopies));
    if (numTypes > 0 && (!_objectBlock || !_flagBlock))
        return false;

    for (int c = 0; c < _numCopies; ++c) {
        ThreadCopy& tc = _copies[c];
        tc.objects = reinterpret_cast<ObjT*>(static_cast<char*>(_objectBlock) + c * objectSlice);
        // The block is raw memory, so each object has to be constructed in place before it can be
        // assigned or destroyed.
        for (int k = 0; k < numTypes; ++k)
            new (tc.objects + k) ObjT();
        bool* flags = reinterpret_cast<bool*>(static_cast<char*>(_flagBlock) + c * flagSlice);
        std::fill(flags, flags + NumFlags * numTypes, false);
        // The flag rows follow each other without a gap: with 3 types flags[1] starts at flags +
        // 3. prepareSet relies on this to reset all of them through flags[0].
        for (int f = 0; f < NumFlags; ++f)
            tc.flags[f] = flags + f * numTypes;
        tc.blockMode = false;
    }
    return true;
}

template <typename ObjT, int NumFlags>
void OvPerThreadSet<ObjT, NumFlags>::viewSlots(ThreadCopy& c, int dim)
{
    // Slots are spaced by the capacity, not by dim: matrices with capacity 10 start at 0, 100, 200
    // even when dim is 4 and only 16 numbers are used. _capacity must therefore be set before this
    // call.
    const size_t slot = ObjTraits<ObjT>::slotDoubles(_capacity);
    for (int k = 0; k < _numObjects; ++k) {
        c.objects[k].~ObjT();
        ObjTraits<ObjT>::view(c.objects + k, c.data + k * slot, dim);
    }
    c.blockMode = true;
}

// Leaves the objects valid but without any tie to the data block.
template <typename ObjT, int NumFlags>
void OvPerThreadSet<ObjT, NumFlags>::makeEmpty(ThreadCopy& c)
{
    for (int k = 0; k < _numObjects; ++k) {
        c.objects[k].~ObjT();
        new (c.objects + k) ObjT();
    }
    c.blockMode = false;
}

template <typename ObjT, int NumFlags>
bool OvPerThreadSet<ObjT, NumFlags>::adjustSizes(int dim)
{
    // The memory only grows; a smaller dimension is met by prepareSet with smaller views.
    if (dim <= _capacity || _numObjects == 0)
        return true;
    // Detach every object before its memory goes, so that none dangles
    // when the new allocation fails.
    for (int c = 0; c < _numCopies; ++c)
        makeEmpty(_copies[c]);
    freeLines(_dataBlock);
    _dataBlock = nullptr;
    _dataSliceDoubles = 0;
    _capacity = 0;

    const size_t slotBytes = sizeof(double) * ObjTraits<ObjT>::slotDoubles(dim);
    const size_t sliceBytes = roundToLine(slotBytes * size_t(_numObjects));
    _dataBlock = allocLines(sliceBytes * size_t(_numCopies));
    if (sliceBytes > 0 && !_dataBlock)
        return false;
    // The slice is a multiple of 64 bytes, so the division by the size of a double leaves no
    // remainder.
    _dataSliceDoubles = sliceBytes / sizeof(double);
    _capacity = dim;
    for (int c = 0; c < _numCopies; ++c) {
        ThreadCopy& tc = _copies[c];
        tc.data = static_cast<double*>(_dataBlock) + c * _dataSliceDoubles;
        viewSlots(tc, dim);
    }
    return true;
}

// Works on the calling thread's copy alone, so every thread has to call it for itself. The flags
// are reset, but numbers in the data block are not.
template <typename ObjT, int NumFlags>
void OvPerThreadSet<ObjT, NumFlags>::prepareSet(int dim)
{
    ThreadCopy& c = copy();
    if (_numObjects > 0)
        std::fill(c.flags[0], c.flags[0] + NumFlags * _numObjects, false);
    c.empty.reset();
    if (_numObjects == 0)
        return;

    // A negative dimension asks for empty objects.
    if (dim < 0) {
        if (c.blockMode)
            makeEmpty(c);
        return;
    }
    if (dim > _capacity) {
        // Outside the contract (callers size the set first); own memory
        // rather than views that would run into the next slot.
        Q_ASSERT_X(false, "OvPerThreadSet::prepareSet", "dimension above the capacity");
        for (int k = 0; k < _numObjects; ++k) {
            c.objects[k].~ObjT();
            ObjTraits<ObjT>::own(c.objects + k, dim);
        }
        // With blockMode off, the next call within the capacity builds views again.
        c.blockMode = false;
        return;
    }
    // The objects all have the same size, so the first one tells whether the views can stay.
    if (c.blockMode && int(c.objects[0].n_rows) == dim)
        return;
    viewSlots(c, dim);
}

template <typename ObjT, int NumFlags>
void OvPerThreadSet<ObjT, NumFlags>::releaseObjects()
{
    for (int c = 0; c < _numCopies; ++c) {
        ThreadCopy& tc = _copies[c];
        // objects is tested because initTypesFromList sets _numObjects before it constructs
        // anything, so a failure there can reach this point with a count but no objects.
        for (int k = 0; k < _numObjects && tc.objects; ++k)
            tc.objects[k].~ObjT();
        tc.objects = nullptr;
        for (int f = 0; f < NumFlags; ++f)
            tc.flags[f] = nullptr;
        tc.data = nullptr;
        tc.blockMode = false;
        tc.empty.reset();
    }
}

template <typename ObjT, int NumFlags>
void OvPerThreadSet<ObjT, NumFlags>::clear()
{
    // The objects live inside _objectBlock and must be destroyed before it is freed.
    releaseObjects();
    freeLines(_objectBlock);
    freeLines(_flagBlock);
    freeLines(_dataBlock);
    _objectBlock = _flagBlock = _dataBlock = nullptr;
    _dataSliceDoubles = 0;
    delete[] _typeIndex;
    delete[] _types;
    delete[] _typeEnabled;
    _typeIndex = _types = nullptr;
    _typeEnabled = nullptr;
    _numEnabledTypes = 0;
    _numObjects = 0;
    _capacity = 0;
}

// Gives the position even of a disabled type; containsType also asks whether it is enabled.
template <typename ObjT, int NumFlags>
int OvPerThreadSet<ObjT, NumFlags>::index(int type) const
{
    if (!_typeIndex || type < 0 || type >= _numTypeIds)
        return -1;
    return _typeIndex[type];
}

template <typename ObjT, int NumFlags>
bool OvPerThreadSet<ObjT, NumFlags>::containsType(int type) const
{
    return index(type) >= 0 && _typeEnabled[type];
}

template <typename ObjT, int NumFlags>
void OvPerThreadSet<ObjT, NumFlags>::setTypeEnabled(int type, bool on)
{
    // Returning when nothing changes keeps _numEnabledTypes in step with the array.
    if (!_typeEnabled || type < 0 || type >= _numTypeIds || _typeEnabled[type] == on)
        return;
    _typeEnabled[type] = on;
    _numEnabledTypes += on ? 1 : -1;
}

template <typename ObjT, int NumFlags>
QString OvPerThreadSet<ObjT, NumFlags>::typeName(int type) const
{
    return type >= 0 && type < _typeNames.size() ? _typeNames.at(type) : QString();
}

template <typename ObjT, int NumFlags>
ObjT& OvPerThreadSet<ObjT, NumFlags>::object(int type)
{
    ThreadCopy& c = copy();
    // A type that is absent or disabled gets the thread's own empty object, so callers always
    // receive a valid reference; prepareSet resets it.
    return containsType(type) ? c.objects[_typeIndex[type]] : c.empty;
}

template <typename ObjT, int NumFlags>
ObjT& OvPerThreadSet<ObjT, NumFlags>::useObject(int type, bool zero)
{
    ThreadCopy& c = copy();
    if (!containsType(type))
        return c.empty;
    const int i = _typeIndex[type];
    // Flag 0 marks the object as filled, which is what filledSymmetric goes by.
    c.flags[0][i] = true;
    // Without zero the object keeps what was in the slot, possibly from an earlier use.
    if (zero)
        c.objects[i].zeros();
    return c.objects[i];
}

template <typename ObjT, int NumFlags>
bool OvPerThreadSet<ObjT, NumFlags>::flag(int which, int type) const
{
    const int i = index(type);
    // The position is checked first, so an unknown type reads as false, and setFlag ignores it.
    return i >= 0 && copy().flags[which][i];
}

template <typename ObjT, int NumFlags>
void OvPerThreadSet<ObjT, NumFlags>::setFlag(int which, int type, bool on)
{
    const int i = index(type);
    if (i >= 0)
        copy().flags[which][i] = on;
}

// The member definitions are in this source file, so another object type or flag count needs a
// line here, and a new object type its own ObjTraits.
template class OvPerThreadSet<arma::Mat<double>, 2>;
template class OvPerThreadSet<arma::Col<double>, 1>;
