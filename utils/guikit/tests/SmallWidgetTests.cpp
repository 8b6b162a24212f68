// Collapsible box, action and combo helpers, tab renaming, Lua menus and
// indenting, tree combo box and undo shortcuts.

#include "GuiTestSupport.h"
#include "LuaSyntaxIdentBtn.h"
#include "LuaSyntaxMenu.h"
#include "QtCollapsibleGroupBox.h"
#include "QtTabPageRename.h"
#include "QtTreeComboBox.h"
#include "QtUndoActionsWithHistory.h"
#include "QtWidgetHelpers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(CollapsibleGroupBox, CollapseHidesChildrenAndRestoresThemAsTheyWere)
{
    QtCollapsibleGroupBox box("title", true, nullptr);
    auto* layout = new QVBoxLayout(&box);
    layout->setSpacing(7);
    auto* shown = new QLabel("a", &box);
    auto* hidden = new QLabel("b", &box);
    layout->addWidget(shown);
    layout->addWidget(hidden);
    hidden->hide();
    box.show();
    EXPECT_TRUE(box.isCheckable());
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(box.styleSheet().contains("QGroupBox::indicator:checked{ image: url("));

    box.setChecked(false);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(layout->spacing(), 0);
    box.setChecked(true);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(layout->spacing(), 7);

    QtCollapsibleGroupBox plain(false, nullptr);
    EXPECT_FALSE(plain.isCheckable());
    EXPECT_TRUE(plain.styleSheet().isEmpty());
}

TEST(WidgetHelpers, ComboViewWidthAndCopiedActionProperties)
{
    for (int items : {20, 5}) {
        QComboBox combo;
        combo.setMaxVisibleItems(10);
        int widest = 0;
        const QFontMetrics metrics(combo.view()->font());
        for (int i = 0; i < items; ++i) {
            const QString text = QString(i + 1, 'w');
            combo.addItem(text);
            widest = qMax(widest, metrics.horizontalAdvance(text));
        }
        QtFixComboViewWidth(&combo);
        const int bar = items > 10 ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
        EXPECT_EQ(combo.view()->minimumWidth(), widest + bar) << items;
    }

    QAction source("Run"), target("old");
    source.setCheckable(true);
    source.setChecked(true);
    source.setShortcut(QKeySequence("Ctrl+R"));
    source.setToolTip("tip");
    source.setData(5);
    target.setEnabled(false);
    QtCopyActionProperties(&target, &source);
    EXPECT_EQ(target.text(), "Run");
    EXPECT_TRUE(target.isChecked());
    EXPECT_EQ(target.shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(target.toolTip(), "tip");
    EXPECT_FALSE(target.isEnabled());
    EXPECT_FALSE(target.data().isValid());
}

namespace {

class TabRenameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* t : {"one", "two", "three"})
            tabs.addTab(new QWidget, t);
        tabs.tabBar()->setMovable(true);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tabs, 5000));
    }
    QLineEdit* start(int index)
    {
        QtTabPageRename(&tabs, index, [this](QString t) { called << t; });
        auto* edit = tabs.findChild<QtTabPageRenamerLineEdit*>();
        return edit;
    }
    void finish(QLineEdit* edit, const QString& text, Qt::Key key = Qt::Key_Return)
    {
        edit->setText(text);
        QTest::keyClick(edit, key);
        QCoreApplication::processEvents();
    }

    QTabWidget tabs;
    QStringList called;
};

}  // namespace

TEST_F(TabRenameTest, CommitsTrimmedChangedTitlesOnly)
{
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* title;
        bool callback;
    };
    const Case cases[] = {
        {"ignored", Qt::Key_Escape, "one", false},
        {"   ", Qt::Key_Return, "one", false},
        {"  one ", Qt::Key_Return, "one", false},
        {"  first  ", Qt::Key_Return, "first", true},
    };
    for (const Case& c : cases) {
        called.clear();
        QLineEdit* edit = start(0);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->selectedText(), tabs.tabText(0));
        finish(edit, c.typed, c.key);
        EXPECT_EQ(tabs.tabText(0), c.title) << c.typed;
        EXPECT_EQ(called.size(), c.callback ? 1 : 0) << c.typed;
        EXPECT_TRUE(waitFor([this] { return !tabs.findChild<QtTabPageRenamerLineEdit*>(); }, 2000));
    }
    EXPECT_EQ(called, QStringList{"first"});
}

TEST_F(TabRenameTest, TitleFollowsItsPageWhenTabsSwitchMoveOrClose)
{
    QLineEdit* edit = start(1);
    edit->setText("renamed");
    tabs.setCurrentIndex(2);
    EXPECT_EQ(tabs.tabText(1), "renamed");
    EXPECT_EQ(tabs.tabText(2), "three");
    waitFor([this] { return !tabs.findChild<QtTabPageRenamerLineEdit*>(); }, 2000);

    // Moving the current tab switches tabs too, which commits.
    edit = start(0);
    QWidget* page = tabs.widget(0);
    edit->setText("moved");
    tabs.tabBar()->moveTab(0, 2);
    EXPECT_EQ(tabs.tabText(tabs.indexOf(page)), "moved");
    EXPECT_EQ(tabs.tabText(0), "renamed");
    waitFor([this] { return !tabs.findChild<QtTabPageRenamerLineEdit*>(); }, 2000);

    called.clear();
    edit = start(1);
    const QStringList before = {tabs.tabText(0), tabs.tabText(2)};
    QWidget* gone = tabs.widget(1);
    tabs.removeTab(1);
    delete gone;
    if (tabs.findChild<QtTabPageRenamerLineEdit*>())
        finish(edit, "lost");
    EXPECT_EQ((QStringList{tabs.tabText(0), tabs.tabText(1)}), before);
    EXPECT_TRUE(called.isEmpty());
}

