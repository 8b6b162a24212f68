// The element kernels of the coupled physics: the plain hydro-mechanical
// one and its thermal and two-phase forms, one body with the third field.

#include "physics/EfemHMCoupled.h"
#include "physics/EfemEmbeddedOperations.h"
#include "physics/EfemHMCoupledAlgebra.h"
#include "physics/EfemUpstreamFlow.h"

#include "materials/EfemHydroMechanicalMaterial.h"
#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemMesh.h"

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"
#include "geometry/OvIntegrationRule.h"
#include "log/OvLog.h"
#include "log/OvLogCategory.h"
#include "materials/OvpMechanicPoint.h"
#include "materials/OvpHydraulicMaterial.h"
#include "materials/OvpMechanicalMaterial.h"
#include "mechanics/OvpMechanicalPhysics.h"
#include "mesh/OvCell.h"
#include "model/OvCellAccessor.h"
#include "model/OvElementDof.h"
#include "model/OvGaussAccessor.h"
#include "shape/OvShape.h"

#include <QObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

using namespace EfemHMAlgebra;

namespace {

// T (the piece's vertices x n) takes the n corner values of a fracture
// segment to the vertices of its piece k, first being the segment's first
// piece. A piece that is its segment (3 or 4 corners) gets the identity; a
// fan triangle (corner j, corner j + 1, the polygon's area centroid) gives
// the centroid the corners' weights of that centroid (the triangles around
// the corners' mean, as the pieces were made), so that a linear field stays
// linear over the fan. False when the pieces do not fit the segment.
bool fanCornerMap(const EfemEnrichedElementData* data, int first, int k, int n, const OvShape* linear,
                  const arma::mat& Xt, arma::mat& T)
{
    const auto vertices = [&](int piece) -> const arma::mat& {
        return data->subElements[data->numRegularSubElements + piece]->nodeCoordinates;
    };
    const arma::uword m = vertices(k).n_cols;
    T.zeros(m, arma::uword(n));
    if (n < 5) {
        if (int(m) != n)
            return false;
        T.diag().ones();
        return true;
    }
    const int j = k - first;
    if (m != 3 || n > 6 || j < 0 || j >= n || first + n > data->numFractureSubElements())
        return false;
    std::array<arma::vec3, 6> x;
    arma::vec y;
    arma::vec3 o(arma::fill::zeros), normal(arma::fill::zeros);
    for (int c = 0; c < n; ++c) {
        linear->naturalToCartesian(vertices(first + c).col(0), Xt, y);
        x[size_t(c)] = y.head(3);
        o += x[size_t(c)] / double(n);
    }
    std::array<arma::vec3, 6> a;
    for (int c = 0; c < n; ++c) {
        a[size_t(c)] = arma::cross(x[size_t(c)] - o, x[size_t((c + 1) % n)] - o);
        normal += a[size_t(c)];
    }
    const double twiceArea = arma::norm(normal);
    if (!(twiceArea > 0.0))
        return false;
    normal /= twiceArea;
    T(0, arma::uword(j)) = 1.0;
    T(1, arma::uword((j + 1) % n)) = 1.0;
    for (int c = 0; c < n; ++c) {
        const double before = arma::dot(a[size_t((c + n - 1) % n)], normal);
        const double after = arma::dot(a[size_t(c)], normal);
        T(2, arma::uword(c)) = 1.0 / (3.0 * n) + (before + after) / (3.0 * twiceArea);
    }
    return true;
}

// The non-wetting storage lumped per node and side: the rows of a node's
// capillary pressures (its regular and enriched levels) store at the
// node's own value on the point's side, v = Np^T x / N over its rows, so a
// front thinner than a cell does not pull the nodes ahead of it below the
// entry pressure, as the consistent storage does. Per row: Sn(v), Sw(v
// at the step's start) - Sw(v), dSw / dv and the extension's slope below
// the entry pressure (storedChange), the node's N and its index.
struct Lumped {
    arma::vec Sn, change, slope, extension, weight;
    std::vector<int> node;
};

// S = (c slope + cStart extension) N_a f f^T over each node's block, f =
// Np / N_a its rows: c weights the law's slope (the pores now), cStart the
// extension's (the pores at the step's start).
void lumpedBlock(const Lumped& l, const arma::vec& Np, double c, double cStart, arma::mat& S)
{
    const arma::uword n = Np.n_elem;
    S.zeros(n, n);
    for (arma::uword r = 0; r < n; ++r)
        for (arma::uword q = 0; q < n; ++q)
            if (l.weight(r) > 0.0 && l.node[r] == l.node[q])
                S(r, q) = (c * l.slope(r) + cStart * l.extension(r)) * Np(r) * Np(q) / l.weight(r);
}

// The non-wetting phase's flow with its mobility taken upstream: per side
// of the cell (the points whose enrichment factors f = Np / N agree) the
// nodes' Laplacian L (k / mu_n, without kr) is summed over its points; its
// flow from node a to node b, -L_ab (pn_a - pn_b), pn the non-wetting
// pressure P + pc on that side, moves with the kr of the node-side whose
// pn is higher. A saturated node-side then gives no flow away, so the
// phase does not leave where it is absent, and a row that receives it is
// not empty.
//
// Near a tie the two kr are blended smoothly (EfemUpstreamFlow's band
// about the tie, 2 blend kr_small / kr_large wide): where the wetting
// phase's mobility is far below the other's, pn is all but uniform and a
// sharp switch leaves Newton cycling about the balance. The band shrinks
// with the smaller kr, so a side without the phase still gives none away,
// and what the blend moves beyond the upstream flow stays below blend L
// kr_small.
class UpwindFlow
{
public:
    // The point's factors and Laplacian Hn (np x np, L between regular rows).
    void add(const arma::vec& Np, const arma::vec& N, const std::vector<int>& node, const arma::mat& Hn)
    {
        const arma::uword np = Np.n_elem;
        if (_regular.empty()) {
            for (arma::uword q = 0; q < np; ++q)
                if (q == 0 || node[q] != node[q - 1])
                    _regular.push_back(q);
        }
        _f.set_size(np);
        for (arma::uword q = 0; q < np; ++q) {
            const int a = node[q];
            const double w = a >= 0 && arma::uword(a) < N.n_elem ? N(arma::uword(a)) : 0.0;
            _f(q) = w > 0.0 ? Np(q) / w : (q == _regular[rank(q)] ? 1.0 : 0.0);
        }
        Side* side = nullptr;
        for (Side& s : _sides)
            if (arma::approx_equal(s.f, _f, "absdiff", 1e-9))
                side = &s;
        if (!side) {
            _sides.push_back({_f, arma::zeros<arma::mat>(_regular.size(), _regular.size())});
            side = &_sides.back();
        }
        for (size_t a = 0; a < _regular.size(); ++a)
            for (size_t b = 0; b < _regular.size(); ++b)
                side->L(a, b) += Hn(_regular[a], _regular[b]);
    }

    // R (np) and its slopes Sp, Sx (np x np) in P and pc; kr(pc, kr, dkr).
    // A node-side below the entry pressure flows as at it.
    template <class Mobility>
    bool flows(const arma::vec& p, const arma::vec& x, double entry, double band, double blend, const Mobility& kr,
               arma::vec& R, arma::mat& Sp, arma::mat& Sx) const
    {
        const arma::uword np = p.n_elem, n = _regular.size();
        R.zeros(np);
        Sp.zeros(np, np);
        Sx.zeros(np, np);
        arma::mat F, J, Jk;
        arma::vec pc(n), pn(n), k(n), dk(n), r(n), above(n);
        for (const Side& s : _sides) {
            F.zeros(n, np);
            for (arma::uword q = 0; q < np; ++q)
                F(rank(q), q) = s.f(q);
            pc = F * x;
            for (arma::uword a = 0; a < n; ++a) {
                above(a) = pc(a) > entry + band ? 1.0 : 0.0;
                pc(a) = std::max(pc(a), entry);
                if (!kr(pc(a), k(a), dk(a)))
                    return false;
            }
            pn = pc + F * p;
            J.zeros(n, n);
            Jk.zeros(n, n);
            r.zeros();
            for (arma::uword a = 0; a < n; ++a)
                for (arma::uword b = 0; b < n; ++b) {
                    if (a == b || s.L(a, b) == 0.0)
                        continue;
                    // The flow from a to b, q = km (pn_a - pn_b).
                    const EfemUpstreamFlow u(k(a), k(b), pn(a) - pn(b), blend, EfemUpstreamFlow::Band::AboutTheTie);
                    const double L = s.L(a, b);
                    r(a) -= L * u.q;
                    J(a, b) += L * u.dD;
                    J(a, a) -= L * u.dD;
                    Jk(a, a) -= L * u.dka * dk(a);
                    Jk(a, b) -= L * u.dkb * dk(b);
                }
            R += F.t() * r;
            Sp += F.t() * J * F;
            Sx += F.t() * ((J + Jk) * arma::diagmat(above)) * F;
        }
        return true;
    }

private:
    struct Side {
        arma::vec f;
        arma::mat L;
    };
    arma::uword rank(arma::uword q) const
    {
        return arma::uword(std::upper_bound(_regular.begin(), _regular.end(), q) - _regular.begin()) - 1;
    }
    std::vector<arma::uword> _regular;  // each node's first row
    std::vector<Side> _sides;
    arma::vec _f;
};

// How the non-wetting phase a face gives at a crack point leaves the
// face's node-sides: row q takes a_q h_q / sum_b N_b h_b of it, h a
// node-side's hold of the phase, a C2 step of its pc from the entry over
// width. A node-side at or below the entry gives none; where every one
// holds the phase these are the face point's own a. slope holds the
// shares' slopes in the rows' pc.
class OutflowShares
{
public:
    arma::vec share;
    arma::mat slope;

