// The loading hooks of the common physics: one accessor per described value.

#include "physics/OvpFemPhysicsCommon.h"

#include "materials/OvpFemPhysicsCommonMaterial.h"

#include "discontinuity/OvDiscontinuityAccessor.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "discontinuity/OvSegmentCell2DIntersectionCoordAccessor.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include "luakit/LuaTable.h"

#include <type_traits>

namespace {

// The flag of the constant-value vectors: bound and unable to hold functions.
template <class Ac>
bool isConstant(const Ac* ac)
{
    // An unbound value counts as not constant, so a true flag also tells that the accessor exists.
    return ac && !ac->info()->canStoreFunctions();
}

// A vector the model left unnamed is named by the shape it was bound with.
void nameComponents(const OvpFemPhysicsCommon::ValueType& t, OvValueInfo* info)
{
    // Names are set only if there are none yet and the value is a single-column vector no longer
    // than the described list. With the names x, y, z a vector of 2 rows gets x, y, while one of 4
    // rows stays unnamed.
    if (info && info->components().isEmpty() && info->dimType() == OV_DIM_VECTOR && info->ncol() == 1 &&
        info->nlin() <= t.components.size())
        info->setComponents(t.components.mid(0, info->nlin()));
}

}  // namespace

// Tries the shapes of v in order; the first accessor wins. bind(v, type,
// dim1, dim2, unit, singlyRequired, severalOptions) makes one try.
template <class Ac, class Bind>
static Ac* bindValue(const OvpFemPhysicsCommon& physics, const OvpFemPhysicsCommon::Value& v, bool required,
                     const OvpFemPhysicsCommonMaterial* material, const Unit& unit, Bind& bind)
{
    // singly is true only for a required value with one shape, where the failure of that one try
    // is final. With several shapes a miss just leads to the next try, and the callers report the
    // failure once all shapes are used up.
    const bool several = v.types.size() > 1;
    const bool singly = required && v.types.size() == 1;
    for (const OvpFemPhysicsCommon::ValueType& t : v.types) {
        // Dimensions are resolved anew for each shape, and with the material when there is one, so
        // the same description can lead to different sizes for different materials.
        const int d1 = physics.resolveDimension(t.dim1, t.dim1Source, t.dim1Name, material);
        const int d2 = physics.resolveDimension(t.dim2, t.dim2Source, t.dim2Name, material);
        if (Ac* ac = bind(v, t, d1, d2, unit, singly, several)) {
            nameComponents(t, ac->info());
            return ac;
        }
    }
    return nullptr;
}

// Common loop for properties and discontinuity properties. Results are stored by value id, so the
// ids must lie within 0 to list.size() - 1. A required value without an accessor ends the loop
// with false; an optional one leaves a null accessor and a false flag. severalText needs the
// places %1 to %4 for plugin, physics id, description and name.
template <class Ac, class Bind>
bool OvpFemPhysicsCommon::optionLoop(const ValueList& list, QVector<Ac*>& acs, QVector<bool>* constant,
                                     const OvpFemPhysicsCommonMaterial* material, const QString& severalText,
                                     Bind bind)
{
    // fill() with a size both resizes and overwrites, so nothing of an earlier load remains.
    acs.fill(nullptr, list.size());
    if (constant)
        constant->fill(false, list.size());
    for (const Value& v : list) {
        const bool required = isRequired(v.required, material);
        const Unit unit(getUnit(v.name, v.unit));
        Ac* ac = bindValue<Ac>(*this, v, required, material, unit, bind);
        if (required && !ac) {
            // For a single shape the try itself was told that the value is required, so no second
            // message is written here.
            if (v.types.size() > 1)
                logError(severalText.arg(QString::fromLatin1(pluginName()), id(), v.description, v.name));
            return false;
        }
        acs[v.id] = ac;
        if (constant)
            (*constant)[v.id] = isConstant(ac);
    }
    return true;
}

