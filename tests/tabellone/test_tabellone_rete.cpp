// The scoreboard on a venue's network, in a network namespace of the test's own: one interface
// with an address in the shared range 100.64.0.0/10 and a private one. Every address the dialog
// shows answers over HTTP; a device trickling hundreds of incomplete requests does not keep a
// display on another address from its updates. All traffic stays on the namespace's addresses.
#include "display_simulato.h"
#include "engine_fixture.h"
#include "features/tabellone/qr_code.h"
#include "features/tabellone/tabellone_dialog.h"
#include "http_client.h"
#include "providers/tabellone_provider/tabellone_provider.h"
#include "core/tabellone/tabellone_server.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

const QString kCondivisa = QStringLiteral("100.64.12.1");
const QString kPrivata = QStringLiteral("192.168.77.1");

// Why the namespace could not be made; empty when the process is inside its own.
QString g_senzaRete;

int portaLibera()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Runs `ip` with the arguments; the failure's text, or empty.
QString ip(const QStringList& argomenti)
{
    const QString programma =
        QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                              QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (programma.isEmpty())
        return QStringLiteral("the ip program (iproute2) is missing: run scripts/setup");
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ip %1: %2").arg(argomenti.join(QLatin1Char(' ')),
                                                QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return {};
}

// The venue's network: one interface ("lan0"), a dummy interface where the kernel has them, else
// one end of a veth pair.
QString preparaRete()
{
    if (QString e = ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
        !e.isEmpty())
        return e;
    if (!ip({QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("lan0"), QStringLiteral("type"),
             QStringLiteral("dummy")})
             .isEmpty()) {
        if (QString e = ip({QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("lan0"), QStringLiteral("type"),
                            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("lan0p")});
            !e.isEmpty())
            return QStringLiteral("neither a dummy nor a veth interface can be made: ") + e;
        (void)ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lan0p"), QStringLiteral("up")});
    }
    return ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lan0"), QStringLiteral("up")});
}

// Both addresses on the interface (again, after a test took them away).
QString indirizzi()
{
    (void)ip({QStringLiteral("addr"), QStringLiteral("flush"), QStringLiteral("dev"), QStringLiteral("lan0")});
    for (const QString& a : {kCondivisa + QStringLiteral("/10"), kPrivata + QStringLiteral("/24")})
        if (QString e = ip({QStringLiteral("addr"), QStringLiteral("add"), a, QStringLiteral("dev"), QStringLiteral("lan0")});
            !e.isEmpty())
            return e;
    return {};
}

