/*
 * Turns a cell type and cell kind known only at run time into one concrete cell class, whose node
 * and vertex counts are template arguments. The two type tables drive this: make and
 * makeHierarchical expand them into switches that create cells, and visit expands the same tables
 * into switches that cast a cell back to the class it was created with. visitKind adds the choice
 * of kind and hierarchical order on top of visit. Because the casts are unchecked, a cell has to
 * be visited with the same kind, order index and vector kind V that its allocator had.
 */
#include "OvpCellAllocators.h"

#include "OvpOrvaCell.h"

#include "OvLuaCell.h"
#include "OvLuaElement.h"
#include "OvLuaHElement.h"

// (type, nodes, vertices) of every type a plain or ghost cell exists for;
// int2dq8, int3dq20 and int3dq15 have none.
#define OVP_PLAIN_CELL_TYPES(X)                                                                                        \
    X(0, 2, 2)                                                                                                         \
    X(1, 3, 2)                                                                                                         \
    X(2, 2, 2)                                                                                                         \
    X(3, 3, 2)                                                                                                         \
    X(4, 4, 4)                                                                                                         \
    X(5, 8, 4)                                                                                                         \
    X(6, 9, 4)                                                                                                         \
    X(7, 4, 4)                                                                                                         \
    X(8, 8, 4)                                                                                                         \
    X(9, 3, 3)                                                                                                         \
    X(10, 6, 3)                                                                                                        \
    X(11, 3, 3)                                                                                                        \
    X(12, 6, 3)                                                                                                        \
    X(13, 4, 4)                                                                                                        \
    X(14, 6, 4)                                                                                                        \
    X(15, 6, 4)                                                                                                        \
    X(17, 8, 8)                                                                                                        \
    X(18, 20, 8)                                                                                                       \
    X(19, 27, 8)                                                                                                       \
    X(20, 4, 4)                                                                                                        \
    X(21, 8, 8)                                                                                                        \
    X(22, 12, 8)                                                                                                       \
    X(23, 16, 8)                                                                                                       \
    X(25, 6, 6)                                                                                                        \
    X(26, 9, 6)                                                                                                        \
    X(27, 12, 6)                                                                                                       \
    X(29, 10, 4)                                                                                                       \
    X(30, 6, 6)                                                                                                        \
    X(31, 15, 6)                                                                                                       \
    X(32, 5, 5)                                                                                                        \
    X(33, 13, 5)

// hquadp, hhexp, dgquad, dghex: hierarchical elements only.
#define OVP_HIERARCHICAL_CELL_TYPES(X)                                                                                 \
    X(34, 4, 4)                                                                                                        \
    X(35, 8, 8)                                                                                                        \
    X(36, 4, 4)                                                                                                        \
    X(37, 8, 8)

