#include "app.h"

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "core/utils/app_log.h"
#include "core/utils/fire_and_forget.h"
#include "features/splash/splash_screen.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "providers/provider_scope.h"
#include "router/app_router.h"
#include "features/auth/overlay_dialog.h"
#include "widgets/avviso_archivio.h"
#include "widgets/messenger.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The synchroniser's two hooks in the root. Its single instance is created by the root's deferred
// start step and nowhere earlier; the life-cycle reaction kicks a pass over the queue.
void createSynchroniser(ProviderScope& scope)
{
    scope.get<SyncService>();
}

void kickSynchroniser(ProviderScope& scope)
{
    if (scope.has<SyncService>())
        scope.get<SyncService>().forceProcess();
}

// The saved session, loaded while the splash shows; not awaited.
void loadSavedSession(ProviderScope& scope)
{
    fireAndForget(scope.get<AuthNotifier>().loadSavedPlatform());
}

bool isBackEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(event)->button() == Qt::BackButton;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        const auto* k = static_cast<const QKeyEvent*>(event);
        if (k->key() == Qt::Key_Back)
            return true;
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        return k->key() == Qt::Key_Left && mods == Qt::AltModifier;
    }
    default:
        return false;
    }
}

} // namespace

Orvento::Orvento(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_lastState(QGuiApplication::applicationState())
{
    setObjectName(QStringLiteral("Orvento"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_splash = new SplashScreen(scope, [this] { onSplashDone(); });
    m_stack->addWidget(m_splash);

    // The life cycle and the system Back action.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &Orvento::onApplicationStateChanged);

    // As soon as the first frame is on the screen, before the splash has been seen for long: the
    // session's loading and the synchroniser's creation (with the connectivity monitor behind it)
    // take some milliseconds that the first frame does not wait for. A root that is never painted
    // (not shown) starts a moment later all the same.
    QTimer::singleShot(kAvvioSenzaFrameMs, this, &Orvento::deferredStart);
}

Orvento::~Orvento()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void Orvento::deferredStart()
{
    if (m_started)
        return;
    m_started = true;
    emit primoFrame();
    // The storage first: a folder or a file that cannot be written is found (and said) now, not
    // at the first action that writes; the files are made private to the user.
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    connect(&db, &DatabaseHelper::avvisoArchivio, this, &Orvento::mostraAvvisiArchivio, Qt::QueuedConnection);
    db.controllaArchivio();
    loadSavedSession(m_scope);
    createSynchroniser(m_scope);
}

void Orvento::onSplashDone()
{
    if (m_ready)
        return;
    m_ready = true;
    // The router's frame: a host for its pages and the messenger of the notices.
    auto* host = new QStackedWidget(m_stack);
    host->setObjectName(QStringLiteral("routerHost"));
    m_stack->addWidget(host);
    m_stack->setCurrentWidget(host);
    m_messenger = new Messenger(this);
    if (m_splash) {
        m_stack->removeWidget(m_splash);
        m_splash->hide();
        m_splash->deleteLater();
    }
    m_scope.get<AppRouter>().attach(host);
    emit ready();
    mostraAvvisiArchivio();
}

OverlayDialog* Orvento::avvisoArchivio() const
{
    return m_avvisoArchivio;
}

void Orvento::mostraAvvisiArchivio()
{
    if (!m_ready || m_avvisoArchivio || !m_scope.has<DatabaseHelper>())
        return;
    const QStringList avvisi = m_scope.get<DatabaseHelper>().prendiAvvisi();
    if (avvisi.isEmpty())
        return;
    m_avvisoArchivio = AvvisoArchivio::mostra(this, avvisi);
    // Notices that arrived while this one was up follow it.
    connect(m_avvisoArchivio, &QDialog::finished, this, [this] {
        m_avvisoArchivio = nullptr;
        QTimer::singleShot(0, this, &Orvento::mostraAvvisiArchivio);
    });
}

void Orvento::handleBack()
{
    // During the splash there is nowhere to show the notice; Back is still consumed.
    if (!m_ready || !m_messenger)
        return;
    m_messenger->hideCurrent();
    m_messenger->showNotice(avvisoIndietro(), m_scope.clock().ms(2000));
}

bool Orvento::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_started && !m_startQueued && event->type() == QEvent::Paint) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == window()) {
            m_startQueued = true;
            QTimer::singleShot(0, this, &Orvento::deferredStart);
        }
    }
    if (isBackEvent(event)) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            handleBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Orvento::onApplicationStateChanged(Qt::ApplicationState state)
{
    const Qt::ApplicationState previous = m_lastState;
    m_lastState = state;
    if (state != Qt::ApplicationActive || previous == Qt::ApplicationActive)
        return;
    // Resumed: the system UI mode again, and a pass over the synchronisation queue at once.
    if (const auto& ui = m_scope.platform().systemUi)
        ui->setImmersiveSticky();
    kickSynchroniser(m_scope);
}
