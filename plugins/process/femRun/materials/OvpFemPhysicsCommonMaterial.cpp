/*
 * Holds the loaded accessors of a material, turns a property value into a vector and registers the
 * saved Gauss attributes with a state dump. The constructor keeps only a pointer to the logger,
 * which must therefore outlive the material. The accessor lists start empty and are filled by the
 * befriended physics; evaluation and dump registration only read them, and the destructor frees
 * what they point to.
 */
#include "materials/OvpFemPhysicsCommonMaterial.h"

#include "dump/OvStateDump.h"
#include "log/OvLogCategory.h"
#include "mesh/OvCell.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"

#include <armadillo>

OvpFemPhysicsCommonMaterial::OvpFemPhysicsCommonMaterial(int typeIndex, const QString& typeName,
                                                         const OvLogCategory& logger)
    : _typeIndex(typeIndex), _typeName(typeName), _logger(&logger)
{
}

OvpFemPhysicsCommonMaterial::~OvpFemPhysicsCommonMaterial()
{
    // The node accessor is not deleted here; only the accessors in these three lists belong to the
    // material.
    qDeleteAll(_propertyAc);
    qDeleteAll(_nodeAttrAc);
    qDeleteAll(_gaussAttrAc);
}

bool OvpFemPhysicsCommonMaterial::vectorPropertyValue(const OvElement* e, OvCellAccessor* ac, arma::Col<double>& out,
                                                      const arma::Col<double>* naturalCoord, int ipIndex) const
{
    if (!ac)
        return false;
    const OvValueInfo* info = ac->info();
    if (info->isScalar()) {
        out.set_size(1);
        out[0] = ac->scalarValueAt(e, naturalCoord, ipIndex);
    } else if (info->dimType() == OV_DIM_VECTOR) {
        const int n = info->size();
        out.zeros(n);
        const double* v = ac->valueAt(e, naturalCoord, ipIndex);
        for (int i = 0; i < n; ++i)
            out[i] = v[i];
    }
    return true;
}

bool OvpFemPhysicsCommonMaterial::checkLoadedData(const OvElement*) const { return true; }

bool OvpFemPhysicsCommonMaterial::addStateItemsToGroup(OvStateDump* dump, OvElementMesh* mesh, bool fixedSize,
                                                       int group)
{
    if (_savedGaussAttributes.isEmpty())
        return true;
    const QMap<QString, QVariant>* description = materialMetaDataMap();
    const QString prefix = description ? description->value("savedGaussAttributesPrefix").toString() : QString();
    for (int i : _savedGaussAttributes) {
        // value() gives null for an index outside the list, where operator[] would assert, so such
        // an entry is skipped like a null accessor.
        OvGaussAccessor* ac = _gaussAttrAc.value(i);
        if (!ac)
            continue;
        // A failure ends the loop at once; attributes added before it are not withdrawn here.
        if (dump->addStateItem(ac, mesh, fixedSize, false, group, prefix) == -1) {
            dump->logger().log(ErrorLevel, QStringLiteral("Error preparing FEM material state dump for '%1' Gauss "
                                                          "attribute.")
                                               .arg(ac->info()->id()));
            return false;
        }
    }
    return true;
}
