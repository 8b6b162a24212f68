#pragma once
// The enriched-mesh model fixture of the plugin's tests: a model of given
// sections loaded through the driver with the build's plugins, and the
// helpers several tests share (one unity translation unit holds them all).

#include "mesh/EfemOrvaMesh.h"

#include "testsupport/OvModelHarness.h"

#include <gtest/gtest.h>
#include "OrvaTestPaths.h"

#include <armadillo>

#include <string>

// Geometric tolerance of the enriched tools' checks.
inline constexpr double tol = 1e-6;

// The first entries of got against want, entry by entry.
inline void expectVec(const arma::vec& got, const arma::vec& want, double eps, const std::string& what)
{
    ASSERT_GE(got.n_elem, want.n_elem) << what;
    for (arma::uword i = 0; i < want.n_elem; ++i)
        EXPECT_NEAR(got[i], want[i], eps) << what << " entry " << i;
}

// A model of the given sections with an empty solution script.
inline bool load(OvModelHarness& model, const QByteArray& sections)
{
    return model.loadModel(OvModelHarness::withScript(
        "Simulation{ name = 'test', options = { maxThreads = 0 } }\nStateVar{ id = 'T', unit = 'degC' }\n" + sections, ""));
}

// Six quad4 cells over a 4 x 3 grid of nodes, with a property set.
inline const QByteArray grid = "coordinateDim = 2,"
                        " nodeData = {{0,0},{1,0},{2,0},{3,0},{0,1},{1,1},{2,1},{3,1},{0,2},{1,2},{2,2},{3,2}},"
                        " cellData = {{ cellType = 'quad4', cellList = {{1,2,6,5},{2,3,7,6},{3,4,8,7},"
                        "{5,6,10,9},{6,7,11,10},{7,8,12,11}} }}";

inline QByteArray mesh(const char* id, const char* type, const QByteArray& keys)
{
    return QByteArray("Mesh{ id = '") + id + "', typeName = '" + type + "', " + keys + " }\n";
}

// Lua of a restart script, after its solver s: mesh (the mesh 'e'),
// save() writing mesh and solver to file and, with restore, the state
// loaded from that file first.
inline QByteArray restartLua(const QByteArray& file, bool restore)
{
    return "local mesh = modelData:mesh('e')\n"
           "local function dump(mode)\n"
           "  local d = StateDump{ mode = mode, file = '" + file + "', saveAndRestore = mode == 'file' or nil }\n"
           "  d:addGroupItem(mesh)\n"
           "  d:addGroupItem(s)\n"
           "  return d\n"
           "end\n"
           "local function save()\n"
           "  local d = dump('file')\n"
           "  if not (d:init() and d:save()) then error('not saved') end\n"
           "  d:flush()\n"
           "end\n" +
           QByteArray(restore ? "local d = dump('restore')\n"
                                "if not (d:init() and d:load()) then error('not restored') end\n"
                              : "");
}

class EfemMeshModel : public ::testing::Test
{
protected:
    EfemMeshModel() : model(ORVA_PLUGIN_DIR) {}
    EfemOrvaMesh* efem(const char* id = "e") const { return dynamic_cast<EfemOrvaMesh*>(model.mesh(id)); }
    OvModelHarness model;
};