    void split(const arma::vec& a, const arma::vec& N, const std::vector<int>& rowNode, const arma::vec& pc,
               double entry, double width)
    {
        const arma::uword np = a.n_elem;
        const auto weight = [&](arma::uword q) {
            const int node = rowNode[q];
            return node >= 0 && node < int(N.n_elem) ? N(arma::uword(node)) : 0.0;
        };
        // A node's rows are adjacent: each node-side's pc, then its hold.
        _side.zeros(np);
        _hold.set_size(np);
        _dHold.set_size(np);
        double total = 0.0;
        for (arma::uword q = 0, end = 0; q < np; q = end) {
            const double w = weight(q);
            for (end = q; end < np && rowNode[end] == rowNode[q]; ++end)
                if (w > 0.0)
                    _side(q) += a(end) * pc(end) / w;
            const double y = std::clamp((_side(q) - entry) / width, 0.0, 1.0);
            const double h = y * y * y * (10.0 + y * (6.0 * y - 15.0));
            const double dh = 30.0 * y * y * (1.0 - y) * (1.0 - y) / width;
            for (arma::uword r = q; r < end; ++r) {
                _hold(r) = h;
                _dHold(r) = w > 0.0 ? dh / w : 0.0;
            }
            total += w * h;
        }
        slope.zeros(np, np);
        if (!(total > 0.0)) {
            share = a;
            return;
        }
        share = a % _hold / total;
        // d share_q / d pc_r: the hold of q's node-side and the total.
        for (arma::uword r = 0; r < np; ++r) {
            if (_dHold(r) == 0.0)
                continue;
            const double byTotal = weight(r) * _dHold(r) * a(r) / total;
            for (arma::uword q = 0; q < np; ++q)
                slope(q, r) = (rowNode[q] == rowNode[r] ? a(q) * _dHold(r) * a(r) / total : 0.0) -
                              share(q) * byTotal;
        }
    }

private:
    arma::vec _side, _hold, _dHold;
};

}  // namespace

// What the continuum loop leaves to the fracture pieces.
struct EfemHMCoupled::ElementState {
    arma::mat X;
    arma::vec tips, U, p, x;  // x: the third field (temperature, second pressure)
    // The step start's capillary pressures where the storage is the stored
    // change (exact), in x's order.
    arma::vec xStart;
    bool exact = false;
    // The entry pressure, the band above it that counts as there, the
    // storage's slope below it and where its chord ends (storedChange), and
    // the width of the corner above it (stressSlope).
    double entry = 0.0, band = 0.0, belowSlope = 0.0, chordEnd = 0.0, corner = 0.0;
    QList<int> uPos, pPos, xPos, gPos, gxPos;
    // Each pressure row's node (two phases).
    const std::vector<int>* rowNode = nullptr;
    bool wantK, wantC, wantR;
    arma::mat *K, *C;
    arma::vec* R;

    // The bulk tangent's d((1 - Sw) pc) / dpc. Brooks-Corey's saturation
    // has a corner at the entry pressure, where (1 - Sw) pc bends from
    // slope 0 to lambda (1 - Srw); node-sides the extension keeps at the
    // entry put points on it, and the slope from above then moves the
    // displacement rows where the forces do not follow. Within corner above
    // the entry the tangent takes the mean of the two one-sided slopes (an
    // element of the generalised derivative at the corner); the forces keep
    // the law.
    double stressSlope(double Sw, double dSw, double pc) const
    {
        const double bend = pc > entry && pc <= entry + corner ? 0.5 : 1.0;
        return 1.0 - Sw - bend * dSw * pc;
    }
};

void EfemHMCoupled::trace(const char* step) const
{
    // Memory sampling at every point is costly: only with traces on (the
    // levels read once per assembly).
    if (_tracing)
        OvLogMemoryUsage(logger(), QObject::tr("at EFEM HMCoupled after %1").arg(QString::fromLatin1(step)));
}

OvpFemPhysics::FemResultType EfemHMCoupled::fillElementData(const OvElement* element, OvpFemMatrixSet& matrices,
                                                            OvpFemVectorSet& vectors)
{
    Layout kind = Plain;
    if (!layout(kind))
        return FemError;
    const bool ok = kind == Thermal      ? fillElementDataThermal(element, matrices, vectors)
                    : kind == MultiPhase ? fillElementDataMP(element, matrices, vectors)
                                         : fillElementDataHM(element, matrices, vectors);
    return ok ? FemOk : FemError;
}

bool EfemHMCoupled::fillElementDataHM(const OvElement* element, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    return kernel(element, matrices, vectors, Plain);
}

bool EfemHMCoupled::fillElementDataThermal(const OvElement* element, OvpFemMatrixSet& matrices,
                                           OvpFemVectorSet& vectors)
{
    return kernel(element, matrices, vectors, Thermal);
}

bool EfemHMCoupled::fillElementDataMP(const OvElement* element, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors)
{
    return kernel(element, matrices, vectors, MultiPhase);
}

bool EfemHMCoupled::aperture(const OvElement* element, const Materials& mats, const arma::vec& point, int ip,
                             double an, double& a) const
{
    const double gap = mats.coupled->initialGapOpening(element, &point, ip);
    a = gap + an > 0.0 ? gap + an : gap;
    if (a > 0.0)
        return true;
    logger().log(ErrorLevel, QStringLiteral("%1: Invalid fracture segment or stiffness in element %2.")
                                 .arg(plugin())
                                 .arg(element->id() + 1));
    return false;
}

