#pragma once
// Voigt conventions shared by the mechanical physics and materials: stress
// and strain vectors hold the components of a mask (1 xx, 2 yy, 4 zz, 8 xy,
// 16 xz, 32 yz) in that order, strains with engineering shears. Plane stress
// keeps zz with a unit diagonal and no coupling.

#include <armadillo>

namespace OvpMechanicalUtils {

// Number of Voigt components of a mask.
int componentCount(unsigned int mask);

double bulkModulus(double E, double nu);
double shearModulus(double E, double nu);
double lameLambda(double E, double nu);

// out(k, l) = table[r * 6 + c] / divisor over the masked rows r and columns c.
void maskedMatrixFromTable(const double table[36], arma::mat& out, unsigned int mask, double divisor);

void elasticMatrixFromBulkShear(arma::mat& D, double K, double G, unsigned int mask, bool ps);
void elasticMatrixFromLame(arma::mat& D, double lambda, double mu, unsigned int mask, bool ps);
// Depends on the component count only; other counts than 1, 4 and 6 leave D.
void elasticStiffness(arma::mat& D, double E, double nu, unsigned int mask, bool ps);
void elasticCompliance(arma::mat& Ce, double E, double nu, unsigned int mask, bool ps);

// Moore-Penrose inverse from the singular value decomposition; singular
// values not above tol count as zero. tol 0: n * 2^(floor(log2 s_max) - 52).
arma::mat pseudoInverse(const arma::mat& A, double tol = 0.0);

}  // namespace OvpMechanicalUtils