namespace {

// Creates the cell class for a run-time type by expanding the plain table into one case per row.
// Type 18, for example, reaches the row (18, 20, 8) and gives a Cell with 20 nodes and 8 vertices
// as template arguments. Types without a row, such as 16 or the hierarchical 34, give null and
// nothing is allocated. The new object is returned as a raw pointer, so deleting it falls to the
// caller's side.
template <template <class, class, class, OvCellType, int, int> class Cell, class Base, class Wrapper, class Data>
OvCell* make(OvCellMesh* mesh, int meshId, int type, int cellIndex, int nodeOffset)
{
    switch (type) {
#define OVP_CASE(t, n, v)                                                                                              \
    case t:                                                                                                            \
        return new Cell<Base, Wrapper, Data, OvCellType(t), n, v>(mesh, meshId, cellIndex, nodeOffset);
        OVP_PLAIN_CELL_TYPES(OVP_CASE)
#undef OVP_CASE
    default:
        return nullptr;
    }
}

// Works as make does, but from the hierarchical table and with the ghost cell class fixed, so only
// types 34 to 37 succeed; a plain type such as 5 gives null. Base carries the order, which the
// caller has already resolved to a template argument.
template <class Base, class Data>
OvCell* makeHierarchical(OvCellMesh* mesh, int meshId, int type, int cellIndex, int nodeOffset)
{
    switch (type) {
#define OVP_CASE(t, n, v)                                                                                              \
    case t:                                                                                                            \
        return new OvpOrvaGhostCell<Base, OvLuaHElement, Data, OvCellType(t), n, v>(mesh, meshId, cellIndex,          \
                                                                                   nodeOffset);
        OVP_HIERARCHICAL_CELL_TYPES(OVP_CASE)
#undef OVP_CASE
    default:
        return nullptr;
    }
}

// Calls op with cell cast to its exact class; the hierarchical table when H.
template <bool H, template <class, class, class, OvCellType, int, int> class Cell, class Base, class Wrapper,
          class Data, class Op>
void visit(OvCell* cell, Op op)
{
// One macro body serves both tables, because the Cell and Base arguments come from visit's own
// template parameters. The class named here must match the one in the allocators' new expression
// argument for argument, since static_cast does not check it.
#define OVP_CASE(t, n, v)                                                                                              \
    case t:                                                                                                            \
        op(static_cast<Cell<Base, Wrapper, Data, OvCellType(t), n, v>*>(cell));                                        \
        return;
    // With if constexpr the branch not taken is never instantiated, so hierarchical bases are not
    // combined with plain types, nor plain bases with types 34 to 37. A type outside the chosen
    // table returns without calling op.
    if constexpr (H) {
        switch (cell->type()) {
            OVP_HIERARCHICAL_CELL_TYPES(OVP_CASE)
        default:
            return;
        }
    } else {
        switch (cell->type()) {
            OVP_PLAIN_CELL_TYPES(OVP_CASE)
        default:
            return;
        }
    }
#undef OVP_CASE
}

// Maps a kind to the same Cell, Base and Wrapper arguments that the allocator of that kind uses;
// the two lists have to be changed together. hOrderIndex matters only for hierarchical cells,
// where 0, 1 and 2 select the matching OvpHElementBase. With another index op is not called, so
// callers see no error and keep whatever default they started with.
template <template <class> class V, class Op>
void visitKind(OvpCellKind kind, int hOrderIndex, OvCell* cell, Op op)
{
    using Data = OvpOrvaCellMeshData<V>;
    switch (kind) {
    case OvpCellKind::Cell:
        return visit<false, OvpOrvaCell, OvCell, OvLuaCell, Data>(cell, op);
    case OvpCellKind::GhostCell:
        return visit<false, OvpOrvaGhostCell, OvCell, OvLuaCell, Data>(cell, op);
    case OvpCellKind::Element:
        return visit<false, OvpOrvaCell, OvElement, OvLuaElement, Data>(cell, op);
    case OvpCellKind::GhostElement:
        return visit<false, OvpOrvaGhostCell, OvElement, OvLuaElement, Data>(cell, op);
    case OvpCellKind::Hierarchical:
        switch (hOrderIndex) {
        case 0:
            return visit<true, OvpOrvaGhostCell, OvpHElementBase<0>, OvLuaHElement, Data>(cell, op);
        case 1:
            return visit<true, OvpOrvaGhostCell, OvpHElementBase<1>, OvLuaHElement, Data>(cell, op);
        case 2:
            return visit<true, OvpOrvaGhostCell, OvpHElementBase<2>, OvLuaHElement, Data>(cell, op);
        default:
            return;
        }
    }
}

// Has all choices except the cell type bound as template arguments, so that an instantiation is an
// ordinary function whose address fits NodeOffsetReader. The offset starts at -1 and keeps that
// value when visit finds no row for the type. The const_cast is needed because visit takes a
// mutable cell; the lambda only reads from it.
template <bool H, template <class, class, class, OvCellType, int, int> class Cell, class Base, class Wrapper,
          class Data>
int readNodeOffset(const OvCell* cell)
{
    int offset = -1;
    visit<H, Cell, Base, Wrapper, Data>(const_cast<OvCell*>(cell), [&offset](auto* c) { offset = c->nodeOffset(); });
    return offset;
}

} // namespace

// Returns a function address and creates nothing. The final null is reached only by a value
// outside the five enumerators.
template <template <class> class V>
OvpCellAllocator OvpCellAllocators<V>::allocator(OvpCellKind kind)
{
    switch (kind) {
    case OvpCellKind::Cell:
        return cell;
    case OvpCellKind::GhostCell:
        return ghostCell;
    case OvpCellKind::Element:
        return element;
    case OvpCellKind::GhostElement:
        return ghostElement;
    case OvpCellKind::Hierarchical:
        return hierarchical;
    }
    return nullptr;
}

// The generic lambda is compiled for each class the switches can name, so plain and ghost cells
// must both offer setNodeOffset(int).
template <template <class> class V>
void OvpCellAllocators<V>::setNodeOffset(OvpCellKind kind, int hOrderIndex, OvCell* cell, int offset)
{
    visitKind<V>(kind, hOrderIndex, cell, [offset](auto* c) { c->setNodeOffset(offset); });
}

// The lambda is instantiated for plain cells too, so OvpOrvaCell needs a ghostCapacity() as well.
// The result stays 0 when the type or the hierarchical order index has no match.
template <template <class> class V>
quint32 OvpCellAllocators<V>::ghostCapacity(OvpCellKind kind, int hOrderIndex, const OvCell* cell)
{
    quint32 capacity = 0;
    visitKind<V>(kind, hOrderIndex, const_cast<OvCell*>(cell), [&capacity](auto* c) { capacity = c->ghostCapacity(); });
    return capacity;
}

