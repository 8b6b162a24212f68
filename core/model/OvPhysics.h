#pragma once
// Base of physics plugin objects, with the lookups through which a physics
// obtains, by name, the model values it works on: each finds the value's
// definition, checks its shape, history and function policy, and returns a
// new accessor (owned by the caller) in the requested unit.
//
// Common arguments: aliases may rename name (a non-empty string under the
// key name); dimType, nlin, ncol and history take -1 for "any". A refusal
// returns null (or an empty id) with one message on the physics' logger:
// error level when required, warning level otherwise, nothing when silent
// (a failed accessor request is always reported). A missing optional value
// is never reported.

#include "plugin/OvPluginObject.h"

#include <QList>
#include <QString>

class LuaTable;
class OvBoundaryCondition;
class OvBoundaryConditionAccessor;
class OvCellAccessor;
class OvCellMesh;
class OvContactBoundaryCondition;
class OvContactBoundaryConditionAccessor;
class OvDiscontinuityAccessor;
class OvDiscontinuitySet;
class OvValueAccessor;
class Unit;

class OvPhysics : public OvPluginObject
{
public:
    OvPhysics(OvSimulationData* simData, const QString& id, const QString& description, const OvLogCategory& logger);
    OvPhysics(const OvPhysics&) = default;

    const char* pluginCategory() const override { return "Physics"; }
    void printParameters(const OvLogCategory& logger) override;

    OvCellAccessor* propertyAccessor(OvCellMesh* mesh, QString name, const QString& description, LuaTable& aliases,
                                     const Unit& unit, bool required, int dimType, int nlin, int ncol,
                                     bool acceptFunctions, bool silent) const;
    // Also takes a cell attribute of that name when the mesh has no such
    // property.
    OvCellAccessor* extPropertyAccessor(OvCellMesh* mesh, QString name, const QString& description,
                                        LuaTable& aliases, const Unit& unit, bool required, int dimType, int nlin,
                                        int ncol, bool acceptFunctions, bool silent) const;
    OvDiscontinuityAccessor* discontinuityPropertyAccessor(OvDiscontinuitySet* set, QString name,
                                                           const QString& description, LuaTable& aliases,
                                                           const Unit& unit, bool required, int dimType, int nlin,
                                                           int ncol, bool silent) const;
    // Also takes a discontinuity attribute of that name.
    OvDiscontinuityAccessor* extDiscontinuityPropertyAccessor(OvDiscontinuitySet* set, QString name,
                                                              const QString& description, LuaTable& aliases,
                                                              const Unit& unit, bool required, int dimType,
                                                              int nlin, int ncol, bool silent) const;

protected:
    // A node attribute or node state variable.
    OvValueAccessor* nodeDataAccessor(OvCellMesh* mesh, QString name, const QString& description, LuaTable& aliases,
                                      const Unit& unit, bool required, int dimType, int nlin, int ncol, int history,
                                      bool acceptFunctions, bool silent) const;
    // With create, a required attribute that is missing is added to the mesh
    // (history createHistory, print format from format when it parses) and
    // returned unchecked.
    OvValueAccessor* nodeAttributeAccessor(OvCellMesh* mesh, QString name, const QString& description,
                                           LuaTable& aliases, const Unit& unit, bool required, int dimType,
                                           int nlin, int ncol, int history, bool acceptFunctions, bool create,
                                           const QString& format, int createHistory, bool silent) const;
    OvCellAccessor* elementAttributeAccessor(OvCellMesh* mesh, QString name, const QString& description,
                                             LuaTable& aliases, const Unit& unit, bool required, int dimType,
                                             int nlin, int ncol, int history, bool acceptFunctions, bool create,
                                             const QString& format, int createHistory, bool silent) const;
    // The state variable's id, empty on failure; appends its dofs.
    QString dofFromStateVar(const OvCellMesh* mesh, QString name, const QString& description, LuaTable& aliases,
                            QList<int>& dofs, const Unit& unit, bool required, int dimType, int nlin, int ncol,
                            bool silent) const;
    OvBoundaryConditionAccessor* boundaryAccessor(const OvBoundaryCondition* bc, const QString& name,
                                                  const QString& description, const Unit& unit, bool required,
                                                  int dimType, int nlin, int ncol, bool acceptFunctions,
                                                  bool silent) const;
    OvContactBoundaryConditionAccessor* contactAccessor(const OvContactBoundaryCondition* bc, const QString& name,
                                                        const QString& description, const Unit& unit,
                                                        bool required, int dimType, int nlin, int ncol,
                                                        bool acceptFunctions, bool silent) const;

private:
    OvCellAccessor* propertyAccessorAux(OvCellMesh* mesh, QString name, const QString& description,
                                        LuaTable& aliases, const Unit& unit, bool acceptAttributes, bool required,
                                        int dimType, int nlin, int ncol, bool acceptFunctions, bool silent) const;
    OvDiscontinuityAccessor* discontinuityPropertyAccessorAux(OvDiscontinuitySet* set, QString name,
                                                              const QString& description, LuaTable& aliases,
                                                              const Unit& unit, bool acceptAttributes,
                                                              bool required, int dimType, int nlin, int ncol,
                                                              bool silent) const;
};
