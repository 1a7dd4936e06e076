// The scoreboard server on 127.0.0.1 with shortened durations: routes, long poll, limits, stop.
#include "core/tabellone/indirizzi_locali.h"
#include "core/tabellone/server_worker.h"
#include "core/tabellone/tabellone_server.h"
#include "display_simulato.h"
#include "http_client.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <memory>

// Drives a running TabelloneServer through loopback sockets and checks the statuses, headers,
// bodies and timing a display would see. The Server fixture stores a first document, starts the
// server and keeps the port it took; richiesta and RichiestaHttp then act as the clients, while
// updateStato pushes new documents from the test's side. A successful /stato answer carries a
// version v that begins at 0 and rises by one when the document really changes, which also ends
// the polls waiting on it. Timing checks depend on the durations in config, which a test overrides
// before building its server. The address choice is checked without a server.
Q_DECLARE_METATYPE(QList<InterfacciaIPv4>)

namespace {

// The placeholder stands twice, so a replacement that stops at the first one fails
// pageAndDocument, and the accented letter shows whether the page is sent as UTF-8.
const QString kPagina = QStringLiteral("<html><body data-pagina=\"__VERSIONE_PAGINA__\">città __VERSIONE_PAGINA__</body></html>");

// A base port with a few free ones after it, away from the production range and from other runs.
int portaLibera()
{
    // Port 0 lets the system pick a free port. The socket closes when this function returns, so
    // the caller can bind the same number.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

TabelloneConfig config(int porta)
{
    TabelloneConfig c;
    c.primaPorta = porta;
    c.numeroPorte = 3;
    // Long enough for longPoll to see a poll stay silent for 300 or 500 ms, short enough to see it
    // run out within a 3 s read. Tests that hold polls across longer steps raise it.
    c.attesaMax = std::chrono::milliseconds(1500);
    // The request count of an address restarts at this tick, so tests that count requests set a
    // longer one.
    c.pulizia = std::chrono::milliseconds(200);
    c.scadenzaSchermo = std::chrono::milliseconds(600);
    // Must stay above attesaMax here and above the 3 s loop of headersHaveADeadline, or an idle
    // close could be taken for the behaviour under test.
    c.inattivita = std::chrono::milliseconds(5000);
    c.avvioMax = std::chrono::milliseconds(3000);
    c.stopMax = std::chrono::milliseconds(3000);
    c.inVoloMax = std::chrono::milliseconds(1000);
    return c;
}

// Owns a started server for the length of one test. A failed start leaves porta at 0 instead of
// throwing, hence the QVERIFY on it before the first request.
struct Server {
    std::unique_ptr<TabelloneServer> server;
    int porta = 0;

    explicit Server(TabelloneConfig c, const QString& stato = QStringLiteral(R"({"modo":"attesa"})"))
        : server(std::make_unique<TabelloneServer>(c))
    {
        // Stored before the start, so this document is version 0 and the first different one
        // pushed later is version 1.
        server->updateStato(stato);
        // start gives back an error text, so an empty optional means success. waitFor runs the
        // event loop until the coroutine ends.
        const auto esito = QCoro::waitFor(server->start(kPagina));
        if (!esito && server->porta())
            porta = *server->porta();
    }
    ~Server()
    {
        // porta() is empty after a stop or a failed start, so a server is not stopped twice.
        // Waiting here lets the stop finish before the unique_ptr destroys the server.
        if (server->porta())
            QCoro::waitFor(server->stop());
    }
};

QJsonObject json(const RispostaHttp& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

qint64 versione(const RispostaHttp& r)
{
    // A body that is not JSON or has no number in v gives -1, so an empty or refused answer cannot
    // pass for version 0.
    return json(r).value(QStringLiteral("v")).toInteger(-1);
}

// Lets queued messages reach the worker (the UI side posts them).
void lascia(int ms = 50)
{
    // qWait keeps this thread's event loop running during the pause, which a plain sleep would
    // not.
    QTest::qWait(ms);
}

} // namespace

// A slot whose name ends in _data feeds the slot of the same name, which runs once per row.
// Clients are declared after the server they talk to, so at the end of a test they are destroyed
// first and the server stops without them.
class TestTabelloneServer : public QObject {
    Q_OBJECT
private slots:
    // An empty tipo means the content type of that row is not checked.
    void routesAndErrors_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("tipo");
        QTest::newRow("root") << QByteArray("GET") << QByteArray("/") << 200 << QByteArray("text/html; charset=utf-8");
        // The query string takes no part in choosing the route, while the near misses below
        // (index.htm, stato/) must not match.
        QTest::newRow("index") << QByteArray("GET") << QByteArray("/index.html?x=1") << 200
                               << QByteArray("text/html; charset=utf-8");
        QTest::newRow("stato") << QByteArray("GET") << QByteArray("/stato") << 200
                               << QByteArray("application/json; charset=utf-8");
        QTest::newRow("index.htm") << QByteArray("GET") << QByteArray("/index.htm") << 404 << QByteArray();
        QTest::newRow("stato/") << QByteArray("GET") << QByteArray("/stato/") << 404 << QByteArray();
        QTest::newRow("other") << QByteArray("GET") << QByteArray("/../etc/passwd") << 404 << QByteArray();
        // HEAD is refused even on a route that GET serves: the method is judged apart from the
        // path.
        QTest::newRow("head") << QByteArray("HEAD") << QByteArray("/") << 405 << QByteArray();
        QTest::newRow("post") << QByteArray("POST") << QByteArray("/stato") << 405 << QByteArray();
        QTest::newRow("delete") << QByteArray("DELETE") << QByteArray("/stato") << 405 << QByteArray();
    }
    void routesAndErrors()
    {
        QFETCH(QByteArray, metodo);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, tipo);
        // A new server for each row, so requests made by one row do not count towards the limits
        // in the next.
        Server s(config(portaLibera()));
        QVERIFY(s.porta);
        const RispostaHttp r = richiesta(s.porta, metodo, path);
        QCOMPARE(r.status, status);
        // Checked on errors too: a cached 404 or 405 would be as harmful to a polling display as a
        // cached document.
        QCOMPARE(r.headers.value("cache-control"), QByteArray("no-store"));
        if (!tipo.isEmpty())
            QCOMPARE(r.headers.value("content-type"), tipo);
        if (status != 200 && metodo != "HEAD")
            QVERIFY(r.body.isEmpty());
        // Retry-After goes with the refusals for load, 429 and 503, and not with a wrong path or
        // method.
        QVERIFY(!r.headers.contains("retry-after"));
    }

