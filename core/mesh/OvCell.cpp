#include "mesh/OvCell.h"

#include "geometry/OvCellGeometryInfo.h"
#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvCellMeshTopology.h"
#include "model/OvValueAccessor.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"

#include <QString>
#include <QVarLengthArray>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using PositionList = QVarLengthArray<int, 32>;

// Cell-local node positions of a whole-cell matrix.
void cellPositions(const OvCell* c, OvCellFillMode mode, PositionList& pos)
{
  const int n = c->numNodes();
  pos.clear();
  switch (mode) {
  case FILL_VERTICES: {
    const OvCellGeometry g = c->geometry();
    for (int i = 0; i < g.numVertices(); ++i) pos.append(i);
    for (int i = n - g.numExtraDofNodes(); i < n; ++i) pos.append(i);
    break;
  }
  case FILL_GHOSTS:
    for (int i = n; i < c->totalNumNodes(); ++i) pos.append(i);
    break;
  case FILL_ALL:
    for (int i = 0; i < c->totalNumNodes(); ++i) pos.append(i);
    break;
  default:
    for (int i = 0; i < n; ++i) pos.append(i);
  }
}

// Cell-local positions of an edge (face) matrix in the node order of the
// edge's (face's) own element; corners only unless FILL_NODES.
void borderPositions(const OvCellGeometry& g, bool face, int b, OvCellFillMode mode, PositionList& pos)
{
  pos.clear();
  const bool all = mode == FILL_NODES;
  const OvCellType t = face ? (all ? g.faceElement(b) : g.faceLinearElement(b))
                            : (all ? g.edgeElement(b) : g.edgeLinearElement(b));
  if (t == OV_NO_CELL_TYPE) return;
  const int n = OvCellGeometry(t).numNodes();
  for (int k = 0; k < n; ++k) pos.append(face ? g.faceElementNode(b, k) : g.edgeElementNode(b, k));
}

void fillFromPositions(const OvCell* c, const OvValueAccessor* acc, const PositionList& pos,
                       arma::Mat<double>& X, bool transposed)
{
  const int len = acc->info()->size();
  const int n = pos.size();
  if (transposed) {
    X.set_size(len, n);
    for (int k = 0; k < n; ++k) {
      const double* v = acc->valueAt(c->nodeIndex(pos[k]), nullptr);
      std::copy(v, v + len, X.colptr(k));
    }
  } else {
    X.set_size(n, len);
    for (int k = 0; k < n; ++k) {
      const double* v = acc->valueAt(c->nodeIndex(pos[k]), nullptr);
      for (int j = 0; j < len; ++j) X(k, j) = v[j];
    }
  }
}

void fillDeformed(const OvCell* c, const OvValueAccessor* coordAcc, const OvValueAccessor* dispAcc,
                  const PositionList& pos, arma::Mat<double>& X, arma::Col<double>& u, bool transposed)
{
  const int len = coordAcc->info()->size();
  const int n = pos.size();
  if (transposed) X.set_size(len, n);
  else X.set_size(n, len);
  u.set_size(n * len);
  for (int k = 0; k < n; ++k) {
    const int node = c->nodeIndex(pos[k]);
    const double* x = coordAcc->valueAt(node, nullptr);
    const double* d = dispAcc->valueAt(node, nullptr);
    for (int j = 0; j < len; ++j) {
      u[k * len + j] = d[j];
      (transposed ? X(j, k) : X(k, j)) = x[j] + d[j];
    }
  }
}

// Columns of X at the given positions.
arma::Mat<double> selectColumns(const arma::Mat<double>& X, const PositionList& pos)
{
  arma::Mat<double> out(X.n_rows, pos.size());
  for (int k = 0; k < pos.size(); ++k) out.col(k) = X.col(pos[k]);
  return out;
}

// Measure of edge (face) b of geometry g on X.
double borderMeasure(const OvCellGeometry& g, const arma::Mat<double>& X, bool face, int b)
{
  const OvCellType t = face ? g.faceElement(b) : g.edgeElement(b);
  if (t == OV_NO_CELL_TYPE) return 0.0;
  PositionList pos;
  borderPositions(g, face, b, FILL_NODES, pos);
  const arma::Mat<double> Xb = selectColumns(X, pos);
  const OvCellGeometry bg(t);
  return face ? bg.area(Xb) : bg.length(Xb);
}

