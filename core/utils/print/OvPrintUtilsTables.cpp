// The table printers and their column layout; built with the value model.

#include "utils/OvPrintUtils.h"

#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "utils/print/OvPrintTableText.h"
#include "utils/print/StringListAccessor.h"

#include <algorithm>

namespace {

OvValueAccessor* valueAccessorOf(OvValueAccessor* a)
{
    return a;
}

} // namespace

using OvPrintTableText::numberWidth;
using OvPrintTableText::valueCellText;

template <class A>
void OvPrintUtils::addDataColumnSizes(const QList<A*>& accessors, const QList<int>& userWidths,
                                      QList<int>& sizes) const
{
    for (int j = 0; j < accessors.size(); ++j) {
        if (j < userWidths.size() && userWidths.at(j) > 0) {
            sizes.append(userWidths.at(j));
            continue;
        }
        OvValueAccessor* acc = valueAccessorOf(accessors.at(j));
        const OvValueInfo* info = acc->info();
        int w = info->fieldWidth();
        if (info->precision() != 0)
            w = std::max(w, info->precision() + 2);
        // The widths of the bracketed texts of vectors and matrices.
        const int r = info->nlin();
        const int c = info->ncol();
        if (info->dimType() == OV_DIM_VECTOR)
            w = (w + 1) * r * c + 1;
        else if (info->dimType() == OV_DIM_MATRIX)
            w = (c * (w + 1) + 2) * r + 1;
        if (isOn(PrintEvalFunctions) && info->canStoreFunctions())
            w += 2;
        int nameLength = info->id().size();
        int unitLength = 0;
        if (isOn(PrintUnits)) {
            const QString unit = acc->unit().name();
            unitLength = unit.isEmpty() ? 0 : unit.size() + 2;
            if (!isOn(PrintUnitLine)) {
                nameLength += unitLength;
                unitLength = 0;
            }
        }
        sizes.append(std::max({w, nameLength, unitLength}));
    }
}

template <class A>
void OvPrintUtils::buildReverseConstMaps(const QList<A*>& accessors, QList<QMap<double, QString>>& maps) const
{
    for (A* a : accessors) {
        const QMap<QString, double>& names = valueAccessorOf(a)->info()->constantMap();
        QMap<double, QString> reverse;
        // Ascending names: of several names of one value the last one wins.
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            reverse.insert(it.value(), it.key());
        maps.append(reverse);
    }
}

template <class A>
int OvPrintUtils::printColumnHeaders(const QString& title, const QStringList& leadingHeaders,
                                     const QList<A*>& accessors, const QList<int>& widths) const
{
    const bool unitLine = isOn(PrintUnits) && isOn(PrintUnitLine);
    QString names, units, dashes;
    bool anyUnit = false;
    for (int i = 0; i < leadingHeaders.size(); ++i) {
        const int w = widths.at(i);
        names += center(leadingHeaders.at(i), w) + QLatin1Char(' ');
        dashes += QString(w, QLatin1Char('-')) + QLatin1Char(' ');
        if (unitLine)
            units += QString(w + 1, QLatin1Char(' '));
    }
    for (int j = 0; j < accessors.size(); ++j) {
        const int w = widths.at(leadingHeaders.size() + j);
        OvValueAccessor* acc = valueAccessorOf(accessors.at(j));
        const QString& id = acc->info()->id();
        const QString unit = isOn(PrintUnits) ? acc->unit().name() : QString();
        anyUnit = anyUnit || !unit.isEmpty();
        if (isOn(PrintUnits) && !unitLine && !unit.isEmpty())
            names += center(QStringLiteral("%1(%2)").arg(id, unit), w) + QLatin1Char(' ');
        else
            names += center(id, w) + QLatin1Char(' ');
        if (unitLine)
            units += unit.isEmpty() ? QString(w + 1, QLatin1Char(' '))
                                    : center(QStringLiteral("(%1)").arg(unit), w) + QLatin1Char(' ');
        dashes += QString(w, QLatin1Char('-')) + QLatin1Char(' ');
    }

    int tableWidth = dashes.size();
    if (isOn(PrintHeaderTitle)) {
        tableWidth = std::max(tableWidth, title.size() + 2);
        const QString rule(tableWidth, QLatin1Char('='));
        logLine(rule);
        logLine(center(title, tableWidth));
        logLine(rule);
    }
    logLine(names);
    if (unitLine && anyUnit)
        logLine(units);
    logLine(dashes);
    return tableWidth;
}

