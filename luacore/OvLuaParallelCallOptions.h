#pragma once
// The option table of the node and cell parallel calls: "ntasks",
// "nworkers", "strategy" and "affinity" (names matched exactly).

#include <QVector>

class LuaEnv;
class QString;

typedef int (*OvLuaStrategyConverter)(const QString& name);

// Presets ntasks 0, nworkers -1 and strategy defaultStrategy, then reads
// the table at index (absent or nil: nothing more). The strategy text goes
// through converter; only "default" may give defaultStrategy. Affinity ids
// lie in 0 .. nworkers (the configured maximum when nworkers is -1). Bad
// options raise a Lua error naming funcName.
void readParallelCallOptions(LuaEnv* env, int index, OvLuaStrategyConverter converter, int defaultStrategy,
                             const char* funcName, int* ntasks, int* nworkers, int* strategy,
                             QVector<int>* affinity);
