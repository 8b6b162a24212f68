#include "OvpBlockAnalysis.h"

#include <metis.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

bool OvpBlockAnalysis::find(Index n, const unsigned long long* colPtr, const unsigned long long* rows)
{
    _n = n;
    // Blocks: runs of consecutive columns of A with nearly the same rows,
    // the dofs of a node. Where exact zeros are dropped (the couplings a
    // regular mesh cancels, cleared rows), a node's columns lack a few rows
    // each: a column joins the block when the rows it shares with the
    // block's first are at least 3/4 of the larger's. Neighbouring unknowns
    // of a scalar field share at most 2/3 (a hex8 mesh's 18 of 27), unit
    // rows none. A block's rows are the union of its columns', so that the
    // blocks' pattern holds A's.
    auto shared = [&](Index a, Index b) {
        const unsigned long long *p = rows + colPtr[a], *pe = rows + colPtr[a + 1];
        const unsigned long long *q = rows + colPtr[b], *qe = rows + colPtr[b + 1];
        size_t count = 0;
        while (p != pe && q != qe) {
            if (*p < *q)
                ++p;
            else if (*q < *p)
                ++q;
            else {
                ++count;
                ++p;
                ++q;
            }
        }
        return count;
    };
    _start.clear();
    for (Index j = 0; j < n; ++j) {
        const unsigned long long* r = rows + colPtr[j];
        const size_t count = size_t(colPtr[j + 1] - colPtr[j]);
        // Rows out of order: not a layout this ordering reads.
        for (size_t p = 1; p < count; ++p)
            if (r[p] <= r[p - 1])
                return false;
        if (j == 0) {
            _start.push_back(j);
            continue;
        }
        const Index first = _start.back();
        const size_t larger = std::max(count, size_t(colPtr[first + 1] - colPtr[first]));
        if (4 * shared(first, j) < 3 * larger)
            _start.push_back(j);
    }
    const Index blocks = Index(_start.size());
    _start.push_back(n);
    // Unit rows (the stepping solvers' fixed dofs) are a block each and say
    // nothing of the nodes; where they leave a node one dof the others make
    // pairs (the plane strip footing: 400 blocks of 769 equations). Too
    // many blocks is a scalar field, whose equations are its nodes.
    Index units = 0;
    for (Index b = 0; b < blocks; ++b) {
        const Index j = _start[size_t(b)];
        units += _start[size_t(b) + 1] == j + 1 && colPtr[j + 1] - colPtr[j] == 1 &&
                 rows[colPtr[j]] == static_cast<unsigned long long>(j);
    }
    if (4 * (blocks - units) > 3 * (n - units) || n >= std::numeric_limits<idx_t>::max())
        return false;
    _byEquations = 2 * blocks > n;
    std::vector<Index> block(static_cast<size_t>(n));
    for (Index b = 0; b < blocks; ++b)
        std::fill(block.begin() + _start[size_t(b)], block.begin() + _start[size_t(b) + 1], b);
    // Each block's neighbours in its columns, then with their transposed
    // partners, each once.
    std::vector<Index> ptr(size_t(blocks) + 1, 0), ind;
    for (Index b = 0; b < blocks; ++b) {
        for (Index j = _start[size_t(b)]; j < _start[size_t(b) + 1]; ++j) {
            Index last = -1;
            for (unsigned long long p = colPtr[j]; p < colPtr[j + 1]; ++p) {
                const Index c = block[size_t(rows[p])];
                if (c != b && c != last)
                    ind.push_back(c);
                last = c;
            }
        }
        ptr[size_t(b) + 1] = Index(ind.size());
    }
    _xadj.assign(size_t(blocks) + 1, 0);
    for (Index b = 0; b < blocks; ++b)
        for (Index p = ptr[size_t(b)]; p < ptr[size_t(b) + 1]; ++p) {
            ++_xadj[size_t(b) + 1];
            ++_xadj[size_t(ind[size_t(p)]) + 1];
        }
    for (Index b = 0; b < blocks; ++b)
        _xadj[size_t(b) + 1] += _xadj[size_t(b)];
    _adjncy.resize(size_t(_xadj[size_t(blocks)]));
    {
        std::vector<Index> next(_xadj.begin(), _xadj.end() - 1);
        for (Index b = 0; b < blocks; ++b)
            for (Index p = ptr[size_t(b)]; p < ptr[size_t(b) + 1]; ++p) {
                _adjncy[size_t(next[size_t(b)]++)] = ind[size_t(p)];
                _adjncy[size_t(next[size_t(ind[size_t(p)])]++)] = b;
            }
    }
    Index kept = 0;
    for (Index b = 0; b < blocks; ++b) {
        const auto first = _adjncy.begin() + _xadj[size_t(b)], last = _adjncy.begin() + _xadj[size_t(b) + 1];
        std::sort(first, last);
        const auto end = std::unique(first, last);
        _xadj[size_t(b)] = kept;
        kept = Index(std::copy(first, end, _adjncy.begin() + kept) - _adjncy.begin());
    }
    _xadj[size_t(blocks)] = kept;
    _adjncy.resize(size_t(kept));
    return true;
}

