#pragma once
// A scripted HTTP(S) server on 127.0.0.1 that stands in for a platform's portal and for the central
// server in tests. It runs on the thread that creates it and is fully event driven, so a client
// coroutine awaited with QCoro::waitFor on the same thread and the server both make progress.
//
//   FakeServer server;
//   server.on("/Orvento/Sync.asp", [](const FakeRequest& r) {
//       return FakeResponse::json(R"({"SincroId":"12"})");
//   });
//   QString url = server.url("/Orvento/Sync.asp");       // http://127.0.0.1:<port>/Orvento/Sync.asp
//   ... run the client ...
//   QCOMPARE(server.requests().size(), 1);
//
// Every request is recorded with its method, the raw bytes of its target, its headers and body.
// Answers can be delayed (beyond a client's time limit) or replaced by a dropped connection.
// `listenTls()` opens the same server behind TLS with a self-signed certificate made at run time.
// The server also works as an HTTP proxy: requests in absolute form ("GET http://host/path") are
// recorded with their full target and answered from the same script, and CONNECT opens a tunnel.

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

class QTcpSocket;

struct FakeRequest {
    QByteArray method;
    QByteArray target;   // the request target exactly as sent ("/p?a=1", "http://h:1/p?a=1", "h:443")
    QString path;        // the decoded path of the target, without the query
    QByteArray query;    // the raw query (after "?"), empty when none
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent, names as sent
    QByteArray body;
    bool tls = false;    // received on the TLS listener
    bool absoluteForm = false; // the target named scheme and host (a request sent to a proxy)

    // The first header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Decoded query parameters ("+" and %XX decoded as an HTML form does); the last value wins.
    QMap<QString, QString> queryItems() const;
    QString queryValue(const QString& name) const { return queryItems().value(name); }
    // The body read as an "application/x-www-form-urlencoded" form.
    QMap<QString, QString> formFields() const;
    // Parses "a=1&b=2" as an HTML form does.
    static QMap<QString, QString> parseForm(const QByteArray& encoded);
};

struct FakeResponse {
    int status = 200;
    QByteArray reason;  // empty: a standard reason phrase
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;    // real milliseconds to wait before answering
    bool drop = false;  // close the connection without answering
    QByteArray raw;     // when set, written as it is instead of a well-formed answer

    static FakeResponse json(const QByteArray& json, int status = 200);
    static FakeResponse json(const QJsonDocument& doc, int status = 200);
    static FakeResponse html(const QByteArray& html, int status = 200);
    static FakeResponse text(const QByteArray& body, int status = 200,
                             const QByteArray& contentType = "text/plain; charset=utf-8");
    static FakeResponse withStatus(int status);
    static FakeResponse dropped();

    FakeResponse& delayed(int ms)
    {
        delayMs = ms;
        return *this;
    }
    FakeResponse& header(const QByteArray& name, const QByteArray& value)
    {
        headers.emplaceBack(name, value);
        return *this;
    }
};

class FakeServer : public QObject {
    Q_OBJECT
public:
    using Request = FakeRequest;
    using Response = FakeResponse;
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    explicit FakeServer(QObject* parent = nullptr);
    ~FakeServer() override;

    // Starts listening on 127.0.0.1 (a free port); both return false on failure. Called by the
    // constructor for plain HTTP; `listenTls` adds the TLS listener on a port of its own.
    bool listen();
    bool listenTls();

    quint16 port() const;
    quint16 tlsPort() const;
    // "http://127.0.0.1:<port>" and "https://127.0.0.1:<tlsPort>"
    QString baseUrl() const;
    QString tlsBaseUrl() const;
    QString url(const QString& pathAndQuery) const { return baseUrl() + pathAndQuery; }
    QString tlsUrl(const QString& pathAndQuery) const { return tlsBaseUrl() + pathAndQuery; }

    // Scripts the answer for one path (without query); a later call replaces the handler.
    void on(const QString& path, Handler handler);
    // Answers every path without a handler of its own (default: 404).
    void onOther(Handler handler);
    // A fixed answer for a path.
    void reply(const QString& path, const FakeResponse& response);

    // Everything received so far, in order of arrival (for requests: as soon as fully read).
    QList<FakeRequest> requests() const { return m_requests; }
    QList<FakeRequest> requestsTo(const QString& path) const;
    int count(const QString& path) const { return static_cast<int>(requestsTo(path).size()); }
    void clearRequests() { m_requests.clear(); }

    // Number of connections accepted (plain + TLS), and of TLS handshakes that did not complete.
    int connectionCount() const { return m_connections; }
    int failedHandshakes() const { return m_failedHandshakes; }

    // Where a CONNECT to `host` goes (default: the host as named, resolved by the system).
    void mapTunnelHost(const QString& host, const QString& address) { m_tunnelHosts[host] = address; }

    // The self-signed certificate of the TLS listener (same for every server of the process).
    static QSslCertificate certificate();
    static QSslKey privateKey();

signals:
    void requestReceived(const FakeRequest& request);

private:
    class Listener;
    struct Connection;
    void accept(QTcpSocket* socket, bool tls);
    void process(const std::shared_ptr<Connection>& c);
    void answer(const std::shared_ptr<Connection>& c, const FakeRequest& req);
    void startTunnel(const std::shared_ptr<Connection>& c, const FakeRequest& req);

    Listener* m_plain = nullptr;
    Listener* m_tls = nullptr;
    QHash<QString, Handler> m_handlers;
    Handler m_other;
    QList<FakeRequest> m_requests;
    QList<std::shared_ptr<Connection>> m_open;
    QHash<QString, QString> m_tunnelHosts;
    int m_connections = 0;
    int m_failedHandshakes = 0;
};
