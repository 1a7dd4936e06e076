#pragma once
// The match engine: one state holder carrying every operation on the match in play. Each operation
// writes its rows and queues its synchronisation items in one transaction (all of it reaches the
// disk or none of it), then updates the state and publishes it.
//
// The operations are spread over several files by group:
//   referee_provider.cpp   loading, reloads, the single-action guard, notices, event writing
//   referee_punti.cpp      points, rotation, follow-ups, set-end detection
//   referee_set.cpp        first server, court sides, set start and end, next set, golden set
//   referee_formazione.cpp line-up editing
//   referee_libero.cpp     libero movements
//   referee_coda.cpp       the way to the synchronisation queue
//   referee_rules.cpp      the rules of play as pure functions (shared with the screens)
// and the other rally events, the undo and the descriptions in their own files beside these.
//
// The database and the queue are synchronous (SQLite on the UI thread), so the operations are
// plain calls; the single-action guard also takes an action that awaits.

#include "core/network/sync_items.h"
#include "models/gara.h"
#include "models/osservazione.h"
#include "core/utils/esito.h"
#include "providers/referee_provider/coppia_sostituzione.h"
#include "providers/referee_provider/referee_risultati.h"
#include "providers/referee_provider/referee_db.h"
#include "providers/referee_provider/referee_state.h"

#include <qcorotask.h>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class ProviderScope;

class RefereeCoda;

// One synchronisation item of an action, queued inside the action's transaction.
using ElementoCoda = std::function<DbStatus(RefereeCoda&)>;

// The outcome of an undo back to a chosen event.
struct EsitoAnnullamento {
    int passi = 0; // undo steps run
    Esito esito;   // done, or why the undo stopped
};

// The outcome of a guarded action.
struct EsitoAzione {
    bool eseguita = false; // false: another guarded action was running, this one did not run
    Esito esito;           // the action's own outcome (done when it did not run)
};

// Every operation that a screen calls returns an `Esito`: done; refused (with the text the scorer
// sees, or silently when the rules simply do not apply now, e.g. a point with no set in play, or
// when a value is outside its set: sides "C"/"O", letters "A"/"B", times "HH:MM"); failed (the
// storage or the queue did not work: the failure is already in the error log, the text is short
// and Italian, and nothing of the action was written).
class RefereeNotifier : public QObject {
    Q_OBJECT
public:
    explicit RefereeNotifier(ProviderScope& scope);
    ~RefereeNotifier() override;

    const RefereeState& state() const { return m_state; }

    // ---- loading and reads ----
    // A failure is stored in the state's `errorMessage` (and in the error log).
    void loadGaraData(qint64 garaId);
    EsitoDi<QList<Scout>> loadAllScouts();
    EsitoDi<QList<Osservazione>> loadOsservazioni(qint64 garaId);
    // The results the match allows (they decide whether a deciding set asks for its first server).
    EsitoDi<QList<TipoRisultato>> loadTipiRisultato(qint64 garaId);

    // ---- single-action guard ----
    // Runs the action unless another guarded action is running (then `eseguita` is false and the
    // action does not run). `busyChanged` tells when the guard turns busy and free again.
    QCoro::Task<EsitoAzione> eseguiAzioneUtente(std::function<QCoro::Task<Esito>()> azione);
    EsitoAzione eseguiAzioneUtente(const std::function<Esito()>& azione);
    bool isBusy() const { return m_busy; }

    // ---- one-shot notices ----
    void clearLiberoAutoOutMessage();
    void clearCapitanoAutoAlertMessage();
    void clearCambioCampoAutoMessage();
    void clearCambioPallaAutoMessage();
    void clearSuggerimentoLibero();

    // ---- points ----
    Esito registraPunto(const QString& co);

    // ---- sets ----
    Esito setPossessoPalla(const QString& ab);
    Esito assegnaCampo(const QString& ab);
    Esito iniziaSet(const QDateTime& ora);
    // `oraFine` is the end time "HH:MM".
    Esito confermaFineSet(const QString& oraFine);
    Esito annullaFineSet();
    Esito annullaFineSetPrecedente();
    // The new set's number. A failure (also of its queue items) names the set it was creating.
    EsitoDi<int> creaGoldenSet(const Gara& gara);

