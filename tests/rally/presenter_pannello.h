/*
 * Lets a test drive the live referee screen with nobody at the dialogs. The presenter answers from
 * queues, single values or callbacks that the test fills in, and notes many of the calls in public
 * lists for later checks. The bench creates the match, opens the screen on that presenter, and
 * offers steps that score points and click panel keys. Both share one fixture, so the engine and
 * the hand-moved clock are the same for the bench and for the dialog flows. A scripted answer must
 * be in place before the tap that leads to its dialog.
 */
#pragma once
// A presenter whose dialogs answer from a script, for the side panel and its flows on the real
// engine. The screen's flows of a sanction between sets and of the libero suggestion run for real
// through this presenter, so their dialogs are scripted too.

#include "engine_fixture.h"

#include "features/referee/referee_presenter.h"
#include "features/referee/referee_screen.h"
#include "features/referee/side_panel.h"
#include "features/referee/side_panel_flows.h"
#include "providers/config_provider.h"
#include "router/app_router.h"

#include <QStringList>
#include <QtTest>

#include <functional>

// Apart from the two overrides that run a flow of FlussiPannello, the coroutines here await
// nothing. They finish within the call, so a waiting flow has its answer without a turn of the
// event loop.
class PresenterPannello : public RefereeScreenPresenter {
public:
    explicit PresenterPannello(EngineFixture& f)
        : m_f(f)
    {
    }

    // One text per noted call, the dialog's name first and then its arguments split by colons, in
    // call order across different dialogs. Alerts from showAvviso and libero suggestions go to
    // their own lists instead.
    QStringList chiamate;
    // Title and text of the alerts shown through showAvviso. Those shown through showScelta go to
    // `scelte`, even with a single button.
    QList<QPair<QString, QString>> avvisi;
    struct Scelta {
        QString titolo;
        QString testo;
        QStringList bottoni;
        bool chiudibile = false;
    };
    QList<Scelta> scelte;
    QList<int> risposteScelta; // taken in order by alerts with two or more buttons; none left: -1
    QList<InputSostituzione> sostituzioniChieste;
    // A queued nullopt is a dialog closed without an answer. It lets a test script a cancel first
    // and a real answer after it; an empty queue also gives nullopt.
    QList<std::optional<QList<CoppiaSostituzione>>> risposteSostituzione;
    // When set, answers in place of the scripted list, from what the dialog was given.
    std::function<std::optional<QList<CoppiaSostituzione>>(const InputSostituzione&)> sceltaSostituzione;
    // Not used up by a call: the same answer is given until the test changes it.
    std::optional<SuggerimentoLiberoResult> rispostaSuggerimento;
    QStringList suggerimentiChiesti;
    QList<bool> risposteRidesignazione;

