#include "OvpMechanicalUtils.h"

#include <cmath>

namespace OvpMechanicalUtils {

int componentCount(unsigned int mask)
{
    int n = 0;
    for (int bit = 0; bit < 6; ++bit)
        n += (mask >> bit) & 1u;
    return n;
}

double bulkModulus(double E, double nu) { return E / (1.0 - 2.0 * nu) / 3.0; }
double shearModulus(double E, double nu) { return E / (1.0 + nu) / 2.0; }
double lameLambda(double E, double nu) { return E * nu / (1.0 + nu) / (1.0 - 2.0 * nu); }

void maskedMatrixFromTable(const double table[36], arma::mat& out, unsigned int mask, double divisor)
{
    int k = 0;
    for (int r = 0; r < 6; ++r) {
        if (!(mask & (1u << r)))
            continue;
        int l = 0;
        for (int c = 0; c < 6; ++c) {
            if (!(mask & (1u << c)))
                continue;
            out(k, l++) = table[r * 6 + c] / divisor;
        }
        ++k;
    }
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
    const double a = (3.0 * K - 2.0 * G) / (3.0 * K + 4.0 * G);
    isotropic(D, mask, ps, K + 4.0 * G / 3.0, K - 2.0 * G / 3.0, G, 2.0 * G * (1.0 + a), 2.0 * G * a);
}

void elasticMatrixFromLame(arma::mat& D, double lambda, double mu, unsigned int mask, bool ps)
{
    isotropic(D, mask, ps, lambda + 2.0 * mu, lambda, mu, 4.0 * mu * (lambda + mu) / (lambda + 2.0 * mu),
              2.0 * lambda * mu / (lambda + 2.0 * mu));
}

void elasticStiffness(arma::mat& D, double E, double nu, unsigned int mask, bool ps)
{
    const int n = componentCount(mask);
    if (n == 1) {
        D(0, 0) = E;
        return;
    }
    if (n != 4 && n != 6)
        return;
    const double c = E / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double g = (1.0 - nu) * c, h = nu * c, G = (1.0 - 2.0 * nu) * c / 2.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            D(i, j) = 0.0;
    if (n == 4 && ps) {
        const double e = E / (1.0 - nu * nu);
        D(0, 0) = D(1, 1) = e;
        D(0, 1) = D(1, 0) = nu * e;
        D(2, 2) = 1.0;
        D(3, 3) = (1.0 - nu) * e / 2.0;
        return;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            D(i, j) = i == j ? g : h;
    for (int k = 3; k < n; ++k)
        D(k, k) = G;
}

void elasticCompliance(arma::mat& Ce, double E, double nu, unsigned int mask, bool ps)
{
    double t[36] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i * 6 + j] = i == j ? 1.0 : -nu;
    for (int k = 3; k < 6; ++k)
        t[k * 6 + k] = 2.0 * (1.0 + nu);
    if (ps) {
        for (int k = 0; k < 6; ++k)
            t[2 * 6 + k] = t[k * 6 + 2] = 0.0;
        t[2 * 6 + 2] = E;
    }
    maskedMatrixFromTable(t, Ce, mask, E);
}

arma::mat pseudoInverse(const arma::mat& A, double tol)
{
    arma::mat U, V;
    arma::vec s;
    if (A.is_empty() || !arma::svd(U, s, V, A))
        return arma::mat(A.n_cols, A.n_rows, arma::fill::zeros);
    const double smax = s.max();
    if (tol <= 0.0)
        tol = smax > 0.0 ? double(A.n_rows) * std::ldexp(1.0, int(std::floor(std::log2(smax))) - 52) : 0.0;
    arma::mat P(A.n_cols, A.n_rows, arma::fill::zeros);
    for (arma::uword i = 0; i < s.n_elem; ++i)
        if (s(i) > tol)
            P += V.col(i) * (U.col(i).t() / s(i));
    return P;
}

}  // namespace OvpMechanicalUtils
