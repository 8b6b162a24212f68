#pragma once
// Menus of Lua templates: choosing an entry inserts its text at a text
// edit's cursor. The template tables come from LuaCommandSyntaxMenuItems and
// LuaFunctionsSyntaxMenuItems as parallel label and data lists.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

class QAction;
class QMenu;
class QTextEdit;
class QToolButton;

class LuaSyntaxMenu : public QObject
{
    Q_OBJECT
public:
    LuaSyntaxMenu(QTextEdit* edit, QObject* parent);
    ~LuaSyntaxMenu() override;

    // "---" is a separator, "_SUBMENU_" a sub-menu held by its datum.
    virtual QMenu* menu(QString title, const QStringList& labels, const QList<QVariant>& data);
    void installMenu(QToolButton* button);

private slots:
    void addTextToField(QAction* action);

private:
    QMenu* _menu = nullptr;
    QTextEdit* _edit;
};

class LuaCommandSyntaxMenuItems : public QObject
{
public:
    enum CommandTypes { IfCommands = 0, LogicalOperators = 1, LoopCommands = 2, FunctionCommands = 3 };
    static void addItems(CommandTypes type, bool separatorFirst, QStringList& labels, QList<QVariant>& data);
};

class LuaFunctionsSyntaxMenuItems : public QObject
{
public:
    enum FunctionTypes { StringFunctions = 0, MathFunctions = 1, TableFunctions = 2 };
    static void addItems(FunctionTypes type, bool separatorFirst, bool withPrefix, QStringList& labels,
                         QList<QVariant>& data);
};
