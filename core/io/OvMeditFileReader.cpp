/*
 * Reads a Medit pair in several passes over the same two files. openFile opens them, checkFileData
 * counts vertices and cells, grows the mesh and adds the value sets, and the load methods then
 * rewind and fill in coordinates, connectivity and values. checkFileData has to come before
 * loadCells, which checks node numbers against the vertex count found there. Cells and cell values
 * are matched purely by position within their type, so both loads walk the mesh cells in the same
 * order. Failures are logged and returned as false.
 */
#include "io/OvMeditFileReader.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <QFile>
#include <QObject>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

// Words of a Medit file, separated by white space, at most 63 characters;
// numbers are parsed without the process locale.
class OvMeditWordReader
{
public:
    // Takes over the open file: the destructor closes it, so the caller must not.
    OvMeditWordReader(std::FILE* file, const QString& name) : _file(file), _name(name) {}
    ~OvMeditWordReader() { std::fclose(_file); }

    const QString& name() const { return _name; }
    // The word a failure happened at (the last word at an early end).
    const std::string& word() const { return _word; }
    bool failed() const { return _failed; }

    // False at the end of the file or on an over-long word (failed() set).
    bool next()
    {
        // Leading white space is passed over before the old word is cleared, so at the end of the
        // file word() still holds the last word for the error message.
        int c;
        do {
            c = get();
        } while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v');
        if (c == EOF)
            return false;
        _word.clear();
        while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) {
            // A 64th character ends the read. It is kept in the word for the message, and failed()
            // is what tells this false from a normal end of file.
            if (_word.size() == 63) {
                _word.push_back(char(c));
                _failed = true;
                return false;
            }
            _word.push_back(char(c));
            c = get();
        }
        return true;
    }
    bool is(const char* keyword) const
    {
        // Compares whole words, not prefixes: "Vert" runs out before "Vertices" does, and
        // "Vertices2" fails the length test at the end.
        size_t i = 0;
        for (; keyword[i]; ++i) {
            if (i >= _word.size() || lower(_word[i]) != lower(keyword[i]))
                return false;
        }
        return i == _word.size();
    }
    bool readInt(int& v)
    {
        if (!next())
            return fail();
        // std::from_chars takes a leading minus but no plus, so a plus is stepped over. Reading
        // _word[0] is fine because next() returns true only with at least one character.
        const char* b = _word.data() + (_word[0] == '+' ? 1 : 0);
        const char* e = _word.data() + _word.size();
        const auto r = std::from_chars(b, e, v);
        // The whole word must be used up: for "12x" or "1.5" parsing stops before the end and
        // fails, and so does a number too large for an int.
        return (r.ec == std::errc() && r.ptr == e) || fail();
    }
    bool readCount(int& v) { return (readInt(v) && v >= 0) || fail(); }
    bool readDouble(double& v)
    {
        if (!next())
            return fail();
        const char* b = _word.data() + (_word[0] == '+' ? 1 : 0);
        const char* e = _word.data() + _word.size();
        const auto r = std::from_chars(b, e, v);
        return (r.ec == std::errc() && r.ptr == e) || fail();
    }
    // Passes over n words without parsing them, but they must exist; the loads use it for the
    // reference number that closes a vertex or cell line.
    bool skip(int n)
    {
        for (int i = 0; i < n; ++i)
            if (!next())
                return fail();
        return true;
    }
    void rewind()
    {
        std::rewind(_file);
        // Dropping the buffered bytes is part of rewinding; otherwise get() would go on serving
        // text from the old position. Clearing the failure lets the next pass start afresh.
        _pos = _end = 0;
        _failed = false;
    }
    bool fail()
    {
        _failed = true;
        return false;
    }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    int get()
    {
        if (_pos == _end) {
            _end = std::fread(_buffer, 1, sizeof _buffer, _file);
            _pos = 0;
            if (_end == 0)
                return EOF;
        }
        // The cast keeps a byte such as 0xFF from turning into a negative value that could equal
        // EOF.
        return static_cast<unsigned char>(_buffer[_pos++]);
    }

    std::FILE* _file;
    QString _name;
    std::string _word;
    char _buffer[1 << 16];
    size_t _pos = 0;
    size_t _end = 0;
    bool _failed = false;
};

