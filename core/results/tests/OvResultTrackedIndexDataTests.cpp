// Line words and line texts of tracked indices, as the monitor reads them.

#include "results/OvResultTrackedIndexData.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(ResultTrackedIndexData, LineWordsPackKindAndIndex)
{
    OvResultTrackedIndexData index(OvResultTrackedIndexData::CellIndex, 3);
    index.addLine(OvResultTrackedIndexData::CellIpLine, 5, 2);
    // The kind sits in the top three bits and the zero-based index in the other 29: kind 3 shifted
    // by 29 is 1610612736, and cell 5 makes it 1610612741.
    EXPECT_EQ(index.lines[0], (3u << 29) | 5u);
    EXPECT_EQ(index.lines[0], 1610612741u);
    EXPECT_EQ(index.lineType(0), 3);
    EXPECT_EQ(index.lineIndex(0), 5);
    EXPECT_EQ(index.lineIp(0), 2);
    // Texts count cells and integration points from one, so the stored pair (5, 2) reads as cell
    // 6, ip 3.
    EXPECT_EQ(index.lineStr(0), "Cell 6 @ ip 3");
}

TEST(ResultTrackedIndexData, LineTextsNumberFromOne)
{
    OvResultTrackedIndexData index(OvResultTrackedIndexData::NodeIndex, 3);
    index.addLine(OvResultTrackedIndexData::NodeLine, 0);
    index.addLine(OvResultTrackedIndexData::GhostNodeLine, 0);
    index.addLine(OvResultTrackedIndexData::CellCentroidLine, 4);
    index.addLine(OvResultTrackedIndexData::CellPointLine, 11, arma::vec{0.5, 1.25, 0.0});
    index.addLine(OvResultTrackedIndexData::PointLine, 0, arma::vec{-1.0, 2.0, 3.5});
    // Kinds 6 and 7 go in as raw words, bypassing addLine, to show that a kind without a text
    // gives an empty string.
    index.lines.append(6u << 29);
    index.lines.append(7u << 29);
    const QStringList expected = {"Node 1", "Ghost node 1", "Cell 5 @ centroid", "Cell 12 @ [0.5, 1.25, 0]",
                                  "@ [-1, 2, 3.5]", "", ""};
    for (int line = 0; line < expected.size(); ++line)
        EXPECT_EQ(index.lineStr(line), expected[line]) << line;
    EXPECT_EQ(index.firstCoordLine, 3);
    EXPECT_EQ(index.lineCoord(4)[2], 3.5);
}

TEST(ResultTrackedIndexData, DefaultIndexHasNoFirstLines)
{
    const OvResultTrackedIndexData index;
    EXPECT_EQ(index.type, 0);
    EXPECT_EQ(index.coordDim(), 0);
    EXPECT_EQ(index.firstIpLine, -1);
    EXPECT_EQ(index.firstCoordLine, -1);
}
