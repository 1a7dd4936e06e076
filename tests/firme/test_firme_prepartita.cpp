// Pre-match signatures: the write of a captain's or coach's signature with its queue items, the
// cancellation of all four, the dialog's flow and the screen's layouts and rules.

#include "engine_fixture.h"
#include "firme_test_utils.h"

#include "features/firme/firma_dialog.h"
#include "features/firme/firme_operazioni.h"
#include "features/firme/firme_screen.h"
#include "providers/home_providers.h"
#include "router/app_router.h"
#include "widgets/messenger.h"

#include <QTabWidget>
#include <QVBoxLayout>

using namespace FirmeTest;

namespace {

// A fixed signature value, written straight into a column or passed to salvaFirma and then
// compared back character for character, which a signature made from mouse strokes would not
// allow.
const QString kFirma = QStringLiteral("data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=");

// A window with the screen and the notice host, at a given size.
struct Finestra {
    // The window owns both the screen and the notice host as child widgets, so the two raw
    // pointers below are valid just as long as this struct lives.
    QWidget w;
    FirmeScreen* screen = nullptr;
    Messenger* messenger = nullptr;
    // The scope is kept by reference inside the screen's world, so the fixture that owns it has to
    // outlive the window. Tests get this by declaring the EngineFixture before the Finestra, since
    // locals are destroyed in reverse order.
    Finestra(ProviderScope& scope, QSize size)
    {
        auto* l = new QVBoxLayout(&w);
        l->setContentsMargins(0, 0, 0, 0);
        screen = new FirmeScreen(scope, &w);
        l->addWidget(screen);
        messenger = new Messenger(&w);
        w.resize(size);
        w.show();
        // Visibility checks and synthetic mouse clicks need a window that is really shown and laid
        // out; the short wait after it lets events queued during construction run.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(30);
    }
};

// A match whose scoresheet was never opened (state 0), without the fixture's captains' signatures.
void garaNuova(EngineFixture& f)
{
    // State 0 makes the first signature also queue a state change, and the two NULLs undo what the
    // fixture stores for the captains. The home team gets a value in its MatricolaA column, and
    // schermoFirma then expects a coach's slot for the home team but not for the guests.
    f.sql(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 0, GaraSquadraCasaFirmaCapitano = NULL, "
                         "GaraSquadraOspiteFirmaCapitano = NULL, GaraSquadraCasaMatricolaA = 'ALL1', GaraMaxLiberi = 2 "
                         "WHERE GaraId = ?"),
          {EngineFixture::kGaraId});
    // The UPDATE goes straight to the database, past the providers, so the match has to be made
    // current again before code that reads the current match can see the new values.
    f.rendiCorrente();
}

} // namespace

