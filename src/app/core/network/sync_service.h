#pragma once
// The synchroniser: the queue of changes the platform's server must learn, and the background
// sender that delivers the current match's queue to the server's Sync.asp page, one item at a time,
// in queueing order, each marked done only when the server echoes its identifier.
//
// One instance per process, reached as `scope.get<SyncService>()`. Creating it wires it to the
// session (platform domain, account), the current match and the connectivity.
//
// Local first: a caller writes its own rows and calls the queue operations inside ONE transaction
// of its own, so that the action and its items reach the disk together or not at all. A queue
// operation stores its row(s) of tblSincro (the link to the previous item read inside that same
// transaction) and returns its failure, on which the caller rolls back and fails the action. The
// pending count is published and the pass started from the event loop, after the caller's
// transaction has ended and after the screen has repainted what the action changed.
//
// A pass sends through the process's one HTTP client (connections kept alive), keeps the item in
// progress in memory, and marks each item done as soon as its echo arrives, before the next one
// is sent, in a way that survives a crash of the process without waiting for the disk (a note in
// the file's journal, folded into the file once per batch: see DatabaseHelper::segnaEcoRicevuta):
// after a crash only the item that was travelling goes out again. The status is published when a
// pass starts sending and when it ends, not per item.

#include "core/database/db_result.h"
#include "core/network/api_client.h"
#include "core/network/sync_items.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderScope;
class DatabaseHelper;
class QTimer;
struct Sincro;

// The service-wide status shown by the top bar.
enum class SyncStatus { idle, syncing, error, offline };
// The state of the current match's queue.
enum class SyncState { idle, syncing, error, blocked };

// The current match's synchronisation state (kept inside the service).
struct GaraSyncStatus {
    SyncState state = SyncState::idle;
    int pendingCount = 0;
    std::optional<QString> errorMessage;
    std::optional<QString> bloccoMessage;

    // `state` and `pendingCount` keep their values when not given; the messages are replaced.
    GaraSyncStatus copyWith(std::optional<SyncState> state = std::nullopt, std::optional<int> pendingCount = std::nullopt,
                            std::optional<QString> errorMessage = std::nullopt,
                            std::optional<QString> bloccoMessage = std::nullopt) const
    {
        return {state.value_or(this->state), pendingCount.value_or(this->pendingCount), std::move(errorMessage),
                std::move(bloccoMessage)};
    }
};

struct SyncConfig {
    static constexpr qint64 retryIntervalMs = 180'000; // an ordinary retry
    static constexpr qint64 requestTimeoutMs = 30'000; // one Sync.asp request
    static constexpr int maxLunghezzaGet = 1500;        // longer addresses go as a POST
    static constexpr qint64 maxTentativi = 500;
    // Pending items read at once by a pass.
    static constexpr int letturaItems = 32;
};

// ---- end-of-match requests ----

enum class ElaboraEsito { ok, errore, blocco };
struct ElaboraResult {
    ElaboraEsito esito = ElaboraEsito::ok;
    std::optional<QString> messaggio;
};

enum class FirmaDigitaleAzione { richiestaAliasPin, richiestaOtp, elaboraGaraTerminata, errore };
// One answer of the digital-signature exchange. `alias` and `pin` are what the server holds for the
// referee, offered for confirmation: shown by the caller, never stored or logged.
struct FirmaDigitaleRisposta {
    FirmaDigitaleAzione azione = FirmaDigitaleAzione::errore;
    std::optional<QString> messaggio;
    std::optional<QString> alias;
    std::optional<QString> pin;
};
// A digital-signature call: the server's answer, or the failure of the request (a time-out, a
// network error, a status other than 200, an answer that is not a JSON object), as a text that
// never contains the PIN or the one-time code.
struct FirmaDigitaleEsito {
    std::optional<FirmaDigitaleRisposta> risposta;
    QString errore;
    bool ok() const { return risposta.has_value(); }
};

class SyncService : public QObject {
    Q_OBJECT
public:
    explicit SyncService(ProviderScope& scope);
    ~SyncService() override;

    DatabaseHelper& db;
    bool isOffline() const { return m_isOffline; }

    // ---- wiring (called by the session, the current match and the connectivity) ----
    void setDominioPiattaforma(const std::optional<QString>& dominio);
    void setUtenteId(std::optional<qint64> utenteId);
    // Makes the match current (none allowed), refreshes the count, and sends its queue.
    void updatePendingCount(std::optional<qint64> garaId);
    void resetBlocked();
    void setOffline(bool offline);
    // Kicks the queue (application back in the foreground, final result screen): cancels the
    // retry timer unless a pass runs. A running pause is never shortened.
    void forceProcess();
    // One queue pass. Nobody needs to wait for it; at most one runs at a time.
    QCoro::Task<void> processQueue();
    // Stops the retry timer; nothing more is published.
    void dispose();

