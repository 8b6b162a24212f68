// OvpFemAssembler: updates, remapping and the transfers between global
// vectors and node state variables.

#include "assembly/OvpFemAssembler.h"

#include "assembly/OvpFemVectorSet.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "physics/OvpFemPhysics.h"

#include <QCoreApplication>

#include <climits>
#include <new>
#include <stdexcept>

const OvLogCategory& assemblerLogger();

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OvpFemAssembler", text);
}

QString invalidText()
{
    return tr("Assembler is invalid after a failed update; a full update is needed.");
}

int bitCount(uint64_t m)
{
    return __builtin_popcountll(m);
}

}  // namespace

// Brings the numbering in line with a changed model by the cheapest route the flags allow: new
// fixed values alone, an incremental change, or cleanup and init. A true return can still leave
// warnings in error. Once the second or third route has begun, a failure leaves the assembler
// invalid, and then just a full update is accepted.
bool OvpFemAssembler::update(int flags, QString& error)
{
    error.clear();
    const bool full = flags & (DofsRemoved | ElementsRemoved | FullUpdate);
    if (!_valid && !full) {
        error = invalidText();
        return false;
    }
    // Nothing but fixed values changed, so the numbering, the sizes and the remap table stay as
    // they are and the values are overwritten in their slots.
    if ((flags & FixedBcsUpdate) && !(flags & ~(FixedBcsUpdate | FixedBcsKeepOld))) {
        // Must come before the new values are written, or the old ones would be lost. With
        // FixedBcsKeepOld the previous values stay those of an earlier update.
        if (!(flags & FixedBcsKeepOld))
            _prevFixedValues = _fixedValues;
        return updateFixedBcValues(error);
    }

    _remapValid = false;
    _remap.clear();
    const bool tracking = flags & RemapTracking;
    QVector<QPair<int, int>> pairs;
    // Marked invalid first: an update that stops half-way leaves nothing
    // that may be assembled.
    _valid = false;
    try {
        // Records the old numbering while it still exists; both routes below replace it.
        if (tracking)
            saveNodeDofInfo(pairs);
    } catch (const std::bad_alloc&) {
        error = tr("Error allocating temporary memory for remap tracking.");
        return false;
    }

    if (full || !fastUpdate()) {
        // Read before cleanup, as these settings are derived from the very tables that are
        // rebuilt: a filled dof-to-node table or template lookup means that the option was on.
        const bool dofToNode = !_dofToNode.isEmpty();
        const bool fast = !_templateLookup.isEmpty();
        OvpFemMatrixSet* matrices = _matrices;
        OvpFemVectorSet* vectors = _vectors;
        const GhostDofMode ghost = _ghostDofs ? GhostDofsOn : GhostDofsOff;
        cleanup();
        if (!init(matrices, vectors, _fixedMode, ghost, fast, dofToNode, _numThreads, error))
            return false;
        if (!tracking)
            return true;
        // After a successful init the text holds warnings, which are put back once the remap is
        // built.
        const QString warnings = error;
        if (!buildRemapInfo(pairs, error))
            return false;
        error = warnings;
        return true;
    }

    try {
        // FixedBcsAll wins if both are set. It revisits the conditions of all nodes,
        // FixedBcsChanged just those of nodes touched by added dofs.
        const int conditionChange = (flags & FixedBcsAll) ? FixedBcsAll : (flags & FixedBcsChanged) ? FixedBcsChanged : 0;
        const bool dofs = flags & DofsAdded, elements = flags & ElementsAdded;
        const QList<OvpFemPhysics*>& physics = dofs && !elements ? _updateDofPhysics : _physics;
        // Element lists to visit: either one list shared by all physics, or one per entry of
        // physics in the same order.
        QList<QList<int>> lists;
        if (elements) {
            // Copied and then cleared, so that the next update does not count the same cells
            // again.
            const QList<int> added = _mesh->addedCells();
            _mesh->clearAddedCells();
            if (!dofs) {
                lists.append(added);
            } else {
                // With cells 10 and 11 added, three physics, and the second one reporting changed
                // element 4, the lists become {10, 11}, {10, 11, 4} and {10, 11}. Each physics in
                // _updateDofPhysics must also be in _physics, or indexOf gives -1.
                for (int i = 0; i < _physics.size(); ++i)
                    lists.append(added);
                for (OvpFemPhysics* p : _updateDofPhysics) {
                    lists[_physics.indexOf(p)] += p->changedElements();
                    p->clearChangedElements();
                }
            }
        } else if (dofs) {
            for (OvpFemPhysics* p : _updateDofPhysics) {
                lists.append(p->changedElements());
                p->clearChangedElements();
            }
        }

        if ((flags & (NodesAdded | DofsAdded | ElementsAdded)) ||
            (_fixedMode == RemoveFixedDofs && conditionChange == FixedBcsAll)) {
            if (!updateTranslationStructures(physics, lists, conditionChange, error))
                return false;
        }
        const QString warnings = error;
        // The set of fixed dofs is unchanged and just the values are new. This runs after the
        // structures are updated, because the slots are looked up in the current numbering.
        if (_fixedMode == RemoveFixedDofs && conditionChange == 0 && (flags & FixedBcsUpdate)) {
            if (!(flags & FixedBcsKeepOld))
                _prevFixedValues = _fixedValues;
            if (!updateFixedBcValues(error))
                return false;
            // updateFixedBcValues replaced the text with its own warnings, so the earlier ones are
            // put in front.
            error.prepend(warnings);
        }
        // Needs the final numbering, so it follows all changes to templates and node indices.
        if (tracking && !buildRemapInfo(pairs, error))
            return false;
        if (!resizeSets(error, true))
            return false;
    } catch (const std::bad_alloc&) {
        error = tr("Error allocating memory for updating the assembler dof mapping.");
        return false;
    }
    // Reached when all steps succeeded; each earlier return leaves the flag false.
    _valid = true;
    return true;
}

