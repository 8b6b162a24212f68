// Colours the highlighter gives each character of one line.

#include "GuiTestSupport.h"
#include "LuaSyntaxHighlighter.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// One letter per character: k keyword, x extra word, s string, c comment,
// p placeholder, . unformatted.
QString classes(const QString& line, const QStringList& extra = {}, bool placeholders = false)
{
    QTextEdit edit;
    new LuaSyntaxHighlighter(extra, placeholders, &edit);
    edit.setPlainText(line);
    const QTextBlock block = edit.document()->firstBlock();
    QString out(line.size(), '.');
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        QChar c = '?';
        const QTextCharFormat& f = range.format;
        if (f.background().color() == QColor(Qt::yellow))
            c = 'p';
        else if (f.foreground().color() == QColor(Qt::blue) && f.fontWeight() == QFont::Bold)
            c = 'k';
        else if (f.foreground().color() == QColor(Qt::darkRed) && f.fontWeight() == QFont::Bold)
            c = 'x';
        else if (f.foreground().color() == QColor(Qt::magenta))
            c = 's';
        else if (f.foreground().color() == QColor(Qt::darkGreen))
            c = 'c';
        for (int i = range.start; i < range.start + range.length; ++i)
            out[i] = c;
    }
    return out;
}

struct Case {
    const char* line;
    QStringList extra;
    bool placeholders;
    const char* expected;
};

}  // namespace

TEST(LuaSyntaxHighlighter, ColoursEachRuleInOrder)
{
    const Case cases[] = {
        {"if x then", {}, false, "kk...kkkk"},
        {"endif ifx IF", {}, false, "............"},
        {"print('a -- b')", {}, false, "......ssscccccc"},
        {"t={1,2}", {}, false, "..k...k"},
        {"x = _condicao_", {}, false, ".............."},
        {"x = _condicao_", {}, true, "....pppppppppp"},
        {"f(_..._)", {}, true, "..ppppp."},
        {"_a_b_ + 1", {}, true, "ppppp...."},
        {"Mesh { MeshList }", {"Mesh"}, false, "xxxx.k..........k"},
        {"s = \"if Mesh\" -- end", {"Mesh"}, false, "....sssssssss.cccccc"},
        {"-- '_x_' here", {}, true, "ccccpppcccccc"},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(classes(line, c.extra, c.placeholders).toStdString(), expected.toStdString()) << c.line;
    }
}

TEST(LuaSyntaxHighlighter, PatternsMatchingEmptyTextFinish)
{
    QElapsedTimer timer;
    timer.start();
    // "x*" matches the empty string everywhere; an empty word is no rule at all.
    EXPECT_EQ(classes("xx yxxy if", {"", "x*"}).toStdString(), "xx......kk");
    EXPECT_EQ(classes("plain", {""}).toStdString(), ".....");
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(LuaSyntaxHighlighter, WithoutEditColoursNothingUntilAttached)
{
    LuaSyntaxHighlighter highlighter;
    EXPECT_EQ(highlighter.document(), nullptr);
    QTextDocument doc("if x then");
    highlighter.setDocument(&doc);
    highlighter.rehighlight();
    EXPECT_FALSE(doc.firstBlock().layout()->formats().isEmpty());
}
