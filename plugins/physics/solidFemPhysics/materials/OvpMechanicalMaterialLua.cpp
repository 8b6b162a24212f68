/*
 * Lets a model's Lua functions act as a solid material: each virtual call finds its function in
 * the plugin-data block, fills an input table, runs the function and checks what comes back. The
 * order is fixed: prepare, the Release guard, the input fields, run, then the output table, which
 * is read before the guard cleans up. Point values travel through the mp table, served by
 * getMpValue and setMpValue, and an MpContext on the caller's stack carries a refused write back
 * to run. Returned matrices replace the caller's D or F after their shape and entries have been
 * checked.
 */
#include "materials/OvpMechanicalMaterialLua.h"

#include "materials/OvpMechanicPoint.h"
#include "materials/OvpMechanicalUtils.h"
#include "physics/OvpFemMetaTypes.h"

#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "model/OvGaussAccessor.h"
#include "model/OvModelData.h"
#include "model/OvPluginData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueInfo.h"

#include "OvLuaMatrix.h"

#include "luakit/LuaTable.h"

#include <QObject>

#include <armadillo>

#include <cmath>

namespace {

const char* const kBlockType = "MechanicalFemUserMaterial";

// Codes of the values held by the point itself. The other codes in _mpNameMap are indices for
// savedAc, so a new code here must differ from all of those.
enum MpCode { DeformationGradient = 14, EnabledK0 = 15, UpdatedLD = 16 };

// A matrix of rows x cols from a Lua matrix object of exactly that shape,
// every entry finite; error names what is wrong otherwise.
bool readMatrix(arma::Mat<double>& m, arma::uword rows, arma::uword cols, const QVariant& value, QString& error)
{
    if (!OvpMechanicalMaterialLua::fillMatrixFromVariant(m, int(rows), int(cols), value, error))
        return false;
    // A script's 0/0 arrives as a NaN in a matrix of the right shape, which the shape test lets
    // through. m may already be overwritten here, so callers pass a temporary.
    if (!m.is_finite()) {
        error = QObject::tr("Non-finite value");
        return false;
    }
    return true;
}

// Releases a prepared call however the operation ends: a record left
// prepared would be released when the material goes, after the Lua states
// of the run.
struct Release {
    // Borrowed, not owned: the destructor calls cleanup and deletes nothing. A copy of this struct
    // would clean up the same call twice.
    OvpMechanicalMaterialLua::Imp::CallData* call;
    ~Release()
    {
        if (call)
            call->cleanup();
    }
};

}  // namespace

// Field names a script may use on mp. A name not listed looks up as -1, which reads as nil and
// refuses a write.
const QMap<QString, int> OvpMechanicalMaterialLua::_mpNameMap = {
    {"oldState", 0}, {"newState", 1},      {"oldStrain", 2},  {"newStrain", 3},  {"oldStress", 4},
    {"newStress", 5}, {"residualStress", 6}, {"newYSR", 7},    {"oldYSR", 8},     {"iteration", 9},
    {"oldTemp", 12}, {"newTemp", 13},      {"F", DeformationGradient}, {"enabledK0", EnabledK0},
    {"updatedLD", UpdatedLD}};

OvpMechanicalMaterialLua::OvpMechanicalMaterialLua(const OvPluginData* data, int typeIndex, const QString& typeName,
                                                   const OvLogCategory& logger)
    : OvpFemPhysicsCommonLuaMaterial<OvpMechanicalMaterial>(data, typeIndex, typeName, logger)
{
}

OvpFemPhysicsCommonMaterial* OvpMechanicalMaterialLua::instance(OvSimulationData* simData, int typeIndex,
                                                                const QString& typeName, const OvLogCategory& logger)
{
    const OvModelData* model = simData ? simData->modelData() : nullptr;
    const OvPluginData* data = model ? model->pluginData(QString::fromLatin1(kBlockType)).value(typeName) : nullptr;
    return data ? new OvpMechanicalMaterialLua(data, typeIndex, typeName, logger) : nullptr;
}

bool OvpMechanicalMaterialLua::isIsotropic() const
{
    const QVariant v = pluginData() ? pluginData()->value(QStringLiteral("isIsotropic")) : QVariant();
    return !v.isValid() || v.toBool();
}

// ---- the "mp" table ----

