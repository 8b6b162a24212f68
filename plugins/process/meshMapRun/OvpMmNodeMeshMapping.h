#pragma once
// Mapping from a mesh without cells: every destination point takes the
// values of its nearest source node, whatever interpolation was asked for.

#include "OvpMmMeshMapping.h"

class OvpMmNodeMeshMapping : public OvpMmMeshMapping
{
public:
    using OvpMmMeshMapping::OvpMmMeshMapping;

protected:
    bool acceptSrcGaussValues() const override { return false; }
    // Warns once when a method other than the default was asked for.
    bool insertSrcNodeInterp(const QString& name, const QList<const OvValueAccessor*>& accessors) override;
};
