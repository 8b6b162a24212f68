#pragma once
// Gauss coordinates that walk the elements of an element mesh: setElement
// rebinds them, keeping shape and rule while consecutive elements share a
// type. Unusable before the first setElement.

#include "model/OvGaussCoordinates.h"

#include "geometry/OvCellType.h"

class OvMultiGaussCoordinates : public OvGaussCoordinates
{
public:
    // coordAccessor is not owned and must outlive the object.
    OvMultiGaussCoordinates(const OvElementMesh* mesh, int ruleSet, const OvValueAccessor* coordAccessor);

    void setElement(const OvElement* element);

    const OvElementMesh* mesh() const { return _mesh; }
    int ruleSet() const { return _ruleSet; }

private:
    const OvElementMesh* _mesh;
    int _ruleSet;
    const OvValueAccessor* _coordAccessor;
    // OV_NUM_CELL_TYPES, beyond every type, before the first element.
    OvCellType _lastType;
};
