#pragma once
// Read-only node coordinates of a grid mesh, computed on each read into the
// calling thread's own slice (the base's conversion slices when converting,
// its own otherwise): no lock, no allocation.

#include "model/OvValueAccessorBase.h"

#include <memory>

class OvpUniformGridMesh;
class OvThreadSlices;

class OvpUniformGridMeshCoordAccessor : public OvValueAccessorBase
{
public:
    // Takes ownership of converter (null: the coordinate unit). Throws
    // std::bad_alloc when the slices cannot be allocated.
    OvpUniformGridMeshCoordAccessor(const OvpUniformGridMesh* mesh, const OvLogCategory& logger,
                                    UnitConverter* converter, const QString& unitName);
    ~OvpUniformGridMeshCoordAccessor() override;

    int size() const override;
    bool isDefValue(int) const override { return false; }
    const double* valueAt(int node, const arma::Col<double>* coord) const override;
    // Meant for 1-dimensional grids.
    double scalarValueAt(int node, const arma::Col<double>* coord) const override;
    bool setValue(int, const double*) override { return false; }
    bool setScalarValue(int, double) override { return false; }
    bool setValueAsDef(int) override { return false; }
    bool setFunctionValue(int, OvUserFunctionEvaluator*) override { return false; }
    bool setFunctionValue(int, OvUserFunction*) override { return false; }
    bool isFunction(int) const override { return false; }
    QString functionId(int) override { return QString(); }

private:
    const OvpUniformGridMesh* _gridMesh;
    std::unique_ptr<OvThreadSlices> _slices;
};
