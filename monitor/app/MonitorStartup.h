#pragma once
// The monitor program: application object, command line, project manager,
// user configuration, main window, probe, event loop, in that order.

#include <functional>

class MainDlg;

// Hooks for tests: called with the shown window before the event loop runs.
using MonitorWindowHook = std::function<void(MainDlg*)>;

int runMonitor(int argc, char** argv, const MonitorWindowHook& onShown = nullptr);