bool EfemHMCoupled::kernel(const OvElement* element, OvpFemMatrixSet& matrices, OvpFemVectorSet& vectors,
                           Layout kind)
{
    const ElementCall call;
    const auto* e = dynamic_cast<const EfemElement*>(element);
    const EfemMesh* mesh = coupledMesh();
    EfemEnrichedElementData* data = e && mesh && e->isEnriched() ? mesh->enrichedData(e) : nullptr;
    const OvElementDof* map = dofMapping(element);
    OvpMechanicalPhysics* solid = auxiliaryPhysics();
    Materials mats;
    if (!map || !solid || !mesh || !materials(element, mats))
        return false;
    const bool thermal = kind == Thermal, multi = kind == MultiPhase, third = kind != Plain;
    const auto* bulk = dynamic_cast<const OvpMechanicalMaterial*>(mats.coupled->mechanicalMaterial);
    const int d = nodeDim(), nn = element->numNodes(), ns = 2 * d;
    const int ndof = map->numDof();
    int np = 0;
    for (int i = 0; i < nn; ++i)
        np += nodeDofCount(map, i) / levelWidth();
    const int ng = data ? element->numGhostNodes() : 0;
    const int nu = ndof - np * (third ? 2 : 1) - ng * (third ? 2 : 1);
    ElementState s;
    positions(element, third, s.uPos, s.pPos, s.xPos, s.gPos, s.gxPos);
    if (data)
        trace("fillEnhancedDof");
    if (s.uPos.size() != nu || s.pPos.size() != np || s.xPos.size() != (third ? np : 0) || s.gPos.size() != ng)
        return layoutError(element);

    s.R = &vectors.useVector(OVP_FEM_INTERNAL_FORCE_VECTOR, true);
    s.K = &matrices.useMatrix(OVP_FEM_K_MATRIX, true, false);
    s.C = &matrices.useMatrix(OVP_FEM_C_MATRIX, true, false);
    s.wantR = vectors.containsType(OVP_FEM_INTERNAL_FORCE_VECTOR);
    s.wantC = matrices.containsType(OVP_FEM_C_MATRIX);
    s.wantK = matrices.containsType(OVP_FEM_K_MATRIX);
    arma::mat &K = *s.K, &C = *s.C;
    arma::vec& R = *s.R;
    if ((s.wantK && K.n_rows != arma::uword(ndof)) || (s.wantC && C.n_rows != arma::uword(ndof)) ||
        (s.wantR && R.n_elem != arma::uword(ndof)))
        return layoutError(element);

    OvCellAccessor* width = d == 2 ? solid->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    const bool constantWidth = !width || solid->constantProperty(OvpMechanicalPhysics::PlaneWidth);
    double t = width && constantWidth ? width->scalarValueAt(element, nullptr, -1) : 1.0;
    const OvIntegrationRule* rule = mesh->enrichedElementIntegrationRule(element, integrationRuleSet());
    const OvShape* shape = element->shape();
    const OvShape* linear = element->linearShape();
    if (!rule || !shape || !linear)
        return false;

    // Sized once per element: nothing is allocated per point.
    arma::mat J, G, Bu(ns, nu), Bp(d, np), S(np, np), H(np, np), Qt(np, nu), Q(nu, np), DB(ns, nu), Kuu(nu, nu),
        Hn, Sww, Swc, Scc, Scw, Ch, E, Ctu, KT, KuT;
    if (multi) {
        Hn.set_size(np, np);
        Sww.set_size(np, np);
        Swc.set_size(np, np);
        Scc.set_size(np, np);
        Scw.set_size(np, np);
    }
    if (thermal) {
        Ch.set_size(np, np);
        E.set_size(np, np);
        Ctu.set_size(np, nu);
        KT.set_size(np, np);
        KuT.set_size(nu, np);
    }
    arma::vec xi, N, Np(np), eps(ns), sp(ns), sc(ns), Fu(nu), Fp(np), Fx(third ? np : 0), none;
    arma::mat Qn;
    Lumped lumped;
    UpwindFlow upwind;
    // Each node's value on the point's side, now and at the step's start.
    // Past 64 nodes no value counts as prescribed (holdSaturated's bound).
    int meshNodes[64];
    const bool known = multi && element->totalNumNodes() <= 64;
    if (known)
        element->nodes(meshNodes, true);
    const auto lumpedSaturations = [&](const arma::vec& point, int ip) {
        for (int q = 0; q < np;) {
            const int a = lumped.node[size_t(q)];
            const double w = a >= 0 && arma::uword(a) < N.n_elem ? N(arma::uword(a)) : 0.0;
            int end = q;
            double v = 0.0, v0 = 0.0;
            for (; end < np && lumped.node[size_t(end)] == a; ++end) {
                v += Np(arma::uword(end)) * s.x(arma::uword(end));
                v0 += Np(arma::uword(end)) * s.xStart(arma::uword(end));
            }
            // A prescribed pc holds both sides of its node (its enriched
            // level with it): the far side is prescribed too.
            const bool prescribed = known && a < nn && prescribedPc(meshNodes[a]);
            const double floor = known && a < nn ? nodeEntry(meshNodes[a], s.entry) : s.entry;
            double Sn = 0.0, change = 0.0, slope = 0.0, extension = 0.0;
            if (w > 0.0 && !storedChange(element, point, ip, s, v / w, v0 / w, floor, prescribed, Sn, change, slope,
                                         extension))
                return false;
            for (; q < end; ++q) {
                lumped.Sn(arma::uword(q)) = Sn;
                lumped.change(arma::uword(q)) = change;
                lumped.slope(arma::uword(q)) = slope;
                lumped.extension(arma::uword(q)) = extension;
                lumped.weight(arma::uword(q)) = w;
            }
        }
        return true;
    };
    const arma::vec m = arma::join_cols(arma::ones<arma::vec>(3), arma::zeros<arma::vec>(arma::uword(ns - 3)));
    element->fillNodeMatrix(nodeAc(), s.X, false, FILL_NODES);
    s.tips.set_size(std::max({nn, 4, data ? data->numIndexPairs() : 0}));
    s.tips.fill(9.0);
    const arma::vec& tips = s.tips;
    if (data) {
        tipDOFTreat(element, s.tips);
        trace("tipDOFTreat");
    }
    fillElementDisplacements(element, s.U, nu);
    trace("fillElementDisplacements");
    s.p.set_size(np);
    fillElementPorePressure(element, s.p, none, false, QList<int>());
    trace("fillElementPorePressure");
    s.x.set_size(third ? np : 0);
    if (thermal) {
        fillElementTemperature(element, s.x, none, false, QList<int>());
        trace("fillElementTemperature");
    } else if (multi) {
        // The stored saturation's chord over a tenth of Pbb above the entry
        // pressure, whose slope the extension below it keeps.
        const double width = 0.1 * std::abs(mats.coupled->bubblingPressure(element, nullptr, -1));
        s.entry = entryPressure(mats, element, s.band);
        Retention edge;
        if (!(width > 0.0) || !retention(element, arma::vec(d, arma::fill::zeros), -1, s.entry + width, edge, false))
            return false;
        s.belowSlope = (edge.Sw - 1.0) / width;
        s.chordEnd = s.entry + width;
        s.corner = 1e-3 * width;
        lumped.node.assign(size_t(np), -1);
        for (int a = 0, q = 0; a < nn; ++a)
            for (int l = nodeDofCount(map, a) / levelWidth(); l > 0 && q < np; --l)
                lumped.node[size_t(q++)] = a;
        s.rowNode = &lumped.node;
        fillElementCapillaryPressure(element, s.x, none, false, QList<int>());
        trace("fillElementCapillaryPressure");
        s.exact = _storageStep > 0.0;
        if (s.exact) {
            s.xStart.set_size(np);
            gather(element, Pa2, Pa3, Pfnw, s.xStart, none, false, QList<int>(), true);
            lumped.Sn.set_size(np);
            lumped.change.set_size(np);
            lumped.slope.set_size(np);
            lumped.extension.set_size(np);
            lumped.weight.set_size(np);
        }
    }

    arma::mat& D = solid->dep();
    if (D.n_rows != arma::uword(ns) || D.n_cols != arma::uword(ns))
        D.set_size(ns, ns);
    OvpMechanicPoint* mp = solid->mechanicPoint();
    const arma::vec times = solid->timeSim();
    const unsigned int mask = solid->stress_state();
    // The point blocks summed per element, scattered once after the loop.
    thread_local std::array<arma::mat, 18> sums;
    thread_local std::array<arma::vec, 3> vsums;
    std::array<bool, 18> used{};
    std::array<bool, 3> vused{};
    auto sum = [&](bool damping, int r, int c, const arma::mat& M, double f) {
        const int k = (damping ? 9 : 0) + 3 * r + c;
        if (!used[k]) {
            sums[k].zeros(M.n_rows, M.n_cols);
            used[k] = true;
        }
        sums[k] += f * M;
    };
    auto vsum = [&](int r, const arma::vec& v, double f) {
        if (!vused[r]) {
            vsums[r].zeros(v.n_elem);
            vused[r] = true;
        }
        vsums[r] += f * v;
    };
    // The solid's body force and gravity on the displacement modes.
    OvpMechanicalSolid* bodySolid = vectors.containsType(OVP_FEM_FORCE_VECTOR)
                                        ? EfemEmbeddedOperations::bodyForceSolid(solid)
                                        : nullptr;
    arma::vec& Fe = vectors.useVector(OVP_FEM_FORCE_VECTOR, true);
    // The saturated flow's mean diagonal, the held rows' scale.
    double holdScale = 0.0;
    arma::mat Nb(bodySolid ? d : 0, bodySolid ? nu : 0);
    arma::vec unit(1, arma::fill::ones), b, scratch;
    for (int i = 0; i < rule->numPoints(); ++i) {
        mp->ip = i;
        double w = 0.0;
        rule->integrationPoint(i, xi, &w);
        if (width && !constantWidth)
            t = width->scalarValueAt(element, &xi, i);
        const double det =
            EfemEmbeddedOperations::pointJacobian(shape, xi, s.X, J, logger(), pluginName(), element, i);
        if (det == 0.0)
            return false;
        linear->shapeValues(xi, N);
        const double dV = solid->axisymmetricFactor(element, s.X, N) * det * w * t;
        shape->shapeCartesianPartialsFromJacobian(xi, J, G, true);
        if (!fillEnhancedStrainMatrix(element, data, map, Level::Volume, i, G, tips, Bu) ||
            !fillEnhancedPressureVector(element, data, map, Level::Volume, i, N, Np))
            return false;
        trace("fillEnhancedBuMatrix");
        trace("fillEnhancedNpMatrix");
        if (bodySolid) {
            if (!fillEnhancedDisplacementMatrix(element, data, map, Level::Volume, i, N, tips, Nb))
                return false;
            EfemEmbeddedOperations::bodyForce(bodySolid, element, xi, i, unit, dV, b, scratch);
            for (int c = 0; c < nu; ++c)
                Fe(arma::uword(s.uPos[c])) += arma::dot(Nb.col(arma::uword(c)), b);
        }
        const double Tg = thermal ? arma::dot(Np, s.x) : 0.0;
        const double beta = thermal ? mats.coupled->solidThermalExpansion(element, &xi, i) / 3.0 : 0.0;
        Retention ret;
        const double pcPoint = multi ? arma::dot(Np, s.x) : 0.0;
        if (multi && (!fillPorePressureStress(element, xi, i, sc, Np, s.x) ||
                      !retention(element, xi, i, pcPoint, ret)))
            return false;
        const double Sw = ret.Sw;
        // The non-wetting phase's stored volume Sn (phi + alpha eps_v) per
        // unit volume: its change since the step's start, Sn alpha of the
        // strain's change being C's, the rest over h theta in Fi.
        double phiStart = 0.0, phi = 0.0, alpha = 0.0;
        if (s.exact) {
            const double* old = mp->savedAc(OvpMechanicPoint::oldStrain)->valueAt(element, i, &xi);
            phi = mats.hydraulic->porosity(element, &xi, i);
            alpha = biot(mats, element, xi, i);
            phiStart = phi + alpha * (old[0] + old[1] + old[2]);
            if (!lumpedSaturations(xi, i))
                return false;
            // "Sw" of the stored volume: the nodes' saturations
            // interpolated, so that its integral is what the step keeps.
            double stored = 0.0;
            for (int q = 0; q < np; ++q)
                if (q == 0 || lumped.node[size_t(q)] != lumped.node[size_t(q - 1)])
                    stored += lumped.weight(arma::uword(q)) * lumped.Sn(arma::uword(q));
            const double saturation = 1.0 - stored;
            gaussAttrAc(0)->setValue(element, i, &saturation);
        }
        if (s.wantC) {
            fillCouplingHydMecMatrix(element, xi, i, Qt, Np, Bu, dV);
            trace("fillCouplingHydMecMatrix");
            sum(true, 1, 0, Qt, 1.0);
            if (multi) {
                fillStorageCompMatrixMP(element, xi, i, Sww, Swc, Scc, Scw, Np, dV, Sw);
                // The non-wetting phase fills the pores the wetting one
                // leaves (in a step: in Fi and K).
                if (!s.exact) {
                    storage(S, -dV * mats.hydraulic->porosity(element, &xi, i) * ret.dSw, Np);
                    Scc += S;
                }
                sum(true, 1, 1, Sww, 1.0);
                sum(true, 1, 2, Swc, 1.0);
                sum(true, 2, 2, Scc, 1.0);
                sum(true, 2, 1, Scw, 1.0);
                if (s.exact) {
                    Qn = Qt;
                    Qn.each_col() %= lumped.Sn;
                    sum(true, 2, 0, Qn, 1.0);
                } else {
                    sum(true, 2, 0, Qt, 1.0 - Sw);
                }
            } else {
                fillStorageCompMatrix(element, xi, i, S, Np, dV);
                sum(true, 1, 1, S, 1.0);
            }
            trace("fillStorageCompMatrix");
            if (thermal) {
                fillHeatCapacityMatrix(element, xi, i, Ch, Np, dV);
                fillThermalExpansionMatrix(element, xi, i, E, Np, dV);
                fillCouplingThermoMecMatrix(element, xi, i, Ctu, Np, Bu, dV, Tg);
                sum(true, 2, 0, Ctu, 1.0);
                sum(true, 1, 2, E, 1.0);
                sum(true, 2, 2, Ch, 1.0);
                trace("fillHeatCapacityMatrix");
            }
            trace("assemblyElemDampingMatrix");
        }
        if (!s.wantK && !s.wantR)
            continue;
        if (!fillEnhancedGradientMatrix(element, data, map, Level::Volume, i, G, Bp))
            return false;
        trace("fillEnhancedBpMatrix");
        if (multi) {
            holdScale += dV * mats.coupled->intrinsicPermeability(element, &xi, i) /
                         mats.coupled->fluidViscosity(element, &xi, i) * arma::accu(arma::square(Bp)) / double(np);
            // The wetting phase's flow at the point; the non-wetting one's
            // Laplacian summed per side, its mobility upstream per node pair
            // after the loop.
            fillFlowMatrixMP(element, xi, i, H, Bp, dV, ret.krw, 0.0);
            fillNonWettingFlowMatrixMP(element, xi, i, Hn, Bp, dV, 1.0);
            upwind.add(Np, N, lumped.node, Hn);
            trace("fillFlowMatrixMP");
        } else {
            fillFlowMatrix(element, xi, i, H, Bp, dV);
            trace("fillFlowMatrix");
        }
        if (thermal)
            fillConductivityMatrix(element, xi, i, KT, Bp, dV);
        eps = Bu * s.U;
        // Temperature is the change from the stress-free state.
        if (thermal)
            eps -= (beta * Tg) * m;
        mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, i, eps.memptr());
        if (!bulk->mechanicalConstitutiveModel(element, D, mp, &xi, times, mask, false))
            return false;
        if (s.wantK) {
            DB = D * Bu;
            Kuu = Bu.t() * DB;
            // Q is Qt transposed (the same alpha dV m Np): made once when both are asked.
            if (s.wantC)
                Q = Qt.t();
            else
                fillCouplingMecHydMatrix(element, xi, i, Q, Np, Bu, dV);
            trace("fillCouplingMecHydMatrix");
            sum(false, 0, 0, Kuu, dV);
            sum(false, 0, 1, Q, -1.0);
            sum(false, 1, 1, H, 1.0);
            if (multi) {
                // d((1 - Sw) pc) / dpc, and the mobilities' slopes in pc.
                sum(false, 0, 2, Q, -s.stressSlope(Sw, ret.dSw, pcPoint));
                const double k = mats.coupled->intrinsicPermeability(element, &xi, i);
                const double muw = mats.coupled->fluidViscosity(element, &xi, i);
                const arma::vec wetting = Bp.t() * ((ret.dkrw / muw) * k * dV * (Bp * s.p));
                outer(S, 1.0, wetting, Np);
                sum(false, 1, 2, S, 1.0);
                // The stored change's slope in pc: the pores' and the
                // strain's, that of C's Sn alpha d eps_v too.
                if (s.exact) {
                    const double strain = eps(0) + eps(1) + eps(2);
                    lumpedBlock(lumped, Np, -dV * (phi + alpha * strain) / _storageStep, -dV * phiStart / _storageStep,
                                S);
                    sum(false, 2, 2, S, 1.0);
                }
            }
            if (thermal) {
                weightedOuter(KuT, beta * dV, DB, m.memptr(), Np, false);
                sum(false, 0, 2, KuT, -1.0);
                sum(false, 2, 2, KT, 1.0);
            }
            trace("assemblyElemStiffnessMatrix");
        }
        if (s.wantR) {
            const double* sigma = mp->savedAc(OvpMechanicPoint::newStress)->valueAt(element, i, &xi);
            if (!fillPorePressureStress(element, xi, i, sp, Np, s.p))
                return false;
            sp = arma::vec(const_cast<double*>(sigma), arma::uword(ns), false, true) - sp;
            if (multi)
                sp -= (1.0 - Sw) * sc;
            Fu = Bu.t() * sp;
            Fp = H * s.p;
            vsum(0, Fu, dV);
            if (multi) {
                Fx.zeros();
                if (s.exact)
                    Fx += (dV * phiStart / _storageStep) * (Np % lumped.change);
            } else if (thermal) {
                Fx = KT * s.x;
            }
            vsum(1, Fp, 1.0);
            if (third)
                vsum(2, Fx, 1.0);
            trace("assemblyInternalForceVector");
        }
    }
    if (multi && (s.wantK || s.wantR)) {
        // Both first and second equations carry the non-wetting flow.
        const auto mobility = [&](double pc, double& kr, double& dkr) {
            Retention r;
            if (!retention(element, arma::vec(d, arma::fill::zeros), -1, pc, r, false))
                return false;
            kr = r.krn;
            dkr = r.dkrn;
            return true;
        };
        // The same blend as the crack's exchange: a tenth of Pbb.
        const double blend = 0.1 * std::abs(mats.coupled->bubblingPressure(element, nullptr, -1));
        if (!upwind.flows(s.p, s.x, s.entry, s.band, blend, mobility, Fx, S, Hn))
            return false;
        if (s.wantR) {
            vsum(1, Fx, 1.0);
            vsum(2, Fx, 1.0);
        }
        if (s.wantK) {
            sum(false, 1, 1, S, 1.0);
            sum(false, 2, 1, S, 1.0);
            sum(false, 1, 2, Hn, 1.0);
            sum(false, 2, 2, Hn, 1.0);
        }
    }
    const QList<int>* const sumPositions[3] = {&s.uPos, &s.pPos, &s.xPos};
    for (int k = 0; k < 18; ++k)
        if (used[k])
            addBlock(k < 9 ? K : C, *sumPositions[(k % 9) / 3], *sumPositions[k % 3], sums[k]);
    for (int r = 0; r < 3; ++r)
        if (vused[r])
            addVector(R, *sumPositions[r], vsums[r]);
    if (data && !fracturePart(element, data, map, mats, s, kind))
        return false;
    if (multi)
        holdSaturated(element, map, mats, s, holdScale);
    return true;
}

