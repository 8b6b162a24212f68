// The cell and integration-point tables of OvPrintUtils. They read meshes,
// cells and rules, so they are built with the mesh area.

#include "utils/OvPrintUtils.h"

#include "geometry/OvIntegrationRule.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellMesh.h"
#include "mesh/OvElementMesh.h"
#include "model/OvCellAccessor.h"
#include "model/OvGaussAccessor.h"
#include "model/OvPropertySet.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "utils/print/OvPrintTableText.h"

#include <unit/Unit.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// Keeps the order of proxies, so entry j of the result belongs to data column j.
template <class P> QList<OvValueAccessor*> wrapped(const QList<P*>& proxies)
{
  QList<OvValueAccessor*> list;
  for (P* p : proxies) list << p->accessor();
  return list;
}

template <class P> bool anyFunctions(const QList<P*>& proxies)
{
  for (P* p : proxies)
    if (p->info()->canStoreFunctions()) return true;
  return false;
}

// (x,y,z) with each coordinate in 9 characters, 4 decimals.
QString pointText(const arma::Col<double>& p)
{
  QString text;
  for (arma::uword k = 0; k < p.n_elem; ++k) text += QString("%1,").arg(p(k), 9, 'f', 4);
  text.chop(1);
  return "(" + text + ")";
}

// The largest number of natural coordinates of the types present.
int maxNaturalCoord(const OvElementMesh* mesh)
{
  // A type without a shape is skipped; the result is 0 when no type is left.
  int d = 0;
  const int* counts = mesh->numCellTypes();
  for (int t = 0; t < OV_NUM_CELL_TYPES; ++t)
    if (counts[t])
      if (const OvShape* s = OvShape::shapeFromElementType(OvCellType(t), mesh->hPOrder(), mesh->hQOrder()))
        d = std::max(d, s->numNaturalCoord());
  return d;
}

}  // namespace

using OvPrintTableText::numberWidth;
using OvPrintTableText::valueCellText;

