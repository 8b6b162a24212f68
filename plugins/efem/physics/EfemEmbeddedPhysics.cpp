#include "physics/EfemEmbeddedPhysics.h"

#include "materials/EfemMaterial.h"
#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemGaussAttributes.h"

#include "log/OvLogCategory.h"
#include "model/OvElementDof.h"

EfemEmbeddedPhysics::EfemEmbeddedPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                                         const QString& description,
                                         const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                         const OvLogCategory& logger)
    : OvpFemPhysicsCoupled(simulation, id, description, materialFactory, logger), _typeName(typeName)
{
}

EfemEmbeddedPhysics::~EfemEmbeddedPhysics()
{
    for (auto& map : _maps)
        delete map.load();
}

bool EfemEmbeddedPhysics::dofByElement(bool* a, bool* b, bool* c) const
{
    return EfemEmbeddedOperations::dofByElement(a, b, c);
}

const OvElementDof* EfemEmbeddedPhysics::dofMapping(OvCellType type) const
{
    if (type < 0 || type >= OV_NUM_CELL_TYPES || !supportsCellType(type))
        return nullptr;
    return EfemEmbeddedOperations::cellTypeMap(_maps[type], type, [this] { return cellTypeDofs(); });
}

OvGaussAccessor* EfemEmbeddedPhysics::createGaussAttributeAccessor(const OvElementMesh* mesh, const QString& name,
                                                                   int state, bool locked, const Unit& unit,
                                                                   const OvLogCategory& logger) const
{
    return EfemGaussAttributes::accessor(mesh, name, state, locked, unit, logger);
}

bool EfemEmbeddedPhysics::checkAndLoadPrivateData(LuaTable& table)
{
    if (!OvpFemPhysicsCoupled::checkAndLoadPrivateData(table))
        return false;
    for (OvpFemPhysicsCommonMaterial* m : materialList()) {
        if (!m)
            continue;
        auto* material = dynamic_cast<EfemMaterial*>(m);
        if (!material) {
            logger().log(ErrorLevel, QStringLiteral("%1: Material type '%2' is not an enriched-element material.")
                                         .arg(plugin(), m->typeName()));
            return false;
        }
        linkMaterial(*material);
    }
    return true;
}