bool EfemHMCoupled::storedChange(const OvElement* element, const arma::vec& point, int ip, const ElementState& s,
                                 double v, double v0, double floor, bool prescribed, double& Sn, double& change,
                                 double& slope, double& extension) const
{
    // The stored saturation: the chord up to chordEnd, the law beyond.
    const auto stored = [&](double pc, double& Sw, double& dSw) {
        Retention r;
        if (pc < s.chordEnd) {
            Sw = 1.0 + s.belowSlope * (std::max(pc, s.entry) - s.entry);
            dSw = pc < s.entry ? 0.0 : s.belowSlope;
            return true;
        }
        if (!retention(element, point, ip, pc, r, false))
            return false;
        Sw = r.Sw;
        dSw = r.dSw;
        return true;
    };
    double Sw = 1.0, Sw0 = 1.0, unused = 0.0;
    if (!stored(v, Sw, slope) || !stored(v0, Sw0, unused))
        return false;
    // Between the floor and the cell's own entry the cell stores nothing.
    // A side that starts below the floor goes to it, storing nothing
    // there; the solver weighs the start's residual, whose extension that
    // is, by 1 - theta, so its share is taken out here.
    const bool extended = !prescribed && v < floor;
    Sn = 1.0 - Sw;
    change = Sw0 - Sw - (extended ? s.belowSlope * (v - floor) : 0.0);
    if (!prescribed && v0 < floor)
        change += (1.0 - _theta) * s.belowSlope * (v0 - floor);
    extension = extended ? s.belowSlope : 0.0;
    return true;
}