    void pageAndDocument()
    {
        Server s(config(portaLibera()), QStringLiteral(R"({"modo":"preGara","casa":{"nome":"Forlì"}})"));
        QVERIFY(s.porta);
        // The version is computed from the page with its placeholders still in it, the same bytes
        // the server is given, so writing the version into the page does not change it.
        const QString versionePagina = ServerWorker::versionePagina(kPagina.toUtf8());
        QCOMPARE(versionePagina.size(), 12);
        const RispostaHttp pagina = richiesta(s.porta, "GET", "/");
        QCOMPARE(QString::fromUtf8(pagina.body),
                 QString(kPagina).replace(QStringLiteral("__VERSIONE_PAGINA__"), versionePagina));

        // The two keys in front, then the document's keys in their order.
        const RispostaHttp stato = richiesta(s.porta, "GET", "/stato?v=abc");
        // v=abc is no version, so the document comes back whole. The comparison is byte for byte,
        // which fixes the key order, and the two bytes of ì are added in a normal literal because
        // a raw one does not read escapes.
        QCOMPARE(stato.body, QByteArray(R"({"v":0,"pagina":")") + versionePagina.toLatin1()
                     + QByteArray(R"(","modo":"preGara","casa":{"nome":"Forl)") + QByteArray("\xC3\xAC") + "\"}}");
        // The client claims version 7 while the server is at 0: the answer carries the server's
        // number, not the client's.
        QCOMPARE(versione(richiesta(s.porta, "GET", "/stato?v=7")), 0);

        // A display keeps its connection for the next poll.
        RichiestaHttp display(s.porta, "GET", "/stato");
        RispostaHttp prima = display.leggi(5000, true);
        QCOMPARE(prima.status, 200);
        QVERIFY(!prima.chiusa);
        // Sent on the same socket as the first request, so it gets an answer only if the server
        // kept that connection open and reads it again.
        display.invia("GET", "/stato?v=x");
        QCOMPARE(display.leggi().status, 200);
        QCOMPARE(versione(richiesta(s.porta, "GET", "/stato?v=-1")), 0);
    }

    void portFallback()
    {
        const int base = portaLibera();
        QTcpServer occupante;
        // The occupant is declared before the server and so outlives it: the base port stays taken
        // for the whole test, and with three ports allowed the start moves on to base + 1.
        QVERIFY(occupante.listen(QHostAddress::LocalHost, static_cast<quint16>(base)));
        Server s(config(base));
        QCOMPARE(s.porta, base + 1);
        QCOMPARE(richiesta(s.porta, "GET", "/stato").status, 200);

        // The address shown to users must carry the port really taken, not the configured one.
        QList<IndirizzoTabellone> indirizzi = scegliIndirizzi({{QStringLiteral("wlan0"), QStringLiteral("192.168.1.5")}}, s.porta);
        QCOMPARE(indirizzi.value(0).url(), QStringLiteral("http://192.168.1.5:%1/").arg(base + 1));
    }

    void noFreePort()
    {
        const int base = portaLibera();
        TabelloneConfig c = config(base);
        // With a single port allowed, and that one occupied, there is nothing to fall back to.
        c.numeroPorte = 1;
        QTcpServer occupante;
        QVERIFY(occupante.listen(QHostAddress::LocalHost, static_cast<quint16>(base)));
        // Uses TabelloneServer directly because the Server fixture drops the error text that is
        // checked here.
        TabelloneServer server(c);
        const std::optional<QString> esito = QCoro::waitFor(server.start(kPagina));
        QVERIFY(esito);
        // Only the fixed beginning is compared; what follows the colon is left free.
        QVERIFY2(esito->startsWith(QStringLiteral("Impossibile attivare il tabellone: ")), qPrintable(*esito));
        QVERIFY(!server.porta());
    }

    void longPoll()
    {
        Server s(config(portaLibera()), QStringLiteral(R"({"punti":1})"));
        QVERIFY(s.porta);
        QCOMPARE(versione(richiesta(s.porta, "GET", "/stato")), 0);

        // Naming the current version waits for the next change.
        RichiestaHttp attesa(s.porta, "GET", "/stato?v=0");
        // Silence for 300 ms, well under the 1500 ms of attesaMax, shows that the poll is held and
        // not answered at once.
        QVERIFY(!attesa.arrivata(300));
        s.server->updateStato(QStringLiteral(R"({"punti":2})"));
        lascia();
        RispostaHttp r = attesa.leggi(1000);
        QCOMPARE(r.status, 200);
        // Cuts the body at the document's first key, so the check does not depend on the version
        // and page keys in front.
        QCOMPARE(r.body.mid(r.body.indexOf("\"punti\"")), QByteArray(R"("punti":2})"));
        QCOMPARE(versione(r), 1);

        // The same document again: no new version, no poll woken; the poll ends at its time-out
        // with the same body.
        RichiestaHttp stessa(s.porta, "GET", "/stato?v=1");
        s.server->updateStato(QStringLiteral(R"({"punti":2})"));
        lascia();
        // About 550 ms have passed since the poll was sent, so at 1500 ms it is still due to wait.
        // The 3 s read below then spans its time-out.
        QVERIFY(!stessa.arrivata(500));
        r = stessa.leggi(3000);
        QCOMPARE(r.status, 200);
        QCOMPARE(versione(r), 1);
    }

    void fifthWaitingPollAndRate()
    {
        TabelloneConfig c = config(portaLibera());
        c.pulizia = std::chrono::milliseconds(5000); // no tick during the test's first part
        // Ten seconds keep the four polls waiting through all the requests below, so that only the
        // change at the end releases them.
        c.attesaMax = std::chrono::milliseconds(10000);
        Server s(c);
        QVERIFY(s.porta);
        std::vector<std::unique_ptr<RichiestaHttp>> attese;
        for (int i = 0; i < 4; ++i)
            attese.push_back(std::make_unique<RichiestaHttp>(s.porta, "GET", "/stato?v=0"));
        // Gives the server time to register the four polls; otherwise the next one might not be
        // the fifth.
        lascia(200);
        const RispostaHttp quinta = richiesta(s.porta, "GET", "/stato?v=0", 5000, true);
        QCOMPARE(quinta.status, 429);
        QCOMPARE(quinta.headers.value("retry-after"), QByteArray("2"));
        QCOMPARE(quinta.headers.value("cache-control"), QByteArray("no-store"));
        QVERIFY(quinta.body.isEmpty());
        QVERIFY(quinta.chiusa);
        // A zero wait only looks at what has already come: refusing the fifth poll must not end
        // the other four.
        for (auto& a : attese)
            QVERIFY(!a->arrivata(0));

        // 5 requests so far; the 21st within the tick is refused.
        for (int i = 6; i <= 20; ++i)
            QCOMPARE(richiesta(s.porta, "GET", "/").status, 200);
        // Four waiting polls, the refused fifth and fifteen page loads make 20, so a refused
        // request counts too and this one is the 21st.
        const RispostaHttp troppe = richiesta(s.porta, "GET", "/");
        QCOMPARE(troppe.status, 429);
        QCOMPARE(troppe.headers.value("retry-after"), QByteArray("2"));

        // A change releases the four waiting polls.
        s.server->updateStato(QStringLiteral(R"({"modo":"preGara"})"));
        lascia();
        // These polls were accepted before the address passed its limit. The limit applies to new
        // requests, so their answers still go out.
        for (auto& a : attese) {
            const RispostaHttp r = a->leggi(2000);
            QCOMPARE(r.status, 200);
            QCOMPARE(versione(r), 1);
        }
    }

    void rateLimitResetsAtTick()
    {
        TabelloneConfig c = config(portaLibera());
        // A tick long enough for the 45 requests to fall within one or two of them. If split over
        // two, one still gets at least 23, more than the 20 allowed.
        c.pulizia = std::chrono::milliseconds(3000);
        Server s(c);
        QVERIFY(s.porta);
        // 45 requests: at least 21 fall within one tick, whatever the machine's load.
        int rifiutate = 0;
        for (int i = 0; i < 45; ++i)
            if (richiesta(s.porta, "GET", "/").status == 429)
                ++rifiutate;
        // How many are refused depends on where the tick falls among the requests, so only their
        // presence is checked.
        QVERIFY(rifiutate > 0);
        // Slightly more than one tick, so the count has surely restarted before the last request.
        QTest::qWait(3100);
        QCOMPARE(richiesta(s.porta, "GET", "/").status, 200);
    }

    void connectionCap()
    {
        // Five displays hold the five places with their waiting polls.
        TabelloneConfig c = config(portaLibera());
        c.maxConnessioni = 5;
        c.attesaMax = std::chrono::milliseconds(20000);
        Server s(c);
        QVERIFY(s.porta);
        std::vector<std::unique_ptr<RichiestaHttp>> attese;
        // Each display connects from its own loopback address. From a single one, the fifth poll
        // would get the 429 of the per-address limit before the total cap was ever tested.
        for (int i = 0; i < 5; ++i)
            attese.push_back(std::make_unique<RichiestaHttp>(s.porta, "GET", "/stato?v=0", QStringLiteral("127.0.0.1"),
                                                             QStringLiteral("127.0.0.%1").arg(10 + i)));
        lascia(300);
        for (auto& a : attese)
            QVERIFY(!a->arrivata(0));
        // Idle connections that never send a request take no place.
        std::vector<std::unique_ptr<RichiestaHttp>> mute;
        for (int i = 0; i < 3; ++i)
            mute.push_back(std::make_unique<RichiestaHttp>(s.porta, QByteArray(), QByteArray()));

        const RispostaHttp r = richiesta(s.porta, "GET", "/", 5000, true);
        // 503 tells that the server is full, as against the 429 for an address that asks too much.
        QCOMPARE(r.status, 503);
        QCOMPARE(r.headers.value("retry-after"), QByteArray("2"));
        QVERIFY(r.chiusa);

        // At the next change every waiting display gets it and gives its place back: the refused
        // address is served next, before the displays that were served.
        s.server->updateStato(QStringLiteral(R"({"punti":1})"));
        for (auto& a : attese) {
            const RispostaHttp aggiornata = a->leggi(3000, true);
            QCOMPARE(aggiornata.status, 200);
            QCOMPARE(versione(aggiornata), 1);
            // Below the cap a connection stays open for the next poll, as pageAndDocument checks.
            // Here it must close, or the refused address would never find a place.
            QVERIFY(aggiornata.chiusa);
        }
        // The order of these two requests is the point. This address was just served and asks
        // first, yet gets 503 because the place is kept for the address that was refused.
        QCOMPARE(richiesta(s.porta, "GET", "/stato?v=0", 3000, false, QStringLiteral("127.0.0.1"),
                           QStringLiteral("127.0.0.12")).status,
                 503);
        QCOMPARE(richiesta(s.porta, "GET", "/").status, 200);
    }

    void displaysOverTheCapTakeTurns()
    {
        // Eight displays, three places: each change reaches every display in turn, and keeps
        // reaching them (no display starves while the others are served).
        TabelloneConfig c = config(portaLibera());
        c.maxConnessioni = 3;
        // Before the first change a place frees only when a long poll runs out: a short poll lets
        // the latecomers' first state arrive well inside the test's wait, also in slower builds.
        c.attesaMax = std::chrono::milliseconds(4000);
        Server s(c);
        QVERIFY(s.porta);
        std::vector<std::unique_ptr<DisplaySimulato>> display;
        for (int i = 0; i < 8; ++i) {
            display.push_back(std::make_unique<DisplaySimulato>(s.porta, QStringLiteral("127.0.0.%1").arg(20 + i)));
            display.back()->avvia();
        }
        // Asks for exact equality on every display, so one that lags behind keeps the condition
        // false.
        const auto tutti = [&](qint64 v) {
            return std::all_of(display.begin(), display.end(), [v](const auto& d) { return d->ultimo() == v; });
        };
        // Generous waits: the sanitized build and a busy machine are several times slower.
        QTRY_VERIFY_WITH_TIMEOUT(tutti(0), 40000);
        for (int v = 1; v <= 3; ++v) {
            // The start document is version 0 and each of these differs from the one before, so
            // punti and the version stay equal. The next change waits until all eight have this
            // one, so none can be skipped.
            s.server->updateStato(QStringLiteral(R"({"punti":%1})").arg(v));
            QTRY_VERIFY_WITH_TIMEOUT(tutti(v), 40000);
        }
        int rifiuti = 0;
        for (const auto& d : display)
            rifiuti += d->rifiuti();
        QVERIFY2(rifiuti > 0, "the cap was never reached: the test shows nothing");
    }

    void headersHaveADeadline_data()
    {
        QTest::addColumn<bool>("goccia");
        QTest::newRow("connection that sends nothing") << false;
        // Each line is fresh traffic that would keep an idle timer from running out, so only a
        // deadline on the headers as a whole can end this connection.
        QTest::newRow("header line every 100 ms") << true;
    }
    void headersHaveADeadline()
    {
        QFETCH(bool, goccia);
        TabelloneConfig c = config(portaLibera());
        // Far below both the 3 s loop and the 5 s idle time-out, so a close seen in the loop comes
        // from this deadline.
        c.testaMax = std::chrono::milliseconds(600);
        Server s(c);
        QVERIFY(s.porta);
        QTcpSocket lento;
        lento.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(s.porta));
        QVERIFY(lento.waitForConnected(3000));
        // Only the request line goes out. The blank line that ends the headers is never sent, so
        // the request stays incomplete.
        if (goccia)
            lento.write("GET / HTTP/1.1\r\n");
        QElapsedTimer t;
        t.start();
        // Well before the idle time-out (5 s here), which alone would close an idle connection.
        while (lento.state() == QAbstractSocket::ConnectedState && t.elapsed() < 3000) {
            if (goccia)
                lento.write("X-Lento: 1\r\n");
            // Lets the socket work without an event loop and sets the pace: each turn waits up to
            // 100 ms, so about six lines go out before the 600 ms are over.
            lento.waitForDisconnected(100);
        }
        QCOMPARE(lento.state(), QAbstractSocket::UnconnectedState);
        // The connection is closed with no answer at all, not even an error status.
        QCOMPARE(lento.readAll(), QByteArray());
        // A request that completes its headers in time is answered as always.
        QCOMPARE(richiesta(s.porta, "GET", "/").status, 200);
    }