// Fetches the conditions of the physics in _variableBcPhysics again and overwrites their slots. It
// neither adds nor frees fixed dofs. If a node and dof are given twice, the later value wins.
bool OvpFemAssembler::updateFixedBcValues(QString& error)
{
    QString warnings;
    for (OvpFemPhysics* physics : _variableBcPhysics) {
        QList<int> nodes, dofs;
        QList<double> values;
        bool constant = true;
        if (!fetchFixedBcs(physics, nodes, dofs, values, constant, error))
            return false;
        // The three lists are read in parallel, so the shortest one sets the limit.
        const int count = std::min(nodes.size(), std::min(dofs.size(), values.size()));
        for (int k = 0; k < count; ++k) {
            // Only dofs fixed in the current numbering have a slot.
            if (dofIndex(nodes[k], dofs[k]) != -2) {
                warnings += tr("A fixed boundary condition at node %1 for dof %2 is not fixed in the current "
                               "numbering and is ignored.\n")
                                .arg(nodes[k] + 1)
                                .arg(dofs[k]);
                continue;
            }
            // A fixed dof has a negative extended index: -3 means slot 2 of _fixedValues.
            _fixedValues[-extendedDofIndex(tgi(nodes[k]), dofs[k]) - 1] = values[k];
        }
    }
    error = warnings;
    return true;
}

// Moves a node to the template for the given dof masks and keeps the dof totals in step. Bits of
// fixedMask must also be set in fullMask, since the free count is the difference of the two bit
// counts. _nodeIndex is not touched, so the caller must renumber afterwards.
bool OvpFemAssembler::applyNodeTemplate(int node, uint64_t fullMask, uint64_t fixedMask,
                                        QMap<int, int>& freeChanges, QString& error)
{
    const TemplateData& old = _templates[_nodeTemplate[node]];
    // Both counts are copied before the template is fetched, because fetching may add to
    // _templates and the reference old might then no longer be valid.
    const int oldFixed = old.stateVarIndex.size() - old.numDofs;
    const int oldFree = old.numDofs;
    const int t = fecthNodeTemplate(fullMask, fixedMask, node, error);
    if (t < 0)
        return false;
    if (t == _nodeTemplate[node])
        return true;
    _nodeTemplate[node] = uint8_t(t);
    // With fullMask 0b111, fixedMask 0b001 and an old template of one free and no fixed dof,
    // freeChange is 2 - 1 = 1 and fixedChange is 1. _numDof then grows by 1 and _numTotalDof by 2.
    const int freeChange = (bitCount(fullMask) - bitCount(fixedMask)) - oldFree;
    const int fixedChange = bitCount(fixedMask) - oldFixed;
    if (freeChange != 0)
        freeChanges.insert(node, freeChange);
    _numDof += freeChange;
    _numTotalDof += freeChange + fixedChange;
    return true;
}