arma::Col<double> normalised(const arma::Col<double>& v)
{
  const double l = arma::norm(v);
  return l > 0.0 ? arma::Col<double>(v / l) : v;
}

// Components 0 .. n-1 of a node coordinate, zero-padded to n.
arma::Col<double> point(const OvValueAccessor* acc, int node, int n)
{
  const int len = acc->info()->size();
  const double* v = acc->valueAt(node, nullptr);
  arma::Col<double> p(n, arma::fill::zeros);
  for (int j = 0; j < n && j < len; ++j) p[j] = v[j];
  return p;
}

arma::Col<double> cross3(const arma::Col<double>& a, const arma::Col<double>& b)
{
  return arma::cross(arma::vec3(a.head(3)), arma::vec3(b.head(3)));
}

// det J, generalised to sqrt(det(J J^T)) for a surface or line in a larger space.
double jacobianMeasure(const arma::Mat<double>& J)
{
  if (J.is_square()) return arma::det(J);
  const arma::Mat<double> G = J.n_rows < J.n_cols ? arma::Mat<double>(J * J.t()) : arma::Mat<double>(J.t() * J);
  return std::sqrt(std::max(0.0, arma::det(G)));
}

}  // namespace

OvCellGeometry OvCell::geometry() const
{
  return OvCellGeometry(type(), 0, 0);
}

int OvCell::numGhostNodes() const { return 0; }
int OvCell::totalNumNodes() const { return numNodes() + numGhostNodes(); }
bool OvCell::setNodes(const int*) { return false; }
int OvCell::addGhostNode(int) { return -1; }
void OvCell::removeGhostNode(int) {}
bool OvCell::setProperties(const int*, int) { return false; }
void OvCell::replaceCellId(int, bool) {}
void OvCell::replaceGhostNodes(const int*, int) {}

const char* OvCell::typeToStr(OvCellType type)
{
  return OvCellGeometry(type).typeName();
}

int OvCell::typeToNumNodes(OvCellType type)
{
  return OvCellGeometry(type).numNodes();
}

int OvCell::strToType(const QString& name)
{
  const QString lower = name.toLower();
  for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
    if (lower == QLatin1String(typeToStr(OvCellType(t)))) return t;
  return -1;
}

void OvCell::fillNodeMatrix(const OvValueAccessor* acc, arma::Mat<double>& X, bool transposed,
                            OvCellFillMode mode) const
{
  PositionList pos;
  cellPositions(this, mode, pos);
  fillFromPositions(this, acc, pos, X, transposed);
}

void OvCell::fillEdgeNodeMatrix(const OvValueAccessor* acc, arma::Mat<double>& X, int edge, bool transposed,
                                OvCellFillMode mode) const
{
  PositionList pos;
  borderPositions(geometry(), false, edge, mode, pos);
  fillFromPositions(this, acc, pos, X, transposed);
}

void OvCell::fillFaceNodeMatrix(const OvValueAccessor* acc, arma::Mat<double>& X, int face, bool transposed,
                                OvCellFillMode mode) const
{
  PositionList pos;
  borderPositions(geometry(), true, face, mode, pos);
  fillFromPositions(this, acc, pos, X, transposed);
}

void OvCell::fillDeformedNodeMatrix(const OvValueAccessor* coordAcc, const OvValueAccessor* dispAcc,
                                    arma::Mat<double>& X, arma::Col<double>& u, bool transposed,
                                    OvCellFillMode mode) const
{
  PositionList pos;
  cellPositions(this, mode == FILL_VERTICES ? FILL_VERTICES : FILL_NODES, pos);
  fillDeformed(this, coordAcc, dispAcc, pos, X, u, transposed);
}

void OvCell::fillDeformedEdgeNodeMatrix(const OvValueAccessor* coordAcc, const OvValueAccessor* dispAcc,
                                        arma::Mat<double>& X, arma::Col<double>& u, int edge,
                                        bool transposed, OvCellFillMode mode) const
{
  PositionList pos;
  borderPositions(geometry(), false, edge, mode, pos);
  fillDeformed(this, coordAcc, dispAcc, pos, X, u, transposed);
}

void OvCell::fillDeformedFaceNodeMatrix(const OvValueAccessor* coordAcc, const OvValueAccessor* dispAcc,
                                        arma::Mat<double>& X, arma::Col<double>& u, int face,
                                        bool transposed, OvCellFillMode mode) const
{
  PositionList pos;
  borderPositions(geometry(), true, face, mode, pos);
  fillDeformed(this, coordAcc, dispAcc, pos, X, u, transposed);
}

