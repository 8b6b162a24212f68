/*
 * Reads property values through the material's accessors, validates the constant ones and handles
 * the two aperture states of interface materials. Readers either throw or fall back when a
 * property has no accessor, while the checks log the first problem and return false. Values given
 * as functions are passed over by the checks, because they have no single constant to test.
 * Messages take the property's name from the material's own description.
 */
#include "materials/OvpHydraulicMaterialValues.h"

#include "hydraulics/OvpHydraulicDescription.h"
#include "materials/OvpFemPhysicsCommonMaterial.h"

#include "dump/OvStateDump.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueInfo.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const char* const kPlugin = "FlowFemPhysics";

}  // namespace

namespace OvpHydraulicMaterialValues {

using Common = OvpHydraulicDescription::Common;

// The index is a position in the description's list, not a search by number. An index outside the
// list comes back as its digits, so a message can still be written: 20 in a list of 15 gives "20".
QString propertyName(const OvpFemPhysicsCommonMaterial& m, int index)
{
    const Common::ValueList list = Common::valueList(m.materialMetaDataMap()->value(QStringLiteral("properties")));
    return index >= 0 && index < list.size() ? list[index].name : QString::number(index);
}

namespace {

// Never returns null, so the callers dereference the result directly. The count is compared first
// because a material may have fewer accessors than its description has entries.
OvCellAccessor* requiredAccessor(const OvpFemPhysicsCommonMaterial& m, int index)
{
    OvCellAccessor* ac = index < m.numPropertyAc() ? m.propertyAc(index) : nullptr;
    if (!ac)
        throw std::runtime_error(QStringLiteral("Hydraulic material '%1': property '%2' is not given.")
                                     .arg(m.typeName(), propertyName(m, index))
                                     .toStdString());
    return ac;
}

}  // namespace

double required(const OvpFemPhysicsCommonMaterial& m, int index, const OvElement* e, const arma::Col<double>* coords,
                int ip)
{
    return requiredAccessor(m, index)->scalarValueAt(e, coords, ip);
}

void requiredMatrix(const OvpFemPhysicsCommonMaterial& m, int index, const OvElement* e,
                    const arma::Col<double>* coords, int ip, arma::Mat<double>& K)
{
    OvpFemPhysicsCommon::fillMatrixFromPropertyAc(requiredAccessor(m, index), e, coords, ip, K);
}

// The fallback replaces only an absent accessor; a value that was given is returned as it is, even
// when it is 0.
double optional(const OvpFemPhysicsCommonMaterial& m, int index, double fallback, const OvElement* e,
                const arma::Col<double>* coords, int ip)
{
    OvCellAccessor* ac = index < m.numPropertyAc() ? m.propertyAc(index) : nullptr;
    return ac ? ac->scalarValueAt(e, coords, ip) : fallback;
}

// The constant false lets a check log and fail in one return statement, as given() does.
bool missing(const OvpFemPhysicsCommonMaterial& m, int index)
{
    m.logger().log(ErrorLevel, QStringLiteral("%1: Hydraulic material '%2' requires the property '%3'.")
                                   .arg(QString::fromLatin1(kPlugin), m.typeName(), propertyName(m, index)));
    return false;
}

// Tests presence only, not the value, and stops at the first gap, so one call logs at most one
// property.
bool given(const OvpFemPhysicsCommonMaterial& m, std::initializer_list<int> indices)
{
    for (int index : indices)
        if (index >= m.numPropertyAc() || !m.propertyAc(index))
            return missing(m, index);
    return true;
}

// Each residual can lie in its own range while the pair leaves no mobile saturation. With 0.6 and
// 0.5 the sum is 1.1, and a denominator 1 - 0.6 - 0.5 would be negative.
bool residualsBelowOne(const OvpFemPhysicsCommonMaterial& m, const OvElement* e, int water, int gas)
{
    OvCellAccessor* w = water < m.numPropertyAc() ? m.propertyAc(water) : nullptr;
    OvCellAccessor* g = gas < m.numPropertyAc() ? m.propertyAc(gas) : nullptr;
    // One function is enough to skip the test, as the sum is then not a constant.
    if ((w && w->isFunction(e)) || (g && g->isFunction(e)))
        return true;
    const double sw = w ? w->scalarValueAt(e, nullptr) : 0.0, sg = g ? g->scalarValueAt(e, nullptr) : 0.0;
    if (sw + sg < 1.0)
        return true;
    // Water is blamed only when it reaches 1 alone; otherwise the gas value is reported. For 0.6
    // and 0.5 the message names the gas property with 0.5.
    return sw >= 1.0 ? outOfRange(m, water, sw) : outOfRange(m, gas, sg);
}

bool outOfRange(const OvpFemPhysicsCommonMaterial& m, int index, double v)
{
    m.logger().log(ErrorLevel, QStringLiteral("%1: Property '%2' of '%3' is out of range (%4).")
                                   .arg(QString::fromLatin1(kPlugin), propertyName(m, index), m.typeName())
                                   .arg(v));
    return false;
}

bool checkRanges(const OvpFemPhysicsCommonMaterial& m, const OvElement* e, std::initializer_list<Range> ranges)
{
    // Every constant value finite.
    for (int i = 0; i < m.numPropertyAc(); ++i) {
        // This pass covers all properties, listed in ranges or not, and all their components. It
        // has to come before the interval tests: a NaN makes both of their comparisons false and
        // would count as inside.
        OvCellAccessor* ac = m.propertyAc(i);
        if (!ac || ac->isFunction(e))
            continue;
        const double* v = ac->valueAt(e, nullptr);
        for (int k = 0; k < ac->info()->size(); ++k)
            if (!std::isfinite(v[k]))
                return outOfRange(m, i, v[k]);
    }
    for (const Range& r : ranges) {
        // An absent property passes here; whether it must be given is the business of given().
        OvCellAccessor* ac = r.index < m.numPropertyAc() ? m.propertyAc(r.index) : nullptr;
        if (!ac || ac->isFunction(e))
            continue;
        const OvValueInfo* info = ac->info();
        const double* v = ac->valueAt(e, nullptr);
        // A matrix is bounded on its diagonal only.
        const bool matrix = info->dimType() == OV_DIM_MATRIX;
        const int n = matrix ? std::min(info->nlin(), info->ncol()) : info->size();
        for (int k = 0; k < n; ++k) {
            // In a matrix stored flat, diagonal entries lie ncol + 1 apart: for 3 x 3 the places
            // 0, 4 and 8. Other shapes are read component by component.
            const double x = v[matrix ? k * (info->ncol() + 1) : k];
            // An open lower bound rejects the bound itself: with low 0, a value of 0 fails when
            // lowOpen is set and passes otherwise. The upper bound is always closed.
            if ((r.lowOpen ? x <= r.low : x < r.low) || x > r.high)
                return outOfRange(m, r.index, x);
        }
    }
    return true;
}

// Writes attribute 0 and then attribute 1, and stops at the first that is absent or refuses the
// value. When attribute 1 fails, attribute 0 already holds w.
bool setAperture(const OvpFemPhysicsCommonMaterial& m, const OvElement* e, int ip, double w)
{
    for (int i : {0, 1}) {
        OvGaussAccessor* ac = m.numGaussAttrAc() > i ? m.gaussAttrAc(i) : nullptr;
        if (!ac || !ac->setValue(e, ip, &w))
            return false;
    }
    return true;
}

bool addApertureToDump(const OvpFemPhysicsCommonMaterial& m, OvStateDump* dump, OvElementMesh* mesh, bool fixedSize,
                       int group)
{
    // An absent attribute and a refusal by the dump (-1) end in the same message; without an
    // accessor to ask for its id, the name "An" is used.
    OvGaussAccessor* ac = m.numGaussAttrAc() > 1 ? m.gaussAttrAc(1) : nullptr;
    if (ac && dump->addStateItem(ac, mesh, fixedSize, false, group, QStringLiteral("FEM_INHYD")) != -1)
        return true;
    dump->logger().log(ErrorLevel, QStringLiteral("Error preparing FEM state dump for '%1' state variable.")
                                       .arg(ac ? ac->info()->id() : QStringLiteral("An")));
    return false;
}

}  // namespace OvpHydraulicMaterialValues
