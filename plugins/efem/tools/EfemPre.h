#pragma once
// The fracture pre-processing of the enriched solver, run once before the
// first step: fracture lines into path points, crossing fractures cut into
// T-junctions, crack paths and junctions written into the elements they
// cross, the 3D adjacency tables, then the enrichment of those elements.
// The polyline operations turn a discontinuity set's cell crossings into
// cut counts and ghost nodes; the pipeline does not call them. Every
// operation answers false when a step it calls fails.

#include "tools/EfemTools.h"

class OvDiscontinuitySet;

class EfemPre : public EfemTools
{
public:
    using EfemTools::EfemTools;

    // 2D: each fracture's path points (the crossings of its line with the
    // cell edges); 3D: nothing to do.
    virtual bool linesToFracPath(OvMesh* mesh);
    virtual bool GeomEnrich(OvMesh* mesh, const QList<OvpFemPhysics*>& physics);
    // The solver's second enrichment entry: leaves the enrichment as
    // GeomEnrich left it.
    virtual bool GeomEnrichRefresh(OvMesh* mesh, const QList<OvpFemPhysics*>& physics);

    // Polyline crossings (2D). The point list holds each polyline's crossing
    // points in order (its intersections' first points, then the last one's
    // second point); ids first hold each point's position, and the merge
    // appends a second block: the number of the point's merged copy.
    virtual bool countPolylineCuts(EfemMesh* mesh, const OvCell* cell, const OvDiscontinuitySet* set);
    // The merged points become ghost nodes numbered after the mesh's own.
    virtual bool addIntersectionGhostNodes(EfemMesh* mesh, const OvDiscontinuitySet* set);
    virtual bool mergeCoincidentPoints(QList<arma::vec>& points, QList<int>& ids);
    virtual bool collectIntersectionPoints(const OvDiscontinuitySet* set, QList<arma::vec>& points, QList<int>& ids);
    // ids' second block names ghost nodes; every crossed cell ends holding
    // both of its crossing's nodes once.
    virtual bool attachGhostNodesToCells(EfemMesh* mesh, const OvDiscontinuitySet* set, const QList<int>& ids);

    virtual bool prepareFractures2D(EfemMesh* mesh, const QList<OvpFemPhysics*>& physics);
    // Cuts the later of two properly crossing fractures at the crossing: it
    // ends there and a copy, appended to the list, goes on from there.
    virtual bool splitCrossingFractures(EfemMesh* mesh);
    // Cut points, T-junctions (with the side of the through-going fracture
    // the ending one lies on) and fracture segments of the crossed elements.
    virtual bool registerCrackPaths(EfemMesh* mesh, const QList<OvpFemPhysics*>& physics);
    // The Gauss attribute "Sw" of multiphasic isothermal models.
    virtual bool addSaturationAttribute(EfemMesh* mesh);
    virtual bool enrichElements(EfemMesh* mesh);
    virtual bool enrichJunctionElements(EfemMesh* mesh);
    virtual bool processJunctionElements(EfemMesh* mesh);
    // Node to cells, cell to node neighbours, and cell faces to the
    // neighbour face holding all their nodes.
    virtual bool buildAdjacency3D(EfemMesh* mesh);

private:
    EfemMesh* enriched(OvMesh* mesh) const;
    QList<int> junctionElements(const EfemMesh* mesh) const;
};
