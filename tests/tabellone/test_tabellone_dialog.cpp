// The scoreboard dialog over the real state holder and server: off and on views, the network
// line, the copyable URL, the QR code read back with zbarimg, and the page in headless Chromium
// following the score.
#include "engine_fixture.h"
#include "features/tabellone/qr_code.h"
#include "features/tabellone/tabellone_dialog.h"
#include "cdp_client.h"
#include "http_client.h"
#include "providers/tabellone_provider/tabellone_provider.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

namespace {

// Listening on port 0 makes the system pick a free port. The local server closes on return, so the
// caller can bind the number, but nothing reserves it in the meantime.
int portaLibera()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The window that the dialogs open over, with its own engine fixture, base port and list of
// networks. The notifier's callback captures this object's address, so a Finestra must stay where
// it was built. Members are destroyed in reverse order: the widget goes first, while the scope
// attached to it still exists.
struct Finestra {
    EngineFixture f;
    int base = portaLibera();
    QList<IndirizzoTabellone> reti;
    QWidget finestra;

    // Configures the notifier before a test calls f.crea() or starts the server. The size matters
    // to the dialog: 560 x 460 gives the compact layout in onViewWithoutNetworkAndCompact.
    explicit Finestra(QSize dimensione = QSize(1280, 800))
    {
        // At this scale a 5 s check comes round every 250 ms, so the waits of one or two seconds
        // in the tests span several checks.
        f.clock->setDurationScale(0.05);
        TabelloneConfig c;
        c.primaPorta = base;
        // Two ports, base and base + 1, are few enough for startErrorShownInRed to occupy both and
        // leave the server none.
        c.numeroPorte = 2;
        notifier().setConfig(c);
        // Takes the place of the machine's real addresses. It reads reti at each call, so a test
        // makes a network appear by assigning the list while the dialog is open.
        notifier().setIndirizziLocali([this](int porta) {
            // The port is written into a copy, and the entries in reti keep the 0 the tests give
            // them.
            QList<IndirizzoTabellone> out = reti;
            for (IndirizzoTabellone& i : out)
                i.porta = porta;
            return out;
        });
        ProviderScope::attach(&finestra, f.scope.get());
        finestra.resize(dimensione);
        finestra.show();
    }

    TabelloneNotifier& notifier() { return f.scope->get<TabelloneNotifier>(); }

    // Collects the texts of the labels at any depth under w. isVisibleTo leaves out labels hidden
    // within w, whether or not w itself is on screen.
    QStringList testi(QWidget* w)
    {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisibleTo(w))
                out.append(l->text());
        return out;
    }

    // Saves a look at the dialog when ORVENTO_SCREENSHOTS names a folder.
    static void guarda(QWidget* w, const QString& nome)
    {
        // An unset variable gives an empty string and no picture. The result of save is not
        // checked, so a picture that cannot be written does not fail a test.
        const QString cartella = qEnvironmentVariable("ORVENTO_SCREENSHOTS");
        if (!cartella.isEmpty())
            w->grab().save(cartella + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }
};

// True if at least one text contains the part, case included. The tests can thus look for a
// fragment of a label that says more, and an empty list gives false.
bool contiene(const QStringList& testi, const QString& parte)
{
    for (const QString& t : testi)
        if (t.contains(parte))
            return true;
    return false;
}

} // namespace

