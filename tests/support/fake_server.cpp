/*
 * Serves HTTP on loopback, plain or over TLS, from handlers registered by path, and records the
 * requests it parses. A Listener wraps each accepted descriptor in a socket and hands it to
 * accept, which feeds incoming bytes to process; that cuts whole requests from the buffer and
 * passes them to answer, or to startTunnel for CONNECT. m_open holds the lasting reference to a
 * Connection while callbacks hold weak ones, so an answer that falls due after the client has gone
 * is dropped. All of it is driven by signals and timers, so the event loop must run.
 */
#include "fake_server.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Used by answer when a response brings no reason of its own; a status not listed still gets a
// word, keeping the status line well formed.
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QString formDecode(QByteArray part)
{
    // Plus signs go first: "a%2Bb+c" becomes "a+b c", whereas decoding the percent signs first
    // would turn the escaped plus into a space too.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

struct TestIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    // The pointer leads into the BIO's own memory, so the bytes are copied here, before the caller
    // frees the BIO.
    const long len = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<int>(len));
}

// A fresh RSA key and a self-signed certificate for 127.0.0.1/localhost, made once per process.
// Never a real key: it exists only in this test process's memory.
const TestIdentity& testIdentity()
{
    static const TestIdentity identity = [] {
        TestIdentity id;
        EVP_PKEY* pkey = EVP_RSA_gen(2048);
        X509* x = X509_new();
        // X.509 counts versions from zero: 2 means version 3, the one that allows extensions.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 4711);
        // Valid from an hour ago until seven days ahead, both counted from the moment of creation.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Orvento Test"), -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, and the key signs its own certificate below, which
        // makes it self-signed.
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // TLS clients match the address or host they dialled against these alternative names, so
        // both spellings of the local host are listed.
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name,
                                                      "IP:127.0.0.1,DNS:localhost")) {
            X509_add_ext(x, ext, -1);
            // X509_add_ext stores a copy, so this one still has to be freed.
            X509_EXTENSION_free(ext);
        }
        // Signing comes after the names, dates, key and extension are set, because the signature
        // covers them all.
        X509_sign(x, pkey, EVP_sha256());

        BIO* certBio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(certBio, x);
        BIO* keyBio = BIO_new(BIO_s_mem());
        // No cipher is given, so the key is written unencrypted and QSslKey can read it without a
        // passphrase.
        PEM_write_bio_PrivateKey(keyBio, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        id.certificate = QSslCertificate(bioText(certBio), QSsl::Pem);
        id.key = QSslKey(bioText(keyBio), QSsl::Rsa, QSsl::Pem);
        BIO_free(certBio);
        BIO_free(keyBio);
        X509_free(x);
        EVP_PKEY_free(pkey);
        return id;
    }();
    return identity;
}

} // namespace

// ---- FakeRequest / FakeResponse ----------------------------------------------------------------

QByteArray FakeRequest::header(const QByteArray& name) const
{
    // Names match whatever their case, and the first of several equal headers wins. A missing
    // header and an empty one both give an empty result; hasHeader tells them apart.
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool FakeRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Serves both the query string and form bodies. "a=1&b&c=x=y" gives a -> "1", b -> "" and c ->
// "x=y", as only the first equals sign splits; a repeated name keeps its last value.
QMap<QString, QString> FakeRequest::parseForm(const QByteArray& encoded)
{
    QMap<QString, QString> out;
    for (const QByteArray& piece : encoded.split('&')) {
        if (piece.isEmpty())
            continue;
        const int eq = piece.indexOf('=');
        if (eq < 0)
            out.insert(formDecode(piece), QString());
        else
            out.insert(formDecode(piece.left(eq)), formDecode(piece.mid(eq + 1)));
    }
    return out;
}

QMap<QString, QString> FakeRequest::queryItems() const
{
    return parseForm(query);
}

QMap<QString, QString> FakeRequest::formFields() const
{
    return parseForm(body);
}

FakeResponse FakeResponse::json(const QByteArray& json, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = json;
    r.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
    return r;
}

FakeResponse FakeResponse::json(const QJsonDocument& doc, int status)
{
    return json(doc.toJson(QJsonDocument::Compact), status);
}

FakeResponse FakeResponse::html(const QByteArray& html, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = html;
    r.headers.emplaceBack("Content-Type", "text/html; charset=utf-8");
    return r;
}

FakeResponse FakeResponse::text(const QByteArray& body, int status, const QByteArray& contentType)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    // An empty contentType leaves the header out altogether.
    if (!contentType.isEmpty())
        r.headers.emplaceBack("Content-Type", contentType);
    return r;
}

