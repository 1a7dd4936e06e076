// The application shell, its top bar and the home menu: the login layer, the start-up load of the
// chosen match, the blocking alerts, the title and menu rules, the battery, the badges, the
// operator-mode taps, and the home grid and tiles.
#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "fake_platform.h"
#include "features/auth/piattaforme_provider.h"
#include "features/config/config_screen.h"
#include "features/home/home_screen.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/gare_provider.h"
#include "providers/provider_scope.h"
#include "providers/sync_provider.h"
#include "widgets/app_shell.h"
#include "widgets/app_top_bar.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

// Puts an optional match into Qt's meta-type system, which the data tables of title and homeTiles
// pass through when addColumn stores a value and QFETCH reads it back.
Q_DECLARE_METATYPE(std::optional<Gara>)

namespace {

// Builds a session in memory, with no database or network. The name and the account flag together
// give the three cases the tests need: a platform waiting for login, a platform with a user, and
// anonymous use.
AuthState sessione(const QString& nome, bool conAccount, const QString& username = QStringLiteral("segnapunti"))
{
    AuthState s;
    Piattaforma p;
    p.nome = nome;
    // Only anonymous use has no domain. The others get a loopback address, so a request made
    // during a test stays on this machine.
    if (nome != QLatin1String("Utilizzo Anonimo"))
        p.dominio = QStringLiteral("http://127.0.0.1:9");
    s.piattaforma = p;
    if (conAccount) {
        Account a;
        a.username = username;
        a.valido = 1;
        a.utenteId = 7;
        s.account = a;
    }
    return s;
}

// Builds a match that is not written to any database. With neither code nor number it has no
// reference to show, which several rows rely on. The test flag sets the marker in the unlock code;
// a negative id is the caller's own choice.
Gara gara(qint64 id, std::optional<QString> codice, std::optional<qint64> numero = std::nullopt, bool test = false)
{
    Gara g;
    g.id = id;
    g.codice = codice;
    g.numero = numero;
    if (test)
        g.codiceSbloccoReferto = QString::fromLatin1(Gara::testMarker);
    return g;
}

// Counts only visible dialogs, because a closed one can stay in the object tree until it is
// deleted and would otherwise be counted as still open.
QList<QDialog*> dialoghi(QWidget* root, const QString& name)
{
    QList<QDialog*> out;
    for (QDialog* d : root->findChildren<QDialog*>(name))
        if (d->isVisible())
            out << d;
    return out;
}

} // namespace

