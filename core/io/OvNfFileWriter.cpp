/*
 * Writes a mesh and its results as a neutral text file in a fixed call order. prepareResultsFile
 * opens the file and fixes the options, saveNodes and saveCells write the mesh, the two result
 * methods add blocks, and closeFile completes the file. With multiple results the steps are
 * collected in a temporary file, because the case list that precedes them needs the final step
 * count; closeFile writes that list and then appends the steps. The methods share the extra
 * mid-edge nodes found by saveNodes, the quadrature ids set by saveCells and the step counter. The
 * last methods save and restore the temporary file's state, so that an interrupted run can go on.
 */
#include "io/OvNfFileWriter.h"

#include "geometry/OvIntegrationRule.h"
#include "io/OvNfElementTables.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvPropertySet.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "plugin/OvCoreLibVersion.h"
#include "utils/OvPath.h"

#include <qtaux/QtFileCopy.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QTemporaryFile>

#include <armadillo>

#include <cerrno>
#include <cstdio>
#include <memory>

// One column of a result block: a value (node, cell or Gauss) and the
// component it gives, -1 for a scalar's value.
struct OvNfFileColumn
{
    OvValueAccessor* node = nullptr;
    OvCellAccessor* cell = nullptr;
    OvGaussAccessor* gauss = nullptr;
    int component = -1;
    QString label;

    // Exactly one of the three pointers has to be set before this is called, as setAccessor does;
    // with none set the last branch dereferences a null pointer.
    const OvValueInfo* info() const { return node ? node->info() : cell ? cell->info() : gauss->info(); }
};

namespace {

// Uses C stdio because the text outputs and QtFileCopy work on FILE pointers; encodeName gives the
// name in the encoding of the local file system. Returns null on failure, which the callers test.
std::FILE* openFile(const QString& name, const char* mode)
{
    return std::fopen(QFile::encodeName(name).constData(), mode);
}

// Entries of the six TENSOR lines: xx, yy, zz, xy, xz, yz.
const int tensorEntries[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};

// The storage index of line k of a VECTOR (K = 3) or TENSOR (K = 6) block, -1 for a 0.
int blockComponent(const OvValueInfo* info, int K, int k)
{
    if (K == 3)
        return k < info->size() ? k : -1;
    // Matrices are stored by columns and the six lines take the upper triangle. In a 3x3 matrix xy
    // is at 0 + 1 * 3 = 3 and yz at 1 + 2 * 3 = 7. In a 2x2 matrix yy is at 1 + 1 * 2 = 3 and xy
    // at 2, while zz, xz and yz lie outside it and give -1.
    const int r = tensorEntries[k][0], c = tensorEntries[k][1];
    return r < info->nlin() && c < info->ncol() ? r + c * info->nlin() : -1;
}

// Tells whether a vector or matrix can be written whole. The caller handles scalars before it gets
// here. A vector may have up to three components and a matrix must be 2x2 or 3x3, so a 2x3 matrix
// is refused and needs the split option.
bool fitsBlock(const OvValueInfo* info)
{
    if (info->dimType() == OV_DIM_VECTOR)
        return info->size() <= 3;
    return (info->nlin() == 2 && info->ncol() == 2) || (info->nlin() == 3 && info->ncol() == 3);
}

// Node pairs of the extra mid-edge nodes.
const QVector<QPair<int, int>>& extraNodePairs(OvCellType type)
{
    // Pairs hold local node numbers of the cell. Their order matters: saveNodes creates extra
    // nodes in this order, and writeElementSection hands out the ids in sequence as it meets the
    // negative entries of the type's node order.
    static const QVector<QPair<int, int>> none;
    static const QVector<QPair<int, int>> l6{{0, 1}, {2, 3}};
    static const QVector<QPair<int, int>> l12{{4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 1}, {1, 2}, {2, 3}, {3, 0}};
    return type == OV_INT2DL6 ? l6 : type == OV_INT3DL12 ? l12 : none;
}

// A group of cell types whose rules share one quadrature section; the tag ends that section's
// name.
struct Family
{
    const char* tag;
    std::initializer_list<OvCellType> types;  // rule-set mode lines, in order
};

// writeQuadratureSection picks the layout of a rule line by position in this array (1
// quadrilateral, 3 cube, 4 wedge), so reordering or inserting families means changing those tests
// too.
const Family families[5] = {
    {"TRIANGLE", {OV_TRI3, OV_TRI6}},
    {"QUADRILATERAL", {OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_INT2DL4, OV_INT2DL6, OV_INT2DQ6, OV_INT2DQ8}},
    {"TETRAHEDRON", {OV_TET4, OV_TET10}},
    {"CUBE", {OV_HEX8, OV_HEX20, OV_HEX27, OV_INT3DL8}},
    {"WEDGE", {OV_INT3DL6, OV_WEDGE6, OV_WEDGE15}},
};

}  // namespace

OvNfFileWriter::OvNfFileWriter(const OvLogCategory& logger) : OvFileWriter(logger)
{
    // Element lines refer to a rule id even when no quadrature section is written, so id 1 is the
    // fallback for each type.
    std::fill(_quadratureId, _quadratureId + OV_NUM_CELL_TYPES, 1);
}

OvNfFileWriter::~OvNfFileWriter()
{
    // Destroying the writer completes a file that is still open instead of deleting it. After an
    // explicit closeFile this does nothing.
    closeFile(false);
}

// Prepares text that is placed between single quotes. Quotes and line breaks would end the quoted
// string or its line early, so they become blanks, and the result is cut to 80 bytes of the local
// encoding. The warning comes once per file, shared with freeText through _textsWarned.
QByteArray OvNfFileWriter::label(const QString& text)
{
    QByteArray s = text.toLocal8Bit();
    const QByteArray original = s;
    for (char& c : s)
        if (c == '\'' || c == '"' || c == '\n' || c == '\r')
            c = ' ';
    s.truncate(80);
    if (s != original && !_textsWarned) {
        _textsWarned = true;
        OV_LOG(_logger, WarningLevel, QObject::tr("Texts were changed to fit neutral file '%1'.").arg(_fileName));
    }
    return s;
}