    QCoro::Task<std::optional<RispostaFineSet>> showFineSetDialog(QWidget*, FineSetInfo info, QString) override
    {
        chiamate << QStringLiteral("fineSet:%1").arg(info.numeroSet);
        // The check has to come before takeFirst, which needs a non-empty list. A script that has
        // run out therefore reads as a dialog closed without an answer.
        if (risposteFineSet.isEmpty())
            co_return std::nullopt;
        co_return risposteFineSet.takeFirst();
    }
    QList<RispostaFineSet> risposteFineSet;
    QCoro::Task<std::optional<RispostaAssegnazioneCampo>> showAssegnazioneCampoDialog(QWidget*, int, QString, QString,
                                                                                      bool) override
    {
        co_return std::nullopt;
    }
    // Stands for the whole start-of-set dialog by starting the set in the engine itself, so the
    // attempt is over when the awaiting flow goes on. The engine's result is dropped, so a refusal
    // shows only in the state afterwards.
    QCoro::Task<void> showInizioSetDialog(QWidget*) override
    {
        // The fixture's clock moves only when told to. This second gives the set start a later
        // time than the previous clock reading.
        m_f.clock->advanceMs(1000);
        (void)m_f.engine().iniziaSet(m_f.clock->now());
        co_return;
    }
    void showFormazioneDialog(QWidget*, QString) override {}
    QCoro::Task<void> showRiassuntoSetDialog(QWidget*, DatiRiassuntoSet) override { co_return; }
    QCoro::Task<void> showCronologiaScoutDialog(QWidget*) override { co_return; }
    QCoro::Task<bool> showStoriaAtletaDialog(QWidget*, int maglia, QString ab, bool ridesignazione,
                                             bool ricorsivo) override
    {
        // The two flags are written as 1 or 0, so shirt 7 of team A with only `ridesignazione` set
        // gives "storia:7:A:1:0".
        chiamate << QStringLiteral("storia:%1:%2:%3:%4").arg(maglia).arg(ab).arg(ridesignazione).arg(ricorsivo);
        if (risposteRidesignazione.isEmpty())
            co_return false;
        co_return risposteRidesignazione.takeFirst();
    }
    QCoro::Task<void> showCampoPanchinaDialog(QWidget*, QString) override { co_return; }
    QCoro::Task<std::optional<RispostaModificaPunteggio>> showModificaPunteggioDialog(QWidget*, bool, QString, QString,
                                                                                     int, int, int) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<void> showRiepilogoSanzioniDialog(QWidget*, QList<Scout>, Gara, QList<SetGara>) override { co_return; }
    QCoro::Task<void> showRefertoPdf(QWidget*, qint64, bool) override { co_return; }
    QCoro::Task<void> sanzioneTraSet(QWidget* contesto, QString co) override
    {
        // Noted before the flow runs, so this entry comes ahead of those of the dialogs the flow
        // opens.
        chiamate << QStringLiteral("sanzioneTraSet:") + co;
        // The context carries this presenter, so the real flow's dialogs come back to the scripted
        // overrides here. The presenter and the fixture's scope must stay alive until the flow
        // ends.
        co_await FlussiPannello::sanzioneTraSet(FlussiPannello::Contesto(contesto, m_f.scope.get(), this), co);
    }
    QCoro::Task<void> suggerimentoLibero(QWidget* contesto, QString co, QString ab) override
    {
        // Leaves no entry in `chiamate`. What can be checked is the dialog the flow opens, noted
        // in `suggerimentiChiesti`.
        co_await FlussiPannello::_showSuggerimentoLibero(FlussiPannello::Contesto(contesto, m_f.scope.get(), this), co,
                                                         ab);
    }
    QCoro::Task<void> showAvviso(QWidget*, QString titolo, QString testo) override
    {
        avvisi << qMakePair(titolo, testo);
        co_return;
    }
    QCoro::Task<bool> confermaAnnullaScout(QWidget*, QString) override { co_return true; }

