#pragma once
// A mechanical material written in Lua ("umat1" to "umat5"): a
// "MechanicalFemUserMaterial" plugin-data block whose id is the material name
// gives the description and the functions constitutiveModel (required),
// setInitialConditions, updateDeformationGradient and calcDerivedResults.
// The calls run in the calling thread's Lua state (one copy of each function
// per worker), so the solid's parallel element loop needs no lock.

#include "materials/OvpFemPhysicsCommonLuaMaterial.h"
#include "materials/OvpMechanicalMaterial.h"

#include <QMap>
#include <QString>
#include <QVariant>

class OvSimulationData;

class OvpMechanicalMaterialLua : public OvpFemPhysicsCommonLuaMaterial<OvpMechanicalMaterial>
{
public:
    // What the "mp" table of one call reaches: the point, and the first write
    // the material made with a value of the wrong kind, which fails the call.
    struct MpContext {
        const OvpMechanicPoint* point = nullptr;
        mutable QString refused;
    };

    OvpMechanicalMaterialLua(const OvPluginData* data, int typeIndex, const QString& typeName,
                             const OvLogCategory& logger);
    // Null, without a message, when the model has no block of that id.
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    bool mechanicalConstitutiveModel(const OvElement* e, arma::Mat<double>& D, const OvpMechanicPoint* mp,
                                     const arma::Col<double>* coords, const arma::Col<double>& times,
                                     unsigned int mask, bool ps) const override;
    // The block's "isIsotropic"; true without it.
    bool isIsotropic() const override;
    bool setInitialConditions(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                              unsigned int mask) const override;
    bool updateDeformationGradient(arma::Mat<double>& F, const OvElement* e, const arma::Col<double>* coords,
                                   int ip, bool ps) const override;
    bool calcDerivedResults(const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                            unsigned int mask) const override;

    // The "mp" table of a call; context is an MpContext. A name the point
    // lacks reads nil; a write the point cannot take is refused (false).
    static QVariant getMpValue(const QString& name, const void* context, const OvElement* e, int ip,
                               const arma::Col<double>* coords, const OvLogCategory& logger);
    static bool setMpValue(const QString& name, const void* context, const OvElement* e, int ip,
                           const QVariant& value);

private:
    // The prepared call of the block's function name, null when it cannot
    // run; ok is then true only when the block has no such function.
    Imp::CallData* prepare(const char* name, const OvElement* e, int ip, const arma::Col<double>* coords,
                           const MpContext* mp, bool& ok) const;
    // Runs a prepared call; false (logged) when the function or an "mp"
    // write failed.
    bool run(Imp::CallData* call, const char* name, const MpContext* mp) const;
    bool runOptional(const char* name, const OvElement* e, OvpMechanicPoint* mp, const arma::Col<double>* coords,
                     unsigned int mask) const;
    bool failed(const char* name) const;

    static const QMap<QString, int> _mpNameMap;
};