// Slots share no members: each one that needs providers builds its own scope, so a session or
// match published in one test does not reach the next. A slot with a _data twin runs once per row
// of that table.
class TestShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void htmlToText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("line breaks") << "a<br />b<br/>c<br>d" << "a\nb\nc\nd";
        QTest::newRow("entities") << "20&deg; &amp; &quot;x&quot; &apos;y&apos;" << "20° & \"x\" 'y'";
        QTest::newRow("nbsp") << "a&nbsp;b" << "a b";
        QTest::newRow("tags removed") << "<b>Gara</b> <i>bloccata</i>" << "Gara bloccata";
        // Entities are decoded before tags are stripped: the text first becomes "x <script>y", and
        // then the tag goes like a written one.
        QTest::newRow("escaped tag removed too") << "x &lt;script&gt;y" << "x y";
        // An upper-case BR is not turned into a line break but is still removed as a tag, while an
        // upper-case entity is left as it stands.
        QTest::newRow("case-sensitive") << "a<BR>b&AMP;" << "ab&AMP;";
        // Fixes the order of decoding. With the ampersand first, the text becomes "&lt;b&gt;",
        // then "<b>", and the tag removal leaves nothing. Decoding the ampersand last would leave
        // visible text.
        QTest::newRow("amp before lt") << "&amp;lt;b&amp;gt;" << "";
    }
    void htmlToText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(AppShell::_htmlToText(html), text);
    }

    void loginLayerFollowsTheSession()
    {
        TestScope scope;
        auto& auth = scope->get<AuthNotifier>();
        // Published before the shell exists, so the shell has to read the current session when it
        // is built and not only react to later changes.
        auth.publish(sessione(QStringLiteral("Prova"), false));
        AppShell shell(*scope, new QWidget, QStringLiteral("/"));
        shell.resize(1280, 800);
        shell.show();
        QVERIFY(shell.loginLayer());
        // The size was set after construction, so this also checks that the layer follows the
        // shell's size and leaves no part of it uncovered.
        QCOMPARE(shell.loginLayer()->geometry(), shell.rect());
        auth.publish(sessione(QStringLiteral("Prova"), true));
        // There is no event loop turn after the publish, so the layer must already be reported as
        // gone when the call returns.
        QVERIFY(!shell.loginLayer());
        auth.publish(sessione(QStringLiteral("Utilizzo Anonimo"), false));
        QVERIFY(!shell.loginLayer()); // anonymous use needs no login
    }

    // The chosen match is made current once per login or platform change, not on other changes.
    void oneMatchLoadPerQualifyingChange()
    {
        TestScope scope;
        // The platform database has to be open before the import below, which stores the match in
        // its tables.
        QVERIFY(scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova")).ok());
        auto& auth = scope->get<AuthNotifier>();
        auth.publish(sessione(QStringLiteral("Prova"), false));
        auto& gare = scope->get<GareNotifier>();
        QVERIFY(gare.importaGaraTestLocale(GareNotifier::documentoGaraTestIntegrato()).isFatto());
        auto& current = scope->get<CurrentGaraProvider>();
        // The id is read back from the table, which also proves that the import left exactly one
        // match to choose.
        const auto rows = scope->get<DatabaseHelper>().select(QStringLiteral("SELECT GaraId FROM tblGara"));
        QVERIFY(rows && rows->size() == 1);
        const qint64 id = rows->first().value(QStringLiteral("GaraId")).toLongLong();
        gare.selezionaGara(id);
        // The choice stays made but the current match is emptied, so a match that appears later
        // can only come from the shell's own load.
        current.set(std::nullopt);

        int caricamenti = 0;
        connect(&current, &CurrentGaraProvider::changed, this, [&] {
            // Only changes that bring a match are counted. The test empties the provider several
            // times, and those signals must not look like loads.
            if (current.state())
                ++caricamenti;
        });
        AppShell shell(*scope, new QWidget, QStringLiteral("/"));
        shell.show();
        // Gives the event loop a moment, so that a load queued by the constructor would show up in
        // the count.
        QTest::qWait(5);
        QCOMPARE(caricamenti, 0); // not usable yet

        auth.publish(sessione(QStringLiteral("Prova"), true)); // login
        QTRY_COMPARE(caricamenti, 1);
        QCOMPARE(current.state()->id, id);

        // A change that does not qualify (an error text) loads nothing, even with no match.
        current.set(std::nullopt);
        AuthState s = sessione(QStringLiteral("Prova"), true);
        s.errorMessage = QStringLiteral("x");
        auth.publish(s);
        // Asks for the load directly as well. The current match is empty here, so an emptiness
        // check alone would load again; only the unchanged login and platform hold it back.
        shell._caricaGaraSeNecessario();
        QCOMPARE(caricamenti, 1);

        // Another platform name qualifies.
        auth.publish(sessione(QStringLiteral("Prova2"), true));
        // The count must have risen by the time publish returns, unlike the first login, where the
        // test allows some waiting.
        QCOMPARE(caricamenti, 2);
        // Back from loading qualifies too; while loading nothing happens.
        current.set(std::nullopt);
        s = sessione(QStringLiteral("Prova2"), true);
        // The account is still present; only the loading flag makes the session unfit. Clearing
        // the flag in the next publish is then the change that qualifies, and the count goes from
        // 2 to 3.
        s.isLoading = true;
        auth.publish(s);
        QCOMPARE(caricamenti, 2);
        auth.publish(sessione(QStringLiteral("Prova2"), true));
        QCOMPARE(caricamenti, 3);
    }

    void blockAlertOncePerText()
    {
        TestScope scope;
        scope->get<AuthNotifier>().publish(sessione(QStringLiteral("Utilizzo Anonimo"), false));
        // Declared after the scope, so it is destroyed first and takes the shells with it while
        // the providers they refer to still exist.
        QWidget window;
        window.resize(1280, 800);
        auto* shell = new AppShell(*scope, new QWidget, QStringLiteral("/"), &window);
        shell->resize(window.size());
        window.show();
        auto& sync = scope->get<SyncService>();
        // Both providers are fetched before the signals are emitted, so that they exist by the
        // time a message arrives.
        scope->get<SyncBlockMessageProvider>();
        scope->get<SyncVersioneMessageProvider>();

        emit sync.blockMessage(QStringLiteral("Gara <b>bloccata</b> dal server&nbsp;regionale"));
        emit sync.blockMessage(QStringLiteral("Gara <b>bloccata</b> dal server&nbsp;regionale"));
        QCOMPARE(dialoghi(shell, QStringLiteral("alertGaraBloccata")).size(), 1);
        QDialog* d = dialoghi(shell, QStringLiteral("alertGaraBloccata")).first();
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("alertText"))->text(), QStringLiteral("Gara bloccata dal server regionale"));
        // Plain text keeps the label from reading any markup left in a server message as
        // formatting.
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("alertText"))->textFormat(), Qt::PlainText);
        // Escape does not close it; OK does.
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        // The first alert is still open, and a different text must not be swallowed by it, so two
        // are now up together.
        emit sync.blockMessage(QStringLiteral("Altro testo"));
        QCOMPARE(dialoghi(shell, QStringLiteral("alertGaraBloccata")).size(), 2);
        // An empty message is no message: it opens nothing, and it does not close the two alerts
        // already shown.
        emit sync.blockMessage(QString());
        QCOMPARE(dialoghi(shell, QStringLiteral("alertGaraBloccata")).size(), 2);

        emit sync.versioneMessage(QStringLiteral("Versione 1.0 non più supportata"));
        emit sync.versioneMessage(QStringLiteral("Versione 1.0 non più supportata"));
        const auto v = dialoghi(shell, QStringLiteral("alertVersione"));
        QCOMPARE(v.size(), 1);
        // The server's own text comes first, and a fixed explanation is added after a blank line,
        // so only the ending is compared.
        QVERIFY(v.first()->findChild<QLabel*>(QStringLiteral("alertText"))->text().endsWith(
            QStringLiteral("\n\nFinché l'app non viene aggiornata i dati della gara restano solo su questo dispositivo "
                           "e non arrivano al server.")));
        // A new shell in the same run does not show it again.
        auto* shell2 = new AppShell(*scope, new QWidget, QStringLiteral("/"), &window);
        shell2->show();
        emit sync.versioneMessage(QStringLiteral("Versione 1.0 non più supportata"));
        // The search starts at the second shell because the first shell's alert was never closed
        // and would be found from the window.
        QCOMPARE(dialoghi(shell2, QStringLiteral("alertVersione")).size(), 0);
    }

    void title_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<Gara>>("gara");
        QTest::addColumn<QString>("title");
        const std::optional<Gara> none;
        const std::optional<Gara> t12 = gara(-1, QStringLiteral("T12"), std::nullopt, true);
        // With no code the number serves as the reference, which gives "GARA 45" in the titles
        // below.
        const std::optional<Gara> n45 = gara(5, std::nullopt, 45);
        // Without a reference the whole "GARA ..." part must go, so that no title ends in a bare
        // word.
        const std::optional<Gara> senzaRif = gara(6, std::nullopt);
        QTest::newRow("referee test") << "/referee/-1" << t12 << "REFERTO GARA TEST T12";
        QTest::newRow("risultato") << "/risultato/5" << n45 << "REFERTO GARA 45";
        // A current match does not change the titles of the match list, utility and config pages,
        // not even a test match.
        QTest::newRow("gare test") << "/gare" << t12 << "GARE";
        QTest::newRow("giocatori no ref") << "/giocatori" << senzaRif << "GIOCATORI";
        QTest::newRow("giocatori ref") << "/giocatori" << n45 << "GIOCATORI GARA 45";
        QTest::newRow("tesserati none") << "/tesserati" << none << "TESSERATI";
        QTest::newRow("firme") << "/firme" << n45 << "FIRME GARA 45";
        QTest::newRow("imposta") << "/imposta-gara/5" << n45 << "IMPOSTA GARA 45";
        QTest::newRow("imposta no ref") << "/imposta-gara/6" << senzaRif << "IMPOSTA GARA";
        QTest::newRow("utility") << "/utility" << n45 << "UTILITY";
        QTest::newRow("config") << "/config" << t12 << "CONFIG";
    }
    void title()
    {
        QFETCH(QString, path);
        // QFETCH declares a local variable named gara, which hides the helper function of the same
        // name for the rest of this slot.
        QFETCH(std::optional<Gara>, gara);
        QFETCH(QString, title);
        QCOMPARE(AppTopBar::titolo(path, gara).testo(), title);
    }

    void homeTitleHasTheVersion()
    {
        const auto t = AppTopBar::titolo(QStringLiteral("/"), gara(1, QStringLiteral("X1")));
        QVERIFY(t.home);
        // Only the beginning is compared, because what follows the bracket changes with the
        // version.
        QVERIFY(t.testo().startsWith(QStringLiteral("Orvento by Dastrel - [")));
        // The match passed in has a code, yet the home page shows no reference.
        QVERIFY(t.riferimento.isEmpty());
        // Never a raw path.
        QVERIFY(!AppTopBar::titolo(QStringLiteral("/nonesiste"), std::nullopt).testo().contains(QLatin1Char('/')));
    }

    void activeMenuIndex_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("index");
        // The home page has no menu entry of its own. The -1 stands for an empty result, put there
        // by value_or in the test.
        QTest::newRow("home") << "/" << -1;
        QTest::newRow("gare") << "/gare" << 0;
        QTest::newRow("imposta") << "/imposta-gara/3" << 1;
        QTest::newRow("giocatori") << "/giocatori" << 2;
        QTest::newRow("tesserati") << "/tesserati" << 3;
        QTest::newRow("firme") << "/firme" << 4;
        // Both scoresheet routes light the same entry. Its index is also the position of that tile
        // in HomeScreen::menuItems, as homeTiles shows with item 5.
        QTest::newRow("referee") << "/referee/3" << 5;
        QTest::newRow("risultato") << "/risultato/3" << 5;
        // The query part must be ignored when the path is matched, just as the trailing id is in
        // the rows above.
        QTest::newRow("utility") << "/utility?sincro=1" << 6;
        QTest::newRow("config") << "/config" << 7;
    }
    void activeMenuIndex()
    {
        QFETCH(QString, path);
        QFETCH(int, index);
        QCOMPARE(AppTopBar::_activeMenuIndex(path).value_or(-1), index);
    }

    void batteryAndBadges()
    {
        // Three colour bands, checked at their ends: 51 to 100, 21 to 50 and 0 to 20. The two
        // inequalities below pin the edges, so moving a threshold by one fails here.
        QCOMPARE(AppTopBar::coloreBatteria(51), AppTopBar::coloreBatteria(100));
        QCOMPARE(AppTopBar::coloreBatteria(50), AppTopBar::coloreBatteria(21));
        QCOMPARE(AppTopBar::coloreBatteria(20), AppTopBar::coloreBatteria(0));
        QVERIFY(AppTopBar::coloreBatteria(51) != AppTopBar::coloreBatteria(50));
        QVERIFY(AppTopBar::coloreBatteria(21) != AppTopBar::coloreBatteria(20));
        QCOMPARE(AppTopBar::testoBadge(99), QStringLiteral("99"));
        QCOMPARE(AppTopBar::testoBadge(100), QStringLiteral("99+"));
        QCOMPARE(AppTopBar::testoBadge(1), QStringLiteral("1"));
        // The limit is exclusive: 499 is compact and 500 is not. A height of 0 is also not
        // compact, although it is below the limit.
        QVERIFY(AppTopBar::_isCompact(499));
        QVERIFY(!AppTopBar::_isCompact(500));
        QVERIFY(!AppTopBar::_isCompact(0));

        // Imitates the Linux power supply folder, one subfolder per supply with small text files,
        // so the result does not depend on the machine running the test.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("AC/"));
        QDir(dir.path()).mkpath(QStringLiteral("BAT0/"));
        auto write = [&](const QString& f, const QByteArray& v) {
            QFile file(dir.filePath(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(v);
        };
        write(QStringLiteral("AC/type"), "Mains\n");
        // A mains adapter alone is not a battery, so the answer is no value rather than a level of
        // 0.
        QCOMPARE(BatteryLevel::readPowerSupply(dir.path()), std::nullopt);
        write(QStringLiteral("BAT0/type"), "Battery\n");
        write(QStringLiteral("BAT0/capacity"), "42\n");
        // The adapter is still there and has to be passed over, and the line break after the
        // number must not spoil the parsing.
        QCOMPARE(BatteryLevel::readPowerSupply(dir.path()), std::optional<int>(42));
    }

    void barShowsBatteryAndSync()
    {
        TestScope scope;
        scope->get<AuthNotifier>().publish(sessione(QStringLiteral("Prova"), true));
        std::optional<int> level;
        // Replaces the reading of the real battery. It is set before the bar is built, so the bar
        // never shows the level of the test machine.
        scope->get<BatteryLevel>().setReader([&] { return level; });
        QWidget window;
        window.resize(1280, 800);
        auto* bar = new AppTopBar(*scope, QStringLiteral("/"), &window);
        window.show();
        QVERIFY(!bar->batteryWidget()->isVisible()); // no battery: no gauge
        // The full bar takes 52 pixels, which is why the areas in homeGrid_data are 52 less than
        // the window height. The compact bar at the end of this test takes 36.
        QCOMPARE(bar->height(), 52);
        auto& sync = scope->get<SyncService>();
        scope->get<SyncStatusProvider>();
        scope->get<SyncPendingCountProvider>();
        QCOMPARE(bar->syncTooltip(), QStringLiteral("Sincronizzato"));
        QCOMPARE(bar->syncBadge(), QString());
        emit sync.pendingCountChanged(3);
        // An error outranks the waiting count in the tooltip, but the badge goes on showing the
        // count.
        emit sync.statusChanged(SyncStatus::error);
        QCOMPARE(bar->syncTooltip(), QStringLiteral("Errore sincronizzazione"));
        QCOMPARE(bar->syncBadge(), QStringLiteral("3"));
        emit sync.statusChanged(SyncStatus::idle);
        emit sync.pendingCountChanged(100);
        // The tooltip gives the exact number while the badge stops at "99+", so the two are
        // expected to differ from 100 upwards.
        QCOMPARE(bar->syncTooltip(), QStringLiteral("100 sincronizzazioni in attesa"));
        QCOMPARE(bar->syncBadge(), QStringLiteral("99+"));
        QVERIFY(!bar->clockText().isEmpty());

        // Anonymous use: no synchronisation indicator, tooltip "Anonimo".
        scope->get<AuthNotifier>().publish(sessione(QStringLiteral("Utilizzo Anonimo"), false));
        QVERIFY(!bar->syncWidget()->isVisible());
        QCOMPARE(AppTopBar::accountTooltip(*scope), QStringLiteral("Anonimo"));

        // One pixel under the compact limit. The new height is awaited because the resize can
        // reach the bar through later events.
        window.resize(1280, 499);
        QTRY_COMPARE(bar->height(), 36);
    }

    void batteryLevelAppears()
    {
        TestScope scope;
        scope->get<AuthNotifier>().publish(sessione(QStringLiteral("Prova"), true));
        scope->get<BatteryLevel>().setReader([] { return std::optional<int>(64); });
        QWidget window;
        auto* bar = new AppTopBar(*scope, QStringLiteral("/"), &window);
        window.resize(1280, 800);
        window.show();
        // Read without waiting, so the first level has to be taken by the time the window is shown
        // and not at some later refresh.
        QCOMPARE(bar->batteryLevel(), 64);
        QVERIFY(bar->batteryWidget()->isVisible());
    }

    void operatorModeTaps()
    {
        TamboTapCounter c;
        qint64 t = 1000;
        // The taps fall at 1000, 2500 and so on to 13000 ms, and the tenth at 14500. The gaps are
        // exactly 1500 ms, so a gap equal to the limit still continues the run.
        for (int i = 1; i < 10; ++i, t += 1500)
            QVERIFY(!c.tap(t));
        QVERIFY(c.tap(t)); // the tenth, each within 1500 ms
        // A pause of 1.6 s after the fifth tap: the run starts again, so the fifteenth toggles.
        TamboTapCounter d;
        t = 0;
        int toggled = 0;
        for (int i = 1; i <= 15; ++i) {
            // The fifth tap falls at 1000 ms and the sixth at 2600, which becomes the first of a
            // new run. The fifteenth, at 4400, is then its tenth.
            t += (i == 6) ? 1600 : 200;
            if (d.tap(t))
                toggled = i;
        }
        QCOMPARE(toggled, 15);

        // Through the bar, with the scope's clock moved by hand.
        auto clock = std::make_shared<ManualClock>();
        auto platform = std::make_shared<FakePlatform>();
        ProviderScope scope(platform, clock);
        scope.get<AuthNotifier>().publish(sessione(QStringLiteral("Prova"), true, QStringLiteral("Mario.TAMBO")));
        AppTopBar bar(scope, QStringLiteral("/"));
        auto& mode = scope.get<TamboModeProvider>();
        // The starting mode is remembered instead of assumed, so the test checks a toggle whatever
        // the initial value is.
        const bool prima = mode.state();
        for (int i = 0; i < 9; ++i) {
            bar._handleTamboTap(QStringLiteral("Mario.TAMBO"));
            // One second stays inside the limit. The clock also moves after the ninth tap, so the
            // tenth comes one second later.
            clock->advanceMs(1000);
        }
        QCOMPARE(mode.state(), prima);
        bar._handleTamboTap(QStringLiteral("Mario.TAMBO"));
        QCOMPARE(mode.state(), !prima);
        // A user without the word: ten taps change nothing.
        for (int i = 0; i < 10; ++i)
            bar._handleTamboTap(QStringLiteral("segnapunti"));
        // The clock stands still during these ten taps, so the pauses are too short to break the
        // run; only the user name keeps the mode unchanged.
        QCOMPARE(mode.state(), !prima);
    }

    // The enabled column has one digit per tile in menu order. "10000011" means that without a
    // match only tiles 0, 6 and 7 can be used.
    void homeTiles_data()
    {
        QTest::addColumn<std::optional<Gara>>("gara");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("badge0");
        QTest::addColumn<QString>("referto");
        Gara finita = gara(5, QStringLiteral("C5"));
        finita.stato = 2;
        Gara consegnata = gara(5, QStringLiteral("C5"));
        consegnata.stato = 1;
        // Either value is enough to send the scoresheet tile to the result page: stato 2 in the
        // match above, or rifStatoReferto 3 here with stato still 1. The match in play has neither
        // and keeps the referee page.
        consegnata.rifStatoReferto = 3;
        Gara inGioco = gara(5, QStringLiteral("C5"));
        inGioco.stato = 1;
        inGioco.rifStatoReferto = 2;
        QTest::newRow("no match") << std::optional<Gara>() << "10000011" << "" << "";
        QTest::newRow("test match") << std::optional<Gara>(gara(-3, QStringLiteral("T7"), std::nullopt, true)) << "11111111"
                                    << "TEST T7" << "/referee/-3";
        // A missing reference only empties the badge; the match still counts, and every tile stays
        // enabled.
        QTest::newRow("no reference") << std::optional<Gara>(gara(8, std::nullopt)) << "11111111" << "" << "/referee/8";
        QTest::newRow("in play") << std::optional<Gara>(inGioco) << "11111111" << "C5" << "/referee/5";
        QTest::newRow("finished") << std::optional<Gara>(finita) << "11111111" << "C5" << "/risultato/5";
        QTest::newRow("scoresheet closed") << std::optional<Gara>(consegnata) << "11111111" << "C5" << "/risultato/5";
    }
    void homeTiles()
    {
        QFETCH(std::optional<Gara>, gara);
        QFETCH(QString, enabled);
        QFETCH(QString, badge0);
        QFETCH(QString, referto);
        // The last four arguments are the same in every row, so differences between rows come from
        // the match alone, and the statuses checked below can be fixed.
        const auto items = HomeScreen::menuItems(gara, false, 0, 1, 2);
        QCOMPARE(items.size(), 8);
        QString e;
        for (const auto& i : items)
            e += i.attivo(false) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(e, enabled);
        for (const auto& i : items)
            QVERIFY(!i.attivo(true)); // the whole menu disabled
        // The test flag and the reference are separate fields of the item, joined here so that one
        // column covers both.
        QCOMPARE((items[0].isTest ? QStringLiteral("TEST ") : QString()) + items[0].statusText, badge0);
        QCOMPARE(items[5].route.value_or(QString()), referto);
        if (!gara) {
            for (const auto& i : items)
                QVERIFY(i.statusType == StatusType::none);
        } else {
            QCOMPARE(items[1].checkStatus, std::optional(CheckStatus::error)); // not set up
            QCOMPARE(items[1].route, std::optional(QStringLiteral("/imposta-gara/") + QString::number(gara->id)));
            QCOMPARE(items[2].checkStatus, std::optional(CheckStatus::ok));
            QCOMPARE(items[3].checkStatus, std::optional(CheckStatus::warning)); // a coach missing
            QCOMPARE(items[4].checkStatus, std::optional(CheckStatus::error));
        }
    }

    // The window size chooses the layout and the area gives the room to share out. The tile sizes
    // are written as sums: the area, less both margins, less the gaps, divided by the number of
    // columns or rows.
    void homeGrid_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QSizeF>("tile");
        // Two columns have one gap and four rows have three: (599 - 16 - 8) / 2 is 287.5 wide and
        // (748 - 16 - 24) / 4 is 177 high.
        QTest::newRow("mobile portrait") << QSize(599, 800) << QSize(599, 748) << 2 << 8
                                         << QSizeF((599 - 16 - 8) / 2.0, (748 - 16 - 24) / 4.0);
        // The same width as the row above, but wider than high, which turns the grid to four
        // columns and two rows.
        QTest::newRow("mobile landscape") << QSize(599, 500) << QSize(599, 448) << 4 << 8
                                          << QSizeF((599 - 16 - 24) / 4.0, (448 - 16 - 8) / 2.0);
        // Higher than wide and still four columns, so orientation matters only for the narrow
        // layout. The gap here is 10, less than the margin of 12.
        QTest::newRow("tablet") << QSize(800, 1000) << QSize(800, 948) << 4 << 12
                                << QSizeF((800 - 24 - 30) / 4.0, (948 - 24 - 10) / 2.0);
        // With a margin of 16 and gaps of 12, each tile is 1212 / 4 = 303 wide and 704 / 2 = 352
        // high.
        QTest::newRow("desktop") << QSize(1280, 800) << QSize(1280, 748) << 4 << 16
                                 << QSizeF((1280 - 32 - 36) / 4.0, (748 - 32 - 12) / 2.0);
    }
    void homeGrid()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, area);
        QFETCH(int, columns);
        QFETCH(int, margin);
        QFETCH(QSizeF, tile);
        const auto l = MenuGridLayout::per(window, area);
        QCOMPARE(l.columns, columns);
        // There are eight tiles, so the rows follow from the columns and the grid has no empty
        // cell.
        QCOMPARE(l.rows, 8 / columns);
        QCOMPARE(l.margin, margin);
        QCOMPARE(l.tile, tile);
    }

    void homeRefreshesOnAnotherMatch()
    {
        TestScope scope;
        QVERIFY(scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova")).ok());
        scope->get<AuthNotifier>().publish(sessione(QStringLiteral("Prova"), true));
        HomeScreen home(*scope);
        home.resize(1280, 748);
        home.show();
        const int start = home.refreshCount();
        // Showing the screen counts as the first refresh, even with no current match.
        QCOMPARE(start, 1);
        auto& current = scope->get<CurrentGaraProvider>();
        current.set(gara(11, QStringLiteral("A11")));
        QCOMPARE(home.refreshCount(), 2);
        // A separate object with the same id, so the screen cannot decide by object identity or by
        // the signal alone.
        current.set(gara(11, QStringLiteral("A11"))); // the same match again
        QCOMPARE(home.refreshCount(), 2);
        current.set(gara(12, QStringLiteral("A12")));
        QCOMPARE(home.refreshCount(), 3);
        QVERIFY(home.tile(1)->isEnabled());
        current.set(std::nullopt);
        // Removing the match has to disable its tiles on the screen already open, while tile 0
        // stays usable so that another match can be chosen.
        QVERIFY(!home.tile(1)->isEnabled());
        QVERIFY(home.tile(0)->isEnabled());
    }

    // With ORVENTO_SHOTS set to a folder: the home and settings inside the shell, normal and compact.
    void saveALook()
    {
        const QString dir = qEnvironmentVariable("ORVENTO_SHOTS");
        // Without a folder the slot is skipped, so an ordinary run writes no images. When it does
        // run, it compares nothing: the pictures are for a person to look at.
        if (dir.isEmpty())
            QSKIP("ORVENTO_SHOTS not set");
        TestScope scope;
        QVERIFY(scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova")).ok());
        scope->get<AuthNotifier>().publish(sessione(QStringLiteral("Prova"), true));
        scope->get<BatteryLevel>().setReader([] { return std::optional<int>(45); });
        scope->get<CurrentGaraProvider>().set(gara(-3, QStringLiteral("T7"), std::nullopt, true));
        emit scope->get<SyncService>().pendingCountChanged(4);
        // The second size is below the compact limit of 500, so each page is saved once with
        // either form of the bar.
        for (const QSize size : {QSize(1280, 800), QSize(900, 480)}) {
            for (const QString& path : {QStringLiteral("/"), QStringLiteral("/config"), QStringLiteral("/referee/-3")}) {
                // The casts give the branches one common type, which the conditional operator
                // needs. The referee page is left blank, as only the shell around it is of
                // interest.
                QWidget* page = path == QLatin1String("/") ? static_cast<QWidget*>(new HomeScreen(*scope))
                    : path == QLatin1String("/config") ? static_cast<QWidget*>(new ConfigScreen(*scope))
                                                         : new QWidget;
                AppShell shell(*scope, page, path);
                shell.resize(size);
                shell.show();
                // Lets pending layout and paint events run before the picture is taken.
                QTest::qWait(50);
                // Slashes cannot stay in a file name, so "/referee/-3" at the first size gives
                // "shell__referee_-3_1280x800.png". The path is copied first because replace
                // changes the string in place.
                shell.grab().save(QStringLiteral("%1/shell_%2_%3x%4.png").arg(dir, QString(path).replace(QLatin1Char('/'), QLatin1Char('_')))
                                      .arg(size.width()).arg(size.height()));
            }
        }
    }
};

// Creates the application object that the widgets need and runs the slots. The moc file is
// included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
