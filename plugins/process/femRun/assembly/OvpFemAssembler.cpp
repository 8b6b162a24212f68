/*
 * Numbers the degrees of freedom that several physics place on the nodes of one mesh, and adds
 * element matrices and vectors to the global sets under those numbers. init() collects a 64-bit
 * dof mask per node, takes out the fixed dofs if asked to, and stores for each node a first
 * equation and a shared template that maps dofs to offsets. Free dofs get equations from 0 up,
 * while removed ones get negative numbers that lead to their fixed values. An assembly then runs
 * from beginAssembly() through the add calls to endAssembly(). Threads look up equations in their
 * own row of one index buffer, and adds from workers go through a locker unless the rows are
 * declared disjoint.
 */
#include "assembly/OvpFemAssembler.h"

#include "assembly/OvpFemAssemblerAdders.h"
#include "assembly/OvpFemElementWalk.h"
#include "assembly/OvpFemLocker.h"
#include "assembly/OvpFemVectorSet.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvMatrixDof.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "physics/OvpFemPhysics.h"
#include "solver/OvCliquePattern.h"
#include "solver/OvSolverMatrix.h"
#include "solver/OvSparseMatrixLayoutBuilder.h"
#include "thread/OvThreadManager.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvpFemAssembler", text);
}

int bitCount(uint64_t m)
{
    return __builtin_popcountll(m);
}

}  // namespace

// The function-local static is built on first use, so logging does not depend on the order in
// which global objects are initialised.
const OvLogCategory& assemblerLogger()
{
    static const OvLogCategory logger("plugin.FemRun.assembler");
    return logger;
}

OvpFemAssembler::OvpFemAssembler(OvElementMesh* mesh, const QList<OvpFemPhysics*>& physics)
    : _mesh(mesh), _physics(physics)
{
    // One index row per worker plus row 0. The count is fixed here, and both the index buffer and
    // the flags of the adding threads are sized from it.
    _numIndexRows = std::max(OvThreadManager::maxWorkerThreads(), 0) + 1;
}

OvpFemAssembler::~OvpFemAssembler()
{
    cleanup();
}

int OvpFemAssembler::tgi(int node) const
{
    return _mesh->toLinearGhostIndex(node);
}

// Goes the opposite way to tgi(): linear numbers below numNodes() are ordinary nodes and ghosts
// follow. With 100 nodes, linear number 103 becomes ghost 3 with its flag set.
int OvpFemAssembler::nodeId(int linearNode) const
{
    const int n = _mesh->numNodes();
    return linearNode < n ? linearNode : OvMesh::setGhostFlag(linearNode - n);
}

int OvpFemAssembler::threadRow() const
{
    const int id = OvThreadManager::currentId();
    return id < _numIndexRows ? id : 0;
}

void OvpFemAssembler::cleanup()
{
    // The assembler owns the accessor in the second half of the pair. The state variable in the
    // first half is not deleted here.
    for (auto& sv : _stateVars)
        delete sv.second;
    _stateVars.clear();
    destroyAdders();
    delete _locker;
    _locker = nullptr;
    // The buffer comes from std::aligned_alloc, so it has to be released with free and not with
    // delete.
    std::free(_indexBuffers);
    _indexBuffers = nullptr;
    _indexRowInts = 0;
    _maxElementDof = 0;
    _nodeFixedBase.clear();
    _fixedValues.clear();
    _prevFixedValues.clear();
    _variableBcPhysics.clear();
    _updateDofPhysics.clear();
    _templates.clear();
    _dofToNode.clear();
    _remap.clear();
    _templateLookup.clear();
    _dofStateVarLookup.clear();
    _nodeIndex.clear();
    _nodeTemplate.clear();
    _dofUnits.clear();
    _numDof = _numTotalDof = _maxNodeDof = _len = 0;
    _nnzEstimate = 0;
    _remapValid = false;
    _valid = false;
}

void OvpFemAssembler::destroyAdders()
{
    delete _matrixAdder;
    delete _vectorAdder;
    delete _debugMatrixAdder;
    delete _debugVectorAdder;
    // The pointers are reset because both createAdders() and cleanup() come through here, and
    // because a null debug adder is how addMappedMatrixData() knows to skip the debug pass.
    _matrixAdder = nullptr;
    _vectorAdder = nullptr;
    _debugMatrixAdder = nullptr;
    _debugVectorAdder = nullptr;
}

