/*
 * Interprets a physics' description map (state variables, properties, attributes, boundary
 * conditions, loads, each with an id) and turns it into the accessors, materials, units and dof
 * maps that a finite-element physics works with. Loading sets the description pointer first, then
 * the unit system, the materials, the coordinate accessor and the attributes, as later steps read
 * what earlier ones stored. The ids in the description double as indices into the accessor
 * vectors, which ties the lookups, the requirement tests and the size codes together. During
 * assembly, dof maps are built on demand per cell type and published through atomics, so element
 * threads can share them. The remaining functions copy node and property values into Armadillo
 * objects and turn boundary conditions into lists of fixed nodes, dofs and values.
 */
#include "physics/OvpFemPhysicsCommon.h"
#include "physics/OvpFemMetaTypes.h"

#include "materials/OvpFemPhysicsCommonMaterial.h"
#include "materials/OvpFemPhysicsCommonMaterialFactory.h"

#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCell.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "mesh/OvElementMesh.h"
#include "discontinuity/OvDiscontinuityAccessor.h"
#include "discontinuity/OvSegmentCell2DIntersectionCoordAccessor.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include "luakit/LuaTable.h"

#include <armadillo>

#include <limits>
#include <mutex>

// ---- description records ----

OvpFemPhysicsCommon::RequiredIf::RequiredIf(const QString& source, const QString& name, int op,
                                            const QVariant& value)
    : kind(Condition), source(source), name(name), op(op), value(value)
{
}

// The operands are cloned, so a condition can be put together from temporaries. The new node alone
// owns its two copies.
OvpFemPhysicsCommon::RequiredIf::RequiredIf(const RequiredIf& l, int op, const RequiredIf& r)
    : kind(Combination), op(op), left(new RequiredIf(l)), right(new RequiredIf(r))
{
}

// Clones the whole tree below other. Sharing the operands instead would make two destructors
// delete the same nodes.
OvpFemPhysicsCommon::RequiredIf::RequiredIf(const RequiredIf& other)
    : kind(other.kind), source(other.source), name(other.name), op(other.op), value(other.value),
      left(other.left ? new RequiredIf(*other.left) : nullptr),
      right(other.right ? new RequiredIf(*other.right) : nullptr)
{
}

OvpFemPhysicsCommon::RequiredIf& OvpFemPhysicsCommon::RequiredIf::operator=(const RequiredIf& other)
{
    if (this == &other)
        return *this;
    // Copy first: other may be one of our own operands.
    RequiredIf* l = other.left ? new RequiredIf(*other.left) : nullptr;
    RequiredIf* r = other.right ? new RequiredIf(*other.right) : nullptr;
    kind = other.kind;
    source = other.source;
    name = other.name;
    op = other.op;
    value = other.value;
    // If other is one of our operands, these deletes destroy it, so nothing may read other from
    // here on. That is why the plain members are assigned above.
    delete left;
    delete right;
    left = l;
    right = r;
    return *this;
}

// Frees the tree recursively, since each operand deletes its own operands in turn. Leaf conditions
// hold null pointers, for which delete does nothing.
OvpFemPhysicsCommon::RequiredIf::~RequiredIf()
{
    delete left;
    delete right;
}

const QStringList& OvpFemPhysicsCommon::spaceComponents()
{
    static const QStringList names = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    return names;
}

// Each constructor calls this, but the once flag lets the registration run a single time per
// process, also when physics are created from several threads.
void OvpFemPhysicsCommon::registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<Attribute>("OvpFemPhysicsCommon::Attribute");
        qRegisterMetaType<Value>("OvpFemPhysicsCommon::Value");
        qRegisterMetaType<Bc>("OvpFemPhysicsCommon::Bc");
        qRegisterMetaType<AttributeList>("OvpFemPhysicsCommon::AttributeList");
        qRegisterMetaType<ValueList>("OvpFemPhysicsCommon::ValueList");
        qRegisterMetaType<BcList>("OvpFemPhysicsCommon::BcList");
        qRegisterMetaType<IntList>("OvpFemPhysicsCommon::IntList");
        qRegisterMetaType<arma::Mat<double>>("OvMatrix");
        qRegisterMetaType<arma::Col<double>>("OvVector");
    });
}

namespace {

// Accepts a list or a single bare item, which becomes a list of one. An invalid variant or one of
// another type gives an empty list, so an absent description entry reads as "nothing described".
template <class T>
QList<T> listOf(const QVariant& v)
{
    // The exact type is asked for besides canConvert, so a variant that Qt could merely convert to
    // the list type is not taken for one.
    if (v.canConvert<QList<T>>() && v.userType() == qMetaTypeId<QList<T>>())
        return v.value<QList<T>>();
    if (v.userType() == qMetaTypeId<T>())
        return QList<T>() << v.value<T>();
    return QList<T>();
}

// Takes the ids by value because it sorts them. {2, 0, 1} passes; {0, 2} has a gap, {0, 0, 1} a
// duplicate and {1, 2} no zero, so they fail. An empty list passes.
bool idsRunFromZero(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < ids.size(); ++i)
        if (ids[i] != i)
            return false;
    return true;
}

template <class T>
QList<int> idsOf(const QList<T>& list)
{
    QList<int> ids;
    for (const T& item : list)
        ids << item.id;
    return ids;
}