bool OvCell::linearRoute(OvCellGeometryMode mode) const
{
  return mode == GEOMETRY_LINEAR && geometry().order() != 1;
}

OvCellGeometry OvCell::measureGeometry(OvCellGeometryMode mode) const
{
  const OvCellGeometry g = geometry();
  return linearRoute(mode) ? OvCellGeometry(g.linearElement()) : g;
}

void OvCell::fillMeasureMatrix(const OvValueAccessor* coordAcc, arma::Mat<double>& X,
                               OvCellGeometryMode mode) const
{
  fillNodeMatrix(coordAcc, X, true, linearRoute(mode) ? FILL_VERTICES : FILL_NODES);
}

namespace {
// X restricted to the nodes of the measured geometry (throws when X is short).
arma::Mat<double> measureColumns(const arma::Mat<double>& X, const OvCellGeometry& g, bool linear)
{
  // Checked here: the release build leaves out Armadillo's bounds checks.
  if (linear && X.n_cols < arma::uword(g.numNodes()))
    throw std::logic_error("OvCell: fewer node columns than the cell's corners");
  return linear ? arma::Mat<double>(X.head_cols(g.numNodes())) : X;
}
}  // namespace

double OvCell::length(const arma::Mat<double>& X, int edge, OvCellGeometryMode mode) const
{
  const OvCellGeometry g = measureGeometry(mode);
  const arma::Mat<double> Xm = measureColumns(X, g, linearRoute(mode));
  if (g.isLine() || (g.isInterface() && g.isSurface())) return g.length(Xm);
  return borderMeasure(g, Xm, false, edge);
}

double OvCell::area(const arma::Mat<double>& X, int face, OvCellGeometryMode mode) const
{
  const OvCellGeometry g = measureGeometry(mode);
  if (g.isLine() || (g.isInterface() && g.isSurface())) return 0.0;
  const arma::Mat<double> Xm = measureColumns(X, g, linearRoute(mode));
  if (g.isSurface() || g.isInterface()) return g.area(Xm);
  return borderMeasure(g, Xm, true, face);
}

double OvCell::volume(const arma::Mat<double>& X, OvCellGeometryMode mode) const
{
  const OvCellGeometry g = measureGeometry(mode);
  if (!g.isSolid() || g.isInterface()) return 0.0;
  return g.volume(measureColumns(X, g, linearRoute(mode)));
}

void OvCell::centroidCartesian(const arma::Mat<double>& X, arma::Col<double>& c, OvCellGeometryMode mode) const
{
  const OvCellGeometry g = measureGeometry(mode);
  g.centroidCartesian(measureColumns(X, g, linearRoute(mode)), c);
}

double OvCell::characteristicDimension(const arma::Mat<double>& X, OvCellGeometryMode mode) const
{
  const OvCellGeometry g = geometry();
  if (g.isLine()) return length(X, 0, mode);
  if (g.isSurface()) return g.isInterface() ? length(X, 0, mode) : area(X, 0, mode);
  return g.isInterface() ? area(X, 0, mode) : volume(X, mode);
}

double OvCell::characteristicLength(const arma::Mat<double>& X, OvCellGeometryMode mode) const
{
  const OvCellGeometry g = geometry();
  if (g.isLine()) return length(X, 0, mode);
  if (g.isSurface()) return g.isInterface() ? length(X, 0, mode) : std::sqrt(area(X, 0, mode));
  return g.isInterface() ? std::sqrt(area(X, 0, mode)) : std::cbrt(volume(X, mode));
}

double OvCell::length(const OvValueAccessor* coordAcc, int edge, OvCellGeometryMode mode) const
{
  arma::Mat<double> X;
  fillMeasureMatrix(coordAcc, X, mode);
  return length(X, edge, mode);
}

double OvCell::area(const OvValueAccessor* coordAcc, int face, OvCellGeometryMode mode) const
{
  arma::Mat<double> X;
  fillMeasureMatrix(coordAcc, X, mode);
  return area(X, face, mode);
}

double OvCell::volume(const OvValueAccessor* coordAcc, OvCellGeometryMode mode) const
{
  arma::Mat<double> X;
  fillMeasureMatrix(coordAcc, X, mode);
  return volume(X, mode);
}