    // ---- line-up editing ----
    Esito insFormazione(const QString& ab, int maglia, int posizione);
    Esito cancFormazione(const QString& ab, int maglia, int posizione);
    Esito svuotaFormazione(const QString& ab);
    Esito caricaFormazionePrec(const QString& ab, const QList<QPair<int, int>>& posizioneMaglia);
    Esito ruotaFormazioneDX(const QString& ab);
    Esito ruotaFormazioneSX(const QString& ab);
    Esito modificaFormazioneAtleta(int magliaIn, int magliaOut, bool scambio, const QString& ab);

    // ---- libero ----
    struct MaglieAtleta {
        qint64 originale = 0;
        qint64 visualizzato = 0;
    };
    Esito registraLiberoOut(int libero, int magliaRientra, const QString& ab, const QString& co, bool ricorsivo = false);

    // ---- the undo ----
    // Removes the last action of the current set (the last event with its chain), all of it in
    // one transaction with its items.
    Esito annullaUltimoScout(bool ricontrollaFineSet = true);
    // Undoes until event `scoutId` of the current match is gone, crossing back into earlier sets;
    // awaits `dopoPasso` after every step.
    QCoro::Task<EsitoAnnullamento> annullaFinoAScout(qint64 scoutId, std::function<QCoro::Task<void>()> dopoPasso = {});

    // ---- substitutions ----
    // Only "SO" and "SZ" pairs are recorded: a call with any other code (the dialog's "RIFIUTO"
    // marker among them) is refused and writes nothing.
    Esito registraSostituzioni(const QList<CoppiaSostituzione>& coppie, const QString& ab, const QString& co,
                               bool ricorsivo = false);

    // ---- libero operations ----
    Esito registraLiberoIn(int libero, int magliaSostituita, const QString& ab, const QString& co);
    Esito registraLiberoScambio(int liberoIn, int liberoOut, const QString& ab, const QString& co,
                                bool ricorsivo = false);
    Esito registraRidesignazione(int nuovoLibero, int nuovoNumero, bool ricorsivo, const QString& ab,
                                 const QString& co, int vecchioLibero);
    Esito dichiaraInabile(int libero, const QString& ab, const QString& co);
    struct UtilizziLibero {
        int l1 = 0;
        int l2 = 0;
    };
    UtilizziLibero contaUtilizziLibero(qint64 garaId, std::optional<int> l1, std::optional<int> l2,
                                       const QString& co);

    // ---- sanctions ----
    Esito registraSanzione(bool panchina, const std::optional<QString>& ruolo, const QString& co,
                           const QString& codice, const std::optional<QString>& tipoPersona);
    // The sanction dialog's answer for the team on side `co`.
    Esito registraSanzione(const SanzioneResult& sanzione, const QString& co);

    // ---- time-outs, injuries, athlete flags ----
    Esito registraTimeout(const QString& co);
    Esito registraInfortunio(const QString& descrizione, int maglia, const QString& ab, const QString& co);
    // The injury dialog's answer for the team with letter `ab` on side `co` (the injury only: the
    // follow-up it asks for is the caller's next operation).
    Esito registraInfortunio(const InfortunioResult& infortunio, const QString& ab, const QString& co);
    Esito segnaAtletaInfortunato(int maglia, const QString& co);
    Esito clearInfortunato(int maglia, const QString& co);
    Esito segnaAtletaEscluso(int maglia, const QString& co);
    Esito clearEscluso(int maglia, const QString& co);

    // ---- observations and match termination ----
    // True when the observation's action ended the match (actions 2 and 3).
    EsitoDi<bool> salvaOsservazione(const Osservazione& osservazione,
                                    const std::optional<Osservazione>& oldOsservazione = std::nullopt,
                                    int selectedAction = 0);
    Esito eliminaOsservazione(const Osservazione& osservazione);

    // ---- set and match loss ----
    Esito registraPerditaSet(const QString& co, std::optional<int> magliaGiocatore = std::nullopt,
                             const std::optional<QString>& motivoTipo = std::nullopt, bool ricorsivo = true,
                             bool skipObservation = false);

