#pragma once
// Cartesian coordinates of the integration points of one element: the
// natural coordinates of a rule's points mapped through the element's shape
// over its node coordinates.

#include <armadillo>

class OvElement;
class OvElementMesh;
class OvIntegrationRule;
class OvShape;
class OvValueAccessor;

class OvGaussCoordinates
{
public:
    OvGaussCoordinates(const OvGaussCoordinates&) = default;
    OvGaussCoordinates(OvGaussCoordinates&&) = default;
    OvGaussCoordinates& operator=(const OvGaussCoordinates&) = default;
    OvGaussCoordinates& operator=(OvGaussCoordinates&&) = default;
    ~OvGaussCoordinates() = default;

    int numPoints() const;
    // Point i of the rule, as many components as the node coordinates.
    void coord(int i, arma::Col<double>& out) const;

    const OvShape* shape() const { return _shape; }
    const OvIntegrationRule* integrationRule() const { return _rule; }
    // One column per node of the current element.
    arma::Mat<double>& coordMatrix() { return _coordMatrix; }

protected:
    OvGaussCoordinates(const OvShape* shape, const OvIntegrationRule* rule) : _shape(shape), _rule(rule) {}
    void fill(const OvElement* element, const OvValueAccessor* coordAccessor);

    const OvShape* _shape;
    const OvIntegrationRule* _rule;
    arma::Mat<double> _coordMatrix;
};

// Bound to one element.
class OvSingleGaussCoordinates : public OvGaussCoordinates
{
public:
    OvSingleGaussCoordinates(const OvIntegrationRule* rule, const OvElement* element,
                             const OvValueAccessor* coordAccessor);
    // The mesh's element rule of the element's type in ruleSet.
    OvSingleGaussCoordinates(const OvElementMesh* mesh, int ruleSet, const OvElement* element,
                             const OvValueAccessor* coordAccessor);
};
