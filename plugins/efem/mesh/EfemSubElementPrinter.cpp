#include "mesh/EfemSubElementPrinter.h"

#include "mesh/EfemMesh.h"

#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "utils/OvPrintUtils.h"
#include "utils/OvVectorUtils.h"

#include <QCoreApplication>

#include <memory>

namespace {

int digits(int n) { return n <= 0 ? 1 : int(QString::number(n).size()); }

}  // namespace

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
    columns << printer.valueAccessorForStringColumn(QStringLiteral("Elem"), elems, qMax(4, digits(mesh->numCells())));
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
