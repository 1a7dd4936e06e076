/*
 * Finds the proxy and the trusted root certificates at start-up and applies them to the whole
 * process. init() runs the detection, which tries the environment, the registry and WinHTTP in
 * turn, while a worker thread loads the roots; then it installs both and wakes whoever waits in
 * ready(). The detected values live in one State object shared with the proxy factories, so
 * clients read the current values at each request. Refused certificates are written to the same
 * State, where the diagnostics text finds them.
 */
#include "core/network/network_config.h"

#include "core/network/net_log.h"
#include "core/utils/attesa_segnale.h"
#include "platform/platform.h"
#include "platform/proxy_settings.h"
#include "core/provider_scope.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

// Held by shared pointer by NetworkConfig and by each AppProxyFactory. init() assigns new contents
// to this same object instead of replacing it, so a client created earlier sees the new detection
// too.
struct NetworkConfig::State {
    std::optional<QString> proxy;
    QString origin = QStringLiteral("nessuno");
    QStringList bypass;
    std::optional<QString> pac;
    std::optional<QString> lastCertificateError;
};

namespace {

const QString kOriginEnv = QStringLiteral("variabile d'ambiente");
const QString kOriginRegistry = QStringLiteral("registro Windows (Opzioni Internet)");
const QString kOriginWinHttp = QStringLiteral("WinHTTP (netsh)");

// Gives every request the proxy rule of `findProxy`: the proxy, or a direct connection for hosts
// that bypass it. It shares the detected values, so it stays valid for the life of any client.
class AppProxyFactory : public QNetworkProxyFactory {
public:
    explicit AppProxyFactory(std::shared_ptr<const NetworkConfig::State> state)
        : m_state(std::move(state))
    {
    }
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        // Read at each query, not copied at construction. The bypass test looks at the host alone;
        // the port of the URL plays no part.
        const auto& proxy = m_state->proxy;
        if (!proxy || NetworkConfig::isBypass(query.url().host(), m_state->bypass))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        // Split at the last colon: "proxy.lan:8080" gives host "proxy.lan" and port 8080.
        const int colon = proxy->lastIndexOf(QLatin1Char(':'));
        const QString host = proxy->left(colon);
        const auto port = static_cast<quint16>(proxy->mid(colon + 1).toUInt());
        return {QNetworkProxy(QNetworkProxy::HttpProxy, host, port), QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    std::shared_ptr<const NetworkConfig::State> m_state;
};

QString utcMoment(const QDateTime& t)
{
    // The format carries no offset, so the "Z" is added by hand and is true only because of the
    // conversion to UTC before it.
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString distinguishedName(const QSslCertificate& certificate, bool subject)
{
    const QList<QByteArray> attributes =
        subject ? certificate.subjectInfoAttributes() : certificate.issuerInfoAttributes();
    // An attribute can occur more than once in a name, and each value gets its own "key=value"
    // entry, for example "CN=a, OU=b, OU=c". A null certificate gives an empty text.
    QStringList parts;
    for (const QByteArray& a : attributes) {
        const QStringList values = subject ? certificate.subjectInfo(a) : certificate.issuerInfo(a);
        for (const QString& v : values)
            parts << QString::fromLatin1(a) + QLatin1Char('=') + v;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The State exists from construction, so clients can be created and the getters called before
// init(); until a proxy is detected the rule is a direct connection.
NetworkConfig::NetworkConfig(ProviderScope& scope)
    : m_scope(scope)
    , m_state(std::make_shared<State>())
{
}

NetworkConfig::~NetworkConfig() = default;

QStringList NetworkConfig::rootAssets()
{
    // loadRoots adds these to the system's certificates, so a server whose chain ends in one of
    // them is accepted even where the system store lacks it.
    return {QStringLiteral(":/assets/certs/isrg_root_x1.pem"), QStringLiteral(":/assets/certs/isrg_root_x2.pem"),
            QStringLiteral(":/assets/certs/isrg_root_yr.pem"), QStringLiteral(":/assets/certs/isrg_root_ye.pem")};
}

QCoro::Task<void> NetworkConfig::init()
{
    // Set before the first suspension, so a ready() called while init() is suspended waits instead
    // of returning at once.
    m_running = true;
    m_ready = false;
    QPointer<NetworkConfig> self(this);
    // The roots are read beside the proxy detection and the first frames of the window.
    QFuture<QList<QSslCertificate>> roots = QtConcurrent::run(&NetworkConfig::loadRoots);
    *m_state = State{};
    try {
        co_await detectProxy();
    } catch (const std::exception& e) {
        // A proxy may already have been stored when the exception came, for instance while
        // ProxyOverride was being read. Clearing it makes start-up go on with direct connections.
        m_state->proxy.reset();
        m_scope.get<NetLog>().logError(QStringLiteral("Rilevamento proxy fallito"), QStringLiteral("Error"),
                                       QString::fromLocal8Bit(e.what()), QStringLiteral("NET"));
    }
    // Covers network code that has no proxy factory of its own. Qt takes ownership of the factory
    // and deletes the one set before.
    QNetworkProxyFactory::setApplicationProxyFactory(new AppProxyFactory(m_state));
    // The worker uses no member of this object, so it can finish even if the object is destroyed
    // meanwhile; `self` is tested after this wait for that reason.
    const QList<QSslCertificate> loaded = co_await roots;
    if (!self)
        co_return;
    applyRoots(loaded);
    m_scope.get<NetLog>().log(getDiagnostica(), QStringLiteral("NET"));
    // Both flags change before the signal, so code resumed by it finds the configuration ready and
    // a new ready() returns immediately.
    m_running = false;
    m_ready = true;
    emit initialised();
}

// Waits only for an init() in progress: it returns at once when none was started as well as when
// one has finished.
QCoro::Task<void> NetworkConfig::ready()
{
    if (!m_running)
        co_return;
    co_await AttesaSegnale<>(this, &NetworkConfig::initialised);
}

// Runs on a worker thread, hence static and without access to the object's state.
QList<QSslCertificate> NetworkConfig::loadRoots()
{
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    for (const QString& asset : rootAssets()) {
        QFile file(asset);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // One PEM file may hold several certificates. Those the system list already has are not
        // added twice.
        for (const QSslCertificate& c : QSslCertificate::fromData(file.readAll(), QSsl::Pem))
            if (!c.isNull() && !roots.contains(c))
                roots.append(c);
    }
    return roots;
}

void NetworkConfig::applyRoots(const QList<QSslCertificate>& roots)
{
    // Starting from the current default keeps its other TLS settings. The certificate list is
    // replaced as a whole, which is why loadRoots puts the system's roots in it.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(roots);
    QSslConfiguration::setDefaultConfiguration(conf);
}

// Gives no value in three cases: the platform has no proxy settings source, the query returned no
// output, or the named value is absent or blank.
QCoro::Task<std::optional<QString>> NetworkConfig::regQuery(const QString& name)
{
    const auto source = m_scope.platform().proxySettings;
    if (!source)
        co_return std::nullopt;
    const auto output = co_await source->regQuery(name, m_scope.clock().ms(kToolTimeout));
    if (!output)
        co_return std::nullopt;
    co_return parseRegQuery(*output, name);
}

// Fills the shared State, which init() has just reset. A source whose setting normalizzaProxy
// refuses does not end the search; the next one is tried.
QCoro::Task<void> NetworkConfig::detectProxy()
{
    NetLog* log = &m_scope.get<NetLog>();
    State& s = *m_state;

    // 1. Environment: the first variable that exists decides, even when it is empty.
    const char* const vars[] = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
    for (const char* var : vars) {
        if (!qEnvironmentVariableIsSet(var))
            continue;
        const QString value = qEnvironmentVariable(var);
        // With HTTPS_PROXY set but blank and HTTP_PROXY="a:80", the loop stops at the first:
        // HTTP_PROXY is not read and the search moves on to the registry.
        if (!value.trimmed().isEmpty()) {
            s.proxy = normalizzaProxy(value, log);
            s.origin = kOriginEnv;
            if (qEnvironmentVariableIsSet("NO_PROXY"))
                s.bypass = splitBypass(qEnvironmentVariable("NO_PROXY"));
            else if (qEnvironmentVariableIsSet("no_proxy"))
                s.bypass = splitBypass(qEnvironmentVariable("no_proxy"));
            if (s.proxy)
                co_return;
        }
        break;
    }

    // 2. The current user's Internet Settings.
    const auto enable = co_await regQuery(QStringLiteral("ProxyEnable"));
    const auto server = co_await regQuery(QStringLiteral("ProxyServer"));
    // Kept only for the diagnostics text; the proxy rule does not evaluate it. It is read even
    // when the manual proxy is switched off.
    s.pac = co_await regQuery(QStringLiteral("AutoConfigURL"));
    // Accepts the number padded to eight hexadecimal digits, 0x00000001, beside the short forms
    // tested below.
    static const QRegularExpression enabledWord(QStringLiteral("^0x0{7}1$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const bool enabled = enable
                         && (*enable == QLatin1String("0x1") || *enable == QLatin1String("1")
                             || enabledWord.match(*enable).hasMatch());
    // A server address counts only while ProxyEnable is on, since the address can remain stored
    // after the proxy is switched off.
    if (enabled && server && !server->isEmpty()) {
        s.proxy = normalizzaProxy(*server, log);
        s.origin = kOriginRegistry;
        if (const auto override = co_await regQuery(QStringLiteral("ProxyOverride")))
            s.bypass = splitBypass(*override);
        if (s.proxy)
            co_return;
    }

    // 3. WinHTTP.
    if (const auto source = m_scope.platform().proxySettings) {
        const auto output = co_await source->winHttpShowProxy(m_scope.clock().ms(kToolTimeout));
        if (output) {
            if (const auto p = parseWinHttp(*output)) {
                s.proxy = *p;
                s.origin = kOriginWinHttp;
            }
        }
    }
}

std::optional<QString> NetworkConfig::normalizzaProxy(const QString& setting, NetLog* log)
{
    QString text = setting.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.contains(QLatin1Char('='))) {
        QString https, http;
        bool hasHttps = false, hasHttp = false;
        for (const QString& part : text.split(QLatin1Char(';'))) {
            // Entries without exactly one "=" are passed over, such as the empty one after a
            // trailing ";".
            const QStringList pieces = part.split(QLatin1Char('='));
            if (pieces.size() != 2)
                continue;
            const QString protocol = pieces[0].trimmed().toLower();
            if (protocol == QLatin1String("https")) {
                https = pieces[1].trimmed();
                hasHttps = true;
            } else if (protocol == QLatin1String("http")) {
                http = pieces[1].trimmed();
                hasHttp = true;
            }
        }
        // The entry for https wins over the one for http whatever their order in the setting.
        if (hasHttps)
            text = https;
        else if (hasHttp)
            text = http;
        else
            text = text.split(QLatin1Char(';')).first().trimmed();
    }
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z0-9_]+://"));
    text.remove(scheme);
    const int at = text.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        if (log)
            log->log(QStringLiteral("Proxy con credenziali rilevato: autenticazione non supportata"),
                     QStringLiteral("NET"));
        text = text.mid(at + 1);
    }
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text = text.left(slash);
    text = text.trimmed();
    // No default port is assumed: "proxy" alone is refused.
    if (text.isEmpty() || !text.contains(QLatin1Char(':')))
        return std::nullopt;
    // A port outside 1-65535 would silently become another port (or 0) in the proxy rule.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool numeric = false;
    const QString portText = text.mid(colon + 1);
    const uint port = portText.toUInt(&numeric);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // A colon in first place means there is no host, as in ":8080". The pattern allows one to five
    // digits, so "08080" passes and "080800" does not; the range test then refuses 0 and 70000.
    if (colon == 0 || !numeric || !digits.match(portText).hasMatch() || port < 1 || port > 65535) {
        if (log)
            log->log(QStringLiteral("Proxy ignorato: porta non valida in \"") + text + QLatin1Char('"'),
                     QStringLiteral("NET"));
        return std::nullopt;
    }
    return text;
}

// Lower case is needed by isBypass, which lowers only the host before comparing. "<local>;
// *.Lan,,SRV" gives "<local>", "*.lan" and "srv".
QStringList NetworkConfig::splitBypass(const QString& setting)
{
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    QStringList out;
    for (const QString& entry : setting.split(separators)) {
        const QString e = entry.trimmed().toLower();
        if (!e.isEmpty())
            out << e;
    }
    return out;
}

bool NetworkConfig::isBypass(const QString& host, const QStringList& bypass)
{
    const QString h = host.toLower();
    for (const QString& entry : bypass) {
        // Stands for names without a dot: "server1" matches, "server1.lan" does not.
        if (entry == QLatin1String("<local>")) {
            if (!h.contains(QLatin1Char('.')))
                return true;
        } else if (entry.startsWith(QLatin1Char('*'))) {
            // Compares the ending after the star: "*.lan" matches "a.lan" but not "lan" itself,
            // and a lone "*" matches any host name.
            if (h.endsWith(entry.mid(1)))
                return true;
        } else if (h == entry) {
            return true;
        }
    }
    return false;
}

std::optional<QString> NetworkConfig::parseRegQuery(const QByteArray& output, const QString& name)
{
    // Matches a line such as "    ProxyServer    REG_SZ    proxy:8080" and captures what follows
    // the type. The name is escaped so that its characters are taken literally.
    const QRegularExpression line(QStringLiteral("\\s+") + QRegularExpression::escape(name)
                                  + QStringLiteral("\\s+REG_[A-Za-z0-9_]+\\s+(.*)$"));
    for (const QString& l : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        if (!l.contains(name))
            continue;
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        // Lines are split at the newline alone; trimming keeps a carriage return out of the value.
        const QString value = m.captured(1).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

std::optional<QString> NetworkConfig::parseWinHttp(const QByteArray& output)
{
    // Relies on punctuation, not on the words of the output, which may be translated. In "Proxy :
    // http=a:80;https=b:443" the first fit is "a:80", because "http" is not followed by a colon
    // and digits.
    static const QRegularExpression re(QStringLiteral("[:=]\\s*([A-Za-z0-9_.\\-]+:[0-9]{2,5})"));
    const auto m = re.match(QString::fromLocal8Bit(output));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// The same decision as AppProxyFactory, written in PAC notation: "PROXY proxy:8080; DIRECT", or
// "DIRECT" without a proxy or for a bypassed host.
QString NetworkConfig::findProxy(const QUrl& url) const
{
    if (m_state->proxy && !isBypass(url.host(), m_state->bypass))
        return QStringLiteral("PROXY ") + *m_state->proxy + QStringLiteral("; DIRECT");
    return QStringLiteral("DIRECT");
}

QString NetworkConfig::getDiagnostica() const
{
    const State& s = *m_state;
    const QString system = m_scope.platform().systemInfo ? m_scope.platform().systemInfo->systemVersion()
                                                         : QString();
    QString out = QStringLiteral("OS: windows ") + system + QLatin1Char('\n');
    out += QStringLiteral("Proxy: ") + s.proxy.value_or(QStringLiteral("nessuno (connessione diretta)"))
           + QStringLiteral(" [origine: ") + s.origin + QStringLiteral("]\n");
    if (!s.bypass.isEmpty())
        out += QStringLiteral("Bypass proxy: ") + s.bypass.join(QStringLiteral(", ")) + QLatin1Char('\n');
    if (s.pac) {
        out += QStringLiteral("ATTENZIONE - configurazione automatica PAC attiva: ") + *s.pac + QLatin1Char('\n');
        out += QStringLiteral("  (lo strato HTTP dell'app non interpreta gli script PAC: impostare un proxy "
                              "manuale oppure autorizzare l'app in uscita diretta)\n");
    }
    if (s.lastCertificateError)
        out += QStringLiteral("Ultimo errore certificato: ") + *s.lastCertificateError + QLatin1Char('\n');
    const QString logPath = m_scope.get<NetLog>().filePath();
    if (!logPath.isEmpty())
        out += QStringLiteral("Log: ") + logPath + QLatin1Char('\n');
    // Every line above ends in a newline; the last one is dropped here, as the text is logged as
    // one entry.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out;
}

QNetworkAccessManager* NetworkConfig::createHttpClient(QObject* parent)
{
    auto* nam = new QNetworkAccessManager(parent);
    // The client owns its factory. As the factory reads the shared State, a client made before
    // init() still follows the proxy found later.
    nam->setProxyFactory(new AppProxyFactory(m_state));
    // The client may outlive this object, so the handler checks the pointer before recording
    // anything.
    QPointer<NetworkConfig> self(this);
    QObject::connect(nam, &QNetworkAccessManager::sslErrors, nam,
                     [self](QNetworkReply* reply, const QList<QSslError>& errors) {
                         // Never ignored: the handshake fails and the caller sees a TLS failure.
                         if (!self || !reply)
                             return;
                         QSslCertificate cert = reply->sslConfiguration().peerCertificate();
                         // When the reply names no peer certificate, the first one carried by an
                         // error is described instead.
                         for (const QSslError& e : errors)
                             if (cert.isNull() && !e.certificate().isNull())
                                 cert = e.certificate();
                         self->rejectCertificate(cert, reply->url().host(), reply->url().port(443));
                     });
    return nam;
}

void NetworkConfig::rejectCertificate(const QSslCertificate& certificate, const QString& host, int port)
{
    const QString description = describeCertificate(certificate, host, port);
    // Each refusal overwrites the one before, so only the latest appears in the diagnostics.
    m_state->lastCertificateError = description;
    m_scope.get<NetLog>().log(QStringLiteral("Certificato NON attendibile -> ") + description,
                              QStringLiteral("TLS"));
}

QString NetworkConfig::describeCertificate(const QSslCertificate& certificate, const QString& host, int port)
{
    // Kept to one line because it serves both the log and the diagnostics. With a null certificate
    // the names are empty and host and port still tell which server it was.
    return QStringLiteral("host ") + host + QLatin1Char(':') + QString::number(port)
           + QStringLiteral(" | soggetto: ") + distinguishedName(certificate, true)
           + QStringLiteral(" | emittente: ") + distinguishedName(certificate, false)
           + QStringLiteral(" | valido dal ") + utcMoment(certificate.effectiveDate()) + QStringLiteral(" al ")
           + utcMoment(certificate.expiryDate());
}

std::optional<QString> NetworkConfig::proxy() const
{
    return m_state->proxy;
}

QString NetworkConfig::proxyOrigin() const
{
    return m_state->origin;
}

QStringList NetworkConfig::bypass() const
{
    return m_state->bypass;
}

// No value until a certificate is refused, and again after a new init(), which resets the State.
std::optional<QString> NetworkConfig::lastCertificateError() const
{
    return m_state->lastCertificateError;
}
