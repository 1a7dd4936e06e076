#pragma once
// The one HTTP client of the application: GET and POST with the application's User-Agent and a
// time limit on the whole response, one log line per request (secret query values masked),
// decoding of answer bodies, and Italian explanations of network failures.
//
// All requests are asynchronous (QCoro tasks) and are made on the UI thread. A non-2xx status is
// not a failure here: the response is handed back and the caller judges the status.
//
// Requests go through one client for the whole process (`sharedClient`), so connections to a
// server stay open from one request to the next; a caller may still name a client of its own.
// Every request waits for the network configuration (roots and proxy) when it is still being
// prepared at start-up.
//
//   auto r = co_await scope.get<ApiClient>().get(QUrl(Endpoints::sync(dominio) + query));
//   if (!r.ok()) return ApiClient::descriviErrore(*r.error);
//   const QString text = r.response.testo();

#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <optional>

class ProviderScope;
class QNetworkAccessManager;
class QNetworkReply;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
// Form fields in the order they are sent.
using FormFields = QList<QPair<QString, QString>>;

// What kind of failure ended a request; callers test it to choose what to tell the user.
enum class NetErrorKind {
    Timeout, // the time limit on the whole response passed
    Tls,     // the TLS handshake failed (a refused server certificate, among others)
    Socket,  // connecting or the connection failed
    Http,    // the HTTP exchange itself failed (protocol, redirects)
    Format,  // an answer that cannot be read (raised by callers that parse the body)
    Other,
};

struct NetError {
    NetErrorKind kind = NetErrorKind::Other;
    QString typeName;      // short name of the failure's type, for the log
    QString message;       // the failure's text, secret query values already masked
    int systemCode = 0;    // socket errors: the system's error code when known, else 0
    QString systemMessage; // socket errors: the system's message for that code
    QString certificate;   // TLS: description of the last refused server certificate, if any

    // Text of the failure as logged and stored: the message, never a secret.
    QString text() const { return message; }

    static NetError timeout(int ms);
    // For callers that fail to parse an answer (JSON and the like).
    static NetError format(const QString& message);
    static NetError other(const QString& message);
};

struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    // The body as text: Latin-1 when the content type declares a charset other than UTF-8,
    // otherwise strict UTF-8 with Latin-1 as fallback for bytes that are not valid UTF-8.
    QString testo() const;
    // The body read as JSON, the same document as reading `testo()`: UTF-8 bytes are read as
    // they are, without going through the text.
    QJsonDocument json(QJsonParseError* error = nullptr) const;
};

struct ApiResult {
    HttpResponse response;
    std::optional<NetError> error;
    bool ok() const { return !error.has_value(); }
};

struct ApiGetOptions {
    QNetworkAccessManager* client = nullptr; // null: the shared client
    std::chrono::milliseconds timeout{30000}; // nominal, scaled by the Clock
};

struct ApiPostOptions {
    QNetworkAccessManager* client = nullptr; // null: the shared client
    HttpHeaders headers; // sent after the User-Agent; one of the same name replaces it
    std::chrono::milliseconds timeout{30000}; // nominal, scaled by the Clock
};

class ApiClient : public QObject {
    Q_OBJECT
public:
    explicit ApiClient(ProviderScope& scope);
    ~ApiClient() override;

    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    // Builds the User-Agent from the application version and the system version, and logs it.
    void initUserAgent();
    QString userAgent() const;

    using GetOptions = ApiGetOptions;
    using PostOptions = ApiPostOptions;

    QCoro::Task<ApiResult> get(QUrl url, GetOptions options = {});
    // A form, sent "application/x-www-form-urlencoded; charset=utf-8".
    QCoro::Task<ApiResult> post(QUrl url, FormFields fields, PostOptions options = {});
    // A text body, sent as UTF-8 under the content type the caller names in `headers`.
    QCoro::Task<ApiResult> post(QUrl url, QString body, PostOptions options = {});
    // The same with the address as its encoded bytes (the synchroniser's items): it is read into
    // a URL as QUrl::fromEncoded reads it, and masked for the log from its bytes.
    QCoro::Task<ApiResult> getEncoded(QByteArray address, GetOptions options = {});
    QCoro::Task<ApiResult> postEncoded(QByteArray address, QString body, PostOptions options = {});
    // GET, or POST with the query left in the URL and no body when the URL has 1500 characters or
    // more; through the shared client.
    QCoro::Task<ApiResult> request(QString url);

    // The process's one client, with the process-wide settings; created on first use.
    QNetworkAccessManager* sharedClient();