OvpBlockAnalysis::Digest OvpBlockAnalysis::digest() const
{
    // The starts as the rows of one column; the last start is n.
    const Index blocks = Index(_start.size()) - 1, startsPtr[2] = {0, Index(_start.size())};
    return {OvpMatrixDigest(blocks, _xadj.data(), _adjncy.data(), nullptr),
            OvpMatrixDigest(1, startsPtr, _start.data(), nullptr)};
}

bool OvpBlockAnalysis::order()
{
    if (_byEquations)
        return true;
    const Index blocks = Index(_start.size()) - 1;
    // METIS's own index type, vertices weighted by their equations.
    std::vector<idx_t> xadj(_xadj.begin(), _xadj.end()), adjncy(_adjncy.begin(), _adjncy.end());
    std::vector<idx_t> weight(static_cast<size_t>(blocks));
    for (Index b = 0; b < blocks; ++b)
        weight[size_t(b)] = idx_t(_start[size_t(b) + 1] - _start[size_t(b)]);
    idx_t options[METIS_NOPTIONS];
    METIS_SetDefaultOptions(options);
    options[METIS_OPTION_NUMBERING] = 0;
    idx_t nvtxs = idx_t(blocks);
    std::vector<idx_t> order(static_cast<size_t>(blocks)), inverse(static_cast<size_t>(blocks));
    if (METIS_NodeND(&nvtxs, xadj.data(), adjncy.empty() ? nullptr : adjncy.data(), weight.data(), options,
                     order.data(), inverse.data()) != METIS_OK)
        return false;
    _order.assign(order.begin(), order.end());
    return true;
}

