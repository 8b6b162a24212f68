#include "mesh/EfemSubElementPrinter.h"

#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemMesh.h"

#include "geometry/OvIntegrationRule.h"

#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "utils/OvPrintUtils.h"
#include "utils/OvVectorUtils.h"

#include "luakit/LuaEnv.h"
#include "luakit/LuaTable.h"

#include <QCoreApplication>

#include <lua.h>

#include <memory>

namespace {

int digits(int n) { return n <= 0 ? 1 : int(QString::number(n).size()); }

QString pointText(const arma::vec& p)
{
    QString text;
    for (arma::uword k = 0; k < p.n_elem; ++k)
        text += QStringLiteral("%1,").arg(p(k), 9, 'f', 4);
    text.chop(1);
    return QLatin1Char('(') + text + QLatin1Char(')');
}

// The rule of the first rule set whose rule for the piece has its number of
// points; null when none has.
const OvIntegrationRule* fractureRule(const EfemMesh* mesh, const EfemSubElement* sub)
{
    for (int r = 0; r < mesh->numIntegrationRuleSets(); ++r) {
        const OvIntegrationRule* rule = mesh->subElementIntegrationRule(sub, r);
        if (rule && rule->numPoints() == sub->numGaussPoints)
            return rule;
    }
    return nullptr;
}

// The core's layout helpers, reached from a printer of our own.
class GaussTablePrinter : public OvPrintUtils
{
public:
    using OvPrintUtils::checkOption;
    using OvPrintUtils::OvPrintUtils;
    void print(const EfemMesh* mesh, const QList<EfemGaussAccessor*>& accessors, const QString& title,
               const QList<int>& widths);
};

void GaussTablePrinter::print(const EfemMesh* mesh, const QList<EfemGaussAccessor*>& accessors,
                              const QString& title, const QList<int>& widths)
{
    using namespace EfemSubElementPrinter;
    const int numCells = mesh->numCells();
    QList<const EfemEnrichedElementData*> data;
    qint64 total = 0;
    for (int e = 0; e < numCells; ++e) {
        const EfemElement* element = mesh->element(e);
        const EfemEnrichedElementData* d = element->isEnriched() ? mesh->enrichedData(element) : nullptr;
        data << d;
        if (!d)
            continue;
        total += d->rule->numPoints();
        for (int f = d->numRegularSubElements; f < d->subElements.size(); ++f)
            total += d->subElements[f]->numGaussPoints;
    }
    int naturalCoord = 0;
    const int* counts = mesh->numCellTypes();
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
        if (counts[t])
            if (const OvShape* s = OvShape::shapeFromElementType(OvCellType(t), mesh->hPOrder(), mesh->hQOrder()))
                naturalCoord = qMax(naturalCoord, s->numNaturalCoord());

    QStringList leading;
    QList<int> sizes;
    if (isOn(PrintLineNumbers)) {
        leading << QStringLiteral("#");
        sizes << (total == 0 ? 1 : int(QString::number(total).size()));
    }
    leading << QStringLiteral("Elem.IP");
    sizes << elementPointWidth(numCells);
    const int ipWidth = sizes.last();
    if (isOn(PrintCellType)) {
        leading << QStringLiteral("Elem.Type");
        sizes << 10;
    }
    if (isOn(SubType)) {
        leading << QStringLiteral("Sub.Type");
        sizes << 10;
    }
    if (isOn(SubNumber)) {
        leading << QStringLiteral("Sub.Num.");
        sizes << 10;
    }
    if (isOn(PrintEvalPoint)) {
        leading << QStringLiteral("Int. Point");
        sizes << 10 * naturalCoord + 1;
    }
    QList<OvValueAccessor*> values;
    for (EfemGaussAccessor* a : accessors)
        values << a->accessor();
    addDataColumnSizes(values, widths, sizes);
    const int tableWidth = printColumnHeaders(title, leading, values, sizes);
    logMarker(QStringLiteral("%Orva_BEGIN"));

    const int numLeading = leading.size();
    const bool evalFunctions = isOn(PrintEvalFunctions);
    int line = 1;
    for (int e = 0; e < numCells; ++e) {
        const EfemEnrichedElementData* d = data[e];
        const EfemElement* element = mesh->element(e);
        if (!d || (isOn(PrintActiveOnly) && !element->isActive()))
            continue;
        int p = 0;
        for (int n = 0; n < d->subElements.size(); ++n) {
            const EfemSubElement* sub = d->subElements[n];
            const OvIntegrationRule* rule = sub->isFracture() ? fractureRule(mesh, sub) : d->rule;
            const QString name = QString::fromLatin1(OvCell::typeToStr(sub->cellType()));
            for (int j = 0; j < sub->numGaussPoints; ++j, ++p) {
                arma::vec natural;
                double weight = 0.0;
                const bool located = rule != nullptr;
                if (located)
                    rule->integrationPoint(sub->isFracture() ? j : p, natural, &weight);
                QStringList texts;
                if (isOn(PrintLineNumbers))
                    texts << QString::number(line).rightJustified(sizes[0]);
                ++line;
                texts << QStringLiteral("%1.%2").arg(e + 1, ipWidth - 3).arg(p + 1, 2, 10, QLatin1Char('0'));
                int k = texts.size();
                if (isOn(PrintCellType))
                    texts << QString::fromLatin1(element->typeStr()).leftJustified(sizes[k++]);
                if (isOn(SubType))
                    texts << (sub->isFracture() ? QStringLiteral("[%1]").arg(name) : name).leftJustified(sizes[k++]);
                if (isOn(SubNumber))
                    texts << QString::number(n + 1).leftJustified(sizes[k++]);
                if (isOn(PrintEvalPoint))
                    texts << (located ? pointText(natural) : QString()).leftJustified(sizes[k++]);
                for (int a = 0; a < accessors.size(); ++a) {
                    const EfemGaussAccessor* acc = accessors[a];
                    const OvValueInfo* info = acc->info();
                    QString text = acc->valueStr(element, p, evalFunctions, isOn(PrintDefNil), info->fieldWidth(),
                                                 info->format(), info->precision(), located ? &natural : nullptr);
                    if (evalFunctions && info->canStoreFunctions() && !acc->isFunction(element, p))
                        text += QLatin1Char(' ');
                    texts << text.rightJustified(sizes[numLeading + a]);
                }
                logLine(texts.join(QLatin1Char(' ')));
            }
        }
    }
    logMarker(QStringLiteral("%Orva_END"));
    logTrailer(tableWidth, true);
}

}  // namespace

