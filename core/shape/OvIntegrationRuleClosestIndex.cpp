// The one operation of the integration rule interface that needs shapes: the
// rule points nearest to each node of a cell type.
#include "geometry/OvCellGeometry.h"
#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvIntegrationRule.h"
#include "shape/OvHShape.h"
#include "shape/OvInterfaceMidNodes.h"
#include "shape/OvShape.h"
#include "shape/OvShapeKernels.h"

#include <limits>
#include <map>
#include <mutex>

namespace
{
struct ClosestIndexCache
{
  // Per (cell type, rule cache key): one list per element node, then the
  // list of the natural centre. Entries are never removed, so references
  // handed out stay valid.
  std::map<std::pair<int, int>, QVector<QVector<int>>> lists;
  std::mutex mutex;
};

ClosestIndexCache& cache()
{
  static ClosestIndexCache* c = new ClosestIndexCache;
  return *c;
}

// Indices of the rule points at the smallest distance from c, ties included.
QVector<int> closestPoints(const OvIntegrationRule& rule, const arma::vec& c)
{
  QVector<int> list;
  double best = std::numeric_limits<double>::max();
  arma::vec x;
  double w = 0.0;
  for (int j = 0; j < rule.numPoints(); ++j)
  {
    rule.integrationPoint(j, x, &w);
    double d = 0.0;
    for (arma::uword m = 0; m < c.n_elem; ++m)
      d += (c[m] - x[m]) * (c[m] - x[m]);
    if (OvShapeKernels::nearlyEqual(d, best))
      list.append(j);
    else if (d < best)
    {
      best = d;
      list = {j};
    }
  }
  return list;
}
} // namespace

const QVector<int>& OvIntegrationRule::closestIntegrationIndex(OvCellType type, int p, int q,
                                                               int node) const
{
  static const QVector<int> none;
  if (type < 0 || type >= OV_NUM_CELL_TYPES)
    return none;
  const OvShape* shape = OvShape::shapeFromElementType(type, p, q);
  if (!shape && OvShape::initShapeFunctions())
    shape = OvShape::shapeFromElementType(type, p, q);
  if (!shape)
    return none;

  ClosestIndexCache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  const auto key = std::make_pair(int(type), cacheKey());
  auto it = c.lists.find(key);
  if (it == c.lists.end())
  {
    const int n = OvCellGeometry::geometryInfo(type)->numNodes;
    QVector<QVector<int>> lists(n + 1);
    const bool interface = OvInterfaceMidNodes::numElementNodes(type) > 0;
    const auto* h = dynamic_cast<const OvHShape*>(shape);
    const int numShapeNodes = h ? h->numPVertexFunctions() : shape->numFunctions();
    arma::vec point;
    shape->naturalCenter(point);
    lists[n] = closestPoints(*this, point);
    for (int k = 0; k < n; ++k)
    {
      // Interface shapes live on the mid-surface: facing nodes share a point.
      const int shapeNode = interface ? OvInterfaceMidNodes::shapeNodeOfElementNode(type, k) : k;
      if (shapeNode < 0 || shapeNode >= numShapeNodes)
      {
        lists[k] = lists[n];
        continue;
      }
      shape->nodeNaturalCoord(shapeNode, point);
      lists[k] = closestPoints(*this, point);
    }
    it = c.lists.emplace(key, std::move(lists)).first;
  }
  const QVector<QVector<int>>& lists = it->second;
  // A node outside the cell's nodes gets the points nearest the centre.
  return node >= 0 && node < lists.size() - 1 ? lists[node] : lists.back();
}