namespace {

std::unique_ptr<OvMeditWordReader> openWords(const QString& name)
{
    // Binary mode leaves line ends as they are; next() counts the carriage return as white space,
    // so both line-end styles read alike.
    std::FILE* f = std::fopen(QFile::encodeName(name).constData(), "rb");
    return std::unique_ptr<OvMeditWordReader>(f ? new OvMeditWordReader(f, name) : nullptr);
}

// The first block row whose mesh (or solution) keyword is the current word.
const OvMeditBlock* blockOfWord(const OvMeditWordReader& in, bool solution)
{
    // The result points into the shared table, so callers get the row index by subtracting
    // blocks(). "Edges" stops at row 0, and the bar3d2 row is never returned.
    for (int i = 0; i < OvMeditFileFormat::numBlocks; ++i) {
        const OvMeditBlock& b = OvMeditFileFormat::blocks()[i];
        if (in.is(solution ? b.solutionKeyword : b.meshKeyword))
            return &b;
    }
    return nullptr;
}

// Cells of one type in mesh order.
std::vector<OvCell*> cellsOfType(OvCellMesh* mesh, OvCellType type)
{
    // The order is that of the mesh, which is what lets the n-th entry of a file block stand for
    // the n-th cell of its type. The cells still belong to the mesh.
    std::vector<OvCell*> cells;
    const int n = mesh->numCells();
    for (int c = 0; c < n; ++c)
        if (mesh->cell(c)->type() == type)
            cells.push_back(mesh->cell(c));
    return cells;
}

}  // namespace

OvMeditFileReader::OvMeditFileReader(const OvLogCategory& logger) : OvFileReader(logger) {}

OvMeditFileReader::~OvMeditFileReader() = default;

bool OvMeditFileReader::readError(const OvMeditWordReader& in)
{
    // Names the last word read as the place of the failure and returns false, so callers can
    // return its result directly.
    OV_LOG(_logger, ErrorLevel,
           QObject::tr("Error reading Medit file '%1' near '%2'.").arg(in.name(), QString::fromStdString(in.word())));
    return false;
}

bool OvMeditFileReader::missingValue(const OvMesh* mesh, const QString& id)
{
    OV_LOG(_logger, ErrorLevel,
           QObject::tr("Mesh '%1' has no value '%2' to load from Medit file '%3'.")
               .arg(mesh->id(), id, _solIn ? _solIn->name() : QString()));
    return false;
}

bool OvMeditFileReader::openFile(const QString& fileName, int numNodeFields, int numCellFields)
{
    // Readers left from an earlier openFile are closed first. "wing" and "wing.mesh" both lead to
    // wing.mesh and wing.sol.
    closeFile();
    const QString base =
        fileName.endsWith(".mesh", Qt::CaseInsensitive) ? fileName.left(fileName.size() - 5) : fileName;
    _meshIn = openWords(base + ".mesh");
    if (!_meshIn) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to open file '%1'.").arg(base + ".mesh"));
        return false;
    }
    // Without any fields requested the solution file isn't opened, and _solIn stays null; the
    // later steps take that as nothing to load.
    if (numNodeFields == 0 && numCellFields == 0)
        return true;
    _solIn = openWords(base + ".sol");
    if (!_solIn) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to open file '%1'.").arg(base + ".sol"));
        return false;
    }
    return true;
}

bool OvMeditFileReader::closeFile()
{
    // Destroying a word reader closes its file, so calling this twice does no harm.
    _meshIn.reset();
    _solIn.reset();
    return true;
}

