#pragma once
// The settings of the enrichment work around an enriched solution: the
// fracture-propagation criterion and its zone and weighting, geometric
// tolerances, the switches that skip pre- and post-processing, and the
// switches and model that the coupled physics read through the mesh. A plain
// value record, copied by everyone who keeps it.

class LuaTable;

struct EfemSolverOptions {
    enum PropagationCriterion { MaxPs = 0, MaxPe };
    enum EvaluationZone { Tip = 0, Centroid, NonLocalQuad, NonLocalCircle };
    enum WeightFunction { Uniform = 0, Gauss, Cubic };
    enum RelativePermeabilityModel { BrooksAndCorey = 0, VanGenuchtenMualem };

    // Overwrites the fields from a Lua option table, keys in a fixed order;
    // a bad value raises a Lua error naming its key (the call does not
    // return then).
    void loadFromTable(LuaTable& table);

    int propagationCriterion = MaxPs;
    int evaluationZone = NonLocalQuad;
    int weightFunction = Uniform;
    int relativePermeabilityModel = VanGenuchtenMualem;
    double geometricTol = 1e-6;
    double radius = 2.0;
    bool noPreProcessing = false;
    bool noPostProcessing = false;
    bool noCubicLaw = false;
    bool multiPhasic = false;
    bool nonIsoThermal = false;
};
