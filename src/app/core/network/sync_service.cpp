#include "core/network/sync_service.h"

#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/network/net_log.h"
#include "core/utils/error_hooks.h"
#include "core/utils/error_logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/provider_scope.h"
#include "core/sources.h"
#include "models/sincro.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QDateTime>
#include <QScopeGuard>
#include <QTimer>

#include <charconv>

namespace {

const QString kTagSync = QStringLiteral("SYNC");
const QString kPost = QStringLiteral("|POST|");

// Clears the pass flag whatever way the pass ends (the service may be gone by then).
struct PassGuard {
    QPointer<SyncService> service;
    bool* flag;
    ~PassGuard()
    {
        if (service)
            *flag = false;
    }
};

QString jsonText(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull())
        return QStringLiteral("null");
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        const auto i = static_cast<qint64>(d);
        if (static_cast<double>(i) == d)
            return QString::number(i);
        return QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromUtf8(QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                 .toJson(QJsonDocument::Compact));
}

// The portal's plain echo of an item, byte for byte: {"SincroId":"12"} or {"SincroId":12}. Read as
// JSON it holds nothing but the identifier, so it means what reading it would mean; any other
// answer is read as JSON.
bool echoDiretto(const QByteArray& body, qint64 sincroId)
{
    static constexpr QByteArrayView kInizio(R"({"SincroId":)");
    if (!body.startsWith(kInizio) || !body.endsWith('}'))
        return false;
    QByteArrayView valore = QByteArrayView(body).sliced(kInizio.size(), body.size() - kInizio.size() - 1);
    if (valore.size() >= 2 && valore.front() == '"' && valore.back() == '"')
        valore = valore.sliced(1, valore.size() - 2);
    char cifre[24];
    const auto fine = std::to_chars(cifre, cifre + sizeof cifre, sincroId).ptr;
    return valore == QByteArrayView(cifre, fine - cifre);
}

bool isNonEmpty(const std::optional<QString>& s)
{
    return s && !s->isEmpty();
}

} // namespace

SyncService::SyncService(ProviderScope& scope)
    : db(scope.get<DatabaseHelper>())
    , m_scope(scope)
{
    // The services a pass uses outlive it (the scope destroys in reverse order of creation).
    scope.get<NetLog>();
    scope.get<ApiClient>();
    scope.get<ErrorLogger>();
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    // A pause must never end early (coarse timers may fire 5% before their time).
    m_retryTimer->setTimerType(Qt::PreciseTimer);
    connect(m_retryTimer, &QTimer::timeout, this, [this] { _startPass(); });
    _wire();
}

void SyncService::_wire()
{
    // Each listener runs at once with the current value, then on every change.
    auto& auth = m_scope.get<SessionSource>();
    auto onAuth = [this, &auth] {
        setDominioPiattaforma(auth.dominioPiattaforma());
        setUtenteId(auth.utenteId());
    };
    connect(&auth, &SessionSource::changed, this, onAuth);
    onAuth();

    auto& gara = m_scope.get<MatchSource>();
    auto onGara = [this, &gara] {
        const std::optional<qint64> id = gara.garaId();
        if (!m_garaVista || *m_garaVista != id)
            resetBlocked();
        m_garaVista = id;
        updatePendingCount(id);
    };
    connect(&gara, &MatchSource::changed, this, onGara);
    onGara();

    auto& rete = m_scope.get<ConnectivitySource>();
    auto onRete = [this, &rete] {
        if (const auto internet = rete.hasInternet())
            setOffline(!*internet);
    };
    connect(&rete, &ConnectivitySource::changed, this, onRete);
    onRete();
}

SyncService::~SyncService() = default;

void SyncService::dispose()
{
    m_retryTimer->stop();
    m_disposed = true;
}

void SyncService::_log(const QString& message)
{
    m_scope.get<NetLog>().log(message, kTagSync);
}

// ---- wiring ----------------------------------------------------------------------------------

void SyncService::setDominioPiattaforma(const std::optional<QString>& dominio)
{
    m_dominioPiattaforma = dominio;
    m_scope.get<ErrorLogger>().setDominioPiattaforma(dominio);
    // The connectivity check also resolves the platform's host.
    m_scope.get<ConnectivitySource>().setDominioPiattaforma(dominio.value_or(QString()));
    if (isNonEmpty(dominio))
        _tryProcessQueue();
}

void SyncService::setUtenteId(std::optional<qint64> utenteId)
{
    m_utenteId = utenteId;
    m_scope.get<ErrorLogger>().utenteId = utenteId;
    if (utenteId)
        _tryProcessQueue();
}

void SyncService::updatePendingCount(std::optional<qint64> garaId)
{
    m_currentGaraId = garaId;
    m_garaTest.reset();
    _refreshPendingCount();
    if (garaId && m_pendingCount > 0 && !m_gareBloccate.contains(*garaId))
        _tryProcessQueue();
}

void SyncService::resetBlocked()
{
    m_gareBloccate.clear();
    m_garaStatus = GaraSyncStatus{};
}

void SyncService::setOffline(bool offline)
{
    const bool wasOffline = m_isOffline;
    m_isOffline = offline;
    if (offline) {
        _updateSyncStatus(SyncStatus::offline);
        return;
    }
    if (wasOffline || m_status == SyncStatus::offline)
        _updateSyncStatus(SyncStatus::idle);
    _tryProcessQueue();
}

void SyncService::forceProcess()
{
    if (m_isProcessing)
        return;
    m_retryTimer->stop();
    _tryProcessQueue();
}

void SyncService::_tryProcessQueue()
{
    if (m_disposed || m_isOffline || m_isProcessing)
        return;
    if (!isNonEmpty(m_dominioPiattaforma))
        return;
    // The error log goes up beside the pass.
    fireAndForget(m_scope.get<ErrorLogger>().sincronizzaErrori());
    if (m_utenteId)
        _startPass();
}

