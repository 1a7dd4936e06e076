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

// One open connection, from its acceptance to its closing.
struct ServerWorker::Connessione {
    MHD_socket fd = MHD_INVALID_SOCKET;
    // While no request is being handled, its headers must be complete by this time.
    Clock::time_point scadenzaTesta;
    bool inRichiesta = false;
    bool chiusa = false; // shut down for missing its deadline
    bool posto = false;  // holds one of the places under the cap (from its first admitted request)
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

    static void completata(void* cls, MHD_Connection* connection, void** reqCls, MHD_RequestTerminationCode)
    {
        try {
            static_cast<ServerWorker*>(cls)->richiestaCompletata(connection, reqCls);
        } catch (...) {
        }
    }

    static void connessione(void* cls, MHD_Connection* connection, void** socketContext,
                            MHD_ConnectionNotificationCode code)
    {
        try {
            static_cast<ServerWorker*>(cls)->connessioneNotificata(socketContext, code == MHD_CONNECTION_NOTIFY_STARTED,
                                                                   connection);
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

// Answers with `status` and `body`; every answer says "no-store". `chiudi`: the connection is not
// kept alive after this answer.
bool rispondi(MHD_Connection* connection, unsigned status, const QByteArray& body = {},
              const char* contentType = nullptr, bool rifiuto = false, bool chiudi = false)
{
    MHD_Response* r = LibreriaHttp::get().create_response_from_buffer(static_cast<size_t>(body.size()),
                                                      const_cast<char*>(body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!r)
        return false;
    LibreriaHttp::get().add_response_header(r, "Cache-Control", "no-store");
    if (contentType)
        LibreriaHttp::get().add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    if (rifiuto)
        LibreriaHttp::get().add_response_header(r, "Retry-After", "2");
    if (rifiuto || chiudi)
        LibreriaHttp::get().add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result ok = LibreriaHttp::get().queue_response(connection, status, r);
    LibreriaHttp::get().destroy_response(r);
    return ok == MHD_YES;
}

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";

} // namespace

ServerWorker::ServerWorker(const QString& pagina, const QString& statoJson, const TabelloneConfig& config)
    : m_config(config)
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

int ServerWorker::apri(int porta, MHD_Daemon*& daemon)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(porta));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    const unsigned timeout = static_cast<unsigned>(
        std::max<long long>(1, (m_config.inattivita.count() + 999) / 1000));
    // The hard limit lies well above the cap, so that the displays over the cap get their 503 (and
    // their turn) even when many arrive at once.
    const unsigned limite = static_cast<unsigned>(m_config.maxConnessioni + 256);
    const unsigned perIndirizzo = static_cast<unsigned>(std::max(1, m_config.maxConnessioniPerIndirizzo));
    errno = 0;
    daemon = LibreriaHttp::get().start_daemon(MHD_USE_AUTO | MHD_USE_INTERNAL_POLLING_THREAD | MHD_ALLOW_SUSPEND_RESUME
                                  | MHD_USE_ITC,
                              static_cast<uint16_t>(porta), nullptr, nullptr, &WorkerCallbacks::gestisci, this,
                              MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&addr),
                              MHD_OPTION_CONNECTION_TIMEOUT, timeout, MHD_OPTION_CONNECTION_LIMIT, limite,
                              MHD_OPTION_PER_IP_CONNECTION_LIMIT, perIndirizzo,
                              MHD_OPTION_NOTIFY_CONNECTION, &WorkerCallbacks::connessione, this,
                              MHD_OPTION_NOTIFY_COMPLETED, &WorkerCallbacks::completata, this, MHD_OPTION_END);
    if (daemon)
        return 0;
    return errno ? errno : EADDRINUSE;
}

