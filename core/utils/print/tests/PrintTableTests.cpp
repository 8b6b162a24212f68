/*
 * Checks the table printer by comparing printed lines and column widths with expected text. A test
 * builds columns over plain vectors, starts a log collector, prints through the collector's logger
 * and compares what was collected. Each column translates the table row into an index of its own,
 * so columns over different nodes can share a table. The collector changes settings of the whole
 * process, so one has to be gone before the next is made.
 */
#include "utils/OvPrintUtils.h"

#include "log/OvLog.h"
#include "log/OvLogIdenter.h"
#include "model/OvValueAccessorBase.h"
#include "model/OvValueInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Lines as one text, so that a failure shows them readably.
std::string joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The collected log lines without their line ends.
QStringList chopped(QStringList lines)
{
    // The list came in by value, so the caller's lines keep their ends. One line end at most goes
    // per entry.
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
    return lines;
}

}  // namespace

namespace {

// A node column over a vector: geometry columns index nodes 0..g-1, ghost
// columns the ghost nodes from g on, both columns all of them.
class NodeColumn : public OvValueAccessorBase
{
public:
    // The base gets the raw pointer and _info owns the same object, so an info must come from new
    // and serve one column only.
    NodeColumn(OvValueInfo* info, std::vector<double> values, const QString& unitName = QString())
        : OvValueAccessorBase(info, OvPanicLogger(), nullptr, unitName), _info(info), _values(std::move(values))
    {
    }
    int size() const override { return int(_values.size()); }
    bool isDefValue(int) const override { return false; }
    const double* valueAt(int i, const arma::Col<double>*) const override { return &_values[size_t(i)]; }
    double scalarValueAt(int i, const arma::Col<double>*) const override { return _values[size_t(i)]; }
    bool setValue(int, const double*) override { return false; }
    bool setScalarValue(int, double) override { return false; }
    bool setValueAsDef(int) override { return false; }
    bool setFunctionValue(int, OvUserFunctionEvaluator*) override { return false; }
    bool setFunctionValue(int, OvUserFunction*) override { return false; }
    bool isFunction(int) const override { return false; }
    QString functionId(int) override { return QString(); }
    int adjustLinearIndex(int r, int g) override
    {
        // -1 means no value in this row, which prints as blanks. With g = 100 and 105 rows, row
        // 102 becomes 2 for a ghost column, -1 for a geometry column and stays 102 for a column
        // over both. A negative g means no ghost nodes: a ghost column then has no rows, and a
        // geometry column is bounded by its size alone.
        switch (_info->affectedNodes()) {
        case OV_AFFECTED_GHOST:
            return g >= 0 && r >= g && r - g < size() ? r - g : -1;
        case OV_AFFECTED_GEOMETRY:
            return (g < 0 || r < g) && r < size() ? r : -1;
        default:
            return r < size() ? r : -1;
        }
    }

private:
    std::unique_ptr<OvValueInfo> _info;
    std::vector<double> _values;
};

OvValueInfo* scalarInfo(const QString& id, int width, int precision, OvAffectedNodes nodes = OV_AFFECTED_GEOMETRY)
{
    auto* info = new OvValueInfo(id, QString(), Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
    info->setFormat(width, 'f', precision);
    info->setAffectedNodes(nodes);
    return info;
}

// Collects the lines of one logger, indentation and markers included.
class TableLog
{
public:
    TableLog() : logger(QStringLiteral("orva.test.table"))
    {
        // The setters return the previous state, which is kept for the destructor. Decorations go
        // off so that lines compare without them; a test that wants them turns them on after this.
        OvLogInit();
        logger.setEnabled(InfoLevel, true);
        _console = OvSetConsoleLogging(false);
        _decorations = OvSetLoggerDecorations(false);
        OvSetStringListLogging(true, &_lines);
    }
    ~TableLog()
    {
        // The log holds a pointer to _lines, so it has to let go before that member is destroyed.
        OvSetStringListLogging(false, nullptr);
        OvSetConsoleLogging(_console);
        OvSetLoggerDecorations(_decorations);
    }
    QStringList lines() const { return chopped(_lines); }

    OvLogCategory logger;

private:
    QStringList _lines;
    bool _console;
    bool _decorations;
};

// Exposes the layout helpers.
class Layout : public OvPrintUtils
{
public:
    using OvPrintUtils::OvPrintUtils;
    using OvPrintUtils::addDataColumnSizes;
    using OvPrintUtils::buildReverseConstMaps;
};

}  // namespace

TEST(PrintLayout, DataColumnWidths)
{
    auto* wide = scalarInfo(QStringLiteral("x"), 8, 10);
    auto* named = scalarInfo(QStringLiteral("twelve_chars"), 8, 2);
    auto* vec = new OvValueInfo(QStringLiteral("u"), QString(), Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_VECTOR, 3, 1);
    vec->setFormat(6, 'f', 2);
    auto* mat = new OvValueInfo(QStringLiteral("s"), QString(), Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_MATRIX, 2, 3);
    mat->setFormat(6, 'f', 2);
    auto* fn = scalarInfo(QStringLiteral("f"), 6, 2);
    fn->setCanStoreFunctions(true);
    NodeColumn a(wide, {1}), b(named, {1}, QStringLiteral("kPa")), c(vec, {1, 2, 3}), d(mat, {0, 0, 0, 0, 0, 0}),
        e(fn, {1});
    const QList<OvValueAccessor*> columns{&a, &b, &c, &d, &e};

    struct Case {
        int options;
        QList<int> user;
        QList<int> expected;
    };
    // Without user sizes a column is as wide as its format, name or values need: x widens from 8
    // to 12 for its 10 decimals, u takes 3 x 6 + 4 = 22 and s takes 2 x 22 + 3 = 47. "(kPa)" adds
    // 5 to the 12 of the name unless units have their own line. Evaluated functions add 2 to the
    // column that can store them. A positive user size wins even when too small, as the 3 does; 0
    // and -1 keep the computed width.
    const Case cases[] = {
        {0, {}, {12, 12, 22, 47, 6}},
        {PrintUnits, {}, {12, 17, 22, 47, 6}},
        {PrintUnits | PrintUnitLine, {}, {12, 12, 22, 47, 6}},
        {PrintEvalFunctions, {}, {12, 12, 22, 47, 8}},
        {0, {3, 0, -1, 50, 0}, {3, 12, 22, 50, 6}},
    };
    for (const Case& k : cases) {
        Layout layout(OvPanicLogger(), InfoLevel, k.options);
        // The 7 stands for a column laid out earlier: new sizes are appended and it stays in
        // front.
        QList<int> sizes{7};
        layout.addDataColumnSizes(columns, k.user, sizes);
        EXPECT_EQ(sizes, QList<int>{7} + k.expected) << k.options;
    }
}

TEST(PrintLayout, ReverseConstantMaps)
{
    auto* soil = scalarInfo(QStringLiteral("soil"), 6, 0);
    soil->setConstantMap({{QStringLiteral("sand"), 1}, {QStringLiteral("clay"), 2}, {QStringLiteral("loam"), 2}});
    auto* plain = scalarInfo(QStringLiteral("p"), 6, 0);
    NodeColumn a(soil, {1}), b(plain, {1});
    Layout layout(OvPanicLogger(), InfoLevel, 0);
    QList<QMap<double, QString>> maps;
    layout.buildReverseConstMaps(QList<OvValueAccessor*>{&a, &b}, maps);
    ASSERT_EQ(maps.size(), 2);
    EXPECT_EQ(maps[0].value(1), QStringLiteral("sand"));
    EXPECT_EQ(maps[0].value(2), QStringLiteral("loam"));  // the alphabetically last of clay and loam
    // A column without constants still gets an empty map, so that maps and columns share their
    // indices.
    EXPECT_TRUE(maps[1].isEmpty());
}

TEST(PrintValueTable, GhostRowsAreMarkedAndNumberedAgain)
{
    TableLog log;
    std::vector<double> coords;
    for (int i = 0; i < 105; ++i)
        coords.push_back(0.5 * i);
    NodeColumn x(scalarInfo(QStringLiteral("x"), 6, 1, OV_AFFECTED_BOTH), coords);
    // T has no values for the five ghost nodes, so their rows are blank in its column.
    NodeColumn t(scalarInfo(QStringLiteral("T"), 5, 0), std::vector<double>(100, 20.0));
    OvPrintUtils printer(log.logger, InfoLevel,
                         PrintLineNumbers | PrintNodeGeometry | PrintNodeGhost | PrintMarkGhost);
    printer.setFirstGhostIndex(100);
    printer.printValueTable({&x, &t}, QStringLiteral("nodes"), {});

    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 107);
    EXPECT_EQ(joined(lines.mid(0, 3)), joined({" #    x      T   ", "--- ------ ----- ", "  1    0.0    20 "}));
    EXPECT_EQ(joined(lines.mid(101, 2)), joined({"100   49.5    20 ", "| 1   50.0       "}));
    EXPECT_EQ(joined(lines.mid(106)), joined({"| 5   52.0       "}));
}