// Prepares unquoted header text. Sections start with a percent sign, so one inside the text could
// be taken for a new section; it becomes a blank. Line breaks and length are left as they are.
QByteArray OvNfFileWriter::freeText(const QString& text)
{
    QByteArray s = text.toLocal8Bit();
    if (s.contains('%')) {
        s.replace('%', ' ');
        if (!_textsWarned) {
            _textsWarned = true;
            OV_LOG(_logger, WarningLevel, QObject::tr("Texts were changed to fit neutral file '%1'.").arg(_fileName));
        }
    }
    return s;
}

// Reports a failed output under the name of the file behind it: the main file, or the temporary
// file when the output is another one and a temporary file exists. Write errors are tested here
// once per section and not after each number.
bool OvNfFileWriter::checkOutput(const OvTextFileOutput& o)
{
    if (o.good())
        return true;
    OV_LOG(_logger, ErrorLevel,
           QObject::tr("Error writing file '%1'.").arg(&o == &_main || !_tempFile ? _fileName : _tempFile->fileName()));
    return false;
}

bool OvNfFileWriter::prepareResultsFile(const QString& fileName, const OvSimulationData* simData, OvMesh* mesh,
                                        const QMap<QString, QVariant>& options, int, int numCellFields,
                                        int gaussRuleSetIndex, bool multipleResults)
{
    // A file still open from an earlier use is completed first, since the state below is about to
    // be overwritten.
    closeFile(false);
    QString name = fileName;
    // A name without one of the three accepted endings gets .pos added: "beam" becomes "beam.pos"
    // and "beam.v2" becomes "beam.v2.pos", while "beam.NF" is kept because case is ignored.
    if (!name.endsWith(".nf", Qt::CaseInsensitive) && !name.endsWith(".pos", Qt::CaseInsensitive) &&
        !name.endsWith(".dat", Qt::CaseInsensitive))
        name += ".pos";
    _fileName = name;
    std::FILE* f = openFile(name, "w");
    if (!f) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to create file '%1'.").arg(name));
        return false;
    }
    _main.setFile(f);
    _textsWarned = false;
    _displacementWarned = false;
    _numSteps = 0;
    _lastIteration = -1;
    _extraNodes.clear();
    std::fill(_quadratureId, _quadratureId + OV_NUM_CELL_TYPES, 1);

    if (multipleResults) {
        QString mask = options.value("tempFileMask", "$SIMULATIONDIR/$SIMULATIONNAME_nf_XXXXXX.tmp").toString();
        if (simData && simData->paths())
            mask = simData->paths()->translatePath(mask);
        // The translated absolute mask is kept, because isOwnTempName later compares saved names
        // with its directory and its pattern.
        _tempMask = QFileInfo(mask).absoluteFilePath();
        _tempFile.reset(new QTemporaryFile(_tempMask));
        if (!_tempFile->open()) {
            OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to create temporary file."));
            return false;
        }
        // A dump stores the temporary file's name and not its content, so the file has to outlive
        // this object; canDump tests the same flag.
        if (options.value("forDumping").toBool())
            _tempFile->setAutoRemove(false);
        // QTemporaryFile is used to create a unique file and to remove it later. The writing goes
        // through a stdio handle, so the Qt handle is closed and the file is opened again by name.
        // The mode allows reading too, because closeFile rewinds this handle and copies from it.
        _tempFile->close();
        std::FILE* s = openFile(_tempFile->fileName(), "w+b");
        if (!s) {
            OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to open temporary file (%1).").arg(_tempFile->fileName()));
            return false;
        }
        _step.setFile(s);
    }

    auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    // Stays -1 when no set is asked for, the mesh has no cells interface or the id is unknown; the
    // material section is then left out and each element gets material 1. With duplicate ids the
    // first set wins.
    _materialSetIndex = -1;
    if (cellMesh && options.contains("materialPropertySet")) {
        const QString id = options.value("materialPropertySet").toString();
        const QList<OvPropertySet*>& sets = cellMesh->propertySets();
        for (int i = 0; i < sets.size() && _materialSetIndex < 0; ++i)
            if (sets[i]->id() == id)
                _materialSetIndex = i;
        if (_materialSetIndex < 0)
            OV_LOG(_logger, WarningLevel, QObject::tr("Unknown material property set '%1' while saving file.").arg(id));
    }
    _saveDisplacements = options.value("saveDisplacements").toBool();
    // Three cases are kept in one number: -2 means no cell fields, so no quadrature section is
    // written; -1 means one point per cell; 0 and up selects a rule set of an element mesh.
    _gaussRuleSet = -2;
    if (numCellFields != 0) {
        _gaussRuleSet = gaussRuleSetIndex;
        if (_gaussRuleSet >= 0 && !dynamic_cast<OvElementMesh*>(mesh)) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Gauss rule set %1 needs an element mesh; one point per cell is written.")
                       .arg(_gaussRuleSet));
            // Falling back to -1 here is what lets writeQuadratureSection cast the mesh to an
            // element mesh without a test when the index is 0 or more. The mesh given to saveCells
            // must therefore be of the same kind as this one.
            _gaussRuleSet = -1;
        }
    }

    // The C locale keeps month names in English whatever the user's language is.
    const QString date = QLocale::c().toString(QDateTime::currentDateTime(), "dd.MMM.yyyy hh:mm:ss");
    _main.text("%HEADER\n").text(freeText(simData ? simData->description() : QString()).toStdString()).text("\n\n");
    _main.text("%HEADER.AUTHOR\nCreated by the Orva framework\n\n");
    _main.text("%HEADER.DATE\n").text(date.toStdString()).text("\n\n");
    _main.text("%HEADER.VERSION\n").text(freeText(OvCoreLibVersionInfo().value(0)).toStdString()).text("\n\n");
    _main.text("%HEADER.TITLE\n'").text(label(simData ? simData->name() : QString()).toStdString()).text("'\n\n");
    return checkOutput(_main);
}