QVariant OvpMechanicalMaterialLua::getMpValue(const QString& name, const void* context, const OvElement* e, int ip,
                                              const arma::Col<double>* coords, const OvLogCategory& logger)
{
    const OvpMechanicPoint* mp = static_cast<const MpContext*>(context)->point;
    // A null variant reads nil; an invalid one would be an unknown field.
    const QVariant nil = QVariant::fromValue(nullptr);
    const int code = _mpNameMap.value(name, -1);
    switch (code) {
    case -1: return nil;
    // A copy: a script that keeps it holds valid values after the call.
    case DeformationGradient: return mp->F ? QVariant::fromValue(arma::Mat<double>(*mp->F)) : nil;
    case EnabledK0: return mp->enabledK0;
    case UpdatedLD: return mp->updatedLD;
    default: {
        OvGaussAccessor* ac = mp->savedAc(code);
        return ac ? gaussAccessorValueToVariant(ac, e, ip, coords, logger) : nil;
    }
    }
}

bool OvpMechanicalMaterialLua::setMpValue(const QString& name, const void* context, const OvElement* e, int ip,
                                          const QVariant& value)
{
    const auto* c = static_cast<const MpContext*>(context);
    const OvpMechanicPoint* mp = c->point;
    const int code = _mpNameMap.value(name, -1);
    // The script can read these two flags but not assign them. False means that the field can't be
    // written at all, whereas refuse below returns true.
    if (code < 0 || code == EnabledK0 || code == UpdatedLD)
        return false;
    OvGaussAccessor* ac = code == DeformationGradient ? nullptr : mp->savedAc(code);
    if (code == DeformationGradient ? !mp->F : !ac)
        return false;
    // A known value of the wrong kind fails the call instead of leaving the
    // previous value in place.
    QString error;
    // Returns true because the field exists; the failure travels in c->refused, which run checks
    // after the script has returned. The first reason is kept, so the log names the earliest bad
    // write.
    const auto refuse = [&](const QString& why) {
        if (c->refused.isEmpty())
            c->refused = QStringLiteral("'mp.%1': %2").arg(name, why);
        return true;
    };
    if (code == DeformationGradient) {
        arma::Mat<double> F;
        // The new gradient must have the shape of the present one, 3 x 3 for example. It is copied
        // over after the check, so a bad value leaves the old F intact.
        if (!readMatrix(F, mp->F->n_rows, mp->F->n_cols, value, error))
            return refuse(error);
        *mp->F = F;
        return true;
    }
    const OvValueInfo* info = ac->info();
    if (info->isScalar()) {
        if (value.userType() != QMetaType::Double && value.userType() != QMetaType::Int)
            return refuse(QObject::tr("Not a number"));
        if (!std::isfinite(value.toDouble()))
            return refuse(QObject::tr("Non-finite value"));
        return ac->setScalarValue(e, ip, value.toDouble()) || refuse(QObject::tr("Not stored"));
    }
    arma::Mat<double> m;
    if (!readMatrix(m, arma::uword(info->nlin()), arma::uword(info->ncol()), value, error))
        return refuse(error);
    return ac->setValue(e, ip, m.memptr()) || refuse(QObject::tr("Not stored"));
}

// ---- calls ----

OvpMechanicalMaterialLua::Imp::CallData* OvpMechanicalMaterialLua::prepare(const char* name, const OvElement* e,
                                                                           int ip, const arma::Col<double>* coords,
                                                                           const MpContext* mp, bool& ok) const
{
    const QString method = QString::fromLatin1(name);
    // With a context the script gets an mp table backed by the two callbacks. Just the context's
    // address is passed, so the caller's object must live until the call has run.
    Imp::CallData* call = mp ? prepareUserMethodCall(method, e, ip, coords, "mp", &getMpValue, &setMpValue, mp)
                             : prepareUserMethodCall(method, e, ip, coords);
    // The block names the function, yet this thread cannot call it.
    ok = call || !pluginData() || !pluginData()->value(method).isValid();
    // A function absent from the block leaves ok true and is not logged here, since the caller
    // knows whether it is required. A function that exists but can't be prepared is reported here.
    if (!call && !ok)
        logger().log(ErrorLevel, QStringLiteral("%1: The Lua function '%2' can not be called on this thread.")
                                     .arg(typeName(), method));
    return call;
}

bool OvpMechanicalMaterialLua::run(Imp::CallData* call, const char* name, const MpContext* mp) const
{
    if (!call->call())
        return false;
    // A script can finish normally after a refused write, so this test is needed even though the
    // call itself succeeded.
    if (mp && !mp->refused.isEmpty()) {
        logger().log(ErrorLevel, QStringLiteral("%1: Invalid value returned by the Lua material function '%2()' in %3.")
                                     .arg(typeName(), QString::fromLatin1(name), mp->refused));
        return false;
    }
    return true;
}

