// The rally dialogs end to end: the live screen opens the real score-correction dialog through the
// application's presenter and hands its answer to the engine on a real match file; the time-out
// dialog records the time-out through the engine at its confirmation.
#include "engine_fixture.h"

#include "core/network/sync_service.h"
#include "core/utils/fire_and_forget.h"
#include "fake_connectivity.h"
#include "fake_server.h"
#include "features/referee/dialogs/modifica_punteggio_dialog.h"
#include "features/referee/dialogs/timeout_dialog.h"
#include "features/referee/referee_presenter.h"
#include "features/referee/referee_screen.h"
#include "features/referee/referee_widgets.h"
#include "providers/connectivity_provider.h"
#include "providers/config_provider.h"
#include "router/app_router.h"
#include "widgets/dialog_header.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Returns the first visible D below the window, at whatever depth. A closed dialog can stay a
// child until it is deleted, so finding one is not proof that it is open. The null result lets
// callers poll this inside a QTRY check.
template <typename D>
D* aperto(QWidget& finestra)
{
    for (D* d : finestra.findChildren<D*>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

// The three pointers are used again after the coroutine suspends, so what they point to must
// outlive the dialog. The lambda records the time-out while the dialog is still open; esito stays
// empty until the dialog has closed and the co_await resumes.
QCoro::Task<void> timeout(QWidget* contesto, RefereeNotifier* motore, std::optional<bool>* esito)
{
    *esito = co_await showTimeoutDialog(contesto, QStringLiteral("Volley Lago"),
                                        [motore] { (void)motore->registraTimeout(QStringLiteral("C")); });
}

} // namespace

class TestRallyLive : public QObject {
    Q_OBJECT

    // A match in play on a real file: set 1 started, home 5 - away 3, the screen with the
    // application's presenter.
    struct Banco {
        // Declared before the screen, so it is destroyed after it: the screen holds references
        // into this fixture's scope.
        EngineFixture f;
        std::unique_ptr<RefereeScreen> schermo;

        explicit Banco(const QVariantMap& colonneGara = {})
        {
            // A network that answers, without asking the machine's.
            f.scope->provide(new ConnectivityProvider(*f.scope, std::make_shared<FakeConnectivityMonitor>(),
                                                      std::make_shared<FakeHostResolver>()));
            if (!f.crea(colonneGara))
                qFatal("match not created");
            f.formazioni(1);
            f.scope->get<ConfigNotifier>().build();
            // Set before the screen is built. Tests click a point straight after the eight
            // recorded here, without waiting or moving the clock.
            f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("0"));
            f.scope->get<AppRouter>().setSession({true, true});
            schermo = std::make_unique<RefereeScreen>(*f.scope, static_cast<int>(EngineFixture::kGaraId),
                                                      std::make_shared<RefereeScreenPresenterDefault>(*f.scope));
            schermo->resize(1280, 800);
            schermo->show();
            // Loading finishes in the event loop, so the centre widgets are read only after this
            // wait.
            QTRY_VERIFY(schermo->dataLoaded());
            CenterArea* c = schermo->centro();
            if (c->pallaSx()->isVisible())
                QTest::mouseClick(c->pallaSx(), Qt::LeftButton);
            // The set starts through the engine, as its start dialog would start it.
            f.clock->advanceMs(1000);
            if (!f.engine().iniziaSet(f.clock->now()).isFatto())
                qFatal("set not started");
            // The macro returns from its enclosing function when the wait fails; inside the lambda
            // that ends the wait alone and the failure is still recorded.
            [this] { QTRY_VERIFY(schermo->datiSchermo().setInGioco); }();
            // Five C and three O, running 1-0, 2-0, 2-1, 3-1, 3-2, 4-2, 4-3, 5-3. The clock moves
            // one second before each, so no two points share an instant.
            for (const char* co : {"C", "C", "O", "C", "O", "C", "O", "C"}) {
                f.clock->advanceMs(1000);
                if (!f.engine().registraPunto(QString::fromLatin1(co)).isFatto())
                    qFatal("point not recorded");
            }
        }
        // Left and right as painted, not home and away: callers map the pair through casaSx. It
        // reads the widgets, so it follows the engine only once the screen has refreshed.
        QPair<int, int> punteggio()
        {
            auto* p = schermo->centro()->punteggio();
            return {p->boxSx()->punteggio(), p->boxDx()->punteggio()};
        }
        // Read from the match file, independently of the screen. With no row the map is empty and
        // its values convert to 0.
        QVariantMap set1()
        {
            return f.righe(QStringLiteral("SELECT SetPuntiCasa, SetPuntiOspite FROM tblSet WHERE SetRifGara = ? AND SetNumero = 1"),
                           {EngineFixture::kGaraId})
                .value(0);
        }
        ModificaPunteggioDialog* apriCorrezione()
        {
            QTest::mouseClick(schermo->centro()->punteggio(), Qt::LeftButton);
            ModificaPunteggioDialog* d = nullptr;
            // The lambda is needed because the macro's bare return would not compile in a function
            // that returns a pointer. If no dialog appears in time, d stays null and the caller's
            // QVERIFY stops the test.
            [&] { QTRY_VERIFY((d = aperto<ModificaPunteggioDialog>(*schermo))); }();
            return d;
        }
    };

private Q_SLOTS:
    // Runs once before the first test, so the variable is in place before a Banco is built.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    // Lowers home from 5 to 3 in the dialog, then checks the same correction in each place it must
    // reach: score boxes, set row, event list, observation and sync queue.
    void correzioneScritta()
    {
        Banco b;
        const bool casaSx = b.schermo->datiSchermo().casaSx;
        QCOMPARE(b.punteggio(), casaSx ? qMakePair(5, 3) : qMakePair(3, 5));
        // Taken after the setup, so that coda(prima) lists only what the correction queues and not
        // the eight points before it.
        const qint64 prima = b.f.ultimoSincro();
        const int eventi = b.f.eventi(1).size();

        ModificaPunteggioDialog* d = b.apriCorrezione();
        QVERIFY(d);
        QCOMPARE(d->header()->options().title, QStringLiteral("Modifica Punteggio Set 1"));
        using L = ModificaPunteggioDialog::Lato;
        const L casa = casaSx ? L::sx : L::dx;
        QCOMPARE(d->nuovi(casa)->text(), QStringLiteral("5"));
        QTest::mouseClick(d->meno(casa), Qt::LeftButton);
        QTest::mouseClick(d->meno(casa), Qt::LeftButton);
        d->motivazioni()->setCurrentIndex(0);
        QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);

        // The engine wrote the correction and the screen shows it.
        QTRY_COMPARE(b.punteggio(), qMakePair(3, 3));
        QCOMPARE(b.set1().value(QStringLiteral("SetPuntiCasa")).toInt(), 3);
        QCOMPARE(b.set1().value(QStringLiteral("SetPuntiOspite")).toInt(), 3);
        const QList<Scout> dopo = b.f.eventi(1);
        // The correction is one added event that carries the scores before and after; the points
        // already recorded stay in the list.
        QCOMPARE(dopo.size(), eventi + 1);
        QCOMPARE(dopo.last().azioneTipo, QStringLiteral("MP"));
        QCOMPARE(dopo.last().azioneVars, QStringLiteral("CasaPrima=5&OspitePrima=3&CasaDopo=3&OspiteDopo=3"));
        const QList<QVariantMap> oss = b.f.righe(
            QStringLiteral("SELECT OsservazioneTesto, OsservazioneSquadraAB FROM tblOsservazione WHERE OsservazioneRifGara = ?"),
            {EngineFixture::kGaraId});
        QCOMPARE(oss.size(), 1);
        QCOMPARE(oss.first().value(QStringLiteral("OsservazioneTesto")).toString(),
                 QStringLiteral("ANNUL. 2 punti (fallo di rotazione) 3-3"));
        QStringList cose;
        for (const QString& item : b.f.coda(prima))
            cose << EngineFixture::parametro(item, QStringLiteral("cosa"));
        // The comparison covers order as well as content: the observation is queued before the
        // event, and nothing else is.
        QCOMPARE(cose, (QStringList{QStringLiteral("SalvaOsservazione"), QStringLiteral("SalvaScout")}));
        QVERIFY(!aperto<ModificaPunteggioDialog>(*b.schermo));
    }

    // Index 5 is the free-text reason. The blanks typed around it must not reach the observation,
    // one point takes the singular "punto", and the expected text has the lowered away score
    // first, 2-5.
    void correzioneAltroSenzaSpazi()
    {
        Banco b;
        const bool casaSx = b.schermo->datiSchermo().casaSx;
        ModificaPunteggioDialog* d = b.apriCorrezione();
        QVERIFY(d);
        using L = ModificaPunteggioDialog::Lato;
        QTest::mouseClick(d->meno(casaSx ? L::dx : L::sx), Qt::LeftButton); // the away team: 3 -> 2
        d->motivazioni()->setCurrentIndex(5);
        QTest::keyClicks(d->campoAltro(), QStringLiteral("  palla fuori  "));
        QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
        // Once the set row reads 2 the observation is queried without another wait, so it has to
        // be written by then.
        QTRY_COMPARE(b.set1().value(QStringLiteral("SetPuntiOspite")).toInt(), 2);
        const QList<QVariantMap> oss = b.f.righe(
            QStringLiteral("SELECT OsservazioneTesto FROM tblOsservazione WHERE OsservazioneRifGara = ?"), {EngineFixture::kGaraId});
        QCOMPARE(oss.value(0).value(QStringLiteral("OsservazioneTesto")).toString(),
                 QStringLiteral("ANNUL. 1 punto (palla fuori) 2-5"));
    }

    void correzioneAnnullata_data()
    {
        QTest::addColumn<bool>("daHeader");
        QTest::newRow("Annulla") << false;
        QTest::newRow("close control") << true;
    }

    // Leaves the dialog with a lowered score and a chosen reason pending, so there is something to
    // discard. Events, queue and boxes must all be as before.
    void correzioneAnnullata()
    {
        QFETCH(bool, daHeader);
        Banco b;
        const qint64 prima = b.f.ultimoSincro();
        const int eventi = b.f.eventi(1).size();
        const QPair<int, int> punti = b.punteggio();
        ModificaPunteggioDialog* d = b.apriCorrezione();
        QVERIFY(d);
        // Turns null when the dialog is destroyed, so the wait below checks deletion and not just
        // hiding.
        QPointer<ModificaPunteggioDialog> vivo(d);
        QTest::mouseClick(d->meno(ModificaPunteggioDialog::Lato::sx), Qt::LeftButton);
        d->motivazioni()->setCurrentIndex(1);
        // The cast gives both branches of the conditional one pointer type.
        QTest::mouseClick(daHeader ? static_cast<QWidget*>(d->header()->closeButton()) : d->bottoneAnnulla(), Qt::LeftButton);
        QTRY_VERIFY(!vivo);
        QCOMPARE(b.f.eventi(1).size(), eventi);
        QCOMPARE(b.f.coda(prima).size(), 0);
        QCOMPARE(b.punteggio(), punti);
        // The screen takes the next point as usual.
        QTest::mouseClick(b.schermo->centro()->puntoSx(), Qt::LeftButton);
        // Compared without a wait: the box must show the point by the time the click returns. The
        // left button raises the first number of the pair, whichever team is there.
        QCOMPARE(b.punteggio(), qMakePair(punti.first + 1, punti.second));
    }

    // The scorer sees the point first: the score box repaints with the new score before the
    // synchroniser reads its queue and sends the point's item, which still leaves at once (the
    // next retry is minutes away).
    void puntoDipintoPrimaDellInvio()
    {
        Banco b({{QStringLiteral("GaraCodiceSbloccoReferto"), QStringLiteral("731904")}}); // a real match
        FakeServer portale;
        // Echoes the id of the item received, which is the acknowledgement that lets the queue
        // empty.
        portale.on(QStringLiteral("/Orvento/Sync.asp"), [](const FakeRequest& r) {
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + r.queryValue(QStringLiteral("SincroId")).toUtf8()
                                      + "\"}");
        });
        SyncService& sync = b.f.scope->get<SyncService>();
        sync.setDominioPiattaforma(portale.baseUrl());
        sync.setUtenteId(7);
        // The setup has queued items of its own. They must drain first, or "coda 1" and the
        // request count below could not be tied to the click.
        QTRY_VERIFY(!sync.isProcessing() && sync.pendingCount() == 0);
        const int inviati = portale.count(QStringLiteral("/Orvento/Sync.asp"));

        ScoreBox* box = b.schermo->centro()->punteggio()->boxSx();
        const int prima = box->punteggio();
        // Paint events and queue changes append to this one list, so comparing indexes compares
        // the order in which they happened.
        QStringList ordine;
        struct Pittura : QObject {
            ScoreBox* box;
            QStringList* ordine;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (o == box && e->type() == QEvent::Paint)
                    *ordine << QStringLiteral("disegno %1").arg(box->punteggio());
                // False lets the paint event go on to the box; the filter only observes.
                return false;
            }
        } pittura;
        pittura.box = box;
        pittura.ordine = &ordine;
        box->installEventFilter(&pittura);
        connect(&sync, &SyncService::pendingCountChanged, this, [&](int n) { ordine << QStringLiteral("coda %1").arg(n); });

        QTest::mouseClick(b.schermo->centro()->puntoSx(), Qt::LeftButton);
        QTRY_VERIFY2(ordine.contains(QStringLiteral("coda 1")), qPrintable(ordine.join(u',')));
        box->removeEventFilter(&pittura);
        // Checked apart from the order: a missing entry has index -1, which would pass the "less
        // than" check that follows.
        QVERIFY2(ordine.indexOf(QStringLiteral("disegno %1").arg(prima + 1)) >= 0, qPrintable(ordine.join(u',')));
        QVERIFY2(ordine.indexOf(QStringLiteral("disegno %1").arg(prima + 1)) < ordine.indexOf(QStringLiteral("coda 1")),
                 qPrintable(ordine.join(u',')));
        QTRY_COMPARE_WITH_TIMEOUT(portale.count(QStringLiteral("/Orvento/Sync.asp")), inviati + 1, 5000);
        QTRY_COMPARE(sync.pendingCount(), 0);
    }

    void timeoutRegistrato()
    {
        Banco b;
        const qint64 prima = b.f.ultimoSincro();
        std::optional<bool> esito;
        // Started without being awaited, so the test can go on to press the buttons of the dialog
        // the coroutine is waiting for.
        fireAndForget(timeout(b.schermo.get(), &b.f.engine(), &esito));
        TimeoutDialog* d = nullptr;
        QTRY_VERIFY((d = aperto<TimeoutDialog>(*b.schermo)));
        QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
        // Recorded at the confirmation, while the countdown runs.
        QTRY_COMPARE(b.f.eventi(1).last().azioneTipo, QStringLiteral("TO"));
        QVERIFY(d->isVisible());
        QCOMPARE(b.f.engine().state().timeoutSquadra(QStringLiteral("C")), 1);
        QTest::mouseClick(d->bottoneChiudi(), Qt::LeftButton);
        QTRY_COMPARE(esito, std::optional<bool>(true));
        // Closing early takes nothing back.
        QCOMPARE(b.f.eventi(1).last().azioneTipo, QStringLiteral("TO"));
        // A single item after both clicks: closing the dialog neither queues the time-out again
        // nor queues a cancellation.
        QStringList cose;
        for (const QString& item : b.f.coda(prima))
            cose << EngineFixture::parametro(item, QStringLiteral("cosa"));
        QCOMPARE(cose, QStringList{QStringLiteral("SalvaScout")});
    }
};

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestRallyLive)
#include "test_rally_live.moc"
