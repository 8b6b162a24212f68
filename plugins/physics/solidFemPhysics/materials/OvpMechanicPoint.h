#pragma once
// The integration point a mechanical physics hands to its material: which
// point is evaluated and the Gauss accessors where that point's state lives.
// The record owns nothing; copies share the accessors.

namespace arma {
template <typename eT>
class Mat;
}  // namespace arma

class OvGaussAccessor;

class OvpMechanicPoint
{
public:
    enum savedData {
        oldState = 0,
        newState,
        oldStrain,
        newStrain,
        oldStress,
        newStress,
        residualStress,
        newYSR,
        oldYSR,
        iteration,
        substep,
        linesearch,
        oldTemp,
        newTemp,
        numSavedData
    };

    OvpMechanicPoint() = default;
    OvpMechanicPoint(const OvpMechanicPoint&) = default;
    OvpMechanicPoint& operator=(const OvpMechanicPoint&) = default;
    virtual ~OvpMechanicPoint() = default;

    // Null for a code outside the enumeration and for an unbound value.
    OvGaussAccessor* savedAc(int code) const
    {
        return code >= 0 && code < numSavedData ? accessors[code] : nullptr;
    }

    bool updatedLD = false;
    int ip = 0;
    OvGaussAccessor* accessors[numSavedData] = {};
    arma::Mat<double>* F = nullptr;
    bool enabledK0 = false;
};
