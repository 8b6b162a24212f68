#pragma once
// The transient paths of the fem functions as solution scripts step them:
// the five transient types of fem.init, the linear transient solver (one
// step, and a step repeated as a second iteration) and the second solver's
// transient types. Each path is Lua that makes the solver s of a physics on
// the numerical solver 'ns' and defines step(dt), one step from the clock's
// time that raises an error when the step is not taken.

#include <QByteArray>

#include <string>
#include <vector>

namespace femtest {

struct TransientPath {
    std::string name;
    QByteArray init;
    // The time weight its solution integrates with: Crank-Nicolson rows of
    // the types whose residual is weighted, backward Euler otherwise.
    double theta = 1.0;
    // Covers a step by sub-increments: a step longer than the one before
    // is split.
    bool automatic = false;
    // A second solver's path (its type options differ).
    bool second = false;
    // The stages of an explicit Runge-Kutta step (0: an implicit path).
    int rungeKutta = 0;
};

// Every path; with crankNicolson the types of fem.init whose residual takes
// integrationScheme, asked for theta = 0.5. test: the convergence test of
// the iterated types, entries of their option tables.
inline std::vector<TransientPath> transientPaths(
    const QByteArray& physics, bool crankNicolson = false,
    const QByteArray& test = ", convergenceCriterion = 'displacement', tolerance = 1e-8")
{
    const QByteArray scheme = crankNicolson ? ", integrationScheme = 'crank_nicolson'" : "";
    const QByteArray options = test + scheme;
    // fem.step says whether the step was taken.
    const QByteArray initStep =
        "function step(dt) local _, taken = fem.step(s, dt) assert(taken, 'step not taken') end\n";
    auto first = [&](const char* type, const QByteArray& more) {
        return "local s = fem.init('" + physics + "', 'ns', { type = '" + type + "'" + options + more + " })\n" +
               initStep;
    };
    // The second solver sets the clock back for a step it does not take.
    auto second = [&](const char* type, const QByteArray& more) {
        return "local s = fem.solverInit('" + physics + "', 'ns', { type = '" + type + "'" + options + more +
               " })\nfunction step(dt) local t = currentTime() fem.solverStep(s, dt) "
               "assert(currentTime() > t, 'step not taken') end\n";
    };
    // The automatic types' error control would refine a step that moves a
    // prescribed value at once down to timeMinIncrement; the iterative
    // type's control of the rate's change would reject a held step.
    const QByteArray automatic = ", skipLocalErrorCheck = true, timeMinIncrement = 1e-12";
    const double weight = crankNicolson ? 0.5 : 1.0;
    std::vector<TransientPath> paths = {
        {"transient linear", first("transient linear", ""), weight},
        {"transient nonlinear", first("transient nonlinear", ""), weight},
        {"transient nonlinear dc", first("transient nonlinear dc", ""), weight},
        {"transient iterative", first("transient iterative", ", DTOL = 10"), 1.0},
        {"transient automatic time step", first("transient automatic time step", automatic), 1.0, true},
    };
    // The iterative and automatic types' residuals are backward Euler
    // whatever the scheme, which weighs only their iteration matrix.
    if (crankNicolson) {
        paths.resize(3);
        for (TransientPath& p : paths)
            p.name += ", Crank-Nicolson";
        return paths;
    }
    const QByteArray linear = "local s = fem.initTransientSolver('" + physics + "', 'ns', {}";
    paths.push_back({"linear transient solver", linear + ")\nfunction step(dt) setCurrentTime(currentTime() + dt) "
                                                         "fem.transientStep(s, dt, true) end\n"});
    paths.push_back({"linear transient solver, iterated",
                     linear + ", true)\nfunction step(dt) setCurrentTime(currentTime() + dt) "
                              "fem.transientLinearStep(s, dt, 1, true) fem.transientLinearStep(s, dt, 2, true) end\n"});
    paths.push_back({"second solver, transient nonlinear", second("transient nonlinear", ""), 1.0, false, true});
    paths.push_back(
        {"second solver, transient automatic time step", second("transient automatic time step", automatic), 1.0,
         true, true});
    return paths;
}

// The linear transient solver's explicit Runge-Kutta steps of two and four
// stages, stepped as its implicit path; apart from transientPaths, since
// their steps are stable only below the largest eigenvalue's limit.
inline std::vector<TransientPath> rungeKuttaPaths(const QByteArray& physics)
{
    std::vector<TransientPath> paths;
    for (int stages : {2, 4}) {
        const QByteArray method = "Runge-Kutta-" + QByteArray::number(stages);
        TransientPath p{"linear transient solver, " + method.toStdString(),
                        "local s = fem.initTransientSolver('" + physics + "', 'ns', { linearTransientMethod = '" +
                            method +
                            "' })\nfunction step(dt) setCurrentTime(currentTime() + dt) "
                            "fem.transientStep(s, dt, true) end\n"};
        p.rungeKutta = stages;
        paths.push_back(p);
    }
    return paths;
}

}  // namespace femtest
