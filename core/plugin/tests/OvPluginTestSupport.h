#pragma once
// Log capture and temporary plugin folders for the plugin tests.

#include "log/OvLog.h"
#include "log/tests/OvQStringPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>
#include "OrvaTestPaths.h"


// Every level on, lines collected.
class OvPluginLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OvLogInit();
        OvSetLogLevels({{"*", true}});
        OvSetConsoleLogging(false);
        OvSetStringListLogging(true, &lines);
    }
    void TearDown() override
    {
        OvSetStringListLogging(false, nullptr);
        OvSetConsoleLogging(true);
    }
    // The collected lines without their final line break.
    QStringList logged() const
    {
        QStringList result;
        for (const QString& line : lines)
            result << line.chopped(1);
        return result;
    }
    bool hasLine(const QString& line) const { return logged().contains(line); }

    QStringList lines;
};

// A temporary plugin folder: fixture libraries linked in under their own
// names, information files written beside them.
class PluginFolder
{
public:
    QString path() const { return _dir.path(); }
    QString file(const QString& name) const { return _dir.filePath(name); }
    void addLibrary(const QString& plugin) const
    {
        QFile::link(QStringLiteral(ORVA_PLUGIN_FIXTURE_DIR "/") + plugin + ".so", file(plugin + ".so"));
    }
    void write(const QString& name, const QString& text) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
    // A fixture plugin with its information file.
    void addPlugin(const QString& plugin, const QString& info) const
    {
        addLibrary(plugin);
        write(plugin + ".lua", info);
    }

private:
    QTemporaryDir _dir;
};