    QCoro::Task<std::optional<QList<CoppiaSostituzione>>> showSostituzioneDialog(QWidget*,
                                                                                 InputSostituzione input) override
    {
        // A regular substitution gives "sostituzione:-", one with the kind forced to "SZ" gives
        // "sostituzione:SZ".
        chiamate << QStringLiteral("sostituzione:%1").arg(input.forzaTipoSostituzione.value_or(QStringLiteral("-")));
        sostituzioniChieste << input;
        // The callback wins over the queue and leaves it untouched, so answers queued earlier are
        // still there once the callback is cleared.
        if (sceltaSostituzione)
            co_return sceltaSostituzione(input);
        if (risposteSostituzione.isEmpty())
            co_return std::nullopt;
        co_return risposteSostituzione.takeFirst();
    }
    QCoro::Task<std::optional<SuggerimentoLiberoResult>>
    showSuggerimentoLiberoDialog(QWidget*, QList<AtletaConPersona>, QList<Formazione>, bool, bool, bool isSinistra,
                                 int utilizziL1, int utilizziL2, QSet<int>, QString nomeSquadra, int offset) override
    {
        // For example "Volley Lago:1:3:5:0" is the left side, 3 and 5 uses of the two liberos, and
        // offset 0.
        suggerimentiChiesti << QStringLiteral("%1:%2:%3:%4:%5").arg(nomeSquadra).arg(isSinistra).arg(utilizziL1).arg(utilizziL2).arg(offset);
        co_return rispostaSuggerimento;
    }
    QCoro::Task<int> showScelta(QWidget*, QString titolo, QString testo, QList<OpzioneScelta> opzioni,
                                bool chiudibile) override
    {
        QStringList b;
        for (const OpzioneScelta& o : opzioni)
            b << o.testo;
        // Stored before the number of buttons is looked at, so one-button alerts are listed too.
        // Only the button texts are kept, which lets a test compare plain strings.
        scelte << Scelta{titolo, testo, b, chiudibile};
        chiamate << QStringLiteral("scelta:") + titolo;
        // A plain alert with one button is acknowledged without taking a scripted answer.
        if (opzioni.size() == 1)
            co_return 0;
        if (risposteScelta.isEmpty())
            co_return -1;
        co_return risposteScelta.takeFirst();
    }
    // ---- the other rally dialogs ----
    QList<std::optional<SanzioneResult>> risposteSanzione;
    QList<std::optional<InfortunioResult>> risposteInfortunio;
    // Like `rispostaSuggerimento`, it stays in force for later calls; unset means closed without
    // an answer.
    std::optional<int> rispostaLiberoIn;
    bool confermaTimeout = true;
    // What the sanction and injury dialogs were given, in order.
    struct DialogoAperto {
        QList<Persona> altri;
        QList<AtletaConPersona> atleti;
        QList<Formazione> formazione;
        QList<Scout> scouts;
        // Empty for injuries, as are `altri` and `scouts`: that dialog is not given them.
        QString co;
    };
    QList<DialogoAperto> sanzioniAperte;
    QList<DialogoAperto> infortuniAperti;
    // When set, answers in place of the scripted list, from what the dialog was given.
    std::function<std::optional<SanzioneResult>(const DialogoAperto&)> sceltaSanzione;
    QCoro::Task<std::optional<SanzioneResult>> showSanzioneDialog(QWidget*, QList<Persona> altri,
                                                                  QList<AtletaConPersona> atleti,
                                                                  QList<Formazione> formazione, Gara, QString,
                                                                  QString nome, QList<Scout> scouts, QString ab,
                                                                  QString co) override
    {
        // The three-string arg call fills %1 to %3 in one pass, then the two counts take the
        // lowest markers left, %4 and %5. The counts are those of the other people and of the
        // events handed to the dialog.
        chiamate << QStringLiteral("sanzione:%1:%2:%3:%4:%5").arg(nome, ab, co).arg(altri.size()).arg(scouts.size());
        // Must precede the callback below, which is given this stored entry through last().
        sanzioniAperte << DialogoAperto{altri, atleti, formazione, scouts, co};
        if (sceltaSanzione)
            co_return sceltaSanzione(sanzioniAperte.last());
        if (risposteSanzione.isEmpty())
            co_return std::nullopt;
        co_return risposteSanzione.takeFirst();
    }
    QCoro::Task<std::optional<InfortunioResult>> showInfortunioDialog(QWidget*, QString nome, QList<Formazione> formazione,
                                                                      QList<AtletaConPersona> atleti, QString, int liberi,
                                                                      QList<RegolaAtleti>, std::optional<QDate>) override
    {
        chiamate << QStringLiteral("infortunio:%1:%2").arg(nome).arg(liberi);
        infortuniAperti << DialogoAperto{{}, atleti, formazione, {}, {}};
        if (risposteInfortunio.isEmpty())
            co_return std::nullopt;
        co_return risposteInfortunio.takeFirst();
    }
    QCoro::Task<std::optional<int>> showLiberoInDialog(QWidget*, QList<AtletaConPersona>, std::optional<QDate>,
                                                       QList<Formazione>, bool, bool, QString, std::optional<QString>,
                                                       int numeroLibero, QString, int indice, std::optional<QString>,
                                                       QString, int, QString servizio, QList<RegolaAtleti>,
                                                       QString ab) override
    {
        chiamate << QStringLiteral("liberoIn:%1:%2:%3:%4").arg(numeroLibero).arg(indice).arg(servizio, ab);
        co_return rispostaLiberoIn;
    }
    QCoro::Task<bool> showTimeoutDialog(QWidget*, QString nome, std::function<void()> onConfermato) override
    {
        // A refused timeout is noted as well, so this entry alone does not prove that the timeout
        // was confirmed.
        chiamate << QStringLiteral("timeout:") + nome;
        // The callback runs before the coroutine returns, so its effects are in place when the
        // flow resumes. An empty std::function would throw if called, hence the second test.
        if (confermaTimeout && onConfermato)
            onConfermato();
        co_return confermaTimeout;
    }
    QCoro::Task<bool> showOsservazioneDialog(QWidget*, Gara, bool golden, RefereeState, std::optional<QString> ab,
                                             bool readOnly) override
    {
        // A call without a team writes "-" in its place, which keeps the number of fields the
        // same.
        chiamate << QStringLiteral("osservazione:%1:%2:%3").arg(golden).arg(ab.value_or(QStringLiteral("-"))).arg(readOnly);
        co_return false;
    }

private:
    // Held by reference, so the fixture must outlive the presenter.
    EngineFixture& m_f;
};

