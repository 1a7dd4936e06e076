#include "server_worker.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QThread>

#include "core/tabellone/libreria_http.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using Clock = std::chrono::steady_clock;

struct ServerWorker::Richiesta {
    QString indirizzo;
    bool inAttesa = false;
    bool risposta = false;
};

struct WorkerCallbacks {
    static MHD_Result gestisci(void* cls, MHD_Connection* connection, const char* url, const char* method,
                               const char*, const char*, size_t* uploadDataSize, void** reqCls)
    {
        // Nothing may escape into the C library: a failure closes this connection only.
        try {
            return static_cast<ServerWorker*>(cls)->gestisciRichiesta(connection, url, method, uploadDataSize, reqCls)
                ? MHD_YES
                : MHD_NO;
        } catch (...) {
            return MHD_NO;
        }
    }

    static void completata(void* cls, MHD_Connection*, void** reqCls, MHD_RequestTerminationCode)
    {
        try {
            static_cast<ServerWorker*>(cls)->richiestaCompletata(reqCls);
        } catch (...) {
        }
    }
};

namespace {

QString indirizzoRemoto(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = LibreriaHttp::get().get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr || info->client_addr->sa_family != AF_INET)
        return QStringLiteral("?");
    const auto* in = reinterpret_cast<const sockaddr_in*>(info->client_addr);
    char buf[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &in->sin_addr, buf, sizeof(buf)))
        return QStringLiteral("?");
    return QString::fromLatin1(buf);
}

// Answers with `status` and `body`; every answer says "no-store".
bool rispondi(MHD_Connection* connection, unsigned status, const QByteArray& body = {},
              const char* contentType = nullptr, bool rifiuto = false)
{
    MHD_Response* r = LibreriaHttp::get().create_response_from_buffer(static_cast<size_t>(body.size()),
                                                      const_cast<char*>(body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!r)
        return false;
    LibreriaHttp::get().add_response_header(r, "Cache-Control", "no-store");
    if (contentType)
        LibreriaHttp::get().add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    if (rifiuto) {
        LibreriaHttp::get().add_response_header(r, "Retry-After", "2");
        LibreriaHttp::get().add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    const MHD_Result ok = LibreriaHttp::get().queue_response(connection, status, r);
    LibreriaHttp::get().destroy_response(r);
    return ok == MHD_YES;
}

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";

} // namespace

ServerWorker::ServerWorker(const QString& pagina, const QString& statoJson, const TabelloneConfig& config,
                           const QStringList& ascolto)
    : m_config(config)
    , m_ascolto(ascolto)
{
    const QByteArray utf8 = pagina.toUtf8();
    m_versionePagina = versionePagina(utf8);
    m_pagina = QString(pagina).replace(QStringLiteral("__VERSIONE_PAGINA__"), m_versionePagina).toUtf8();
    std::lock_guard lock(m_mutex);
    impostaStatoLocked(statoJson);
}

ServerWorker::~ServerWorker()
{
    chiudiTutto();
}

QString ServerWorker::versionePagina(const QByteArray& pagina)
{
    return QString::fromLatin1(QCryptographicHash::hash(pagina, QCryptographicHash::Md5).toHex().left(12));
}

int ServerWorker::apri(const QString& indirizzo, int porta, MHD_Daemon*& daemon)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(porta));
    if (inet_pton(AF_INET, indirizzo.toLatin1().constData(), &addr.sin_addr) != 1)
        return EINVAL;
    const unsigned timeout = static_cast<unsigned>(
        std::max<long long>(1, (m_config.inattivita.count() + 999) / 1000));
    // The hard limit lies above the cap, so that the connections over the cap get their 503.
    const unsigned limite = static_cast<unsigned>(m_config.maxConnessioni + 64);
    errno = 0;
    daemon = LibreriaHttp::get().start_daemon(MHD_USE_AUTO | MHD_USE_INTERNAL_POLLING_THREAD | MHD_ALLOW_SUSPEND_RESUME
                                  | MHD_USE_ITC,
                              static_cast<uint16_t>(porta), nullptr, nullptr, &WorkerCallbacks::gestisci, this,
                              MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&addr),
                              MHD_OPTION_CONNECTION_TIMEOUT, timeout, MHD_OPTION_CONNECTION_LIMIT, limite,
                              MHD_OPTION_NOTIFY_COMPLETED, &WorkerCallbacks::completata, this, MHD_OPTION_END);
    if (daemon)
        return 0;
    return errno ? errno : EADDRINUSE;
}

