#pragma once
// The harness of model tests: a simulation loaded through the driver from a
// model text, with the plugins of the given folders, its log kept as text.
// Header only, for the test programs of the plugins; never part of a
// deliverable.

#include "OvSimulation.h"

#include "log/OvLog.h"
#include "mesh/OvMesh.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

class OvModelHarness
{
public:
    // pluginDirs is the configuration's pluginDir: folders joined by ';'.
    // The log goes to the newest harness; when it ends, to the one it
    // interrupted, so a harness made inside another does not end its capture.
    explicit OvModelHarness(const QByteArray& pluginDirs) : _pluginDirs(pluginDirs), _outer(capturing())
    {
        capturing() = this;
        OvSetStringListLogging(true, &_lines);
    }
    ~OvModelHarness()
    {
        _sim.clear();
        capturing() = _outer;
        OvSetStringListLogging(_outer != nullptr, _outer ? &_outer->_lines : nullptr);
    }
    OvModelHarness(const OvModelHarness&) = delete;
    OvModelHarness& operator=(const OvModelHarness&) = delete;

    // Starts the library with a configuration of its own and loads the whole
    // model text (ProcessScript included).
    bool loadModel(const QByteArray& model)
    {
        write("config.lua", "logToConsole = false\npluginDir = '" + _pluginDirs + "'\nunitsDir = '" ORVA_UNITS_DIR
                            "'\nredirectPrintToLogger = true\n");
        if (!_sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(),
                              OvSimulation::NoServer, 0, QString(), false))
            return false;
        write("model.lua", model);
        return _sim.initSimulation(path("model.lua"), {}, -1, nullptr);
    }
    // The sections followed by a ProcessScript of that body.
    static QByteArray withScript(const QByteArray& sections, const QByteArray& script)
    {
        return sections + "\nfunction ProcessScript()\n" + script + "\nend\n";
    }
    bool run() { return _sim.run() == OvSimulationCompleted; }

    OvSimulation& simulation() { return _sim; }
    OvSimulationData* data() const { return _sim.data(); }
    OvMesh* mesh(const QString& id) const { return _sim.data()->modelData()->meshes().value(id); }
    QString path(const QString& name) const { return _dir.filePath(name); }
    bool logged(const QString& part) const
    {
        for (const QString& line : _lines)
            if (line.contains(part))
                return true;
        return false;
    }
    std::string log() const { return _lines.join("\n").toStdString(); }
    // The log's lines that hold part, each from its first occurrence on.
    std::vector<std::string> lines(const QString& part) const
    {
        std::vector<std::string> out;
        for (const QString& line : _lines)
            for (const QString& one : line.split(QLatin1Char('\n')))
                if (one.contains(part))
                    out.push_back(one.mid(one.indexOf(part)).toStdString());
        return out;
    }
    bool write(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    // One application object for the whole test program, made before the
    // first simulation.
    static QCoreApplication& application()
    {
        static int argc = 1;
        static char arg0[] = "orva_model_tests";
        static char* argv[] = {arg0, nullptr};
        static QCoreApplication* instance = new QCoreApplication(argc, argv);
        return *instance;
    }

private:
    static OvModelHarness*& capturing()
    {
        static OvModelHarness* harness = nullptr;
        return harness;
    }

    QCoreApplication& _app = application();
    QByteArray _pluginDirs;
    OvModelHarness* _outer;
    QTemporaryDir _dir;
    QStringList _lines;
    OvSimulation _sim;
};
