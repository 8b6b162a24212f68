#pragma once
// The integration rule of an enriched element: the points of its regular
// sub-elements mapped into the parent's natural coordinates, with weights
// measured there, so that code integrating through an OvIntegrationRule
// integrates the element piecewise. Point p remembers its sub-element. Every
// change of the point set takes a new serial, so that the cache key differs
// and nothing cached for the old points is reused. Changed on the main
// thread only, by the element's enriched data.

#include "geometry/OvIntegrationRule.h"

#include <vector>

class EfemIntegrationRule : public OvIntegrationRule
{
public:
    // initialPoints points at the origin with weight 0, of sub-element 0.
    explicit EfemIntegrationRule(int numNaturalCoord, int initialPoints = 0);

    bool isValid() const override { return !_points.empty(); }
    int numPoints() const override { return int(_points.size()); }
    void integrationPoint(int i, arma::Col<double>& coord, double* weight) const override;
    int numNaturalCoord() const override { return _numNatCoord; }
    int degree() const override { return 0; }
    OvIntegrationRuleType ruleType() const override { return GaussRule; }
    QString ruleName() const override { return QStringLiteral("efem"); }
    int rulePar(int) const override { return -1; }
    int ruleParNumPoints(int) const override { return -1; }
    int cacheKey() const override { return _serial + 180000000; }
    virtual int subElementIndex(int i) const { return _pointSubElement[size_t(i)]; }

    // Whether a regular sub-element of subType can be mapped into a parent
    // of parentType: the weight scaling is known only for pieces of the
    // parent's dimension in quad4 and hex8, tri3 or quad4 pieces in tri3, and
    // tet4 pieces in tet4.
    static bool supportsSubElement(OvCellType parentType, OvCellType subType);

    // The caller checks supportsSubElement first. subCoordinates: one column
    // per vertex of the piece, in the parent's natural coordinates.
    void addSubElementPoints(OvCellType parentType, OvCellType subType, const arma::mat& subCoordinates,
                             const OvIntegrationRule& subRule, int subElement);
    // Removes points start .. start + count - 1; the later points' sub-element
    // indices drop by shift.
    void removeSubElementPoints(int start, int count, int shift);
    // Recomputes the points from start in place; subElement -1 keeps their
    // sub-element indices. The new serial + 1.
    int updateSubElementPoints(int start, OvCellType parentType, OvCellType subType,
                               const arma::mat& subCoordinates, const OvIntegrationRule& subRule, int subElement);
    // The new serial + 1.
    int clear();

    struct Point {
        arma::vec coordinates;
        double weight;
    };
    // Points read back from a state dump, each with its sub-element.
    void setPoints(std::vector<Point> points, std::vector<int> subElements);
    static Point mapSubElementPoint(OvCellType parentType, OvCellType subType, const arma::mat& subCoordinates,
                                    const OvIntegrationRule& subRule, int i);

private:
    void renewSerial();

    int _serial;
    int _numNatCoord;
    std::vector<Point> _points;
    std::vector<int> _pointSubElement;
};