// Writes the mesh nodes and after them the extra mid-edge nodes, numbered from 1. Extra ids in the
// element section start after mesh->numNodes(), so the accessor has to hold just as many nodes.
// Must run before the cells and results, which rely on _extraNodes.
bool OvNfFileWriter::saveNodes(OvMesh* mesh, OvValueAccessor* coordAccessor, const QList<double>& scaleFactors,
                               const QList<double>& offsets)
{
    if (!_main.file())
        return false;
    _extraNodes.clear();
    if (auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh)) {
        // The type counts avoid a walk over the cells of a mesh that needs no extra nodes.
        if (cellMesh->numCellTypes()[OV_INT2DL6] > 0 || cellMesh->numCellTypes()[OV_INT3DL12] > 0) {
            for (int c = 0; c < cellMesh->numCells(); ++c) {
                const OvCell* cell = cellMesh->cell(c);
                // Pairs are added in cell order, without sharing between neighbours. In a mesh of
                // 10 nodes whose only such cell is one OV_INT2DL6, its pairs (0, 1) and (2, 3)
                // become nodes 11 and 12. The ghost flag is cleared because the stored values are
                // used as plain indices later.
                for (const auto& p : extraNodePairs(cell->type()))
                    _extraNodes << qMakePair(OvMesh::clearGhostFlag(cell->nodeIndex(p.first)),
                                             OvMesh::clearGhostFlag(cell->nodeIndex(p.second)));
            }
        }
    }
    const int n = coordAccessor->size();
    const int dim = mesh->nodeCoordInfo()->size();
    const int total = n + _extraNodes.size();
    _main.text("%NODE\n").integer(total).text("\n\n");
    _main.text("%NODE.COORD\n").integer(total).ch('\n');
    for (int i = 0; i < total; ++i) {
        double x[3] = {0, 0, 0};
        if (i < n) {
            const double* v = coordAccessor->value(i);
            for (int d = 0; d < dim && d < 3; ++d)
                x[d] = v[d];
        } else {
            const auto& p = _extraNodes[i - n];
            const double* a = coordAccessor->value(p.first);
            const double* b = coordAccessor->value(p.second);
            // The midpoint is taken from unscaled coordinates; scale and offset are applied below,
            // once, to mesh nodes and extra nodes alike.
            for (int d = 0; d < dim && d < 3; ++d)
                x[d] = 0.5 * (a[d] + b[d]);
        }
        _main.integer(i + 1);
        for (int d = 0; d < 3; ++d) {
            // Missing list entries mean scale 1 and offset 0. With scale 1000 and offset 2, a
            // coordinate of 0.5 is written as 502. The third coordinate is a plain 0.0 unless the
            // mesh is three-dimensional, even if a third offset is given.
            const double c = d < 2 || dim == 3 ? x[d] * scaleFactors.value(d, 1.0) + offsets.value(d, 0.0) : 0.0;
            _main.ch(' ').fixed(c);
        }
        _main.ch('\n');
    }
    _main.ch('\n');
    return checkOutput(_main);
}

// Writes the integration rules and records in _quadratureId which rule each cell type uses. It has
// to run before writeElementSection, which puts these ids on the element lines.
void OvNfFileWriter::writeQuadratureSection(OvCellMesh* mesh)
{
    const int* counts = mesh->numCellTypes();
    auto present = [&](OvCellType t) { return counts[t] > 0; };
    // With a rule set, each cell type present gets its own rule line, and ids run on across the
    // families. A mesh of OV_TRI3 and OV_QUAD4 gives the triangle rule id 1 and the quadrilateral
    // rule id 2, and the section count is 2.
    if (_gaussRuleSet >= 0) {
        auto* elementMesh = static_cast<OvElementMesh*>(mesh);
        int lines = 0;
        for (const Family& f : families)
            for (OvCellType t : f.types)
                lines += present(t) ? 1 : 0;
        _main.text("%QUADRATURE\n").integer(lines).text("\n\n");
        int id = 0;
        for (int fi = 0; fi < 5; ++fi) {
            const Family& f = families[fi];
            int n = 0;
            for (OvCellType t : f.types)
                n += present(t) ? 1 : 0;
            if (n > 0) {
                _main.text("%QUADRATURE.GAUSS.").text(f.tag).ch('\n').integer(n).ch('\n');
                for (OvCellType t : f.types) {
                    if (!present(t))
                        continue;
                    _quadratureId[t] = ++id;
                    const OvIntegrationRule* rule = elementMesh->elementIntegrationRule(t, _gaussRuleSet);
                    // Points along one direction of the rule. A missing rule or a direction
                    // without points counts as 1, so a rule line never holds a zero count.
                    auto points = [&](int k) { return rule ? std::max(rule->ruleParNumPoints(k), 1) : 1; };
                    const int p1 = points(1);
                    _main.integer(id).ch(' ').integer(p1);
                    if (fi == 1) {
                        // Interface types override the second direction: some have a single point
                        // there and some repeat the first count. Other types take it from the
                        // rule, so an OV_QUAD4 with 2 x 2 points and id 1 gives "1 2 2 0".
                        const bool one = t == OV_INT2DL4 || t == OV_INT2DQ6;
                        const bool same = t == OV_INT2DL6 || t == OV_INT2DQ8;
                        _main.ch(' ').integer(one ? 1 : same ? p1 : points(2)).text(" 0\n");
                    } else if (fi == 3) {
                        _main.ch(' ').integer(points(2)).ch(' ').integer(t == OV_INT3DL8 ? 1 : points(3)).text(" 0\n");
                    } else if (fi == 4) {
                        _main.ch(' ').integer(t == OV_INT3DL6 ? 1 : points(2)).text(" 0 \n");
                    } else {
                        _main.text(" 0\n");
                    }
                }
            }
            if (n > 0 && fi < 3)
                _main.ch('\n');
        }
        _main.ch('\n');
        return;
    }
    // One point per cell: one rule per family present.
    static const struct {
        std::initializer_list<OvCellType> presence;
        std::initializer_list<OvCellType> users;
        const char* head;
        const char* tail;
    } single[5] = {
        {{OV_TRI3, OV_TRI6}, {OV_TRI3, OV_TRI6}, "%QUADRATURE.GAUSS.TRIANGLE\n1\n", " 1 0\n\n"},
        {{OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_INT2DL4, OV_INT2DL6, OV_INT2DQ6, OV_INT2DQ8},
         {OV_QUAD4, OV_QUAD8, OV_QUAD9, OV_INT2DL4, OV_INT2DL6},
         "%QUADRATURE.GAUSS.QUADRILATERAL\n1\n",
         " 1 1 0\n\n"},
        {{OV_TET4, OV_TET10}, {OV_TET4, OV_TET10}, "%QUADRATURE.GAUSS.TETRAHEDRON\n1\n", " 1 0\n\n"},
        {{OV_HEX8, OV_HEX20, OV_HEX27, OV_INT3DL8, OV_INT3DQ16},
         {OV_HEX8, OV_HEX20, OV_HEX27, OV_INT3DL8},
         "%QUADRATURE.GAUSS.CUBE\n1\n",
         " 1 1 1 0\n\n"},
        {{OV_INT3DL6, OV_WEDGE6, OV_WEDGE15},
         {OV_INT3DL6, OV_INT3DL9, OV_WEDGE6, OV_WEDGE15},
         "%QUADRATURE.GAUSS.WEDGE\n1\n",
         " 1 1 0\n\n"},
    };
    bool has[5];
    int numFamilies = 0;
    // Ids go to present families only, in order: a mesh of just OV_HEX8 gives the cube rule id 1
    // and a family count of 1. The count can be written before the rules because this loop is
    // separate.
    for (int fi = 0; fi < 5; ++fi) {
        has[fi] = false;
        for (OvCellType t : single[fi].presence)
            has[fi] = has[fi] || present(t);
        numFamilies += has[fi] ? 1 : 0;
    }
    _main.text("%QUADRATURE\n").integer(numFamilies).text("\n\n");
    int id = 0;
    for (int fi = 0; fi < 5; ++fi) {
        if (!has[fi])
            continue;
        ++id;
        // Element types of one family share its id here, unlike the rule-set case above.
        for (OvCellType t : single[fi].users)
            _quadratureId[t] = id;
        _main.text(single[fi].head).integer(id).text(single[fi].tail);
    }
}

