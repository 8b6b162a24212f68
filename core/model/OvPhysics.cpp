/*
 * Turns a physics' request for a named value into an accessor on a mesh, discontinuity set or
 * boundary condition. A request first swaps the name for its alias where an alias table is taken,
 * then finds the value's definition, checks its shape and, depending on the method, functions,
 * history or unit, and then asks the data's owner for the accessor. Lookup carries the names and
 * severity of one request so that these steps log alike. A null accessor, or an empty id from
 * dofFromStateVar, means failure; a missing node or element attribute can be created instead.
 */
#include "model/OvPhysics.h"

#include "discontinuity/OvDiscontinuityAccessor.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "log/OvLogCategory.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "mesh/OvContactBoundaryConditionAccessor.h"
#include "model/OvCellAccessor.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "utils/OvParseUtils.h"

#include "luakit/LuaTable.h"

#include "unit/Unit.h"

namespace {

// The checks and messages of one lookup; noun names the kind of value in
// the messages ("node data", "property", ...).
class Lookup
{
public:
    // Keeps a reference to the logger, which must outlive the lookup; the texts are copied.
    Lookup(const OvLogCategory& logger, const char* noun, const QString& name, const QString& description,
           bool required, bool silent)
        : _logger(logger), _noun(QString::fromLatin1(noun)), _name(name), _description(description),
          _required(required), _silent(silent)
    {
    }

    // Null, logged only when required.
    template <class T>
    T* missing() const
    {
        // An optional value that is absent is a normal outcome, so it gives null without a message
        // whatever silent says.
        if (_required)
            _logger.log(ErrorLevel, QStringLiteral("Missing required %1: '%2' (%3)").arg(_noun, _description, _name));
        return nullptr;
    }

    // -1 stands for no demand: as dimType it accepts every shape, as nlin it accepts a vector of
    // any length. A matrix is measured just when both nlin and ncol are given, so asking for 3 by
    // -1 accepts a 2 by 2 matrix. The sizes are ignored for a scalar.
    bool shapeFits(const OvValueInfo* info, int dimType, int nlin, int ncol) const
    {
        if (dimType == -1)
            return true;
        bool fits = info->dimType() == dimType;
        if (fits && dimType == OV_DIM_VECTOR && nlin != -1)
            fits = info->nlin() == nlin;
        if (fits && dimType == OV_DIM_MATRIX && nlin != -1 && ncol != -1)
            fits = info->nlin() == nlin && info->ncol() == ncol;
        if (!fits)
            refuse("has incorrect type.  Expecting '%1', found '%2'.",
                   OvValueInfo::dimTypeToStr(dimType, nlin, ncol), info->dimTypeStr());
        return fits;
    }

    // Judges whether the storage can hold functions, not whether it holds one now, so a set with
    // plain values alone is refused too if it allows functions.
    bool functionsFit(const OvValueInfo* info, bool acceptFunctions) const
    {
        if (acceptFunctions || !info->canStoreFunctions())
            return true;
        refuse("can not be used since it allows user functions.", QString(), QString());
        return false;
    }

    bool historyFits(const OvValueInfo* info, int history) const
    {
        if (history == -1 || history == info->history())
            return true;
        refuse("has incorrect history value. Expecting '%1', found '%2'.", QString::number(history),
               QString::number(info->history()));
        return false;
    }

    // The conversion is tested from the caller's unit to the stored one, the direction calculated
    // values take. An empty unit name on either side counts as no unit and passes.
    bool unitFits(const OvValueInfo* info, const Unit& unit) const
    {
        if (unit.name().isEmpty() || info->unit().name().isEmpty() || unit.canConvertTo(info->unit()))
            return true;
        refuse("can't accept calculated values in %1.", unit.name(), QString());
        return false;
    }

    // Reported even when silent.
    template <class T>
    T* checked(T* accessor) const
    {
        if (!accessor)
            _logger.log(_required ? ErrorLevel : WarningLevel,
                        QStringLiteral("Error retrieving an accessor for %1 '%2' (%3).").arg(_noun, _description, _name));
        return accessor;
    }

    // Logs at error level without looking at _required, because creation is tried just for
    // required attributes.
    void creationFailed() const
    {
        _logger.log(ErrorLevel,
                    QStringLiteral("Error creating required %1: '%2' (%3)").arg(_noun, _description, _name));
    }

private:
    // The text in what continues the subject and holds as many markers as there are non-null
    // values: two, one or none. A null b selects the shorter forms, so a caller with one value
    // passes it as a.
    void refuse(const char* what, const QString& a, const QString& b) const
    {
        if (!_required && _silent)
            return;
        QString subject = QStringLiteral("%1 '%2' (%3) ").arg(_noun, _description, _name);
        subject = _required ? QStringLiteral("Required ") + subject : subject.left(1).toUpper() + subject.mid(1);
        QString text = subject + QString::fromLatin1(what);
        text = b.isNull() ? (a.isNull() ? text : text.arg(a)) : text.arg(a, b);
        _logger.log(_required ? ErrorLevel : WarningLevel, text);
    }

