#pragma once

#include <QPair>
#include <QVector>
#include <armadillo>

// A line table: (point, weight) pairs on [-1, 1], points ascending.
using OvLineIntegrationTable = QVector<QPair<double, double>>;
// A point table: (natural point, weight) pairs.
using OvPointIntegrationTable = QVector<QPair<arma::Col<double>, double>>;
