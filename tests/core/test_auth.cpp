// The session holder's start-up load, the current match holder, and the router following the
// session.
#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "features/auth/platform_selection_screen.h"
#include "features/gare/gare_list_screen.h"
#include "features/home/home_screen.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "router/app_router.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Stores `nome` as the platform in use, with its account when `valido` is given.
void storePlatform(ProviderScope& scope, const QString& nome, const QVariant& dominio,
                   std::optional<int> valido)
{
    // Works on the DatabaseHelper of the given scope, which is also where the tests later read the
    // platform database's name. A QVERIFY that fails in here returns from this helper alone: the
    // test that called it runs on, so its later checks may fail for the same cause.
    DatabaseHelper& db = scope.get<DatabaseHelper>();
    auto app = db.initDatabaseApp();
    QVERIFY(app.ok());
    QSqlQuery q(*app);
    QVERIFY(q.prepare(QStringLiteral(
        "INSERT INTO tblPiattaforma (PiattaformaNome, PiattaformaDatabase, PiattaformaDominio, "
        "PiattaformaInUso, PiattaformaColore) VALUES (?, ?, ?, 1, '#1e88e5')")));
    q.addBindValue(nome);
    q.addBindValue(DatabaseHelper::dbNameFromPlatform(nome));
    q.addBindValue(dominio);
    QVERIFY(q.exec());
    // Tests whether a value was given, not what it is: 0 still stores an account, one that is held
    // but not valid. With no value there is no account row and no platform database is opened
    // here.
    if (!valido)
        return;
    auto platform = db.initPlatformDatabase(nome);
    QVERIFY(platform.ok());
    QSqlQuery a(*platform);
    QVERIFY(a.prepare(QStringLiteral(
        "INSERT INTO tblAccount (AccountUsername, AccountPassword, AccountValido, AccountUtenteId) "
        "VALUES ('segnapunti', ?, ?, 77)")));
    // The password goes in through protectSecret, and savedPlatformThenItsAccount expects the
    // plain text back in the loaded account, so the load has to undo the protection.
    a.addBindValue(db.protectSecret(QStringLiteral("5A4F5D")));
    a.addBindValue(*valido);
    QVERIFY(a.exec());
    // Closes what this helper opened, so that the load under test has to open the platform
    // database itself.
    db.closePlatformDatabase();
}

// Appends a copy of the state at each `changed`, which lets a test check the intermediate states
// and not just the last one. The connection holds `auth` and `out` by reference, so nothing may be
// published once the list is gone.
void collect(AuthNotifier& auth, QObject* context, QList<AuthState>& out)
{
    QObject::connect(&auth, &AuthNotifier::changed, context, [&auth, &out] { out << auth.state(); });
}

} // namespace

