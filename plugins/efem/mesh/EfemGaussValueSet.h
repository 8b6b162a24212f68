#pragma once
// Integration-point values of an enriched mesh: the core set for the
// ordinary numbering, and for every enriched element its own arrays in the
// enriched numbering (regular sub-element points first, then the fracture
// pieces'), one per stored state, kept parallel to the core states. The mesh
// keeps the entries in step with the sub-elements.

#include "model/OvGaussValueSet.h"

#include <QMap>

#include <vector>

class EfemGaussValueSet : public OvGaussValueSet
{
    Q_OBJECT
public:
    struct ElementValues {
        int numPoints = 0;
        int capacity = 0;
        // One array of capacity x value size per state, in the core's slot order.
        std::vector<std::vector<double>> stateValues;
    };

    EfemGaussValueSet(OvValueInfo* info, OvSimulationData* simData, OvElementMesh* mesh);
    ~EfemGaussValueSet() override;

    // Room for count default points at first (first <= numPoints); a new
    // entry holds count points.
    void insertPoints(int element, int first, int count);
    void removePoints(int element, int first, int count);
    void removeElement(int element);
    void clearEnrichedValues();
    bool hasElement(int element) const { return _enrichedValues.contains(element); }
    int numPoints(int element) const;
    // The entry must exist; no bound is tested.
    double* valuePtr(int element, int point, int stateSlot) const;

    void clear() override;
    bool saveState(SaveStateMode mode, const OvLogCategory& logger) override;
    quint64 usedMemory() const override;

private:
    void fillDefault(double* out, int count) const;

    QMap<int, ElementValues*> _enrichedValues;
};
