/*
 * Loads the application library from the project's path below the program's folder, starts its
 * engine in the host's window and forwards the host's calls to it. The constructor resolves the
 * exported functions into one table and creates the engine only when that table is complete;
 * `m_engineStarted` records the success and guards the forwarding methods. A failure is not
 * thrown, so the owner must check hasEngine() and view() before going on. The destructor shuts
 * down an engine that was started but leaves the library loaded.
 */
#include "view_controller.h"

#include "host_helpers.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lets the static resyncOutputStreams() reach the library without a controller. It is set as soon
// as the library loads, even if the engine then fails to start.
HMODULE g_loadedLibrary = nullptr;

// Gives null when the library does not export the name. The step through void* avoids a direct
// cast between unrelated function-pointer types.
template <typename F>
F entry(HMODULE library, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

std::wstring programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L".";
        // A path that was cut short returns the full buffer size, so only a smaller count is a
        // whole path. Otherwise the buffer doubles, from 260 to 520 and so on, and the call is
        // repeated.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    // For "C:\app\host.exe" this gives "C:\app", without the final separator, which the caller
    // adds.
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::string programPathUtf8()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return host::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(path)));
}

} // namespace

struct ViewController::Api {
    OrventoAppCreateFn create = nullptr;
    OrventoAppRegisterPluginFn registerPlugin = nullptr;
    OrventoAppShutdownFn shutdown = nullptr;
    OrventoAppViewFn view = nullptr;
    OrventoAppSetCallbackFn onNextFrame = nullptr;
    OrventoAppSetCallbackFn onQuit = nullptr;
    OrventoAppVoidFn forceRedraw = nullptr;
    OrventoAppVoidFn reloadFonts = nullptr;
    OrventoAppHandleMessageFn handleMessage = nullptr;

    // The engine is started only when this holds, so the methods that check `m_engineStarted` can
    // call these pointers without testing each one. A new required entry must be added here too.
    bool complete() const
    {
        return create && registerPlugin && shutdown && view && onNextFrame && onQuit && forceRedraw
            && reloadFonts && handleMessage;
    }
};

ViewController::ViewController(int width, int height, const EngineProject& project, HWND parent)
    : m_api(std::make_unique<Api>())
{
    const std::wstring library = programFolder() + L"\\" + project.applicationLibrary;
    m_library = LoadLibraryW(library.c_str());
    if (m_library) {
        g_loadedLibrary = m_library;
        m_api->create = entry<OrventoAppCreateFn>(m_library, "orvento_app_create");
        m_api->registerPlugin = entry<OrventoAppRegisterPluginFn>(m_library, "orvento_app_register_plugin");
        m_api->shutdown = entry<OrventoAppShutdownFn>(m_library, "orvento_app_shutdown");
        m_api->view = entry<OrventoAppViewFn>(m_library, "orvento_app_view");
        m_api->onNextFrame = entry<OrventoAppSetCallbackFn>(m_library, "orvento_app_on_next_frame");
        m_api->onQuit = entry<OrventoAppSetCallbackFn>(m_library, "orvento_app_on_quit");
        m_api->forceRedraw = entry<OrventoAppVoidFn>(m_library, "orvento_app_force_redraw");
        m_api->reloadFonts = entry<OrventoAppVoidFn>(m_library, "orvento_app_reload_system_fonts");
        m_api->handleMessage
            = entry<OrventoAppHandleMessageFn>(m_library, "orvento_app_handle_top_level_message");
    }
    if (m_library && m_api->complete()) {
        // The engine's arguments: the program's path, then the host's arguments.
        std::vector<std::string> args;
        args.push_back(programPathUtf8());
        args.insert(args.end(), project.entryPointArguments.begin(), project.entryPointArguments.end());
        // The engine keeps argc and argv for its whole life: QApplication's contract.
        static std::vector<std::string> keptArgs;
        static std::vector<char*> keptArgv;
        // The strings must be in their final place before pointers to them are taken: changing
        // `keptArgs` later would leave `keptArgv` dangling.
        keptArgs = std::move(args);
        keptArgv.clear();
        for (std::string& a : keptArgs)
            keptArgv.push_back(a.data());
        // The closing null that argv has by convention; it is not counted in the argc passed
        // below.
        keptArgv.push_back(nullptr);
        if (m_api->create(static_cast<int>(keptArgs.size()), keptArgv.data(), parent, "orvento", width, height)
            == 0) {
            // Set before the view is asked for: an engine that started but gave no view is still
            // shut down by the destructor.
            m_engineStarted = true;
            m_view = static_cast<HWND>(m_api->view());
        }
    }
    if (!m_engineStarted || !m_view)
        std::fputs("Failed to create view controller.\n", stderr);
}

ViewController::~ViewController()
{
    if (m_engineStarted && m_api->shutdown)
        m_api->shutdown();
    // The library stays loaded: the UI engine's plug-ins may still hold code of it at exit.
}

bool ViewController::handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                              LRESULT& result)
{
    if (!m_engineStarted)
        return false;
    // The library writes its answer into a long long; `result` is changed only when the message
    // was handled.
    long long r = 0;
    if (m_api->handleMessage(window, message, wparam, lparam, &r) != 0) {
        result = static_cast<LRESULT>(r);
        return true;
    }
    return false;
}

void ViewController::setNextFrameCallback(OrventoAppCallback callback, void* userData)
{
    if (m_engineStarted)
        m_api->onNextFrame(callback, userData);
}

void ViewController::setQuitCallback(OrventoAppCallback callback, void* userData)
{
    if (m_engineStarted)
        m_api->onQuit(callback, userData);
}

void ViewController::forceRedraw()
{
    if (m_engineStarted)
        m_api->forceRedraw();
}

void ViewController::reloadSystemFonts()
{
    if (m_engineStarted)
        m_api->reloadFonts();
}

int ViewController::registerPlugin(const char* channel, OrventoPluginHandler handler, void* userData)
{
    // Without an engine the result is 1, and the library is not called.
    return m_engineStarted ? m_api->registerPlugin(channel, handler, userData) : 1;
}

void ViewController::resyncOutputStreams()
{
    if (!g_loadedLibrary)
        return;
    // This entry is looked up on its own and is not part of Api::complete(), so a library without
    // it can still run the engine.
    if (auto fn = entry<OrventoAppVoidFn>(g_loadedLibrary, "orvento_app_resync_output_streams"))
        fn();
}