// Numbers by value, anything else by its text; an invalid value is below all.
int compare(const QVariant& a, const QVariant& b)
{
    // Gives -1 when only a is invalid, 1 when only b is, and 0 when both are.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    // Strings are kept out of the numeric branch even when they look like numbers: the texts "10"
    // and "9" compare as text, which puts "10" first, while the numbers 10 and 9 compare as
    // numbers.
    if (okA && okB && a.userType() != QMetaType::QString && b.userType() != QMetaType::QString)
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(a.toString(), b.toString());
}

QString unitPrefix(const char* plugin) { return QString::fromLatin1(plugin); }

}  // namespace

OvpFemPhysicsCommon::ValueList OvpFemPhysicsCommon::valueList(const QVariant& v) { return listOf<Value>(v); }
OvpFemPhysicsCommon::BcList OvpFemPhysicsCommon::bcList(const QVariant& v) { return listOf<Bc>(v); }
OvpFemPhysicsCommon::AttributeList OvpFemPhysicsCommon::attributeList(const QVariant& v)
{
    return listOf<Attribute>(v);
}

// Lets a description give a single number where a list is allowed: 3 becomes {3}. An invalid
// variant ends in an empty list, and a list item that is no number becomes 0 through toInt.
OvpFemPhysicsCommon::IntList OvpFemPhysicsCommon::intList(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<IntList>())
        return v.value<IntList>();
    if (v.isValid() && v.canConvert<int>() && v.userType() != QMetaType::QVariantList)
        return IntList() << v.toInt();
    IntList out;
    for (const QVariant& item : v.toList())
        out << item.toInt();
    return out;
}

// The ids are used directly as indices into the accessor vectors, so a gap or a duplicate would
// leave a slot empty or shared. err receives the key of the first list that fails and is left
// alone on success.
bool OvpFemPhysicsCommon::checkDescriptionIds(const QMap<QString, QVariant>& d, QString& err)
{
    for (const char* key : {"stateVars", "properties", "nodeAttributes", "gaussAttributes", "externalLoads",
                            "dsProperties"}) {
        if (!idsRunFromZero(idsOf(valueList(d.value(key))))) {
            err = QString::fromLatin1(key);
            return false;
        }
    }
    if (!idsRunFromZero(idsOf(attributeList(d.value("attributes"))))) {
        err = QStringLiteral("attributes");
        return false;
    }
    for (const char* key : {"bc", "cbc"}) {
        const BcList list = bcList(d.value(key));
        // Value ids are numbered across all conditions of a list, not per condition, because they
        // index one common accessor vector. Two conditions with values {0, 1} and {2} pass; {0, 1}
        // and {0} fail.
        QList<int> valueIds;
        for (const Bc& bc : list)
            valueIds << idsOf(bc.values);
        if (!idsRunFromZero(idsOf(list)) || !idsRunFromZero(valueIds)) {
            err = QString::fromLatin1(key);
            return false;
        }
    }
    return true;
}

// ---- construction ----

OvpFemPhysicsCommon::OvpFemPhysicsCommon(OvSimulationData* simData, const QString& id, const QString& description,
                                         const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                         const OvLogCategory& logger)
    : OvpFemPhysics(simData, id, description, logger), _materialFactory(materialFactory)
{
    // The description's lists travel in QVariants of these types, so they are registered before a
    // description is read.
    registerMetaTypes();
    // Relaxed order is enough here: no other thread can see the object while it is being
    // constructed.
    for (auto& map : _dofMaps)
        map.store(nullptr, std::memory_order_relaxed);
}

// Frees the accessors, dof maps and materials kept here. Materials hold the same _nodeAc pointer
// but only borrow it; it is gone before they are deleted, so their destructors must not use it.
OvpFemPhysicsCommon::~OvpFemPhysicsCommon()
{
    delete _nodeAc;
    qDeleteAll(_svAc);
    qDeleteAll(_propertyAc);
    qDeleteAll(_nodeAttrAc);
    qDeleteAll(_gaussAttrAc);
    qDeleteAll(_bcAc);
    qDeleteAll(_contactAc);
    qDeleteAll(_loadAc);
    qDeleteAll(_discontinuityAc);
    for (auto& map : _dofMaps)
        delete map.load(std::memory_order_acquire);
    delete _dsIntersectionCoordAc;
    qDeleteAll(_materials);
    delete _materialIndexAc;
}

void OvpFemPhysicsCommon::logError(const QString& text) const { logger().log(ErrorLevel, text); }

// Gives the described id whether or not the model supplied the value, so the accessor at that
// index may still be null. A null description or an unknown name gives -1.
int OvpFemPhysicsCommon::valueId(const QMap<QString, QVariant>* description, const char* list, const QString& name)
{
    if (!description)
        return -1;
    for (const Value& v : valueList(description->value(list)))
        if (v.name == name)
            return v.id;
    return -1;
}

