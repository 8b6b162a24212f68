#pragma once
// OvLuaFileIO: the "fileIO" object, a script's result file. It saves a mesh
// with node, cell and Gauss data in one call (save) or as a series of result
// sets (open, step, close), and can be a group item of a state dump so that a
// restarted series goes on in the same file. Every method answers true or
// raises the error the file object logged, so a failure is never silent.
//
// Data lists given without a mesh wait in the userdata's user value and are
// turned into sources with the mesh of the next save. The object holds the
// wrappers of the mesh and cell group set of an open series until it ends.
// Main thread only.

#include <QString>

#include <limits>
#include <memory>
#include <vector>

#include "OvLuaObject.h"

class OvFileIO;
class OvMesh;
class OvSimulationData;

class __attribute__((visibility("default"))) OvLuaFileIO : public OvLuaObject
{
public:
    // Takes io.
    OvLuaFileIO(OvFileIO* io, OvSimulationData* simulation, const OvLogCategory& logger);
    ~OvLuaFileIO() override;

    void* getClassMetatableID() const override;
    const char* typeName() const override;
    QString toString() const override;
    void fillMetatable(lua_State* L, int index) override;

    OvFileIO* fileIO() const { return _io.get(); }

private:
    int setNodeData(lua_State* L);
    int setCellData(lua_State* L);
    int setGaussData(lua_State* L);
    int save(lua_State* L);
    int open(lua_State* L);
    int step(lua_State* L);
    int close(lua_State* L);

    // kind 0 node, 1 cell, 2 Gauss.
    int setData(lua_State* L, int kind);
    // The file object's sources of the list at listIndex; anything it leaves
    // out empties every list and raises.
    void addSources(lua_State* L, int kind, int listIndex, OvMesh* mesh, bool split);
    // save (series false) and open (series true).
    int startSave(lua_State* L, bool series);
    // The pending lists of the user value, turned into sources for mesh.
    void addPendingSources(lua_State* L, OvMesh* mesh);
    // Empties the file object's lists and the pending ones.
    void dropSources(lua_State* L);
    OvMesh* checkMesh(lua_State* L, int index, const char* method) const;
    void endSeries();
    [[noreturn]] void raiseFailure(lua_State* L, const QString& logged, const char* method);

    static const OvLuaMethodEntry<OvLuaFileIO> methods[];

    std::unique_ptr<OvFileIO> _io;
    OvSimulationData* _simulation;
    // The mesh of the sources already made, null when none are.
    OvMesh* _dataMesh = nullptr;
    bool _open = false;
    QString _openFile;
    // The time of the series' last step; NaN before its first.
    double _lastTime = std::numeric_limits<double>::quiet_NaN();
    std::vector<OvLuaObject*> _held;
};
