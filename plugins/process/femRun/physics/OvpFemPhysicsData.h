#pragma once
// Embedded-element data a physics reads from its table: extra node
// coordinates and an integer list per host element. It interprets nothing.

#include <armadillo>

#include <QList>
#include <QMap>

class OvpFemPhysicsData
{
public:
    virtual ~OvpFemPhysicsData() = default;

    virtual int numNodes() const { return _nodes.size(); }
    virtual double numElemData() const { return _elementData.size(); }
    virtual void addNode(arma::Col<double>& coords) { _nodes.append(coords); }
    // Right after the vector at position; nothing for a position not stored.
    virtual void insertNodeCoordinates(arma::Col<double> coords, int position);
    // Replaces an earlier list of the element.
    virtual void addElementData(int element, QList<int>& data) { _elementData.insert(element, data); }
    virtual QList<int> elementData(int element) const { return _elementData.value(element); }
    // Empty for an index not stored.
    virtual arma::Col<double> nodeCoordinates(int i) const;

private:
    QList<arma::Col<double>> _nodes;
    QMap<int, QList<int>> _elementData;
};
