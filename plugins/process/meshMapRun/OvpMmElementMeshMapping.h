#pragma once
// Mapping from an element mesh: node and Gauss values interpolated in the
// source element that contains the destination point, at the point's
// natural coordinates.

#include "OvpMmMeshMapping.h"

class OvElement;
class OvGaussToElementPointMInterpolator;
class OvNodeToElementPointMInterpolator;

class OvpMmElementMeshMapping : public OvpMmMeshMapping
{
public:
    using OvpMmMeshMapping::OvpMmMeshMapping;
    ~OvpMmElementMeshMapping() override;

protected:
    bool acceptSrcGaussValues() const override { return true; }
    bool insertSrcNodeInterp(const QString& name, const QList<const OvValueAccessor*>& accessors) override;
    bool insertSrcGaussInterp(const QString& name, const QList<const OvGaussAccessor*>& accessors) override;
    void getValuesFromBI(const arma::Col<double>& point, const QString& name,
                         QList<arma::Col<double>>& values) const override;

private:
    // False when the element gave no values for the point.
    bool getElementInterpolValues(const arma::Col<double>& point, const OvElement* element, const QString& name,
                                  QList<arma::Col<double>>& values) const;

    QMap<QString, OvNodeToElementPointMInterpolator*> _nodeInterpolators;
    QMap<QString, OvGaussToElementPointMInterpolator*> _gaussInterpolators;
};
