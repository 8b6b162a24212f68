/*
 * Turns a cell and point into a flat entry index and forwards the operation to the wrapped
 * accessor. Value reads and valueStr first call saveCellInContext, then compute the index and
 * delegate; setters and state queries go straight to the index. The proxy holds no values of its
 * own, and results and error texts come from the wrapped accessor.
 */
#include "model/OvGaussAccessor.h"

#include "mesh/OvCell.h"
#include "model/OvGaussValueSet.h"

#include <utility>

OvGaussAccessor::OvGaussAccessor(OvValueAccessor* accessor, const OvGaussValueSet* gaussSet)
    : OvCellAccessorProxy(accessor), _gaussSet(gaussSet)
{
}

OvGaussAccessor::~OvGaussAccessor() = default;

// Reading other._gaussSet after the move is fine because the base constructor takes only the base
// part. The source keeps its set pointer.
OvGaussAccessor::OvGaussAccessor(OvGaussAccessor&& other) noexcept
    : OvCellAccessorProxy(std::move(other)), _gaussSet(other._gaussSet)
{
}

// The set pointer is swapped along with the base assignment, because the numbering has to match
// the accessor it is used with.
OvGaussAccessor& OvGaussAccessor::operator=(OvGaussAccessor&& other) noexcept
{
    OvCellAccessorProxy::operator=(std::move(other));
    std::swap(_gaussSet, other._gaussSet);
    return *this;
}

// The cell's id serves as its mesh index. This method is not virtual, so a subclass with another
// point layout has to override each operation that calls it.
int OvGaussAccessor::queryIndex(const OvCell* cell, int ip) const
{
    return _gaussSet->pointIndex(cell->id(), ip);
}

int OvGaussAccessor::numPoints(const OvCell* cell) const
{
    return _gaussSet->numPoints(cell->id());
}

const double* OvGaussAccessor::valueAt(const OvCell* cell, int ip, const arma::Col<double>* coord) const
{
    // The context is set before the delegated read, so anything evaluated during that read finds
    // this cell and point, not those of an earlier call.
    saveCellInContext(cell, ip);
    return accessor()->valueAt(queryIndex(cell, ip), coord);
}

double OvGaussAccessor::scalarValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord) const
{
    saveCellInContext(cell, ip);
    return accessor()->scalarValueAt(queryIndex(cell, ip), coord);
}

void OvGaussAccessor::matrixValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord,
                                    OvCRMatrix& m) const
{
    saveCellInContext(cell, ip);
    accessor()->matrixValueAt(queryIndex(cell, ip), coord, m);
}

void OvGaussAccessor::vectorValueAt(const OvCell* cell, int ip, const arma::Col<double>* coord,
                                    OvCRVector& v) const
{
    saveCellInContext(cell, ip);
    accessor()->vectorValueAt(queryIndex(cell, ip), coord, v);
}

bool OvGaussAccessor::setValue(const OvCell* cell, int ip, const double* v)
{
    return accessor()->setValue(queryIndex(cell, ip), v);
}

bool OvGaussAccessor::setScalarValue(const OvCell* cell, int ip, double v)
{
    return accessor()->setScalarValue(queryIndex(cell, ip), v);
}

bool OvGaussAccessor::setScalarValueAtDim(const OvCell* cell, int ip, int dim, double v)
{
    return accessor()->setScalarValueAtDim(queryIndex(cell, ip), dim, v);
}

bool OvGaussAccessor::setValueAsDef(const OvCell* cell, int ip)
{
    return accessor()->setValueAsDef(queryIndex(cell, ip));
}

// Armadillo stores matrices by column, so the entry receives the elements column after column,
// through the same raw setValue as vectors.
bool OvGaussAccessor::setMatrixValue(const OvCell* cell, int ip, const arma::Mat<double>& m)
{
    return accessor()->setValue(queryIndex(cell, ip), m.memptr());
}

bool OvGaussAccessor::setVectorValue(const OvCell* cell, int ip, const arma::Col<double>& v)
{
    return accessor()->setValue(queryIndex(cell, ip), v.memptr());
}

// The two overloads differ only in pointer type, so a bare nullptr argument is ambiguous and needs
// a cast.
bool OvGaussAccessor::setFunctionValue(const OvCell* cell, int ip, OvUserFunctionEvaluator* e)
{
    return accessor()->setFunctionValue(queryIndex(cell, ip), e);
}

bool OvGaussAccessor::setFunctionValue(const OvCell* cell, int ip, OvUserFunction* f)
{
    return accessor()->setFunctionValue(queryIndex(cell, ip), f);
}

QString OvGaussAccessor::valueStr(const OvCell* cell, int ip, bool evalFunctions, bool defNil, int fieldWidth,
                                  char format, int precision, const arma::Col<double>* coord) const
{
    // Recorded even when evalFunctions is false.
    saveCellInContext(cell, ip);
    return accessor()->valueStr(queryIndex(cell, ip), evalFunctions, defNil, fieldWidth, format, precision, coord);
}

bool OvGaussAccessor::setFunctionFromName(const OvCell* cell, int ip, const QString& name, QString& err)
{
    return accessor()->setFunctionFromName(queryIndex(cell, ip), name, err);
}

bool OvGaussAccessor::setValueFromVariant(const OvCell* cell, int ip, const QVariant& value, bool useDefaults,
                                          QString& err)
{
    return accessor()->setValueFromVariant(queryIndex(cell, ip), value, useDefaults, err);
}

// This and the two queries below leave the context as the last read set it.
bool OvGaussAccessor::isDefValue(const OvCell* cell, int ip) const
{
    return accessor()->isDefValue(queryIndex(cell, ip));
}

bool OvGaussAccessor::isFunction(const OvCell* cell, int ip) const
{
    return accessor()->isFunction(queryIndex(cell, ip));
}

QString OvGaussAccessor::functionId(const OvCell* cell, int ip) const
{
    return accessor()->functionId(queryIndex(cell, ip));
}
