#pragma once
// Per-thread element vectors, by type id, that a physics fills and the
// assembler walks by position.

#include "utils/OvPerThreadSet.h"

class OvVectorSet : public OvPerThreadSet<arma::Col<double>, 1>
{
public:
    OvVectorSet(int numTypeIds, const QStringList& typeNames);

    // initTypes with the listed type ids, then adjustSizes(maxDim).
    bool init(int maxDim, int numTypes, ...);

    arma::Col<double>& vector(int type) { return object(type); }
    arma::Col<double>& useVector(int type) { return useObject(type, false); }
    arma::Col<double>& useVector(int type, bool use);

    int numVectors() const { return _numObjects; }
    const arma::Col<double>& vectorFromIndex(int i) const { return objectFromIndex(i); }

protected:
    bool initTypes(int numTypes, ...);
};