void SyncService::_startPass()
{
    if (m_disposed)
        return;
    // A pass started by something else while an action's kick is still on its way publishes the
    // count with that action's items, not the one read before them.
    if (m_kickQueued)
        _refreshPendingCount();
    // Nobody waits for a pass; the task frees itself when it ends.
    fireAndForget(processQueue());
}

void SyncService::_scheduleRetry(qint64 delayMs)
{
    if (m_disposed)
        return;
    m_retryTimer->start(static_cast<int>(std::max<qint64>(0, delayMs)));
}

qint64 SyncService::_pausaTierMs(int conteggio)
{
    if (conteggio <= 1)
        return 20'000;
    if (conteggio == 2)
        return 60'000;
    return 180'000;
}

void SyncService::_mettiInPausa(qint64 sincroId)
{
    if (m_pausaSincroId == sincroId) {
        ++m_pausaConteggio;
    } else {
        m_pausaConteggio = 1;
        m_pausaSincroId = sincroId;
    }
    m_pausaInizio = m_scope.clock().nowMs();
}

// ---- published state ---------------------------------------------------------------------------

void SyncService::_updateSyncStatus(SyncStatus status)
{
    m_status = status;
    if (!m_disposed)
        emit statusChanged(status);
}

void SyncService::_updateGaraStatus(const GaraSyncStatus& status)
{
    m_garaStatus = status;
    switch (status.state) {
    case SyncState::idle:
        _updateSyncStatus(m_isOffline ? SyncStatus::offline : SyncStatus::idle);
        break;
    case SyncState::syncing:
        _updateSyncStatus(SyncStatus::syncing);
        break;
    case SyncState::error:
        _updateSyncStatus(SyncStatus::error);
        break;
    case SyncState::blocked:
        _updateSyncStatus(SyncStatus::idle);
        break;
    }
    _updatePendingCount(status.pendingCount);
}

void SyncService::_updatePendingCount(int count)
{
    m_pendingCount = count;
    m_garaStatus.pendingCount = count;
    if (!m_disposed)
        emit pendingCountChanged(count);
}

void SyncService::_refreshPendingCount()
{
    if (!m_currentGaraId || _isCurrentGaraTest()) {
        _updatePendingCount(0);
        return;
    }
    const auto count = db.countSincronizzazioniPendenti(*m_currentGaraId);
    if (!count.ok())
        return;
    _updatePendingCount(static_cast<int>(std::max<qint64>(0, *count)));
}

bool SyncService::_isCurrentGaraTest()
{
    if (!m_currentGaraId)
        return false;
    // Read once per current match (a match's unlock code does not change).
    if (m_garaTest && m_garaTest->first == *m_currentGaraId)
        return m_garaTest->second;
    const auto conn = db.database();
    if (!conn.ok())
        return false;
    QSqlQuery q(*conn);
    q.prepare(QStringLiteral("SELECT GaraCodiceSbloccoReferto FROM tblGara WHERE GaraId = ?"));
    q.addBindValue(*m_currentGaraId);
    if (!q.exec())
        return false; // not remembered: read again next time
    const bool test = q.next() && !q.isNull(0) && q.value(0).toString() == QLatin1String(kCodiceGaraTest);
    m_garaTest = std::make_pair(*m_currentGaraId, test);
    return test;
}