    // A client with the process-wide settings (proxy rule, certificate handling); the caller owns it.
    QNetworkAccessManager* createClient(QObject* parent = nullptr);

    // The URL as text, the values of the secret-bearing query keys replaced by "***".
    static QString maskUrl(const QUrl& url);
    // QUrl::fromEncoded(address); the part before the query is read once for the addresses that
    // share it (one server, one page), and only the query is read per address.
    static QUrl leggiIndirizzo(const QByteArray& address);
    // maskUrl(QUrl::fromEncoded(address)), for the most part worked out on the bytes.
    static QString maskEncodedUrl(const QByteArray& address);
    // Any text (a failure message) with the secret query values of the URLs inside masked.
    static QString maskText(const QString& text);
    // An Italian explanation of the failure for the user.
    static QString descriviErrore(const NetError& error);
    // "a=1&b=%C3%A8" as an HTML form encodes it (blanks as "+").
    static QByteArray formEncode(const FormFields& fields);
    // The failure for a QNetworkReply::NetworkError and its error string (masked here); `certificate`
    // is the last refused server certificate, named in TLS failures.
    static NetError fromReplyError(int qtError, const QString& errorString,
                                   const QString& certificate = {});
    // Whether a query key's value is a secret that is never logged.
    static bool isSecretKey(const QString& key);

private:
    QCoro::Task<ApiResult> send(QByteArray method, QUrl url, QByteArray body, HttpHeaders headers,
                                QNetworkAccessManager* client, std::chrono::milliseconds timeout,
                                QByteArray encoded = {});
    // The steps of `send` around its wait, kept out of the coroutine: its frame is allocated for
    // every request, and everything a coroutine declares lives in it.
    QNetworkReply* avvia(QNetworkAccessManager* client, const QByteArray& method, const QUrl& url,
                         const QByteArray& body, const HttpHeaders& headers);
    struct Fine {
        bool timedOut = false;
        bool connectTimedOut = false;
        int limitMs = 0;
        int connectMs = 0;
    };
    // One request waiting for its reply, in the frame of its `send`: its limits, how it ended and
    // who waits for it. It is listed in `m_inVolo` for as long as it lives.
    struct Attesa {
        Attesa(ApiClient& owner, const QPointer<ApiClient>& self, QNetworkReply* reply, QNetworkAccessManager* client);
        ~Attesa();
        Attesa(const Attesa&) = delete;
        Attesa& operator=(const Attesa&) = delete;
        // When the watchdog must look at it next: the end of the connection limit while the
        // request is not known to be written, then the end of the whole time.
        qint64 scadenza() const { return inizio + (connecting ? fine.connectMs : fine.limitMs); }

        const QPointer<ApiClient>& self;
        QNetworkReply* const reply;
        QNetworkAccessManager* const client;
        Fine fine;
        qint64 inizio = 0;       // on ApiClient's clock
        bool connecting = false; // the connection limit still runs
        bool sent = false;       // the request was written
        bool aborted = false;    // by the watchdog, or gone with its client
        std::coroutine_handle<> waiting;
    };
    struct FineRisposta;
    // The result of an ended reply, logged; the reply is let go.
    ApiResult esito(QNetworkReply* reply, const Fine& fine, const QByteArray& method, QUrl url, QByteArray encoded,
                    qint64 elapsed);
    static ApiResult interrotta();
    void annota(const QByteArray& method, QUrl url, QByteArray encoded, qint64 elapsed, const ApiResult& result);

    // One watchdog for the limits of every request in flight, instead of a timer per request: it
    // sleeps until the earliest limit and is moved only when a request needs it sooner.
    void timerEvent(QTimerEvent* event) override;
    void arma(qint64 scadenza);
    void controllaLimiti();
    // Every client's end of a reply and its own end are followed once, not per request.
    void segui(QNetworkAccessManager* client);
    void rispostaFinita(QNetworkReply* reply);
    void richiestaInviata();
    void clientChiuso(QObject* client);
    static void riprendi(Attesa& attesa, bool subito);

    ProviderScope& m_scope;
    QString m_userAgent;
    QByteArray m_userAgentBytes; // as sent, made once
    QNetworkAccessManager* m_client = nullptr; // the shared client
    QList<Attesa*> m_inVolo;
    QList<QNetworkAccessManager*> m_seguiti;
    QElapsedTimer m_orologio; // the requests' start times and limits, in ms
    QBasicTimer m_sveglia;
    qint64 m_svegliaAlle = 0;
};
