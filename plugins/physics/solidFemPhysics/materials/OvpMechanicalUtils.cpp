/*
 * Computes stress invariants with their derivatives, isotropic elastic matrices, Voigt conversions
 * and the small dense products and inverses used by stress updates. A mask selects components in
 * the order xx, yy, zz, xy, xz, yz, one bit each; the invariant routines expand to all six, work
 * there and pack the result back to the masked ones. Many routines write into matrices the caller
 * has already sized, while others resize their output. The product kernels work on raw
 * column-major storage without bound checks, and several use stack buffers made for sizes up to
 * 10.
 */
#include "OvpMechanicalUtils.h"

#include "mesh/OvCell.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace OvpMechanicalUtils {

namespace {

// One check for the unchecked accesses that follow: too small a matrix
// throws as Armadillo's checked access would.
void checkSize(const arma::mat& m, arma::uword rows, arma::uword columns)
{
    // Larger matrices pass: the writers then fill the leading block and leave the rest as it was.
    if (m.n_rows < rows || m.n_cols < columns)
        throw std::logic_error("Mat::operator(): index out of bounds");
}

}  // namespace

// E = 210 and nu = 0.3 give K = 210 / 0.4 / 3 = 175. The division by 1 - 2 nu, here and in
// lameLambda, rules out nu = 0.5.
double bulkModulus(double E, double nu) { return E / (1.0 - 2.0 * nu) / 3.0; }
double shearModulus(double E, double nu) { return E / (1.0 + nu) / 2.0; }
double lameLambda(double E, double nu) { return E * nu / (1.0 + nu) / (1.0 - 2.0 * nu); }
// The positive part of x: 3 gives (3 + 3) / 2 = 3 and -3 gives (3 - 3) / 2 = 0.
double macaulay(double x) { return (std::abs(x) + x) / 2.0; }

arma::vec macaulayVector(arma::vec v)
{
    for (double& x : v)
        x = macaulay(x);
    return v;
}

namespace {

// The six components of a masked vector, 0 where absent.
struct Full {
    Full(const arma::vec& s, unsigned int mask)
    {
        // One bound check for the masked components, not one per read.
        if (s.n_elem < arma::uword(componentCount(mask)))
            throw std::logic_error("Mat::operator(): index out of bounds");
        fullComponents(s.memptr(), mask, c);
    }
    explicit Full(const double full[6]) { std::copy(full, full + 6, c); }
    double c[6];
    double x() const { return c[0]; }
    double y() const { return c[1]; }
    double z() const { return c[2]; }
    double xy() const { return c[3]; }
    double xz() const { return c[4]; }
    double yz() const { return c[5]; }
    double i1() const { return x() + y() + z(); }
    // The sum of the products of the normal stresses minus the squared shears. With this sign the
    // deviatoric invariant is i1 * i1 / 3 - i2, as used below.
    double i2() const { return z() * x() + y() * x() + z() * y() - xy() * xy() - xz() * xz() - yz() * yz(); }
};

}  // namespace

double firstInvariant(const arma::vec& s, unsigned int mask)
{
    return Full(s, mask).i1();
}

double meanStress(const arma::vec& s, unsigned int mask) { return firstInvariant(s, mask) / 3.0; }

double secondInvariant(const arma::vec& s, unsigned int mask)
{
    return Full(s, mask).i2();
}

double thirdInvariant(const arma::vec& s, unsigned int mask)
{
    const Full f(s, mask);
    return 2.0 * f.xy() * f.xz() * f.yz() + f.x() * f.y() * f.z() - f.x() * f.yz() * f.yz() -
           f.y() * f.xz() * f.xz() - f.z() * f.xy() * f.xy();
}

double secondDeviatoricInvariant(const arma::vec& s, unsigned int mask)
{
    return secondDeviatoricInvariant(Full(s, mask).c);
}

void fullComponents(const double* s, unsigned int mask, double full[6])
{
    if (mask == 63) {
        std::copy(s, s + 6, full);
        return;
    }
    // k counts the components present, so s is packed while full is indexed by bit. Mask 11 (xx,
    // yy, xy) puts s[2] into full[3] and leaves full[2], full[4] and full[5] at 0.
    int k = 0;
    for (int b = 0; b < 6; ++b)
        full[b] = mask & (1u << b) ? s[k++] : 0.0;
}

double secondDeviatoricInvariant(const double full[6])
{
    const Full f(full);
    const double i1 = f.i1();
    // A uniaxial stress of 100 has i1 = 100 and i2 = 0, hence 3333.3. For a nearly hydrostatic
    // state round-off can make the difference slightly negative, and the floor at 0 keeps a later
    // square root real.
    return std::max(0.0, i1 * i1 / 3.0 - f.i2());
}

double thirdDeviatoricInvariant(const arma::vec& s, unsigned int mask)
{
    const double i1 = firstInvariant(s, mask), i2 = secondInvariant(s, mask);
    // The third invariant of the deviator, expressed through the full invariants. A uniaxial
    // stress of 100 gives 0 + 2e6 / 27 - 0 = 74074.
    return thirdInvariant(s, mask) + 2.0 * i1 * i1 * i1 / 27.0 - i1 * i2 / 3.0;
}

double lodeAngle(const arma::vec& s, unsigned int mask)
{
    const double i1 = firstInvariant(s, mask), i2 = secondInvariant(s, mask);
    double j3 = thirdDeviatoricInvariant(s, mask);
    const double j2 = std::max(i1 * i1 / 3.0 - i2, 0.0);
    // An exact zero, as in pure shear, is replaced by a small positive value, so the angle comes
    // out slightly negative: with j2 = 100, f is about -2.6e-8.
    if (j3 == 0.0)
        j3 = 1e-5;
    // Near the hydrostatic axis the angle is undefined and the quotient below would divide by
    // almost nothing. The threshold is absolute, so it depends on the stress unit.
    if (j2 <= 1e-5)
        return 0.0;
    // Round-off can push the quotient just past 1 in magnitude, where asin gives NaN. Uniaxial
    // tension of 100 has j2 = 3333.3 and j3 = 74074, so f = -1 and the angle is -pi/6; uniaxial
    // compression gives +pi/6.
    const double f = std::min(1.0, std::max(-1.0, -3.0 * std::sqrt(3.0) * j3 / (2.0 * j2 * std::sqrt(j2))));
    const double limit = std::acos(0.0) / 3.0;
    return std::min(limit, std::max(-limit, std::asin(f) / 3.0));
}