void OvCell::centroidCartesian(const OvValueAccessor* coordAcc, arma::Col<double>& c,
                               OvCellGeometryMode mode) const
{
  arma::Mat<double> X;
  fillMeasureMatrix(coordAcc, X, mode);
  centroidCartesian(X, c, mode);
}

double OvCell::characteristicDimension(const OvValueAccessor* coordAcc, OvCellGeometryMode mode) const
{
  arma::Mat<double> X;
  fillMeasureMatrix(coordAcc, X, mode);
  return characteristicDimension(X, mode);
}

double OvCell::characteristicLength(const OvValueAccessor* coordAcc, OvCellGeometryMode mode) const
{
  arma::Mat<double> X;
  fillMeasureMatrix(coordAcc, X, mode);
  return characteristicLength(X, mode);
}

bool OvCell::isValid(const OvValueAccessor* coordAcc, double tol) const
{
  const int n = numNodes();
  const int size = coordAcc->size();
  const OvCellGeometry g = geometry();
  for (int i = 0; i < n; ++i) {
    const int node = nodeIndex(i);
    if (node < 0 || node >= size) return false;
    if (!g.isInterface())
      for (int j = 0; j < i; ++j)
        if (nodeIndex(j) == node) return false;
  }
  arma::Mat<double> X;
  fillNodeMatrix(coordAcc, X, true, FILL_NODES);
  return g.isValid(X, tol);
}

double OvCell::quality(const OvValueAccessor* coordAcc, double tol) const
{
  const OvShape* shape = OvShape::shapeFromElementType(type(), 0, 0);
  const OvIntegrationRule* rule = OvCellGeometry::geometryInfo(type())->cellIntegrationRule();
  if (rule->numNaturalCoord() == 1) return 1.0;
  arma::Mat<double> X, J;
  fillNodeMatrix(coordAcc, X, true, FILL_NODES);
  arma::Col<double> nat;
  if (rule->numPoints() == 1) {
    shape->naturalCenter(nat);
    shape->jacobian(nat, X, J, false);
    return geometry().quality(J, tol);
  }
  double minDet = std::numeric_limits<double>::max();
  double maxDet = std::numeric_limits<double>::lowest();
  double weight;
  for (int i = 0; i < rule->numPoints(); ++i) {
    rule->integrationPoint(i, nat, &weight);
    shape->jacobian(nat, X, J, false);
    const double d = jacobianMeasure(J);
    if (d < tol) return 0.0;
    minDet = std::min(minDet, d);
    maxDet = std::max(maxDet, d);
  }
  return minDet / maxDet;
}

bool OvCell::contains(const OvValueAccessor* coordAcc, const arma::Col<double>& p) const
{
  arma::Mat<double> X;
  fillNodeMatrix(coordAcc, X, true, FILL_NODES);
  return geometry().contains(X, p);
}

OvCell* OvCell::adjacentCell(int border, int* adjBorder) const
{
  const OvCellMeshTopology* topo = mesh()->topology(true);
  return topo ? topo->adjacentCell(this, border, adjBorder) : nullptr;
}

// ---------------------------------------------------------------- OvElement

const OvShape* OvElement::shape() const
{
  return OvShape::shapeFromElementType(type(), 0, 0);
}

const OvShape* OvElement::linearShape() const
{
  return OvShape::linearShapeFromElementType(type(), 0, 0);
}

void OvElement::naturalCenter(arma::Col<double>& c) const
{
  shape()->naturalCenter(c);
}

namespace {

// The border's tangent along a direction of the element's natural
// coordinates at a point: X (one column per node) times dN times the direction.
arma::Col<double> naturalTangent(const arma::Mat<double>& X, const arma::Mat<double>& dN,
                                 const arma::Col<double>& dir)
{
  return X * (dN * dir);
}

}  // namespace

