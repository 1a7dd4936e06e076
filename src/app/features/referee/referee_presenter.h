#pragma once
// The dialogs that the live scoring screen opens, behind one interface: the screen asks, the
// presenter shows and answers with a typed result (or none when the scorer closes the dialog).
// Tests script the answers; the application uses `RefereeScreenPresenterDefault`, which opens the
// real dialogs.

#include "features/referee/dialogs/scelta_dialog.h"
#include "features/referee/dialogs/sostituzione_model.h"
#include "features/referee/dialogs/suggerimento_libero_model.h"
#include "models/gara.h"
#include "models/persona.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_risultati.h"
#include "providers/referee_provider/referee_state.h"

#include <qcorotask.h>
#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ProviderScope;
class QWidget;

// The answer of the set-end dialog.
struct RispostaFineSet {
    enum class Tipo { Conferma, Annulla, SanzioneStessa, SanzioneAltra };
    Tipo tipo = Tipo::Conferma;
    QString oraFine;     // Conferma: "HH:mm"
    QString squadraCO;   // SanzioneStessa / SanzioneAltra: the side to sanction
};

// The answer of the court-side dialog of a deciding set.
struct RispostaAssegnazioneCampo {
    enum class Azione { Conferma, AnnullaFineSetPrecedente };
    Azione azione = Azione::Conferma;
    QString squadraSxAB; // Conferma: the letter that plays on the left
};

// The answer of the score correction: the new points of the home and away team and the reason.
using RispostaModificaPunteggio = ModificaPunteggioResult;

// What the set summary is drawn from.
struct DatiRiassuntoSet {
    QList<Scout> eventi; // every event of the match
    QList<AtletaConPersona> atletiCasa;
    QList<AtletaConPersona> atletiOspite;
    QMap<QString, QList<Formazione>> formazioni;
    Gara gara;
    int numeroSet = 1;
    QList<SetGara> sets;
};

class RefereeScreenPresenter {
public:
    virtual ~RefereeScreenPresenter() = default;

    // ---- set and line-up dialogs ----
    virtual QCoro::Task<std::optional<RispostaFineSet>> showFineSetDialog(QWidget* contesto, FineSetInfo info,
                                                                         QString casaAB) = 0;
    virtual QCoro::Task<std::optional<RispostaAssegnazioneCampo>>
    showAssegnazioneCampoDialog(QWidget* contesto, int numeroSet, QString nomeA, QString nomeB,
                                bool offriAnnullaFineSetPrecedente) = 0;
    // Asks for the start time and starts the set through the engine.
    virtual QCoro::Task<void> showInizioSetDialog(QWidget* contesto) = 0;
    // Opens the line-up entry of a team; the screen does not wait for it.
    virtual void showFormazioneDialog(QWidget* contesto, QString ab) = 0;
    virtual QCoro::Task<void> showRiassuntoSetDialog(QWidget* contesto, DatiRiassuntoSet dati) = 0;
    virtual QCoro::Task<void> showCronologiaScoutDialog(QWidget* contesto) = 0;
    // The athlete's history; true only when a libero was redesignated from it. With
    // `apriRidesignazione` it opens on the redesignation, chained (`ricorsivo`) to the event before.
    virtual QCoro::Task<bool> showStoriaAtletaDialog(QWidget* contesto, int maglia, QString ab,
                                                     bool apriRidesignazione = false, bool ricorsivo = false) = 0;

    // ---- rally dialogs and documents ----
    virtual QCoro::Task<void> showCampoPanchinaDialog(QWidget* contesto, QString ab) = 0;
    virtual QCoro::Task<std::optional<RispostaModificaPunteggio>>
    showModificaPunteggioDialog(QWidget* contesto, bool casaSx, QString sxAB, QString dxAB, int puntiSx, int puntiDx,
                                int numeroSet) = 0;
    // The sanctions of the match, from every event of the match.
    virtual QCoro::Task<void> showRiepilogoSanzioniDialog(QWidget* contesto, QList<Scout> eventi, Gara gara,
                                                          QList<SetGara> sets) = 0;
    virtual QCoro::Task<void> showRefertoPdf(QWidget* contesto, qint64 garaId, bool anonimo) = 0;
    // The sanction dialog for one team (see showSanzioneDialog in dialogs/sanzione_dialog.h); none
    // when the scorer closes it. The base opens the real dialog.
    virtual QCoro::Task<std::optional<SanzioneResult>>
    showSanzioneDialog(QWidget* contesto, QList<Persona> altriTesserati, QList<AtletaConPersona> atleti,
                       QList<Formazione> formazioni, Gara gara, QString letteraCapitano, QString nomeSquadra,
                       QList<Scout> scouts, QString squadraAB, QString squadraCO);
    // The observations dialog (dialogs/osservazione_dialog.h): true when a saved observation ended
    // the match. The base opens the real dialog on the engine of the window's scope.
    virtual QCoro::Task<bool> showOsservazioneDialog(QWidget* contesto, Gara gara, bool goldenSet, RefereeState state,
                                                     std::optional<QString> preselectedSquadraAB, bool readOnly);
    // The sanction given between two sets, for side `squadraCO`, with what it forces.
    virtual QCoro::Task<void> sanzioneTraSet(QWidget* contesto, QString squadraCO) = 0;
    // The libero suggestion for the side that has just lost the serve.
    virtual QCoro::Task<void> suggerimentoLibero(QWidget* contesto, QString squadraCO, QString squadraAB) = 0;

