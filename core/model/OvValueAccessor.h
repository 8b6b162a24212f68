#pragma once
// The interface through which every stored value is read and written: an
// index-addressed accessor bound to one value definition, handing values out
// in its own unit. A value is info()->size() doubles, column-major.
//
// The evaluation point `coord` given to valueAt and the proxies: on element
// meshes it holds natural coordinates (user functions map it through the
// element shape for "ipoint" and pass it as is for "nipoint"); on plain cell
// meshes it holds Cartesian coordinates. Null means no point.
//
// Pointers returned by valueAt (and defValue) of a converting accessor lie in
// the calling thread's conversion slice, which both share: they stay valid
// until the same thread converts again through the same accessor.

#include "model/OvCRMatrix.h"
#include "model/OvCRVector.h"
#include "model/OvLivenessToken.h"

#include "unit/Unit.h"

#include <QString>
#include <QVariant>

class OvMesh;
class OvUserFunction;
class OvUserFunctionEvaluator;
class OvValueInfo;
class OvValueSetEvalContext;

class OvValueAccessor
{
public:
    virtual ~OvValueAccessor() = default;

    virtual int size() const = 0;
    virtual OvValueInfo* info() const = 0;
    virtual bool isDefValue(int index) const = 0;
    // The definition's default in the accessor unit.
    virtual const double* defValue() const;
    virtual Unit unit() = 0;
    virtual bool hasUnitConversion() const = 0;
    // An index of the mesh's combined node numbering (regular, then ghost
    // nodes) to this accessor's index; -1 when there is no such entry.
    virtual int adjustLinearIndex(int index, int numNodes);
    virtual int adjustLinearIndex(int index, const OvMesh* mesh);
    // The hot reads and writes: no lock, no allocation.
    virtual const double* valueAt(int index, const arma::Col<double>* coord) const = 0;
    virtual double scalarValueAt(int index, const arma::Col<double>* coord) const = 0;
    virtual bool setValue(int index, const double* v) = 0;
    virtual bool setScalarValue(int index, double v) = 0;
    virtual bool setScalarValueAtDim(int index, int dim, double v);
    virtual bool setValueAsDef(int index) = 0;
    virtual bool setFunctionValue(int index, OvUserFunctionEvaluator* e) = 0;
    virtual bool setFunctionValue(int index, OvUserFunction* f) = 0;
    virtual QString valueStr(int index, bool evalFunctions, bool defNil, int fieldWidth, char format, int precision,
                             const arma::Col<double>* coord) = 0;
    virtual bool setFunctionFromName(int index, const QString& name, QString& err) = 0;
    virtual bool setValueFromVariant(int index, const QVariant& value, bool useDefaults, QString& err) = 0;
    virtual bool isFunction(int index) const = 0;
    virtual QString functionId(int index) = 0;
    virtual void setEvalContext(OvValueSetEvalContext* ctx, bool owned) = 0;
    virtual OvValueSetEvalContext* evalContext() const = 0;
    // Tells whether the value set behind the accessor still exists; the
    // default (data that outlives the accessor's users) never dies.
    virtual OvLivenessToken livenessToken() const { return {}; }

    const double* value(int index) const { return valueAt(index, nullptr); }
    double scalarValue(int index) const { return scalarValueAt(index, nullptr); }
    void matrixValueAt(int index, const arma::Col<double>* coord, OvCRMatrix& m) const;
    void matrixValue(int index, OvCRMatrix& m) const { matrixValueAt(index, nullptr, m); }
    void vectorValueAt(int index, const arma::Col<double>* coord, OvCRVector& v) const;
    void vectorValue(int index, OvCRVector& v) const { vectorValueAt(index, nullptr, v); }
    // The caller gives exactly valueSize() elements.
    bool setMatrixValue(int index, const arma::Mat<double>& m) { return setValue(index, m.memptr()); }
    bool setVectorValue(int index, const arma::Col<double>& v) { return setValue(index, v.memptr()); }
    bool addToValue(int index, const double* v);
    bool addScalarToValue(int index, double v) { return setScalarValue(index, scalarValueAt(index, nullptr) + v); }
    bool isScalar() const;
    int valueSize() const;

protected:
    // Cell and Gauss proxies forward to the conversions.
    friend class OvAccessorProxy;

    virtual const double* convertToAccessorUnit(const double* v) const = 0;
    virtual double convertToAccessorUnit(double v) const = 0;
    virtual void convertFromAccessorUnit(const double* v, double* out) const = 0;
    virtual void convertFromAccessorUnit(double v, double* out) const = 0;
};
