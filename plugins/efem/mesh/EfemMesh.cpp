#include "mesh/EfemMesh.h"

#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemGaussValueSet.h"
#include "mesh/EfemSubElementPrinter.h"

#include "log/OvLog.h"
#include "model/OvValueInfo.h"
#include "shape/OvShape.h"
#include "utils/OvPrintUtils.h"
#include "utils/OvVectorUtils.h"

#include <QCoreApplication>

#include <memory>

EfemMesh::~EfemMesh()
{
    destroyEnrichedData();
    qDeleteAll(_fractures);
}

void EfemMesh::clearNaturalFractures()
{
    if (_fractures.isEmpty())
        return;
    qDeleteAll(_fractures);
    _fractures.clear();
    ++_fractureGeneration;
}

bool EfemMesh::createEnrichedData(EfemElement* element)
{
    if (element->isEnriched())
        return false;
    const OvShape* shape = OvShape::shapeFromElementType(element->type(), 0, 0);
    auto* data = new EfemEnrichedElementData(new EfemIntegrationRule(shape ? shape->numNaturalCoord() : 0));
    const int index = element->id();
    if (EfemEnrichedElementData* old = _enrichedData.value(index)) {
        delete old;
        for (EfemGaussValueSet* set : enrichedGaussSets())
            set->removeElement(index);
        ++_enrichedDataGeneration;
        ++_subElementGeneration;
    }
    _enrichedData.insert(index, data);
    element->setEnriched(true);
    return true;
}

EfemEnrichedElementData* EfemMesh::enrichedData(const EfemElement* element) const
{
    return _enrichedData.value(element->id());
}

int EfemMesh::numRegularSubElements(const EfemElement* element) const
{
    const EfemEnrichedElementData* data = enrichedData(element);
    return data ? data->numRegularSubElements : 0;
}

int EfemMesh::numFractureSubElements(const EfemElement* element) const
{
    const EfemEnrichedElementData* data = enrichedData(element);
    return data ? data->numFractureSubElements() : 0;
}

EfemSubElement* EfemMesh::subElement(const EfemElement* element, int index) const
{
    return enrichedData(element)->subElements[index];
}

EfemSubElement* EfemMesh::fractureSubElement(const EfemElement* element, int index) const
{
    const EfemEnrichedElementData* data = enrichedData(element);
    return data->subElements[data->numRegularSubElements + index];
}

void EfemMesh::clearSubElements(EfemElement* element)
{
    if (EfemEnrichedElementData* data = enrichedData(element)) {
        if (!data->subElements.isEmpty())
            ++_subElementGeneration;
        data->clearSubElements();
        for (EfemGaussValueSet* set : enrichedGaussSets())
            set->removeElement(element->id());
    }
}

void EfemMesh::clearSubElements() { clearEnrichedData(); }

int EfemMesh::addSubElement(EfemElement* element, EfemSubElement* record, int ruleSet)
{
    const OvCellType parent = element->type();
    const OvIntegrationRule* rule = subElementIntegrationRule(record, ruleSet);
    if (!rule || (!record->isFracture() && !EfemIntegrationRule::supportsSubElement(parent, record->cellType()))) {
        delete record;
        return -1;
    }
    EfemEnrichedElementData* data = enrichedData(element);
    // A marked element whose data were cleared gets new data.
    if (!data) {
        element->setEnriched(false);
        createEnrichedData(element);
        data = enrichedData(element);
    }
    const int index = data->addSubElement(parent, record, *rule);
    for (EfemGaussValueSet* set : enrichedGaussSets())
        set->insertPoints(element->id(), record->firstGaussPoint, record->numGaussPoints);
    return index;
}

void EfemMesh::removeSubElement(EfemElement* element, int index)
{
    EfemEnrichedElementData* data = enrichedData(element);
    if (!data)
        return;
    const EfemSubElement* record = data->subElements[index];
    for (EfemGaussValueSet* set : enrichedGaussSets())
        set->removePoints(element->id(), record->firstGaussPoint, record->numGaussPoints);
    data->removeSubElement(index);
    ++_subElementGeneration;
}

bool EfemMesh::updateSubElementCoordinates(EfemElement* element, int index, const arma::mat& coordinates,
                                           int ruleSet)
{
    EfemEnrichedElementData* data = enrichedData(element);
    if (!data)
        return false;
    EfemSubElement* record = data->subElements[index];
    const OvIntegrationRule* rule = subElementIntegrationRule(record, ruleSet);
    return rule && data->updateSubElementCoordinates(element->type(), record, *rule, coordinates);
}

void EfemMesh::setOptionCopies(bool noCubicLaw, bool multiPhasic, bool nonIsoThermal, int relPermModel)
{
    _noCubicLaw = noCubicLaw;
    _multiPhasic = multiPhasic;
    _nonIsoThermal = nonIsoThermal;
    _relPermModel = quint8(relPermModel);
}

void EfemMesh::clearRegionLists()
{
    _nodeElements.clear();
    _elementNeighbours.clear();
    _elementFaceNeighbours.clear();
}

