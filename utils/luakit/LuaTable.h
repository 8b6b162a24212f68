#pragma once
// LuaTable: a reference to a Lua table that reads, writes, converts and walks
// its entries. Reads and writes honour metamethods unless raw access is asked;
// a raising metamethod needs an enclosing protected call (LuaEnv::protectedCall
// when C++ reads script data on its own). An unbound table (no environment)
// reads as empty and ignores writes.

#include "luakit/LuaEnv.h"
#include "luakit/LuaObjRef.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

#include <functional>

class LuaTable : public LuaObjRef
{
public:
    LuaTable() = default;
    LuaTable(LuaEnv* env, int index, bool makeReference = false)
        : LuaObjRef(env, index, makeReference)
    {
    }
    // Creates a new empty table on top of the stack and refers to its slot.
    explicit LuaTable(LuaEnv* env);

    QVariant getField(const char* name, LuaEnv::StackOption option = LuaEnv::PopAndReference);
    QVariant getField(QString name, LuaEnv::StackOption option = LuaEnv::PopAndReference);
    QVariant getIndex(int i, LuaEnv::StackOption option = LuaEnv::PopAndReference);
    void pushField(const char* name);
    void pushField(QString name);

    void setField(const QVariant& key, const QVariant& value, bool raw = false);
    void setField(const char* name, const QVariant& value, bool raw = false);
    void setField(QString name, const QVariant& value, bool raw = false);
    void setIndex(int i, const QVariant& value, bool raw = false);

    // luaL_len: honours __len; a length that is not a number raises Lua's error.
    int size();
    // A variant holding a copy of this reference (not the contents).
    QVariant toVariant() const;

    // Elements 1..size. Elements that are tables or functions stay on the
    // stack (one slot each; toVariantList's variants refer to them): callers
    // restore the stack, e.g. with LuaStackBalancer.
    QList<bool> toBoolList();
    QList<double> toDoubleList();
    QStringList toStringList();
    QList<QVariant> toVariantList();

    void fromStringList(const QStringList& list);
    void fromVariantList(const QList<QVariant>& list);
    // With integerKeys, keys that parse as base-10 int are stored as numbers.
    void fromVariantMap(const QMap<QString, QVariant>& map, bool integerKeys);

    // Call the function stored in field name (callMethod passes the table
    // first). Results stay on the stack; false with "Function %1 not found" or
    // Lua's message, leaving nothing on the stack.
    bool callFunction(const char* name, int nresults, QString& error);
    bool callFunction(const char* name, QVariant a1, int nresults, QString& error);
    bool callFunction(const char* name, QVariant a1, QVariant a2, int nresults, QString& error);
    bool callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, int nresults,
                      QString& error);
    bool callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4,
                      int nresults, QString& error);
    bool callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4,
                      QVariant a5, int nresults, QString& error);
    bool callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4,
                      QVariant a5, QVariant a6, int nresults, QString& error);
    bool callFunction(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4,
                      QVariant a5, QVariant a6, QVariant a7, int nresults, QString& error);

    bool callMethod(const char* name, int nresults, QString& error);
    bool callMethod(const char* name, QVariant a1, int nresults, QString& error);
    bool callMethod(const char* name, QVariant a1, QVariant a2, int nresults, QString& error);
    bool callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, int nresults,
                    QString& error);
    bool callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4,
                    int nresults, QString& error);
    bool callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4,
                    QVariant a5, int nresults, QString& error);
    bool callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4,
                    QVariant a5, QVariant a6, int nresults, QString& error);
    bool callMethod(const char* name, QVariant a1, QVariant a2, QVariant a3, QVariant a4,
                    QVariant a5, QVariant a6, QVariant a7, int nresults, QString& error);

    // Pushes the function of field name (and the table after it when method
    // is set); false with "Function %1 not found" and nothing pushed otherwise.
    bool callMethodPrepare(const char* name, bool method, QString& error);

    // Walks every entry in Lua's order: f(QVariant key, QVariant value) -> bool,
    // false stops. Values that are tables or functions arrive as registry references.
    template <class Functor>
    void traverse(Functor&& f)
    {
        traverseEntries([&f](const QVariant& key, const QVariant& value) { return f(key, value); });
    }

private:
    void traverseEntries(const std::function<bool(const QVariant&, const QVariant&)>& f);
    bool callWith(const char* name, bool method, const QVariant* args, int nargs, int nresults,
                  QString& error);
};

Q_DECLARE_TYPEINFO(LuaTable, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(LuaTable)
