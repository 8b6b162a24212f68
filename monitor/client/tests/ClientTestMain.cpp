// The client library's test program. Run with ORVA_CHILD_SIMULATOR set it is
// instead a monitor that starts that simulator and exits while it runs.

#include "GuiTestSupport.h"
#include "OvcExecuter.h"

#include <QCoreApplication>

namespace {

int runMonitorThatQuits(const QString& simulator, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto* executer = new OvcExecuter;
    bool probed = false;
    QObject::connect(executer, &OvcExecuter::asyncOpFinished, [&](OvcExecuter::AsyncOpType, bool ok, QString) {
        probed = ok;
    });
    executer->asyncInit(simulator);
    if (!waitFor([&] { return probed; }, 10000))
        return 2;
    executer->setModelFile("model.lua");
    if (!executer->asyncRun(true))
        return 3;
    waitFor([] { return false; }, 300);
    delete executer;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString child = qEnvironmentVariable("ORVA_CHILD_SIMULATOR");
    if (!child.isEmpty())
        return runMonitorThatQuits(child, argc, argv);
    return runGuiTests(argc, argv);
}