// Separates two reasons for a null result: known is true when the name is described but the model
// left the value out, and false when nothing describes it. known is written unconditionally and
// must not be null.
const OvValueInfo* OvpFemPhysicsCommon::describedInfo(const QString& source, const QString& name, bool* known,
                                                      const OvpFemPhysicsCommonMaterial* material) const
{
    *known = false;
    if (source == QLatin1String("stateVars")) {
        const int i = valueId(_metaData, "stateVars", name);
        *known = i >= 0;
        return i >= 0 && i < _svAc.size() && _svAc[i] ? _svAc[i]->info() : nullptr;
    }
    if (source != QLatin1String("properties"))
        return nullptr;
    int i = valueId(_metaData, "properties", name);
    // Once the physics describes the name, the material is not asked, even if the physics' own
    // accessor is null.
    if (i >= 0) {
        *known = true;
        if (i < _propertyAc.size() && _propertyAc[i])
            return _propertyAc[i]->info();
    }
    // A name the physics does not describe may be the material's.
    if (i < 0 && material) {
        // This id belongs to the material's description and indexes the material's accessors; it
        // must not be mixed with the physics' ids.
        i = valueId(material->materialMetaDataMap(), "properties", name);
        *known = i >= 0;
        if (i >= 0 && i < material->_propertyAc.size() && material->_propertyAc[i])
            return material->_propertyAc[i]->info();
    }
    return nullptr;
}

bool OvpFemPhysicsCommon::checkMeshDimension(int dim)
{
    // The entry may be one number or a list of them. Without a loaded description the answer is
    // false for any dimension.
    if (_metaData && intList(_metaData->value("dimension")).contains(dim))
        return true;
    logError(QStringLiteral("%1: Physics '%2' does not support %3D meshes.").arg(unitPrefix(pluginName()), id()).arg(dim));
    return false;
}

bool OvpFemPhysicsCommon::checkAndLoadPrivateData(LuaTable& table)
{
    // Set before anything else, since the unit, material, attribute and load steps below all read
    // it.
    _metaData = physicsMetaDataMap();
    // Q_ASSERT_X is compiled out of release builds, so the ids of a description are checked only
    // in debug builds. The lambda keeps the check inside the macro and therefore free of cost
    // elsewhere.
    Q_ASSERT_X(
        [this] {
            QString err;
            return checkDescriptionIds(*_metaData, err);
        }(),
        "OvpFemPhysicsCommon", "description ids must run from 0");
    for (int t : intList(_metaData->value("cellTypes")))
        if (t >= 0 && t < OV_NUM_CELL_TYPES)
            _supportedCellTypes[t] = true;
    _parallelMethods = _metaData->value("parallel", 0u).toUInt();
    // Has to come before the first getUnit call, which would otherwise answer with the default
    // units.
    loadUnitSystemData(table);
    if (!createMaterials(table))
        return false;

    const QString coordUnit = getUnit(QStringLiteral("coord"), _metaData->value("coordUnit").toString());
    _nodeAc = mesh()->nodeCoordAccessor(Unit(coordUnit), logger());
    // The unit system may choose a unit the coordinates cannot be given in.
    if (!_nodeAc) {
        logError(QStringLiteral("%1: Physics '%2' can not access the mesh coordinates in unit '%3'.")
                     .arg(unitPrefix(pluginName()), id(), coordUnit));
        return false;
    }
    const OvValueInfo* coordInfo = mesh()->nodeCoordInfo();
    // The number of coordinates per node: a 3 x 1 value gives 3. resolveDimension derives its size
    // codes -2 and -3 from it.
    _nodeDim = coordInfo->nlin() * coordInfo->ncol();
    // Slots of material types the model does not use are null. The others receive the coordinate
    // accessor only now, because they were created before it existed.
    for (OvpFemPhysicsCommonMaterial* m : _materials) {
        if (m) {
            m->_nodeAc = _nodeAc;
            m->_nodeDim = _nodeDim;
        }
    }
    _timeUnit = Unit(getUnit(QStringLiteral("time"), _metaData->value("timeUnit").toString()));

    if (!loadAttributes(table))
        return false;
    // -1 stands for a physics without such an attribute; _isoParametric then keeps its value. The
    // attributes must have been loaded by this point.
    const int iso = _metaData->value("isoParametricAttribute", -1).toInt();
    if (iso >= 0 && iso < _attributes.size())
        _isoParametric = _attributes[iso].toBool();
    const ValueList loads = valueList(_metaData->value("externalLoads"));
    _supportedExternalLoads = QStringList();
    // The list is filled with blanks first and then written by id, so that a load's position is
    // its id whatever order the description uses.
    for (int i = 0; i < loads.size(); ++i)
        _supportedExternalLoads << QString();
    for (const Value& v : loads)
        if (v.id >= 0 && v.id < loads.size())
            _supportedExternalLoads[v.id] = v.name;
    return true;
}

// ---- requirements and dimensions ----