// Extends the numbering in place: append new nodes, collect the dofs of the listed elements,
// collect fixed dofs, switch node templates, then renumber. The order matters, as each stage reads
// the result of the one before. A false return can leave the tables half changed; update then
// keeps the assembler invalid.
bool OvpFemAssembler::updateTranslationStructures(const QList<OvpFemPhysics*>& physics,
                                                  const QList<QList<int>>& lists, int conditionChange,
                                                  QString& error)
{
    QString warnings;
    const int newLen = _ghostDofs ? _mesh->totalNumNodes() : _mesh->numNodes();
    if (newLen > _len) {
        const int first = _len;
        _nodeIndex.resize(newLen);
        _nodeTemplate.resize(newLen);
        _len = newLen;
        for (int n = first; n < newLen; ++n) {
            // New nodes start without dofs, on the template for empty masks. They get their dofs
            // below if a listed element uses them.
            _nodeIndex[n] = _numDof;
            const int t = fecthNodeTemplate(0, 0, n, error);
            if (t < 0)
                return false;
            _nodeTemplate[n] = uint8_t(t);
        }
    }

    QHash<int, uint64_t> added;
    QVector<uint64_t> physicsMasks(_physics.size(), 0);
    if (!lists.isEmpty()) {
        int maxDof = 0;
        quint64 nnz = 0;
        for (int i = 0; i < physics.size(); ++i) {
            const int p = _physics.indexOf(physics[i]);
            // A single list serves every physics; otherwise list i belongs to physics[i].
            const QList<int>& list = lists.size() == 1 ? lists.first() : lists.value(i);
            for (int c : list) {
                const OvCell* cell = _mesh->cell(c);
                if (cell)
                    addElementMasks(p, static_cast<const OvElement*>(cell), nullptr, &added, physicsMasks, maxDof,
                                    nnz);
            }
        }
        // The index buffers just grow here; a smaller maximum leaves them alone.
        if (maxDof > _maxElementDof)
            sizeIndexBuffers(maxDof);
        _nnzEstimate += nnz;
    }

    QHash<int, uint64_t> fixedMasks;
    // Whether the set of fixed dofs is collected anew. If not, the nodes keep the fixed dofs of
    // their present template.
    const bool refix = _fixedMode == RemoveFixedDofs && conditionChange != 0;
    if (refix && !fillFixedDofMap(fixedMasks, nullptr, &added, warnings, error))
        return false;
    if (!lists.isEmpty() && !fillUnitMap(physicsMasks, error))
        return false;

    // Turns a template back into masks. A dofMap entry is negative for an absent dof, 0 to 63 for
    // the position of a free one and 64 + k for the k-th fixed one. So dofMap[2] = 0 and dofMap[3]
    // = 64 give full 0b1100 and fixed 0b1000.
    auto currentMasks = [this](int node, uint64_t* full, uint64_t* fixed) {
        const TemplateData& t = _templates[_nodeTemplate[node]];
        *full = *fixed = 0;
        for (int d = 0; d < 64; ++d) {
            if (t.dofMap[d] >= 0)
                *full |= uint64_t(1) << d;
            if (t.dofMap[d] >= 64)
                *fixed |= uint64_t(1) << d;
        }
    };
    QMap<int, int> freeChanges;
    for (auto it = added.begin(); it != added.end(); ++it) {
        uint64_t full, fixed;
        currentMasks(it.key(), &full, &fixed);
        // Dofs the node already has are kept, because the listed elements are just some of those
        // around it.
        full |= it.value();
        if (refix)
            fixed = fixedMasks.value(it.key(), 0);
        if (!applyNodeTemplate(it.key(), full, fixed, freeChanges, error))
            return false;
    }
    // Nodes without new dofs can still gain or lose conditions. A node that has fixed dofs now but
    // none collected is visited too, or it would stay fixed. Nodes in added were handled above
    // with their new dofs.
    if (_fixedMode == RemoveFixedDofs && conditionChange == FixedBcsAll) {
        for (int n = 0; n < _len; ++n) {
            if (added.contains(n))
                continue;
            uint64_t full, fixed;
            currentMasks(n, &full, &fixed);
            const uint64_t collected = fixedMasks.value(n, 0);
            if ((collected || fixed) && !applyNodeTemplate(n, full, collected, freeChanges, error))
                return false;
        }
    }

    // Renumber from the first node whose free dof count changed.
    const int firstNode = freeChanges.isEmpty() ? 0 : freeChanges.firstKey();
    int e = firstNode < _len ? _nodeIndex[firstNode] : _numDof;
    for (int n = firstNode; n < _len; ++n) {
        _nodeIndex[n] = e;
        e += _templates[_nodeTemplate[n]].numDofs;
    }

    // Slots may have moved, so the old previous values cannot be carried over by index and are
    // read from the state variables instead. This needs the new templates in place.
    if (refix)
        previousFixedValuesFromState();
    if (!_dofToNode.isEmpty())
        initDofToNodeIndex(firstNode);
    error = warnings;
    return true;
}

