#include "LuaSyntaxIdentBtn.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

LuaSyntaxIdentBtn::LuaSyntaxIdentBtn(QTextEdit* edit, QToolButton* indentButton, QToolButton* unindentButton,
                                     QWidget* parent)
    : QObject(parent), _edit(edit)
{
    if (indentButton)
        connect(indentButton, &QToolButton::clicked, this, &LuaSyntaxIdentBtn::identRequested);
    if (unindentButton)
        connect(unindentButton, &QToolButton::clicked, this, &LuaSyntaxIdentBtn::unidentRequested);
}

void LuaSyntaxIdentBtn::changeIdent(bool indent)
{
    QTextCursor cursor = _edit->textCursor();
    if (!cursor.hasSelection())
        return;
    QTextDocument* doc = _edit->document();
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    QTextBlock first = doc->findBlock(start);
    QTextBlock last = doc->findBlock(end);
    if (start == first.position() + first.length() - 1) {
        first = first.next();
        ++start;
    }
    if (end == last.position()) {
        last = last.previous();
        --end;
    }
    if (!first.isValid() || !last.isValid() || last.blockNumber() < first.blockNumber())
        return;

    QStringList lines;
    for (QTextBlock block = first; block.isValid() && block.blockNumber() <= last.blockNumber();
         block = block.next()) {
        QString line = block.text();
        if (indent)
            line.prepend(QStringLiteral("  "));
        else if (line.startsWith(QLatin1String("  ")))
            line.remove(0, 2);
        else if (line.startsWith(QLatin1Char(' ')))
            line.remove(0, 1);
        lines.append(line);
    }
    const QString text = lines.join(QLatin1Char('\n'));

    QTextCursor edit(doc);
    edit.setPosition(first.position());
    edit.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    const int from = edit.selectionStart();
    edit.insertText(text);
    edit.setPosition(from);
    edit.setPosition(from + text.length(), QTextCursor::KeepAnchor);
    _edit->setTextCursor(edit);
}