    // The time-out of team `nomeSquadra`: `onConfermato` runs at the confirmation; true when the
    // dialog closed after it. Shows the real dialog unless a test presenter answers.
    virtual QCoro::Task<bool> showTimeoutDialog(QWidget* contesto, QString nomeSquadra,
                                                std::function<void()> onConfermato);
    // The shirt the libero replaces; none when the scorer closes the dialog.
    virtual QCoro::Task<std::optional<int>>
    showLiberoInDialog(QWidget* contesto, QList<AtletaConPersona> atleti, std::optional<QDate> dataGara,
                       QList<Formazione> formazione, bool misto, bool aSinistra, QString letteraCapitano,
                       std::optional<QString> dataNascitaLibero, int numeroLibero, QString nomeLibero,
                       int indiceLibero, std::optional<QString> sessoLibero, QString nomeSquadra, int offset,
                       QString possessoPallaAB, QList<RegolaAtleti> regole, QString squadraAB);
    // The injured player and the follow-up; none when the scorer closes the dialog.
    virtual QCoro::Task<std::optional<InfortunioResult>>
    showInfortunioDialog(QWidget* contesto, QString nomeSquadra, QList<Formazione> formazione,
                         QList<AtletaConPersona> atleti, QString letteraCapitano, int liberiUtilizzabili,
                         QList<RegolaAtleti> regole, std::optional<QDate> dataGara);

    // ---- plain alerts ----
    // A message with one "OK" button; completes when it closes (by "OK" or otherwise).
    virtual QCoro::Task<void> showAvviso(QWidget* contesto, QString titolo, QString testo) = 0;
    // "Annulla Scout": true for "Si, annulla", false for "No" or a close.
    virtual QCoro::Task<bool> confermaAnnullaScout(QWidget* contesto, QString descrizione) = 0;

    // ---- side panel and its flows ----
    // The substitution dialog: the pairs, the refusal marker or none.
    virtual QCoro::Task<std::optional<QList<CoppiaSostituzione>>> showSostituzioneDialog(QWidget* contesto,
                                                                                         InputSostituzione input);
    // The libero suggestion: none when nothing is proposed or the scorer declines.
    virtual QCoro::Task<std::optional<SuggerimentoLiberoResult>>
    showSuggerimentoLiberoDialog(QWidget* contesto, QList<AtletaConPersona> atleti, QList<Formazione> formazioni,
                                 bool mostraAnno, bool isMisto, bool isSinistra, int utilizziL1, int utilizziL2,
                                 QSet<int> maglieIndisponibili, QString nomeSquadra, int offset);
    // An alert with several buttons: the index of the one pressed, -1 when closed otherwise.
    virtual QCoro::Task<int> showScelta(QWidget* contesto, QString titolo, QString testo, QList<OpzioneScelta> opzioni,
                                        bool chiudibileFuori);
};

// The application's presenter: plain message boxes for the alerts and the confirmations, the real
// dialogs for everything else.
class RefereeScreenPresenterDefault : public RefereeScreenPresenter {
public:
    explicit RefereeScreenPresenterDefault(ProviderScope& scope);

    QCoro::Task<std::optional<RispostaFineSet>> showFineSetDialog(QWidget* contesto, FineSetInfo info,
                                                                 QString casaAB) override;
    QCoro::Task<std::optional<RispostaAssegnazioneCampo>>
    showAssegnazioneCampoDialog(QWidget* contesto, int numeroSet, QString nomeA, QString nomeB,
                                bool offriAnnullaFineSetPrecedente) override;
    QCoro::Task<void> showInizioSetDialog(QWidget* contesto) override;
    void showFormazioneDialog(QWidget* contesto, QString ab) override;
    QCoro::Task<void> showRiassuntoSetDialog(QWidget* contesto, DatiRiassuntoSet dati) override;
    QCoro::Task<void> showCronologiaScoutDialog(QWidget* contesto) override;
    QCoro::Task<bool> showStoriaAtletaDialog(QWidget* contesto, int maglia, QString ab, bool apriRidesignazione = false,
                                             bool ricorsivo = false) override;
    QCoro::Task<void> showCampoPanchinaDialog(QWidget* contesto, QString ab) override;
    QCoro::Task<std::optional<RispostaModificaPunteggio>>
    showModificaPunteggioDialog(QWidget* contesto, bool casaSx, QString sxAB, QString dxAB, int puntiSx, int puntiDx,
                                int numeroSet) override;
    QCoro::Task<void> showRiepilogoSanzioniDialog(QWidget* contesto, QList<Scout> eventi, Gara gara,
                                                  QList<SetGara> sets) override;
    QCoro::Task<void> showRefertoPdf(QWidget* contesto, qint64 garaId, bool anonimo) override;
    QCoro::Task<bool> showOsservazioneDialog(QWidget* contesto, Gara gara, bool goldenSet, RefereeState state,
                                             std::optional<QString> preselectedSquadraAB, bool readOnly) override;
    QCoro::Task<void> sanzioneTraSet(QWidget* contesto, QString squadraCO) override;
    QCoro::Task<void> suggerimentoLibero(QWidget* contesto, QString squadraCO, QString squadraAB) override;
    QCoro::Task<void> showAvviso(QWidget* contesto, QString titolo, QString testo) override;
    QCoro::Task<bool> confermaAnnullaScout(QWidget* contesto, QString descrizione) override;

private:
    ProviderScope& m_scope;
};