// Lists (node, dof) for each free equation, so that a pair's position in the list is its old
// equation number. A stateVarDim of -1 marks a variable stored as a whole and counts as component
// 0.
void OvpFemAssembler::saveNodeDofInfo(QVector<QPair<int, int>>& pairs) const
{
    pairs.reserve(_numDof + 1);
    for (int n = 0; n < _len; ++n) {
        const TemplateData& t = _templates[_nodeTemplate[n]];
        for (int p = 0; p < t.numDofs; ++p) {
            const int c = std::max(t.stateVarDim[p], 0);
            pairs.append(qMakePair(n, _stateVars[t.stateVarIndex[p]].first->baseDof() + c));
        }
    }
    // Sentinel that is greater than every real key, so the scan in buildRemapInfo ends on it
    // without matching.
    pairs.append(qMakePair(INT_MAX, 64));
}

// Walks the old and new numbering side by side and stores for each new equation the old one, or -1
// if the dof is new. Old pairs (0,1), (0,2), (1,1) and a new dof (0,3) give 0, 1, -1, 2. Both
// sequences must rise by node and then dof, since the cursor never goes back.
bool OvpFemAssembler::buildRemapInfo(const QVector<QPair<int, int>>& pairs, QString& error)
{
    try {
        _remap.resize(_numDof);
    } catch (const std::bad_alloc&) {
        error = tr("Error allocating memory for remap tracking.");
        return false;
    }
    int cursor = 0, e = 0;
    for (int n = 0; n < _len; ++n) {
        const TemplateData& t = _templates[_nodeTemplate[n]];
        for (int p = 0; p < t.numDofs; ++p) {
            const QPair<int, int> key(n, _stateVars[t.stateVarIndex[p]].first->baseDof() +
                                             std::max(t.stateVarDim[p], 0));
            // Stops at the sentinel at the latest, so pairs[cursor] below is always a valid entry.
            while (cursor < pairs.size() - 1 && pairs[cursor] < key)
                ++cursor;
            _remap[e++] = pairs[cursor] == key ? cursor : -1;
        }
    }
    _remapValid = true;
    return true;
}

// Needs a preceding update with RemapTracking; entries of result beyond the remap table are not
// written. The two vectors must be distinct, because an old value may be read after its place in
// result was filled.
void OvpFemAssembler::remapData(const arma::Col<double>& old, arma::Col<double>& result, double defaultValue) const
{
    const int n = std::min(int(result.n_elem), _remap.size());
    for (int i = 0; i < n; ++i) {
        const int r = _remap[i];
        result(i) = r >= 0 && r < int(old.n_elem) ? old(r) : defaultValue;
    }
}

void OvpFemAssembler::remapData(arma::Col<double>& v, double defaultValue) const
{
    // The copy is needed because set_size does not keep the contents and the values move between
    // positions.
    const arma::Col<double> old = v;
    v.set_size(_numDof);
    remapData(old, v, defaultValue);
}

