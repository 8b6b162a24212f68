#pragma once
// Cuts the shared code blocks recorded while a model file ran out of the
// model files and joins them into the one text that every worker Lua state
// runs. The files are scanned with Lua's lexical rules, so keywords, brackets
// and "--" inside strings and comments (long forms and escapes included)
// neither start nor end a block.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class LuaTable;
class OvLogCategory;
class OvSimulationData;

class OvSharedCodeParser
{
public:
    // aliasNames: the plugin-data alias names, which start implicit blocks too.
    OvSharedCodeParser(const OvLogCategory& logger, OvSimulationData* simulationData, const QStringList& aliasNames);

    // Reads the records of orva.SharedCode (file, begin line, end line or
    // none for an implicit block) and stores the joined text in the
    // simulation data when it is not empty. Call it inside
    // LuaEnv::protectedCall: the table is read here.
    bool parse(LuaTable& orva);
    // Appends the blocks of one file, (begin, end) pairs in record order with
    // end 0 for an implicit block; false (logged) on a failure.
    bool parseFile(const QString& path, const QList<QPair<int, int>>& blocks, QString& text);

private:
    const OvLogCategory& _logger;
    OvSimulationData* _simulationData;
    QStringList _keywords;
};
