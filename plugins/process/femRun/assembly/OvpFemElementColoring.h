#pragma once
// Colours of the active elements of one physics such that no two elements
// of a colour share an equation, free or fixed. A loop over one colour adds
// into disjoint rows without locks, and every entry of the global matrix and
// vectors receives its terms in colour order, then cell order, whatever the
// number of workers or their timing: the assembled system has the same bits
// on any thread count.

#include <QVector>

class OvCell;
class OvCellGroupSet;
class OvpFemAssembler;

class OvpFemElementColoring
{
public:
    // One colour as a cell container for the task manager's blocks.
    class Color
    {
    public:
        Color(const OvCellGroupSet* set, const int* cells, int count) : _set(set), _cells(cells), _count(count) {}
        int numCells() const { return _count; }
        OvCell* cell(int i) const;

    private:
        const OvCellGroupSet* _set;
        const int* _cells;
        int _count;
    };

    // Greedy in cell order over the active cells of set; false when an
    // element maps to an equation outside the assembler's numbering.
    bool build(const OvpFemAssembler& assembler, int physicsIndex, const OvCellGroupSet* set);

    int numColors() const { return _first.size() - 1; }
    Color color(int c) const { return Color(_set, _cells.constData() + _first[c], _first[c + 1] - _first[c]); }

private:
    bool tryBuild(const OvpFemAssembler& assembler, int physicsIndex, int words, bool* enoughWords);

    const OvCellGroupSet* _set = nullptr;
    QVector<int> _cells;  // grouped by colour, in cell order within one
    QVector<int> _first;  // colour c is _cells[_first[c], _first[c + 1])
};
