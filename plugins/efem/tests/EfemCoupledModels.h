/*
 * Joins string literals and the caller's fragments into one model text that the test harness
 * loads. Both meshes take the same geometry string, so they can't drift apart, while the caller's
 * additions go to the enriched mesh and the coupled physics. The 3D variant builds the 2D text
 * first and then rewrites pieces of it by exact match. A replacement that finds nothing changes
 * nothing and reports nothing, so the spacing and order inside these literals matter to the
 * functions here and to callers that edit the result.
 */
#pragma once
// The coupled model of the hydro-mechanics tests as text: a solid mesh 's'
// and an enriched one 'e' of the same cells, one material of every
// property the plain, thermal and two-phase kernels read.

#include <QByteArray>

inline const QByteArray kProperties =
    "{ id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K', unit = 'm/s' }, "
    "{ id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Kww', unit = 'kPa' }, { id = 'SPMax', unit = 'kPa' }, "
    "{ id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' }, "
    "{ id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, { id = 'Lkt', unit = 'm/(kPa*s)' }, "
    "{ id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' }, "
    "{ id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }, { id = 'Bts', unit = '1/K' }, "
    "{ id = 'Kts', unit = 'W/(m.K)' }, { id = 'rhos', unit = 'kg/m3' }, { id = 'cts', unit = 'J/(kg.K)' }, "
    "{ id = 'Siw' }, { id = 'Srw' }, { id = 'Pbb', unit = 'kPa' }, { id = 'Ufnw', unit = 'kPa*s' }, "
    "{ id = 'gnw', unit = 'kN/m3' }, { id = 'Kim', unit = 'm2' }";
// Callers swap single values by literal text, such as "E = 1000, nu" or "Lkt = 0, Lkb = 0", so
// reordering or reformatting entries breaks those edits. Phif is 30 degrees in radians.
inline const QByteArray kValues = "E = 1000, nu = 0.25, h = 0.5, K = 1e-5, gw = 10, Pht = 0.2, Kww = 2.2e6, SPMax = 100, "
                           "Kn = 1e6, Ks = 1e5, Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, Lkt = 0, Lkb = 0, Cf = 10, Phif = 0.5235987755982988, Psif = 0, Tcut = 50, "
                           "Bts = 3e-5, Kts = 2, rhos = 2000, cts = 1000, Siw = 0.3, Srw = 0.2, Pbb = 10, "
                           "Ufnw = 2e-5, gnw = 8, Kim = 1e-12";

// A solid mesh 's' and an enriched one 'e' of the same cells, with the
// solid physics 'solid' and the coupled one 'p'.
inline QByteArray coupledModel(const QByteArray& nodes, const QByteArray& cells, const QByteArray& cellType = "quad4",
                        const QByteArray& extra = "", const QByteArray& bcs = "", const QByteArray& options = "")
{
    // The fragments land inside an outer pair of braces, so callers pass bare groups like
    // "{0,0},{1,0}", and cells number their nodes from 1.
    const QByteArray geometry = "coordinateDim = 2, coordinateUnit = 'm', cellProperties = { 'mat' }, nodeData = {" +
                                nodes + "}, cellData = {{ cellType = '" + cellType +
                                "', cellGroup = 'all', mat = 1, cellList = {" + cells + "} }}";
    // The extra and options fragments are pasted just before a closing brace, so each must start
    // with its own comma. A non-empty bcs makes 'p' list the conditions 'q' and 'f', so that text
    // has to define both ids; it may define other objects too.
    return "Simulation{ name = 'hm', options = { maxThreads = 0 } }\n"
           "StateVar{ id = 'u', unit = 'm', dim = 2 }\nStateVar{ id = 'a1', unit = 'm', dim = 2 }\n"
           "StateVar{ id = 'P', unit = 'kPa' }\nStateVar{ id = 'Pa1', unit = 'kPa' }\n"
           "StateVar{ id = 'Pf', unit = 'kPa', affectedNodes = 'both' }\nStateVar{ id = 'T', unit = 'K' }\n"
           "StateVar{ id = 'Pa2', unit = 'kPa' }\nStateVar{ id = 'Ta1', unit = 'K' }\n"
           "StateVar{ id = 'Td', unit = 'K', affectedNodes = 'both' }\nStateVar{ id = 'Pa3', unit = 'kPa' }\n"
           "StateVar{ id = 'Pfnw', unit = 'kPa', affectedNodes = 'both' }\n"
           "PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = {" + kProperties +
           "}, values = {{ id = 'one', " + kValues + " }} }\n"
           "Mesh{ id = 's', typeName = 'OrvaMesh.elem', stateVars = { 'u' }, " + geometry + " }\n"
           "Mesh{ id = 'e', typeName = 'Efem.mesh', useGhostNodes = true, "
           "stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf', 'T', 'Pa2', 'Ta1', 'Td', 'Pa3', 'Pfnw' }, " + geometry + extra + " }\n" + bcs +
           "PhysicalMethod{ id = 'solid', typeName = 'SolidFemPhysics.PlaneStrain', type = 'fem', mesh = 's', "
           "materials = 'elastic' }\n"
           "PhysicalMethod{ id = 'p', typeName = 'Efem.HydroMechanic', type = 'fem', mesh = 'e', "
           "materials = 'poroElastic'" + options + (bcs.isEmpty() ? QByteArray() : QByteArray(", boundaryConditions = { 'q', 'f' }")) +
           " }\n";
}

inline const QByteArray kSquare = "{0,0},{1,0},{1,1},{0,1}";

// The same in 3D: hex8 cells, "SolidFemPhysics.3D" and "HydroMechanic3D".
inline QByteArray coupled3DModel(const QByteArray& nodes, const QByteArray& cells, const QByteArray& extra = "",
                          const QByteArray& options = "", const QByteArray& bcs = "")
{
    // The last two parameters are in the opposite order here: options come before bcs in this
    // function, but after it in coupledModel.
    QByteArray text = coupledModel(nodes, cells, "hex8", extra, bcs, options);
    // Replaces every occurrence, which changes both meshes at once.
    text.replace("coordinateDim = 2", "coordinateDim = 3");
    // Matches the whole declaration because "dim = 2" alone would not tell 'u' from 'a1'.
    text.replace("StateVar{ id = 'u', unit = 'm', dim = 2 }", "StateVar{ id = 'u', unit = 'm', dim = 3 }");
    text.replace("StateVar{ id = 'a1', unit = 'm', dim = 2 }", "StateVar{ id = 'a1', unit = 'm', dim = 3 }");
    text.replace("'SolidFemPhysics.PlaneStrain'", "'SolidFemPhysics.3D'");
    text.replace("'Efem.HydroMechanic'", "'Efem.HydroMechanic3D'");
    // Kt exists only in the 3D text; its declaration here and its value below must be added
    // together.
    text.replace("{ id = 'Ks', unit = 'kPa/m' }", "{ id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }");
    text.replace("Ks = 1e5", "Ks = 1e5, Kt = 1e5");
    return text;
}
