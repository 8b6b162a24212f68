/*
 * Keeps positional access to the node list in range; an insertion needs a stored vector to follow,
 * so an empty list can only be started with addNode.
 */
#include "physics/OvpFemPhysicsData.h"

void OvpFemPhysicsData::insertNodeCoordinates(arma::Col<double> coords, int position)
{
    if (position < 0 || position >= _nodes.size())
        return;
    _nodes.insert(position + 1, coords);
}

arma::Col<double> OvpFemPhysicsData::nodeCoordinates(int i) const
{
    if (i < 0 || i >= _nodes.size())
        return arma::Col<double>();
    return _nodes[i];
}
