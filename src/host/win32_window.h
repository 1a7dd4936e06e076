#pragma once
// A top-level Win32 window: class registration, per-monitor DPI scaling, a title bar that follows
// the system's dark-mode setting, one child that always fills the client area, quit on close.

#include <windows.h>

#include <string>

class Win32Window {
public:
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Size {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window, hidden, with origin and size in logical units at 96 DPI scaled by the
    // DPI of the monitor at the origin. Returns whether the window exists and the creation hook
    // succeeded.
    bool create(const std::wstring& title, const Point& origin, const Size& size);
    bool show();
    // Runs the destruction hook, destroys the window, and unregisters the window class when no
    // window object is left.
    void destroy();

    void setChildContent(HWND content);
    HWND handle() const { return m_window; }
    void setQuitOnClose(bool quit) { m_quitOnClose = quit; }
    RECT clientArea() const;

    static constexpr const wchar_t* kClassName = L"KESTRO_RUNNER_WIN32_WINDOW";

protected:
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool onCreate();
    virtual void onDestroy();

private:
    friend class WindowClassRegistrar;
    static LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static Win32Window* fromHandle(HWND window) noexcept;
    static void applyTheme(HWND window);

    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_child = nullptr;
};
