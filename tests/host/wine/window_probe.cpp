// The test's hands and eyes inside Wine: looks at the host's main window from another process,
// acts on it as the user or the system would, and prints what it sees as key=value lines.
//
//   window_probe wait-shown <ms>        waits until the main window is visible, then as "state"
//   window_probe state                  the main window, its view, the foreground, the mutex
//   window_probe resize <w> <h>         sizes the main window, then as "state"
//   window_probe minimize               minimises the main window, then as "state"
//   window_probe deactivate             makes another window the foreground, then as "state"
//   window_probe send <message> <wparam> sends a message to the main window, prints its result
//   window_probe dpi-change <dpi>       asks the view to tell the main window of a new DPI
//   window_probe close                  posts WM_CLOSE to the main window
//   window_probe theme <0|1|none|text>  sets the user's AppsUseLightTheme setting
//   window_probe system-dpi <dpi>       sets the screen's DPI for programs started afterwards
//
// Exit code 0 on success, 2 for a bad command, 3 when the main window is not there.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{

constexpr const wchar_t* kClass = L"KESTRO_RUNNER_WIN32_WINDOW";
constexpr const wchar_t* kTitle = L"orvento";
constexpr const wchar_t* kMutex = L"Local\\OrventoDastrel_IstanzaUnica";
constexpr UINT kDpiChangeRequest = WM_APP + 2;

unsigned long long number(HWND window)
{
    return static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window));
}

BOOL CALLBACK countWindow(HWND window, LPARAM count)
{
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    if (std::wcscmp(name, kClass) == 0)
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// "absent": no copy created it or every copy has ended; "held": a running copy owns it.
const char* mutexState()
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kMutex);
    if (!mutex)
        return "absent";
    const DWORD wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
        ReleaseMutex(mutex);
    CloseHandle(mutex);
    return wait == WAIT_TIMEOUT ? "held" : "free";
}

int printState()
{
    HWND window = FindWindowW(kClass, kTitle);
    int windows = 0;
    EnumWindows(countWindow, reinterpret_cast<LPARAM>(&windows));
    std::printf("window=%llu\nwindows=%d\nmutex=%s\nforeground=%llu\n", number(window), windows, mutexState(),
        number(GetForegroundWindow()));
    if (!window)
        return 3;
    RECT frame {};
    RECT client {};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    std::printf("visible=%d\niconic=%d\nrect=%ld,%ld,%ld,%ld\nclient=%ldx%ld\n",
        IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0, frame.left, frame.top, frame.right,
        frame.bottom, client.right, client.bottom);
    if (HWND view = GetWindow(window, GW_CHILD)) {
        RECT r {};
        GetWindowRect(view, &r);
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
        std::printf("view=%llu\nview_rect=%ld,%ld,%ld,%ld\n", number(view), r.left, r.top, r.right, r.bottom);
    }
    return 0;
}

HWND mainWindow()
{
    return FindWindowW(kClass, kTitle);
}

LSTATUS setTheme(const std::wstring& value)
{
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    if (value == L"none") {
        const LSTATUS rc = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
    }
    if (value == L"text")
        return RegSetKeyValueW(
            HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_SZ, L"0", 2 * sizeof(wchar_t));
    const DWORD dword = static_cast<DWORD>(std::wcstoul(value.c_str(), nullptr, 10));
    return RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &dword, sizeof(dword));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    const std::wstring command = argv[1];
    const auto arg = [&](int i) { return i < argc ? static_cast<int>(std::wcstol(argv[i], nullptr, 0)) : 0; };

    if (command == L"state")
        return printState();
    if (command == L"wait-shown") {
        const DWORD deadline = GetTickCount() + static_cast<DWORD>(arg(2));
        for (;;) {
            HWND window = mainWindow();
            if ((window && IsWindowVisible(window)) || GetTickCount() > deadline)
                break;
            Sleep(20);
        }
        return printState();
    }
    if (command == L"theme" && argc > 2) {
        const LSTATUS rc = setTheme(argv[2]);
        std::printf("rc=%ld\n", static_cast<long>(rc));
        return rc == ERROR_SUCCESS ? 0 : 1;
    }
    if (command == L"system-dpi") {
        const DWORD dpi = static_cast<DWORD>(arg(2));
        const LSTATUS rc = RegSetKeyValueW(
            HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
        std::printf("rc=%ld\n", static_cast<long>(rc));
        return rc == ERROR_SUCCESS ? 0 : 1;
    }

    HWND window = mainWindow();
    if (!window) {
        std::printf("window=0\n");
        return 3;
    }
    if (command == L"resize") {
        SetWindowPos(window, nullptr, 0, 0, arg(2), arg(3), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return printState();
    }
    if (command == L"minimize") {
        ShowWindow(window, SW_MINIMIZE);
        // Minimising hands the activation on; without a window manager nobody takes it.
        SetForegroundWindow(GetDesktopWindow());
        return printState();
    }
    if (command == L"deactivate") {
        SetForegroundWindow(GetDesktopWindow());
        return printState();
    }
    if (command == L"send") {
        const LRESULT result
            = SendMessageW(window, static_cast<UINT>(arg(2)), static_cast<WPARAM>(arg(3)), 0);
        std::printf("result=%lld\n", static_cast<long long>(result));
        return 0;
    }
    if (command == L"dpi-change") {
        HWND view = GetWindow(window, GW_CHILD);
        if (!view)
            return 3;
        SendMessageW(view, kDpiChangeRequest, static_cast<WPARAM>(arg(2)), 0);
        return printState();
    }
    if (command == L"close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    return 2;
}