void ServerWorker::avvia()
{
    QString perche;
    if (!LibreriaHttp::carica(&perche)) {
        qWarning().noquote() << "Libreria del server HTTP non caricata:" << perche;
        emit errore(QStringLiteral("Impossibile attivare il tabellone: la libreria del server HTTP (libmicrohttpd) "
                                   "non può essere caricata"));
        return;
    }
    // Every IPv4 address of the machine, so that each address the dialog shows is served, also
    // one that comes up while the scoreboard runs.
    int ultimoErrore = 0;
    int ultimaPorta = m_config.primaPorta;
    for (int i = 0; i < m_config.numeroPorte; ++i) {
        const int porta = m_config.primaPorta + i;
        ultimaPorta = porta;
        MHD_Daemon* d = nullptr;
        const int errore = apri(porta, d);
        if (errore == 0) {
            std::lock_guard lock(m_mutex);
            m_daemon = d;
            m_porta = porta;
            break;
        }
        ultimoErrore = errore;
        // Only a port that is taken or forbidden moves on to the next one.
        if (errore != EADDRINUSE && errore != EACCES)
            break;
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
        const auto adesso = Clock::now();
        chiudiTesteScaduteLocked(adesso);
        // A refused display that has not come back for its turn gives it up.
        m_turni.removeIf([&](const Turno& t) { return t.visto + m_config.turnoMax < adesso; });
        const auto limite = adesso - m_config.scadenzaSchermo;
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

void ServerWorker::chiudiTesteScaduteLocked(Clock::time_point adesso)
{
    for (Connessione* c : m_connessioni) {
        if (c->inRichiesta || c->chiusa || c->scadenzaTesta > adesso || c->fd == MHD_INVALID_SOCKET)
            continue;
        // The library closes its socket only after telling us (under this lock), so the
        // descriptor is still this connection's. Shutting it down wakes the library, which then
        // reads the end of the stream and closes the connection on its own thread.
        c->chiusa = true;
#ifdef _WIN32
        ::shutdown(c->fd, SD_BOTH);
#else
        ::shutdown(c->fd, SHUT_RDWR);
#endif
    }
}

void ServerWorker::connessioneNotificata(void** socketContext, bool aperta, MHD_Connection* connection)
{
    std::lock_guard lock(m_mutex);
    if (aperta) {
        auto* c = new Connessione;
        if (const MHD_ConnectionInfo* info = LibreriaHttp::get().get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
            c->fd = info->connect_fd;
        c->scadenzaTesta = Clock::now() + m_config.testaMax;
        m_connessioni.push_back(c);
        *socketContext = c;
        return;
    }
    auto* c = static_cast<Connessione*>(*socketContext);
    if (!c)
        return;
    *socketContext = nullptr;
    if (c->posto)
        --m_posti;
    std::erase(m_connessioni, c);
    delete c;
}

bool ServerWorker::ammettiLocked(Connessione* c, const QString& indirizzo)
{
    // A connection keeps its place for its next requests until it closes.
    if (c && c->posto)
        return true;
    const auto adesso = Clock::now();
    const qsizetype turno = [&] {
        for (qsizetype i = 0; i < m_turni.size(); ++i)
            if (m_turni[i].indirizzo == indirizzo)
                return i;
        return qsizetype(-1);
    }();
    // Only the connections that hold a place count: the refused ones and those still sending
    // their headers never push a served display out. The free places go to those waiting
    // longest.
    const int liberi = m_config.maxConnessioni - m_posti;
    const bool ammessa = liberi > 0 && (m_turni.isEmpty() || (turno >= 0 && turno < liberi));
    if (ammessa) {
        if (turno >= 0)
            m_turni.removeAt(turno);
        if (c) {
            c->posto = true;
            ++m_posti;
        }
    } else if (turno >= 0) {
        m_turni[turno].visto = adesso;
    } else {
        m_turni.append({indirizzo, adesso});
    }
    return ammessa;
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
        Connessione* c = nullptr;
        if (const MHD_ConnectionInfo* info = LibreriaHttp::get().get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
            c = static_cast<Connessione*>(info->socket_context);
        if (c)
            c->inRichiesta = true;
        const int n = ++m_richieste[r->indirizzo];
        unsigned rifiuto = 0;
        if (!ammettiLocked(c, r->indirizzo))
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
        bool chiudi = false;
        {
            std::lock_guard lock(m_mutex);
            r->inAttesa = false;
            if (--m_attesePerIndirizzo[r->indirizzo] <= 0)
                m_attesePerIndirizzo.remove(r->indirizzo);
            body = m_body;
            chiudi = !m_turni.isEmpty();
        }
        r->risposta = true;
        return rispondi(connection, MHD_HTTP_OK, body, kJson, false, chiudi);
    }
    if (r->risposta)
        return true;
    r->risposta = true;

    // While displays wait for a place, every answer gives its connection back.
    const auto chiudere = [this] {
        std::lock_guard lock(m_mutex);
        return !m_turni.isEmpty();
    };
    const QByteArray path(url ? url : "");
    if (path == "/" || path == "/index.html")
        return rispondi(connection, MHD_HTTP_OK, m_pagina, kHtml, false, chiudere());
    if (path != "/stato")
        return rispondi(connection, MHD_HTTP_NOT_FOUND, {}, nullptr, false, chiudere());

    std::unique_lock lock(m_mutex);
    m_ultimoVisto[r->indirizzo] = Clock::now();
    bool numero = false;
    const char* v = LibreriaHttp::get().lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "v");
    const qint64 chiesta = QByteArray(v ? v : "").toLongLong(&numero);
    if (!numero || chiesta != m_versione || m_chiusura) {
        const QByteArray body = m_body;
        const bool chiudi = !m_turni.isEmpty();
        lock.unlock();
        return rispondi(connection, MHD_HTTP_OK, body, kJson, false, chiudi);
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

void ServerWorker::richiestaCompletata(MHD_Connection* connection, void** reqCls)
{
    auto* r = static_cast<Richiesta*>(*reqCls);
    if (!r)
        return;
    *reqCls = nullptr;
    {
        // A connection kept alive must bring its next request's headers within the idle time.
        std::lock_guard lock(m_mutex);
        if (const MHD_ConnectionInfo* info = LibreriaHttp::get().get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
            if (auto* c = static_cast<Connessione*>(info->socket_context)) {
                c->inRichiesta = false;
                c->scadenzaTesta = Clock::now() + m_config.inattivita;
            }
    }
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
    MHD_Daemon* daemon = nullptr;
    {
        std::lock_guard lock(m_mutex);
        daemon = m_daemon;
    }
    if (daemon) {
        const MHD_socket s = LibreriaHttp::get().quiesce_daemon(daemon);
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
    MHD_Daemon* daemon = nullptr;
    {
        std::lock_guard lock(m_mutex);
        std::swap(daemon, m_daemon);
    }
    if (daemon)
        LibreriaHttp::get().stop_daemon(daemon);
    m_porta = 0;
}
