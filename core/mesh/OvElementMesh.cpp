#include "mesh/OvElementMesh.h"

#include "geometry/OvBorderIntegrationRule.h"
#include "geometry/OvCellGeometry.h"
#include "geometry/OvIntegrationRule.h"
#include "shape/OvShape.h"

#include "log/OvLogCategory.h"
#include "log/OvLogIdenter.h"
#include "mesh/OvCell.h"

#include <QMutexLocker>
#include <QStringList>

#include <algorithm>

namespace {

// One acquire load for a cached rule; creation once under the kind's mutex.
template <class Rule, class Make>
Rule* cachedRule(std::atomic<Rule*>& entry, QMutex& mutex, Make make)
{
  Rule* rule = entry.load(std::memory_order_acquire);
  if (rule) return rule;
  QMutexLocker lock(&mutex);
  rule = entry.load(std::memory_order_acquire);
  if (!rule) {
    rule = make();
    entry.store(rule, std::memory_order_release);
  }
  return rule;
}

template <class Rule> void replaceRule(std::atomic<Rule*>& entry, Rule* rule)
{
  delete entry.exchange(rule, std::memory_order_acq_rel);
}

}  // namespace

OvElementMesh::RuleSet::~RuleSet()
{
  for (auto& r : element) delete r.load();
  for (auto& r : face) delete r.load();
  for (auto& r : edge) delete r.load();
}

OvElementMesh::OvElementMesh(OvSimulationData* simData, const QString& id, const QString& description,
                             const OvLogCategory& logger)
    : OvCellMesh(simData, id, description, logger)
{
  addIntegrationRuleSet();
}

OvElementMesh::~OvElementMesh() = default;

int OvElementMesh::hPOrder() const { return 0; }
int OvElementMesh::hQOrder() const { return 0; }

void OvElementMesh::addIntegrationRuleSet()
{
  _ruleSets.emplace_back(new RuleSet);
}

const OvIntegrationRule* OvElementMesh::elementIntegrationRule(OvCellType type, int ruleSet) const
{
  return cachedRule(_ruleSets[ruleSet]->element[type], _elementMutex, [&] {
    return OvIntegrationRule::instance(type, hPOrder(), hQOrder(), AutoRule, -1, -1, -1);
  });
}

const OvBorderIntegrationRule* OvElementMesh::edgeIntegrationRule(OvCellType type, int ruleSet) const
{
  if (OvCellGeometry(type).numFaces() == 0) return nullptr;
  return cachedRule(_ruleSets[ruleSet]->edge[type], _edgeMutex, [&] {
    return OvBorderIntegrationRule::edgeInstance(type, hPOrder(), hQOrder(), AutoRule, -1);
  });
}

const OvBorderIntegrationRule* OvElementMesh::faceRuleOfType(OvCellType type, int ruleSet, int faceType) const
{
  return cachedRule(_ruleSets[ruleSet]->face[faceType * OV_NUM_CELL_TYPES + type], _faceMutex, [&] {
    return OvBorderIntegrationRule::faceInstance(type, hPOrder(), hQOrder(), faceType, AutoRule, -1, -1);
  });
}

const OvBorderIntegrationRule* OvElementMesh::faceIntegrationRule(OvCellType type, int ruleSet, int face) const
{
  const OvCellGeometry g(type);
  if (g.numFaces() < 2) return nullptr;
  return faceRuleOfType(type, ruleSet, g.faceType(face));
}

const OvBorderIntegrationRule* OvElementMesh::borderIntegrationRule(OvCellType type, int ruleSet,
                                                                    int border) const
{
  const int faces = OvCellGeometry(type).numFaces();
  if (faces == 0) return nullptr;
  return faces == 1 ? edgeIntegrationRule(type, ruleSet) : faceIntegrationRule(type, ruleSet, border);
}

bool OvElementMesh::acceptsRule(OvCellType type, int numNaturalCoord) const
{
  const OvShape* shape = OvShape::shapeFromElementType(type, hPOrder(), hQOrder());
  return shape && shape->numNaturalCoord() == numNaturalCoord;
}

bool OvElementMesh::setElementIntegrationRule(OvCellType type, OvIntegrationRule* rule, int ruleSet)
{
  if (!rule || !acceptsRule(type, rule->numNaturalCoord())) return false;
  replaceRule(_ruleSets[ruleSet]->element[type], rule);
  return true;
}

