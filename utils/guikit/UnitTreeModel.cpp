/*
 * Builds one item model of all unit categories on first use and shares it between all callers. The
 * constructor also measures the texts, so a combo box can make its list wide enough. It needs the
 * application's style and font, so a QApplication must exist before the first call.
 */
#include "UnitTreeModel.h"

#include "unit/UnitManager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>
#include <memory>

UnitTreeModel* UnitTreeModel::instance()
{
    static std::unique_ptr<UnitTreeModel> model(new UnitTreeModel);
    return model.get();
}

QStandardItemModel* UnitTreeModel::model()
{
    // The model belongs to the single instance, so callers must not delete it.
    return instance()->_model;
}

UnitTreeModel::UnitTreeModel() : _model(new QStandardItemModel(this))
{
    UnitManager& units = UnitManager::instance();
    QVector<QPair<QString, int>> categories;
    for (int c = 1; c <= units.numCategories(); ++c)
        categories.append({units.categoryName(c), c});
    // Pairs sort by name first and by category number second.
    std::sort(categories.begin(), categories.end());

    QStyle* style = QApplication::style();
    const int indent = style->pixelMetric(QStyle::PM_TreeViewIndentation);
    const QFontMetrics metrics(QApplication::font());
    int widest = 0;
    for (const auto& category : categories) {
        auto* item = new QStandardItem(category.first);
        // Not selectable: a category can be expanded but not chosen as a value.
        item->setFlags(Qt::ItemIsEnabled);
        // Sorting breaks the link between row and category number, so the number is kept with the
        // item.
        item->setData(category.second, Qt::UserRole + 1);
        widest = qMax(widest, metrics.horizontalAdvance(category.first));
        for (const QString& symbol : units.categorySymbols(category.second)) {
            auto* child = new QStandardItem(symbol);
            child->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->appendRow(child);
            widest = qMax(widest, indent + metrics.horizontalAdvance(symbol));
        }
        _model->invisibleRootItem()->appendRow(item);
    }
    // With a scroll bar of 16, a widest text of 120 and an indentation of 20, this gives 16 + 120
    // + 20 + 18 = 174 pixels.
    _viewWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent) + widest + indent + 18;
}
