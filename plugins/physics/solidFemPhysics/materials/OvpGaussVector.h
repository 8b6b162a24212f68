#pragma once
// A vector value of a Gauss accessor at one point as the column of the
// masked components: the value may hold more components than the mask.

#include <armadillo>

class OvElement;
class OvGaussAccessor;

namespace OvpGaussVector {

// The first n entries of the value at point ip (coords as the accessor
// takes them).
arma::vec readVector(const OvGaussAccessor* ac, const OvElement* e, int ip, const arma::vec* coords, int n);
// v into the leading entries, the rest of the value 0.
bool writeVector(OvGaussAccessor* ac, const OvElement* e, int ip, const arma::vec& v);

}  // namespace OvpGaussVector
