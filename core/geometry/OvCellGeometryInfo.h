#pragma once

#include "geometry/OvCellGeometryMetadata.h"
#include "geometry/OvIntegrationRule.h"

#include <armadillo>

class OvShape;
class OvBorderIntegrationRule;

// The description of one cell type: its record plus the factories of its
// shape and rules and its geometric services. Each type has one immutable
// singleton, registered in OvCellGeometry; it is never deleted through this
// base.
class OvCellGeometryInfo : public OvCellGeometryMetadata {
public:
  explicit OvCellGeometryInfo(OvCellGeometryMetadata&& metadata);
  OvCellGeometryInfo(const OvCellGeometryInfo& other);
  OvCellGeometryInfo& operator=(const OvCellGeometryInfo&) = delete;

  // A new shape of the type, owned by the caller.
  virtual OvShape* shapeInstance(int pOrder, int qOrder) const = 0;
  // New rules owned by the caller, or null. AutoRule is the type's default
  // rule type and a parameter of -1 the type's default parameter.
  virtual OvIntegrationRule* integrationRule(OvIntegrationRuleType ruleType, int par1, int par2,
                                             int par3, int pOrder, int qOrder) const = 0;
  virtual OvBorderIntegrationRule* edgeIntegrationRule(OvIntegrationRuleType ruleType, int par1,
                                                       int pOrder, int qOrder) const = 0;
  // faceType is an OvCellFaceType, or -1 for the shape of face 0.
  virtual OvBorderIntegrationRule* faceIntegrationRule(int faceType, OvIntegrationRuleType ruleType,
                                                       int par1, int par2, int pOrder,
                                                       int qOrder) const = 0;
  // The length, area or volume measured by the type; X has one column per node.
  virtual double dimension(const arma::Mat<double>& X) const = 0;
  virtual void centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c) const = 0;
  virtual bool isValid(const arma::Mat<double>& X, double tolerance) const;
  // Smallest over largest singular value of the square matrix J; 0 when
  // det(J) is not above tolerance.
  virtual double quality(const arma::Mat<double>& J, double tolerance) const;
  virtual bool contains(const arma::Mat<double>& X, const arma::Col<double>& point) const;

  // The type's default cell rule, built once and shared; never delete it.
  const OvIntegrationRule* cellIntegrationRule() const;

  // Measures by numerical integration over the type's shape; a null rule
  // means cellIntegrationRule().
  double dimensionByIntegration(const arma::Mat<double>& X,
                                const OvIntegrationRule* rule = nullptr) const;
  // A cell of zero or non-finite measure gets the mean of its vertices.
  void centroidByIntegration(const arma::Mat<double>& X, arma::Col<double>& c,
                             const OvIntegrationRule* rule = nullptr) const;

protected:
  ~OvCellGeometryInfo() = default;

  // The face type of face 0 when faceType is -1.
  OvCellFaceType resolveFaceType(int faceType) const;
};