// A device that opens `quante` connections from its address and feeds each one header line a
// second, never completing a request; a connection the server closes is opened again. On a
// thread of its own, with plain blocking sockets bounded by short time-outs.
class Gocciolatore {
public:
    Gocciolatore(const QString& sorgente, const QString& host, int porta, int quante)
        : m_thread([=, this] { esegui(sorgente, host, porta, quante); })
    {
    }
    ~Gocciolatore()
    {
        m_fine = true;
        m_thread.join();
    }
    int aperture() const { return m_aperture; }

private:
    void esegui(const QString& sorgente, const QString& host, int porta, int quante)
    {
        sockaddr_in da{};
        da.sin_family = AF_INET;
        inet_pton(AF_INET, sorgente.toLatin1().constData(), &da.sin_addr);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(porta));
        inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr);
        std::vector<int> fd(static_cast<size_t>(quante), -1);
        const auto chiudi = [](int& f) {
            ::close(f);
            f = -1;
        };
        // Bounded: the test stops it, and it gives up by itself after two minutes.
        for (int giro = 0; giro < 120 && !m_fine; ++giro) {
            for (int& f : fd) {
                if (m_fine)
                    break;
                if (f >= 0) {
                    char c = 0;
                    const ssize_t letti = ::recv(f, &c, 1, MSG_DONTWAIT | MSG_PEEK);
                    const bool chiusa = letti == 0 || (letti < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                    if (chiusa || ::send(f, "X-Lento: 1\r\n", 12, MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
                        chiudi(f);
                    continue;
                }
                f = ::socket(AF_INET, SOCK_STREAM, 0);
                if (f < 0)
                    continue;
                timeval limite{0, 200000};
                ::setsockopt(f, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof(limite));
                if (::bind(f, reinterpret_cast<sockaddr*>(&da), sizeof(da)) != 0
                    || ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
                    chiudi(f);
                    continue;
                }
                ++m_aperture;
                const QByteArray inizio = "GET /stato HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\n";
                if (::send(f, inizio.constData(), static_cast<size_t>(inizio.size()), MSG_NOSIGNAL) < 0)
                    chiudi(f);
            }
            for (int i = 0; i < 20 && !m_fine; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int& f : fd)
            if (f >= 0)
                chiudi(f);
    }

    std::atomic<bool> m_fine{false};
    std::atomic<int> m_aperture{0};
    std::thread m_thread;
};

QStringList urlMostrati(QWidget* dialogo)
{
    QStringList testi;
    if (auto* url = dialogo->findChild<QLabel*>(QStringLiteral("urlTabellone")))
        testi << url->text();
    if (auto* altre = dialogo->findChild<QLabel*>(QStringLiteral("altreReti")))
        testi << altre->toolTip();
    if (auto* qr = dialogo->findChild<QrCodeWidget*>())
        testi << qr->testo();
    QStringList url;
    static const QRegularExpression re(QStringLiteral("http://[0-9.]+(:[0-9]+)?/"));
    for (const QString& t : testi)
        for (const QRegularExpressionMatch& m : re.globalMatch(t))
            if (!url.contains(m.captured()))
                url << m.captured();
    return url;
}

} // namespace

class TestTabelloneRete : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!g_senzaRete.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no network namespace of the test's own: ") + g_senzaRete));
        const QString e = preparaRete();
        if (!e.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the namespace's network could not be prepared: ") + e));
    }

    void init()
    {
        const QString e = indirizzi();
        QVERIFY2(e.isEmpty(), qPrintable(e));
    }

    void everyShownAddressAnswers()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        f.clock->setDurationScale(0.05);
        TabelloneNotifier& notifier = f.scope->get<TabelloneNotifier>();
        TabelloneConfig c;
        c.primaPorta = portaLibera();
        notifier.setConfig(c);
        QWidget finestra;
        ProviderScope::attach(&finestra, f.scope.get());
        finestra.resize(1280, 800);
        finestra.show();
        TabelloneDialog d(*f.scope, &finestra);
        d.show();
        QCoro::waitFor(notifier.start());
        QVERIFY(notifier.state().attivo);
        const int porta = *notifier.porta();

        // Both networks are shown, the private one first, and each shown address serves the page
        // and the score to a device on that network.
        QTRY_VERIFY(d.findChild<QrCodeWidget*>());
        if (const QString cartella = qEnvironmentVariable("ORVENTO_SCREENSHOTS"); !cartella.isEmpty())
            d.grab().save(cartella + QStringLiteral("/tabellone_due_reti.png"));
        const QStringList url = urlMostrati(&d);
        QCOMPARE(url, (QStringList{QStringLiteral("http://%1:%2/").arg(kPrivata).arg(porta),
                                   QStringLiteral("http://%1:%2/").arg(kCondivisa).arg(porta)}));
        for (const QString& u : url) {
            const QString host = QUrl(u).host();
            QCOMPARE(richiesta(porta, "GET", "/", 3000, false, host, host).status, 200);
            QCOMPARE(richiesta(porta, "GET", "/stato", 3000, false, host, host).status, 200);
        }

        // No network left: the red line, no address and no QR code.
        QVERIFY(ip({QStringLiteral("addr"), QStringLiteral("flush"), QStringLiteral("dev"), QStringLiteral("lan0")}).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(d.findChild<QLabel*>(QStringLiteral("nessunaRete")), 3000);
        QVERIFY(!d.findChild<QrCodeWidget*>());
        QVERIFY(d.findChild<QLabel*>(QStringLiteral("nessunaRete"))->text().startsWith(QStringLiteral("Nessuna rete trovata")));
        QCoro::waitFor(notifier.stop());
    }

    void slowDeviceDoesNotStopADisplay()
    {
        // The production limits; only the port is the test's.
        TabelloneConfig c;
        c.primaPorta = portaLibera();
        TabelloneServer server(c);
        server.updateStato(QStringLiteral(R"({"punti":0})"));
        QVERIFY(!QCoro::waitFor(server.start(QStringLiteral("<html>__VERSIONE_PAGINA__</html>"))));
        const int porta = *server.porta();

        Gocciolatore lento(kCondivisa, kCondivisa, porta, 250);
        QTRY_VERIFY_WITH_TIMEOUT(lento.aperture() >= 250, 10000);
        QTest::qWait(1500); // the trickle under way

        DisplaySimulato display(porta, kPrivata, kPrivata);
        display.avvia();
        QTRY_COMPARE_WITH_TIMEOUT(display.ultimo(), qint64(0), 2000);
        for (int v = 1; v <= 5; ++v) {
            QTest::qWait(400); // the display is waiting again
            server.updateStato(QStringLiteral(R"({"punti":%1})").arg(v));
            // Each change reaches the display within two seconds, while the trickle goes on.
            QTRY_COMPARE_WITH_TIMEOUT(display.ultimo(), qint64(v), 2000);
        }
        QCOMPARE(display.rifiuti(), 0);
        QCoro::waitFor(server.stop());
    }
};

int main(int argc, char** argv)
{
    // Before anything starts a thread: the whole process moves into a network namespace of its
    // own, so that the test's addresses and traffic never touch the machine's networks.
    if (::unshare(CLONE_NEWNET) != 0)
        g_senzaRete = QStringLiteral("unshare(CLONE_NEWNET): ") + QString::fromLocal8Bit(std::strerror(errno));
    QApplication app(argc, argv);
    TestTabelloneRete test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_tabellone_rete.moc"