bool OvpFemAssembler::init(OvpFemMatrixSet* matrices, OvpFemVectorSet* vectors, FixedDofMode fixedMode,
                           GhostDofMode ghostMode, bool fastUpdate, bool dofToNodeIndex, int numThreads,
                           QString& error)
{
    _fixedMode = fixedMode;
    _matrices = matrices;
    _vectors = vectors;
    _numThreads = numThreads;
    _matrices->setNumThreads(numThreads);

    // In automatic mode one node state variable that is not restricted to geometry nodes is enough
    // to number the ghost nodes too. This must be settled before the translation structures are
    // built, since it decides how many nodes they cover.
    if (ghostMode == GhostDofsAuto && _mesh->hasCapability(QStringLiteral("ghostNodes"))) {
        for (const QString& id : _mesh->nodeStateVarIds()) {
            const OvValueInfo* info = _mesh->nodeValueInfo(id, 2);
            if (info && info->affectedNodes() != OV_AFFECTED_GEOMETRY) {
                ghostMode = GhostDofsOn;
                break;
            }
        }
    }
    _ghostDofs = ghostMode == GhostDofsOn;

    // The containers and sizeIndexBuffers() report lack of memory by throwing, which is turned
    // into an ordinary error text here.
    try {
        if (!initTranslationStructures(fastUpdate, dofToNodeIndex, error))
            return false;
    } catch (const std::bad_alloc&) {
        error = tr("Error allocating memory for the assembler dof mapping.");
        return false;
    }
    // After a successful mapping the error string holds warnings about boundary conditions. They
    // are kept aside and handed back at the end, so a true result can come with a non-empty text.
    const QString warnings = error;
    QString sizeError;
    if (!resizeSets(sizeError, false)) {
        error = sizeError;
        return false;
    }
    createAdders();
    _locker = new OvpFemLocker;
    _valid = true;
    error = warnings;
    return true;
}

// Needs the final dof counts and the largest element size, so it can run only after the mapping is
// built. The update flag changes nothing but the wording of the message.
bool OvpFemAssembler::resizeSets(QString& error, bool update)
{
    if (!_matrices->adjustSizes(_numDof, _maxElementDof, true)) {
        error = (update ? tr("Error updating memory for FEM local/global solver matrices (%1 dofs, max local dof = %2)")
                        : tr("Error allocating memory for FEM local/global solver matrices (%1 dofs, max local dof "
                             "= %2)"))
                    .arg(_numDof)
                    .arg(_maxElementDof);
        return false;
    }
    if (!_vectors->adjustSizes(_numDof, numFixedDof(), _maxElementDof)) {
        error = (update ? tr("Error updating memory for FEM local/global solver vectors (%1 dofs, %2 fixed dofs, max "
                             "local dof = %3)")
                        : tr("Error allocating memory for FEM local/global solver vectors (%1 dofs, %2 fixed dofs, "
                             "max local dof = %3)"))
                    .arg(_numDof)
                    .arg(numFixedDof())
                    .arg(_maxElementDof);
        return false;
    }
    return true;
}

void OvpFemAssembler::createAdders()
{
    destroyAdders();
    // Elimination of fixed dofs is chosen when the adders are made, so a change of the fixed mode
    // takes effect only once they are created again.
    const bool reduction = _fixedMode == RemoveFixedDofs;
    _matrixAdder = newMatrixAdder(_matrices, _vectors, reduction, &_columnValues, &_fixedValues, &_prevFixedValues,
                                  &_columnProducts);
    if (_matrices->mode() == OvpFemMatrixSet::SingleMatrixWithDebug)
        _debugMatrixAdder = newDebugMatrixAdder(_matrices);
    _vectorAdder = newVectorAdder(_vectors, reduction);
    if (_vectors->mode() == OvpFemVectorSet::SingleVectorWithDebug)
        _debugVectorAdder = newDebugVectorAdder(_vectors);
}

// Merges the dofs of one element into the node masks. The result goes to nodeMasks if that is
// given and otherwise to addedMasks, so one of the two must be non-null.
void OvpFemAssembler::addElementMasks(int p, const OvElement* element, QVector<uint64_t>* nodeMasks,
                                      QHash<int, uint64_t>* addedMasks, QVector<uint64_t>& physicsMasks,
                                      int& maxDof, quint64& nnz) const
{
    const OvElementDof* map = _physics[p]->dofMapping(element);
    if (!map)
        return;
    // Without ghost dofs the loop stops at the element's ordinary nodes, even if the physics maps
    // more of them.
    const int nn = std::min(map->numNodes(), _ghostDofs ? element->totalNumNodes() : element->numNodes());
    for (int k = 0; k < nn; ++k) {
        const uint64_t m = map->nodeDofMap(k);
        const int node = tgi(element->nodeIndex(k));
        if (node < 0 || node >= _len)
            continue;
        if (nodeMasks)
            (*nodeMasks)[node] |= m;
        else
            (*addedMasks)[node] |= m;
        physicsMasks[p] |= m;
    }
    // Counts a full square block per element, so entries shared by neighbours are counted
    // repeatedly and the sum is an upper estimate. A quad4 element with 2 dofs per node has 8 dofs
    // and adds 64.
    nnz += quint64(map->numDof()) * quint64(map->numDof());
    maxDof = std::max(maxDof, map->numDof());
}