void EfemHMCoupled::holdSaturated(const OvElement* element, const OvElementDof* map, const Materials& mats,
                                  ElementState& s, double scale) const
{
    int all[64];
    const int nn = element->numNodes(), ng = s.gxPos.size();
    if (_saturated.empty() || nn + ng > 64)
        return;
    element->nodes(all, true);
    double band = 0.0;
    const double entry = entryPressure(mats, element, band);
    // Scaled as the saturated flow's rows, so that the held rows neither
    // dwarf nor vanish beside them in dt K + C.
    if (!(scale > 0.0))
        scale = 1.0;
    const EfemMesh* mesh = coupledMesh();
    const auto held = [&](int index, int bit) {
        const int node = mesh->toLinearGhostIndex(index);
        return node >= 0 && size_t(node) < _saturated.size() && (_saturated[size_t(node)] & bit);
    };
    // In a step the solver weighs the start's residual by 1 - theta: the
    // held value's share at the start is taken out, so the step ends on
    // the target whatever theta.
    const double late = s.exact ? 1.0 - _theta : 0.0;
    const auto hold = [&](int row, double now, double start, double target) {
        const double offset = now - target - late * (start - target);
        const arma::uword r = arma::uword(row);
        if (s.wantK) {
            s.K->row(r).zeros();
            s.K->at(r, r) = scale;
        }
        if (s.wantC)
            s.C->row(r).zeros();
        if (s.wantR)
            s.R->at(r) = scale * offset;
    };
    int q = 0;
    for (int i = 0; i < nn; ++i) {
        const int L = nodeDofCount(map, i) / levelWidth();
        for (int k = 0; k < L && q < s.xPos.size(); ++k, ++q)
            if (held(all[i], k == 0 ? 1 : 2))
                hold(s.xPos[q], s.x(arma::uword(q)), s.exact ? s.xStart(arma::uword(q)) : s.x(arma::uword(q)),
                     k == 0 ? nodeEntry(all[i], entry) : 0.0);
    }
    OvValueAccessor* ghost = svAc(Pfnw);
    const std::vector<double>& kept = _accepted[2];
    for (int g = 0; ghost && g < ng; ++g)
        if (held(all[nn + g], 1)) {
            const double now = ghost->scalarValue(all[nn + g]);
            const int at = mesh->toLinearGhostIndex(all[nn + g]);
            const double start = s.exact && at >= 0 && size_t(at) < kept.size() ? kept[size_t(at)] : now;
            hold(s.gxPos[g], now, start, nodeEntry(all[nn + g], entry));
        }
}

