#pragma once
// The integration-point accessor of an enriched mesh: enriched elements read
// and write their own arrays of the EfemGaussValueSet in the enriched
// numbering; every other element goes through the ordinary accessor. An
// enriched element the set has no entry for (an attribute added after its
// sub-elements and before the mesh filled it) has no points: reads give the
// default value, writes fail.

#include "model/OvGaussAccessor.h"

#include <QObject>

class EfemGaussValueSet;
class OvValueSet;

class EfemGaussAccessor : public QObject, public OvGaussAccessor
{
    Q_OBJECT
public:
    // Takes ownership of accessor; set must outlive the accessor.
    EfemGaussAccessor(OvValueAccessor* accessor, const EfemGaussValueSet* set, int stateIndex);
    ~EfemGaussAccessor() override;

    int numPoints(const OvCell* cell) const override;
    const double* valueAt(const OvCell* cell, int ip, const arma::Col<double>* coord) const override;
    double scalarValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord) const override;
    void matrixValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord, OvCRMatrix& m) const override;
    void vectorValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord, OvCRVector& v) const override;
    bool setValue(const OvCell* cell, int ip, const double* v) override;
    bool setScalarValue(const OvCell* cell, int ip, double v) override;
    bool setScalarValueAtDim(const OvCell* cell, int ip, int dim, double v) override;
    bool setValueAsDef(const OvCell* cell, int ip) override;
    bool setMatrixValue(const OvCell* cell, int ip, const arma::Mat<double>& m) override;
    bool setVectorValue(const OvCell* cell, int ip, const arma::Col<double>& v) override;
    bool setFunctionValue(const OvCell* cell, int ip, OvUserFunctionEvaluator* e) override;
    bool setFunctionValue(const OvCell* cell, int ip, OvUserFunction* f) override;
    QString valueStr(const OvCell* cell, int ip, bool evalFunctions, bool defNil, int fieldWidth, char format,
                     int precision, const arma::Col<double>* coord) const override;
    bool setFunctionFromName(const OvCell* cell, int ip, const QString& name, QString& err) override;
    bool setValueFromVariant(const OvCell* cell, int ip, const QVariant& value, bool useDefaults,
                             QString& err) override;
    bool isDefValue(const OvCell* cell, int ip) const override;
    bool isFunction(const OvCell* cell, int ip) const override;
    QString functionId(const OvCell* cell, int ip) const override;

    int stateIndex() const { return _stateIndex; }

public slots:
    void setDataChanged(const OvValueSet* set);

private:
    // The enriched storage of the cell, null for an ordinary cell; *missing
    // is set for an enriched cell without an entry.
    double* enrichedValue(const OvCell* cell, int ip, bool* missing) const;

    const EfemGaussValueSet* _set;
    int _stateIndex;
    int _stateSlot;
};
