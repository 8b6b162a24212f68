#include "mesh/EfemIntegrationRule.h"

#include "shape/OvShape.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<int> serialCounter{0};

bool isSolid2D(OvCellType t)
{
    return t == OV_QUAD4 || t == OV_QUAD8 || t == OV_QUAD9 || t == OV_TRI3 || t == OV_TRI6;
}

bool isSolid3D(OvCellType t)
{
    return t == OV_HEX8 || t == OV_HEX20 || t == OV_HEX27 || t == OV_TET4 || t == OV_TET10 || t == OV_WEDGE6 ||
           t == OV_WEDGE15 || t == OV_PYRA5 || t == OV_PYRA13;
}

}  // namespace

EfemIntegrationRule::EfemIntegrationRule(int numNaturalCoord, int initialPoints)
    : _serial(serialCounter++), _numNatCoord(numNaturalCoord)
{
    for (int i = 0; i < initialPoints; ++i) {
        _points.push_back({arma::vec(arma::uword(numNaturalCoord), arma::fill::zeros), 0.0});
        _pointSubElement.push_back(0);
    }
}

void EfemIntegrationRule::integrationPoint(int i, arma::Col<double>& coord, double* weight) const
{
    const Point& p = _points[size_t(i)];
    coord = p.coordinates;
    if (weight)
        *weight = p.weight;
}

bool EfemIntegrationRule::supportsSubElement(OvCellType parentType, OvCellType subType)
{
    switch (parentType) {
    case OV_QUAD4:
        return isSolid2D(subType);
    case OV_HEX8:
        return isSolid3D(subType);
    case OV_TRI3:
        return subType == OV_TRI3 || subType == OV_QUAD4;
    case OV_TET4:
        return subType == OV_TET4;
    default:
        return false;
    }
}

EfemIntegrationRule::Point EfemIntegrationRule::mapSubElementPoint(OvCellType parentType, OvCellType subType,
                                                                   const arma::mat& X,
                                                                   const OvIntegrationRule& subRule, int i)
{
    const OvShape* shape = OvShape::shapeFromElementType(subType, 0, 0);
    arma::vec xi;
    double w = 0.0;
    subRule.integrationPoint(i, xi, &w);
    Point point;
    shape->naturalToCartesian(xi, X, point.coordinates);
    double f = 1.0;
    if (parentType == OV_QUAD4 || parentType == OV_HEX8) {
        arma::mat J;
        shape->jacobian(xi, X, J, false);
        f = shape->scaledJacobianDet(J);
    } else if ((parentType == OV_TRI3 && subType == OV_TRI3) || (parentType == OV_TET4 && subType == OV_TET4)) {
        // The pieces' barycentric vertex coordinates: the volume ratio.
        f = arma::det(X);
    } else if (parentType == OV_TRI3 && subType == OV_QUAD4) {
        arma::mat J;
        shape->jacobian(xi, X.submat(0, 0, 1, 3), J, false);
        // The parent's first two barycentric coordinates span half a unit square.
        f = 2.0 * arma::det(J);
    }
    // A piece whose vertex order reverses the parent's still adds its volume.
    point.weight = std::fabs(f) * w;
    return point;
}

void EfemIntegrationRule::addSubElementPoints(OvCellType parentType, OvCellType subType,
                                              const arma::mat& subCoordinates, const OvIntegrationRule& subRule,
                                              int subElement)
{
    const int n = subRule.numPoints();
    for (int i = 0; i < n; ++i) {
        _points.push_back(mapSubElementPoint(parentType, subType, subCoordinates, subRule, i));
        _pointSubElement.push_back(subElement);
    }
    renewSerial();
}

void EfemIntegrationRule::removeSubElementPoints(int start, int count, int shift)
{
    _points.erase(_points.begin() + start, _points.begin() + start + count);
    _pointSubElement.erase(_pointSubElement.begin() + start, _pointSubElement.begin() + start + count);
    if (shift != 0)
        for (size_t p = size_t(start); p < _pointSubElement.size(); ++p)
            _pointSubElement[p] -= shift;
    renewSerial();
}

int EfemIntegrationRule::updateSubElementPoints(int start, OvCellType parentType, OvCellType subType,
                                                const arma::mat& subCoordinates, const OvIntegrationRule& subRule,
                                                int subElement)
{
    const int n = subRule.numPoints();
    for (int i = 0; i < n; ++i) {
        _points[size_t(start + i)] = mapSubElementPoint(parentType, subType, subCoordinates, subRule, i);
        if (subElement != -1)
            _pointSubElement[size_t(start + i)] = subElement;
    }
    renewSerial();
    return _serial + 1;
}

int EfemIntegrationRule::clear()
{
    _points.clear();
    _pointSubElement.clear();
    renewSerial();
    return _serial + 1;
}

void EfemIntegrationRule::setPoints(std::vector<Point> points, std::vector<int> subElements)
{
    _points = std::move(points);
    _pointSubElement = std::move(subElements);
    renewSerial();
}

void EfemIntegrationRule::renewSerial() { _serial = serialCounter++; }
