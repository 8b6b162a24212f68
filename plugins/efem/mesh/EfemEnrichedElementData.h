#pragma once
// The enrichment of one element: its sub-elements (regular ones first, then
// fracture ones, each group in the order added), the integration rule over
// the regular ones, the map of its enriched degrees of freedom, and the
// lists that fracture pre- and post-processing fill and the enriched physics
// read. Index arguments are the caller's to check, except where a result for
// a short list is stated. Changed by main-thread steps; the physics write
// only flags and elementDof, each for its own element.

#include "mesh/EfemIntegrationRule.h"
#include "mesh/EfemSubElement.h"

#include <QList>
#include <QPair>

class OvElementDof;

class EfemEnrichedElementData
{
public:
    struct KeyedMatrices {
        double key;
        QList<arma::mat> matrices;
    };
    struct KeyedNodeList {
        int key;
        QList<QList<int>> nodes;
    };

    // Takes the rule over.
    explicit EfemEnrichedElementData(EfemIntegrationRule* rule);
    virtual ~EfemEnrichedElementData();
    EfemEnrichedElementData(const EfemEnrichedElementData&) = delete;
    EfemEnrichedElementData& operator=(const EfemEnrichedElementData&) = delete;

    virtual void cutPoint(arma::mat& out, int i) const { out = cutPoints[i]; }
    virtual void fractureSegment(arma::mat& out, int i) const { out = fractureSegments[i]; }
    virtual void elementMatrix(arma::mat& out, int i) const { out = elementMatrices[i]; }
    virtual void setElementMatrix(const arma::mat& m, int i) { elementMatrices[i] = m; }
    // Leaves out alone when there is none.
    virtual void elementCutPosition(arma::mat& out, int i) const;
    // 0 when there is none.
    virtual void cutPointCount(int& out, int i) const { out = cutPointCounts.isEmpty() ? 0 : cutPointCounts[i]; }
    // (9, 9) when there is none.
    virtual void indexPair(QPair<int, int>& out, int i) const;
    virtual void nodeList(int i, QList<int>& out) const { out = nodeLists[i]; }
    virtual void auxNodeList(int i, QList<int>& out) const { out = auxNodeLists[i]; }
    virtual void fractureNodeList(int i, QList<QList<int>>& out) const { out = fractureNodeLists[i]; }
    // These two add to what out holds.
    virtual void topNodeList(int i, QList<QList<int>>& out) const { out.append(topNodeLists[i]); }
    virtual void bottomNodeList(int i, QList<QList<int>>& out) const { out.append(bottomNodeLists[i]); }
    virtual void keyedNodeList(int i, KeyedNodeList& out) const { out = keyedNodeLists[i]; }
    virtual void keyedTopNodeList(int i, KeyedNodeList& out) const { out = keyedTopNodeLists[i]; }
    virtual void keyedBottomNodeList(int i, KeyedNodeList& out) const { out = keyedBottomNodeLists[i]; }

    // The record's position; takes it over. The caller checks that the rule
    // maps the piece (EfemIntegrationRule::supportsSubElement).
    int addSubElement(OvCellType parentType, EfemSubElement* sub, const OvIntegrationRule& subRule);
    void removeSubElement(int i);
    void clearSubElements();
    bool updateSubElementCoordinates(OvCellType parentType, EfemSubElement* sub, const OvIntegrationRule& subRule,
                                     const arma::mat& coordinates);
    int numFractureSubElements() const { return subElements.size() - numRegularSubElements; }
    // The fracture segment that fracture sub-element k lies on: a segment of
    // five or six points is a fan of as many triangles. Pieces past the
    // segments' count one each.
    int fractureSegmentOfPiece(int k) const;

