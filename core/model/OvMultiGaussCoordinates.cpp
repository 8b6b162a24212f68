/*
 * Moves one set of Gauss coordinates from element to element, looking up shape and rule again just
 * when the cell type changes.
 */
#include "model/OvMultiGaussCoordinates.h"

#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"

OvMultiGaussCoordinates::OvMultiGaussCoordinates(const OvElementMesh* mesh, int ruleSet,
                                                 const OvValueAccessor* coordAccessor)
    : OvGaussCoordinates(nullptr, nullptr), _mesh(mesh), _ruleSet(ruleSet), _coordAccessor(coordAccessor),
      _lastType(OvCellType(OV_NUM_CELL_TYPES))
{
}

void OvMultiGaussCoordinates::setElement(const OvElement* element)
{
    const OvCellType type = element->type();
    if (type != _lastType) {
        _shape = element->shape();
        _rule = _mesh->elementIntegrationRule(type, _ruleSet);
        _lastType = type;
    }
    // Runs for every element, since the coordinates differ even where the type repeats.
    fill(element, _coordAccessor);
}
