#include "core/network/api_client.h"

#include "core/constants/app_constants.h"
#include "core/network/net_log.h"
#include "core/network/network_config.h"
#include "platform/platform.h"
#include "core/provider_scope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimerEvent>
#include <QUrlQuery>
#include <QVarLengthArray>


#include <array>
#include <coroutine>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

const char* const kSecretKeys[] = {"pass", "password", "pwd", "token", "psw",
                                   "pin",  "otp",      "pc",  "csr",   "csrcrypt"};

// The application version as read at start.
QString applicationVersion()
{
    return AppConstants::versione();
}

// Bytes that an HTML form leaves as they are.
constexpr bool isFormUnreserved(char c)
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

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes one encoded name or value of a query and writes it at `out` as formComponent writes it
// (three bytes at most per byte read); the end of what was written, or null for anything beyond
// ASCII, which only the full decoding handles as the masking must.
// Whether `encoded` is already written as formComponent writes it: bytes a form keeps, and escapes
// in capitals of ASCII bytes a form escapes (not a blank, which a form writes as "+").
bool alreadyFormEncoded(QByteArrayView encoded)
{
    static constexpr auto keeps = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = isFormUnreserved(static_cast<char>(c));
        return t;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(encoded.data());
    const auto* const end = p + encoded.size();
    while (p < end) {
        if (keeps[*p] || *p == '+') {
            ++p;
            continue;
        }
        if (*p != '%' || end - p < 3)
            return false;
        const auto upper = [](unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        if (!upper(p[1]) || !upper(p[2]) || p[1] > '7')
            return false;
        const int byte = hexDigit(static_cast<char>(p[1])) * 16 + hexDigit(static_cast<char>(p[2]));
        if (keeps[byte] || byte == ' ')
            return false;
        p += 3;
    }
    return true;
}

char* writeDecodedAscii(char* out, QByteArrayView encoded)
{
    if (alreadyFormEncoded(encoded)) {
        // Decoding and encoding again would give the same bytes.
        std::memcpy(out, encoded.data(), encoded.size());
        return out + encoded.size();
    }
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        auto c = static_cast<unsigned char>(encoded[i]);
        if (c == '+') {
            // A form's blank, and a blank is written so again: the line shows what was sent.
            *out++ = '+';
            continue;
        }
        if (c == '%') {
            if (i + 2 >= encoded.size())
                return nullptr;
            const int high = hexDigit(encoded[i + 1]);
            const int low = hexDigit(encoded[i + 2]);
            if (high < 0 || low < 0)
                return nullptr;
            c = static_cast<unsigned char>(high * 16 + low);
            i += 2;
        }
        if (c >= 0x80)
            return nullptr;
        if (isFormUnreserved(static_cast<char>(c))) {
            *out++ = static_cast<char>(c);
        } else if (c == ' ') {
            *out++ = '+';
        } else {
            *out++ = '%';
            *out++ = hex[c >> 4];
            *out++ = hex[c & 0xF];
        }
    }
    return out;
}

// Whether a name as formComponent writes it is one of the secret keys, in any case (a secret key
// is made of letters, which that encoding keeps as they are).
bool isSecretName(QByteArrayView name)
{
    for (const char* key : kSecretKeys) {
        qsizetype i = 0;
        for (; i < name.size() && key[i]; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != key[i])
                break;
        }
        if (i == name.size() && !key[i])
            return true;
    }
    return false;
}

