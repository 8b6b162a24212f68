/*
 * Fills, at a single point of an element, the deformation gradient and the matrices that turn
 * nodal displacements into strains, displacement gradients or the jump across an interface.
 * deformationGradient gives F in the form fillLargeDisplacementB reads; the other fills stand
 * alone, and nothing is kept between calls. The large displacement B, G and the interface B are
 * cleared here but not sized, so the caller must bring them in full size.
 */
#include "OvpMechanic.h"

#include "mesh/OvCell.h"
#include "shape/OvShape.h"

namespace OvpMechanicKinematics {

namespace {

// Rows 0 .. d-1 and columns 1 .. d less row d: the Jacobian in d
// independent coordinates of a barycentric shape.
arma::mat reduced(const arma::mat& J, int d)
{
    arma::mat R(d, d);
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
            R(i, j) = J(i, j + 1) - J(d, j + 1);
    return R;
}

bool barycentric(const OvElement* e, int d)
{
    if (!e)
        return false;
    const OvCellType t = e->type();
    return d == 2 ? (t == OV_TRI3 || t == OV_TRI6) : (t == OV_TET4 || t == OV_TET10);
}

}  // namespace

// The rows of J0 and J are derivatives by the natural coordinates, so J = J0 * F.t() and the solve
// yields F transposed. J0 = diag(2, 2) and J = diag(3, 2) give F = diag(1.5, 1, out). out is read
// only in 2D, where it scales the determinant tested at the end.
bool deformationGradient(const OvElement* e, int d, const arma::mat& J0, const arma::mat& J, double out,
                         arma::mat& F)
{
    F.zeros(3, 3);
    const bool bary = barycentric(e, d) && J0.n_rows == arma::uword(d + 1);
    const arma::mat A = bary ? reduced(J0, d) : arma::mat(J0);
    const arma::mat C = bary ? reduced(J, d) : arma::mat(J);
    arma::mat Y;
    // A singular reference Jacobian has no gradient.
    if (!arma::solve(Y, A, C, arma::solve_opts::no_approx))
        return false;
    F.submat(0, 0, d - 1, d - 1) = Y.t();
    if (d == 2)
        F(2, 2) = out;
    return arma::det(F) > 0.0;
}

// With F the identity the total form gives the same entries as the other one. Shear rows start at
// row 3 in the order 01, 02, 12, so B needs four rows even in 2D, where row 2 stays zero without
// hoop.
void fillLargeDisplacementB(const arma::mat& dNc, const arma::mat& F, int d, bool total, bool hoop,
                            const arma::vec& N, double r, arma::mat& B)
{
    B.zeros();
    const arma::uword n = dNc.n_cols;
    const int shear[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const int shears = d == 3 ? 3 : 1;
    for (arma::uword i = 0; i < n; ++i) {
        for (int m = 0; m < d; ++m) {
            const arma::uword col = d * i + m;
            for (int j = 0; j < d; ++j)
                B(j, col) = total ? F(m, j) * dNc(j, i) : (j == m ? dNc(j, i) : 0.0);
            for (int q = 0; q < shears; ++q) {
                const int j = shear[q][0], k = shear[q][1];
                B(3 + q, col) = total ? F(m, j) * dNc(k, i) + F(m, k) * dNc(j, i)
                                      : (m == j ? dNc(k, i) : 0.0) + (m == k ? dNc(j, i) : 0.0);
            }
        }
        // The hoop strain comes from the first displacement component alone, hence column 2 * i; r
        // must not be zero.
        if (hoop)
            B(2, 2 * i) = (total ? F(2, 2) : 1.0) * N(i) / r;
    }
}

// Row d * m + j takes the derivative of displacement m along j: in 2D, node 3 with m = 1 and j = 0
// goes to row 2, column 7. Hoop needs a fifth row.
void fillGeometricG(const arma::mat& dNc, int d, bool hoop, const arma::vec& N, double r, arma::mat& G)
{
    G.zeros();
    for (arma::uword i = 0; i < dNc.n_cols; ++i) {
        for (int m = 0; m < d; ++m)
            for (int j = 0; j < d; ++j)
                G(d * m + j, d * i + m) = dNc(j, i);
        if (hoop && d == 2)
            G(4, 2 * i) = N(i) / r;
    }
}

// Row 0 of J is the bar's tangent and s its length. J.row(0) = (2, 0) and dN = (-0.5, 0.5) give s
// = 2 and B = (-0.25, 0, 0.25, 0). T has two rows, so only shapes of two nodes fit.
double fillAxialB(const OvShape* shape, const arma::vec& nat, const arma::mat& J, int d, arma::mat& B)
{
    const double s = arma::norm(J.row(0));
    arma::mat dN;
    shape->shapePartials(nat, dN, true);
    arma::mat T(2, 2 * d, arma::fill::zeros);
    for (int i = 0; i < d; ++i)
        T(0, i) = T(1, d + i) = J(0, i) / s;
    B = (dN / s) * T;
    return s;
}

int interfaceDisplacementNodes(const OvElement* e)
{
    // The middle-layer nodes carry a pressure, no displacement.
    return e->type() == OV_INT2DL6 ? e->numNodes() - 2 : e->type() == OV_INT3DL12 ? e->numNodes() - 4 : e->numNodes();
}

double fillInterfaceB(const OvElement* e, const OvShape* shape, int d, const arma::vec& N, const arma::mat& J,
                      arma::mat& B, bool& ok)
{
    B.zeros();
    ok = d == 2 || d == 3;
    if (!ok)
        return 0.0;
    // The local frame, one direction per row, the normal last.
    arma::mat T(d, d);
    double scale = 0.0;
    if (d == 2) {
        scale = shape->scaledJacobianDet(J);
        const double tx = J(0, 0) / scale, ty = J(0, 1) / scale;
        T = {{tx, ty}, {-ty, tx}};
    } else {
        const arma::vec3 a = J.row(0).t(), b = J.row(1).t();
        const arma::vec3 normal = arma::cross(a, b);
        scale = arma::norm(normal);
        // Taking t2 from nv and t1 keeps the frame orthonormal even where a and b are skew.
        const arma::vec3 t1 = a / arma::norm(a), nv = normal / scale, t2 = arma::cross(nv, t1);
        T.row(0) = t1.t();
        T.row(1) = t2.t();
        T.row(2) = nv.t();
    }
    const OvCellType type = e->type();
    const int n = interfaceDisplacementNodes(e);
    const int corners = d == 2 ? 4 : (type == OV_INT3DL6 || type == OV_INT3DQ12 ? 6 : 8);
    // For one face, m counts the mid-side nodes and k the corners: 16 nodes with 8 corners give m
    // = 4, k = 4. The nodes run lower corners, upper corners, lower mid-sides, upper mid-sides.
    const int m = (n - corners) / 2, k = n / 2 - m;
    // B = T B0, B0 holding -N on the lower face's and N on the upper face's
    // components: column by column, without forming B0.
    auto column = [&](int node, double value) {
        for (int i = 0; i < d; ++i)
            for (int r = 0; r < d; ++r)
                B(r, d * node + i) = T(r, i) * value;
    };
    for (int l = 0; l < k; ++l) {
        column(l, -N(l));
        // In 2D the upper face runs the other way.
        column(k + l, d == 2 ? N(k - 1 - l) : N(l));
    }
    for (int j = 0; j < m; ++j) {
        column(2 * k + j, -N(k + j));
        column(2 * k + m + j, d == 2 ? N(k + m - 1 - j) : N(k + j));
    }
    return scale;
}

}  // namespace OvpMechanicKinematics
