#pragma once

#include "geometry/OvProxyBorderIntegrationRule.h"

// Edge and face rules of hexahedral cells (and of the quadrilateral-faced
// interface cells): line rules on the edges, quadrilateral rules on the
// faces. Every face of these cells is a quadrilateral, so the face type and
// the rule type arguments of the uniform constructors are ignored.

class OvHexEdgeIntegrationRule : public OvProxyBorderIntegrationRule {
protected:
  OvHexEdgeIntegrationRule(OvCellType cellType, OvIntegrationRule* rule);
};

class OvHexGaussEdgeIntegrationRule : public OvHexEdgeIntegrationRule {
public:
  OvHexGaussEdgeIntegrationRule(OvCellType cellType, int p);
  OvHexGaussEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType type, int p);
};

class OvHexLobattoEdgeIntegrationRule : public OvHexEdgeIntegrationRule {
public:
  OvHexLobattoEdgeIntegrationRule(OvCellType cellType, int p);
  OvHexLobattoEdgeIntegrationRule(OvCellType cellType, OvIntegrationRuleType type, int p);
};

class OvHexFaceIntegrationRule : public OvProxyBorderIntegrationRule {
protected:
  OvHexFaceIntegrationRule(OvCellType cellType, OvIntegrationRule* rule);
};

class OvHexGaussFaceIntegrationRule : public OvHexFaceIntegrationRule {
public:
  OvHexGaussFaceIntegrationRule(OvCellType cellType, int p1, int p2);
  OvHexGaussFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType,
                                OvIntegrationRuleType type, int p1, int p2);
};

class OvHexLobattoFaceIntegrationRule : public OvHexFaceIntegrationRule {
public:
  OvHexLobattoFaceIntegrationRule(OvCellType cellType, int p1, int p2);
  OvHexLobattoFaceIntegrationRule(OvCellType cellType, OvCellFaceType faceType,
                                  OvIntegrationRuleType type, int p1, int p2);
};