bool OvpFemPhysicsCommon::isRequired(const RequiredIf& c, const OvpFemPhysicsCommonMaterial* material) const
{
    // Evaluates the condition tree recursively. Never and Always answer at once, combinations ask
    // their operands, and a plain condition looks up its source and applies its operator.
    if (c.kind == RequiredIf::Never)
        return false;
    if (c.kind == RequiredIf::Always)
        return true;
    if (c.kind == RequiredIf::Combination && (c.op == RequiredIf::Or || c.op == RequiredIf::And)) {
        // An absent operand counts as false, for Or as well as for And. The right side is
        // evaluated only if the left one has not settled the result.
        const bool l = c.left && isRequired(*c.left, material);
        if (c.op == RequiredIf::Or)
            return l || (c.right && isRequired(*c.right, material));
        return l && c.right && isRequired(*c.right, material);
    }
    QVariant value;
    bool defined = false;
    // Only value is set for the mesh dimension; defined stays false. Without a mesh the dimension
    // is taken as 0.
    if (c.source == QLatin1String("dimension")) {
        const OvValueInfo* info = mesh() ? mesh()->nodeCoordInfo() : nullptr;
        value = info ? info->nlin() * info->ncol() : 0;
    } else if (c.source == QLatin1String("attributes")) {
        if (_metaData)
            for (const Attribute& a : attributeList(_metaData->value("attributes")))
                if (a.name == c.name && a.id >= 0 && a.id < _attributes.size()) {
                    // An attribute the description lists but the model gave no valid value counts
                    // as not defined.
                    value = _attributes[a.id];
                    defined = value.isValid();
                }
    } else if (c.source == QLatin1String("stateVars") || c.source == QLatin1String("properties")) {
        // State variables and properties are tested for presence only: value stays invalid here,
        // so Defined and NotDefined are the operators that suit them.
        bool known = false;
        defined = describedInfo(c.source, c.name, &known, material) != nullptr;
    }
    // Eq and Ne use QVariant's own equality, the other comparisons use compare(), where an invalid
    // value ranks lowest. An attribute without a value tested as "less than 5" thus gives true,
    // and "at least 5" false.
    switch (c.op) {
    case RequiredIf::Eq: return value == c.value;
    case RequiredIf::Ne: return value != c.value;
    case RequiredIf::Lt: return compare(value, c.value) < 0;
    case RequiredIf::Le: return compare(value, c.value) <= 0;
    case RequiredIf::Gt: return compare(value, c.value) > 0;
    case RequiredIf::Ge: return compare(value, c.value) >= 0;
    case RequiredIf::Defined: return defined;
    case RequiredIf::NotDefined: return !defined;
    // An operator that is not handled makes the value required rather than silently optional.
    default: return true;
    }
}

int OvpFemPhysicsCommon::resolveDimension(int code, const QString& source, const QString& name,
                                          const OvpFemPhysicsCommonMaterial* material) const
{
    // Plain sizes pass through, and so does -1. Only codes below -1 are resolved: with three
    // coordinates per node, -2 gives 3 and -3 gives 6.
    if (code >= -1)
        return code;
    if (code == -2)
        return _nodeDim;
    if (code == -3)
        return 2 * _nodeDim;
    if (!_metaData)
        return -1;
    // For an attribute the remaining codes make no difference: its integer value is the size.
    if (source == QLatin1String("attributes")) {
        for (const Attribute& a : attributeList(_metaData->value("attributes")))
            if (a.name == name && a.id >= 0 && a.id < _attributes.size())
                return _attributes[a.id].toInt();
        return -1;
    }
    bool known = false;
    const OvValueInfo* info = describedInfo(source, name, &known, material);
    // A value the model left out has no size to follow.
    if (!info)
        return -1;
    // -4 follows the number of lines of the named value, lower codes its number of columns. For a
    // 6 x 1 value that is 6 or 1.
    return code == -4 ? info->nlin() : info->ncol();
}

// ---- dofs and units ----

const OvElementDof* OvpFemPhysicsCommon::cachedDofMapping(OvCellType type) const
{
    // The acquire load pairs with the releasing exchange in splitDofMapping, so a thread that sees
    // the pointer also sees the finished map.
    return type >= 0 && type < OV_NUM_CELL_TYPES ? _dofMaps[type].load(std::memory_order_acquire) : nullptr;
}

const OvElementDof* OvpFemPhysicsCommon::dofMapping(OvCellType type) const
{
    if (const OvElementDof* map = cachedDofMapping(type))
        return map;
    // Collects the dofs of the loaded state variables, a null accessor adding none. A vector of
    // size 3 with base dof 0 and a scalar with base dof 3 give {0, 1, 2, 3}.
    QList<int> dofs;
    for (int i = 0; i < _svAc.size(); ++i)
        if (_svAc[i])
            for (int k = 0; k < _svAc[i]->info()->size(); ++k)
                dofs << _baseDof[i] + k;
    // "dofsOnEveryNode": elements that span every node whatever
    // "isoParametric" says; vertex dofs would leave their entries unmapped.
    if (_isoParametric || (_metaData && _metaData->value("dofsOnEveryNode").toBool()))
        return splitDofMapping(type, dofs, {});
    return splitDofMapping(type, {}, dofs);
}

// Puts the dofs in first on every node and those in rest only on the carrier nodes. The cache slot
// depends on the cell type alone: once a map exists, later calls get it back and their two lists
// are ignored.
const OvElementDof* OvpFemPhysicsCommon::splitDofMapping(OvCellType type, const QList<int>& first,
                                                         const QList<int>& rest) const
{
    if (!supportsCellType(type))
        return nullptr;
    std::atomic<OvElementDof*>& slot = _dofMaps[type];
    if (OvElementDof* map = slot.load(std::memory_order_acquire))
        return map;
    auto* map = new OvElementDof(type, first);
    // Isoparametric elements carry rest on all their nodes, others on the vertices only. On an
    // 8-node quadrilateral with first {0, 1} and rest {2}, the four corners then get {0, 1, 2} and
    // the mid-side nodes keep {0, 1}.
    const int carriers = _isoParametric ? map->numNodes() : OvCellGeometry::geometryInfo(type)->numVertices;
    for (int n = 0; n < carriers; ++n)
        map->setNodeDof(n, first + rest);
    // Null is what the slot must still hold for the exchange to succeed. On failure the exchange
    // writes the pointer it found into this variable, which is how the other thread's map is
    // returned.
    OvElementDof* expected = nullptr;
    // A thread that lost the race uses the winner's map.
    if (!slot.compare_exchange_strong(expected, map, std::memory_order_acq_rel)) {
        delete map;
        return expected;
    }
    return map;
}

