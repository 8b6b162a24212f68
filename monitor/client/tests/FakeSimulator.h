#pragma once
// Shell scripts standing in for the simulator: a folder holding "orva" and,
// unless asked otherwise, config/defaultConfig.lua beside it.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class FakeSimulator
{
public:
    // body: the shell script after the line "#!/bin/sh"; subdir: where orva lies below the root.
    explicit FakeSimulator(const QString& body, const QString& subdir = QString(), bool withConfig = true)
    {
        QDir root(_root.path());
        root.mkpath(subdir.isEmpty() ? QString(".") : subdir);
        _exe = root.filePath(subdir.isEmpty() ? QString("orva") : subdir + "/orva");
        QFile script(_exe);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (withConfig) {
            root.mkpath("config");
            QFile config(root.filePath("config/defaultConfig.lua"));
            config.open(QIODevice::WriteOnly);
        }
    }
    QString exe() const { return _exe; }
    QString root() const { return _root.path(); }

    // The version line as the simulator writes it, to standard error.
    static QString versionLine() { return "echo 'Orva - Version: 2.1.0 (Jun-10-2024).  Revision: 4121 (stamp).' >&2; echo >&2"; }
    // Answers the probe, then runs body for a run.
    static QString probeThen(const QString& body)
    {
        return QString("if [ \"$1\" = -pversion ]; then %1; exit 1; fi\n%2").arg(versionLine(), body);
    }

private:
    QTemporaryDir _root;
    QString _exe;
};