void SyncService::_setStatoReferto(qint64 garaId, qint64 stato)
{
    const auto conn = db.database();
    if (!conn.ok())
        return;
    QSqlQuery q(*conn);
    q.prepare(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = ? WHERE GaraId = ?"));
    q.addBindValue(stato);
    q.addBindValue(garaId);
    q.exec();
}

DbResult<qint64> SyncService::contaSincronizzazioniPendenti(qint64 garaId)
{
    return db.countSincronizzazioniPendenti(garaId);
}

// ---- the pass ----------------------------------------------------------------------------------

QCoro::Task<void> SyncService::processQueue()
{
    if (m_isProcessing || m_isOffline || m_disposed)
        co_return;
    m_isProcessing = true;
    QPointer<SyncService> self(this);
    PassGuard guard{self, &m_isProcessing};

    if (!isNonEmpty(m_dominioPiattaforma) || !m_currentGaraId)
        co_return;
    if (m_gareBloccate.contains(*m_currentGaraId))
        co_return;
    m_garaTest.reset(); // read afresh once per pass
    if (_isCurrentGaraTest())
        co_return;

    // A database failure outside the handling of one item.
    auto onDbError = [this](const DbError& e) {
        if (e.message.contains(QLatin1String("database_closed")) || e.kind == DbError::Kind::State) {
            _log(QStringLiteral("processQueue interrotto: DB piattaforma chiuso (cambio piattaforma)"));
            _updateGaraStatus(m_garaStatus.copyWith(SyncState::idle));
            return;
        }
        _log(QStringLiteral("processQueue errore DB: ") + e.message);
        m_scope.get<ErrorLogger>().logError(QStringLiteral("processQueue: ") + e.message, std::nullopt,
                                            TipoErrore::database);
        _scheduleRetry(m_scope.clock().ms(SyncConfig::retryIntervalMs));
    };

    if (const auto st = db.sistemaSincroAppese(); !st.ok()) {
        onDbError(st.error());
        co_return;
    }

    bool inviando = false; // the syncing state has been published by this pass
    // The next items of the match, read a few at a time (reading costs more per statement than
    // per row); read again when used up, so that items queued meanwhile follow in their order.
    QList<Sincro> prossimi;
    qint64 prossimiGara = 0;
    for (;;) {
        if (!m_currentGaraId)
            break;
        const qint64 garaId = *m_currentGaraId;
        if (prossimiGara != garaId)
            prossimi.clear();
        if (prossimi.isEmpty()) {
            auto next = db.getProssimeSincronizzazioni(garaId, 0, SyncConfig::letturaItems);
            if (!next.ok()) {
                onDbError(next.error());
                break;
            }
            prossimi = std::move(*next);
            prossimiGara = garaId;
        }
        if (prossimi.isEmpty()) {
            _updateGaraStatus(m_garaStatus.copyWith(SyncState::idle));
            break;
        }
        const Sincro item = prossimi.takeFirst();
        if (item.tentativo > SyncConfig::maxTentativi) {
            _updateGaraStatus(m_garaStatus.copyWith(SyncState::error, std::nullopt,
                                                    QStringLiteral("Superati i tentativi massimi")));
            break;
        }
        if (item.id && m_pausaSincroId == item.id && m_pausaInizio) {
            const qint64 tier = m_scope.clock().ms(_pausaTierMs(m_pausaConteggio));
            const qint64 elapsed = m_scope.clock().nowMs() - *m_pausaInizio;
            if (elapsed < tier) {
                _scheduleRetry(tier - elapsed);
                break;
            }
        }
        if (!inviando) {
            inviando = true;
            _updateGaraStatus(m_garaStatus.copyWith(SyncState::syncing));
        }
        // In progress in memory only: a durable mark per item would cost a commit per item, and an
        // item whose pass was cut short is simply pending at the next pass.
        m_inElaborazione = item.id;
        const std::optional<QString> dbInvio = db.platformDatabaseName();
        auto send = _inviaSincronizzazione(item);
        if (!send) {
            m_inElaborazione.reset();
            break;
        }
        if (prossimi.isEmpty() && item.id && !send->isReady()) {
            // While the request travels (the task runs up to it at once): the items after this
            // one, which are next if it is echoed, and are dropped with the pass if it is not.
            // Items queued later than this read come with the next one, still in their order.
            if (auto next = db.getProssimeSincronizzazioni(garaId, *item.id, SyncConfig::letturaItems); next.ok())
                prossimi = std::move(*next);
        }
        const ApiResult risposta = co_await std::move(*send);
        if (!self || m_disposed)
            co_return;
        m_inElaborazione.reset();
        if (!_esitoSincronizzazione(item, dbInvio, risposta))
            break; // and the items read ahead are read again by the next pass
        // Done: marked at once, before anything else is sent, so that a crash from here on never
        // sends it again (a power cut may, for the marks since the last synced commit).
        if (const auto st = db.segnaEcoRicevuta(*item.id, item.rifGara); !st.ok()) {
            onDbError(st.error());
            break;
        }
        _refreshPendingCount();
    }
    // The pass's marks still in the journal go into the file now (each read of a next batch
    // has folded those before it); if they cannot, the next read of the queue tries again.
    if (const auto st = db.versaEchi(); !st.ok())
        _log(QStringLiteral("processQueue: conferme non registrate nel database: ") + st.errorMessage());
}

const SyncService::Indirizzo& SyncService::_indirizzo()
{
    // The same for every item of a pass, and most often of the whole session.
    const QString versione = AppConstants::versione();
    if (m_indirizzo.prefisso.isEmpty() || m_indirizzo.dominio != *m_dominioPiattaforma
        || m_indirizzo.versione != versione || m_indirizzo.utenteId != *m_utenteId) {
        m_indirizzo.dominio = *m_dominioPiattaforma;
        m_indirizzo.versione = versione;
        m_indirizzo.utenteId = *m_utenteId;
        m_indirizzo.prefisso = Endpoints::sync(m_indirizzo.dominio) + QStringLiteral("?versione=")
                               + SyncItems::encodeComponent(AppConstants::versioneServerDa(versione))
                               + QStringLiteral("&SincroId=");
        m_indirizzo.utente = QStringLiteral("&UtenteId=") + QString::number(m_indirizzo.utenteId);
    }
    return m_indirizzo;
}

std::optional<QCoro::Task<ApiResult>> SyncService::_inviaSincronizzazione(const Sincro& item)
{
    if (!isNonEmpty(m_dominioPiattaforma) || !m_utenteId) {
        _scheduleRetry(m_scope.clock().ms(2000));
        return std::nullopt;
    }
    // The request: the item's query part after the common pairs; a form-post item carries its
    // body after the first "|POST|".
    const QString dati = item.dati.value_or(QString());
    QString queryPart = dati;
    std::optional<QString> body;
    if (dati.contains(QLatin1Char('|'))) {
        if (const int p = dati.indexOf(kPost); p >= 0) {
            queryPart = dati.left(p);
            const QString rest = dati.mid(p + kPost.size());
            const int q = rest.indexOf(kPost);
            body = q >= 0 ? rest.left(q) : rest;
        }
    }
    // The common pairs always stay in the address.
    const Indirizzo& parti = _indirizzo();
    QString common;
    common.reserve(parti.prefisso.size() + 20 + parti.utente.size());
    common += parti.prefisso;
    common += QString::number(item.id.value_or(0));
    common += parti.utente;
    QString address;
    if (queryPart.isEmpty()) {
        address = common;
    } else {
        address.reserve(common.size() + 1 + queryPart.size());
        address += common;
        address += QLatin1Char('&');
        address += queryPart;
    }

    // Through the process's one client: its connections stay open from one item to the next.
    ApiClient& api = m_scope.get<ApiClient>();
    if (!body && address.size() <= SyncConfig::maxLunghezzaGet)
        return api.getEncoded(address.toUtf8());
    ApiClient::PostOptions postOptions;
    postOptions.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // A form post sends its body; an item too long for an address sends its query part as one.
    QString b = body ? *body : queryPart;
    b.replace(QLatin1Char('+'), QLatin1String("%2B"));
    const QByteArray destinazione = body ? address.toUtf8() : common.toUtf8();
    return api.postEncoded(destinazione, b, postOptions);
}

bool SyncService::_esitoSincronizzazione(const Sincro& item, const std::optional<QString>& dbInvio, const ApiResult& r)
{
    const qint64 sincroId = item.id.value_or(0);
    // Another platform's file is open now: the answer is not this file's to record.
    const auto altraPiattaforma = [&] {
        if (db.platformDatabaseName() == dbInvio)
            return false;
        _log(QStringLiteral("Esito SincroId=") + QString::number(sincroId)
             + QStringLiteral(" scartato: piattaforma cambiata durante l'invio"));
        return true;
    };
    if (altraPiattaforma())
        return false;
    std::optional<ErroreServer> erroreServer;
    std::optional<NetError> erroreRete;
    if (!r.ok()) {
        erroreRete = *r.error;
    } else if (r.response.statusCode != 200) {
        erroreServer = ErroreServer{QStringLiteral("HTTP ") + QString::number(r.response.statusCode)};
    } else if (echoDiretto(r.response.body, sincroId)) {
        // Marked done by the pass, with its batch, as the same answer read as JSON would be.
        return true;
    } else {
        QJsonParseError pe;
        const auto doc = r.response.json(&pe);
        if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
            erroreServer = ErroreServer{QStringLiteral("Risposta non JSON: ") + r.response.testo().left(100)};
        } else {
            const auto esito = _gestisciRispostaServer(item, doc.object());
            if (!esito.erroreServer)
                return esito.completato;
            erroreServer = esito.erroreServer;
            if (altraPiattaforma()) // the answer's handling tells the screens, which may switch
                return false;
        }
    }

    // The failure of this item: pause on a time-out or a server-side failure, otherwise retry later.
    const bool pausa = erroreServer || (erroreRete && erroreRete->kind == NetErrorKind::Timeout);
    const QString testo = erroreServer ? erroreServer->text() : erroreRete->text();
    if (pausa)
        _mettiInPausa(sincroId);
    if (const auto st = db.setSincroErrore(sincroId, testo, item.tentativo + 1); !st.ok())
        _log(QStringLiteral("processQueue errore DB: ") + st.errorMessage());
    _updateGaraStatus(m_garaStatus.copyWith(SyncState::error, std::nullopt, testo));
    _scheduleRetry(pausa ? m_scope.clock().ms(_pausaTierMs(m_pausaConteggio))
                         : m_scope.clock().ms(SyncConfig::retryIntervalMs));
    return false;
}

