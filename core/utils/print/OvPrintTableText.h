#pragma once
// Cell texts shared by the value, cell and integration-point tables.

#include "model/OvValueInfo.h"
#include "utils/OvPrintUtils.h"

#include <QMap>
#include <QString>

namespace OvPrintTableText {

// floor(log10(n)) + 1: the width of the number n >= 1.
inline int numberWidth(int n)
{
    return n < 1 ? 1 : QString::number(n).size();
}

// The text of one data cell: a constant's name, else the accessor's text
// (read(evalFunctions, defNil)); plain values of function-capable columns
// get a space to line up with the parenthesised function results.
template <class Scalar, class Read>
QString valueCellText(int options, const OvValueInfo* info, const QMap<double, QString>& constNames,
                      bool isFunction, Scalar scalar, Read read)
{
    QString text;
    if ((options & PrintConstMap) && !constNames.isEmpty())
        text = constNames.value(scalar());
    if (text.isEmpty())
        text = read((options & PrintEvalFunctions) != 0, (options & PrintDefNil) != 0);
    if (info->canStoreFunctions() && (options & PrintEvalFunctions) && !isFunction)
        text += QLatin1Char(' ');
    return text;
}

} // namespace OvPrintTableText
