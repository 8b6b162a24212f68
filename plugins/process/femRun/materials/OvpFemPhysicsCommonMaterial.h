#pragma once
// Base of the materials of a common physics: the accessors its material
// model reads, loaded by the owning physics from the material's own
// description exactly as it loads its own values.

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

namespace arma {
template <typename eT>
class Col;
}  // namespace arma

class OvCellAccessor;
class OvElement;
class OvElementMesh;
class OvGaussAccessor;
class OvLogCategory;
class OvStateDump;
class OvValueAccessor;

class OvpFemPhysicsCommonMaterial
{
public:
    OvpFemPhysicsCommonMaterial(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    // The base deletes the accessors it owns: a copy would delete them twice.
    OvpFemPhysicsCommonMaterial(const OvpFemPhysicsCommonMaterial&) = delete;
    OvpFemPhysicsCommonMaterial& operator=(const OvpFemPhysicsCommonMaterial&) = delete;
    virtual ~OvpFemPhysicsCommonMaterial();

    // The material type's description; same record kinds as a physics'.
    virtual const QMap<QString, QVariant>* materialMetaDataMap() const = 0;
    // A scalar as a one-element vector, a vector as it is; a matrix leaves
    // out unchanged. False for a null accessor.
    virtual bool vectorPropertyValue(const OvElement* e, OvCellAccessor* ac, arma::Col<double>& out,
                                     const arma::Col<double>* naturalCoord, int ipIndex) const;
    virtual bool checkLoadedData(const OvElement* e) const;
    // Registers the saved Gauss attributes under the description's prefix.
    virtual bool addStateItemsToGroup(OvStateDump* dump, OvElementMesh* mesh, bool fixedSize, int group);

    int typeIndex() const { return _typeIndex; }
    const QString& typeName() const { return _typeName; }
    const OvLogCategory& logger() const { return *_logger; }
    int nodeDim() const { return _nodeDim; }
    OvValueAccessor* nodeAc() const { return _nodeAc; }
    OvCellAccessor* propertyAc(int i) const { return _propertyAc[i]; }
    bool constantProperty(int i) const { return _constantProperty[i]; }
    OvValueAccessor* nodeAttrAc(int i) const { return _nodeAttrAc[i]; }
    OvGaussAccessor* gaussAttrAc(int i) const { return _gaussAttrAc[i]; }
    int numPropertyAc() const { return _propertyAc.size(); }
    int numGaussAttrAc() const { return _gaussAttrAc.size(); }
    int numNodeAttrAc() const { return _nodeAttrAc.size(); }

private:
    // The physics fills the loaded fields while it loads its definition.
    friend class OvpFemPhysicsCommon;

    int _typeIndex;
    int _nodeDim = 0;
    QString _typeName;
    const OvLogCategory* _logger;
    QVector<OvCellAccessor*> _propertyAc;
    QVector<bool> _constantProperty;
    QVector<OvValueAccessor*> _nodeAttrAc;
    QVector<OvGaussAccessor*> _gaussAttrAc;
    OvValueAccessor* _nodeAc = nullptr;
    QVector<int> _savedGaussAttributes;
};
