// Remembered answers of the optional message box.

#include "GuiTestSupport.h"
#include "QtOptionalMessageBox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Ticks the check box, then presses the button with that code (or that text).
ModalAnswerer::Handler tickAndPress(QMessageBox::StandardButton code, QString* optionText = nullptr,
                                    const QString& buttonText = QString())
{
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        auto* check = box->findChild<QCheckBox*>();
        ASSERT_NE(check, nullptr);
        if (optionText)
            *optionText = check->text();
        check->setChecked(true);
        for (QAbstractButton* b : box->buttons()) {
            if ((buttonText.isEmpty() && box->standardButton(b) == code) || b->text() == buttonText) {
                b->click();
                return;
            }
        }
    };
}

QString stored(const char* id)
{
    return QSettings().value(QString("dismissed_messages/") + id).toString();
}

class OptionalBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().clear(); }
};

}  // namespace

TEST_F(OptionalBoxTest, StoresTheAnswerUnlessItIsTheReferenceButton)
{
    struct Case {
        bool isQuestion;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton pressed;
        const char* optionText;
        const char* storedValue;
    };
    const Case cases[] = {
        {true, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         "Remember answer and don't show this dialog again", "N65536"},
        {true, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel,
         "Remember answer and don't show this dialog again", ""},
        {false, QMessageBox::Ok, QMessageBox::Ok, "Don't show this dialog again", "N1024"},
    };
    for (const Case& c : cases) {
        QtOptionalMessageBox::clearSavedOptions("ID");
        QString optionText;
        ModalAnswerer answers({tickAndPress(c.pressed, &optionText)});
        const auto result =
            c.isQuestion
                ? QtOptionalMessageBox::question(nullptr, "ID", "t", "x", c.buttons, QMessageBox::NoButton,
                                                 QMessageBox::Yes)
                : QtOptionalMessageBox::information(nullptr, "ID", "t", "x", c.buttons, QMessageBox::NoButton,
                                                    QMessageBox::NoButton);
        EXPECT_EQ(result, c.pressed);
        EXPECT_EQ(optionText, c.optionText);
        EXPECT_EQ(stored("ID"), c.storedValue);
    }

    // The stored Ok comes back without a box.
    ModalAnswerer none({});
    EXPECT_EQ(QtOptionalMessageBox::information(nullptr, "ID", "t", "x", QMessageBox::Ok, QMessageBox::NoButton,
                                                QMessageBox::NoButton),
              QMessageBox::Ok);
    EXPECT_EQ(none.answered(), 0);
}

TEST_F(OptionalBoxTest, OwnButtonsStoreTheirTextAndStaleAnswersStillCount)
{
    {
        QtOptionalMessageBox box("OWN", nullptr);
        box.setText("x");
        box.addButton("Keep going", QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setOptionTitle("Never again");
        box.setIcon(QMessageBox::Question);
        QString optionText;
        ModalAnswerer answers({tickAndPress(QMessageBox::NoButton, &optionText, "Keep going")});
        EXPECT_EQ(box.exec(), 0);
        EXPECT_EQ(optionText, "Never again");
    }
    EXPECT_EQ(stored("OWN"), "TKeep going");
    {
        QtOptionalMessageBox box("OWN", nullptr);
        QPushButton* own = box.addButton("Keep going", QMessageBox::AcceptRole);
        EXPECT_EQ(box.exec(), 0);
        EXPECT_EQ(box.clickedButton(), own);
    }

    // A remembered Yes on a box that now offers only Ok.
    QSettings().setValue("dismissed_messages/STALE", "N16384");
    QtOptionalMessageBox stale("STALE", QMessageBox::Warning, "t", "x", QMessageBox::Ok, QMessageBox::NoButton,
                               nullptr);
    EXPECT_EQ(stale.exec(), QMessageBox::Yes);
    EXPECT_EQ(stale.clickedButton(), nullptr);
}

TEST_F(OptionalBoxTest, ClearSavedOptionsForOneOrAll)
{
    QSettings().setValue("dismissed_messages/A", "N1024");
    QSettings().setValue("dismissed_messages/B", "N1024");
    QSettings().setValue("dismissed_messages/C", "N1024");
    QtOptionalMessageBox::clearSavedOptions("A");
    EXPECT_EQ(QSettings().value("dismissed_messages/A"), QVariant());
    EXPECT_EQ(stored("B"), "N1024");
    QtOptionalMessageBox::clearSavedOptions(QString());
    EXPECT_TRUE(QSettings().childKeys().isEmpty() && QSettings().childGroups().isEmpty());
}

TEST_F(OptionalBoxTest, ValueOfNeitherFormShowsTheBox)
{
    QSettings().setValue("dismissed_messages/Z", "0");
    ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok)});
    EXPECT_EQ(QtOptionalMessageBox::warning(nullptr, "Z", "t", "x", QMessageBox::Ok, QMessageBox::NoButton,
                                            QMessageBox::NoButton),
              QMessageBox::Ok);
    EXPECT_EQ(answers.answered(), 1);
}