bool OvMeditFileReader::checkFileData(OvMesh* mesh, const QStringList& nodeIds, const QList<Unit>& nodeUnits,
                                      const QStringList& cellIds, const QList<Unit>& cellUnits)
{
    if (!_meshIn)
        return false;
    OvMeditWordReader& in = *_meshIn;
    in.rewind();
    auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    const int meshDim = mesh->nodeCoordInfo()->size();
    // A file without a Dimension keyword is taken to have the dimension of the mesh.
    int dim = meshDim;
    int counts[OV_NUM_CELL_TYPES] = {};
    _numVertices = 0;
    // Block contents aren't skipped by count: their numbers simply pass through as words that
    // match no keyword. The same holds for blocks of unknown keywords.
    while (in.next()) {
        if (in.is("Dimension")) {
            if (!in.readInt(dim))
                return readError(in);
            if (dim != meshDim) {
                OV_LOG(_logger, ErrorLevel,
                       QObject::tr("Dimension incompatibility: file mesh '%1' is %2D while destination mesh '%3' is "
                                   "%4D.")
                           .arg(in.name())
                           .arg(dim)
                           .arg(mesh->id())
                           .arg(meshDim));
                return false;
            }
        } else if (in.is("Vertices")) {
            if (!in.readCount(_numVertices))
                return readError(in);
        } else if (const OvMeditBlock* block = cellMesh ? blockOfWord(in, false) : nullptr) {
            int n = 0;
            if (!in.readCount(n))
                return readError(in);
            // Repeated blocks of one keyword add up.
            counts[block->type] += n;
        }
    }
    // Checked before the mesh is touched, so a file that fails during this scan adds no nodes or
    // cells.
    if (in.failed())
        return readError(in);
    in.rewind();
    bool anyCells = false;
    for (int c : counts)
        anyCells = anyCells || c > 0;
    // cellMesh needs no null test here: counts are raised only when it is set, so anyCells implies
    // it.
    if ((_numVertices > 0 && mesh->addNodes(_numVertices) < 0) || (anyCells && cellMesh->addCells(counts) < 0)) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Mesh '%1' can not take the nodes and cells of Medit file '%2'.").arg(mesh->id(), in.name()));
        return false;
    }
    return !_solIn || checkSolution(mesh, dim, nodeIds, nodeUnits, cellIds, cellUnits);
}

bool OvMeditFileReader::readFieldLine(OvMeditWordReader& in, int expected, QList<int>* codes)
{
    int numFields = 0;
    // Failures are marked on the reader but not logged; the callers pass them to readError. With
    // two fields expected, "2 1 3" passes, while "1 1" and "2 1 4" fail.
    if (!in.readCount(numFields))
        return in.fail();
    if (numFields != expected)
        return in.fail();
    for (int k = 0; k < numFields; ++k) {
        int code = 0;
        if (!in.readInt(code) || code < 1 || code > 3)
            return in.fail();
        if (codes)
            *codes << code;
    }
    return true;
}

bool OvMeditFileReader::checkSolution(OvMesh* mesh, int dim, const QStringList& nodeIds,
                                      const QList<Unit>& nodeUnits, const QStringList& cellIds,
                                      const QList<Unit>& cellUnits)
{
    OvMeditWordReader& in = *_solIn;
    in.rewind();
    auto* cellMesh = dynamic_cast<OvCellMesh*>(mesh);
    std::vector<std::unique_ptr<OvValueInfo>> nodeInfos, cellInfos;
    // Reads the head of one solution block, entry count, field count and a code per field, and
    // describes the fields without adding them to the mesh. The k-th field takes the k-th id and
    // unit, so the order of ids must be the order in the file.
    auto makeInfos = [&](const QStringList& ids, const QList<Unit>& units, OvValueSetKind kind,
                         const QString& message, std::vector<std::unique_ptr<OvValueInfo>>& infos) {
        int entries = 0, numFields = 0;
        if (!in.readCount(entries) || !in.readCount(numFields))
            return readError(in);
        if (numFields != ids.size()) {
            OV_LOG(_logger, ErrorLevel, message.arg(in.name()).arg(numFields).arg(ids.size()));
            return false;
        }
        // A repeated block replaces the descriptions of the earlier one instead of adding the same
        // ids twice.
        infos.clear();
        for (int k = 0; k < numFields; ++k) {
            int code = 0;
            if (!in.readInt(code) || code < 1 || code > 3)
                return readError(in);
            // The inverse of the writer's typeCode, which adds one. On a 3D mesh a scalar becomes
            // 1 x 1, a vector 3 x 1 and a matrix 3 x 3.
            const auto type = OvDimType(code - 1);
            const int nlin = type == OV_DIM_SCALAR ? 1 : dim;
            const int ncol = type == OV_DIM_MATRIX ? dim : 1;
            infos.emplace_back(new OvValueInfo(ids[k], QString(), units.value(k), kind, type, nlin, ncol));
        }
        return true;
    };
    while (in.next()) {
        if (in.is("SolAtVertices")) {
            if (!makeInfos(nodeIds, nodeUnits, OV_VK_NODE_STATE_VARIABLE,
                           QObject::tr("Unexpected number of node values in file '%1'. Has %2 values per node, %3 "
                                       "are expected."),
                           nodeInfos))
                return false;
        } else if (cellMesh && blockOfWord(in, true)) {
            if (!makeInfos(cellIds, cellUnits, OV_VK_CELL_ATTRIBUTE,
                           QObject::tr("Unexpected number of element values in file '%1'. Has %2 values per "
                                       "element, %3 are expected."),
                           cellInfos))
                return false;
            // The other cell blocks carry the same fields.
            break;
        }
    }
    if (in.failed())
        return readError(in);
    in.rewind();
    // Value sets are added after the scan has succeeded, so a malformed head leaves none behind.
    // The mesh owns an info once it accepts it; a refused one is still held by its unique_ptr and
    // is deleted on return.
    for (auto& info : nodeInfos)
        if (mesh->addNodeValueSet(info.get(), -1, -1))
            info.release();
    for (auto& info : cellInfos)
        if (cellMesh->addCellAttributeSet(info.get()))
            info.release();
    return true;
}

