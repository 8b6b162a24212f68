/*
 * Copies the look and shortcut of one action to another, and fits a combo box's list to its texts.
 * Both work once on the current state, so later changes need another call.
 */
#include "QtWidgetHelpers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QStyle>

void QtCopyActionProperties(QAction* target, const QAction* source)
{
    target->setText(source->text());
    // Comes before setChecked() because a check state takes effect only on a checkable action.
    target->setCheckable(source->isCheckable());
    target->setChecked(source->isChecked());
    target->setIcon(source->icon());
    target->setIconText(source->iconText());
    target->setIconVisibleInMenu(source->isIconVisibleInMenu());
    target->setStatusTip(source->statusTip());
    target->setToolTip(source->toolTip());
    target->setWhatsThis(source->whatsThis());
    target->setShortcut(source->shortcut());
    target->setShortcutContext(source->shortcutContext());
}

void QtFixComboViewWidth(QComboBox* combo)
{
    // With 12 items and 10 visible ones the list scrolls, and the scroll bar would otherwise cover
    // part of the longest text.
    const int extra =
        combo->count() > combo->maxVisibleItems() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const QFontMetrics metrics(combo->view()->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(widest + extra);
}