void firstInvariantGradient(const arma::vec&, unsigned int mask, arma::vec& out)
{
    const double g[6] = {1, 1, 1, 0, 0, 0};
    maskedVectorFromTable(g, out, mask, 1.0);
}

void secondDeviatoricInvariantGradient(const arma::vec& s, unsigned int mask, arma::vec& out)
{
    double g[6];
    secondDeviatoricInvariantGradient(Full(s, mask).c, g);
    maskedVectorFromTable(g, out, mask, 1.0);
}

void secondDeviatoricInvariantGradient(const double full[6], double out[6])
{
    const Full f(full);
    // The normal entries are the deviatoric stresses. The shear entries carry a factor 2 because
    // each stands for two equal entries of the symmetric tensor, so the gradient pairs with
    // engineering shear strains.
    const double g[6] = {(2 * f.x() - f.y() - f.z()) / 3, (2 * f.y() - f.x() - f.z()) / 3,
                         (2 * f.z() - f.x() - f.y()) / 3, 2 * f.xy(), 2 * f.xz(), 2 * f.yz()};
    // Both the input and the result have been held in local arrays, so out may be the same array
    // as full.
    std::copy(g, g + 6, out);
}

void thirdDeviatoricInvariantGradient(const arma::vec& s, unsigned int mask, arma::vec& out)
{
    const Full f(s, mask);
    const double sx = f.x(), sy = f.y(), sz = f.z(), sxy = f.xy(), sxz = f.xz(), syz = f.yz();
    // The normal entries sum to zero, since a change of mean stress does not alter the deviator. A
    // uniaxial stress of 100 gives 2222, -1111 and -1111. Shear entries again count both symmetric
    // tensor entries.
    const double g[6] = {
        (2 * sx * sx - sy * sy - sz * sz + 4 * sy * sz - 2 * sx * (sy + sz) + 3 * (sxy * sxy + sxz * sxz - 2 * syz * syz)) / 9,
        (2 * sy * sy - sx * sx - sz * sz + 4 * sx * sz - 2 * sy * (sx + sz) + 3 * (sxy * sxy + syz * syz - 2 * sxz * sxz)) / 9,
        (2 * sz * sz - sx * sx - sy * sy + 4 * sx * sy - 2 * sz * (sx + sy) + 3 * (sxz * sxz + syz * syz - 2 * sxy * sxy)) / 9,
        2 * sxy * (sx + sy - 2 * sz) / 3 + 2 * sxz * syz,
        2 * sxz * (sx + sz - 2 * sy) / 3 + 2 * sxy * syz,
        2 * syz * (sy + sz - 2 * sx) / 3 + 2 * sxy * sxz};
    maskedVectorFromTable(g, out, mask, 1.0);
}

void secondDeviatoricInvariantHessian(const arma::vec&, unsigned int mask, arma::mat& out)
{
    // The second derivative is constant, which is why the stress argument is unnamed: 2/3 and -1/3
    // among the normal components and 2 on each shear diagonal.
    double t[36] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i * 6 + j] = i == j ? 2.0 / 3.0 : -1.0 / 3.0;
    for (int k = 3; k < 6; ++k)
        t[k * 6 + k] = 2.0;
    maskedMatrixFromTable(t, out, mask, 1.0);
}

const double* secondDeviatoricInvariantHessian(unsigned int mask)
{
    // The tables for all 64 masks are filled once, at the first call, and shared from then on. The
    // returned pointer stays valid until the program ends.
    static const struct Tables {
        double t[64][36] = {};
        Tables()
        {
            for (unsigned int m = 0; m < 64; ++m) {
                const arma::uword n = arma::uword(componentCount(m));
                // This matrix uses t[m] as its storage without copying, so writing to out fills
                // the table. Entries are packed n x n, not in rows of six: mask 15 occupies the
                // first 16 numbers.
                arma::mat out(t[m], n, n, false, true);
                out.zeros();
                secondDeviatoricInvariantHessian(arma::vec(), m, out);
            }
        }
    } tables;
    // Bits above the sixth would index past the 64 tables.
    return tables.t[mask & 63u];
}

void thirdDeviatoricInvariantHessian(const arma::vec& s, unsigned int mask, arma::mat& out)
{
    const Full f(s, mask);
    const double sx = f.x(), sy = f.y(), sz = f.z(), sxy = f.xy(), sxz = f.xz(), syz = f.yz();
    double t[36] = {};
    // Sets an entry and its mirror, so each pair below is listed once. Every entry is linear in
    // the stress, and the whole matrix vanishes at zero stress.
    auto set = [&](int r, int c, double v) { t[r * 6 + c] = t[c * 6 + r] = v; };
    set(0, 0, 2 * (2 * sx - sy - sz) / 9);
    set(1, 1, 2 * (2 * sy - sx - sz) / 9);
    set(2, 2, 2 * (2 * sz - sx - sy) / 9);
    set(0, 1, 2 * (2 * sz - sx - sy) / 9);
    set(0, 2, 2 * (2 * sy - sx - sz) / 9);
    set(1, 2, 2 * (2 * sx - sy - sz) / 9);
    set(0, 3, 2 * sxy / 3);
    set(1, 3, 2 * sxy / 3);
    set(2, 3, -4 * sxy / 3);
    set(0, 4, 2 * sxz / 3);
    set(2, 4, 2 * sxz / 3);
    set(1, 4, -4 * sxz / 3);
    set(1, 5, 2 * syz / 3);
    set(2, 5, 2 * syz / 3);
    set(0, 5, -4 * syz / 3);
    set(3, 3, 2 * (sx + sy - 2 * sz) / 3);
    set(4, 4, 2 * (sx + sz - 2 * sy) / 3);
    set(5, 5, 2 * (sy + sz - 2 * sx) / 3);
    set(3, 4, 2 * syz);
    set(3, 5, 2 * sxz);
    set(4, 5, 2 * sxy);
    maskedMatrixFromTable(t, out, mask, 1.0);
}