SyncService::EsitoRisposta SyncService::_gestisciRispostaServer(const Sincro& item, const QJsonObject& risposta)
{
    const qint64 sincroId = item.id.value_or(0);
    if (risposta.contains(QLatin1String("msgVersione"))) {
        const QString msg = jsonText(risposta.value(QLatin1String("msgVersione")));
        (void)db.resetSincronizzazione(sincroId);
        _log(QStringLiteral("Sync ferma: msgVersione dal server"));
        _updateGaraStatus(m_garaStatus.copyWith(SyncState::error, std::nullopt, msg));
        if (!m_versioneNotificata && !msg.isEmpty()) {
            m_versioneNotificata = true;
            emit versioneMessage(msg);
        }
        _scheduleRetry(m_scope.clock().ms(SyncConfig::retryIntervalMs));
        return {};
    }
    if (risposta.contains(QLatin1String("msgBloccoSincro"))) {
        const QString msg = jsonText(risposta.value(QLatin1String("msgBloccoSincro")));
        m_gareBloccate.insert(item.rifGara);
        (void)db.atomicamente([&]() -> DbStatus {
            (void)db.resetSincronizzazione(sincroId);
            _setStatoReferto(item.rifGara, -1);
            return {};
        });
        _refreshPendingCount();
        _updateGaraStatus(m_garaStatus.copyWith(SyncState::blocked, std::nullopt, std::nullopt, msg));
        emit blockMessage(msg);
        return {};
    }
    if (risposta.value(QLatin1String("act")).toString() == QLatin1String("resync")
        && risposta.contains(QLatin1String("SincroIdMancante"))) {
        const QJsonValue v = risposta.value(QLatin1String("SincroIdMancante"));
        const QString ricevuto = jsonText(v);
        bool isNumber = false;
        const qint64 mancante = ricevuto.toLongLong(&isNumber);
        // The bookkeeping of the answer in one transaction.
        (void)db.atomicamente([&]() -> DbStatus {
            bool esiste = false;
            if (isNumber) {
                const auto e = db.esisteSincronizzazione(mancante, item.rifGara);
                esiste = e.ok() && *e;
            }
            if (esiste) {
                (void)db.resetSincronizzazione(mancante);
            } else {
                const QString dati = item.dati.value_or(QString());
                QString nuovi = dati;
                static const QRegularExpression re(QStringLiteral("SincroIdPrecedente=\\d*"));
                const auto m = re.match(nuovi);
                if (m.hasMatch())
                    nuovi.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("PrimoSincro=1"));
                _log(QStringLiteral("Resync: SincroId mancante ") + ricevuto + QStringLiteral(" non presente, SincroId ")
                     + QString::number(sincroId) + QStringLiteral(" inviata come PrimoSincro"));
                if (nuovi != dati)
                    (void)db.aggiornaDatiSincronizzazione(sincroId, nuovi);
            }
            (void)db.resetSincronizzazione(sincroId);
            (void)db.setTentativoSincronizzazione(sincroId, item.tentativo + 1);
            return {};
        });
        _scheduleRetry(m_scope.clock().ms(item.tentativo >= 3 ? 30'000 : 1'000));
        return {};
    }
    const QString ricevuto = jsonText(risposta.value(QLatin1String("SincroId")));
    if (ricevuto == QString::number(sincroId)) {
        // Marked done by the pass, with its batch; the state goes back to idle when the pass ends.
        return {true, std::nullopt};
    }
    return {false, ErroreServer{QStringLiteral("SincroId non corrispondente: atteso=") + QString::number(sincroId)
                                + QStringLiteral(", ricevuto=") + ricevuto}};
}

// ---- queue operations --------------------------------------------------------------------------

