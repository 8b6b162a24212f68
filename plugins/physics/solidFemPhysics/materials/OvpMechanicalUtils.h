#pragma once
// Voigt conventions shared by the mechanical physics and materials: stress
// and strain vectors hold the components of a mask (1 xx, 2 yy, 4 zz, 8 xy,
// 16 xz, 32 yz) in that order, strains with engineering shears. Plane stress
// keeps zz with a unit diagonal and no coupling.

#include <QString>

#include <armadillo>

class OvElement;
class OvValueAccessor;

namespace OvpMechanicalUtils {

// An n x n matrix (n <= 7: a stress state and one hardening variable) over
// storage of its own: a material call without heap blocks.
struct SmallMatrix {
    explicit SmallMatrix(arma::uword n) : m(storage, n, n, false, true) { m.zeros(); }
    SmallMatrix(const SmallMatrix&) = delete;
    SmallMatrix& operator=(const SmallMatrix&) = delete;
    double storage[49];
    arma::mat m;
};

// Number of Voigt components of a mask, from a table: without a popcount
// instruction in the target the builtin is a library call, and a return
// asks for the count thousands of times.
inline int componentCount(unsigned int mask)
{
    static constexpr signed char kCounts[64] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 1, 2, 2, 3, 2, 3,
                                                3, 4, 2, 3, 3, 4, 3, 4, 4, 5, 1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4,
                                                3, 4, 4, 5, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6};
    return kCounts[mask & 63u];
}

double bulkModulus(double E, double nu);
double shearModulus(double E, double nu);
double lameLambda(double E, double nu);
double macaulay(double x);
arma::vec macaulayVector(arma::vec v);

// Invariants of a masked stress vector; absent components read as 0.
double firstInvariant(const arma::vec& s, unsigned int mask);
double meanStress(const arma::vec& s, unsigned int mask);
double secondInvariant(const arma::vec& s, unsigned int mask);
double thirdInvariant(const arma::vec& s, unsigned int mask);
// Clamped at 0 from below.
double secondDeviatoricInvariant(const arma::vec& s, unsigned int mask);
double thirdDeviatoricInvariant(const arma::vec& s, unsigned int mask);
// In [-pi/6, pi/6]; 0 for J2 <= 1e-5.
double lodeAngle(const arma::vec& s, unsigned int mask);

// The six components of a masked vector (its leading entries), 0 where
// absent, and J2 and all six entries of its gradient from them: a return
// that evaluates a surface many times expands each stress once.
void fullComponents(const double* s, unsigned int mask, double full[6]);
double secondDeviatoricInvariant(const double full[6]);
void secondDeviatoricInvariantGradient(const double full[6], double out[6]);

// Derivatives with respect to the six Voigt stress entries (shear entries
// count once), written at the masked positions.
void firstInvariantGradient(const arma::vec& s, unsigned int mask, arma::vec& out);
void secondDeviatoricInvariantGradient(const arma::vec& s, unsigned int mask, arma::vec& out);
void thirdDeviatoricInvariantGradient(const arma::vec& s, unsigned int mask, arma::vec& out);
void secondDeviatoricInvariantHessian(const arma::vec& s, unsigned int mask, arma::mat& out);
// The same Hessian as a table (n x n, column-major, n the mask's components):
// it depends on the mask alone, so each mask's is built once and shared.
const double* secondDeviatoricInvariantHessian(unsigned int mask);
void thirdDeviatoricInvariantHessian(const arma::vec& s, unsigned int mask, arma::mat& out);

// out(k, l) = table[r * 6 + c] / divisor over the masked rows r and columns c.
void maskedMatrixFromTable(const double table[36], arma::mat& out, unsigned int mask, double divisor);
void maskedVectorFromTable(const double table[6], arma::vec& out, unsigned int mask, double divisor);

void elasticMatrixFromBulkShear(arma::mat& D, double K, double G, unsigned int mask, bool ps);
void elasticMatrixFromLame(arma::mat& D, double lambda, double mu, unsigned int mask, bool ps);
// Depends on the component count only; other counts than 1, 4 and 6 leave D.
void elasticStiffness(arma::mat& D, double E, double nu, unsigned int mask, bool ps);
void elasticCompliance(arma::mat& Ce, double E, double nu, unsigned int mask, bool ps);

// Voigt vector (n = 4 or 6) to a symmetric tensor and back; kind "strain"
// halves (doubles) the shear entries. Back from a tensor with n = 4, zz stays 0.
void voigtTensorConversion(arma::vec& v, arma::mat& T, unsigned int n, const QString& kind, bool toTensor);
// R = R3 R2 R1 of a z-x-z sequence of angles (radians).
void rotationFromAngles(arma::mat& R, double a1, double a2, double a3);
// Te maps engineering-strain and Ts stress Voigt vectors under R (n = 4 or 6).
void voigtTransformationMatrices(arma::mat R, arma::mat& Te, arma::mat& Ts, int n);