FakeResponse FakeResponse::withStatus(int status)
{
    FakeResponse r;
    r.status = status;
    return r;
}

// The flag makes answer abort the socket without writing a byte, so the client sees the connection
// break instead of a status.
FakeResponse FakeResponse::dropped()
{
    FakeResponse r;
    r.drop = true;
    return r;
}

// ---- FakeServer --------------------------------------------------------------------------------

class FakeServer::Listener : public QTcpServer {
public:
    Listener(FakeServer* owner, bool tls)
        : QTcpServer(owner)
        , m_owner(owner)
        , m_tls(tls)
    {
    }

protected:
    // Overridden because the stock QTcpServer would make a plain QTcpSocket, while the TLS port
    // needs a QSslSocket on the raw descriptor.
    void incomingConnection(qintptr descriptor) override
    {
        if (!m_tls) {
            auto* socket = new QTcpSocket(m_owner);
            socket->setSocketDescriptor(descriptor);
            m_owner->accept(socket, false);
            return;
        }
        auto* socket = new QSslSocket(m_owner);
        if (!socket->setSocketDescriptor(descriptor)) {
            socket->deleteLater();
            return;
        }
        socket->setLocalCertificate(FakeServer::certificate());
        socket->setPrivateKey(FakeServer::privateKey());
        // The client is not asked for a certificate.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // The handlers are connected before encryption starts, so a handshake that fails is seen
        // and counted.
        m_owner->accept(socket, true);
        socket->startServerEncryption();
    }

private:
    FakeServer* m_owner;
    bool m_tls;
};

// State of one client connection. The QPointers turn null when Qt deletes a socket, which
// callbacks test before use; buffer holds bytes received but not yet consumed as a request.
struct FakeServer::Connection {
    QPointer<QTcpSocket> socket;
    QPointer<QTcpSocket> tunnel;
    QByteArray buffer;
    bool tls = false;
    bool busy = false; // an answer is pending (delayed)
    bool tunnelling = false;
};

FakeServer::FakeServer(QObject* parent)
    : QObject(parent)
{
    listen();
}

FakeServer::~FakeServer()
{
    // Aborting a socket runs its disconnect handling, which takes the connection out of m_open:
    // walk a copy.
    const auto open = m_open;
    for (const auto& c : open) {
        if (c->socket)
            c->socket->abort();
        if (c->tunnel)
            c->tunnel->abort();
    }
}

// Port 0 lets the system pick a free port, read back through port(). Repeated calls open nothing
// new and report the state of the first listener.
bool FakeServer::listen()
{
    if (m_plain)
        return m_plain->isListening();
    m_plain = new Listener(this, false);
    return m_plain->listen(QHostAddress::LocalHost, 0);
}

bool FakeServer::listenTls()
{
    if (m_tls)
        return m_tls->isListening();
    // Creates the key now, so that generating it does not hold up the first handshake.
    testIdentity();
    m_tls = new Listener(this, true);
    return m_tls->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeServer::port() const
{
    return m_plain ? m_plain->serverPort() : 0;
}

quint16 FakeServer::tlsPort() const
{
    return m_tls ? m_tls->serverPort() : 0;
}

QString FakeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString FakeServer::tlsBaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(tlsPort());
}

// The path is compared after percent-decoding and without its query; registering it again replaces
// the earlier handler.
void FakeServer::on(const QString& path, Handler handler)
{
    m_handlers.insert(path, std::move(handler));
}

