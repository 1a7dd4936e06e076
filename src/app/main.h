#pragma once
// The entry of the application library: brings the process-wide services up in order, installs
// the error hooks, then runs the root of the UI.

#include <QApplication>
#include <QSize>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>

class ProviderScope;

// Where the host wants the application's window.
struct HostWindow {
    void* nativeParent = nullptr; // HWND on Windows; null: open a top-level window
    QString title = QStringLiteral("orvento");
    QSize size{1280, 800};
    QWidget* view = nullptr; // embedded in a host's window: the root goes into this view
};

// The UI engine: a QApplication whose event dispatch turns an exception escaping an event handler
// into a UI error report instead of letting it cross the event loop.
class OrventoApplication : public QApplication {
    Q_OBJECT
public:
    OrventoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Creates the UI engine.
std::unique_ptr<QApplication> createApplication(int& argc, char** argv);

// The start-up, in order: the application log, the installed version, the two error hooks, the
// error log, the system UI, the SQLite layer, the User-Agent, the network configuration, and last
// the root of the UI in `window`. An error after the hooks are installed is recorded by the
// unhandled-error hook; `window` then stays empty and `failed` is set.
QCoro::Task<> appMain(ProviderScope& scope, const HostWindow& host, std::unique_ptr<QWidget>& window,
                      bool& failed);

// Runs the start-up and the message loop until the window closes; returns the exit code.
int runApplication(const HostWindow& window);

// The application inside a host's view, driven by the host's message loop: the start-up is queued
// on the event loop; `onFailed` runs when it fails (nothing is left to show).
class EmbeddedApplication {
public:
    EmbeddedApplication(const HostWindow& host, std::function<void()> onFailed);
    ~EmbeddedApplication();
    EmbeddedApplication(const EmbeddedApplication&) = delete;
    EmbeddedApplication& operator=(const EmbeddedApplication&) = delete;

private:
    struct Run;
    std::unique_ptr<Run> m_run;
};