    // Last values published (for readers that arrive after a publication).
    SyncStatus status() const { return m_status; }
    int pendingCount() const { return m_pendingCount; }
    const GaraSyncStatus& garaStatus() const { return m_garaStatus; }
    std::optional<qint64> currentGaraId() const { return m_currentGaraId; }
    bool isProcessing() const { return m_isProcessing; }
    // The item being sent now, if any.
    std::optional<qint64> sincroInElaborazione() const { return m_inElaborazione; }

    // ---- queue operations ----
    // Each stores one item (two for a signature on a fresh scoresheet) of the given match and
    // starts a pass unless the match is a test match or the service is offline. The error of the
    // store reaches the caller; the caller's own rows stay as they are.

    // The common path of every query-form item.
    DbStatus addSync(const QString& cosa, const SyncGaraRef& gara, const SyncPairs& pairs,
                     const SyncPairs& noteGaraParams = {});

    // Match setup.
    DbStatus queueSorteggio(const SyncGaraRef& gara);
    DbStatus queueUfficialiGara(const SyncGaraRef& gara, const QString& ug1, const QString& ug2, const QString& ugs);
    DbStatus queueConCambioCampo(const SyncGaraRef& gara, bool conCambioCampo);
    struct PersonaSJOpzioni {
        std::optional<bool> isCasa;
        QString sesso;
        QString dataNascita; // as entered (d/m/y or y-m-d)
        QString comitato;
        SyncPairs noteGaraParams;
    };
    DbStatus queueInsertPersonaSJ(const SyncGaraRef& gara, const QString& matricola, const QString& nome,
                                  int rifTipoPersona, const PersonaSJOpzioni& opzioni = {});

    // Rosters.
    DbStatus queueInsertAtleta(const SyncGaraRef& gara, bool isCasa, const QString& matricola, int numeroMaglia,
                               bool capitano, bool libero1, bool libero2, const SyncPairs& noteGaraParams = {});
    DbStatus queueModificaAtleta(const SyncGaraRef& gara, bool isCasa, const QString& matricola, int numeroMaglia,
                                 bool capitano, bool libero1, bool libero2, const SyncPairs& noteGaraParams = {});
    DbStatus queueTogliAtleta(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                              const SyncPairs& noteGaraParams = {});
    DbStatus queueEliminaAtleta(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                const SyncPairs& noteGaraParams = {});
    // `matricola` none clears the role (the word null goes to the server).
    DbStatus queueAssegnaTesserato(const SyncGaraRef& gara, bool isCasa, const std::optional<QString>& matricola,
                                   const QString& ruolo, const SyncPairs& noteGaraParams = {});
    DbStatus queueAssegnaNuovoTesserato(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                        const QString& nome, const SyncPairs& noteGaraParams, const QString& ruolo);
    DbStatus queueEliminaTesserato(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                   const QString& ruolo);

    // Match engine.
    DbStatus queueInsSet(const SyncGaraRef& gara, int setNumero, const QString& squadraSxAB, bool decisivo);
    DbStatus queuePossessoPalla(const SyncGaraRef& gara, int setNumero, const QString& squadraAB);
    DbStatus queueRuotaFormazioneDX(const SyncGaraRef& gara, bool isCasa, int setNumero);
    DbStatus queueRuotaFormazioneSX(const SyncGaraRef& gara, bool isCasa, int setNumero);
    DbStatus queueSvuotaFormazione(const SyncGaraRef& gara, bool isCasa, int setNumero);
    DbStatus queueInsFormazione(const SyncGaraRef& gara, bool isCasa, int maglia, int setNumero, int posizione);
    DbStatus queueCancFormazione(const SyncGaraRef& gara, bool isCasa, int maglia, int setNumero, int posizione);
    // `formazione`: (position, shirt) in the order to send.
    DbStatus queueInsFormazionePrec(const SyncGaraRef& gara, bool isCasa, int setNumero,
                                    const QList<std::pair<int, int>>& formazione);
    DbStatus queueSalvaScout(const SyncGaraRef& gara, const SyncItems::ScoutSync& scout);
    DbStatus queueEliminaScout(const QString& codice, const SyncGaraRef& gara,
                               const SyncItems::EliminaScoutOpzioni& opzioni = {});
    // `dataOra` in the sync form ("yyyyMMdd HH:mm:ss"); `punteggio` as "home-away".
    DbStatus queueModificaFormazioneAtleta(const SyncGaraRef& gara, int magliaIn, int magliaOut, bool isCasa,
                                           const QString& squadraAB, int setNumero, const QString& dataOra,
                                           const QString& punteggio);

