#pragma once
// The degree-of-freedom map of one solution: per node a template of its
// dofs, the equation numbers of free dofs, the fixed dofs taken out of the
// system, the sparse layout of the global matrices, the additions of element
// data into the global sets, updates with remapping and the transfers
// between global vectors and node state variables.

#include "unit/Unit.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

namespace arma
{
template <typename eT>
class Col;
}

class OvDofMap;
class OvElement;
class OvElementDof;
class OvElementMesh;
class OvMatrixDof;
struct OvpFemFixedColumnProducts;
class OvSparseMatrixLayoutBuilder;
class OvStateVar;
class OvValueAccessor;
class OvpFemAssemblerMatrixAdder;
class OvpFemAssemblerMatrixCombiner;
class OvpFemAssemblerVectorAdder;
class OvpFemAssemblerVectorCombiner;
class OvpFemLocker;
class OvpFemMatrixSet;
class OvpFemPhysics;
class OvpFemVectorSet;

class OvpFemAssembler
{
public:
    enum FixedDofMode { AddFixedDofs = 0, RemoveFixedDofs = 1 };
    enum GhostDofMode { GhostDofsOn = 0, GhostDofsOff = 1, GhostDofsAuto = 2 };
    enum UpdateFlags {
        NodesAdded = 1,
        DofsAdded = 2,
        DofsRemoved = 4,
        ElementsAdded = 8,
        ElementsRemoved = 16,
        FixedBcsUpdate = 32,
        FixedBcsChanged = 64,
        FixedBcsAll = 128,
        FixedBcsKeepOld = 256,
        FullUpdate = 0x4000,
        RemapTracking = 0x8000
    };

    struct TemplateData
    {
        int dofMap[64];
        int numDofs = 0;
        QVector<int> stateVarIndex;
        QVector<int> stateVarDim;
    };

    static constexpr int maxTemplates = 256;

    OvpFemAssembler(OvElementMesh* mesh, const QList<OvpFemPhysics*>& physics);
    ~OvpFemAssembler();
    OvpFemAssembler(const OvpFemAssembler&) = delete;
    OvpFemAssembler& operator=(const OvpFemAssembler&) = delete;

    bool init(OvpFemMatrixSet* matrices, OvpFemVectorSet* vectors, FixedDofMode fixedMode, GhostDofMode ghostMode,
              bool fastUpdate, bool dofToNodeIndex, int numThreads, QString& error);
    void cleanup();

    // Structural and value updates; on failure the assembler refuses to
    // assemble until a full update or a new init succeeds.
    bool update(int flags, QString& error);
    bool isValid() const { return _valid; }
    const QVector<int>& remapInfo() const { return _remap; }
    bool remapValid() const { return _remapValid; }
    void remapData(const arma::Col<double>& old, arma::Col<double>& result, double defaultValue) const;
    void remapData(arma::Col<double>& v, double defaultValue) const;

    // Equations.
    int numDof() const { return _numDof; }
    int numFixedDof() const { return _numTotalDof - _numDof; }
    int numTotalDof() const { return _numTotalDof; }
    int dofIndex(int node, int dof) const;
    double dofFixedValue(int equation) const;
    int fillIndexMap(const OvElement* element, int physicsIndex, int* indices, const OvElementDof*& map) const;
    int numElementDof(const OvElement* element, int physicsIndex) const;
    OvStateVar* stateVar(int equation) const;
    int svGroupId(int equation) const;
    const QVector<double>& fixedValues() const { return _fixedValues; }
    const QVector<double>& previousFixedValues() const { return _prevFixedValues; }
    // The previous values of the removed fixed dofs from the state the mesh
    // holds now: at init, after a renumbering, and at the first step of a
    // solver, whose state may have been restored after its init.
    void previousFixedValuesFromState();
    void setPreviousFixedValues(const QVector<double>& values) { _prevFixedValues = values; }
    // While set, the fixed columns of the assembled matrices multiply these
    // values (one per fixed dof) into the transposed-dof vectors in place of
    // the prescribed ones: a predictor's assembly takes K's fixed columns
    // times the move of the prescribed values. Null puts them back.
    void setFixedColumnValues(const QVector<double>* values) { _columnValues = values ? values : &_fixedValues; }
    // While set, an assembly into separate matrices also takes their fixed
    // columns' products (OvpFemFixedColumnProducts). Null ends it.
    void setFixedColumnProducts(const OvpFemFixedColumnProducts* products) { _columnProducts = products; }