// Binds each state variable in two steps: dofFromStateVar() finds the data name and its dofs, then
// the mesh gives the accessor for that name. The first dof is kept in _baseDof, which
// checkAndLoadAttributeAccessors() reads for the force attributes, so this hook has to run before
// that one.
bool OvpFemPhysicsCommon::checkAndLoadDofMapping(LuaTable& stateVars)
{
    const ValueList list = valueList(metaData()->value("stateVars"));
    _svAc.fill(nullptr, list.size());
    _baseDof.fill(0, list.size());
    for (const Value& v : list) {
        const bool required = isRequired(v.required);
        const Unit unit(getUnit(v.name, v.unit));
        // Set once a shape has matched a state variable. It separates the two ways to end without
        // an accessor: no match, or a match for which the mesh gave no accessor. With a single
        // shape only the second is reported below.
        bool accepted = false;
        int base = 0;
        auto bind = [&](const Value& value, const ValueType& t, int d1, int d2, const Unit& u, bool singly,
                        bool several) -> OvValueAccessor* {
            QList<int> dofs;
            const QString name = dofFromStateVar(mesh(), value.name, value.description, stateVars, dofs, u, singly,
                                                 t.dimType, d1, d2, several);
            if (name.isEmpty())
                return nullptr;
            accepted = true;
            // Each accepted shape overwrites base, so after the loop it belongs to the last match,
            // which is the bound one if there is an accessor. An empty dof list gives 0.
            base = dofs.value(0);
            return mesh()->nodeValueAccessor(name, u, logger());
        };
        OvValueAccessor* ac = bindValue<OvValueAccessor>(*this, v, required, nullptr, unit, bind);
        // A variable without an accessor would vanish from the dof layout.
        if (required && !ac) {
            if (v.types.size() > 1)
                logError(QStringLiteral("%1: Physics '%2' missing required state var or non of the options match the "
                                        "required type: '%3' (%4).")
                             .arg(QString::fromLatin1(pluginName()), id(), v.description, v.name));
            else if (accepted)
                logError(QStringLiteral("Error retrieving an accessor for node data '%1' (%2).")
                             .arg(v.description, v.name));
            return false;
        }
        _svAc[v.id] = ac;
        // A base left by a match without an accessor is dropped. Since 0 is also a real dof
        // number, test _svAc for null to tell an unbound variable from one that starts at dof 0.
        _baseDof[v.id] = ac ? base : 0;
    }
    return true;
}

bool OvpFemPhysicsCommon::checkAndLoadPropertyAccessorsAux(LuaTable& table, const ValueList& list,
                                                           QVector<OvCellAccessor*>& acs, QVector<bool>& constant)
{
    // No material is passed, so dimensions and required flags are resolved for the physics alone.
    return loadPropertyList(table, list, acs, constant, nullptr);
}

// Serves both the physics and its materials: the lookup is the same, and only the description
// list, the target vectors and the material used to resolve dimensions and required flags differ.
bool OvpFemPhysicsCommon::loadPropertyList(LuaTable& table, const ValueList& list, QVector<OvCellAccessor*>& acs,
                                           QVector<bool>& constant, const OvpFemPhysicsCommonMaterial* material)
{
    return optionLoop(list, acs, &constant, material,
                      QStringLiteral("%1: Physics '%2' missing required property or non of the options match the "
                                     "required type: '%3' (%4)"),
                      [&](const Value& v, const ValueType& t, int d1, int d2, const Unit& u, bool singly,
                          bool several) {
                          return extPropertyAccessor(mesh(), v.name, v.description, table, u, singly, t.dimType, d1,
                                                     d2, t.functions, several);
                      });
}

// Binds the properties of the physics first, then those of each material, then the material index.
// All are looked up in the same properties table, but each material keeps its accessors in its own
// vectors, numbered by its own ids.
bool OvpFemPhysicsCommon::checkAndLoadPropertyAccessors(LuaTable& properties)
{
    if (!checkAndLoadPropertyAccessorsAux(properties, valueList(metaData()->value("properties")), _propertyAc,
                                          _constantProperty))
        return false;
    for (OvpFemPhysicsCommonMaterial* m : _materials)
        if (m && !loadPropertyList(properties, valueList(m->materialMetaDataMap()->value("properties")),
                                   m->_propertyAc, m->_constantProperty, m))
            return false;
    // Elements choose among several listed materials, even when one of them
    // translated to no material.
    if (_numMaterialNames < 2)
        return true;
    // Asked for as a required value with one option, without a unit, with dimension type 0 and -1
    // for both dimensions; functions are allowed. A null result fails the load.
    _materialIndexAc = extPropertyAccessor(mesh(), metaData()->value("materialIndex").toString(),
                                           QObject::tr("material index"), properties, Unit(), true, 0, -1, -1, true,
                                           false);
    return _materialIndexAc != nullptr;
}

