#pragma once
// The element mesh of the enriched-element method: an element mesh whose
// elements can carry enriched data (sub-elements, their integration rule,
// the enriched degree-of-freedom map and the lists of the enrichment steps),
// and the tables and option copies that the pre- and post-processing steps
// fill for the enriched physics. It stores no nodes or cells itself: the
// concrete EfemOrvaMesh adds the mesh plugin's storage. Changed by
// main-thread steps only; no locks.

#include "mesh/EfemElement.h"
#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemFracture.h"

class EfemGaussAccessor;
class EfemGaussValueSet;
class Unit;

#include "OvpCellMeshData.h"
#include "OvpMeshBaseDataInterface.h"
#include "OvpMeshData.h"

#include "mesh/OvElementMesh.h"

#include <QMap>
#include <QStringList>

class EfemMesh
    : public OvpMeshBaseDataInterface<OvElementMesh, OvpOrvaMeshData<OvSingleVector<double>>,
                                      OvpOrvaCellMeshData<OvSingleVector>>
{
public:
    using OvpMeshBaseDataInterface::OvpMeshBaseDataInterface;
    ~EfemMesh() override;

    // The element mesh's values, the sub-element table, then the points of
    // every fracture.
    void printValues(const OvLogCategory& logger, int options) override;

    virtual EfemElement* element(int index) { return static_cast<EfemElement*>(cell(index)); }
    virtual const EfemElement* element(int index) const { return static_cast<const EfemElement*>(cell(index)); }
    // False (nothing changed) for an element already marked enriched.
    virtual bool createEnrichedData(EfemElement* element);
    virtual EfemEnrichedElementData* enrichedData(const EfemElement* element) const;
    virtual int numRegularSubElements(const EfemElement* element) const;
    virtual int numFractureSubElements(const EfemElement* element) const;
    virtual EfemSubElement* subElement(const EfemElement* element, int index) const;
    virtual EfemSubElement* fractureSubElement(const EfemElement* element, int index) const;
    // The element keeps its data (empty) and its mark.
    virtual void clearSubElements(EfemElement* element);
    // Every element's data go, and with them the marks.
    virtual void clearSubElements();
    // The record's index in the element's list; the mesh takes it over. -1
    // (the record deleted) when the element's rule can not map a piece of
    // that type or the rule set has no rule for it.
    virtual int addSubElement(EfemElement* element, EfemSubElement* record, int ruleSet);
    virtual void removeSubElement(EfemElement* element, int index);
    virtual bool updateSubElementCoordinates(EfemElement* element, int index, const arma::mat& coordinates,
                                             int ruleSet);
    // Over the attribute's values in the enriched numbering; null for an
    // unknown attribute or when its set refuses the state or unit. With a
    // kept history and followState the accessor follows saved states.
    // Owned by the caller.
    virtual EfemGaussAccessor* enrichedGaussAttributeAccessor(const QString& name, int state, bool followState,
                                                              const Unit& unit, const OvLogCategory& logger) const;
    virtual EfemGaussAccessor* enrichedGaussAttributeAccessor(const QString& name, const Unit& unit,
                                                              const OvLogCategory& logger) const;
    // A new set gives every enriched element its points, default-filled.
    bool addGaussAttributeSet(OvValueInfo* info) override;

    virtual const QList<EfemFracture*>& naturalFractures() const { return _fractures; }
    // The mesh takes the fracture over.
    virtual void addNaturalFracture(EfemFracture* fracture) { _fractures.append(fracture); }
    virtual void clearNaturalFractures();

    virtual arma::vec fracturedElement(int i) const { return _fracturedElements[i]; }
    virtual void addFracturedElements(const QList<arma::vec>& l) { _fracturedElements.append(l); }
    virtual void clearFracturedElements() { _fracturedElements.clear(); }
    virtual int numFracturedElements() const { return _fracturedElements.size(); }
    virtual int enrichedDofCount(int i) const { return _enrichedDofCounts[i]; }
    virtual void addEnrichedDofCounts(const QList<int>& l) { _enrichedDofCounts.append(l); }
    virtual void clearEnrichedDofCounts() { _enrichedDofCounts.clear(); }
    virtual int numEnrichedDofCounts() const { return _enrichedDofCounts.size(); }
    virtual QString enrichedDofName(int i) const { return _enrichedDofNames[i]; }
    virtual void addEnrichedDofNames(const QStringList& l) { _enrichedDofNames.append(l); }
    virtual void clearEnrichedDofNames() { _enrichedDofNames.clear(); }
    virtual int numEnrichedDofNames() const { return _enrichedDofNames.size(); }
    // Copies of solver options; until pre-processing copies them they read
    // the options' defaults.
    virtual bool noCubicLaw() const { return _noCubicLaw; }
    virtual bool multiPhasic() const { return _multiPhasic; }
    virtual bool nonIsoThermal() const { return _nonIsoThermal; }
    virtual bool vanGenuchtenMualemModel() const { return _relPermModel != 0; }
    void setOptionCopies(bool noCubicLaw, bool multiPhasic, bool nonIsoThermal, int relPermModel);
    // Entries past the tables (not built yet) are empty.
    virtual QList<int> nodeElements(int node) const { return _nodeElements.value(node); }
    virtual void addNodeElements(const QList<int>& l) { _nodeElements.append(l); }
    virtual QList<int> elementNeighbours(int element) const { return _elementNeighbours.value(element); }
    virtual void addElementNeighbours(const QList<int>& l) { _elementNeighbours.append(l); }
    virtual QList<QPair<int, QList<int>>> elementFaceNeighbours(int element) const
    {
        return _elementFaceNeighbours.value(element);
    }
    virtual void addElementFaceNeighbours(const QList<QPair<int, QList<int>>>& l) { _elementFaceNeighbours.append(l); }
    void clearRegionLists();
    // Every element's data go, and with them the marks.
    virtual void clearEnrichedData();

    // The element mesh's rule for a piece's own type (null for a rule set
    // the mesh does not have); a fracture facet (tri3, quad4) takes
    // fractureFacetRule whatever the set.
    const OvIntegrationRule* subElementIntegrationRule(const EfemSubElement* record, int ruleSet) const;
    // The rule of a fracture facet of a 3D element: the host's trilinear
    // shapes are cubic on an oblique plane, times a linear area element on a
    // trapezoid, so a triangle takes the 6-point rule (degree 4) and a
    // quadrilateral 3 x 3 points; null for other types.
    static const OvIntegrationRule* fractureFacetRule(OvCellType type);
    // The element's enriched rule when it has data, else the element mesh's
    // rule of its type.
    const OvIntegrationRule* enrichedElementIntegrationRule(const OvCell* element, int ruleSet) const;

    // Raised when enriched data are destroyed, so that holders of pointers
    // into them can tell theirs are stale.
    quint64 enrichedDataGeneration() const { return _enrichedDataGeneration; }
    // Raised when sub-element records are destroyed (with their data too).
    quint64 subElementGeneration() const { return _subElementGeneration; }
    // Raised when fractures are destroyed.
    quint64 fractureGeneration() const { return _fractureGeneration; }

protected:
    OvGaussValueSet* createGaussValueSet(OvValueInfo* info) override;

private:
    friend class EfemMeshState;
    void destroyEnrichedData();
    QList<EfemGaussValueSet*> enrichedGaussSets() const;

    QMap<int, EfemEnrichedElementData*> _enrichedData;
    QList<EfemFracture*> _fractures;
    QList<arma::vec> _fracturedElements;
    QList<int> _enrichedDofCounts;
    QStringList _enrichedDofNames;
    bool _noCubicLaw = false;
    bool _multiPhasic = false;
    bool _nonIsoThermal = false;
    quint8 _relPermModel = 0;
    QList<QList<int>> _nodeElements;
    QList<QList<int>> _elementNeighbours;
    QList<QList<QPair<int, QList<int>>>> _elementFaceNeighbours;
    quint64 _enrichedDataGeneration = 0;
    quint64 _fractureGeneration = 0;
    quint64 _subElementGeneration = 0;
};