void maskedMatrixFromTable(const double table[36], arma::mat& out, unsigned int mask, double divisor)
{
    const arma::uword n = arma::uword(componentCount(mask));
    if (n == 0)
        return;
    checkSize(out, n, n);
    // The masked components' table indices once, not tested per entry.
    // A quotient by 1 is its dividend, bit for bit: the invariants' tables
    // are copied.
    if (mask == 63u && divisor == 1.0) {
        // Unrolled: the invariants' Hessians come through here at every new
        // stress.
        double* o = out.memptr();
        // The stride comes from out itself, which may have more than six rows.
        const arma::uword ld = out.n_rows;
#pragma GCC unroll 6
        for (arma::uword c = 0; c < 6; ++c)
#pragma GCC unroll 6
            for (arma::uword r = 0; r < 6; ++r)
                o[c * ld + r] = table[r * 6 + c];
        return;
    }
    // Mask 11 gives index = {0, 1, 3}, so out(2, 2) is taken from table[3 * 6 + 3], the xy
    // diagonal.
    int index[6], k = 0;
    for (int r = 0; r < 6; ++r)
        if (mask & (1u << r))
            index[k++] = r;
    for (arma::uword c = 0; c < n; ++c)
        for (arma::uword r = 0; r < n; ++r)
            out.at(r, c) = table[index[r] * 6 + index[c]] / divisor;
}

void maskedVectorFromTable(const double table[6], arma::vec& out, unsigned int mask, double divisor)
{
    const arma::uword n = arma::uword(componentCount(mask));
    if (n == 0)
        return;
    checkSize(out, n, 1);
    if (mask == 63u && divisor == 1.0) {
        std::copy(table, table + 6, out.memptr());
        return;
    }
    // As in the matrix version, k runs over the packed output while r runs over the six table
    // positions.
    int k = 0;
    for (int r = 0; r < 6; ++r)
        if (mask & (1u << r))
            out[k++] = table[r] / divisor;
}

namespace {

// The isotropic matrix from its normal diagonal a, normal coupling b and shear
// modulus g, or the plane-stress form from the in-plane entries.
void isotropic(arma::mat& D, unsigned int mask, bool ps, double a, double b, double g, double psA, double psB)
{
    const int n = componentCount(mask);
    D.zeros();
    if (ps) {
        D(0, 0) = D(1, 1) = psA;
        D(0, 1) = D(1, 0) = psB;
        // A unit zz diagonal, uncoupled from the rest, keeps the 4 x 4 matrix invertible although
        // plane stress has no zz stiffness. This branch writes D(3, 3) and so needs four
        // components.
        D(2, 2) = 1.0;
        D(3, 3) = g;
        return;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            D(i, j) = i == j ? a : b;
    for (int k = 3; k < n; ++k)
        D(k, k) = g;
}

}  // namespace

void elasticMatrixFromBulkShear(arma::mat& D, double K, double G, unsigned int mask, bool ps)
{
    // This ratio equals nu / (1 - nu). For K = 175 and G = 80.77 it is 363.5 / 848.1 = 0.4286, and
    // the plane-stress diagonal 2 G (1 + a) = 230.8 agrees with E / (1 - nu * nu) for E = 210 and
    // nu = 0.3.
    const double a = (3.0 * K - 2.0 * G) / (3.0 * K + 4.0 * G);
    isotropic(D, mask, ps, K + 4.0 * G / 3.0, K - 2.0 * G / 3.0, G, 2.0 * G * (1.0 + a), 2.0 * G * a);
}

void elasticMatrixFromLame(arma::mat& D, double lambda, double mu, unsigned int mask, bool ps)
{
    // lambda = 121.15 and mu = 80.77 give the normal diagonal 282.7, or 230.8 in plane stress, the
    // same values that elasticStiffness derives from E = 210 and nu = 0.3.
    isotropic(D, mask, ps, lambda + 2.0 * mu, lambda, mu, 4.0 * mu * (lambda + mu) / (lambda + 2.0 * mu),
              2.0 * lambda * mu / (lambda + 2.0 * mu));
}

void elasticStiffness(arma::mat& D, double E, double nu, unsigned int mask, bool ps)
{
    const int n = componentCount(mask);
    if (n == 1) {
        D.at(0, 0) = E;
        return;
    }
    // Component counts other than 1, 4 and 6 return with D unchanged, so a caller can't rely on it
    // being zeroed.
    if (n != 4 && n != 6)
        return;
    checkSize(D, arma::uword(n), arma::uword(n));
    // For E = 210 and nu = 0.3, c = 403.8, g = 282.7, h = 121.2 and G = 80.8. The plane-stress
    // branch below uses none of these, so nu = 0.5 still gives finite entries there.
    const double c = E / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double g = (1.0 - nu) * c, h = nu * c, G = (1.0 - 2.0 * nu) * c / 2.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            D.at(i, j) = 0.0;
    // ps has an effect with four components; a six-component state gets the full 3D matrix
    // whatever the flag says.
    if (n == 4 && ps) {
        const double e = E / (1.0 - nu * nu);
        D.at(0, 0) = D.at(1, 1) = e;
        D.at(0, 1) = D.at(1, 0) = nu * e;
        D.at(2, 2) = 1.0;
        D.at(3, 3) = (1.0 - nu) * e / 2.0;
        return;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            D.at(i, j) = i == j ? g : h;
    for (int k = 3; k < n; ++k)
        D.at(k, k) = G;
}

void elasticCompliance(arma::mat& Ce, double E, double nu, unsigned int mask, bool ps)
{
    double t[36] = {};
    // The table holds the compliance times E; the masked copy at the end divides by E. Shear
    // entries are 2 (1 + nu), that is E / G, which pairs with engineering shear strains.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i * 6 + j] = i == j ? 1.0 : -nu;
    for (int k = 3; k < 6; ++k)
        t[k * 6 + k] = 2.0 * (1.0 + nu);
    if (ps) {
        for (int k = 0; k < 6; ++k)
            t[2 * 6 + k] = t[k * 6 + 2] = 0.0;
        // Divided by E below, this becomes 1, the inverse of the unit zz entry that
        // elasticStiffness writes in plane stress.
        t[2 * 6 + 2] = E;
    }
    maskedMatrixFromTable(t, Ce, mask, E);
}

void voigtTensorConversion(arma::vec& v, arma::mat& T, unsigned int n, const QString& kind, bool toTensor)
{
    // A strain vector holds engineering shears, twice the tensor entry: a component of 0.02
    // becomes T(0, 1) = 0.01. Any other kind is converted without the factor, as a stress.
    const double f = kind == QLatin1String("strain") ? 2.0 : 1.0;
    if (toTensor) {
        T.zeros(3, 3);
        T(0, 0) = v(0);
        T(1, 1) = v(1);
        T(2, 2) = v(2);
        T(0, 1) = T(1, 0) = v(3) / f;
        if (n == 6) {
            T(0, 2) = T(2, 0) = v(4) / f;
            T(1, 2) = T(2, 1) = v(5) / f;
        }
        return;
    }
    v.zeros(n);
    v(0) = T(0, 0);
    v(1) = T(1, 1);
    v(3) = f * T(0, 1);
    if (n == 6) {
        v(2) = T(2, 2);
        v(4) = f * T(0, 2);
        v(5) = f * T(1, 2);
    }
}

void rotationFromAngles(arma::mat& R, double a1, double a2, double a3)
{
    const double c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2);
    const double c3 = std::cos(a3), s3 = std::sin(a3);
    const arma::mat R1 = {{c1, s1, 0}, {-s1, c1, 0}, {0, 0, 1}};
    const arma::mat R2 = {{1, 0, 0}, {0, c2, s2}, {0, -s2, c2}};
    const arma::mat R3 = {{c3, s3, 0}, {-s3, c3, 0}, {0, 0, 1}};
    // The product applies a1 about z first, then a2 about the new x, then a3 about the new z, all
    // in radians. The rows of R are the rotated axes in the old frame, so R times a vector gives
    // its components along them.
    R = R3 * R2 * R1;
}

void voigtTransformationMatrices(arma::mat R, arma::mat& Te, arma::mat& Ts, int n)
{
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // Voigt positions kept: the normal ones and xy, or all six.
    const int shears = n == 6 ? 3 : 1;
    Te.zeros(n, n);
    Ts.zeros(n, n);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            Te(i, j) = Ts(i, j) = R(i, j) * R(i, j);
        for (int q = 0; q < shears; ++q) {
            // Te acts on strains with engineering shears and Ts on stresses, so the factor 2 sits
            // in opposite blocks. For 45 degrees about z, a2 = 0.5: a shear stress t gives a
            // normal stress t, while a shear strain g gives a normal strain g / 2.
            const double a2 = R(i, pairs[q][0]) * R(i, pairs[q][1]);
            Te(i, 3 + q) = a2;
            Ts(i, 3 + q) = 2.0 * a2;
        }
    }
    for (int p = 0; p < shears; ++p) {
        const int a = pairs[p][0], b = pairs[p][1];
        for (int j = 0; j < 3; ++j) {
            const double a3 = R(a, j) * R(b, j);
            Te(3 + p, j) = 2.0 * a3;
            Ts(3 + p, j) = a3;
        }
        for (int q = 0; q < shears; ++q) {
            const int c = pairs[q][0], d = pairs[q][1];
            // Shear to shear needs no factor 2 in either matrix, because it would multiply and
            // divide the same term. With n = 4 the xz and yz terms are left out; for a rotation
            // about z they don't couple with the four kept.
            Te(3 + p, 3 + q) = Ts(3 + p, 3 + q) = R(a, c) * R(b, d) + R(a, d) * R(b, c);
        }
    }
}