DbResult<SyncChain> SyncService::_chainOf(const SyncGaraRef& gara)
{
    auto last = db.getUltimoSincroId(gara.garaId, gara.codiceSbloccoReferto);
    if (!last.ok())
        return last.error();
    return SyncChain(*last);
}

DbStatus SyncService::_store(const SyncGaraRef& gara, const QString& dati)
{
    const auto id = db.addSincronizzazione(gara.garaId, dati);
    if (!id.ok())
        return id.error();
    return {};
}

DbStatus SyncService::_queueQuery(const SyncGaraRef& gara, const QString& cosa, const SyncPairs& pairs)
{
    const auto chain = _chainOf(gara);
    if (!chain.ok())
        return chain.error();
    return _store(gara, SyncItems::buildSincroDati(gara.codiceSbloccoReferto, gara.garaIdPortalePerSincro(), cosa,
                                                   pairs, *chain, m_scope.clock().nowMs()));
}

namespace {
// The kick that follows an action's items goes behind the repaint of what the action changed, so
// the scorer sees the point before the pending count is read and a pass is started. It is posted
// below Qt::LowEventPriority, the priority of a window's repaint request, and makes two hops: a
// repaint that the action asked for directly is already queued and goes first; one asked for by
// the layouts that the action changed is queued while the first hop's turn runs, and the second
// hop is queued behind it.
const QEvent::Type kEventoKick = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr int kPrioritaKick = Qt::LowEventPriority - 1;
} // namespace

void SyncService::_afterQueued(const SyncGaraRef& gara, bool checkBlocked)
{
    const bool start = !(gara.isTest() || m_isOffline || (checkBlocked && m_gareBloccate.contains(gara.garaId)));
    m_kickStart = m_kickStart || start;
    if (m_kickQueued)
        return;
    m_kickQueued = true;
    // The caller may still be inside the transaction that holds this item together with its action:
    // the count is published and the pass started from the event loop, once that transaction has
    // been committed (or rolled back) and the screen repainted. The items of the actions made
    // meanwhile make one kick.
    m_kickRinviato = false;
    QCoreApplication::postEvent(this, new QEvent(kEventoKick), kPrioritaKick);
}

bool SyncService::event(QEvent* e)
{
    if (e->type() == kEventoKick) {
        if (!std::exchange(m_kickRinviato, true))
            QCoreApplication::postEvent(this, new QEvent(kEventoKick), kPrioritaKick);
        else
            _kick();
        return true;
    }
    return QObject::event(e);
}

void SyncService::_kick()
{
    m_kickQueued = false;
    const bool kick = std::exchange(m_kickStart, false);
    if (m_disposed)
        return;
    _refreshPendingCount();
    if (kick && !m_isOffline)
        _startPass();
}

DbStatus SyncService::addSync(const QString& cosa, const SyncGaraRef& gara, const SyncPairs& pairs,
                              const SyncPairs& noteGaraParams)
{
    const SyncPairs all = noteGaraParams.isEmpty() ? pairs : SyncItems::mergePairs(noteGaraParams, pairs);
    if (auto st = _queueQuery(gara, cosa, all); !st.ok())
        return st;
    _afterQueued(gara);
    return {};
}

namespace {
using namespace SyncItems;
const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");
QString num(qint64 n)
{
    return QString::number(n);
}
} // namespace

DbStatus SyncService::queueSorteggio(const SyncGaraRef& gara)
{
    if (!isNonEmpty(gara.squadraCasaAB))
        return {};
    return addSync(Cosa::SquadraCasaAB, gara, {{QStringLiteral("SquadraCasaAB"), *gara.squadraCasaAB}});
}

DbStatus SyncService::queueUfficialiGara(const SyncGaraRef& gara, const QString& ug1, const QString& ug2,
                                         const QString& ugs)
{
    SyncPairs p;
    if (!ug1.isEmpty())
        p.append({QStringLiteral("ug1"), ug1});
    if (!ug2.isEmpty())
        p.append({QStringLiteral("ug2"), ug2});
    if (!ugs.isEmpty())
        p.append({QStringLiteral("ugs"), ugs});
    if (p.isEmpty())
        return {};
    return addSync(Cosa::UfficialiGara, gara, p);
}

DbStatus SyncService::queueConCambioCampo(const SyncGaraRef& gara, bool conCambioCampo)
{
    return addSync(Cosa::GaraConCambioCampo, gara, {{QStringLiteral("GaraConCambioCampo"), flag(conCambioCampo)}});
}

DbStatus SyncService::queueInsertPersonaSJ(const SyncGaraRef& gara, const QString& matricola, const QString& nome,
                                           int rifTipoPersona, const PersonaSJOpzioni& o)
{
    SyncPairs p{{QStringLiteral("RifTipoPersona"), num(rifTipoPersona)},
                {QStringLiteral("Nome"), nome},
                {QStringLiteral("Matricola"), matricola}};
    if (o.isCasa)
        p.append({QStringLiteral("Casa"), flag(*o.isCasa)});
    if (!o.sesso.isEmpty())
        p.append({QStringLiteral("Sesso"), o.sesso});
    if (!o.dataNascita.isEmpty())
        p.append({QStringLiteral("DataNascita"), formatDataNascitaPerSync(o.dataNascita)});
    if (!o.comitato.isEmpty())
        p.append({QStringLiteral("Comitato"), o.comitato});
    return addSync(Cosa::InsertPersonaSJ, gara, p, o.noteGaraParams);
}

DbStatus SyncService::queueInsertAtleta(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                        int numeroMaglia, bool capitano, bool libero1, bool libero2,
                                        const SyncPairs& noteGaraParams)
{
    return addSync(Cosa::InsertAtleta, gara,
                   {{QStringLiteral("Casa"), flag(isCasa)},
                    {QStringLiteral("Matricola"), matricola},
                    {QStringLiteral("NumeroMaglia"), num(numeroMaglia)},
                    {QStringLiteral("C"), flag(capitano)},
                    {QStringLiteral("L1"), flag(libero1)},
                    {QStringLiteral("L2"), flag(libero2)}},
                   noteGaraParams);
}

