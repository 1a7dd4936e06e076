#pragma once
// The match engine: one state holder carrying every operation on the match in play. Each operation
// writes its rows in one transaction, then queues its synchronisation items in order, then
// rebuilds the state from the database (the database is the truth) and publishes it.
//
// The operations are spread over several files by group:
//   referee_provider.cpp   loading, reloads, the single-action guard, notices, event writing
//   referee_punti.cpp      points, rotation, follow-ups, set-end detection
//   referee_set.cpp        first server, court sides, set start and end, next set, golden set
//   referee_formazione.cpp line-up editing
//   referee_libero.cpp     libero movements
//
// The database and the queue are synchronous (SQLite on the UI thread), so the operations are
// plain calls; only the single-action guard awaits, because a screen's guarded action may await.
// Operations that write return an error text: empty on success and on a silent refusal.

#include "core/network/sync_items.h"
#include "models/gara.h"
#include "models/osservazione.h"
#include "providers/referee_provider/referee_db.h"
#include "providers/referee_provider/referee_state.h"

#include <qcorotask.h>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class ProviderScope;

class RefereeCoda;

// One synchronisation item of an action, queued after the action's commit.
using ElementoCoda = std::function<DbStatus(RefereeCoda&)>;

// The outcome of a guarded action.
struct EsitoAzione {
    bool eseguita = false; // false: another guarded action was running, this one did not run
    QString errore;        // the action's error text; empty on success
};

class RefereeNotifier : public QObject {
    Q_OBJECT
public:
    explicit RefereeNotifier(ProviderScope& scope);
    ~RefereeNotifier() override;

    const RefereeState& state() const { return m_state; }

    // ---- loading and reads ----
    void loadGaraData(qint64 garaId);
    // Rebuilds sets, line-ups, the current set's events and the sanctions; keeps the set number.
    // The helpers whose names begin with "_" throw `RefereeErrore`; the operations catch it.
    void _reloadCurrentSetData();
    void _reloadCurrentGara();
    DbResult<QList<Scout>> loadAllScouts();
    DbResult<QList<Osservazione>> loadOsservazioni(qint64 garaId);

    // ---- single-action guard ----
    QCoro::Task<EsitoAzione> eseguiAzioneUtente(std::function<QCoro::Task<QString>()> azione);
    bool isBusy() const { return m_busy; }

    // ---- one-shot notices ----
    void clearLiberoAutoOutMessage();
    void clearCapitanoAutoAlertMessage();
    void clearCambioCampoAutoMessage();
    void clearCambioPallaAutoMessage();
    void clearSuggerimentoLibero();

    // ---- points ----
    QString registraPunto(const QString& co);
    static bool _isSetEndingPoint(const Gara& gara, const SetGara& set, int puntiCasa, int puntiOspite);
    // Marks the set end as pending when the score ends the current set in play.
    void _checkSetEnd(const Gara& gara, int puntiCasa, int puntiOspite,
                      std::optional<QString> squadraSanzionataCO = std::nullopt, int puntiNextSetCasa = 0,
                      int puntiNextSetOspite = 0);
    bool _isGaraTerminata(const Gara& gara, bool vinceCasa);
    void _ricontrollaFineSet();

    // ---- sets ----
    QString setPossessoPalla(const QString& ab);
    QString assegnaCampo(const QString& ab);
    QString iniziaSet(const QDateTime& ora);
    QString confermaFineSet(const QString& oraFine);
    QString annullaFineSet();
    QString annullaFineSetPrecedente();
    // Returns the new set's number, or the error.
    DbResult<int> creaGoldenSet(const Gara& gara);

    // ---- line-up editing ----
    QString insFormazione(const QString& ab, int maglia, int posizione);
    QString cancFormazione(const QString& ab, int maglia, int posizione);
    QString svuotaFormazione(const QString& ab);
    QString caricaFormazionePrec(const QString& ab, const QList<QPair<int, int>>& posizioneMaglia);
    QString ruotaFormazioneDX(const QString& ab);
    QString ruotaFormazioneSX(const QString& ab);
    QString modificaFormazioneAtleta(int magliaIn, int magliaOut, bool scambio, const QString& ab);

    // ---- libero ----
    struct MaglieAtleta {
        qint64 originale = 0;
        qint64 visualizzato = 0;
    };
    MaglieAtleta _risolviMaglieAtleta(qint64 maglia, qint64 garaId, const QString& co);
    QString registraLiberoOut(int libero, int magliaRientra, const QString& ab, const QString& co,
                                           bool ricorsivo = false);

    // ---- the undo (built on top of this unit) ----
    // Removes the last action of the current set. Until the undo is in place it refuses with an
    // error text and changes nothing.
    QString annullaUltimoScout();

Q_SIGNALS:
    void changed();

protected:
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
    };
    Lavoro nuovoLavoro(const Gara& gara) const;

    // An event filled with the current values of the action (left letter, set, time, score,
    // offsets, serving letter); the caller sets what the event changes.
    Scout eventoCorrente(const Lavoro& l, const QString& codice, std::optional<QString> squadra,
                         const QString& dettagli = QString(), bool ricorsivo = false) const;
    // Inserts the event, adds it to the action's events and queues its SalvaScout item.
    void scriviEvento(Lavoro& l, const Scout& evento, int setStato, bool setTerminato);

    // Queues the items in order; stops at the first failure and returns its text.
    QString accoda(const QList<ElementoCoda>& coda);
    // After the commit: queues the items, rebuilds the state and publishes it with the notices.
    // Returns the first error (the local write stays whatever happens here).
    QString concludi(const Lavoro& l);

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

    ProviderScope& m_scope;
    RefereeState m_state;
    bool m_busy = false;
    std::optional<qint64> m_ultimaOsservazioneId;
};
