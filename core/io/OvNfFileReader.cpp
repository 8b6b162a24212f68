/*
 * Reads a neutral file through the nfread library into a mesh. openFile() converts the text to a
 * binary and index pair and opens that; checkFileData() matches or fills the mesh, chooses a
 * result kind for each requested id and creates the value sets; the load methods then copy nodes,
 * cells and results. loadCells() has to run before loadCellData(), which finds its elements
 * through _cellElementIds. The accessors kept in _nodeFields and _gaussFields tell a first load
 * from a reload: the first brings in all steps as history, a later one the last step alone.
 */
#include "io/OvNfFileReader.h"

#include "geometry/OvIntegrationRule.h"
#include "io/OvNfElementTables.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvGaussAccessor.h"
#include "model/OvGaussValueSet.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <nfread.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryFile>

#include <armadillo>

#include <cmath>
#include <cstdio>

namespace {

constexpr int numKinds = 17;
// Components per value of each nfread result kind.
const int kindComponents[numKinds] = {1, 1, 1, 1, 1, 3, 3, 3, 3, 6, 6, 6, 6, 12, 12, 12, 12};
// Kinds a node id and a cell id are looked up in; principal tensors are not read.
const int nodeKinds[] = {0, 1, 5, 9};
const int gaussKinds[] = {3, 7, 11};

OvDimType kindShape(int kind)
{
    // The bounds follow kindComponents: 1 value up to kind 4, 3 values for 5 to 8, then 6 or 12.
    return kind < 5 ? OV_DIM_SCALAR : kind < 9 ? OV_DIM_VECTOR : OV_DIM_MATRIX;
}

bool agree(double a, double b)
{
    // Allows 10 percent of the larger value, as the reference points are rounded: 0.577 and
    // 0.57735 agree. The absolute bound covers pairs around zero, where a relative one would turn
    // down 0 against 1e-17.
    const double d = std::fabs(a - b);
    return d < 1e-12 || d <= 0.1 * std::max(std::fabs(a), std::fabs(b));
}

// Pushes the current values of a set into its history; the state times
// are set from the file's steps afterwards.
template <class Set>
void pushState(const QList<Set*>& sets, const QString& id, const OvLogCategory& logger)
{
    for (Set* set : sets)
        if (set && set->info()->id() == id)
            set->saveState(OvValueSet::NoInit, logger);
}

// A name nfread may open: reserved in dir, kept for the caller.
QString reserveName(const QString& pattern)
{
    // Opening creates the file, so the name is taken on disk. Without auto-removal it outlasts
    // this object; an empty string reports failure.
    QTemporaryFile f(pattern);
    if (!f.open())
        return QString();
    f.setAutoRemove(false);
    return f.fileName();
}

}  // namespace

OvNfFileReader::OvNfFileReader(const OvLogCategory& logger) : OvFileReader(logger) {}

OvNfFileReader::~OvNfFileReader()
{
    closeFile();
}

bool OvNfFileReader::closeFile()
{
    // The pointers are cleared below, which makes a second call, as from openFile() and then the
    // destructor, do nothing.
    if (_file) {
        nfread_closeFile(_file);
        nfread_destroyFile(_file);
    }
    if (_import)
        nfread_destroyImport(_import);
    _file = nullptr;
    _import = nullptr;
    return true;
}

bool OvNfFileReader::openFile(const QString& fileName, int, int)
{
    closeFile();
    QString name = fileName;
    if (!name.endsWith(".nf", Qt::CaseInsensitive) && !name.endsWith(".pos", Qt::CaseInsensitive) &&
        !name.endsWith(".pre", Qt::CaseInsensitive) && !name.endsWith(".dat", Qt::CaseInsensitive))
        name += ".nf";
    _fileName = name;
    const QFileInfo info(name);
    const QString base = info.dir().filePath(info.fileName().section('.', 0, 0));
    // Conversion goes to reserved names, so existing .p3b and .p3i files stay as they are until
    // the new pair has been converted and opened.
    const QString binary = reserveName(base + ".XXXXXX.p3b");
    const QString index = reserveName(base + ".XXXXXX.p3i");
    auto discard = [&] {
        for (const QString& n : {binary, index})
            if (!n.isEmpty())
                QFile::remove(n);
    };
    _import = nfread_createImport(name.toLocal8Bit().constData(), QFile::encodeName(binary).constData(),
                                  QFile::encodeName(index).constData());
    // The names are tested before the conversion runs, since || stops at the first true operand.
    if (binary.isEmpty() || index.isEmpty() || !_import || nfread_convertInput(_import) != 0) {
        discard();
        OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to convert input file '%1'.").arg(name));
        return false;
    }
    _file = nfread_createFile(QFile::encodeName(binary).constData(), QFile::encodeName(index).constData());
    if (!_file || nfread_openFile(_file) != 0) {
        discard();
        OV_LOG(_logger, ErrorLevel, QObject::tr("Unable to open binary or index file."));
        return false;
    }
    // The open pair is renamed into the caches' place (this reader keeps its
    // handle); a pair that cannot take the names is not left behind.
    if (std::rename(QFile::encodeName(binary).constData(), QFile::encodeName(base + ".p3b").constData()) != 0 ||
        std::rename(QFile::encodeName(index).constData(), QFile::encodeName(base + ".p3i").constData()) != 0)
        discard();
    return true;
}