// The masked query of maskUrl worked out on the encoded bytes, for the common query: ASCII only,
// every pair with its "=", no empty pair and no name twice. Gives exactly what decoding the query
// and encoding it again gives, without the cost of doing so (it runs once per request). None for
// any other query, which takes the full way.
std::optional<QByteArray> maskedQueryAscii(QByteArrayView query)
{
    if (query.isEmpty())
        return std::nullopt;
    QByteArray out(3 * query.size() + 4, Qt::Uninitialized); // "***" is shorter than a value
    char* const begin = out.data();
    char* at = begin;
    QVarLengthArray<QByteArrayView, 32> names;
    qsizetype from = 0;
    for (;;) {
        qsizetype end = query.indexOf('&', from);
        if (end < 0)
            end = query.size();
        const QByteArrayView pair = query.sliced(from, end - from);
        const qsizetype eq = pair.indexOf('=');
        if (pair.isEmpty() || eq < 0)
            return std::nullopt;
        if (at != begin)
            *at++ = '&';
        char* const nameAt = at;
        at = writeDecodedAscii(at, pair.first(eq));
        if (!at)
            return std::nullopt;
        const QByteArrayView name(nameAt, at - nameAt);
        for (const QByteArrayView seen : names) {
            if (seen.size() == name.size() && std::memcmp(seen.data(), name.data(), name.size()) == 0)
                return std::nullopt;
        }
        names.append(name);
        const bool secret = isSecretName(name);
        *at++ = '=';
        if (secret) {
            for (const char c : {'*', '*', '*'})
                *at++ = c;
        } else {
            at = writeDecodedAscii(at, pair.sliced(eq + 1));
            if (!at)
                return std::nullopt;
        }
        if (end == query.size()) {
            out.truncate(at - begin);
            return out;
        }
        from = end + 1;
    }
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

namespace {

// The charset a content type declares (the first "charset=" followed by letters, digits, "_" or
// "-", in any case), lower-cased; empty when none.
QByteArray declaredCharset(QByteArrayView contentType)
{
    static constexpr QByteArrayView kKey("charset=");
    for (qsizetype at = 0; at + kKey.size() <= contentType.size(); ++at) {
        if (contentType.sliced(at, kKey.size()).compare(kKey, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype end = at + kKey.size();
        while (end < contentType.size()) {
            const char c = contentType[end];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                break;
            ++end;
        }
        if (end > at + kKey.size())
            return contentType.sliced(at + kKey.size(), end - at - kKey.size()).toByteArray().toLower();
    }
    return {};
}

} // namespace

QString HttpResponse::testo() const
{
    const QByteArray charset = declaredCharset(header("content-type"));
    if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8")
        return QString::fromLatin1(body);
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict(body);
    if (strict.hasError())
        return QString::fromLatin1(body);
    return text;
}

QJsonDocument HttpResponse::json(QJsonParseError* error) const
{
    // The reader takes UTF-8 and refuses bytes that are not, so a body it reads as it is gives
    // what its text would give. A byte-order mark (which the text drops), another charset or a
    // body that is not UTF-8 go through the text.
    if (!body.startsWith("\xEF\xBB\xBF")) {
        const QByteArray charset = declaredCharset(header("content-type"));
        if (charset.isEmpty() || charset == "utf-8" || charset == "utf8") {
            QJsonParseError e;
            QJsonDocument doc = QJsonDocument::fromJson(body, &e);
            if (e.error == QJsonParseError::NoError) {
                if (error)
                    *error = e;
                return doc;
            }
        }
    }
    return QJsonDocument::fromJson(testo().toUtf8(), error);
}

// ---- ApiClient -----------------------------------------------------------------------------------

ApiClient::ApiClient(ProviderScope& scope)
    : m_scope(scope)
{
    m_orologio.start();
}

ApiClient::~ApiClient()
{
    // The requests still waiting end as interrupted, from the event loop: their frames find this
    // client gone and touch nothing of it. The shared client and its replies go with this object.
    for (Attesa* a : std::as_const(m_inVolo))
        riprendi(*a, false);
}

void ApiClient::initUserAgent()
{
    const QString system = m_scope.platform().systemInfo ? m_scope.platform().systemInfo->systemVersion()
                                                         : QString();
    const QString part = system.isEmpty() ? QStringLiteral("Unknown") : QStringLiteral("Windows; ") + system;
    m_userAgent = QStringLiteral("OrventoDastrel/") + applicationVersion() + QStringLiteral(" (") + part
                  + QLatin1Char(')');
    m_userAgentBytes = m_userAgent.toUtf8();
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

QUrl ApiClient::leggiIndirizzo(const QByteArray& address)
{
    // Only a plain address takes the short way: printable ASCII, a query of whole escapes after
    // the first "?", no fragment. Reading the query into a copy of the part before it then gives
    // what reading the whole address gives.
    const qsizetype q = address.indexOf('?');
    const auto piana = [&] {
        if (q <= 0 || q + 1 >= address.size())
            return false;
        for (qsizetype i = 0; i < address.size(); ++i) {
            const char c = address.at(i);
            if (c <= ' ' || c > '~' || c == '#')
                return false;
            if (c == '%' && i > q
                && (i + 2 >= address.size() || hexDigit(address.at(i + 1)) < 0 || hexDigit(address.at(i + 2)) < 0))
                return false;
        }
        return true;
    };
    if (!piana())
        return QUrl::fromEncoded(address);
    thread_local QByteArray lastPrefix;
    thread_local QUrl lastBase;
    const QByteArrayView prefix = QByteArrayView(address).first(q);
    if (lastPrefix.isNull() || lastPrefix != prefix) {
        lastBase = QUrl::fromEncoded(prefix.toByteArray());
        lastPrefix = prefix.toByteArray();
    }
    if (!lastBase.isValid() || lastBase.hasQuery() || lastBase.hasFragment())
        return QUrl::fromEncoded(address);
    QUrl url = lastBase;
    url.setQuery(QString::fromLatin1(QByteArrayView(address).sliced(q + 1)), QUrl::TolerantMode);
    return url;
}

QString ApiClient::maskEncodedUrl(const QByteArray& address)
{
    // The common case from the bytes alone: an ASCII query of whole pairs, no fragment. Decoding
    // and encoding again each pair gives what the URL's own query would give (what QUrl mends
    // when reading, a stray "%" or a byte beyond ASCII, takes the full way). The part before the
    // query is shown as the full way shows it, worked out again only when it changes (one server
    // is asked most of the time).
    const qsizetype q = address.indexOf('?');
    if (q >= 0 && !address.contains('#')) {
        if (const auto query = maskedQueryAscii(QByteArrayView(address).sliced(q + 1))) {
            thread_local QByteArray lastPrefix;
            thread_local QString lastText;
            const QByteArrayView prefix = QByteArrayView(address).first(q);
            if (lastText.isNull() || lastPrefix != prefix) {
                QUrl copy = QUrl::fromEncoded(address);
                copy.setQuery(QString(), QUrl::StrictMode);
                lastText = copy.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
                lastPrefix = prefix.toByteArray();
            }
            QString text;
            text.reserve(lastText.size() + 1 + query->size());
            text += lastText;
            text += QLatin1Char('?');
            text += QLatin1StringView(*query);
            return text;
        }
    }
    return maskUrl(QUrl::fromEncoded(address));
}

QString ApiClient::maskUrl(const QUrl& url)
{
    if (!url.hasQuery())
        return url.toString();
    std::optional<QByteArray> rebuilt = maskedQueryAscii(url.query(QUrl::FullyEncoded).toLatin1());
    if (!rebuilt) {
        // A "+" of a query is a form's blank (QUrlQuery would keep it as a plus sign).
        QString encodedQuery = url.query(QUrl::FullyEncoded);
        encodedQuery.replace(QLatin1Char('+'), QLatin1String("%20"));
        const QUrlQuery query(encodedQuery);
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
        rebuilt.emplace();
        for (const QString& name : std::as_const(order)) {
            if (!rebuilt->isEmpty())
                *rebuilt += '&';
            *rebuilt += formComponent(name) + '=';
            *rebuilt += isSecretKey(name) ? QByteArray("***") : formComponent(last.value(name));
        }
    }
    QUrl copy(url);
    copy.setQuery(QString(), QUrl::StrictMode);
    QString text = copy.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    text += QLatin1Char('?') + QString::fromLatin1(*rebuilt);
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
    // The expression engine refuses text that is not valid UTF-16 and would then mask nothing: a
    // lone surrogate becomes U+FFFD first.
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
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

// The request's own task is handed back: its arguments are moved into its frame at once, and a
// frame of our own around it would only cost another allocation and another resumption.
QCoro::Task<ApiResult> ApiClient::get(QUrl url, GetOptions options)
{
    return send("GET", std::move(url), {}, {}, options.client, options.timeout);
}

QCoro::Task<ApiResult> ApiClient::post(QUrl url, FormFields fields, PostOptions options)
{
    HttpHeaders headers;
    headers.emplaceBack("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    headers += options.headers;
    return send("POST", std::move(url), formEncode(fields), std::move(headers), options.client, options.timeout);
}

QCoro::Task<ApiResult> ApiClient::post(QUrl url, QString body, PostOptions options)
{
    return send("POST", std::move(url), body.toUtf8(), std::move(options.headers), options.client, options.timeout);
}

QCoro::Task<ApiResult> ApiClient::getEncoded(QByteArray address, GetOptions options)
{
    QUrl url = leggiIndirizzo(address);
    return send("GET", std::move(url), {}, {}, options.client, options.timeout, std::move(address));
}

QCoro::Task<ApiResult> ApiClient::postEncoded(QByteArray address, QString body, PostOptions options)
{
    QUrl url = leggiIndirizzo(address);
    return send("POST", std::move(url), body.toUtf8(), std::move(options.headers), options.client, options.timeout,
                std::move(address));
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

// Awaits the end of a reply; the client's `finished` (followed once per client) or its
// destruction resumes the coroutine, whichever comes first.
//
// On the process's shared client the coroutine resumes at once, inside the signal, as a plain
// handler of it would go on and send the next request from there: that client lives as long as
// ApiClient, so nothing a caller does next can delete it while it is still emitting (a reply is
// only ever let go with deleteLater).
//
// It resumes from the event loop instead, outside every emission, when the reply belongs to a
// caller's client (the caller may close that client as soon as it resumes), when the watchdog
// ended the reply inside its own event, and when the client is destroyed before the reply ends.
struct ApiClient::FineRisposta {
    Attesa& attesa;
    bool await_ready() const { return attesa.reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) const { attesa.waiting = waiting; }
    void await_resume() const {}
};

QCoro::Task<ApiResult> ApiClient::send(QByteArray method, QUrl url, QByteArray body,
                                       HttpHeaders headers, QNetworkAccessManager* client,
                                       std::chrono::milliseconds timeout, QByteArray encoded)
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
    if (!self || (client && !own))
        co_return interrotta();
    if (!client)
        client = sharedClient();

    segui(client);
    QPointer<QNetworkReply> reply = avvia(client, method, url, body, headers);
    // Qt's own transfer timeout is an inactivity limit and ends as "cancelled"; the limit on the
    // whole response is ours and ends as a time-out. The watchdog first waits for the connection
    // (the request written), then for the rest of the whole time.
    Attesa attesa(*this, self, reply, client);
    attesa.fine.limitMs = m_scope.clock().ms(timeout);
    attesa.fine.connectMs = m_scope.clock().ms(NetworkConfig::kConnectTimeout);
    attesa.connecting = attesa.fine.connectMs < attesa.fine.limitMs;
    if (attesa.connecting)
        QObject::connect(reply, &QNetworkReply::requestSent, this, &ApiClient::richiestaInviata);
    arma(attesa.scadenza());
    co_await FineRisposta{attesa};
    // Gone: the client (the caller's, or this scope) went away while the request ran.
    if (!self || !reply)
        co_return interrotta();
    co_return esito(reply, attesa.fine, method, std::move(url), std::move(encoded), stopwatch.elapsed());
}

ApiClient::Attesa::Attesa(ApiClient& owner, const QPointer<ApiClient>& self, QNetworkReply* reply,
                          QNetworkAccessManager* client)
    : self(self)
    , reply(reply)
    , client(client)
    , inizio(owner.m_orologio.elapsed())
{
    owner.m_inVolo.append(this);
}

ApiClient::Attesa::~Attesa()
{
    if (self)
        self->m_inVolo.removeOne(this);
}

void ApiClient::riprendi(Attesa& attesa, bool subito)
{
    const std::coroutine_handle<> waiting = std::exchange(attesa.waiting, {});
    if (!waiting)
        return;
    if (subito)
        waiting.resume();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); },
                                  Qt::QueuedConnection);
}

void ApiClient::segui(QNetworkAccessManager* client)
{
    if (m_seguiti.contains(client))
        return;
    m_seguiti.append(client);
    QObject::connect(client, &QNetworkAccessManager::finished, this, &ApiClient::rispostaFinita);
    QObject::connect(client, &QObject::destroyed, this, &ApiClient::clientChiuso);
}

void ApiClient::rispostaFinita(QNetworkReply* reply)
{
    for (Attesa* a : std::as_const(m_inVolo)) {
        if (a->reply == reply) {
            riprendi(*a, a->client == m_client && !a->aborted);
            return;
        }
    }
}

void ApiClient::richiestaInviata()
{
    const QObject* reply = sender();
    for (Attesa* a : std::as_const(m_inVolo)) {
        if (a->reply == reply) {
            a->sent = true;
            return;
        }
    }
}

void ApiClient::clientChiuso(QObject* client)
{
    // Only the address is compared: the client is being destroyed and is no longer a manager.
    m_seguiti.removeIf([client](const QNetworkAccessManager* m) { return static_cast<const void*>(m) == client; });
    // Their replies go with the client: the watchdog must not look at them again.
    for (Attesa* a : std::as_const(m_inVolo)) {
        if (a->client == client) {
            a->aborted = true;
            riprendi(*a, false);
        }
    }
}

void ApiClient::arma(qint64 scadenza)
{
    if (m_sveglia.isActive() && m_svegliaAlle <= scadenza)
        return;
    m_svegliaAlle = scadenza;
    m_sveglia.start(static_cast<int>(std::max<qint64>(0, scadenza - m_orologio.elapsed())), Qt::PreciseTimer, this);
}

void ApiClient::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_sveglia.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    controllaLimiti();
}

void ApiClient::controllaLimiti()
{
    m_sveglia.stop();
    const qint64 now = m_orologio.elapsed();
    QList<QPointer<QNetworkReply>> scadute;
    for (Attesa* a : std::as_const(m_inVolo)) {
        if (a->aborted || now < a->scadenza())
            continue;
        if (std::exchange(a->connecting, false)) {
            if (!a->sent) {
                a->fine.connectTimedOut = a->aborted = true;
                scadute << a->reply;
            } else if (now >= a->scadenza()) {
                a->fine.timedOut = a->aborted = true;
                scadute << a->reply;
            }
            continue;
        }
        a->fine.timedOut = a->aborted = true;
        scadute << a->reply;
    }
    // Aborting emits the end at once; the waiting frames resume later, from the event loop.
    for (const QPointer<QNetworkReply>& reply : std::as_const(scadute))
        if (reply)
            reply->abort();
    std::optional<qint64> prossima;
    for (const Attesa* a : std::as_const(m_inVolo))
        if (!a->aborted)
            prossima = std::min(prossima.value_or(a->scadenza()), a->scadenza());
    if (prossima)
        arma(*prossima);
}

ApiResult ApiClient::interrotta()
{
    ApiResult gone;
    gone.error = NetError::other(QStringLiteral("richiesta interrotta"));
    return gone;
}

QNetworkReply* ApiClient::avvia(QNetworkAccessManager* client, const QByteArray& method, const QUrl& url,
                                const QByteArray& body, const HttpHeaders& headers)
{
    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", m_userAgent.isEmpty() ? userAgent().toUtf8() : m_userAgentBytes);
    bool hasContentType = false;
    for (const auto& [name, value] : headers) {
        req.setRawHeader(name, value);
        hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (method == "POST" && !hasContentType)
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return method == "GET" ? client->get(req) : client->sendCustomRequest(req, method, body);
}

ApiResult ApiClient::esito(QNetworkReply* reply, const Fine& fine, const QByteArray& method, QUrl url,
                           QByteArray encoded, qint64 elapsed)
{
    ApiResult result;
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
    if (fine.timedOut) {
        result.error = NetError::timeout(fine.limitMs);
    } else if (fine.connectTimedOut) {
        NetError e;
        e.kind = NetErrorKind::Socket;
        e.typeName = QStringLiteral("SocketError");
        e.message = QStringLiteral("connessione non stabilita entro %1 ms").arg(fine.connectMs);
        e.systemCode = kConnectTimedOut;
        e.systemMessage = QStringLiteral("Connessione scaduta");
        result.error = e;
    } else if (status > 0 && statusError) {
        result.response.statusCode = status;
        result.response.headers = reply->rawHeaderPairs();
        if (reply->isOpen())
            result.response.body = reply->readAll();
    } else {
        result.error = fromReplyError(
            error, reply->errorString(),
            m_scope.get<NetworkConfig>().lastCertificateError().value_or(QString()));
    }
    reply->deleteLater();
    annota(method, std::move(url), std::move(encoded), elapsed, result);
    return result;
}

void ApiClient::annota(const QByteArray& method, QUrl url, QByteArray encoded, qint64 elapsed,
                       const ApiResult& result)
{
    // The line is built on the log's own thread: the address is masked there, before anything
    // reaches the file. The work owns copies of all it reads (the URL and the bytes are values;
    // the URL only when there are no bytes to mask).
    const bool ok = result.ok();
    const int status = result.response.statusCode;
    if (!encoded.isEmpty())
        url.clear();
    m_scope.get<NetLog>().logLater(
        QStringLiteral("HTTP"),
        [method, url = std::move(url), encoded = std::move(encoded), elapsed, ok, status,
         size = result.response.body.size(),
         failure = ok ? QString() : result.error->typeName + QStringLiteral(": ") + result.error->text()] {
            const QString masked = encoded.isEmpty() ? maskUrl(url) : maskEncodedUrl(encoded);
            QString line;
            line.reserve(masked.size() + 96);
            line += QLatin1StringView(method);
            line += QLatin1Char(' ');
            line += masked;
            if (!ok) {
                line += QLatin1StringView(" -> FALLITA [");
                line += QString::number(elapsed);
                line += QLatin1StringView("ms] ");
                line += failure;
                return line;
            }
            line += QLatin1StringView(" -> ");
            line += QString::number(status);
            line += QLatin1StringView(" [");
            line += QString::number(elapsed);
            line += QLatin1StringView("ms] ");
            line += QString::number(size);
            line += QLatin1StringView(" byte");
            if (status == 407)
                line += QStringLiteral(" | il proxy richiede autenticazione (non supportata)");
            else if (status == 403)
                line += QStringLiteral(" | richiesta bloccata (proxy/firewall o filtro server)");
            return line;
        });
}