void OvpFemAssembler::createNodeDofMap(QVector<uint64_t>& nodeMasks, QVector<uint64_t>& physicsMasks)
{
    nodeMasks.fill(0, _len);
    physicsMasks.fill(0, _physics.size());
    int maxDof = 0;
    for (int p = 0; p < _physics.size(); ++p)
        forEachActiveElement(_physics[p], [&](const OvElement* e) {
            // The estimate is added to and not reset here; initTranslationStructures() sets it to
            // zero beforehand.
            addElementMasks(p, e, &nodeMasks, nullptr, physicsMasks, maxDof, _nnzEstimate);
            return true;
        });
    _maxElementDof = maxDof;
}

// Replaces the buffer without keeping its contents, so no thread may still be using a row pointer
// when the size changes.
bool OvpFemAssembler::sizeIndexBuffers(int maxElementDof)
{
    if (maxElementDof == _maxElementDof && _indexBuffers)
        return true;
    std::free(_indexBuffers);
    _indexBuffers = nullptr;
    // Rows are rounded up to whole 64-byte blocks, which keeps neighbouring threads from writing
    // to the same block and gives aligned_alloc a size that is a multiple of the alignment. For 20
    // dofs, 80 bytes become 128, or 32 ints per row.
    const size_t rowBytes = ((size_t(std::max(maxElementDof, 1)) * sizeof(int) + 63) / 64) * 64;
    void* block = std::aligned_alloc(64, rowBytes * size_t(_numIndexRows));
    if (!block)
        throw std::bad_alloc();
    _indexBuffers = static_cast<int*>(block);
    _indexRowInts = int(rowBytes / sizeof(int));
    _maxElementDof = maxElementDof;
    return true;
}

// The order of the steps matters: masks first, then fixed dofs, then units, then equation numbers,
// and templates last, since each step reads what the earlier ones stored.
bool OvpFemAssembler::initTranslationStructures(bool fastUpdate, bool dofToNodeIndex, QString& error)
{
    error.clear();
    _len = _ghostDofs ? _mesh->totalNumNodes() : _mesh->numNodes();
    _nnzEstimate = 0;
    QVector<uint64_t> nodeMasks, physicsMasks;
    createNodeDofMap(nodeMasks, physicsMasks);
    if (_maxElementDof == 0) {
        error = tr("Error mapping degrees of freedom: No degrees of freedom found. Check if mesh element types and "
                   "physics are compatible.");
        return false;
    }
    const int maxDof = _maxElementDof;
    // createNodeDofMap() has already stored the new maximum. Without this reset sizeIndexBuffers()
    // would see an equal size and could keep an old buffer that is too small.
    _maxElementDof = -1;
    sizeIndexBuffers(maxDof);

    QHash<int, uint64_t> fixedMasks;
    QString warnings;
    // In the other fixed modes the masks stay empty, so constrained dofs are numbered like free
    // ones.
    if (_fixedMode == RemoveFixedDofs && !fillFixedDofMap(fixedMasks, &nodeMasks, nullptr, warnings, error))
        return false;

    _dofUnits = QVector<Unit>(64);
    if (!fillUnitMap(physicsMasks, error))
        return false;

    _nodeIndex.resize(_len);
    _nodeTemplate.resize(_len);
    int numFree = 0, numFixed = 0;
    for (int n = 0; n < _len; ++n) {
        const uint64_t fixed = fixedMasks.value(n, 0) & nodeMasks[n];
        // The first equation of a node is the number of free dofs on the nodes before it. Nodes
        // with 3, 0 and 2 free dofs start at 0, 3 and 3, and the next one at 5.
        _nodeIndex[n] = numFree;
        numFree += bitCount(nodeMasks[n]) - bitCount(fixed);
        numFixed += bitCount(fixed);
    }
    _numDof = numFree;
    _numTotalDof = numFree + numFixed;

    for (int n = 0; n < _len; ++n) {
        const int t = fecthNodeTemplate(nodeMasks[n], fixedMasks.value(n, 0), n, error);
        if (t < 0)
            return false;
        // The template number has to fit in one byte, which is why fecthNodeTemplate() refuses to
        // go past its limit.
        _nodeTemplate[n] = uint8_t(t);
    }

    previousFixedValuesFromState();
    if (dofToNodeIndex)
        initDofToNodeIndex(0);
    if (fastUpdate) {
        initUpdateDofPhysicsList();
    } else {
        // These tables serve only to make further templates, so they are dropped when no fast
        // update will follow.
        _dofUnits.clear();
        _templateLookup.clear();
        _dofStateVarLookup.clear();
    }
    error = warnings;
    return true;
}

