#pragma once
// The main window: a Win32Window that starts the UI engine at its creation, registers the native
// plug-ins, puts the engine's view into itself and shows itself after the engine's first frame.

#include "engine_project.h"
#include "view_controller.h"
#include "win32_window.h"

#include <memory>

class KestroWindow : public Win32Window {
public:
    explicit KestroWindow(const EngineProject& project);
    ~KestroWindow() override;

protected:
    bool onCreate() override;
    void onDestroy() override;
    LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;

private:
    EngineProject m_project;
    std::unique_ptr<ViewController> m_viewController;
};

// Registers the battery-level, connectivity and URL-launching plug-ins with the engine, in this order.
void registerNativePlugins(ViewController& engine);
