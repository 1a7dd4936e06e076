// The live scoring screen on a real match file: opening, points and their pause, the court after
// side-outs, the set-end cycle, the deciding set's sides, the engine's notices, the footer's undo
// and the compact layout. Dialogs are answered by a scripted presenter.

#include "engine_fixture.h"

#include "core/utils/fire_and_forget.h"
#include "features/referee/referee_screen.h"
#include "features/referee/referee_widgets.h"
#include "providers/config_provider.h"
#include "providers/giocatori_provider.h"
#include "router/app_router.h"

#include <qcorosignal.h>

#include <QtTest>

// Carries one signal. A coroutine that awaits via() through qCoro stays suspended until the test
// emits it, which lets a test hold a dialog or an engine action open for as long as it needs.
class Rilascio : public QObject {
    Q_OBJECT
signals:
    void via();
};

// The engine with its publishing open to the test, to drive the listener with exact states.
class MotoreAperto : public RefereeNotifier {
public:
    using RefereeNotifier::RefereeNotifier;
    using RefereeNotifier::publish;
};

// Each dialog leaves a line in chiamate, its name and arguments joined by colons, and answers from
// the fields below without opening a window. Notices go to avvisi instead, as title and text. The
// tests compare these records to learn what the screen asked for, in which order and how often.
class PresenterScriptato : public RefereeScreenPresenter {
public:
    explicit PresenterScriptato(EngineFixture& f)
        : m_f(f)
    {
    }

    QStringList chiamate;
    QList<QPair<QString, QString>> avvisi;
    QList<RispostaFineSet> risposteFineSet; // taken in order; none left: no answer
    // Not used up by a call, unlike risposteFineSet: the same answer is given each time until the
    // test changes it. While empty, it stands for a dialog closed without a choice.
    std::optional<RispostaAssegnazioneCampo> rispostaCampo;
    QList<int> campoChiesto;
    bool confermaAnnulla = true;
    // When true, showAvviso stays suspended until rilascio.via() is emitted, as if the referee had
    // not closed the notice yet.
    bool tieniAvvisi = false;
    Rilascio rilascio;

    QCoro::Task<std::optional<RispostaFineSet>> showFineSetDialog(QWidget*, FineSetInfo info, QString casaAB) override
    {
        // Set 1 ended at 25-23 with the home team as A is recorded as "fineSet:1:25-23:A". Points
        // are home first, whatever side the teams stand on.
        chiamate << QStringLiteral("fineSet:%1:%2-%3:%4").arg(info.numeroSet).arg(info.puntiCasa).arg(info.puntiOspite).arg(casaAB);
        if (risposteFineSet.isEmpty())
            co_return std::nullopt;
        co_return risposteFineSet.takeFirst();
    }
    QCoro::Task<std::optional<RispostaAssegnazioneCampo>> showAssegnazioneCampoDialog(QWidget*, int numeroSet, QString a,
                                                                                      QString b, bool offri) override
    {
        // The flag is written as 1 or 0, so set 5 with the offer made reads "campo:5:Volley
        // Lago:Pallavolo Colle:1".
        chiamate << QStringLiteral("campo:%1:%2:%3:%4").arg(numeroSet).arg(a, b).arg(offri);
        campoChiesto << numeroSet;
        co_return rispostaCampo;
    }
    QCoro::Task<void> showInizioSetDialog(QWidget*) override
    {
        chiamate << QStringLiteral("inizioSet");
        // Starts the set in place of the dialog, one second after the last recorded time. Nothing
        // here suspends, so the set is already in play when the call returns, which is what
        // avvia() checks right after its click.
        m_f.clock->advanceMs(1000);
        (void)m_f.engine().iniziaSet(m_f.clock->now());
        co_return;
    }
    void showFormazioneDialog(QWidget*, QString ab) override { chiamate << QStringLiteral("formazione:") + ab; }
    QCoro::Task<void> showRiassuntoSetDialog(QWidget*, DatiRiassuntoSet d) override
    {
        // Only sizes are recorded: "riassunto:1:0:12" is set 1 with no events yet and twelve home
        // athletes.
        chiamate << QStringLiteral("riassunto:%1:%2:%3").arg(d.numeroSet).arg(d.eventi.size()).arg(d.atletiCasa.size());
        co_return;
    }
    QCoro::Task<void> showCronologiaScoutDialog(QWidget*) override
    {
        chiamate << QStringLiteral("cronologia");
        co_return;
    }
    QCoro::Task<bool> showStoriaAtletaDialog(QWidget*, int maglia, QString ab, bool, bool) override
    {
        chiamate << QStringLiteral("storia:%1:%2").arg(maglia).arg(ab);
        co_return false;
    }
    QCoro::Task<void> showCampoPanchinaDialog(QWidget*, QString ab) override
    {
        chiamate << QStringLiteral("campoPanchina:") + ab;
        co_return;
    }
    QCoro::Task<std::optional<RispostaModificaPunteggio>> showModificaPunteggioDialog(QWidget*, bool, QString, QString,
                                                                                     int, int, int) override
    {
        chiamate << QStringLiteral("modificaPunteggio");
        co_return std::nullopt;
    }
    QCoro::Task<void> showRiepilogoSanzioniDialog(QWidget*, QList<Scout> eventi, Gara, QList<SetGara>) override
    {
        int n = 0;
        // Counts just the events of type "AV", so the rallies in the same list do not change the
        // number recorded.
        for (const Scout& e : eventi)
            n += e.azioneTipo == QLatin1String("AV") ? 1 : 0;
        chiamate << QStringLiteral("sanzioni:%1").arg(n);
        co_return;
    }
    QCoro::Task<void> showRefertoPdf(QWidget*, qint64 id, bool) override
    {
        chiamate << QStringLiteral("referto:%1").arg(id);
        co_return;
    }
    QCoro::Task<void> sanzioneTraSet(QWidget*, QString co) override
    {
        chiamate << QStringLiteral("sanzioneTraSet:") + co;
        co_return;
    }
    QCoro::Task<void> suggerimentoLibero(QWidget*, QString co, QString ab) override
    {
        chiamate << QStringLiteral("suggerimento:%1:%2").arg(co, ab);
        co_return;
    }
    QCoro::Task<void> showAvviso(QWidget*, QString titolo, QString testo) override
    {
        // Recorded before the possible wait, so a test can count a notice while it is still open.
        avvisi << qMakePair(titolo, testo);
        if (tieniAvvisi)
            co_await qCoro(&rilascio, &Rilascio::via);
    }
    QCoro::Task<bool> confermaAnnullaScout(QWidget*, QString descrizione) override
    {
        chiamate << QStringLiteral("annulla:") + descrizione;
        co_return confermaAnnulla;
    }

private:
    EngineFixture& m_f;
};

