// Shared code cut out of model files: the produced text compared exactly.

#include "OvSharedCodeParser.h"

#include "log/OvLog.h"
#include "model/OvSimulationData.h"

#include "luakit/LuaEnv.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the shared code parser on small Lua files written to a temporary directory and compares
// its output, or its last log line, character for character. Two tests call parseFile() directly
// with line records given as C++ pairs. The other two go through parse(), which takes the records
// from a Lua table and stores the joined text in the simulation data. Log lines land in a list
// held by the fixture, so a test that checks a message has to clear that list first.
class SharedCodeTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so _empty exists before _data, and _logger and _data
    // before _parser. The body runs after all of them, when _lines can be handed to the logger.
    SharedCodeTest()
        : _logger("test.sharedCode"), _data(nullptr, nullptr, _empty, _empty),
          _parser(_logger, &_data, {"AlphaData"})
    {
        OvLogInit();
        OvSetStringListLogging(true, &_lines);
    }
    // Detaches the list while it still exists; the members are destroyed after this body, and the
    // logger would otherwise keep a dangling pointer.
    ~SharedCodeTest() override { OvSetStringListLogging(false, nullptr); }

    // Returns the full path. Writing a name again truncates the old file, so the cases can share
    // one name. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QString write(const QString& name, const QByteArray& text)
    {
        QFile file(_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    // Trimming keeps a line ending out of the exact comparisons, and an empty log gives an empty
    // string because last() needs an element.
    QString lastLine() const { return _lines.isEmpty() ? QString() : _lines.last().trimmed(); }

    QTemporaryDir _dir;
    OvLogCategory _logger;
    QVariantMap _empty;
    OvSimulationData _data;
    OvSharedCodeParser _parser;
    QStringList _lines;
};

TEST_F(SharedCodeTest, BlocksAreCutWithLuaLexicalRules)
{
    // Here file holds the Lua text, not a name. A block is a pair of 1-based first and last lines;
    // a last line of 0 leaves the end to bracket pairing. {10, 12} marks an explicit block whose
    // end line is known.
    const struct {
        const char* file;
        QList<QPair<int, int>> blocks;
        const char* expected;
    } cases[] = {
        // Three lines; the brace in the trailing comment does not count, nor does the text after the call.
        {"local a = 1\nNodeFunction{ id = 'f',\n  method = function(x) return x end\n} -- { open\nlocal b = 2\n",
         {{2, 0}},
         "NodeFunction{ id = 'f',\n  method = function(x) return x end\n}\n"},
        {"x = 1; NodeFunction{ id = 'f', method = function() return '}' end } y = 2\n", {{1, 0}},
         "NodeFunction{ id = 'f', method = function() return '}' end }\n"},
        {"NodeFunction{ id = 'f', method = function() return \"a\\\"}\" end }\n", {{1, 0}},
         "NodeFunction{ id = 'f', method = function() return \"a\\\"}\" end }\n"},
        {"CellFunction{ id = 'c', method = function() return [[ } ]] end }\n", {{1, 0}},
         "CellFunction{ id = 'c', method = function() return [[ } ]] end }\n"},
        {"CellFunction{ id = 'c', method = function() --[==[ } ]] ]==] return 1 end }\n", {{1, 0}},
         "CellFunction{ id = 'c', method = function() --[==[ } ]] ]==] return 1 end }\n"},
        // The leftmost whole keyword, not the first of the list, nor a part of another name.
        {"CellFunction{ id = 'c', method = function() return NodeFunctionX() end }\n", {{1, 0}},
         "CellFunction{ id = 'c', method = function() return NodeFunctionX() end }\n"},
        {"local s = 'NodeFunction{' PluginData{ id = 'p', f = function() end }\n", {{1, 0}},
         "PluginData{ id = 'p', f = function() end }\n"},
        // An alias is a keyword too, and call parentheses pair as well as braces.
        {"AlphaData({ id = 'd', g = function(a) return (a) end })\n", {{1, 0}},
         "AlphaData({ id = 'd', g = function(a) return (a) end })\n"},
        // Explicit block: from SharedCodeBegin on, the middle line whole, to the end call's bracket.
        {"a\nb\nc\nd\ne\nf\ng\nh\ni\nx = 1 SharedCodeBegin()\nfunction f() return 1 end\nSharedCodeEnd() z = 3\n",
         {{10, 12}},
         "SharedCodeBegin()\nfunction f() return 1 end\nSharedCodeEnd()\n"},
        // A long string that opens before the recorded line hides the keyword in it.
        {"local s = [[\nNodeFunction{ broken\n]] NodeFunction{ id = 'g', method = function() end }\n", {{3, 0}},
         "NodeFunction{ id = 'g', method = function() end }\n"},
    };
    for (const auto& c : cases) {
        // The text already present must survive: parseFile() appends each block and ends it with a
        // newline, even where more code followed on the same line.
        QString text = "before\n";
        ASSERT_TRUE(_parser.parseFile(write("model.lua", c.file), c.blocks, text)) << c.file;
        EXPECT_EQ(text.toStdString(), std::string("before\n") + c.expected) << c.file;
    }
}

TEST_F(SharedCodeTest, FailuresAreNamed)
{
    // Each case rewrites this same path, so the expected messages can be built once, ahead of the
    // files.
    const QString native = _dir.filePath("model.lua");
    const struct {
        const char* file;
        QList<QPair<int, int>> blocks;
        QString message;
    } cases[] = {
        {"NodeFunction{ id = 'a', method = function() end } NodeFunction{ id = 'b', method = function() end }\n",
         {{1, 0}, {1, 0}},
         "[Fatal] Error parsing file '" + native +
             "' for shared code processing. Two shared blocks can not begin in the same line"},
        {"NodeFunction{ id = 'a',\n method = function() end\n", {{1, 0}},
         "[Fatal] Unexpected end of file while processing shared code for file '" + native + "'."},
        {"NodeFunction{ id = 'a' }\n", {{5, 0}},
         "[Fatal] Unexpected end of file while processing shared code for file '" + native + "'."},
        {"local f = NodeFunctionX\n", {{1, 0}},
         "[Fatal] Error parsing file '" + native + "' for shared code processing. No shared code call found in line 1."},
    };
    for (const auto& c : cases) {
        // Without this, a case that logged nothing could be compared with the line left by the
        // case before it.
        _lines.clear();
        QString text;
        EXPECT_FALSE(_parser.parseFile(write("model.lua", c.file), c.blocks, text)) << c.file;
        EXPECT_EQ(lastLine().toStdString(), c.message.toStdString()) << c.file;
    }
    _lines.clear();
    QString text;
    EXPECT_FALSE(_parser.parseFile(_dir.filePath("missing.lua"), {{1, 0}}, text));
    EXPECT_EQ(lastLine().toStdString(),
              ("[Fatal] Error loading file '" + _dir.filePath("missing.lua") + "' for shared code processing.")
                  .toStdString());
}

// Records of two files: each file's blocks in record order, files in first-record order.
TEST_F(SharedCodeTest, ParseJoinsFilesInFirstRecordOrder)
{
    // The records run a:2, b:1, a:1. File a comes first because its record does, and its blocks
    // keep record order, giving a2, a1, b1.
    const QString a = write("a.lua", "NodeFunction{ id = 'a1', method = function() end }\n"
                                     "NodeFunction{ id = 'a2', method = function() end }\n");
    const QString b = write("b.lua", "CellFunction{ id = 'b1', method = function() end }\n");
    AutoLuaEnv env;
    QString error;
    ASSERT_TRUE(env.runScriptStr(QString("return { SharedCode = { insideSharedCode = false, "
                                         "{ %1, 2 }, { %2, 1 }, { %1, 1 } } }")
                                     .arg(LuaEnv::quote(a), LuaEnv::quote(b)),
                                 QString(), "test", error))
        << error.toStdString();
    // The table returned by the script is on top of the Lua stack, hence index -1.
    LuaTable orva = env.toVariant(LuaEnv::KeepOnStack, -1).value<LuaTable>();
    bool ok = false;
    // Two results are kept apart: protectedCall() reports a Lua error raised on the way, while ok
    // carries the parser's own verdict.
    ASSERT_TRUE(env.protectedCall([&]() { ok = _parser.parse(orva); }, error)) << error.toStdString();
    ASSERT_TRUE(ok);
    EXPECT_EQ(_data.sharedCode().toStdString(), "NodeFunction{ id = 'a2', method = function() end }\n"
                                                "NodeFunction{ id = 'a1', method = function() end }\n"
                                                "CellFunction{ id = 'b1', method = function() end }\n");
}

TEST_F(SharedCodeTest, NoRecordsStoreNothing)
{
    AutoLuaEnv env;
    QString error;
    ASSERT_TRUE(env.runScriptStr(QString("return { SharedCode = { insideSharedCode = false } }"), QString(), "t",
                                 error));
    LuaTable orva = env.toVariant(LuaEnv::KeepOnStack, -1).value<LuaTable>();
    // A marker value: a parse without records must succeed and leave the stored text alone, not
    // overwrite it with an empty string.
    _data.setSharedCode("kept");
    bool ok = false;
    ASSERT_TRUE(env.protectedCall([&]() { ok = _parser.parse(orva); }, error));
    EXPECT_TRUE(ok);
    EXPECT_EQ(_data.sharedCode(), "kept");
}

}  // namespace