bool OvNfFileWriter::writeElementSection(OvCellMesh* mesh)
{
    const int* counts = mesh->numCellTypes();
    // Types without a node order are refused before the element section is started, so no part of
    // it is written for such a mesh.
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        if (counts[t] > 0 && nfNodeOrder(OvCellType(t), -1) == 0) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("Mesh '%1' contains %2 elements of type (%3) that a neutral file can not hold.")
                       .arg(mesh->id())
                       .arg(counts[t])
                       .arg(OvCell::typeToStr(OvCellType(t))));
            return false;
        }
    }
    const int numCells = mesh->numCells();
    // Continues the numbering after the mesh nodes. It is never reset between runs, because
    // saveNodes appended the extra nodes over the whole mesh in the same cell order.
    int extra = mesh->numNodes();
    _main.text("%ELEMENT\n").integer(numCells).text("\n\n");
    for (int first = 0; first < numCells;) {
        const OvCellType type = mesh->cell(first)->type();
        int end = first + 1;
        // A section holds one element type, so consecutive cells of a type are gathered in a run.
        // Types tri, tri, quad, tri give three sections of 2, 1 and 1 elements. Cells are not
        // sorted by type: the element id is the cell index plus 1, and the result blocks use the
        // same numbers.
        while (end < numCells && mesh->cell(end)->type() == type)
            ++end;
        const OvNfElementType& rec = nfElementTypeTable[type];
        const int orderLength = nfNodeOrder(type, -1);
        _main.text("%ELEMENT.").text(rec.name).ch('\n').integer(end - first).ch('\n');
        for (int c = first; c < end; ++c) {
            const OvCell* cell = mesh->cell(c);
            _main.integer(c + 1).ch(' ');
            // File numbering starts at 1, so property index 0 refers to the first line of the
            // material section.
            _main.integer(_materialSetIndex >= 0 ? cell->propertyIndex(_materialSetIndex) + 1 : 1);
            if (rec.thickness)
                _main.text(" 1");
            if (rec.integration)
                _main.ch(' ').integer(_quadratureId[type]);
            for (int i = 0; i < orderLength; ++i) {
                // A negative entry stands for an extra mid-edge node and takes the next free id.
                // Other entries are local node numbers, turned into mesh indices and then into ids
                // starting at 1.
                const int local = nfNodeOrder(type, i);
                _main.ch(' ').integer(local < 0 ? ++extra : OvMesh::clearGhostFlag(cell->nodeIndex(local)) + 1);
            }
            for (int z = 0; z < rec.trailingZeros; ++z)
                _main.text(" 0");
            _main.ch('\n');
        }
        _main.ch('\n');
        first = end;
    }
    return true;
}

bool OvNfFileWriter::saveCells(OvCellMesh* mesh)
{
    if (!_main.file())
        return false;
    // The material index was found at prepare time in the mesh given then; it is looked up again
    // here by position, so the property sets must not be reordered in between. An index out of
    // range gives no set and no section.
    if (_materialSetIndex >= 0) {
        OvPropertySet* set = mesh->propertySets().value(_materialSetIndex);
        const int rows = set ? set->numValues() : 0;
        if (rows > 0) {
            const QStringList ids = set->valueIds();
            _main.text("%MATERIAL\n").integer(rows).text("\n\n");
            _main.text("%MATERIAL.LABEL\n").integer(rows).ch('\n');
            for (int r = 0; r < rows; ++r)
                _main.integer(r + 1).text(" 'Material ").text(label(ids.value(r)).toStdString()).text("'\n");
            _main.ch('\n');
        }
    }
    if (_gaussRuleSet != -2)
        writeQuadratureSection(mesh);
    if (!writeElementSection(mesh))
        return false;
    return checkOutput(_main);
}