// The node and Gauss attribute lists: a state reference re-reads another
// value of the list at another state (ref(v, referenced)); any other value
// tries its shapes (bind), and a required one that none fits is created with
// its first shape (create(v, shape, dim1, dim2, unit)). Values are bound
// first and references after them, so a reference may name any value of the
// list; one naming itself or no value stays null.
template <class Ac, class Ref, class Bind, class Create>
bool OvpFemPhysicsCommon::loadAttributeList(const ValueList& list, QVector<Ac*>& acs,
                                            const OvpFemPhysicsCommonMaterial* material, const char* kind, Ref ref,
                                            Bind bind, Create create)
{
    const OvpFemPhysicsCommon& physics = *this;
    auto error = [this](const QString& text) { logError(text); };
    // Entries are addressed by value id. Those still null at the end are optional values that were
    // not found, or references without a usable target.
    acs.fill(nullptr, list.size());
    const QString plugin = QString::fromLatin1(physics.pluginName());
    for (int pos = 0; pos < list.size(); ++pos) {
        const OvpFemPhysicsCommon::Value& v = list[pos];
        // An empty list of shapes is what marks a state reference; the second loop deals with it.
        if (v.types.isEmpty())
            continue;
        const bool required = physics.isRequired(v.required, material);
        const Unit unit(getUnit(v.name, v.unit));
        Ac* ac = bindValue<Ac>(physics, v, required, material, unit, bind);
        // Only required values are created. An optional value that was not found stays null, and
        // that is no error.
        if (!ac && required) {
            const OvpFemPhysicsCommon::ValueType& t = v.types.first();
            // bindValue() does not hand back the sizes it tried, so those of the first shape are
            // worked out again for the creation.
            const int d1 = physics.resolveDimension(t.dim1, t.dim1Source, t.dim1Name, material);
            const int d2 = physics.resolveDimension(t.dim2, t.dim2Source, t.dim2Name, material);
            ac = create(v, t, d1, d2, unit);
            if (!ac) {
                error(QStringLiteral("%1: Physics '%2' missing required %3: '%4'. None of the attribute options could "
                                     "be found and it couldn't be created either.")
                          .arg(plugin, physics.id(), QString::fromLatin1(kind), v.description));
                return false;
            }
            nameComponents(t, ac->info());
        }
        acs[v.id] = ac;
    }
    for (const OvpFemPhysicsCommon::Value& v : list) {
        if (!v.types.isEmpty())
            continue;
        // The range test also turns away a negative refId. References are resolved in list order,
        // so one may name another reference only if that one comes earlier: if 1 refers to value 0
        // and 2 refers to 1, then 2 is bound when listed after 1 and stays null when listed before
        // it.
        const bool valueTarget = v.refId >= 0 && v.refId < list.size() && v.refId != v.id;
        const Ac* target = valueTarget ? acs.value(v.refId) : nullptr;
        // A target that was optional and not found leaves the reference null as well, without a
        // message.
        if (!target)
            continue;
        Ac* ac = ref(v, target);
        // The target exists at this point, so a failure is an error whether or not the reference
        // is marked as required.
        if (!ac) {
            // The form of arg() with several arguments takes strings only, so the state number
            // needs a call of its own. Each call fills the lowest places still open, which is why
            // the order of the calls matters.
            error(QStringLiteral("%1: Physics '%2'.  Error creating an accessor to state %3 for %4 '%5'.")
                      .arg(plugin, physics.id())
                      .arg(v.state)
                      .arg(QString::fromLatin1(kind), v.description));
            return false;
        }
        acs[v.id] = ac;
    }
    return true;
}

