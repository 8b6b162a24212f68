// nodeParallelCall and cellParallelCall over the in-test mesh on two worker
// states, and the mesh-argument reader.

#include <memory>
#include <vector>

#include "LuaMeshFixture.h"
#include "OvLuaMeshParam.h"
#include "thread/OvThreadManager.h"

namespace
{
// Each Lua state runs its own copy of this chunk, so sum and count are globals of one state and
// hold just the share handled there. Both start from nil, which the "or 0" turns into zero.
const char* meshSharedCode = R"(
    function sumNodes(nodes, scale)
        for n in nodes() do sum = (sum or 0) + n * scale; count = (count or 0) + 1 end
    end
    function countCells(cells) count = (count or 0) + 1 end
    function failing(nodes) error('no') end
)";

// Runs the parallel calls over one main state and two worker states. Lua states share no globals,
// so a result is complete only after it has been added up over all three.
class MeshParallelCallTest : public LuaMeshTest
{
protected:
    void SetUp() override
    {
        LuaMeshTest::SetUp();
        simulation->setSimulationGlobalInfo("test", "", QVariantMap(), QVariantMap{{"maxThreads", 2}});
        simulation->init();
        // The unique_ptr deletes the manager, so TearDown decides when that happens: after the
        // simulation, but before the worker states.
        manager.reset(simulation->threadManager());
        QList<LuaEnv*> workerEnvs;
        for (int i = 0; i < 2; ++i) {
            workers.emplace_back(std::make_unique<AutoLuaEnv>());
            workerEnvs << workers.back().get();
        }
        manager->setWorkerThreadLuaEnv(&env, workerEnvs);
        OvLuaPrepareEnvironment(&env, simulation.get(), luaMeshLogger(), true);
        // The parallel calls get their function by name, so the name must exist as a global in
        // whichever state runs a share.
        for (LuaEnv* e : QList<LuaEnv*>{&env} + workerEnvs)
            ASSERT_EQ(runIn(e->state(), meshSharedCode), "");
        for (LuaEnv* e : workerEnvs)
            OvLuaPrepareEnvironment(e, simulation.get(), luaMeshLogger(), false);
    }
    void TearDown() override
    {
        simulation.reset();
        manager.reset();  // joins the workers before their states go
        workers.clear();
    }
    // Adds up one global over the three states and clears it for the next case. lua_tonumber gives
    // 0 for nil, so a state that got no share adds nothing. A second read of the same name returns
    // 0.
    double sumOverStates(const char* name)
    {
        double total = 0;
        for (lua_State* L : {env.state(), workers[0]->state(), workers[1]->state()}) {
            lua_getglobal(L, name);
            total += lua_tonumber(L, -1);
            lua_pop(L, 1);
            lua_pushnil(L);
            // Pops the nil just pushed, which leaves the stack as it was found.
            lua_setglobal(L, name);
        }
        return total;
    }

    std::unique_ptr<OvThreadManager> manager;
    std::vector<std::unique_ptr<AutoLuaEnv>> workers;
};
}  // namespace

TEST_F(MeshParallelCallTest, NodesOfEachKind)
{
    // 9 geometry nodes 1..9; ghost nodes 0 and 1 as -2147483647, -2147483646.
    struct Case { const char* call; double count; double sum; };
    // The value after the options argument reaches sumNodes as scale: the nodes 1 to 9 add up to
    // 45, and with scale 2 to 90. The two ghost ids give -2147483647 - 2147483646 = -4294967293.
    // With nworkers = 0 all 11 nodes must still be visited.
    const Case cases[] = {
        {"nodeParallelCall(m, 'geometry', 'sumNodes', nil, 1)", 9, 45},
        {"nodeParallelCall('testMesh', 'geometry', 'sumNodes', {ntasks = 3}, 2)", 9, 90},
        {"nodeParallelCall(m, 'ghost', 'sumNodes', nil, 1)", 2, -4294967293.0},
        {"nodeParallelCall(m, 'both', 'sumNodes', {nworkers = 0}, 1)", 11, 45 - 4294967293.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.call), "true") << c.call;
        EXPECT_EQ(sumOverStates("count"), c.count) << c.call;
        // Exact comparison works because the sums are whole numbers far below 2^53, so the order
        // in which the shares are added causes no rounding.
        EXPECT_EQ(sumOverStates("sum"), c.sum) << c.call;
    }
    // The in-test cells push no objects of their own: this counts the shares.
    EXPECT_EQ(text("cellParallelCall(m, true, 'countCells', {ntasks = 2})"), "true");
    // countCells adds one per call and never walks its cells, so two tasks give 2.
    EXPECT_EQ(sumOverStates("count"), 2);
    // An error raised inside the called function does not reach the script as an error; the
    // parallel call returns false.
    EXPECT_EQ(text("nodeParallelCall(m, 'geometry', 'failing')"), "false");
}

TEST_F(MeshParallelCallTest, ArgumentErrors)
{
    // Bad arguments raise an error, unlike a failing task, which makes the call return false. The
    // texts are compared character by character, including the different endings of the two
    // messages for an unknown function name.
    const char* cases[][2] = {
        {"nodeParallelCall(m, 'all', 'sumNodes')", "Invalid node type parameter in call to nodeParallelCall()."},
        {"nodeParallelCall(m, 'geometry', 'none')",
         "Unknonwn function name 'none' in call to nodeParallelCall().  The given name is not a global function name"},
        {"cellParallelCall(m, 1, 'countCells')",
         "Invalide active cell flag in call to cellParallelCall(). Epecting a boolean value."},
        {"cellParallelCall(m, false, 'none')",
         "Unknonwn function name 'none' in call to cellParallelCall().  The given name is not a global function name."},
        {"cellParallelCall('noSuchMesh', false, 'countCells')", "Mesh 'noSuchMesh' not found in call to cellParallelCall"},
        {"cellParallelCall(5, false, 'countCells')",
         "Error: Parameter 1 in call to cellParallelCall should be a valid mesh object (or a mesh name). Check mesh "
         "type."},
        {"nodeParallelCall(m, 'geometry', 'sumNodes', 5)",
         "Invalid parameter in call to nodeParallelCall(). The options parameter should be either nil or a table."},
        {"nodeParallelCall(m, 'geometry', 'sumNodes', {nworkers = -2})",
         "Invalid number of workers option in call to nodeParallelCall()."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c[0]), c[1]) << c[0];
    // The affinity list must have one id per share: the task manager refuses it.
    EXPECT_EQ(text("nodeParallelCall(m, 'geometry', 'sumNodes', {ntasks = 3, affinity = {0}}, 1)"), "false");
}
