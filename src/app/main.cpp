#include "main.h"

#include "app.h"
#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/network_config.h"
#include "core/network/server_centrale.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_log.h"
#include "core/utils/error_hooks.h"
#include "core/utils/error_logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/traduzioni_qt.h"
#include "platform/platform.h"
#include "providers/provider_scope.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimer>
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

// A top-level window larger than the screen hides its bottom row of buttons on a 1366x768 laptop
// (the usual venue machine): the host's size is kept where it fits, else the screen's free area.
QSize dentroLoSchermo(const HostWindow& host)
{
    if (host.view)
        return host.size;
    const QScreen* schermo = QGuiApplication::primaryScreen();
    if (!schermo)
        return host.size;
    return host.size.boundedTo(schermo->availableGeometry().size());
}

// The window that holds the root: on Linux a top-level window with the host's title and size;
// embedded, the content of the host's view.
class MainWindow : public QWidget {
public:
    MainWindow(const HostWindow& host, ProviderScope& scope)
        : QWidget(host.view)
    {
        setObjectName(QStringLiteral("MainWindow"));
        ProviderScope::attach(this, &scope);
        setWindowTitle(host.title);
        resize(dentroLoSchermo(host));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* root = new Orvento(scope, this);
        layout->addWidget(root);
        // Two steps of the start that the first frame does not need, run as soon as it is on the
        // screen and before the root opens a database or sends a request: the SQLite layer (it
        // loads Qt's driver plug-in; no database is opened here) and the network configuration.
        // The latter reads the system's certificate list on a worker thread (over 100 ms, and the
        // TLS plug-in with its libraries): it is not awaited here but by every request, which
        // starts after it, so no request leaves before the roots and the proxy are in place.
        connect(root, &Orvento::primoFrame, this, [&scope] {
            DatabaseHelper::initializePlatform();
            fireAndForget(scope.get<NetworkConfig>().init());
        });
    }
};

// The steps after the hooks; what escapes them ends the start-up.
QCoro::Task<> avviaServizi(ProviderScope& scope, const HostWindow& host, std::unique_ptr<QWidget>& window)
{
    // The error log starts here and takes over the hooks' reports.
    ErrorLogger& errori = scope.get<ErrorLogger>();
    scope.get<ErrorHooks>().setRecorder([&errori](const ErrorReport& r) {
        errori.logError(r.message, r.stack.isEmpty() ? std::nullopt : std::optional<QString>(r.stack),
                        r.tipo, {.modulo = r.modulo, .widget = r.widget});
    });
    errori.init();

    // System UI: immersive full screen, transparent bars, landscape only, screen kept awake; none
    // of them awaited (no-ops on a Linux desktop).
    if (const auto& ui = scope.platform().systemUi) {
        ui->setImmersiveSticky();
        ui->setTransparentBars();
        ui->allowLandscapeOnly();
        ui->setWakeLock(true);
    }

    // The User-Agent with the version read above. The SQLite layer and the network configuration
    // follow at the root's first frame (see MainWindow).
    // The central server's address given by an installer, kept for the later starts; a wrong one
    // is said on the terminal and in the log, and the start goes on with the address held before.
    if (const Esito server = ServerCentrale::applicaArgomenti(scope, QCoreApplication::arguments());
        server.haMessaggio())
        qWarning().noquote() << server.testo();
    scope.get<ApiClient>().initUserAgent();

    // The root of the UI, in the state container: light theme, Italian locale.
    AppTheme::apply(*qApp, AppTheme::lightTheme());
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    if (!TraduzioniQt::installa(*qApp))
        scope.get<AppLog>().log(QStringLiteral("Traduzioni italiane di Qt non trovate: alcuni testi di sistema "
                                               "restano in inglese"),
                                QStringLiteral("APP"));
    window = std::make_unique<MainWindow>(host, scope);
    if (host.view && host.view->layout())
        host.view->layout()->addWidget(window.get());
    window->show();
    co_return;
}

} // namespace

QCoro::Task<> appMain(ProviderScope& scope, const HostWindow& host, std::unique_ptr<QWidget>& window,
                      bool& failed)
{
    // The UI bindings are the QApplication the host created. The application log first, so that
    // every later step can log; then the installed version.
    scope.get<AppLog>().init();
    AppConstants::initVersione();

    // The two hooks: UI errors (escaping an event handler, caught by the application's notify)
    // and unhandled errors (escaping a fire-and-forget coroutine, or the start-up from here on).
    ErrorHooks& hooks = scope.get<ErrorHooks>();
    hooks.install();

    try {
        co_await avviaServizi(scope, host, window);
    } catch (...) {
        failed = true;
        window.reset();
        hooks.unhandledError(std::current_exception());
    }
}

int runApplication(const HostWindow& host)
{
    ProviderScope scope;
    std::unique_ptr<QWidget> window;
    bool failed = false;
    bool running = false;
    fireAndForget([](ProviderScope& s, const HostWindow& h, std::unique_ptr<QWidget>& w, bool& f,
                     bool& r) -> QCoro::Task<> {
        co_await appMain(s, h, w, f);
        // The root is not run after a failed start-up: nothing is left to show.
        if (f && r)
            QCoreApplication::exit(1);
    }(scope, host, window, failed, running));
    int rc = 1;
    if (!failed) {
        running = true;
        rc = QApplication::exec();
    }
    window.reset();
    scope.get<AppLog>().flush();
    return rc;
}

struct EmbeddedApplication::Run {
    ProviderScope scope;
    std::unique_ptr<QWidget> window;
    bool failed = false;
};

EmbeddedApplication::EmbeddedApplication(const HostWindow& host, std::function<void()> onFailed)
    : m_run(std::make_unique<Run>())
{
    // Queued, so that the host registers its plug-ins and places the view before anything runs.
    QTimer::singleShot(0, host.view, [run = m_run.get(), host, onFailed = std::move(onFailed)] {
        fireAndForget([](Run& r, HostWindow h, std::function<void()> failed) -> QCoro::Task<> {
            co_await appMain(r.scope, h, r.window, r.failed);
            if (r.failed && failed)
                failed();
        }(*run, host, onFailed));
    });
}

EmbeddedApplication::~EmbeddedApplication()
{
    m_run->window.reset();
    m_run->scope.get<AppLog>().flush();
}
