#pragma once
// The command line of the femRun physics tests' QCoreApplication, one for
// every source of the program.

inline int testArgc = 1;
inline char testArg0[] = "femRun_physics_tests";
