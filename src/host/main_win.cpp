// Windows host: a single copy per logon session, the main window with the UI engine, and the
// message loop until the window is closed.
#include "host_main.h"
#include "kestro_window.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace {

constexpr const wchar_t* kSingleInstanceMutex = L"Local\\OrventoDastrel_IstanzaUnica";
constexpr const wchar_t* kWindowTitle = L"orvento";
constexpr Win32Window::Point kOrigin{10, 10};
constexpr Win32Window::Size kSize{1280, 720};

} // namespace

void attachDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    // When the reopening fails, descriptor 1 is pointed at whatever stdout refers to now; the same
    // is done for stderr with descriptor 2.
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    ViewController::resyncOutputStreams();
}

std::string toUtf8(const wchar_t* text)
{
    if (!text)
        return {};
    // On Windows wchar_t is a 16-bit UTF-16 unit, which is what makes the cast to char16_t work;
    // the view's length runs to the terminating null.
    return host::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

std::vector<std::string> hostArguments()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return {};
    std::vector<std::u16string_view> split;
    for (int i = 0; i < argc; ++i)
        split.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    // The views in `split` point into the block of `argv`, so it is converted to owned strings
    // here, before LocalFree releases that block.
    std::vector<std::string> out = host::argumentsAfterProgram(split);
    LocalFree(argv);
    return out;
}

int hostMain()
{
    // Held until the process ends; the system releases it then.
    CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
    // CreateMutexW also succeeds when the mutex exists; only the last error tells the two cases
    // apart, so no other call may come between.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // The first copy may not have its window yet: nothing is then brought forward, and this
        // copy still ends with 0.
        if (HWND other = FindWindowW(Win32Window::kClassName, kWindowTitle)) {
            if (IsIconic(other))
                ShowWindow(other, SW_RESTORE);
            SetForegroundWindow(other);
        }
        return 0;
    }

    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        attachDebugConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::inFolder(L"data");
    project.entryPointArguments = hostArguments();

    auto window = std::make_unique<KestroWindow>(project);
    if (!window->create(kWindowTitle, kOrigin, kSize)) {
        window.reset();
        return 1;
    }
    // Set only after a successful creation: from here on WM_DESTROY posts the quit message that
    // ends the loop below.
    window->setQuitOnClose(true);

    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; testing for more than 0 ends the loop
    // in both cases.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    CoUninitialize();
    window.reset();
    return 0;
}

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    return hostMain();
}
