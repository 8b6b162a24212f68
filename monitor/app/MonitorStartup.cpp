/*
 * Carries the program from the application object to its exit code, giving up with -1 as soon as
 * the command line or the project manager reports failure. Manager and window live in unique_ptrs
 * inside the try block, so an exception destroys them before the message box opens.
 */
#include "MonitorStartup.h"

#include "MainArgs.h"
#include "MainDlg.h"
#include "ProjectManager.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <memory>

int runMonitor(int argc, char** argv, const MonitorHooks& hooks)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QObject::tr("Veltris"));
    QApplication::setApplicationName("Orva Monitor");
    QApplication::setApplicationVersion(MonitorVersionInfo()[0]);
    if (hooks.onApplication)
        hooks.onApplication();
    try {
        auto args = std::make_unique<MainArgs>();
        if (!parseCommandLine(*args, QApplication::arguments()))
            return -1;
        auto projectManager = std::make_unique<ProjectManager>();
        if (!projectManager->init(*args))
            return -1;
        if (hooks.beforeWindow)
            hooks.beforeWindow();
        auto window = std::make_unique<MainDlg>(projectManager.get(), *args);
        window->show();
        window->startLocalOrvaInit();
        if (hooks.onShown)
            hooks.onShown(window.get());
        const int code = app.exec();
        // The window holds a raw pointer to the manager, so it has to go first. Unwinding after an
        // exception keeps the same order, since locals are destroyed in reverse of their
        // declaration.
        window.reset();
        projectManager.reset();
        return code;
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Orva Monitor",
                              QObject::tr("Exception captured on main: %1\n").arg(QString::fromLocal8Bit(e.what())),
                              QMessageBox::Ok);
        return -1;
    }
}
