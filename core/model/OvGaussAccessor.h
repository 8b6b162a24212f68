#pragma once
// One value per integration point of each cell: (cell, ip) gives the entry
// through the Gauss value set's point numbering. Reads record the cell and
// point in the evaluation context first; writes and queries leave it alone.
// Nothing is checked: the cell must belong to the set's mesh and ip must lie
// below numPoints(cell). Plugins with their own point layout override the
// operations.

#include "model/OvCellAccessorProxy.h"

class OvGaussValueSet;

class OvGaussAccessor : public OvCellAccessorProxy
{
public:
    // Takes ownership of accessor; gaussSet must outlive the proxy.
    OvGaussAccessor(OvValueAccessor* accessor, const OvGaussValueSet* gaussSet);
    ~OvGaussAccessor() override;
    OvGaussAccessor(OvGaussAccessor&& other) noexcept;
    OvGaussAccessor& operator=(OvGaussAccessor&& other) noexcept;

    virtual int numPoints(const OvCell* cell) const;
    virtual const double* valueAt(const OvCell* cell, int ip, const arma::Col<double>* coord) const;
    virtual double scalarValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord) const;
    virtual void matrixValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord, OvCRMatrix& m) const;
    virtual void vectorValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord, OvCRVector& v) const;
    virtual bool setValue(const OvCell* cell, int ip, const double* v);
    virtual bool setScalarValue(const OvCell* cell, int ip, double v);
    virtual bool setScalarValueAtDim(const OvCell* cell, int ip, int dim, double v);
    virtual bool setValueAsDef(const OvCell* cell, int ip);
    // Exactly valueSize() elements.
    virtual bool setMatrixValue(const OvCell* cell, int ip, const arma::Mat<double>& m);
    virtual bool setVectorValue(const OvCell* cell, int ip, const arma::Col<double>& v);
    virtual bool setFunctionValue(const OvCell* cell, int ip, OvUserFunctionEvaluator* e);
    virtual bool setFunctionValue(const OvCell* cell, int ip, OvUserFunction* f);
    virtual QString valueStr(const OvCell* cell, int ip, bool evalFunctions, bool defNil, int fieldWidth,
                             char format, int precision, const arma::Col<double>* coord) const;
    virtual bool setFunctionFromName(const OvCell* cell, int ip, const QString& name, QString& err);
    virtual bool setValueFromVariant(const OvCell* cell, int ip, const QVariant& value, bool useDefaults,
                                     QString& err);
    virtual bool isDefValue(const OvCell* cell, int ip) const;
    virtual bool isFunction(const OvCell* cell, int ip) const;
    virtual QString functionId(const OvCell* cell, int ip) const;

    // The accessor index of point ip of the cell (computed on every call).
    int queryIndex(const OvCell* cell, int ip) const;
    const OvGaussValueSet* gaussSet() const { return _gaussSet; }

private:
    const OvGaussValueSet* _gaussSet;
};