bool OvMeditFileReader::loadNodes(OvMesh* mesh, Unit coordUnit)
{
    if (!_meshIn)
        return false;
    OvMeditWordReader& in = *_meshIn;
    in.rewind();
    bool found = false;
    // Searching from the start makes the load independent of where the previous pass stopped.
    while (!found && in.next())
        found = in.is("Vertices");
    if (!found) {
        // A file without vertices is no error, but a search cut short by an over-long word is.
        const bool ok = !in.failed() || readError(in);
        in.rewind();
        return ok;
    }
    std::unique_ptr<OvValueAccessor> coord(mesh->nodeCoordAccessor(coordUnit, _logger));
    if (!coord)
        return missingValue(mesh, mesh->nodeCoordInfo()->id());
    const int dim = mesh->nodeCoordInfo()->size();
    int count = 0;
    if (!in.readCount(count))
        return readError(in);
    // Bounded by both counts, so a mesh with fewer nodes than the file isn't written past its end.
    const int n = std::min(count, mesh->numNodes());
    std::vector<double> v(static_cast<size_t>(dim));
    for (int i = 0; i < n; ++i) {
        for (int d = 0; d < dim; ++d)
            if (!in.readDouble(v[size_t(d)]))
                return readError(in);
        // The reference number after the coordinates is dropped: in 3D, "0 1 2.5 7" gives three
        // coordinates and 7 is skipped. Leaving it unread would shift every following vertex.
        if (!in.skip(1))
            return readError(in);
        coord->setValue(i, v.data());
    }
    in.rewind();
    return true;
}

bool OvMeditFileReader::loadCells(OvCellMesh* mesh)
{
    if (!_meshIn)
        return false;
    OvMeditWordReader& in = *_meshIn;
    in.rewind();
    // For each table row, the cells still to be filled and the position of the next one. The
    // positions live outside the file loop so that a second block of the same keyword carries on
    // where the first stopped.
    std::vector<OvCell*> cells[OvMeditFileFormat::numBlocks];
    size_t next[OvMeditFileFormat::numBlocks] = {};
    for (int b = 0; b < numBlocks; ++b)
        cells[b] = cellsOfType(mesh, blocks()[b].type);
    while (in.next()) {
        const OvMeditBlock* block = blockOfWord(in, false);
        if (!block)
            continue;
        const int b = int(block - blocks());
        int count = 0;
        if (!in.readCount(count))
            return readError(in);
        const int nn = OvCell::typeToNumNodes(block->type);
        std::vector<int> nodes(static_cast<size_t>(nn));
        for (int c = 0; c < count; ++c) {
            for (int j = 0; j < nn; ++j) {
                int k = 0;
                // The file numbers nodes from 1 and the mesh from 0. With 8 vertices, 1 to 8
                // become 0 to 7, and 0 or 9 is an error.
                if (!in.readInt(k) || k < 1 || k > _numVertices)
                    return readError(in);
                nodes[size_t(j)] = k - 1;
            }
            if (!in.skip(1))
                return readError(in);
            // Blocks of one type fill its cells in order, across blocks.
            if (next[b] < cells[b].size() && !cells[b][next[b]++]->setNodes(nodes.data()))
                return readError(in);
        }
    }
    if (in.failed())
        return readError(in);
    in.rewind();
    return true;
}