DbStatus SyncService::queueModificaAtleta(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                          int numeroMaglia, bool capitano, bool libero1, bool libero2,
                                          const SyncPairs& noteGaraParams)
{
    return addSync(Cosa::ModificaAtleta, gara,
                   {{QStringLiteral("Casa"), flag(isCasa)},
                    {QStringLiteral("Matricola"), matricola},
                    {QStringLiteral("NumeroMaglia"), num(numeroMaglia)},
                    {QStringLiteral("C"), flag(capitano)},
                    {QStringLiteral("L1"), flag(libero1)},
                    {QStringLiteral("xL1"), QString()},
                    {QStringLiteral("L2"), flag(libero2)}},
                   noteGaraParams);
}

DbStatus SyncService::queueTogliAtleta(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                       const SyncPairs& noteGaraParams)
{
    return addSync(Cosa::TogliAtleta, gara,
                   {{QStringLiteral("Casa"), flag(isCasa)}, {QStringLiteral("Matricola"), matricola}}, noteGaraParams);
}

DbStatus SyncService::queueEliminaAtleta(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                         const SyncPairs& noteGaraParams)
{
    return addSync(Cosa::EliminaAtleta, gara,
                   {{QStringLiteral("Casa"), flag(isCasa)}, {QStringLiteral("Matricola"), matricola}}, noteGaraParams);
}

DbStatus SyncService::queueAssegnaTesserato(const SyncGaraRef& gara, bool isCasa,
                                            const std::optional<QString>& matricola, const QString& ruolo,
                                            const SyncPairs& noteGaraParams)
{
    return addSync(Cosa::AssegnaTesserato, gara,
                   {{QStringLiteral("campo"), campoTesserato(isCasa, ruolo)},
                    {QStringLiteral("Matricola"), matricola.value_or(QStringLiteral("null"))},
                    {QStringLiteral("casa"), flag(isCasa)}},
                   noteGaraParams);
}

DbStatus SyncService::queueAssegnaNuovoTesserato(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                                 const QString& nome, const SyncPairs& noteGaraParams,
                                                 const QString& ruolo)
{
    return addSync(Cosa::AssegnaNuovoTesserato, gara,
                   {{QStringLiteral("campo"), campoTesserato(isCasa, ruolo)},
                    {QStringLiteral("Matricola"), matricola},
                    {QStringLiteral("Nome"), nome},
                    {QStringLiteral("casa"), flag(isCasa)}},
                   noteGaraParams);
}

DbStatus SyncService::queueEliminaTesserato(const SyncGaraRef& gara, bool isCasa, const QString& matricola,
                                            const QString& ruolo)
{
    return addSync(Cosa::EliminaTesserato, gara,
                   {{QStringLiteral("campo"), campoTesserato(isCasa, ruolo)}, {QStringLiteral("Matricola"), matricola}});
}

DbStatus SyncService::queueInsSet(const SyncGaraRef& gara, int setNumero, const QString& squadraSxAB, bool decisivo)
{
    return addSync(Cosa::InsSet, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SetSquadraSxAB"), squadraSxAB},
                    {QStringLiteral("SetPossessoPallaAB"), QString()},
                    {QStringLiteral("SetDecisivo"), flag(decisivo)},
                    {QStringLiteral("SetTerminato"), kZero},
                    {QStringLiteral("SetStato"), kZero},
                    {QStringLiteral("SetPuntiCasa"), kZero},
                    {QStringLiteral("SetPuntiOspite"), kZero}});
}

DbStatus SyncService::queuePossessoPalla(const SyncGaraRef& gara, int setNumero, const QString& squadraAB)
{
    return addSync(Cosa::PossessoPalla, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)}, {QStringLiteral("possesso"), squadraAB}});
}

DbStatus SyncService::queueRuotaFormazioneDX(const SyncGaraRef& gara, bool isCasa, int setNumero)
{
    return addSync(Cosa::RuotaFormazioneDX, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)}});
}

DbStatus SyncService::queueRuotaFormazioneSX(const SyncGaraRef& gara, bool isCasa, int setNumero)
{
    return addSync(Cosa::RuotaFormazioneSX, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)}});
}

DbStatus SyncService::queueSvuotaFormazione(const SyncGaraRef& gara, bool isCasa, int setNumero)
{
    return addSync(Cosa::SvuotaFormazione, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)}});
}

DbStatus SyncService::queueInsFormazione(const SyncGaraRef& gara, bool isCasa, int maglia, int setNumero,
                                         int posizione)
{
    return addSync(Cosa::InsFormazione, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)},
                    {QStringLiteral("maglia"), num(maglia)},
                    {QStringLiteral("posizione"), num(posizione)}});
}

DbStatus SyncService::queueCancFormazione(const SyncGaraRef& gara, bool isCasa, int maglia, int setNumero,
                                          int posizione)
{
    return addSync(Cosa::CancFormazione, gara,
                   {{QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)},
                    {QStringLiteral("maglia"), num(maglia)},
                    {QStringLiteral("posizione"), num(posizione)}});
}

DbStatus SyncService::queueInsFormazionePrec(const SyncGaraRef& gara, bool isCasa, int setNumero,
                                             const QList<std::pair<int, int>>& formazione)
{
    SyncPairs p{{QStringLiteral("SetNumero"), num(setNumero)},
                {QStringLiteral("SquadraAB"), squadraAB(gara.squadraCasaAB, isCasa)}};
    for (const auto& [posizione, maglia] : formazione)
        p.append({QStringLiteral("p") + num(posizione), num(maglia)});
    return addSync(Cosa::InsFormazionePrec, gara, p);
}

