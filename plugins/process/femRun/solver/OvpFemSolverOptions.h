/*
 * Holds solver settings as public fields whose initialisers already form a complete set, apart
 * from the tolerances, which depend on the model. loadFromTable overwrites them from Lua, using
 * the private setters for options given by name and the static name lists to turn a name into a
 * number. Choices are kept as positions in those lists and switches as bit masks, so enums, lists
 * and defaults have to change together.
 */
#pragma once
// The settings a FEM solver is built with, read from the option table of a
// fem call, plus the load level and step times the nonlinear solvers update
// while they run.

#include <QString>
#include <QVector>

class LuaTable;
class OvSimulationData;

class OvpFemSolverOptions
{
public:
    // Each value is 1 shifted by the place of its key in printOptionKeys, so the flags can be
    // combined in printOptions and must keep that order.
    enum PrintOptions {
        PrintElementMatrices = 1,
        PrintElementVectors = 2,
        PrintElementDofMapping = 4,
        PrintAssembledMatrix = 8,
        PrintAssembledVector = 16,
        PrintGlobalMatrices = 32,
        PrintGlobalVectors = 64,
        PrintLinearSystemMatrix = 128,
        PrintLinearSystemVector = 256,
        PrintLinearSystemResult = 512
    };

    // Same scheme as PrintOptions, matched to saveOptionKeys. The bits select what goes into the
    // element data file.
    enum SaveElementDataOptions {
        SaveIteration = 1,
        SavePhysicsId = 2,
        SavePhysicsHeader = 4,
        SaveDofMap = 8,
        SaveDofValues = 16,
        SaveFeVector = 32,
        SaveFiVector = 64,
        SaveKMatrix = 128,
        SaveCMatrix = 256,
        SaveMMatrix = 512
    };

    // The values equal the positions in asssemblerModeOptions, so the setter can store the
    // looked-up position directly.
    enum AssemblerDofMode { AutomaticDofMode = 0, AddFixedDofsMode = 1, RemoveFixedDofsMode = 2 };

    OvpFemSolverOptions() = default;

    // Raises a Lua error on a bad value; fields read before it keep their
    // new values.
    void loadFromTable(LuaTable& table, OvSimulationData* simulationData);

    static const char** solverTypeOptions();
    static const char** incrementStrategyOptions();
    static const char** iterationStrategyOptions();
    static const char** newtonRaphsonModeOptions();
    static const char** integrationSchemeOptions();
    static const char** geostaticTypeOptions();
    static const char** couplingStrategyOptions();
    static const char** transientLinearOptions();
    static const char** reductionMethodOptions();
    static const char** timeIncrementAdaptativeOptions();
    static const char** AccurateMethodOptions();
    static const char** asssemblerModeOptions();
    static const char** convergenceCriterionOptions();

    int printOptions = 0;
    // Width, format and precision apply to log output and to the element data file alike. With 7,
    // 'f' and 2 the number 0.5 becomes "0.50" padded on the left to seven characters.
    int printWidth = 7;
    char printFormat = 'f';
    int printPrecision = 2;
    int numThreads = -1;
    int numTasks = 0;
    int cellPartitionStrategy = -1;
    int assemblerDofMode = AutomaticDofMode;
    QString resultAttributePrefix = QStringLiteral("fem");
    // Positions in the name lists: 1 is "static nonlinear". The next two, 2 and 3, both mean
    // "cylindrical arc length", because the iteration list has "linear arc length" before it.
    int solverType = 1;
    int incrementsStrategy = 2;
    int iterationsStrategy = 3;
    int newtonRaphsonMode = 0;
    int geostaticType = 0;
    int couplingStrategy = 0;
    int reductionMethod = 0;
    int linearTransientMethod = 0;
    int timeIncrementStrategy = 0;
    int accurateMethod = 0;
    unsigned stepsMax = 100;
    unsigned attemptsMax = 5;
    unsigned iterationsMax = 10;
    unsigned iterationsDesired = 3;
    int convergenceCriterion = 0;
    // Indexed by the group numbers of the model's stateVarGroupNames(). Empty until loadFromTable
    // has run.
    QVector<double> tolerance;
    // Empty unless the table supplies dispControlData, and then two elements long, so test the
    // size before indexing.
    QVector<int> dispControlData;
    double loadOld = 0.0;
    double load = 0.0;
    double loadMax = 1.0;
    double loadPredictorIncrement = 0.1;
    double loadMaxIncrement = 0.1;
    bool loadAdjustStep = false;
    double minDissipatedEnergy = 1e-6;
    double initialEnergyIncrement = 5e-5;
    bool normalFlow = false;
    bool crackTracking = false;
    double timeOld = 0.0;
    double time = 0.0;
    double timeMax = 1.0;
    double timeInitIncrement = 0.1;
    double timeMinIncrement = 1e-6;
    double timeMaxIncrement = 0.1;
    // Holds the weight for the chosen integrationScheme, not its list position; 1.0 corresponds to
    // "implicit".
    double integrationWeight = 1.0;
    bool timeAdjustStep = false;
    double ITOL = 1e-4;
    double DTOL = 1e-3;
    double UTOL = 1.0;
    bool skipLocalErrorCheck = false;
    bool resetDisplacementToZero = false;
    unsigned IterationsL = 10;
    unsigned IterationsG = 4;
    bool timeControl = false;
    unsigned IncT = 3;
    double DLTG = 0.8;
    double DLTM = 2.0;
    double DLTB = 0.75;
    double DLTF = 0.25;
    bool saveElementData = false;
    // OvpFemSolver replaces XXXXXX with the step number, giving one file per step. A name without
    // it collects all steps in one file.
    QString saveElementDataFile = QStringLiteral("$SIMULATIONDIR/$SIMULATIONNAME_elementDataXXXXXX.txt");
    // 4 + 16 + 64 = 84.
    int saveElementDataOptions = SavePhysicsHeader | SaveDofValues | SaveFiVector;

private:
    void setSolverType(int v) { solverType = v; }
    void setIncrementStrategy(int v) { incrementsStrategy = v; }
    void setIterationStrategy(int v) { iterationsStrategy = v; }
    void setNewtonRaphsonMode(int v) { newtonRaphsonMode = v; }
    void setGeostaticType(int v) { geostaticType = v; }
    void setCouplingStrategy(int v) { couplingStrategy = v; }
    void setReductionMethod(int v) { reductionMethod = v; }
    void setLinearTransient(int v) { linearTransientMethod = v; }
    void setTimeIncrementStrategy(int v) { timeIncrementStrategy = v; }
    void setAccurateMethod(int v) { accurateMethod = v; }
    void setAsssemblerMode(int v) { assemblerDofMode = v; }
    // Unlike the setters above it translates the position into integrationWeight and ignores
    // positions outside its table.
    void setIntegrationScheme(int v);

    void loadTolerance(LuaTable& table, OvSimulationData* simulationData);
    void loadConvergenceCriterion(LuaTable& table);
};
