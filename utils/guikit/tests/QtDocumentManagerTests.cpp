// The document workflow against a manager whose hooks only record.

#include "GuiTestSupport.h"
#include "QtDocumentManager.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class RecordingManager : public QtDocumentManager
{
public:
    RecordingManager(QMainWindow* window, const QList<QAction*>& actions, QMenu* menu)
        : QtDocumentManager(window, actions, menu, nullptr)
    {
    }
    using QtDocumentManager::newDocument;
    using QtDocumentManager::saveDocument;

    QStringList unreadable;  // files whose open fails
    QStringList saved;
    QStringList calls;

protected:
    bool doNewDocument(QString&, QString&) override
    {
        calls << "new";
        return true;
    }
    bool doOpenDocument(QString fileName, QString& error) override
    {
        calls << "open " + fileName;
        if (unreadable.contains(fileName)) {
            error = "gone";
            return false;
        }
        return true;
    }
    bool doSaveDocument(QString fileName, bool, QString&) override
    {
        saved << fileName;
        return true;
    }
    void doCloseDocument() override { calls << "close"; }
};

class DocumentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        for (int i = 0; i < 5; ++i)
            actions << new QAction(&window);
    }
    std::unique_ptr<RecordingManager> make()
    {
        auto manager = std::make_unique<RecordingManager>(&window, actions, &menu);
        manager->init(QString());
        return manager;
    }
    QStringList visibleEntries() const
    {
        QStringList out;
        for (QAction* a : menu.actions()) {
            if (a->isVisible() && !a->isSeparator() && !a->data().toString().isEmpty())
                out << a->data().toString();
        }
        return out;
    }
    static QStringList storedHistory()
    {
        return QSettings().value("document_history/history").toStringList();
    }

    QMainWindow window;
    QMenu menu;
    QList<QAction*> actions;
};

}  // namespace

TEST_F(DocumentManagerTest, HistoryMovesReopenedFilesToTheFrontAndKeepsTheNewest)
{
    {
        auto manager = make();
        for (const char* f : {"a.lua", "b.lua", "a.lua"})
            ASSERT_TRUE(manager->setDocument(f));
        EXPECT_EQ(visibleEntries(), (QStringList{"a.lua", "b.lua"}));
        for (const char* f : {"c", "d", "e", "f", "g"})
            manager->setDocument(f);
        EXPECT_EQ(visibleEntries(), (QStringList{"g", "f", "e", "d", "c"}));
    }
    EXPECT_EQ(storedHistory(), (QStringList{"g", "f", "e", "d", "c"}));
    EXPECT_TRUE(QSettings().value("document_history/last_opened").toBool());
}

TEST_F(DocumentManagerTest, StoredHistoryLongerThanTheMenuIsKeptUntilTheNextOpen)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("f%1").arg(i);
    QSettings().setValue("document_history/history", ten);
    QSettings().setValue("document_history/max_items", 5);
    {
        auto manager = make();
        EXPECT_EQ(visibleEntries(), ten.mid(0, 5));
    }
    EXPECT_EQ(storedHistory(), ten);
    {
        auto manager = make();
        manager->setDocument("new");
    }
    EXPECT_EQ(storedHistory(), (QStringList{"new", "f0", "f1", "f2", "f3"}));

    menu.clear();
    QSettings().setValue("document_history/max_items", 3);
    auto manager = make();
    EXPECT_EQ(visibleEntries().size(), 3);
}

TEST_F(DocumentManagerTest, UntitledDocumentTitleAndFirstSaveProposal)
{
    auto manager = make();
    manager->newDocument();
    EXPECT_EQ(manager->documentName(), "new1.txt");
    EXPECT_EQ(window.windowTitle(), QString("new1.txt[*] \u2014 ") + QApplication::applicationName());
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_TRUE(actions[2]->isEnabled());

    QString proposed;
    ModalAnswerer answers({[&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        proposed = dialog->directory().absolutePath() + "/" + QFileInfo(dialog->selectedFiles().value(0)).baseName();
        dialog->reject();
    }});
    manager->saveDocument();
    EXPECT_EQ(answers.answered(), 1);
    // Qt's own dialog gives the name the suffix of the selected filter.
    EXPECT_EQ(proposed, QDir::current().absoluteFilePath("new1"));
    EXPECT_TRUE(manager->saved.isEmpty()) << "the dialog was cancelled";
    EXPECT_TRUE(manager->documentChanged());

    ModalAnswerer discard({ModalAnswerer::press(QMessageBox::No)});
    manager->newDocument();
    EXPECT_EQ(manager->documentName(), "new2.txt");
}

TEST_F(DocumentManagerTest, ExitQuestionNoClosesCancelStays)
{
    auto manager = make();
    manager->setDocument("a.lua");
    manager->setDocumentChanged(false);
    {
        ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Cancel)});
        EXPECT_FALSE(manager->canExit());
        ASSERT_EQ(answers.answered(), 1);
        EXPECT_EQ(answers.titles()[0], "File modified!");
        EXPECT_EQ(answers.texts()[0], "Save changes?");
    }
    EXPECT_TRUE(manager->hasOpenDocument());
    EXPECT_TRUE(manager->documentChanged());
    {
        ModalAnswerer answers({ModalAnswerer::press(QMessageBox::No)});
        EXPECT_TRUE(manager->canExit());
    }
    EXPECT_FALSE(manager->hasOpenDocument());
    EXPECT_TRUE(manager->saved.isEmpty());
    EXPECT_EQ(manager->calls.last(), "close");
}

TEST_F(DocumentManagerTest, RecentFileThatFailsToOpenShowsTheBox)
{
    auto manager = make();
    manager->setDocument("/models/a.lua");
    manager->setDocument("b.lua");
    manager->unreadable << "/models/a.lua";
    QAction* entry = nullptr;
    for (QAction* a : menu.actions()) {
        if (a->data().toString() == "/models/a.lua")
            entry = a;
    }
    ASSERT_NE(entry, nullptr);
    bool plain = false;
    ModalAnswerer answers({[&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        plain = box && box->textFormat() == Qt::PlainText;
        ModalAnswerer::press(QMessageBox::Ok)(w);
    }});
    entry->trigger();
    ASSERT_EQ(answers.answered(), 1);
    EXPECT_TRUE(plain) << "the hook's message is shown as it is";
    EXPECT_EQ(answers.titles()[0], "Error opening file");
    EXPECT_EQ(answers.texts()[0], QDir::toNativeSeparators("/models/a.lua") + "\ngone");
    EXPECT_FALSE(manager->hasOpenDocument());
    EXPECT_EQ(window.windowTitle(), QApplication::applicationName());
}

TEST_F(DocumentManagerTest, ShortActionListCountsAsNull)
{
    RecordingManager manager(&window, {actions[0]}, nullptr);
    manager.init(QString());
    EXPECT_TRUE(manager.setDocument("a.lua"));
    EXPECT_FALSE(QSettings().contains("document_history/history")) << "no menu, no settings";
}