// Answers false in every case, so a check can log and leave in one return statement.
bool OvNfFileReader::incompatible(const OvMesh* mesh, const char* reason)
{
    OV_LOG(_logger, ErrorLevel,
           QObject::tr("Orva mesh '%1' is not compatible with Neutral File '%2'. %3")
               .arg(mesh->id(), _fileName, QObject::tr(reason)));
    return false;
}

void OvNfFileReader::readFieldLabels(int stepId)
{
    _fieldLabels.clear();
    for (int kind = 0; kind < numKinds; ++kind) {
        const int n = nfread_getResNumFields(_file, _caseId, stepId, kind);
        if (n <= 0)
            continue;
        const int size = nfread_getResFieldLabelsSize(_file, _caseId, stepId, kind);
        // One byte more than the reported size keeps the last label terminated. The labels lie one
        // behind the other, each ended by a zero byte, and are stored in lower case for column().
        QByteArray buffer(std::max(size, 0) + 1, '\0');
        nfread_getResFieldLabels(_file, _caseId, stepId, kind, buffer.data());
        QStringList labels;
        const char* p = buffer.constData();
        const char* end = p + size;
        for (int i = 0; i < n && p < end; ++i) {
            const QString label = QString::fromLocal8Bit(p);
            labels << label.toLower();
            p += qstrlen(p) + 1;
        }
        _fieldLabels.insert(kind, labels);
    }
}

int OvNfFileReader::column(int kind, const QString& id) const
{
    // Columns count from 1 and 0 means absent: with labels temp and flux, Flux gives 2 and an
    // unknown id 0.
    return _fieldLabels.value(kind).indexOf(id.toLower()) + 1;
}