// Gives loadAttributeList() the three node operations. The search passes false for required and
// true for several options whatever the description says, since a miss is not final: the creation
// step follows for required values.
bool OvpFemPhysicsCommon::checkAndLoadNodeAttributeAccessors(LuaTable& table, const ValueList& list,
                                                             QVector<OvValueAccessor*>& acs,
                                                             const OvpFemPhysicsCommonMaterial* material)
{
    return loadAttributeList(
        list, acs, material, "node attribute",
        [this](const Value& v, const OvValueAccessor* target) {
            // The reference reads the same data as its target, by id and in the same unit, but at
            // state v.state. The cast is there because the target arrives as const; only its unit
            // is read through it.
            return mesh()->nodeValueAccessor(target->info()->id(), v.state, v.locked,
                                             const_cast<OvValueAccessor*>(target)->unit(), logger());
        },
        [&](const Value& v, const ValueType& t, int d1, int d2, const Unit& u, bool, bool) {
            return nodeDataAccessor(mesh(), v.name, v.description, table, u, false, t.dimType, d1, d2, t.history,
                                    t.functions, true);
        },
        [&](const Value& v, const ValueType& t, int d1, int d2, const Unit& u) {
            return nodeAttributeAccessor(mesh(), v.name, v.description, table, u, true, t.dimType, d1, d2, t.history,
                                         t.functions, true, t.format, t.history, false);
        });
}

// Gauss counterpart of the node attributes. Here the search and the creation call the same
// function. For a required value with one shape both calls have equal arguments, so the creation
// step asks for something new only when there are several shapes.
bool OvpFemPhysicsCommon::checkAndLoadGaussAttributeAccessors(LuaTable& table, const ValueList& list,
                                                              QVector<OvGaussAccessor*>& acs,
                                                              const OvpFemPhysicsCommonMaterial* material)
{
    return loadAttributeList(
        list, acs, material, "Gauss attribute",
        [this](const Value& v, const OvGaussAccessor* target) {
            return createGaussAttributeAccessor(mesh(), target->info()->id(), v.state, v.locked, target->unit(),
                                                logger());
        },
        [&](const Value& v, const ValueType& t, int d1, int d2, const Unit& u, bool singly, bool several) {
            return gaussAttributeAccessor(mesh(), v.name, v.description, table, u, singly, t.dimType, d1, d2,
                                          t.history, t.functions, singly, t.format, t.history, several);
        },
        [&](const Value& v, const ValueType& t, int d1, int d2, const Unit& u) {
            return gaussAttributeAccessor(mesh(), v.name, v.description, table, u, true, t.dimType, d1, d2,
                                          t.history, t.functions, true, t.format, t.history, false);
        });
}

// Keeps the ids that index the Gauss attribute list and logs the others: with count 3, the ids 0,
// 2, 5 append 0 and 2 to saved and report 5. Neither a bad id nor a missing prefix fails the load;
// the result is true on each path.
bool OvpFemPhysicsCommon::checkAndLoadSavedGaussAttributes(const IntList& ids, const QString& prefix, int count,
                                                           QVector<int>& saved)
{
    if (ids.isEmpty())
        return true;
    if (prefix.isEmpty())
        logger().log(WarningLevel, QStringLiteral("%1: Physics '%2' missing saved Gauss Attributes prefix.")
                                       .arg(QString::fromLatin1(pluginName()), id()));
    for (int i : ids) {
        if (i >= 0 && i < count)
            saved << i;
        else
            logError(QStringLiteral("%1: Physics '%2' invalid saved Gauss attribute id: '%3'.")
                         .arg(QString::fromLatin1(pluginName()), id())
                         .arg(i));
    }
    return true;
}

