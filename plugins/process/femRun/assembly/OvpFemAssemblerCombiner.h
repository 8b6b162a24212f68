#pragma once
// How solvers fold the local matrices and vectors of several types into one
// system matrix and one right-hand side. Values arrays are indexed by type
// id, with 0 for types the element did not fill.

class OvpFemAssemblerMatrixCombiner
{
public:
    virtual double localMatricesToGlobalMatrix(const double* values) const = 0;
    // Vector types that receive right-hand-side contributions; -1 for none.
    virtual int localMatricesToGlobalVectorContributionType() const { return -1; }
    virtual int localMatricesToGlobalVectorContributionType2() const { return -1; }
    // column is -1 for a fixed column, given with its fixed and previous
    // fixed values.
    virtual double localMatricesToGlobalVectorContribution(const double*, int, double, double) const { return 0.0; }
    virtual double localMatricesToGlobalVectorContribution2(const double*, int, double, double) const { return 0.0; }

protected:
    ~OvpFemAssemblerMatrixCombiner() = default;
};

class OvpFemAssemblerVectorCombiner
{
public:
    virtual double localVectorsToGlobalVector(const double* values, int dof) const = 0;

protected:
    ~OvpFemAssemblerVectorCombiner() = default;
};