    // ---- score correction ----
    Esito registraModificaPunteggio(const QString& motivo, int puntiCasa, int puntiOspite);
    // The score-correction dialog's answer.
    Esito registraModificaPunteggio(const ModificaPunteggioResult& modifica);

Q_SIGNALS:
    void changed();
    void busyChanged(bool busy);

protected:
    // ---- internal helpers (their names keep the leading "_") ----
    // Rebuild sets, line-ups, the current set's events and the sanctions; keep the set number.
    void _reloadCurrentSetData();
    void _reloadCurrentGara();
    static bool _isSetEndingPoint(const Gara& gara, const SetGara& set, int puntiCasa, int puntiOspite);
    // Marks the set end as pending when the score ends the current set in play.
    void _checkSetEnd(const Gara& gara, int puntiCasa, int puntiOspite,
                      std::optional<QString> squadraSanzionataCO = std::nullopt, int puntiNextSetCasa = 0,
                      int puntiNextSetOspite = 0);
    bool _isGaraTerminata(const Gara& gara, bool vinceCasa);
    void _ricontrollaFineSet();
    MaglieAtleta _risolviMaglieAtleta(qint64 maglia, qint64 garaId, const QString& co);
    Esito _setFlagAtleta(const QString& co, int maglia, const QString& colonna, int valore);
    Esito _registraTerminaGara();
    QString _varOsservazione() const;
    static QString _dataOraToOrario(const std::optional<QString>& dataOra);
    Esito _registraPerditaGara(const QString& co);

    // ---- shared machinery for the operation files ----

    // What one action is writing: the match, its current set and the events written so far, the
    // items to queue after the commit and the notices to publish.
    struct Lavoro {
        Gara gara;
        QString casaAB;
        std::optional<SetGara> set;
        int numeroSet = 1;
        QList<Scout> scouts; // the current set's events, growing as the action writes
        QList<ElementoCoda> coda;
        RefereeStateChanges avvisi; // notices to publish with the rebuilt state
        // The line-ups as the action leaves them (a rally's follow-ups read and change them here,
        // not in the database).
        QMap<QString, QList<Formazione>> formazioni;
        bool formazioniCambiate = false;
    };
    Lavoro nuovoLavoro(const Gara& gara) const;

    // An event filled with the current values of the action (left letter, set, time, score,
    // offsets, serving letter); the caller sets what the event changes.
    Scout eventoCorrente(const Lavoro& l, const QString& codice, std::optional<QString> squadra,
                         const QString& dettagli = QString(), bool ricorsivo = false) const;
    // Inserts the event, adds it to the action's events and queues its SalvaScout item.
    void scriviEvento(Lavoro& l, const Scout& evento, int setStato, bool setTerminato);

    // Queues the action's items in order inside its open transaction (each item's link to the
    // one before it is read there too); throws the first failure, which rolls the action back.
    void accodaIn(Lavoro& l);
    // Queues the action's items and commits: the rows and their items reach the disk together.
    void confermaLavoro(RefereeTransazione& t, Lavoro& l);
    // After the commit: rebuilds the state and publishes it with the notices. The action is
    // stored whatever happens here: a failure to re-read is logged and shown through the state's
    // `errorMessage`, and the action is still done.
    Esito concludi(const Lavoro& l);
    // After the commit of a rally (a point, a time-out): the state follows from what the action
    // wrote, without reading the match back.
    Esito concludiRally(const Lavoro& l);
    // The rows of team `ab` in the action's set, as the action sees them.
    static QList<Formazione> righeFormazione(const Lavoro& l, const QString& ab);
    // `concludi` followed by a reload of the match row (its state or signatures changed).
    Esito concludiERicarica(const Lavoro& l);
    // Runs `scrivi` and queues the action's items in one transaction on the engine's database;
    // the failure that rolled it back (already logged), or nothing once committed.
    std::optional<Esito> inTransazione(Lavoro& l, const char* operazione, const std::function<void(RefereeDb&)>& scrivi);
    // Records a failure of operation `operazione` in the error log and gives the screen's outcome.
    Esito fallimento(const RefereeErrore& e, const char* operazione);
    // The values a caller may pass: sides "C"/"O", letters "A"/"B", times "HH:MM".
    static bool latoValido(const QString& co);
    static bool letteraValida(const QString& ab);
    static bool oraValida(const QString& hhmm);
    // A refusal of a value outside its set (a caller's mistake), noted in the debug log.
    static Esito valoreNonValido(const char* operazione, const QString& valore);
    Esito ruotaFormazione(const QString& ab, bool destra);
    void rilettureFallita(const RefereeErrore& e, const Lavoro& l);
    void impostaOccupato(bool occupato);
    // The screen's texts of a failure.
    static const QString kTestoDatabase;
    static const QString kTestoCoda;
    static const QString kTestoRilettura;
    // Re-reads the sets, line-ups, current set's events and sanctions of the match into `s`.
    void rileggiDatiSet(RefereeState& s, qint64 garaId) const;