// Calls for nodes at iterations 0 and 5, cells at 5 and nodes at 10 give steps 1, 2, 2 and 3. The
// test of _numSteps keeps the start value -1 of _lastIteration from matching before a first step
// exists.
void OvNfFileWriter::beginResultStep(int iteration, double time)
{
    // Node and cell results of one iteration share a step. Steps are
    // numbered 1..n as the case list names them, whatever the iterations.
    if (_numSteps > 0 && iteration == _lastIteration)
        return;
    _lastIteration = iteration;
    ++_numSteps;
    if (_step.file()) {
        _step.text("%RESULT.CASE.STEP\n").integer(_numSteps).text("\n\n");
        _step.text("%RESULT.CASE.STEP.TIME\n").general(time, 6, true).text("\n\n");
    } else {
        // Without a step file there is one steady step, so the case list can be written at once,
        // ahead of the data. The time passed in is not used here.
        _main.text("%RESULT\n1\n1 'Steady result'\n\n%RESULT.CASE\n1 1\n1 'Step_1'\n\n%RESULT.CASE.STEP\n1\n\n"
                   "%RESULT.CASE.STEP.TIME\n0.0\n\n");
    }
}

void OvNfFileWriter::writeLabels(const QVector<OvNfFileColumn>& columns)
{
    OvTextFileOutput& o = out();
    for (const OvNfFileColumn& c : columns)
        o.ch('\'').text(label(c.label).toStdString()).text("' ");
    o.text("\n\n");
}

namespace {

// Sorts values into scalar, vector and matrix fields; whole vectors and
// matrices that no block holds are left out with a warning.
template <class A>
void sortFields(const QList<A*>& list, bool split, QVector<A*>* lists, const OvLogCategory& logger)
{
    for (A* a : list) {
        const OvValueInfo* info = a->info();
        // With split set, a field of any shape is accepted, because its components become separate
        // scalar columns.
        if (!split && info->dimType() != OV_DIM_SCALAR && !fitsBlock(info)) {
            OV_LOG(logger, WarningLevel,
                   QObject::tr("Value '%1' needs the 'split' option to be saved in a neutral file. Value will be "
                               "ignored.")
                       .arg(info->id()));
            continue;
        }
        // The dimension type is used as the index: 0 scalar, 1 vector, 2 matrix, which is what the
        // loops over {1, 2} in the callers count on.
        lists[info->dimType()] << a;
    }
}

// Lets the column templates below store an accessor in the matching pointer of the column;
// overloads by type replace a test at run time.
template <class A>
void setAccessor(OvNfFileColumn& c, A* a);
template <>
void setAccessor(OvNfFileColumn& c, OvValueAccessor* a)
{
    c.node = a;
}
template <>
void setAccessor(OvNfFileColumn& c, OvCellAccessor* a)
{
    c.cell = a;
}
template <>
void setAccessor(OvNfFileColumn& c, OvGaussAccessor* a)
{
    c.gauss = a;
}

template <class A>
void addScalarColumns(const QVector<A*>& scalars, QVector<OvNfFileColumn>& columns)
{
    for (A* a : scalars) {
        OvNfFileColumn c;
        setAccessor(c, a);
        c.label = a->info()->id();
        columns << c;
    }
}

// Makes one column for each component, in storage order and counted from 0: a vector "v" of size 3
// gives v_0, v_1 and v_2. A 2x2 matrix gives four columns, with index 1 being row 1, column 0.
template <class A>
void addSplitColumns(const QVector<A*>* lists, QVector<OvNfFileColumn>& columns)
{
    for (int kind : {1, 2}) {
        for (A* a : lists[kind]) {
            for (int k = 0; k < a->info()->size(); ++k) {
                OvNfFileColumn c;
                setAccessor(c, a);
                c.component = k;
                c.label = QString("%1_%2").arg(a->info()->id()).arg(k);
                columns << c;
            }
        }
    }
}

template <class A>
QVector<OvNfFileColumn> wholeColumns(const QVector<A*>& fields)
{
    QVector<OvNfFileColumn> columns;
    // The scalar helper serves whole fields too: it leaves the component at -1 and uses the bare
    // id as label, which is all that writeLabels and pointValue need.
    addScalarColumns(fields, columns);
    return columns;
}

}  // namespace

