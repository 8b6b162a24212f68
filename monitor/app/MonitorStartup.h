#pragma once
// The monitor program: application object, command line, project manager,
// user configuration, main window, probe, event loop, in that order.

#include <functional>

class MainDlg;

// Test hooks: after the application object exists, right before the window
// is built (inside the exception guard), and with the shown window before
// the event loop runs.
struct MonitorHooks
{
    std::function<void()> onApplication;
    std::function<void()> beforeWindow;
    std::function<void(MainDlg*)> onShown;
};

int runMonitor(int argc, char** argv, const MonitorHooks& hooks = MonitorHooks());
