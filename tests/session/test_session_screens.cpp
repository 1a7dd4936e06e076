// The session's screens: the router's redirects following the session, the login dialog over the
// shell, the login guard, the platform choice with its failure view, and the real window driven
// offscreen from the splash to the home route.
#include "app.h"
#include "core/theme/color_manager.h"
#include "core/utils/app_log.h"
#include "features/auth/login_dialog.h"
#include "features/auth/platform_selection_screen.h"
#include "features/auth/url_launcher.h"
#include "features/home/home_screen.h"
#include "router/app_router.h"
#include "core/crypto/xor_cipher.h"
#include "session_fixture.h"
#include "widgets/app_shell.h"
#include "widgets/busy_indicator.h"
#include "widgets/login_guard.h"
#include "features/auth/overlay_dialog.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QDir>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

class FakeLauncher : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool riesce = true; // false: no program on this computer opens it
    bool openUrl(const QUrl& url) override
    {
        // The URL is recorded before the result is decided, so an attempt that is reported as
        // failed still shows up in `opened`.
        opened << url;
        return riesce;
    }
};

// The visible button with that text or accessible name under `root`.
QAbstractButton* button(QWidget* root, const QString& name)
{
    // findChildren walks the whole tree, hidden pages and closed panels included. The visibility
    // test keeps a button of the same name on such a page from being returned.
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if ((b->text() == name || b->accessibleName() == name) && b->isVisible())
            return b;
    }
    // Null means no visible match. A view that arrives with a network answer is therefore awaited
    // by polling this helper with QTRY_VERIFY.
    return nullptr;
}

// Finds a platform's card by its accessible name, which is the platform's name. Cards of the
// server's list exist once the answer is in, so tests poll this before they click or inspect one.
PiattaformaCard* card(QWidget* root, const QString& nome)
{
    for (PiattaformaCard* c : root->findChildren<PiattaformaCard*>()) {
        if (c->accessibleName() == nome && c->isVisible())
            return c;
    }
    return nullptr;
}

