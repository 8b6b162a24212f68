#include "QtCollapsibleGroupBox.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryFile>
#include <QVariant>

QString QtCollapsibleGroupBox::_styleSheet;

namespace {

const char* const kHiddenProperty = "QtCollapsibleGroupBox";

// Closed, closed under the mouse, open, open under the mouse; removed at exit.
QTemporaryFile* indicatorFiles()
{
    static QTemporaryFile files[4];
    return files;
}

}  // namespace

QtCollapsibleGroupBox::QtCollapsibleGroupBox(bool collapsible, QWidget* parent) : QGroupBox(parent)
{
    init(collapsible);
}

QtCollapsibleGroupBox::QtCollapsibleGroupBox(QString title, bool collapsible, QWidget* parent)
    : QGroupBox(title, parent)
{
    init(collapsible);
}

void QtCollapsibleGroupBox::init(bool collapsible)
{
    if (!collapsible)
        return;
    setCheckable(true);
    setChecked(true);
    connect(this, &QGroupBox::toggled, this, &QtCollapsibleGroupBox::toggleChildrenVisibility);
    if (_styleSheet.isEmpty())
        buildStyleSheet();
    setStyleSheet(_styleSheet);
}

void QtCollapsibleGroupBox::buildStyleSheet()
{
    QTemporaryFile* files = indicatorFiles();
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, nullptr);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, nullptr);
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, w, h);
    const QStyle::State states[4] = {QStyle::State_Children, QStyle::State_Children | QStyle::State_MouseOver,
                                     QStyle::State_Children | QStyle::State_Open,
                                     QStyle::State_Children | QStyle::State_Open | QStyle::State_MouseOver};
    for (int i = 0; i < 4; ++i) {
        if (!files[i].isOpen() && !files[i].open())
            return;
        image.fill(Qt::transparent);
        option.state = states[i];
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, this);
        files[i].resize(0);
        files[i].seek(0);
        if (!image.save(&files[i], "PNG"))
            return;
        files[i].flush();
    }
    _styleSheet = QStringLiteral(
                      "QGroupBox::indicator{ width: %1px; height: %2px; }\n"
                      "QGroupBox::indicator:unchecked{ image: url(%3); }\n"
                      "QGroupBox::indicator:unchecked:hover{ image: url(%4); }\n"
                      "QGroupBox::indicator:checked{ image: url(%5); }\n"
                      "QGroupBox::indicator:checked:hover{ image: url(%6); }\n"
                      "QGroupBox::indicator:unchecked:pressed{ image: url(%7); }\n"
                      "QGroupBox::indicator:checked:pressed{ image: url(%8); }")
                      .arg(w)
                      .arg(h)
                      .arg(files[0].fileName(), files[1].fileName(), files[2].fileName(), files[3].fileName(),
                           files[3].fileName(), files[1].fileName());
}

void QtCollapsibleGroupBox::toggleChildrenVisibility(bool checked)
{
    static int spacing = -1;
    QLayout* box = layout();
    if (spacing < 0 && box)
        spacing = box->spacing();
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (!checked) {
            widget->setProperty(kHiddenProperty, widget->isHidden());
            widget->hide();
        } else if (!widget->property(kHiddenProperty).toBool()) {
            widget->show();
        }
    }
    if (box)
        box->setSpacing(checked ? spacing : 0);
}
