#pragma once
// The traction-separation laws of a fracture point: a cohesive law
// (exponential softening in tension) and a natural one (Mohr-Coulomb with
// cohesion, dilation and a tension cut-off), both closing an initial gap
// hyperbolically under compression. Local vectors have d = 2 or 3
// components, shear first and normal last; tension and opening are
// positive. Outputs are sized by the caller; the laws zero and fill them.

#include <armadillo>

struct EfemFractureProperties {
    double gap = 0.0;       // initial gap opening "Gap"
    double kn = 0.0;        // normal stiffness "Kn"
    double ks = 0.0;        // shear stiffness "Ks"
    double kt = 0.0;        // second shear stiffness "Kt" (3D)
    double cohesion = 0.0;  // "Cf"
    double friction = 0.0;  // "Phif" (rad)
    double dilation = 0.0;  // "Psif" (rad)
    double cutOff = 0.0;    // "Tcut"
    double energy = 0.0;    // "Gf"
};

class EfemFractureLaw
{
public:
    enum Region { Elastic = 0, CutOff, MohrCoulomb, Corner };

    // The closure aperture A(sigma); false when a tension above gap Kn / 4
    // leaves none.
    static bool aperture(const EfemFractureProperties& p, double sigma, double& A);

    // The cohesive law in tension: elastic (Kn) up to the strength ft at
    // w_e = ft / Kn, then the softening envelope ft exp(-(w_n - w_e) / c)
    // with c = Gf / ft - w_e / 2, so that a full separation dissipates Gf.
    // kappa is the largest normal opening reached: below it the crack
    // unloads and reloads on the secant through the origin. A closing crack
    // (w_n <= 0) follows the gap closure and contact from zero traction.
    // False when the penalty leaves no softening (Gf <= ft^2 / (2 Kn)).
    static bool cohesiveSofteningLength(const EfemFractureProperties& p, double ft, double& c);
    // Normal traction and its derivative for an opening w_n > 0.
    static void cohesiveNormal(const EfemFractureProperties& p, double ft, double kappa, double wn, double& tn,
                               double& dtn);

    // Tangent of the cohesive law at jump w and traction t, local Dl and
    // global Dg = R^T Dl R. False for a dimension other than 2 or 3.
    static bool cohesiveTangent(const EfemFractureProperties& p, double ft, bool open, double kappa,
                                const arma::vec& w, const arma::vec& t, const arma::mat& R, arma::mat& Dl,
                                arma::mat& Dg);
    // Traction of the cohesive law from the converged state (w0, t0, kappa);
    // Dl is the tangent at t0, used by the contact update.
    static bool cohesiveReturn(const EfemFractureProperties& p, double ft, bool open, double kappa,
                               const arma::vec& t0, const arma::mat& Dl, const arma::vec& w, const arma::vec& w0,
                               const arma::mat& R, arma::vec& t, arma::vec& tg);
    // Tangent of the natural law at traction t.
    static bool naturalTangent(const EfemFractureProperties& p, bool open, const arma::vec& w, const arma::vec& t,
                               const arma::mat& R, arma::mat& Dl, arma::mat& Dg);
    // Elastic predictor with Dl, then the return to the yield surface;
    // yielded tells the caller to mark the segment open. An open segment
    // carries no traction.
    static bool naturalReturn(const EfemFractureProperties& p, bool open, const arma::vec& t0, const arma::mat& Dl,
                              const arma::vec& w, const arma::vec& w0, const arma::mat& R, arma::vec& t,
                              arma::vec& tg, bool& yielded);

    // Where the traction t lies relative to the Mohr-Coulomb surface and
    // its cut-off.
    static Region region(const EfemFractureProperties& p, const arma::vec& t);
};