void ServerWorker::avvia()
{
    // Loopback always (the scorer's own machine), then the private addresses: never a public one.
    QStringList indirizzi{QStringLiteral("127.0.0.1")};
    for (const QString& a : m_ascolto)
        if (!indirizzi.contains(a))
            indirizzi.append(a);

    QString perche;
    if (!LibreriaHttp::carica(&perche)) {
        qWarning().noquote() << "Libreria del server HTTP non caricata:" << perche;
        emit errore(QStringLiteral("Impossibile attivare il tabellone: la libreria del server HTTP (libmicrohttpd) "
                                   "non può essere caricata"));
        return;
    }
    int ultimoErrore = 0;
    int ultimaPorta = m_config.primaPorta;
    for (int i = 0; i < m_config.numeroPorte; ++i) {
        const int porta = m_config.primaPorta + i;
        ultimaPorta = porta;
        std::vector<MHD_Daemon*> aperti;
        QStringList serviti;
        int errore = 0;
        for (const QString& a : indirizzi) {
            MHD_Daemon* d = nullptr;
            const int e = apri(a, porta, d);
            if (e == 0) {
                aperti.push_back(d);
                serviti.append(a);
            } else if (e == EADDRINUSE || e == EACCES || a == indirizzi.first()) {
                errore = e;
                break;
            }
            // An address that has meanwhile gone (EADDRNOTAVAIL) is skipped; loopback decides.
        }
        if (errore == 0 && !aperti.empty()) {
            std::lock_guard lock(m_mutex);
            m_daemons = std::move(aperti);
            m_indirizziAperti = serviti;
            m_porta = porta;
            break;
        }
        for (MHD_Daemon* d : aperti)
            LibreriaHttp::get().stop_daemon(d);
        ultimoErrore = errore;
    }
    if (!m_porta) {
        QString descrizione;
        if (ultimoErrore == EADDRINUSE)
            descrizione = QStringLiteral("nessuna porta libera tra %1 e %2").arg(m_config.primaPorta).arg(ultimaPorta);
        else if (ultimoErrore == EACCES)
            descrizione = QStringLiteral("accesso negato alla porta %1").arg(ultimaPorta);
        else
            descrizione = QStringLiteral("la porta %1 non è disponibile").arg(ultimaPorta);
        emit errore(QStringLiteral("Impossibile attivare il tabellone: ") + descrizione);
        return;
    }

    m_pulizia = new QTimer(this);
    m_pulizia->setTimerType(Qt::PreciseTimer);
    m_pulizia->setInterval(m_config.pulizia);
    connect(m_pulizia, &QTimer::timeout, this, &ServerWorker::pulizia);
    m_pulizia->start();
    m_scadenze = new QTimer(this);
    m_scadenze->setTimerType(Qt::PreciseTimer);
    m_scadenze->setSingleShot(true);
    connect(m_scadenze, &QTimer::timeout, this, &ServerWorker::scadenze);
    emit avviato(m_porta);
}

void ServerWorker::aggiungiIndirizzi(const QStringList& indirizzi)
{
    if (!m_porta)
        return;
    for (const QString& a : indirizzi) {
        if (m_indirizziAperti.contains(a))
            continue;
        MHD_Daemon* d = nullptr;
        if (apri(a, m_porta, d) == 0) {
            std::lock_guard lock(m_mutex);
            m_daemons.push_back(d);
            m_indirizziAperti.append(a);
        }
    }
}