void OvElement::borderNormal(const OvValueAccessor* coordAcc, int border, const arma::Col<double>* natural,
                             arma::Col<double>& n) const
{
  const OvCellGeometry g = geometry();
  const int order = g.order();
  // Cell types placed in 3D space take their normal in the plane of the cell.
  const bool in3D = g.numCoord() == 3 && !g.isSolid();
  const int dim = in3D ? 3 : 2;
  // On a curved border the chord's normal is wrong everywhere but at one
  // point: with a natural point, take the normal of the tangents there.
  const OvShape* s = natural && !g.isLine() && !in3D ? shape() : nullptr;
  if (s && s->numFunctions() == numNodes() && order > 1) {
    const int d = g.isSolid() ? 3 : 2;
    arma::Mat<double> X(d, numNodes());
    for (int i = 0; i < numNodes(); ++i)
      X.col(i) = point(coordAcc, nodeIndex(i), d);
    arma::Mat<double> dN;
    s->shapePartials(*natural, dN, false);
    arma::Col<double> chord;
    borderNormal(coordAcc, border, nullptr, chord);
    arma::Col<double> a, b, c;
    arma::Col<double> m;
    if (!g.isSolid() && s->translateEdgePoint(border, arma::Col<double>{-1.0}, a) &&
        s->translateEdgePoint(border, arma::Col<double>{1.0}, b)) {
      const arma::Col<double> t = naturalTangent(X, dN, b - a);
      m = arma::Col<double>({t[1], -t[0]});
    } else if (g.isSolid() && s->translateFacePoint(border, arma::Col<double>{0.0, 0.0}, a) &&
               s->translateFacePoint(border, arma::Col<double>{1.0, 0.0}, b) &&
               s->translateFacePoint(border, arma::Col<double>{0.0, 1.0}, c)) {
      m = cross3(naturalTangent(X, dN, b - a), naturalTangent(X, dN, c - a));
    }
    const double len = m.is_empty() ? 0.0 : arma::norm(m);
    if (len > 0.0) {
      // Outward as the chord's normal is.
      n = arma::dot(m, chord) < 0.0 ? arma::Col<double>(-m / len) : arma::Col<double>(m / len);
      return;
    }
  }
  if (g.isLine()) {
    const arma::Col<double> t = normalised(point(coordAcc, nodeIndex(1), dim) - point(coordAcc, nodeIndex(0), dim));
    n = border == 0 ? arma::Col<double>(-t) : t;
  } else if (g.isSurface()) {
    const arma::Col<double> a = point(coordAcc, nodeIndex(g.edgeNode(border, 0)), dim);
    const arma::Col<double> b = point(coordAcc, nodeIndex(g.edgeNode(border, order)), dim);
    const arma::Col<double> d = b - a;
    if (in3D) {
      const arma::Col<double> x0 = point(coordAcc, nodeIndex(0), 3);
      const arma::Col<double> face = normalised(
          cross3(point(coordAcc, nodeIndex(1), 3) - x0, point(coordAcc, nodeIndex(2), 3) - x0));
      n = normalised(cross3(normalised(d), face));
    } else {
      n = normalised(arma::Col<double>({d[1], -d[0]}));
    }
  } else {
    const arma::Col<double> p = point(coordAcc, nodeIndex(g.faceNode(border, 0)), 3);
    const arma::Col<double> q = point(coordAcc, nodeIndex(g.faceNode(border, order)), 3);
    const arma::Col<double> r = point(coordAcc, nodeIndex(g.faceNode(border, 2 * order)), 3);
    n = normalised(cross3(q - p, r - p));
  }
}

bool OvElement::borderNormalIsConstant(int) const
{
  return true;
}

void OvElement::borderTangent(const OvValueAccessor* coordAcc, int border, arma::Col<double>& t) const
{
  const OvCellGeometry g = geometry();
  if (g.isSolid()) return;
  int a, b, dim;
  if (g.isLine()) {
    // The tangent of the cell itself, from its first to its last end node.
    a = g.firstEdgeNode(0);
    b = g.lastEdgeNode(0);
    dim = std::min(3, coordAcc->info()->size());
  } else {
    a = g.edgeNode(border, 0);
    b = g.edgeNode(border, g.order());
    dim = g.numCoord() == 3 ? 3 : 2;
  }
  t = normalised(point(coordAcc, nodeIndex(b), dim) - point(coordAcc, nodeIndex(a), dim));
}

// --------------------------------------------------------------- OvHElement

OvCellGeometry OvHElement::geometry() const
{
  return OvCellGeometry(type(), hPOrder(), hQOrder());
}

const OvShape* OvHElement::shape() const
{
  return OvShape::shapeFromElementType(type(), hPOrder(), hQOrder());
}

const OvShape* OvHElement::linearShape() const
{
  return OvShape::linearShapeFromElementType(type(), hPOrder(), hQOrder());
}