// c1 dI1/dsigma + c2 dJ2/dsigma + c3 dJ3/dsigma, the gradient of a surface
// in the invariants; zz 0 under plane stress.
void invariantGradient(const arma::vec& s, unsigned int mask, bool ps, double c1, double c2, double c3,
                       arma::vec& out);
// The coefficients of a surface's Hessian in the invariants: cij on
// dIi dIj^T, symmetrised (I2 = J2, I3 = J3), c2 and c3 on the Hessians of
// J2 and J3.
struct InvariantHessian {
    double c11 = 0.0, c12 = 0.0, c13 = 0.0, c22 = 0.0, c23 = 0.0, c33 = 0.0, c2 = 0.0, c3 = 0.0;
};
// That Hessian, its terms summed in the order above (a zero coefficient's
// term left out); zz out of the flow under plane stress.
void invariantHessian(const arma::vec& s, unsigned int mask, bool ps, const InvariantHessian& c, arma::mat& out);
// Under plane stress zz is out of the flow: a Hessian's zz row and column
// become those of the identity.
void planeStressHessian(arma::mat& H);
// out += c a b^T and out += c (a b^T + b a^T), term by term: an outer product
// of Armadillo's would be a heap block.
void addOuter(arma::mat& out, double c, const arma::vec& a, const arma::vec& b);
void addSymmetricOuter(arma::mat& out, double c, const arma::vec& a, const arma::vec& b);

// The returns' small products, term by term (a BLAS call costs more than
// their few dozen operations, and Armadillo's temporaries are heap blocks):
// A += l [dms, dmk; dhs', dhk] over the (n + 1)-square A of a return in
// stress and one hardening variable, one active surface's terms;
void addSurfaceTerms(arma::mat& A, double l, const arma::mat& dms, const arma::vec& dmk, const arma::vec& dhs,
                     double dhk);
// out = A x for A square, each entry summed in the order of its inner index.
void squareProduct(const arma::mat& A, const double* x, double* out);
// A Newton pass's products for A m-square and V, W m x p: AW = A W and, added
// to VA (p x m) and G (p-square), V' A and V' A W; each entry one sum in the
// order of its inner index (out sized by the caller).
void addNewtonProducts(const arma::mat& A, const arma::mat& V, const arma::mat& W, arma::mat& AW, arma::mat& VA,
                       arma::mat& G);
// out = A - X Y Z, X m x p, Y p x p, Z p x m, m and p at most 10 (out sized
// by the caller);
void subtractTripleProduct(const arma::mat& A, const arma::mat& X, const arma::mat& Y, const arma::mat& Z,
                           arma::mat& out);
// the Newton step of a return's system bordered by its active surfaces,
// dl = Gi (f - Z t) and x = -A (t + W dl) (Z = V' A p x m, W m x p);
void borderedStep(const arma::mat& A, const arma::mat& W, const arma::mat& Z, const arma::mat& Gi, const arma::vec& t,
                  const arma::vec& f, arma::vec& dl, arma::vec& x);
// the tangent D and the hardening's row R chained through a substep whose
// algorithmic matrix is B ((n + 1)-square) from the derivative M of its
// trial: D = B_ss M - B_sk R, R = B_ks M - B_kk R (D n x n, not M).
void chainSubstep(const arma::mat& B, const arma::mat& M, arma::mat& D, arma::rowvec& R);

// Moore-Penrose inverse from the singular value decomposition; singular
// values not above tol count as zero. tol 0: n * 2^(floor(log2 s_max) - 52).
arma::mat pseudoInverse(const arma::mat& A, double tol = 0.0);
// out = A^-1 (out of A's size) by Gauss-Jordan elimination with partial
// pivoting on the stack, for A of at most 10 rows: no heap block. False for a
// singular or non-finite A, a pivot not above relativePivot times A's
// largest entry, or a larger A.
bool invert(const arma::mat& A, arma::mat& out, double relativePivot = 0.0);
// out = A^-1 for a symmetric positive definite A (its lower triangle read)
// of at most 10 rows, by Cholesky factors on the stack: half the work of
// the elimination. False when a pivot is not positive or not finite.
bool invertSymmetricPositive(const arma::mat& A, arma::mat& out);
// The relative pivot below which a return leaves a matrix to the singular
// value decomposition: that far from singular, inverse and pseudo-inverse
// agree to rounding.
constexpr double kRegularPivot = 1e-10;
// The same with the singular values at round-off of the largest,
// max(rows, cols) eps s_max, counted as zero.
arma::mat roundOffPseudoInverse(const arma::mat& A);

// The element size of the regularised softening laws: the cell's length,
// area root or volume root from the node coordinates; with correct, tri3
// and tri6 scaled by sqrt(2) and tet4 by 12^(1/3).
double characteristicLength(const OvElement* e, const OvValueAccessor* nodeAc, bool correct);

}  // namespace OvpMechanicalUtils
