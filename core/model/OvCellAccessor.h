/*
 * Turns a cell into an index through the derived class and forwards the call to the wrapped
 * accessor with that index. OvAttributeCellAccessor, for example, returns the cell's id, so cell 5
 * reads entry 5. No index is cached: queryIndex runs on every call.
 */
#pragma once
// One value per cell: the cell gives the accessor index (queryIndex). Reads
// record the cell (and ip, -1 for the whole cell) in the evaluation context
// first; writes and queries leave it alone.

#include "model/OvCellAccessorProxy.h"

class OvCellAccessor : public OvCellAccessorProxy
{
public:
    using OvCellAccessorProxy::OvCellAccessorProxy;

    // The result goes to the wrapped accessor unchecked, so an implementation must return an index
    // that accessor accepts.
    virtual int queryIndex(const OvCell* cell) const = 0;

    const double* valueAt(const OvCell* cell, const arma::Col<double>* coord, int ip = -1) const
    {
        // Has to come before the read: a function evaluated inside valueAt would otherwise see the
        // cell of an earlier read.
        saveCellInContext(cell, ip);
        return accessor()->valueAt(queryIndex(cell), coord);
    }
    double scalarValueAt(const OvCell* cell, const arma::Col<double>* coord, int ip = -1) const
    {
        saveCellInContext(cell, ip);
        return accessor()->scalarValueAt(queryIndex(cell), coord);
    }
    void matrixValueAt(const OvCell* cell, const arma::Col<double>* coord, OvCRMatrix& m, int ip = -1) const
    {
        saveCellInContext(cell, ip);
        accessor()->matrixValueAt(queryIndex(cell), coord, m);
    }
    // The result is a view, so v refers to memory it does not own once the call returns.
    void vectorValueAt(const OvCell* cell, const arma::Col<double>* coord, OvCRVector& v, int ip = -1) const
    {
        saveCellInContext(cell, ip);
        accessor()->vectorValueAt(queryIndex(cell), coord, v);
    }
    QString valueStr(const OvCell* cell, bool evalFunctions, bool defNil, int fieldWidth, char format, int precision,
                     const arma::Col<double>* coord, int ip = -1) const
    {
        saveCellInContext(cell, ip);
        return accessor()->valueStr(queryIndex(cell), evalFunctions, defNil, fieldWidth, format, precision, coord);
    }

    bool isDefValue(const OvCell* cell) const { return accessor()->isDefValue(queryIndex(cell)); }
    bool isFunction(const OvCell* cell) const { return accessor()->isFunction(queryIndex(cell)); }
    QString functionId(const OvCell* cell) const { return accessor()->functionId(queryIndex(cell)); }
    // The setters are non-const, yet accessor() on a const proxy still returns a writable
    // accessor.
    bool setValue(const OvCell* cell, const double* v) { return accessor()->setValue(queryIndex(cell), v); }
    bool setScalarValue(const OvCell* cell, double v) { return accessor()->setScalarValue(queryIndex(cell), v); }
    bool setScalarValueAtDim(const OvCell* cell, int dim, double v)
    {
        return accessor()->setScalarValueAtDim(queryIndex(cell), dim, v);
    }
    bool setValueAsDef(const OvCell* cell) { return accessor()->setValueAsDef(queryIndex(cell)); }
    bool setFunctionValue(const OvCell* cell, OvUserFunction* f) { return accessor()->setFunctionValue(queryIndex(cell), f); }
    // Overload for an evaluator object; the argument's pointer type alone selects between the two.
    bool setFunctionValue(const OvCell* cell, OvUserFunctionEvaluator* e)
    {
        return accessor()->setFunctionValue(queryIndex(cell), e);
    }
    bool setFunctionFromName(const OvCell* cell, const QString& name, QString& err)
    {
        return accessor()->setFunctionFromName(queryIndex(cell), name, err);
    }
    bool setValueFromVariant(const OvCell* cell, const QVariant& value, bool useDefaults, QString& err)
    {
        return accessor()->setValueFromVariant(queryIndex(cell), value, useDefaults, err);
    }
};