void invariantGradient(const arma::vec& s, unsigned int mask, bool ps, double c1, double c2, double c3,
                       arma::vec& out)
{
    const arma::uword n = s.n_elem;
    arma::vec g1(n, arma::fill::zeros), g2(n, arma::fill::zeros), g3(n, arma::fill::zeros);
    firstInvariantGradient(s, mask, g1);
    secondDeviatoricInvariantGradient(s, mask, g2);
    thirdDeviatoricInvariantGradient(s, mask, g3);
    // The chain rule for a function of the first invariant and the second and third deviatoric
    // invariants, with c1, c2 and c3 as its derivatives. s must hold exactly the masked
    // components, because its length sizes the gradients.
    out = c1 * g1 + c2 * g2 + c3 * g3;
    // In plane stress the zz entry, at position 2, is dropped so that it drives no flow or
    // correction in that direction.
    if (ps)
        out(2) = 0.0;
}

void addOuter(arma::mat& out, double c, const arma::vec& a, const arma::vec& b)
{
    // The loops follow the size of out, so a needs at least n_rows entries and b at least n_cols;
    // neither is checked. The product is added to what out already holds.
    for (arma::uword j = 0; j < out.n_cols; ++j)
        for (arma::uword i = 0; i < out.n_rows; ++i)
            out.at(i, j) += c * (a[i] * b[j]);
}

void addSymmetricOuter(arma::mat& out, double c, const arma::vec& a, const arma::vec& b)
{
    // Adds both orders of the product, as a mixed derivative enters a Hessian twice. Passing the
    // same vector as a and b therefore adds 2 c a a'.
    for (arma::uword j = 0; j < out.n_cols; ++j)
        for (arma::uword i = 0; i < out.n_rows; ++i)
            out.at(i, j) += c * (a[i] * b[j] + b[i] * a[j]);
}

void invariantHessian(const arma::vec& s, unsigned int mask, bool ps, const InvariantHessian& c, arma::mat& out)
{
    const arma::uword n = s.n_elem;
    arma::vec g1(n, arma::fill::zeros), g2(n, arma::fill::zeros), g3(n, arma::fill::zeros);
    SmallMatrix H2(n), H3(n);
    firstInvariantGradient(s, mask, g1);
    secondDeviatoricInvariantGradient(s, mask, g2);
    thirdDeviatoricInvariantGradient(s, mask, g3);
    secondDeviatoricInvariantHessian(s, mask, H2.m);
    thirdDeviatoricInvariantHessian(s, mask, H3.m);
    // Resets out, and the terms below accumulate. Mixed coefficients use the symmetric product,
    // and c2 and c3 multiply the Hessians of the second and third deviatoric invariants. The first
    // invariant is linear, so it has no such term.
    out.zeros(n, n);
    if (c.c11 != 0.0)
        addOuter(out, c.c11, g1, g1);
    if (c.c12 != 0.0)
        addSymmetricOuter(out, c.c12, g1, g2);
    if (c.c13 != 0.0)
        addSymmetricOuter(out, c.c13, g1, g3);
    if (c.c22 != 0.0)
        addOuter(out, c.c22, g2, g2);
    if (c.c23 != 0.0)
        addSymmetricOuter(out, c.c23, g2, g3);
    if (c.c33 != 0.0)
        addOuter(out, c.c33, g3, g3);
    if (c.c2 != 0.0)
        out += c.c2 * H2.m;
    if (c.c3 != 0.0)
        out += c.c3 * H3.m;
    if (ps)
        planeStressHessian(out);
}

