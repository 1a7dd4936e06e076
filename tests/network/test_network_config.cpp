#include "core/network/api_client.h"
#include "core/network/net_log.h"
#include "core/network/network_config.h"
#include "fake_platform.h"
#include "fake_proxy_settings.h"
#include "fake_server.h"
#include "net_log_capture.h"

#include <QFile>
#include <QSslConfiguration>
#include <QtTest>

#include <qcoro/qcorotask.h>

namespace {

const char* const kProxyVars[] = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"};

void clearProxyEnvironment()
{
    for (const char* v : kProxyVars)
        qunsetenv(v);
}

// A scope whose platform answers the registry and WinHTTP questions from `settings`.
struct ConfigScope {
    ConfigScope()
        : settings(std::make_shared<FakeProxySettings>())
    {
        s.platform->proxySettings = settings;
    }
    TestScope s{1.0};
    std::shared_ptr<FakeProxySettings> settings;
    NetworkConfig& config() { return s->get<NetworkConfig>(); }
    void init() { QCoro::waitFor(config().init()); }
};

} // namespace

class TestNetworkConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { clearProxyEnvironment(); }
    void cleanup() { clearProxyEnvironment(); }

    void rootsAddedAndSystemRootsKept()
    {
        ConfigScope c;
        c.init();
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        for (const QString& asset : NetworkConfig::rootAssets()) {
            QFile f(asset);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(asset));
            const auto certs = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
            QCOMPARE(certs.size(), 1);
            QVERIFY(trusted.contains(certs.first()));
        }
        for (const QSslCertificate& system : QSslConfiguration::systemCaCertificates())
            QVERIFY(trusted.contains(system));
    }

    // The roots are read on a worker thread while start-up goes on; a request made meanwhile
    // leaves only once they (and the proxy) are in place.
    void requestsWaitForTheConfiguration()
    {
        FakeServer server;
        QStringList order;
        server.on(QStringLiteral("/x"), [&order](const FakeRequest&) {
            order << QStringLiteral("request");
            return FakeResponse::json("{}");
        });
        ConfigScope c;
        QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
        plain.setCaCertificates({});
        QSslConfiguration::setDefaultConfiguration(plain);
        QObject::connect(&c.config(), &NetworkConfig::initialised, &c.config(), [&order] { order << QStringLiteral("ready"); });

        auto starting = c.config().init(); // not awaited, as at start-up
        const ApiResult r = QCoro::waitFor(c.s->get<ApiClient>().get(QUrl(server.url(QStringLiteral("/x")))));
        QVERIFY(r.ok());
        QVERIFY(c.config().isReady());
        QCOMPARE(order, (QStringList{"ready", "request"}));
        QFile f(NetworkConfig::rootAssets().first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QSslConfiguration::defaultConfiguration().caCertificates().contains(
            QSslCertificate::fromData(f.readAll(), QSsl::Pem).first()));
        QCoro::waitFor(std::move(starting));
    }

    // The proxy named by the environment carries the requests; hosts named by NO_PROXY are reached
    // directly. The credentials in the setting are dropped and never logged.
    void environmentProxyUsedAndBypassed()
    {
        FakeServer proxy;
        FakeServer direct;
        proxy.reply(QStringLiteral("/Orvento/Sync.asp"), FakeResponse::json("{\"via\":\"proxy\"}"));
        direct.reply(QStringLiteral("/diretto"), FakeResponse::json("{\"via\":\"diretto\"}"));
        qputenv("HTTPS_PROXY", QStringLiteral("http://mario:segreta@127.0.0.1:%1/percorso").arg(proxy.port()).toUtf8());
        qputenv("HTTP_PROXY", "http://10.0.0.1:9999");
        qputenv("NO_PROXY", "localhost, *.interno.test");

        ConfigScope c;
        LogCapture log(*c.s);
        c.init();
        QCOMPARE(c.config().proxy(), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
        QCOMPARE(c.config().proxyOrigin(), QStringLiteral("variabile d'ambiente"));
        QCOMPARE(c.config().bypass(), (QStringList{"localhost", "*.interno.test"}));
        QCOMPARE(log.lines.count(QStringLiteral("NET|Proxy con credenziali rilevato: autenticazione non supportata")), 1);
        QVERIFY(c.settings->calls.isEmpty()); // the environment decided: no registry, no WinHTTP
        QCOMPARE(c.config().findProxy(QUrl(QStringLiteral("https://portale.test/x"))),
                 QStringLiteral("PROXY 127.0.0.1:%1; DIRECT").arg(proxy.port()));
        QCOMPARE(c.config().findProxy(QUrl(QStringLiteral("https://db.interno.test/x"))), QStringLiteral("DIRECT"));
        QCOMPARE(c.config().findProxy(QUrl(QStringLiteral("https://interno.test.evil.it/x"))),
                 QStringLiteral("PROXY 127.0.0.1:%1; DIRECT").arg(proxy.port()));

        auto& api = c.s->get<ApiClient>();
        const ApiResult viaProxy =
            QCoro::waitFor(api.get(QUrl(QStringLiteral("http://portale.test:8123/Orvento/Sync.asp?a=1"))));
        QVERIFY(viaProxy.ok());
        QCOMPARE(viaProxy.response.body, QByteArray("{\"via\":\"proxy\"}"));
        QCOMPARE(proxy.requests().size(), 1);
        QVERIFY(proxy.requests().first().absoluteForm);
        QCOMPARE(proxy.requests().first().target, QByteArray("http://portale.test:8123/Orvento/Sync.asp?a=1"));
        QVERIFY(!proxy.requests().first().hasHeader("Proxy-Authorization"));

        const ApiResult bypassed =
            QCoro::waitFor(api.get(QUrl(QStringLiteral("http://localhost:%1/diretto").arg(direct.port()))));
        QVERIFY(bypassed.ok());
        QCOMPARE(bypassed.response.body, QByteArray("{\"via\":\"diretto\"}"));
        QCOMPARE(direct.requests().size(), 1);
        QCOMPARE(proxy.requests().size(), 1);

        QVERIFY(!log.joined().contains(QStringLiteral("segreta")));
        QVERIFY(c.config().getDiagnostica().contains(
            QStringLiteral("Proxy: 127.0.0.1:%1 [origine: variabile d'ambiente]\nBypass proxy: localhost, *.interno.test")
                .arg(proxy.port())));
    }

    // HTTPS through the proxy goes as a CONNECT tunnel.
    void httpsThroughProxyTunnels()
    {
        FakeServer proxy;
        FakeServer target;
        QVERIFY(target.listenTls());
        proxy.mapTunnelHost(QStringLiteral("portale.test"), QStringLiteral("127.0.0.1"));
        qputenv("https_proxy", QStringLiteral("127.0.0.1:%1").arg(proxy.port()).toUtf8());
        ConfigScope c;
        c.init();
        const ApiResult r = QCoro::waitFor(c.s->get<ApiClient>().get(
            QUrl(QStringLiteral("https://portale.test:%1/Orvento/Sync.asp").arg(target.tlsPort()))));
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().first().method, QByteArray("CONNECT"));
        QCOMPARE(proxy.requests().first().target, QStringLiteral("portale.test:%1").arg(target.tlsPort()).toUtf8());
        // The test server's certificate is self-signed: refused at the end of the tunnel.
        QVERIFY(!r.ok());
        QCOMPARE(r.error->kind, NetErrorKind::Tls);
        QVERIFY(target.requests().isEmpty());
    }

    void selfSignedServerRejectedAndLogged()
    {
        FakeServer server;
        QVERIFY(server.listenTls());
        server.reply(QStringLiteral("/Orvento/loginApp.asp"), FakeResponse::json("{}"));
        ConfigScope c;
        LogCapture log(*c.s);
        c.init();
        QVERIFY(!c.config().getDiagnostica().contains(QStringLiteral("Ultimo errore certificato")));

        const ApiResult r = QCoro::waitFor(
            c.s->get<ApiClient>().get(QUrl(server.tlsUrl(QStringLiteral("/Orvento/loginApp.asp?pwd=x")))));
        QVERIFY(!r.ok());
        QCOMPARE(r.error->kind, NetErrorKind::Tls);
        QVERIFY(server.requests().isEmpty());

        const QString host = QStringLiteral("host 127.0.0.1:%1 | soggetto: ").arg(server.tlsPort());
        const auto described = c.config().lastCertificateError();
        QVERIFY(described.has_value());
        QVERIFY2(described->startsWith(host + QStringLiteral("CN=127.0.0.1, O=Orvento Test | emittente: CN=127.0.0.1, "
                                                                "O=Orvento Test | valido dal ")),
                 qPrintable(*described));
        QVERIFY(QRegularExpression(QStringLiteral("valido dal \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z al "
                                                  "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                    .match(*described)
                    .hasMatch());
        QVERIFY(log.lines.contains(QStringLiteral("TLS|Certificato NON attendibile -> ") + *described));
        QVERIFY(ApiClient::descriviErrore(*r.error).endsWith(QStringLiteral("\nCertificato: ") + *described));
        QVERIFY(c.config().getDiagnostica().contains(QStringLiteral("Ultimo errore certificato: ") + *described));
    }

    void normalizzaProxy_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("proxy"); // empty: none
        QTest::newRow("plain") << "proxy.scuola.it:3128" << "proxy.scuola.it:3128";
        QTest::newRow("scheme, credentials, path") << " http://u:p@proxy:8080/x/y " << "proxy:8080";
        QTest::newRow("per protocol, https wins") << "http=a.it:80;https=b.it:443" << "b.it:443";
        QTest::newRow("per protocol, only http") << "ftp=f:21;http=a.it:80" << "a.it:80";
        QTest::newRow("without port") << "proxy.scuola.it" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("neither http nor https: first entry whole") << "socks=s:1080;ftp=f:21" << "socks=s:1080";
    }
    void normalizzaProxy()
    {
        QFETCH(QString, setting);
        QFETCH(QString, proxy);
        const auto got = NetworkConfig::normalizzaProxy(setting, nullptr);
        QCOMPARE(got.value_or(QString()), proxy);
    }

    void bypass_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("bypassed");
        QTest::newRow("under the suffix") << "srv.scuola.local" << true;
        QTest::newRow("plain machine name") << "stampante" << true;
        QTest::newRow("named machine, other case") << "SERVER.Palestra.IT" << true;
        QTest::newRow("contains the suffix elsewhere") << "scuola.local.evil.it" << false;
        QTest::newRow("unrelated") << "www.orvento.it" << false;
    }
    void bypass()
    {
        QFETCH(QString, host);
        QFETCH(bool, bypassed);
        const QStringList list = NetworkConfig::splitBypass(QStringLiteral("*.scuola.local; <local>,, ;Server.Palestra.it"));
        QCOMPARE(list, (QStringList{"*.scuola.local", "<local>", "server.palestra.it"}));
        QCOMPARE(NetworkConfig::isBypass(host, list), bypassed);
    }

    void registryAndWinHttp_data()
    {
        QTest::addColumn<QString>("enable");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("winHttp");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("origin");
        const QString reg = QStringLiteral("registro Windows (Opzioni Internet)");
        const QString winhttp = QStringLiteral("WinHTTP (netsh)");
        QTest::newRow("enabled 0x1") << "0x1" << "http=a.it:80;https=b.it:443" << "" << "b.it:443" << reg;
        QTest::newRow("enabled as 0x00000001") << "0x00000001" << "c.it:8080" << "w.it:3128" << "c.it:8080" << reg;
        QTest::newRow("disabled 0x0") << "0x0" << "c.it:8080" << "" << "" << "nessuno";
        QTest::newRow("disabled, WinHTTP set") << "0x0" << "c.it:8080" << "w.it:3128" << "w.it:3128" << winhttp;
        QTest::newRow("no port: on to WinHTTP") << "0x1" << "c.it" << "w.it:3128" << "w.it:3128" << winhttp;
    }
    void registryAndWinHttp()
    {
        QFETCH(QString, enable);
        QFETCH(QString, server);
        QFETCH(QString, winHttp);
        QFETCH(QString, proxy);
        QFETCH(QString, origin);
        ConfigScope c;
        c.settings->set(QStringLiteral("ProxyEnable"), enable, QStringLiteral("REG_DWORD"));
        c.settings->set(QStringLiteral("ProxyServer"), server);
        c.settings->set(QStringLiteral("ProxyOverride"), QStringLiteral("*.local;<local>"));
        c.settings->winHttpProxy = winHttp;
        c.init();
        QCOMPARE(c.config().proxy().value_or(QString()), proxy);
        QCOMPARE(c.config().proxyOrigin(), origin);
    }

    // "HTTPS_PROXY" made of blanks ends the environment step: "HTTP_PROXY" is not looked at and
    // the registry decides.
    void blankEnvironmentVariableEndsEnvironmentStep()
    {
        qputenv("HTTPS_PROXY", "   ");
        qputenv("HTTP_PROXY", "http://10.0.0.1:9999");
        ConfigScope c;
        c.settings->set(QStringLiteral("ProxyEnable"), QStringLiteral("0x1"), QStringLiteral("REG_DWORD"));
        c.settings->set(QStringLiteral("ProxyServer"), QStringLiteral("r.it:8080"));
        c.settings->set(QStringLiteral("AutoConfigURL"), QStringLiteral("http://wpad/proxy.pac"));
        c.init();
        QCOMPARE(c.config().proxy(), QStringLiteral("r.it:8080"));
        const QString diag = c.config().getDiagnostica();
        QVERIFY(diag.contains(QStringLiteral("ATTENZIONE - configurazione automatica PAC attiva: http://wpad/proxy.pac\n  (")));
        QVERIFY(diag.contains(QStringLiteral("impostare un proxy manuale oppure autorizzare l'app in uscita diretta")));
    }

    void diagnosticsWithoutProxy()
    {
        ConfigScope c;
        LogCapture log(*c.s);
        c.init();
        const QString diag = c.config().getDiagnostica();
        QCOMPARE(diag, QStringLiteral("OS: windows 10.0.22631\nProxy: nessuno (connessione diretta) [origine: nessuno]"));
        QVERIFY(log.lines.contains(QStringLiteral("NET|") + diag));
        QCOMPARE(c.config().findProxy(QUrl(QStringLiteral("https://x.it"))), QStringLiteral("DIRECT"));
    }

    void parseToolOutputs()
    {
        QCOMPARE(NetworkConfig::parseRegQuery("\r\nHKEY_CURRENT_USER\\...\r\n    ProxyServer    REG_SZ    p.it:81  \r\n",
                                              QStringLiteral("ProxyServer")),
                 QStringLiteral("p.it:81"));
        QVERIFY(!NetworkConfig::parseRegQuery("ERROR: nothing", QStringLiteral("ProxyServer")));
        QCOMPARE(NetworkConfig::parseWinHttp("    Proxy Server(s) :  proxy-1.scuola_x.it:3128\r\n"),
                 QStringLiteral("proxy-1.scuola_x.it:3128"));
        QVERIFY(!NetworkConfig::parseWinHttp("    Direct access (no proxy server).\r\n"));
    }
};

QTEST_MAIN(TestNetworkConfig)
#include "test_network_config.moc"