// Returns false in every case, so callers can write "return ok || failed(name)" and log just on
// the failing path.
bool OvpMechanicalMaterialLua::failed(const char* name) const
{
    logger().log(ErrorLevel, QStringLiteral("%1: Error in the Lua user material function '%2()'.")
                                 .arg(typeName(), QString::fromLatin1(name)));
    return false;
}

bool OvpMechanicalMaterialLua::mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D,
                                                           const OvpMechanicPoint* mp,
                                                           const arma::Col<double>* coords,
                                                           const arma::Col<double>& times, unsigned int mask,
                                                           bool ps) const
{
    const char* name = "constitutiveModel";
    const int n = OvpMechanicalUtils::componentCount(mask);
    const MpContext context{mp, QString()};
    bool ok = false;
    Imp::CallData* call = prepare(name, e, mp->ip, coords, &context, ok);
    if (!call) {
        // ok is true here when the block lacks the function. The optional functions accept that,
        // but there is no stiffness without the constitutive law, so both cases fail.
        if (ok)
            logger().log(ErrorLevel, QStringLiteral("%1: Missing constitutive model function.").arg(typeName()));
        return failed(name);
    }
    const Release release{call};
    LuaTable& input = call->inputTable();
    // times(0) is passed as the current time and times(1) as the previous one; a vector too short
    // for either gives 0.
    input.setField("time", times.n_elem > 0 ? times(0) : 0.0);
    input.setField("prevTime", times.n_elem > 1 ? times(1) : 0.0);
    input.setField("ips", ps);
    input.setField("ns", n);
    if (!run(call, name, &context))
        return failed(name);
    QString error;
    // A temporary, so that D keeps its content when the script returns a wrong shape or a NaN.
    // Values written through mp are stored while the script runs and a later failure does not undo
    // them.
    arma::Mat<double> De;
    if (!readMatrix(De, arma::uword(n), arma::uword(n), call->outputTable().getField("De"), error)) {
        logger().log(ErrorLevel, QStringLiteral("Error retrieving the De matrix returned from the Lua material "
                                                "function 'constitutiveModel()': %1.")
                                     .arg(error));
        return failed(name);
    }
    D = De;
    return true;
}

bool OvpMechanicalMaterialLua::runOptional(const char* name, const OvElement* e, OvpMechanicPoint* mp,
                                           const arma::Col<double>* coords, unsigned int mask) const
{
    const MpContext context{mp, QString()};
    bool ok = false;
    Imp::CallData* call = prepare(name, e, mp->ip, coords, &context, ok);
    // An absent function counts as success with nothing done; one that can't be called is a
    // failure.
    if (!call)
        return ok || failed(name);
    const Release release{call};
    call->inputTable().setField("ns", OvpMechanicalUtils::componentCount(mask));
    // The output table is not read: these functions deliver their results by writing to mp.
    return run(call, name, &context) || failed(name);
}

bool OvpMechanicalMaterialLua::setInitialConditions(const OvElement* e, OvpMechanicPoint* mp,
                                                    const arma::Col<double>* coords, unsigned int mask) const
{
    return runOptional("setInitialConditions", e, mp, coords, mask);
}

bool OvpMechanicalMaterialLua::calcDerivedResults(const OvElement* e, OvpMechanicPoint* mp,
                                                  const arma::Col<double>* coords, unsigned int mask) const
{
    return runOptional("calcDerivedResults", e, mp, coords, mask);
}

bool OvpMechanicalMaterialLua::updateDeformationGradient(arma::Mat<double>& F, const OvElement* e,
                                                         const arma::Col<double>* coords, int ip, bool ps) const
{
    const char* name = "updateDeformationGradient";
    bool ok = false;
    // The null context means that this function gets no mp table; it works from ips and F alone.
    Imp::CallData* call = prepare(name, e, ip, coords, nullptr, ok);
    if (!call)
        return ok || failed(name);
    const Release release{call};
    LuaTable& input = call->inputTable();
    input.setField("ips", ps);
    // An owned copy: the script may keep it.
    input.setField("F", (new OvLuaMatrix(int(F.n_rows), int(F.n_cols), F.memptr(), logger()))->ptrToVariant());
    if (!run(call, name, nullptr))
        return failed(name);
    QString error;
    arma::Mat<double> updated;
    // The returned F must have the size of the one passed in. Until it is accepted, the caller's F
    // is unchanged.
    if (!readMatrix(updated, F.n_rows, F.n_cols, call->outputTable().getField("F"), error)) {
        logger().log(ErrorLevel, QStringLiteral("Error retrieving the F matrix returned from the Lua material "
                                                "function 'updateDeformationGradient()': %1.")
                                     .arg(error));
        return failed(name);
    }
    F = updated;
    return true;
}
