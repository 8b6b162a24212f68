#include "nonlinear/OvpFemNLShared.h"

#include "assembly/OvpFemAssembler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace OvpFemNLShared {

void setElementSets(OvpFemVectorSet& vectors, OvpFemMatrixSet& matrices, bool externalForces, bool internalForces,
                    bool K, bool C, bool M)
{
    vectors.setTypeEnabled(OVP_FEM_FORCE_VECTOR, externalForces);
    vectors.setTypeEnabled(OVP_FEM_INTERNAL_FORCE_VECTOR, internalForces);
    matrices.setTypeEnabled(OVP_FEM_K_MATRIX, K);
    matrices.setTypeEnabled(OVP_FEM_C_MATRIX, C);
    matrices.setTypeEnabled(OVP_FEM_M_MATRIX, M);
}

void groupSums(const OvpFemAssembler& assembler, const arma::Col<double>& v, int groups, arma::Col<double>& sums)
{
    sums.zeros(groups);
    const int n = int(v.n_elem);
    for (int i = 0; i < n; ++i) {
        const int g = std::max(0, assembler.svGroupId(i));
        if (g < groups)
            sums(g) += v(i) * v(i);
    }
}

bool ratioTest(const arma::Col<double>& num, const arma::Col<double>& den, const QVector<double>& tolerance,
               const char* label, arma::Col<double>& ratios)
{
    const int groups = tolerance.size();
    ratios.zeros(groups);
    bool ok = true;
    for (int g = 0; g < groups; ++g) {
        // A reference of exactly zero makes the test absolute.
        ratios(g) = std::sqrt(num(g)) / (den(g) == 0.0 ? 1.0 : std::sqrt(den(g)));
        ok = ok && ratios(g) < tolerance[g];
        std::printf("group  : %02d %s : %+4.2e\n", g, label, ratios(g));
    }
    std::fflush(stdout);
    return ok;
}

namespace {

bool groupTest(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& num,
               const arma::Col<double>& den, const char* label, arma::Col<double>& ratios)
{
    arma::Col<double> a, b;
    groupSums(assembler, num, tolerance.size(), a);
    groupSums(assembler, den, tolerance.size(), b);
    return ratioTest(a, b, tolerance, label, ratios);
}

}  // namespace

bool loadError(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& R,
               const arma::Col<double>& Fe, arma::Col<double>& ratios)
{
    return groupTest(assembler, tolerance, R, Fe, "erro_load", ratios);
}

bool dispError(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& du,
               const arma::Col<double>& dU, arma::Col<double>& ratios)
{
    return groupTest(assembler, tolerance, du, dU, "erro_disp", ratios);
}

bool convergence(const OvpFemAssembler& assembler, const QVector<double>& tolerance, int criterion,
                 const arma::Col<double>& R, const arma::Col<double>& Fe, const arma::Col<double>& du,
                 const arma::Col<double>& dU)
{
    arma::Col<double> ratios;
    return criterion == 0 ? loadError(assembler, tolerance, R, Fe, ratios)
                          : dispError(assembler, tolerance, du, dU, ratios);
}

bool fillStateControlMapDataTransientSolver(QMap<QString, QVariant>* map, int solverType)
{
    map->insert(QStringLiteral("NL_solverType"), unsigned(solverType));
    return true;
}

}  // namespace OvpFemNLShared
