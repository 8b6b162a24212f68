// Unit menu, unit combo box styles and modes, against the unit database.

#include "GuiTestSupport.h"
#include "UnitComboBox.h"
#include "UnitMenu.h"
#include "UnitTreeModel.h"
#include "unit/UnitManager.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidgetItem>

#include <gtest/gtest.h>

namespace {

QStringList entries(const QMenu& menu)
{
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QString("---") : a->text());
    return out;
}

}  // namespace

TEST(UnitMenu, DefaultAndSecondFirstCurrentChecked)
{
    const int length = Unit("m").category();
    ASSERT_GT(length, 0);
    QStringList rest = UnitManager::instance().categorySymbols(length);
    ASSERT_TRUE(rest.contains("mm") && rest.contains("km"));
    rest.removeOne("m");
    rest.removeOne("mm");

    QMenu menu;
    UnitMenu units(&menu, Unit("m"), Unit("mm"), Unit("km"));
    EXPECT_EQ(entries(menu), QStringList({"m", "mm", "---"}) + rest);
    EXPECT_EQ(units.selectedUnit().name(), "km");
    EXPECT_EQ(menu.defaultAction()->text(), "m");

    QSignalSpy changed(&units, &UnitMenu::unitChanged);
    units.setCurrentUnit(Unit("mm"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(units.selectedUnit().name(), "mm");
    menu.actions()[0]->trigger();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<Unit>().name(), "m");
    menu.actions()[0]->trigger();
    EXPECT_EQ(changed.count(), 1) << "the checked entry again";
    EXPECT_TRUE(menu.actions()[0]->isChecked());

    units.setUnit(Unit("m"), Unit("m"), Unit("s"));
    const QStringList listed = entries(menu);
    EXPECT_EQ(listed.mid(0, 2), (QStringList{"m", "---"}));
    EXPECT_EQ(listed.last(), "s");
    EXPECT_EQ(units.selectedUnit().name(), "s");

    units.setUnit(Unit(), Unit("m"), Unit("m"));
    EXPECT_TRUE(units.isEmpty());
}

TEST(UnitComboBox, StylesByKnownUnitAndCategory)
{
    const int length = Unit("m").category();
    struct Case {
        const char* text;
        int category;
        const char* sheet;
        const char* colour;
    };
    const Case cases[] = {
        {"furlongish", length, "color: red", "red"},
        {"s", length, "color: maroon", "maroon"},
        {"km", length, "base", "black"},
        {"s", 0, "base", "black"},
        {"  ", length, "base", "black"},
    };
    for (const Case& c : cases) {
        QWidget widget;
        UnitComboBox::setWidgetStyle(&widget, c.text, c.category, "base");
        EXPECT_EQ(widget.styleSheet(), c.sheet) << c.text;
        QTableWidgetItem item;
        UnitComboBox::setItemStyle(&item, c.text, c.category);
        EXPECT_EQ(item.foreground().color(), QColor(c.colour)) << c.text;
    }

    QComboBox combo;
    UnitComboBox units(&combo, nullptr, true, length, true, false);
    EXPECT_EQ(combo.itemText(0), "");
    EXPECT_EQ(combo.count(), UnitManager::instance().categorySymbols(length).size() + 1);
    combo.lineEdit()->setText("s");
    EXPECT_EQ(combo.lineEdit()->styleSheet(), "color: maroon");
    combo.lineEdit()->setText("");
    EXPECT_EQ(combo.lineEdit()->styleSheet(), "");
    units.setUnitName("km");
    EXPECT_EQ(units.selectedUnit().name(), "km");

    for (int outside : {0, UnitManager::instance().numCategories() + 1}) {
        units.setCategoryFilter(outside, false);
        EXPECT_EQ(combo.count(), 0);
        EXPECT_EQ(units.category(), length);
    }
}

TEST(UnitComboBox, TreeModeSharesTheModelAndFilterLeavesItAlone)
{
    QStandardItemModel* model = UnitTreeModel::model();
    const int categories = model->rowCount();
    ASSERT_EQ(categories, UnitManager::instance().numCategories());
    for (int r = 1; r < categories; ++r)
        EXPECT_LE(model->item(r - 1)->text(), model->item(r)->text());
    EXPECT_FALSE(model->item(0)->flags() & Qt::ItemIsSelectable);

    QComboBox a, b;
    UnitComboBox first(&a, nullptr, false, 0, false, true);
    UnitComboBox second(&b, nullptr, false, 0, false, true);
    first.setUnitName("km");
    EXPECT_EQ(first.selectedUnitName(), "km");
    first.setCategoryFilter(Unit("m").category(), true);
    EXPECT_EQ(model->rowCount(), categories);
    EXPECT_EQ(a.model(), model);
    second.setUnitName("mm");
    EXPECT_EQ(second.selectedUnitName(), "mm");
    EXPECT_EQ(a.view()->minimumWidth(), UnitTreeModel::instance()->viewWidth());
}
