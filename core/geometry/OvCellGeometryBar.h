/*
 * Declares the four bar descriptions as two planar classes, each with a spatial class derived from
 * it. The planar classes fix the integration rules with their defaults and supply length and
 * centroid; the spatial ones bring their own record and shape and inherit the rest. Objects are
 * reached through the static instance() of the wanted class, since the constructors that take a
 * record aren't public.
 */
#pragma once

#include "geometry/OvCellGeometryInfoElements.h"
#include "geometry/OvLineIntegrationRules.h"

// Bars in the plane and in space, with two or three nodes: the ends first,
// the middle node of a quadratic bar last.

using OvBarRuleSet = OvCellGeometryIntegrationRuleSet<OvLineGaussIntegrationRule, OvLineLobattoIntegrationRule,
                                                      OvLineNewtonIntegrationRule, OvLineNewtonIntegrationRule>;

// Apart from the leading 0, the rule defaults are 2 here and 3 in the three-node class.
class OvBar2CellGeometryInfo
    : public OvCellGeometryInfoLineElement<OvBarRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 2, 2, 2, 2>> {
public:
    static const OvBar2CellGeometryInfo* instance();
    OvBar2CellGeometryInfo(const OvBar2CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;

protected:
    // Protected so that the spatial class can hand its own record up. The named parameter m is an
    // lvalue, so each level has to apply std::move again to reach the next && constructor.
    explicit OvBar2CellGeometryInfo(OvCellGeometryMetadata&& m) : OvCellGeometryInfoLineElement(std::move(m)) {}
};

class OvBar3CellGeometryInfo
    : public OvCellGeometryInfoLineElement<OvBarRuleSet, OvCellGeometryIntegrationRuleSetDefaultRules<0, 3, 3, 3, 3>> {
public:
    static const OvBar3CellGeometryInfo* instance();
    OvBar3CellGeometryInfo(const OvBar3CellGeometryInfo&) = default;

    OvShape* shapeInstance(int pOrder, int qOrder) const override;
    double dimension(const arma::Mat<double>& X) const override;
    void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const override;

protected:
    explicit OvBar3CellGeometryInfo(OvCellGeometryMetadata&& m) : OvCellGeometryInfoLineElement(std::move(m)) {}
};

class OvBar3D2CellGeometryInfo : public OvBar2CellGeometryInfo {
public:
    // Hides the static instance() of the base. The call isn't virtual, so the class named before
    // :: decides whether the planar or the spatial bar comes back.
    static const OvBar3D2CellGeometryInfo* instance();
    OvBar3D2CellGeometryInfo(const OvBar3D2CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvBar3D2CellGeometryInfo(OvCellGeometryMetadata&& m) : OvBar2CellGeometryInfo(std::move(m)) {}
};

class OvBar3D3CellGeometryInfo : public OvBar3CellGeometryInfo {
public:
    static const OvBar3D3CellGeometryInfo* instance();
    OvBar3D3CellGeometryInfo(const OvBar3D3CellGeometryInfo&) = default;
    OvShape* shapeInstance(int pOrder, int qOrder) const override;

private:
    explicit OvBar3D3CellGeometryInfo(OvCellGeometryMetadata&& m) : OvBar3CellGeometryInfo(std::move(m)) {}
};
