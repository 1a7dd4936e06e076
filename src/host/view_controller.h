#pragma once
// The UI engine as the host sees it: the application library loaded from the project, its engine
// started inside the host's window, and the engine's view (a native child window).

#include "engine_project.h"
#include "orvento_app.h"

#include <windows.h>

#include <memory>

class ViewController {
public:
    // Loads the library, starts the engine with a view of `width` x `height` pixels inside
    // `parent`. On failure writes "Failed to create view controller." to the standard error; the
    // controller then has no engine and no view.
    ViewController(int width, int height, const EngineProject& project, HWND parent);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    bool hasEngine() const { return m_engineStarted; }
    HWND view() const { return m_view; }

    // The engine's own handling of a top-level window message; true when handled.
    bool handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    void setNextFrameCallback(OrventoAppCallback callback, void* userData);
    void setQuitCallback(OrventoAppCallback callback, void* userData);
    void forceRedraw();
    void reloadSystemFonts();
    int registerPlugin(const char* channel, OrventoPluginHandler handler, void* userData);

    // Reopens the engine's output streams on a console opened after the library was loaded.
    static void resyncOutputStreams();

private:
    struct Api;
    std::unique_ptr<Api> m_api;
    HMODULE m_library = nullptr;
    bool m_engineStarted = false;
    HWND m_view = nullptr;
};