bool EfemHMCoupled::fracturePart(const OvElement* element, EfemEnrichedElementData* data, const OvElementDof* map,
                                 const Materials& mats, ElementState& s, Layout kind)
{
    QList<QList<int>> pairs;
    if (!getCrackNodePair(data, pairs))
        return false;
    trace("getCrackNodePair");
    const bool thermal = kind == Thermal, multi = kind == MultiPhase;
    const EfemMesh* m = coupledMesh();
    const bool noCubicLaw = m->noCubicLaw();
    const int d = nodeDim(), ns = 2 * d, nu = s.uPos.size(), np = s.pPos.size();
    const OvShape* shape = element->shape();
    const OvShape* linear = element->linearShape();
    OvpMechanicalPhysics* solid = auxiliaryPhysics();
    OvCellAccessor* width = d == 2 ? solid->propertyAc(OvpMechanicalPhysics::PlaneWidth) : nullptr;
    OvCellAccessor* spMax = _spMax.get();
    if (!spMax) {
        logger().log(ErrorLevel, QStringLiteral("%1: Physics '%2' needs the cell property 'SPMax'.").arg(plugin(), id()));
        return false;
    }
    arma::mat &K = *s.K, &C = *s.C;
    arma::vec& R = *s.R;
    const arma::vec& tips = s.tips;
    OvpMechanicPoint* mp = solid->mechanicPoint();
    const arma::mat Xt = s.X.t();
    arma::mat Nutop(d, nu), Nubot(d, nu), NuJ(d, nu), BuJ(ns, nu), BpJ(d, np), Rm(d, d), Dl(d, d), Dg(d, d), Y, dN,
        Jc, J, G, Kc(nu, nu), DgN(d, nu);
    arma::vec xi, xp, Nc, N, Nptop(np), Npbot(np), NpJ(np), jump(d), wloc(d), w0(d), t0(d), tr(d), tl(d), v(ns),
        tangent(2), normal(2), second(2), nrm(d), none;
    const arma::vec ones = arma::ones<arma::vec>(arma::uword(d));
    // Sized for the first piece: the others have as many ghost nodes.
    arma::mat A, B, L, Hc, Hcn, Lpp(np, np), Lpc, Lcc, Bc, Cth, Eth, KTc, W(np, np), Vx, Sx, KuTc, Sgg, LpcT, VxT;
    arma::vec pf, xf, xfStart, cornerSn, cornerChange, cornerSlope, cornerExtension, pnodes(np), Fcu(nu), Dg1(d),
        rp(np), rf, rx(np), rfx, dan(nu);
    QList<int> fPos, fxPos;
    OutflowShares shares[2];
    // The ghost nodes' mesh indices, per corner of the piece's segment.
    int all[64];
    const int total = element->totalNumNodes() <= 64 ? element->totalNumNodes() : 0;
    if (multi && total > 0)
        element->nodes(all, true);
    std::vector<int> ghostNodes;
    // T takes the segment's corner values to the piece's vertices; Nv and
    // dNv are the piece's own shape values and partials.
    arma::mat T, dNv;
    arma::vec Nv;
    int first = 0;
    for (int k = 0; k < data->numFractureSubElements(); ++k) {
        const EfemSubElement* sub = data->subElements[data->numRegularSubElements + k];
        // The side lists and the crack nodes are the segment's, shared by the
        // triangles of a fan.
        const int seg = data->fractureSegmentOfPiece(k);
        if (k == 0 || seg != data->fractureSegmentOfPiece(k - 1))
            first = k;
        if (k >= data->sidePairs.size() || seg >= pairs.size())
            return layoutError(element);
        const QList<int>& cDofs = pairs[seg];
        const int nc = cDofs.size();
        fPos.clear();
        fxPos.clear();
        for (int c : cDofs) {
            if (c < 0 || c >= s.gPos.size())
                return layoutError(element);
            fPos << s.gPos[c];
            if (thermal || multi)
                fxPos << s.gxPos[c];
        }
        const bool cohesive = data->sidePairs[k].first != 0;
        const bool open = data->sidePairs[k].second != 0;
        const OvIntegrationRule* rule = m->subElementIntegrationRule(sub, integrationRuleSet());
        const OvShape* segment = OvShape::shapeFromElementType(sub->cellType(), 0, 0);
        if (!rule || !segment)
            return false;
        // The piece's vertices are natural coordinates of the parent.
        const arma::mat& V = sub->nodeCoordinates;
        Y.set_size(V.n_cols, arma::uword(d));
        for (arma::uword c = 0; c < V.n_cols; ++c) {
            linear->naturalToCartesian(V.col(c), Xt, xp);
            Y.row(c) = xp.head(arma::uword(d)).t();
        }
        if (!fanCornerMap(data, first, k, nc, linear, Xt, T))
            return layoutError(element);
        for (arma::mat* a : {&Hc, &Hcn, &Lcc, &Cth, &Eth, &KTc, &Sx, &Sgg})
            a->set_size(nc, nc);
        A.set_size(nc, nu);
        B.set_size(nc, nu);
        L.set_size(nu, nc);
        Lpc.set_size(np, nc);
        Vx.set_size(np, nc);
        KuTc.set_size(nu, nc);
        pf.set_size(nc);
        xf.set_size(nc);
        rf.set_size(nc);
        rfx.set_size(nc);
        cornerSn.set_size(nc);
        cornerChange.set_size(nc);
        cornerSlope.set_size(nc);
        cornerExtension.set_size(nc);
        ghostNodes.resize(size_t(nc));
        for (int c = 0; c < nc; ++c)
            ghostNodes[size_t(c)] = element->numNodes() + cDofs[c] < total ? all[element->numNodes() + cDofs[c]] : -1;
        fillElementPorePressure(element, pnodes, pf, true, cDofs);
        if (thermal) {
            fillElementTemperature(element, pnodes, xf, true, cDofs);
            trace("fillElementTemperature");
        } else if (multi) {
            fillElementCapillaryPressure(element, pnodes, xf, true, cDofs);
            if (s.exact) {
                xfStart.set_size(nc);
                gather(element, Pa2, Pa3, Pfnw, pnodes, xfStart, true, cDofs, true);
            }
        }
        for (int q = 0; q < rule->numPoints(); ++q) {
            double omega = 0.0;
            rule->integrationPoint(q, xi, &omega);
            segment->shapeValues(xi, Nv);
            const arma::vec parent = V * Nv;
            segment->shapePartials(xi, dNv);
            if (dNv.n_cols != Y.n_rows)
                dNv = dNv.t();
            // A triangle's barycentric partials: two independent directions.
            if (dNv.n_rows == 3)
                dNv = arma::join_cols(dNv.row(0) - dNv.row(2), dNv.row(1) - dNv.row(2));
            Jc = dNv * Y;  // one row per natural direction of the piece
            // Over the segment's corners.
            Nc = T.t() * Nv;
            dN = dNv * T;
            const int g = sub->firstGaussPoint + q;
            // Surface metric: the gradient along the piece and its measure.
            const arma::mat metric = Jc * Jc.t();
            const double measure = std::sqrt(arma::det(metric)) * segment->scaledJacobianDet(arma::eye(d - 1, d - 1));
            bool valid = measure > 0.0;
            if (d == 2)
                valid = valid && fractureLocalBasis(Y, tangent, normal, second, Rm);
            else if (valid)
                fillFractureRoationMatrix(element, segment, Jc, Rm);
            if (!mats.coupled->checkPointValues(element, &parent, g))
                return false;
            if (!valid || !(mats.coupled->normalElasticStiffness(element, &parent, g) > 0.0)) {
                logger().log(ErrorLevel, QStringLiteral("%1: Invalid fracture segment or stiffness in element %2.")
                                             .arg(plugin())
                                             .arg(element->id() + 1));
                return false;
            }
            // d x nc, along the piece: the metric (1 x 1 or 2 x 2) inverted in closed form.
            if (metric.n_rows == 1) {
                Bc = Jc.t() * dN;
                Bc /= metric(0, 0);
            } else {
                const double det2 = metric(0, 0) * metric(1, 1) - metric(0, 1) * metric(1, 0);
                const arma::mat::fixed<2, 2> inverse{{metric(1, 1) / det2, -metric(0, 1) / det2},
                                                     {-metric(1, 0) / det2, metric(0, 0) / det2}};
                Bc = Jc.t() * (inverse * dN);
            }
            nrm = Rm.row(d - 1).t();
            const double tc = width ? width->scalarValueAt(element, &parent, g) : 1.0;
            const double dA = measure * omega * tc;
            const double ft = spMax->scalarValueAt(element, &parent, g);
            if (cohesive && !cohesiveEnergyValid(element, fractureProperties(element, &parent, g), ft))
                return false;
            linear->shapeValues(parent, N);
            shape->jacobian(parent, s.X, J, true);
            shape->shapeCartesianPartialsFromJacobian(parent, J, G, true);
            if (!fillEnhancedDisplacementMatrix(element, data, map, Level::Top, seg, N, tips, Nutop) ||
                !fillEnhancedPressureVector(element, data, map, Level::Top, seg, N, Nptop) ||
                !fillEnhancedDisplacementMatrix(element, data, map, Level::Bottom, seg, N, tips, Nubot) ||
                !fillEnhancedPressureVector(element, data, map, Level::Bottom, seg, N, Npbot) ||
                !fillEnhancedDisplacementMatrix(element, data, map, Level::Jump, seg, N, tips, NuJ) ||
                !fillEnhancedStrainMatrix(element, data, map, Level::Mid, seg, G, tips, BuJ) ||
                !fillEnhancedPressureVector(element, data, map, Level::Jump, seg, N, NpJ) ||
                !fillEnhancedGradientMatrix(element, data, map, Level::Mid, seg, G, BpJ))
                return false;
            jump = NuJ * s.U;
            const double beta = thermal ? mats.coupled->solidThermalExpansion(element, &parent, g) / 3.0 : 0.0;
            const double Tfc = thermal ? arma::dot(Nc, xf) : 0.0;
            // The jump less the thermal expansion, a length less a strain, as the
            // formulation gives it.
            if (thermal)
                jump -= (beta * Tfc) * ones;
            wloc = Rm * jump;
            const double an = wloc(d - 1);
            double ap = an;
            if ((thermal || multi) && !aperture(element, mats, parent, g, an, ap))
                return false;
            mp->ip = g;
            const double lkTop = mats.coupled->leakoffTop(element, &parent, g);
            const double lkBot = mats.coupled->leakoffBottom(element, &parent, g);
            Retention ret;
            const double pcf = multi ? arma::dot(Nc, xf) : 0.0;
            if (multi && !retention(element, parent, g, pcf, ret))
                return false;
            const double Swf = ret.Sw;
            // The non-wetting phase's stored volume Sn (v0 + alpha (v - v0)),
            // v the stored aperture (none past closure, so no corner holds a
            // negative volume, and one pressed across closure does not fill
            // again as the flow regains its gap), v0 the accepted
            // opening's: its change since the step's start over
            // h theta in Fi, that of the surface's stretch C's. Lumped per
            // corner as the bulk's per node: each corner stores at its own
            // value.
            double apStart = 0.0, opened = 0.0, dOpened = 0.0;
            if (s.exact) {
                for (arma::uword c = 0; c < arma::uword(nc); ++c)
                    if (!storedChange(element, parent, g, s, xf(c), xfStart(c),
                                      nodeEntry(ghostNodes[size_t(c)], s.entry), prescribedPc(ghostNodes[size_t(c)]),
                                      cornerSn(c), cornerChange(c), cornerSlope(c), cornerExtension(c)))
                        return false;
                const double saturation = 1.0 - arma::dot(Nc, cornerSn);
                gaussAttrAc(0)->setValue(element, g, &saturation);
                const double* values = mp->savedAc(OvpMechanicPoint::oldStrain)->valueAt(element, g, &parent);
                v = arma::vec(const_cast<double*>(values), arma::uword(ns));
                mapFractureComponents(v, w0, true);
                const double gap = mats.coupled->initialGapOpening(element, &parent, g);
                const double alpha = biot(mats, element, parent, g);
                apStart = EfemHydroMechanicalMaterial::storedAperture(gap, w0(arma::uword(d - 1)));
                opened = alpha * (EfemHydroMechanicalMaterial::storedAperture(gap, an, &dOpened) - apStart);
                dOpened *= alpha;
            }
            if (s.wantC) {
                fillCouplingCrackHydMecMatrix(element, parent, g, A, Nc, BuJ, dA, an, B, nrm, NuJ);
                trace("fillCouplingCrackHydMecMatrix");
                B -= A;
                addBlock(C, fPos, s.uPos, B);
                if (multi) {
                    // The fracture holds its fluids by its opening, as the
                    // single-phase kernel's does, and trades saturation for
                    // capillary pressure.
                    if (s.exact) {
                        // The surface's stretch carries the volume stored, not the raw opening.
                        fillCouplingCrackHydMecMatrix(element, parent, g, A, Nc, BuJ, dA, apStart + opened, Sgg, nrm,
                                                      NuJ);
                        A.each_col() %= -cornerSn;
                        addBlock(C, fxPos, s.uPos, A);
                    } else {
                        addBlock(C, fxPos, s.uPos, B, 1.0 - Swf);
                    }
                    if (!s.exact) {
                        outer(Sgg, -dA * ap * ret.dSw, Nc, Nc);
                        addBlock(C, fxPos, fxPos, Sgg);
                    }
                    trace("fillStorageCompMatrix");
                }
                if (thermal) {
                    fillCrackHeatCapacityMatrix(element, parent, g, Cth, Nc, dA, ap);
                    trace("fillCrackHeatCapacityMatrix");
                    fillCrackThermalExpansionMatrix(element, parent, g, Eth, Nc, dA, ap);
                    trace("fillCrackThermalExpansionMatrix");
                    addBlock(C, fPos, fxPos, Eth);
                    addBlock(C, fxPos, fxPos, Cth);
                }
                trace("assemblyCrackDampingMatrix");
            }
            if (!s.wantK && !s.wantR)
                continue;
            fillCouplingCrackMecHydMatrix(element, parent, g, dA, Nc, L, nrm, NuJ);
            trace("fillCouplingCrackMecHydMatrix");
            const double kf = mats.coupled->fractureTransmissivity(element, &parent, g, an, noCubicLaw);
            // The cubic law's slope in the opening, dk / dan = (3 / w) (dw / dan) k,
            // and dan / dU (none where the law keeps the gap).
            double dw = 0.0;
            const double w = EfemHydroMechanicalMaterial::flowingAperture(
                mats.coupled->initialGapOpening(element, &parent, g), an, &dw);
            const double cubicSlope = !noCubicLaw && w > 0.0 ? 3.0 * dw / w : 0.0;
            dan.zeros();
            addProduct(dan, 1.0, NuJ, nrm, true);
            // Per phase (the wetting one, then the non-wetting one): the
            // cubic-law flow kr k and the leak-off weight kr mu_w / mu.
            double kPhase[2] = {kf, 0.0}, kr[2] = {1.0, 0.0}, dkr[2] = {0.0, 0.0}, mobility[2] = {1.0, 0.0};
            if (multi) {
                kPhase[1] = mats.coupled->nonWettingFractureTransmissivity(element, &parent, g, an, noCubicLaw);
                kr[0] = ret.krw;
                kr[1] = ret.krn;
                dkr[0] = ret.dkrw;
                dkr[1] = ret.dkrn;
                mobility[1] = mats.coupled->fluidViscosity(element, &parent, g) /
                              mats.coupled->nonWettingFluidViscosity(element, &parent, g);
            }
            // The kr the crack's exchange leaves with. Where the point
            // stores nothing (closed) the exchange is all its non-wetting
            // rows hold, and van Genuchten's kr starts flat: as pc^3.75,
            // 1.3e-4 at the stored chord's end (Brooks-Corey's, as
            // (pc - Pbb)^3, is 0.023 there). Newton then creeps to the
            // entry by a fixed share an iteration (0.73), so there the kr
            // follows the chord's span linearly. Brooks-Corey keeps its law.
            double krLeaving[2] = {kr[0], kr[1]}, dkrLeaving[2] = {dkr[0], dkr[1]};
            if (multi && s.exact && coupledMesh()->vanGenuchtenMualemModel() && !(apStart + opened > 0.0) &&
                pcf > s.entry && pcf < s.chordEnd) {
                Retention edge;
                if (!retention(element, parent, g, s.chordEnd, edge, false))
                    return false;
                dkrLeaving[1] = edge.krn / (s.chordEnd - s.entry);
                krLeaving[1] = dkrLeaving[1] * (pcf - s.entry);
            }
            gram(Hc, kf * dA, Bc);
            // The single phase's leak-off blocks; two phases weigh each face point apart.
            if (!multi) {
                outer(Lpp, dA * lkTop, Nptop, Nptop);
                addOuter(Lpp, dA * lkBot, Npbot, Npbot);
                outer(Lpc, dA * lkTop, Nptop, Nc);
                addOuter(Lpc, dA * lkBot, Npbot, Nc);
                outer(Lcc, dA * (lkTop + lkBot), Nc, Nc);
                LpcT = Lpc.t();
            }
            if (thermal) {
                fillCrackConductivityMatrix(element, parent, g, KTc, Bc, dA, ap);
                trace("fillFlowMatrix");
                const double h = mats.coupled->solidThermalConductivity(element, &parent, g) / (0.5 * ap);
                outer(W, h * dA, Nptop, Nptop);
                addOuter(W, h * dA, Npbot, Npbot);
                outer(Vx, h * dA, Nptop, Nc);
                addOuter(Vx, h * dA, Npbot, Nc);
                // Both faces give to the fracture (a single h dA Nc Nc^T would
                // pull Tf to twice the faces' temperature): the exchange blocks
                // then vanish at a uniform temperature.
                outer(Sx, 2.0 * h * dA, Nc, Nc);
            }
            auto local = [&](int code, arma::vec& out) {
                const double* values = mp->savedAc(code)->valueAt(element, g, &parent);
                v = arma::vec(const_cast<double*>(values), arma::uword(ns));
                mapFractureComponents(v, out, true);
            };
            // Two phases: each leaks off and flows along the fracture under
            // its own pressure (the wetting p, pf; the non-wetting p + pc,
            // pf + pcf, a pc below the entry pressure taken at it, as the
            // bulk flow takes a node-side); the first equations balance
            // both, the second ones the non-wetting phase alone, so a
            // uniform pressure of either phase exchanges nothing. Each
            // face's exchange moves with the kr of the side it leaves (the
            // rock's face point or the crack point, whichever holds the
            // phase at the higher pressure): a saturated side gives none of
            // the non-wetting phase away, and a saturated crack takes it
            // from draining rock. What the rock gives of it leaves only the
            // node-sides that hold it (OutflowShares): a node-side at the
            // entry beside others above it would be drawn below its floor,
            // creating the phase it never held.
            if (multi && (s.wantK || s.wantR)) {
                gram(Hcn, dA, Bc);
                const arma::vec* faces[2] = {&Nptop, &Npbot};
                const double leak[2] = {lkTop * dA, lkBot * dA};
                const bool crackAbove = pcf > s.entry;
                Retention rock[2];
                double pcRock[2];
                bool rockAbove[2];
                for (int f = 0; f < 2; ++f) {
                    pcRock[f] = arma::dot(*faces[f], s.x);
                    rockAbove[f] = pcRock[f] > s.entry;
                    pcRock[f] = std::max(pcRock[f], s.entry);
                    if (!retention(element, parent, g, pcRock[f], rock[f], false))
                        return false;
                }
                // Over a tenth of the stored chord: the shares are the face
                // point's wherever a node-side's storage has begun to rise.
                for (int f = 0; f < 2; ++f)
                    shares[f].split(*faces[f], N, *s.rowNode, s.x, s.entry, 0.1 * (s.chordEnd - s.entry));
                const double wetting = arma::dot(Nc, pf), pcCrack = std::max(pcf, s.entry);
                const double blend = 0.1 * std::abs(mats.coupled->bubblingPressure(element, &parent, g));
                for (int ph = 0; ph < 2; ++ph) {
                    const arma::vec flow = Hcn * (ph == 1 ? arma::vec(pf + xf) : pf);
                    for (int f = 0; f < 2; ++f) {
                        const arma::vec& a = *faces[f];
                        const double difference =
                            arma::dot(a, s.p) - wetting + (ph == 1 ? pcRock[f] - pcCrack : 0.0);
                        const double krRock = ph == 0 ? rock[f].krw : rock[f].krn;
                        const double dkrRock = ph == 0 ? rock[f].dkrw : rock[f].dkrn;
                        const double krc = krLeaving[ph], dkrc = dkrLeaving[ph];
                        // The kr upstream, blended near the tie
                        // (EfemUpstreamFlow): a sharp switch leaves Newton
                        // cycling about the balance both sides approach.
                        const double weight = mobility[ph] * leak[f];
                        const EfemUpstreamFlow u(krRock, krc, difference, blend);
                        const double leaked = weight * u.q;
                        // dq / d(difference) and dq / dpc of each side (the
                        // pressure's share above the entry and the kr's slope).
                        const double cd = weight * u.dD;
                        const double dRock = (ph == 1 && rockAbove[f] ? cd : 0.0) +
                                             (rockAbove[f] ? weight * u.dka * dkrRock : 0.0);
                        const double dCrack = (ph == 1 && crackAbove ? -cd : 0.0) + weight * u.dkb * dkrc;
                        const bool gives = ph == 1 && leaked > 0.0;
                        const arma::vec& from = gives ? shares[f].share : a;
                        for (int eq = 0; eq <= ph; ++eq) {
                            const QList<int>& rows = eq == 0 ? s.pPos : s.xPos;
                            const QList<int>& frows = eq == 0 ? fPos : fxPos;
                            if (s.wantR) {
                                addVector(R, rows, from, leaked);
                                addVector(R, frows, Nc, -leaked);
                            }
                            if (!s.wantK)
                                continue;
                            if (gives)
                                addBlock(K, rows, s.xPos, shares[f].slope, leaked);
                            const struct {
                                const QList<int>& cols;
                                const arma::vec& along;
                                double by;
                            } slopes[] = {{s.pPos, a, cd}, {fPos, Nc, -cd}, {s.xPos, a, dRock}, {fxPos, Nc, dCrack}};
                            for (const auto& sl : slopes) {
                                if (sl.by == 0.0)
                                    continue;
                                outer(W, sl.by, from, sl.along);
                                addBlock(K, rows, sl.cols, W);
                                outer(W, -sl.by, Nc, sl.along);
                                addBlock(K, frows, sl.cols, W);
                            }
                        }
                    }
                    for (int eq = 0; eq <= ph; ++eq) {
                        const QList<int>& frows = eq == 0 ? fPos : fxPos;
                        if (s.wantR)
                            addVector(R, frows, flow, kPhase[ph] * kr[ph]);
                        if (!s.wantK)
                            continue;
                        for (int var = 0; var <= ph; ++var)
                            addBlock(K, frows, var == 0 ? fPos : fxPos, Hcn, kPhase[ph] * kr[ph]);
                        // The crack flow's slopes in pcf = Nc^T pcf and in the opening.
                        outer(Sx, kPhase[ph] * dkr[ph], flow, Nc);
                        addBlock(K, frows, fxPos, Sx);
                        outer(A, cubicSlope * kPhase[ph] * kr[ph], flow, dan);
                        addBlock(K, frows, s.uPos, A);
                    }
                }
            }
            if (s.wantK) {
                local(OvpMechanicPoint::newStress, tl);
                local(OvpMechanicPoint::oldStrain, w0);
                if (cohesive) {
                    fillCohesiveCrackStiffnessMatrix(element, Dl, parent, g, wloc, tl, Rm, Dg, ft, open);
                    trace("fillCohesiveCrackStiffnessMatrix");
                } else {
                    fillNaturalCrackStiffnessMatrix(element, Dl, parent, g, tl, w0, wloc, Rm, Dg, open);
                    trace("fillNaturalCrackStiffnessMatrix");
                }
                DgN = Dg * NuJ;
                Kc = NuJ.t() * DgN;
                addBlock(K, s.uPos, fPos, L, -1.0);
                addBlock(K, s.uPos, s.uPos, Kc, dA);
                if (multi) {
                    addBlock(K, s.uPos, fxPos, L, -(1.0 - Swf - ret.dSw * pcf));
                    // The stored change's slope in pcf, C's (1 - Sw) of the
                    // opening's change included; the extension's in the
                    // start's aperture alone.
                    if (s.exact) {
                        Sgg = arma::diagmat(Nc % (cornerSlope * (apStart + opened) + cornerExtension * apStart)) *
                              (-dA / _storageStep);
                        addBlock(K, fxPos, fxPos, Sgg);
                        rf = Nc % cornerSn;
                        outer(A, dA * dOpened / _storageStep, rf, dan);
                        addBlock(K, fxPos, s.uPos, A);
                    }
                } else {
                    addBlock(K, s.pPos, fPos, Lpc, -1.0);
                    addBlock(K, fPos, s.pPos, LpcT, -1.0);
                    addBlock(K, s.pPos, s.pPos, Lpp);
                    addBlock(K, fPos, fPos, Lcc);
                    addBlock(K, fPos, fPos, Hc);
                    rf = Hc * pf;
                    outer(A, cubicSlope, rf, dan);
                    addBlock(K, fPos, s.uPos, A);
                }
                if (thermal) {
                    // The jump's thermal part: d t / d Tf = -Dg 1 (beta / 3) Nc^T.
                    Dg1 = Dg * ones;
                    weightedOuter(KuTc, beta * dA, NuJ, Dg1.memptr(), Nc, false);
                    addBlock(K, s.uPos, fxPos, KuTc, -1.0);
                    addBlock(K, s.xPos, s.xPos, W);
                    addBlock(K, s.xPos, fxPos, Vx, -1.0);
                    VxT = Vx.t();
                    addBlock(K, fxPos, s.xPos, VxT, -1.0);
                    addBlock(K, fxPos, fxPos, KTc);
                    addBlock(K, fxPos, fxPos, Sx);
                }
                trace("assemblyCrackStiffnessMatrix");
            }
            if (s.wantR) {
                mapFractureComponents(v, wloc, false);
                mp->savedAc(OvpMechanicPoint::newStrain)->setValue(element, g, v.memptr());
                local(OvpMechanicPoint::oldStress, t0);
                local(OvpMechanicPoint::oldStrain, w0);
                if (cohesive) {
                    fillCohesiveCrackStiffnessMatrix(element, Dl, parent, g, wloc, t0, Rm, Dg, ft, open);
                    cohesiveFractureReturnMapping(element, t0, Dl, wloc, w0, tl, Rm, tr, ft, open, parent, g);
                    trace("cohesiveFractureReturnMapping");
                } else {
                    fillNaturalCrackStiffnessMatrix(element, Dl, parent, g, t0, w0, wloc, Rm, Dg, open);
                    naturalFractureReturnMapping(element, data, t0, Dl, wloc, w0, tl, Rm, tr, open, k, parent, g);
                    trace("naturalFractureReturnMapping");
                }
                Fcu.zeros();
                addProduct(Fcu, dA, NuJ, tr, true);
                addProduct(Fcu, -1.0, L, pf);
                if (multi) {
                    addProduct(Fcu, -(1.0 - Swf), L, xf);
                    if (s.exact) {
                        rf = Nc % (cornerChange * apStart + cornerSn * opened);
                        addVector(R, fxPos, rf, dA / _storageStep);
                    }
                } else {
                    rp.zeros();
                    rf.zeros();
                    addProduct(rp, 1.0, Lpp, s.p);
                    addProduct(rp, -1.0, Lpc, pf);
                    addProduct(rf, 1.0, Hc, pf);
                    addProduct(rf, 1.0, Lcc, pf);
                    addProduct(rf, -1.0, Lpc, s.p, true);
                    addVector(R, s.pPos, rp);
                    addVector(R, fPos, rf);
                }
                if (thermal) {
                    rx.zeros();
                    rfx.zeros();
                    addProduct(rx, 1.0, W, s.x);
                    addProduct(rx, -1.0, Vx, xf);
                    addProduct(rfx, 1.0, KTc, xf);
                    addProduct(rfx, 1.0, Sx, xf);
                    addProduct(rfx, -1.0, Vx, s.x, true);
                    addVector(R, s.xPos, rx);
                    addVector(R, fxPos, rfx);
                }
                addVector(R, s.uPos, Fcu);
                mapFractureComponents(v, tl, false);
                mp->savedAc(OvpMechanicPoint::newStress)->setValue(element, g, v.memptr());
                trace("assemblyCrackInternalForceVector");
            }
        }
    }
    return true;
}
