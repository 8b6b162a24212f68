/*
 * Reads the whole file as UTF-8 into the text view once, in the constructor, so later changes on
 * disk do not show. Jumps work on that loaded document alone. When the file cannot be opened, a
 * message box names it and the view stays empty.
 */
#include "OvcLuaFileWidget.h"

#include "LuaSyntaxHighlighter.h"
#include "OvcCriticalBox.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>

OvcLuaFileWidget::OvcLuaFileWidget(QString fileName, QWidget* parent) : QTextEdit(parent), _fileName(fileName)
{
    QFont font("Courier New");
    font.setPointSize(10);
    setFont(font);
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    static const QStringList sections{"Simulation",      "StateVar",       "PropertySet",     "Mesh",
                                      "NodeFunction",    "CellFunction",   "BoundaryCondition", "NumericalSolver",
                                      "PhysicalMethod",  "ProcessScript",  "SharedCodeBegin", "SharedCodeEnd",
                                      "SpatialIndex",    "MonitorRule",    "SaveRule"};
    new LuaSyntaxHighlighter(sections, false, this);
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        setPlainText(QString::fromUtf8(file.readAll()));
        file.close();
    } else {
        OvcCriticalBox(tr("Error..."), tr("Error opening file [%1].").arg(QDir::toNativeSeparators(fileName)));
    }
}

OvcLuaFileWidget::~OvcLuaFileWidget() = default;

void OvcLuaFileWidget::selectInLine(int line, QString text)
{
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (line < 1 || !block.isValid())
        return;
    QTextCursor cursor(block);
    // When the text is not in the line, the cursor stays at the line's start with nothing
    // selected, and the view still scrolls there.
    const int column = block.text().indexOf(text, 0, Qt::CaseSensitive);
    if (column >= 0) {
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, column);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, text.length());
    }
    setTextCursor(cursor);
    setFocus(Qt::OtherFocusReason);

    // Centres the line: subtracting s cancels the current scroll offset. With s = 0, r = 1000, e =
    // 2000 and h = 400, the ratio is 800 / 1600 = 0.5, the middle of the scroll range.
    const int r = cursorRect(cursor).y();
    QTextCursor start(document());
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    const int s = cursorRect(start).y();
    const int e = cursorRect(end).y();
    const int h = viewport()->height();
    const double numerator = r - h / 2 - s;
    const double divisor = e - h - s;
    double ratio = divisor == 0 ? (numerator > 0 ? 1.0 : 0.0) : numerator / divisor;
    // Lines near either end fall outside 0 to 1 and are held at the limit.
    ratio = qBound(0.0, ratio, 1.0);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->minimum() + int(ratio * (bar->maximum() - bar->minimum())));
}
