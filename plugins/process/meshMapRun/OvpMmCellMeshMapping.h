#pragma once
// Mapping from a cell mesh: node values interpolated in the source cell that
// contains the destination point.

#include "OvpMmMeshMapping.h"

class OvCell;
class OvNodeToCellPointMInterpolator;

class OvpMmCellMeshMapping : public OvpMmMeshMapping
{
public:
    using OvpMmMeshMapping::OvpMmMeshMapping;
    ~OvpMmCellMeshMapping() override;

protected:
    bool acceptSrcGaussValues() const override { return false; }
    bool insertSrcNodeInterp(const QString& name, const QList<const OvValueAccessor*>& accessors) override;
    void getValuesFromBI(const arma::Col<double>& point, const QString& name,
                         QList<arma::Col<double>>& values) const override;

private:
    QMap<QString, OvNodeToCellPointMInterpolator*> _nodeInterpolators;
};
