/*
 * Provides the Gauss-point part of a bucket index: it checks the mesh, estimates and counts the
 * points, inserts them and finds their positions again. A stored reference is a pair of cell id
 * and point number without coordinates, so getCrdFromRef() recomputes the position from the mesh.
 * The mesh, cell filter and rule set must therefore be settled before points are counted, inserted
 * or searched.
 */
#include "OvpMmGaussBucketIndex.h"

#include "OvpMmCellFilter.h"

#include "geometry/OvIntegrationRule.h"
#include "log/OvLogCategory.h"
#include "mesh/OvElementMesh.h"
#include "model/OvMultiGaussCoordinates.h"

#include <QCoreApplication>

OvpMmGaussBucketIndex::OvpMmGaussBucketIndex(OvSimulationData* simulationData, const QString& id,
                                             const QString& description, const OvLogCategory& logger)
    : OvpMmBucketIndexBase<QPair<int, int>>(simulationData, id, description, logger, GaussType)
{
}

OvpMmGaussBucketIndex::OvpMmGaussBucketIndex(OvSimulationData* simulationData, const OvElementMesh* mesh,
                                             const OvLogCategory& logger, const QVariantMap& options)
    : OvpMmBucketIndexBase<QPair<int, int>>(simulationData, mesh, logger, GaussType), _elementMesh(mesh)
{
    // Called here and not in the base constructor, where virtual calls would not reach the
    // overrides of this class.
    build(options);
}

bool OvpMmGaussBucketIndex::hasCapability(const QString& capability) const
{
    return capability == QLatin1String("nearestGauss");
}

bool OvpMmGaussBucketIndex::acceptMesh(OvMesh* mesh, const QString& meshId)
{
    // A null mesh and a mesh of another kind both give null here, and so false.
    _elementMesh = dynamic_cast<const OvElementMesh*>(mesh);
    if (!_elementMesh)
        OV_LOG(logger(), ErrorLevel,
               QCoreApplication::translate("OvpMmBucketIndex", "Spatial index: Mesh '%1' is not an element mesh "
                                                               "while loading '%2' gauss spatial index.")
                   .arg(meshId, id()));
    return _elementMesh;
}

bool OvpMmGaussBucketIndex::initKind(const QVariantMap& options)
{
    // With two rule sets, 0 and 1 pass and 2 is refused, without a log entry here.
    if (ruleSet() < 0 || ruleSet() >= _elementMesh->numIntegrationRuleSets())
        return false;
    _cellGroupSet = OvpMmCellGroupFilter(_elementMesh, options, logger(), id());
    return true;
}

int OvpMmGaussBucketIndex::autoReferenceCount() const
{
    return _elementMesh->numCells() * _elementMesh->maxNumCellNodes();
}

qint64 OvpMmGaussBucketIndex::expectedReferences() const
{
    qint64 n = 0;
    // Uses the same cell filter as insertValues(); the two must change together. A cell type
    // without a rule adds nothing.
    OvpMmForEachIndexedCell(_elementMesh, _cellGroupSet, activeOnly(), [&](const OvCell* cell) {
        if (const OvIntegrationRule* rule = _elementMesh->elementIntegrationRule(cell->type(), ruleSet()))
            n += rule->numPoints();
    });
    return n;
}

void OvpMmGaussBucketIndex::insertValues()
{
    OvMultiGaussCoordinates gauss(_elementMesh, ruleSet(), coordAccessor());
    arma::Col<double> x;
    OvpMmForEachIndexedCell(_elementMesh, _cellGroupSet, activeOnly(), [&](const OvCell* cell) {
        const auto* element = dynamic_cast<const OvElement*>(cell);
        if (!element)
            return;
        gauss.setElement(element);
        for (int p = 0; p < gauss.numPoints(); ++p) {
            gauss.coord(p, x);
            insertValue(qMakePair(cell->id(), p), x.memptr());
        }
    });
}

const double* OvpMmGaussBucketIndex::getCrdFromRef(const QPair<int, int>& ref, Scratch& scratch) const
{
    if (!scratch.gauss)
        scratch.gauss.reset(new OvMultiGaussCoordinates(_elementMesh, ruleSet(), coordAccessor()));
    // The static_cast relies on insertValues(), which stores only cells that passed its
    // dynamic_cast. The returned pointer is into the scratch vector, which the next call with the
    // same scratch overwrites.
    scratch.gauss->setElement(static_cast<const OvElement*>(_elementMesh->cell(ref.first)));
    scratch.gauss->coord(ref.second, scratch.crd);
    return scratch.crd.memptr();
}

QPair<int, int> OvpMmGaussBucketIndex::getClosestGaussPoint(const arma::Col<double>& point, double& sqDist) const
{
    bool found = false;
    const Reference ref = getClosestReference(point, sqDist, &found);
    return found ? ref.value() : qMakePair(-1, -1);
}

void OvpMmGaussBucketIndex::getClosestGaussPoints(const arma::Col<double>& point, double radius,
                                                  QList<QPair<int, int>>& points, QList<double>& sqDist) const
{
    getClosestValues(point, radius, points, sqDist);
}

// The argument type picks the overload: 5 asks for five points, 5.0 for a radius of 5.
void OvpMmGaussBucketIndex::getClosestGaussPoints(const arma::Col<double>& point, int count,
                                                  QList<QPair<int, int>>& points, QList<double>& sqDist) const
{
    getClosestValues(point, count, points, sqDist);
}