// A match on a real file, shown on the live screen with the scripted presenter: the side panel's
// taps and the rallies a flow under test starts from. `prepara` writes what the match starts from
// (its line-ups) before the screen opens.
struct BancoPannello {
    // Declared first so that it is destroyed last: the presenter refers to it and the screen is
    // built on its scope.
    EngineFixture f;
    std::shared_ptr<PresenterPannello> presenter;
    std::unique_ptr<RefereeScreen> schermo;
    qint64 primo = 0; // events before the flow under test

    BancoPannello(const QVariantMap& colonne, const std::function<void(EngineFixture&)>& prepara)
    {
        // A constructor has no result to hand back, so a match that cannot be created aborts the
        // whole test program.
        if (!f.crea(colonne))
            qFatal("match not created");
        f.scope->get<ConfigNotifier>().build();
        // Set after build() and before the screen is created, so the screen starts with this value
        // already in place.
        f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("0"));
        prepara(f);
        presenter = std::make_shared<PresenterPannello>(f);
        f.scope->get<AppRouter>().setSession({true, true});
        schermo = std::make_unique<RefereeScreen>(*f.scope, static_cast<int>(EngineFixture::kGaraId), presenter);
        schermo->resize(1280, 800);
        schermo->show();
        // Runs the event loop until the screen has its data, which casa() reads to find the right
        // panel.
        QTRY_VERIFY(schermo->dataLoaded());
    }
    RefereeNotifier& motore() { return f.engine(); }
    // The side is looked up at each call, so this gives the home team's panel even after the teams
    // change ends. Don't keep the pointer across such a change.
    SidePanel* casa() { return schermo->pannelloLaterale(schermo->datiSchermo().casaSx); }
    // Home serves, the set starts, and the home team scores.
    void gioca()
    {
        // Possession comes first, then the set start, then the point, and each step must be
        // accepted by the engine before the next one is tried.
        QVERIFY(motore().setPossessoPalla(QStringLiteral("A")).isFatto());
        f.clock->advanceMs(1000);
        QVERIFY(motore().iniziaSet(f.clock->now()).isFatto());
        punto(QStringLiteral("C"));
    }
    void punto(const QString& co)
    {
        f.clock->advanceMs(1000);
        QVERIFY(motore().registraPunto(co).isFatto());
    }
    // Keeps the id of the last event, or 0 when there is none. With a last id of 3, the events of
    // the flow under test are those with an id above 3.
    void segna() { primo = f.eventi().isEmpty() ? 0 : *f.eventi().last().id; }
    void tocca(int i)
    {
        // A click on a disabled button does nothing, and the test would then fail later for no
        // visible reason. Checking first names the key in the failure message.
        QVERIFY2(casa()->tasto(i)->isEnabled(), qPrintable(casa()->tasto(i)->text()));
        QTest::mouseClick(casa()->tasto(i), Qt::LeftButton);
    }
};