// Each test slot builds its own fixture where it needs one, so no test depends on rows, queue
// items or a router location left by another. The slots go from the operations alone to the dialog
// and then to the whole screen.
class TestFirmePrePartita : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firmaSalvataEAccodata()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        garaNuova(f);
        // The last queue number before the action serves as a marker: coda and operazioni are then
        // asked for what came after it, so items queued while the fixture was being set up do not
        // count.
        const qint64 prima = f.ultimoSincro();
        QVERIFY(FirmeOperazioni::salvaFirma(*f.scope, f.gara(), QStringLiteral("SquadraCasaFirmaCapitano"), kFirma).isFatto());
        // The match is read again through the fixture rather than from the copy passed in, so this
        // checks what was stored.
        QCOMPARE(f.gara().squadraCasaFirmaCapitano, std::optional<QString>(kFirma));
        // A scoresheet never opened gets its state change queued ahead of the signature.
        QCOMPARE(operazioni(f, prima), (QStringList{QStringLiteral("ModificaStatoReferto"), QStringLiteral("Firma")}));
        // Taking the last item relies on the order just checked: the state change is first and the
        // signature second. The column is passed to salvaFirma without its prefix, while the
        // queued item carries the full name with Gara in front.
        const QString item = f.coda(prima).last();
        QCOMPARE(campoPost(item, QStringLiteral("quale")), QStringLiteral("GaraSquadraCasaFirmaCapitano"));
        QCOMPARE(campoPost(item, QStringLiteral("valore")), kFirma);
        QCOMPARE(f.scope->get<CurrentGaraProvider>().state()->squadraCasaFirmaCapitano, std::optional<QString>(kFirma));
        // The first signature moved the stored state on with it: the next one queues itself only,
        // even from a copy of the row read before.
        QCOMPARE(f.gara().rifStatoReferto, 1);
        const qint64 dopo = f.ultimoSincro();
        Gara vecchia = f.gara();
        // The copy says 0 while the stored row says 1. If the decision were taken from the
        // argument, a second ModificaStatoReferto would be queued here.
        vecchia.rifStatoReferto = 0;
        QVERIFY(FirmeOperazioni::salvaFirma(*f.scope, vecchia, QStringLiteral("SquadraOspiteFirmaCapitano"), kFirma).isFatto());
        QCOMPARE(operazioni(f, dopo), QStringList{QStringLiteral("Firma")});
    }

    // The signature and its item reach the disk together or not at all.
    void codaRifiutataNessunaFirma()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        garaNuova(f);
        // From here on each insert into the queue table aborts, while the match table can still be
        // written. That isolates the case where the signature succeeds and its queue item does
        // not. The result is compared so that a trigger that was not created stops the test.
        QCOMPARE(f.sql(QStringLiteral("CREATE TRIGGER blocca BEFORE INSERT ON tblSincro BEGIN SELECT RAISE(ABORT, 'disco pieno'); END")),
                 QString());
        const Esito e = FirmeOperazioni::salvaFirma(*f.scope, f.gara(), QStringLiteral("SquadraCasaFirmaCapitano"), kFirma);
        // Two kinds of failure are kept apart: isFallito when the write itself broke down,
        // isRifiutato when a rule turned the request away, as with the column name at the end of
        // this test or the line-up in annullamento.
        QVERIFY(e.isFallito());
        // The message is meant for the user, so the database's own error text must not show up in
        // it.
        QVERIFY(!e.testo().contains(QStringLiteral("disco pieno")));
        // Both values must be back to what they were: a signature without its queue item would
        // stay on this device, and a state already moved to 1 would keep the next signature from
        // queuing the state change.
        QCOMPARE(f.gara().squadraCasaFirmaCapitano, std::nullopt);
        QCOMPARE(f.gara().rifStatoReferto, 0);
        // Only the ten signature columns can be written.
        QVERIFY(FirmeOperazioni::salvaFirma(*f.scope, f.gara(), QStringLiteral("Stato = 4, GaraFirmaSegnapunti"), kFirma)
                    .isRifiutato());
    }

    void annullamento_data()
    {
        // An invalid variant means that no line-up row is inserted at all. The other cases insert
        // one row and differ in its shirt number alone, so 0 and NULL show that an empty position
        // does not block the cancellation, while 7 does.
        QTest::addColumn<QVariant>("maglia");
        QTest::addColumn<bool>("consentito");
        QTest::newRow("nessuna formazione") << QVariant() << true;
        QTest::newRow("maglia 0") << QVariant(0) << true;
        // A variant with a type but no value is valid and null at once. It passes the isValid test
        // below and so inserts a row whose shirt number is NULL, unlike the first case.
        QTest::newRow("maglia nulla") << QVariant(QMetaType(QMetaType::Int)) << true;
        QTest::newRow("maglia in formazione") << QVariant(7) << false;
    }
    void annullamento()
    {
        QFETCH(QVariant, maglia);
        QFETCH(bool, consentito);
        EngineFixture f;
        QVERIFY(f.crea());
        // A coach's signature is added to the captains' ones already stored by the fixture, so the
        // later checks cover a column of each kind being emptied.
        f.sql(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaFirmaAllenatore = ? WHERE GaraId = ?"), {kFirma, EngineFixture::kGaraId});
        f.rendiCorrente();
        // The row belongs to letter B and set 3, so the case with shirt 7 also shows that the
        // check is not limited to the first set.
        if (maglia.isValid())
            f.sql(QStringLiteral("INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, "
                                 "FormazionePosizione, FormazioneNumeroMaglia) VALUES (?, 'B', 3, 2, ?)"),
                  {EngineFixture::kGaraId, maglia});
        const qint64 prima = f.ultimoSincro();
        // The fixture may have observations of its own, so the test compares with this count plus
        // one instead of expecting a fixed number.
        const int osservazioni = static_cast<int>(
            f.righe(QStringLiteral("SELECT * FROM tblOsservazione WHERE OsservazioneRifGara = ?"), {EngineFixture::kGaraId}).size());
        const Esito e = FirmeOperazioni::annullaFirmePrePartita(*f.scope, f.gara());
        if (!consentito) {
            // A refusal must leave everything as it was: the signature is still in the row and
            // nothing has been queued.
            QVERIFY(e.isRifiutato());
            QCOMPARE(e.testo(), QStringLiteral("Impossibile annullare le firme: ci sono giocatori in formazione"));
            QVERIFY(f.gara().squadraCasaFirmaCapitano);
            QCOMPARE(f.coda(prima), QStringList());
            return;
        }
        QVERIFY(e.isFatto());
        const Gara g = f.gara();
        QVERIFY(!g.squadraCasaFirmaCapitano && !g.squadraOspiteFirmaCapitano && !g.squadraCasaFirmaAllenatore
                && !g.squadraOspiteFirmaAllenatore);
        const auto oss = f.righe(QStringLiteral("SELECT * FROM tblOsservazione WHERE OsservazioneRifGara = ? ORDER BY OsservazioneId"),
                                 {EngineFixture::kGaraId});
        QCOMPARE(oss.size(), osservazioni + 1);
        QCOMPARE(oss.last().value(QStringLiteral("OsservazioneTesto")).toString(),
                 QStringLiteral("18:00 annullate firme per modifiche ai dati"));
        // The observation concerns the match as a whole, so it carries no set number.
        QVERIFY(oss.last().value(QStringLiteral("OsservazioneNumeroSet")).isNull());
        // The order of the queue is part of the contract: the observation that explains the
        // cancellation goes ahead of the cancellation itself.
        QCOMPARE(operazioni(f, prima), (QStringList{QStringLiteral("SalvaOsservazione"), QStringLiteral("AnnullaFirmePrePartita")}));
        QCOMPARE(f.parametro(f.coda(prima).first(), QStringLiteral("OsservazioneTesto")),
                 QStringLiteral("18:00 annullate firme per modifiche ai dati"));
        QVERIFY(!f.scope->get<CurrentGaraProvider>().state()->squadraCasaFirmaCapitano);
    }

    void dialogo()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        garaNuova(f);
        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra));
        auto* d = new FirmaDialog(*f.scope, &finestra, QStringLiteral("Firma Capitano: Volley Lago (Rossi)"),
                                  QStringLiteral("SquadraCasaFirmaCapitano"), std::nullopt);
        // open returns at once, unlike exec, so the test can go on to drive the dialog from the
        // same thread.
        d->open();
        QTest::qWait(20);
        guarda(&finestra, QStringLiteral("firma_dialog_1280x800"));
        // Nothing drawn: a notice, nothing stored.
        bottone(d, QStringLiteral("Conferma"))->click();
        QCOMPARE(d->avviso(), QStringLiteral("Inserisci la firma prima di confermare"));
        QVERIFY(d->isVisible());
        QCOMPARE(f.gara().squadraCasaFirmaCapitano, std::nullopt);
        // Drawn with the mouse, confirmed twice quickly: stored and queued once.
        const QPoint a = d->pad()->rect().center();
        // Three events make one stroke: press at the centre, move by (40, 10), release at (80,
        // -10). The pad must keep at least two points from them, since a drawing with none is what
        // the notice above refuses.
        QTest::mousePress(d->pad(), Qt::LeftButton, {}, a);
        QTest::mouseMove(d->pad(), a + QPoint(40, 10));
        QTest::mouseRelease(d->pad(), Qt::LeftButton, {}, a + QPoint(80, -10));
        QVERIFY(d->pad()->punti().size() >= 2);
        const qint64 prima = f.ultimoSincro();
        // The second call comes before the event loop runs again, as with a double press, and must
        // not store or queue the signature a second time.
        d->conferma();
        d->conferma();
        QTRY_VERIFY(!d->isVisible());
        QVERIFY(SignatureUtils::presente(f.gara().squadraCasaFirmaCapitano));
        // Only the items named Firma are counted, because garaNuova left the state at 0 and the
        // first signature therefore queues a state change as well.
        QCOMPARE(operazioni(f, prima).count(QStringLiteral("Firma")), 1);
    }

    void dialogoConFirmaEsistente()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        const auto esistente = f.gara().squadraCasaFirmaCapitano;
        QWidget finestra;
        finestra.resize(600, 450); // small window: the full-window form
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra));
        auto* d = new FirmaDialog(*f.scope, &finestra, QStringLiteral("Firma Capitano"), QStringLiteral("SquadraCasaFirmaCapitano"),
                                  esistente);
        d->open();
        QTest::qWait(20);
        QVERIFY(d->piccolo());
        guarda(&finestra, QStringLiteral("firma_dialog_600x450"));
        // With an existing signature the dialog shows that one until something is drawn. Reset
        // throws the drawing away and goes back to the stored signature; it does not clear the
        // stored one.
        QVERIFY(d->mostraEsistente());
        disegna(d->pad());
        QVERIFY(!d->mostraEsistente());
        bottone(d, QStringLiteral("Reset"))->click();
        QVERIFY(d->mostraEsistente());
        QVERIFY(d->pad()->isEmpty());
        const qint64 prima = f.ultimoSincro();
        // Here an empty pad is accepted, unlike in dialogo, because a signature already exists:
        // the dialog closes, the stored value stays the same and nothing is queued.
        bottone(d, QStringLiteral("Conferma"))->click();
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(f.gara().squadraCasaFirmaCapitano, esistente);
        QCOMPARE(f.coda(prima), QStringList());
    }

    // Both functions are static and take plain values, so no database or window is needed. The
    // blockers come in a fixed order, setup first and players second, and the setup route ends
    // with the match id: id 9 gives /imposta-gara/9.
    void bloccanti()
    {
        Gara g;
        g.id = 9;
        QCOMPARE(FirmeScreen::bloccanti(g, true, 1), QList<FirmeBlocker>());
        QCOMPARE(FirmeScreen::bloccanti(g, false, 2),
                 (QList<FirmeBlocker>{{QStringLiteral("IMPOSTA GARA"), QStringLiteral("/imposta-gara/9")},
                                      {QStringLiteral("GIOCATORI"), QStringLiteral("/giocatori")}}));
        QCOMPARE(FirmeScreen::ruoli(g).size(), 5);
        // Without this flag the list has five roles; with it, AP must come at the end.
        g.conAllenatorePraticante = true;
        QCOMPARE(FirmeScreen::ruoli(g).last(), QStringLiteral("AP"));
    }

    void schermoFirma()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        garaNuova(f);
        f.scope->get<AppRouter>().setSession({true, true});
        // A precondition of what follows: for a match that is not set up the screen shows the
        // blockers in place of the slots, as schermoBloccatoEPiccolo checks.
        QVERIFY(f.scope->get<IsGaraImpostataProvider>().state());
        Finestra fin(*f.scope, QSize(1280, 800));
        // The content appears some time after the window, so the first check retries; the ones
        // after it can then be immediate.
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("slotSquadraCasaFirmaCapitano")));
        QVERIFY(fin.screen->layoutAmpio());
        QVERIFY(visibile(fin.screen, QStringLiteral("slotSquadraCasaFirmaAllenatore")));
        QVERIFY(!visibile(fin.screen, QStringLiteral("slotSquadraOspiteFirmaAllenatore")));
        QVERIFY(!visibile(fin.screen, QStringLiteral("annullaFirme")));
        QVERIFY(!visibile(fin.screen, QStringLiteral("firmeEffettuate")));
        guarda(&fin.w, QStringLiteral("firme_1280x800_vuoto"));

        // A tap on the home captain's slot opens the dialog; a drawing confirmed turns the slot green.
        QWidget* slot = visibile(fin.screen, QStringLiteral("slotSquadraCasaFirmaCapitano"));
        QTest::mouseClick(slot, Qt::LeftButton);
        QTRY_VERIFY(dialogAperto<FirmaDialog>());
        auto* d = dialogAperto<FirmaDialog>();
        // The fixture's athletes have no person row: the captain's name is empty.
        QCOMPARE(d->accessibleName(), QStringLiteral("Firma Capitano: Volley Lago ()"));
        disegna(d->pad());
        d->conferma();
        QTRY_VERIFY(!dialogAperto<FirmaDialog>());
        // One signature is enough for the cancel button. The green bar needs more and is checked
        // after the second captain's.
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("annullaFirme")));

        // The guest captain's signature is written directly, as the road through the dialog has
        // just been covered. With both captains signed the green bar appears, although this test
        // has stored no signature for the home coach.
        f.sql(QStringLiteral("UPDATE tblGara SET GaraSquadraOspiteFirmaCapitano = ? WHERE GaraId = ?"), {kFirma, EngineFixture::kGaraId});
        f.rendiCorrente();
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("firmeEffettuate")));
        guarda(&fin.w, QStringLiteral("firme_1280x800_firmate"));
        fin.w.resize(1920, 1080);
        QTest::qWait(50);
        guarda(&fin.w, QStringLiteral("firme_1920x1080"));

        // A signed slot ignores taps.
        QTest::mouseClick(visibile(fin.screen, QStringLiteral("slotSquadraCasaFirmaCapitano")), Qt::LeftButton);
        // The absence of a dialog cannot be waited for with a retrying check, which would pass at
        // once; a short wait gives a wrongly opened dialog the time to appear.
        QTest::qWait(20);
        QVERIFY(!dialogAperto<FirmaDialog>());

        // Cancel: confirmed, all four slots open again.
        QTest::mouseClick(visibile<QAbstractButton>(fin.screen, QStringLiteral("annullaFirme")), Qt::LeftButton);
        QVERIFY(rispondi(QStringLiteral("Si, annulla")));
        QTRY_VERIFY(!visibile(fin.screen, QStringLiteral("annullaFirme")));
        QVERIFY(!f.gara().squadraCasaFirmaCapitano);
        QVERIFY(!visibile(fin.screen, QStringLiteral("firmeEffettuate")));

        // The green bar leads home.
        f.sql(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaFirmaCapitano = ?, GaraSquadraOspiteFirmaCapitano = ? WHERE GaraId = ?"),
              {kFirma, kFirma, EngineFixture::kGaraId});
        f.rendiCorrente();
        // The router is moved to the signatures page first, so that finding it at "/" afterwards
        // proves that the press on the bar did it.
        f.scope->get<AppRouter>().go(QStringLiteral("/firme"));
        QTRY_VERIFY(visibile<QAbstractButton>(fin.screen, QStringLiteral("firmeEffettuate")));
        visibile<QAbstractButton>(fin.screen, QStringLiteral("firmeEffettuate"))->click();
        QCOMPARE(f.scope->get<AppRouter>().location(), QStringLiteral("/"));
    }

    void schermoBloccatoEPiccolo()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        // Each of the two statements causes one blocker: no letter for the home team gives IMPOSTA
        // GARA, and no athletes gives GIOCATORI. garaNuova is not called, so the fixture's
        // captains' signatures stay in place.
        f.sql(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaAB = NULL WHERE GaraId = ?"), {EngineFixture::kGaraId});
        f.sql(QStringLiteral("DELETE FROM tblAtleta WHERE AtletaRifGara = ?"), {EngineFixture::kGaraId});
        f.rendiCorrente();
        f.scope->get<AppRouter>().setSession({true, true});
        Finestra fin(*f.scope, QSize(1280, 800));
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("firmeBloccate")));
        QTRY_COMPARE(fin.screen->findChildren<QAbstractButton*>(QStringLiteral("bloccante")).size(), 2);
        const auto bottoni = fin.screen->findChildren<QAbstractButton*>(QStringLiteral("bloccante"));
        QCOMPARE(bottoni[0]->text(), QStringLiteral("IMPOSTA GARA"));
        QCOMPARE(bottoni[1]->text(), QStringLiteral("GIOCATORI"));
        // Signatures present, but blocked: no slot and no cancel button; the green bar stays.
        QVERIFY(!visibile(fin.screen, QStringLiteral("slotSquadraCasaFirmaCapitano")));
        QVERIFY(!visibile(fin.screen, QStringLiteral("annullaFirme")));
        QVERIFY(visibile(fin.screen, QStringLiteral("firmeEffettuate")));
        guarda(&fin.w, QStringLiteral("firme_1280x800_bloccato"));
        bottoni[0]->click();
        QCOMPARE(f.scope->get<AppRouter>().location(), QStringLiteral("/imposta-gara/4242"));

        // Shrinking the open window, rather than creating a small one, also checks that the screen
        // changes its layout while running. The narrow form puts the content in tabs, with the
        // signatures at index 2.
        fin.w.resize(650, 450);
        QTRY_VERIFY(!fin.screen->layoutAmpio());
        auto* tabs = fin.screen->findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), QStringLiteral("ATLETI"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("FIRME"));
        tabs->setCurrentIndex(2);
        QTest::qWait(20);
        guarda(&fin.w, QStringLiteral("firme_650x450_tab_firme"));
    }
};

// QTEST_MAIN supplies main with the application object the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestFirmePrePartita)
#include "test_firme_prepartita.moc"