    // Assembly.
    bool beginAssembly();
    bool endAssembly(bool abandon);
    void setPartitions(int partitions);
    const OvpFemLocker* locker() const { return _locker; }
    // While set, the workers add elements that share no equation (one
    // colour of an OvpFemElementColoring), so they take no row locks and
    // every thread adds an element's terms in the same order. Setting it
    // starts a new count of the threads that add elements.
    void setDisjointRows(bool on);
    // Between two colours: the matrices take the next colour's adds after
    // this one's, whichever threads made them.
    void endColor();
    // The distinct threads that added elements since disjoint rows were last
    // set: a coloured loop asked to run on workers that ran on one thread
    // shows here.
    int elementThreads() const;
    // Of those, the workers (every thread but the calling one).
    int elementWorkerThreads() const;
    const int* addElementData(const OvElement* element, int physicsIndex, const OvpFemAssemblerMatrixCombiner* mc,
                              const OvpFemAssemblerVectorCombiner* vc);
    bool addLocalMatrixData(OvMatrixDof& map, const OvpFemAssemblerMatrixCombiner* mc,
                            const OvpFemAssemblerVectorCombiner* vc);

    // Transfers between global vectors and node state variables; false with
    // a logged message when a vector has the wrong size.
    bool saveResultData(const arma::Col<double>& solution, double factor);
    bool saveResultData(const arma::Col<double>& solution, int baseDof, OvValueAccessor* accessor, double factor);
    bool saveResultDataToFixedDofs(const arma::Col<double>& fixedVector, int baseDof, OvValueAccessor* accessor,
                                   bool clearFirst);
    bool loadResultData(arma::Col<double>& solution) const;
    bool loadFixedData(arma::Col<double>& fixedVector) const;

    Unit timeUnit() const { return _timeUnit; }
    const QVector<QPair<OvStateVar*, OvValueAccessor*>>& stateVars() const { return _stateVars; }
    int maxElementDof() const { return _maxElementDof; }
    bool fastUpdate() const { return !_dofUnits.isEmpty(); }
    bool ghostDofs() const { return _ghostDofs; }
    int numTemplates() const { return _templates.size(); }
    const TemplateData& nodeTemplate(int node) const { return _templates[_nodeTemplate[tgi(node)]]; }
    int nodeTemplateIndex(int node) const { return _nodeTemplate[tgi(node)]; }
    int nodeIndex(int node) const { return _nodeIndex[tgi(node)]; }
    int tgi(int node) const;

private:
    friend class OvpFemAssemblerTestAccess;

    bool initTranslationStructures(bool fastUpdate, bool dofToNodeIndex, QString& error);
    void createNodeDofMap(QVector<uint64_t>& nodeMasks, QVector<uint64_t>& physicsMasks);
    void addElementMasks(int physicsIndex, const OvElement* element, QVector<uint64_t>* nodeMasks,
                         QHash<int, uint64_t>* addedMasks, QVector<uint64_t>& physicsMasks, int& maxDof,
                         quint64& nnz) const;
    bool fillUnitMap(const QVector<uint64_t>& physicsMasks, QString& error);
    bool fillFixedDofMap(QHash<int, uint64_t>& fixedMasks, const QVector<uint64_t>* nodeMasks,
                         const QHash<int, uint64_t>* addedMasks, QString& warnings, QString& error);
    // The physics' fixed conditions; false with the message in error.
    bool fetchFixedBcs(OvpFemPhysics* physics, QList<int>& nodes, QList<int>& dofs, QList<double>& values,
                       bool& constant, QString& error) const;
    int fecthDofStatevar(int dof, QString& error);
    int fecthNodeTemplate(uint64_t mask, uint64_t fixedMask, int linearNode, QString& error);
    bool sizeIndexBuffers(int maxElementDof);
    void initDofToNodeIndex(int firstNode);
    bool initSparseLayout(OvSparseMatrixLayoutBuilder* builder);
    // A batch on the pattern of the elements' equations; false where the
    // matrices did not take it.
    bool beginPatternInsert();
    // f(equations, count) for every active element of every physics, in
    // order; stops at the first false.
    template <class F>
    bool forEachElementEquations(F&& f);
    void createAdders();
    void destroyAdders();
    int extendedDofIndex(int linearNode, int dof) const;
    int nodeId(int linearNode) const;
    int threadRow() const;

