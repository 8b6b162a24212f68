#pragma once
// The cells of one task of a parallel cell loop.

#include "mesh/OvCell.h"

class OvCellTaskDataSet
{
public:
    virtual ~OvCellTaskDataSet() = default;
    // The next cell of the task, null when none is left.
    virtual OvCell* nextCell() = 0;
    // Starts the iteration again from the task's first cell.
    virtual void reset() = 0;
};

// A contiguous block [first, last] of a cell container (OvCellMesh or
// OvCellGroupSet), optionally yielding its active cells only. Inactive cells
// are skipped within the block; blocks are not rebalanced for them.
template <class T>
class OvSeqBlockCellTaskDataSet : public OvCellTaskDataSet
{
public:
    // The cells are handed out for change, so the container is not const.
    OvSeqBlockCellTaskDataSet(T* container, int first, int last, bool activeOnly)
        : _container(container), _first(first), _last(last), _current(first), _activeOnly(activeOnly)
    {
    }

    OvCell* nextCell() override
    {
        while (_current <= _last) {
            auto* cell = _container->cell(_current++);
            if (!_activeOnly || cell->isActive())
                return cell;
        }
        return nullptr;
    }

    void reset() override { _current = _first; }

private:
    T* _container;
    int _first;
    int _last;
    int _current;
    bool _activeOnly;
};
