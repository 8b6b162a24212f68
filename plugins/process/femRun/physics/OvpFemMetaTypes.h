#pragma once
// Dense vectors and matrices held by physics attribute values ("OvVector",
// "OvMatrix"). Kept apart so that only readers of such values pull in
// Armadillo.

#include <armadillo>

#include <QMetaType>

Q_DECLARE_METATYPE(arma::Col<double>)
Q_DECLARE_METATYPE(arma::Mat<double>)
