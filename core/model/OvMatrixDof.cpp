#include "model/OvMatrixDof.h"

#include <cassert>

int OvMatrixDof::dof(int i) const
{
    assert(!_dofList.isEmpty());
    return _dofList[i % _dofList.size()];
}

int OvMatrixDof::node(int i) const
{
    assert(!_dofList.isEmpty());
    return _nodes[i / _dofList.size()];
}

void OvMatrixDof::clear()
{
    // resize(0) keeps the capacity, clear() would release it.
    _nodes.resize(0);
    _dofList.resize(0);
    _globalDofMap.resize(0);
}