// Each state variable covers the dofs from its base up to, but not including, base plus size: base
// 2 and size 3 own dofs 2, 3 and 4. A dof outside these ranges gets a default-constructed Unit.
Unit OvpFemPhysicsCommon::dofUnit(int dof)
{
    for (int i = 0; i < _svAc.size(); ++i)
        if (_svAc[i] && dof >= _baseDof[i] && dof < _baseDof[i] + _svAc[i]->info()->size())
            return _svAc[i]->unit();
    return Unit();
}

QStringList OvpFemPhysicsCommon::definitionKeys(const QString& table) const
{
    QStringList keys = OvpFemPhysics::definitionKeys(table);
    // Asks the virtual function rather than _metaData, so the keys do not depend on the private
    // data having been loaded.
    const QMap<QString, QVariant>* description = physicsMetaDataMap();
    if (!table.isEmpty()) {
        auto add = [&keys](const QVariant& list) {
            for (const Value& v : valueList(list))
                keys << v.name;
        };
        add(description->value(table));
        if (table == QLatin1String("properties")) {
            add(description->value("dsProperties"));
            const QString index = description->value("materialIndex").toString();
            if (!index.isEmpty())
                keys << index;
        }
        // Only the materials created so far contribute names, so createMaterials has to run before
        // the keys of a mapping table are checked; otherwise material properties would be refused
        // as unknown.
        for (const OvpFemPhysicsCommonMaterial* m : _materials)
            if (m)
                add(m->materialMetaDataMap()->value(table));
        return keys;
    }
    keys << QStringLiteral("embeddedElementData");
    keys << description->value("keys").toStringList();
    // Each attribute brings two keys, its own name and the name with "Unit" appended.
    for (const Attribute& a : attributeList(description->value("attributes")))
        keys << a.name << a.name + QStringLiteral("Unit");
    const QString materials = description->value("materialTable").toString();
    if (!materials.isEmpty())
        keys << materials;
    if (description->value("userUnitSystem").toBool())
        keys << QStringLiteral("unitSystem");
    return keys;
}

void OvpFemPhysicsCommon::loadUnitSystemData(LuaTable& table)
{
    if (!_metaData || !_metaData->value("userUnitSystem").toBool())
        return;
    // Without a table here _unitSystem is left as it is, and if it is empty getUnit keeps to the
    // defaults.
    const QVariant v = table.getField("unitSystem");
    if (v.userType() != qMetaTypeId<LuaTable>())
        return;
    LuaTable system = v.value<LuaTable>();
    LuaStackBalancer balancer(system.env());
    system.traverse([this](const QVariant& key, const QVariant& value) {
        // Nested tables and entries that do not convert to text are skipped. A name already in
        // _unitSystem keeps its unit, so entries set earlier win over the table.
        if (key.isValid() && value.isValid() && key.canConvert<QString>() && value.canConvert<QString>()
            && value.userType() != qMetaTypeId<LuaTable>() && !_unitSystem.contains(key.toString()))
            _unitSystem.insert(key.toString(), value.toString());
        return true;
    });
}

QString OvpFemPhysicsCommon::getUnit(const QString& name, const QString& defaultUnit) const
{
    // With no unit system the default applies. As soon as one exists it rules alone: a name it
    // lacks gets the empty unit, not the default. If only "time" is given, asking for "coord" with
    // default "m" logs a warning and returns an empty string.
    if (_unitSystem.isEmpty())
        return defaultUnit;
    const auto it = _unitSystem.constFind(name);
    if (it == _unitSystem.constEnd()) {
        if (!defaultUnit.isEmpty())
            logger().log(WarningLevel, QStringLiteral("%1: A unit system has been defined, but no unit was given for "
                                                      "'%2'.\nAn empty unit will be used.  The default unit was '%3'")
                                           .arg(unitPrefix(pluginName()), name, defaultUnit));
        return QString();
    }
    const QString& u = it.value();
    // An incompatible unit is reported but still returned, so the caller must expect that creating
    // an accessor with it can fail.
    if (!u.isEmpty() && !defaultUnit.isEmpty() && !Unit(u).canConvertTo(Unit(defaultUnit)))
        logger().log(WarningLevel,
                     QStringLiteral("%1: A unit system has been defined for '%2' and the user unit is incompatible "
                                    "with the default unit.\nDefault unit is '%3'.  User unit is '%4'. Using the "
                                    "user unit.")
                         .arg(unitPrefix(pluginName()), name, defaultUnit, u));
    return u;
}

// ---- value access ----

void OvpFemPhysicsCommon::fillElementNodeValues(const OvValueAccessor* ac, const OvElement* e, arma::Col<double>& v,
                                                int nNodes) const
{
    // A negative count stands for all nodes of the element; a smaller count limits the copy to the
    // first ones, such as the vertices.
    if (nNodes < 0)
        nNodes = e->numNodes();
    const int s = ac->info()->size();
    if (s == 1) {
        for (int i = 0; i < nNodes; ++i)
            v[i] = ac->scalarValueAt(e->nodeIndex(i), nullptr);
        return;
    }
    // Values lie node by node: with three components, component 1 of node 2 goes to v[7]. v is not
    // resized here, so it must already hold nNodes times s entries.
    for (int i = 0; i < nNodes; ++i) {
        const double* x = ac->valueAt(e->nodeIndex(i), nullptr);
        for (int k = 0; k < s; ++k)
            v[i * s + k] = x[k];
    }
}

