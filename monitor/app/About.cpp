/*
 * Draws the monitor's about picture and shows it, or a list of version lines, in a modal dialog.
 * The picture is loaded and lettered once and then kept for later calls. The version dialog is
 * built separately from being run, so a caller can also take it without blocking; it has no
 * parent, and whoever asked for it has to delete it.
 */
#include "About.h"

#include "MainArgs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMutex>
#include <QObject>
#include <QPainter>
#include <QPushButton>
#include <QRegExp>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Closes on any mouse press or key, as the splash-style window has no buttons.
class ClickableDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void mousePressEvent(QMouseEvent*) override { accept(); }
    void keyPressEvent(QKeyEvent*) override { accept(); }
};

QString revision(const QString& line, const QString& pattern)
{
    // The pattern has to match the whole line; otherwise the result is empty. The text of the
    // first group is returned without surrounding blanks.
    QRegExp re(pattern);
    return re.exactMatch(line) ? re.cap(1).trimmed() : QString();
}

}  // namespace

const QPixmap& About::aboutImage()
{
    static QPixmap image;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    // A non-null image already carries its text, so it is never painted twice. After a failed load
    // it stays null, and the next call tries again.
    if (!image.isNull())
        return image;
    if (!image.load(":/about/icons/aboutImage.png"))
        return image;
    QPainter painter(&image);
    painter.setPen(QColor(102, 102, 102, 255));
    QFont font("Calibri", 10, QFont::Normal, false);
    painter.setFont(font);
    const QString text = QObject::tr("Monitor version %1").arg(MonitorVersionInfo()[0]);
    const int width = painter.fontMetrics().horizontalAdvance(text);
    // Centres the text: in an image 500 wide, a text of 120 starts at x = 190. The 300 is the
    // baseline, not the top of the letters.
    painter.drawText((image.width() - width) / 2, 300, text);
    return image;
}

void About::showAbout()
{
    ClickableDialog dlg(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(&dlg);
    label->setStyleSheet("QLabel { border-width: 1px; border-style: solid; border-color: gray; }");
    label->setPixmap(aboutImage());
    layout->addWidget(label);
    dlg.exec();
}

QDialog* About::createLocalOrvaInfoDialog(const QStringList& lines)
{
    auto* dlg = new QDialog;
    dlg->setWindowTitle(QObject::tr("Local Orva version info"));
    auto* layout = new QVBoxLayout(dlg);
    auto* text = new QTextEdit(dlg);
    text->setObjectName("versionTed");
    text->setReadOnly(true);
    text->setLineWrapMode(QTextEdit::NoWrap);
    text->setFont(QFont("Courier New", 10));
    // Each line becomes one text block, so block i below is lines[i] as long as no entry contains
    // a line break.
    text->setPlainText(lines.join('\n'));
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* ok = new QPushButton(QObject::tr("Ok"), dlg);
    row->addWidget(ok);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);

    QTextDocument* doc = text->document();
    // Later lines are compared by the part after a hyphen. If the first line has revision 4121,
    // one with 4100-4121 stays plain and one with 4100-4119 turns bold blue, as does a non-empty
    // line without such a revision.
    const QString own = lines.isEmpty() ? QString() : revision(lines[0], ".*Revision: (.+) \\(.*\\)\\.");
    for (int i = 0; i < lines.size(); ++i) {
        QTextCharFormat format;
        if (i == 0) {
            format.setFontWeight(75);
        } else if (!lines[i].isEmpty() && revision(lines[i], ".*Revision: .+\\-(.+) \\(.*\\)\\.") != own) {
            format.setFontWeight(75);
            format.setForeground(QColor(0, 0, 255));
        } else {
            continue;
        }
        QTextCursor cursor(doc->findBlockByNumber(i));
        cursor.select(QTextCursor::BlockUnderCursor);
        // Merging changes only the properties set above, so the fixed-width font stays.
        cursor.mergeCharFormat(format);
    }
    dlg->resize(900, 500);
    return dlg;
}

void About::showLocalOrvaInfo(const QStringList& lines)
{
    QDialog* dlg = createLocalOrvaInfoDialog(lines);
    dlg->exec();
    delete dlg;
}
