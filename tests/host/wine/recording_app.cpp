// A stand-in for the application library, loaded by the real orvento.exe under Wine as
// data\app.dll. It implements the embedding entry the host calls, makes a plain Win32 child window
// as the engine's view, and writes what the host asked of it to app.log beside itself: one line per
// event, a name followed by key=value fields.
//
// ORVENTO_TEST_APP_MODE chooses a misbehaving library:
//   fail    - create reports failure
//   no-view - create succeeds but there is no view
//   quit    - the application ends by itself instead of drawing its first frame
// Built with ORVENTO_TEST_APP_INCOMPLETE, the library lacks one entry of the interface.
#define ORVENTO_APP_BUILD
#include "orvento_app.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr UINT kFrameMessage = WM_APP + 1;
// Sent to the view by the test's probe: the view sends its parent WM_DPICHANGED for the DPI in
// wParam with the suggested rectangle that the system would give (left 40, top 50, 1000 x 600).
constexpr UINT kDpiChangeRequest = WM_APP + 2;
// The stand-in claims a font change whose wParam is this: the host must then leave it alone.
constexpr WPARAM kClaimedFontChange = 1;
// What the stand-in answers for a message it handles.
constexpr LRESULT kHandledResult = 7;

HMODULE g_self = nullptr;
HWND g_parent = nullptr;
HWND g_view = nullptr;
OrventoAppCallback g_frameCallback = nullptr;
void* g_frameData = nullptr;
OrventoAppCallback g_quitCallback = nullptr;
void* g_quitData = nullptr;

using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
DwmSetWindowAttributeFn g_realDwmSetWindowAttribute = nullptr;

std::string mode()
{
    char value[64] = {};
    const DWORD n = GetEnvironmentVariableA("ORVENTO_TEST_APP_MODE", value, sizeof(value));
    return n > 0 && n < sizeof(value) ? std::string(value) : std::string();
}

void record(const std::string& line)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(g_self, path, MAX_PATH);
    if (wchar_t* slash = wcsrchr(path, L'\\'))
        wcscpy(slash + 1, L"app.log");
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string format(const char* pattern, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof(buffer), pattern, args);
    va_end(args);
    return buffer;
}

std::string handleText(HWND window)
{
    return format("%llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

std::string narrow(const wchar_t* text)
{
    char buffer[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

std::string hex(const char* text)
{
    std::string out;
    for (const char* c = text; *c; ++c)
        out += format("%02x", static_cast<unsigned char>(*c));
    return out;
}

std::string rectText(const RECT& r)
{
    return format("%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
}

std::string clientSize(HWND window)
{
    RECT r {};
    GetClientRect(window, &r);
    return format("%ldx%ld", r.right - r.left, r.bottom - r.top);
}

// Records every call of the host to the dark title bar attribute, then makes it.
HRESULT WINAPI recordingDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    const HRESULT hr = g_realDwmSetWindowAttribute(window, attribute, value, size);
    const long set = (value && size == sizeof(BOOL)) ? *static_cast<const BOOL*>(value) : -1;
    record(format("dwm window=%s attribute=%lu value=%ld hr=0x%08lx", handleText(window).c_str(), attribute,
        set, static_cast<unsigned long>(hr)));
    return hr;
}

// The host calls the desktop window manager through its import table: point that entry at the
// recorder, so that the test sees what the host asks for even where Wine only pretends to do it.
bool watchImport(const char* library, const char* function, void* replacement, void** original)
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), library) != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName
                = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection);
            *original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            return true;
        }
    }
    return false;
}

void drawFrame()
{
    if (mode() == "quit") {
        record("quit");
        if (g_quitCallback)
            g_quitCallback(g_quitData);
        return;
    }
    record(format("frame visible=%d", IsWindowVisible(g_parent) ? 1 : 0));
    if (OrventoAppCallback callback = g_frameCallback) {
        g_frameCallback = nullptr;
        callback(g_frameData);
        record(format("after_frame visible=%d", IsWindowVisible(g_parent) ? 1 : 0));
    }
}

