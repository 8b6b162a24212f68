/*
 * Works in two steps: parse groups the recorded blocks by file, and parseFile reads each file
 * once, scans it into tokens and cuts its blocks out by line number. The tokens hold byte offsets
 * into the scanned text, so searching works on tokens while cutting works on the untouched bytes,
 * comments and strings included. The first failure ends the parse before anything is stored.
 */
#include "OvSharedCodeParser.h"

#include "log/OvLogCategory.h"
#include "model/OvSimulationData.h"
#include "utils/OvPath.h"

#include "luakit/LuaTable.h"

#include <QCoreApplication>
#include <QFile>

#include <cctype>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvSharedCodeParser", text);
}

// A name or a bracket of a Lua text, by byte offsets.
struct Token {
    // The range is half open: end is the offset just after the last byte, so end - begin is the
    // length.
    int begin;
    int end;
    int line;  // 1-based
    bool isName;
};

// Reads one model file and splits it into the tokens that matter here:
// names and brackets. Strings, long strings, comments and long comments are
// skipped whole; numbers are skipped so that "0xNodeFunction" is no name.
class OvSharedCodeReader
{
public:
    explicit OvSharedCodeReader(const QByteArray& text) : _text(text) { scan(); }

    const QByteArray& text() const { return _text; }
    const QList<Token>& tokens() const { return _tokens; }
    // One more than the number of line ends, so a text that closes with a line end counts the
    // empty line after it.
    int lineCount() const { return _line; }
    QByteArray tokenText(const Token& t) const { return _text.mid(t.begin, t.end - t.begin); }

private:
    // Reading past the end yields a zero byte, which matches none of the tested characters; the
    // look-ahead in the scanner needs no bounds checks of its own.
    char at(int i) const { return i < _text.size() ? _text[i] : '\0'; }

    // The level of a long bracket opening at i ("[", "="*, "["), or -1.
    int longBracketLevel(int i) const
    {
        if (at(i) != '[')
            return -1;
        // For "[==[" at offset 0, j stops at 3 and the level is 3 - 0 - 1 = 2; "[[" gives 0. An
        // index such as "t[1]" gives -1 and is scanned as ordinary code.
        int j = i + 1;
        while (at(j) == '=')
            ++j;
        return at(j) == '[' ? j - i - 1 : -1;
    }
    // Skips a long string or comment of that level starting at i; returns the offset after it.
    int skipLong(int i, int level)
    {
        const QByteArray close = "]" + QByteArray(level, '=') + "]";
        // Steps over the opening bracket, which is level + 2 characters long: 4 for "[==[".
        // Without a closing bracket the rest of the text is skipped. Line ends inside are counted
        // so that later tokens keep their true line.
        i += level + 2;
        const int end = _text.indexOf(close, i);
        const int stop = end < 0 ? _text.size() : end + close.size();
        countLines(i, stop);
        return stop;
    }
    int skipShortString(int i)
    {
        const char quote = _text[i];
        ++i;
        while (i < _text.size()) {
            const char c = _text[i];
            if (c == '\\') {
                // "\z" may span lines; an escaped line end is part of the string.
                if (at(i + 1) == '\n')
                    ++_line;
                // The escaped character is skipped with its backslash, so \" does not close the
                // string. A backslash as the last byte moves i past the size, which the loops here
                // tolerate.
                i += 2;
                continue;
            }
            if (c == quote)
                return i + 1;
            // The line end itself is not consumed: scan meets it next and counts it.
            if (c == '\n')
                return i;  // unfinished string: Lua itself refuses it
            ++i;
        }
        return i;
    }
    void countLines(int from, int to)
    {
        for (int k = from; k < to && k < _text.size(); ++k)
            _line += _text[k] == '\n';
    }

    void scan()
    {
        int i = 0;
        while (i < _text.size()) {
            const char c = _text[i];
            if (c == '\n') {
                ++_line;
                ++i;
            } else if (c == '-' && at(i + 1) == '-') {
                // Decides between the two comment forms: "--[[" and "--[=[" run to their closing
                // bracket, while "--[ x" ends with the line. The short form stops on the line end
                // so that the main loop counts it.
                const int level = longBracketLevel(i + 2);
                if (level >= 0) {
                    i = skipLong(i + 2, level);
                } else {
                    while (i < _text.size() && _text[i] != '\n')
                        ++i;
                }
            } else if (c == '"' || c == '\'') {
                i = skipShortString(i);
            } else if (c == '[' && longBracketLevel(i) >= 0) {
                i = skipLong(i, longBracketLevel(i));
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                int j = i + 1;
                while (std::isalnum(static_cast<unsigned char>(at(j))) || at(j) == '_')
                    ++j;
                _tokens.append({i, j, _line, true});
                i = j;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                // Takes letters, digits, "_" and "." in one run. "1e-5" falls apart into "1e", "-"
                // and "5", none of which yields a token.
                while (std::isalnum(static_cast<unsigned char>(at(i))) || at(i) == '_' || at(i) == '.')
                    ++i;
            } else {
                if (c == '(' || c == ')' || c == '{' || c == '}')
                    _tokens.append({i, i + 1, _line, false});
                ++i;
            }
        }
    }

    QByteArray _text;
    QList<Token> _tokens;
    int _line = 1;
};

}  // namespace

OvSharedCodeParser::OvSharedCodeParser(const OvLogCategory& logger, OvSimulationData* simulationData,
                                       const QStringList& aliasNames)
    : _logger(logger), _simulationData(simulationData)
{
    // These names open an implicit block, that is, a single call shared without begin and end
    // markers.
    _keywords << QStringLiteral("NodeFunction") << QStringLiteral("CellFunction") << QStringLiteral("PluginData")
              << aliasNames;
}