// Common gate of the transfers below: it refuses an invalid assembler as well as a wrong length,
// and logs the reason instead of throwing. The caller just gets false and no data has been moved.
bool OvpFemAssembler::checkSize(const arma::Col<double>& v, int expected, const char* what) const
{
    if (!_valid) {
        OV_LOG(assemblerLogger(), ErrorLevel, invalidText());
        return false;
    }
    if (int(v.n_elem) == expected)
        return true;
    OV_LOG(assemblerLogger(), ErrorLevel,
           tr("Solution transfer error: the %1 vector has %2 entries, expecting %3.")
               .arg(QLatin1String(what))
               .arg(v.n_elem)
               .arg(expected));
    return false;
}

// Writes the free dofs from the solution and the fixed dofs from _fixedValues into the node state
// variables. The factor scales the fixed values alone.
bool OvpFemAssembler::saveResultData(const arma::Col<double>& solution, double factor)
{
    if (!checkSize(solution, _numDof, "solution"))
        return false;
    for (int n = 0; n < _len; ++n) {
        const TemplateData& t = _templates[_nodeTemplate[n]];
        int e = _nodeIndex[n];
        for (int p = 0; p < t.numDofs;) {
            OvValueAccessor* acc = _stateVars[t.stateVarIndex[p]].second;
            const int idx = acc->adjustLinearIndex(n, _mesh);
            const int c = t.stateVarDim[p];
            // All components of the variable are free and lie in consecutive equations, so they
            // are written in one call, and both counters skip the whole block.
            if (c == -1) {
                const int size = acc->valueSize();
                acc->setValue(idx, solution.memptr() + e);
                p += size;
                e += size;
                continue;
            }
            if (acc->isScalar())
                acc->setScalarValue(idx, solution(e));
            else
                acc->setScalarValueAtDim(idx, c, solution(e));
            ++p;
            ++e;
        }
        // Nodes without fixed dofs have no entry here; the default 0 is then unused, as the loop
        // below does not run. With base 5, two free and two fixed dofs, p = 2 and 3 read slots 5
        // and 6.
        const int base = _nodeFixedBase.value(n, 0);
        for (int p = t.numDofs, k = 0; p < t.stateVarIndex.size(); ++p, ++k) {
            OvValueAccessor* acc = _stateVars[t.stateVarIndex[p]].second;
            const int idx = acc->adjustLinearIndex(n, _mesh);
            const double v = factor * _fixedValues[base + k];
            if (acc->isScalar())
                acc->setScalarValue(idx, v);
            else
                acc->setScalarValueAtDim(idx, t.stateVarDim[p], v);
        }
    }
    return true;
}

// Writes a single variable, given by its first dof number, to an accessor the caller chooses. Dofs
// absent from a node's template are skipped, so those components keep their present values.
bool OvpFemAssembler::saveResultData(const arma::Col<double>& solution, int baseDof, OvValueAccessor* accessor,
                                     double factor)
{
    if (!checkSize(solution, _numDof, "solution"))
        return false;
    const int size = accessor->valueSize();
    for (int n = 0; n < _len; ++n) {
        const TemplateData& t = _templates[_nodeTemplate[n]];
        const int e = _nodeIndex[n];
        const int idx = accessor->adjustLinearIndex(n, _mesh);
        const int base = _nodeFixedBase.value(n, 0);
        for (int j = 0; j < size && baseDof + j < 64; ++j) {
            const int entry = t.dofMap[baseDof + j];
            if (entry < 0)
                continue;
            if (entry < 64) {
                // setValue has written all components at once, so the remaining ones must not be
                // visited.
                if (t.stateVarDim[entry] == -1) {
                    accessor->setValue(idx, solution.memptr() + e + entry);
                    break;
                }
                if (size == 1)
                    accessor->setScalarValue(idx, solution(e + entry));
                else
                    accessor->setScalarValueAtDim(idx, t.stateVarDim[entry], solution(e + entry));
                continue;
            }
            // Entry 66 is the third fixed dof of the node: k = 2, slot base + 2. Its component is
            // found behind the free entries, at numDofs + k.
            const int k = entry - 64;
            const double v = factor * _fixedValues[base + k];
            if (size == 1)
                accessor->setScalarValue(idx, v);
            else
                accessor->setScalarValueAtDim(idx, t.stateVarDim[t.numDofs + k], v);
        }
    }
    return true;
}

