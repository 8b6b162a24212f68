/*
 * Fills a combo box with units in one of two modes, fixed at construction: a flat list of one
 * category, or the shared tree, handled by QtTreeComboBox. Reading and setting the unit branch on
 * that mode. Separately, typed text is classified by styleOf() and the result becomes a colour,
 * for the edit field as well as for table items and other widgets.
 */
#include "UnitComboBox.h"

#include "QtTreeComboBox.h"
#include "QtWidgetHelpers.h"
#include "UnitTreeModel.h"
#include "unit/UnitManager.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableWidgetItem>

namespace {

UnitComboBox::DisplayStyles styleOf(const QString& unitName, int category)
{
    // An empty name means that no unit was given, which is not an error.
    if (unitName.trimmed().isEmpty())
        return UnitComboBox::NormalStyle;
    const Unit unit(unitName, false);
    if (!unit.isKnown())
        return UnitComboBox::UnknownUnitStyle;
    // A category of 0 or less expects nothing in particular, so any known unit passes. With 2
    // expected, a known unit of category 5 gets the other-category style.
    if (category <= 0 || category == unit.category())
        return UnitComboBox::NormalStyle;
    return UnitComboBox::OtherCategoryStyle;
}

}  // namespace

UnitComboBox::UnitComboBox(QComboBox* combo, QObject* parent, bool editable, int category, bool emptyItem,
                           bool noLiveStyle)
    : QObject(parent), _combo(combo), _listMode(category != 0)
{
    if (!noLiveStyle)
        connect(combo, &QComboBox::editTextChanged, this, &UnitComboBox::comboTextChanged);
    if (_listMode) {
        combo->setEditable(editable);
        if (editable)
            combo->setInsertPolicy(QComboBox::NoInsert);
        setCategoryFilter(category, emptyItem);
    } else {
        // The expected category stays 0 in this mode, so live styling marks only unknown units
        // unless setCategory() is called.
        _tree = new QtTreeComboBox(combo, UnitTreeModel::model(), editable, this);
        // Must follow the line above, which gives the combo box a new view; a width set earlier
        // would be lost with the old one.
        combo->view()->setMinimumWidth(UnitTreeModel::instance()->viewWidth());
    }
}

void UnitComboBox::setCategoryFilter(int category, bool emptyItem)
{
    if (!_listMode)
        return;
    _combo->clear();
    UnitManager& units = UnitManager::instance();
    // An invalid category leaves the list empty but keeps the former expected category: after 3
    // and then an out-of-range number, category() still returns 3.
    if (category < 1 || category > units.numCategories())
        return;
    _category = category;
    if (emptyItem)
        _combo->addItem(QString());
    _combo->addItems(units.categorySymbols(category));
    QtFixComboViewWidth(_combo);
}

QString UnitComboBox::selectedUnitName()
{
    return _listMode ? _combo->currentText() : _tree->selectedValue();
}

Unit UnitComboBox::selectedUnit()
{
    const QString name = selectedUnitName();
    return name.isEmpty() ? Unit() : Unit(name, false);
}

void UnitComboBox::setUnitName(QString name)
{
    if (!_listMode) {
        _tree->setValue(name);
        return;
    }
    // The match is exact and respects case, since unit symbols can differ by case alone, as mm and
    // Mm do.
    const int index = _combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        _combo->setCurrentIndex(index);
    else if (_combo->isEditable())
        _combo->lineEdit()->setText(name);
    else
        _combo->setCurrentIndex(-1);
}

QColor UnitComboBox::colorStyle(DisplayStyles style)
{
    switch (style) {
    case NormalStyle:
        return QColor("black");
    case UnknownUnitStyle:
        return QColor("red");
    case OtherCategoryStyle:
        return QColor("maroon");
    }
    return QColor();
}

QString UnitComboBox::style(DisplayStyles style, QString normalStyle)
{
    switch (style) {
    case NormalStyle:
        return normalStyle;
    case UnknownUnitStyle:
        return QStringLiteral("color: red");
    case OtherCategoryStyle:
        return QStringLiteral("color: maroon");
    }
    return QString();
}

void UnitComboBox::setItemStyle(QTableWidgetItem* item, QString unitName, int category)
{
    item->setForeground(QBrush(colorStyle(styleOf(unitName, category)), Qt::SolidPattern));
}

void UnitComboBox::setWidgetStyle(QWidget* widget, QString unitName, int category, QString normalStyle)
{
    // Replaces the widget's whole style sheet, so any styling it should keep must be passed as
    // normalStyle.
    widget->setStyleSheet(style(styleOf(unitName, category), normalStyle));
}

void UnitComboBox::comboTextChanged(const QString& text)
{
    // A combo box that is not editable has no line edit and is left alone. The empty normal style
    // removes the colour once the text is valid again.
    if (QLineEdit* edit = _combo->lineEdit())
        setWidgetStyle(edit, text, _category, QString());
}
