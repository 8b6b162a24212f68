/*
 * Moves Gauss point values between an accessor's raw array and Armadillo vectors sized by the
 * caller.
 */
#include "OvpGaussVector.h"

#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <algorithm>

namespace OvpGaussVector {

arma::vec readVector(const OvGaussAccessor* ac, const OvElement* e, int ip, const arma::vec* coords, int n)
{
    return arma::vec(ac->valueAt(e, ip, coords), arma::uword(n));
}

bool writeVector(OvGaussAccessor* ac, const OvElement* e, int ip, const arma::vec& v)
{
    // Padding to the attribute's full size: a 4-entry v for a 6-component value is stored with two
    // trailing zeros.
    arma::vec stored(std::max<arma::uword>(arma::uword(ac->info()->size()), v.n_elem), arma::fill::zeros);
    stored.head(v.n_elem) = v;
    return ac->setValue(e, ip, stored.memptr());
}

}  // namespace OvpGaussVector
