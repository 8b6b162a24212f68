#pragma once
// OvLuaTask: one task of parallelCall. On the thread that runs it, it calls
// a global function of that thread's own Lua state with the task value and
// the extra parameters, all copied into that state. The value transfer is
// shared with the other calls that hand values to worker states.

#include <QList>
#include <QString>
#include <QVariant>

#include "thread/OvThreadTask.h"

class LuaEnv;
class LuaTable;
class OvLogCategory;

class __attribute__((visibility("default"))) OvLuaTask : public OvThreadTask
{
public:
    // All references are the caller's and must outlive the run.
    OvLuaTask(const QString& fname, const QVariant& taskValue, const QList<QVariant>& args,
              const OvLogCategory& logger);
    ~OvLuaTask() override;

    OvThreadTaskResult run(const OvThread* thread) override;

private:
    const QString& _fname;
    const QVariant& _taskValue;
    const QList<QVariant>& _args;
    const OvLogCategory& _logger;
};

// Pushes a plain value (as made by LuaEnv::toVariant and clearReferences)
// into env's state: lists and maps as new tables (map keys that read as
// integers become integer keys), a wrapper object as the same wrapper with one
// more reference, anything else by LuaEnv::pushVariant. False, with partial
// tables left on the stack, for light userdata, a pointer that is no wrapper,
// a Lua reference or nesting beyond the conversion's limit.
bool pushTaskValue(LuaEnv* env, const QVariant& value);
// The same rules, storing the value under key in table (raw set).
bool setTaskTableField(LuaTable& table, const QVariant& key, const QVariant& value);
