#pragma once
// A simulation loaded from a model text through the driver, with the
// plugins of the build's plugin folder, its log kept as text; and objects of
// those plugins made from a Lua table and loaded directly, past the check
// scripts, to reach what the scripts keep out.

#include "OvSimulation.h"

#include "log/OvLog.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "plugin/OvPluginLoader.h"
#include "plugin/OvPluginObject.h"

#include "luakit/LuaTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <lauxlib.h>

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

class OvpModelFixture
{
public:
    OvpModelFixture()
    {
        OvSetStringListLogging(true, &_lines);
        _lua.newState();
    }
    ~OvpModelFixture()
    {
        _sim.clear();
        _lua.closeState();
        OvSetStringListLogging(false, nullptr);
    }
    OvpModelFixture(const OvpModelFixture&) = delete;
    OvpModelFixture& operator=(const OvpModelFixture&) = delete;

    // The sections follow the simulation (with this many worker threads) and
    // a state variable 'T' (degC).
    int threads = 0;
    bool load(const QByteArray& sections, const QByteArray& script = "")
    {
        write("config.lua", "logToConsole = false\npluginDir = '" ORVA_PLUGIN_DIR "'\nunitsDir = '" ORVA_UNITS_DIR
                            "'\nredirectPrintToLogger = true\n");
        if (!_sim.initLibrary(path("config.lua"), QString(), 0, QString(), QString(), QString(),
                              OvSimulation::NoServer, 0, QString(), false))
            return false;
        write("model.lua", "Simulation{ name = 'test', options = { maxThreads = " + QByteArray::number(threads) +
                               " } }\nStateVar{ id = 'T', unit = 'degC' }\n" + sections + "\nfunction ProcessScript()\n" + script + "\nend\n");
        return _sim.initSimulation(path("model.lua"), {}, -1, nullptr);
    }
    bool run() { return _sim.run() == OvSimulationCompleted; }
    OvSimulationData* data() const { return _sim.data(); }
    OvModelData* modelData() const { return _sim.data()->modelData(); }
    QString path(const QString& name) const { return _dir.filePath(name); }

    // A new object of typeName ("plugin.type") loaded from the Lua table
    // expression definition; loaded tells how its loadPrivateData answered.
    template <class T>
    std::unique_ptr<T> make(const QString& typeName, const QString& category, const QByteArray& definition,
                            bool* loaded)
    {
        *loaded = false;
        std::unique_ptr<OvPluginObject> object(data()->loader()->instancePluginObject(
            QStringLiteral("direct"), typeName, QString(), data(), category));
        if (!object || luaL_dostring(_lua.state(), ("return " + definition).constData()) != LUA_OK)
            return nullptr;
        LuaTable table(&_lua, -1, true);
        lua_pop(_lua.state(), 1);
        *loaded = object->loadPrivateData(table);
        if (!dynamic_cast<T*>(object.get()))
            return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(object.release()));
    }

    bool logged(const QString& part) const
    {
        for (const QString& line : _lines)
            if (line.contains(part))
                return true;
        return false;
    }
    std::string log() const { return _lines.join("\n").toStdString(); }
    void clearLog() { _lines.clear(); }

private:
    static QCoreApplication& app()
    {
        static int argc = 1;
        static char arg0[] = "orva_plugin_tests";
        static char* argv[] = {arg0, nullptr};
        static QCoreApplication* instance = new QCoreApplication(argc, argv);
        return *instance;
    }
    void write(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QCoreApplication& _app = app();  // before the simulation
    QTemporaryDir _dir;
    QStringList _lines;
    LuaEnv _lua;
    OvSimulation _sim;
};
