/*
 * Builds a tracked value from numbers or a text; since isText() only tests for empty values, an
 * empty vector counts as text.
 */
#include "results/OvResultTrackedData.h"

OvResultTrackedData::OvResultTrackedData(double v1) : values{v1} {}

OvResultTrackedData::OvResultTrackedData(double v1, double v2) : values{v1, v2} {}

OvResultTrackedData::OvResultTrackedData(double v1, double v2, double v3) : values{v1, v2, v3} {}

OvResultTrackedData::OvResultTrackedData(const QVector<double>& v) : values(v) {}

OvResultTrackedData::OvResultTrackedData(const QString& t) : text(t) {}