template void OvPrintUtils::addDataColumnSizes(const QList<OvValueAccessor*>&, const QList<int>&, QList<int>&) const;
template void OvPrintUtils::buildReverseConstMaps(const QList<OvValueAccessor*>&, QList<QMap<double, QString>>&) const;
template int OvPrintUtils::printColumnHeaders(const QString&, const QStringList&, const QList<OvValueAccessor*>&,
                                              const QList<int>&) const;

OvValueAccessor* OvPrintUtils::valueAccessorForStringColumn(const QString& name, const QStringList& strings,
                                                            int width) const
{
    auto* info = new OvValueInfo(name, QString(), Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    info->setFormat(width, 'f', 0);
    return new StringListAccessor(info, *_logger, &strings);
}

void OvPrintUtils::printValueTable(const QList<OvValueAccessor*>& accessors, const QString& title,
                                   const QList<int>& widths)
{
    if (accessors.isEmpty())
        return;
    int first = 0;
    int last = accessors.first()->size() - 1;
    int g = _firstGhostIndex;
    if (g >= 0) {
        const OvValueAccessor* ghostColumn = nullptr;
        for (const OvValueAccessor* a : accessors) {
            const OvAffectedNodes nodes = a->info()->affectedNodes();
            if (nodes == OV_AFFECTED_GHOST || nodes == OV_AFFECTED_BOTH) {
                ghostColumn = a;
                break;
            }
        }
        if (!ghostColumn)
            g = -1;
        else if (ghostColumn->info()->affectedNodes() == OV_AFFECTED_GHOST)
            last += g;
    }
    if (g >= 0) {
        first = isOn(PrintNodeGeometry) ? 0 : g;
        if (!isOn(PrintNodeGhost))
            last = g - 1;
    } else if (!isOn(PrintNodeGeometry)) {
        last = -1;
    }
    const bool markGhost = isOn(PrintMarkGhost) && isOn(PrintNodeGhost) && g >= 0;

    QStringList leading;
    QList<int> sizes;
    if (isOn(PrintLineNumbers) && first <= last) {
        // With marks the ghost rows need room for the bar.
        const int n = markGhost ? std::max(g - first, 10 * (last - g + 1)) : last - first + 1;
        leading.append(QStringLiteral("#"));
        sizes.append(numberWidth(n));
    }
    QList<QMap<double, QString>> constNames;
    if (isOn(PrintConstMap))
        buildReverseConstMaps(accessors, constNames);
    addDataColumnSizes(accessors, widths, sizes);
    const int tableWidth = printColumnHeaders(title, leading, accessors, sizes);
    logMarker(QStringLiteral("%Orva_BEGIN"));

    const int numLeading = leading.size();
    int counter = 1;
    for (int r = first; r <= last; ++r, ++counter) {
        QString line;
        if (numLeading > 0) {
            if (markGhost && r >= g) {
                if (r == g)
                    counter = 1;
                line += QStringLiteral("|%1 ").arg(counter, sizes.first() - 1);
            } else {
                line += QStringLiteral("%1 ").arg(counter, sizes.first());
            }
        }
        for (int j = 0; j < accessors.size(); ++j) {
            OvValueAccessor* acc = accessors.at(j);
            const int i = acc->adjustLinearIndex(r, g);
            QString text;
            if (i >= 0) {
                const OvValueInfo* info = acc->info();
                text = valueCellText(
                    _options, info, constNames.value(j), acc->isFunction(i),
                    [&] { return acc->scalarValueAt(i, nullptr); },
                    [&](bool evalFunctions, bool defNil) {
                        return acc->valueStr(i, evalFunctions, defNil, info->fieldWidth(), info->format(),
                                             info->precision(), nullptr);
                    });
            }
            line += text.rightJustified(sizes.at(numLeading + j)) + QLatin1Char(' ');
        }
        logLine(line);
    }
    logMarker(QStringLiteral("%Orva_END"));
    logTrailer(tableWidth, false);
}
