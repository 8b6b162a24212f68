/*
 * Reads data sources, dimensions, defaults and number formats out of variants and texts.
 * parseDataSrc is the entry for a data source: it resets the optional outputs, finds the text, has
 * parseDataSrcString split it, and then merges the table's own fields into the result, refusing
 * values that contradict the text. The other parsers stand alone, except that parseDefault leaves
 * the reading of tables to OvMatrixUtils. Failure is a false return, in parseDataSrc with a
 * translated message in error.
 */
#include "utils/OvParseUtils.h"

#include "utils/OvMatrixUtils.h"

#include <luakit/LuaTable.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvParseUtils", text);
}

bool boundTable(const QVariant& value, LuaTable& table)
{
    if (value.userType() != qMetaTypeId<LuaTable>())
        return false;
    table = value.value<LuaTable>();
    // A table without an environment is refused along with an invalid one.
    return table.isValid() && table.env();
}

// A variant that is no text and whose integer conversion succeeds.
bool nonTextInteger(const QVariant& value, int& number)
{
    // Text is kept out because QVariant would convert "3" too, and parseDimension treats the text
    // "3" differently from the number 3.
    if (value.userType() == QMetaType::QString)
        return false;
    bool ok = false;
    number = value.toInt(&ok);
    return ok;
}

// A conflict-checked merge of a table field into what the text gave.
template <class T>
bool merge(T* target, const T& fieldValue, const T& unset, const char* conflictMessage, QString& error)
{
    // A field the caller does not want is ignored here, while the same part inside the text makes
    // parseDataSrcString fail.
    if (!target || fieldValue == unset)
        return true;
    // The text left this part open, so the field supplies it; otherwise both must be equal.
    if (*target == unset) {
        *target = fieldValue;
        return true;
    }
    if (*target != fieldValue) {
        error = tr(conflictMessage);
        return false;
    }
    return true;
}

}  // namespace

