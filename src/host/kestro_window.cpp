#include "kestro_window.h"

KestroWindow::KestroWindow(const EngineProject& project)
    : m_project(project)
{
}

KestroWindow::~KestroWindow()
{
    m_viewController.reset();
    destroy();
}

bool KestroWindow::onCreate()
{
    if (!Win32Window::onCreate())
        return false;
    const RECT frame = clientArea();
    m_viewController = std::make_unique<ViewController>(frame.right - frame.left, frame.bottom - frame.top,
                                                        m_project, handle());
    if (!m_viewController->hasEngine() || !m_viewController->view())
        return false;
    registerNativePlugins(*m_viewController);
    setChildContent(m_viewController->view());
    // Shown only once the application has drawn: no blank window while the engine starts.
    m_viewController->setNextFrameCallback([](void* self) { static_cast<KestroWindow*>(self)->show(); },
                                           this);
    // A start-up that fails leaves nothing to show: close, so the process does not stay hidden.
    // Posted: the engine is released with the window, never from inside its own call.
    m_viewController->setQuitCallback(
        [](void* self) {
            if (HWND w = static_cast<KestroWindow*>(self)->handle())
                PostMessageW(w, WM_CLOSE, 0, 0);
        },
        this);
    // A frame is then pending even when the first one was drawn before the callback was set.
    m_viewController->forceRedraw();
    return true;
}

void KestroWindow::onDestroy()
{
    m_viewController.reset();
    Win32Window::onDestroy();
}

LRESULT KestroWindow::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (m_viewController) {
        LRESULT result = 0;
        if (m_viewController->handleTopLevelWindowProc(window, message, wparam, lparam, result))
            return result;
    }
    if (message == WM_FONTCHANGE && m_viewController)
        m_viewController->reloadSystemFonts();
    return Win32Window::messageHandler(window, message, wparam, lparam);
}