// Takes one value per fixed slot, in the order of _fixedValues, and leaves free components alone
// unless clearFirst is set. Clearing zeroes the whole value at every node, including nodes without
// fixed dofs.
bool OvpFemAssembler::saveResultDataToFixedDofs(const arma::Col<double>& fixedVector, int baseDof,
                                                OvValueAccessor* accessor, bool clearFirst)
{
    if (!checkSize(fixedVector, numFixedDof(), "fixed dof"))
        return false;
    const int size = accessor->valueSize();
    const QVector<double> zeros(size, 0.0);
    for (int n = 0; n < _len; ++n) {
        const TemplateData& t = _templates[_nodeTemplate[n]];
        const int idx = accessor->adjustLinearIndex(n, _mesh);
        if (clearFirst)
            accessor->setValue(idx, zeros.constData());
        const int base = _nodeFixedBase.value(n, 0);
        for (int j = 0; j < size && baseDof + j < 64; ++j) {
            const int entry = t.dofMap[baseDof + j];
            // Catches absent dofs (negative) and free ones (0 to 63) in one test.
            if (entry < 64)
                continue;
            const int k = entry - 64;
            if (size == 1)
                accessor->setScalarValue(idx, fixedVector(base + k));
            else
                accessor->setScalarValueAtDim(idx, t.stateVarDim[t.numDofs + k], fixedVector(base + k));
        }
    }
    return true;
}

// Counterpart of saveResultData: walks the templates in the same order, so the equations match.
// Where a state variable has no value at a node, zeros are loaded.
bool OvpFemAssembler::loadResultData(arma::Col<double>& solution) const
{
    if (!checkSize(solution, _numDof, "solution"))
        return false;
    for (int n = 0; n < _len; ++n) {
        const TemplateData& t = _templates[_nodeTemplate[n]];
        int e = _nodeIndex[n];
        for (int p = 0; p < t.numDofs;) {
            OvValueAccessor* acc = _stateVars[t.stateVarIndex[p]].second;
            const double* v = acc->value(acc->adjustLinearIndex(n, _mesh));
            const int c = t.stateVarDim[p];
            if (c == -1) {
                const int size = acc->valueSize();
                for (int i = 0; i < size; ++i)
                    solution(e++) = v ? v[i] : 0.0;
                p += size;
                continue;
            }
            solution(e++) = v ? v[c] : 0.0;
            ++p;
        }
    }
    return true;
}

bool OvpFemAssembler::loadFixedData(arma::Col<double>& fixedVector) const
{
    if (!checkSize(fixedVector, numFixedDof(), "fixed dof"))
        return false;
    fillFixedData(fixedVector);
    return true;
}

void OvpFemAssembler::previousFixedValuesFromState()
{
    if (_fixedMode != RemoveFixedDofs)
        return;
    arma::Col<double> previous(_fixedValues.size(), arma::fill::zeros);
    // Calls fillFixedData directly: during an update _valid is false, and loadFixedData would
    // refuse to run.
    fillFixedData(previous);
    _prevFixedValues.resize(_fixedValues.size());
    for (int i = 0; i < _fixedValues.size(); ++i)
        _prevFixedValues[i] = previous(i);
}

// Visits just the nodes that have fixed dofs. Each value goes to its own slot, base + k, so the
// order of the nodes does not matter. The vector must already have one entry per fixed slot, as no
// size is checked here.
void OvpFemAssembler::fillFixedData(arma::Col<double>& fixedVector) const
{
    for (auto it = _nodeFixedBase.begin(); it != _nodeFixedBase.end(); ++it) {
        const int n = it.key();
        const TemplateData& t = _templates[_nodeTemplate[n]];
        for (int p = t.numDofs, k = 0; p < t.stateVarIndex.size(); ++p, ++k) {
            OvValueAccessor* acc = _stateVars[t.stateVarIndex[p]].second;
            const double* v = acc->value(acc->adjustLinearIndex(n, _mesh));
            // Fixed entries must carry a real component number; the -1 of whole variables would
            // index in front of the value.
            fixedVector(it.value() + k) = v ? v[t.stateVarDim[p]] : 0.0;
        }
    }
}
