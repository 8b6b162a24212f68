/*
 * Pads list entries for a text column; an index outside the list gives blanks, since
 * QStringList::value then returns an empty string.
 */
#include "utils/print/StringListAccessor.h"

#include "model/OvValueInfo.h"

StringListAccessor::StringListAccessor(OvValueInfo* info, const OvLogCategory& logger, const QStringList* strings)
    : OvValueAccessorBase(info, logger, nullptr, QString()), _strings(strings)
{
}

StringListAccessor::~StringListAccessor()
{
    delete info();
}

QString StringListAccessor::valueStr(int index, bool, bool, int fieldWidth, char, int, const arma::Col<double>*)
{
    return _strings->value(index).leftJustified(fieldWidth);
}