void planeStressHessian(arma::mat& H)
{
    // Clearing row and column zz removes that component from the system, and the 1 on its diagonal
    // keeps the matrix invertible.
    H.row(2).zeros();
    H.col(2).zeros();
    H(2, 2) = 1.0;
}

// The products below read sizes and storage once: a store through a matrix
// could alias the others' headers, which would be read again at every entry.

namespace {

// addSurfaceTerms' loops over n components, N when known (the 3D state's 6,
// unrolled).
template <arma::uword N>
void surfaceTermEntries(arma::uword n, double* a, arma::uword lda, double l, const double* d, const double* mk,
                        const double* hs)
{
    // A nonzero N replaces the run-time count with a constant, which lets the compiler unroll the
    // loops fully; N = 0 keeps n as passed.
    if (N)
        n = N;
#pragma GCC unroll 6
    for (arma::uword q = 0; q < n; ++q) {
        double* aq = a + q * lda;
        const double* dq = d + q * n;
        // Pairs loaded before they are stored: the compiler may then do the
        // two at once, though a and d could overlap for all it knows.
        arma::uword r = 0;
#pragma GCC unroll 3
        for (; r + 1 < n; r += 2) {
            const double a0 = aq[r], a1 = aq[r + 1], d0 = dq[r], d1 = dq[r + 1];
            aq[r] = a0 + l * d0;
            aq[r + 1] = a1 + l * d1;
        }
        if (r < n)
            aq[r] += l * dq[r];
        // Column n of A receives mk and row n receives hs, so the two borders are not
        // interchangeable when the system is unsymmetric.
        a[n * lda + q] += l * mk[q];
        a[q * lda + n] += l * hs[q];
    }
}

}  // namespace

void addSurfaceTerms(arma::mat& A, double l, const arma::mat& dms, const arma::vec& dmk, const arma::vec& dhs,
                     double dhk)
{
    // Adds l times the block matrix [dms, dmk; dhs', dhk] to A. A needs at least n + 1 rows and
    // columns, 7 for a 3D state, and may be larger because its own row count is the stride.
    const arma::uword n = dms.n_rows, lda = A.n_rows;
    double* a = A.memptr();
    if (n == 6)
        surfaceTermEntries<6>(n, a, lda, l, dms.memptr(), dmk.memptr(), dhs.memptr());
    else
        surfaceTermEntries<0>(n, a, lda, l, dms.memptr(), dmk.memptr(), dhs.memptr());
    a[n * lda + n] += l * dhk;
}

namespace {

// out = A x for A m-square (column-major), each entry summed in the order of
// k; M when known (the 3D state's 6 or 7, unrolled).
template <arma::uword M>
void squareProductEntries(arma::uword m, const double* a, const double* x, double* out)
{
    // Two entries at a time, each lane the sum of its own entry in the same
    // order: the products and sums are those of the scalar loop.
    typedef double Pair __attribute__((vector_size(16), aligned(8)));
    if (M) {
        // A known size: every entry's sum in registers, x[k] taken once.
        constexpr arma::uword P = M / 2 ? M / 2 : 1;
        // One pair for every two rows. P is at least 1 so that the array stays valid for the sizes
        // M = 0 and M = 1, where no pair is used.
        Pair sum[P] = {};
        double odd = 0.0;
#pragma GCC unroll 10
        for (arma::uword k = 0; k < M; ++k) {
            const double xk = x[k];
#pragma GCC unroll 5
            for (arma::uword p = 0; p < M / 2; ++p)
                sum[p] += *reinterpret_cast<const Pair*>(a + k * M + 2 * p) * xk;
            // An odd size leaves one row without a partner: for M = 7 the three pairs cover rows 0
            // to 5, and this sum takes row 6.
            if (M % 2)
                odd += a[k * M + M - 1] * xk;
        }
        for (arma::uword p = 0; p < M / 2; ++p) {
            out[2 * p] = sum[p][0];
            out[2 * p + 1] = sum[p][1];
        }
        if (M % 2)
            out[M - 1] = odd;
        return;
    }
    // Entries of out are stored here while later rows still read x, so the two must not overlap.
    // For m = 5, rows 0 to 3 go in pairs and row 4 is summed after the loop.
    arma::uword i = 0;
#pragma GCC unroll 4
    for (; i + 1 < m; i += 2) {
        Pair sum = {0.0, 0.0};
#pragma GCC unroll 7
        for (arma::uword k = 0; k < m; ++k)
            sum += *reinterpret_cast<const Pair*>(a + k * m + i) * x[k];
        out[i] = sum[0];
        out[i + 1] = sum[1];
    }
    if (i < m) {
        double sum = 0.0;
#pragma GCC unroll 7
        for (arma::uword k = 0; k < m; ++k)
            sum += a[k * m + i] * x[k];
        out[i] = sum;
    }
}

// out[j ldo] += x' B's column j over m rows for j < cols, each sum in the
// order of k.
template <arma::uword M>
void addTransposedColumns(arma::uword m, arma::uword cols, const double* x, const double* b, arma::uword ldb,
                          double* out, arma::uword ldo)
{
    if (M)
        m = M;
    // The result is added to out, not assigned, and ldo lets the entries land along a row of a
    // column-major matrix.
    for (arma::uword j = 0; j < cols; ++j) {
        double sum = 0.0;
#pragma GCC unroll 7
        for (arma::uword k = 0; k < m; ++k)
            sum += x[k] * b[j * ldb + k];
        out[j * ldo] += sum;
    }
}

template <arma::uword M>
void newtonProductEntries(arma::uword m, arma::uword p, const double* a, const double* v, arma::uword ldv,
                          const double* w, arma::uword ldw, double* aw, arma::uword ldaw, double* va, arma::uword ldva,
                          double* g, arma::uword ldg)
{
    // All of A W is formed first, because the second loop multiplies it by the columns of V to
    // obtain G.
    for (arma::uword j = 0; j < p; ++j)
        squareProductEntries<M>(m, a, w + j * ldw, aw + j * ldaw);
    for (arma::uword i = 0; i < p; ++i) {
        addTransposedColumns<M>(m, m, v + i * ldv, a, m, va + i, ldva);
        addTransposedColumns<M>(m, p, v + i * ldv, aw, ldaw, g + i, ldg);
    }
}

}  // namespace