// The value sets are added last, after every check that can refuse the file, so a refused mesh
// gets none of them.
bool OvNfFileReader::checkFileData(OvMesh* mesh, const QStringList& nodeIds, const QList<Unit>& nodeUnits,
                                   const QStringList& cellIds, const QList<Unit>& cellUnits)
{
    if (!_file)
        return false;
    _dimension = mesh->nodeCoordInfo()->size();
    if (!supportsDimension(_dimension)) {
        OV_LOG(_logger, ErrorLevel,
               QObject::tr("Neutral File format does not support the mesh destination '%1' number of dimensions (%2).")
                   .arg(_fileName)
                   .arg(_dimension));
        return false;
    }
    auto* elementMesh = dynamic_cast<OvElementMesh*>(mesh);
    if (!elementMesh) {
        OV_LOG(_logger, ErrorLevel, QObject::tr("Neutral File format is only readable with element mesh."));
        return false;
    }
    int fileCounts[OV_NUM_CELL_TYPES];
    qint64 readable = 0;
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        const int nf = nfReaderTypeTable[t].nfreadType;
        // A negative count from the library is taken as 0, as it would otherwise falsify the sum
        // of readable elements.
        fileCounts[t] = nf < 0 ? 0 : std::max(nfread_getNumElementsOfType(_file, nf), 0);
        readable += fileCounts[t];
    }
    // Elements of a type without a cell type would be dropped unseen.
    if (readable < nfread_getNumElements(_file))
        return incompatible(mesh, "Element type is not supported.");
    const int* meshCounts = elementMesh->numCellTypes();
    // A cell type read from a file type needs a node order of that type's node count.
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        const int nf = nfReaderTypeTable[t].nfreadType;
        // nfNodeOrder() gives the order's length for index -1. OV_HEX27 has an nfread type but no
        // node order, so its length 0 matches no element and a file or mesh with such cells is
        // refused.
        if (nf >= 0 && (fileCounts[t] > 0 || meshCounts[t] > 0) &&
            nfNodeOrder(OvCellType(t), -1) != nfread_getEleNumNodes(nf))
            return incompatible(mesh, "Element type is not supported.");
    }
    const int numNodes = nfread_getNumNodes(_file);
    // An empty mesh takes its nodes and cells from the file. One with nodes has to agree in every
    // count, and compare mode then leaves its coordinates and connectivity untouched.
    if (mesh->numNodes() == 0) {
        bool anyCells = false;
        for (int c : fileCounts)
            anyCells = anyCells || c > 0;
        if ((numNodes > 0 && mesh->addNodes(numNodes) < 0) || (anyCells && elementMesh->addCells(fileCounts) < 0)) {
            OV_LOG(_logger, ErrorLevel,
                   QObject::tr("Mesh '%1' can not take the nodes and cells of Neutral File '%2'.")
                       .arg(mesh->id(), _fileName));
            return false;
        }
        _compareMode = false;
    } else {
        if (mesh->numNodes() != numNodes)
            return incompatible(mesh, "Number of nodes is different.");
        for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
            if (meshCounts[t] != fileCounts[t])
                return incompatible(mesh, "Number of cells is different.");
        _compareMode = true;
    }

    // Dropped before the early returns below, so that a file without results does not go on with
    // the fields of an earlier one.
    _fieldLabels.clear();
    _stepIds.clear();
    _chosenKinds.clear();
    _nodeFields.clear();
    _gaussFields.clear();
    const int numCases = nfread_getResNumCases(_file);
    if (numCases <= 0)
        return true;
    QVector<int> caseIds(numCases);
    nfread_getResCaseIds(_file, caseIds.data());
    // Results come from the first case alone.
    _caseId = caseIds[0];
    _stepIds.resize(std::max(nfread_getResNumSteps(_file, _caseId), 0));
    if (!_stepIds.isEmpty())
        nfread_getResStepIds(_file, _caseId, _stepIds.data());
    if (_stepIds.isEmpty())
        return true;
    // The labels of the first step stand for all steps; columns are looked up in them throughout
    // the first load.
    readFieldLabels(_stepIds[0]);

    if (!cellIds.isEmpty() && !checkGaussPoints(elementMesh))
        return false;

    // The last kind that holds an id wins; the load reads from the same kind.
    QList<OvValueInfo*> nodeInfos, gaussInfos;
    // An id without a kind is logged and left out without failing the check. An id found in kinds
    // 1 and 5 gets 5 and becomes a vector.
    auto select = [&](const QString& id, const Unit& unit, bool node) {
        int chosen = -1;
        for (int kind : node ? QVector<int>(std::begin(nodeKinds), std::end(nodeKinds))
                             : QVector<int>(std::begin(gaussKinds), std::end(gaussKinds)))
            if (column(kind, id) > 0)
                chosen = kind;
        if (chosen < 0) {
            OV_LOG(_logger, WarningLevel,
                   QObject::tr("Expected value set '%1' is missing in neutral file '%2'. Value set will be discarded.")
                       .arg(id, _fileName));
            return;
        }
        const OvDimType shape = kindShape(chosen);
        // In a mesh of dimension 2 a vector gets 2 components and a matrix 2 x 2, whatever the
        // file stores.
        auto* info = new OvValueInfo(id, QString(), unit, node ? OV_VK_NODE_STATE_VARIABLE : OV_VK_GAUSS_ATTRIBUTE,
                                     shape, shape == OV_DIM_SCALAR ? 1 : _dimension,
                                     shape == OV_DIM_MATRIX ? _dimension : 1);
        // One state per step.
        info->setHistory(_stepIds.size());
        _chosenKinds.insert(id.toLower(), chosen);
        (node ? nodeInfos : gaussInfos) << info;
    };
    for (int i = 0; i < nodeIds.size(); ++i)
        select(nodeIds[i], nodeUnits.value(i), true);
    for (int i = 0; i < cellIds.size(); ++i)
        select(cellIds[i], cellUnits.value(i), false);
    // An info is deleted here just when the mesh turns its set down.
    for (OvValueInfo* info : nodeInfos)
        if (!mesh->addNodeValueSet(info, -1, -1))
            delete info;
    for (OvValueInfo* info : gaussInfos) {
        info->setRuleSet(_gaussRuleSet);
        if (!elementMesh->addGaussAttributeSet(info))
            delete info;
    }
    return true;
}