bool OvNfFileWriter::saveNodeResults(OvMesh* mesh, const QList<OvValueAccessor*>& accessors, int iteration,
                                     double time, bool split)
{
    QVector<OvValueAccessor*> lists[3];
    sortFields(accessors, split, lists, _logger);
    // The displacement block reads the accessors directly, so a vector that sortFields left out
    // can still call for a step. When there is nothing to write, the method returns before
    // beginResultStep and no empty step is counted.
    if (lists[0].isEmpty() && lists[1].isEmpty() && lists[2].isEmpty() && !(_saveDisplacements && !accessors.isEmpty()))
        return true;
    if (!_main.file())
        return false;
    beginResultStep(iteration, time);
    OvTextFileOutput& o = out();
    const int n = mesh->numNodes();
    const int total = n + _extraNodes.size();
    // Value of node i (an extra node averages its pair) into v.
    std::vector<double> a, b;
    auto nodeValue = [&](OvValueAccessor* ac, int i, std::vector<double>& v) {
        const int size = ac->info()->size();
        v.resize(size_t(size));
        if (i < n) {
            const double* p = ac->value(i);
            // The value is copied before the second node of a pair is fetched, so the average
            // stays right even if an accessor returns the same buffer for both calls.
            std::copy(p, p + size, v.begin());
            return;
        }
        const auto& pair = _extraNodes[i - n];
        const double* p = ac->value(pair.first);
        std::copy(p, p + size, v.begin());
        const double* q = ac->value(pair.second);
        for (int k = 0; k < size; ++k)
            v[size_t(k)] = 0.5 * (v[size_t(k)] + q[k]);
    };

    QVector<OvNfFileColumn> scalars;
    addScalarColumns(lists[0], scalars);
    if (split)
        addSplitColumns(lists, scalars);
    if (!scalars.isEmpty()) {
        o.text("%RESULT.CASE.STEP.NODAL.SCALAR\n").integer(scalars.size()).ch('\n');
        writeLabels(scalars);
        o.text("%RESULT.CASE.STEP.NODAL.SCALAR.DATA\n").integer(total).ch('\n');
        for (int i = 0; i < total; ++i) {
            o.integer(i + 1);
            for (const OvNfFileColumn& c : scalars) {
                // A split field is fetched again for each of its component columns, and the column
                // then picks its entry; a scalar uses entry 0.
                nodeValue(c.node, i, a);
                o.ch(' ').general(a[size_t(c.component < 0 ? 0 : c.component)], 10).ch('\t');
            }
            o.ch('\n');
        }
        o.ch('\n');
    }
    for (int kind : {1, 2}) {
        if (split || lists[kind].isEmpty())
            continue;
        const int K = kind == 1 ? 3 : 6;
        const char* tag = kind == 1 ? "VECTOR" : "TENSOR";
        o.text("%RESULT.CASE.STEP.NODAL.").text(tag).ch('\n').integer(lists[kind].size()).ch('\n');
        writeLabels(wholeColumns(lists[kind]));
        o.text("%RESULT.CASE.STEP.NODAL.").text(tag).text(".DATA\n").integer(total).ch('\n');
        // A node's block has its id on one line, then 3 or 6 lines with one column per field. The
        // lines run across the fields, so the values of the node are gathered for all fields
        // first.
        std::vector<std::vector<double>> values(size_t(lists[kind].size()));
        for (int i = 0; i < total; ++i) {
            o.integer(i + 1).ch('\n');
            for (int f = 0; f < lists[kind].size(); ++f)
                nodeValue(lists[kind][f], i, values[size_t(f)]);
            for (int k = 0; k < K; ++k) {
                for (int f = 0; f < lists[kind].size(); ++f) {
                    const int comp = blockComponent(lists[kind][f]->info(), K, k);
                    o.ch(' ').general(comp < 0 ? 0.0 : values[size_t(f)][size_t(comp)], 10).ch('\t');
                }
                o.ch('\n');
            }
        }
        o.ch('\n');
    }
    if (_saveDisplacements) {
        OvValueAccessor* u = nullptr;
        // The first vector in the list is taken as displacement, whatever its id, and also when
        // split is set.
        for (OvValueAccessor* ac : accessors)
            if (!u && ac->info()->dimType() == OV_DIM_VECTOR)
                u = ac;
        if (u) {
            o.text("%RESULT.CASE.STEP.NODAL.DISPLACEMENT\n").integer(total).text(" 'displacement'\n");
            for (int i = 0; i < total; ++i) {
                nodeValue(u, i, a);
                o.integer(i + 1).ch(' ');
                // Short vectors are filled up with zeros and components after the third are not
                // written. Three more zeros complete the line.
                for (int k = 0; k < 3; ++k)
                    o.ch(' ').general(k < int(a.size()) ? a[size_t(k)] : 0.0, 10).ch('\t');
                o.text(" 0.0 0.0 0.0\n");
            }
            o.ch('\n');
        } else if (!_displacementWarned) {
            _displacementWarned = true;
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("The 'saveDisplacements' option needs a vector field; no displacement block is "
                               "written."));
        }
    }
    return checkOutput(out());
}

