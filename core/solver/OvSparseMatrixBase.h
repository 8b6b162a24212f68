#ifndef OVSPARSEMATRIXBASE_H
#define OVSPARSEMATRIXBASE_H

#include <QObject>

#include "solver/OvSolverMatrix.h"

/*! Qt base of the compressed sparse matrices, so that a layout's
    layoutCompleted() reaches the matrices built on it. */
class OvSparseMatrixBase : public QObject, public OvSolverMatrix
{
    Q_OBJECT
protected slots:
    //! The layout is complete: take up its arrays.
    virtual void matrixLayoutReady() = 0;
};

#endif
