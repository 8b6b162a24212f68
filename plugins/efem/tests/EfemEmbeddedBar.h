/*
 * Builds, as text, two scripts of one loaded bar, so that two physics plugins can be run on the
 * same grid, supports and end load. The builders differ in how the crack gets in: barModel writes
 * a polyline for the discontinuity set to cut the quads with, solidBarModel adds mesh nodes and a
 * cell and pairs that cell with its quad. Both return plain text that the caller has to load, and
 * nothing is shared between them but the constants and number().
 */
#pragma once
// The cracked bar of the embedded-discontinuity tests and benchmarks: four
// unit quads over [0, 4] x [0, 1] (plane strain, E 200 kPa, nu 0), the left
// end held in x (node 1 also in y), the traction sigma on the right end, the
// second quad crossed by a crack through a and b (Kn 1000, Ks 100 kPa/m).

#include <QByteArray>

#include <armadillo>

namespace embeddedbar {

// Only kSigma is written into the scripts. E, Kn and Ks stand there as literals, so a change to
// one of these constants must be made in both property sets too, or results computed from the
// constants no longer match the model.
inline const double kE = 200, kKn = 1000, kKs = 100, kSigma = 10;

// 17 significant digits bring a double back unchanged from its text; the default of 6 would shift
// a crack end such as 1.0 / 3.
inline QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

// The enriched plugin's physics of the type, the crack a polyline through a
// and b extended past the mesh; keys go to the physics ("noGhosts" leaves
// "w" without ghost values).
inline QByteArray barModel(const arma::vec& a, const arma::vec& b, const QByteArray& keys,
                           const QByteArray& type = "embeddedPE")
{
    // The line grows by its own length at each end: a = (1.5, 0), b = (1.5, 1) gives p = (1.5,
    // -1), q = (1.5, 2). It leaves the mesh only if a and b lie far enough apart: from y = 0.4 and
    // 0.6 it would run from 0.2 to 0.8 and end inside the quad.
    const arma::vec t = b - a, p = a - t, q = b + t;
    // Any mention of "noGhosts" counts here, whatever its value.
    const QByteArray ghosts = keys.contains("noGhosts") ? "" : ", affectedNodes = 'both'";
    // The loaded end is 1 high and h is 1, so the total force is kSigma; nodes 5 and 10 take half
    // each, 5 and 5.
    const QByteArray f = number(kSigma / 2);
    // The keys are appended straight after the last entry of the physics, so they must begin with
    // a comma. The marker is cut from a copy only when spelled exactly ", noGhosts = true"; in
    // another spelling it stays in the script. In the supports 1e20 leaves a component free: node
    // 6 is held in x alone.
    return "Simulation{ name = 'bar', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'w', unit = 'm', dim = 2" + ghosts + " }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' },"
           " { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' },"
           " { id = 'Gap', unit = 'm' }}, values = {{ id = 'rock', E = 200, nu = 0, h = 1, SPMax = 100,"
           " Kn = 1000, Ks = 100, Gf = 0.1, Gap = 1e-3 }} }\n"
           "Mesh{ id = 'm', typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm',"
           " stateVars = { 'u', 'w' }, cellProperties = { 'mat' },"
           " nodeData = {{0,0},{1,0},{2,0},{3,0},{4,0},{0,1},{1,1},{2,1},{3,1},{4,1}},"
           " cellData = {{ cellType = 'quad4', cellGroup = 'bulk', mat = 1,"
           " cellList = {{1,2,7,6},{2,3,8,7},{3,4,9,8},{4,5,10,9}} }} }\n"
           "DiscontinuitySet{ id = 'd', mesh = 'm', addElements = true, properties = { 'mat' }, discontinuityData = {"
           "{ id = 'a', cellGroup = 'cracks', mat = 1, polyline = {{" + number(p(0)) + ", " + number(p(1)) + "}, {" +
           number(q(0)) + ", " + number(q(1)) + "}} }} }\n"
           "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {6, 0, 1e20}} }\n"
           "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
           " properties = {{ id = 'f', dim = 2 }}, nodeValues = {{5, {" + f + ", 0}}, {10, {" + f + ", 0}}} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem." + type + "', type = 'fem', mesh = 'm', materials = 'elastic',"
           " elementGroups = { 'bulk' }, discontinuitySet = 'd', boundaryConditions = { 'fix', 'P' }" +
           QByteArray(keys).replace(", noGhosts = true", "") + " }\n";
}

// The solid plugin's "EmbeddedPE", the crack an int2dl4 cell (a, b) of
// "elasticInterface" listed for the second quad.
inline QByteArray solidBarModel(const arma::vec& a, const arma::vec& b)
{
    const QByteArray f = number(kSigma / 2);
    // Numbers in this script count from 1 and depend on the order of the lists: a and b become
    // nodes 11 and 12, the crack cell is number 5 because it follows the four quads, and { 2, 5 }
    // ties it to the second quad. A node or quad added before them shifts these numbers. Here a
    // and b are used as given, without extension.
    return "Simulation{ name = 'bar', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'w', unit = 'm', dim = 2 }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {"
           "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'material' },"
           " { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }}, values = {"
           "{ id = 'rock', E = 200, nu = 0, h = 1, material = 0, Kn = 0, Ks = 0 },"
           " { id = 'crack', E = 0, nu = 0, h = 1, material = 2, Kn = 1000, Ks = 100 }} }\n"
           "Mesh{ id = 'm', typeName = 'OrvaMesh.elem', coordinateDim = 2, coordinateUnit = 'm',"
           " stateVars = { 'u', 'w' }, cellProperties = { 'mat' },"
           " nodeData = {{0,0},{1,0},{2,0},{3,0},{4,0},{0,1},{1,1},{2,1},{3,1},{4,1},{" + number(a(0)) + "," +
           number(a(1)) + "},{" + number(b(0)) + "," + number(b(1)) + "}},"
           " cellData = {{ cellType = 'quad4', cellGroup = 'bulk', mat = 1,"
           " cellList = {{1,2,7,6},{2,3,8,7},{3,4,9,8},{4,5,10,9}} },"
           " { cellType = 'int2dl4', cellGroup = 'crack', mat = 2, cellList = {{11,12,12,11}} }} }\n"
           "DiscontinuitySet{ id = 'd', mesh = 'm', addElements = true, properties = { 'mat' }, discontinuityData = {"
           "{ id = 'c', cellGroup = 'lines', mat = 2, edgeList = {{1, 1}} }} }\n"
           "BoundaryCondition{ id = 'fix', type = 'node displacements', mesh = 'm', properties = {"
           "{ id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }}, nodeValues = {{1, 0, 0}, {6, 0, 1e20}} }\n"
           "BoundaryCondition{ id = 'P', type = 'node concentrated forces', mesh = 'm',"
           " properties = {{ id = 'f', dim = 2 }}, nodeValues = {{5, {" + f + ", 0}}, {10, {" + f + ", 0}}} }\n"
           "NumericalSolver{ id = 'ns', typeName = 'DirectSolver.ns' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'SolidFemPhysics.EmbeddedPE', type = 'fem', mesh = 'm',"
           " materials = { 'elastic', 'elasticInterface' }, elementGroups = { 'bulk' }, discontinuitySet = 'd',"
           " boundaryConditions = { 'fix', 'P' }, embeddedElementData = {{{2, 5}}} }\n";
}

}  // namespace embeddedbar