void OvpFemPhysicsCommon::fillMatrixFromPropertyAc(OvCellAccessor* ac, const OvElement* e,
                                                   const arma::Col<double>* coords, int point, arma::Mat<double>& m)
{
    // The row count on entry decides the size of the result, so the caller has to size m
    // beforehand. A scalar gives v times the identity, a vector fills the diagonal and any other
    // value is copied whole.
    const int n = int(m.n_rows);
    const OvValueInfo* info = ac->info();
    if (info->isScalar()) {
        const double v = ac->scalarValueAt(e, coords, point);
        m.zeros(n, n);
        m.diag().fill(v);
        return;
    }
    // A smaller property would be read past its value.
    const bool vector = info->dimType() == OV_DIM_VECTOR;
    // For n = 3 a vector needs at least 3 values and a full matrix 9.
    if (info->size() < (vector ? n : n * n))
        throw std::out_of_range("Mat::operator(): index out of bounds");
    const double* x = ac->valueAt(e, coords, point);
    if (vector) {
        // Unlike the other two cases this one keeps the shape of m, so the columns need their own
        // check. Columns beyond n are left zero.
        if (int(m.n_cols) < n)
            throw std::out_of_range("Mat::operator(): index out of bounds");
        m.zeros();
        for (int i = 0; i < n; ++i)
            m(i, i) = x[i];
        return;
    }
    m.set_size(n, n);
    // A single index runs down Armadillo's columns: for n = 3, k = 1 is m(1, 0) and k = 3 is m(0,
    // 1).
    for (int k = 0; k < n * n; ++k)
        m[k] = x[k];
}

// ---- clones ----

OvValueAccessor* OvpFemPhysicsCommon::cloneSvAcWithDifferentUnit(int id, const QString& name,
                                                                 const QString& defaultUnit) const
{
    // value() answers null for an id out of range, so an unknown id and a variable the model left
    // out both give null. The clone is not entered in _svAc, whose accessors the destructor frees.
    const OvValueAccessor* ac = _svAc.value(id);
    return ac ? mesh()->nodeValueAccessor(ac->info()->id(), Unit(getUnit(name, defaultUnit)), logger()) : nullptr;
}

OvValueAccessor* OvpFemPhysicsCommon::cloneNodeAttrAcWithDifferentUnit(int id, const QString& name,
                                                                       const QString& defaultUnit) const
{
    const OvValueAccessor* ac = _nodeAttrAc.value(id);
    return ac ? mesh()->nodeValueAccessor(ac->info()->id(), Unit(getUnit(name, defaultUnit)), logger()) : nullptr;
}

OvCellAccessor* OvpFemPhysicsCommon::clonePropertyAcWithDifferentUnit(int id, const QString& name,
                                                                      const QString& defaultUnit) const
{
    const OvCellAccessor* ac = _propertyAc.value(id);
    if (!ac)
        return nullptr;
    const Unit unit(getUnit(name, defaultUnit));
    const OvValueInfo* info = ac->info();
    // A described property may be backed by a cell attribute or a cell property of the mesh, and
    // the clone has to come from the same kind.
    return info->kind() == OV_VK_CELL_ATTRIBUTE ? mesh()->cellAttributeAccessor(info->id(), unit, logger())
                                                : mesh()->cellPropertyAccessor(info->id(), unit, logger());
}

OvGaussAccessor* OvpFemPhysicsCommon::cloneGaussAttrAcWithDifferentUnit(int id, const QString& name,
                                                                        const QString& defaultUnit) const
{
    const OvGaussAccessor* ac = _gaussAttrAc.value(id);
    // Goes through the virtual factory function, so a derived physics that overrides it also
    // shapes the clones.
    return ac ? createGaussAttributeAccessor(mesh(), ac->info()->id(), 0, true, Unit(getUnit(name, defaultUnit)),
                                             logger())
              : nullptr;
}

// To be called before createMaterials: the first index of 0 or more switches it to translated
// names, and the highest index sets the number of material slots. Repeating a name replaces its
// entry, and the last default given counts.
void OvpFemPhysicsCommon::addMaterialTranslation(const QString& material, const QString& typeName, int index,
                                                 bool isDefault)
{
    _materialTranslations.insert(material, qMakePair(typeName, index));
    _maxTranslationIndex = std::max(_maxTranslationIndex, index);
    if (isDefault)
        _defaultMaterialName = material;
}

// ---- materials ----

