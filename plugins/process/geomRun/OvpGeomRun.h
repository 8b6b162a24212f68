#pragma once
// OvpGeomRun: the process "geom". It holds no data; it hands scripts six
// functions: getConvexHull, pointInConvexPolygon, delaunayTriangulation
// (points from a value accessor, first two components), isMeshValid,
// isMeshQualityGT and meshQualityHistogram. Every call runs behind the
// cancel test, a "Process <name>()" timer and the exception guard, and
// logs memory use after it returns.
//
// Results are 1-based point indices. The hull runs counter-clockwise (y
// up); the triangles of delaunayTriangulation run clockwise.

#include "model/OvProcess.h"

#include <QString>
#include <QVector>

#include <vector>

struct lua_State;

class OvpGeomRun : public OvProcess
{
public:
    OvpGeomRun(OvSimulationData* simulationData, const QString& id, const QString& description,
               const OvLogCategory& logger);

    const char* pluginName() const override { return "GeomRun"; }
    const char* pluginType() const override { return "geom"; }
    void loadFunctions(LuaTable& table) override;
    QStringList functionList() override;

    // The convex hull of the points x0, y0, x1, y1, ... (finite) as 0-based
    // indices, counter-clockwise from the top of the leftmost column. With
    // keepCollinear the points on hull edges stay. Exact duplicates: the
    // first index along the lower and upper chains, the last in the columns.
    // Points all on one vertical line give that column from top to bottom.
    static void convexHull(const std::vector<double>& coords, QVector<int>& hull, bool keepCollinear);
    // Turn tests on points a, b, c of coords; the collinear form allows an
    // absolute 1e-12 on the turn products.
    static bool leftTurn(const std::vector<double>& coords, int a, int b, int c);
    static bool leftTurnOrCollinear(const std::vector<double>& coords, int a, int b, int c);

private:
    struct Function
    {
        const char* name;
        // The name messages give, after "<type>.".
        const char* callName;
        int (OvpGeomRun::*run)(lua_State* L, const QString& callName);
    };
    static const Function functions[];
    static int dispatch(lua_State* L);

    int getConvexHull(lua_State* L, const QString& callName);
    int pointInConvexPolygon(lua_State* L, const QString& callName);
    int delaunayTriangulation(lua_State* L, const QString& callName);
    int isMeshValid(lua_State* L, const QString& callName);
    int isMeshQualityGT(lua_State* L, const QString& callName);
    int meshQualityHistogram(lua_State* L, const QString& callName);
};