// Builds the leading columns first, adding a heading and a width together, then prints one row per
// cell. The row texts further down must be added under the same options and in the same order, or
// they land under the wrong heading. A negative evalPoint stands for the cell's centre, any other
// for that integration point of rule set 0.
void OvPrintUtils::printCellTable(const OvCellMesh* mesh, const QList<OvCellAccessor*>& accessors,
                                  const QString& title, const QList<int>& widths, int evalPoint)
{
  const int numCells = mesh->numCells();
  const auto* elements = qobject_cast<const OvElementMesh*>(mesh);
  const bool functions = anyFunctions(accessors);
  QStringList leading;
  QList<int> sizes;
  if (isOn(PrintLineNumbers)) {
    leading << "#";
    sizes << numberWidth(numCells);
  }
  if (isOn(PrintCellType)) {
    leading << QObject::tr("Type");
    sizes << 10;
  }
  const bool geometry = isOn(PrintNodeGeometry), ghosts = isOn(PrintNodeGhost);
  const bool markGhost = ghosts && isOn(PrintMarkGhost);
  if (isOn(PrintCellNodes)) {
    int k = 0, m = 0;
    if (geometry && ghosts) {
      k = mesh->maxTotalNumCellNodes();
      // Ordinary and ghost nodes are each printed with their own 1-based numbers, so the larger
      // count sets the digits, not the sum.
      m = std::max(mesh->numNodes(), mesh->numGhostNodes());
    } else if (ghosts) {
      k = mesh->maxNumCellGhostNodes();
      m = mesh->numGhostNodes();
    } else if (geometry) {
      k = mesh->maxNumCellNodes();
      m = mesh->numNodes();
    }
    leading << QObject::tr("Nodes");
    // With 3 digits and 8 nodes, numbers and commas take 32 characters, or 31 without the last
    // comma. The ghost mark puts a bar and two blanks in place of one comma, which gives 33. With
    // no nodes, 5 fits the heading.
    sizes << (k >= 1 ? (numberWidth(m) + 1) * k + (markGhost ? 1 : -1) : 5);
  }
  if (isOn(PrintCellActive)) {
    leading << QObject::tr("Active");
    sizes << 6;
  }
  const bool pointColumn = isOn(PrintEvalPoint) && functions;
  // Only an element mesh has integration rules. The row loop relies on this when it uses elements
  // for a non-negative evalPoint.
  if (!elements) evalPoint = -1;
  if (pointColumn) {
    leading << QObject::tr("Eval. Point");
    // pointText needs 9 characters per coordinate, the commas between them and two brackets: 27 +
    // 2 + 2 = 31 for three.
    sizes << 10 * (elements ? maxNaturalCoord(elements) : mesh->nodeCoordInfo()->size()) + 1;
  }
  QList<OvPropertySet*> propertySets;
  if (isOn(PrintPropertySets)) propertySets = mesh->propertySets();
  QList<QStringList> rowIds;
  for (OvPropertySet* set : propertySets) {
    leading << set->id();
    sizes << std::max(set->id().size(), 12);
    // Read once here; each cell then only looks up its row by index.
    rowIds << set->valueIds();
  }

  const QList<OvValueAccessor*> values = wrapped(accessors);
  // Stays empty when the option is off; value(j) below then gives an empty map.
  QList<QMap<double, QString>> constNames;
  if (isOn(PrintConstMap)) buildReverseConstMaps(values, constNames);
  addDataColumnSizes(values, widths, sizes);
  const int tableWidth = printColumnHeaders(title, leading, values, sizes);
  logMarker(QStringLiteral("%Orva_BEGIN"));

  std::unique_ptr<OvValueAccessor> coordAcc(functions ? mesh->nodeCoordAccessor(Unit(), *_logger) : nullptr);
  std::vector<int> nodes(size_t(std::max(mesh->maxTotalNumCellNodes(), 1)));
  arma::Col<double> point;
  const int numLeading = leading.size();
  for (int c = 0; c < numCells; ++c) {
    const OvCell* cell = mesh->cell(c);
    if (isOn(PrintActiveOnly) && !cell->isActive()) continue;
    bool evaluated = true;
    if (functions) {
      if (evalPoint < 0) {
        if (elements) static_cast<const OvElement*>(cell)->naturalCenter(point);
        else cell->centroidCartesian(coordAcc.get(), point, GEOMETRY_DEFAULT);
      } else {
        const OvIntegrationRule* rule = elements->elementIntegrationRule(cell->type(), 0);
        // Rules differ in size between cell types: evalPoint 4 exists in a rule of 8 points but
        // not in one of 4, whose cells then show NA.
        evaluated = evalPoint < rule->numPoints();
        double weight;
        if (evaluated) rule->integrationPoint(evalPoint, point, &weight);
      }
    }
    QStringList texts;
    // Numbered by position in the mesh, so skipped inactive cells leave gaps.
    if (isOn(PrintLineNumbers)) texts << QString::number(c + 1);
    if (isOn(PrintCellType)) texts << QString(OvCell::typeToStr(cell->type()));
    if (isOn(PrintCellNodes)) {
      const int count = cell->numNodes(), total = cell->totalNumNodes();
      if (nodes.size() < size_t(total)) nodes.resize(size_t(total));
      cell->nodes(nodes.data(), true);
      QString list;
      // Ordinary nodes fill the first count entries and ghosts the rest. Nodes 0 and 4 with ghost
      // 2 print as 1,5 | 3 when marked, and as | 3 when only ghosts are shown. With neither kind
      // chosen the range is empty.
      for (int i = geometry ? 0 : count; i < (ghosts ? total : count); ++i) {
        if (markGhost && i == count) {
          if (list.endsWith(',')) list.chop(1);
          list += list.isEmpty() ? "| " : " | ";
        }
        list += QString::number(OvMesh::clearGhostFlag(nodes[size_t(i)]) + 1) + ",";
      }
      if (list.endsWith(',')) list.chop(1);
      texts << list;
    }
    if (isOn(PrintCellActive)) texts << (cell->isActive() ? "true" : "false");
    if (pointColumn) texts << (evaluated ? pointText(point) : QStringLiteral("NA"));
    // value() gives an empty text for an index outside the set's rows, so such a cell shows a
    // blank.
    for (int s = 0; s < propertySets.size(); ++s) texts << rowIds[s].value(cell->propertyIndex(s));
    // Only the leading texts are present yet; data texts are padded as they are added.
    for (int k = 0; k < texts.size(); ++k) texts[k] = texts[k].rightJustified(sizes.at(k));
    const arma::Col<double>* coord = functions ? &point : nullptr;
    for (int j = 0; j < accessors.size(); ++j) {
      const int w = sizes.at(numLeading + j);
      if (!evaluated) {
        texts << center(QStringLiteral("NA"), w);
        continue;
      }
      const OvCellAccessor* acc = accessors[j];
      const OvValueInfo* info = acc->info();
      texts << valueCellText(
                   _options, info, constNames.value(j), acc->isFunction(cell),
                   [&] { return acc->scalarValueAt(cell, coord, evalPoint); },
                   [&](bool evalFunctions, bool defNil) {
                     return acc->valueStr(cell, evalFunctions, defNil, info->fieldWidth(), info->format(),
                                          info->precision(), coord, evalPoint);
                   })
                   .rightJustified(w);
    }
    logLine(texts.join(' '));
  }
  logMarker(QStringLiteral("%Orva_END"));
  logTrailer(tableWidth, true);
}

