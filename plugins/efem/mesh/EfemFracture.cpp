/*
 * Edits the lists that hold a fracture's path. Splits replace one entry by two and so shift the
 * later indices up by one, while path points are added and removed in groups with numPathPoints
 * brought up to date each time.
 */
#include "mesh/EfemFracture.h"

EfemFracture::EfemFracture(int numPoints, int dimension, std::vector<double> points, const QString& type,
                           const QString& state)
    : numPoints(numPoints), dimension(dimension), points(std::move(points)), type(type), state(state)
{
}

// Members are listed by hand, so a new field keeps its default in copies until it is added here.
EfemFracture::EfemFracture(const EfemFracture& o)
    : numPoints(o.numPoints), dimension(o.dimension), numPathPoints(o.numPathPoints), startMatrices(o.startMatrices),
      endMatrices(o.endMatrices), crackPaths(o.crackPaths), savedCrackPaths(o.savedCrackPaths),
      elemCutPositions(o.elemCutPositions), pathPoints(o.pathPoints), cutElements(o.cutElements), points(o.points),
      endTipActive(o.endTipActive), startTipActive(o.startTipActive), endTipPropagated(o.endTipPropagated),
      startTipPropagated(o.startTipPropagated), geometryChanged(o.geometryChanged), type(o.type), state(o.state)
{
}

EfemFracture::~EfemFracture() = default;

// Splitting [7, 2, 5] at 9 gives [7, 2, 9] and then [7, 9, 5]. The copy has to be taken before the
// entry's start is overwritten.
void EfemFracture::split(QList<arma::vec>& list, int i, int node)
{
    arma::vec first = list[i];
    first[2] = node;
    list[i][1] = node;
    list.insert(i, first);
}

void EfemFracture::splitSavedCrackPath(int i, const arma::mat& a, const arma::mat& b)
{
    savedCrackPaths[i] = a;
    savedCrackPaths.insert(i + 1, b);
}

void EfemFracture::splitSegment(int i, const arma::mat& a, const arma::mat& b)
{
    segments[i] = a;
    segments.insert(i + 1, b);
}

void EfemFracture::addPathPoints(const QList<arma::vec>& vectors, bool atEnd)
{
    for (const arma::vec& v : vectors)
        add(pathPoints, v, atEnd);
    numPathPoints = pathPoints.size();
}

int EfemFracture::removePathPoints(int first, int last, bool)
{
    // last is exclusive and cut to the list's size: with 5 points, first 3 and last 9 remove
    // points 3 and 4 and return 3. A negative first removes nothing.
    const int end = qMin(last, pathPoints.size());
    if (first >= 0 && first < end)
        pathPoints.erase(pathPoints.begin() + first, pathPoints.begin() + end);
    numPathPoints = pathPoints.size();
    return numPathPoints;
}