// The first named unit found for a dof, or for time, becomes the reference, and a later physics
// that names a different one fails the mapping. Units without a name are skipped and never
// conflict.
bool OvpFemAssembler::fillUnitMap(const QVector<uint64_t>& physicsMasks, QString& error)
{
    for (int p = 0; p < _physics.size(); ++p) {
        OvpFemPhysics* physics = _physics[p];
        const Unit t = physics->timeUnit();
        if (!t.name().isEmpty()) {
            if (_timeUnit.name().isEmpty()) {
                _timeUnit = t;
            } else if (t != _timeUnit) {
                error = tr("Assembler error: time unit conflict between physics - [%1]x[%2]")
                            .arg(t.name(), _timeUnit.name());
                return false;
            }
        }
        for (int d = 0; d < 64; ++d) {
            // Only dofs the physics really put on some node are checked. The 64-bit constant is
            // needed because shifting a plain int stops being defined long before bit 63.
            if (!(physicsMasks[p] & (uint64_t(1) << d)))
                continue;
            const Unit u = physics->dofUnit(d);
            if (u.name().isEmpty())
                continue;
            if (_dofUnits[d].name().isEmpty()) {
                _dofUnits[d] = u;
            } else if (u != _dofUnits[d]) {
                error = tr("Error mapping degrees of freedom: unit conflict between physics for dof %1 - [%2]x[%3]")
                            .arg(d)
                            .arg(u.name(), _dofUnits[d].name());
                return false;
            }
        }
    }
    return true;
}

// Gathers the fixed values of all physics, drops those that do not apply and stores the rest in
// one array. Bad or conflicting conditions only add warnings; a physics that fails to deliver its
// list is an error.
bool OvpFemAssembler::fillFixedDofMap(QHash<int, uint64_t>& fixedMasks, const QVector<uint64_t>* nodeMasks,
                                      const QHash<int, uint64_t>* addedMasks, QString& warnings, QString& error)
{
    warnings.clear();
    // The list of physics with varying conditions is collected only while it is empty, so a
    // repeated call does not append the same physics twice.
    const bool collectVariable = _variableBcPhysics.isEmpty();
    // The map sorts by node and then by dof. The value array relies on this: a node's values end
    // up side by side in rising dof order, the same order in which its template numbers fixed
    // dofs.
    QMap<QPair<int, int>, double> bcs;
    for (OvpFemPhysics* physics : _physics) {
        QList<int> nodes, dofs;
        QList<double> values;
        bool constant = true;
        if (!fetchFixedBcs(physics, nodes, dofs, values, constant, error))
            return false;
        if (collectVariable && !constant && !nodes.isEmpty())
            _variableBcPhysics.append(physics);
        const int count = std::min(nodes.size(), std::min(dofs.size(), values.size()));
        for (int k = 0; k < count; ++k) {
            const QPair<int, int> key(tgi(nodes[k]), dofs[k]);
            auto it = bcs.find(key);
            if (it == bcs.end()) {
                bcs.insert(key, values[k]);
                continue;
            }
            // Values closer than 1e-12, or within 1e-8 of the larger magnitude, count as equal.
            // 100 and 100.0000005 differ by 5e-7, below the limit of about 1e-6, and pass
            // silently, whereas 100 and 100.001 give a warning. The first value is kept either
            // way.
            const double a = it.value(), b = values[k], diff = std::abs(a - b);
            if (diff < 1e-12 || diff <= std::max(std::abs(a), std::abs(b)) * 1e-8)
                continue;
            warnings += tr("Physics '%1' returned a fixed boundary condition for node %2, dof %3, with value %4, "
                           "that conflicted with a previously returned value (%5). The new value will be ignored.\n")
                            .arg(physics->id())
                            .arg(nodes[k] + 1)
                            .arg(dofs[k])
                            .arg(b)
                            .arg(a);
        }
    }

    _nodeFixedBase.clear();
    _fixedValues.clear();
    _prevFixedValues.clear();
    _fixedValues.reserve(bcs.size());
    fixedMasks.clear();
    int previousNode = -1;
    for (auto it = bcs.begin(); it != bcs.end(); ++it) {
        const int node = it.key().first, dof = it.key().second;
        bool valid = node >= 0 && node < _len && dof >= 0 && dof < 64;
        if (valid) {
            const uint64_t bit = uint64_t(1) << dof;
            // A condition applies only to a dof that exists on the node: in the given masks during
            // init, otherwise in the node's present template, free or fixed, or among the added
            // dofs.
            if (nodeMasks)
                valid = ((*nodeMasks)[node] & bit) != 0;
            else
                valid = _templates[_nodeTemplate[node]].dofMap[dof] >= 0 || (addedMasks->value(node, 0) & bit);
        }
        if (!valid) {
            warnings += tr("A physics returned a fixed boundary condition at node %1 for an invalid dof (%2). The "
                           "boundary condition will be ignored.\n")
                            .arg(node + 1)
                            .arg(dof);
            continue;
        }
        // The base is the slot of the node's first fixed value. If node 3 fixes two dofs and node
        // 7 one, their bases are 0 and 2. Skipped conditions take no slot, so the slots stay in
        // step with the fixed masks.
        if (node != previousNode) {
            _nodeFixedBase.insert(node, _fixedValues.size());
            previousNode = node;
        }
        _fixedValues.append(it.value());
        fixedMasks[node] |= uint64_t(1) << dof;
    }
    if (!warnings.isEmpty())
        warnings.prepend(tr("There where warnings while processing fixed boundary conditions:\n"));
    return true;
}

