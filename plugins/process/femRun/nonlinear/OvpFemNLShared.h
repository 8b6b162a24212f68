#pragma once
// What the two nonlinear solvers share: the element types an assembly
// computes, the relative residual and increment tests per state-variable
// group, and the control map of a transient state dump.

#include "assembly/OvpFemMatrixSet.h"
#include "assembly/OvpFemVectorSet.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class OvpFemAssembler;

namespace OvpFemNLShared {

void setElementSets(OvpFemVectorSet& vectors, OvpFemMatrixSet& matrices, bool externalForces, bool internalForces,
                    bool K, bool C, bool M);

// The sums of squares of v over the equations of each group (groups entries).
void groupSums(const OvpFemAssembler& assembler, const arma::Col<double>& v, int groups, arma::Col<double>& sums);

// ratios[g] = sqrt(num[g]) / sqrt(den[g]) (a den of exactly 0 counts as 1),
// printed with label; true when every group is below its tolerance.
bool ratioTest(const arma::Col<double>& num, const arma::Col<double>& den, const QVector<double>& tolerance,
               const char* label, arma::Col<double>& ratios);

// The residual R against the external forces Fe, and the correction du
// against the step increment dU, group by group.
bool loadError(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& R,
               const arma::Col<double>& Fe, arma::Col<double>& ratios);
bool dispError(const OvpFemAssembler& assembler, const QVector<double>& tolerance, const arma::Col<double>& du,
               const arma::Col<double>& dU, arma::Col<double>& ratios);

// Criterion 0 ("load") tests the residual, any other the increment.
bool convergence(const OvpFemAssembler& assembler, const QVector<double>& tolerance, int criterion,
                 const arma::Col<double>& R, const arma::Col<double>& Fe, const arma::Col<double>& du,
                 const arma::Col<double>& dU);

bool fillStateControlMapDataTransientSolver(QMap<QString, QVariant>* map, int solverType);

}  // namespace OvpFemNLShared
