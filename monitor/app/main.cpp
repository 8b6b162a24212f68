// orvaMonitor: the graphical monitor of orva simulations.

#include "MonitorStartup.h"

int main(int argc, char** argv)
{
    return runMonitor(argc, argv);
}
