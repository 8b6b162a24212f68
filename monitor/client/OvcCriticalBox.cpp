/*
 * Blocks the caller in a modal event loop until the box closes.
 */
#include "OvcCriticalBox.h"

#include <QMessageBox>

void OvcCriticalBox(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
