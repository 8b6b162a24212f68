#pragma once
// "enhancedDualPorosity": the generalized sets plus fractures meshed as
// cells inside the matrix elements (bar2 in 2D, tri3d3 and quad3d4 in 3D,
// aperture "Gap"), each adding its cubic-law permeability scaled by its
// measure over the host's and a transfer across it. The dual-flow physics
// hands over its fracture data and mesh at load; without them no element
// has embedded fractures.

#include "materials/OvpHydraulicMaterialGeneralizedDualPorosity.h"

class OvElementMesh;
class OvpFemPhysicsData;

class OvpHydraulicMaterialEnhancedDualPorosity : public OvpHydraulicMaterialGeneralizedDualPorosity
{
public:
    enum EnhancedProperty { EmbeddedAperture = 24 };

    OvpHydraulicMaterialEnhancedDualPorosity(int typeIndex, const QString& typeName, const OvLogCategory& logger);
    static OvpFemPhysicsCommonMaterial* instance(OvSimulationData* simData, int typeIndex, const QString& typeName,
                                                 const OvLogCategory& logger);

    const QMap<QString, QVariant>* materialMetaDataMap() const override;
    bool checkLoadedData(const OvElement* e) const override;
    // K = the sets' permeability plus R^T Kl R of every embedded fracture;
    // false for a fracture cell of another type.
    bool fillFracturePermeability(const OvElement* e, arma::Mat<double>& K, const arma::Col<double>* coords,
                                  int ip) const override;
    // sigma += (2 measure_f / measure_host)^2 (R Km R^T)(d, d) per embedded fracture.
    bool fillShapeFactor(const OvElement* e, double& sigma, arma::Mat<double> Km, const arma::Col<double>* coords,
                         int ip) const override;

    virtual bool setFractureData(const OvpFemPhysicsData* data);
    virtual void setMeshAccessor(const OvElementMesh* mesh);
    virtual double distance(arma::Col<double>& a, arma::Col<double>& b) const;
    // The mean distance of a right triangle of legs a, b from its hypotenuse.
    virtual double meanDistance(double a, double b) const;
    // 1 vertical, 0 horizontal, 2 inclined (plane models; 0 otherwise).
    virtual int checkFractureOrientation(arma::Col<double>& f, int dim) const;
    // The record f names the entry and exit edges (f[2], f[4], 1 .. 4) and
    // points (f[3], f[5], fracture nodes from 1); std::out_of_range for
    // numbers outside them.
    virtual double fillShapeFactorOrtogonalFracture(arma::Mat<double>& X, arma::Col<double>& f) const;
    // 0 for an edge pair outside the table of crossings.
    virtual double fillShapeFactorOrientedFracture(arma::Mat<double>& X, arma::Col<double>& f) const;
    virtual double fractureAperture(const OvElement* e, const arma::Col<double>* coords, int ip) const;

    // Rows: the fracture's direction(s), then its unit normal; X one column per node.
    arma::Mat<double> fillRotationMatrix(const arma::Mat<double>& X) const;
    // The cell type a fracture needs in a model of dimension d.
    static bool acceptedFracture(int type, int d);
    // The length or area of an accepted fracture cell, X one column per node.
    static double fractureMeasure(int type, const arma::Mat<double>& X);

private:
    // True in 2D; logs a dimension other than 2 and 3.
    bool planeModel(int dim) const;
    // Point k (1-based entry of f) of the fracture data; throws std::out_of_range.
    arma::Col<double> recordPoint(const arma::Col<double>& f, int k) const;
    // The embedded fractures' terms; false on an unaccepted cell.
    bool addEmbedded(const OvElement* e, const arma::Col<double>* coords, int ip, arma::Mat<double>* K,
                     double* sigma, const arma::Mat<double>& Km) const;

    const OvpFemPhysicsData* _data = nullptr;
    const OvElementMesh* _mesh = nullptr;
};
