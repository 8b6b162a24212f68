/*
 * Runs a message box whose answer can be remembered in QSettings. exec() drives the cycle: it
 * looks for a stored answer under the group key and message identifier, replays it without showing
 * anything if there is one, and otherwise shows the dialog and saves the pressed button if the
 * check box is ticked. The static helpers go through showBox(), which builds a temporary box
 * button by button and hands it to exec(). The group key is static, so every box reads and writes
 * under the same settings group.
 */
#include "QtOptionalMessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSettings>

QString QtOptionalMessageBox::_groupKey = QStringLiteral("dismissed_messages");

QtOptionalMessageBox::QtOptionalMessageBox(const QString& messageId, QWidget* parent)
    : QMessageBox(parent), _messageId(messageId)
{
    addOptionBox();
}

QtOptionalMessageBox::QtOptionalMessageBox(const QString& messageId, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton ignoredButton, QWidget* parent,
                                           Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags), _messageId(messageId)
{
    // The base constructor has created the standard buttons by now, so the lookup can succeed. It
    // gives null when the button is not among them, and exec() then falls back on Cancel.
    _ignoredButton = button(ignoredButton);
    addOptionBox();
}

void QtOptionalMessageBox::addOptionBox()
{
    _optionBox = new QCheckBox(this);
    // The check box goes below the rows the message box has already laid out and spans all its
    // columns. Without a grid layout it stays a child of the box that no layout places.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(_optionBox, grid->rowCount() + 1, 0, 1, grid->columnCount());
}

void QtOptionalMessageBox::hideOptionBox()
{
    // Only the check box goes away. exec() reads the settings before it looks at the box, so an
    // answer stored earlier is still replayed.
    _optionBox->hide();
}

int QtOptionalMessageBox::exec()
{
    QSettings settings;
    // A missing entry reads as "0", which starts with neither N nor T, so the dialog is shown.
    const QString stored = settings.value(_groupKey + "/" + _messageId, 0).toString();
    if (stored.startsWith('N')) {
        const int code = stored.mid(1).toInt();
        // N marks a standard button: "N1024" gives 1024, which is Ok. The code is returned even if
        // this box has no such button, but clickedButton() is then null.
        _clickedButton = button(QMessageBox::StandardButton(code));
        return code;
    }
    if (stored.startsWith('T')) {
        // T marks a custom button, which has no standard code and is found again by its label. If
        // no label matches, for instance after a change of language, clickedButton() is null and
        // the result is still NoButton.
        const QString text = stored.mid(1);
        _clickedButton = nullptr;
        for (QAbstractButton* candidate : buttons()) {
            if (candidate->text() == text) {
                _clickedButton = candidate;
                break;
            }
        }
        return QMessageBox::NoButton;
    }

    // The reference button is the one that means no decision. It may be null when there is neither
    // an ignored button nor a Cancel button.
    QAbstractButton* reference = _ignoredButton ? _ignoredButton : button(QMessageBox::Cancel);
    if (!_optionTitle.isEmpty()) {
        _optionBox->setText(_optionTitle);
    } else {
        // Only real answers count. A question with Yes, No and Cancel has 3 - 1 = 2 choices, so
        // there is an answer to remember; one with Ok and Cancel has 1 and gets the plain wording.
        const int choices = buttons().size() - (reference ? 1 : 0);
        _optionBox->setText(icon() == QMessageBox::Question && choices >= 2
                                ? tr("Remember answer and don't show this dialog again")
                                : tr("Don't show this dialog again"));
    }
    const int result = QMessageBox::exec();
    if (result == -1)
        return QMessageBox::Cancel;
    _clickedButton = QMessageBox::clickedButton();
    // standardButton() gives 0 for a custom button, the same value that the replay of a T entry
    // returns, so callers must tell custom buttons apart through clickedButton().
    const int code = _clickedButton ? int(standardButton(_clickedButton)) : result;
    // Pressing the reference button stores nothing even with the check box ticked; otherwise a
    // cancelled dialog would answer itself with Cancel from then on.
    if (_optionBox->isChecked() && _clickedButton && _clickedButton != reference) {
        settings.setValue(_groupKey + "/" + _messageId,
                          code != 0 ? QStringLiteral("N%1").arg(code) : QStringLiteral("T") + _clickedButton->text());
    }
    return code;
}

QMessageBox::StandardButton QtOptionalMessageBox::showBox(QWidget* parent, const QString& messageId,
                                                          QMessageBox::Icon icon, const QString& title,
                                                          const QString& text, QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton ignoredButton,
                                                          QMessageBox::StandardButton defaultButton)
{
    // The box starts without buttons so that the loop below can add them one at a time and choose
    // the default as it goes.
    QtOptionalMessageBox box(messageId, icon, title, text, QMessageBox::NoButton, QMessageBox::NoButton, parent,
                             Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* buttonBox = box.findChild<QDialogButtonBox*>();
    // Each standard button is one bit, so shifting from Ok to RestoreDefaults visits them all in
    // ascending order, whatever order the caller combined them in.
    for (uint code = QMessageBox::Ok; code <= QMessageBox::RestoreDefaults; code <<= 1) {
        if (!(buttons & code))
            continue;
        QPushButton* added = box.addButton(QMessageBox::StandardButton(code));
        if (box.defaultButton())
            continue;
        // With no default requested, the first button with the accept role gets it, such as Ok or
        // Save. Yes has a role of its own, so a box with just Yes and No gets no default here.
        if (defaultButton == QMessageBox::NoButton) {
            if (buttonBox && buttonBox->buttonRole(added) == QDialogButtonBox::AcceptRole)
                box.setDefaultButton(added);
        } else if (code == uint(defaultButton)) {
            box.setDefaultButton(added);
        }
    }
    // This has to follow the loop: the constructor ran before any button existed and could only
    // find null.
    box._ignoredButton = box.button(ignoredButton);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton QtOptionalMessageBox::information(QWidget* parent, const QString& messageId,
                                                              const QString& title, const QString& text,
                                                              QMessageBox::StandardButtons buttons,
                                                              QMessageBox::StandardButton ignoredButton,
                                                              QMessageBox::StandardButton defaultButton)
{
    return showBox(parent, messageId, Information, title, text, buttons, ignoredButton, defaultButton);
}

QMessageBox::StandardButton QtOptionalMessageBox::question(QWidget* parent, const QString& messageId,
                                                           const QString& title, const QString& text,
                                                           QMessageBox::StandardButtons buttons,
                                                           QMessageBox::StandardButton ignoredButton,
                                                           QMessageBox::StandardButton defaultButton)
{
    return showBox(parent, messageId, Question, title, text, buttons, ignoredButton, defaultButton);
}

QMessageBox::StandardButton QtOptionalMessageBox::warning(QWidget* parent, const QString& messageId,
                                                          const QString& title, const QString& text,
                                                          QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton ignoredButton,
                                                          QMessageBox::StandardButton defaultButton)
{
    return showBox(parent, messageId, Warning, title, text, buttons, ignoredButton, defaultButton);
}

void QtOptionalMessageBox::clearSavedOptions(QString messageId)
{
    QSettings settings;
    // Removing a settings key also removes everything below it, so an empty identifier forgets the
    // answers to all messages in the group.
    settings.remove(messageId.isEmpty() ? _groupKey : _groupKey + "/" + messageId);
}

void QtOptionalMessageBox::setSettingsGroup(QString group)
{
    // Answers stored under the former group stay in the settings but are no longer found.
    _groupKey = group;
}