// Each slot except qrModules builds a Finestra of its own, so no match, setting or running server
// passes from one test to the next.
class TestTabelloneDialog : public QObject {
    Q_OBJECT
private slots:
    void offViewFollowsTheNetwork()
    {
        Finestra w;
        QVERIFY(w.f.crea());
        TabelloneDialog d(*w.f.scope, &w.finestra);
        d.show();
        // Read straight after show(), without a waiting macro: waiting would run the event loop
        // and could let the first check replace this text.
        QVERIFY(contiene(w.testi(&d), QStringLiteral("Verifica della rete in corso…")));
        // An optional without a value means the network has not been checked yet; a value holding
        // an empty list means it was checked and none was found.
        QTRY_VERIFY(d.reti().has_value());
        QVERIFY(contiene(w.testi(&d), QStringLiteral("Nessuna rete locale: collega questo dispositivo")));
        Finestra::guarda(&d, QStringLiteral("tabellone_spento_senza_rete"));

        // A network appears: green within the next check.
        w.reti = {{QStringLiteral("Wi-Fi"), QStringLiteral("192.168.1.20"), 0}};
        QTRY_VERIFY_WITH_TIMEOUT(contiene(w.testi(&d), QStringLiteral("Rete locale trovata (192.168.1.20)")), 1000);
        QVERIFY(contiene(w.testi(&d), QStringLiteral("Casa sempre a sinistra, ospite a destra.")));
        Finestra::guarda(&d, QStringLiteral("tabellone_spento"));

        // The position segments call the holder.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Lato opposto"))
                b->click();
        // Compared without waiting, so the click has to change the holder's state before it
        // returns. The label on the next line may follow later.
        QCOMPARE(w.notifier().state().posizione, PosizioneSquadre::latoOpposto);
        QTRY_VERIFY(contiene(w.testi(&d), QStringLiteral("Display di fronte al segnapunti")));
    }