void FakeServer::onOther(Handler handler)
{
    m_other = std::move(handler);
}

void FakeServer::reply(const QString& path, const FakeResponse& response)
{
    on(path, [response](const FakeRequest&) { return response; });
}

// Copies in order of arrival. CONNECT requests are recorded with an empty path, so they are found
// under "".
QList<FakeRequest> FakeServer::requestsTo(const QString& path) const
{
    QList<FakeRequest> out;
    for (const auto& r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

QSslCertificate FakeServer::certificate()
{
    return testIdentity().certificate;
}

QSslKey FakeServer::privateKey()
{
    return testIdentity().key;
}

void FakeServer::accept(QTcpSocket* socket, bool tls)
{
    ++m_connections;
    auto c = std::make_shared<Connection>();
    c->socket = socket;
    c->tls = tls;
    m_open.append(c);
    // Capturing the shared pointer in the socket's handlers would keep the Connection alive for as
    // long as the socket; a weak one lets m_open decide.
    std::weak_ptr<Connection> weak = c;
    connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
        auto c = weak.lock();
        if (!c || !c->socket)
            return;
        const QByteArray data = c->socket->readAll();
        // Once tunnelling, the bytes belong to the far end, often encrypted, and are relayed
        // unparsed.
        if (c->tunnelling) {
            if (c->tunnel)
                c->tunnel->write(data);
            return;
        }
        c->buffer += data;
        process(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
        auto c = weak.lock();
        if (!c)
            return;
        // Closing gracefully lets bytes already written to the tunnel go out first.
        if (c->tunnel)
            c->tunnel->disconnectFromHost();
        if (c->socket)
            c->socket->deleteLater();
        m_open.removeAll(c);
    });
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::errorOccurred, this, [this, weak](QAbstractSocket::SocketError) {
            auto c = weak.lock();
            // Counts only errors raised before encryption is established; a client that later just
            // closes is not a failed handshake.
            if (c && c->socket && !static_cast<QSslSocket*>(c->socket.data())->isEncrypted())
                ++m_failedHandshakes;
        });
    }
}

// Takes as many whole requests as the buffer holds, since one read may bring half a request or
// several. It stops while an answer is delayed, and for good once the connection is a tunnel.
void FakeServer::process(const std::shared_ptr<Connection>& c)
{
    while (c->socket && !c->busy && !c->tunnelling) {
        const int headerEnd = c->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = c->buffer.left(headerEnd);
        const QList<QByteArray> lines = head.split('\n');
        FakeRequest req;
        req.tls = c->tls;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        qsizetype contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            // Splitting at the line feed leaves the carriage return, which is cut off here.
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.emplaceBack(name, value);
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // Nothing has been removed yet, so an incomplete body only means waiting; the next read
        // parses the headers again from the start.
        if (c->buffer.size() < headerEnd + 4 + contentLength)
            return;
        req.body = c->buffer.mid(headerEnd + 4, contentLength);
        c->buffer.remove(0, headerEnd + 4 + contentLength);

        QByteArray pathPart = req.target;
        if (req.method == "CONNECT") {
            pathPart.clear();
        } else if (!pathPart.startsWith('/')) {
            // absolute form: scheme://host[:port]/path?query
            req.absoluteForm = true;
            const int schemeEnd = pathPart.indexOf("://");
            const int slash = schemeEnd < 0 ? -1 : pathPart.indexOf('/', schemeEnd + 3);
            pathPart = slash < 0 ? QByteArray("/") : pathPart.mid(slash);
        }
        const int q = pathPart.indexOf('?');
        if (q >= 0) {
            req.query = pathPart.mid(q + 1);
            pathPart = pathPart.left(q);
        }
        req.path = QString::fromUtf8(QByteArray::fromPercentEncoding(pathPart));
        // Recorded before it is answered, so requests that are then delayed or dropped are listed
        // as well.
        m_requests.append(req);
        emit requestReceived(req);

        if (req.method == "CONNECT") {
            startTunnel(c, req);
            return;
        }
        answer(c, req);
    }
}