    std::optional<Gara> garaCorrente() const;
    void impostaGaraCorrente(const Gara& gara);
    RefereeDb db() const;
    QDateTime adesso() const;
    void publish(const RefereeState& s);

    // Follow-ups of a point (inside the point's transaction).
    void _autoLiberoOutIfFrontRow(Lavoro& l, const QString& ab, const QString& co, int offset);
    void _checkSuggerimentoLibero(Lavoro& l, const QString& co, const QString& ab);
    void _checkCambioCampo(Lavoro& l, int puntiCasa, int puntiOspite);
    void _checkLimiteBattute(Lavoro& l);
    // The libero out rows and event of an action.
    void scriviLiberoOut(Lavoro& l, int libero, int magliaRientra, const QString& ab, const QString& co,
                         bool ricorsivo);
    void _creaSetSuccessivo(Lavoro& l, const FineSetInfo& fine, const SetGara& finito);

    QString nomeSquadra(const Gara& gara, const QString& ab) const;

    // ---- shared by the event operations (inside the action's transaction) ----
    // The current set's SetStato (0 without a set) and SetTerminato.
    static int statoSet(const Lavoro& l);
    static bool terminatoSet(const Lavoro& l);
    // Inserts an observation, queues its SalvaOsservazione; returns it with its id.
    Osservazione scriviOsservazione(Lavoro& l, Osservazione o);
    // Deletes a stored observation and queues its EliminaOsservazione.
    void cancellaOsservazione(Lavoro& l, const Osservazione& o);
    // Deletes through `cancellaOsservazione` every observation that satisfies the condition.
    void _eliminaOsservazioniConSync(Lavoro& l, const QString& condizione, const QVariantList& valori);
    // An observation of the current set with the set's score, the letter and the text.
    Osservazione osservazioneSet(const Lavoro& l, const QString& ab, const QString& testo) const;
    FineSetInfo perditaSetIn(Lavoro& l, const QString& co, std::optional<int> maglia,
                             const std::optional<QString>& motivoTipo, bool ricorsivo, bool skipObservation);
    void perditaGaraIn(Lavoro& l, const QString& co);
    void terminaGaraIn(Lavoro& l);
    struct ChiusuraSet {
        QString testoFine; // "yyyy-MM-dd HH:mm:ss"
        QString oraHHMM;
        QString dataOraIso;
        bool decisivo = false;
        bool inserisci = false;
        int offsetCasa = 0;
        int offsetOspite = 0;
        QString possesso;
        int casaPrima = 0;
        int ospitePrima = 0;
        int casa = 0;
        int ospite = 0;
        int numeroSet = 0;
        QString co;
        QString sx;
    };
    void _chiudiSetPerPerditaGara(Lavoro& l, const ChiusuraSet& c);
    // One undo step on set `numeroSet`, inside the caller's transaction: reverses and deletes its
    // last event and adds its items to `coda`. Returns the removed event, or none when the set had
    // none; `ricaricaRoster` is set when the rosters changed.
    std::optional<Scout> annullaUnEvento(RefereeDb& d, const Gara& gara, int numeroSet, QList<ElementoCoda>& coda,
                                         bool& ricaricaRoster);
    void ricaricaRose(qint64 garaId);
    // A team's liberos (`RefereeDb::leggiLiberi`), read again only once a roster row has changed
    // on the connection since (every side-out asks).
    QList<AtletaMotore> liberiDi(qint64 garaId, bool casa);

    ProviderScope& m_scope;
    RefereeState m_state;
    bool m_busy = false;
    std::optional<qint64> m_ultimaOsservazioneId;
    struct LiberiLetti {
        qint64 garaId = 0;
        quint64 versione = 0;
        QList<AtletaMotore> liberi;
    };
    std::optional<LiberiLetti> m_liberi[2]; // away team, home team
};
