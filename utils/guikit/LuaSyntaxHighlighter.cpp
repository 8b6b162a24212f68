#include "LuaSyntaxHighlighter.h"

#include <QTextEdit>

namespace {

QTextCharFormat foreground(Qt::GlobalColor color, bool bold)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    if (bold)
        format.setFontWeight(QFont::Bold);
    return format;
}

}  // namespace

LuaSyntaxHighlighter::LuaSyntaxHighlighter(const QStringList& extraWords, bool placeholders, QTextEdit* edit)
    : QSyntaxHighlighter(static_cast<QObject*>(edit))
{
    auto add = [this](const QString& pattern, const QTextCharFormat& format) {
        _rules.append({QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp), format});
    };
    static const char* const keywords[] = {"and",   "break", "do",    "else",   "elseif", "end",  "false",
                                           "for",   "function", "if", "in",     "local",  "nil",  "not",
                                           "or",    "repeat", "return", "then", "true",   "until", "while"};
    const QTextCharFormat keyword = foreground(Qt::blue, true);
    for (const char* word : keywords)
        add(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)), keyword);
    add(QStringLiteral("\\{"), keyword);
    add(QStringLiteral("\\}"), keyword);

    const QTextCharFormat extra = foreground(Qt::darkRed, true);
    for (const QString& word : extraWords) {
        // An empty word would make a rule that only matches empty strings.
        if (!word.isEmpty())
            add(QStringLiteral("\\b") + word + QStringLiteral("\\b"), extra);
    }

    const QTextCharFormat string = foreground(Qt::magenta, false);
    add(QStringLiteral("\"[^\"]*\""), string);
    add(QStringLiteral("'[^']*'"), string);
    add(QStringLiteral("--[^\n]*"), foreground(Qt::darkGreen, false));

    if (placeholders) {
        QTextCharFormat placeholder;
        placeholder.setBackground(QBrush(Qt::yellow, Qt::SolidPattern));
        add(QStringLiteral("\\b_\\w+_\\b"), placeholder);
        add(QStringLiteral("\\b_\\.\\.\\._\\b"), placeholder);
    }
}

LuaSyntaxHighlighter::~LuaSyntaxHighlighter() = default;

void LuaSyntaxHighlighter::highlightBlock(const QString& text)
{
    for (const Rule& rule : _rules) {
        QRegExp expression(rule.pattern);
        int index = expression.indexIn(text, 0);
        while (index >= 0) {
            const int length = expression.matchedLength();
            setFormat(index, length, rule.format);
            // A pattern that matches the empty string must still move on.
            index = expression.indexIn(text, index + qMax(length, 1));
        }
    }
}
