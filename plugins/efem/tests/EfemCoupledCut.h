#pragma once
// A quad4 of the enriched hydro-mechanics cut at natural x = 0 by hand-made
// enrichment data: local nodes 0 and 3 on side -1, the crack's top face the
// left one, the crack between the element's ghost nodes.

#include "mesh/EfemEnrichedElementData.h"
#include "mesh/EfemOrvaMesh.h"
#include "mesh/EfemSubElement.h"

// Both sides and the crack in parts equal pieces along y (regular
// sub-elements first, left side first), the enrichment's factor in the
// element matrix; false when a sub-element is refused.
inline bool efemCutCoupled(EfemOrvaMesh* m, EfemElement* e, int parts = 1, double enrichment = 1.0)
{
    int next = 0;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < parts; ++k) {
            const double y0 = -1.0 + 2.0 * k / parts, y1 = -1.0 + 2.0 * (k + 1) / parts;
            const double x0 = side - 1.0, x1 = side;
            if (m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, arma::mat{{x0, x1, x1, x0}, {y0, y0, y1, y1}}),
                                 0) != next++)
                return false;
        }
    EfemEnrichedElementData* data = m->enrichedData(e);
    data->numRegularSubElements = 2 * parts;
    for (int k = 0; k < parts; ++k) {
        const double y0 = -1.0 + 2.0 * k / parts, y1 = -1.0 + 2.0 * (k + 1) / parts;
        if (m->addSubElement(e, new EfemSubElement(OV_BAR2, true, arma::mat{{0, 0}, {y0, y1}}), 0) != next++)
            return false;
        data->appendTopNodeList({{-1}});
        data->appendBottomNodeList({{1}});
        data->appendFractureSegment(arma::mat{{double(k), double(k + 1), double(k + 2)}}, true);
        data->addSidePair(0, 0, true);
        data->addFlag(false, true);
    }
    data->appendElementMatrix(arma::mat{{0, enrichment}});
    data->setCutPointCount(1, 0);
    data->setNodeLists({{-1}, {1}, {1}, {-1}});
    for (int p = 0; p < data->rule->numPoints(); ++p)
        data->appendFractureNodeList({{data->rule->subElementIndex(p) < parts ? -1 : 1}});
    return true;
}
