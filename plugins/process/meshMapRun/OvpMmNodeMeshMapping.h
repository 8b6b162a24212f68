#pragma once
// Mapping from a mesh without cells: every destination point takes the
// values of its nearest source node.

#include "OvpMmMeshMapping.h"

class OvpMmNodeMeshMapping : public OvpMmMeshMapping
{
public:
    using OvpMmMeshMapping::OvpMmMeshMapping;

protected:
    bool acceptSrcGaussValues() const override { return false; }
};
