/*
 * Drives ApiClient over loopback and checks what it sends, returns and logs. A network test makes
 * a TestScope, takes the client from it, registers answers on a FakeServer and waits for the
 * coroutine, then reads the result, the request received and the log. A result is ok whenever an
 * HTTP answer came, even with status 500; otherwise it holds an error that descriviErrore() puts
 * into words. Masking, address reading and decoding run from tables without a network. The
 * application version is shared by the whole process, so the first test, which expects the
 * built-in one, has to run before anything sets it.
 */
#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/network/net_log.h"
#include "core/network/server_centrale.h"
#include "core/utils/app_log.h"
#include "fake_platform.h"
#include "fake_server.h"
#include "net_log_capture.h"
#include "providers/config_provider.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <qcoro/qcorotask.h>

namespace {

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system pick a free one. Nothing holds the port once this returns, so callers
    // use it at once.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    // Read before close(), after which serverPort() gives 0.
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

} // namespace

class TestApiClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Takes the User-Agent through its three forms, then checks one request from both ends: the
    // server must see the real PIN and the log must not. The log is read through the observer and
    // from the file, which give the same line a different prefix.
    void userAgentAndMaskedLogLine()
    {
        TestScope s(1.0);
        s->get<AppLog>().init();
        LogCapture log(*s);
        FakeServer server;
        server.reply(QStringLiteral("/Orvento/loginApp.asp"), FakeResponse::json("{}"));
        auto& api = s->get<ApiClient>();
        // userAgent() follows the version at each call, so the change below shows at once; the
        // part in brackets comes only with initUserAgent().
        QCOMPARE(api.userAgent(), QStringLiteral("OrventoDastrel/4.2.7")); // the built-in version
        AppConstants::initVersioneDa(QStringLiteral("4.2.7+26"));
        QCOMPARE(api.userAgent(), QStringLiteral("OrventoDastrel/4.2.7+26"));
        api.initUserAgent();
        const QString expectedUa = QStringLiteral("OrventoDastrel/4.2.7+26 (Windows; 10.0.22631)");
        QCOMPARE(api.userAgent(), expectedUa);
        QVERIFY(log.lines.contains(QStringLiteral("HTTP|User-Agent: ") + expectedUa));

        // pwd is given twice on purpose: the log line keeps the pair once, in its first place,
        // before GaraId.
        const QString url = Endpoints::login(server.baseUrl())
                            + QStringLiteral("?user=mario&PIN=1234&pwd=segreta&GaraId=55&pwd=altra");
        const ApiResult r = QCoro::waitFor(api.get(QUrl(url)));
        QVERIFY(r.ok());
        QCOMPARE(server.requests().first().header("User-Agent"), expectedUa.toUtf8());
        // The server gets the real values; the log never does.
        QCOMPARE(server.requests().first().queryValue(QStringLiteral("PIN")), QStringLiteral("1234"));
        const QString line = log.lines.last();
        QVERIFY2(line.startsWith(QStringLiteral("HTTP|GET ") + server.baseUrl()
                                 + QStringLiteral("/Orvento/loginApp.asp?user=mario&PIN=***&pwd=***&GaraId=55 -> 200 [")),
                 qPrintable(line));
        // The duration varies, so the line is checked in two halves around it; the 2 bytes are the
        // body, an empty JSON object.
        QVERIFY2(line.endsWith(QStringLiteral("ms] 2 byte")), qPrintable(line));
        QVERIFY(!log.joined().contains(QStringLiteral("1234")));
        QVERIFY(!log.joined().contains(QStringLiteral("segreta")));

        // The same lines reach the application log's file.
        s->get<AppLog>().flush();
        QFile file(*s->get<AppLog>().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY(written.contains(QStringLiteral(" [HTTP] User-Agent: ") + expectedUa));
        QVERIFY(written.contains(QStringLiteral("PIN=***&pwd=***&GaraId=55 -> 200 [")));
        QVERIFY(!written.contains(QStringLiteral("segreta")));
    }

    // With nobody following the network log the line is built on the log's own thread: the file
    // still shows every address masked, for answers and failures, by both ways of masking.
    void maskedLinesInTheFileWithoutObserver()
    {
        // No LogCapture here: it would be the observer this test has to do without. At 0.05 the
        // limit on the whole response is 1.5 s instead of 30 s.
        TestScope s(0.05);
        s->get<AppLog>().init();
        FakeServer server;
        server.reply(QStringLiteral("/Orvento/Sync.asp"), FakeResponse::json("{}"));
        auto& api = s->get<ApiClient>();
        const QString kSecret = QStringLiteral("SegretoQz");
        QVERIFY(QCoro::waitFor(api.get(QUrl(server.url(QStringLiteral("/Orvento/Sync.asp?pin=") + kSecret
                                                        + QStringLiteral("&GaraId=5")))))
                    .ok());
        // The first request goes in as a QUrl and this one as encoded bytes, so a line is masked
        // from each form.
        QVERIFY(QCoro::waitFor(api.getEncoded((server.url(QStringLiteral("/Orvento/Sync.asp?csr=")) + kSecret
                                               + QStringLiteral("&SincroId=9"))
                                                  .toUtf8()))
                    .ok());
        QVERIFY(!QCoro::waitFor(api.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x?pwd=%2").arg(closedPort()).arg(kSecret))))
                     .ok());
        s->get<AppLog>().flush();
        QFile file(*s->get<AppLog>().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY2(written.contains(QStringLiteral(" [HTTP] GET ") + server.baseUrl()
                                  + QStringLiteral("/Orvento/Sync.asp?pin=***&GaraId=5 -> 200 [")),
                 qPrintable(written));
        QVERIFY2(written.contains(QStringLiteral("/Orvento/Sync.asp?csr=***&SincroId=9 -> 200 [")), qPrintable(written));
        QVERIFY2(written.contains(QStringLiteral("/x?pwd=*** -> FALLITA [")), qPrintable(written));
        // The widest check comes last: the secret may stand nowhere in the file, not even in the
        // text of the error.
        QVERIFY2(!written.contains(kSecret), qPrintable(written));
    }

    // With no system version the whole bracket becomes Unknown, system name included. The
    // application version is read from AppConstants and not written out, since an earlier test in
    // the same process changes it.
    void userAgentWithoutSystemVersion()
    {
        TestScope s(1.0);
        s.platform->fakeSystemInfo->version.clear();
        auto& api = s->get<ApiClient>();
        api.initUserAgent();
        QCOMPARE(api.userAgent(), QStringLiteral("OrventoDastrel/") + AppConstants::versione() + QStringLiteral(" (Unknown)"));
    }

    // Each row is an address and the form the log shows. The query is split into pairs, decoded
    // and written again, so a row may come out different although it holds no secret.
    void maskUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");
        QTest::newRow("no query") << "https://p.it/Orvento/Sync.asp" << "https://p.it/Orvento/Sync.asp";
        QTest::newRow("capital PIN") << "https://p.it/a.asp?PIN=99&GaraId=3" << "https://p.it/a.asp?PIN=***&GaraId=3";
        // Ten names have their value hidden here. The last, ok, is close to some of them and
        // stays, as the whole name has to match.
        QTest::newRow("every secret key")
            << "http://h/x?pass=a&password=b&pwd=c&token=d&psw=e&pin=f&otp=g&pc=h&csr=i&csrcrypt=j&ok=k"
            << "http://h/x?pass=***&password=***&pwd=***&token=***&psw=***&pin=***&otp=***&pc=***&csr=***&csrcrypt=***&ok=k";
        // Pairs are kept by name in order of first appearance: a=1, then b=2, then a=3 overwrites
        // the first, giving a=3&b=2.
        QTest::newRow("repeated key keeps first place, last value")
            << "http://h/x?a=1&b=2&a=3" << "http://h/x?a=3&b=2";
        // Names and values are decoded and written again as a form writes them.
        QTest::newRow("a queue item")
            << "http://127.0.0.1:8080/Orvento/Sync.asp?versione=4.2.7&SincroId=12&UtenteId=7&csr=K&GaraIdPortale=1"
               "&cosa=InsFormazione&SetNumero=1&SquadraAB=A&maglia=5&posizione=2&SincroIdPrecedente=11&_=1700000000000"
            << "http://127.0.0.1:8080/Orvento/Sync.asp?versione=4.2.7&SincroId=12&UtenteId=7&csr=***&GaraIdPortale=1"
               "&cosa=InsFormazione&SetNumero=1&SquadraAB=A&maglia=5&posizione=2&SincroIdPrecedente=11&_=1700000000000";
        // Splitting comes before decoding, so the %26 inside vars does not start a new pair and is
        // escaped again on the way out. The %20 in DataOra comes back as a plus.
        QTest::newRow("encoded values")
            << "http://h/Orvento/Sync.asp?versione=4.2.7%2B26&csr=AB%20C&DataOra=%2720240101%2010%3A00%3A00%27"
               "&vars=AtletaId_In%3D5%26AtletaId_Out%3D7"
            << "http://h/Orvento/Sync.asp?versione=4.2.7%2B26&csr=***&DataOra=%2720240101+10%3A00%3A00%27"
               "&vars=AtletaId_In%3D5%26AtletaId_Out%3D7";
        // A "+" is a form's blank and shows as sent; an escaped plus stays escaped.
        QTest::newRow("marks a form encodes")
            << "http://h/x?a=1+2&b=%2b&c=%7E~&e=!'()*&f=&x=a/b?c:d@e&y=%2F%3F"
            << "http://h/x?a=1+2&b=%2B&c=%7E%7E&e=%21%27%28%29*&f=&x=a%2Fb%3Fc%3Ad%40e&y=%2F%3F";
        QTest::newRow("a name with blanks, as the digital signature sends it")
            << "http://h/Orvento/FirmaDigitale.asp?GaraId=3&ArbitroNome=MARIO+DE+ROSSI&ArbitroMatricola=12&pin=1+2"
            << "http://h/Orvento/FirmaDigitale.asp?GaraId=3&ArbitroNome=MARIO+DE+ROSSI&ArbitroMatricola=12&pin=***";
        QTest::newRow("blanks beside other escapes, beyond ASCII")
            << "http://h/x?n=D%27ANGELO+%C3%88VA&m=a+%2B+b" << "http://h/x?n=D%27ANGELO+%C3%88VA&m=a+%2B+b";
        // An escape that was not needed is undone: %2A%2D%2E%5F comes out as *-._ and %41%61%30 as
        // Aa0.
        QTest::newRow("escapes of letters and marks") << "http://h/x?k=v%20w&k2=%2A%2D%2E%5F&k3=%41%61%30"
                                                      << "http://h/x?k=v+w&k2=*-._&k3=Aa0";
        // The byte FF is not UTF-8, so it is decoded to the replacement character and written as
        // %EF%BF%BD. The escape of the euro sign only changes to upper case.
        QTest::newRow("beyond ASCII") << "http://h/x?d=%C3%A8&a=%FF&b=%e2%82%ac&c=%25"
                                      << "http://h/x?d=%C3%A8&a=%EF%BF%BD&b=%E2%82%AC&c=%25";
        // The pair =c has an empty name, and so has the nothing between the two ampersands after
        // it, which overwrites c with an empty value. That leaves a single = between b and d.
        QTest::newRow("pairs without a value or a name") << "http://h/x?a&b=&=c&&d=1" << "http://h/x?a=&b=&=&d=1";
        QTest::newRow("secret names in any case, fragment kept")
            << "http://h/x?CSR=s&Pin=p&PASSWORD=q&Token=t&tok=u#frag"
            << "http://h/x?CSR=***&Pin=***&PASSWORD=***&Token=***&tok=u#frag";
        // Names are decoded before they are compared, so p%69n is pin and %70c is pc. The escaped
        // equals sign in a%3Db belongs to the name and keeps its escape.
        QTest::newRow("encoded names") << "http://h/x?p%69n=1&%70c=2&a%3Db=3&x=%26y"
                                       << "http://h/x?pin=***&pc=***&a%3Db=3&x=%26y";
        // Case counts when pairs are merged, unlike when a secret name is recognised: a=2 replaces
        // a=1, and A=3 stays beside it.
        QTest::newRow("names differing in case are two") << "http://h/x?a=1&a=2&A=3" << "http://h/x?a=2&A=3";
        QTest::newRow("empty query") << "http://h/x?" << "http://h/x?";
        // The part before the query as the address shows it, whatever was asked before.
        QTest::newRow("user, port, escaped path") << "http://u:pw@h:81/a%20b/c?pin=1&a=2"
                                                  << "http://u:pw@h:81/a b/c?pin=***&a=2";
        QTest::newRow("international host, shown as sent") << "http://xn--exmple-cua.it/x?csr=1"
                                                           << "http://xn--exmple-cua.it/x?csr=***";
        // Bytes a reader of addresses mends.
        QTest::newRow("stray percent, blank, beyond ASCII, brackets")
            << QString::fromUtf8("http://h/x?a=%zz&b=c d&pin=1&e=\xc3\xa8&f=[1]")
            << "http://h/x?a=%25zz&b=c+d&pin=***&e=%C3%A8&f=%5B1%5D";
        // Differs from the earlier address on this host only in the path before the query, so a
        // front part remembered from that one must not be shown again.
        QTest::newRow("same host, other path") << "http://u:pw@h:81/a%20b/d?pin=1" << "http://u:pw@h:81/a b/d?pin=***";
    }
    void maskUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        // The three ways in must agree on every row: a QUrl read from text, one read from encoded
        // bytes, and the bytes handed over as they are.
        QCOMPARE(ApiClient::maskUrl(QUrl(url)), masked);
        QCOMPARE(ApiClient::maskUrl(QUrl::fromEncoded(url.toUtf8())), masked);
        QCOMPARE(ApiClient::maskEncodedUrl(url.toUtf8()), masked);
    }

    // An address read with its part before the query remembered gives what reading it whole gives,
    // one address after the other (the remembered part changes with the address).
    void addressesReadAsWhole_data()
    {
        QTest::addColumn<QByteArray>("address");
        const QByteArray item = "http://127.0.0.1:8080/Orvento/Sync.asp?versione=4.2.7%2B26&SincroId=12&UtenteId=7"
                                "&csr=K&cosa=InsFormazione&DataOra=%2720240101%2010%3A00%3A00%27";
        // This item and the next share all that comes before the query and differ only in
        // SincroId, so the second can be read with the front part remembered from the first.
        QTest::newRow("a queue item") << item;
        QTest::newRow("the next one") << QByteArray(item).replace("SincroId=12", "SincroId=13");
        QTest::newRow("escapes of letters, lower case") << QByteArray("http://127.0.0.1:8080/Orvento/Sync.asp?a=%41%7e%7E%2b+&b=%25");
        QTest::newRow("marks") << QByteArray("http://h/x?a=1+2&b=%2b&c=~&e=!'()*&f=&x=a/b?c:d@e&y=[1]&z={}|^`");
        QTest::newRow("pairs without a value or a name") << QByteArray("http://h/x?a&b=&=c&&d=1");
        QTest::newRow("stray percent") << QByteArray("http://h/x?a=%zz&b=%4");
        QTest::newRow("percent at the end") << QByteArray("http://h/x?a=%");
        QTest::newRow("blank and beyond ASCII") << QByteArray("http://h/x?b=c d&e=\xc3\xa8");
        QTest::newRow("fragment") << QByteArray("http://h/x?a=1#f");
        QTest::newRow("empty query") << QByteArray("http://h/x?");
        QTest::newRow("no query") << QByteArray("http://h/x");
        // QUrl lower-cases scheme and host, so a front part merely copied from the bytes would not
        // compare equal.
        QTest::newRow("user, port, escaped path, dots") << QByteArray("HTTP://u:pw@H.it:81/a%20b/../c?pin=1&a=2");
        QTest::newRow("IPv6 host") << QByteArray("http://[::1]:8080/x?a=1");
        QTest::newRow("international host") << QByteArray("http://xn--exmple-cua.it/x?csr=1");
        // The port is not a number, so the address is invalid, and both readings have to agree on
        // that.
        QTest::newRow("not an address before the query") << QByteArray("http://h:port/x?a=1");
        QTest::newRow("only a query") << QByteArray("?a=1");
    }
    void addressesReadAsWhole()
    {
        QFETCH(QByteArray, address);
        const QUrl whole = QUrl::fromEncoded(address);
        const QUrl read = ApiClient::leggiIndirizzo(address);
        // Equality is not trusted alone: validity, the encoded form, the shown form and the
        // decoded query are compared as well, since callers may use any of them.
        QCOMPARE(read, whole);
        QCOMPARE(read.isValid(), whole.isValid());
        QCOMPARE(read.toEncoded(), whole.toEncoded());
        QCOMPARE(read.toString(), whole.toString());
        QCOMPARE(read.query(QUrl::FullyDecoded), whole.query(QUrl::FullyDecoded));
    }

    // Free text (an error message quoting an address) is masked even when it holds a broken
    // surrogate, which the expression engine would otherwise refuse whole.
    void maskTextWithLoneSurrogate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        // The two halves of one surrogate pair: together they are valid text, alone neither is.
        const QChar high(0xD83D), low(0xDE00);
        QTest::newRow("plain") << QStringLiteral("errore su /a?pwd=segreto&x=1") << QStringLiteral("errore su /a?pwd=***&x=1");
        // The lone half is replaced by U+FFFD and the rest is handled as usual, so a broken
        // character does not cost the masking of the token.
        QTest::newRow("lone high surrogate")
            << QString(high) + QStringLiteral(" /a?token=segreto") << QString(QChar::ReplacementCharacter) + QStringLiteral(" /a?token=***");
        // In free text a value ends at a blank as well as at an ampersand: the 12 is masked and
        // the blank after it kept.
        QTest::newRow("lone low surrogate at the end")
            << QStringLiteral("/a?pin=12 ") + QString(low) << QStringLiteral("/a?pin=*** ") + QString(QChar::ReplacementCharacter);
        QTest::newRow("valid pair kept") << QString(high) + QString(low) + QStringLiteral("?otp=9")
                                         << QString(high) + QString(low) + QStringLiteral("?otp=***");
    }
    void maskTextWithLoneSurrogate()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(ApiClient::maskText(text), masked);
    }

    // qtError is an int so that a row can hold a number outside Qt's enum. The message passed with
    // each is boom, and it shows only where there is no ready explanation: general socket errors,
    // HTTP errors and unknown ones.
    void failureTexts_data()
    {
        QTest::addColumn<int>("qtError");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("text");
        const QString tls = QStringLiteral(
            "Errore di sicurezza TLS: il certificato del server non è riconosciuto come attendibile da "
            "questo dispositivo.\nPossibili cause: antivirus con scansione HTTPS attiva, certificati radice "
            "di Windows non aggiornati, oppure data/ora del PC errata.");
        QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << QString() << tls;
        QTest::newRow("tls with refused certificate")
            << int(QNetworkReply::SslHandshakeFailedError) << QStringLiteral("host h:443 | soggetto: CN=x")
            << tls + QStringLiteral("\nCertificato: host h:443 | soggetto: CN=x");
        QTest::newRow("dns") << int(QNetworkReply::HostNotFoundError) << QString()
                             << QStringLiteral("DNS: impossibile risolvere il nome del server.\nPossibili cause: "
                                               "DNS di sistema non funzionante o filtrato (il browser può "
                                               "funzionare lo stesso se usa il DNS sicuro).");
        // This is Qt's own timeout, explained as a connection that never came about. The limit on
        // the whole response is a separate kind with its own text, seen in realFailures().
        QTest::newRow("connect timed out")
            << int(QNetworkReply::TimeoutError) << QString()
            << QStringLiteral("Connessione scaduta: nessuna risposta dal server sulla porta 443.\nPossibili "
                              "cause: firewall aziendale o antivirus che blocca l'applicazione.");
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << QString()
                                 << QStringLiteral("Connessione rifiutata dal server o dal proxy configurato.");
        QTest::newRow("proxy refused") << int(QNetworkReply::ProxyConnectionRefusedError) << QString()
                                       << QStringLiteral("Connessione rifiutata dal server o dal proxy configurato.");
        QTest::newRow("other socket") << int(QNetworkReply::RemoteHostClosedError) << QString()
                                      << QStringLiteral("Errore di connessione di rete: boom");
        QTest::newRow("http protocol") << int(QNetworkReply::ProtocolFailure) << QString()
                                       << QStringLiteral("Errore HTTP: boom");
        // A number 1000 past UnknownContentError matches no Qt error, so the message is passed
        // through without a prefix.
        QTest::newRow("anything else") << int(QNetworkReply::UnknownContentError + 1000) << QString()
                                       << QStringLiteral("boom");
    }
    void failureTexts()
    {
        QFETCH(int, qtError);
        QFETCH(QString, certificate);
        QFETCH(QString, text);
        // fromReplyError() sorts Qt's number into a kind, and descriviErrore() words the result
        // for the user.
        QCOMPARE(ApiClient::descriviErrore(ApiClient::fromReplyError(qtError, QStringLiteral("boom"), certificate)),
                 text);
    }

    // The format error keeps its detail to itself: JSON does not appear in the text. The socket
    // error is built by hand to fill both system fields, which follow the message in brackets.
    void formatAndTimeoutTexts()
    {
        QCOMPARE(ApiClient::descriviErrore(NetError::format(QStringLiteral("JSON"))),
                 QStringLiteral("Risposta del server non valida (formato inatteso). Possibile pagina di blocco "
                                "inserita da un proxy o da un filtro web."));
        NetError socket;
        socket.kind = NetErrorKind::Socket;
        socket.message = QStringLiteral("No route to host");
        socket.systemCode = 10065;
        socket.systemMessage = QStringLiteral("Host irraggiungibile");
        QCOMPARE(ApiClient::descriviErrore(socket),
                 QStringLiteral("Errore di connessione di rete: No route to host (codice 10065: Host irraggiungibile)"));
    }

    // Real failures over loopback: each ends as the kind its explanation is chosen by, and the
    // logged failure never shows a secret even though Qt's own error text names the full URL.
    void realFailures()
    {
        TestScope s(0.05); // 30 s -> 1.5 s
        LogCapture log(*s);
        FakeServer server;
        // This answer is due long after the 1.5 s limit, so the client has to give up first.
        server.reply(QStringLiteral("/slow"), FakeResponse::json("{}").delayed(10000));
        server.reply(QStringLiteral("/drop"), FakeResponse::dropped());
        // Raw bytes without a status line, so the answer is not HTTP at all.
        server.reply(QStringLiteral("/garbage"), FakeResponse{.raw = "NONSENSE\r\n\r\n"});
        auto& api = s->get<ApiClient>();
        // Letters, so that no port number or duration in a logged line can contain it by chance.
        const QString kSecret = QStringLiteral("SegretoQz");

        // Armed before the first request: Qt prints this warning when a closed device is read,
        // which is what reading a reply after its abort could do.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        const ApiResult slow = QCoro::waitFor(api.get(QUrl(server.url(QStringLiteral("/slow?pin=") + kSecret))));
        QVERIFY(!slow.ok());
        QCOMPARE(slow.error->kind, NetErrorKind::Timeout);
        QVERIFY(ApiClient::descriviErrore(*slow.error).startsWith(QStringLiteral("Timeout: il server non ha risposto")));
        QVERIFY2(log.lines.last().contains(QStringLiteral("/slow?pin=*** -> FALLITA [")), qPrintable(log.lines.last()));
        QVERIFY(log.lines.last().contains(QStringLiteral("ms] TimeoutError: ")));

        const ApiResult refused = QCoro::waitFor(
            api.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x?pwd=%2").arg(closedPort()).arg(kSecret))));
        QVERIFY(!refused.ok());
        QCOMPARE(ApiClient::descriviErrore(*refused.error),
                 QStringLiteral("Connessione rifiutata dal server o dal proxy configurato."));

        const ApiResult dropped = QCoro::waitFor(api.get(QUrl(server.url(QStringLiteral("/drop?token=") + kSecret))));
        QVERIFY(!dropped.ok());
        QCOMPARE(dropped.error->kind, NetErrorKind::Socket);
        QVERIFY(ApiClient::descriviErrore(*dropped.error).startsWith(QStringLiteral("Errore di connessione di rete: ")));
        QVERIFY(!dropped.error->text().contains(kSecret));

        // How this failure is classed is left open: the test asks only that it is one and that its
        // text hides the secret.
        const ApiResult garbage = QCoro::waitFor(api.get(QUrl(server.url(QStringLiteral("/garbage?otp=") + kSecret))));
        QVERIFY(!garbage.ok());
        QVERIFY(!ApiClient::descriviErrore(*garbage.error).contains(kSecret));

        // Covers the lines of all four requests, whatever the checks above looked at.
        QVERIFY2(!log.joined().contains(kSecret), qPrintable(log.joined()));
    }

    // A server that accepts the connection but never completes the handshake hits the connection
    // limit (15 s, scaled) before the limit on the whole response (30 s, scaled).
    void connectionLimit()
    {
        TestScope s(0.02); // 15 s -> 300 ms, 30 s -> 600 ms
        // Takes the TCP connection and then says nothing, while https makes the client wait for a
        // TLS handshake that never comes.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket*> accepted;
        // Keeping the accepted sockets shows at the end that the connection was made, so the
        // failure came from the handshake and not from a refusal.
        connect(&silent, &QTcpServer::newConnection, this, [&] { accepted << silent.nextPendingConnection(); });
        const ApiResult r = QCoro::waitFor(
            s->get<ApiClient>().get(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(silent.serverPort()))));
        QVERIFY(!r.ok());
        // The kind tells the two limits apart: the one on the whole response would have given
        // Timeout.
        QCOMPARE(r.error->kind, NetErrorKind::Socket);
        QCOMPARE(ApiClient::descriviErrore(*r.error),
                 QStringLiteral("Connessione scaduta: nessuna risposta dal server sulla porta 443.\nPossibili cause: "
                                "firewall aziendale o antivirus che blocca l'applicazione."));
        QVERIFY(!accepted.isEmpty());
    }

    // The synchroniser closes its per-item client when it gives up; a request still running on it
    // ends as a failure instead of waiting for ever.
    void callerClientClosedMidRequest()
    {
        TestScope s(1.0);
        FakeServer server;
        server.reply(QStringLiteral("/slow"), FakeResponse::json("{}").delayed(5000));
        auto& api = s->get<ApiClient>();
        QNetworkAccessManager* client = api.createClient();
        // The client is also the timer's context, so the deletion cannot run on one already gone.
        // It comes after 100 ms, long before the answer at 5 s.
        QTimer::singleShot(100, client, [client] { delete client; });
        ApiClient::GetOptions opts;
        // With this option the request runs on the caller's client, so deleting that client ends
        // it and leaves the shared one alone.
        opts.client = client;
        QElapsedTimer t;
        t.start();
        const ApiResult r = QCoro::waitFor(api.get(QUrl(server.url(QStringLiteral("/slow"))), opts));
        QVERIFY(!r.ok());
        // Below the 5 s delay of the answer, so the request ended because of the deletion and not
        // by being served.
        QVERIFY(t.elapsed() < 4000);
    }

    // The HTTP client itself destroyed while a request on the shared client waits (the scope
    // replaced or torn down): the request ends at once as a failure and touches nothing of the
    // destroyed client.
    void destroyedMidRequest()
    {
        TestScope s(1.0);
        FakeServer server;
        server.reply(QStringLiteral("/slow"), FakeResponse::json("{}").delayed(5000));
        std::optional<ApiResult> r;
        // The lambda has to stay in a named variable until the coroutine ends: its captures live
        // in the lambda object and not in the coroutine's frame. r is filled only after the wait,
        // so an empty r means the request is still running.
        auto run = [&]() -> QCoro::Task<void> {
            auto request = s->get<ApiClient>().get(QUrl(server.url(QStringLiteral("/slow"))));
            r = co_await std::move(request);
        };
        auto task = run();
        // Waits until the server has the request, so that the client is replaced while the request
        // is really under way. The polling also runs the event loop that sends it.
        QTRY_COMPARE(server.count(QStringLiteral("/slow")), 1);
        QElapsedTimer t;
        t.start();
        s->provide<ApiClient>(new ApiClient(*s));
        QTRY_VERIFY(r.has_value());
        QVERIFY(t.elapsed() < 4000);
        QVERIFY(!r->ok());
        QCOMPARE(r->error->text(), QStringLiteral("richiesta interrotta"));
    }

    // The notes for 407 and 403 go to the log only: the caller gets an ok result for all four and
    // has to look at statusCode. 500 and 404 add nothing, so their line ends at the byte count.
    void failingStatusIsAResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("note");
        QTest::newRow("407") << 407 << QStringLiteral(" | il proxy richiede autenticazione (non supportata)");
        QTest::newRow("403") << 403 << QStringLiteral(" | richiesta bloccata (proxy/firewall o filtro server)");
        QTest::newRow("500") << 500 << QString();
        QTest::newRow("404") << 404 << QString();
    }
    void failingStatusIsAResponse()
    {
        QFETCH(int, status);
        QFETCH(QString, note);
        TestScope s(1.0);
        LogCapture log(*s);
        FakeServer server;
        server.reply(QStringLiteral("/p"), FakeResponse::html("<html>no</html>", status));
        const ApiResult r = QCoro::waitFor(s->get<ApiClient>().get(QUrl(server.url(QStringLiteral("/p")))));
        QVERIFY(r.ok());
        QCOMPARE(r.response.statusCode, status);
        QCOMPARE(r.response.testo(), QStringLiteral("<html>no</html>"));
        // The 15 bytes are the whole body: 6 for the opening tag, 2 for the text and 7 for the
        // closing tag.
        QVERIFY2(log.lines.last().endsWith(QStringLiteral("ms] 15 byte") + note), qPrintable(log.lines.last()));
    }

    // Sends the two kinds of body post() takes: fields, which it encodes as a form itself, and
    // text, which goes out as given.
    void postFormAndHeaders()
    {
        TestScope s(1.0);
        FakeServer server;
        server.reply(QStringLiteral("/f"), FakeResponse::text("ok"));
        auto& api = s->get<ApiClient>();
        api.initUserAgent();
        // The values try what a form has to encode: the blank becomes a plus, ò becomes %C3%B2,
        // the ampersand %26, and a+b=c/d becomes a%2Bb%3Dc%2Fd. A null value still sends its name,
        // as Vuoto=.
        const FormFields fields{{QStringLiteral("Nome"), QStringLiteral("Niccolò & C")},
                                {QStringLiteral("Vuoto"), QString()},
                                {QStringLiteral("Segni"), QStringLiteral("a+b=c/d")}};
        ApiClient::PostOptions opts;
        // A header from the caller wins over the client's own, even with initUserAgent() already
        // run; the second request leaves it out and gets the default.
        opts.headers.emplaceBack("User-Agent", "Altro/1");
        opts.headers.emplaceBack("X-Extra", "si");
        const ApiResult r = QCoro::waitFor(api.post(QUrl(server.url(QStringLiteral("/f"))), fields, opts));
        QVERIFY(r.ok());
        const FakeRequest req = server.requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(req.header("User-Agent"), QByteArray("Altro/1"));
        QCOMPARE(req.header("X-Extra"), QByteArray("si"));
        QCOMPARE(req.body, QByteArray("Nome=Niccol%C3%B2+%26+C&Vuoto=&Segni=a%2Bb%3Dc%2Fd"));
        QCOMPARE(req.formFields().value(QStringLiteral("Nome")), QStringLiteral("Niccolò & C"));

        ApiClient::PostOptions textOpts;
        textOpts.headers.emplaceBack("Content-Type", "application/x-www-form-urlencoded");
        QVERIFY(QCoro::waitFor(api.post(QUrl(server.url(QStringLiteral("/f"))), QStringLiteral("a=è"), textOpts)).ok());
        // The text is only turned into UTF-8, two raw bytes for è, with no form escaping.
        QCOMPARE(server.requests().last().body, QByteArray("a=\xC3\xA8"));
        QCOMPARE(server.requests().last().header("User-Agent"), api.userAgent().toUtf8());
    }

    // The length of the whole address picks the method: a GET at 1499 characters, a POST at 1500.
    void requestChoosesMethodByLength()
    {
        TestScope s(1.0);
        FakeServer server;
        server.reply(QStringLiteral("/r"), FakeResponse::text("ok"));
        auto& api = s->get<ApiClient>();
        const QString base = server.url(QStringLiteral("/r?q="));
        // Padded to the exact length whatever port the server got: a base of 27 characters takes
        // 1472 letters to reach 1499.
        const QString at1499 = base + QString(1499 - base.size(), QLatin1Char('x'));
        const QString at1500 = base + QString(1500 - base.size(), QLatin1Char('x'));
        QVERIFY(QCoro::waitFor(api.request(at1499)).ok());
        QVERIFY(QCoro::waitFor(api.request(at1500)).ok());
        const auto reqs = server.requests();
        QCOMPARE(reqs[0].method, QByteArray("GET"));
        QCOMPARE(reqs[1].method, QByteArray("POST"));
        // The POST keeps its query in the address and sends an empty body, so the server still
        // finds the value in full.
        QCOMPARE(reqs[1].body, QByteArray());
        QCOMPARE(reqs[1].queryValue(QStringLiteral("q")).size(), 1500 - base.size());
    }

    // The fixed path is put straight after the domain, so the domain has to come without a final
    // slash.
    void pageAddresses()
    {
        const QString d = QStringLiteral("https://portale.it");
        QCOMPARE(Endpoints::login(d), QStringLiteral("https://portale.it/Orvento/loginApp.asp"));
        QCOMPARE(Endpoints::datiPerReferto(d), QStringLiteral("https://portale.it/Orvento/DatiPerReferto.asp"));
        QCOMPARE(Endpoints::sync(d), QStringLiteral("https://portale.it/Orvento/Sync.asp"));
        QCOMPARE(Endpoints::sincronizzazioni(d), QStringLiteral("https://portale.it/Orvento/Sincronizzazioni.asp"));
        QCOMPARE(Endpoints::elaboraGaraTerminata(d), QStringLiteral("https://portale.it/Orvento/ElaboraGaraTerminata.asp"));
        QCOMPARE(Endpoints::firmaDigitale(d), QStringLiteral("https://portale.it/Orvento/FirmaDigitale.asp"));
        QCOMPARE(Endpoints::caricaGaraTest(d), QStringLiteral("https://portale.it/Orvento/CaricaGaraTest.asp"));
        QCOMPARE(Endpoints::ricezioneErroriApp(d), QStringLiteral("https://portale.it/Orvento/RicezioneErroriApp.asp"));
        QCOMPARE(Endpoints::elencoPiattaforme(QStringLiteral("https://c.it"), QStringLiteral("4.2.0.7")),
                 QStringLiteral("https://c.it/ElencoPiattaforme.asp?act=piattaforme&versione=4.2.0.7"));
        // The optional last argument adds io, with the blank written as %20 and not as a plus.
        QCOMPARE(Endpoints::elencoPiattaforme(QStringLiteral("https://c.it"), QStringLiteral("4.2.0.7"), QStringLiteral("a b")),
                 QStringLiteral("https://c.it/ElencoPiattaforme.asp?act=piattaforme&versione=4.2.0.7&io=a%20b"));

        // The central server is a setting of the platform in use, with a default.
        TestScope s(1.0);
        // With no platform database opened yet, the default is what comes back.
        QCOMPARE(Endpoints::centralServer(ServerCentrale::memorizzato(*s), s->get<ConfigNotifier>().vars()), Endpoints::kDefaultCentralServer);
        QVERIFY(s->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("P")).ok());
        s->get<ConfigNotifier>().build();
        s->get<ConfigNotifier>().updateVar(Endpoints::kCentralServerKey, QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(Endpoints::centralServer(ServerCentrale::memorizzato(*s), s->get<ConfigNotifier>().vars()), QStringLiteral("http://127.0.0.1:9"));
    }

    // The same word in two encodings: its last letter is C3 A9 in UTF-8 and the single byte E9 in
    // Latin-1. All rows expect that word, so each shows that the right decoder was picked.
    void bodyDecoding_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const QByteArray utf8 = "perch\xC3\xA9";
        const QByteArray latin1 = "perch\xE9";
        QTest::newRow("iso-8859-1") << QByteArray("text/html; charset=ISO-8859-1") << latin1 << QStringLiteral("perché");
        QTest::newRow("windows-1252 read as latin-1") << QByteArray("text/html; charset=windows-1252") << latin1
                                                      << QStringLiteral("perché");
        QTest::newRow("mixed case utf-8") << QByteArray("application/json; Charset=UTF-8") << utf8
                                          << QStringLiteral("perché");
        QTest::newRow("utf8 alias") << QByteArray("text/plain;charset=utf8") << utf8 << QStringLiteral("perché");
        QTest::newRow("no charset, utf-8") << QByteArray("application/json") << utf8 << QStringLiteral("perché");
        // Without a charset UTF-8 comes first; a lone E9 at the end is not valid UTF-8, so the
        // bytes are read as Latin-1.
        QTest::newRow("no charset, invalid utf-8") << QByteArray() << latin1 << QStringLiteral("perché");
        QTest::newRow("the first charset with a name") << QByteArray("text/html; charset=; CHARSET=ISO-8859-1") << latin1
                                                       << QStringLiteral("perché");
    }
    void bodyDecoding()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        HttpResponse r;
        // An empty content type stands for a missing header, so none is added. The name is in
        // lower case here and capitalised in bodyJson(): the lookup ignores case.
        if (!contentType.isEmpty())
            r.headers.emplaceBack("content-type", contentType);
        r.body = body;
        QCOMPARE(r.testo(), text);
    }

    // An answer read as JSON gives the document of its text, read from the bytes when it can.
    void bodyJson_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("value"); // of "t"; empty: not JSON
        QTest::newRow("utf-8") << QByteArray("application/json") << QByteArray("{\"t\":\"perch\xC3\xA9\"}")
                               << QStringLiteral("perché");
        // These bytes are not valid UTF-8, so they cannot be parsed as they are: they have to be
        // decoded as Latin-1 first.
        QTest::newRow("not utf-8, no charset") << QByteArray() << QByteArray("{\"t\":\"perch\xE9\"}")
                                               << QStringLiteral("perché");
        // The declared charset wins even though the bytes are valid UTF-8: C3 A9 becomes two
        // Latin-1 characters and not é. Parsing the raw bytes would give the other result.
        QTest::newRow("utf-8 bytes under latin-1") << QByteArray("text/html; charset=ISO-8859-1")
                                                   << QByteArray("{\"t\":\"perch\xC3\xA9\"}")
                                                   << QString::fromLatin1("perch\xC3\xA9");
        QTest::newRow("byte-order mark") << QByteArray("application/json")
                                         << QByteArray("\xEF\xBB\xBF{\"t\":\"a\"}") << QStringLiteral("a");
        // The backslash is doubled for C++, so the answer holds a six-character JSON escape, which
        // the parser resolves whatever the charset.
        QTest::newRow("escaped") << QByteArray() << QByteArray("{\"t\":\"\\u00e8\"}") << QStringLiteral("è");
        QTest::newRow("not JSON") << QByteArray() << QByteArray("<html>no</html>") << QString();
    }
    void bodyJson()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, value);
        HttpResponse r;
        if (!contentType.isEmpty())
            r.headers.emplaceBack("Content-Type", contentType);
        r.body = body;
        QJsonParseError e;
        const QJsonDocument doc = r.json(&e);
        QJsonParseError viaText;
        // The reference is the long way round: decode to text, encode as UTF-8, parse. json() may
        // take a shorter path but has to give the same document and the same error.
        QCOMPARE(doc, QJsonDocument::fromJson(r.testo().toUtf8(), &viaText));
        QCOMPARE(e.error, viaText.error);
        // An empty expected value marks the row that is not JSON, so parsing has to succeed
        // exactly when there is a value.
        QCOMPARE(e.error == QJsonParseError::NoError, !value.isEmpty());
        QCOMPARE(doc.object().value(QLatin1String("t")).toString(), value);
    }
};

// Makes the application object, whose event loop the sockets and waitFor() need, and runs the
// slots.
QTEST_MAIN(TestApiClient)
#include "test_api_client.moc"