// The open overlay dialog under `root` whose accessible name is `title`.
// What the window really shows (its back buffer, as the screen would get it), saved as a PNG
// under $ORVENTO_SHOTS when set, for a look by eye.
QImage shown(QWidget* window, const QString& name)
{
    // Delivers pending layout and paint events first; without this the grab could show the window
    // as it was before the last click or resize.
    QCoreApplication::processEvents();
    // The grab is in device pixels. A caller that compares sizes or picks a pixel has to scale by
    // the image's devicePixelRatio, as platformListAreaPainted does.
    const QImage img = window->screen()->grabWindow(window->winId()).toImage();
    if (const QString dir = qEnvironmentVariable("ORVENTO_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return img;
}

// A session on a portal that nobody answers, without an account: the login dialog shows.
void sessioneSuPortale(ProviderScope& scope)
{
    // Publishes the state directly instead of going through selectPlatform, so a test that needs
    // just the dialog runs without a central server or a portal.
    AuthState s;
    // The platform must be filled with an empty value before its fields can be reached through the
    // arrow.
    s.piattaforma = Piattaforma{};
    s.piattaforma->nome = QStringLiteral("Portale");
    s.piattaforma->dominio = QStringLiteral("http://127.0.0.1:9");
    scope.get<AuthNotifier>().publish(s);
}

// A colour of the screen's grey gradient (not black, not a leftover of another page).
bool grigioDelFondo(const QColor& c)
{
    // 0xD8 is 216. #E0E0E0 passes (224, three equal channels), #D0D0D0 is too dark (208), and a
    // card colour such as #2E7D32 fails on its red channel of 46.
    return c.red() >= 0xD8 && c.red() == c.green() && c.green() == c.blue();
}

// Finds an overlay by its title. Hidden dialogs are skipped, so one that was closed but still
// exists counts as gone; tests poll for null to wait for a dialog to close.
QDialog* overlay(QWidget* root, const QString& title)
{
    for (QDialog* d : root->findChildren<QDialog*>()) {
        if (d->accessibleName() == title && d->isVisible())
            return d;
    }
    return nullptr;
}

// A window with the router's host, as the root gives it.
struct RoutedWindow {
    // The window owns the layout and the host, so `host` is a plain pointer that stays valid as
    // long as this object lives.
    QWidget window;
    QStackedWidget* host;
    explicit RoutedWindow(ProviderScope& scope, QSize size = QSize(1200, 800))
    {
        auto* layout = new QVBoxLayout(&window);
        // Without margins the page gets the full window size. The layout tests rely on that when
        // they compare dialog positions and widths with the size they passed in.
        layout->setContentsMargins(0, 0, 0, 0);
        host = new QStackedWidget(&window);
        layout->addWidget(host);
        window.resize(size);
        window.show();
        // Attaching makes the router show the page that fits the current session. Tests that
        // publish a session or select a portal before building this window therefore start
        // directly in the shell.
        scope.get<AppRouter>().attach(host);
    }
};

} // namespace

// Qt Test runs the slots one after the other in a single process. Each builds its own scope, so
// sessions don't carry over, but the key given to XorCipher is static and is shared by them all.
class TestSessionScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks one router through the session states in turn: no platform, anonymous, portal without
    // account, logged in, logged out, no platform again. Each step starts from the state the
    // previous one left, so the order matters.
    void routerFollowsTheSession()
    {
        // Locals go in reverse order: the window first, then the scope, then the servers. The
        // fakes are still there while the objects that talk to them are taken down.
        SessionServers servers;
        TestScope scope;
        // Set before the window exists, because the platform screen asks for the list as soon as
        // the router shows it.
        servers.pointAt(*scope);
        RoutedWindow w(*scope);
        AppRouter& router = scope->get<AppRouter>();
        AuthNotifier& auth = scope->get<AuthNotifier>();

        // No platform: the platform choice, outside the shell.
        QCOMPARE(router.location(), QStringLiteral("/piattaforma"));
        QVERIFY(qobject_cast<PlatformSelectionScreen*>(router.currentPage()));
        router.go(QStringLiteral("/gare"));
        QCOMPARE(router.location(), QStringLiteral("/piattaforma"));

        // Anonymous: the home screen, nothing over it.
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        // waitFor runs the event loop until the task is finished, and the redirect has happened by
        // then. That is why the location is compared directly here but polled after a mouse click.
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(qobject_cast<HomeScreen*>(router.currentPage()));
        QVERIFY(!router.shell()->loginLayer());
        // The redirect works in both directions: once a platform is chosen, even the anonymous
        // one, asking for the choice screen leads back home.
        router.go(QStringLiteral("/piattaforma"));
        QCOMPARE(router.location(), QStringLiteral("/"));

        // A portal without an account: home, covered by the login dialog; every route leads home.
        QCoro::waitFor(auth.selectPlatform(entryNamed(loadList(*scope), QStringLiteral("Volley Nord"))));
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(router.shell()->loginLayer());
        QVERIFY(router.shell()->loginLayer()->isVisible());
        // The layer's geometry is in its parent's coordinates and the shell's rect starts at 0,0.
        // Equality means that no strip of the shell stays reachable beside the layer.
        QCOMPARE(router.shell()->loginLayer()->geometry(), router.shell()->rect());
        router.go(QStringLiteral("/gare"));
        QCOMPARE(router.location(), QStringLiteral("/"));

        // Logged in: the layer goes; the routes open.
        QCoro::waitFor(auth.login(QStringLiteral("segnapunti"), QStringLiteral("p@ss w")));
        // The fake portal accepts this one pair of user name and password, so the layer's removal
        // shows that the answer was read as a valid account.
        QVERIFY(!router.shell()->loginLayer());
        router.go(QStringLiteral("/gare"));
        QCOMPARE(router.location(), QStringLiteral("/gare"));

        // Logged out: home with the login dialog again.
        QCoro::waitFor(auth.logout());
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(router.shell()->loginDialog());

        // "Cambia Piattaforma": the platform choice.
        QTest::mouseClick(button(router.shell(), QStringLiteral("Cambia Piattaforma")), Qt::LeftButton);
        // The click returns before the platform has been dropped, so the new location is awaited.
        QTRY_COMPARE(router.location(), QStringLiteral("/piattaforma"));
        QVERIFY(!auth.state().piattaforma);
    }

    // Takes one dialog through a failed check, a refusal by the portal and a success, then looks
    // at the dialog that a logout brings. The fake portal's request count and last form show what
    // was really sent.
    void loginDialogForm()
    {
        SessionServers servers;
        TestScope scope;
        servers.pointAt(*scope);
        AuthNotifier& auth = scope->get<AuthNotifier>();
        // The portal is selected before the window is built, so the router starts in the shell and
        // loginDialog() has something to return.
        QCoro::waitFor(auth.selectPlatform(entryNamed(loadList(*scope), QStringLiteral("Volley Nord"))));
        RoutedWindow w(*scope);
        AppRouter& router = scope->get<AppRouter>();
        LoginDialog* dialog = router.shell()->loginDialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->isCompact());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("loginPiattaforma"))->text(), QStringLiteral("Volley Nord"));
        // The user name field has the focus from the start.
        QTRY_COMPARE(dialog->window()->focusWidget(), static_cast<QWidget*>(dialog->usernameField()));

        // An empty password fails the check and sends nothing.
        QTest::keyClicks(dialog->usernameField(), QStringLiteral("  "));
        // Two blanks are not an empty user name. The check doesn't trim them, so just the password
        // message appears.
        QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("passwordError"))->text(), QStringLiteral("Inserire password"));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("passwordError"))->isVisible());
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("usernameError"))->isVisible());
        // A count of 0 shows that the form check stops the attempt before anything reaches the
        // network.
        QCOMPARE(servers.portal.count(QStringLiteral("/Orvento/loginApp.asp")), 0);

        // A user name of blanks is sent unchanged; the refusal keeps both fields and shows the error.
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("errata"));
        // While the request travels the busy indicator shows and turns.
        bool turning = false;
        auto* spinner = dialog->findChild<BusyIndicator*>(QStringLiteral("loginSpinner"));
        QVERIFY(spinner);
        // The spinner is sampled inside the signal, while the state is loading. Once the poll
        // below sees the error message the spinner is already hidden, and a later look could not
        // tell whether it ever turned.
        QMetaObject::Connection watch = connect(&auth, &AuthNotifier::changed, this, [&] {
            if (auth.state().isLoading)
                turning = spinner->isVisible() && spinner->isTurning();
        });
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        // The login gets 15 seconds instead of the 5 that QTRY_COMPARE allows by default.
        QTRY_COMPARE_WITH_TIMEOUT(auth.state().errorMessage, QStringLiteral("Credenziali non valide"), 15000);
        // The lambda refers to locals of this function while its context is the test object, which
        // lives longer. Cutting the connection here also keeps the next login from changing
        // `turning`.
        disconnect(watch);
        QVERIFY(turning);
        QVERIFY(!spinner->isVisible());
        QCOMPARE(servers.portal.requests().last().formFields().value(QStringLiteral("user")), QStringLiteral("  "));
        // The same pointer means the dialog was kept, not rebuilt, and so the typed text survives
        // the refusal.
        QCOMPARE(router.shell()->loginDialog(), dialog);
        QCOMPARE(dialog->usernameField()->text(), QStringLiteral("  "));
        QCOMPARE(dialog->passwordField()->text(), QStringLiteral("errata"));
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("loginError"));
        QVERIFY(error->isVisible());
        QVERIFY(error->text().contains(QStringLiteral("Credenziali non valide")));
        // The form grew to hold the message: nothing squashed, the message whole.
        QVERIFY(dialog->height() >= dialog->sizeHint().height());
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // smaller label would cut off its last lines.
        QVERIFY(error->height() >= error->heightForWidth(error->width()));
        for (QLineEdit* field : {dialog->usernameField(), dialog->passwordField()})
            QVERIFY(field->height() >= field->sizeHint().height());
        // bottom() is the last row inside the dialog, so in a parent 800 high it may be at most
        // 799.
        QVERIFY(dialog->geometry().bottom() < dialog->parentWidget()->height());

        // A success: the layer goes.
        dialog->usernameField()->setText(QStringLiteral("segnapunti"));
        // setText replaces the content. keyClicks would append to the blanks and to "errata" still
        // in the fields, and the portal would refuse the login.
        dialog->passwordField()->setText(QStringLiteral("p@ss w"));
        QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        QTRY_VERIFY(auth.state().puoUsareApp());
        QVERIFY(!router.shell()->loginLayer());

        // After a logout in the same run: the last user name, an empty password.
        QCoro::waitFor(auth.logout());
        // The earlier dialog went away with its layer, so the shell is asked again and the old
        // pointer is not used any more.
        LoginDialog* next = router.shell()->loginDialog();
        QVERIFY(next);
        QCOMPARE(next->usernameField()->text(), QStringLiteral("segnapunti"));
        QCOMPARE(next->passwordField()->text(), QString());
    }

    // An overlay takes the focus from the screen beneath: Enter confirms once, Tab stays inside,
    // Escape closes, and the focus goes back where it was.
    void overlayKeyboard()
    {
        QWidget host;
        host.resize(800, 600);
        auto* sotto = new QLineEdit(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        sotto->setFocus();
        int si = 0;
        // The dialog is deleted after it closes. QPointer turns null at that moment, which makes
        // the deletion something the test can wait for.
        QPointer<OverlayDialog> d = OverlayDialog::confirm(sotto, QStringLiteral("Conferma"), QStringLiteral("Usare?"),
                                                           QStringLiteral("Annulla"), QStringLiteral("Conferma"), [&] { ++si; });
        QTRY_VERIFY(d->isAncestorOf(host.focusWidget()));
        // Reads the window's own focusWidget(), which needs no active application window. Five
        // steps forward and one back would leave the overlay for the field beneath if the focus
        // could escape at an end of the chain.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(host.focusWidget(), Qt::Key_Tab);
            QVERIFY(d->isAncestorOf(host.focusWidget()));
        }
        QTest::keyClick(host.focusWidget(), Qt::Key_Backtab);
        QVERIFY(d->isAncestorOf(host.focusWidget()));
        // Back on the default button (the confirmation), then Enter twice.
        auto buttons = d->findChildren<QPushButton*>();
        // The Tab steps may have stopped on the cancel button, and Return presses the focused
        // button, so the focus is put back on the default one.
        for (QPushButton* b : buttons)
            if (b->isDefault())
                b->setFocus();
        // The button is remembered because the first Return closes the overlay and moves the focus
        // to the field beneath. The second Return must hit the same button to show that a double
        // press confirms once.
        QWidget* f = host.focusWidget();
        QTest::keyClick(f, Qt::Key_Return);
        QTest::keyClick(f, Qt::Key_Return);
        QCOMPARE(si, 1);
        QCOMPARE(host.focusWidget(), static_cast<QWidget*>(sotto));
        // The focus is back at once but the object is deleted later, from the event loop, so this
        // is polled.
        QTRY_VERIFY(!d);

        QPointer<OverlayDialog> e = OverlayDialog::confirm(sotto, QStringLiteral("Conferma"), QStringLiteral("Usare?"),
                                                           QStringLiteral("Annulla"), QStringLiteral("Conferma"), [&] { ++si; });
        QTRY_VERIFY(e->isAncestorOf(host.focusWidget()));
        QTest::keyClick(host.focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!e);
        // The count is still 1 from the first dialog: Escape closed the second without running its
        // callback.
        QCOMPARE(si, 1);
        QCOMPARE(host.focusWidget(), static_cast<QWidget*>(sotto));
    }

    // The rows 399 and 400 sit on both sides of the switch between the two layouts: below 400 the
    // form is compact and uses the short message. 300 and 220 check that the compact form still
    // fits in much lower windows.
    void compactLayout_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("requiredText");
        QTest::newRow("399") << 399 << true << QStringLiteral("Richiesto");
        QTest::newRow("400") << 400 << false << QStringLiteral("Inserire username");
        QTest::newRow("300") << 300 << true << QStringLiteral("Richiesto");
        QTest::newRow("220") << 220 << true << QStringLiteral("Richiesto");
    }

    void compactLayout()
    {
        QFETCH(int, height);
        QFETCH(bool, compact);
        QFETCH(QString, requiredText);
        TestScope scope;
        // The session is published before the window is built, so the dialog is there from the
        // first page on.
        sessioneSuPortale(*scope);
        RoutedWindow w(*scope, QSize(900, height));
        LoginDialog* dialog = scope->get<AppRouter>().shell()->loginDialog();
        QVERIFY(dialog);
        // The layout follows the size the window really gets, which may take some events to
        // arrive.
        QTRY_COMPARE(dialog->isCompact(), compact);
        if (compact) {
            QCOMPARE(dialog->geometry().top(), 4);
            // The width is the window's less 24, capped at 700: here 900 - 24 = 876, so 700
            // applies.
            QCOMPARE(dialog->geometry().width(), qMin(700, 900 - 24));
        } else {
            QCOMPARE(dialog->geometry().width(), 420);
        }
        // Both fields are empty, so the click makes the messages appear, which is when the form
        // needs the most room. The loading flag staying false shows that no login was started.
        QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("usernameError"))->text(), requiredText);
        QVERIFY(!scope->get<AuthNotifier>().state().isLoading);
        // With its messages shown the whole form stays inside the window, nothing squashed.
        shown(&w.window, QStringLiteral("login_%1").arg(height));
        // Brings the dialog into window coordinates, as its own geometry is relative to its
        // parent. In the row of height 220, the dialog's last row may be at most 219.
        const QRect inWindow(dialog->mapTo(&w.window, QPoint()), dialog->size());
        QVERIFY2(QRect(QPoint(), w.window.size()).contains(inWindow), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())));
        // A layout short of space squeezes widgets below their size hint before anything leaves
        // the window, so fitting inside is not enough on its own.
        for (QWidget* field : {static_cast<QWidget*>(dialog->usernameField()), static_cast<QWidget*>(dialog->passwordField()),
                               static_cast<QWidget*>(dialog->loginButton())}) {
            QVERIFY(field->isVisible());
            QVERIFY(field->height() >= field->sizeHint().height());
        }
    }

    // A build without the password-cipher key: the login dialog says so, in full, at the first try.
    void loginWithoutCipherKeyShown()
    {
        XorCipher::setKey(QString());
        // QVERIFY returns from the function when it fails. The guard puts the shared key back on
        // that path too, so the logins in later slots don't fail along with this one.
        auto ripristina = qScopeGuard([] { XorCipher::setKey(QStringLiteral("tests")); });
        TestScope scope;
        sessioneSuPortale(*scope);
        RoutedWindow w(*scope, QSize(1280, 800));
        LoginDialog* dialog = scope->get<AppRouter>().shell()->loginDialog();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->usernameField(), QStringLiteral("segnapunti"));
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("p@ss w"));
        QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        QLabel* errore = nullptr;
        // Assigns and tests in one expression that QTRY evaluates again at each try, so the label
        // is at hand afterwards. It is found by its accessible name, and the text it shows is
        // checked separately.
        QTRY_VERIFY((errore = [&]() -> QLabel* {
            for (QLabel* l : dialog->findChildren<QLabel*>())
                if (l->isVisible() && l->accessibleName() == AuthNotifier::testoChiaveMancante())
                    return l;
            return nullptr;
        }()));
        QVERIFY(errore->text().contains(QStringLiteral("chiave di cifratura non configurata")));
        shown(&w.window, QStringLiteral("login_senza_chiave"));
        // The label's whole rectangle must lie in the window; a long message may not run past an
        // edge.
        const QRect inWindow(errore->mapTo(&w.window, QPoint()), errore->size());
        QVERIFY(QRect(QPoint(), w.window.size()).contains(inWindow));
    }

    // Tries the guard against a portal and against anonymous use, then follows its dialog to the
    // platform choice. A plain window is enough, because the overlays open on the widget passed
    // in.
    void loginGuard()
    {
        TestScope scope;
        QWidget window;
        window.resize(1000, 700);
        window.show();
        AuthNotifier& auth = scope->get<AuthNotifier>();
        AuthState portal;
        portal.piattaforma = Piattaforma{};
        portal.piattaforma->dominio = QStringLiteral("http://127.0.0.1:9");
        auth.publish(portal);
        // This session has a portal but no account, and the guard still lets it through: it looks
        // at anonymous use, not at the login.
        QVERIFY(!bloccaSeAnonimo(&window, *scope));
        QVERIFY(!overlay(&window, QStringLiteral("Funzione non disponibile")));

        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        // The guard returns true and has opened its dialog by then, so the overlay is looked up
        // without waiting.
        QVERIFY(bloccaSeAnonimo(&window, *scope));
        QDialog* asked = overlay(&window, QStringLiteral("Funzione non disponibile"));
        QVERIFY(asked);
        QVERIFY(asked->findChild<QLabel*>(QStringLiteral("overlayText"))->text().startsWith(
            QStringLiteral("L'utilizzo anonimo non consente questa funzione")));
        QTest::mouseClick(button(asked, QStringLiteral("Scegli piattaforma")), Qt::LeftButton);
        QTRY_VERIFY(!overlay(&window, QStringLiteral("Funzione non disponibile")));
        // The choice is already open when the first dialog has gone, so this lookup needs no
        // polling either.
        QDialog* choice = overlay(&window, QStringLiteral("Selezionare una Piattaforma"));
        // The dialog covers the window with its panel in the middle, so a point near the corner,
        // such as 5,5, hits the dialog itself and not the panel.
        QVERIFY(choice);
        // A click outside the panel closes it.
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!overlay(&window, QStringLiteral("Selezionare una Piattaforma")));
    }

    // Makes the list request fail with status 503 and works through the failure view: message,
    // details, clipboard, log folder and retry.
    void failureViewActions()
    {
        FakeServer central;
        central.reply(QStringLiteral("/ElencoPiattaforme.asp"), FakeResponse::withStatus(503));
        TestScope scope;
        // The log has to be running before the fetch fails, since the copied text must contain
        // that failure and the folder button needs the log's path.
        scope->get<AppLog>().init();
        scope->get<PlatformLogoService>().setCentralServer(central.baseUrl());
        auto* launcher = new FakeLauncher;
        // Replaces the launcher before the screen is built, so the folder button reaches the fake
        // and no file manager opens.
        scope->provide<UrlLauncher>(launcher);
        PlatformSelectionScreen screen(*scope);
        screen.resize(900, 700);
        screen.show();
        // The view shown (a fetch started again meanwhile replaces it with a new one).
        QTRY_VERIFY(button(&screen, QStringLiteral("Dettagli tecnici")));
        // Replaced views can still be children of the screen under the same object name, so the
        // visible one is picked and the checks below stay within it.
        QFrame* view = nullptr;
        for (QFrame* v : screen.findChildren<QFrame*>(QStringLiteral("piattaformeErrore")))
            if (v->isVisible())
                view = v;
        QVERIFY(view);
        auto* message = view->findChild<QLabel*>(QStringLiteral("piattaformeErroreMessaggio"));
        QCOMPARE(message->text(), QStringLiteral("Errore HTTP: Il server ha risposto 503"));
        // The anonymous card stays usable.
        QVERIFY(card(&screen, QStringLiteral("Utilizzo Anonimo"))->isEnabled());

        auto* details = view->findChild<QPlainTextEdit*>(QStringLiteral("dettagliTesto"));
        QVERIFY(!details->isVisible());
        QTest::mouseClick(button(&screen, QStringLiteral("Dettagli tecnici")), Qt::LeftButton);
        QVERIFY(details->isVisible());
        QVERIFY(details->toPlainText().startsWith(QStringLiteral("URL: ") + central.baseUrl()));

        QTest::mouseClick(button(&screen, QStringLiteral("Copia dettagli")), Qt::LeftButton);
        // The copied text has a fixed head: title at index 0, time with milliseconds at 1, the
        // view's message at 3. fromString gives an invalid date when the line doesn't match the
        // format.
        const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(copied.at(0), QStringLiteral("Orvento - errore caricamento piattaforme"));
        QVERIFY(QDateTime::fromString(copied.at(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).isValid());
        QCOMPARE(copied.at(3), message->text());
        QVERIFY(copied.contains(QStringLiteral("--- ultime righe di log ---")));
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Caricamento piattaforme fallito")));
        auto* notice = screen.findChild<QLabel*>(QStringLiteral("platformNotice"));
        QCOMPARE(notice->text(), QStringLiteral("Dettagli copiati negli appunti"));
        // The notice hides itself after a while. Waiting for that means the visibility check after
        // the failed folder opening can't be met by this older notice.
        QTRY_VERIFY(!notice->isVisible());

        QTest::mouseClick(button(&screen, QStringLiteral("Apri cartella log")), Qt::LeftButton);
        // Comparing the whole list also shows that one click asked for one folder, once.
        QCOMPARE(launcher->opened, (QList<QUrl>{QUrl::fromLocalFile(*scope->get<AppLog>().folderPath())}));
        // No file manager: the scorer is told, with the folder to look in.
        launcher->riesce = false;
        QTest::mouseClick(button(&screen, QStringLiteral("Apri cartella log")), Qt::LeftButton);
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().startsWith(QStringLiteral("Impossibile aprire la cartella dei log")));
        // The path is compared with the platform's own separators, the form in which the scorer
        // reads it.
        QVERIFY(notice->text().endsWith(QDir::toNativeSeparators(*scope->get<AppLog>().folderPath())));
        shown(&screen, QStringLiteral("cartella_log_non_apribile"));

        // "Riprova" asks again.
        const int before = central.count(QStringLiteral("/ElencoPiattaforme.asp"));
        // A fetch may already have been repeated by now, so the check is for one request more than
        // before and not for a fixed number.
        QTest::mouseClick(button(&screen, QStringLiteral("Riprova")), Qt::LeftButton);
        QTRY_COMPARE(central.count(QStringLiteral("/ElencoPiattaforme.asp")), before + 1);
    }

    // The three colours cover three cases: none given, a valid one, and "#12", whose two digits
    // match no colour format. The first and the last fall back to the application's blue.
    void cardsOrderAndArrangement()
    {
        FakeServer central;
        central.reply(QStringLiteral("/ElencoPiattaforme.asp"),
                      FakeResponse::json(QJsonDocument(QJsonObject{
                          {QStringLiteral("piattaforme"),
                           QJsonArray{QJsonObject{{QStringLiteral("nome"), QStringLiteral("Uno")},
                                                  {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9")},
                                                  {QStringLiteral("colore"), QString()}},
                                      QJsonObject{{QStringLiteral("nome"), QStringLiteral("Due")},
                                                  {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9")},
                                                  {QStringLiteral("colore"), QStringLiteral("#00ff00")}},
                                      QJsonObject{{QStringLiteral("nome"), QStringLiteral("Tre")},
                                                  {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9")},
                                                  {QStringLiteral("colore"), QStringLiteral("#12")}}}}})));
        TestScope scope;
        scope->get<PlatformLogoService>().setCentralServer(central.baseUrl());
        // The entries share one url, so it is the name that makes "Due" the platform in use.
        AuthState s;
        s.piattaforma = Piattaforma{};
        s.piattaforma->nome = QStringLiteral("Due");
        s.piattaforma->dominio = QStringLiteral("http://127.0.0.1:9");
        scope->get<AuthNotifier>().publish(s);
        QWidget window;
        window.resize(1000, 600); // landscape: two cards a row
        auto* layout = new QVBoxLayout(&window);
        // The screen is built directly: with a platform in the session the router would redirect
        // from the choice to home.
        auto* screen = new PlatformSelectionScreen(*scope, &window);
        layout->addWidget(screen);
        window.show();
        // "Tre" is the last entry of the list, so once it shows the grid can be inspected.
        QTRY_VERIFY(card(screen, QStringLiteral("Tre")));
        auto* grid = screen->findChild<QWidget*>(QStringLiteral("piattaformeGrid"));
        auto* gl = qobject_cast<QGridLayout*>(grid->layout());
        // Three cards at two a row take two rows, with the last cell empty. The anonymous card is
        // not part of this grid.
        QCOMPARE(gl->columnCount(), 2);
        QCOMPARE(gl->rowCount(), 2);
        // The platform in use first, with its badge; the others in the server's order.
        auto at = [gl](int r, int c) { return qobject_cast<PiattaformaCard*>(gl->itemAtPosition(r, c)->widget()); };
        QCOMPARE(at(0, 0)->entry().nome, QStringLiteral("Due"));
        QVERIFY(at(0, 0)->inUso());
        QCOMPARE(at(0, 1)->entry().nome, QStringLiteral("Uno"));
        QCOMPARE(at(1, 0)->entry().nome, QStringLiteral("Tre"));
        // The empty cell is asked for directly, because the helper above goes through the item and
        // may be used on occupied cells only.
        QVERIFY(!gl->itemAtPosition(1, 1));
        QCOMPARE(at(0, 0)->color(), QColor(0, 255, 0));
        QCOMPARE(at(0, 1)->color(), ColorManager::appBlue());
        QCOMPARE(at(1, 0)->color(), ColorManager::appBlue());
        QVERIFY(!card(screen, QStringLiteral("Utilizzo Anonimo"))->inUso());

        // A tap outside the confirmation keeps the current platform.
        QTest::mouseClick(card(screen, QStringLiteral("Uno")), Qt::LeftButton);
        QDialog* confirm = overlay(&window, QStringLiteral("Conferma Piattaforma"));
        QVERIFY(confirm);
        QVERIFY(confirm->findChild<QLabel*>(QStringLiteral("overlayText"))->text().contains(QStringLiteral("\nUno\n")));
        QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!overlay(&window, QStringLiteral("Conferma Piattaforma")));
        QCOMPARE(scope->get<AuthNotifier>().state().piattaforma->nome, QStringLiteral("Due"));
        // Publishing the state stored nothing, and neither did the cancelled choice: the platform
        // table has no row.
        QVERIFY(platformRows(*scope).isEmpty());

        // Portrait: one card a row.
        window.resize(600, 1000);
        // A QGridLayout does not give up columns it once had, so the count can drop to 1 only in a
        // new layout. The grid is found by name at each try, and `gl` is no longer used.
        QTRY_COMPARE(qobject_cast<QGridLayout*>(screen->findChild<QWidget*>(QStringLiteral("piattaformeGrid"))->layout())
                         ->columnCount(),
                     1);
    }

    // The platform list is painted over its whole area, also after the window grows.
    void platformListAreaPainted()
    {
        SessionServers servers;
        TestScope scope;
        servers.pointAt(*scope);
        RoutedWindow w(*scope, QSize(1280, 800));
        // Until the window is exposed nothing has been painted that a grab could show.
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(card(&w.window, QStringLiteral("Volley Nord")));
        QWidget* area = w.window.findChild<QWidget*>(QStringLiteral("piattaformeArea"));
        QVERIFY(area);
        // The first size is the one the window already has and serves as the baseline; the next
        // two grow it, so that newly gained area has to be painted as well.
        for (const QSize size : {QSize(1280, 800), QSize(1600, 1000), QSize(1920, 1080)}) {
            w.window.resize(size);
            QTest::qWait(50);
            const QImage img = shown(&w.window, QStringLiteral("piattaforme_%1x%2").arg(size.width()).arg(size.height()));
            // With a pixel ratio of 2 the 1280x800 window gives an image of 2560x1600, which the
            // division brings back to the window's size.
            QCOMPARE(img.size() / img.devicePixelRatio(), size);
            // Below the last card, inside the list's area.
            const QWidget* viewport = area->parentWidget();
            // Takes a point in the middle, 4 pixels above the lower edge of the area's parent, and
            // turns it into window coordinates; the next line scales it to device pixels.
            const QPoint basso = viewport->mapTo(&w.window, QPoint(viewport->width() / 2, viewport->height() - 4));
            const QColor c = img.pixelColor(basso * img.devicePixelRatio());
            QVERIFY2(grigioDelFondo(c), qPrintable(c.name()));
        }
        // The confirmation over the list.
        QTest::mouseClick(card(&w.window, QStringLiteral("Volley Nord")), Qt::LeftButton);
        QTRY_VERIFY(overlay(&w.window, QStringLiteral("Conferma Piattaforma")));
        shown(&w.window, QStringLiteral("conferma"));
        // The overlay has taken the focus, so Return goes to its default button and confirms the
        // choice.
        QTest::keyClick(w.window.focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(scope->get<AuthNotifier>().state().piattaforma);
        LoginDialog* dialog = nullptr;
        // The router has no shell while the platform choice is showing, so shell() is tested
        // before it is asked for the dialog.
        QTRY_VERIFY((dialog = scope->get<AppRouter>().shell() ? scope->get<AppRouter>().shell()->loginDialog() : nullptr));
        shown(&w.window, QStringLiteral("login"));
        dialog->usernameField()->setText(QStringLiteral("x"));
        dialog->passwordField()->setText(QStringLiteral("y"));
        dialog->submit();
        // The fake portal answers "x" / "y" with status 0, which brings up the error label; the
        // login again gets the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<QLabel*>(QStringLiteral("loginError"))->isVisible(), 15000);
        shown(&w.window, QStringLiteral("login_errore"));
    }

    // Starts at the application's root widget instead of a RoutedWindow, so the splash and the
    // handover to the router are part of the run.
    void realWindowFromSplashToHome()
    {
        SessionServers servers;
        TestScope scope(0.02); // the 3-second splash in 60 ms
        servers.pointAt(*scope);
        Orvento root(*scope);
        root.resize(1280, 800);
        root.show();
        QVERIFY(root.splash());
        // Right after show() the splash is up and the root is not ready yet; the readiness that
        // follows is awaited before the cards are looked for.
        QVERIFY(!root.isReady());
        QTRY_VERIFY(root.isReady());

        // The platform choice, with the central server's list under the anonymous entry.
        QTRY_VERIFY(card(&root, QStringLiteral("Volley Nord")));
        // Clicked once the server's entry is there, so the cards are no longer changing under the
        // click.
        QTest::mouseClick(card(&root, QStringLiteral("Utilizzo Anonimo")), Qt::LeftButton);
        QDialog* confirm = overlay(&root, QStringLiteral("Conferma Utilizzo Anonimo"));
        QVERIFY(confirm);
        QTest::mouseClick(button(confirm, QStringLiteral("Conferma")), Qt::LeftButton);

        AppRouter& router = scope->get<AppRouter>();
        QTRY_COMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(qobject_cast<HomeScreen*>(router.currentPage()));
        QVERIFY(router.currentPage()->isVisible());
        QVERIFY(!router.shell()->loginLayer());
        QVERIFY(scope->get<AuthNotifier>().state().isAnonimo());
        // Anonymous use has a database of its own under a fixed name, and it is already the open
        // one when the home page shows.
        QCOMPARE(scope->get<DatabaseHelper>().platformDatabaseName(), QStringLiteral("dbOZ_Locale"));
    }

    // Keyboard alone from the platform choice to a screen: Tab reaches the cards, Enter chooses
    // and confirms, the login takes the user name, Tab, the password and Enter, and on the home
    // screen Tab reaches the tiles and Enter opens one.
    void keyboardAlone()
    {
        SessionServers servers;
        TestScope scope;
        servers.pointAt(*scope);
        RoutedWindow w(*scope, QSize(1280, 800));
        // QApplication::focusWidget() is null unless one of the application's windows is active,
        // and the whole test steers by it.
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTRY_VERIFY(card(&w.window, QStringLiteral("Volley Nord")));
        auto tab = [&] {
            // With no focus yet, the key goes to the window, which then gives the focus to its
            // first widget.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.window, Qt::Key_Tab);
        };
        // Tests the focused widget before it presses Tab, so a widget that already has the focus
        // is found at once. The limit of 40 ends the search with false when the target can't be
        // reached, since the Tab chain goes round in circles.
        auto tabFinoA = [&](const std::function<bool(QWidget*)>& cercato) {
            for (int i = 0; i < 40; ++i) {
                if (QApplication::focusWidget() && cercato(QApplication::focusWidget()))
                    return true;
                tab();
            }
            return false;
        };
        // The inner lambda keeps its own copy of the name, because the argument is a temporary and
        // may be gone when the predicate runs.
        auto nome = [](const QString& n) { return [n](QWidget* f) { return f->accessibleName() == n; }; };

        QVERIFY(tabFinoA(nome(QStringLiteral("Volley Nord"))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QDialog* conferma = overlay(&w.window, QStringLiteral("Conferma Piattaforma"));
        QVERIFY(conferma);
        // The focus must have moved into the confirmation, or the next Return would go to the card
        // again.
        QVERIFY(conferma->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        LoginDialog* login = nullptr;
        QTRY_VERIFY((login = scope->get<AppRouter>().shell() ? scope->get<AppRouter>().shell()->loginDialog() : nullptr));
        // The dialog exists slightly before its field gets the focus, so this is polled; the Tab
        // that follows moves the focus at once.
        QTRY_COMPARE(QApplication::focusWidget(), login->usernameField());
        QTest::keyClicks(login->usernameField(), QStringLiteral("segnapunti"));
        tab();
        QCOMPARE(QApplication::focusWidget(), login->passwordField());
        QTest::keyClicks(login->passwordField(), QStringLiteral("p@ss w"));
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        QTRY_VERIFY(scope->get<AuthNotifier>().state().puoUsareApp());

        QTRY_VERIFY(qobject_cast<HomeScreen*>(scope->get<AppRouter>().currentPage()));
        // The tile is found by the name a screen reader would give, and its object name then
        // confirms that this is the intended tile.
        QVERIFY(tabFinoA(nome(QStringLiteral("CONFIG"))));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("homeTile7"));
        shown(&w.window, QStringLiteral("home_focus"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(scope->get<AppRouter>().location(), QStringLiteral("/config"));
    }
};

// Supplies main() with the application object and runs the slots. The include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSessionScreens)
#include "test_session_screens.moc"