bool OvMeditFileReader::loadNodeData(OvMesh* mesh, const QStringList& ids, const QList<Unit>& units)
{
    if (!_solIn)
        return true;
    // Accessors are fetched before any reading, so a missing value set is reported before values
    // change. The sets must exist by now; checkFileData adds those named in the file.
    std::vector<std::unique_ptr<OvValueAccessor>> accessors;
    for (int k = 0; k < ids.size(); ++k) {
        accessors.emplace_back(mesh->nodeValueAccessor(ids[k], units.value(k), _logger));
        if (!accessors.back())
            return missingValue(mesh, ids[k]);
    }
    OvMeditWordReader& in = *_solIn;
    in.rewind();
    bool found = false;
    while (!found && in.next())
        found = in.is("SolAtVertices");
    if (!found) {
        const bool ok = !in.failed() || readError(in);
        in.rewind();
        return ok;
    }
    int entries = 0;
    // The field count is checked again because the values carry no markers: a wrong count would
    // assign numbers to the wrong fields.
    if (!in.readCount(entries) || !readFieldLine(in, ids.size(), nullptr))
        return readError(in);
    std::vector<double> v;
    const int n = mesh->numNodes();
    // The fields of one node stand side by side: a scalar and a 3D vector take four numbers per
    // node, the first for the scalar. Entries beyond the mesh nodes are still parsed, so bad
    // numbers there fail too.
    for (int i = 0; i < entries; ++i) {
        for (auto& ac : accessors) {
            v.resize(size_t(ac->info()->size()));
            for (double& x : v)
                if (!in.readDouble(x))
                    return readError(in);
            if (i < n)
                ac->setValue(i, v.data());
        }
    }
    in.rewind();
    return true;
}

bool OvMeditFileReader::loadCellData(OvCellMesh* mesh, const QStringList& ids, const QList<Unit>& units)
{
    if (!_solIn)
        return true;
    std::vector<std::unique_ptr<OvCellAccessor>> accessors;
    for (int k = 0; k < ids.size(); ++k) {
        accessors.emplace_back(mesh->cellAttributeAccessor(ids[k], units.value(k), _logger));
        if (!accessors.back())
            return missingValue(mesh, ids[k]);
    }
    OvMeditWordReader& in = *_solIn;
    in.rewind();
    // The same lists and positions as in loadCells, so the n-th value entry of a type reaches the
    // cell that got the n-th connectivity entry.
    std::vector<OvCell*> cells[OvMeditFileFormat::numBlocks];
    size_t next[OvMeditFileFormat::numBlocks] = {};
    for (int b = 0; b < numBlocks; ++b)
        cells[b] = cellsOfType(mesh, blocks()[b].type);
    std::vector<double> v;
    while (in.next()) {
        const OvMeditBlock* block = blockOfWord(in, true);
        if (!block)
            continue;
        const int b = int(block - blocks());
        int entries = 0;
        if (!in.readCount(entries) || !readFieldLine(in, ids.size(), nullptr))
            return readError(in);
        for (int c = 0; c < entries; ++c) {
            // When the cells of the type run out the entry has no target, but its numbers are
            // still read to keep the position in the block.
            OvCell* cell = next[b] < cells[b].size() ? cells[b][next[b]++] : nullptr;
            for (auto& ac : accessors) {
                v.resize(size_t(ac->info()->size()));
                for (double& x : v)
                    if (!in.readDouble(x))
                        return readError(in);
                if (cell)
                    ac->setValue(cell, v.data());
            }
        }
    }
    if (in.failed())
        return readError(in);
    in.rewind();
    return true;
}