    void onViewWithUrlAndQr()
    {
        Finestra w;
        QVERIFY(w.f.crea());
        // Set before the dialog opens. The first entry gives the large URL and the QR code, and
        // the other two appear in the tooltip in this order.
        w.reti = {{QStringLiteral("Wi-Fi"), QStringLiteral("192.168.1.20"), 0},
                  {QStringLiteral("Ethernet"), QStringLiteral("10.0.0.4"), 0},
                  {QStringLiteral("vEthernet"), QStringLiteral("172.20.0.1"), 0}};
        TabelloneDialog d(*w.f.scope, &w.finestra);
        d.show();
        auto* attiva = d.findChild<QPushButton*>(QStringLiteral("attivaTabellone"));
        QVERIFY(attiva);
        attiva->click();
        // The click only begins the start. The state turns active first, and the view with the URL
        // can be looked up once the dialog has replaced its content.
        QTRY_VERIFY(w.notifier().state().attivo);
        QTRY_VERIFY(d.findChild<QWidget*>(QStringLiteral("vistaAttivo")));

        // The base port is free, so the server is expected on the first of its two ports.
        const QString url = QStringLiteral("http://192.168.1.20:%1/").arg(w.base);
        auto* grande = d.findChild<QLabel*>(QStringLiteral("urlTabellone"));
        QVERIFY(grande);
        QCOMPARE(grande->text(), url);
        QVERIFY(contiene(w.testi(&d), QStringLiteral("Tabellone attivo")));
        QVERIFY(contiene(w.testi(&d), QStringLiteral("nessun display")));
        auto* altre = d.findChild<QLabel*>(QStringLiteral("altreReti"));
        QVERIFY(altre);
        // One arg call replaces both occurrences of %1, so the two addresses carry the same port.
        QCOMPARE(altre->toolTip(), QStringLiteral("Su altre reti: http://10.0.0.4:%1/  ·  http://172.20.0.1:%1/").arg(w.base));

        auto* copia = d.findChild<QToolButton*>(QStringLiteral("copiaIndirizzo"));
        QVERIFY(copia);
        QCOMPARE(copia->toolTip(), QStringLiteral("Copia indirizzo"));
        copia->click();
        QCOMPARE(QApplication::clipboard()->text(), url);
        Finestra::guarda(&d, QStringLiteral("tabellone_attivo"));

        // The QR code, as drawn, decodes to the URL.
        auto* qr = d.findChild<QrCodeWidget*>(QStringLiteral("qrTabellone"));
        QVERIFY(qr);
        // In the full layout the code is 180 pixels wide, against 160 in the compact one.
        QCOMPARE(qr->width(), 210 - 30);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("qr.png"));
        // Grabs the parent rather than the code itself, because a reader needs the light margin
        // around the modules to find them.
        QImage immagine = qr->parentWidget()->grab().toImage();
        QVERIFY(immagine.save(png));
        QProcess zbar;
        // With --raw the output is the decoded text without the symbol type in front, and -q drops
        // the statistics. The line end that remains is trimmed before the comparison.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        // waitForFinished also returns false when the program could not be started, which is the
        // case the message names.
        QVERIFY2(zbar.waitForFinished(10000), "zbarimg (zbar-tools) is missing: run scripts/setup");
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);

        // Closing the dialog keeps the scoreboard running; "Disattiva" stops it.
        d.close();
        QVERIFY(w.notifier().state().attivo);
        // A dialog opened while the server runs must show the active view from the start, hence
        // the lookup without waiting.
        TabelloneDialog di(*w.f.scope, &w.finestra);
        di.show();
        QVERIFY(di.findChild<QWidget*>(QStringLiteral("vistaAttivo")));
        auto* disattiva = di.findChild<QPushButton*>(QStringLiteral("disattivaTabellone"));
        QVERIFY(disattiva);
        disattiva->click();
        QTRY_VERIFY(!w.notifier().state().attivo);
        QTRY_VERIFY(di.findChild<QWidget*>(QStringLiteral("vistaSpento")));
    }

    void onViewWithoutNetworkAndCompact()
    {
        Finestra w(QSize(560, 460));
        QVERIFY(w.f.crea());
        TabelloneDialog d(*w.f.scope, &w.finestra);
        QVERIFY(d.isCompatto());
        d.show();
        // Started through the holder and not the button: the dialog has to follow a change of
        // state made elsewhere. The server runs even though reti is empty.
        QCoro::waitFor(w.notifier().start());
        QTRY_VERIFY(d.findChild<QWidget*>(QStringLiteral("nessunaRete")));
        QVERIFY(!d.findChild<QrCodeWidget*>());
        Finestra::guarda(&d, QStringLiteral("tabellone_attivo_senza_rete_compatto"));
        // A network appearing brings the URL and the QR code within the next check.
        w.reti = {{QStringLiteral("Wi-Fi"), QStringLiteral("192.168.1.20"), 0}};
        QTRY_VERIFY_WITH_TIMEOUT(d.findChild<QrCodeWidget*>(), 2000);
        QCOMPARE(d.findChild<QrCodeWidget*>()->width(), 190 - 30); // 460 - 66 clamped to 190
        Finestra::guarda(&d, QStringLiteral("tabellone_attivo_compatto"));
        QCoro::waitFor(w.notifier().stop());
    }

    void startErrorShownInRed()
    {
        Finestra w;
        QVERIFY(w.f.crea());
        QTcpServer a;
        QTcpServer b;
        // The base port was found free a moment ago, so failing to take it fails the test. The
        // next port was never probed, so finding it in use only skips the test.
        QVERIFY(a.listen(QHostAddress::LocalHost, static_cast<quint16>(w.base)));
        if (!b.listen(QHostAddress::LocalHost, static_cast<quint16>(w.base + 1)))
            QSKIP("the port after the test's base is in use by another program");
        TabelloneDialog d(*w.f.scope, &w.finestra);
        d.show();
        QCoro::waitFor(w.notifier().start());
        auto* errore = d.findChild<QLabel*>(QStringLiteral("erroreTabellone"));
        QVERIFY(errore);
        // Only the fixed beginning is compared, because the reason after it comes from the failed
        // start.
        QVERIFY(errore->text().startsWith(QStringLiteral("Impossibile attivare il tabellone: ")));
    }

    void pageInChromiumFollowsTheScore()
    {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("chromium is not installed (scripts/setup installs it)");
        Finestra w;
        QVERIFY(w.f.crea());
        w.f.rendiCorrente();
        RefereeNotifier& e = w.f.engine();
        // The match is loaded and set 1 begun before the server starts, so the page finds a set in
        // play at 0-0 when it first asks.
        e.loadGaraData(EngineFixture::kGaraId);
        w.f.formazioni(1);
        QCOMPARE(e.setPossessoPalla(QStringLiteral("A")), Esito::fatto());
        QCOMPARE(e.iniziaSet(w.f.clock->now()), Esito::fatto());
        QCoro::waitFor(w.notifier().start());
        // Asked of the holder instead of assumed, since the server may have settled on either of
        // its two ports.
        const int porta = *w.notifier().porta();

        // Chromium with its DevTools port on loopback; the test drives it over the protocol.
        QTemporaryDir profilo;
        const int devtools = portaLibera();
        QProcess browser;
        browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                 QStringLiteral("--user-data-dir=") + profilo.path(),
                                 QStringLiteral("--remote-debugging-address=127.0.0.1"),
                                 QStringLiteral("--remote-debugging-port=%1").arg(devtools), QStringLiteral("about:blank")});
        QVERIFY(browser.waitForStarted(10000));
        // A failed QVERIFY returns from the function at once. The guard ends the browser on that
        // way out too, and waits for it up to 5 s.
        auto chiudi = qScopeGuard([&browser] {
            browser.kill();
            browser.waitForFinished(5000);
        });
        QString ws;
        QElapsedTimer t;
        t.start();
        // DevTools opens some time after the process starts, so the list is asked for every 200 ms
        // for up to 20 s. A body that is not a JSON array yields no targets and leads to another
        // try.
        while (ws.isEmpty() && t.elapsed() < 20000) {
            const RispostaHttp lista = richiesta(devtools, "GET", "/json/list", 1000);
            // The list can hold targets other than tabs; only one of type "page" can be sent to a
            // URL and queried as the test does.
            for (const QJsonValue v : QJsonDocument::fromJson(lista.body).array())
                if (v.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("page"))
                    ws = v.toObject().value(QStringLiteral("webSocketDebuggerUrl")).toString();
            if (ws.isEmpty())
                QTest::qWait(200);
        }
        QVERIFY2(!ws.isEmpty(), "chromium's DevTools did not answer");
        CdpClient cdp;
        QVERIFY2(cdp.connetti(ws), qPrintable(ws));
        QVERIFY(cdp.comando(QStringLiteral("Page.navigate"),
                            {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1/").arg(porta)}}));
        // Joins the text of the score elements in document order, giving for example "3-1". Before
        // the page has loaded there are none and the result is empty, so the comparison below
        // keeps polling.
        const QString punti = QStringLiteral("Array.from(document.querySelectorAll('.punti')).map(e => e.textContent).join('-')");
        QTRY_COMPARE_WITH_TIMEOUT(cdp.valuta(punti), QStringLiteral("0-0"), 10000);
        // With the default position the home team is on the left, so the #sx side must carry its
        // name. A match without that name is compared as an empty text.
        QCOMPARE(cdp.valuta(QStringLiteral("document.querySelector('#sx .nome').textContent")),
                 w.f.gara().squadraCasaNome.value_or(QString()));

        // The score changes while the page waits: 3-1 for the home team, shown without a reload.
        for (const char* co : {"C", "C", "O", "C"}) {
            w.f.clock->advanceMs(1000);
            QCOMPARE(e.registraPunto(QString::fromLatin1(co)), Esito::fatto());
        }
        QTRY_COMPARE_WITH_TIMEOUT(cdp.valuta(punti), QStringLiteral("3-1"), 10000);
        const QString cartella = qEnvironmentVariable("ORVENTO_SCREENSHOTS");
        if (!cartella.isEmpty()) {
            // The screenshot arrives as base64 text in the reply's "data" field. A command without
            // a reply is passed over, as the picture is not part of the test.
            if (const auto foto = cdp.comando(QStringLiteral("Page.captureScreenshot"))) {
                QFile f(cartella + QStringLiteral("/tabellone_pagina.png"));
                if (f.open(QIODevice::WriteOnly))
                    f.write(QByteArray::fromBase64(foto->value(QStringLiteral("data")).toString().toLatin1()));
            }
        }
        QCOMPARE(cdp.valuta(QStringLiteral("performance.getEntriesByType('navigation').length")), QStringLiteral("1"));
        QCoro::waitFor(w.notifier().stop());
    }

    void qrModules()
    {
        // This URL is 25 bytes long, more than the 17 that version 1 holds at level L. Version 2
        // measures 4 x 2 + 17 = 25 modules a side, and the image has one pixel per module and no
        // margin.
        const QImage q = qrModuli(QStringLiteral("http://192.168.1.20:8080/"));
        QCOMPARE(q.width(), 25); // version 2 at level L holds 25 bytes
        // The largest QR code holds 2953 bytes at level L, so 3000 cannot be encoded and the
        // result is a null image.
        QVERIFY(qrModuli(QString(3000, QLatin1Char('x'))).isNull());
    }
};

QTEST_MAIN(TestTabelloneDialog)
#include "test_tabellone_dialog.moc"