// Confirms that the file's Gauss points are those of rule set 0 in number and position, since
// loadCellData() copies values by point index without comparing places.
bool OvNfFileReader::checkGaussPoints(OvElementMesh* mesh)
{
    _gaussRuleSet = 0;
    const int numElements = nfread_getNumElements(_file);
    QVector<int> points(std::max(numElements, 0));
    if (numElements > 0)
        nfread_getResEleGaussNumNodesArray(_file, points.data());
    const int* counts = mesh->numCellTypes();
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        const int nf = nfReaderTypeTable[t].nfreadType;
        if (counts[t] == 0 || nf < 0)
            continue;
        const OvIntegrationRule* rule = mesh->elementIntegrationRule(OvCellType(t), _gaussRuleSet);
        const int n = rule ? rule->numPoints() : 0;
        QVector<int> ids(std::max(nfread_getNumElementsOfType(_file, nf), 0));
        if (!ids.isEmpty())
            nfread_getEleData(_file, nf, 0, ids.data());
        // Element ids start at 1 and index points[] after subtracting 1. A type without a rule has
        // n = 0 and passes just with elements that hold no points.
        for (int id : ids)
            if (id < 1 || id > numElements || points[id - 1] != n)
                return incompatible(mesh, "Number of gauss points is different.");
        for (int j = 0; j < n; ++j) {
            double ref[3];
            int numCoords = 0;
            if (!nfReferencePoint(nf, n, j, ref, &numCoords))
                return incompatible(mesh, "Element type is not supported.");
            arma::Col<double> p;
            double w = 0;
            // The reference list is in file order, so the rule point is looked up through
            // nfGaussOrder().
            rule->integrationPoint(nfGaussOrder(OvCellType(t), n, j), p, &w);
            // Triangles compare their second and third natural coordinates.
            const int first = (nf == 0 || nf == 1) ? 1 : 0;
            for (int d = 0; d < numCoords; ++d)
                if (first + d >= int(p.n_elem) || !agree(p[first + d], ref[d]))
                    return incompatible(mesh, "Element quadrature is different.");
        }
    }
    return true;
}

bool OvNfFileReader::loadNodes(OvMesh* mesh, Unit coordUnit)
{
    if (_compareMode)
        return true;
    if (!_file)
        return false;
    std::unique_ptr<OvValueAccessor> coord(mesh->nodeCoordAccessor(coordUnit, _logger));
    const int n = nfread_getNumNodes(_file);
    // Without nodes in the file there is nothing to do and the answer is true; a missing accessor
    // with nodes present is a failure.
    if (!coord || n <= 0)
        return n <= 0;
    QVector<int> ids(n);
    std::vector<float> xyz(size_t(n) * 3);
    nfread_getNodeCoordIds(_file, ids.data());
    nfread_getNodeCoords(_file, xyz.data());
    const int numNodes = mesh->numNodes();
    double v[3];
    for (int i = 0; i < n; ++i) {
        // The ids need not be in order: file entry i goes to node ids[i] - 1, so id 5 sets node 4.
        if (ids[i] < 1 || ids[i] > numNodes)
            return incompatible(mesh, "Invalid node id.");
        for (int d = 0; d < 3; ++d)
            v[d] = xyz[size_t(i) * 3 + size_t(d)];
        coord->setValue(ids[i] - 1, v);
    }
    return true;
}

