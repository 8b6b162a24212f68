/*
 * Declares a message box that can be used in two ways: through the static functions, which do
 * everything in one call, or as an object that is given its buttons and options and then run with
 * exec(). Buttons should be in place before exec(), because a replayed answer is matched to a
 * button of this box. Afterwards clickedButton() tells which one it was.
 */
#pragma once
// A message box with a check box that silences it for good: the pressed
// button is stored in the settings under the caller's message identifier and
// returned at once from then on.

#include <QMessageBox>
#include <QString>

class QCheckBox;

class QtOptionalMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    QtOptionalMessageBox(const QString& messageId, QWidget* parent);
    QtOptionalMessageBox(const QString& messageId, QMessageBox::Icon icon, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton ignoredButton,
                         QWidget* parent, Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // Hides the non-virtual function of the base class, which knows nothing of replayed answers.
    // Call it through this type, not through a QMessageBox pointer.
    QAbstractButton* clickedButton() const { return _clickedButton; }
    void setIgnoredButton(QAbstractButton* button) { _ignoredButton = button; }
    // The lookup happens at once, so the button must already have been added; otherwise the
    // pointer becomes null and exec() uses Cancel.
    void setIgnoredButton(QMessageBox::StandardButton button) { _ignoredButton = this->button(button); }
    // Read when the dialog is shown. An empty title lets exec() choose the wording from the icon
    // and the number of buttons.
    void setOptionTitle(QString text) { _optionTitle = text; }
    void hideOptionBox();

    static QMessageBox::StandardButton information(QWidget* parent, const QString& messageId, const QString& title,
                                                   const QString& text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton ignoredButton,
                                                   QMessageBox::StandardButton defaultButton);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& messageId, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton ignoredButton,
                                                QMessageBox::StandardButton defaultButton);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& messageId, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton ignoredButton,
                                               QMessageBox::StandardButton defaultButton);

    static void clearSavedOptions(QString messageId);
    static void setSettingsGroup(QString group);

public slots:
    int exec() override;

private:
    void addOptionBox();
    static QMessageBox::StandardButton showBox(QWidget* parent, const QString& messageId, QMessageBox::Icon icon,
                                               const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton ignoredButton,
                                               QMessageBox::StandardButton defaultButton);

    QCheckBox* _optionBox = nullptr;
    // A press on this button is never stored. Null means the Cancel button, if there is one.
    QAbstractButton* _ignoredButton = nullptr;
    QString _optionTitle;
    // The last part of the settings key. Boxes with the same identifier share one stored answer.
    QString _messageId;
    QAbstractButton* _clickedButton = nullptr;

    static QString _groupKey;
};