void squareProduct(const arma::mat& A, const double* x, double* out)
{
    const arma::uword m = A.n_rows;
    // The stress returns' sizes, and the cap's Newton-Krylov system's (the
    // stress, the hardening variable and three multipliers).
    switch (m) {
    case 4: squareProductEntries<4>(m, A.memptr(), x, out); break;
    case 6: squareProductEntries<6>(m, A.memptr(), x, out); break;
    case 7: squareProductEntries<7>(m, A.memptr(), x, out); break;
    case 8: squareProductEntries<8>(m, A.memptr(), x, out); break;
    case 10: squareProductEntries<10>(m, A.memptr(), x, out); break;
    default: squareProductEntries<0>(m, A.memptr(), x, out);
    }
}

void addNewtonProducts(const arma::mat& A, const arma::mat& V, const arma::mat& W, arma::mat& AW, arma::mat& VA,
                       arma::mat& G)
{
    // AW is overwritten, while V'A is added to VA and V'AW to G, so the caller must initialise
    // those two. W needs as many columns as V, and both need at least m rows.
    const arma::uword m = A.n_rows, p = V.n_cols;
    if (m == 7)
        newtonProductEntries<7>(m, p, A.memptr(), V.memptr(), V.n_rows, W.memptr(), W.n_rows, AW.memptr(), AW.n_rows,
                                VA.memptr(), VA.n_rows, G.memptr(), G.n_rows);
    else
        newtonProductEntries<0>(m, p, A.memptr(), V.memptr(), V.n_rows, W.memptr(), W.n_rows, AW.memptr(), AW.n_rows,
                                VA.memptr(), VA.n_rows, G.memptr(), G.n_rows);
}

namespace {

// subtractTripleProduct's loops over m rows, M when known (the 3D state's 7,
// unrolled).
template <arma::uword M>
void tripleProductEntries(arma::uword m, arma::uword p, const double* a, const double* x, arma::uword ldx,
                          const double* y, const double* z, arma::uword ldz, double* o, arma::uword ldo)
{
    if (M)
        m = M;
    // X Y once, each entry the same sum as inside the triple loop.
    double xy[10 * 10];
    // y[k * p + q] is Y(q, k), so column k of xy is X times column k of Y. The buffer holds 100
    // numbers, enough for m and p up to 10.
    for (arma::uword k = 0; k < p; ++k)
#pragma GCC unroll 7
        for (arma::uword r = 0; r < m; ++r) {
            double sum = 0.0;
            for (arma::uword q = 0; q < p; ++q)
                sum += x[q * ldx + r] * y[k * p + q];
            xy[k * m + r] = sum;
        }
#pragma GCC unroll 7
    for (arma::uword c = 0; c < m; ++c)
#pragma GCC unroll 7
        for (arma::uword r = 0; r < m; ++r) {
            double sum = 0.0;
            for (arma::uword k = 0; k < p; ++k)
                sum += xy[k * m + r] * z[c * ldz + k];
            // Each entry of A is read just before the entry of out in the same place is written,
            // so out may be A itself. It must not be Z, which is still read for later entries.
            o[c * ldo + r] = a[c * m + r] - sum;
        }
}

}  // namespace

void subtractTripleProduct(const arma::mat& A, const arma::mat& X, const arma::mat& Y, const arma::mat& Z,
                           arma::mat& out)
{
    // Computes A - X Y Z. A is read with stride m and Y with stride p, so their row counts set the
    // sizes used throughout, while X, Z and out may have longer columns.
    const arma::uword m = A.n_rows, p = Y.n_rows;
    if (m == 7)
        tripleProductEntries<7>(m, p, A.memptr(), X.memptr(), X.n_rows, Y.memptr(), Z.memptr(), Z.n_rows,
                                out.memptr(), out.n_rows);
    else
        tripleProductEntries<0>(m, p, A.memptr(), X.memptr(), X.n_rows, Y.memptr(), Z.memptr(), Z.n_rows,
                                out.memptr(), out.n_rows);
}

void borderedStep(const arma::mat& A, const arma::mat& W, const arma::mat& Z, const arma::mat& Gi, const arma::vec& t,
                  const arma::vec& f, arma::vec& dl, arma::vec& x)
{
    const arma::uword m = A.n_rows, p = Gi.n_rows, ldw = W.n_rows, ldz = Z.n_rows;
    const double *w = W.memptr(), *z = Z.memptr(), *gi = Gi.memptr(), *tv = t.memptr(), *fv = f.memptr();
    // Fixed buffers: neither m nor p may exceed 10.
    double rhs[10], tw[10], d[10];
    // Solves for the border unknowns first: d = Gi (f - Z t). With one unknown each and Z = 4, t =
    // 1, f = 5, Gi = 0.5, rhs = 1 and d = 0.5.
    for (arma::uword j = 0; j < p; ++j) {
        double sum = 0.0;
        for (arma::uword c = 0; c < m; ++c)
            sum += z[c * ldz + j] * tv[c];
        rhs[j] = fv[j] - sum;
    }
    for (arma::uword j = 0; j < p; ++j) {
        double sum = 0.0;
        for (arma::uword q = 0; q < p; ++q)
            sum += gi[q * p + j] * rhs[q];
        d[j] = sum;
    }
    for (arma::uword r = 0; r < m; ++r)
        tw[r] = tv[r];
    // tw becomes t + W d. Continuing the example with W = 3, tw = 1 + 3 * 0.5 = 2.5, and A = 2
    // then gives x = -5.
    for (arma::uword j = 0; j < p; ++j)
        for (arma::uword r = 0; r < m; ++r)
            tw[r] += w[j * ldw + r] * d[j];
    // t and f have been read completely by now, so resizing dl or x would not disturb them even if
    // they were the same vectors.
    dl.set_size(p);
    std::copy(d, d + p, dl.memptr());
    x.set_size(m);
    squareProduct(A, tw, x.memptr());
    for (double& v : x)
        v = -v;
}