    // atEnd false prepends.
    void appendCutPoint(const arma::vec& v, bool atEnd) { add(cutPoints, v, atEnd); }
    void appendFractureSegment(const arma::mat& m, bool atEnd) { add(fractureSegments, m, atEnd); }
    void splitFractureSegment(int i, const arma::mat& a, const arma::mat& b);
    void appendElementCutPosition(const arma::mat& m, bool atEnd) { add(elementCutPositions, m, atEnd); }
    void setCutPointCount(int value, int i);
    void appendElementMatrix(const arma::mat& m) { elementMatrices.append(m); }
    void clearElementMatrices() { elementMatrices.clear(); }
    void setKeyedMatrices(const QList<arma::mat>& matrices, double key, bool atEnd);
    void keyedMatrices(QList<KeyedMatrices>& out, int i) const { out.append(keyedMatrixList[i]); }
    KeyedMatrices keyedMatrices(int i) const { return keyedMatrixList[i]; }
    void clearKeyedMatrices() { keyedMatrixList.clear(); }
    void setNodeLists(const QList<QList<int>>& lists) { nodeLists = lists; }
    void setNodeList(int i, const QList<int>& list) { nodeLists[i] = list; }
    void appendFractureNodeList(const QList<QList<int>>& lists) { fractureNodeLists.append(lists); }
    void appendTopNodeList(const QList<QList<int>>& lists) { topNodeLists.append(lists); }
    void appendBottomNodeList(const QList<QList<int>>& lists) { bottomNodeLists.append(lists); }
    void clearSideNodeLists();
    void appendKeyedNodeList(int key, const QList<QList<int>>& nodes) { keyedNodeLists.append({key, nodes}); }
    void setKeyedNodeList(int i, const KeyedNodeList& e) { keyedNodeLists[i] = e; }
    void appendKeyedTopNodeList(int key, const QList<QList<int>>& nodes) { keyedTopNodeLists.append({key, nodes}); }
    void setKeyedTopNodeList(int i, const KeyedNodeList& e) { keyedTopNodeLists[i] = e; }
    void appendKeyedBottomNodeList(int key, const QList<QList<int>>& nodes)
    {
        keyedBottomNodeLists.append({key, nodes});
    }
    void setKeyedBottomNodeList(int i, const KeyedNodeList& e) { keyedBottomNodeLists[i] = e; }
    void clearKeyedNodeLists();
    void addSidePair(quint8 first, quint8 second, bool atEnd) { add(sidePairs, qMakePair(first, second), atEnd); }
    void setSidePair(quint8 first, quint8 second, int i) { sidePairs[i] = qMakePair(first, second); }
    // Adds nothing outside the list.
    void sidePair(QList<QPair<quint8, quint8>>& out, int i) const;
    void clearSidePairs() { sidePairs.clear(); }
    void addFlag(bool value, bool atEnd) { add(flags, value, atEnd); }
    void setFlag(bool value, int i) { flags[i] = value; }
    // Leaves out alone outside the list.
    void flag(bool& out, int i) const;
    void addIndexPair(int first, int second, bool atEnd) { add(indexPairs, qMakePair(first, second), atEnd); }
    QPair<int, int> indexPair(int i) const { return indexPairs[i]; }
    int numIndexPairs() const { return indexPairs.size(); }
    void removeIndexPair(int i) { indexPairs.removeAt(i); }
    void appendAuxNodeList(const QList<int>& list) { auxNodeLists.append(list); }

    EfemIntegrationRule* rule;
    QList<EfemSubElement*> subElements;
    int numRegularSubElements = 0;
    OvElementDof* elementDof = nullptr;
    QList<arma::vec> cutPoints;
    QList<arma::mat> fractureSegments;
    QList<arma::mat> elementCutPositions;
    QList<int> cutPointCounts;
    QList<arma::mat> elementMatrices;
    QList<KeyedMatrices> keyedMatrixList;
    QList<QList<int>> nodeLists;
    // Per fracture sub-element, one list per point of the enriched rule.
    QList<QList<QList<int>>> fractureNodeLists;
    // Per fracture sub-element, one list per segment.
    QList<QList<QList<int>>> topNodeLists;
    QList<QList<QList<int>>> bottomNodeLists;
    QList<KeyedNodeList> keyedNodeLists;
    QList<KeyedNodeList> keyedTopNodeLists;
    QList<KeyedNodeList> keyedBottomNodeLists;
    QList<QPair<quint8, quint8>> sidePairs;
    QList<bool> flags;
    QList<QPair<int, int>> indexPairs;
    QList<QList<int>> auxNodeLists;

private:
    template <class L, class T>
    static void add(L& list, const T& v, bool atEnd)
    {
        if (atEnd)
            list.append(v);
        else
            list.prepend(v);
    }
};
