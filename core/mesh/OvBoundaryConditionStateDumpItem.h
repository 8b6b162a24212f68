#pragma once

#include "dump/OvGroupDumpItem.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class BcCellBoundary;
class BcNodeSet;
class OvBoundaryCondition;
class OvLogCategory;
class OvStateDumpBufferDataItem;

// The state-dump group object of one ordinary b.c.: its control map, the
// translation of reference words (addresses mean nothing in another run),
// the node and border lists it owns, its application-point words and its
// property values. A restore rebuilds the owned lists and rebinds named mesh
// sets and boundaries by id; every loaded node, cell and border is checked
// against the mesh, and a failed restore leaves the b.c. empty.
class OvBoundaryConditionStateDumpItem : public OvGroupDumpItem
{
public:
  explicit OvBoundaryConditionStateDumpItem(OvBoundaryCondition* bc);
  ~OvBoundaryConditionStateDumpItem() override;
  OvBoundaryConditionStateDumpItem(const OvBoundaryConditionStateDumpItem&) = delete;
  OvBoundaryConditionStateDumpItem& operator=(const OvBoundaryConditionStateDumpItem&) = delete;

  bool addStateItemsToGroup(OvStateDump* dump, int group) override;
  bool stateLoaded(OvStateDump* dump) override;
  // Before a save; points the data item at the application-point words.
  bool fillDumpControlMapData(QMap<QString, QVariant>* map, const OvLogCategory& logger);
  // After the control map is loaded: checks it, resizes the b.c. and
  // prepares the buffers the remaining items are read into.
  bool dumpControlMapDataLoaded(QMap<QString, QVariant>* map, const OvLogCategory& logger);

  // The buffers the dump reads and writes, for the items.
  QMap<quint64, QString>& translationMap() { return _translation; }
  char** dataPointer() { return &_data; }
  qint32* dataCount() { return &_dataCount; }
  void setAuxItem(OvStateDumpBufferDataItem* item) { _aux = item; }

private:
  class ControlMapItem;

  // Empties the b.c. and drops the restored lists, so that no word points
  // at a freed or foreign object.
  void abandonRestore();
  bool fail(const OvLogCategory& logger, const QString& text);
  bool pointsValid() const;

  OvBoundaryCondition* _bc;
  QMap<QString, QVariant> _controlMap;
  QMap<quint64, QString> _translation;
  char* _data = nullptr;
  qint32 _dataCount = 0;
  OvStateDumpBufferDataItem* _aux = nullptr;
  QVector<BcNodeSet*> _restoredNodeSets;
  QVector<BcCellBoundary*> _restoredBoundaries;
  bool _restoring = false;
};
