#pragma once
// The local degrees of freedom of an element or of a group of nodes: for each
// local dof, the state-variable dof id (0 to 63) it stands for.

class OvDofMap
{
public:
    virtual int numDof() const = 0;
    virtual int dof(int i) const = 0;

protected:
    OvDofMap() = default;
    OvDofMap(const OvDofMap&) = default;
    OvDofMap& operator=(const OvDofMap&) = default;
    // Maps are never destroyed through this interface.
    ~OvDofMap() = default;
};
