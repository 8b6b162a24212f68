#pragma once
// Interpolation methods and the interpolator base. So far only the method
// names are here; the weight objects and engines join this class later.

#include <QString>

enum OvInterpolatorType {
    OV_INTERP_NN = 0,        // "nn": nearest neighbours, equal weights
    OV_INTERP_IDW = 1,       // "idw": inverse distance weighting
    OV_INTERP_MLS = 2,       // "mls": moving least squares, linear basis
    OV_INTERP_SHAPE = 3,     // "shape": the element's shape functions
    OV_INTERP_LSHAPE = 4,    // "lshape": shape functions of the linear counterpart
    OV_INTERP_RESERVED = 5,  // no name, no weight object
    OV_INTERP_NO = 6,        // "no": no interpolation requested
    OV_INTERP_DEFAULT = 7    // "default": the interpolator's own default
};

class OvInterpolator
{
public:
    // The method named by text, compared in lower case: "" and "default" give
    // 7, "no" gives 6 only when acceptNo is set; -1 for anything else.
    static int strToInterpolatorType(const QString& text, bool acceptNo);
};