cholmod_factor* OvpBlockAnalysis::analyseEquations(cholmod_common& c)
{
    // The upper triangle of the equations' matrix that couples every
    // equation of a block with every equation of the block and its
    // neighbours: A's pattern where no zero is dropped.
    const Index blocks = Index(_start.size()) - 1;
    std::vector<Index> block(static_cast<size_t>(_n));
    for (Index b = 0; b < blocks; ++b)
        std::fill(block.begin() + _start[size_t(b)], block.begin() + _start[size_t(b) + 1], b);
    size_t nz = 0;
    for (Index j = 0; j < _n; ++j) {
        const Index b = block[size_t(j)];
        nz += size_t(j - _start[size_t(b)] + 1);
        for (Index p = _xadj[size_t(b)]; p < _xadj[size_t(b) + 1] && _adjncy[size_t(p)] < b; ++p)
            nz += size_t(_start[size_t(_adjncy[size_t(p)]) + 1] - _start[size_t(_adjncy[size_t(p)])]);
    }
    cholmod_sparse* E = cholmod_l_allocate_sparse(size_t(_n), size_t(_n), nz, 1, 1, 1, CHOLMOD_PATTERN, &c);
    if (!E)
        return nullptr;
    Index* ep = static_cast<Index*>(E->p);
    Index* ei = static_cast<Index*>(E->i);
    Index k = 0;
    for (Index j = 0; j < _n; ++j) {
        const Index b = block[size_t(j)];
        ep[j] = k;
        for (Index p = _xadj[size_t(b)]; p < _xadj[size_t(b) + 1] && _adjncy[size_t(p)] < b; ++p)
            for (Index i = _start[size_t(_adjncy[size_t(p)])]; i < _start[size_t(_adjncy[size_t(p)]) + 1]; ++i)
                ei[k++] = i;
        for (Index i = _start[size_t(b)]; i <= j; ++i)
            ei[k++] = i;
    }
    ep[_n] = k;
    const int ordering = c.method[0].ordering;
    c.method[0].ordering = CHOLMOD_METIS;
    cholmod_factor* L = cholmod_l_analyze(E, &c);
    c.method[0].ordering = ordering;
    cholmod_l_free_sparse(&E, &c);
    _entries = c.lnz;
    _flops = c.fl;
    return L;
}

