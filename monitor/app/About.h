#pragma once
// The about image, the about box and the local simulator's version dialog.

#include <QPixmap>
#include <QStringList>

class QDialog;
class QTextEdit;

namespace About
{
const QPixmap& aboutImage();
void showAbout();
void showLocalOrvaInfo(const QStringList& lines);
// The version dialog, not yet shown (the caller runs it).
QDialog* createLocalOrvaInfoDialog(const QStringList& lines);
}  // namespace About