    bool updateFixedBcValues(QString& error);
    bool updateTranslationStructures(const QList<OvpFemPhysics*>& physics, const QList<QList<int>>& lists,
                                     int conditionChange, QString& error);
    bool applyNodeTemplate(int node, uint64_t fullMask, uint64_t fixedMask, QMap<int, int>& freeChanges,
                           QString& error);
    void initUpdateDofPhysicsList();
    void saveNodeDofInfo(QVector<QPair<int, int>>& pairs) const;
    bool buildRemapInfo(const QVector<QPair<int, int>>& pairs, QString& error);
    bool resizeSets(QString& error, bool update);
    bool addMappedMatrixData(int count, const int* equations, const OvDofMap* map,
                             const OvpFemAssemblerMatrixCombiner* mc, const OvpFemAssemblerVectorCombiner* vc);
    void fillFixedData(arma::Col<double>& fixedVector) const;
    bool checkSize(const arma::Col<double>& v, int expected, const char* what) const;

    OvElementMesh* _mesh;
    const QList<OvpFemPhysics*>& _physics;
    FixedDofMode _fixedMode = AddFixedDofs;
    OvpFemMatrixSet* _matrices = nullptr;
    OvpFemVectorSet* _vectors = nullptr;
    OvpFemLocker* _locker = nullptr;
    bool _disjointRows = false;
    std::vector<unsigned char> _addingThreads;  // per thread id, while disjoint rows are set
    OvpFemAssemblerMatrixAdder* _matrixAdder = nullptr;
    OvpFemAssemblerVectorAdder* _vectorAdder = nullptr;
    OvpFemAssemblerMatrixAdder* _debugMatrixAdder = nullptr;
    OvpFemAssemblerVectorAdder* _debugVectorAdder = nullptr;
    int _numThreads = -1;
    bool _ghostDofs = false;
    bool _valid = false;
    int _numDof = 0;
    int _numTotalDof = 0;
    int _maxNodeDof = 0;
    quint64 _nnzEstimate = 0;
    int _len = 0;
    QVector<int> _nodeIndex;
    QVector<int> _dofToNode;
    QVector<uint8_t> _nodeTemplate;
    QVector<double> _fixedValues;
    QVector<double> _prevFixedValues;
    const QVector<double>* _columnValues = &_fixedValues;
    const OvpFemFixedColumnProducts* _columnProducts = nullptr;
    QHash<int, int> _nodeFixedBase;
    QVector<TemplateData> _templates;
    QVector<QPair<OvStateVar*, OvValueAccessor*>> _stateVars;
    int* _indexBuffers = nullptr;
    int _indexRowInts = 0;
    int _numIndexRows = 0;
    int _maxElementDof = 0;
    QList<OvpFemPhysics*> _variableBcPhysics;
    QList<OvpFemPhysics*> _updateDofPhysics;
    QMap<QPair<uint64_t, uint64_t>, int> _templateLookup;
    QMap<int, int> _dofStateVarLookup;
    QVector<Unit> _dofUnits;
    Unit _timeUnit;
    bool _remapValid = false;
    QVector<int> _remap;
};