bool OvElementMesh::setEdgeIntegrationRule(OvCellType type, OvBorderIntegrationRule* rule, int ruleSet)
{
  if (!rule || !acceptsRule(type, rule->numNaturalCoord())) return false;
  replaceRule(_ruleSets[ruleSet]->edge[type], rule);
  return true;
}

bool OvElementMesh::setFaceIntegrationRule(OvCellType type, OvBorderIntegrationRule* rule, int ruleSet,
                                           int faceType)
{
  const OvCellGeometry g(type);
  if (!rule || g.numFaces() == 0 || !acceptsRule(type, rule->numNaturalCoord())) return false;
  if (faceType == -1) faceType = g.faceType(0);
  if (faceType != OV_QUAD_FACE && faceType != OV_TRI_FACE) return false;
  replaceRule(_ruleSets[ruleSet]->face[faceType * OV_NUM_CELL_TYPES + type], rule);
  return true;
}

int OvElementMesh::maxNumIntPoints(int ruleSet) const
{
  const int* counts = numCellTypes();
  int most = 0;
  for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
    if (counts[t]) most = std::max(most, elementIntegrationRule(OvCellType(t), ruleSet)->numPoints());
  return most;
}

void OvElementMesh::printParameters(const OvLogCategory& logger)
{
  OvCellMesh::printParameters(logger);
  OvLogIdenter indent;
  if (hPOrder() || hQOrder())
    OV_LOG(logger, InfoLevel, QString("Hierarchical element order: P = %1, Q = %2").arg(hPOrder()).arg(hQOrder()));
  OV_LOG(logger, InfoLevel, QString("Gauss attributes:"));
  OV_LOG(logger, InfoLevel, QString("Element / border integration rules:"));
  const int* counts = numCellTypes();
  for (int r = 0; r < numIntegrationRuleSets(); ++r) {
    OV_LOG(logger, InfoLevel, QString("  Rule set: %1").arg(r + 1));
    const RuleSet& set = *_ruleSets[r];
    for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
      const OvCellType type = OvCellType(t);
      const OvCellGeometry g(type);
      const OvBorderIntegrationRule* faces[2] = {set.face[t].load(std::memory_order_acquire),
                                                 set.face[OV_NUM_CELL_TYPES + t].load(std::memory_order_acquire)};
      const OvBorderIntegrationRule* edge = set.edge[t].load(std::memory_order_acquire);
      int k = (faces[0] != nullptr) + (faces[1] != nullptr);
      if (!set.element[t].load(std::memory_order_acquire) && k == 0 && !edge && counts[t] == 0) continue;
      const OvIntegrationRule* element = elementIntegrationRule(type, r);
      if (g.numFaces() >= 2 && k != g.numFaceTypes()) {
        for (int f = 0; f < g.numFaces(); ++f)
          if (!faces[g.faceType(f)]) {
            faces[g.faceType(f)] = faceIntegrationRule(type, r, f);
            ++k;
          }
      }
      if (!edge && g.numFaces() > 0) edge = edgeIntegrationRule(type, r);
      QString suffix;
      if (k == 1) {
        const OvBorderIntegrationRule* face = faces[g.faceType(0)];
        suffix = QString(", Face: %1 (degree: %2)").arg(face->ruleName(), -6).arg(face->degree());
      } else if (k == 2) {
        QStringList names, degrees;
        for (int ft = 0; ft < 2; ++ft) {
          names << QString("%1-%2").arg(OvCellGeometry::faceTypeToStr(OvCellFaceType(ft)), faces[ft]->ruleName());
          degrees << QString::number(faces[ft]->degree());
        }
        suffix = QString(", Face: %1 (degree: %2)").arg(names.join(", "), -6).arg(degrees.join(", "));
      }
      if (edge) suffix += QString(", Edge: %1 (degree: %2)").arg(edge->ruleName(), -6).arg(edge->degree());
      OV_LOG(logger, InfoLevel,
             QString("    %1 - Element: %2 (degree: %3)%4")
                 .arg(QString(OvCell::typeToStr(type)), -8)
                 .arg(element->ruleName(), -9)
                 .arg(element->degree())
                 .arg(suffix));
    }
  }
}
