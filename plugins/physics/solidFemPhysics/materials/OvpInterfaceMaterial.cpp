/*
 * Supplies what joint materials share: an opening-only measure of the jump and the mapping between
 * full tensors and the joint's local components.
 */
#include "OvpInterfaceMaterial.h"

#include <cmath>

OvpInterfaceMaterial::OvpInterfaceMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger)
    : OvpFemPhysicsCommonMaterial(typeIndex, typeName, logger)
{
}

double OvpInterfaceMaterial::getMacaulayValue(const OvElement*, double x) const { return (std::abs(x) + x) * 0.5; }

double OvpInterfaceMaterial::getEffectiveDisplacement(const OvElement* e, arma::Col<double> delta) const
{
    if (delta.n_elem == 2)
        return std::hypot(delta(0), getMacaulayValue(e, delta(1)));
    // An interpenetrating normal adds nothing: a jump of (3, 4, -2) gives 5, while (3, 4, 12)
    // gives 13.
    if (delta.n_elem == 3) {
        const double n = getMacaulayValue(e, delta(2));
        return std::sqrt(delta(0) * delta(0) + delta(1) * delta(1) + n * n);
    }
    return 0.0;
}

bool OvpInterfaceMaterial::splitJoinTensorToInterface(const OvElement*, arma::Col<double>& full,
                                                      arma::Col<double>& local, bool split) const
{
    // Full where of the local components: xy, yy in 2D; xz, yz, zz in 3D.
    static const arma::uword plane[] = {3, 1}, solid[] = {4, 5, 2};
    const arma::uword* where = full.n_elem == 4 ? plane : full.n_elem == 6 ? solid : nullptr;
    if (!where)
        return false;
    const int m = full.n_elem == 4 ? 2 : 3;
    // Joining clears the in-plane entries as well, so a local 3D traction (1, 2, 3) becomes the
    // full vector (0, 0, 3, 0, 1, 2).
    if (split)
        local.zeros();
    else
        full.zeros();
    for (int i = 0; i < m; ++i) {
        if (split)
            local(i) = full(where[i]);
        else
            full(where[i]) = local(i);
    }
    return true;
}

// A joint that needs no starting state inherits this success, with nothing written to the point.
bool OvpInterfaceMaterial::setInitialConditions(const OvElement*, OvpMechanicPoint*, const arma::Col<double>*,
                                                unsigned int) const
{
    return true;
}