bool ServerWorker::impostaStatoLocked(const QString& statoJson)
{
    if (statoJson == m_ultimoStato)
        return false;
    const QByteArray utf8 = statoJson.toUtf8();
    // Only an object can take the two keys in front.
    if (!QJsonDocument::fromJson(utf8).isObject())
        return false;
    m_ultimoStato = statoJson;
    ++m_versione;
    QByteArray body = "{\"v\":" + QByteArray::number(m_versione) + ",\"pagina\":\"" + m_versionePagina.toLatin1()
        + "\"";
    const QByteArray resto = utf8.trimmed().mid(1).trimmed();
    if (resto != "}")
        body += ',';
    body += resto;
    m_body = body;
    return true;
}

void ServerWorker::impostaStato(const QString& statoJson)
{
    std::lock_guard lock(m_mutex);
    if (impostaStatoLocked(statoJson))
        sbloccaAtteseLocked();
}

void ServerWorker::sbloccaAtteseLocked()
{
    for (const Attesa& a : m_attese)
        LibreriaHttp::get().resume_connection(a.connessione);
    m_attese.clear();
}

void ServerWorker::pulizia()
{
    int numero = 0;
    {
        std::lock_guard lock(m_mutex);
        m_richieste.clear();
        const auto limite = Clock::now() - m_config.scadenzaSchermo;
        for (auto it = m_ultimoVisto.begin(); it != m_ultimoVisto.end();) {
            if (it.value() < limite)
                it = m_ultimoVisto.erase(it);
            else
                ++it;
        }
        numero = static_cast<int>(m_ultimoVisto.size());
    }
    if (numero != m_schermiRiportati) {
        m_schermiRiportati = numero;
        emit schermi(numero);
    }
}

void ServerWorker::scadenze()
{
    std::lock_guard lock(m_mutex);
    const auto adesso = Clock::now();
    for (auto it = m_attese.begin(); it != m_attese.end();) {
        if (it->scadenza <= adesso) {
            LibreriaHttp::get().resume_connection(it->connessione);
            it = m_attese.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_attese.empty()) {
        auto prima = m_attese.front().scadenza;
        for (const Attesa& a : m_attese)
            prima = std::min(prima, a.scadenza);
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(prima - adesso).count();
        m_scadenze->start(static_cast<int>(std::max<long long>(1, ms)));
    }
}

void ServerWorker::programmaScadenze()
{
    // Called on this worker's thread after an HTTP thread added a waiting poll.
    if (m_scadenze && !m_scadenze->isActive())
        scadenze();
}

int ServerWorker::connessioniAperte() const
{
    int n = 0;
    for (MHD_Daemon* d : m_daemons)
        if (const MHD_DaemonInfo* info = LibreriaHttp::get().get_daemon_info(d, MHD_DAEMON_INFO_CURRENT_CONNECTIONS))
            n += static_cast<int>(info->num_connections);
    return n;
}

bool ServerWorker::gestisciRichiesta(MHD_Connection* connection, const char* url, const char* method,
                                     std::size_t* uploadDataSize, void** reqCls)
{
    auto* r = static_cast<Richiesta*>(*reqCls);
    if (!r) {
        // The headers are in: count the request and refuse at once what must be refused (the
        // connection closes then). A GET is answered at the next call, once the request is
        // complete, so that its connection stays open for the display's next poll.
        r = new Richiesta;
        *reqCls = r;
        ++m_inVolo;
        r->indirizzo = indirizzoRemoto(connection);
        std::unique_lock lock(m_mutex);
        const int n = ++m_richieste[r->indirizzo];
        unsigned rifiuto = 0;
        if (connessioniAperte() > m_config.maxConnessioni)
            rifiuto = MHD_HTTP_SERVICE_UNAVAILABLE;
        else if (n > m_config.maxRichiestePerTick)
            rifiuto = MHD_HTTP_TOO_MANY_REQUESTS;
        lock.unlock();
        if (rifiuto) {
            r->risposta = true;
            return rispondi(connection, rifiuto, {}, nullptr, true);
        }
        if (std::strcmp(method ? method : "", "GET") != 0) {
            r->risposta = true;
            return rispondi(connection, MHD_HTTP_METHOD_NOT_ALLOWED);
        }
        return true;
    }
    if (uploadDataSize && *uploadDataSize != 0) {
        *uploadDataSize = 0; // a GET with a body: the body is ignored
        return true;
    }
    if (r->inAttesa) {
        // A waiting poll released by a change, the stop or its time-out: the body as it is now.
        QByteArray body;
        {
            std::lock_guard lock(m_mutex);
            r->inAttesa = false;
            if (--m_attesePerIndirizzo[r->indirizzo] <= 0)
                m_attesePerIndirizzo.remove(r->indirizzo);
            body = m_body;
        }
        r->risposta = true;
        return rispondi(connection, MHD_HTTP_OK, body, kJson);
    }
    if (r->risposta)
        return true;
    r->risposta = true;

    const QByteArray path(url ? url : "");
    if (path == "/" || path == "/index.html")
        return rispondi(connection, MHD_HTTP_OK, m_pagina, kHtml);
    if (path != "/stato")
        return rispondi(connection, MHD_HTTP_NOT_FOUND);

    std::unique_lock lock(m_mutex);
    m_ultimoVisto[r->indirizzo] = Clock::now();
    bool numero = false;
    const char* v = LibreriaHttp::get().lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "v");
    const qint64 chiesta = QByteArray(v ? v : "").toLongLong(&numero);
    if (!numero || chiesta != m_versione || m_chiusura) {
        const QByteArray body = m_body;
        lock.unlock();
        return rispondi(connection, MHD_HTTP_OK, body, kJson);
    }
    int& attese = m_attesePerIndirizzo[r->indirizzo];
    if (attese >= m_config.maxAttesePerIndirizzo) {
        lock.unlock();
        return rispondi(connection, MHD_HTTP_TOO_MANY_REQUESTS, {}, nullptr, true);
    }
    ++attese;
    r->inAttesa = true;
    m_attese.push_back({r, connection, Clock::now() + m_config.attesaMax});
    // Suspended under the lock: the worker resumes only under the same lock, never before this.
    LibreriaHttp::get().suspend_connection(connection);
    lock.unlock();
    QMetaObject::invokeMethod(this, &ServerWorker::programmaScadenze, Qt::QueuedConnection);
    return true;
}

