#pragma once
// Drives a combo box as a list of one category's units or as the tree of all
// categories, and colours typed unit names: red when unknown, maroon when of
// another category than the expected one.

#include <QColor>
#include <QObject>
#include <QString>

#include "unit/Unit.h"

class QComboBox;
class QTableWidgetItem;
class QWidget;
class QtTreeComboBox;

class UnitComboBox : public QObject
{
    Q_OBJECT
public:
    enum DisplayStyles { NormalStyle = 0, UnknownUnitStyle = 1, OtherCategoryStyle = 2 };

    // category 0: tree mode over every category (emptyItem unused).
    UnitComboBox(QComboBox* combo, QObject* parent, bool editable, int category, bool emptyItem, bool noLiveStyle);

    int category() const { return _category; }
    void setCategory(int category) { _category = category; }
    // List mode only: tree mode shares one model between every combo box.
    void setCategoryFilter(int category, bool emptyItem);

    QString selectedUnitName();
    Unit selectedUnit();
    void setUnitName(QString name);
    void setUnit(const Unit& unit) { setUnitName(unit.name()); }

    static QColor colorStyle(DisplayStyles style);
    static QString style(DisplayStyles style, QString normalStyle);
    static void setItemStyle(QTableWidgetItem* item, QString unitName, int category);
    static void setWidgetStyle(QWidget* widget, QString unitName, int category, QString normalStyle);

private slots:
    void comboTextChanged(const QString& text);

private:
    QComboBox* _combo;
    QtTreeComboBox* _tree = nullptr;
    bool _listMode;
    int _category = 0;
};
