// The exported C entry: creates the UI engine (QApplication), takes the host's plug-ins and runs
// the application's entry, `appMain`.
#include "api/orvento_app.h"

#include "main.h"
#include "platform/native_plugins.h"

#include <QApplication>
#include <QChildEvent>
#include <QFont>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <utility>

#include <memory>
#include <vector>

namespace {

struct Callback {
    OrventoAppCallback fn = nullptr;
    void* userData = nullptr;
};

// The view inside the host's window. It reports the first paint of the root that the start-up puts
// into it, so the host shows its window only once the application has drawn something.
class EmbeddedView : public QWidget {
public:
    EmbeddedView() { setObjectName(QStringLiteral("EmbeddedView")); }

    void onNextFrame(Callback cb)
    {
        m_nextFrame = cb;
        update();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded) {
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
                w->installEventFilter(this);
        }
        return QWidget::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && m_nextFrame.fn) {
            // After the frame is on screen: the paint is still going on here.
            const Callback cb = std::exchange(m_nextFrame, {});
            QTimer::singleShot(0, this, [cb] { cb.fn(cb.userData); });
        }
        return QWidget::eventFilter(watched, e);
    }

private:
    Callback m_nextFrame;
};

struct Engine {
    int argc = 0;
    std::vector<char*> argv;
    std::unique_ptr<QApplication> app;
    HostWindow window;
    std::unique_ptr<EmbeddedView> view;
    std::unique_ptr<EmbeddedApplication> embedded;
    Callback onQuit;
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
    if (nativeParent) {
        // The view is a native window whose parent is the host's window; the host makes it fill
        // its client area and runs the message loop that drives it.
        e->view = std::make_unique<EmbeddedView>();
        e->view->setWindowFlags(Qt::FramelessWindowHint);
        e->view->setAttribute(Qt::WA_NativeWindow);
        auto* layout = new QVBoxLayout(e->view.get());
        layout->setContentsMargins(0, 0, 0, 0);
        e->view->resize(e->window.size);
        e->view->winId();
        if (QWindow* parent = QWindow::fromWinId(reinterpret_cast<WId>(nativeParent)))
            e->view->windowHandle()->setParent(parent);
        e->view->show();
        e->window.view = e->view.get();
        Engine* raw = e.get();
        e->embedded = std::make_unique<EmbeddedApplication>(e->window, [raw] {
            if (raw->onQuit.fn)
                raw->onQuit.fn(raw->onQuit.userData);
        });
    }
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
    if (!engine() || engine()->embedded)
        return 1;
    return runApplication(engine()->window);
}

ORVENTO_APP_API void orvento_app_shutdown(void)
{
    if (auto& e = engine()) {
        // The application before its view, the view before the UI engine.
        e->embedded.reset();
        e->view.reset();
    }
    engine().reset();
}

ORVENTO_APP_API void* orvento_app_view(void)
{
    if (!engine() || !engine()->view)
        return nullptr;
    return reinterpret_cast<void*>(engine()->view->winId());
}

ORVENTO_APP_API void orvento_app_on_next_frame(OrventoAppCallback callback, void* userData)
{
    if (engine() && engine()->view)
        engine()->view->onNextFrame({callback, userData});
}

ORVENTO_APP_API void orvento_app_on_quit(OrventoAppCallback callback, void* userData)
{
    if (engine())
        engine()->onQuit = {callback, userData};
}

ORVENTO_APP_API void orvento_app_force_redraw(void)
{
    if (engine() && engine()->view) {
        engine()->view->update();
        for (QWidget* w : engine()->view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->update();
    }
}

ORVENTO_APP_API void orvento_app_reload_system_fonts(void)
{
    // Setting the application font again sends every widget a font change, so every text is laid
    // out again with the fonts the system has now.
    if (engine())
        QApplication::setFont(QFont(QApplication::font().family(), QApplication::font().pointSize()));
}

ORVENTO_APP_API int orvento_app_handle_top_level_message(void*, unsigned, unsigned long long, long long,
                                                         long long*)
{
    // The view receives its own messages on its own window (input, DPI, theme); none of the host's
    // top-level messages needs the application.
    return 0;
}

ORVENTO_APP_API void orvento_app_resync_output_streams(void)
{
#ifdef _WIN32
    // The library may have a C runtime of its own: point its streams at the new console too.
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
#endif
}

} // extern "C"
