#pragma once
// One fracture of an enriched mesh: its definition points, and the path it
// takes through the mesh as the solution proceeds (crack paths between path
// points, element cut positions, crossed elements, the regions around its
// tips, tip and geometry flags). Cut-position codes: 1 .. n a side of the
// element, -(k + 1) its node k, 100 a point on no side. Index arguments are
// the caller's to check. Changed by main-thread steps only.

#include <QList>
#include <QPair>
#include <QString>

#include <armadillo>
#include <vector>

class EfemFracture
{
public:
    using ElementFlag = QPair<int, bool>;

    // points: numPoints rows of dimension values.
    EfemFracture(int numPoints, int dimension, std::vector<double> points, const QString& type = QStringLiteral("HydraFrac"),
                 const QString& state = QStringLiteral("Open"));
    // Segments, index lists, path groups, element pairs and states start empty.
    EfemFracture(const EfemFracture& other);
    EfemFracture& operator=(const EfemFracture&) = delete;
    virtual ~EfemFracture();

    virtual void pathPoint(arma::mat& out, int i) const { out = pathPoints[i]; }
    virtual void crackPath(arma::mat& out, int i) const { out = crackPaths[i]; }
    virtual void savedCrackPath(arma::mat& out, int i) const { out = savedCrackPaths[i]; }
    virtual QList<int> cutElementList() const { return cutElements; }
    virtual QList<QList<int>> indexListCopy() const { return indexLists; }
    virtual QList<QList<arma::mat>> pathGroupCopy() const { return pathGroups; }
    virtual void elementPair(int i, ElementFlag& out) const { out = elementPairs[i]; }
    virtual void elementState(int i, ElementFlag& out) const { out = elementStates[i]; }
    virtual void startMatrix(arma::mat& out, int i) const { out = startMatrices[i]; }
    virtual void endMatrix(arma::mat& out, int i) const { out = endMatrices[i]; }
    virtual void elemCutPos(arma::mat& out, int i) const { out = elemCutPositions[i]; }
    virtual void segment(arma::mat& out, int i) const { out = segments[i]; }

    const double* point(int i) const { return &points[size_t(i) * size_t(dimension)]; }
    int numCrackPaths() const { return crackPaths.size(); }

    void appendCrackPath(const arma::vec& v, bool atEnd) { add(crackPaths, v, atEnd); }
    // [e, a, b] becomes [e, a, node] then [e, node, b].
    void splitCrackPath(int i, int node) { split(crackPaths, i, node); }
    void appendSavedCrackPath(const arma::mat& m, bool atEnd) { add(savedCrackPaths, m, atEnd); }
    void splitSavedCrackPath(int i, const arma::mat& a, const arma::mat& b);
    void appendElemCutPos(const arma::vec& v, bool atEnd) { add(elemCutPositions, v, atEnd); }
    void splitElemCutPos(int i, int edge) { split(elemCutPositions, i, edge); }
    void appendSegment(const arma::mat& m, bool atEnd) { add(segments, m, atEnd); }
    void splitSegment(int i, const arma::mat& a, const arma::mat& b);
    void setPathPoint(int i, const arma::vec& point) { pathPoints[i] = point; }
    // atEnd false prepends them one by one (so in reverse order).
    void addPathPoints(const QList<arma::vec>& vectors, bool atEnd);
    // Removes positions first .. last - 1 that exist; the new count.
    int removePathPoints(int first, int last, bool flag);
    void appendCutElements(const QList<int>& l) { cutElements.append(l); }
    void clearCutElements() { cutElements.clear(); }
    void appendIndexLists(const QList<QList<int>>& l) { indexLists.append(l); }
    void appendPathGroups(const QList<QList<arma::mat>>& g) { pathGroups.append(g); }
    void appendElementPair(const ElementFlag& e) { elementPairs.append(e); }
    void setElementPair(int i, const ElementFlag& e) { elementPairs[i] = e; }
    void appendElementState(const ElementFlag& e) { elementStates.append(e); }
    void setElementState(int i, const ElementFlag& e) { elementStates[i] = e; }
    void appendStartMatrices(const QList<arma::mat>& m) { startMatrices.append(m); }
    void appendEndMatrices(const QList<arma::mat>& m) { endMatrices.append(m); }

    int numPoints;
    int dimension;
    int numPathPoints = 0;
    QList<arma::mat> startMatrices;
    QList<arma::mat> endMatrices;
    QList<arma::vec> crackPaths;
    QList<arma::mat> savedCrackPaths;
    QList<arma::vec> elemCutPositions;
    QList<arma::mat> segments;
    QList<arma::vec> pathPoints;
    QList<int> cutElements;
    std::vector<double> points;
    bool endTipActive = true;
    bool startTipActive = true;
    bool endTipPropagated = false;
    bool startTipPropagated = false;
    bool geometryChanged = false;
    QString type;
    QString state;
    QList<QList<int>> indexLists;
    QList<QList<arma::mat>> pathGroups;
    QList<ElementFlag> elementPairs;
    QList<ElementFlag> elementStates;

private:
    template <class L, class T>
    static void add(L& list, const T& v, bool atEnd)
    {
        if (atEnd)
            list.append(v);
        else
            list.prepend(v);
    }
    static void split(QList<arma::vec>& list, int i, int node);
};