void FakeServer::answer(const std::shared_ptr<Connection>& c, const FakeRequest& req)
{
    // The handler for the exact path comes first, then the one for other paths, then a 404. It
    // runs at once even when the response is delayed: only the sending waits.
    const Handler handler = m_handlers.value(req.path, m_other);
    const FakeResponse resp = handler ? handler(req) : FakeResponse::text("not found", 404);

    std::weak_ptr<Connection> weak = c;
    auto send = [this, weak, resp, method = req.method] {
        auto c = weak.lock();
        if (!c || !c->socket)
            return;
        if (resp.drop) {
            c->socket->abort();
            return;
        }
        if (!resp.raw.isEmpty()) {
            c->socket->write(resp.raw);
            // The raw bytes go out as they stand, with no length added; disconnectFromHost closes
            // after they are written.
            c->socket->disconnectFromHost();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' '
                         + (resp.reason.isEmpty() ? reasonFor(resp.status) : resp.reason) + "\r\n";
        bool hasLength = false;
        for (const auto& h : resp.headers) {
            out += h.first + ": " + h.second + "\r\n";
            hasLength = hasLength || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        // The connection stays open for more requests, so the client needs a length to know where
        // the body ends. A length set by the test is left as given, even if it differs from the
        // body.
        if (!hasLength)
            out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
        out += "\r\n";
        // A HEAD answer announces the length of the body but does not carry it.
        if (method != "HEAD")
            out += resp.body;
        c->socket->write(out);
        c->busy = false;
        // Picks up requests that arrived while this answer was delayed.
        process(c);
    };
    if (resp.delayMs > 0) {
        // Holds back later requests on this connection, so that answers keep the order of the
        // questions.
        c->busy = true;
        QTimer::singleShot(resp.delayMs, this, send);
    } else {
        send();
    }
}

void FakeServer::startTunnel(const std::shared_ptr<Connection>& c, const FakeRequest& req)
{
    const QByteArray authority = req.target;
    const int colon = authority.lastIndexOf(':');
    QString host = QString::fromUtf8(colon < 0 ? authority : authority.left(colon));
    // "example.org:8443" gives port 8443; without a colon the HTTPS port is taken.
    const quint16 port = colon < 0 ? 443 : static_cast<quint16>(authority.mid(colon + 1).toUInt());
    // A host listed in m_tunnelHosts is dialled at its replacement, any other under its own name.
    host = m_tunnelHosts.value(host, host);

    c->tunnelling = true;
    auto* tunnel = new QTcpSocket(this);
    c->tunnel = tunnel;
    std::weak_ptr<Connection> weak = c;
    connect(tunnel, &QTcpSocket::connected, this, [weak] {
        auto c = weak.lock();
        if (!c || !c->socket)
            return;
        c->socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
        // Bytes the client sent right behind its CONNECT are still in the buffer and belong to the
        // far end.
        if (!c->buffer.isEmpty()) {
            c->tunnel->write(c->buffer);
            c->buffer.clear();
        }
    });
    connect(tunnel, &QTcpSocket::readyRead, this, [weak] {
        auto c = weak.lock();
        if (c && c->socket && c->tunnel)
            c->socket->write(c->tunnel->readAll());
    });
    connect(tunnel, &QTcpSocket::disconnected, this, [weak, tunnel] {
        auto c = weak.lock();
        // The far end closing also closes the client's side, as the handler in accept does the
        // other way round.
        if (c && c->socket)
            c->socket->disconnectFromHost();
        tunnel->deleteLater();
    });
    connect(tunnel, &QTcpSocket::errorOccurred, this, [weak, tunnel](QAbstractSocket::SocketError) {
        auto c = weak.lock();
        // A 502 makes sense only before the tunnel stands; on a connected one it would land in the
        // middle of the relayed data.
        if (c && c->socket && tunnel->state() != QAbstractSocket::ConnectedState) {
            c->socket->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            c->socket->disconnectFromHost();
        }
    });
    tunnel->connectToHost(host, port);
}
