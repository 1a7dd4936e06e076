#pragma once
// The dialogs that the live scoring screen opens, behind one interface: the screen asks, the
// presenter shows and answers with a typed result (or none when the scorer closes the dialog).
// Tests script the answers; the application uses `RefereeScreenPresenterDefault`, which shows the
// simple forms below until the full set and line-up dialogs are wired in.

#include "features/referee/dialogs/scelta_dialog.h"
#include "features/referee/dialogs/sostituzione_model.h"
#include "features/referee/dialogs/suggerimento_libero_model.h"
#include "models/gara.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_state.h"

#include <qcorotask.h>
#include <QString>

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

// The answer of the score correction.
struct RispostaModificaPunteggio {
    int puntiCasa = 0;
    int puntiOspite = 0;
    QString motivazione;
};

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
    virtual QCoro::Task<void> showStoriaAtletaDialog(QWidget* contesto, int maglia, QString ab) = 0;

    // ---- rally dialogs and documents ----
    virtual QCoro::Task<void> showCampoPanchinaDialog(QWidget* contesto, QString ab) = 0;
    virtual QCoro::Task<std::optional<RispostaModificaPunteggio>>
    showModificaPunteggioDialog(QWidget* contesto, bool casaSx, QString sxAB, QString dxAB, int puntiSx, int puntiDx,
                                int numeroSet) = 0;
    // The sanctions of the match, from every event of the match.
    virtual QCoro::Task<void> showRiepilogoSanzioniDialog(QWidget* contesto, QList<Scout> eventi, Gara gara,
                                                          QList<SetGara> sets) = 0;
    virtual QCoro::Task<void> showRefertoPdf(QWidget* contesto, qint64 garaId, bool anonimo) = 0;
    // The sanction given between two sets, for side `squadraCO`, with what it forces.
    virtual QCoro::Task<void> sanzioneTraSet(QWidget* contesto, QString squadraCO) = 0;
    // The libero suggestion for the side that has just lost the serve.
    virtual QCoro::Task<void> suggerimentoLibero(QWidget* contesto, QString squadraCO, QString squadraAB) = 0;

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
    // The athlete's history opened on the re-designation of libero `maglia`: true once a new
    // libero has been designated (through the engine), false otherwise.
    virtual QCoro::Task<bool> showRidesignazioneLibero(QWidget* contesto, int maglia, QString ab, bool ricorsivo);
};

// The application's presenter: plain message boxes for the alerts and the confirmations, simple
// forms for the set start, the set end and the court sides, and a notice naming what is coming for
// the dialogs that are not part of the application yet.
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
    QCoro::Task<void> showStoriaAtletaDialog(QWidget* contesto, int maglia, QString ab) override;
    QCoro::Task<void> showCampoPanchinaDialog(QWidget* contesto, QString ab) override;
    QCoro::Task<std::optional<RispostaModificaPunteggio>>
    showModificaPunteggioDialog(QWidget* contesto, bool casaSx, QString sxAB, QString dxAB, int puntiSx, int puntiDx,
                                int numeroSet) override;
    QCoro::Task<void> showRiepilogoSanzioniDialog(QWidget* contesto, QList<Scout> eventi, Gara gara,
                                                  QList<SetGara> sets) override;
    QCoro::Task<void> showRefertoPdf(QWidget* contesto, qint64 garaId, bool anonimo) override;
    QCoro::Task<void> sanzioneTraSet(QWidget* contesto, QString squadraCO) override;
    QCoro::Task<void> suggerimentoLibero(QWidget* contesto, QString squadraCO, QString squadraAB) override;
    QCoro::Task<void> showAvviso(QWidget* contesto, QString titolo, QString testo) override;
    QCoro::Task<bool> confermaAnnullaScout(QWidget* contesto, QString descrizione) override;

    // The text shown in place of a dialog that is not there yet.
    static QString testoInArrivo(const QString& cosa);

private:
    QCoro::Task<void> inArrivo(QWidget* contesto, QString cosa);
    ProviderScope& m_scope;
};
