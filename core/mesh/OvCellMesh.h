#pragma once

#include "geometry/OvCellType.h"
#include "mesh/OvMesh.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QVector>

#include <atomic>

class OvCell;
class OvCellBoundary;
class OvCellAccessor;
class OvCellGroupSet;
class OvCellMeshTopology;
class OvPropertySet;

// A mesh with cells: cell access, groups, boundaries and property sets come
// from the plugin; the core adds cell attributes, cached group sets, lazily
// computed statistics, validity and quality checks.
class OvCellMesh : public OvMesh
{
  Q_OBJECT

public:
  struct OvCellEdgeStatistics {
    double minLength;
    double maxLength;
  };
  struct OvCellBboxStatistics {
    double minLength;
    double maxLength;
  };

  OvCellMesh(OvSimulationData* simData, const QString& id, const QString& description,
             const OvLogCategory& logger);
  ~OvCellMesh() override;

  virtual int numCells() const = 0;
  virtual int numActiveCells() const = 0;
  virtual OvCell* cell(int i) = 0;
  virtual const OvCell* cell(int i) const = 0;
  // Changes whenever cells are destroyed or replaced, so that holders of cell
  // pointers (Lua cell objects) can tell a stale cell; 0 for meshes whose
  // cells never change.
  virtual quint64 cellGeneration() const;
  // Builds the topology when missing and build is set; null without support.
  virtual const OvCellMeshTopology* topology(bool build = true) const;
  virtual void clearTopology();
  // Each points to OV_NUM_CELL_TYPES counts.
  virtual const int* numCellTypes() const = 0;
  virtual const int* numActiveCellTypes() const = 0;
  virtual int maxNumCellNodes() const = 0;
  virtual int maxNumCellGhostNodes() const;
  virtual int maxTotalNumCellNodes() const;
  virtual void ghostNodesUpdated(int, int);
  virtual void activeCellUpdated(OvCellType type, bool active) = 0;
  // With a list every invalid cell is recorded; without, the first one stops.
  virtual bool isValid(QList<int>* invalid, double tol) const;
  virtual bool isQualityGT(double q) const;
  // A negative bin count keeps the vector's size.
  virtual void qualityHistogram(QVector<int>& hist, int numBins) const;
  virtual double edgeMinLength();
  virtual double edgeMaxLength();
  virtual double cellBboxMinLength();
  virtual double cellBboxMaxLength();
  virtual QStringList cellGroupIds() const;
  virtual int numCellsInGroup(int group) const;
  virtual OvCell* cellInGroup(int group, int i);
  virtual const OvCell* cellInGroup(int group, int i) const;
  virtual const QMap<QString, OvCellBoundary*>& cellBoundaryGroups() const = 0;
  virtual const QList<OvPropertySet*>& propertySets() const = 0;
  virtual int propertySetIndex(const QString& property) const = 0;
  virtual const OvValueInfo* cellPropertyInfo(const QString& property) const;
  // Accessors belong to the caller; null when there is no such value.
  virtual OvCellAccessor* cellPropertyAccessor(const QString& property, const Unit& unit,
                                               const OvLogCategory& logger) const;
  virtual QStringList cellAttributeIds() const;
  virtual OvValueInfo* cellAttributeInfo(const QString& id) const;
  virtual OvCellAccessor* cellAttributeAccessor(const QString& id, int state, bool followState, const Unit& unit,
                                                const OvLogCategory& logger) const;
  virtual OvCellAccessor* cellAttributeAccessor(const QString& id, const Unit& unit,
                                                const OvLogCategory& logger) const;
  virtual int addCells(const int* cells);
  virtual QList<int> addedCells() const;
  virtual void clearAddedCells();
  virtual int addCellGroup(const QString& name);
  virtual bool addCellsToGroup(int group, const QVector<QPair<int, int>>& cells);
  virtual bool addCellsToGroup(int group, const QVector<int>& cells);
  virtual bool addCellAttributeSet(OvValueInfo* info);
  virtual void removeCellAttributeSet(const QString& id);
  virtual void clearCellAttributeSets();
  virtual void clearCellAttributeSetsData();
  virtual bool saveCellAttributeState(const QString& id, OvValueSet::SaveStateMode mode,
                                      const OvLogCategory& logger);
  virtual int numCellAttributeStates(const QString& id) const;
  virtual QString cellAttributeStateTag(const QString& id, int state) const;
  virtual double cellAttributeStateTime(const QString& id, int state) const;
  virtual void setCellAttributeStateTag(const QString& id, int state, const QString& tag);
  virtual void setCellAttributeStateTime(const QString& id, int state, double time);
  virtual quint64 cellMemory() const = 0;
  virtual quint64 cellGroupsMemory() const = 0;
  virtual quint64 cellBoundariesMemory() const = 0;

  bool saveState(OvValueSet::SaveStateMode mode, const OvLogCategory& logger) override;
  void printParameters(const OvLogCategory& logger) override;
  // The node values, the cell table of attributes and properties, then the
  // cells of every group and the borders of every boundary.
  void printValues(const OvLogCategory& logger, int options) override;

  const QList<OvValueSet*>& cellValueSets() const { return _cellValueSets; }
  // Owned by the mesh; [] is the whole mesh, one group or disjoint a
  // disjoint set, several groups a generic set. Null on failure.
  const OvCellGroupSet* cellGroupSet(const QList<int>& groups, bool disjoint) const;
  void clearCellGroupSetsData(bool keepMeshSet);
  void clearCellStatistics();
  void printQualityHistogram(bool activeOnly) const;

protected:
  bool addStateAccessorData(OvStateDump* dump, int group) override;
  bool fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;
  bool dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger) override;

private:
  const OvValueSet* attributeSet(const QString& id) const;
  const OvCellEdgeStatistics* edgeStatistics();
  const OvCellBboxStatistics* bboxStatistics();

  QMap<QString, int> _cellAttributeIndex;
  QList<OvValueSet*> _cellValueSets;
  mutable QList<OvCellGroupSet*> _groupSets;
  std::atomic<OvCellEdgeStatistics*> _edgeStatistics{nullptr};
  std::atomic<OvCellBboxStatistics*> _bboxStatistics{nullptr};
  QMutex _mutex;
};