namespace {

// The loops of chainSubstep over n components, N when known (the 3D
// state's 6, unrolled).
template <arma::uword N>
void chainSubstepEntries(arma::uword n, const double* b, arma::uword ldb, const double* mm, double* dv,
                         arma::uword ldd, double* rv)
{
    if (N)
        n = N;
    // Holds the new row until the end: column j of D below still needs the old rv[j].
    double next[10];
#pragma GCC unroll 6
    for (arma::uword j = 0; j < n; ++j) {
        const double* mj = mm + j * n;
        double sum = 0.0;
#pragma GCC unroll 6
        for (arma::uword k = 0; k < n; ++k)
            sum += b[k * ldb + n] * mj[k];
        next[j] = sum - b[n * ldb + n] * rv[j];
#pragma GCC unroll 6
        for (arma::uword i = 0; i < n; ++i) {
            double bm = 0.0;
#pragma GCC unroll 6
            for (arma::uword k = 0; k < n; ++k)
                bm += b[k * ldb + i] * mj[k];
            // Column j of D is the upper-left block of B times column j of M, minus B's last
            // column times the old R(j). D is overwritten while M's column is still being read, so
            // the two must be different matrices.
            dv[j * ldd + i] = bm - b[n * ldb + i] * rv[j];
        }
    }
    for (arma::uword j = 0; j < n; ++j)
        rv[j] = next[j];
}

}  // namespace

void chainSubstep(const arma::mat& B, const arma::mat& M, arma::mat& D, arma::rowvec& R)
{
    // B must have at least n + 1 rows and columns: its last row produces the new R and its last
    // column carries the old one into D. n may be at most 10.
    const arma::uword n = M.n_rows;
    if (n == 6)
        chainSubstepEntries<6>(n, B.memptr(), B.n_rows, M.memptr(), D.memptr(), D.n_rows, R.memptr());
    else
        chainSubstepEntries<0>(n, B.memptr(), B.n_rows, M.memptr(), D.memptr(), D.n_rows, R.memptr());
}

arma::mat pseudoInverse(const arma::mat& A, double tol)
{
    arma::mat U, V;
    arma::vec s;
    // An empty matrix or a decomposition that does not converge gives zeros of the transposed
    // shape, so callers get a usable size but no error signal.
    if (A.is_empty() || !arma::svd(U, s, V, A))
        return arma::mat(A.n_cols, A.n_rows, arma::fill::zeros);
    const double smax = s.max();
    // The default cutoff is the row count times the spacing of doubles at the largest singular
    // value. For smax = 3 and three rows, floor(log2(3)) = 1, so tol = 3 * 2^-51.
    if (tol <= 0.0)
        tol = smax > 0.0 ? double(A.n_rows) * std::ldexp(1.0, int(std::floor(std::log2(smax))) - 52) : 0.0;
    arma::mat P(A.n_cols, A.n_rows, arma::fill::zeros);
    // Singular values at or below the cutoff are left out. Dividing by one of them would fill the
    // result with amplified round-off.
    for (arma::uword i = 0; i < s.n_elem; ++i)
        if (s(i) > tol)
            P += V.col(i) * (U.col(i).t() / s(i));
    return P;
}

namespace {

// Gauss-Jordan on n x n in place, rows on the stack padded to an even
// width w so that the compiler unrolls and pairs the row updates. Step k
// stores the inverse's column for the pivot row's original index in column
// k, which the step frees: of the identity beside A only the columns of
// earlier pivots ever differ from a unit vector, so the values are those of
// the elimination beside the full identity, at half the row updates.
template <arma::uword n, arma::uword k>
bool eliminationStep(double* r, arma::uword* row, double smallest)
{
    constexpr arma::uword w = (n + 1) & ~arma::uword(1);
    arma::uword pivot = k;
    // The largest entry left in column k becomes the pivot, which limits the growth of round-off
    // and avoids a zero pivot where another row offers a better one.
    for (arma::uword i = k + 1; i < n; ++i)
        if (std::abs(r[i * w + k]) > std::abs(r[pivot * w + k]))
            pivot = i;
    const double p = r[pivot * w + k];
    // Written as a negated conjunction so that a NaN pivot, for which every comparison is false,
    // also fails.
    if (!(std::isfinite(p) && p != 0.0 && std::abs(p) > smallest))
        return false;
    // The pivot row divided into an array of its own: the updates of the
    // other rows then alias nothing. The row it leaves takes row k.
    alignas(16) double rk[w];
    double* pr = r + pivot * w;
    double* kr = r + k * w;
    // Once p has been read, its place is free. The 1 divided by p then leaves 1 / p there, the
    // first entry of the inverse's column; for n = 1 and an entry of 4 this is already the result
    // 0.25.
    pr[k] = 1.0;
#pragma GCC unroll 10
    for (arma::uword j = 0; j < w; ++j)
        rk[j] = pr[j] / p;
    if (pivot != k) {
#pragma GCC unroll 10
        for (arma::uword j = 0; j < w; ++j)
            pr[j] = kr[j];
        // Remembers which original row now stands at position k; invertFixed uses this to put the
        // columns back in order.
        std::swap(row[k], row[pivot]);
    }
#pragma GCC unroll 10
    for (arma::uword j = 0; j < w; ++j)
        kr[j] = rk[j];
    for (arma::uword i = 0; i < n; ++i) {
        double* ri = r + i * w;
        const double f = ri[k];
        if (i == k || f == 0.0)
            continue;
        // Zeroed before the update so that the subtraction leaves -f / p, this row's entry in the
        // inverse's new column.
        ri[k] = 0.0;
#pragma GCC unroll 10
        for (arma::uword j = 0; j < w; ++j)
            ri[j] -= f * rk[j];
    }
    return true;
}

template <arma::uword n, std::size_t... k>
bool eliminate(double* r, arma::uword* row, double smallest, std::index_sequence<k...>)
{
    // The fold runs the steps in the order k = 0 to n - 1 and stops at the first pivot that is
    // refused.
    return (eliminationStep<n, k>(r, row, smallest) && ...);
}

template <arma::uword n>
bool invertFixed(const double* src, double* dst, double relativePivot)
{
    constexpr arma::uword w = (n + 1) & ~arma::uword(1);
    alignas(16) double r[n * w];
    arma::uword row[n];
    // zero stays 0 unless an entry is not finite: the pivot checks would
    // let a NaN off the pivots through. Four sums and maxima over the
    // entries in storage order, not one chain of n * n dependent operations.
    double largest[4] = {}, zero[4] = {};
#pragma GCC unroll 100
    for (arma::uword e = 0; e < n * n; ++e) {
        largest[e % 4] = std::max(largest[e % 4], std::abs(src[e]));
        zero[e % 4] += src[e] * 0.0;
    }
    // Infinity times 0 and NaN times 0 are both NaN, which compares unequal to 0. This relies on
    // IEEE arithmetic: a build option that assumes finite numbers could remove the test.
    if (zero[0] + zero[1] + zero[2] + zero[3] != 0.0)
        return false;
    for (arma::uword i = 0; i < n; ++i) {
        row[i] = i;
        double* ri = r + i * w;
#pragma GCC unroll 10
        for (arma::uword j = 0; j < n; ++j)
            ri[j] = src[j * n + i];
        // The row updates run over the padded width, so the extra entry must hold a number even
        // though it never reaches the result.
        if (w > n)
            ri[n] = 0.0;
    }
    const double most = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
    // The pivot limit scales with the matrix: relativePivot = 1e-14 and a largest entry of 1000
    // refuse pivots up to 1e-11.
    if (!eliminate<n>(r, row, relativePivot * most, std::make_index_sequence<n>()))
        return false;
    // Undoes the row exchanges: column k of the working array belongs to original row row[k], and
    // so to that column of the inverse. dst is written column-major.
    for (arma::uword k = 0; k < n; ++k)
#pragma GCC unroll 10
        for (arma::uword i = 0; i < n; ++i)
            dst[row[k] * n + i] = r[i * w + k];
    return true;
}

}  // namespace

