#pragma once

#include "mesh/OvMesh.h"

// Base of regular-grid meshes; the grid plugin implements the grid access.
class OvUniformGridMesh : public OvMesh
{
  Q_OBJECT

public:
  OvUniformGridMesh(OvSimulationData* simData, const QString& id, const QString& description,
                    const OvLogCategory& logger)
      : OvMesh(simData, id, description, logger)
  {
  }

  virtual double nodeSpacing(int dim) const = 0;
  virtual int nodeCount(int dim) const = 0;
  virtual bool nodeWrap(int dim) const = 0;
  virtual int nodeFromIndex(int i, int j, int k) const = 0;
  virtual void indexFromNode(int node, int* i, int* j, int* k) const = 0;
  // -1 when the offset leaves the grid along an axis that does not wrap.
  virtual int neighbor(int node, int di, int dj, int dk) const = 0;
};
