#pragma once
// The thread count of one parallel phase (a factorisation's BLAS calls, the
// sort of the assembled entries). A team costs its start, its wake-ups and,
// in OpenMP and OpenBLAS, the spinning of its idle members, so a phase takes
// one thread per grain of its work and stays on the calling thread below two
// grains; threads the machine cannot run now (other processes' runnable
// threads fill the processors) only slow it, so it takes no more than the
// idle processors either.

class OvPhaseThreads
{
public:
    // work / grain threads, within 1 and limit: 1 below two grains (and for
    // work or a grain that is not a positive number).
    static int forWork(double work, double grain, int limit);
    // forWork, bounded by idleProcessors() as well; reads the processors'
    // state only when the work would take more than one thread.
    static int forWorkNow(double work, double grain, int limit);
    // The processors this process may run on, less those that other
    // processes' runnable threads hold now (the median of five readings over
    // 8 ms); at least 1.
    static int idleProcessors();
};
