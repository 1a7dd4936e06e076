// The exported C entry: creates the UI engine (QApplication), takes the host's plug-ins and runs
// the application's entry, `appMain`.
#include "api/orvento_app.h"

#include "main.h"
#include "platform/native_plugins.h"

#include <QApplication>
#include <QString>

#include <memory>
#include <vector>

namespace {

struct Engine {
    int argc = 0;
    std::vector<char*> argv;
    std::unique_ptr<QApplication> app;
    HostWindow window;
};

std::unique_ptr<Engine>& engine()
{
    static std::unique_ptr<Engine> e;
    return e;
}

} // namespace

extern "C" {

ORVENTO_APP_API int orvento_app_create(int argc, char** argv, void* nativeParent, const char* title,
                                       int width, int height)
{
    if (engine())
        return 1;
    auto e = std::make_unique<Engine>();
    e->argc = argc;
    e->argv.assign(argv, argv + argc);
    e->argv.push_back(nullptr);
    e->app = createApplication(e->argc, e->argv.data());
    e->window.nativeParent = nativeParent;
    e->window.title = title ? QString::fromUtf8(title) : QStringLiteral("orvento");
    e->window.size = QSize(width > 0 ? width : 1280, height > 0 ? height : 800);
    engine() = std::move(e);
    return 0;
}

ORVENTO_APP_API int orvento_app_register_plugin(const char* channel, OrventoPluginHandler handler,
                                                void* userData)
{
    if (!channel || !handler)
        return 1;
    NativePlugins::registerHandler(QString::fromUtf8(channel), handler, userData);
    return 0;
}

ORVENTO_APP_API int orvento_app_run(void)
{
    if (!engine())
        return 1;
    return runApplication(engine()->window);
}

ORVENTO_APP_API void orvento_app_shutdown(void)
{
    engine().reset();
}

} // extern "C"
