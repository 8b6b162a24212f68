#pragma once
// Node-coordinate accessors over a node storage. Reads need no locking and
// follow later growth; with a unit converter the values go through the
// calling thread's conversion slice.

#include "OvpMeshData.h"

#include "model/OvValueAccessorBase.h"

template <class V>
class OvpMeshCoordAccessorBase : public OvValueAccessorBase
{
public:
    // Takes ownership of converter (null: the storage's unit).
    OvpMeshCoordAccessorBase(OvValueInfo* coordInfo, V& coordinates, const int& count, const OvLogCategory& logger,
                             UnitConverter* converter, const QString& unitName);

    int size() const override { return _count; }
    bool isDefValue(int) const override { return false; }
    const double* valueAt(int node, const arma::Col<double>* coord) const override;
    double scalarValueAt(int i, const arma::Col<double>* coord) const override;
    bool setValue(int node, const double* values) override;
    bool setScalarValue(int i, double value) override;
    bool setValueAsDef(int) override { return false; }
    bool setFunctionValue(int, OvUserFunctionEvaluator*) override { return false; }
    bool setFunctionValue(int, OvUserFunction*) override { return false; }
    bool isFunction(int) const override { return false; }
    QString functionId(int) override { return QString(); }

private:
    V& _coords;
    const int& _count;
    int _dim;
};

// The geometry nodes of a storage.
template <class V>
class OvpOrvaMeshCoordAccessor : public OvpMeshCoordAccessorBase<V>
{
public:
    OvpOrvaMeshCoordAccessor(OvpOrvaMeshData<V>& data, const OvLogCategory& logger, UnitConverter* converter,
                             const QString& unitName)
        : OvpMeshCoordAccessorBase<V>(data.coordInfo(), data.coordinates(), data.nodeCountRef(), logger, converter,
                                      unitName)
    {
    }
};

// The ghost nodes of a storage.
template <class V>
class OvpOrvaMeshGhostCoordAccessor : public OvpMeshCoordAccessorBase<V>
{
public:
    OvpOrvaMeshGhostCoordAccessor(OvpMeshData<V>& data, const OvLogCategory& logger, UnitConverter* converter,
                                  const QString& unitName)
        : OvpMeshCoordAccessorBase<V>(data.coordInfo(), data.ghostCoordinates(), data.ghostCountRef(), logger,
                                      converter, unitName)
    {
    }
};

extern template class OvpMeshCoordAccessorBase<OvSingleVector<double>>;
extern template class OvpMeshCoordAccessorBase<OvDualVector<double>>;