    const OvLogCategory& _logger;
    QString _noun;
    QString _name;
    QString _description;
    bool _required;
    bool _silent;
};

// A non-empty string under the key name replaces it.
void applyAlias(LuaTable& aliases, QString& name)
{
    if (!aliases.isValid())
        return;
    // One step only: if T maps to temp and temp maps to temp2, a request for T looks up temp. An
    // absent field, or one of another type, leaves the name as it was.
    const QVariant alias = aliases.getField(name);
    if (alias.userType() == QMetaType::QString && !alias.toString().isEmpty())
        name = alias.toString();
}

// A definition of an attribute the physics creates, owned by the caller
// until the mesh takes it.
OvValueInfo* newAttributeInfo(const QString& name, const QString& description, const Unit& unit,
                              OvValueSetKind kind, int dimType, int nlin, int ncol, const QString& format,
                              int history)
{
    // Unstated sizes become the smallest definition: -1 for dimType, nlin and ncol gives a scalar
    // of 1 by 1, and a vector asked for with nlin -1 gets length 1.
    auto* info = new OvValueInfo(name, description, unit, kind, dimType == -1 ? OV_DIM_SCALAR : OvDimType(dimType),
                                 nlin == -1 ? 1 : nlin, ncol == -1 ? 1 : ncol);
    info->setHistory(history);
    int width = 0;
    char formatChar = 'f';
    int precision = 0;
    // A format that does not parse leaves the definition's own format in place.
    if (OvParseUtils::parseFormat(format, &width, &formatChar, &precision))
        info->setFormat(width, formatChar, precision);
    return info;
}

}  // namespace

OvPhysics::OvPhysics(OvSimulationData* simData, const QString& id, const QString& description,
                     const OvLogCategory& logger)
    : OvPluginObject(simData, id, description, logger)
{
}

void OvPhysics::printParameters(const OvLogCategory& logger)
{
    OvPluginObject::printParameters(logger);
}

OvValueAccessor* OvPhysics::nodeDataAccessor(OvCellMesh* mesh, QString name, const QString& description,
                                             LuaTable& aliases, const Unit& unit, bool required, int dimType,
                                             int nlin, int ncol, int history, bool acceptFunctions,
                                             bool silent) const
{
    // name is a by-value copy, so the alias replaces it for this call alone, and the messages
    // below show the replaced name.
    applyAlias(aliases, name);
    const Lookup lookup(logger(), "node data", name, description, required, silent);
    const OvValueInfo* info = mesh->nodeValueInfo(name, -1);
    if (!info)
        return lookup.missing<OvValueAccessor>();
    // The checks stop at the first failure, so a refused request logs at most one reason. They
    // read info, which is why the null case has to be dealt with first.
    if (!lookup.shapeFits(info, dimType, nlin, ncol) || !lookup.functionsFit(info, acceptFunctions)
        || !lookup.historyFits(info, history))
        return nullptr;
    return lookup.checked(mesh->nodeValueAccessor(name, unit, logger()));
}

// Unlike nodeDataAccessor, this can add the attribute to the mesh. history is compared with an
// attribute that exists already; createHistory, format and the shape go into a new one.
OvValueAccessor* OvPhysics::nodeAttributeAccessor(OvCellMesh* mesh, QString name, const QString& description,
                                                  LuaTable& aliases, const Unit& unit, bool required, int dimType,
                                                  int nlin, int ncol, int history, bool acceptFunctions,
                                                  bool create, const QString& format, int createHistory,
                                                  bool silent) const
{
    applyAlias(aliases, name);
    const Lookup lookup(logger(), "node attribute", name, description, required, silent);
    const OvValueInfo* info = mesh->nodeValueInfo(name, OV_VK_NODE_ATTRIBUTE);
    if (!info) {
        // create has effect just together with required: an optional attribute that is absent
        // stays absent, and the caller gets null without a message.
        if (!required || !create)
            return lookup.missing<OvValueAccessor>();
        OvValueInfo* created =
            newAttributeInfo(name, description, unit, OV_VK_NODE_ATTRIBUTE, dimType, nlin, ncol, format, createHistory);
        // A refused definition is still owned here, so it has to be deleted before returning.
        if (!mesh->addNodeValueSet(created, -1, -1)) {
            delete created;
            lookup.creationFailed();
            return nullptr;
        }
    } else if (!lookup.shapeFits(info, dimType, nlin, ncol) || !lookup.functionsFit(info, acceptFunctions)
               || !lookup.historyFits(info, history)) {
        // An existing attribute that does not fit is not reshaped or replaced; the request fails.
        return nullptr;
    }
    return lookup.checked(mesh->nodeValueAccessor(name, unit, logger()));
}

