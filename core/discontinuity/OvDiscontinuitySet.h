/*
 * Declares a set that outside code gets only from a static factory, since the constructor is
 * private and copying is deleted. Discontinuities, property sets and attribute sets sit in vectors
 * of pointers, and two maps translate string ids into integer indexes. Results of the intersection
 * step are held in a separate map with integer keys, which starts out empty, so lookups by cell
 * have nothing to find until buildIntersectionMaps has run. Accessors take the wanted unit and a
 * logger from the caller.
 */
#pragma once
// A named group of discontinuities (cracks, faults, joints) sharing one mesh,
// one kind of geometry, one list of property sets and one list of attributes.
// Built from a DiscontinuitySet section by loadFromTable; after loading,
// buildIntersectionMaps finds where the discontinuities cut the mesh cells
// and, when asked, adds nodes and bar elements to the mesh.

#include "log/OvLogCategory.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

// Forward declarations are enough because these types appear here only as pointers and references;
// code that uses their members must include their headers itself.
class LuaTable;
class OvCell;
class OvCellMesh;
class OvCompact2DSegmentCellIntersection;
class OvDiscontinuity;
class OvDiscontinuityAccessor;
class OvPropertySet;
class OvSegmentCell2DIntersectionCoordAccessor;
class OvSimulationData;
class OvSpatialIndex;
class OvValueAccessor;
class OvValueInfo;
class OvValueSet;
class Unit;

class OvDiscontinuitySet
{
public:
    enum DiscontinuityType {
        PolylineType = 0,
        TriSurfaceType = 1,
        EdgeListType = 2,
        FaceListType = 3
    };

    using CellIntersectionList = QVarLengthArray<OvCompact2DSegmentCellIntersection*, 1>;

    // Null on failure, after a fatal-level message on logger.
    static OvDiscontinuitySet* loadFromTable(LuaTable& table, OvSimulationData* simData,
                                             const OvLogCategory& logger);
    virtual ~OvDiscontinuitySet();
    // A memberwise copy would leave two sets pointing at the same discontinuities, property sets
    // and records.
    OvDiscontinuitySet(const OvDiscontinuitySet&) = delete;
    OvDiscontinuitySet& operator=(const OvDiscontinuitySet&) = delete;

    QString id() const { return _id; }
    QString description() const { return _description; }
    DiscontinuityType type() const { return _type; }
    OvCellMesh* mesh() const { return _mesh; }
    OvSpatialIndex* spatialIndex() const { return _spatialIndex; }
    bool autoAddElements() const { return _addElements; }
    bool extraDofsInAddedElements() const { return _extraDofs; }
    double snapTolerance() const { return _snapTol; }
    bool noInternalNodes() const { return _noInternalNodes; }
    bool internalIntersections() const { return _internalIntersections; }
    bool discardOriginalGeometry() const { return _discardOriginalGeometry; }

    int numDiscontinuities() const { return _discontinuities.size(); }
    OvDiscontinuity* discontinuity(int i) { return _discontinuities.at(i); }
    const OvDiscontinuity* discontinuity(int i) const { return _discontinuities.at(i); }
    // The const covers the vector, not its elements: callers cannot add or remove entries but can
    // still modify a discontinuity through its pointer.
    const QVector<OvDiscontinuity*>& discontinuities() const { return _discontinuities; }
    // Returns -1 for an unknown id and inserts nothing. Test for it before calling
    // discontinuity(), whose valid range is 0 to numDiscontinuities() - 1.
    int discontinuityIndex(const QString& id) const { return _discontinuityIndex.value(id, -1); }

    int numPropertySets() const { return _propertySets.size(); }
    const QVector<OvPropertySet*>& propertySets() const { return _propertySets; }
    int propertySetIndex(const QString& propertyId) const;
    OvValueInfo* propertyInfo(const QString& propertyId) const;
    OvDiscontinuityAccessor* propertyAccessor(const QString& propertyId, const Unit& unit,
                                              const OvLogCategory& logger) const;

    // The ids come in sorted key order, not by stored index: with "width" stored as 0 and "area"
    // as 1, the list is "area", "width". A position in this list is therefore no substitute for
    // the index.
    QStringList attributeIds() const { return _attributeIndex.keys(); }
    OvValueInfo* attributeInfo(const QString& id) const;
    int numAttributeStates(const QString& id) const;
    OvDiscontinuityAccessor* attributeAccessor(const QString& id, int state, bool followState, const Unit& unit,
                                               const OvLogCategory& logger) const;
    OvDiscontinuityAccessor* attributeAccessor(const QString& id, const Unit& unit,
                                               const OvLogCategory& logger) const;

    bool buildIntersectionMaps(const OvLogCategory& logger);
    // The records of the polylines crossing the cell; an empty list for a
    // cell without any.
    const CellIntersectionList& cell2DPolylineIntersections(const OvCell* cell) const;
    OvSegmentCell2DIntersectionCoordAccessor* cell2DPolylineCoordAccessor(const Unit& unit,
                                                                         const OvLogCategory& logger) const;

    void print(const OvLogCategory& logger, OvLogLevel level) const;
    void printParameters(const OvLogCategory& logger, OvLogLevel level) const;
    quint64 printMemoryStatistics(const OvLogCategory& logger, OvLogLevel level) const;
    quint64 usedMemory() const;

    static QString discontinuityTypeToStr(DiscontinuityType type);

private:
    OvDiscontinuitySet() = default;

    // Static, so it works only from its arguments and touches no set members.
    static bool loadGeometry(OvDiscontinuity* d, LuaTable& table, DiscontinuityType type, const OvCellMesh* mesh,
                             const OvLogCategory& logger);
    bool break2DPolylinesAtIntersections(const OvLogCategory& logger);
    bool add2DSegmentCellIntersectionsToMesh(const OvLogCategory& logger);
    quint64 cellIntersectionMapMemory() const;

    QString _id;
    QString _description;
    // Plain members from here on need explicit initial values, since the defaulted constructor
    // could otherwise leave them indeterminate; Qt strings and containers start empty on their
    // own.
    DiscontinuityType _type = PolylineType;
    OvCellMesh* _mesh = nullptr;
    OvSpatialIndex* _spatialIndex = nullptr;
    bool _addElements = false;
    bool _extraDofs = false;
    double _snapTol = 0.0;
    bool _noInternalNodes = false;
    bool _internalIntersections = false;
    bool _discardOriginalGeometry = false;
    // Destroying or clearing a QVector of raw pointers does not delete the objects pointed to.
    QVector<OvValueSet*> _attributeSets;
    QVector<OvPropertySet*> _propertySets;
    QVector<OvDiscontinuity*> _discontinuities;
    QMap<QString, int> _attributeIndex;
    // QMap keeps one value per key, so inserting an id a second time replaces its earlier index.
    QMap<QString, int> _discontinuityIndex;
    // A const lookup that returns a reference has to go through an iterator such as constFind,
    // because QMap::value returns a temporary copy.
    QMap<int, CellIntersectionList> _cellIntersections;
};
