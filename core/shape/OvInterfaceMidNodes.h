#ifndef OVINTERFACEMIDNODES_H
#define OVINTERFACEMIDNODES_H

#include "geometry/OvCellType.h"

#include <armadillo>

// The shape of an interface cell lives on its mid-line or mid-surface: shape
// node i is the middle of a pair of facing element nodes. Extra-dof nodes sit
// on the edges that cross the interface and belong to that edge's pair.
namespace OvInterfaceMidNodes
{
// Number of element nodes of an interface type; 0 for other types.
int numElementNodes(OvCellType type);

// The shape node of an element node, or -1 outside 0..numElementNodes - 1.
int shapeNodeOfElementNode(OvCellType type, int elementNode);

// With X holding the element's nodes (one column each), the mid-surface node
// matrix M: column i is the mean of the facing pair of shape node i. False
// when X has fewer columns than the paired nodes.
bool midSurfaceNodes(OvCellType type, int numFunctions, const arma::mat& X, arma::mat& M);
} // namespace OvInterfaceMidNodes

#endif
