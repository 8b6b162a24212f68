#pragma once
// Line-by-line colouring of Lua source: keywords, braces, the caller's extra
// words, strings, line comments and, on request, template placeholders.

#include <QRegExp>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextEdit;

class LuaSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit LuaSyntaxHighlighter(const QStringList& extraWords = QStringList(), bool placeholders = false,
                                  QTextEdit* edit = nullptr);
    ~LuaSyntaxHighlighter() override;

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Rule {
        QRegExp pattern;
        QTextCharFormat format;
    };
    QVector<Rule> _rules;
};