// The order of the steps matters: the force pairs need the node accessors and _baseDof, the saved
// ids of a material are checked against the size of its Gauss list, and history is claimed once
// all lists are filled.
bool OvpFemPhysicsCommon::checkAndLoadAttributeAccessors(LuaTable& nodeAttributes, LuaTable& gaussAttributes)
{
    if (!checkAndLoadNodeAttributeAccessors(nodeAttributes, valueList(metaData()->value("nodeAttributes")),
                                            _nodeAttrAc, nullptr))
        return false;
    const IntList forces = intList(metaData()->value("stateVarForces"));
    // The list is flat and holds pairs of state variable id and node attribute id. With 0, 3, 1, 4
    // and base dofs 0 and 2, it yields attribute 3 at dof 0 and attribute 4 at dof 2. A last
    // number without a partner is ignored.
    for (int k = 0; k + 1 < forces.size(); k += 2) {
        // value() gives null for an attribute id outside the list, but _baseDof is read with the
        // unguarded index operator, so the state variable id needs its own range test. Pairs that
        // fail either test are dropped without a message.
        OvValueAccessor* ac = _nodeAttrAc.value(forces[k + 1]);
        if (ac && forces[k] >= 0 && forces[k] < _baseDof.size())
            _dofForceAttributes << qMakePair(_baseDof[forces[k]], ac);
    }
    if (!checkAndLoadGaussAttributeAccessors(gaussAttributes, valueList(metaData()->value("gaussAttributes")),
                                             _gaussAttrAc, nullptr))
        return false;
    for (OvpFemPhysicsCommonMaterial* m : _materials) {
        if (!m)
            continue;
        const QMap<QString, QVariant>* d = m->materialMetaDataMap();
        // The || chain runs from left to right and stops at the first failure. The Gauss accessors
        // must come before the saved ids, which use the size of that list.
        if (!checkAndLoadNodeAttributeAccessors(nodeAttributes, valueList(d->value("nodeAttributes")), m->_nodeAttrAc,
                                                m)
            || !checkAndLoadGaussAttributeAccessors(gaussAttributes, valueList(d->value("gaussAttributes")),
                                                    m->_gaussAttrAc, m)
            || !checkAndLoadSavedGaussAttributes(intList(d->value("savedGaussAttributes")),
                                                 d->value("savedGaussAttributesPrefix").toString(),
                                                 m->_gaussAttrAc.size(), m->_savedGaussAttributes))
            return false;
    }
    // Passes on the id of each bound attribute whose history is not negative. Null entries, left
    // by optional attributes that were not found, are skipped. An attribute bound by both the
    // physics and a material is passed on more than once.
    auto claim = [this](const auto& accessors) {
        for (const auto* ac : accessors)
            if (ac && ac->info()->history() >= 0)
                addHistoryValue(ac->info()->id());
    };
    claim(_nodeAttrAc);
    claim(_gaussAttrAc);
    for (OvpFemPhysicsCommonMaterial* m : _materials)
        if (m) {
            claim(m->_nodeAttrAc);
            claim(m->_gaussAttrAc);
        }
    return true;
}

// Binds load data only for load groups that are set. Unlike in optionLoop(), a required value that
// is missing is reported here for any number of shapes.
bool OvpFemPhysicsCommon::checkAndLoadExternalLoadAccessors(LuaTable& externalLoads)
{
    const ValueList list = valueList(metaData()->value("externalLoads"));
    _loadAc.fill(nullptr, list.size());
    auto bind = [&](const Value& v, const ValueType& t, int d1, int d2, const Unit& u, bool singly, bool several) {
        return nodeDataAccessor(mesh(), v.name, v.description, externalLoads, u, singly, t.dimType, d1, d2,
                                t.history, t.functions, several);
    };
    for (const Value& v : list) {
        // The skip comes before the required test, so a required load of an unused group is no
        // error. Its accessor stays null.
        if (v.id >= numSupportedExternalLoads() || !externalLoadGroupSet(v.id))
            continue;
        const bool required = isRequired(v.required);
        OvValueAccessor* ac = bindValue<OvValueAccessor>(*this, v, required, nullptr, Unit(getUnit(v.name, v.unit)),
                                                         bind);
        if (required && !ac) {
            logError(QStringLiteral("%1: Physics '%2' missing required load data attribute: '%3'. None of the "
                                    "attribute options could be found.")
                         .arg(QString::fromLatin1(pluginName()), id(), v.description));
            return false;
        }
        _loadAc[v.id] = ac;
    }
    return true;
}