// Each test that needs storage or a notifier builds its own TestScope, so no session passes from
// one test to the next. A stored platform must be in place before the load, which then publishes
// its states in order.
class TestAuth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void derivedFlags()
    {
        // With no platform the session is neither anonymous nor usable; anonymous means a platform
        // is there but has no domain.
        AuthState s;
        QVERIFY(!s.isAnonimo());
        QVERIFY(!s.puoUsareApp());
        s.piattaforma = Piattaforma{};
        // A domain made of blanks counts as no domain, so the platform is anonymous and can be
        // used without an account.
        s.piattaforma->dominio = QStringLiteral("   ");
        QVERIFY(s.isAnonimo());
        QVERIFY(s.puoUsareApp());
        s.piattaforma->dominio = QStringLiteral("portale.example");
        QVERIFY(!s.puoUsareApp());
        s.account = Account{};
        // Once there is a domain, having an account is not enough: `valido` 0 still keeps the
        // application closed, and 1 opens it.
        s.account->valido = 0;
        QVERIFY(!s.puoUsareApp());
        s.account->valido = 1;
        QVERIFY(s.puoUsareApp());
    }

    void freshInstallation()
    {
        TestScope scope;
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QList<AuthState> seen;
        collect(auth, this, seen);
        fireAndForgetLoad(auth);
        // The sizes are compared before the elements because a failed QCOMPARE leaves the test,
        // and the indexing below would otherwise run past the end of the list.
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0].isLoading);
        QVERIFY(!seen[1].isLoading);
        // No stored platform is a normal result, not a failure: loading ends with both the
        // platform and the error unset, and the router turns "/gare" into the platform choice.
        QVERIFY(!seen[1].piattaforma);
        QVERIFY(!seen[1].errorMessage);
        QCOMPARE(Routes::resolve(QStringLiteral("/gare"), auth.state()).location, QStringLiteral("/piattaforma"));
    }

    void savedPlatformThenItsAccount()
    {
        TestScope scope;
        storePlatform(*scope, QStringLiteral("Lega Test"), QStringLiteral("portale.example"), 1);
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QList<AuthState> seen;
        collect(auth, this, seen);
        fireAndForgetLoad(auth);
        QCOMPARE(seen.size(), 3);
        // The platform alone first, then with its account.
        QCOMPARE(seen[1].piattaforma->nome, std::optional<QString>(QStringLiteral("Lega Test")));
        QVERIFY(!seen[1].account);
        // Loading is already over when the platform comes out, before its account is there. A
        // listener must therefore accept a finished state with a platform and no account.
        QVERIFY(!seen[1].isLoading);
        QCOMPARE(seen[2].account->utenteId, std::optional<qint64>(77));
        QCOMPARE(seen[2].account->password, std::optional<QString>(QStringLiteral("5A4F5D")));
        QVERIFY(auth.state().puoUsareApp());
        QCOMPARE(scope->get<DatabaseHelper>().platformDatabaseName(), std::optional<QString>(QStringLiteral("dbOZ_LegaTest")));
    }

    void invalidAccountIsHeld()
    {
        TestScope scope;
        storePlatform(*scope, QStringLiteral("Lega Test"), QStringLiteral("portale.example"), 0);
        AuthNotifier& auth = scope->get<AuthNotifier>();
        fireAndForgetLoad(auth);
        // The account with `valido` 0 stays in the state instead of being dropped, but it does not
        // make the session usable, so "/config" leads back to "/".
        QVERIFY(auth.state().account);
        QVERIFY(!auth.state().puoUsareApp());
        QCOMPARE(Routes::resolve(QStringLiteral("/config"), auth.state()).location, QStringLiteral("/"));
    }

    void anonymousPlatform()
    {
        TestScope scope;
        // The empty QVariant is stored as a NULL domain, which has the same effect as the blanks
        // in derivedFlags. The database then in use is dbOZ_Locale, a name that does not follow
        // the platform's.
        storePlatform(*scope, QStringLiteral("Utilizzo Anonimo"), QVariant(), std::nullopt);
        AuthNotifier& auth = scope->get<AuthNotifier>();
        fireAndForgetLoad(auth);
        QVERIFY(auth.state().isAnonimo());
        QVERIFY(auth.state().puoUsareApp());
        QVERIFY(!auth.state().account);
        QCOMPARE(scope->get<DatabaseHelper>().platformDatabaseName(), std::optional<QString>(QStringLiteral("dbOZ_Locale")));
    }

    void failureIsPublished()
    {
        TestScope scope;
        // A file where the application-support folder should be: no database can be opened.
        const QString support = scope.platform->fakeFolders->applicationSupport();
        // Creates just the parent folder, so that the path itself is free for the blocking file.
        // The file has to be there before the load first tries to open a database.
        QDir().mkpath(QFileInfo(support).path());
        QFile blocker(support);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AuthNotifier& auth = scope->get<AuthNotifier>();
        fireAndForgetLoad(auth);
        QVERIFY(!auth.state().isLoading);
        QVERIFY(auth.state().errorMessage);
        // Only the fixed beginning of the message is compared, as the rest depends on the error
        // met. The failure arrives through the state: loading ends, no platform is set and nothing
        // is thrown to the caller.
        QVERIFY(auth.state().errorMessage->startsWith(QStringLiteral("Errore caricamento piattaforma: ")));
        QVERIFY(!auth.state().piattaforma);
    }

    void routerFollowsTheSession()
    {
        TestScope scope;
        AuthNotifier& auth = scope->get<AuthNotifier>();
        AuthState usable;
        usable.piattaforma = Piattaforma{};
        usable.piattaforma->dominio = QStringLiteral("portale.example");
        usable.account = Account{};
        usable.account->valido = 1;
        // Publishes a hand-made state directly, so this test needs no stored platform. It comes
        // before the router is attached, which is why the first page is the home screen.
        auth.publish(usable);

        QStackedWidget host;
        host.show();
        AppRouter& router = scope->get<AppRouter>();
        router.attach(&host);
        QVERIFY(qobject_cast<HomeScreen*>(router.currentPage()));
        router.go(QStringLiteral("/gare"));
        QVERIFY(qobject_cast<GareListScreen*>(router.currentPage()));

        // A publication that only reports progress keeps the page (what a form holds stays).
        AuthState loading = usable;
        // A copy of the usable state in which nothing but this flag differs, so the router has no
        // reason to leave "/gare".
        loading.isLoading = true;
        auth.publish(loading);
        QCOMPARE(router.location(), QStringLiteral("/gare"));

        // A change of platform starts again from "/".
        AuthState other = usable;
        // The name alone is changed, from unset to "Altra"; domain and account stay equal. That is
        // enough for the router to treat it as another platform.
        other.piattaforma->nome = QStringLiteral("Altra");
        auth.publish(other);
        QCOMPARE(router.location(), QStringLiteral("/"));
        router.go(QStringLiteral("/gare"));

        // A change of platform: no platform left, so "/" leads on to the platform choice.
        auth.publish(AuthState{});
        QCOMPARE(router.location(), QStringLiteral("/piattaforma"));
        QVERIFY(qobject_cast<PlatformSelectionScreen*>(router.currentPage()));
    }

    void currentMatchNotifiesEveryReplacement()
    {
        TestScope scope;
        CurrentGaraProvider& current = scope->get<CurrentGaraProvider>();
        QVERIFY(!current.state());
        QSignalSpy spy(&current, &CurrentGaraProvider::changed);
        Gara g{};
        current.set(g);
        // Setting an equal match again still signals, so listeners may not take `changed` as proof
        // of a different value.
        current.set(g);
        QCOMPARE(spy.count(), 2);
        QVERIFY(current.state());
        // Clears the match inside the same provider, since the reference taken earlier still
        // works, and signals once more: two sets and one reset make three.
        scope->resetPlatformBound();
        QVERIFY(!current.state());
        QCOMPARE(spy.count(), 3);
    }

private:
    static void fireAndForgetLoad(AuthNotifier& auth)
    {
        // Synchronous storage: the load has ended when the task returns.
        auto task = auth.loadSavedPlatform();
        // The callers read the state straight after this helper. If the load ever suspended, they
        // would see an unfinished state, so this check fails first and shows the cause.
        QVERIFY(task.isReady());
    }
};

// The router test creates widgets, which need the QApplication that this macro sets up.
QTEST_MAIN(TestAuth)
#include "test_auth.moc"