TEST(PrintValueTable, RowRangesFollowTheNodeOptions)
{
    struct Case {
        int options;
        int firstGhost;
        int rows;
        const char* firstRow;
    };
    const Case cases[] = {
        // No ghost nodes and no geometry rows: headers only.
        {PrintLineNumbers, -1, 0, nullptr},
        {PrintLineNumbers | PrintNodeGeometry, -1, 4, "1  0 "},
        // Ghost rows only, numbered from 1 and unmarked without PrintMarkGhost.
        {PrintLineNumbers | PrintNodeGhost, 3, 1, "1  3 "},
        {PrintLineNumbers | PrintNodeGeometry, 3, 3, "1  0 "},
        // A column without ghost nodes turns the ghost index off.
        {PrintNodeGhost | PrintNodeGeometry, 2, 4, " 0 "},
    };
    for (const Case& c : cases) {
        TableLog log;
        // Only firstGhost 3 gets a column with ghost values. In the last case index 2 meets a
        // geometry column, and all four rows print as ordinary ones.
        NodeColumn n(scalarInfo(QStringLiteral("n"), 2, 0, c.firstGhost == 3 ? OV_AFFECTED_BOTH : OV_AFFECTED_GEOMETRY),
                     {0, 1, 2, 3});
        OvPrintUtils printer(log.logger, InfoLevel, c.options);
        printer.setFirstGhostIndex(c.firstGhost);
        printer.printValueTable({&n}, QString(), {});
        const QStringList lines = log.lines();
        // The 2 are the names and the dashes, as an empty title prints no line. The assertion also
        // guards lines[2] below.
        ASSERT_EQ(lines.size(), 2 + c.rows) << c.options << " " << c.firstGhost;
        if (c.firstRow) {
            EXPECT_EQ(lines[2].toStdString(), c.firstRow) << c.options << " " << c.firstGhost;
        }
    }
}

