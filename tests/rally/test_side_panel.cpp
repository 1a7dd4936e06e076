// The side panels of the live screen on a real match file: what each button shows and allows as
// the match goes on (a table of situations), and what a tap records through the engine: libero
// out and exchange, substitutions with the captain alert, and the libero suggestion.

#include "presenter_pannello.h"

#include "core/utils/fire_and_forget.h"
#include "features/referee/dialogs/sostituzione_dialog.h"
#include "features/referee/dialogs/suggerimento_libero_dialog.h"
#include "features/referee/referee_screen.h"
#include "features/referee/referee_widgets.h"
#include "features/referee/side_panel.h"
#include "providers/config_provider.h"
#include "providers/giocatori_provider.h"
#include "router/app_router.h"

#include <QtTest>

#include <functional>

namespace {

// Fixed values the tests pass as team codes: the home team is C and A, the visitors are O and B.
// The pairs hold because the tests keep home as A; posizioneECompatto checks that A starts on the
// left.
const QString C = QStringLiteral("C");
const QString O = QStringLiteral("O");
const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");

// "label:1" enabled, "label:0" disabled, "label:-" hidden; the seven buttons joined by "|".
QString descrivi(const SidePanel* p)
{
    QStringList out;
    // The index order used throughout the tests: 0 first libero, 1 second libero, 2 substitution,
    // 3 timeout, 4 injury, 5 observation, 6 sanction. The strings in the table follow it.
    for (int i = 0; i < 7; ++i) {
        const TastoLaterale* t = p->tasto(i);
        // Visibility is tested before the enabled state, so a hidden button gives "-" whatever
        // isEnabled() returns. The visitors' missing second libero therefore reads "L2 IN:-" and
        // never ":0" or ":1".
        out << t->text() + QLatin1Char(':')
                   + (!t->dati().visibile ? QStringLiteral("-") : t->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

// Each test builds its own Banco, a fresh match with engine, recording presenter and screen, so no
// match state passes from one test to the next. The usual path is settings and SQL first, then
// apri(), servizio(), inizia(), then points or taps, with the checks reading button texts, engine
// events and what the presenter was asked.
class TestSidePanel : public QObject {
    Q_OBJECT

    struct Banco {
        // Declaration order matters here: members are destroyed in reverse, so the screen goes
        // first, then the presenter, and the fixture that owns the scope they were built on goes
        // last.
        EngineFixture f;
        std::shared_ptr<PresenterPannello> presenter;
        std::unique_ptr<RefereeScreen> schermo;

        explicit Banco(const QVariantMap& colonne = {})
        {
            // Without a match no later step makes sense, so this aborts the whole run instead of
            // failing one test.
            if (!f.crea(colonne))
                qFatal("match not created");
            f.formazioni(1);
            // The configuration is built before the first updateVar call, so tests can call
            // impostazione() as soon as the constructor has returned.
            f.scope->get<ConfigNotifier>().build();
            impostazione(QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("0"));
            presenter = std::make_shared<PresenterPannello>(f);
            f.scope->get<AppRouter>().setSession({true, true});
        }
        void impostazione(const QString& chiave, const QString& valore)
        {
            f.scope->get<ConfigNotifier>().updateVar(chiave, valore);
        }
        // Must run before casa(), ospite() or any tap, since these dereference schermo, which is
        // null until here. Database rows that the screen should load have to be written earlier;
        // the tests run their SQL before this call.
        void apri(QSize dimensione = QSize(1280, 800))
        {
            schermo = std::make_unique<RefereeScreen>(*f.scope, static_cast<int>(EngineFixture::kGaraId), presenter);
            schermo->resize(dimensione);
            schermo->show();
            // Loading finishes through the event loop, so the check spins it until the data is
            // there or the wait times out. A failure leaves only this helper, and the caller
            // carries on unless it checks for it.
            QTRY_VERIFY(schermo->dataLoaded());
        }
        RefereeNotifier& motore() { return f.engine(); }
        // pannelloLaterale takes true for the left side, so passing casaSx finds the home panel
        // wherever it stands: with casaSx false the call becomes pannelloLaterale(false), the
        // right panel. The side is looked up on every call, and ospite() uses the negation.
        SidePanel* casa() { return schermo->pannelloLaterale(schermo->datiSchermo().casaSx); }
        SidePanel* ospite() { return schermo->pannelloLaterale(!schermo->datiSchermo().casaSx); }
        // Chooses the team that serves. The tests that start a set call this before inizia().
        void servizio(const QString& ab = A) { QVERIFY(motore().setPossessoPalla(ab).isFatto()); }
        void inizia()
        {
            // The test clock moves only when told to. Advancing it first gives the set a start
            // time one second later than anything recorded before, and the same clock supplies the
            // value passed to iniziaSet.
            f.clock->advanceMs(1000);
            QVERIFY(motore().iniziaSet(f.clock->now()).isFatto());
        }
        void punto(const QString& co)
        {
            // One second per point keeps the events at distinct, rising times without any real
            // waiting.
            f.clock->advanceMs(1000);
            QVERIFY(motore().registraPunto(co).isFatto());
        }
        void sanzione(const QString& co, const QString& codice, int maglia)
        {
            // The shirt number goes to the engine as text. The codes used in this class are PE for
            // a penalty and ES for an expulsion.
            QVERIFY(motore().registraSanzione(false, QString::number(maglia), co, codice, QStringLiteral("A")).isFatto());
        }
        void tocca(SidePanel* p, int i)
        {
            // A simulated click on a disabled button has no effect, so without this check a
            // wrongly disabled button would only show up later as a missing event.
            QVERIFY(p->tasto(i)->isEnabled());
            QTest::mouseClick(p->tasto(i), Qt::LeftButton);
        }
    };

private slots:
    // Runs once, before the first test, so the variable is set before any match or screen is
    // created.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    void abilitazione_data()
    {
        using Passi = std::function<void(Banco&)>;
        // Names and types here must match the QFETCH calls in abilitazione(), which is why both
        // functions declare the same Passi alias. An empty "ospite" means that only the home panel
        // is compared.
        QTest::addColumn<QVariantMap>("colonne");
        QTest::addColumn<Passi>("passi");
        QTest::addColumn<QString>("casa");
        QTest::addColumn<QString>("ospite");

        const Passi inGioco = [](Banco& b) {
            b.servizio();
            b.inizia();
        };
        // inGioco is captured by value, as in the rows below. The test framework runs the steps
        // after this function has returned, when references to its locals would dangle.
        const Passi liberoIn = [inGioco](Banco& b) {
            inGioco(b);
            // Libero 10 goes in for player 5, so the first button of the home panel then reads "L1
            // (10) OUT (5)".
            QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
        };

        // The home team has two liberos, 10 and 11, while the visitors have only 30, so their
        // second button is hidden. Before a serving team is chosen only injury and observation can
        // be used.
        QTest::newRow("prima del primo servizio")
            << QVariantMap() << Passi([](Banco&) {})
            << "L1 (10) IN:0|L2 (11) IN:0|Sostituz. (0/6):0|Timeout (0/2):0|Infortunio:1|Osservazione:1|Sanzione:0"
            << "L1 (30) IN:0|L2 IN:-|Sostituz. (0/6):0|Timeout (0/2):0|Infortunio:1|Osservazione:1|Sanzione:0";
        // Choosing who serves opens libero entries and substitutions for both teams; timeouts and
        // sanctions still wait for the set to start.
        QTest::newRow("primo servizio scelto")
            << QVariantMap() << Passi([](Banco& b) { b.servizio(); })
            << "L1 (10) IN:1|L2 (11) IN:1|Sostituz. (0/6):1|Timeout (0/2):0|Infortunio:1|Osservazione:1|Sanzione:0"
            << "L1 (30) IN:1|L2 IN:-|Sostituz. (0/6):1|Timeout (0/2):0|Infortunio:1|Osservazione:1|Sanzione:0";
        // The signature missing is the visitors', yet the home panel loses its injury button too.
        // Observation stays available.
        QTest::newRow("capitani senza firma")
            << QVariantMap{{QStringLiteral("GaraSquadraOspiteFirmaCapitano"), QString()}}
            << Passi([](Banco&) {})
            << "L1 (10) IN:0|L2 (11) IN:0|Sostituz. (0/6):0|Timeout (0/2):0|Infortunio:0|Osservazione:1|Sanzione:0"
            << QString();
        // The two rules differ in reach: an incomplete line-up stops libero entries only for the
        // team concerned, but it stops substitutions for both, even with the serve already chosen.
        QTest::newRow("formazione ospite incompleta")
            << QVariantMap() << Passi([](Banco& b) {
                   QVERIFY(b.motore().cancFormazione(B, 26, 6).isFatto());
                   b.servizio();
               })
            << "L1 (10) IN:1|L2 (11) IN:1|Sostituz. (0/6):0|Timeout (0/2):0|Infortunio:1|Osservazione:1|Sanzione:0"
            << "L1 (30) IN:0|L2 IN:-|Sostituz. (0/6):0|Timeout (0/2):0|Infortunio:1|Osservazione:1|Sanzione:0";
        // The limits in the labels come from the match row: 12 and 1 replace the 6 and 2 seen in
        // the other rows.
        QTest::newRow("set in gioco, limiti del match")
            << QVariantMap{{QStringLiteral("GaraMaxTimeout"), 1}, {QStringLiteral("GaraMaxSostituzioni"), 12}} << inGioco
            << "L1 (10) IN:1|L2 (11) IN:1|Sostituz. (0/12):1|Timeout (0/1):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << QString();
        // Once a libero is in, the first button turns into the exit and the second into the
        // exchange. Both stay disabled until a rally has been played, and the visitors' panel does
        // not change.
        QTest::newRow("dopo l'ingresso del libero")
            << QVariantMap() << liberoIn
            << "L1 (10) OUT (5):0|L2 (11) Scambio L1 (10):0|Sostituz. (0/6):1|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << "L1 (30) IN:1|L2 IN:-|Sostituz. (0/6):1|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1";
        // Same start as the row above plus one point, which is what enables the exit and the
        // exchange.
        QTest::newRow("libero, poi un punto")
            << QVariantMap() << Passi([liberoIn](Banco& b) {
                   liberoIn(b);
                   b.punto(C);
               })
            << "L1 (10) OUT (5):1|L2 (11) Scambio L1 (10):1|Sostituz. (0/6):1|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << QString();
        // Counterpart of the row above: a penalty to visitor 23 is not a played rally, so the
        // libero buttons stay disabled.
        QTest::newRow("libero, poi una penalità")
            << QVariantMap() << Passi([liberoIn](Banco& b) {
                   liberoIn(b);
                   b.sanzione(O, QStringLiteral("PE"), 23);
               })
            << "L1 (10) OUT (5):0|L2 (11) Scambio L1 (10):0|Sostituz. (0/6):1|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << QString();
        // The point comes first so that the wait for a rally is over. The exchange is then
        // disabled only because libero 11 has been expelled, while libero 10 can still leave.
        QTest::newRow("secondo libero espulso, il primo in campo")
            << QVariantMap() << Passi([liberoIn](Banco& b) {
                   liberoIn(b);
                   b.punto(C);
                   b.sanzione(C, QStringLiteral("ES"), 11);
               })
            << "L1 (10) OUT (5):1|L2 (11) Scambio L1 (10):0|Sostituz. (0/6):1|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << QString();
        // The exclusion is marked before play starts. The first button loses its number and is
        // hidden, and libero 11 keeps the second position instead of moving up.
        QTest::newRow("primo libero escluso")
            << QVariantMap() << Passi([inGioco](Banco& b) {
                   QVERIFY(b.motore().segnaAtletaEscluso(10, C).isFatto());
                   inGioco(b);
               })
            << "L1 IN:-|L2 (11) IN:1|Sostituz. (0/6):1|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << QString();
        // One substitution request per team between rallies: after 7 replaces 1 the label shows
        // 1/6, with five left, but the home button is disabled. The visitors can still ask for
        // theirs.
        QTest::newRow("sostituzione dal pannello")
            << QVariantMap() << Passi([inGioco](Banco& b) {
                   inGioco(b);
                   QVERIFY(b.motore().registraSostituzioni({{false, 7, 1, QStringLiteral("SO")}}, A, C).isFatto());
               })
            << "L1 (10) IN:1|L2 (11) IN:1|Sostituz. (1/6):0|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << "L1 (30) IN:1|L2 IN:-|Sostituz. (0/6):1|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1";
        // Player 1 is expelled and replaced with the last argument set to true, which marks the
        // change as forced. It still counts, 1/6, but unlike the row above it leaves the button
        // enabled.
        QTest::newRow("sostituzione forzata dopo una sanzione")
            << QVariantMap() << Passi([inGioco](Banco& b) {
                   inGioco(b);
                   b.sanzione(C, QStringLiteral("ES"), 1);
                   QVERIFY(b.motore().registraSostituzioni({{false, 7, 1, QStringLiteral("SO")}}, A, C, true).isFatto());
               })
            << "L1 (10) IN:1|L2 (11) IN:1|Sostituz. (1/6):1|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << QString();
        // With a limit of 1, the SO change brings the count to 1/1 and the later SZ change leaves
        // it there. The point after each change lifts the block between rallies, so the button is
        // disabled by the limit alone.
        QTest::newRow("limite raggiunto, le eccezionali non contano")
            << QVariantMap{{QStringLiteral("GaraMaxSostituzioni"), 1}} << Passi([inGioco](Banco& b) {
                   inGioco(b);
                   QVERIFY(b.motore().registraSostituzioni({{false, 7, 1, QStringLiteral("SO")}}, A, C).isFatto());
                   b.punto(C);
                   QVERIFY(b.motore().registraSostituzioni({{false, 8, 2, QStringLiteral("SZ")}}, A, C).isFatto());
                   b.punto(C);
               })
            << "L1 (10) IN:1|L2 (11) IN:1|Sostituz. (1/1):0|Timeout (0/2):1|Infortunio:1|Osservazione:1|Sanzione:1"
            << QString();
    }
    void abilitazione()
    {
        using Passi = std::function<void(Banco&)>;
        QFETCH(QVariantMap, colonne);
        QFETCH(Passi, passi);
        QFETCH(QString, casa);
        QFETCH(QString, ospite);
        Banco b(colonne);
        // The screen opens before the steps run, so the row checks that the panels follow the
        // changes and not just their first drawing.
        b.apri();
        passi(b);
        // A QVERIFY that fails inside a step returns only from that lambda or helper. Stopping
        // here avoids a second, misleading failure from comparing a half-prepared match.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(descrivi(b.casa()), casa);
        if (!ospite.isEmpty())
            QCOMPARE(descrivi(b.ospite()), ospite);
    }

    // A blocking athlete rule stops everything but substitutions and observations, for both teams.
    void regolaBloccante()
    {
        Banco b;
        // The rule is inserted before apri(), so it is already in the database when the screen
        // loads the match.
        QVERIFY(b.f.sql(QStringLiteral("INSERT INTO tblRegolaAtleti (RegolaAtletiRifGara, RegolaAtletiTipoUnder, "
                                       "RegolaAtletiAnno, RegolaAtletiSempreInCampo, RegolaAtletiTipoBlocco) VALUES "
                                       "(?, 1, 2009, 1, 2)"),
                        {EngineFixture::kGaraId})
                    .isEmpty());
        b.apri();
        b.servizio();
        b.inizia();
        for (SidePanel* p : {b.casa(), b.ospite()}) {
            // The second libero button is not checked in this loop because the visitors have no
            // second libero and theirs is hidden.
            QVERIFY(!p->tasto(0)->isEnabled());
            QVERIFY(p->tasto(2)->isEnabled());
            QVERIFY(!p->tasto(3)->isEnabled());
            QVERIFY(!p->tasto(4)->isEnabled());
            QVERIFY(p->tasto(5)->isEnabled());
            QVERIFY(!p->tasto(6)->isEnabled());
        }
    }

    // The panel of the team on the left stands on the left; in the compact layout no icon.
    void posizioneECompatto()
    {
        Banco b;
        // A window this small selects the compact layout; the resize further down brings back the
        // normal one.
        b.apri(QSize(650, 480));
        QCOMPARE(b.schermo->pannelloLaterale(true)->dati().ab, A);
        QCOMPARE(b.schermo->pannelloLaterale(false)->dati().ab, B);
        // mapTo gives the left edge of the centre in screen coordinates, and QRect::right() is the
        // last pixel inside the panel. With the centre at x = 100, a right edge of 99 or 100
        // passes and 101 fails.
        QVERIFY(b.schermo->pannelloLaterale(true)->geometry().right() < b.schermo->centro()->mapTo(b.schermo.get(), QPoint(0, 0)).x() + 1);
        QVERIFY(b.casa()->tasto(2)->compatto());
        QCOMPARE(b.casa()->tasto(2)->dimensioneEtichetta() <= 10, true);
        b.schermo->resize(1280, 800);
        // The layout switches when the resize event is handled, so the check has to wait for it.
        QTRY_VERIFY(!b.casa()->tasto(2)->compatto());
        // Equal heights down the column.
        const int h = b.casa()->tasto(0)->height();
        // The column height may not divide evenly by seven, so a difference of one pixel is
        // accepted.
        for (int i = 1; i < 7; ++i)
            QVERIFY(qAbs(b.casa()->tasto(i)->height() - h) <= 1);
    }

    // Libero out through the panel: the captain alert for the player who comes back, then the
    // event; the exchange brings the other libero in with no alert.
    void liberoOutEScambio()
    {
        Banco b;
        b.impostazione(QStringLiteral("AvvisoCapitantoInCampo"), QStringLiteral("1"));
        // The comparison yields 1 or 0, so one statement makes home player 5 the captain and
        // clears the flag on the other home players.
        QVERIFY(b.f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaCapitano = (AtletaNumeroMaglia = 5) WHERE AtletaCasa = 1")).isEmpty());
        b.apri();
        // Reloads the player list so that the captain flag written by SQL is in the state the
        // alerts depend on.
        b.f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);
        b.servizio();
        b.inizia();
        // The entry goes straight to the engine, not through a tap. Captain 5 leaves here without
        // an alert, which the empty avvisi check below also covers.
        QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
        b.punto(C);
        b.tocca(b.casa(), 1); // "L2 (11) Scambio L1 (10)"
        // The tap is handled asynchronously, so the test waits for the LS event, the code of an
        // exchange. Player 5 stays off the court, hence no alert and the new text "L2 (11) OUT
        // (5)".
        QTRY_COMPARE(b.motore().state().currentScouts.last().azioneTipo, QStringLiteral("LS"));
        QVERIFY(b.presenter->avvisi.isEmpty());
        QCOMPARE(b.casa()->tasto(1)->text(), QStringLiteral("L2 (11) OUT (5)"));
        // A rally has to be played after the exchange before the libero may move again; without
        // this point tocca() would find the button disabled.
        b.punto(C);
        b.tocca(b.casa(), 1);
        QTRY_COMPARE(b.motore().state().currentScouts.last().azioneTipo, QStringLiteral("LO"));
        QVERIFY(!b.motore().state().currentScouts.last().ricorsivo);
        // The whole list is compared, so exactly one alert was raised in the test: the one for
        // captain 5 coming back in place of libero 11.
        QCOMPARE(b.presenter->avvisi,
                 (QList<QPair<QString, QString>>{{QStringLiteral("Attenzione!"),
                                                  QStringLiteral("Entra in campo il capitano della squadra Volley Lago")}}));
        QCOMPARE(b.casa()->tasto(0)->text(), QStringLiteral("L1 (10) IN"));
    }

    // A tap while another guarded action runs is dropped.
    void liberoOutDuranteAltraAzione()
    {
        Banco b;
        b.apri();
        b.servizio();
        b.inizia();
        QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
        b.punto(C);
        // Proves that the callback ran. Without it the test would also pass if the action had been
        // refused and no tap made.
        bool dentro = false;
        TastoLaterale* t = b.casa()->tasto(0);
        // The click is sent from inside the callback, while the engine is still running this
        // action, so the panel's own action meets a busy guard.
        const EsitoAzione r = b.motore().eseguiAzioneUtente([&dentro, t]() -> Esito {
            dentro = true;
            QTest::mouseClick(t, Qt::LeftButton);
            return Esito::fatto();
        });
        QVERIFY(r.eseguita);
        QVERIFY(dentro);
        // Gives any work the tap may have queued time to run, so that the check below would notice
        // a late libero event. The last event must still be PT, the point recorded before.
        QTest::qWait(20);
        QCOMPARE(b.motore().state().currentScouts.last().azioneTipo, QStringLiteral("PT"));
    }

    // The substitution button: the dialog in its regular mode with the panel's values, the captain
    // alerts pair by pair, then one unchained substitution per pair.
    void sostituzioneDalPannello()
    {
        Banco b({{QStringLiteral("GaraMaxSostituzioni"), 8}, {QStringLiteral("GaraCampionatoDivisione"), QStringLiteral("X")}});
        b.impostazione(QStringLiteral("AvvisoCapitantoInCampo"), QStringLiteral("1"));
        b.impostazione(QStringLiteral("LetteraCapitano"), QStringLiteral("K"));
        b.apri();
        b.servizio();
        b.inizia();
        // One scripted answer with two pairs, returned by the presenter in place of a real dialog.
        // It has to be queued before the tap.
        b.presenter->risposteSostituzione << QList<CoppiaSostituzione>{{false, 7, 4, QStringLiteral("SO")},
                                                                        {false, 8, 2, QStringLiteral("SO")}};
        b.tocca(b.casa(), 2);
        QTRY_COMPARE(b.motore().state().sostituzioniSquadra(C), 2);
        // A reference into the presenter's list. The second tap below makes that list grow and may
        // move its elements, so this must not be read after it.
        const InputSostituzione& in = b.presenter->sostituzioniChieste.first();
        QCOMPARE(in.maxSostituzioni, 8);
        // The input was taken when the dialog was asked for, so it still shows 0 although the
        // engine now counts 2.
        QCOMPARE(in.sostituzioniEffettuate, 0);
        QCOMPARE(in.letteraCapitano, QStringLiteral("K"));
        QVERIFY(in.isMisto);
        QCOMPARE(in.nomeSquadra, QStringLiteral("Volley Lago"));
        QCOMPARE(in.squadraAB + in.squadraCO, QStringLiteral("AC"));
        QVERIFY(!in.lockedFieldMaglia && !in.forzaTipoSostituzione);
        QCOMPARE(in.dataGara, std::nullopt);
        // Two pairs but a single alert, because only one of the two players leaving is the
        // captain.
        QCOMPARE(b.presenter->avvisi,
                 (QList<QPair<QString, QString>>{{QStringLiteral("Attenzione!"),
                                                  QStringLiteral("Esce il capitano della squadra Volley Lago")}}));
        for (const Scout& s : b.f.eventi(1)) {
            if (s.azioneTipo == QLatin1String("SO"))
                QVERIFY(!s.ricorsivo);
        }
        QCOMPARE(b.casa()->tasto(2)->text(), QStringLiteral("Sostituz. (2/8)"));
        // Disabled with 2 of 8 used: the cause is the request already made in this break, not the
        // limit. The point below enables the button again.
        QVERIFY(!b.casa()->tasto(2)->isEnabled());
        // Closing the dialog records nothing.
        b.punto(C);
        b.tocca(b.casa(), 2);
        // Waiting for the second request shows that the dialog was really asked for; an unchanged
        // count alone would also fit a tap that did nothing.
        QTRY_COMPARE(b.presenter->sostituzioniChieste.size(), 2);
        QCOMPARE(b.motore().state().sostituzioniSquadra(C), 2);
    }

    // The libero suggestion after a side-out: the counts of entries, the captain alert for the
    // player who leaves, then the libero entry; declined, nothing.
    void suggerimentoLibero()
    {
        Banco b;
        b.impostazione(QStringLiteral("SuggerimentoLibero"), QStringLiteral("1"));
        b.impostazione(QStringLiteral("AvvisoCapitantoInCampo"), QStringLiteral("1"));
        // Player 1 is made captain because it is the one the scripted answer takes off, so
        // accepting the suggestion must raise the alert.
        QVERIFY(b.f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaCapitano = (AtletaNumeroMaglia = 1) WHERE AtletaCasa = 1")).isEmpty());
        b.apri();
        b.f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);
        b.servizio(A);
        b.inizia();
        // Set before the point, since losing the serve is what triggers the question. The answer
        // sends libero 11 in for player 1.
        b.presenter->rispostaSuggerimento = SuggerimentoLiberoResult{11, 1};
        b.punto(O); // home loses the serve
        QTRY_COMPARE(b.presenter->suggerimentiChiesti, QStringList{QStringLiteral("Volley Lago:1:0:0:0")});
        QTRY_VERIFY(b.casa()->tasto(1)->text().startsWith(QStringLiteral("L2 (11) OUT (1)")));
        QCOMPARE(b.presenter->avvisi.last(),
                 qMakePair(QStringLiteral("Attenzione!"), QStringLiteral("Esce il capitano della squadra Volley Lago")));
        // Once answered, the suggestion must be cleared from the engine state, or it would still
        // be pending.
        QVERIFY(!b.motore().state().suggerimentoLibero);
    }

    // Renders the screen with its panels, and the two dialogs, to the folder named by
    // ORVENTO_GRAB_DIR (for looking at them); skipped without it.
    void istantanee()
    {
        const QString cartella = qEnvironmentVariable("ORVENTO_GRAB_DIR");
        if (cartella.isEmpty())
            QSKIP("ORVENTO_GRAB_DIR not set");
        for (const QSize dim : {QSize(1280, 800), QSize(1920, 1080), QSize(650, 480), QSize(800, 480)}) {
            // A new match for each size, so every picture shows the same situation and only the
            // layout differs.
            Banco b;
            b.apri(dim);
            const QString base = QStringLiteral("%1/%2x%3").arg(cartella).arg(dim.width()).arg(dim.height());
            QTest::qWait(50);
            b.schermo->grab().save(base + QStringLiteral("_prima.png"));
            b.servizio();
            b.inizia();
            QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
            // The point separates the libero entry from the substitution, giving the picture a
            // libero who can leave, a used substitution and an expelled visitor.
            b.punto(C);
            QVERIFY(b.motore().registraSostituzioni({{false, 7, 1, QStringLiteral("SO")}}, A, C).isFatto());
            b.sanzione(O, QStringLiteral("ES"), 30);
            QTest::qWait(50);
            b.schermo->grab().save(base + QStringLiteral("_gioco.png"));
            InputSostituzione in;
            // The dialog input is filled by hand because these pictures show the real dialogs, not
            // the scripted presenter.
            in.atleti = b.f.scope->get<GiocatoriNotifier>().state().atletiCasa;
            in.formazioni = b.motore().state().formazioniSquadra(A);
            in.nomeSquadra = QStringLiteral("Volley Lago");
            in.squadraAB = A;
            in.squadraCO = C;
            in.sostituzioniEffettuate = 1;
            auto* d = new SostituzioneDialog(b.schermo.get(), in);
            // open() returns at once, unlike exec(), so the test can go on to drive the dialog and
            // grab the picture.
            d->open();
            d->continua();
            // Shirt 7 is on the court because of the substitution recorded above, so it can be
            // tapped as a field player.
            d->tapCampo(7);
            QTest::qWait(50);
            b.schermo->window()->grab().save(base + QStringLiteral("_sostituzione.png"));
            d->reject();
            // The same input is reused for the exceptional mode, with the type forced to SZ and
            // field player 3 fixed in advance.
            in.forzaTipoSostituzione = QStringLiteral("SZ");
            in.lockedFieldMaglia = 3;
            auto* e = new SostituzioneDialog(b.schermo.get(), in);
            e->open();
            QTest::qWait(50);
            b.schermo->window()->grab().save(base + QStringLiteral("_eccezionale.png"));
            e->reject();
            const auto proposta = propostaLibero(in.atleti, sestettoB(b), false, 0, 0, {}, 0);
            // The proposal is optional and is dereferenced on the next line, so an empty one must
            // end the test here.
            QVERIFY(proposta);
            auto* s = new SuggerimentoLiberoDialog(b.schermo.get(), *proposta, true, true, QStringLiteral("Pallavolo Colle"));
            s->open();
            QTest::qWait(50);
            b.schermo->window()->grab().save(base + QStringLiteral("_suggerimento.png"));
            s->reject();
        }
    }

private:
    static QList<Formazione> sestettoB(Banco& b) { return b.motore().state().formazioniSquadra(B); }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSidePanel)
#include "test_side_panel.moc"
