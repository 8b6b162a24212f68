#pragma once
// Builders of the description records through which the flow physics and
// their materials declare their values.

#include "physics/OvpFemPhysicsCommon.h"

namespace OvpHydraulicDescription {

using Common = OvpFemPhysicsCommon;

// dimType 0 scalar, 1 vector, 2 matrix; sizes as the physics base codes them
// (-1 any, -2 the coordinate dimension).
Common::ValueType shape(int dimType, int dim1 = -1, int dim2 = -1, bool functions = true, int history = -1,
                        const char* format = "");
// description is translated.
Common::Value value(int id, const char* name, const char* description, const char* unit,
                    const QList<Common::ValueType>& types, const Common::RequiredIf& required);
// Entry id reads the value refId of the same list one state back, locked.
Common::Value stateReference(int id, int refId);
Common::RequiredIf always();
Common::RequiredIf never();
// source.name eq v; either of the two values of an attribute.
Common::RequiredIf equals(const char* source, const char* name, const QVariant& v);
Common::RequiredIf equalsEither(const char* name, const char* a, const char* b);

// base with a second pressure field: state variable 1 `name` ("Gas pore
// pressure" for field "gas"), condition 3 "node <field> pore pressure" of
// `name` and condition 4 "node <field> pore flow" of `flow`, built as
// conditions 0 and 1 are.
QMap<QString, QVariant> withSecondPressure(const QMap<QString, QVariant>& base, const char* name, const char* field,
                                           const char* flow);

}  // namespace OvpHydraulicDescription
