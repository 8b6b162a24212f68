/*
 * Changes the indentation that handleMessage reads for the calling thread; both scope classes
 * restore it by adding, so level changes made inside the scope and left in place survive it.
 */
#include "log/OvLogIdenter.h"

#include "log/OvLogContextData.h"

void OvLogIdent(int delta)
{
    OvLogContextData::indentLevel += delta;
}

int OvLogIdentClear()
{
    const int level = OvLogContextData::indentLevel;
    OvLogContextData::indentLevel = 0;
    return level;
}

OvLogIdenter::OvLogIdenter(int amount) : _amount(amount)
{
    OvLogIdent(_amount);
}

OvLogIdenter::~OvLogIdenter()
{
    OvLogIdent(-_amount);
}

OvLogIdentClearer::OvLogIdentClearer() : _level(OvLogIdentClear()) {}

OvLogIdentClearer::~OvLogIdentClearer()
{
    OvLogIdent(_level);
}
