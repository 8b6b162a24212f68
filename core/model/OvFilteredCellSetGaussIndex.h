#pragma once
// A Gauss index over all cells of an element mesh in which only the cells
// of a cell group set (optionally only its active ones) have points. Built
// once by its user (init), rebuilt with clear and init.

#include "model/OvFilteredGaussIndexBase.h"

class OvCellGroupSet;

class OvFilteredCellSetGaussIndex : public OvFilteredGaussIndexBase
{
public:
    OvFilteredCellSetGaussIndex(const OvCellGroupSet* set, bool activeOnly, int ruleSet);

    // False when memory runs out or the set's mesh is not an element mesh.
    bool init();

    const OvCellGroupSet* set() const { return _set; }
    bool activeOnly() const { return _activeOnly; }
    int ruleSet() const { return _ruleSet; }

private:
    const OvCellGroupSet* _set;
    bool _activeOnly;
    int _ruleSet;
};
