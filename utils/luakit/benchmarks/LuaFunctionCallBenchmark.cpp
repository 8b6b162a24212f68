// The path of user functions evaluated at every integration point: three
// numbers in, one number out, variant conversions included.

#include "luakit/LuaEnv.h"

#include <benchmark/benchmark.h>

static void LuaFunctionCallThreeNumbers(benchmark::State& state)
{
    AutoLuaEnv env;
    QString error;
    env.runScriptStr(QString("function f(x, y, z) return x * y + z end"), QString(), error);
    const LuaFunction f = env.getGlobal("f").value<LuaFunction>();
    double x = 0.0;
    for (auto _ : state)
    {
        if (!f.call(QVariant(x), QVariant(2.0), QVariant(1.0), 1, error))
            state.SkipWithError(error.toUtf8().constData());
        x = env.toVariant(-1).toDouble();
        benchmark::DoNotOptimize(x);
        x = x > 1e6 ? 0.0 : x;
    }
}
BENCHMARK(LuaFunctionCallThreeNumbers);