TEST(LuaSyntaxMenu, TemplateTablesAndInsertion)
{
    struct Case {
        LuaFunctionsSyntaxMenuItems::FunctionTypes type;
        int count;
        const char* firstPrefixed;
    };
    const Case cases[] = {{LuaFunctionsSyntaxMenuItems::StringFunctions, 13, "string.byte()"},
                          {LuaFunctionsSyntaxMenuItems::MathFunctions, 30, "math.abs()"},
                          {LuaFunctionsSyntaxMenuItems::TableFunctions, 5, "table.concat()"}};
    for (const Case& c : cases) {
        QStringList plain, prefixed;
        QList<QVariant> plainData, prefixedData;
        LuaFunctionsSyntaxMenuItems::addItems(c.type, false, false, plain, plainData);
        LuaFunctionsSyntaxMenuItems::addItems(c.type, false, true, prefixed, prefixedData);
        EXPECT_EQ(plain.size(), c.count);
        EXPECT_EQ(prefixed.first(), c.firstPrefixed);
        EXPECT_EQ(plainData, prefixedData);
    }
    QStringList labels;
    QList<QVariant> data;
    LuaFunctionsSyntaxMenuItems::addItems(LuaFunctionsSyntaxMenuItems::MathFunctions, false, true, labels, data);
    EXPECT_TRUE(labels.contains("math.huge") && labels.contains("math.pi") && labels.last() == "math.tanh()");
    EXPECT_EQ(data[labels.indexOf("math.max()")].toString(), "math.max(x, _..._)");

    labels.clear();
    data.clear();
    LuaCommandSyntaxMenuItems::addItems(LuaCommandSyntaxMenuItems::LogicalOperators, true, labels, data);
    EXPECT_EQ(labels, (QStringList{"---", "and", "or", "not"}));
    EXPECT_EQ(data[0].toString(), "");
    EXPECT_EQ(data[3].toString(), "not(_condicao_)");

    QTextEdit edit;
    edit.setPlainText("x = ");
    edit.moveCursor(QTextCursor::End);
    LuaSyntaxMenu builder(&edit, nullptr);
    QStringList tableLabels;
    QList<QVariant> tableData;
    LuaFunctionsSyntaxMenuItems::addItems(LuaFunctionsSyntaxMenuItems::TableFunctions, false, false, tableLabels,
                                          tableData);
    QMenu* menu = builder.menu("Table", tableLabels, tableData);
    menu->actions()[tableLabels.indexOf("remove()")]->trigger();
    EXPECT_EQ(edit.toPlainText(), "x = table.remove(_table_, _pos_)");

    LuaSyntaxMenu noEdit(nullptr, nullptr);
    QMenu* empty = noEdit.menu("Empty", {}, {});
    EXPECT_TRUE(empty->actions().isEmpty());
}

TEST(LuaSyntaxIdentBtn, ShiftsTheSelectedLines)
{
    struct Case {
        const char* text;
        int from, to;  // selection
        bool indent;
        const char* result;
        const char* selected;
    };
    const Case cases[] = {
        {"a\nb\nc", 0, 5, true, "  a\n  b\n  c", "  a\u2029  b\u2029  c"},
        {" a\n  b\n\tc", 0, 9, false, "a\nb\n\tc", "a\u2029b\u2029\tc"},
        // From the end of line one to the start of line four: lines two and three only.
        {"one\ntwo\nsix\nten", 3, 12, true, "one\n  two\n  six\nten", "  two\u2029  six"},
        {"a\nb", 1, 1, true, "a\nb", ""},
    };
    for (const Case& c : cases) {
        QTextEdit edit;
        edit.setPlainText(c.text);
        QToolButton in, out;
        LuaSyntaxIdentBtn buttons(&edit, &in, &out, nullptr);
        QTextCursor cursor(edit.document());
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        (c.indent ? in : out).click();
        EXPECT_EQ(edit.toPlainText(), c.result) << c.text;
        EXPECT_EQ(edit.textCursor().selectedText(), QString(c.selected)) << c.text;
    }
}

TEST(TreeComboBox, SelectsValuesNotCategories)
{
    QStandardItemModel model;
    auto* category = new QStandardItem("Length");
    category->setFlags(Qt::ItemIsEnabled);
    category->appendRow(new QStandardItem("m"));
    category->appendRow(new QStandardItem("km"));
    model.appendRow(category);
    for (bool editable : {false, true}) {
        QComboBox combo;
        QtTreeComboBox tree(&combo, &model, editable, nullptr);
        tree.setValue("km");
        EXPECT_EQ(tree.selectedValue(), "km");
        tree.setValue("Length");
        EXPECT_EQ(tree.selectedValue(), editable ? "Length" : "");
        tree.setValue("parsec");
        EXPECT_EQ(tree.selectedValue(), editable ? "parsec" : "");
        EXPECT_EQ(model.rowCount(), 1);
        EXPECT_EQ(category->rowCount(), 2);
    }
}

TEST(UndoActionsWithHistory, UndoShortcutWorksFromAnotherWidget)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new QToolBar(&window);
    auto* other = new QPushButton("other", &window);
    layout->addWidget(bar);
    layout->addWidget(other);
    QUndoStack stack;
    QtUndoActionsWithHistory undo(bar, &stack, QString(), QString(), nullptr);
    int value = 0;
    struct Inc : QUndoCommand {
        int& v;
        explicit Inc(int& v) : v(v) {}
        void redo() override { ++v; }
        void undo() override { --v; }
    };
    stack.push(new Inc(value));
    stack.push(new Inc(value));
    EXPECT_EQ(value, 2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(stack.index(), 1);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(undo.redoAction()));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
}