void EfemSubElementPrinter::parseOptions(lua_State* L, int index, const QString& callName, int& flags, int* state)
{
    if (lua_isnoneornil(L, index))
        return;
    OvPrintUtils::parsePrintOptions(L, index, callName, flags, state);
    LuaEnv env(L);
    LuaStackBalancer balance(&env);
    LuaTable table(&env, lua_absindex(L, index));
    GaussTablePrinter::checkOption(table, "cartesian", flags, Cartesian);
    GaussTablePrinter::checkOption(table, "num_gauss", flags, NumGauss);
}

void EfemSubElementPrinter::printSubElementsGaussData(const EfemMesh* mesh,
                                                      const QList<EfemGaussAccessor*>& accessors,
                                                      const QString& title, const QList<int>& widths,
                                                      const OvLogCategory& logger, int options)
{
    if (accessors.isEmpty())
        return;
    GaussTablePrinter(logger, InfoLevel, options).print(mesh, accessors, title, widths);
}

// Room for the point number after the element's; the fixed width suffices
// up to 9,999 cells.
int EfemSubElementPrinter::elementPointWidth(int numCells) { return numCells > 9999 ? digits(numCells) + 3 : 7; }

int EfemSubElementPrinter::elementWidth(int numCells) { return qMax(4, digits(numCells)); }

void EfemSubElementPrinter::printSubElements(const EfemMesh* mesh, OvPrintUtils& printer)
{
    const int flags = printer.options();
    const bool cartesian = flags & Cartesian;
    const bool numGauss = flags & NumGauss;
    const bool activeOnly = flags & PrintActiveOnly;
    std::unique_ptr<OvValueAccessor> coordinates(cartesian ? mesh->nodeCoordAccessor(Unit(), mesh->logger())
                                                           : nullptr);
    const OvValueInfo* info = mesh->nodeCoordInfo();
    const bool toCartesian = cartesian && coordinates && info;
    const int w = toCartesian ? info->fieldWidth() : 5;
    QStringList elems, types, points, coords;
    int widest = 0;
    for (int e = 0; e < mesh->numCells(); ++e) {
        const EfemElement* element = mesh->element(e);
        const EfemEnrichedElementData* data = element->isEnriched() ? mesh->enrichedData(element) : nullptr;
        if (!data || data->subElements.isEmpty() || (activeOnly && !element->isActive()))
            continue;
        const OvShape* shape = OvShape::shapeFromElementType(element->type(), 0, 0);
        arma::mat X;
        if (toCartesian)
            element->fillNodeMatrix(coordinates.get(), X, true, FILL_NODES);
        for (const EfemSubElement* sub : data->subElements) {
            elems << QString::number(e + 1);
            const QString name = QString::fromLatin1(OvCell::typeToStr(sub->cellType()));
            types << (sub->isFracture() ? QStringLiteral("[%1]").arg(name) : name);
            points << QString::number(sub->numGaussPoints);
            QStringList nodes;
            for (arma::uword c = 0; c < sub->nodeCoordinates.n_cols; ++c) {
                const arma::vec natural = sub->nodeCoordinates.col(c);
                if (toCartesian) {
                    arma::vec x;
                    shape->naturalToCartesian(natural, X, x);
                    nodes << OvVectorUtils::toString(x, info->fieldWidth(), info->format(), info->precision(), false);
                } else {
                    nodes << OvVectorUtils::toString(natural, 5, 'f', 2, false);
                }
            }
            widest = qMax(widest, int(sub->nodeCoordinates.n_cols));
            coords << nodes.join(QLatin1Char(' '));
        }
    }
    QList<OvValueAccessor*> columns;
    columns << printer.valueAccessorForStringColumn(QStringLiteral("Elem"), elems, elementWidth(mesh->numCells()));
    columns << printer.valueAccessorForStringColumn(QStringLiteral("Type"), types, 10);
    if (numGauss && !elems.isEmpty())
        columns << printer.valueAccessorForStringColumn(QStringLiteral("#IP"), points, 3);
    columns << printer.valueAccessorForStringColumn(toCartesian ? QStringLiteral("Coord") : QStringLiteral("Nat. Coord"),
                                                    coords, (2 * w + 5) * widest - 1);
    printer.printValueTable(columns, QCoreApplication::translate("EfemSubElementPrinter", "Mesh '%1' sub-elements:")
                                         .arg(mesh->id()),
                            QList<int>());
    qDeleteAll(columns);
}
