#pragma once
// Reading and checking the property values of a hydraulic material, shared
// by the single-phase and the two-phase families (which have no common
// hydraulic base).

#include <armadillo>

#include <QString>

#include <initializer_list>

class OvElement;
class OvElementMesh;
class OvStateDump;
class OvpFemPhysicsCommonMaterial;

namespace OvpHydraulicMaterialValues {

// The name of property index in the material's description.
QString propertyName(const OvpFemPhysicsCommonMaterial& m, int index);
// A value that must be given; throws std::runtime_error naming it when not.
double required(const OvpFemPhysicsCommonMaterial& m, int index, const OvElement* e, const arma::Col<double>* coords,
                int ip);
double optional(const OvpFemPhysicsCommonMaterial& m, int index, double fallback, const OvElement* e,
                const arma::Col<double>* coords, int ip);
// A tensor that must be given (a scalar on the diagonal, a vector as the
// diagonal, a matrix as it is) into K sized by the caller; throws as required.
void requiredMatrix(const OvpFemPhysicsCommonMaterial& m, int index, const OvElement* e,
                    const arma::Col<double>* coords, int ip, arma::Mat<double>& K);
// Logs that a required property is missing; false.
bool missing(const OvpFemPhysicsCommonMaterial& m, int index);
// Every listed property given; logs the first that is not.
bool given(const OvpFemPhysicsCommonMaterial& m, std::initializer_list<int> indices);
// Logs "out of range" for the property; false.
bool outOfRange(const OvpFemPhysicsCommonMaterial& m, int index, double v);

// The accepted interval of a property; a closed bound unless open.
struct Range {
    int index;
    double low;
    bool lowOpen;
    double high;
};
// Every constant value of the listed properties (the diagonal of a matrix)
// inside its interval and every constant value finite; logs the first that
// is not.
bool checkRanges(const OvpFemPhysicsCommonMaterial& m, const OvElement* e, std::initializer_list<Range> ranges);
// The residual saturations (properties water and gas, 0 when absent) sum
// below 1 where both are constant: Se divides by 1 - Srw - Srg. Logs the
// one out of range.
bool residualsBelowOne(const OvpFemPhysicsCommonMaterial& m, const OvElement* e, int water, int gas);

// The interface apertures: both states (Gauss attributes 0 and 1) set to w
// at a point; attribute 1 added to the dump under "FEM_INHYD", false (logged)
// when the dump refuses it.
bool setAperture(const OvpFemPhysicsCommonMaterial& m, const OvElement* e, int ip, double w);
bool addApertureToDump(const OvpFemPhysicsCommonMaterial& m, OvStateDump* dump, OvElementMesh* mesh, bool fixedSize,
                       int group);

}  // namespace OvpHydraulicMaterialValues