    // Signatures and scoresheet state.
    DbStatus queueAnnullaFirma(const SyncGaraRef& gara, const QString& quale);
    // True when the item was queued (the scoresheet state was 0 and is now 1).
    bool queueModificaStatoReferto(const SyncGaraRef& gara);
    DbStatus queueFirma(const QString& valore, const SyncGaraRef& gara, const QString& quale,
                        const SyncPairs& extraPostParams = {});
    DbStatus queueAnnullaFirme(const SyncGaraRef& gara);

    // ---- end of the match ----
    // Asks the server to process the finished match. Never fails: the outcome says what happened.
    QCoro::Task<ElaboraResult> elaboraGaraTerminata(SyncGaraRef gara);
    // One step of the digital signature; give both `alias` and `pin`, or `otp`, or neither.
    QCoro::Task<FirmaDigitaleEsito> firmaDigitale(SyncGaraRef gara, QString arbitroNome, QString arbitroMatricola,
                                                  std::optional<QString> alias = std::nullopt,
                                                  std::optional<QString> pin = std::nullopt,
                                                  std::optional<QString> otp = std::nullopt);
    DbResult<qint64> contaSincronizzazioniPendenti(qint64 garaId);

signals:
    // statusStream: every status published (repeats included).
    void statusChanged(SyncStatus status);
    // pendingCountStream: the current match's pending items, on every refresh.
    void pendingCountChanged(int count);
    // blockMessageStream: the server's block text, once per block answer.
    void blockMessage(const QString& message);
    // versioneMessageStream: the server's version text, at most once per process.
    void versioneMessage(const QString& message);

protected:
    bool event(QEvent* e) override;

private:
    // A failure of one item on the server's side (status, answer not JSON, identifier not echoed).
    struct ErroreServer {
        QString message;
        QString text() const { return QStringLiteral("Exception: ") + message; }
    };
    struct EsitoRisposta {
        bool completato = false;
        std::optional<ErroreServer> erroreServer;
    };

    void _wire();
    void _tryProcessQueue();
    // One item's request, started (the task is already on its way); none when the portal or the
    // user is not known yet (a retry is scheduled).
    std::optional<QCoro::Task<ApiResult>> _inviaSincronizzazione(const Sincro& item);
    // What the answer means for the item: true when it is done; otherwise its failure is recorded
    // and the retry scheduled. `dbInvio` is the platform file that was open when it was sent.
    bool _esitoSincronizzazione(const Sincro& item, const std::optional<QString>& dbInvio, const ApiResult& r);
    EsitoRisposta _gestisciRispostaServer(const Sincro& item, const QJsonObject& risposta);
    void _mettiInPausa(qint64 sincroId);
    void _updateGaraStatus(const GaraSyncStatus& status);
    void _updatePendingCount(int count);
    void _refreshPendingCount();
    void _updateSyncStatus(SyncStatus status);
    void _scheduleRetry(qint64 nominalMs);
    bool _isCurrentGaraTest();
    void _afterQueued(const SyncGaraRef& gara, bool checkBlocked = false);
    void _kick();
    DbResult<SyncChain> _chainOf(const SyncGaraRef& gara);
    DbStatus _store(const SyncGaraRef& gara, const QString& dati);
    DbStatus _queueQuery(const SyncGaraRef& gara, const QString& cosa, const SyncPairs& pairs);
    void _startPass();
    void _log(const QString& message);
    void _setStatoReferto(qint64 garaId, qint64 stato);
    static qint64 _pausaTierMs(int conteggio);
    // The address of an item up to its identifier, and its part after it.
    struct Indirizzo {
        QString dominio, versione, prefisso, utente;
        qint64 utenteId = 0;
    };
    const Indirizzo& _indirizzo();

    ProviderScope& m_scope;
    QTimer* m_retryTimer = nullptr;
    bool m_isProcessing = false;
    bool m_isOffline = false;
    bool m_disposed = false;
    QSet<qint64> m_gareBloccate;
    std::optional<QString> m_dominioPiattaforma;
    std::optional<qint64> m_utenteId;
    std::optional<qint64> m_currentGaraId;
    std::optional<std::optional<qint64>> m_garaVista; // the match last seen from the current-match holder
    SyncStatus m_status = SyncStatus::idle;
    int m_pendingCount = 0;
    GaraSyncStatus m_garaStatus;
    bool m_versioneNotificata = false;
    std::optional<qint64> m_pausaSincroId;
    std::optional<qint64> m_pausaInizio; // ms since the epoch
    int m_pausaConteggio = 0;
    bool m_kickQueued = false;
    bool m_kickStart = false;
    bool m_kickRinviato = false; // the kick has made its first hop
    std::optional<std::pair<qint64, bool>> m_garaTest; // the current match and whether it is a test match
    std::optional<qint64> m_inElaborazione;
    Indirizzo m_indirizzo; // built again only when the platform, the user or the version changes
};
