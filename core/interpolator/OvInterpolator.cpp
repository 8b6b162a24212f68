#include "interpolator/OvInterpolator.h"

int OvInterpolator::strToInterpolatorType(const QString& text, bool acceptNo)
{
    static const char* const names[] = {"nn", "idw", "mls", "shape", "lshape"};
    const QString name = text.toLower();
    if (name.isEmpty() || name == QLatin1String("default"))
        return OV_INTERP_DEFAULT;
    if (name == QLatin1String("no"))
        return acceptNo ? OV_INTERP_NO : -1;
    for (int i = 0; i < int(sizeof(names) / sizeof(names[0])); ++i) {
        if (name == QLatin1String(names[i]))
            return i;
    }
    return -1;
}