bool OvNfFileWriter::saveCellResults(OvCellMesh* mesh, const QList<OvCellAccessor*>& cellAccessors,
                                     const QList<OvGaussAccessor*>& gaussAccessors, int iteration, double time,
                                     bool split)
{
    // A mesh without cells is a success and starts no step, as is a call whose fields were all
    // left out.
    if (mesh->numCells() == 0)
        return true;
    QVector<OvCellAccessor*> cellLists[3];
    QVector<OvGaussAccessor*> gaussLists[3];
    sortFields(cellAccessors, split, cellLists, _logger);
    sortFields(gaussAccessors, split, gaussLists, _logger);
    bool any = false;
    for (int k = 0; k < 3; ++k)
        any = any || !cellLists[k].isEmpty() || !gaussLists[k].isEmpty();
    if (!any)
        return true;
    if (!_main.file())
        return false;
    beginResultStep(iteration, time);
    OvTextFileOutput& o = out();
    // Needed only for cells that are not elements, whose centre is computed from the node
    // coordinates.
    std::unique_ptr<OvValueAccessor> coord(mesh->nodeCoordAccessor(Unit(), _logger));
    auto* elementMesh = dynamic_cast<OvElementMesh*>(mesh);
    const int numCells = mesh->numCells();

    // The points of a cell: natural coordinates and rule point index.
    struct Point {
        arma::Col<double> coord;
        int ip;
    };
    std::vector<Point> points;
    // Refills the shared points vector for one cell, so references into it are valid until the
    // next call. The number of points has to agree with the rule that writeQuadratureSection wrote
    // for the type.
    auto cellPoints = [&](const OvCell* cell) {
        points.clear();
        const OvIntegrationRule* rule =
            _gaussRuleSet >= 0 && elementMesh ? elementMesh->elementIntegrationRule(cell->type(), _gaussRuleSet) : nullptr;
        if (rule) {
            // OV_INT2DL6 is written with four points whatever its rule reports.
            const int P = cell->type() == OV_INT2DL6 ? 4 : rule->numPoints();
            for (int j = 0; j < P; ++j) {
                Point p;
                // The file has its own order of points within a cell: j counts file positions and
                // nfGaussOrder gives the rule's index for it. The weight is fetched because the
                // call returns it, and is not used.
                p.ip = nfGaussOrder(cell->type(), P, j);
                double w = 0;
                rule->integrationPoint(p.ip, p.coord, &w);
                points.push_back(std::move(p));
            }
            return;
        }
        Point p;
        // Without a rule, a cell has one point at its centre: natural coordinates for an element,
        // Cartesian ones for other cells.
        p.ip = nfGaussOrder(cell->type(), 1, 0);
        if (const auto* element = elementMesh ? dynamic_cast<const OvElement*>(cell) : nullptr)
            element->naturalCenter(p.coord);
        else
            cell->centroidCartesian(coord.get(), p.coord, GEOMETRY_DEFAULT);
        points.push_back(std::move(p));
    };
    auto pointValue = [&](const OvNfFileColumn& c, const OvCell* cell, const Point& p) -> const double* {
        if (c.cell)
            return c.cell->valueAt(cell, &p.coord, -1);
        return c.gauss->valueAt(cell, p.ip, &p.coord);
    };

    QVector<OvNfFileColumn> scalars;
    // Cell fields come before Gauss fields, and scalars before split components. Labels and data
    // both run over this one vector, so they can't get out of step.
    addScalarColumns(cellLists[0], scalars);
    addScalarColumns(gaussLists[0], scalars);
    if (split) {
        addSplitColumns(cellLists, scalars);
        addSplitColumns(gaussLists, scalars);
    }
    if (!scalars.isEmpty()) {
        o.text("%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR\n").integer(scalars.size()).ch('\n');
        writeLabels(scalars);
        o.text("%RESULT.CASE.STEP.ELEMENT.GAUSS.SCALAR.DATA\n").integer(numCells).ch('\n');
        for (int c = 0; c < numCells; ++c) {
            const OvCell* cell = mesh->cell(c);
            cellPoints(cell);
            o.integer(c + 1).ch(' ').integer(int(points.size())).ch('\n');
            for (const Point& p : points) {
                for (const OvNfFileColumn& col : scalars)
                    o.ch(' ').general(pointValue(col, cell, p)[col.component < 0 ? 0 : col.component], 10).ch('\t');
                o.ch('\n');
            }
        }
        o.ch('\n');
    }
    for (int kind : {1, 2}) {
        QVector<OvNfFileColumn> fields = wholeColumns(cellLists[kind]);
        fields += wholeColumns(gaussLists[kind]);
        if (split || fields.isEmpty())
            continue;
        const int K = kind == 1 ? 3 : 6;
        const char* tag = kind == 1 ? "VECTOR" : "TENSOR";
        o.text("%RESULT.CASE.STEP.ELEMENT.GAUSS.").text(tag).ch('\n').integer(fields.size()).ch('\n');
        writeLabels(fields);
        o.text("%RESULT.CASE.STEP.ELEMENT.GAUSS.").text(tag).text(".DATA\n").integer(numCells).ch('\n');
        std::vector<const double*> values(size_t(fields.size()));
        for (int c = 0; c < numCells; ++c) {
            const OvCell* cell = mesh->cell(c);
            cellPoints(cell);
            o.integer(c + 1).ch(' ').integer(int(points.size())).ch('\n');
            for (const Point& p : points) {
                std::vector<std::vector<double>> copies(size_t(fields.size()));
                for (int f = 0; f < fields.size(); ++f) {
                    // Values are copied at once, because the returned pointer may refer to a
                    // buffer that the next field's call overwrites, and the lines below need the
                    // fields side by side.
                    const double* v = pointValue(fields[f], cell, p);
                    copies[size_t(f)].assign(v, v + fields[f].info()->size());
                }
                for (int k = 0; k < K; ++k) {
                    for (int f = 0; f < fields.size(); ++f) {
                        const int comp = blockComponent(fields[f].info(), K, k);
                        o.ch(' ').general(comp < 0 ? 0.0 : copies[size_t(f)][size_t(comp)], 10).ch('\t');
                    }
                    o.ch('\n');
                }
            }
        }
        o.ch('\n');
    }
    return checkOutput(out());
}

// Completes or discards the file and resets the writer. With nothing open it returns true, so
// repeated calls do no harm. With removeFiles set, the closing sections are skipped and the file
// is deleted.
bool OvNfFileWriter::closeFile(bool removeFiles)
{
    if (!_main.file())
        return true;
    bool ok = true;
    bool keep = false;  // a failed transient close keeps both files
    if (!removeFiles) {
        if (_step.file()) {
            // The step count is known only now. For two steps this writes "1 2" and the names
            // 'Step_1' and 'Step_2', which match the numbers that beginResultStep gave the step
            // blocks. The steps must follow this list in the main file.
            _main.text("%RESULT\n1\n1 'Transient result'\n\n%RESULT.CASE\n1 ").integer(_numSteps).ch('\n');
            for (int i = 1; i <= _numSteps; ++i)
                _main.integer(i).text(" 'Step_").integer(i).text("'\n");
            _main.ch('\n');
            QString error;
            // The steps first: they are what a failure must keep.
            const bool stepsWritten = _step.flush();
            // Both outputs are flushed before the copy, which works on the FILE handles: the list
            // has to land before the steps, and the steps have to be complete when read back.
            if (!_main.flush() || !stepsWritten) {
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("Error writing file '%1'.").arg(stepsWritten ? _fileName : _tempFile->fileName()));
                ok = false;
            } else if (std::fseek(_step.file(), 0, SEEK_SET) != 0 || !QtFileCopy(_step.file(), _main.file(), 0, error)) {
                OV_LOG(_logger, ErrorLevel, error);
                ok = false;
            }
            // The steps may be the result of a long run, so a failed copy leaves both files on
            // disk instead of deleting them.
            keep = !ok;
        }
        if (ok) {
            _main.text("%END\n\n");
            if (!_main.flush()) {
                OV_LOG(_logger, ErrorLevel, QObject::tr("Error writing file '%1'.").arg(_fileName));
                ok = false;
                keep = _step.file() != nullptr;
            }
        }
    }
    // The output lets go of the handle before it is closed, so that it can't write to a closed
    // file. fclose may still write buffered data, so its result decides about success too; after
    // an earlier error no second message is given.
    std::FILE* mainFile = _main.file();
    _main.setFile(nullptr);
    if (std::fclose(mainFile) != 0 && !removeFiles && ok) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error writing file '%1'.").arg(_fileName));
        ok = false;
        keep = _step.file() != nullptr;
    }
    // The handle is closed before the temporary file object goes, because some platforms refuse to
    // delete an open file.
    if (std::FILE* s = _step.file()) {
        _step.setFile(nullptr);
        std::fclose(s);
    }
    if (keep) {
        // QTemporaryFile deletes its file on destruction, so this has to come before the reset
        // below.
        _tempFile->setAutoRemove(false);
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Neutral file '%1' is incomplete; its result steps are kept in '%2'.")
                   .arg(_fileName, _tempFile->fileName()));
    }
    _tempFile.reset();
    // An incomplete file is removed unless it was kept on purpose above. The name is cleared only
    // after the messages that use it.
    if ((removeFiles || !ok) && !keep && QFile::exists(_fileName) && !QFile::remove(_fileName))
        OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to remove file '%1'.").arg(_fileName));
    _fileName.clear();
    _numSteps = 0;
    _lastIteration = -1;
    _extraNodes.clear();
    return ok;
}

