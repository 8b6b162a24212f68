#pragma once
// Per-thread element matrices, by type id, that a physics fills and the
// assembler walks by position.

#include "utils/OvPerThreadSet.h"

class OvMatrixSet : public OvPerThreadSet<arma::Mat<double>, 2>
{
public:
    OvMatrixSet(int numTypeIds, const QStringList& typeNames);

    // initTypes with the listed type ids, then adjustSizes(maxDim).
    bool init(int maxDim, int numTypes, ...);

    arma::Mat<double>& matrix(int type) { return object(type); }
    arma::Mat<double>& useMatrix(int type) { return useObject(type, false); }
    arma::Mat<double>& useMatrix(int type, bool use, bool symmetric);

    bool symmetric(int type) const { return flag(1, type); }
    void setSymmetric(int type, bool on) { setFlag(1, type, on); }

    int numMatrices() const { return _numObjects; }
    const arma::Mat<double>& matrixFromIndex(int i) const { return objectFromIndex(i); }
    bool symmetricFromIndex(int i) const { return flagFromIndex(1, i); }
    // At least one matrix filled and every filled one symmetric.
    bool filledSymmetric() const;

protected:
    bool initTypes(int numTypes, ...);
};
