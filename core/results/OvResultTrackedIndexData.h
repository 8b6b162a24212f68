#pragma once
// What each evaluated line of a rule's evaluation set stands for: a node, a
// cell (at its centroid, an integration point or a point) or a free point.
// A line word holds the kind in its top 3 bits and the index in the low 29.

#include <QMetaType>
#include <QString>
#include <QVector>

#include <armadillo>

struct OvResultTrackedIndexData
{
    // Fixed underlying type: a kind a peer got wrong is a value readers can
    // refuse, not undefined behaviour.
    enum IndexType : int { NodeIndex = 0, CellIndex = 1, GaussIndex = 2 };
    enum IndexDataType {
        NodeLine = 0,
        GhostNodeLine = 1,
        CellCentroidLine = 2,
        CellIpLine = 3,
        CellPointLine = 4,
        PointLine = 5
    };

    // A default struct has no lines, dimension 0 and no first lines.
    OvResultTrackedIndexData() = default;
    OvResultTrackedIndexData(IndexType type, int dim);

    void addLine(IndexDataType kind, int index);
    // Integration-point lines of one struct are added one after another.
    void addLine(IndexDataType kind, int index, int ip);
    // Point lines likewise; takes the first dim entries of point.
    void addLine(IndexDataType kind, int index, const arma::Col<double>& point);

    int numLines() const { return lines.size(); }
    int coordDim() const { return dim; }
    int lineType(int line) const { return decodeType(lines[line]); }
    int lineIndex(int line) const { return decodeIndex(lines[line]); }
    int lineIp(int line) const { return ips[line - firstIpLine]; }
    const double* lineCoord(int line) const { return coords.constData() + (line - firstCoordLine) * dim; }
    QString lineStr(int line) const;

    IndexType type = NodeIndex;
    int dim = 0;
    QVector<quint32> lines;
    QVector<qint16> ips;
    QVector<double> coords;
    int firstIpLine = -1;
    int firstCoordLine = -1;

private:
    static quint32 encode(IndexDataType kind, int index) { return (quint32(kind) << 29) | quint32(index); }
    static int decodeType(quint32 word) { return int(word >> 29); }
    static int decodeIndex(quint32 word) { return int(word & 0x1fffffffu); }
};

Q_DECLARE_METATYPE(OvResultTrackedIndexData)