DbStatus SyncService::queueSalvaScout(const SyncGaraRef& gara, const ScoutSync& scout)
{
    return addSync(Cosa::SalvaScout, gara, salvaScoutPairs(scout));
}

DbStatus SyncService::queueEliminaScout(const QString& codice, const SyncGaraRef& gara,
                                        const EliminaScoutOpzioni& opzioni)
{
    return addSync(Cosa::EliminaScout, gara, eliminaScoutPairs(codice, opzioni));
}

DbStatus SyncService::queueModificaFormazioneAtleta(const SyncGaraRef& gara, int magliaIn, int magliaOut, bool isCasa,
                                                    const QString& squadraAB, int setNumero, const QString& dataOra,
                                                    const QString& punteggio)
{
    return addSync(Cosa::ModificaFormazioneAtleta, gara,
                   {{QStringLiteral("NoteGara"), kOne},
                    {QStringLiteral("DataOra"), sqlLiteral(dataOra)},
                    {QStringLiteral("SetNumero"), num(setNumero)},
                    {QStringLiteral("Punteggio"), punteggio},
                    {QStringLiteral("ab"), squadraAB},
                    {QStringLiteral("casa"), flag(isCasa)},
                    {QStringLiteral("vars"), QStringLiteral("AtletaId_In=") + num(magliaIn)
                                                 + QStringLiteral("&AtletaId_Out=") + num(magliaOut)},
                    {QStringLiteral("SquadraAB"), squadraAB},
                    {QStringLiteral("AtletaId_In"), num(magliaIn)},
                    {QStringLiteral("AtletaId_Out"), num(magliaOut)}});
}

DbStatus SyncService::queueAnnullaFirma(const SyncGaraRef& gara, const QString& quale)
{
    return addSync(QStringLiteral("Annulla") + quale, gara, {});
}

