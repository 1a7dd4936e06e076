// Routes, the redirect by the session, and the router's pages inside its host.
#include "features/auth/platform_selection_screen.h"
#include "features/home/home_screen.h"
#include "features/referee/referee_screen.h"
#include "features/utility/utility_screen.h"
#include "fake_platform.h"
#include "router/app_router.h"
#include "router/route_error_screen.h"
#include "widgets/app_shell.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {
// The redirect looks at these two flags only. With the first one false, every path tested below
// ends at the platform choice; with the first true, the second decides whether pages other than
// home may be opened.
const SessionGate kNoPlatform{false, false};
const SessionGate kLoginNeeded{true, false};
const SessionGate kUsable{true, true};
} // namespace

// The test table stores its cells as meta-type values, so the struct has to be known to that
// system. The macro specialises a Qt template and therefore stands at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(SessionGate)

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before redirect() and then calls redirect() once for each row. The values
    // of a row are streamed in the order of the columns and must match their types.
    void redirect_data()
    {
        QTest::addColumn<SessionGate>("session");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("to"); // empty: proceeds
        QTest::newRow("no platform: /gare") << kNoPlatform << "/gare" << "/piattaforma";
        QTest::newRow("no platform: /") << kNoPlatform << "/" << "/piattaforma";
        QTest::newRow("no platform: /piattaforma") << kNoPlatform << "/piattaforma" << "";
        // The session is judged before the path is matched to a route, so an unknown path also
        // leads to the platform choice here instead of the not-found page.
        QTest::newRow("no platform: unknown") << kNoPlatform << "/nowhere" << "/piattaforma";
        QTest::newRow("login needed: /piattaforma") << kLoginNeeded << "/piattaforma" << "/";
        QTest::newRow("login needed: /config") << kLoginNeeded << "/config" << "/";
        // Home has to proceed, because the two rows above lead to it; redirecting it as well would
        // leave this session with no page to settle on.
        QTest::newRow("login needed: /") << kLoginNeeded << "/" << "";
        QTest::newRow("usable: /piattaforma") << kUsable << "/piattaforma" << "/";
        QTest::newRow("usable: /gare") << kUsable << "/gare" << "";
        QTest::newRow("usable: /referee/-3") << kUsable << "/referee/-3" << "";
    }
    void redirect()
    {
        QFETCH(SessionGate, session);
        QFETCH(QString, path);
        QFETCH(QString, to);
        // No redirect comes back as an empty optional, which value_or turns into the empty string
        // that the table uses for "proceeds".
        const auto r = Routes::redirect(path, session);
        QCOMPARE(r.value_or(QString()), to);
    }

    // These rows follow a location through the redirect, the route match and the reading of its
    // parameters. "reached" is the location after the redirect, so it differs from "location" only
    // where the session turned the request away.
    void resolve_data()
    {
        QTest::addColumn<SessionGate>("session");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("reached");
        QTest::addColumn<int>("route");
        QTest::addColumn<bool>("shell");
        QTest::addColumn<int>("garaId"); // INT_MIN: none
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<bool>("sincro");
        // Negative identifiers such as -3 are valid, so neither -1 nor 0 could mark "no
        // identifier"; the lowest int is used by no row as a real one.
        const int none = INT_MIN;
        QTest::newRow("fresh install") << kNoPlatform << "/" << "/piattaforma" << int(RouteId::piattaforma) << false << none << false << false;
        // The target is worked out from the redirected path alone: "/utility?sincro=1" becomes
        // "/", and the flag goes with the query.
        QTest::newRow("query dropped by redirect") << kLoginNeeded << "/utility?sincro=1" << "/" << int(RouteId::home) << true << none << false << false;
        QTest::newRow("home") << kUsable << "/" << "/" << int(RouteId::home) << true << none << false << false;
        QTest::newRow("platform choice when usable") << kUsable << "/piattaforma" << "/" << int(RouteId::home) << true << none << false << false;
        QTest::newRow("gare") << kUsable << "/gare" << "/gare" << int(RouteId::gare) << true << none << false << false;
        QTest::newRow("test match") << kUsable << "/referee/-3" << "/referee/-3" << int(RouteId::referee) << true << -3 << false << false;
        // The sign is accepted by the number parsing and gives 12, while the location keeps the
        // text as it was requested.
        QTest::newRow("plus sign") << kUsable << "/risultato/+12" << "/risultato/+12" << int(RouteId::risultato) << true << 12 << false << false;
        QTest::newRow("setup") << kUsable << "/imposta-gara/4711" << "/imposta-gara/4711" << int(RouteId::impostaGara) << true << 4711 << false << false;
        // A bad identifier still matches the referee route and stays inside the shell; only the
        // invalid flag tells it apart, and no number is handed on.
        QTest::newRow("letters") << kUsable << "/referee/abc" << "/referee/abc" << int(RouteId::referee) << true << none << true << false;
        QTest::newRow("decimal") << kUsable << "/referee/1.5" << "/referee/1.5" << int(RouteId::referee) << true << none << true << false;
        // 99999999999 is above 2147483647, the largest 32-bit int, so it must be reported as
        // invalid and not cut down to some other match's number.
        QTest::newRow("too large") << kUsable << "/referee/99999999999" << "/referee/99999999999" << int(RouteId::referee) << true << none << true << false;
        // "%2D" is the encoded "-", so the identifier is decoded before it is parsed and gives -7;
        // the reached location stays encoded.
        QTest::newRow("encoded minus") << kUsable << "/referee/%2D7" << "/referee/%2D7" << int(RouteId::referee) << true << -7 << false << false;
        QTest::newRow("sincro=1") << kUsable << "/utility?sincro=1" << "/utility?sincro=1" << int(RouteId::utility) << true << none << false << true;
        // Only the value 1 switches the flag on. Another value is no error: the page opens as if
        // the query were absent.
        QTest::newRow("sincro=2") << kUsable << "/utility?sincro=2" << "/utility?sincro=2" << int(RouteId::utility) << true << none << false << false;
        QTest::newRow("no sincro") << kUsable << "/utility" << "/utility" << int(RouteId::utility) << true << none << false << false;
        QTest::newRow("all fixed routes: config") << kUsable << "/config" << "/config" << int(RouteId::config) << true << none << false << false;
        QTest::newRow("giocatori") << kUsable << "/giocatori" << "/giocatori" << int(RouteId::giocatori) << true << none << false << false;
        QTest::newRow("tesserati") << kUsable << "/tesserati" << "/tesserati" << int(RouteId::tesserati) << true << none << false << false;
        QTest::newRow("firme") << kUsable << "/firme" << "/firme" << int(RouteId::firme) << true << none << false << false;
        // Without an identifier segment no route matches at all. This differs from an unreadable
        // identifier: the invalid flag stays false and the page lies outside the shell.
        QTest::newRow("not found") << kUsable << "/referee" << "/referee" << int(RouteId::notFound) << false << none << false << false;
    }
    void resolve()
    {
        QFETCH(SessionGate, session);
        QFETCH(QString, location);
        QFETCH(QString, reached);
        QFETCH(int, route);
        QFETCH(bool, shell);
        QFETCH(int, garaId);
        QFETCH(bool, invalid);
        QFETCH(bool, sincro);
        const RouteTarget t = Routes::resolve(location, session);
        QCOMPARE(t.location, reached);
        QCOMPARE(int(t.route), route);
        QCOMPARE(t.insideShell, shell);
        QCOMPARE(t.garaId.value_or(INT_MIN), garaId);
        QCOMPARE(t.garaIdInvalid, invalid);
        QCOMPARE(t.sincro, sincro);
    }

    void pagesInsideTheHost()
    {
        TestScope scope;
        QStackedWidget host;
        host.resize(1280, 800);
        host.show();
        AppRouter& router = scope->get<AppRouter>();
        // Given before attach(), so that the first page is already chosen for a usable session and
        // "/" opens home instead of the platform choice.
        router.setSession(kUsable);
        router.attach(&host);
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(qobject_cast<HomeScreen*>(router.currentPage()));
        // A QPointer turns null when its object is deleted, so the later comparisons also prove
        // that navigation kept this same shell alive.
        QPointer<AppShell> shell = router.shell();
        QVERIFY(shell);
        QCOMPARE(host.currentWidget(), shell.data());
        QCOMPARE(shell->path(), QStringLiteral("/"));

        // Inside the shell only the content changes; the old page goes later.
        QPointer<QWidget> home = router.currentPage();
        router.go(QStringLiteral("/referee/-3"));
        auto* referee = qobject_cast<RefereeScreen*>(router.currentPage());
        QVERIFY(referee);
        QCOMPARE(referee->garaId(), -3);
        QCOMPARE(router.shell(), shell.data());
        QCOMPARE(shell->path(), QStringLiteral("/referee/-3"));
        QCOMPARE(shell->content(), referee);
        // The wait runs the event loop, which the deferred deletion of the old page needs.
        QTRY_VERIFY(!home);

        router.go(QStringLiteral("/utility?sincro=1"));
        QVERIFY(qobject_cast<UtilityScreen*>(router.currentPage())->sincro());
        // The route is the same as before and only the query differs, so the flag of the previous
        // visit must not linger.
        router.go(QStringLiteral("/utility"));
        QVERIFY(!qobject_cast<UtilityScreen*>(router.currentPage())->sincro());

        // An identifier of letters: the error page, whose button leads home.
        router.go(QStringLiteral("/referee/abc"));
        auto* error = qobject_cast<RouteErrorScreen*>(router.currentPage());
        QVERIFY(error);
        QVERIFY(error->findChild<QLabel*>(QStringLiteral("routeErrorText"))->text() == QStringLiteral("ID gara non valido"));
        auto* back = error->findChild<QPushButton*>(QStringLiteral("routeErrorHome"));
        QCOMPARE(back->text(), QStringLiteral("Torna alla home"));
        // The click makes the router leave the page whose button is still handling it, which is
        // one reason why old pages are deleted later and not on the spot.
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(qobject_cast<HomeScreen*>(router.currentPage()));
        QCOMPARE(host.count(), 1);

        // A path that matches no route: a plain sentence, never the path itself.
        router.go(QStringLiteral("/referee"));
        auto* missing = qobject_cast<RouteNotFoundScreen*>(router.currentPage());
        QVERIFY(missing);
        // Every path begins with a slash, so a label without one cannot be showing the path.
        for (QLabel* l : missing->findChildren<QLabel*>())
            QVERIFY2(!l->text().contains(QLatin1Char('/')), qPrintable(l->text()));
        QCOMPARE(missing->findChild<QLabel*>(QStringLiteral("routeErrorText"))->text(), QStringLiteral("Pagina non trovata"));
    }

    void sessionChangeStartsAgainAtHome()
    {
        TestScope scope;
        QStackedWidget host;
        host.show();
        AppRouter& router = scope->get<AppRouter>();
        router.setSession(kUsable);
        router.attach(&host);
        router.go(QStringLiteral("/gare"));
        QPointer<AppShell> oldShell = router.shell();
        // Created after the first navigation, so that it counts only what the session changes
        // cause.
        QSignalSpy rebuilt(&router, &AppRouter::rebuilt);

        // A logout: back to "/", in a new shell.
        router.setSession(kLoginNeeded);
        // Checked without running the event loop: setSession() has rebuilt and moved to "/" by the
        // time it returns.
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(router.shell() != oldShell.data());
        QTRY_VERIFY(!oldShell);

        // No platform left: "/" leads on to the platform choice, outside the shell.
        router.setSession(kNoPlatform);
        QCOMPARE(router.location(), QStringLiteral("/piattaforma"));
        QVERIFY(qobject_cast<PlatformSelectionScreen*>(router.currentPage()));
        QVERIFY(!router.shell());
        // With no shell, the page itself is the host's direct child.
        QCOMPARE(host.currentWidget(), router.currentPage());
        // The replaced shell leaves the host only once its deferred deletion has run, hence the
        // wait for the count to fall to 1.
        QTRY_COMPARE(host.count(), 1);
    }
};

// The pages are widgets, so this main creates a QApplication, which the GUI-less variant would
// not.
QTEST_MAIN(TestRouter)
#include "test_router.moc"
