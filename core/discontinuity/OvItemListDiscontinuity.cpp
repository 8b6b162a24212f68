/*
 * Owns a malloc'ed array of 0-based (cell, entity) pairs that setGeometry takes over and that is
 * freed on replacement, clearing or destruction.
 */
#include "discontinuity/OvItemListDiscontinuity.h"

#include <QStringList>

#include <cstdlib>

OvItemListDiscontinuity::~OvItemListDiscontinuity() { std::free(_items); }

void OvItemListDiscontinuity::clearGeometry()
{
    std::free(_items);
    _items = nullptr;
    _numItems = 0;
}

void OvItemListDiscontinuity::printGeometry(const OvLogCategory& logger, OvLogLevel level) const
{
    if (!_items || !logger.isEnabled(level))
        return;
    QStringList texts;
    for (int k = 0; k < _numItems; ++k)
        texts << QString("{%1, %2}").arg(_items[2 * k] + 1).arg(_items[2 * k + 1] + 1);
    logger.log(level, QString("%1 : %2").arg(id(), texts.join(", ")));
}

void OvItemListDiscontinuity::setGeometry(double* coords, int, int* items, int numItems)
{
    // Both buffers are handed over by the caller, so the unused coordinates must be released here.
    std::free(coords);
    std::free(_items);
    _items = items;
    _numItems = numItems;
}