bool OvpFemAssembler::fetchFixedBcs(OvpFemPhysics* physics, QList<int>& nodes, QList<int>& dofs,
                                    QList<double>& values, bool& constant, QString& error) const
{
    try {
        if (physics->fixedNodalDofsBc(nodes, dofs, values, constant))
            return true;
        // A plain false from the physics becomes an error text here. Below, bad_alloc is passed on
        // so that init() can report it as a memory problem, while other exceptions are turned into
        // text.
        error = tr("Error while retrieving fixed boundary conditions for physics '%1'").arg(physics->id());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        error = tr("Exception cought while retrieving fixed boundary conditions for physics '%1':\n  %2")
                    .arg(physics->id(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}

int OvpFemAssembler::fecthDofStatevar(int dof, QString& error)
{
    auto it = _dofStateVarLookup.constFind(dof);
    if (it != _dofStateVarLookup.constEnd())
        return it.value();
    OvStateVar* sv = nullptr;
    const Unit unit = _dofUnits.isEmpty() ? Unit() : _dofUnits[dof];
    OvValueAccessor* accessor = _mesh->stateVarAccessorFromDof(dof, unit, &sv);
    if (!accessor || !sv) {
        // The accessor may exist even though no state variable was found, and nobody else would
        // release it on this path.
        delete accessor;
        error = tr("Error mapping degrees of freedom: no node state variable holds dof %1.").arg(dof);
        return -1;
    }
    const int index = _stateVars.size();
    _stateVars.append(qMakePair(sv, accessor));
    // All components of the variable are registered at once. After dof 0 of a two-component
    // variable has been looked up, dof 1 finds the same entry and no second accessor is made.
    for (int c = 0; c < sv->dim(); ++c)
        _dofStateVarLookup.insert(sv->baseDof() + c, index);
    return index;
}

// Returns the number of the template for this pair of masks, or -1 with an error. Nodes with equal
// masks share one template, so the table stays small however large the mesh is.
int OvpFemAssembler::fecthNodeTemplate(uint64_t mask, uint64_t fixedMask, int linearNode, QString& error)
{
    const QPair<uint64_t, uint64_t> key(mask, fixedMask);
    auto found = _templateLookup.constFind(key);
    if (found != _templateLookup.constEnd())
        return found.value();
    if (_templates.size() >= maxTemplates) {
        error = tr("Assembler error: more than 256 distinct node templates.");
        return -1;
    }
    TemplateData t;
    QVector<int> fixedSv, fixedDim;
    // Free dofs count from 0 and fixed ones from 64, so one table tells them apart, and -1 marks
    // an absent dof. With dofs 0, 1 and 2 present and dof 1 fixed, the entries are 0, 64 and 1.
    int f = 0, g = 64;
    for (int d = 0; d < 64; ++d) {
        const uint64_t bit = uint64_t(1) << d;
        if (!(fixedMask & bit) && !(mask & bit)) {
            t.dofMap[d] = -1;
            continue;
        }
        const int sv = fecthDofStatevar(d, error);
        if (sv < 0)
            return -1;
        const int component = d - _stateVars[sv].first->baseDof();
        if (fixedMask & bit) {
            t.dofMap[d] = g++;
            fixedSv.append(sv);
            fixedDim.append(component);
        } else {
            t.dofMap[d] = f++;
            t.stateVarIndex.append(sv);
            t.stateVarDim.append(component);
        }
    }
    t.numDofs = f;
    _maxNodeDof = std::max(_maxNodeDof, f);
    for (int p = 0; p < f;) {
        const int s = _stateVars[t.stateVarIndex[p]].first->dim();
        // Looks for a run of free dofs that covers a state variable completely and marks its first
        // entry with -1. For a two-component variable with both free, the components 0, 1 become
        // -1, 1. If either one is fixed, they keep their plain numbers.
        bool complete = t.stateVarDim[p] == 0 && s > 1 && p + s - 1 < f;
        for (int q = 1; complete && q < s; ++q)
            complete = t.stateVarIndex[p + q] == t.stateVarIndex[p] && t.stateVarDim[p + q] == q;
        if (complete) {
            t.stateVarDim[p] = -1;
            p += s;
        } else {
            ++p;
        }
    }
    // The fixed entries go behind the free ones, so the offset of a free equation within its node
    // can index these lists directly, as stateVar() does.
    t.stateVarIndex += fixedSv;
    t.stateVarDim += fixedDim;

    const int index = _templates.size();
    _templates.append(t);
    _templateLookup.insert(key, index);

    const bool ghost = linearNode >= _mesh->numNodes();
    for (int p = 0; p < t.stateVarIndex.size(); ++p) {
        // Components of one variable stand next to each other, so comparing with the previous
        // entry avoids testing the same variable again within a run.
        if (p > 0 && t.stateVarIndex[p] == t.stateVarIndex[p - 1])
            continue;
        OvStateVar* sv = _stateVars[t.stateVarIndex[p]].first;
        const OvAffectedNodes nodes = sv->info()->affectedNodes();
        // A variable stored only on geometry nodes has no place for a ghost's dof, and one stored
        // only on ghosts has none for an ordinary node.
        if ((nodes == OV_AFFECTED_GEOMETRY && ghost) || (nodes == OV_AFFECTED_GHOST && !ghost)) {
            error = tr("Dof from state var '%1' can't be bound to node %2 due to incompatible data storage (%3).")
                        .arg(sv->id())
                        .arg(linearNode + 1)
                        .arg(sv->info()->affectedNodesStr());
            return -1;
        }
    }
    return index;
}

void OvpFemAssembler::initDofToNodeIndex(int firstNode)
{
    _dofToNode.resize(_numDof);
    if (firstNode >= _len)
        return;
    // Filling can start in the middle because the node's first equation is known. Entries before
    // it are left as resize() kept them.
    int e = _nodeIndex[firstNode];
    for (int n = firstNode; n < _len; ++n) {
        const int count = _templates[_nodeTemplate[n]].numDofs;
        for (int i = 0; i < count && e < _numDof; ++i)
            _dofToNode[e++] = n;
    }
}

void OvpFemAssembler::initUpdateDofPhysicsList()
{
    _updateDofPhysics.clear();
    for (OvpFemPhysics* physics : _physics) {
        bool a = false, b = false, c = false;
        if (physics->dofByElement(&a, &b, &c) && !a && b && c)
            _updateDofPhysics.append(physics);
    }
}

// Reports the special cases by value: -1 for a node or dof that is not there, -2 for a dof that
// was removed as fixed. extendedDofIndex() throws for the first case and encodes the slot for the
// second.
int OvpFemAssembler::dofIndex(int node, int dof) const
{
    const int n = tgi(node);
    if (n < 0 || n >= _len || dof < 0 || dof >= 64)
        return -1;
    const int entry = _templates[_nodeTemplate[n]].dofMap[dof];
    if (entry < 0)
        return -1;
    if (entry >= 64)
        return -2;
    return _nodeIndex[n] + entry;
}

int OvpFemAssembler::extendedDofIndex(int linearNode, int dof) const
{
    if (linearNode < 0 || linearNode >= _len || dof < 0 || dof >= 64)
        throw std::out_of_range("dof outside the assembler's nodes");
    const int entry = _templates[_nodeTemplate[linearNode]].dofMap[dof];
    if (entry < 0)
        throw std::out_of_range("the node does not have the dof");
    if (entry < 64)
        return _nodeIndex[linearNode] + entry;
    // The extra -1 keeps fixed slot 0 apart from equation 0. With base 2 and entry 65 the slot is
    // 3 and the result -4, which dofFixedValue() turns back into 3.
    return -(_nodeFixedBase.value(linearNode, 0) + entry - 64) - 1;
}

double OvpFemAssembler::dofFixedValue(int equation) const
{
    const int i = -equation - 1;
    // Equations of free dofs give a negative index here and therefore the value 0.
    return i >= 0 && i < _fixedValues.size() ? _fixedValues[i] : 0.0;
}

// The caller provides room for all dofs of the element; the index rows have it because they are
// sized for the largest element. An unknown dof throws out of here, and the add functions turn
// that into a failed add.
int OvpFemAssembler::fillIndexMap(const OvElement* element, int physicsIndex, int* indices,
                                  const OvElementDof*& map) const
{
    map = _physics[physicsIndex]->dofMapping(element);
    if (!map)
        return 0;
    const int n = map->numDof();
    for (int i = 0; i < n; ++i)
        indices[i] = extendedDofIndex(tgi(element->nodeIndex(map->node(i))), map->dof(i));
    return n;
}

int OvpFemAssembler::numElementDof(const OvElement* element, int physicsIndex) const
{
    const OvElementDof* map = _physics[physicsIndex]->dofMapping(element);
    return map ? map->numDof() : 0;
}

OvStateVar* OvpFemAssembler::stateVar(int equation) const
{
    // Works only after initDofToNodeIndex() has filled the table. Until then, and for the negative
    // numbers of fixed dofs, the answer is null.
    if (equation < 0 || equation >= _dofToNode.size())
        return nullptr;
    const int n = _dofToNode[equation];
    const TemplateData& t = _templates[_nodeTemplate[n]];
    return _stateVars[t.stateVarIndex[equation - _nodeIndex[n]]].first;
}

int OvpFemAssembler::svGroupId(int equation) const
{
    const OvStateVar* sv = stateVar(equation);
    return sv ? sv->groupId() : -1;
}

template <class F>
bool OvpFemAssembler::forEachElementEquations(F&& f)
{
    // All elements are written to the calling thread's one row, so the callback must finish with
    // the numbers before it returns. A false from it ends the whole traversal.
    int* row = _indexBuffers + threadRow() * _indexRowInts;
    for (int p = 0; p < _physics.size(); ++p) {
        const bool ok = forEachActiveElement(_physics[p], [&](const OvElement* e) {
            const OvElementDof* map = nullptr;
            return f(row, fillIndexMap(e, p, row, map));
        });
        if (!ok)
            return false;
    }
    return true;
}

bool OvpFemAssembler::initSparseLayout(OvSparseMatrixLayoutBuilder* builder)
{
    if (!builder || !builder->begin(_numDof, OvSparseMatrixLayoutBuilder::nnzEstimative(_mesh, _maxNodeDof)))
        return false;
    const bool ok = forEachElementEquations([&](const int* row, int n) {
        for (int j = 0; j < n; ++j) {
            // Fixed dofs have no row or column in the matrix. An element with equations 4, -1, 7
            // adds the entries (4,4), (4,7), (7,4) and (7,7).
            if (row[j] < 0)
                continue;
            for (int k = 0; k < n; ++k)
                if (row[k] >= 0 && !builder->addEntry(row[j], row[k]))
                    return false;
        }
        return true;
    });
    return ok && builder->end();
}

// Here the negative numbers of fixed dofs are passed on to the pattern together with the others.
// Running out of memory gives false, upon which beginAssembly() falls back to the batch insert.
bool OvpFemAssembler::beginPatternInsert()
{
    OvCliquePattern pattern;
    try {
        forEachElementEquations([&](const int* row, int n) {
            pattern.addClique(row, n);
            return true;
        });
    } catch (const std::bad_alloc&) {
        return false;
    }
    return _matrices->beginPatternInsert(pattern);
}

bool OvpFemAssembler::beginAssembly()
{
    if (!_valid) {
        OV_LOG(assemblerLogger(), ErrorLevel,
               tr("Assembler is invalid after a failed update; a full update is needed."));
        return false;
    }
    _matrices->clearGlobalMatrices(true);
    _vectors->clearGlobalVectors();
    // When only vectors are enabled, no way of inserting matrix entries has to be prepared.
    if (_matrices->numEnabledTypes() == 0)
        return true;
    if (_matrices->supportsSparseLayouts()) {
        // The layout is built from the elements only while it is empty; later assemblies reuse it
        // and just refill the values.
        if (_matrices->emptyLayout())
            return initSparseLayout(_matrices->layoutBuilder());
        return true;
    }
    if (_matrices->supportsBatchInsert()) {
        // Adds summed where the elements put them need no list of every
        // add beside the matrix, which is several times its size.
        if (_matrices->supportsPatternInsert() && beginPatternInsert())
            return true;
        // The product is formed in 64 bits because it soon exceeds an int: 60 dofs per element and
        // a million cells already give 3.6e9. The smaller of the two estimates sizes the insert.
        const quint64 bound = quint64(_maxElementDof) * quint64(_maxElementDof) *
                              quint64(_mesh->numActiveCells()) * quint64(_physics.size());
        return _matrices->beginBatchInsert(size_t(std::min(_nnzEstimate, bound)));
    }
    return true;
}

bool OvpFemAssembler::endAssembly(bool abandon)
{
    // Closes the insert opened by beginAssembly(), so it is needed after a failed traversal too,
    // with abandon set.
    if (_matrices->numEnabledTypes() > 0 && _matrices->supportsBatchInsert())
        return _matrices->endBatchInsert(abandon);
    return true;
}

void OvpFemAssembler::setDisjointRows(bool on)
{
    // With disjoint rows on, the caller promises that elements added at the same time share no
    // equations, because the adders then run without the locker. Turning it off keeps the thread
    // flags, so the counts can still be read afterwards.
    _disjointRows = on;
    if (on)
        _addingThreads.assign(size_t(_numIndexRows), 0);
}

void OvpFemAssembler::endColor()
{
    if (_matrices->numEnabledTypes() > 0 && _matrices->supportsBatchInsert())
        _matrices->endAddPhase();
}

int OvpFemAssembler::elementThreads() const
{
    return int(std::count(_addingThreads.begin(), _addingThreads.end(), 1));
}

int OvpFemAssembler::elementWorkerThreads() const
{
    // Slot 0 is left out, so only the workers are counted. The test for an empty list is needed
    // because begin() + 1 is not defined on it.
    return _addingThreads.empty() ? 0 : int(std::count(_addingThreads.begin() + 1, _addingThreads.end(), 1));
}

void OvpFemAssembler::setPartitions(int partitions)
{
    // The locker is created at the end of init(), so a call before that has no effect.
    if (_locker)
        _locker->setNumPartitions(_numDof, partitions);
}

// Returns the equations of the element, negative for fixed dofs, or null on failure. The pointer
// refers to the thread's own index row, so the next element added on that thread overwrites it.
const int* OvpFemAssembler::addElementData(const OvElement* element, int physicsIndex,
                                           const OvpFemAssemblerMatrixCombiner* mc,
                                           const OvpFemAssemblerVectorCombiner* vc)
{
    if (!_valid)
        return nullptr;
    const int thread = threadRow();
    // Each thread writes its own byte, once per traversal.
    if (_disjointRows && !_addingThreads[size_t(thread)])
        _addingThreads[size_t(thread)] = 1;
    int* row = _indexBuffers + thread * _indexRowInts;
    const OvElementDof* map = nullptr;
    int n = 0;
    try {
        n = fillIndexMap(element, physicsIndex, row, map);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!addMappedMatrixData(n, row, map, mc, vc))
        return nullptr;
    return row;
}

bool OvpFemAssembler::addLocalMatrixData(OvMatrixDof& map, const OvpFemAssemblerMatrixCombiner* mc,
                                         const OvpFemAssemblerVectorCombiner* vc)
{
    const int n = map.numDof();
    // An empty map counts as success, even while the assembler is invalid.
    if (n == 0)
        return true;
    if (!_valid)
        return false;
    // The equations are stored in the map itself, not in an index row, so they stay available to
    // the caller and their number is not bound by the largest element.
    QVector<int>& eq = map.globalDofMap();
    try {
        eq.resize(n);
        for (int i = 0; i < n; ++i)
            eq[i] = extendedDofIndex(tgi(map.node(i)), map.dof(i));
    } catch (const std::exception&) {
        return false;
    }
    return addMappedMatrixData(n, eq.constData(), &map, mc, vc);
}

bool OvpFemAssembler::addMappedMatrixData(int count, const int* equations, const OvDofMap* map,
                                          const OvpFemAssemblerMatrixCombiner* mc,
                                          const OvpFemAssemblerVectorCombiner* vc)
{
    // Only a worker thread without disjoint rows gets the locker. Adds from the main thread run
    // unlocked, as do those made while the rows are disjoint.
    OvpFemLocker* locker = _disjointRows || OvThreadManager::inMainThread() ? nullptr : _locker;
    try {
        if (_matrices->numEnabledTypes() > 0) {
            _matrixAdder->addLocalMatrices(count, equations, map, mc, locker);
            if (_debugMatrixAdder)
                _debugMatrixAdder->addLocalMatrices(count, equations, map, mc, locker);
        }
        if (_vectors->numEnabledTypes() > 0) {
            _vectorAdder->addLocalVectors(count, equations, map, vc, locker);
            if (_debugVectorAdder)
                _debugVectorAdder->addLocalVectors(count, equations, map, vc, locker);
        }
    } catch (const std::bad_alloc&) {
        OV_LOG(assemblerLogger(), TraceLevel, tr("Out of memory while assembling elements."));
        return false;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
