#pragma once
// The C interface between the host program and the library `app`. The host links no Qt: it loads
// the library by path, registers its native plug-ins and runs the application.

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  if defined(ORVENTO_APP_BUILD)
#    define ORVENTO_APP_API __declspec(dllexport)
#  else
#    define ORVENTO_APP_API __declspec(dllimport)
#  endif
#else
#  define ORVENTO_APP_API __attribute__((visibility("default")))
#endif

// A native plug-in answers one method call of its channel. `method` and `arguments` are UTF-8
// (arguments as JSON text, possibly empty). The answer is written as UTF-8 JSON into `reply`
// (at most `replySize` bytes including the terminating zero). Returns 0 on success, non-zero when
// the method is not supported or failed.
typedef int (*OrventoPluginHandler)(const char* method, const char* arguments, char* reply,
                                    int replySize, void* userData);

// Channel names of the three plug-ins.
#define ORVENTO_PLUGIN_BATTERY "orvento/battery"
#define ORVENTO_PLUGIN_CONNECTIVITY "orvento/connectivity"
#define ORVENTO_PLUGIN_URL_LAUNCHER "orvento/url_launcher"

// Creates the UI engine. `nativeParent` is the host's window (HWND on Windows) or null, in which
// case the library opens a top-level window with `title` and the given size in logical pixels.
ORVENTO_APP_API int orvento_app_create(int argc, char** argv, void* nativeParent, const char* title,
                                       int width, int height);
// Registers a native plug-in for a channel; call after create and before run.
ORVENTO_APP_API int orvento_app_register_plugin(const char* channel, OrventoPluginHandler handler,
                                                void* userData);
// Runs the application's entry and the message loop until the window is closed; returns the exit code.
ORVENTO_APP_API int orvento_app_run(void);
// Releases the engine.
ORVENTO_APP_API void orvento_app_shutdown(void);

// Embedding into a host's native window (`nativeParent` given to create). The host runs the
// message loop and never calls run: create makes the view at once and queues the application's
// start-up, which the host's message loop then drives.
typedef void (*OrventoAppCallback)(void* userData);

// The view's native window (HWND), a child of `nativeParent`; null without a parent.
ORVENTO_APP_API void* orvento_app_view(void);
// Calls `callback` once, after the application has drawn its next frame (so that the host shows
// its window only when there is something to show). A later call replaces an earlier one.
ORVENTO_APP_API void orvento_app_on_next_frame(OrventoAppCallback callback, void* userData);
// Calls `callback` when the application ends by itself (its start-up failed): the host closes its
// window, else it would stay hidden for ever.
ORVENTO_APP_API void orvento_app_on_quit(OrventoAppCallback callback, void* userData);
// Schedules a redraw of the view.
ORVENTO_APP_API void orvento_app_force_redraw(void);
// Lays every text out again with the system's fonts (a font was installed or removed).
ORVENTO_APP_API void orvento_app_reload_system_fonts(void);
// Offers a message of the host's top-level window to the application first. Returns 1 and sets
// `result` when the application handled it, 0 when the host handles it.
ORVENTO_APP_API int orvento_app_handle_top_level_message(void* window, unsigned message,
                                                         unsigned long long wParam, long long lParam,
                                                         long long* result);
// Reopens the library's standard output and error on the console that the host has just opened.
ORVENTO_APP_API void orvento_app_resync_output_streams(void);

typedef int (*OrventoAppCreateFn)(int, char**, void*, const char*, int, int);
typedef int (*OrventoAppRegisterPluginFn)(const char*, OrventoPluginHandler, void*);
typedef int (*OrventoAppRunFn)(void);
typedef void (*OrventoAppShutdownFn)(void);
typedef void* (*OrventoAppViewFn)(void);
typedef void (*OrventoAppSetCallbackFn)(OrventoAppCallback, void*);
typedef void (*OrventoAppVoidFn)(void);
typedef int (*OrventoAppHandleMessageFn)(void*, unsigned, unsigned long long, long long, long long*);

#ifdef __cplusplus
}
#endif
