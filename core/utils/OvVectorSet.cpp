#include "utils/OvVectorSet.h"

OvVectorSet::OvVectorSet(int numTypeIds, const QStringList& typeNames)
    : OvPerThreadSet(numTypeIds, typeNames)
{
}

bool OvVectorSet::init(int maxDim, int numTypes, ...)
{
    va_list ap;
    va_start(ap, numTypes);
    const bool ok = initTypesFromList(numTypes, ap);
    va_end(ap);
    return ok && adjustSizes(maxDim);
}

bool OvVectorSet::initTypes(int numTypes, ...)
{
    va_list ap;
    va_start(ap, numTypes);
    const bool ok = initTypesFromList(numTypes, ap);
    va_end(ap);
    return ok;
}

arma::Col<double>& OvVectorSet::useVector(int type, bool use)
{
    return use ? useObject(type, true) : vector(type);
}
