/*
 * Turns a location into a page: Routes::resolve applies the session's redirect, buildPage creates
 * the screen, and show places it in the host, inside a shell where the route wants one. Session
 * changes arrive from AuthNotifier and lead through setSession to rebuild, which discards the
 * widgets before navigating again. Replaced widgets are deleted later, from the event loop,
 * because navigation may start inside one of them.
 */
#include "router/app_router.h"

#include "features/auth/platform_selection_screen.h"
#include "features/config/config_screen.h"
#include "features/firme/firme_screen.h"
#include "features/gare/gare_list_screen.h"
#include "features/giocatori/giocatori_screen.h"
#include "features/home/home_screen.h"
#include "features/imposta_gara/imposta_gara_screen.h"
#include "features/referee/referee_screen.h"
#include "features/risultato_finale/risultato_finale_screen.h"
#include "features/tabellone/tabellone_dialog.h"
#include "features/tesserati/tesserati_screen.h"
#include "features/utility/utility_screen.h"
#include "providers/auth_provider.h"
#include "providers/provider_scope.h"
#include "router/route_error_screen.h"
#include "widgets/app_shell.h"

#include <QStackedWidget>

#include <memory>

namespace {
const ProviderScope::Serve<ShellNavigation, AppRouter> serveNavigation;
} // namespace

AppRouter::AppRouter(ProviderScope& scope)
    : m_scope(scope)
{
    m_current.location = QStringLiteral("/");
    m_current.path = QStringLiteral("/");
    // Every change of the session's platform, or of what the redirect reads of it, throws the
    // pages away and starts again at "/". A publication that only reports progress, an error or an
    // account that may not use the application keeps the pages, so the screen that shows them (the
    // login dialog, the platform choice) keeps what the user typed.
    AuthNotifier& auth = scope.get<AuthNotifier>();
    m_session = Routes::gateOf(auth.state());
    // Shared storage, because the lambda's own captures are const and it must remember the
    // platform between signals.
    auto last = std::make_shared<std::optional<Piattaforma>>(auth.state().piattaforma);
    connect(&auth, &AuthNotifier::changed, this, [this, &auth, last] {
        const AuthState& s = auth.state();
        const SessionGate gate = Routes::gateOf(s);
        // The platform is compared as well as the flags: switching from one platform to another
        // can leave both flags equal.
        if (gate.hasPlatform == m_session.hasPlatform && gate.puoUsareApp == m_session.puoUsareApp
            && s.piattaforma == *last)
            return;
        *last = s.piattaforma;
        setSession(gate);
    });
}

AppRouter::~AppRouter() = default;

void AppRouter::attach(QStackedWidget* host)
{
    m_host = host;
    rebuild();
}

void AppRouter::setSession(SessionGate session)
{
    m_session = session;
    rebuild();
}

// The old pages go first, so listeners of rebuilt() find no current page.
void AppRouter::rebuild()
{
    discardPages();
    emit rebuilt();
    go(QStringLiteral("/"));
}

// The target may differ from the requested location after a redirect. It is stored before the page
// is built, and navigated() is emitted even without a host.
void AppRouter::go(const QString& location)
{
    const RouteTarget target = Routes::resolve(location, m_session);
    m_current = target;
    if (m_host)
        show(target);
    emit navigated(target.location);
}

void AppRouter::apriSceltaPiattaforma(QWidget* context)
{
    showPlatformDialog(context, m_scope);
}

void AppRouter::apriTabellone(QWidget* context)
{
    showTabelloneDialog(context);
}

// The returned widget has no parent yet; the caller must place it. An unusable match id is caught
// first, and a missing one is passed on as 0.
QWidget* AppRouter::buildPage(ProviderScope& scope, const RouteTarget& t)
{
    if (t.garaIdInvalid)
        return new RouteErrorScreen(scope);
    const int garaId = t.garaId.value_or(0);
    switch (t.route) {
    case RouteId::piattaforma: return new PlatformSelectionScreen(scope);
    case RouteId::home: return new HomeScreen(scope);
    case RouteId::gare: return new GareListScreen(scope);
    case RouteId::impostaGara: return new ImpostaGaraScreen(scope, garaId);
    case RouteId::giocatori: return new GiocatoriScreen(scope);
    case RouteId::tesserati: return new TesseratiScreen(scope);
    case RouteId::firme: return new FirmeScreen(scope);
    case RouteId::utility: return new UtilityScreen(scope, t.sincro);
    case RouteId::referee: return new RefereeScreen(scope, garaId);
    case RouteId::risultato: return new RisultatoFinaleScreen(scope, garaId);
    case RouteId::config: return new ConfigScreen(scope);
    case RouteId::notFound: break;
    }
    return new RouteNotFoundScreen(scope, t.location);
}

void AppRouter::show(const RouteTarget& target)
{
    QWidget* page = buildPage(m_scope, target);
    m_page = page;
    // Moving between two shell pages keeps the shell and swaps its content only.
    if (target.insideShell && m_shell && m_top == m_shell) {
        m_shell->setPath(target.path);
        m_shell->setContent(page);
        return;
    }
    QWidget* top = page;
    if (target.insideShell) {
        m_shell = new AppShell(m_scope, page, target.path);
        top = m_shell;
    } else {
        m_shell = nullptr;
    }
    // Removed only after the new widget is current, so the host always has a page to show.
    QWidget* old = m_top;
    m_top = top;
    m_host->addWidget(top);
    m_host->setCurrentWidget(top);
    if (old) {
        m_host->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

// The pointers are cleared by hand because deleteLater keeps the widgets alive for now; otherwise
// show would reuse a shell that is about to be deleted.
void AppRouter::discardPages()
{
    if (m_top) {
        if (m_host)
            m_host->removeWidget(m_top);
        m_top->hide();
        m_top->deleteLater();
    }
    m_top = nullptr;
    m_shell = nullptr;
    m_page = nullptr;
}