// The cell counterpart of nodeAttributeAccessor, with the same rules for creating an attribute,
// for its ownership and for checking an existing one.
OvCellAccessor* OvPhysics::elementAttributeAccessor(OvCellMesh* mesh, QString name, const QString& description,
                                                    LuaTable& aliases, const Unit& unit, bool required, int dimType,
                                                    int nlin, int ncol, int history, bool acceptFunctions,
                                                    bool create, const QString& format, int createHistory,
                                                    bool silent) const
{
    applyAlias(aliases, name);
    const Lookup lookup(logger(), "element attribute", name, description, required, silent);
    const OvValueInfo* info = mesh->cellAttributeInfo(name);
    if (!info) {
        if (!required || !create)
            return lookup.missing<OvCellAccessor>();
        OvValueInfo* created =
            newAttributeInfo(name, description, unit, OV_VK_CELL_ATTRIBUTE, dimType, nlin, ncol, format, createHistory);
        if (!mesh->addCellAttributeSet(created)) {
            delete created;
            lookup.creationFailed();
            return nullptr;
        }
    } else if (!lookup.shapeFits(info, dimType, nlin, ncol) || !lookup.functionsFit(info, acceptFunctions)
               || !lookup.historyFits(info, history)) {
        return nullptr;
    }
    return lookup.checked(mesh->cellAttributeAccessor(name, unit, logger()));
}

// Properties only: an attribute with this name is treated as missing.
OvCellAccessor* OvPhysics::propertyAccessor(OvCellMesh* mesh, QString name, const QString& description,
                                            LuaTable& aliases, const Unit& unit, bool required, int dimType,
                                            int nlin, int ncol, bool acceptFunctions, bool silent) const
{
    return propertyAccessorAux(mesh, name, description, aliases, unit, false, required, dimType, nlin, ncol,
                               acceptFunctions, silent);
}

// Also accepts a cell attribute, but a property of the same name comes first.
OvCellAccessor* OvPhysics::extPropertyAccessor(OvCellMesh* mesh, QString name, const QString& description,
                                               LuaTable& aliases, const Unit& unit, bool required, int dimType,
                                               int nlin, int ncol, bool acceptFunctions, bool silent) const
{
    return propertyAccessorAux(mesh, name, description, aliases, unit, true, required, dimType, nlin, ncol,
                               acceptFunctions, silent);
}

// Takes no history, so unlike the attribute requests it compares none.
OvCellAccessor* OvPhysics::propertyAccessorAux(OvCellMesh* mesh, QString name, const QString& description,
                                               LuaTable& aliases, const Unit& unit, bool acceptAttributes,
                                               bool required, int dimType, int nlin, int ncol,
                                               bool acceptFunctions, bool silent) const
{
    applyAlias(aliases, name);
    const Lookup lookup(logger(), "property", name, description, required, silent);
    const OvValueInfo* info = mesh->cellPropertyInfo(name);
    // The attribute lookup runs just when no property was found, and assigns info within the
    // condition. The flag records where info came from: with a property and an attribute both
    // called E, it is false and info stays the property's.
    const bool attribute = !info && acceptAttributes && (info = mesh->cellAttributeInfo(name));
    if (!info)
        return lookup.missing<OvCellAccessor>();
    if (!lookup.shapeFits(info, dimType, nlin, ncol) || !lookup.functionsFit(info, acceptFunctions))
        return nullptr;
    // The accessor has to come from the same set as info, so the flag chooses the call.
    return lookup.checked(attribute ? mesh->cellAttributeAccessor(name, unit, logger())
                                    : mesh->cellPropertyAccessor(name, unit, logger()));
}

OvDiscontinuityAccessor* OvPhysics::discontinuityPropertyAccessor(OvDiscontinuitySet* set, QString name,
                                                                  const QString& description, LuaTable& aliases,
                                                                  const Unit& unit, bool required, int dimType,
                                                                  int nlin, int ncol, bool silent) const
{
    return discontinuityPropertyAccessorAux(set, name, description, aliases, unit, false, required, dimType, nlin,
                                            ncol, silent);
}

