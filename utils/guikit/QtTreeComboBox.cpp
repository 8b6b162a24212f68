/*
 * Shows a two-level model in a combo box through a tree view and selects values in it by text. A
 * combo box addresses rows only below its root index, so setValue() has to move that root for a
 * moment.
 */
#include "QtTreeComboBox.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

QtTreeComboBox::QtTreeComboBox(QComboBox* combo, QAbstractItemModel* model, bool editable, QObject* parent)
    : QObject(parent), _combo(combo)
{
    // Must come before setModel(): clear() removes the rows of whatever model the combo box holds.
    combo->clear();
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setModel(model);
    auto* view = new QTreeView(combo);
    view->setModel(model);
    view->header()->hide();
    view->collapseAll();
    combo->setView(view);
}

QString QtTreeComboBox::selectedValue()
{
    return _combo->currentText();
}

void QtTreeComboBox::setValue(QString value)
{
    QAbstractItemModel* model = _combo->model();
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, value, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    if (!hits.isEmpty() && hits.first().parent().isValid()) {
        const QModelIndex hit = hits.first();
        // The row counts within the category, so the category becomes the root while the row is
        // selected. Resetting the root afterwards lets the popup show the whole tree again.
        _combo->setRootModelIndex(hit.parent());
        _combo->setCurrentIndex(hit.row());
        _combo->setRootModelIndex(QModelIndex());
        return;
    }
    if (_combo->isEditable())
        _combo->lineEdit()->setText(value);
    else
        _combo->setCurrentIndex(-1);
}