namespace OvParseUtils {

bool parseDataSrcString(const QString& text, QString& id, QString* unit, int* dim, QString* alias)
{
    // "flux[2](mm) as q" gives flux, 2, mm and q. The unit group is greedy and runs to the last
    // fitting parenthesis, so "(1/(m s))" gives "1/(m s)".
    static const QRegularExpression pattern(
        QStringLiteral("^([\\w.]+)\\s*(?:\\[\\s*(\\d*)\\s*\\])?\\s*(?:\\(\\s*(.*)\\s*\\))?(?:\\s+as\\s+(.+))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    // id is written before the optional parts are checked, so it may be set although the call
    // returns false.
    id = match.captured(1);

    const QString digits = match.captured(2);
    // The 1-based index becomes 0-based: [3] gives 2. Without digits the result is -1, the value
    // parseDataSrc takes as not given.
    if (dim)
        *dim = (digits.isEmpty() ? 0 : digits.toInt()) - 1;
    else if (!digits.isEmpty())
        return false;

    const QString unitText = match.captured(3);
    if (unit)
        *unit = unitText;
    else if (!unitText.isEmpty())
        return false;

    const QString aliasText = match.captured(4);
    if (alias)
        *alias = aliasText;
    else if (!aliasText.isEmpty())
        return false;
    return true;
}

bool parseDataSrc(const QVariant& source, QString& id, QString* unit, int* dim, QString* alias, int* history,
                  bool acceptNo, OvInterpolatorType* interpType, QVariant* interpParam, QString& error)
{
    // The outputs get their defaults before any check, so they are defined on an early failure
    // too; id is not among them.
    if (unit)
        unit->clear();
    if (alias)
        alias->clear();
    if (dim)
        *dim = -1;
    if (history)
        *history = 0;
    if (interpType)
        *interpType = OV_INTERP_DEFAULT;
    if (interpParam)
        *interpParam = QVariant();

    LuaTable table;
    const bool isText = source.userType() == QMetaType::QString;
    if (!isText && !boundTable(source, table)) {
        error = tr("Invalid entry type. Expected a string or a table.");
        return false;
    }
    QString text;
    bool bareName = false;
    if (isText) {
        text = source.toString();
    } else {
        // Element 1 may carry the full syntax with index, unit and alias. Only when it is empty
        // does the field src count.
        text = table.getIndex(1, LuaEnv::KeepReferencesOnStack).toString();
        if (text.isEmpty()) {
            text = table.getField("src").toString();
            bareName = true;
        }
    }
    if (text.isEmpty()) {
        error = tr("Invalid entry. Missing or empty data source.");
        return false;
    }
    // The null pointers make the parser refuse an index, unit or alias inside src; with that form
    // they must come from their own fields.
    const bool parsed = bareName ? parseDataSrcString(text, id, nullptr, nullptr, nullptr)
                                 : parseDataSrcString(text, id, unit, dim, alias);
    if (!parsed) {
        error = tr("Error parsing data source. Invalid source format.");
        return false;
    }
    // A plain text has no place for history or interpolation, which keep the defaults set above.
    if (isText)
        return true;

    if (!merge(unit, table.getField("unit").toString(), QString(),
               QT_TRANSLATE_NOOP("OvParseUtils", "Error parsing data source unit. Conflicting values."), error))
        return false;
    // A missing field converts to 0 and so to -1, the unset value. "u[2]" with dim = 2 agrees, as
    // both become 1; with dim = 3 it is a conflict.
    if (!merge(dim, table.getField("dim").toInt() - 1, -1,
               QT_TRANSLATE_NOOP("OvParseUtils", "Error parsing data source dim. Conflicting values."), error))
        return false;
    if (!merge(alias, table.getField("alias").toString(), QString(),
               QT_TRANSLATE_NOOP("OvParseUtils", "Error parsing data source alias. Conflicting values."), error))
        return false;
    if (history)
        *history = std::max(0, table.getField("history").toInt());
    if (interpType) {
        const int type = OvInterpolator::strToInterpolatorType(table.getField("interpType").toString(), acceptNo);
        // Negative marks an unknown name and has to be caught before the cast to the enumeration.
        if (type < 0) {
            error = tr("Error parsing data source interpolation type. Unknown value.");
            return false;
        }
        *interpType = OvInterpolatorType(type);
        // The parameter is read only when the caller also asks for the type.
        if (interpParam)
            *interpParam = table.getField("interpParam", LuaEnv::KeepReferencesOnStack);
    }
    return true;
}

int parseDimension(const QVariant& dimension, int* first, int* second, int* third)
{
    if (dimension.isNull())
        return 0;
    int number;
    // For a number only first is written; second and third keep what the caller had in them.
    if (nonTextInteger(dimension, number)) {
        if (first)
            *first = number;
        return 1;
    }
    const auto set = [](int* target, const QString& text) {
        if (target)
            *target = text.toInt();  // 0 for a part that is no integer
    };
    const QString text = dimension.toString();
    const int x = text.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    // A text without a separator means a square: "3" sets both first and second to 3 and still
    // returns 2.
    if (x < 0) {
        set(first, text);
        set(second, text);
        return 2;
    }
    set(first, text.left(x));
    const QString rest = text.mid(x + 1);
    // "2x3x4" gives 2, 3, 4 when third is wanted. Without third the rest "3x4" is no integer, so
    // second becomes 0.
    if (third) {
        const int x2 = rest.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
        if (x2 >= 0) {
            set(second, rest.left(x2));
            set(third, rest.mid(x2 + 1));
            return 3;
        }
    }
    set(second, rest);
    return 2;
}

void parseDefault(const QVariant& value, int rows, int columns, QString& functionName, double* values)
{
    if (value.userType() == QMetaType::QString) {
        functionName = value.toString();
        // An empty text goes on to the numeric case below and fills with 0.
        if (!functionName.isEmpty())
            return;
    }
    // values must have room for this many doubles; a negative count is taken as 0.
    const int count = std::max(rows, 0) * std::max(columns, 0);
    LuaTable table;
    if (boundTable(value, table)) {
        arma::Mat<double> matrix;
        // The element count is checked as well because the reader takes a count below 1 as open
        // and derives it, which could give more elements than values holds.
        if (OvMatrixUtils::fillFromLuaTable(matrix, table, rows, columns) && matrix.n_elem == arma::uword(count)) {
            std::copy(matrix.memptr(), matrix.memptr() + count, values);
            return;
        }
    }
    // A table that did not fit ends up here too.
    std::fill(values, values + count, value.toDouble());
}

bool parseFormat(const QString& format, int* width, char* formatChar, int* precision)
{
    QString text = format.trimmed();
    if (text.isEmpty())
        return false;
    char letter = 'f';
    // "12.4e" gives the letter e, width 12 and precision 4.
    for (char candidate : {'g', 'e', 'f', 'G', 'E'}) {
        if (text.endsWith(QLatin1Char(candidate))) {
            letter = candidate;
            text.chop(1);
            break;
        }
    }
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString widthText = dot < 0 ? text : text.left(dot);
    const QString precisionText = dot < 0 ? QString() : text.mid(dot + 1);
    // A letter or a dot alone is no format; at least one number is needed.
    if (widthText.isEmpty() && precisionText.isEmpty())
        return false;
    const auto toInt = [](const QString& part, int& number) {
        bool ok = true;
        // A part left out counts as 0, so "8" has precision 0 and ".3" has width 0.
        number = part.isEmpty() ? 0 : part.toInt(&ok);
        return ok;
    };
    int w, p;
    if (!toInt(widthText, w) || !toInt(precisionText, p))
        return false;
    // Outputs are written only after both numbers were read, so a failed call leaves them alone.
    if (width)
        *width = w;
    if (formatChar)
        *formatChar = letter;
    if (precision)
        *precision = p;
    return true;
}

}  // namespace OvParseUtils
