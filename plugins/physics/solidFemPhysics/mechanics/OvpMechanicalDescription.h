#pragma once
// Builders of the description records through which the mechanical physics
// and materials declare their values.

#include "physics/OvpFemPhysicsCommon.h"

namespace OvpMechanicalDescription {

using Common = OvpFemPhysicsCommon;

Common::ValueType shape(int dimType, int dim1 = -1, int dim2 = -1, bool functions = true, int history = -1,
                        const char* format = "");
// description is translated; an empty types list is not allowed here.
Common::Value value(int id, const char* name, const char* description, const char* unit,
                    const QList<Common::ValueType>& types, const Common::RequiredIf& required);
// The components of the stress vectors in their storage order, the mask
// order of OvpMechanicalUtils: xx yy zz xy in a plane, then xz yz.
const QStringList& stressComponents();
// The strains' components in the same order: their shears are engineering
// shears (gamma = 2 eps_ij), named gxy, gxz, gyz, which result files that
// take tensors write halved.
const QStringList& strainComponents();
// Entry id reads the value refId of the same list at an earlier state.
Common::Value stateReference(int id, int refId, int state = 1);
Common::RequiredIf always();
Common::RequiredIf never();
// source.name eq v, or either of two conditions.
Common::RequiredIf equals(const char* source, const char* name, const QVariant& v);
Common::RequiredIf either(const Common::RequiredIf& a, const Common::RequiredIf& b);

}  // namespace OvpMechanicalDescription
