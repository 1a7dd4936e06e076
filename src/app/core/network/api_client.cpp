#include "core/network/api_client.h"

#include "core/constants/app_constants.h"
#include "core/network/net_log.h"
#include "core/network/network_config.h"
#include "platform/platform.h"
#include "providers/provider_scope.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

const char* const kSecretKeys[] = {"pass", "password", "pwd", "token", "psw",
                                   "pin",  "otp",      "pc",  "csr",   "csrcrypt"};

// The application version as read at start.
QString applicationVersion()
{
    return AppConstants::versione();
}

// Bytes that an HTML form leaves as they are.
bool isFormUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
           || c == '_' || c == '.' || c == '*';
}

QByteArray formComponent(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        if (isFormUnreserved(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
}

// Windows socket codes the explanations are keyed on; Qt reports its own error kinds, which are
// mapped onto them so the same explanations hold on every system.
constexpr int kHostNotFound = 11001;
constexpr int kConnectTimedOut = 10060;
constexpr int kConnectionRefused = 10061;

} // namespace

// ---- values --------------------------------------------------------------------------------------

NetError NetError::timeout(int ms)
{
    NetError e;
    e.kind = NetErrorKind::Timeout;
    e.typeName = QStringLiteral("TimeoutError");
    e.message = QStringLiteral("nessuna risposta completa entro %1 ms").arg(ms);
    return e;
}

NetError NetError::format(const QString& message)
{
    NetError e;
    e.kind = NetErrorKind::Format;
    e.typeName = QStringLiteral("FormatError");
    e.message = ApiClient::maskText(message);
    return e;
}

NetError NetError::other(const QString& message)
{
    NetError e;
    e.kind = NetErrorKind::Other;
    e.typeName = QStringLiteral("Error");
    e.message = ApiClient::maskText(message);
    return e;
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString HttpResponse::testo() const
{
    const QString contentType = QString::fromLatin1(header("content-type"));
    static const QRegularExpression charsetRe(QStringLiteral("charset=([A-Za-z0-9_-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = charsetRe.match(contentType);
    if (m.hasMatch()) {
        const QString charset = m.captured(1).toLower();
        if (charset != QLatin1String("utf-8") && charset != QLatin1String("utf8"))
            return QString::fromLatin1(body);
    }
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict(body);
    if (strict.hasError())
        return QString::fromLatin1(body);
    return text;
}

// ---- ApiClient -----------------------------------------------------------------------------------

ApiClient::ApiClient(ProviderScope& scope)
    : m_scope(scope)
{
}

ApiClient::~ApiClient() = default;

void ApiClient::initUserAgent()
{
    const QString system = m_scope.platform().systemInfo ? m_scope.platform().systemInfo->systemVersion()
                                                         : QString();
    const QString part = system.isEmpty() ? QStringLiteral("Unknown") : QStringLiteral("Windows; ") + system;
    m_userAgent = QStringLiteral("OrventoDastrel/") + applicationVersion() + QStringLiteral(" (") + part
                  + QLatin1Char(')');
    m_scope.get<NetLog>().log(QStringLiteral("User-Agent: ") + m_userAgent, QStringLiteral("HTTP"));
}

QString ApiClient::userAgent() const
{
    if (m_userAgent.isEmpty())
        return QStringLiteral("OrventoDastrel/") + applicationVersion();
    return m_userAgent;
}

QNetworkAccessManager* ApiClient::createClient(QObject* parent)
{
    return m_scope.get<NetworkConfig>().createHttpClient(parent);
}

bool ApiClient::isSecretKey(const QString& key)
{
    const QString lower = key.toLower();
    for (const char* k : kSecretKeys)
        if (lower == QLatin1String(k))
            return true;
    return false;
}

QString ApiClient::maskUrl(const QUrl& url)
{
    if (!url.hasQuery())
        return url.toString();
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    if (items.isEmpty())
        return url.toString();
    QStringList order;
    QHash<QString, QString> last;
    for (const auto& [name, value] : items) {
        if (!last.contains(name))
            order << name;
        last[name] = value;
    }
    QByteArray rebuilt;
    for (const QString& name : std::as_const(order)) {
        if (!rebuilt.isEmpty())
            rebuilt += '&';
        rebuilt += formComponent(name) + '=';
        rebuilt += isSecretKey(name) ? QByteArray("***") : formComponent(last.value(name));
    }
    QUrl copy(url);
    copy.setQuery(QString(), QUrl::StrictMode);
    QString text = copy.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    text += QLatin1Char('?') + QString::fromLatin1(rebuilt);
    if (url.hasFragment())
        text += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
    return text;
}

QString ApiClient::maskText(const QString& text)
{
    // Any "key=value" after "?" or "&" whose key is secret, wherever it stands in the text.
    static const QRegularExpression re(
        QStringLiteral("([?&](?:pass|password|pwd|token|psw|pin|otp|pc|csr|csrcrypt)=)[^&#\\s]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1***"));
    return out;
}

QByteArray ApiClient::formEncode(const FormFields& fields)
{
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += formComponent(name) + '=' + formComponent(value);
    }
    return out;
}

QString ApiClient::descriviErrore(const NetError& e)
{
    switch (e.kind) {
    case NetErrorKind::Timeout:
        return QStringLiteral("Timeout: il server non ha risposto entro il tempo massimo.\n"
                              "Possibili cause: proxy o firewall che blocca la connessione, oppure rete "
                              "molto lenta.");
    case NetErrorKind::Tls: {
        QString text = QStringLiteral(
            "Errore di sicurezza TLS: il certificato del server non è riconosciuto come attendibile da "
            "questo dispositivo.\nPossibili cause: antivirus con scansione HTTPS attiva, certificati "
            "radice di Windows non aggiornati, oppure data/ora del PC errata.");
        if (!e.certificate.isEmpty())
            text += QStringLiteral("\nCertificato: ") + e.certificate;
        return text;
    }
    case NetErrorKind::Socket:
        if (e.systemCode == 11001 || e.systemCode == 11004)
            return QStringLiteral("DNS: impossibile risolvere il nome del server.\nPossibili cause: DNS "
                                  "di sistema non funzionante o filtrato (il browser può funzionare lo "
                                  "stesso se usa il DNS sicuro).");
        if (e.systemCode == kConnectTimedOut)
            return QStringLiteral("Connessione scaduta: nessuna risposta dal server sulla porta 443.\n"
                                  "Possibili cause: firewall aziendale o antivirus che blocca "
                                  "l'applicazione.");
        if (e.systemCode == kConnectionRefused)
            return QStringLiteral("Connessione rifiutata dal server o dal proxy configurato.");
        {
            QString text = QStringLiteral("Errore di connessione di rete: ") + e.message;
            if (e.systemCode != 0)
                text += QStringLiteral(" (codice %1: %2)").arg(e.systemCode).arg(e.systemMessage);
            return text;
        }
    case NetErrorKind::Http:
        return QStringLiteral("Errore HTTP: ") + e.message;
    case NetErrorKind::Format:
        return QStringLiteral("Risposta del server non valida (formato inatteso). Possibile pagina di "
                              "blocco inserita da un proxy o da un filtro web.");
    case NetErrorKind::Other:
        break;
    }
    return e.message;
}

NetError ApiClient::fromReplyError(int qtError, const QString& errorString, const QString& certificate)
{
    NetError e;
    e.message = maskText(errorString);
    auto socket = [&](int code, const QString& systemMessage) {
        e.kind = NetErrorKind::Socket;
        e.typeName = QStringLiteral("SocketError");
        e.systemCode = code;
        e.systemMessage = systemMessage;
    };
    switch (static_cast<QNetworkReply::NetworkError>(qtError)) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        socket(kHostNotFound, QStringLiteral("Host sconosciuto"));
        break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        socket(kConnectionRefused, QStringLiteral("Connessione rifiutata"));
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        socket(kConnectTimedOut, QStringLiteral("Connessione scaduta"));
        break;
    case QNetworkReply::SslHandshakeFailedError:
        e.kind = NetErrorKind::Tls;
        e.typeName = QStringLiteral("TlsError");
        e.certificate = certificate;
        break;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        e.kind = NetErrorKind::Http;
        e.typeName = QStringLiteral("HttpError");
        break;
    case QNetworkReply::OperationCanceledError:
        e.kind = NetErrorKind::Other;
        e.typeName = QStringLiteral("CancelledError");
        break;
    default:
        if (qtError >= 1 && qtError < 200) // the network and proxy layer
            socket(0, QString());
        else {
            e.kind = NetErrorKind::Other;
            e.typeName = QStringLiteral("NetworkError");
        }
        break;
    }
    return e;
}

QCoro::Task<ApiResult> ApiClient::get(QUrl url, GetOptions options)
{
    co_return co_await send("GET", std::move(url), {}, {}, options.client, options.timeout);
}

QCoro::Task<ApiResult> ApiClient::post(QUrl url, FormFields fields, PostOptions options)
{
    HttpHeaders headers;
    headers.emplaceBack("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    headers += options.headers;
    co_return co_await send("POST", std::move(url), formEncode(fields), std::move(headers),
                            options.client, options.timeout);
}

QCoro::Task<ApiResult> ApiClient::post(QUrl url, QString body, PostOptions options)
{
    co_return co_await send("POST", std::move(url), body.toUtf8(), std::move(options.headers),
                            options.client, options.timeout);
}

QNetworkAccessManager* ApiClient::sharedClient()
{
    if (!m_client)
        m_client = createClient(this);
    return m_client;
}

QCoro::Task<ApiResult> ApiClient::request(QString url)
{
    const QUrl parsed(url);
    const QByteArray method = parsed.toString().size() < 1500 ? QByteArray("GET") : QByteArray("POST");
    co_return co_await send(method, parsed, {}, {}, nullptr, kDefaultTimeout);
}

QCoro::Task<ApiResult> ApiClient::send(QByteArray method, QUrl url, QByteArray body,
                                       HttpHeaders headers, QNetworkAccessManager* client,
                                       std::chrono::milliseconds timeout)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    QPointer<ApiClient> self(this);
    QPointer<QNetworkAccessManager> own(client);
    {
        // At start-up the roots and the proxy may still be on their way.
        NetworkConfig& config = m_scope.get<NetworkConfig>();
        if (config.isInitialising()) {
            auto wait = config.ready();
            co_await std::move(wait);
        }
    }
    if (!self || (client && !own)) {
        ApiResult gone;
        gone.error = NetError::other(QStringLiteral("richiesta interrotta"));
        co_return gone;
    }
    NetLog& log = m_scope.get<NetLog>();
    if (!client)
        client = sharedClient();

    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", userAgent().toUtf8());
    bool hasContentType = false;
    for (const auto& [name, value] : headers) {
        req.setRawHeader(name, value);
        hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (method == "POST" && !hasContentType)
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));

    QPointer<QNetworkReply> reply =
        method == "GET" ? client->get(req) : client->sendCustomRequest(req, method, body);
    // The log's form of the address is worked out while the request travels.
    const QString masked = maskUrl(url);

    // Qt's own transfer timeout is an inactivity limit and ends as "cancelled"; the limit on the
    // whole response is ours and ends as a time-out.
    const int limitMs = m_scope.clock().ms(timeout);
    const int connectMs = m_scope.clock().ms(NetworkConfig::kConnectTimeout);
    bool timedOut = false;
    bool connectTimedOut = false;
    QTimer whole;
    whole.setSingleShot(true);
    whole.setTimerType(Qt::PreciseTimer);
    QObject::connect(&whole, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    QTimer connecting;
    connecting.setSingleShot(true);
    connecting.setTimerType(Qt::PreciseTimer);
    QObject::connect(&connecting, &QTimer::timeout, reply, [&connectTimedOut, reply] {
        connectTimedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &connecting, &QTimer::stop);
    whole.start(limitMs);
    if (connectMs < limitMs)
        connecting.start(connectMs);

    if (!reply->isFinished()) {
        // Wakes on the reply's end, and also when the reply is destroyed with its client (a
        // caller closing its client mid-request), which a plain wait on `finished` never sees.
        // The coroutine resumes inside the timer's own timeout emission and may run to its end
        // from there; a timer living in this frame would be destroyed while it is still
        // emitting. It is deleted later instead.
        auto* wake = new QTimer;
        wake->setSingleShot(true);
        const auto dropWake = qScopeGuard([wake] { wake->deleteLater(); });
        QObject::connect(reply, &QNetworkReply::finished, wake, [wake] { wake->start(0); });
        QObject::connect(reply, &QObject::destroyed, wake, [wake] { wake->start(0); });
        co_await qCoro(wake, &QTimer::timeout);
    }
    whole.stop();
    connecting.stop();
    const qint64 elapsed = stopwatch.elapsed();

    ApiResult result;
    if (!self || !reply) {
        // The client (the caller's, or this scope) went away while the request ran.
        result.error = NetError::other(QStringLiteral("richiesta interrotta"));
        co_return result;
    }
    const auto error = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    const bool statusError = error == QNetworkReply::NoError
                             || (error >= QNetworkReply::ContentAccessDenied
                                 && error <= QNetworkReply::UnknownContentError)
                             || (error >= QNetworkReply::InternalServerError
                                 && error <= QNetworkReply::UnknownServerError)
                             || error == QNetworkReply::ProxyAuthenticationRequiredError
                             || error == QNetworkReply::ProtocolInvalidOperationError
                             || error == QNetworkReply::AuthenticationRequiredError;
    if (timedOut) {
        result.error = NetError::timeout(limitMs);
    } else if (connectTimedOut) {
        NetError e;
        e.kind = NetErrorKind::Socket;
        e.typeName = QStringLiteral("SocketError");
        e.message = QStringLiteral("connessione non stabilita entro %1 ms").arg(connectMs);
        e.systemCode = kConnectTimedOut;
        e.systemMessage = QStringLiteral("Connessione scaduta");
        result.error = e;
    } else if (status > 0 && statusError) {
        result.response.statusCode = status;
        for (const auto& pair : reply->rawHeaderPairs())
            result.response.headers.append(pair);
        if (reply->isOpen())
            result.response.body = reply->readAll();
    } else {
        result.error = fromReplyError(
            error, reply->errorString(),
            m_scope.get<NetworkConfig>().lastCertificateError().value_or(QString()));
    }
    reply->deleteLater();

    const QString ms = QString::number(elapsed);
    if (result.ok()) {
        QString line = QString::fromLatin1(method) + QLatin1Char(' ') + masked + QStringLiteral(" -> ")
                       + QString::number(status) + QStringLiteral(" [") + ms + QStringLiteral("ms] ")
                       + QString::number(result.response.body.size()) + QStringLiteral(" byte");
        if (status == 407)
            line += QStringLiteral(" | il proxy richiede autenticazione (non supportata)");
        else if (status == 403)
            line += QStringLiteral(" | richiesta bloccata (proxy/firewall o filtro server)");
        log.log(line, QStringLiteral("HTTP"));
    } else {
        log.log(QString::fromLatin1(method) + QLatin1Char(' ') + masked + QStringLiteral(" -> FALLITA [")
                    + ms + QStringLiteral("ms] ") + result.error->typeName + QStringLiteral(": ")
                    + result.error->text(),
                QStringLiteral("HTTP"));
    }
    co_return result;
}
