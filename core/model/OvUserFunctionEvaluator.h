#pragma once
// One user function tied to one value definition on one mesh: each
// parameter is bound to an accessor (node, cell or Gauss value) or to a
// built-in quantity (time, point, entity number, mesh id), and the function
// is evaluated on any thread. Every thread uses only its own Lua function
// copy, call record, parameter buffers and result slice (64-byte aligned and
// padded); nothing is allocated per call except for Lua parameters of more
// than 128 doubles and the interpolators' scratch.
//
// Created, bound and owned by an evaluation context (OvValueSetEvalContext).

#include "model/OvUserFunctionCall.h"

#include "interpolator/OvInterpolator.h"

#include "unit/Unit.h"

#include <armadillo>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class OvCellAccessor;
class OvCellMesh;
class OvGaussAccessor;
class OvGaussToElementPointInterpolator;
class OvLogCategory;
class OvMesh;
class OvNodeToCellPointInterpolator;
class OvNodeToElementPointInterpolator;
class OvPhysicsUserFunctions;
class OvSimulationData;
class OvThreadSlices;
class OvUserFunction;
class OvValueAccessor;
class OvValueInfo;
class UnitConverter;
struct lua_State;

class OvUserFunctionEvaluator
{
public:
    // What a parameter reads.
    enum ParameterKind {
        NodeValue = 0,
        CellValue = 1,
        GaussValue = 2,
        IntegrationPoint = 3,
        NaturalPoint = 4,
        EntityNumber = 5,
        MeshId = 6,
        Time = 7,
        TimeStep = 8
    };

    explicit OvUserFunctionEvaluator(OvUserFunction* f);
    ~OvUserFunctionEvaluator();
    OvUserFunctionEvaluator(const OvUserFunctionEvaluator&) = delete;
    OvUserFunctionEvaluator& operator=(const OvUserFunctionEvaluator&) = delete;

    // False with the message in err; the evaluator is unusable then. Logs
    // nothing itself.
    bool bind(const OvValueInfo* info, OvSimulationData* simData, const OvMesh* mesh, const OvLogCategory& logger,
              QString& err);

    // The calling thread's result (info->size() doubles), valid until this
    // thread evaluates again with this evaluator; null when the call failed.
    // Parameter problems add lines to err without failing. On element
    // meshes point is natural, on plain cell meshes Cartesian.
    const double* evaluate(int index, const arma::Col<double>* point, int ip, QString& err) const;

    OvUserFunction* userFunction() const { return _function; }
    const OvValueInfo* valueInfo() const { return _info; }
    const OvMesh* mesh() const { return _mesh; }
    int gaussRuleSet() const { return _gaussRuleSet; }
    bool needsPoint() const { return _needsPoint; }
    int numParameters() const { return int(_bindings.size()); }
    ParameterKind parameterKind(int i) const { return _bindings[size_t(i)].kind; }

private:
    struct Binding
    {
        ParameterKind kind = Time;
        QString name;
        std::unique_ptr<OvValueAccessor> accessor;
        std::unique_ptr<OvCellAccessor> cellAccessor;
        std::unique_ptr<OvGaussAccessor> gaussAccessor;
        std::unique_ptr<OvNodeToElementPointInterpolator> elementInterpolator;
        std::unique_ptr<OvNodeToCellPointInterpolator> cellInterpolator;
        std::unique_ptr<OvGaussToElementPointInterpolator> gaussInterpolator;
        int component = -1;
        int numValues = 1;
        bool interpolate = false;
        bool property = false;  // a cell value read from the property sets
        bool table = false;     // Lua receives a table (a whole vector or matrix)
        Unit unit;
        OvInterpolatorType interpType = OV_INTERP_DEFAULT;
        QVariant interpParam;
        // Time parameters: the clock's unit at binding and its converter to
        // unit (converting through Unit locks and allocates on every call).
        QString timeUnitName;
        std::unique_ptr<UnitConverter> timeConverter;

        Binding();
        ~Binding();
        Binding(Binding&&) noexcept;
        Binding& operator=(Binding&&) noexcept;
        // Doubles a parameter can hand over: values of every cell node for
        // the no-interpolation mode.
        int capacity() const;
    };

    bool bindParameter(int i, const OvLogCategory& logger, QString& err);
    bool bindNative(QString& err);
    // The clock's time (or time step) in the parameter's unit.
    double timeValue(const Binding& b, bool* ok) const;
    // The kind of a parameter name and, for stored values, its definition.
    bool resolve(const QString& name, Binding& b, const OvValueInfo** info, QString& err) const;
    QString bindError(const char* text, const QString& parameter) const;

    // Writes the parameter's doubles to out (capacity() of them) and returns
    // how many; a problem goes to problem.
    int parameterValues(const Binding& b, int index, const arma::Col<double>* point, int ip, double* out,
                        QString& problem) const;
    void pushLuaParameter(lua_State* L, const Binding& b, int index, const arma::Col<double>* point, int ip,
                          QString& problem) const;
    bool callLua(int index, const arma::Col<double>* point, int ip, double* result, QString& err) const;
    bool callNative(int index, const arma::Col<double>* point, int ip, double* result, QString& err) const;
    void addProblem(QString& err, int index, const QString& problem) const;

    OvSimulationData* _simData = nullptr;
    OvUserFunction* _function;
    const OvValueInfo* _info = nullptr;
    const OvMesh* _mesh = nullptr;
    const OvCellMesh* _cellMesh = nullptr;
    bool _elementMesh = false;
    QByteArray _meshId;
    std::unique_ptr<OvValueAccessor> _coordAccessor;
    bool _needsPoint = false;
    bool _reportInvalidIndices = true;
    std::vector<Binding> _bindings;
    int _gaussRuleSet = -1;
    OvPhysicsUserFunctions* _native = nullptr;
    OvUserFunctionCall _call;
    struct alignas(64) CallSlot
    {
        OvUserFunctionCallRecord record;
    };
    std::unique_ptr<CallSlot[]> _callRecords;
    // Native functions: per thread one slice holding every parameter's
    // buffer, and the pointers to them (numParameters() per thread).
    std::unique_ptr<OvThreadSlices> _parameterSlices;
    std::vector<double*> _parameterPointers;
    std::unique_ptr<OvThreadSlices> _results;
    int _resultSize = 0;
};
