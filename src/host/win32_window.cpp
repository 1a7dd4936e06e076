/*
 * Wraps one native top-level window in an object and lets derived classes hook into its creation,
 * messages and end. create() passes the object to CreateWindowExW; wndProc stores it with the
 * window at WM_NCCREATE and sends later messages to messageHandler. Destruction can start from the
 * object or from the system, and both paths meet in destroy(), which must therefore bear repeated
 * calls. A count of live objects, shared by all windows, decides when the window class is
 * unregistered.
 */
#include "win32_window.h"

#include "host_helpers.h"
#include "resource.h"

#include <dwmapi.h>

#include <optional>

// Missing from the headers of older SDKs and of mingw-w64 10.
#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

constexpr const wchar_t* kThemeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kLightThemeValue = L"AppsUseLightTheme";

// Counts Win32Window objects, not native windows: an object counts from its constructor on, even
// before create().
int g_liveWindows = 0;

using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// Lets Windows scale the title bar and borders for the DPI, where the system offers it.
void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    // Looked up at run time, so the program also starts on a system whose User32 lacks this
    // function.
    auto fn = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (fn)
        fn(window);
    FreeLibrary(user32);
}

// The DPI of a monitor: the effective DPI where Shcore offers it, else the screen's.
unsigned dpiForMonitor(HMONITOR monitor)
{
    unsigned dpi = 0;
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto fn = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0;
        UINT y = 0;
        // Any failure leaves `dpi` at 0, which selects the fallback below.
        if (fn && monitor && SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)))
            dpi = x;
        FreeLibrary(shcore);
    }
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        dpi = static_cast<unsigned>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    // Never 0, because the caller scales the window's position and size by this value; 96 means a
    // scale of 1.
    return dpi ? dpi : 96;
}

} // namespace

// The window class, registered on first use and unregistered with the last window object.
class WindowClassRegistrar {
public:
    static const wchar_t* name()
    {
        if (!s_registered) {
            WNDCLASSW wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW;
            wc.lpfnWndProc = Win32Window::wndProc;
            wc.cbClsExtra = 0;
            wc.cbWndExtra = 0;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            // Without a brush the system does not erase the client area, which the child view is
            // sized to fill.
            wc.hbrBackground = nullptr;
            wc.lpszMenuName = nullptr;
            wc.lpszClassName = Win32Window::kClassName;
            RegisterClassW(&wc);
            s_registered = true;
        }
        return Win32Window::kClassName;
    }

    static void unregister()
    {
        UnregisterClassW(Win32Window::kClassName, nullptr);
        s_registered = false;
    }

private:
    static inline bool s_registered = false;
};

Win32Window::Win32Window()
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    // Lowered before destroy(), which unregisters the class only when it sees 0. By now a derived
    // part is gone and onDestroy() is the base version, so a derived class must release its own
    // resources in its own destructor.
    --g_liveWindows;
    destroy();
}

bool Win32Window::create(const std::wstring& title, const Point& origin, const Size& size)
{
    // Ends an earlier window of this object first. onDestroy() thus runs even before the first
    // creation, and an override must accept having nothing to release.
    destroy();
    const wchar_t* windowClass = WindowClassRegistrar::name();

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    const unsigned dpi = dpiForMonitor(MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST));

    // Position and size are given in logical units: at 144 DPI the factor is 1.5, so 1280 x 720
    // becomes 1920 x 1080 and an origin of 10 becomes 15. The last argument, `this`, is what
    // wndProc receives at WM_NCCREATE; `m_window` is therefore set before this call returns.
    HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW,
                                  host::scaleToDpi(origin.x, dpi), host::scaleToDpi(origin.y, dpi),
                                  host::scaleToDpi(size.width, dpi), host::scaleToDpi(size.height, dpi),
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applyTheme(window);
    // When onCreate() fails the native window still exists; it goes with the object or with the
    // next destroy().
    return onCreate();
}

bool Win32Window::show()
{
    // ShowWindow reports whether the window was visible before, so false on the first showing is
    // no failure.
    return ShowWindow(m_window, SW_SHOWNORMAL);
}

void Win32Window::destroy()
{
    // Can run twice for one window: DestroyWindow sends WM_DESTROY before it returns, and its
    // handler calls destroy() again. Overrides of onDestroy() must allow for that.
    onDestroy();
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (g_liveWindows == 0)
        WindowClassRegistrar::unregister();
}

LRESULT CALLBACK Win32Window::wndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        enableNonClientDpiScaling(window);
        if (auto* self = static_cast<Win32Window*>(create->lpCreateParams))
            self->m_window = window;
    } else if (Win32Window* self = fromHandle(window)) {
        // Messages that arrive before WM_NCCREATE find no object and go to the default procedure.
        return self->messageHandler(window, message, wparam, lparam);
    }
    // WM_NCCREATE comes here too: the default procedure's result lets the creation go on and sets
    // the title.
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that destroy() does not call DestroyWindow on a window already being
        // destroyed.
        m_window = nullptr;
        destroy();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        // The system supplies a rectangle suited to the new DPI; a size change made by it brings
        // WM_SIZE, which fits the child.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        // There is no child until setChildContent(), yet WM_SIZE already arrives during creation.
        if (m_child) {
            const RECT r = clientArea();
            MoveWindow(m_child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
        return 0;
    }
    case WM_ACTIVATE:
        // Keyboard input goes to the window with the focus, so it is handed to the child at each
        // WM_ACTIVATE that gets here.
        if (m_child)
            SetFocus(m_child);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTheme(m_window);
        return 0;
    default:
        break;
    }
    // After WM_DESTROY the object has forgotten its handle; the last messages still need one.
    return DefWindowProcW(m_window ? m_window : window, message, wparam, lparam);
}

bool Win32Window::onCreate()
{
    return true;
}

void Win32Window::onDestroy() { }

void Win32Window::setChildContent(HWND content)
{
    m_child = content;
    // The parent is changed before the move because a child's position is measured from its
    // parent's client area.
    SetParent(content, m_window);
    const RECT r = clientArea();
    MoveWindow(content, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    SetFocus(content);
}

RECT Win32Window::clientArea() const
{
    RECT r{};
    // If the call fails, for instance without a window, the rectangle stays empty.
    GetClientRect(m_window, &r);
    return r;
}

Win32Window* Win32Window::fromHandle(HWND window) noexcept
{
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Window::applyTheme(HWND window)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS rc = RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue, RRF_RT_REG_DWORD,
                                    nullptr, &value, &size);
    // A value that is missing or not a DWORD gives no result, and the title bar is left alone. A
    // stored 0 sets the attribute to TRUE, a stored 1 to FALSE, so a return to the light theme is
    // applied as well.
    const std::optional<bool> dark
        = host::darkTitleBar(rc == ERROR_SUCCESS ? std::optional<std::uint32_t>(value) : std::nullopt);
    if (!dark)
        return;
    const BOOL enable = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &enable, sizeof(enable));
}