OvDiscontinuityAccessor* OvPhysics::extDiscontinuityPropertyAccessor(OvDiscontinuitySet* set, QString name,
                                                                     const QString& description, LuaTable& aliases,
                                                                     const Unit& unit, bool required, int dimType,
                                                                     int nlin, int ncol, bool silent) const
{
    return discontinuityPropertyAccessorAux(set, name, description, aliases, unit, true, required, dimType, nlin,
                                            ncol, silent);
}

// Follows propertyAccessorAux with the discontinuity set in place of the mesh. There is no
// acceptFunctions here, so storage that allows functions is not refused.
OvDiscontinuityAccessor* OvPhysics::discontinuityPropertyAccessorAux(OvDiscontinuitySet* set, QString name,
                                                                     const QString& description, LuaTable& aliases,
                                                                     const Unit& unit, bool acceptAttributes,
                                                                     bool required, int dimType, int nlin,
                                                                     int ncol, bool silent) const
{
    applyAlias(aliases, name);
    const Lookup lookup(logger(), "discontinuity property", name, description, required, silent);
    const OvValueInfo* info = set->propertyInfo(name);
    const bool attribute = !info && acceptAttributes && (info = set->attributeInfo(name));
    if (!info)
        return lookup.missing<OvDiscontinuityAccessor>();
    if (!lookup.shapeFits(info, dimType, nlin, ncol))
        return nullptr;
    return lookup.checked(attribute ? set->attributeAccessor(name, unit, logger())
                                    : set->propertyAccessor(name, unit, logger()));
}

// Appends the variable's dof numbers to dofs and returns its id. On failure it returns a null
// string and leaves dofs as it was, so entries from earlier calls survive either way.
QString OvPhysics::dofFromStateVar(const OvCellMesh* mesh, QString name, const QString& description,
                                   LuaTable& aliases, QList<int>& dofs, const Unit& unit, bool required,
                                   int dimType, int nlin, int ncol, bool silent) const
{
    applyAlias(aliases, name);
    const Lookup lookup(logger(), "state var", name, description, required, silent);
    const OvValueInfo* info = mesh->nodeValueInfo(name, OV_VK_NODE_STATE_VARIABLE);
    const OvSimulationData* sim = simulationData();
    // The mesh gives the definition, but the base dof is held by the registered variable, found by
    // the definition's id. Without simulation data or a registered variable the request counts as
    // missing.
    const OvStateVar* sv = info && sim ? sim->modelData()->stateVars().value(info->id()) : nullptr;
    if (!sv) {
        lookup.missing<void>();
        return QString();
    }
    if (!lookup.shapeFits(info, dimType, nlin, ncol) || !lookup.unitFits(info, unit))
        return QString();
    // A variable with base dof 3 and size 3 adds 3, 4 and 5.
    for (int k = 0; k < info->size(); ++k)
        dofs << sv->baseDof() + k;
    return info->id();
}

// Takes no alias table, so the name is looked up on the condition exactly as given.
OvBoundaryConditionAccessor* OvPhysics::boundaryAccessor(const OvBoundaryCondition* bc, const QString& name,
                                                         const QString& description, const Unit& unit,
                                                         bool required, int dimType, int nlin, int ncol,
                                                         bool acceptFunctions, bool silent) const
{
    const Lookup lookup(logger(), "boundary condition property", name, description, required, silent);
    const OvValueInfo* info = bc->propertyInfo(name);
    if (!info)
        return lookup.missing<OvBoundaryConditionAccessor>();
    if (!lookup.shapeFits(info, dimType, nlin, ncol) || !lookup.functionsFit(info, acceptFunctions))
        return nullptr;
    return lookup.checked(bc->propertyAccessor(name, unit, logger()));
}

// Runs the same steps as boundaryAccessor on a contact condition; the noun in the messages is what
// tells the two apart in the log.
OvContactBoundaryConditionAccessor* OvPhysics::contactAccessor(const OvContactBoundaryCondition* bc,
                                                               const QString& name, const QString& description,
                                                               const Unit& unit, bool required, int dimType,
                                                               int nlin, int ncol, bool acceptFunctions,
                                                               bool silent) const
{
    const Lookup lookup(logger(), "contact boundary condition property", name, description, required, silent);
    const OvValueInfo* info = bc->propertyInfo(name);
    if (!info)
        return lookup.missing<OvContactBoundaryConditionAccessor>();
    if (!lookup.shapeFits(info, dimType, nlin, ncol) || !lookup.functionsFit(info, acceptFunctions))
        return nullptr;
    return lookup.checked(bc->propertyAccessor(name, unit, logger()));
}