void ServerWorker::richiestaCompletata(void** reqCls)
{
    auto* r = static_cast<Richiesta*>(*reqCls);
    if (!r)
        return;
    *reqCls = nullptr;
    if (r->inAttesa) {
        // Dropped while waiting (the server closing): its count goes back.
        std::lock_guard lock(m_mutex);
        for (auto it = m_attese.begin(); it != m_attese.end(); ++it)
            if (it->richiesta == r) {
                m_attese.erase(it);
                break;
            }
        if (--m_attesePerIndirizzo[r->indirizzo] <= 0)
            m_attesePerIndirizzo.remove(r->indirizzo);
    }
    delete r;
    --m_inVolo;
}

void ServerWorker::ferma()
{
    if (m_pulizia)
        m_pulizia->stop();
    if (m_scadenze)
        m_scadenze->stop();
    // No new connections; the open ones may finish.
    std::vector<MHD_Daemon*> daemons;
    {
        std::lock_guard lock(m_mutex);
        daemons = m_daemons;
    }
    for (MHD_Daemon* d : daemons) {
        const MHD_socket s = LibreriaHttp::get().quiesce_daemon(d);
        if (s != MHD_INVALID_SOCKET) {
#ifdef _WIN32
            closesocket(s);
#else
            ::close(s);
#endif
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_chiusura = true;
        sbloccaAtteseLocked();
    }
    const auto limite = Clock::now() + m_config.inVoloMax;
    while (m_inVolo.load() > 0 && Clock::now() < limite)
        QThread::msleep(20);
    chiudiTutto();
    emit fermato();
}

void ServerWorker::chiudiTutto()
{
    std::vector<MHD_Daemon*> daemons;
    {
        std::lock_guard lock(m_mutex);
        daemons.swap(m_daemons);
    }
    for (MHD_Daemon* d : daemons)
        LibreriaHttp::get().stop_daemon(d);
    m_indirizziAperti.clear();
    m_porta = 0;
}
