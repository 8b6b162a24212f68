#pragma once
// The thread count of one parallel phase (a factorisation's BLAS calls, the
// sort of the assembled entries). A team costs its start, its wake-ups and,
// in OpenMP and OpenBLAS, the spinning of its idle members, so a phase takes
// one thread per grain of its work and stays on the calling thread below two
// grains; threads the processors cannot run now (other processes keep them
// busy) only slow it, so it takes no more than the idle processors either.

#include <vector>

class OvPhaseThreads
{
public:
    // One processor's times (its line of /proc/stat), in clock ticks.
    struct ProcessorTicks {
        long long busy = 0;   // everything but idle and I/O wait
        long long total = 0;  // every field
    };

    // work / grain threads, within 1 and limit: 1 below two grains (and for
    // work or a grain that is not a positive number).
    static int forWork(double work, double grain, int limit);
    // forWork, bounded by idleProcessors() as well; reads the processors'
    // state only when the work would take more than one thread.
    static int forWorkNow(double work, double grain, int limit);
    // The processors of this process's affinity mask less the share of them
    // that other processes kept busy over the last 20 ms (a sleep of the
    // caller); at least 1. Processors outside the mask do not count, so a
    // run bound to idle processors of a busy machine gets them all.
    static int idleProcessors();
    // idleProcessors from the mask's processors' times at the start and the
    // end of the window (in the same order) and this process's own busy
    // processors over it (its CPU time over the window's length).
    static int idleFrom(const std::vector<ProcessorTicks>& start, const std::vector<ProcessorTicks>& end,
                        double ownBusy);
};
