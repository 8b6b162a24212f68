#include "assembly/OvpFemElementColoring.h"

#include "assembly/OvpFemAssembler.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "model/OvElementDof.h"

#include <cstdint>
#include <vector>

OvCell* OvpFemElementColoring::Color::cell(int i) const
{
    return _set->cell(_cells[i]);
}

bool OvpFemElementColoring::build(const OvpFemAssembler& assembler, int physicsIndex, const OvCellGroupSet* set)
{
    _set = set;
    // One 64-bit word of colours per equation serves meshes whose elements
    // meet fewer than 64 others; more neighbours take more words.
    for (int words = 1;; words *= 2) {
        bool enoughWords = true;
        if (!tryBuild(assembler, physicsIndex, words, &enoughWords))
            return false;
        if (enoughWords)
            return true;
    }
}

bool OvpFemElementColoring::tryBuild(const OvpFemAssembler& assembler, int physicsIndex, int words,
                                     bool* enoughWords)
{
    const int numFree = assembler.numDof();
    const int numKeys = numFree + assembler.numFixedDof();
    // Bit c of an equation's words: an element of colour c uses it.
    std::vector<std::uint64_t> used(size_t(numKeys) * size_t(words), 0);
    std::vector<std::uint64_t> taken(static_cast<size_t>(words));
    std::vector<int> eq;
    QVector<int> colorOf(_set->numCells(), -1);
    QVector<int> count;
    for (int c = 0; c < _set->numCells(); ++c) {
        const OvCell* cell = _set->cell(c);
        if (!cell->isActive())
            continue;
        const OvElement* element = static_cast<const OvElement*>(cell);
        eq.resize(size_t(assembler.numElementDof(element, physicsIndex)));
        const OvElementDof* map = nullptr;
        const int n = eq.empty() ? 0 : assembler.fillIndexMap(element, physicsIndex, eq.data(), map);
        std::fill(taken.begin(), taken.end(), 0);
        for (int i = 0; i < n; ++i) {
            const int key = eq[i] >= 0 ? eq[i] : numFree - eq[i] - 1;
            if (key < 0 || key >= numKeys)
                return false;
            eq[i] = key;
            for (int w = 0; w < words; ++w)
                taken[w] |= used[size_t(key) * words + w];
        }
        int w = 0;
        while (w < words && taken[w] == ~std::uint64_t(0))
            ++w;
        if (w == words) {
            *enoughWords = false;
            return true;
        }
        const int bit = __builtin_ctzll(~taken[w]);
        for (int i = 0; i < n; ++i)
            used[size_t(eq[i]) * words + w] |= std::uint64_t(1) << bit;
        const int color = w * 64 + bit;
        if (color >= count.size())
            count.resize(color + 1);
        ++count[color];
        colorOf[c] = color;
    }
    _first.fill(0, count.size() + 1);
    for (int k = 0; k < count.size(); ++k)
        _first[k + 1] = _first[k] + count[k];
    _cells.resize(_first.last());
    QVector<int> next = _first;
    for (int c = 0; c < colorOf.size(); ++c)
        if (colorOf[c] >= 0)
            _cells[next[colorOf[c]]++] = c;
    return true;
}