QString OvNfFileWriter::tempFile()
{
    return _tempFile ? _tempFile->fileName() : QString();
}

void OvNfFileWriter::flush()
{
    _main.flush();
    _step.flush();
}

// Without a temporary file there is nothing a dump would lose. Otherwise automatic removal has to
// be off, or the file named in the dump would vanish with this object.
bool OvNfFileWriter::canDump()
{
    if (!_tempFile || !_tempFile->autoRemove())
        return true;
    OV_LOG(_logger, ErrorLevel,
           QObject::tr("Error preparing io dump item. The 'forDumping' option must be set to true on the file "
                       "serializer initialization."));
    return false;
}

// Saves what is needed to go on with the steps later: names, step count and size. For a single
// result there is nothing to save.
bool OvNfFileWriter::fillStateControlMapData(QMap<QString, QVariant>& map)
{
    if (!_tempFile)
        return true;
    map["nfFileName"] = _fileName;
    map["nfNumResults"] = _numSteps;
    map["nfTempName"] = _tempFile->fileName();
    // Buffered text has to reach the disk before the size is read, or the last steps would be cut
    // off on loading.
    _step.flush();
    map["nfTempSize"] = qint64(QFileInfo(_tempFile->fileName()).size());
    return true;
}

// Accepts a saved name only if it is a regular file, not a link, in the directory of the current
// mask and of the mask's form. Mask "run_nf_XXXXXX.tmp" gives prefix "run_nf_" and suffix ".tmp",
// so the name must have 7 + 6 + 4 = 17 characters.
bool OvNfFileWriter::isOwnTempName(const QString& name) const
{
    const QFileInfo saved(name);
    const QFileInfo mask(_tempMask);
    if (saved.isSymLink() || !saved.isFile() || saved.absolutePath() != mask.absolutePath())
        return false;
    const QString pattern = mask.fileName();
    const int x = pattern.lastIndexOf("XXXXXX");
    // For a template without the six X characters, QTemporaryFile adds a dot and six characters at
    // the end, hence this prefix and an empty suffix.
    const QString prefix = x < 0 ? pattern + "." : pattern.left(x);
    const QString suffix = x < 0 ? QString() : pattern.mid(x + 6);
    const QString file = saved.fileName();
    return file.size() == prefix.size() + 6 + suffix.size() && file.startsWith(prefix) && file.endsWith(suffix);
}

// Replaces the content of the current temporary file with the saved steps. The writer must already
// be prepared for the same main file, since names are compared first.
bool OvNfFileWriter::stateControlMapDataLoaded(const QMap<QString, QVariant>& map)
{
    if (map.value("nfFileName").toString() != _fileName) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error loading saved file data. Unexpected neutral file name"));
        return false;
    }
    if (!_tempFile)
        return true;
    const QString savedName = map.value("nfTempName").toString();
    // The saved file is opened before the current handle is given up, so a wrong name leaves the
    // step output as it was.
    std::FILE* saved = isOwnTempName(savedName) ? openFile(savedName, "rb") : nullptr;
    if (!saved) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error opening saved temporary file [%1]").arg(savedName));
        return false;
    }
    if (std::FILE* s = _step.file()) {
        _step.setFile(nullptr);
        std::fclose(s);
    }
    const qint64 size = map.value("nfTempSize").toLongLong();
    bool copied = false;
    std::FILE* current = openFile(_tempFile->fileName(), "wb");
    if (!current) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error %1 reopening temporary file for dump loading.").arg(errno));
    } else {
        QString error;
        // Copies just the size noted at dump time, so steps added to the saved file after the dump
        // are left out. With size 0 the file, already emptied by its open mode, stays empty.
        copied = size <= 0 || QtFileCopy(saved, current, size, error);
        copied = (std::fclose(current) == 0) && copied;
    }
    std::fclose(saved);
    // This mode keeps the copied content and allows reading; placed at the end, later steps are
    // appended, and closeFile can still rewind and copy.
    std::FILE* reopened = openFile(_tempFile->fileName(), "r+b");
    if (!reopened || std::fseek(reopened, 0, SEEK_END) != 0) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error %1 reopening temporary file after dump loading.").arg(errno));
        if (reopened)
            std::fclose(reopened);
        return false;
    }
    // The handle is stored even if the copy failed, so that closeFile has a handle to close.
    _step.setFile(reopened);
    if (!copied) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Error copying data from saved temporary file [%1]").arg(savedName));
        return false;
    }
    _numSteps = map.value("nfNumResults").toInt();
    // The next iteration, counted from 0 up, then opens a new step even if its number equals the
    // last one saved.
    _lastIteration = -1;
    return true;
}