bool OvpFemPhysicsCommon::createMaterials(LuaTable& table)
{
    // A physics without a factory has no materials, which is not an error.
    if (!_materialFactory)
        return true;
    const QString plugin = QString::fromLatin1(pluginName());
    QStringList names;
    const QString key = _metaData->value("materialTable").toString();
    {
        LuaStackBalancer balancer(table.env());
        const QVariant field = table.getField(key);
        if (field.userType() == qMetaTypeId<LuaTable>()) {
            // The model may give a list of names or a single one; list items that are not strings
            // are passed over.
            for (const QVariant& item : field.value<LuaTable>().toVariantList())
                if (item.userType() == QMetaType::QString)
                    names << item.toString();
        } else if (!field.toString().isEmpty()) {
            names << field.toString();
        }
    }
    const bool translated = _maxTranslationIndex >= 0;
    if (names.isEmpty()) {
        const QString name = translated ? _defaultMaterialName : _materialFactory->defaultMaterialType();
        if (name.isEmpty()) {
            logError(QStringLiteral("%1: No material name was given and the physics does not specify a default "
                                    "material.")
                         .arg(plugin));
            return false;
        }
        // A model that names no material may not know it runs on the default.
        const int choices = translated ? _materialTranslations.size() : _materialFactory->numMaterialTypes();
        // An auxiliary physics reports under its owner's id and shares the owner's flag, so the
        // warning about the default appears once instead of once per physics.
        OvpFemPhysicsCommon* named = _owner ? _owner : this;
        if (!key.isEmpty() && choices > 1 && !named->_defaultMaterialLogged) {
            named->_defaultMaterialLogged = true;
            logger().log(WarningLevel, QStringLiteral("%1: Physics '%2' gives no '%3'; it takes the default material "
                                                      "'%4'.")
                                           .arg(plugin, named->id(), key, name));
        }
        names << name;
    }
    _numMaterialNames = names.size();
    // Slots are addressed by type index, not by the order of the names. Translations to indices 0
    // and 2 make three slots, and slot 1 stays null. On a later failure the materials already
    // stored are left for the destructor.
    _materials.fill(nullptr, translated ? _maxTranslationIndex + 1 : _materialFactory->numMaterialTypes());
    QStringList seen;
    for (QString name : names) {
        // A second instance for one slot would be lost.
        if (seen.contains(name)) {
            logError(QStringLiteral("%1: Material type '%2' is given more than once.").arg(plugin, name));
            return false;
        }
        seen << name;
        int index = -1;
        if (translated) {
            const auto it = _materialTranslations.constFind(name);
            // An index of -1 marks a name that is registered but cannot be chosen.
            if (it == _materialTranslations.constEnd() || it.value().second == -1) {
                logError(QStringLiteral("%1: Material type '%2' could not be translated.").arg(plugin, name));
                return false;
            }
            name = it.value().first;
            index = it.value().second;
        }
        OvpFemPhysicsCommonMaterial* m = _materialFactory->instance(simulationData(), name, logger());
        if (!m) {
            // An empty type name in a translation is allowed to yield no material: its slot stays
            // null and loading goes on. In any other case a null instance is an unknown type.
            if (!translated || !name.isEmpty()) {
                logError(QStringLiteral("%1: Unknown material type '%2'.").arg(plugin, name));
                return false;
            }
        } else if (index == -1) {
            index = m->typeIndex();
        }
        // Registered ids need not be 0 .. n - 1.
        if (index < 0 || index >= _materials.size()) {
            // The material is not in _materials yet, so the destructor would not free it.
            delete m;
            logError(QStringLiteral("%1: Material type '%2' has an invalid type index (%3).")
                         .arg(plugin, name)
                         .arg(index));
            return false;
        }
        _materials[index] = m;
        // With exactly one name, elements need no index value: material(e) falls back to this
        // slot.
        if (names.size() == 1)
            _singleMaterial = index;
    }
    return true;
}

OvpFemPhysicsCommonMaterial* OvpFemPhysicsCommon::material(const QString& name) const
{
    // Finds materials by translated name only; a name known just to the factory gives null. So
    // does a slot that has not been filled.
    const auto it = _materialTranslations.constFind(name);
    if (it == _materialTranslations.constEnd() || it.value().second < 0)
        return nullptr;
    return _materials.value(it.value().second);
}

const OvpFemPhysicsCommonMaterial* OvpFemPhysicsCommon::material(const OvElement* e) const
{
    // A material index given per element takes precedence over the single material. It is stored
    // as a double and truncated, so 1.9 selects slot 1. The caller must handle a null result.
    int idx = _singleMaterial;
    if (_materialIndexAc)
        idx = int(_materialIndexAc->scalarValueAt(e, nullptr, -1));
    if (idx >= 0 && idx < _materials.size() && _materials[idx])
        return _materials[idx];
    // No warning for a physics that has no materials at all.
    if (_materialIndexAc || !_materials.isEmpty())
        logger().log(WarningLevel,
                     QStringLiteral("%1: Element '%2' referenced an unknown (or unloaded) material index (%3).")
                         .arg(QString::fromLatin1(pluginName()))
                         .arg(e->id())
                         .arg(idx));
    return nullptr;
}

bool OvpFemPhysicsCommon::bcAffectsCalc(const OvBoundaryCondition* bc) const { return _calcBcList.contains(bc); }

// The default computes nothing and leaves the result matrix as the caller passed it.
void OvpFemPhysicsCommon::calcElementDerivedResultAtPoints(const OvElement*, int, const arma::Mat<double>&, bool,
                                                           arma::Mat<double>&)
{
}

// ---- fixed dofs ----

bool OvpFemPhysicsCommon::fillScalarFixedNodalBcLists(int bcIndex, int bcAcIndex, int svIndex, QList<int>& nodes,
                                                      QList<int>& dofs, QList<double>& values,
                                                      bool* constant) const
{
    // The flag is reset on entry while the lists are only appended to, so a caller that chains
    // several fill calls has to combine the flags itself.
    if (constant)
        *constant = true;
    const OvBoundaryCondition* bc = _bcList[bcIndex];
    const OvBoundaryConditionAccessor* a = _bcAc[bcAcIndex];
    // An optional value the model left out prescribes nothing.
    if (!bc || !a)
        return true;
    const int base = _baseDof[svIndex];
    for (int i = 0; i < bc->numValues(); ++i) {
        // A plain value is read once for all nodes of its line; a function is evaluated again at
        // each node and makes the result not constant.
        const bool f = a->isFunction(i);
        double v = f ? 0.0 : a->scalarValue(i, 0);
        for (int j = 0; j < bc->numNodes(i); ++j) {
            if (f)
                v = a->scalarValue(i, j);
            nodes << bc->node(i, j);
            dofs << base;
            values << v;
        }
        if (f && constant)
            *constant = false;
    }
    return true;
}

