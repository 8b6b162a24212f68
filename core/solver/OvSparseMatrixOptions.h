#ifndef OVSPARSEMATRIXOPTIONS_H
#define OVSPARSEMATRIXOPTIONS_H

#include <QString>
#include <QtGlobal>

class LuaTable;
class OvSimulationData;

enum OvSparseMatrixLayoutMode : qint32 {
    tripletList = 0,      //!< triplets gathered in batch mode, layout built from them
    hashLayout = 1,       //!< layout declared ahead through the hash builder
    vectorLayout = 2,     //!< layout declared ahead through the vector builder
    armadilloMatrix = 3   //!< the Armadillo-backed matrix instead of a compressed one
};

enum OvSparseMatrixTripletBufferSortStrategy : qint32 {
    automaticSortStrategy = -1,
    concat_pCopySort = 0,    //!< concatenate, then parallel radix sort
    inplaceSort_merge = 1    //!< sort every piece in place, then k-way merge
};

/*! Build options of the sparse solver matrices; every matrix keeps a copy. */
class OvSparseMatrixOptions
{
public:
    explicit OvSparseMatrixOptions(OvSparseMatrixLayoutMode mode);
    //! From the options defMatrixBuildMode (else defaultMode), defMatrixResizefactor,
    //! defMatrixLowMemory and defMatrixSortStrategy; bad values fall back silently.
    OvSparseMatrixOptions(const OvSimulationData* simulationData, OvSparseMatrixLayoutMode defaultMode);

    OvSparseMatrixLayoutMode mode() const { return _mode; }
    void setMode(OvSparseMatrixLayoutMode mode) { _mode = mode; }
    //! Name of the mode, null when out of range.
    const char* modeStr() const { return matrixModeToStr(_mode); }

    bool lowMemory() const { return _lowMemory; }
    void setLowMemory(bool on) { _lowMemory = on; }

    quint64 reserve() const { return _reserve; }
    double resizeFactor() const { return _resizeFactor; }

    int numThreads() const { return _numThreads; }
    //! -1 or a count above OvThreadManager::maxWorkerThreads() stores that maximum.
    void setNumThreads(int n);

    //! The effective strategy, never automatic.
    OvSparseMatrixTripletBufferSortStrategy tripletSortStrategy() const;
    void setTripletSortStrategy(OvSparseMatrixTripletBufferSortStrategy s) { _sortStrategy = s; }

    /*! Reads matrixBuildMode, matrixReserveSize, matrixResizeFactor,
        matrixLowMemory and matrixSortStrategy of a solver definition. A bad
        value keeps the earlier one, makes the result false and adds a line
        to errorMsg. */
    bool loadUserDefinitions(LuaTable& table, QString& errorMsg);

private:
    static const char* matrixModeToStr(OvSparseMatrixLayoutMode mode);
    static int strToMatrixMode(const QString& name);

    OvSparseMatrixLayoutMode                _mode;
    bool                                    _lowMemory = false;
    quint64                                 _reserve = 0;
    double                                  _resizeFactor = 2.0;
    int                                     _numThreads = -1;
    OvSparseMatrixTripletBufferSortStrategy _sortStrategy = automaticSortStrategy;
};

#endif