bool OvNfFileReader::loadCells(OvCellMesh* mesh)
{
    if (!_file)
        return false;
    const int numCells = mesh->numCells();
    // Filled in compare mode as well, as loadCellData() needs the ids; -1 marks a cell without an
    // element.
    _cellElementIds.fill(-1, numCells);
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
        const int nf = nfReaderTypeTable[t].nfreadType;
        if (nf < 0 || mesh->numCellTypes()[t] == 0)
            continue;
        QVector<int> ids(std::max(nfread_getNumElementsOfType(_file, nf), 0));
        if (!ids.isEmpty())
            nfread_getEleData(_file, nf, 0, ids.data());
        // Pairs by order within a type: the third cell of type t in the mesh gets the third id
        // listed for it.
        int k = 0;
        for (int c = 0; c < numCells && k < ids.size(); ++c)
            if (mesh->cell(c)->type() == t)
                _cellElementIds[c] = ids[k++];
    }
    if (_compareMode)
        return true;
    const int numNodes = mesh->numNodes();
    std::vector<int> fileNodes, nodes;
    for (int c = 0; c < numCells; ++c) {
        OvCell* cell = mesh->cell(c);
        const int nf = nfReaderTypeTable[cell->type()].nfreadType;
        if (nf < 0 || _cellElementIds[c] < 0)
            continue;
        fileNodes.assign(size_t(nfread_getEleNumNodes(nf)), 0);
        nodes.assign(size_t(OvCell::typeToNumNodes(cell->type())), 0);
        if (!nfread_getEleDataAt(_file, nf, 4, _cellElementIds[c], fileNodes.data()))
            return incompatible(mesh, "Invalid node id.");
        for (size_t j = 0; j < fileNodes.size(); ++j) {
            // Moves the file's node j to its place in the cell: for OV_HEX8, file position 0 holds
            // cell node 4. An extra node position, -1, is refused, and ids drop by 1 to become
            // indices.
            const int local = nfNodeOrder(cell->type(), int(j));
            if (fileNodes[j] < 1 || fileNodes[j] > numNodes || local < 0 || size_t(local) >= nodes.size())
                return incompatible(mesh, "Invalid node id.");
            nodes[size_t(local)] = fileNodes[j] - 1;
        }
        if (!cell->setNodes(nodes.data()))
            return incompatible(mesh, "Invalid node id.");
    }
    return true;
}