bool invert(const arma::mat& A, arma::mat& out, double relativePivot)
{
    const arma::uword n = A.n_rows;
    if (n > 10 || A.n_cols != n)
        return false;
    // Into out when it has the size (the elimination reads all of A before
    // it writes, and writes only on success), else through the stack.
    double o[100];
    const bool direct = out.n_rows == n && out.n_cols == n;
    double* dst = direct ? out.memptr() : o;
    const double* src = A.memptr();
    bool ok = false;
    switch (n) {
    case 0: ok = true; break;
    case 1: ok = invertFixed<1>(src, dst, relativePivot); break;
    case 2: ok = invertFixed<2>(src, dst, relativePivot); break;
    case 3: ok = invertFixed<3>(src, dst, relativePivot); break;
    case 4: ok = invertFixed<4>(src, dst, relativePivot); break;
    case 5: ok = invertFixed<5>(src, dst, relativePivot); break;
    case 6: ok = invertFixed<6>(src, dst, relativePivot); break;
    case 7: ok = invertFixed<7>(src, dst, relativePivot); break;
    case 8: ok = invertFixed<8>(src, dst, relativePivot); break;
    case 9: ok = invertFixed<9>(src, dst, relativePivot); break;
    default: ok = invertFixed<10>(src, dst, relativePivot); break;
    }
    // A refused pivot or a non-finite entry leaves out exactly as it was, including its size.
    if (!ok)
        return false;
    if (!direct) {
        out.set_size(n, n);
        std::copy(o, o + n * n, out.memptr());
    }
    return true;
}

bool invertSymmetricPositive(const arma::mat& A, arma::mat& out)
{
    const arma::uword n = A.n_rows;
    if (n > 10 || A.n_cols != n)
        return false;
    // L L' = A, then the inverse Li of L, then A^-1 = Li' Li; row-major.
    double L[100], Li[100] = {};
    for (arma::uword j = 0; j < n; ++j) {
        // Only the diagonal and the entries below it are read from A, so an unsymmetric upper part
        // would go unnoticed.
        double d = A.at(j, j);
        for (arma::uword k = 0; k < j; ++k)
            d -= L[j * n + k] * L[j * n + k];
        // A zero, negative or NaN value shows that A is not positive definite to working
        // precision. out has not been touched at this point.
        if (!(d > 0.0 && std::isfinite(d)))
            return false;
        const double ljj = std::sqrt(d);
        L[j * n + j] = ljj;
        for (arma::uword i = j + 1; i < n; ++i) {
            double v = A.at(i, j);
            for (arma::uword k = 0; k < j; ++k)
                v -= L[i * n + k] * L[j * n + k];
            L[i * n + j] = v / ljj;
        }
    }
    // Forward substitution for each unit vector. For A = {4, 2; 2, 5}, L has 2, 1 and 2, and Li
    // has 0.5, -0.25 and 0.5.
    for (arma::uword j = 0; j < n; ++j) {
        Li[j * n + j] = 1.0 / L[j * n + j];
        for (arma::uword i = j + 1; i < n; ++i) {
            double v = 0.0;
            for (arma::uword k = j; k < i; ++k)
                v -= L[i * n + k] * Li[k * n + j];
            Li[i * n + j] = v / L[i * n + i];
        }
    }
    // A is no longer needed from here on, so out may be the same matrix.
    if (out.n_rows != n || out.n_cols != n)
        out.set_size(n, n);
    for (arma::uword j = 0; j < n; ++j)
        for (arma::uword i = j; i < n; ++i) {
            double v = 0.0;
            // Li is lower triangular, so terms with k below i are zero and skipped. In the example
            // the first entry is 0.5 * 0.5 + 0.25 * 0.25 = 0.3125, which is 5 / 16.
            for (arma::uword k = i; k < n; ++k)
                v += Li[k * n + i] * Li[k * n + j];
            out.at(i, j) = out.at(j, i) = v;
        }
    return true;
}

arma::mat roundOffPseudoInverse(const arma::mat& A)
{
    // The cutoff is the larger dimension times the 2-norm times the double epsilon: 6 x 6 with
    // norm 1000 gives about 1.3e-12. A zero matrix makes it 0, and pseudoInverse then falls back
    // to its default and returns zeros.
    return pseudoInverse(A, double(std::max(A.n_rows, A.n_cols)) * arma::norm(A, 2) * 2.220446049250313e-16);
}

double characteristicLength(const OvElement* e, const OvValueAccessor* nodeAc, bool correct)
{
    double h = e->characteristicLength(nodeAc, GEOMETRY_DEFAULT);
    // With correct set, a length of 1 becomes 1.414 for these triangles and 2.289 for the OV_TET4
    // element. Other element types keep the mesh's value.
    if (correct && (e->type() == OV_TRI3 || e->type() == OV_TRI6))
        h *= std::sqrt(2.0);
    else if (correct && e->type() == OV_TET4)
        h *= std::cbrt(12.0);
    return h;
}

}  // namespace OvpMechanicalUtils
