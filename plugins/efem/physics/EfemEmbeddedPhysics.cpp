/*
 * Shares the bookkeeping of the embedded-discontinuity physics: dof maps per cell type, the
 * loading of materials and the ghost nodes that carry jumps as dofs. Loading runs the base's check
 * first and then links the materials one after the other. The ghost nodes are made in one block
 * for the whole mesh and then handed to the cells that a piece of the set cuts, after which
 * ghostDofMapping can size a cell's map by them. Cell-type maps belong to this object; the maps
 * with ghosts stay in the hash the caller passes in.
 */
#include "physics/EfemEmbeddedPhysics.h"

#include "materials/EfemMaterial.h"
#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemGaussAttributes.h"

#include "discontinuity/OvCompact2DSegmentCellIntersection.h"
#include "discontinuity/OvDiscontinuitySet.h"
#include "log/OvLogCategory.h"
#include "luakit/LuaTable.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvElementMesh.h"
#include "model/OvElementDof.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

// Keeps the pointer typeName and not a copy of its text, so the string must outlive the object, as
// a literal does.
EfemEmbeddedPhysics::EfemEmbeddedPhysics(const char* typeName, OvSimulationData* simulation, const QString& id,
                                         const QString& description,
                                         const OvpFemPhysicsCommonMaterialFactory* materialFactory,
                                         const OvLogCategory& logger)
    : OvpFemPhysicsCoupled(simulation, id, description, materialFactory, logger), _typeName(typeName)
{
}

EfemEmbeddedPhysics::~EfemEmbeddedPhysics()
{
    // A slot whose type was not asked for is still null, and deleting null does nothing.
    for (auto& map : _maps)
        delete map.load();
}

bool EfemEmbeddedPhysics::dofByElement(bool* a, bool* b, bool* c) const
{
    return EfemEmbeddedOperations::dofByElement(a, b, c);
}

const OvElementDof* EfemEmbeddedPhysics::dofMapping(OvCellType type) const
{
    // The range is tested first because type indexes _maps below; an unsupported type gets null as
    // well.
    if (type < 0 || type >= OV_NUM_CELL_TYPES || !supportsCellType(type))
        return nullptr;
    // An atomic can not be copied, so the helper works on the slot itself; _maps is mutable
    // because this const method may fill it.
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
        // Links as the loop goes: when the third material is refused, the first two are linked
        // already.
        linkMaterial(*material);
    }
    return true;
}

const OvElement* EfemEmbeddedPhysics::pieceElement(const OvElement* element,
                                                   const OvCompact2DSegmentCellIntersection* piece) const
{
    // The piece names its line element by a mesh cell index. The index is checked against the mesh
    // before use, and a piece of zero length is refused because it has no direction.
    const int id = piece->intersectionElementId();
    const OvCell* line = id >= 0 && id < mesh()->numCells() ? mesh()->cell(id) : nullptr;
    if (line && line->numNodes() == 2 && arma::norm(piece->cartCoord(1) - piece->cartCoord(0)) > 0.0)
        return static_cast<const OvElement*>(line);
    // Ids count from 0 and are logged from 1, so id 0 reads as element 1.
    logger().log(ErrorLevel,
                 QStringLiteral("%1: Invalid fracture segment in element %2.").arg(plugin()).arg(element->id() + 1));
    return nullptr;
}

bool EfemEmbeddedPhysics::addJumpGhostNodes(const OvDiscontinuitySet* set, const char* jumpId, int& firstGhost,
                                            int& firstMirrored)
{
    const OvCellGroupSet* groups = meshGroupSet();
    // Nodes b to c - 1 are those beyond the groups' own. With 100 group nodes and 104 mesh nodes,
    // b = 100 and c = 104: four ghosts are made, and node 102 is mirrored by firstGhost + 2.
    const int b = groups->numNodes(), c = mesh()->numNodes();
    if (c <= b)
        return true;
    // Tested before a ghost is made, so this refusal leaves the mesh as it was.
    const OvValueInfo* jumps = mesh()->nodeValueInfo(QString::fromLatin1(jumpId), -1);
    if (!jumps || jumps->affectedNodes() != OV_AFFECTED_BOTH) {
        logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': without 'staticCondensation' the state variable "
                                                "'%3' needs affectedNodes = 'both'.")
                                     .arg(plugin(), id(), QString::fromLatin1(jumpId)));
        return false;
    }
    auto refused = [this] {
        logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2': the mesh can not hold the ghost nodes of the "
                                                "jumps.")
                                     .arg(plugin(), id()));
        return false;
    };
    firstGhost = mesh()->addGhostNodes(c - b);
    firstMirrored = b;
    if (firstGhost < 0)
        return refused();
    // A ghost takes the coordinates of the node it mirrors; the flag on the index tells the
    // accessor that a ghost is meant.
    for (int k = 0; k < c - b; ++k)
        nodeAc()->setValue(OvMesh::setGhostFlag(firstGhost + k), nodeAc()->value(b + k));
    for (int i = 0; i < groups->numCells(); ++i) {
        OvCell* cell = groups->cell(i);
        if (!cell || !cell->isActive())
            continue;
        const auto* element = static_cast<const OvElement*>(cell);
        for (const OvCompact2DSegmentCellIntersection* s : set->cell2DPolylineIntersections(cell)) {
            if (!cutsCell(cell, s))
                continue;
            const OvElement* line = pieceElement(element, s);
            if (!line)
                return false;
            for (int m = 0; m < line->numNodes(); ++m) {
                const int node = line->nodeIndex(m);
                // A node outside b to c - 1 has no mirror: firstGhost + node - b would point
                // outside the new block.
                if (node < b || node >= c) {
                    logger().log(ErrorLevel, QStringLiteral("%1: Invalid fracture segment in element %2.")
                                                 .arg(plugin())
                                                 .arg(element->id() + 1));
                    return false;
                }
                if (cell->addGhostNode(OvMesh::setGhostFlag(firstGhost + node - b)) < 0)
                    return refused();
            }
        }
    }
    return true;
}

bool EfemEmbeddedPhysics::cutsCell(const OvCell*, const OvCompact2DSegmentCellIntersection*) const { return true; }

bool EfemEmbeddedPhysics::addJumpGhostNodes(LuaTable& table, const char* jumpId, int& firstGhost, int& firstMirrored)
{
    // Condensed jumps are no dofs of the system, so no ghost is needed and both indices keep the
    // caller's values.
    if (attribute(StaticCondensation).toBool())
        return true;
    const OvDiscontinuitySet* set =
        simulationData()->modelData()->discontinuitySets().value(table.getField("discontinuitySet").toString());
    // Without a set the base refuses the physics later.
    return !set || addJumpGhostNodes(set, jumpId, firstGhost, firstMirrored);
}

const OvElementDof* EfemEmbeddedPhysics::ghostDofMapping(const OvElement* element, const QList<int>& regular,
                                                         const QList<int>& jump,
                                                         QHash<int, OvElementDof*>& maps) const
{
    // Kept by element id with the ghost count of the first call, so the cell must have its ghosts
    // by then.
    if (OvElementDof* map = maps.value(element->id()))
        return map;
    // Ghosts follow the regular nodes: with 4 nodes, 2 ghosts and two dofs at each, the map has 6
    // nodes and 12 dofs.
    auto* map = new OvElementDof(element->numNodes(), regular);
    for (int g = 0; g < element->numGhostNodes(); ++g)
        map->addNode(jump);
    maps.insert(element->id(), map);
    return map;
}
