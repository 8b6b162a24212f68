/*
 * Answers how cells and values are laid out in XDMF files. The cell questions are looked up in
 * OvCellGeometry's topology table, while attributeLayout matches a value's component names against
 * the vector and then the tensor columns and falls back on the value's shape when neither takes
 * every name.
 */
#include "io/OvXdmfFileFormat.h"

#include "geometry/OvCellGeometry.h"
#include "model/OvValueInfo.h"

#include <QStringList>

int OvXdmfFileFormat::cellTypeSupport(OvCellType type) const
{
    // Support 0 makes OvSaveNodeMap skip a cell type, and support 2 makes OvSaveExtraNodes add
    // nodes for it.
    return OvCellGeometry::xdmfTopology(type).orderKind;
}

const QVector<int>& OvXdmfFileFormat::cellNodeOrder(OvCellType type) const
{
    return OvCellGeometry::xdmfTopology(type).nodeOrder;
}

int OvXdmfFileFormat::cellTypeCode(OvCellType type) const
{
    return OvCellGeometry::xdmfTopology(type).topologyId;
}

const char* OvXdmfFileFormat::cellTypeName(OvCellType type) const
{
    return OvCellGeometry::xdmfTopology(type).topologyName;
}

OvXdmfFileFormat::AttributeLayout OvXdmfFileFormat::shapeLayout(int nlin, int ncol)
{
    if (nlin == 1 && ncol == 1)
        return {"Scalar", {}, {}};
    if (nlin == 3 && ncol == 3)
        return {"Tensor", {}, {}};
    return {ncol == 1 ? "Vector" : "Matrix", {}, {}};
}

namespace {

// Puts each named component into the file column whose names hold it:
// columns gets the component of every column (-1: none); false when a name
// fits no column or two names fit one.
bool placeComponents(const QStringList& components, const QVector<QStringList>& columnNames, QVector<int>& columns)
{
    columns.fill(-1, columnNames.size());
    for (int k = 0; k < components.size(); ++k) {
        int column = 0;
        while (column < columnNames.size() && !columnNames[column].contains(components[k]))
            ++column;
        // Two names for one column, such as xy and yx, fail the match instead of letting the
        // second overwrite the first.
        if (column == columnNames.size() || columns[column] != -1)
            return false;
        columns[column] = k;
    }
    return true;
}

}  // namespace

OvXdmfFileFormat::AttributeLayout OvXdmfFileFormat::attributeLayout(const OvValueInfo& info, int dimFilter)
{
    if (dimFilter >= 0)
        return shapeLayout(1, 1);
    static const QVector<QStringList> vector = {{"x"}, {"y"}, {"z"}};
    static const QVector<QStringList> tensor = {{"xx"},
                                                {"yy"},
                                                {"zz"},
                                                {"xy", "yx", "gxy", "gyx"},
                                                {"yz", "zy", "gyz", "gzy"},
                                                {"xz", "zx", "gxz", "gzx"}};
    const QStringList& names = info.components();
    QVector<int> columns;
    // The vector is tried first; x and z alone give the columns 0, -1, 1.
    if (!names.isEmpty() && placeComponents(names, vector, columns))
        return {"Vector", columns, {}};
    if (names.isEmpty() || !placeComponents(names, tensor, columns))
        return shapeLayout(info.nlin(), info.ncol());
    QVector<int> halved;
    // For xx, yy, gxy the columns are 0, 1, -1, 2, -1, -1 and halved holds 3, the file column
    // rather than the component number.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c] >= 0 && names[columns[c]].startsWith(QLatin1Char('g')))
            halved << c;
    return {"Tensor6", columns, halved};
}