void EfemMesh::clearEnrichedData()
{
    for (auto it = _enrichedData.cbegin(); it != _enrichedData.cend(); ++it)
        if (it.key() < numCells())
            element(it.key())->setEnriched(false);
    destroyEnrichedData();
}

const OvIntegrationRule* EfemMesh::subElementIntegrationRule(const EfemSubElement* record, int ruleSet) const
{
    if (ruleSet < 0 || ruleSet >= numIntegrationRuleSets())
        return nullptr;
    if (record->isFracture())
        if (const OvIntegrationRule* facet = fractureFacetRule(record->cellType()))
            return facet;
    return elementIntegrationRule(record->cellType(), ruleSet);
}

const OvIntegrationRule* EfemMesh::fractureFacetRule(OvCellType type)
{
    // Immutable once built, so shared by every mesh and thread.
    static const std::unique_ptr<OvIntegrationRule> triangle(
        OvIntegrationRule::instance(OV_TRI3, 0, 0, GaussRule, 6, 0, 0));
    static const std::unique_ptr<OvIntegrationRule> quadrilateral(
        OvIntegrationRule::instance(OV_QUAD4, 0, 0, GaussRule, 3, 3, 0));
    return type == OV_TRI3 ? triangle.get() : type == OV_QUAD4 ? quadrilateral.get() : nullptr;
}

const OvIntegrationRule* EfemMesh::enrichedElementIntegrationRule(const OvCell* element, int ruleSet) const
{
    const auto* e = static_cast<const EfemElement*>(element);
    if (e->isEnriched())
        if (const EfemEnrichedElementData* data = enrichedData(e))
            return data->rule;
    return elementIntegrationRule(element->type(), ruleSet);
}

QList<EfemGaussValueSet*> EfemMesh::enrichedGaussSets() const
{
    QList<EfemGaussValueSet*> sets;
    for (OvGaussValueSet* set : gaussValueSets())
        sets << static_cast<EfemGaussValueSet*>(set);
    return sets;
}

OvGaussValueSet* EfemMesh::createGaussValueSet(OvValueInfo* info)
{
    return new EfemGaussValueSet(info, simulationData(), this);
}

bool EfemMesh::addGaussAttributeSet(OvValueInfo* info)
{
    if (!OvElementMesh::addGaussAttributeSet(info))
        return false;
    auto* set = static_cast<EfemGaussValueSet*>(gaussValueSets().last());
    for (auto it = _enrichedData.cbegin(); it != _enrichedData.cend(); ++it) {
        const EfemEnrichedElementData* data = it.value();
        int points = 0;
        for (const EfemSubElement* sub : data->subElements)
            points += sub->numGaussPoints;
        if (points > 0)
            set->insertPoints(it.key(), 0, points);
    }
    return true;
}

EfemGaussAccessor* EfemMesh::enrichedGaussAttributeAccessor(const QString& name, int state, bool followState,
                                                            const Unit& unit, const OvLogCategory& logger) const
{
    if (!gaussAttributeInfo(name))
        return nullptr;
    EfemGaussValueSet* set = nullptr;
    for (EfemGaussValueSet* s : enrichedGaussSets())
        if (s->info()->id() == name)
            set = s;
    if (!set)
        return nullptr;
    OvValueAccessor* base = set->accessor(state, followState, unit, logger, nullptr);
    if (!base)
        return nullptr;
    auto* accessor = new EfemGaussAccessor(base, set, state);
    if (set->info()->history() >= 0 && followState)
        QObject::connect(set, &OvValueSet::setDataChanged, accessor, &EfemGaussAccessor::setDataChanged);
    return accessor;
}

EfemGaussAccessor* EfemMesh::enrichedGaussAttributeAccessor(const QString& name, const Unit& unit,
                                                            const OvLogCategory& logger) const
{
    return enrichedGaussAttributeAccessor(name, 0, true, unit, logger);
}

void EfemMesh::destroyEnrichedData()
{
    for (EfemGaussValueSet* set : enrichedGaussSets())
        set->clearEnrichedValues();
    if (_enrichedData.isEmpty())
        return;
    qDeleteAll(_enrichedData);
    _enrichedData.clear();
    ++_enrichedDataGeneration;
    ++_subElementGeneration;
}

void EfemMesh::printValues(const OvLogCategory& logger, int options)
{
    OvElementMesh::printValues(logger, options & ~PrintTrailler);
    OvPrintUtils printer(logger, InfoLevel, options);
    EfemSubElementPrinter::printSubElements(this, printer);
    const OvValueInfo* info = nodeCoordInfo();
    for (int i = 0; i < _fractures.size(); ++i) {
        const EfemFracture* f = _fractures[i];
        OV_LOG(logger, InfoLevel,
               QCoreApplication::translate("EfemMesh", "Natural fracture '%1' coordinates:").arg(i));
        QStringList points;
        for (int p = 0; p < f->numPoints; ++p) {
            const arma::vec x(f->point(p), arma::uword(f->dimension));
            points << (info ? OvVectorUtils::toString(x, info->fieldWidth(), info->format(), info->precision(), false)
                            : OvVectorUtils::toString(x, 12, 'g', 6, false));
        }
        OV_LOG(logger, InfoLevel, points.join(QStringLiteral(",\n")));
    }
}