// The unnamed order index is ignored here and in the next three allocators; it is a parameter so
// that all five functions share the OvpCellAllocator signature and can be returned by allocator().
template <template <class> class V>
OvCell* OvpCellAllocators<V>::cell(OvCellMesh* mesh, int meshId, int type, int, int cellIndex, int nodeOffset)
{
    return make<OvpOrvaCell, OvCell, OvLuaCell, OvpOrvaCellMeshData<V>>(mesh, meshId, type, cellIndex, nodeOffset);
}

template <template <class> class V>
OvCell* OvpCellAllocators<V>::ghostCell(OvCellMesh* mesh, int meshId, int type, int, int cellIndex, int nodeOffset)
{
    return make<OvpOrvaGhostCell, OvCell, OvLuaCell, OvpOrvaCellMeshData<V>>(mesh, meshId, type, cellIndex,
                                                                              nodeOffset);
}

template <template <class> class V>
OvCell* OvpCellAllocators<V>::element(OvCellMesh* mesh, int meshId, int type, int, int cellIndex, int nodeOffset)
{
    return make<OvpOrvaCell, OvElement, OvLuaElement, OvpOrvaCellMeshData<V>>(mesh, meshId, type, cellIndex,
                                                                               nodeOffset);
}

template <template <class> class V>
OvCell* OvpCellAllocators<V>::ghostElement(OvCellMesh* mesh, int meshId, int type, int, int cellIndex,
                                           int nodeOffset)
{
    return make<OvpOrvaGhostCell, OvElement, OvLuaElement, OvpOrvaCellMeshData<V>>(mesh, meshId, type, cellIndex,
                                                                                    nodeOffset);
}

// Resolves the order index to a base class first and the type second, so null can mean either an
// index outside 0 to 2 or a type outside the hierarchical table.
template <template <class> class V>
OvCell* OvpCellAllocators<V>::hierarchical(OvCellMesh* mesh, int meshId, int type, int hOrderIndex, int cellIndex,
                                           int nodeOffset)
{
    using Data = OvpOrvaCellMeshData<V>;
    switch (hOrderIndex) {
    case 0:
        return makeHierarchical<OvpHElementBase<0>, Data>(mesh, meshId, type, cellIndex, nodeOffset);
    case 1:
        return makeHierarchical<OvpHElementBase<1>, Data>(mesh, meshId, type, cellIndex, nodeOffset);
    case 2:
        return makeHierarchical<OvpHElementBase<2>, Data>(mesh, meshId, type, cellIndex, nodeOffset);
    default:
        return nullptr;
    }
}

// Measured on a single instantiation, the two-node bar over OvCell, with or without ghost nodes.
// The figure stands for other cell types only as long as their template arguments add no data
// members, so keep that in mind when changing the cell classes.
template <template <class> class V>
quint64 OvpCellAllocators<V>::cellSize(bool ghost)
{
    using Data = OvpOrvaCellMeshData<V>;
    return ghost ? sizeof(OvpOrvaGhostCell<OvCell, OvLuaCell, Data, OV_BAR2, 2, 2>)
                 : sizeof(OvpOrvaCell<OvCell, OvLuaCell, Data, OV_BAR2, 2, 2>);
}

// Settles kind and order index once, so a loop over many cells pays only for the type switch
// inside readNodeOffset. The cases must name the same classes as visitKind. A hierarchical order
// index outside 0 to 2 breaks out of the inner switch and ends at the null return, so the result
// has to be tested before it is called.
template <template <class> class V>
typename OvpCellAllocators<V>::NodeOffsetReader OvpCellAllocators<V>::nodeOffsetReader(OvpCellKind kind,
                                                                                      int hOrderIndex)
{
    using Data = OvpOrvaCellMeshData<V>;
    switch (kind) {
    case OvpCellKind::Cell:
        return readNodeOffset<false, OvpOrvaCell, OvCell, OvLuaCell, Data>;
    case OvpCellKind::GhostCell:
        return readNodeOffset<false, OvpOrvaGhostCell, OvCell, OvLuaCell, Data>;
    case OvpCellKind::Element:
        return readNodeOffset<false, OvpOrvaCell, OvElement, OvLuaElement, Data>;
    case OvpCellKind::GhostElement:
        return readNodeOffset<false, OvpOrvaGhostCell, OvElement, OvLuaElement, Data>;
    case OvpCellKind::Hierarchical:
        switch (hOrderIndex) {
        case 0:
            return readNodeOffset<true, OvpOrvaGhostCell, OvpHElementBase<0>, OvLuaHElement, Data>;
        case 1:
            return readNodeOffset<true, OvpOrvaGhostCell, OvpHElementBase<1>, OvLuaHElement, Data>;
        case 2:
            return readNodeOffset<true, OvpOrvaGhostCell, OvpHElementBase<2>, OvLuaHElement, Data>;
        default:
            break;
        }
    }
    return nullptr;
}

// Instantiates the members for both storage kinds here; the header's extern declarations keep
// including files from doing so again.
template struct OvpCellAllocators<OvSingleVector>;
template struct OvpCellAllocators<OvDualVector>;
