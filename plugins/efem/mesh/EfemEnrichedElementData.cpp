/*
 * Keeps an element's pieces, their numbering of Gauss points and the integration rule in step.
 * Regular pieces come first and fracture pieces after them, and each piece's firstGaussPoint is
 * the sum of the point counts before it. The rule holds points for the regular pieces only, so
 * adding, removing or moving one of these changes the rule as well. The remaining methods edit
 * plain lists beside the pieces and do not touch that numbering.
 */
#include "mesh/EfemEnrichedElementData.h"

#include "model/OvElementDof.h"

EfemEnrichedElementData::EfemEnrichedElementData(EfemIntegrationRule* rule) : rule(rule) {}

EfemEnrichedElementData::~EfemEnrichedElementData()
{
    delete rule;
    // Needs the full type from model/OvElementDof.h, since the header only declares the class.
    delete elementDof;
    qDeleteAll(subElements);
}

void EfemEnrichedElementData::elementCutPosition(arma::mat& out, int i) const
{
    if (!elementCutPositions.isEmpty())
        out = elementCutPositions[i];
}

void EfemEnrichedElementData::indexPair(QPair<int, int>& out, int i) const
{
    out = indexPairs.isEmpty() ? qMakePair(9, 9) : indexPairs[i];
}

int EfemEnrichedElementData::addSubElement(OvCellType parentType, EfemSubElement* sub,
                                           const OvIntegrationRule& subRule)
{
    // A regular piece goes in behind the last regular one, a fracture piece at the very end. With
    // regular pieces of 3 points at 0 and 3 and a fracture piece at 6, a new regular piece of 3
    // points takes position 2 and first point 6, and the fracture piece moves to 9.
    const int p = sub->isFracture() ? subElements.size() : numRegularSubElements;
    subElements.insert(p, sub);
    sub->firstGaussPoint =
        p == 0 ? 0 : subElements[p - 1]->firstGaussPoint + subElements[p - 1]->numGaussPoints;
    sub->numGaussPoints = subRule.numPoints();
    if (sub->isFracture())
        return p;
    rule->addSubElementPoints(parentType, sub->cellType(), sub->nodeCoordinates, subRule, p);
    ++numRegularSubElements;
    // The fracture pieces move up behind the new regular points.
    for (int i = numRegularSubElements; i < subElements.size(); ++i)
        subElements[i]->firstGaussPoint += sub->numGaussPoints;
    return p;
}

void EfemEnrichedElementData::removeSubElement(int i)
{
    EfemSubElement* r = subElements.takeAt(i);
    // i is still compared with the old count, so this must come before the decrement. A fracture
    // piece has no points in the rule.
    if (i < numRegularSubElements) {
        --numRegularSubElements;
        rule->removeSubElementPoints(r->firstGaussPoint, r->numGaussPoints, 1);
    }
    // After takeAt, position i holds the piece that followed the removed one.
    for (int k = i; k < subElements.size(); ++k)
        subElements[k]->firstGaussPoint -= r->numGaussPoints;
    delete r;
}

void EfemEnrichedElementData::clearSubElements()
{
    qDeleteAll(subElements);
    subElements.clear();
    numRegularSubElements = 0;
    rule->clear();
}

// The piece keeps its point range, so subRule must give as many points as when the piece was
// added.
bool EfemEnrichedElementData::updateSubElementCoordinates(OvCellType parentType, EfemSubElement* sub,
                                                          const OvIntegrationRule& subRule,
                                                          const arma::mat& coordinates)
{
    sub->nodeCoordinates = coordinates;
    if (sub->isFracture())
        return true;
    return rule->updateSubElementPoints(sub->firstGaussPoint, parentType, sub->cellType(), sub->nodeCoordinates,
                                        subRule, -1) != 0;
}

void EfemEnrichedElementData::splitFractureSegment(int i, const arma::mat& a, const arma::mat& b)
{
    fractureSegments[i] = a;
    fractureSegments.insert(i + 1, b);
}

// The first call on an empty list ignores i and fills position 0.
void EfemEnrichedElementData::setCutPointCount(int value, int i)
{
    if (cutPointCounts.isEmpty())
        cutPointCounts.append(value);
    else
        cutPointCounts[i] = value;
}

void EfemEnrichedElementData::setKeyedMatrices(const QList<arma::mat>& matrices, double key, bool atEnd)
{
    for (KeyedMatrices& e : keyedMatrixList) {
        // Keys are compared exactly, so one that differs by rounding adds a new entry. On a match
        // the entry keeps its place and atEnd has no effect.
        if (e.key == key) {
            e.matrices = matrices;
            return;
        }
    }
    add(keyedMatrixList, KeyedMatrices{key, matrices}, atEnd);
}

void EfemEnrichedElementData::clearSideNodeLists()
{
    topNodeLists.clear();
    bottomNodeLists.clear();
}

void EfemEnrichedElementData::clearKeyedNodeLists()
{
    keyedNodeLists.clear();
    keyedTopNodeLists.clear();
    keyedBottomNodeLists.clear();
}

void EfemEnrichedElementData::sidePair(QList<QPair<quint8, quint8>>& out, int i) const
{
    if (i >= 0 && i < sidePairs.size())
        out.append(sidePairs[i]);
}

void EfemEnrichedElementData::flag(bool& out, int i) const
{
    if (i >= 0 && i < flags.size())
        out = flags[i];
}

int EfemEnrichedElementData::fractureSegmentOfPiece(int k) const
{
    int s = 0;
    for (; s < fractureSegments.size(); ++s) {
        // The first entry of a segment is not counted as a point. With segments of 5 and 7 entries
        // (4 and 6 points), piece 0 lies on segment 0, pieces 1 to 6 on segment 1, and piece 8
        // gives 2 + 1 = 3.
        const int points = int(fractureSegments[s].n_elem) - 1;
        const int pieces = points >= 5 ? points : 1;
        if (k < pieces)
            return s;
        k -= pieces;
    }
    return s + k;
}
