#pragma once
// Shared pieces of the value tests: a thread manager created before any
// value object (per-thread tables are sized when those are built), a
// logger, definitions built in code and a way to run code on workers.

#include "model/OvValueInfo.h"

#include "log/OvLogCategory.h"
#include "thread/OvThreadManager.h"
#include "thread/OvThreadTask.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

class OvFunctionTask : public OvThreadTask
{
public:
    explicit OvFunctionTask(std::function<void()> f) : _f(std::move(f)) {}
    OvThreadTaskResult run(const OvThread*) override
    {
        _f();
        return OvTaskSuccess;
    }

private:
    std::function<void()> _f;
};

inline OvValueInfo* ovTestInfo(const char* id, OvStorageType type = OV_STORAGE_DOUBLE, int nlin = 1, int ncol = 1,
                              OvAllocMode mode = OV_ALLOC_FULL, const char* unit = "")
{
    const OvDimType dim = ncol > 1 ? OV_DIM_MATRIX : nlin > 1 ? OV_DIM_VECTOR : OV_DIM_SCALAR;
    auto* info = new OvValueInfo(QString::fromLatin1(id), QStringLiteral("test value"), Unit(QString::fromUtf8(unit)),
                                 OV_VK_NODE_ATTRIBUTE, dim, nlin, ncol);
    info->setStorageType(type);
    info->setAllocMode(mode);
    return info;
}

class OvValueTest : public ::testing::Test
{
protected:
    explicit OvValueTest(int workers = 3) : threads(nullptr, QVariant(workers)) {}

    // Runs f once on each worker 1..n at the same time.
    void onWorkers(int n, const std::function<void(int)>& f)
    {
        for (int w = 1; w <= n; ++w)
            threads.addTask(new OvFunctionTask([f, w] { f(w); }), w);
        ASSERT_EQ(threads.runTasks(-1), OvTaskSuccess);
    }

    OvThreadManager threads;
    OvLogCategory logger{QStringLiteral("test.values")};
};