// Copies one value from file form to the accessor's layout. value must hold info->size() numbers;
// both load methods size it so.
void OvNfFileReader::convert(int kind, const float* in, const OvValueInfo* info, double* value) const
{
    switch (kindShape(kind)) {
    case OV_DIM_SCALAR:
        value[0] = in[0];
        break;
    case OV_DIM_VECTOR:
        // The file gives 3 components; a 2D set takes the first two.
        for (int k = 0; k < info->size() && k < 3; ++k)
            value[k] = in[k];
        break;
    case OV_DIM_MATRIX: {
        // xx, yy, zz, xy, xz, yz
        const int n = info->nlin();
        static const int entry[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
        for (int k = 0; k < 6; ++k) {
            const int r = entry[k][0], c = entry[k][1];
            // Both halves are set from one entry. With n = 2, xy lands in value[2] and value[1],
            // while zz, xz and yz are skipped.
            if (r < n && c < n)
                value[r + c * n] = value[c + r * n] = in[k];
        }
        break;
    }
    }
}

// A first load takes the steps found by checkFileData(). A reload asks the file again and keeps
// the last step, with its own labels, since columns may sit elsewhere in it.
QVector<int> OvNfFileReader::loadSteps(bool reload)
{
    if (!reload)
        return _stepIds;
    _stepIds.resize(std::max(nfread_getResNumSteps(_file, _caseId), 0));
    if (!_stepIds.isEmpty())
        nfread_getResStepIds(_file, _caseId, _stepIds.data());
    if (_stepIds.isEmpty())
        return _stepIds;
    _stepIds = {_stepIds.last()};
    readFieldLabels(_stepIds[0]);
    return _stepIds;
}

bool OvNfFileReader::loadNodeData(OvMesh* mesh, const QStringList& ids, const QList<Unit>& units)
{
    if (!_file || (ids.isEmpty() && _nodeFields.empty()))
        return true;
    // Existing fields mean a reload, which reuses their accessors and ignores ids and units.
    const bool reload = !_nodeFields.empty();
    if (!reload) {
        for (int i = 0; i < ids.size(); ++i) {
            const int kind = _chosenKinds.value(ids[i].toLower(), -1);
            OvValueAccessor* ac = kind < 0 ? nullptr : mesh->nodeValueAccessor(ids[i], 0, true, units.value(i), _logger);
            if (ac)
                _nodeFields.push_back({kind, std::unique_ptr<OvValueAccessor>(ac)});
        }
    }
    const QVector<int> steps = loadSteps(reload);
    if (_fieldLabels.isEmpty())
        return true;
    const int numNodes = mesh->numNodes();
    // Twelve floats hold the widest kind in kindComponents.
    std::vector<float> buffer(12);
    std::vector<double> value;
    for (int s = 0; s < steps.size(); ++s) {
        for (NodeField& f : _nodeFields) {
            const int col = column(f.kind, f.accessor->info()->id());
            if (col <= 0)
                continue;
            value.assign(size_t(f.accessor->info()->size()), 0.0);
            for (int i = 0; i < numNodes; ++i) {
                // A node without data in this step keeps the value it had.
                if (!nfread_getResNodalDataAt(_file, _caseId, steps[s], f.kind, col, i + 1, buffer.data()))
                    continue;
                convert(f.kind, buffer.data(), f.accessor->info(), value.data());
                f.accessor->setValue(i, value.data());
            }
            // The current values move into history before the next step overwrites them; the last
            // step stays current. Naming the id pushes this field's set alone, once per step.
            if (s + 1 < steps.size())
                pushState(mesh->nodeValueSets(), f.accessor->info()->id(), _logger);
        }
    }
    // State 0 is the newest: of three steps, the first ends as state 2 and the last as state 0.
    for (NodeField& f : _nodeFields)
        for (int s = 0; s < steps.size(); ++s)
            mesh->setNodeValueStateTime(f.accessor->info()->id(), steps.size() - 1 - s,
                                        nfread_getResStepTime(_file, _caseId, steps[s]));
    return true;
}

bool OvNfFileReader::loadCellData(OvCellMesh* cellMesh, const QStringList& ids, const QList<Unit>& units)
{
    auto* mesh = dynamic_cast<OvElementMesh*>(cellMesh);
    if (!_file || !mesh || (ids.isEmpty() && _gaussFields.empty()))
        return true;
    // As in loadNodeData(), existing fields mean a reload.
    const bool reload = !_gaussFields.empty();
    if (!reload) {
        for (int i = 0; i < ids.size(); ++i) {
            const int kind = _chosenKinds.value(ids[i].toLower(), -1);
            OvGaussAccessor* ac =
                kind < 0 ? nullptr : mesh->gaussAttributeAccessor(ids[i], 0, true, units.value(i), _logger);
            if (ac)
                _gaussFields.push_back({kind, std::unique_ptr<OvGaussAccessor>(ac)});
        }
    }
    const QVector<int> steps = loadSteps(reload);
    if (_fieldLabels.isEmpty())
        return true;
    const int numElements = nfread_getNumElements(_file);
    QVector<int> points(std::max(numElements, 0));
    if (numElements > 0)
        nfread_getResEleGaussNumNodesArray(_file, points.data());
    const int numCells = mesh->numCells();
    std::vector<float> buffer;
    std::vector<double> value;
    for (int s = 0; s < steps.size(); ++s) {
        for (GaussField& f : _gaussFields) {
            const OvValueInfo* info = f.accessor->info();
            const int col = column(f.kind, info->id());
            if (col <= 0)
                continue;
            const int k = kindComponents[f.kind];
            value.assign(size_t(info->size()), 0.0);
            // The second bound leaves out cells that loadCells() has not mapped to an element.
            for (int c = 0; c < numCells && c < _cellElementIds.size(); ++c) {
                const int id = _cellElementIds[c];
                if (id < 1 || id > numElements)
                    continue;
                // Every point's components come at once.
                buffer.assign(size_t(points[id - 1]) * size_t(k), 0.0f);
                // An element without points leaves the buffer empty and is skipped before the
                // library is asked for data.
                if (buffer.empty() || !nfread_getResEleGaussDataAt(_file, _caseId, steps[s], f.kind, col, id, buffer.data()))
                    continue;
                const OvCell* cell = mesh->cell(c);
                // Keeps j within both the points read and those the accessor holds for the cell.
                const int n = std::min(points[id - 1], f.accessor->numPoints(cell));
                for (int j = 0; j < n; ++j) {
                    // Points follow each other at k floats: for kind 7, k is 3 and point 2 starts
                    // at float 6.
                    convert(f.kind, buffer.data() + size_t(j) * size_t(k), info, value.data());
                    f.accessor->setValue(cell, j, value.data());
                }
            }
            if (s + 1 < steps.size())
                pushState(mesh->gaussValueSets(), info->id(), _logger);
        }
    }
    // Same numbering as for nodes: the step at index s is state steps.size() - 1 - s.
    for (GaussField& f : _gaussFields)
        for (int s = 0; s < steps.size(); ++s)
            mesh->setGaussAttributeStateTime(f.accessor->info()->id(), steps.size() - 1 - s,
                                             nfread_getResStepTime(_file, _caseId, steps[s]));
    return true;
}