// Shared by plain and contact conditions. For each described condition it finds the given one by
// type, checks where that one attaches its values, then binds the values. Conditions are stored by
// b.id, while accessors and flags are stored by v.id, which counts across all conditions of the
// list.
template <class Cond, class Ac, class Bind>
bool OvpFemPhysicsCommon::loadBcAccessors(const char* key, bool contact, const QMap<QString, const Cond*>& bound,
                                          QVector<const Cond*>& objects, QVector<Ac*>& acs, QVector<bool>& constant,
                                          QStringList& types, Bind bind)
{
    const QString prefix = contact ? QStringLiteral("contact ") : QString();
    const BcList list = bcList(metaData()->value(key));
    int numValues = 0;
    // The vectors are sized for all conditions together: two conditions with 2 and 3 values need 5
    // places, so value ids must differ between conditions and lie within 0 to 4.
    for (const Bc& b : list)
        numValues += b.values.size();
    objects.fill(nullptr, list.size());
    acs.fill(nullptr, numValues);
    constant.fill(false, numValues);
    for (const Bc& b : list) {
        const Cond* bc = bound.value(b.type);
        if (!bc) {
            // An optional condition that was not given keeps its null object and null accessors.
            if (isRequired(b.required)) {
                logError(QStringLiteral("%1: Physics '%2' missing required %3boundary condition: '%4'")
                             .arg(QString::fromLatin1(pluginName()), id(), prefix, b.type));
                return false;
            }
            continue;
        }
        int expected = b.bcType;
        // Border stands for the boundary of the domain in either dimension: edges when nodes have
        // 2 coordinates, faces otherwise. One description thus serves plane and solid models.
        if (expected == Bc::Border)
            expected = _nodeDim == 2 ? Bc::Edges : Bc::Faces;
        // This is tested for optional conditions too: once a condition is given, attaching it to
        // the wrong kind of entity fails the load.
        if (int(bc->bcType()) != expected) {
            // The order follows the attachment codes: 0 node, 1 edge, 2 face, 3 cell. QT_TR_NOOP
            // only marks the words for translation; tr() translates the chosen one. The message
            // adds the plural s, and a code outside the table is printed as a number.
            static const char* const names[] = {QT_TR_NOOP("node"), QT_TR_NOOP("edge"), QT_TR_NOOP("face"),
                                                QT_TR_NOOP("cell")};
            const QString where =
                expected >= 0 && expected < 4 ? QObject::tr(names[expected]) : QString::number(expected);
            logError(QStringLiteral("%1: Physics '%2' %3 %4BC should attach values to %5s.")
                         .arg(QString::fromLatin1(pluginName()), id(), b.type, prefix, where));
            return false;
        }
        bool any = false;
        for (const Value& v : b.values) {
            const bool required = isRequired(v.required);
            // bindValue() knows nothing of conditions, so this puts the current bc in front of its
            // arguments.
            auto tryOne = [&](const Value& value, const ValueType& t, int d1, int d2, const Unit& u, bool singly,
                              bool several) { return bind(bc, value, t, d1, d2, u, singly, several); };
            Ac* ac = bindValue<Ac>(*this, v, required, nullptr, Unit(getUnit(v.name, v.unit)), tryOne);
            if (required && !ac) {
                if (v.types.size() > 1)
                    logError(QStringLiteral("%1: Physics '%2', %3BC '%4' missing required property or non of the "
                                            "options match the required type: '%5' (%6)")
                                 .arg(QString::fromLatin1(pluginName()), id(), prefix, b.type, v.description,
                                      v.name));
                return false;
            }
            acs[v.id] = ac;
            constant[v.id] = isConstant(ac);
            any = any || ac;
        }
        // A given condition for which no value could be bound is treated like one that was not
        // given: its object stays null and its type is not listed as supported.
        if (!any)
            continue;
        objects[b.id] = bc;
        // _calcBcList takes plain boundary conditions, and this template is also built for contact
        // conditions. The constexpr test removes the append there, where the pointer type would
        // not fit. Only the append depends on it; the type is listed for both kinds.
        if constexpr (std::is_same_v<Cond, OvBoundaryCondition>)
            if (b.mode == 0)
                _calcBcList << bc;
        types << b.type;
    }
    return true;
}

