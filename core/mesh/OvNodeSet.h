#pragma once

#include <QString>
#include <QtGlobal>

class OvMesh;

// A named list of mesh nodes; a node may carry the ghost flag of OvMesh.
class OvNodeSet
{
public:
  virtual ~OvNodeSet() {}

  virtual QString id() = 0;
  virtual OvMesh* mesh() const = 0;
  virtual int numNodes() const = 0;
  virtual int node(int i) const = 0;
  // Replaces the list and adopts the malloc'ed array when it answers true.
  virtual bool setNodeData(int n, int* nodes);
  virtual quint64 usedMemory() const = 0;
};
