#include "main.h"

#include "app.h"
#include "core/constants/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_log.h"
#include "core/utils/error_hooks.h"
#include "core/utils/fire_and_forget.h"
#include "platform/platform.h"
#include "providers/provider_scope.h"

#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>

#include <QCoroTask>

OrventoApplication::OrventoApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool OrventoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const auto error = std::current_exception();
        if (ErrorHooks* hooks = ErrorHooks::installed())
            hooks->uiError(ErrorHooks::reportForEvent(error, receiver, event));
        else
            qWarning().noquote() << "Errore UI |" << AppLog::describe(error).second;
        return false;
    }
}

std::unique_ptr<QApplication> createApplication(int& argc, char** argv)
{
    return std::make_unique<OrventoApplication>(argc, argv);
}

namespace {

// The window that holds the root: on Linux a top-level window with the host's title and size.
class MainWindow : public QWidget {
public:
    MainWindow(const HostWindow& host, ProviderScope& scope)
    {
        ProviderScope::attach(this, &scope);
        setWindowTitle(host.title);
        resize(host.size);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Orvento(scope, this));
    }
};

// Steps after the hooks: an error that escapes them reaches the unhandled-error hook, and the
// root is then not run.
QCoro::Task<> avviaServizi(ProviderScope& scope, const HostWindow& host, std::unique_ptr<QWidget>& window)
{
    // The error log starts here, not awaited, and takes over the hooks' reports:
    // hooks.setRecorder(...ErrorLogger::logError...); fireAndForget(ErrorLogger::init()).

    // System UI: immersive full screen, transparent bars, landscape only, screen kept awake.
    if (const auto& ui = scope.platform().systemUi) {
        ui->setImmersiveSticky();
        ui->setTransparentBars();
        ui->allowLandscapeOnly();
        ui->setWakeLock(true);
    }

    // The SQLite layer, the HTTP User-Agent and the network configuration (awaited) join here:
    // DatabaseHelper::initializePlatform(); ApiClient::initUserAgent();
    // co_await NetworkConfig::init().

    // The root of the UI, in the state container.
    AppTheme::apply(*qApp, AppTheme::lightTheme());
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    window = std::make_unique<MainWindow>(host, scope);
    window->show();
    co_return;
}

QCoro::Task<> avviaServiziProtetti(ProviderScope& scope, const HostWindow& host,
                                   std::unique_ptr<QWidget>& window, bool& fallito)
{
    try {
        co_await avviaServizi(scope, host, window);
    } catch (...) {
        fallito = true;
        if (ErrorHooks* hooks = ErrorHooks::installed())
            hooks->unhandledError(std::current_exception());
        QCoreApplication::exit(1);
    }
}

} // namespace

int runApplication(const HostWindow& host)
{
    // The UI bindings are the QApplication the host created.
    ProviderScope scope;

    // The application log first, so that every later step can log; then the installed version.
    AppLog& log = scope.get<AppLog>();
    log.init();
    AppConstants::initVersione();

    // The two hooks: UI errors (escaping an event handler) and unhandled errors (escaping a
    // fire-and-forget coroutine, or the start-up itself from here on).
    ErrorHooks hooks(scope);
    hooks.install();

    std::unique_ptr<QWidget> window;
    bool fallito = false;
    fireAndForget(avviaServiziProtetti(scope, host, window, fallito));
    const int rc = fallito ? 1 : QApplication::exec();
    window.reset();
    log.flush();
    return rc;
}