void askForDpiChange(UINT dpi)
{
    RECT suggested { 40, 50, 1040, 650 };
    SendMessageW(g_parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT window {};
    GetWindowRect(g_parent, &window);
    record(format("dpi_changed window=%s client=%s view=%s", rectText(window).c_str(),
        clientSize(g_parent).c_str(), clientSize(g_view).c_str()));
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case kFrameMessage:
        drawFrame();
        return 0;
    case kDpiChangeRequest:
        askForDpiChange(static_cast<UINT>(wparam));
        return 0;
    case WM_SIZE:
        record(format("view_size size=%dx%d", LOWORD(lparam), HIWORD(lparam)));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(0x1f, 0x4e, 0x8c));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

const char* messageName(unsigned message)
{
    switch (message) {
    case WM_SIZE:
        return "WM_SIZE";
    case WM_ACTIVATE:
        return "WM_ACTIVATE";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_FONTCHANGE:
        return "WM_FONTCHANGE";
    case WM_DPICHANGED:
        return "WM_DPICHANGED";
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        return "WM_DWMCOLORIZATIONCOLORCHANGED";
    default:
        return nullptr;
    }
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_self = instance;
    return TRUE;
}

int orvento_app_create(int argc, char** argv, void* nativeParent, const char* title, int width, int height)
{
    g_parent = static_cast<HWND>(nativeParent);
    wchar_t className[128] = {};
    wchar_t windowTitle[128] = {};
    GetClassNameW(g_parent, className, 128);
    GetWindowTextW(g_parent, windowTitle, 128);
    RECT window {};
    GetWindowRect(g_parent, &window);
    HMODULE program = GetModuleHandleW(nullptr);
    const auto classIcon = reinterpret_cast<HICON>(GetClassLongPtrW(g_parent, GCLP_HICON));
    const bool programIcon = classIcon && classIcon == LoadIconW(program, MAKEINTRESOURCEW(101));
    record(format(
        "create parent=%s class=%s title=%s caption=%s visible=%d window=%s client=%s size=%dx%d icon=%s",
        handleText(g_parent).c_str(), narrow(className).c_str(), narrow(windowTitle).c_str(),
        hex(title ? title : "").c_str(), IsWindowVisible(g_parent) ? 1 : 0, rectText(window).c_str(),
        clientSize(g_parent).c_str(), width, height, programIcon ? "101" : "other"));
    for (int i = 0; i < argc; ++i)
        record(format("arg index=%d utf8=%s", i, hex(argv[i]).c_str()));

    if (mode() == "fail")
        return 1;
    void* real = nullptr;
    if (watchImport("dwmapi.dll", "DwmSetWindowAttribute",
            reinterpret_cast<void*>(&recordingDwmSetWindowAttribute), &real))
        g_realDwmSetWindowAttribute = reinterpret_cast<DwmSetWindowAttributeFn>(real);
    if (mode() == "no-view")
        return 0;

    WNDCLASSW wc {};
    wc.lpfnWndProc = viewProc;
    wc.hInstance = g_self;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"OrventoTestView";
    RegisterClassW(&wc);
    g_view = CreateWindowExW(0, wc.lpszClassName, L"view", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
        g_parent, nullptr, g_self, nullptr);
    record(format("view_created window=%s", handleText(g_view).c_str()));
    return g_view ? 0 : 1;
}

int orvento_app_register_plugin(const char* channel, OrventoPluginHandler handler, void* userData)
{
    // Ask each plug-in one harmless question: it must answer on this system.
    const char* method = "";
    const char* arguments = "";
    if (std::strcmp(channel, ORVENTO_PLUGIN_BATTERY) == 0)
        method = "getBatteryLevel";
    else if (std::strcmp(channel, ORVENTO_PLUGIN_CONNECTIVITY) == 0)
        method = "check";
    else if (std::strcmp(channel, ORVENTO_PLUGIN_URL_LAUNCHER) == 0) {
        method = "launch";
        arguments = "file:///C:/windows/notepad.exe"; // refused: only http(s) is ever opened
    }
    char reply[256] = {};
    const int rc = handler ? handler(method, arguments, reply, sizeof(reply), userData) : -1;
    record(format("plugin channel=%s rc=%d reply=%s", channel, rc, reply));
    return 0;
}

int orvento_app_run(void)
{
    return 1;
}

void orvento_app_shutdown(void)
{
    record("shutdown");
    if (g_view && IsWindow(g_view))
        DestroyWindow(g_view);
    g_view = nullptr;
}

void* orvento_app_view(void)
{
    return g_view;
}

void orvento_app_on_next_frame(OrventoAppCallback callback, void* userData)
{
    record("on_next_frame");
    g_frameCallback = callback;
    g_frameData = userData;
}

void orvento_app_on_quit(OrventoAppCallback callback, void* userData)
{
    g_quitCallback = callback;
    g_quitData = userData;
}

#ifndef ORVENTO_TEST_APP_INCOMPLETE
void orvento_app_force_redraw(void)
{
    record("force_redraw");
    // The engine draws from its own loop, not from inside the host's call.
    PostMessageW(g_view, kFrameMessage, 0, 0);
}
#endif

void orvento_app_reload_system_fonts(void)
{
    record("reload_fonts");
}

int orvento_app_handle_top_level_message(
    void*, unsigned message, unsigned long long wParam, long long lParam, long long* result)
{
    const char* name = messageName(message);
    if (!name)
        return 0;
    if (message == WM_SIZE)
        record(format("message name=%s size=%dx%d", name, LOWORD(lParam), HIWORD(lParam)));
    else
        record(format("message name=%s wparam=%llu", name, wParam));
    if (message == WM_FONTCHANGE && wParam == kClaimedFontChange) {
        *result = kHandledResult;
        return 1;
    }
    return 0;
}

void orvento_app_resync_output_streams(void)
{
}

} // extern "C"