namespace {

// A confirmed set end. The time is a fixed text, so the answer does not depend on when the test
// runs.
RispostaFineSet conferma(const QString& ora = QStringLiteral("20:15"))
{
    RispostaFineSet r;
    r.tipo = RispostaFineSet::Tipo::Conferma;
    r.oraFine = ora;
    return r;
}

} // namespace

class TestLiveScreen : public QObject {
    Q_OBJECT

    struct Banco {
        // Declared first and therefore destroyed last: the presenter keeps a reference to this
        // fixture and the screen is built on its scope, so both must go before it.
        EngineFixture f;
        std::shared_ptr<PresenterScriptato> presenter;
        std::unique_ptr<RefereeScreen> schermo;

        explicit Banco(bool motoreAperto = false, const QVariantMap& colonne = {})
        {
            // The fixture's engine() then hands out this instance, and the cast to MotoreAperto in
            // avvisiDelMotore is valid only because of that.
            if (motoreAperto)
                f.scope->provide<RefereeNotifier>(new MotoreAperto(*f.scope));
            // qFatal stops the whole run. A QVERIFY would by default only return from the
            // constructor, and the test would carry on with no match.
            if (!f.crea(colonne))
                qFatal("match not created");
            f.formazioni(1);
            f.scope->get<ConfigNotifier>().build();
            // With no pause, presses in a row each count as a rally. A test that wants the pause
            // sets it again afterwards.
            pausa(QStringLiteral("0"));
            presenter = std::make_shared<PresenterScriptato>(f);
            f.scope->get<AppRouter>().setSession({true, true});
        }
        void apri(QSize dimensione = QSize(1280, 800))
        {
            // Builds a new screen on the same engine and presenter, so a test can close the
            // screen, open it again and find the match and the recorded calls as they were.
            schermo = std::make_unique<RefereeScreen>(*f.scope, static_cast<int>(EngineFixture::kGaraId), presenter);
            schermo->resize(dimensione);
            schermo->show();
            QTRY_VERIFY(schermo->dataLoaded());
        }
        void pausa(const QString& secondi) { f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("SecondiPausaTraPunti"), secondi); }
        RefereeNotifier& motore() { return f.engine(); }
        CenterArea* centro() { return schermo->centro(); }
        // Left box first, then right box, as drawn. It is not home and away: with the home team on
        // the right, its points are the second number.
        QPair<int, int> punteggio()
        {
            return {centro()->punteggio()->boxSx()->punteggio(), centro()->punteggio()->boxDx()->punteggio()};
        }
        // Both line-ups of the current set through the engine's line-up operations.
        void formazioniMotore()
        {
            // Shirts 1 to 6 go to positions 1 to 6 of team A and shirts 21 to 26 to those of team
            // B. The teams are named by letter, so the sides they stand on do not matter.
            for (int p = 1; p <= 6; ++p) {
                QVERIFY(motore().insFormazione(QStringLiteral("A"), p, p).isFatto());
                QVERIFY(motore().insFormazione(QStringLiteral("B"), 20 + p, p).isFatto());
            }
        }
        // Starts the current set from the screen: first server when asked, then "INIZIA SET".
        void avvia(const QString& servizio = QStringLiteral("SX"))
        {
            // The serve buttons are shown only when the first server has to be chosen, as in sets
            // 1 and 5. In the other sets they are hidden, servizio is ignored and the set starts
            // directly.
            if (centro()->pallaSx()->isVisible())
                QTest::mouseClick(servizio == QLatin1String("SX") ? centro()->pallaSx() : centro()->pallaDx(), Qt::LeftButton);
            QVERIFY(centro()->iniziaSet()->isEnabled());
            QTest::mouseClick(centro()->iniziaSet(), Qt::LeftButton);
            QVERIFY(schermo->datiSchermo().setInGioco);
        }
        // Points straight through the engine (fast), one second apart.
        void punti(const char* co, int quanti)
        {
            for (int i = 0; i < quanti; ++i) {
                // These points skip the screen's buttons and its pause. Moving the clock gives
                // each rally its own time.
                f.clock->advanceMs(1000);
                QVERIFY(motore().registraPunto(QString::fromLatin1(co)).isFatto());
            }
        }
    };

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    void apertura()
    {
        Banco b;
        b.apri();
        RefereeScreen& s = *b.schermo;
        QCOMPARE(s.paginaMostrata(), QStringLiteral("contenuto"));
        QCOMPARE(s.teamBar()->sinistra()->nome(), QStringLiteral("Volley Lago"));
        QCOMPARE(s.teamBar()->destra()->nome(), QStringLiteral("Pallavolo Colle"));
        QCOMPARE(s.teamBar()->sinistra()->letteraMostrata(), QStringLiteral("A"));
        QCOMPARE(s.teamBar()->destra()->letteraMostrata(), QStringLiteral("B"));
        QCOMPARE(s.teamBar()->etichettaSet()->text(), QStringLiteral("Set 1"));
        QCOMPARE(b.punteggio(), qMakePair(0, 0));
        QVERIFY(!s.teamBar()->sinistra()->coloreNome());
        // Before the set: the line-up buttons (green: complete), the serve buttons (red: no first
        // server yet) and "INIZIA SET" disabled until the first server is chosen.
        CenterArea* c = b.centro();
        QVERIFY(c->formazioneSx()->isVisible() && !c->puntoSx()->isVisible());
        QCOMPARE(c->formazioneSx()->sfondo(), QColor(0x43, 0xA0, 0x47));
        QCOMPARE(c->pallaSx()->sfondo(), QColor(0xE5, 0x39, 0x35));
        QVERIFY(!c->iniziaSet()->isEnabled());
        QVERIFY(!c->punteggio()->cliccabile());
        // The right-hand team is B here, so choosing the right serve button gives the possession
        // to letter B.
        QTest::mouseClick(c->pallaDx(), Qt::LeftButton);
        QCOMPARE(b.motore().state().possessoPallaAB(), QStringLiteral("B"));
        // The left button turns green too, although the right one was pressed: the colour says
        // that a first server has been chosen, not which one.
        QCOMPARE(c->pallaSx()->sfondo(), QColor(0x43, 0xA0, 0x47));
        QVERIFY(c->iniziaSet()->isEnabled());
        // The ball travels to the other side over time, so its position is waited for, while the
        // possession and the colours above are already right after the click.
        QTRY_VERIFY(c->campo()->palla()->geometry().x() > c->campo()->width() / 2);
        // Taps on the bar and the line-up buttons reach their dialogs.
        QTest::mouseClick(c->formazioneDx(), Qt::LeftButton);
        QTest::mouseClick(s.teamBar()->sinistra(), Qt::LeftButton);
        QTest::mouseClick(s.teamBar()->etichettaSet(), Qt::LeftButton);
        // The order is that of the clicks, and the letters show how sides were translated: the
        // right line-up button asked for B, the left team's name for A.
        QTRY_COMPARE(b.presenter->chiamate,
                     (QStringList{QStringLiteral("formazione:B"), QStringLiteral("campoPanchina:A"),
                                  QStringLiteral("riassunto:1:0:12")}));
        // No current match: only the text.
        b.f.scope->get<CurrentGaraProvider>().set(std::nullopt);
        QCOMPARE(s.paginaMostrata(), QStringLiteral("nessunaGara"));
    }

    void puntoEPausa()
    {
        Banco b;
        b.apri();
        b.avvia();
        CenterArea* c = b.centro();
        QVERIFY(c->puntoSx()->isVisible() && c->puntoSx()->isEnabled());
        // No pause: the buttons stay enabled, every press is a rally.
        QTest::mouseClick(c->puntoSx(), Qt::LeftButton);
        // Pressed with no wait after the first. Both count, giving 2-0, because the bench sets the
        // pause to "0".
        QTest::mouseClick(c->puntoSx(), Qt::LeftButton);
        QCOMPARE(b.punteggio(), qMakePair(2, 0));
        QVERIFY(c->puntoSx()->isEnabled() && c->puntoDx()->isEnabled());
        // The flash belongs to the side that scored: 2-0 came from two left points, so the right
        // box stays still.
        QVERIFY(c->punteggio()->boxSx()->inFlash());
        QVERIFY(!c->punteggio()->boxDx()->inFlash());
        // From the first point the score opens its correction.
        QVERIFY(c->punteggio()->cliccabile());
        QTest::mouseClick(c->punteggio(), Qt::LeftButton);
        QTRY_VERIFY(b.presenter->chiamate.contains(QStringLiteral("modificaPunteggio")));
        // A pause of one second: both buttons disabled, a double press is recorded once.
        b.pausa(QStringLiteral("1"));
        QTest::mouseClick(c->puntoDx(), Qt::LeftButton);
        QTest::mouseClick(c->puntoDx(), Qt::LeftButton);
        // Two presses on the right move the score from 2-0 to 2-1 only. The first one starts the
        // pause for both sides, so the second finds no button to act on.
        QCOMPARE(b.punteggio(), qMakePair(2, 1));
        QVERIFY(!c->puntoSx()->isEnabled() && !c->puntoDx()->isEnabled());
        // The pause runs in real time and not on the fixture's clock, so the test waits for it.
        // Three seconds leave room for a slow machine around a pause of one.
        QTRY_VERIFY_WITH_TIMEOUT(c->puntoDx()->isEnabled(), 3000);
        QVERIFY(c->puntoSx()->isEnabled());
        QCOMPARE(b.motore().state().currentScouts.last().azioneTipo, QStringLiteral("PT"));
        QCOMPARE(b.punteggio(), qMakePair(2, 1));

        // A press while the engine stores another guarded action is dropped, with no pause.
        Rilascio r;
        // The suspended action waits on this object, so r has to live until the action ends. That
        // is why the test emits the signal and waits for the engine to be free before it returns.
        Rilascio* rp = &r;
        // Started without being awaited: the action stops at its first wait and the engine stays
        // busy until r.via(), leaving the test free to press buttons in the meantime.
        fireAndForget(b.motore().eseguiAzioneUtente([rp]() -> QCoro::Task<Esito> {
            co_await qCoro(rp, &Rilascio::via);
            co_return Esito::fatto();
        }));
        QVERIFY(b.motore().isBusy());
        // Called directly instead of through the button, so that the refusal comes from the method
        // itself. The pause is still set to one second here, which makes the untouched cooldown
        // below a real check.
        b.schermo->registraPuntoConPausa(QStringLiteral("C"));
        QCOMPARE(b.punteggio(), qMakePair(2, 1));
        QVERIFY(!b.f.scope->get<PuntoCooldownNotifier>().state());
        QVERIFY(c->puntoSx()->isEnabled());
        // The footer's undo is not offered meanwhile either.
        const int prima = b.presenter->chiamate.size();
        QTest::mouseClick(b.schermo->footer()->annulla(), Qt::LeftButton);
        QCOMPARE(b.presenter->chiamate.size(), prima);
        Q_EMIT r.via();
        QTRY_VERIFY(!b.motore().isBusy());
    }

    // The right team wins the rally against the left server: it rotates and takes the serve; then
    // the left team does the same.
    void rotazione()
    {
        Banco b;
        b.apri();
        b.avvia(QStringLiteral("SX"));
        VolleyballCourt* campo = b.centro()->campo();
        // A cell is column and row within the team's own half. The halves mirror each other
        // through the net, so zone 1 is (0, 2) for the left team and (1, 0) for the right one.
        QCOMPARE(campo->tessera(QStringLiteral("C_1"))->dati().cella, QPoint(0, 2));
        QCOMPARE(campo->tessera(QStringLiteral("O_1"))->dati().cella, QPoint(1, 0));
        // Kept from before the first rally: the ball's place depends on who serves, so after each
        // change of serve the geometry is read again instead of using this copy.
        const GeometriaCampo g0 = campo->geometria();
        QCOMPARE(campo->palla()->geometry().topLeft(), g0.palla.toPoint());
        // The serving side is shown by the ball's place outside the court, here beyond the left
        // edge.
        QVERIFY(g0.palla.x() < g0.campo.left());

        QTest::mouseClick(b.centro()->puntoDx(), Qt::LeftButton);
        // The tile is found by the player's starting place, not by the current zone. O_1 remains
        // O_1 with shirt 21 after it has moved from zone 1 to zone 6, and O_2 moves from zone 2 to
        // zone 1.
        PlayerPosition* o1 = campo->tessera(QStringLiteral("O_1"));
        QCOMPARE(o1->dati().zona, 6);
        QCOMPARE(o1->dati().cella, QPoint(1, 1));
        QCOMPARE(campo->tessera(QStringLiteral("O_2"))->dati().zona, 1);
        QCOMPARE(campo->tessera(QStringLiteral("O_2"))->dati().cella, QPoint(1, 0));
        QCOMPARE(campo->tessera(QStringLiteral("C_1"))->dati().cella, QPoint(0, 2)); // the left team did not rotate
        // The data of a tile changes with the rally, but the tile slides to its new rectangle, so
        // only the geometry is waited for. The flag is false for this right-hand team and true for
        // the left-hand one.
        QTRY_COMPARE(o1->geometry(), campo->rettangoloTessera(o1->dati(), false));
        QTRY_COMPARE(campo->palla()->geometry().topLeft(), campo->geometria().palla.toPoint());
        QVERIFY(campo->palla()->x() > campo->geometria().campo.right());
        QCOMPARE(o1->dati().maglia, 21);

        // The left team wins on the right team's serve, so now it is the left one that rotates:
        // C_1 goes from zone 1, cell (0, 2), to zone 6, cell (0, 1).
        QTest::mouseClick(b.centro()->puntoSx(), Qt::LeftButton);
        PlayerPosition* c1 = campo->tessera(QStringLiteral("C_1"));
        QCOMPARE(c1->dati().zona, 6);
        QCOMPARE(c1->dati().cella, QPoint(0, 1));
        QCOMPARE(c1->dati().marca, QString());
        QCOMPARE(campo->tessera(QStringLiteral("C_4"))->dati().marca, QStringLiteral("C"));
        QTRY_COMPARE(c1->geometry(), campo->rettangoloTessera(c1->dati(), true));
        QTRY_COMPARE(campo->palla()->geometry().topLeft(), campo->geometria().palla.toPoint());
        QVERIFY(campo->palla()->x() < campo->geometria().campo.left());
        // A tap on a tile opens the athlete's history with its shirt and letter.
        QTest::mouseClick(c1, Qt::LeftButton);
        QTRY_VERIFY(b.presenter->chiamate.contains(QStringLiteral("storia:1:A")));
    }

    void fineSet()
    {
        Banco b;
        b.apri();
        b.avvia();
        // Twenty-four home points in a row do not end the set, as 25 are needed with a lead of
        // two. The 23 away points leave it at 24-23, so one more home point closes it at 25-23.
        b.punti("C", 24);
        b.punti("O", 23);
        QCOMPARE(b.punteggio(), qMakePair(24, 23));
        // The set ends on a press: the cycle asks; no answer keeps the set end pending.
        QTest::mouseClick(b.centro()->puntoSx(), Qt::LeftButton);
        QTRY_VERIFY(b.presenter->chiamate.contains(QStringLiteral("fineSet:1:25-23:A")));
        QVERIFY(b.motore().state().fineSetPending);
        QVERIFY(!b.centro()->punteggio()->cliccabile());
        // Loading again resumes the pending set end; this time it is confirmed.
        b.presenter->risposteFineSet = {conferma()};
        // The old screen goes first, so that only the new one is listening to the engine when the
        // question returns. The count of two below is then one question from each screen.
        b.schermo.reset();
        b.apri();
        QTRY_COMPARE(b.motore().state().currentSetNumber, 2);
        QCOMPARE(b.presenter->chiamate.count(QStringLiteral("fineSet:1:25-23:A")), 2);
        QCOMPARE(b.schermo->teamBar()->etichettaSet()->text(), QStringLiteral("Set 2"));
        QCOMPARE(b.punteggio(), qMakePair(0, 0));
        const DatiSchermo& d = b.schermo->datiSchermo();
        // Sets won are kept by side, and the home team may have moved to the other side for set 2,
        // so the side is looked up before its count is read.
        QCOMPARE(d.casaSx ? d.sxSetVinti : d.dxSetVinti, 1);
        // One set won does not decide the match, so the router must not have gone to the result
        // page. 4242 is the fixture's match number.
        QVERIFY(b.f.scope->get<AppRouter>().location() != QStringLiteral("/risultato/4242"));
        // Set 2: "INIZIA SET" alone, enabled once both line-ups are in.
        QVERIFY(!b.centro()->pallaSx()->isVisible());
        QVERIFY(!b.centro()->iniziaSet()->isEnabled());
        // Red here means an incomplete line-up: the fixture filled in set 1 only, and set 2 starts
        // with none.
        QCOMPARE(b.centro()->formazioneSx()->sfondo(), QColor(0xE5, 0x39, 0x35));
        b.formazioniMotore();
        QVERIFY(b.centro()->iniziaSet()->isEnabled());
    }

    // Sets 1-4 shared 2-2; the deciding set asks for its sides, changes court at 8 and its end
    // leads to the final result.
    void setDecisivoEFineGara()
    {
        Banco b;
        b.apri();
        // Home and away take turns, which gives 1-0, 1-1, 2-1 and 2-2 in sets, so the match cannot
        // end before the fifth.
        const char* vincitori[] = {"C", "O", "C", "O"};
        for (int n = 0; n < 4; ++n) {
            // The line-ups of set 1 come from the fixture. Each later set starts empty and needs
            // its own before "INIZIA SET" is enabled.
            if (n > 0)
                b.formazioniMotore();
            b.avvia();
            // In place before the 25th point, which raises the question. One answer per set is
            // enough, since the presenter removes it from the list when it uses it.
            b.presenter->risposteFineSet = {conferma()};
            b.punti(vincitori[n], 25);
            // The next set is created after the confirmation. Waiting for it, set 2 when n is 0
            // and set 5 when n is 3, keeps the next line-ups from being written to the set just
            // closed.
            QTRY_COMPARE(b.motore().state().currentSetNumber, n + 2);
        }
        // Set 5 without sides: the home team stands on the right until the dialog is answered;
        // no answer asks again at the next change.
        QTRY_COMPARE(b.presenter->campoChiesto.size(), 1);
        QVERIFY(b.presenter->chiamate.contains(QStringLiteral("campo:5:Volley Lago:Pallavolo Colle:1")));
        QVERIFY(!b.schermo->datiSchermo().casaSx);
        // The letter names the team on the left. B is the away team here, so the home team stays
        // on the right and Pallavolo Colle appears on the left.
        b.presenter->rispostaCampo = RispostaAssegnazioneCampo{RispostaAssegnazioneCampo::Azione::Conferma,
                                                               QStringLiteral("B")};
        // Entering the line-ups changes the engine's state, and that brings the question about the
        // sides back. The answer is therefore set before this call.
        b.formazioniMotore();
        QTRY_COMPARE(b.motore().state().currentSet()->squadraSxAB, QStringLiteral("B"));
        QVERIFY(!b.schermo->datiSchermo().casaSx);
        QCOMPARE(b.schermo->teamBar()->sinistra()->nome(), QStringLiteral("Pallavolo Colle"));
        QVERIFY(b.centro()->pallaSx()->isVisible());
        // With B on the left, the home team serves first from the right.
        b.avvia(QStringLiteral("DX"));
        // Eight home points in a row bring the deciding set to 8-0, where the teams change court:
        // the home team, on the right until now, is then on the left.
        b.punti("C", 8);
        // Looks for the notice by its title, so it does not matter how many other notices came
        // before it.
        auto cambioCampo = [&] {
            for (const auto& a : b.presenter->avvisi) {
                if (a.first == QLatin1String("Cambio campo"))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(cambioCampo());
        // The message is removed from the engine's state once the notice has been shown, otherwise
        // a later change of state would raise it again.
        QVERIFY(!b.motore().state().cambioCampoAutoMessage);
        QVERIFY(b.schermo->datiSchermo().casaSx);
        b.presenter->risposteFineSet = {conferma()};
        // The home team goes from 8 to 15 points, enough for a deciding set, and wins the match by
        // three sets to two. Confirming this end opens the result page instead of a sixth set.
        b.punti("C", 7);
        QTRY_COMPARE(b.f.scope->get<AppRouter>().location(), QStringLiteral("/risultato/4242"));
    }

    void avvisiDelMotore()
    {
        Banco b(true);
        b.apri();
        auto* motore = static_cast<MotoreAperto*>(&b.motore());
        b.presenter->tieniAvvisi = true;
        // A copy: it keeps its message when the engine clears its own, so publishing s again later
        // brings the same text back.
        RefereeState s = motore->state();
        s.liberoAutoOutMessage = QStringLiteral("Libero 10 fuori");
        motore->publish(s);
        motore->publish(s); // the same text, not yet cleared: no second dialog
        // The notice is raised during publish() itself, so there is no wait. It is still open at
        // this point, because the presenter is holding it.
        QCOMPARE(b.presenter->avvisi.size(), 1);
        QCOMPARE(b.presenter->avvisi[0], qMakePair(QStringLiteral("Libero in prima linea"), QStringLiteral("Libero 10 fuori")));
        Q_EMIT b.presenter->rilascio.via();
        // The message stays in the engine's state for as long as the notice is open and is cleared
        // only after it closes. That is what tells a repeated state from a new notice.
        QTRY_VERIFY(!motore->state().liberoAutoOutMessage);
        motore->publish(s); // after the clear the same text is shown again
        QCOMPARE(b.presenter->avvisi.size(), 2);
        Q_EMIT b.presenter->rilascio.via();
        QTRY_VERIFY(!motore->state().liberoAutoOutMessage);
        b.presenter->tieniAvvisi = false;

        // Alerts off by default: captain notice and suggestion are cleared with no dialog.
        s = motore->state();
        s.capitanoAutoAlertMessage = QStringLiteral("Capitano");
        s.suggerimentoLibero = SuggerimentoLibero{QStringLiteral("B"), QStringLiteral("O")};
        motore->publish(s);
        QVERIFY(!motore->state().capitanoAutoAlertMessage);
        QVERIFY(!motore->state().suggerimentoLibero);
        QCOMPARE(b.presenter->avvisi.size(), 2);
        // The calls are joined into one text so that a single search finds a suggestion for
        // whichever team.
        QVERIFY(!b.presenter->chiamate.join(',').contains(QStringLiteral("suggerimento")));
        // On: the captain alert and the suggestion (cleared before it answers).
        b.f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("AvvisoCapitantoInCampo"), QStringLiteral("1"));
        b.f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("SuggerimentoLibero"), QStringLiteral("1"));
        s = motore->state();
        s.capitanoAutoAlertMessage = QStringLiteral("Capitano");
        // The letter comes first in this value and the side second, while the presenter receives
        // them the other way round: {"B", "O"} is recorded as "suggerimento:O:B".
        s.suggerimentoLibero = SuggerimentoLibero{QStringLiteral("B"), QStringLiteral("O")};
        s.cambioPallaAutoMessage = QStringLiteral("Cambio palla a B");
        motore->publish(s);
        // Two earlier notices plus the captain's and the change of serve make four. The suggestion
        // is recorded in chiamate and so does not count here.
        QCOMPARE(b.presenter->avvisi.size(), 4);
        QCOMPARE(b.presenter->avvisi[2].first, QStringLiteral("Attenzione!"));
        QCOMPARE(b.presenter->avvisi[3].first, QStringLiteral("Cambio palla"));
        QCOMPARE(b.presenter->chiamate.count(QStringLiteral("suggerimento:O:B")), 1);
        QVERIFY(!motore->state().suggerimentoLibero && !motore->state().cambioPallaAutoMessage);
    }

    void footerEAnnulla()
    {
        Banco b;
        b.apri();
        Footer* footer = b.schermo->footer();
        QVERIFY(!footer->haUltimoEvento());
        QVERIFY(!footer->sanzioni()->isEnabled());
        b.avvia();
        QTest::mouseClick(b.centro()->puntoDx(), Qt::LeftButton);
        QVERIFY(footer->haUltimoEvento());
        // Kept to check that the confirmation describes the same event the footer shows.
        const QString descrizione = footer->testoUltimoEvento();
        QVERIFY(!descrizione.isEmpty());
        // The flash of the point has to be over before the undo. Otherwise the later check for no
        // flash could not tell a leftover of this point from a new one.
        QTRY_VERIFY(!b.centro()->punteggio()->boxDx()->inFlash());
        // "No": nothing changes.
        b.presenter->confermaAnnulla = false;
        QTest::mouseClick(footer->annulla(), Qt::LeftButton);
        QTRY_VERIFY(b.presenter->chiamate.contains(QStringLiteral("annulla:") + descrizione));
        QCOMPARE(b.punteggio(), qMakePair(0, 1));
        // "Si, annulla": the point goes, the score falls without a flash.
        b.presenter->confermaAnnulla = true;
        QTest::mouseClick(footer->annulla(), Qt::LeftButton);
        QTRY_COMPARE(b.punteggio(), qMakePair(0, 0));
        QVERIFY(!b.centro()->punteggio()->boxDx()->inFlash());
        // The undo takes back the rotation as well. The away point against the home serve had
        // moved O_1 to (1, 1), and it must be in zone 1 again, at (1, 0).
        QCOMPARE(b.centro()->campo()->tessera(QStringLiteral("O_1"))->dati().cella, QPoint(1, 0));
        QTest::mouseClick(footer->cronologia(), Qt::LeftButton);
        QTest::mouseClick(footer->referto(), Qt::LeftButton);
        // The history button was pressed first, so once the report's call is there the history's
        // call can be checked without waiting.
        QTRY_VERIFY(b.presenter->chiamate.contains(QStringLiteral("referto:4242")));
        QVERIFY(b.presenter->chiamate.contains(QStringLiteral("cronologia")));
        // A sanction enables the summary.
        QVERIFY(b.motore().registraSanzione(false, QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("AV"),
                                            QStringLiteral("A")).isFatto());
        QVERIFY(footer->sanzioni()->isEnabled());
        QTest::mouseClick(footer->sanzioni(), Qt::LeftButton);
        QTRY_VERIFY(b.presenter->chiamate.contains(QStringLiteral("sanzioni:1")));
    }

    // An Under rule that blocks on court: nobody has a readable birth date, so both teams break
    // it; the names turn red and the point buttons stay disabled.
    void regolaBloccante()
    {
        Banco b;
        // Written to the match file before the screen opens, so the rule is already there when the
        // match is loaded.
        QVERIFY(b.f.sql(QStringLiteral("INSERT INTO tblRegolaAtleti (RegolaAtletiRifGara, RegolaAtletiTipoUnder, "
                                       "RegolaAtletiAnno, RegolaAtletiSempreInCampo, RegolaAtletiTipoBlocco) VALUES "
                                       "(?, 1, 2009, 1, 2)"),
                        {EngineFixture::kGaraId})
                    .isEmpty());
        b.apri();
        // The colour is there before the set starts, as soon as the match is loaded.
        QCOMPARE(b.schermo->teamBar()->sinistra()->coloreNome(), std::optional<QColor>(QColor(0xFF, 0x66, 0x66)));
        b.avvia();
        QVERIFY(b.centro()->puntoSx()->isVisible());
        // avvia() succeeded just above, so the rule does not prevent the start of the set. It
        // stops the points: both buttons are shown but cannot be pressed.
        QVERIFY(!b.centro()->puntoSx()->isEnabled() && !b.centro()->puntoDx()->isEnabled());
    }

    // A libero on court before the first rally: the serve cannot change and that side's line-up
    // button is disabled; the libero's tile has its own colour and mark.
    void liberoPrimaDelSet()
    {
        Banco b;
        b.apri();
        // The serve is given to the left team while it can still be chosen, because the libero
        // entered next locks that choice.
        QTest::mouseClick(b.centro()->pallaSx(), Qt::LeftButton);
        // Libero 10 takes the place of shirt 5 in team A, the home team on the left, so only the
        // left line-up button is disabled.
        QVERIFY(b.motore().registraLiberoIn(10, 5, QStringLiteral("A"), QStringLiteral("C")).isFatto());
        QVERIFY(!b.centro()->formazioneSx()->isEnabled());
        QVERIFY(b.centro()->formazioneDx()->isEnabled());
        // The press on the other side is answered with a notice instead of a change, and the
        // possession remains with A.
        QTest::mouseClick(b.centro()->pallaDx(), Qt::LeftButton);
        QTRY_COMPARE(b.presenter->avvisi.size(), 1);
        QCOMPARE(b.presenter->avvisi[0],
                 qMakePair(QStringLiteral("Possesso palla"),
                           QStringLiteral("Con LIBERO in campo non è possibile cambiare il possesso palla")));
        QCOMPARE(b.motore().state().possessoPallaAB(), QStringLiteral("A"));
        // The tile is still found as C_5, the place of the replaced player. It shows the libero's
        // shirt 10 and keeps shirt 5 in altro as the player off court.
        const DatiTessera t = b.centro()->campo()->tessera(QStringLiteral("C_5"))->dati();
        QVERIFY(t.liberoIn);
        QCOMPARE(t.maglia, 10);
        QCOMPARE(t.marca, QStringLiteral("L1"));
        QCOMPARE(t.altro, (AltroGiocatore{5, false}));
    }

    // Before the coin toss the letters are a red "?".
    void senzaSorteggio()
    {
        // The ordinary engine, with the column of the home team's letter emptied. The teams still
        // have their sides without it, the home team on the left.
        Banco b(false, {{QStringLiteral("GaraSquadraCasaAB"), QVariant()}});
        b.apri();
        QCOMPARE(b.schermo->teamBar()->sinistra()->letteraMostrata(), QStringLiteral("?"));
        QCOMPARE(b.schermo->teamBar()->destra()->letteraMostrata(), QStringLiteral("?"));
        QCOMPARE(b.schermo->teamBar()->sinistra()->nome(), QStringLiteral("Volley Lago"));
    }

    void compatto()
    {
        Banco b;
        // At this size the labels are short, the team bar is 38 pixels high and the ball 30 wide.
        b.apri(QSize(650, 480));
        CenterArea* c = b.centro();
        QCOMPARE(c->formazioneSx()->text(), QStringLiteral("FORM. SX"));
        QCOMPARE(c->formazioneDx()->text(), QStringLiteral("FORM. DX"));
        QCOMPARE(c->puntoSx()->text(), QStringLiteral("PT SX"));
        QCOMPARE(c->puntoDx()->text(), QStringLiteral("PT DX"));
        QCOMPARE(b.schermo->teamBar()->height(), 38);
        QCOMPARE(c->campo()->palla()->width(), 30);
        // Only the width grows, from 650 to 800, and the labels become long: the height of 480
        // does not keep them short.
        b.schermo->resize(800, 480);
        QTRY_COMPARE(c->formazioneSx()->text(), QStringLiteral("FORMAZIONE SX"));
        QCOMPARE(c->puntoDx()->text(), QStringLiteral("PUNTO DX"));
        b.schermo->resize(800, 500);
        // At 800 by 500 the bar measures 56 and the ball 54. The bar is waited for because a
        // resize reaches the layout through the event loop, and the ball is checked after it.
        QTRY_COMPARE(b.schermo->teamBar()->height(), 56);
        QCOMPARE(c->campo()->palla()->width(), 54);
    }
};

QTEST_MAIN(TestLiveScreen)
#include "test_live_screen.moc"
