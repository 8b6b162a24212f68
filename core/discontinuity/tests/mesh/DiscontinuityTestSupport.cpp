/*
 * Builds the fixtures that the discontinuity tests share. A test creates a DiscTestModel, gives it
 * a grid mesh and, where needed, a property set or grid index, and then loads sets from Lua text
 * such as polylineSet() returns. The model runs the text in its own Lua state, keeps each loaded
 * set and hands out a plain pointer, which is valid as long as the model lives. Its destructor
 * drops the sets before it closes the Lua state.
 */
#include "DiscontinuityTestSupport.h"

#include "model/OvValueInfo.h"

DiscTestMesh* discGridMesh(int nx, int ny, bool withTopology, OvCellType type, const QStringList& capabilities,
                           const QString& coordUnit)
{
    auto* mesh = new DiscTestMesh(2, withTopology, capabilities, coordUnit);
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            mesh->addNode(i, j);
    const auto node = [nx](int i, int j) { return j * (nx + 1) + i; };
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            // The corners run counterclockwise from the lower left. In a 2 x 1 grid the second
            // cell gets the nodes 1, 2, 5, 4.
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
            // The square is cut along the diagonal a-c, so square k gives the cells 2k and 2k + 1.
            if (type == OV_TRI3) {
                mesh->addCell(OV_TRI3, {a, b, c});
                mesh->addCell(OV_TRI3, {a, c, d});
            } else if (type == OV_QUAD8) {
                // mid-side nodes exactly in the middle
                const int m0 = mesh->addNode(i + 0.5, j), m1 = mesh->addNode(i + 1, j + 0.5);
                const int m2 = mesh->addNode(i + 0.5, j + 1), m3 = mesh->addNode(i, j + 0.5);
                // Corners come first, then the mid-sides of a-b, b-c, c-d and d-a. Each cell adds
                // its own mid-side nodes after the corner grid: 6 to 9 for the first cell of a 2 x
                // 1 grid.
                mesh->addCell(OV_QUAD8, {a, b, c, d, m0, m1, m2, m3});
            } else {
                mesh->addCell(type, {a, b, c, d});
            }
        }
    }
    return mesh;
}

// _ids, _infos and values run in parallel, so one index found in _ids serves all three. Values
// start at zero.
DiscTestPropertySet::DiscTestPropertySet(const QString& id, const QStringList& properties, const QStringList& entries)
    : OvPropertySet(nullptr, id, "test property set", ovTestMeshLogger()), _ids(properties), _entries(entries)
{
    for (const QString& p : properties) {
        _infos.emplace_back(new OvValueInfo(p, p, Unit(), OV_VK_PROPERTY, OV_DIM_SCALAR, 1, 1));
        values.emplace_back(entries.size(), 0.0);
    }
}

DiscTestPropertySet::~DiscTestPropertySet() = default;

const OvValueInfo* DiscTestPropertySet::propertyInfo(const QString& id)
{
    const int k = _ids.indexOf(id);
    return k < 0 ? nullptr : _infos[size_t(k)].get();
}

// Returns null for an unknown id, otherwise a new accessor on this set's own value array. The
// requested unit is ignored.
OvValueAccessor* DiscTestPropertySet::propertyAccessor(const QString& id, const Unit&, const OvLogCategory&,
                                                       const OvMesh*)
{
    const int k = _ids.indexOf(id);
    return k < 0 ? nullptr : new OvTestArrayAccessor(_infos[size_t(k)].get(), &values[size_t(k)]);
}

DiscTestGridIndex::DiscTestGridIndex(const QString& id, const OvCellMesh* mesh, int nx, int ny, bool containingCell)
    : OvSpatialIndex(nullptr, id, "grid index", ovTestMeshLogger()),
      _mesh(mesh),
      _nx(nx),
      _ny(ny),
      _containingCell(containingCell)
{
}

// Expects one cell per unit square, numbered row by row. With _nx = 2, the point (1.5, 0.5) gives
// i = 1, j = 0 and cell 1. A point on a shared side goes to the right or upper cell, and one at x
// = _nx gives null. Misses count as queries too.
const OvCell* DiscTestGridIndex::getContainingCell(const arma::Col<double>& p) const
{
    ++queries;
    // floor, not a plain cast: a cast would turn -0.5 into 0 and place an outside point in the
    // first cell.
    const int i = int(std::floor(p[0])), j = int(std::floor(p[1]));
    if (i < 0 || j < 0 || i >= _nx || j >= _ny)
        return nullptr;
    return const_cast<OvCellMesh*>(_mesh)->cell(j * _nx + i);
}

DiscTestModel::DiscTestModel(const QVariantMap& options)
    : configOptions(options), sim(nullptr, nullptr, config, configOptions), lua(new LuaEnv)
{
    lua->newState();
}

DiscTestModel::~DiscTestModel()
{
    // The members would otherwise be destroyed only after this body, when the Lua state is already
    // closed.
    sets.clear();  // before the meshes they point to
    lua->closeState();
}

const OvLogCategory& DiscTestModel::logger() const
{
    static const OvLogCategory logger("orva.test.disc");
    return logger;
}

OvDiscontinuitySet* DiscTestModel::load(const QString& constructor)
{
    QString error;
    // The table goes through a global that each load overwrites, so one model can load several
    // sets in turn.
    const bool ok = lua->runScriptStr("discSection = " + constructor, QString(), error);
    EXPECT_TRUE(ok) << qPrintable(error);
    if (!ok)
        return nullptr;
    LuaTable table = lua->getGlobal("discSection").value<LuaTable>();
    OvDiscontinuitySet* set = OvDiscontinuitySet::loadFromTable(table, &sim, logger());
    if (set)
        sets.emplace_back(set);
    return set;
}

// A failed build is recorded as a test failure, but the set is still returned; null means that
// loading failed.
OvDiscontinuitySet* DiscTestModel::loadAndBuild(const QString& constructor)
{
    OvDiscontinuitySet* set = load(constructor);
    EXPECT_NE(set, nullptr);
    if (set) {
        EXPECT_TRUE(set->buildIntersectionMaps(logger()));
    }
    return set;
}

QString polylineSet(const QStringList& polylines, const QString& extra)
{
    QString data;
    for (int i = 0; i < polylines.size(); ++i)
        data += QString("{ id = 'p%1', polyline = %2 },").arg(i + 1).arg(polylines[i]);
    // Lua accepts the trailing comma in the data list. The two-argument arg() replaces both
    // markers in one pass, so a percent sign inside the data is not taken for a marker.
    return QString("{ id = 'set', mesh = 'testMesh', discontinuityData = { %1 } %2 }")
        .arg(data, extra.isEmpty() ? QString() : ", " + extra);
}
