#pragma once

#include <QPair>
#include <QVector>
#include <armadillo>

// A line table: (point, weight) pairs on [-1, 1], points ascending.
using OvLineIntegrationTable = QVector<QPair<double, double>>;
// A point table: (natural point, weight) pairs.
using OvPointIntegrationTable = QVector<QPair<arma::Col<double>, double>>;

// Sizes a point's coordinate vector; a vector of the right size is left
// alone (set_size always calls into the matrix library).
inline void OvSizeCoord(arma::Col<double>& coord, arma::uword n) {
  if (coord.n_elem != n)
    coord.set_size(n);
}
