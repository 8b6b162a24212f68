#pragma once
// Helpers of the widget tests: bounded waits, answers to modal boxes, texts
// cut short.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The main of a widget test program: a QApplication, settings in a temporary folder.
inline int runGuiTests(int argc, char** argv)
{
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("OrvaTests");
    QApplication::setApplicationName("Orva Widget Tests");
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Runs the event loop until pred holds or timeoutMs passed; returns pred().
inline bool waitFor(const std::function<bool()>& pred, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // processEvents leaves deleteLater() to the outer loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return pred();
}

// The visible texts of a scene that were cut short to "...", as a chart cuts
// a label that does not fit; count, when given, gets the number of texts.
inline QStringList cutTexts(const QGraphicsScene& scene, int* count = nullptr)
{
    QStringList cut;
    int texts = 0;
    for (QGraphicsItem* item : scene.items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible())
            continue;
        ++texts;
        if (text->toPlainText().contains(QLatin1String("...")))
            cut << text->toPlainText();
    }
    if (count)
        *count = texts;
    return cut;
}

// The child of that object name, failing the test when there is none.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Answers the next modal widgets as they appear, one handler each, in order.
// Each handler gets the modal widget; the texts seen are kept for checks.
class ModalAnswerer
{
public:
    using Handler = std::function<void(QWidget*)>;

    // Modal widgets in ignored (a dialog the test opened itself) are not
    // answered: the first poll could otherwise take them for the awaited box.
    explicit ModalAnswerer(std::initializer_list<Handler> handlers, std::initializer_list<QWidget*> ignored = {})
        : _handlers(handlers), _ignored(ignored)
    {
        _timer.setInterval(20);
        QObject::connect(&_timer, &QTimer::timeout, [this] { poll(); });
        _timer.start();
    }
    int answered() const { return _answered; }
    const QStringList& texts() const { return _texts; }
    const QStringList& titles() const { return _titles; }

    // A handler that presses the message box's button with that code.
    static Handler press(QMessageBox::StandardButton code)
    {
        return [code](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (QAbstractButton* b = box->button(code))
                    b->click();
            }
        };
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == _last || _answered >= _handlers.size() || _ignored.contains(modal))
            return;
        _last = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            _texts << box->text();
            _titles << box->windowTitle();
        } else {
            _texts << QString();
            _titles << modal->windowTitle();
        }
        const Handler handler = _handlers[_answered++];
        QTimer::singleShot(0, modal, [handler, w = QPointer<QWidget>(modal)] {
            if (w)
                handler(w);
        });
    }

    QVector<Handler> _handlers;
    QVector<QWidget*> _ignored;
    QStringList _texts;
    QStringList _titles;
    QPointer<QWidget> _last;
    int _answered = 0;
    QTimer _timer;
};

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