bool OvpFemPhysicsCommon::checkAndLoadBcAccessors()
{
    return loadBcAccessors(
        "bc", false, boundaryConditions(), _bcList, _bcAc, _constantBc, _supportedBcTypes,
        [this](const OvBoundaryCondition* bc, const Value& v, const ValueType& t, int d1, int d2, const Unit& u,
               bool singly, bool several) {
            return boundaryAccessor(bc, v.name, v.description, u, singly, t.dimType, d1, d2, t.functions, several);
        });
}

bool OvpFemPhysicsCommon::checkAndLoadContactBcAccessors()
{
    // Same path as for plain boundary conditions, with the contact vectors as targets; nothing is
    // added to _calcBcList.
    return loadBcAccessors(
        "cbc", true, contactBoundaryConditions(), _contactBcList, _contactAc, _constantContactBc,
        _supportedContactBcTypes,
        [this](const OvContactBoundaryCondition* bc, const Value& v, const ValueType& t, int d1, int d2,
               const Unit& u, bool singly, bool several) {
            return contactAccessor(bc, v.name, v.description, u, singly, t.dimType, d1, d2, t.functions, several);
        });
}

// The value of dsMode decides: 0 means that discontinuities are not supported and a given set is
// ignored with a warning, 1 means that a set is required, and another value means that it is
// optional. Paths that meet no error end in checkLoadedData(), whose answer becomes the result.
bool OvpFemPhysicsCommon::checkAndLoadDiscontinuitySetAccessors(LuaTable& properties)
{
    const unsigned mode = metaData()->value("dsMode", 0u).toUInt();
    OvDiscontinuitySet* set = discontinuitySet();
    if (mode == 0) {
        if (set)
            logger().log(WarningLevel, QStringLiteral("%1: Physics '%2' does not support discontinuity handling. The "
                                                      "associated discontinuity set will be ignored.")
                                           .arg(QString::fromLatin1(pluginName()), id()));
        return checkLoadedData();
    }
    if (mode == 1 && !set) {
        logError(QStringLiteral("%1: Physics '%2' requires an associated discontinuity set but none was given.")
                     .arg(QString::fromLatin1(pluginName()), id()));
        return false;
    }
    if (set) {
        // Tested only when a set is present: a physics that needs elements from the set cannot
        // work with one that does not add them to the mesh.
        if (metaData()->value("dsElements").toBool() && !set->autoAddElements()) {
            logError(QStringLiteral("%1: Physics '%2' requires that the associated discontinuity set ('%3') is "
                                    "configured to add elements to the mesh.")
                         .arg(QString::fromLatin1(pluginName()), id(), set->id()));
            return false;
        }
        // Intersection coordinates are fetched only for polyline sets in two dimensions; in other
        // cases the member is left as it was. _nodeAc must already be bound, since the coordinates
        // are requested in its unit.
        if (set->type() == OvDiscontinuitySet::PolylineType && _nodeDim == 2)
            _dsIntersectionCoordAc = set->cell2DPolylineCoordAccessor(_nodeAc->unit(), logger());
        // No flags for constant values are kept here and no material takes part, hence the two
        // null arguments. Without a set this step is skipped and _discontinuityAc is not resized,
        // so check its size before indexing it.
        if (!optionLoop(valueList(metaData()->value("dsProperties")), _discontinuityAc, nullptr, nullptr,
                        QStringLiteral("%1: Physics '%2' missing required discontinuity property or non of the "
                                       "options match the required type: '%3' (%4)"),
                        [&](const Value& v, const ValueType& t, int d1, int d2, const Unit& u, bool singly,
                            bool several) {
                            return extDiscontinuityPropertyAccessor(set, v.name, v.description, properties, u,
                                                                    singly, t.dimType, d1, d2, several);
                        }))
            return false;
    }
    return checkLoadedData();
}