// Prints one row per cell and integration point. When the values use several rule sets, a cell
// gets as many rows as its largest rule has points: rules of 4 and 1 points give 4 rows, and the
// value with the smaller rule shows NA in three of them.
void OvPrintUtils::printGaussTable(const OvElementMesh* mesh, const QList<OvGaussAccessor*>& accessors,
                                   const QString& title, const QList<int>& widths)
{
  if (accessors.isEmpty()) return;
  // The set drops duplicates and sorts: rule sets 2, 0, 2 become 0, 2.
  std::set<int> ruleSetsSeen;
  for (const OvGaussAccessor* acc : accessors) ruleSetsSeen.insert(acc->info()->ruleSet());
  const std::vector<int> ruleSets(ruleSetsSeen.begin(), ruleSetsSeen.end());
  const bool single = ruleSets.size() == 1;
  const int* counts = mesh->numCellTypes();
  int maxPoints[OV_NUM_CELL_TYPES] = {};
  qint64 total = 0;
  for (int t = 0; t < OV_NUM_CELL_TYPES; ++t) {
    if (!counts[t]) continue;
    for (int r : ruleSets) maxPoints[t] = std::max(maxPoints[t], mesh->elementIntegrationRule(OvCellType(t), r)->numPoints());
    // Inactive cells count too, so the number column can be wider than needed but not too narrow.
    total += qint64(counts[t]) * maxPoints[t];
  }
  const int numCells = mesh->numCells();

  QStringList leading;
  QList<int> sizes;
  if (isOn(PrintLineNumbers)) {
    leading << "#";
    sizes << (total == 0 ? 1 : QString::number(total).size());
  }
  leading << "Elem.IP";
  // Room for the cell number, a dot and two digits: 7 leaves 4 for the cell, so cell 12, point 3
  // prints as 12.03 after two blanks.
  sizes << (numCells < 10000 ? 7 : numberWidth(numCells) + 3);
  const int ipWidth = sizes.last();
  if (isOn(PrintCellType)) {
    leading << QObject::tr("Type");
    sizes << 10;
  }
  if (isOn(PrintCellActive)) {
    leading << QObject::tr("Active");
    sizes << 6;
  }
  const QString multi = QObject::tr("Multi rule sets");
  if (isOn(PrintEvalPoint)) {
    leading << QObject::tr("Int. Point");
    // With several rule sets one row stands for different points, so a fixed text replaces the
    // coordinates.
    sizes << (single ? 10 * maxNaturalCoord(mesh) + 1 : multi.size());
  }

  const QList<OvValueAccessor*> values = wrapped(accessors);
  QList<QMap<double, QString>> constNames;
  if (isOn(PrintConstMap)) buildReverseConstMaps(values, constNames);
  addDataColumnSizes(values, widths, sizes);
  const int tableWidth = printColumnHeaders(title, leading, values, sizes);
  logMarker(QStringLiteral("%Orva_BEGIN"));

  const int numLeading = leading.size();
  std::vector<const OvIntegrationRule*> rules(ruleSets.size(), nullptr);
  std::vector<int> ruleIndex;  // position in ruleSets of each accessor's rule set
  for (const OvGaussAccessor* acc : accessors)
    ruleIndex.push_back(int(std::find(ruleSets.begin(), ruleSets.end(), acc->info()->ruleSet()) - ruleSets.begin()));
  // Matches no cell type, so the first printed cell fetches its rules; later ones do so only when
  // the type changes.
  int lastType = -1;
  int counter = 1;
  arma::Col<double> natural;
  double weight;
  for (int c = 0; c < numCells; ++c) {
    const OvCell* cell = mesh->cell(c);
    if (isOn(PrintActiveOnly) && !cell->isActive()) continue;
    const OvCellType type = cell->type();
    if (type != lastType) {
      for (size_t r = 0; r < ruleSets.size(); ++r) rules[r] = mesh->elementIntegrationRule(type, ruleSets[r]);
      lastType = type;
    }
    for (int p = 0; p < maxPoints[type]; ++p) {
      // With one rule set maxPoints is that rule's own size, so p is valid and one point serves
      // the whole row.
      if (single) rules[0]->integrationPoint(p, natural, &weight);
      QStringList texts;
      if (isOn(PrintLineNumbers)) texts << QString::number(counter);
      // Counts rows, not cells, and has no gaps for skipped cells.
      ++counter;
      texts << QString("%1.%2").arg(c + 1, ipWidth - 3).arg(p + 1, 2, 10, QChar('0'));
      if (isOn(PrintCellType)) texts << QString(OvCell::typeToStr(type));
      if (isOn(PrintCellActive)) texts << (cell->isActive() ? "true" : "false");
      if (isOn(PrintEvalPoint)) texts << (single ? pointText(natural) : multi);
      for (int k = 0; k < texts.size(); ++k) texts[k] = texts[k].rightJustified(sizes.at(k));
      for (int j = 0; j < accessors.size(); ++j) {
        const int w = sizes.at(numLeading + j);
        const OvIntegrationRule* rule = rules[size_t(ruleIndex[size_t(j)])];
        if (p >= rule->numPoints()) {
          texts << center(QStringLiteral("NA"), w);
          continue;
        }
        // Point p can lie elsewhere in another rule set, so natural is refilled for each value
        // before the lambdas below, which capture it by reference, read it.
        if (!single) rule->integrationPoint(p, natural, &weight);
        const OvGaussAccessor* acc = accessors[j];
        const OvValueInfo* info = acc->info();
        texts << valueCellText(
                     _options, info, constNames.value(j), acc->isFunction(cell, p),
                     [&] { return acc->scalarValueAt(cell, p, &natural); },
                     [&](bool evalFunctions, bool defNil) {
                       return acc->valueStr(cell, p, evalFunctions, defNil, info->fieldWidth(), info->format(),
                                            info->precision(), &natural);
                     })
                     .rightJustified(w);
      }
      logLine(texts.join(' '));
    }
  }
  logMarker(QStringLiteral("%Orva_END"));
  logTrailer(tableWidth, true);
}
