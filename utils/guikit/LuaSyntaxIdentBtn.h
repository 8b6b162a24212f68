#pragma once
// Indent and unindent buttons for a Lua text edit: shift the selected lines by two blanks.

#include <QObject>

class QTextEdit;
class QToolButton;
class QWidget;

class LuaSyntaxIdentBtn : public QObject
{
    Q_OBJECT
public:
    LuaSyntaxIdentBtn(QTextEdit* edit, QToolButton* indentButton, QToolButton* unindentButton, QWidget* parent);

private slots:
    void identRequested() { changeIdent(true); }
    void unidentRequested() { changeIdent(false); }

private:
    void changeIdent(bool indent);

    QTextEdit* _edit;
};
