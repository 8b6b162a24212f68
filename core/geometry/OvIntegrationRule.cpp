#include "geometry/OvIntegrationRule.h"

#include "geometry/OvCellGeometry.h"

OvIntegrationRule::~OvIntegrationRule() = default;

OvIntegrationRule* OvIntegrationRule::instance(OvCellType type, int p, int q,
                                               OvIntegrationRuleType ruleType, int par1, int par2,
                                               int par3) {
  const OvCellGeometryInfo* info = OvCellGeometry::geometryInfo(type);
  return info ? info->integrationRule(ruleType, par1, par2, par3, p, q) : nullptr;
}

int OvIntegrationRule::makeCacheKey(OvIntegrationRuleCacheKeyBase base, bool closedNewton,
                                    int par1, int par2, int par3) const {
  return (closedNewton ? 1000000 : 0) + base + par1 + (par2 != -1 ? 100 * par2 : 0) +
         (par3 != -1 ? 10000 * par3 : 0);
}

QString OvIntegrationRule::makeRuleName(OvIntegrationRuleType type, int par1, int par2,
                                        int par3) {
  static const QString prefixes[] = {QStringLiteral("G"), QStringLiteral("L"),
                                     QStringLiteral("CN"), QStringLiteral("ON")};
  Q_ASSERT(type >= GaussRule && type <= OpenNewtonRule);
  QString name = QStringLiteral("%1%2").arg(prefixes[type]).arg(par1);
  if (par2 > 0)
    name += QStringLiteral("x%1").arg(par2);
  if (par3 > 0)
    name += QStringLiteral("x%1").arg(par3);
  return name;
}