bool OvpFemPhysicsCommon::fillVectorFixedNodalBcLists(int bcIndex, int bcAcIndex, int svIndex, bool skipZero,
                                                      bool skipDefault, QList<int>& nodes, QList<int>& dofs,
                                                      QList<double>& values, bool* constant) const
{
    if (constant)
        *constant = true;
    const OvBoundaryCondition* bc = _bcList[bcIndex];
    const OvBoundaryConditionAccessor* a = _bcAc[bcAcIndex];
    if (!bc || !a)
        return true;
    const int base = _baseDof[svIndex];
    const int s = a->valueSize();
    const double* def = a->defValue();
    QVector<double> d(s, 0.0);
    // Without a stored default the comparison values stay zero.
    for (int c = 0; def && c < s; ++c)
        d[c] = def[c];
    // With an all-zero default, skipping defaults would also drop zeros the caller wants kept: (0,
    // 0, 5) would fix only the third component. Skipping is therefore switched off unless zeros
    // are to go anyway. A default that is a function has no fixed number to compare with, so it
    // disables skipping too.
    if (!skipZero && std::all_of(d.cbegin(), d.cend(), [](double x) { return x == 0.0; }))
        skipDefault = false;
    else if (a->info()->defIsFunction())
        skipDefault = false;
    QVector<double> v(s);
    auto read = [&](int line, int point) {
        const double* x = a->value(line, point);
        std::copy(x, x + s, v.begin());
    };
    for (int i = 0; i < bc->numValues(); ++i) {
        const bool f = a->isFunction(i);
        if (!f)
            read(i, 0);
        for (int j = 0; j < bc->numNodes(i); ++j) {
            if (f)
                read(i, j);
            for (int c = 0; c < s; ++c) {
                // Decided per component, so a node can be fixed in some directions only: (0, 2, 0)
                // with skipZero fixes just base + 1. The comparisons are exact, without a
                // tolerance.
                if ((skipZero && v[c] == 0.0) || (skipDefault && v[c] == d[c]))
                    continue;
                nodes << bc->node(i, j);
                dofs << base + c;
                values << v[c];
            }
        }
        if (f && constant)
            *constant = false;
    }
    return true;
}

bool OvpFemPhysicsCommon::fillMultiScalarFixedNodalBcLists(int bcIndex, const QList<int>& bcAcIndices, int svIndex,
                                                           bool skipZero, bool skipDefault, QList<int>& nodes,
                                                           QList<int>& dofs, QList<double>& values,
                                                           bool* constant) const
{
    if (constant)
        *constant = true;
    const OvBoundaryCondition* bc = _bcList[bcIndex];
    if (!bc)
        return true;
    // Marks a component that prescribes nothing. The lowest double serves as the marker because
    // zero is a legitimate fixed value.
    const double M = std::numeric_limits<double>::lowest();
    const int base = _baseDof[svIndex];
    const int K = bcAcIndices.size();
    QVector<const OvBoundaryConditionAccessor*> a(K);
    // Entry k of the index list drives dof base + k, so the order of the list is the order of the
    // components. An accessor may be null for a component the model left out.
    for (int k = 0; k < K; ++k)
        a[k] = _bcAc[bcAcIndices[k]];
    QVector<double> v(K);
    for (int i = 0; i < bc->numValues(); ++i) {
        bool f = false;
        // One function among the components is enough to evaluate the whole line node by node.
        for (int k = 0; k < K; ++k)
            f = f || (a[k] && a[k]->isFunction(i));
        if (!f) {
            for (int k = 0; k < K; ++k) {
                // Without functions the line is resolved once here and the values are reused for
                // each of its nodes.
                v[k] = (!a[k] || (skipDefault && a[k]->accessor()->isDefValue(i))) ? M : a[k]->scalarValue(i, 0);
                if (skipZero && v[k] == 0.0)
                    v[k] = M;
            }
        }
        for (int j = 0; j < bc->numNodes(i); ++j) {
            if (f) {
                for (int k = 0; k < K; ++k) {
                    if (!a[k] || (skipDefault && a[k]->accessor()->isDefValue(i))) {
                        v[k] = M;
                        continue;
                    }
                    v[k] = a[k]->scalarValue(i, j);
                    const double* def = a[k]->defValue();
                    // A function can hit zero or the default at single nodes, so both tests are
                    // repeated per node. A default that is itself a function cannot be compared by
                    // value.
                    if ((skipZero && v[k] == 0.0)
                        || (skipDefault && !a[k]->info()->defIsFunction() && def && v[k] == def[0]))
                        v[k] = M;
                }
            }
            // With three components, the second one absent and the values 0 and 2 for the others,
            // this adds base with 0 and base + 2 with 2 for the node, provided neither skip option
            // applies.
            for (int k = 0; k < K; ++k) {
                if (v[k] == M)
                    continue;
                nodes << bc->node(i, j);
                dofs << base + k;
                values << v[k];
            }
        }
        if (f && constant)
            *constant = false;
    }
    return true;
}