    // Silent connections take no place in the total cap, as connectionCap shows, but they do count
    // towards the limit of their address.
    void oneAddressHoldsFewConnections()
    {
        TabelloneConfig c = config(portaLibera());
        c.maxConnessioniPerIndirizzo = 4;
        Server s(c);
        QVERIFY(s.porta);
        std::vector<std::unique_ptr<RichiestaHttp>> tenute;
        for (int i = 0; i < 4; ++i) {
            tenute.push_back(std::make_unique<RichiestaHttp>(s.porta, QByteArray(), QByteArray(),
                                                             QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.40")));
            QVERIFY(tenute.back()->connessa());
        }
        lascia(200);
        // The fifth from the same address is closed unanswered; another address is served.
        QCOMPARE(richiesta(s.porta, "GET", "/", 2000, false, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.40")).status,
                 0);
        // Served while the four connections are still held, so the limit belongs to the address
        // and not to the server as a whole.
        QCOMPARE(richiesta(s.porta, "GET", "/", 2000, false, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.41")).status,
                 200);
    }

    void stopReleasesWaitingPolls()
    {
        TabelloneConfig c = config(portaLibera());
        // The polls could wait 20 s, so answers that come within a few seconds can only be due to
        // the stop.
        c.attesaMax = std::chrono::milliseconds(20000);
        auto s = std::make_unique<Server>(c);
        QVERIFY(s->porta);
        const int porta = s->porta;
        std::vector<std::unique_ptr<RichiestaHttp>> attese;
        for (int i = 0; i < 3; ++i)
            attese.push_back(std::make_unique<RichiestaHttp>(porta, "GET", "/stato?v=0"));
        lascia(200);
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(s->server->stop());
        QVERIFY(t.elapsed() < 3000);
        QVERIFY(!s->server->porta());
        for (auto& a : attese) {
            // The held polls are answered, not cut off: they get status 200 with the unchanged
            // version 0.
            const RispostaHttp r = a->leggi(1000);
            QCOMPARE(r.status, 200);
            QCOMPARE(versione(r), 0);
        }
        // Nothing listens on the old port once stop has ended, so a new connection fails.
        QVERIFY(!RichiestaHttp(porta, QByteArray(), QByteArray()).connessa());

        // The last document survives the stop: a new start begins with it.
        QVERIFY(!QCoro::waitFor(s->server->start(kPagina)));
        // Asks the server for its port again, since a new start may settle on another one.
        QCOMPARE(versione(richiesta(*s->server->porta(), "GET", "/stato")), 0);
    }

    void displaysCountedByAddress()
    {
        TabelloneConfig c = config(portaLibera());
        // Raised from 600 ms so that the display is still counted while the test looks for it.
        c.scadenzaSchermo = std::chrono::milliseconds(1500);
        Server s(c);
        QVERIFY(s.porta);
        QTRY_COMPARE_WITH_TIMEOUT(s.server->schermi(), 0, 1000);
        // Loading the page is not a display.
        QCOMPARE(richiesta(s.porta, "GET", "/").status, 200);
        // Longer than the 200 ms tick, which gives a wrong count time to show before the check.
        QTest::qWait(300);
        QCOMPARE(s.server->schermi(), 0);
        // Two "browsers" on one address are one display.
        QCOMPARE(richiesta(s.porta, "GET", "/stato").status, 200);
        QCOMPARE(richiesta(s.porta, "GET", "/stato").status, 200);
        // The wait is kept under the 1500 ms expiry, after which the display would be gone again.
        QTRY_COMPARE_WITH_TIMEOUT(s.server->schermi(), 1, 1400);
        // Gone once not seen for the expiry.
        QTRY_COMPARE_WITH_TIMEOUT(s.server->schermi(), 0, 4000);
    }

    void addressChoice_data()
    {
        QTest::addColumn<QList<InterfacciaIPv4>>("interfacce");
        QTest::addColumn<QStringList>("attesi");
        const auto i = [](const char* n, const char* a) { return InterfacciaIPv4{QString::fromLatin1(n), QString::fromLatin1(a)}; };
        // Both addresses are in the same private range, so only the interface name can put Wi-Fi
        // first.
        QTest::newRow("virtual switch after wifi")
            << QList<InterfacciaIPv4>{i("vEthernet (WSL)", "192.168.50.1"), i("Wi-Fi", "192.168.1.20")}
            << QStringList{QStringLiteral("Wi-Fi=192.168.1.20"), QStringLiteral("vEthernet (WSL)=192.168.50.1")};
        // rmnet0 has a private address and is still dropped, because of its name; eth0 has an
        // ordinary name and is dropped for its link-local address.
        QTest::newRow("mobile, loopback and link-local dropped")
            << QList<InterfacciaIPv4>{i("rmnet0", "10.1.2.3"), i("lo", "127.0.0.1"), i("eth0", "169.254.3.4"),
                                      i("eth1", "10.0.0.7")}
            << QStringList{QStringLiteral("eth1=10.0.0.7")};
        // Ranks 192.168 first, then 172.16 to 172.31, then 10, then the rest. So e, b and d come
        // out in that order, followed by a, c and f as they were given: 172.40 lies outside the
        // private block, and the malformed f is kept, not dropped.
        QTest::newRow("priorities, system order among equals")
            << QList<InterfacciaIPv4>{i("a", "8.8.4.4"), i("b", "172.20.0.2"), i("c", "172.40.0.2"), i("d", "10.9.9.9"),
                                      i("e", "192.168.0.3"), i("f", "172.x.0.1")}
            << QStringList{QStringLiteral("e=192.168.0.3"), QStringLiteral("b=172.20.0.2"), QStringLiteral("d=10.9.9.9"),
                           QStringLiteral("a=8.8.4.4"), QStringLiteral("c=172.40.0.2"), QStringLiteral("f=172.x.0.1")};
    }
    void addressChoice()
    {
        QFETCH(QList<InterfacciaIPv4>, interfacce);
        QFETCH(QStringList, attesi);
        QStringList ottenuti;
        for (const IndirizzoTabellone& a : scegliIndirizzi(interfacce, 8080))
            ottenuti.append(a.interfaccia + QLatin1Char('=') + a.indirizzo);
        QCOMPARE(ottenuti, attesi);
        // Port 80 is the HTTP default and is left out of the URL; portFallback covers a port that
        // has to be written.
        QCOMPARE((IndirizzoTabellone{QStringLiteral("x"), QStringLiteral("10.0.0.1"), 80}.url()),
                 QStringLiteral("http://10.0.0.1/"));
    }
};

QTEST_GUILESS_MAIN(TestTabelloneServer)
#include "test_tabellone_server.moc"
