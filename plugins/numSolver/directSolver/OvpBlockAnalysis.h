#pragma once
// The ordering and the symbolic factorisation of a system whose equations
// come in blocks, the dofs of one node: consecutive equations whose columns
// of A hold nearly the same rows (the same, where stored zeros are kept). Both work on the
// graph of the blocks, with a ninth of the edges for three dofs a node:
// METIS's nested dissection, then CHOLMOD's supernodal analysis of the
// blocks' matrix, expanded to CHOLMOD's supernodal factor of the equations
// (each block's equations consecutive, a block's supernode the supernode of
// its equations). On the equations themselves the two took most of a large
// solve's analysis.

#include "OvpMatrixDigest.h"

#include <suitesparse/cholmod.h>

#include <vector>

class OvpBlockAnalysis
{
public:
    using Index = SuiteSparse_long;

    // Finds the blocks of the n x n structure (compressed columns, both
    // triangles, rows ascending) and their graph; false when the blocks are
    // too many (over three for four equations, unit rows not counted: a
    // scalar field) or the rows are out of order. Under two equations a
    // block (a plane field with its fixed dofs' unit rows) the equations
    // are ordered and analysed by CHOLMOD, on the pattern of the blocks'
    // graph: METIS orders those the better, and dropped zeros do not move
    // that pattern.
    bool find(Index n, const unsigned long long* colPtr, const unsigned long long* rows);
    // What tells the blocks found and their graph apart, for an analysis
    // kept without them: the digests of the graph and of the blocks'
    // starts. The same blocks and graph give the same ordering and
    // analysis, whatever the rows of A they came from.
    struct Digest {
        OvpMatrixDigest graph, starts;
        bool operator==(const Digest& o) const { return graph == o.graph && starts == o.starts; }
    };
    Digest digest() const;
    // Orders the graph of the blocks found; false when METIS refuses it.
    bool order();

    // CHOLMOD's supernodal symbolic factor of the equations from the blocks
    // ordered above, for the factorisations and solves of c; null when
    // CHOLMOD fails (c.status tells).
    cholmod_factor* analyse(cholmod_common& c);

    // Of the factor analyse gave, counted on its supernodes (their explicit
    // zeros included): the entries of L and the operations of its numeric
    // factorisation.
    double entries() const { return _entries; }
    double flops() const { return _flops; }

private:
    cholmod_factor* analyseEquations(cholmod_common& c);

    Index _n = 0;
    bool _byEquations = false;
    std::vector<Index> _start;         // each block's first equation, then n
    std::vector<Index> _xadj, _adjncy;  // the blocks' graph, no self loops, rows ascending
    std::vector<Index> _order;         // the block at each place of METIS's ordering
    double _entries = 0.0, _flops = 0.0;
};