cholmod_factor* OvpBlockAnalysis::analyse(cholmod_common& c)
{
    if (_byEquations)
        return analyseEquations(c);
    const Index blocks = Index(_order.size());
    // The upper triangle of the blocks' matrix, its pattern alone.
    cholmod_sparse* N = cholmod_l_allocate_sparse(size_t(blocks), size_t(blocks), size_t(_adjncy.size() / 2 + blocks),
                                                  1, 1, 1, CHOLMOD_PATTERN, &c);
    if (!N)
        return nullptr;
    {
        Index* np = static_cast<Index*>(N->p);
        Index* ni = static_cast<Index*>(N->i);
        Index k = 0;
        for (Index b = 0; b < blocks; ++b) {
            np[b] = k;
            for (Index p = _xadj[size_t(b)]; p < _xadj[size_t(b) + 1] && _adjncy[size_t(p)] < b; ++p)
                ni[k++] = _adjncy[size_t(p)];
            ni[k++] = b;
        }
        np[blocks] = k;
    }
    // CHOLMOD relaxes its supernodes by columns: here by the blocks that
    // hold as many equations.
    const double perBlock = double(_n) / double(blocks);
    size_t nrelax[3];
    for (int i = 0; i < 3; ++i) {
        nrelax[i] = c.nrelax[i];
        c.nrelax[i] = std::max<size_t>(1, size_t(std::lround(double(c.nrelax[i]) / perBlock)));
    }
    const int ordering = c.method[0].ordering;
    c.method[0].ordering = CHOLMOD_GIVEN;
    cholmod_factor* B = cholmod_l_analyze_p(N, _order.data(), nullptr, 0, &c);
    c.method[0].ordering = ordering;
    for (int i = 0; i < 3; ++i)
        c.nrelax[i] = nrelax[i];
    cholmod_l_free_sparse(&N, &c);
    if (!B || !B->is_super) {
        cholmod_l_free_factor(&B, &c);
        return nullptr;
    }

    // Each block's equations at the place of the block.
    const Index* bperm = static_cast<const Index*>(B->Perm);
    std::vector<Index> offset(size_t(blocks) + 1, 0);
    for (Index q = 0; q < blocks; ++q)
        offset[size_t(q) + 1] = offset[size_t(q)] + _start[size_t(bperm[q]) + 1] - _start[size_t(bperm[q])];
    const Index nsuper = Index(B->nsuper);
    const Index* bsuper = static_cast<const Index*>(B->super);
    const Index* bpi = static_cast<const Index*>(B->pi);
    const Index* bs = static_cast<const Index*>(B->s);
    std::vector<Index> super(size_t(nsuper) + 1), pi(size_t(nsuper) + 1, 0), px(size_t(nsuper) + 1, 0);
    for (Index k = 0; k <= nsuper; ++k)
        super[size_t(k)] = offset[size_t(bsuper[k])];
    for (Index k = 0; k < nsuper; ++k) {
        Index rows = 0;
        for (Index p = bpi[k]; p < bpi[k + 1]; ++p)
            rows += offset[size_t(bs[p]) + 1] - offset[size_t(bs[p])];
        pi[size_t(k) + 1] = pi[size_t(k)] + rows;
        px[size_t(k) + 1] = px[size_t(k)] + rows * (super[size_t(k) + 1] - super[size_t(k)]);
    }
    // The largest update a supernode takes from a descendant, rows below
    // each run of the descendant's rows within one supernode times the run,
    // and the most rows of a supernode below its triangle: the sizes of
    // CHOLMOD's work arrays.
    std::vector<Index> columnSupernode(static_cast<size_t>(_n));
    for (Index k = 0; k < nsuper; ++k)
        std::fill(columnSupernode.begin() + super[size_t(k)], columnSupernode.begin() + super[size_t(k) + 1], k);
    std::vector<Index> s(size_t(pi[size_t(nsuper)]));
    Index maxcsize = 1, maxesize = 1;
    _entries = _flops = 0.0;
    for (Index k = 0; k < nsuper; ++k) {
        Index* out = s.data() + pi[size_t(k)];
        for (Index p = bpi[k]; p < bpi[k + 1]; ++p)
            for (Index e = offset[size_t(bs[p])]; e < offset[size_t(bs[p]) + 1]; ++e)
                *out++ = e;
        const Index columns = super[size_t(k) + 1] - super[size_t(k)];
        const Index rows = pi[size_t(k) + 1] - pi[size_t(k)];
        const Index first = pi[size_t(k)] + columns, end = pi[size_t(k) + 1];
        maxesize = std::max(maxesize, end - first);
        Index run = first;
        for (Index p = first; p < end; ++p)
            if (p + 1 == end || columnSupernode[size_t(s[size_t(p) + 1])] != columnSupernode[size_t(s[size_t(p)])]) {
                maxcsize = std::max(maxcsize, (end - run) * (p + 1 - run));
                run = p + 1;
            }
        for (Index i = 0; i < columns; ++i) {
            const double count = double(rows - i);
            _entries += count;
            _flops += count * count;
        }
    }

    cholmod_factor* L = cholmod_l_allocate_factor(size_t(_n), &c);
    if (!L) {
        cholmod_l_free_factor(&B, &c);
        return nullptr;
    }
    Index* perm = static_cast<Index*>(L->Perm);
    Index* colCount = static_cast<Index*>(L->ColCount);
    for (Index q = 0, j = 0; q < blocks; ++q)
        for (Index e = _start[size_t(bperm[q])]; e < _start[size_t(bperm[q]) + 1]; ++e, ++j) {
            perm[j] = e;
            const Index k = columnSupernode[size_t(j)];
            colCount[j] = (pi[size_t(k) + 1] - pi[size_t(k)]) - (j - super[size_t(k)]);
        }
    cholmod_l_free_factor(&B, &c);
    L->ordering = CHOLMOD_GIVEN;
    L->nsuper = size_t(nsuper);
    L->ssize = s.size();
    L->xsize = size_t(px[size_t(nsuper)]);
    if (!cholmod_l_change_factor(CHOLMOD_PATTERN, 1, 1, 1, 1, L, &c)) {
        cholmod_l_free_factor(&L, &c);
        return nullptr;
    }
    // Set after the change, which clears them.
    L->maxcsize = size_t(maxcsize);
    L->maxesize = size_t(maxesize);
    std::memcpy(L->super, super.data(), super.size() * sizeof(Index));
    std::memcpy(L->pi, pi.data(), pi.size() * sizeof(Index));
    std::memcpy(L->px, px.data(), px.size() * sizeof(Index));
    std::memcpy(L->s, s.data(), s.size() * sizeof(Index));
    return L;
}
