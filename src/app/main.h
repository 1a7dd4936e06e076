#pragma once
// The entry of the application library: brings the process-wide services up in order, installs
// the error hooks, then runs the root of the UI.

#include <QSize>
#include <QString>

#include <memory>

class QApplication;

// Where the host wants the application's window.
struct HostWindow {
    void* nativeParent = nullptr; // HWND on Windows; null: open a top-level window
    QString title = QStringLiteral("orvento");
    QSize size{1280, 800};
};

// Creates the UI engine (the QApplication subclass with the UI error hook in `notify`).
std::unique_ptr<QApplication> createApplication(int& argc, char** argv);

// Runs the start-up and the message loop until the window closes; returns the exit code.
int runApplication(const HostWindow& window);