bool OvSharedCodeParser::parse(LuaTable& orva)
{
    // files and blocks run in parallel: blocks[i] belongs to files[i]. Records for A, B, A become
    // the files A, B with two blocks and one, so the joined text holds both blocks of A before
    // that of B.
    QStringList files;
    QList<QList<QPair<int, int>>> blocks;
    LuaTable records = orva.getField("SharedCode").value<LuaTable>();
    const int n = records.size();
    for (int i = 1; i <= n; ++i) {
        LuaTable record = records.getIndex(i).value<LuaTable>();
        const QString file = record.getIndex(1).toString();
        // A record without an end line reads as 0 here, which parseFile takes as the mark of an
        // implicit block.
        const QPair<int, int> block(record.getIndex(2).toInt(), record.getIndex(3).toInt());
        int index = files.indexOf(file);
        if (index < 0) {
            index = files.size();
            files << file;
            blocks.append(QList<QPair<int, int>>());
        }
        blocks[index] << block;
    }
    QString text;
    for (int i = 0; i < files.size(); ++i) {
        if (!parseFile(files[i], blocks[i], text))
            return false;
    }
    if (!text.isEmpty())
        _simulationData->setSharedCode(text);
    return true;
}

bool OvSharedCodeParser::parseFile(const QString& path, const QList<QPair<int, int>>& blocks, QString& text)
{
    const QString fileName = QString(path).replace('\\', '/');
    const QString native = OvPath::toNativeSeparators(path);
    QFile file(fileName);
    // Text mode turns "\r\n" into "\n", the one line end the scanner counts.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        OV_LOG(_logger, FatalLevel, tr("Error loading file '%1' for shared code processing.").arg(native));
        return false;
    }
    const OvSharedCodeReader reader(file.readAll());
    const QList<Token>& tokens = reader.tokens();
    const auto unexpectedEnd = [&]() {
        OV_LOG(_logger, FatalLevel,
               tr("Unexpected end of file while processing shared code for file '%1'.").arg(native));
        return false;
    };
    // The first token at or after index from that is on line and satisfies accept.
    const auto findOnLine = [&](int from, int line, const auto& accept) {
        // Tokens are in text order, so their lines never decrease and the search can stop at the
        // first token beyond the wanted line.
        for (int k = from; k < tokens.size() && tokens[k].line <= line; ++k) {
            if (tokens[k].line == line && accept(tokens[k]))
                return k;
        }
        return -1;
    };
    const auto nameIs = [&](const QStringList& names) {
        // names is captured by value because the callers pass temporary lists that are gone when
        // the predicate runs.
        return [&reader, names](const Token& t) {
            return t.isName && names.contains(QString::fromUtf8(reader.tokenText(t)));
        };
    };

    QByteArray pieces;
    int previousBegin = -1;
    for (const QPair<int, int>& block : blocks) {
        const int begin = block.first;
        const int end = block.second;
        const bool isExplicit = end > 0;
        // Blocks are found by line alone, so a second record for the same line would find the
        // first call again and cut it twice.
        if (begin == previousBegin) {
            OV_LOG(_logger, FatalLevel,
                   tr("Error parsing file '%1' for shared code processing. Two shared blocks can not begin in the "
                      "same line")
                       .arg(native));
            return false;
        }
        previousBegin = begin;
        if (begin < 1 || begin > reader.lineCount() || end > reader.lineCount())
            return unexpectedEnd();

        // An explicit block needs SharedCodeBegin on its first line and SharedCodeEnd on its last,
        // searched from the start token onwards. For an implicit block start and last are the same
        // call.
        const int start = findOnLine(0, begin, nameIs(isExplicit ? QStringList{"SharedCodeBegin"} : _keywords));
        const int last = start < 0 ? -1
                                   : (isExplicit ? findOnLine(start, end, nameIs({"SharedCodeEnd"})) : start);
        if (last < 0) {
            OV_LOG(_logger, FatalLevel,
                   tr("Error parsing file '%1' for shared code processing. No shared code call found in line %2.")
                       .arg(native)
                       .arg(isExplicit && start >= 0 ? end : begin));
            return false;
        }
        // The call's bracketed argument: the first "(" or "{" after the name, to its partner.
        int open = last + 1;
        while (open < tokens.size() && reader.tokenText(tokens[open]) != "(" &&
               reader.tokenText(tokens[open]) != "{")
            ++open;
        if (open >= tokens.size())
            return unexpectedEnd();
        const char opening = reader.text()[tokens[open].begin];
        const char closing = opening == '(' ? ')' : '}';
        // Only brackets of the opening kind are counted. In "NodeFunction{f(a, {1})}" the depth
        // after each bracket is 1, 1, 2, 1, 1, 0, and the cut ends at the last one. A name never
        // begins with a bracket, so names leave the depth alone.
        int depth = 0;
        int close = open;
        for (; close < tokens.size(); ++close) {
            const char c = reader.text()[tokens[close].begin];
            depth += c == opening ? 1 : (c == closing ? -1 : 0);
            if (!tokens[close].isName && depth == 0)
                break;
        }
        if (close >= tokens.size())
            return unexpectedEnd();
        // The cut runs from the first name to the closing bracket, so an explicit block keeps its
        // marker calls. The line end added after it separates it from the next block.
        pieces += reader.text().mid(tokens[start].begin, tokens[close].end - tokens[start].begin);
        pieces += '\n';
    }
    // Reached only when all blocks of the file were found; a failure leaves text as the caller
    // passed it.
    text += QString::fromUtf8(pieces);
    return true;
}
