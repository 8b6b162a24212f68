#pragma once
// The nodes of one task of a parallel node loop.

class OvNodeTaskDataSet
{
public:
    virtual ~OvNodeTaskDataSet() = default;
    // The next node index of the task, -1 when none is left.
    virtual int nextNode() = 0;
    // Starts the iteration again from the task's first node.
    virtual void reset() = 0;
};

// A contiguous block [first, last] of node indices; what an index denotes
// for ghost nodes is left to the loop's function object.
class OvSeqBlockNodeTaskDataSet : public OvNodeTaskDataSet
{
public:
    OvSeqBlockNodeTaskDataSet(int first, int last) : _first(first), _last(last), _current(first) {}

    int nextNode() override { return _current <= _last ? _current++ : -1; }
    void reset() override { _current = _first; }

private:
    int _first;
    int _last;
    int _current;
};