bool SyncService::queueModificaStatoReferto(const SyncGaraRef& gara)
{
    const auto conn = db.database();
    if (!conn.ok())
        return false;
    QSqlQuery q(*conn);
    q.prepare(QStringLiteral("SELECT GaraRifStatoReferto FROM tblGara WHERE GaraId = ?"));
    q.addBindValue(gara.garaId);
    if (!q.exec())
        return false;
    const qint64 stato = q.next() && !q.isNull(0) ? q.value(0).toLongLong() : 0;
    q.finish();
    if (stato != 0)
        return false;
    // The item and the new state together, or neither.
    const DbStatus st = db.atomicamente([&]() -> DbStatus {
        if (auto queued = _queueQuery(gara, Cosa::ModificaStatoReferto, {{QStringLiteral("RifStatoReferto"), kOne}});
            !queued.ok())
            return queued;
        QSqlQuery u(*conn);
        u.prepare(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 1 WHERE GaraId = ?"));
        u.addBindValue(gara.garaId);
        if (!u.exec())
            return DbError{DbError::Kind::Sql, u.lastError().text()};
        return {};
    });
    if (!st.ok())
        return false;
    _afterQueued(gara, true);
    return true;
}

DbStatus SyncService::queueFirma(const QString& valore, const SyncGaraRef& gara, const QString& quale,
                                 const SyncPairs& extraPostParams)
{
    const auto conn = db.database();
    if (!conn.ok())
        return conn.error();
    // Two items on a fresh scoresheet: both or neither. The stored state, not the caller's copy of
    // the row, tells a fresh scoresheet, and it leaves 0 with the first signature: the change of
    // state is queued once.
    const DbStatus st = db.atomicamente([&]() -> DbStatus {
        QSqlQuery q(*conn);
        q.prepare(QStringLiteral("SELECT GaraRifStatoReferto FROM tblGara WHERE GaraId = ?"));
        q.addBindValue(gara.garaId);
        if (!q.exec())
            return DbError{DbError::Kind::Sql, q.lastError().text()};
        const qint64 stato = q.next() && !q.isNull(0) ? q.value(0).toLongLong() : gara.rifStatoReferto;
        q.finish();
        if (stato == 0) {
            if (auto queued = _queueQuery(gara, Cosa::ModificaStatoReferto, {{QStringLiteral("RifStatoReferto"), kOne}});
                !queued.ok())
                return queued;
            QSqlQuery u(*conn);
            u.prepare(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 1 WHERE GaraId = ?"));
            u.addBindValue(gara.garaId);
            if (!u.exec())
                return DbError{DbError::Kind::Sql, u.lastError().text()};
        }
        const auto chain = _chainOf(gara);
        if (!chain.ok())
            return chain.error();
        return _store(gara, buildFirmaDati(gara.codiceSbloccoReferto, gara.garaIdPortalePerSincro(), quale, valore,
                                           extraPostParams, *chain));
    });
    if (!st.ok())
        return st;
    _afterQueued(gara);
    return {};
}

DbStatus SyncService::queueAnnullaFirme(const SyncGaraRef& gara)
{
    const auto chain = _chainOf(gara);
    if (!chain.ok())
        return chain.error();
    if (auto st = _store(gara, buildAnnullaFirmeDati(gara.codiceSbloccoReferto, gara.garaIdPortalePerSincro(), *chain));
        !st.ok())
        return st;
    _afterQueued(gara);
    return {};
}

// ---- end of the match ----------------------------------------------------------------------------

QCoro::Task<ElaboraResult> SyncService::elaboraGaraTerminata(SyncGaraRef gara)
{
    if (gara.isTest())
        co_return ElaboraResult{ElaboraEsito::ok, std::nullopt};
    if (!isNonEmpty(m_dominioPiattaforma))
        co_return ElaboraResult{ElaboraEsito::errore, QStringLiteral("Dominio piattaforma non configurato")};
    if (!m_utenteId)
        co_return ElaboraResult{ElaboraEsito::errore, QStringLiteral("Utente non autenticato")};
    QPointer<SyncService> self(this);
    const QString address = Endpoints::elaboraGaraTerminata(*m_dominioPiattaforma) + QStringLiteral("?GaraId=")
                            + num(gara.garaId) + QStringLiteral("&UtenteId=") + num(*m_utenteId)
                            + QStringLiteral("&csr=") + encodeComponent(gara.codiceSbloccoReferto);
    ApiClient::GetOptions options;
    options.timeout = std::chrono::milliseconds(120'000);
    auto task = m_scope.get<ApiClient>().get(QUrl::fromEncoded(address.toUtf8()), options);
    const ApiResult r = co_await std::move(task);
    if (!self)
        co_return ElaboraResult{ElaboraEsito::errore, QStringLiteral("Servizio terminato")};
    if (!r.ok())
        co_return ElaboraResult{ElaboraEsito::errore, r.error->text()};
    if (r.response.statusCode != 200)
        co_return ElaboraResult{ElaboraEsito::errore, QStringLiteral("HTTP ") + num(r.response.statusCode)};
    QJsonParseError pe;
    const auto doc = QJsonDocument::fromJson(r.response.testo().toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        co_return ElaboraResult{ElaboraEsito::errore, QStringLiteral("Risposta non JSON")};
    const QJsonObject o = doc.object();
    if (o.contains(QLatin1String("msgBloccoSincro"))) {
        const QJsonValue v = o.value(QLatin1String("msgBloccoSincro"));
        const QString msg = v.isNull() ? QString() : jsonText(v);
        if (!msg.isEmpty())
            co_return ElaboraResult{ElaboraEsito::blocco, msg};
    }
    const auto conn = db.database();
    if (!conn.ok())
        co_return ElaboraResult{ElaboraEsito::errore, conn.errorMessage()};
    QSqlQuery u(*conn);
    u.prepare(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 4 WHERE GaraId = ?"));
    u.addBindValue(gara.garaId);
    if (!u.exec())
        co_return ElaboraResult{ElaboraEsito::errore, u.lastError().text()};
    co_return ElaboraResult{ElaboraEsito::ok, std::nullopt};
}

QCoro::Task<FirmaDigitaleEsito> SyncService::firmaDigitale(SyncGaraRef gara, QString arbitroNome,
                                                           QString arbitroMatricola, std::optional<QString> alias,
                                                           std::optional<QString> pin, std::optional<QString> otp)
{
    if (!isNonEmpty(m_dominioPiattaforma))
        co_return FirmaDigitaleEsito{
            FirmaDigitaleRisposta{FirmaDigitaleAzione::errore, QStringLiteral("Dominio piattaforma non configurato"),
                                  std::nullopt, std::nullopt},
            QString()};
    QPointer<SyncService> self(this);
    QStringList q;
    auto add = [&q](const QString& k, const QString& v) {
        q << encodeQueryComponent(k) + QLatin1Char('=') + encodeQueryComponent(v);
    };
    add(QStringLiteral("GaraId"), num(gara.garaId));
    add(QStringLiteral("ArbitroNome"), arbitroNome);
    add(QStringLiteral("ArbitroMatricola"), arbitroMatricola);
    if (otp)
        add(QStringLiteral("otp"), *otp);
    if (alias && pin) {
        add(QStringLiteral("act"), QStringLiteral("SalvaAliasPin"));
        add(QStringLiteral("alias"), *alias);
        add(QStringLiteral("pin"), *pin);
    }
    add(QStringLiteral("_"), num(m_scope.clock().nowMs()));
    const QString address = Endpoints::firmaDigitale(*m_dominioPiattaforma) + QLatin1Char('?') + q.join(QLatin1Char('&'));
    ApiClient::GetOptions options;
    options.timeout = std::chrono::milliseconds(90'000);
    auto task = m_scope.get<ApiClient>().get(QUrl::fromEncoded(address.toUtf8()), options);
    const ApiResult r = co_await std::move(task);
    if (!self)
        co_return FirmaDigitaleEsito{std::nullopt, QStringLiteral("Servizio terminato")};
    // The failure texts never carry the address: it holds the PIN and the one-time code.
    if (!r.ok())
        co_return FirmaDigitaleEsito{std::nullopt, ApiClient::maskText(r.error->text())};
    if (r.response.statusCode != 200)
        co_return FirmaDigitaleEsito{std::nullopt, QStringLiteral("HTTP ") + num(r.response.statusCode)};
    QJsonParseError pe;
    const auto doc = QJsonDocument::fromJson(r.response.testo().toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError)
        co_return FirmaDigitaleEsito{std::nullopt, pe.errorString()};
    if (!doc.isObject())
        co_return FirmaDigitaleEsito{std::nullopt, QStringLiteral("Risposta non JSON")};
    const QJsonObject o = doc.object();
    auto text = [&o](const char* key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        const QString s = jsonText(v);
        return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
    };
    FirmaDigitaleRisposta risposta;
    if (const auto err = text("msgError")) {
        risposta.azione = FirmaDigitaleAzione::errore;
        risposta.messaggio = err;
        co_return FirmaDigitaleEsito{risposta, QString()};
    }
    const QString act = text("act").value_or(QString());
    if (act == QLatin1String("RichiestaAliasPin")) {
        risposta.azione = FirmaDigitaleAzione::richiestaAliasPin;
        risposta.messaggio = text("msg");
        risposta.alias = text("alias");
        risposta.pin = text("pin");
    } else if (act == QLatin1String("RichiestaOTP")) {
        risposta.azione = FirmaDigitaleAzione::richiestaOtp;
        risposta.messaggio = text("msg");
    } else if (act == QLatin1String("ElaboraGaraTerminata")) {
        risposta.azione = FirmaDigitaleAzione::elaboraGaraTerminata;
    } else {
        risposta.azione = FirmaDigitaleAzione::errore;
        risposta.messaggio = QStringLiteral("Risposta del server non riconosciuta");
    }
    co_return FirmaDigitaleEsito{risposta, QString()};
}