TEST(PrintValueTable, ConstantNamesTitleUnitsMarkersAndTrailer)
{
    TableLog log;
    auto* soil = scalarInfo(QStringLiteral("soil"), 6, 0);
    soil->setConstantMap({{QStringLiteral("sand"), 1}, {QStringLiteral("clay"), 2}});
    NodeColumn s(soil, {2, 3});
    NodeColumn p(scalarInfo(QStringLiteral("p"), 6, 1), {1.3, 100}, QStringLiteral("kPa"));
    // The percent signs here and in the title must come out as they are, not be taken for
    // placeholders. The text column points to names, which is declared first and so outlives it.
    const QStringList names{QStringLiteral("a"), QStringLiteral("b%1")};
    OvPrintUtils printer(log.logger, InfoLevel,
                         PrintUnits | PrintUnitLine | PrintConstMap | PrintNodeGeometry | PrintHeaderTitle |
                             PrintTrailler);
    std::unique_ptr<OvValueAccessor> text(printer.valueAccessorForStringColumn(QStringLiteral("name"), names, 4));
    OvSetLoggerDecorations(true);
    {
        OvLogIdenter indent;
        printer.printValueTable({&s, &p, text.get()}, QStringLiteral("Soil 100%"), {});
    }
    // The table is 19 characters wide: 6 + 6 + 4 and a blank after each column. The 9 characters
    // of the title get 5 blanks on either side. The indenter shifts the table by two blanks but
    // leaves the marker lines at the left edge. The value 3 has no constant name and prints as a
    // number.
    EXPECT_EQ(joined(log.lines()), joined({
                                       "  ===================",
                                       "       Soil 100%     ",
                                       "  ===================",
                                       "   soil    p    name ",
                                       "         (kPa)       ",
                                       "  ------ ------ ---- ",
                                       "%Orva_BEGIN",
                                       "    clay    1.3 a    ",
                                       "       3  100.0 b%1  ",
                                       "%Orva_END",
                                       "  ===================",
                                   }));
}

TEST(PrintValueTable, NoUnitLineWithoutUnitNamesAndNothingForNoColumns)
{
    TableLog log;
    NodeColumn v(scalarInfo(QStringLiteral("v"), 3, 0), {7});
    OvPrintUtils printer(log.logger, InfoLevel, PrintUnits | PrintUnitLine | PrintNodeGeometry);
    printer.printValueTable({}, QStringLiteral("none"), {});
    EXPECT_TRUE(log.lines().isEmpty());
    // The user width 5 replaces the format's 3. Both unit options are set, but no column has a
    // unit name, so the header keeps two lines.
    printer.printValueTable({&v}, QString(), {5});
    EXPECT_EQ(joined(log.lines()), joined({"  v   ", "----- ", "    7 "}));
}
