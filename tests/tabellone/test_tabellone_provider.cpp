// The scoreboard's state holder against the real engine, a real platform database and the real
// server on 127.0.0.1: start and stop, publishing, the position setting, the periodic check.
#include "core/utils/app_log.h"
#include "engine_fixture.h"
#include "http_client.h"
#include "providers/tabellone_provider/tabellone_provider.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

// Lets the enum travel through QVariant, which is how the column in loadPosition_data reaches
// QFETCH.
Q_DECLARE_METATYPE(PosizioneSquadre)

namespace {

// The system picks the port, and the server that held it closes on return, leaving the number for
// the test to bind.
int portaLibera()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The fixture, a base port and the list of networks for one test. The notifier's callback points
// back to this object, so it must not be moved. Destroying it also destroys the fixture that owns
// the scope, which is what disposalStopsTheServer relies on.
struct Tabellone {
    EngineFixture f;
    int base = portaLibera();
    QList<IndirizzoTabellone> reti;

    Tabellone()
    {
        f.clock->setDurationScale(0.05); // 5 s check -> 250 ms, 1 s tick -> 50 ms, 45 s -> 2.25 s
        TabelloneConfig c;
        c.primaPorta = base;
        // With just base and base + 1 to try, failedStartThenRetry can fill both and then free
        // one.
        c.numeroPorte = 2;
        notifier().setConfig(c);
        // Reads reti anew at each call, so a test can add a network while the server runs. The
        // port goes into a copy of the entries.
        notifier().setIndirizziLocali([this](int porta) {
            QList<IndirizzoTabellone> out = reti;
            for (IndirizzoTabellone& i : out)
                i.porta = porta;
            return out;
        });
        // Done before a test starts the server, so that log() can find the lines written on start
        // and stop.
        f.scope->get<AppLog>().init();
    }

    TabelloneNotifier& notifier() { return f.scope->get<TabelloneNotifier>(); }

    // Asks the running server over HTTP, as a display would. It dereferences the port, so call it
    // only between start and stop. A body that is not a JSON object gives an empty one, whose
    // values read as "", 0 or false.
    QJsonObject stato()
    {
        return QJsonDocument::fromJson(richiesta(*notifier().porta(), "GET", "/stato").body).object();
    }

    QString log()
    {
        // Flushing first brings lines still waiting to be written into the tail that is read next.
        f.scope->get<AppLog>().flush();
        return f.scope->get<AppLog>().getTail();
    }

    // Brings the match to a set in play; call crea() first. A failed QCOMPARE returns from this
    // helper only, and the calling test goes on, already marked as failed.
    void avviaSet1()
    {
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        f.formazioni(1);
        QCOMPARE(e.setPossessoPalla(QStringLiteral("A")), Esito::fatto());
        QCOMPARE(e.iniziaSet(f.clock->now()), Esito::fatto());
    }
};

} // namespace

class TestTabelloneProvider : public QObject {
    Q_OBJECT
private slots:
    void startPublishStop()
    {
        Tabellone t;
        QVERIFY(t.f.crea());
        t.reti = {{QStringLiteral("Wi-Fi"), QStringLiteral("192.0.2.10"), 0}}; // documentation range: never bound
        // Created before start() so that it counts the signals of the start itself.
        QSignalSpy cambi(&t.notifier(), &TabelloneNotifier::changed);
        QCoro::waitFor(t.notifier().start());
        const TabelloneState& s = t.notifier().state();
        QVERIFY(s.attivo);
        QVERIFY(!s.avvio);
        QVERIFY(!s.errore);
        QCOMPARE(s.indirizzi.size(), 1);
        // The entry was given with port 0; finding the base here shows that the callback received
        // the port the server bound.
        QCOMPARE(s.indirizzi[0].porta, t.base);
        QVERIFY(cambi.size() >= 2); // starting, then running
        QVERIFY(t.log().contains(QStringLiteral("Tabellone attivo: http://192.0.2.10:%1/").arg(t.base)));

        // The current match, not loaded by the engine: the short shape.
        QCOMPARE(t.stato().value(QStringLiteral("refertoAperto")).toBool(), false);
        QCOMPARE(t.stato().value(QStringLiteral("modo")).toString(), QStringLiteral("preGara"));
        // No current match: waiting.
        t.f.scope->get<CurrentGaraProvider>().set(std::nullopt);
        // Publishing may lag behind the change, so the macro repeats the whole HTTP request until
        // the mode matches.
        QTRY_COMPARE(t.stato().value(QStringLiteral("modo")).toString(), QStringLiteral("attesa"));
        t.f.rendiCorrente();
        // Loaded and in play: every rally reaches the displays.
        t.avviaSet1();
        QTRY_COMPARE(t.stato().value(QStringLiteral("modo")).toString(), QStringLiteral("set"));
        // Taken before the rally. The later check asks only for a higher number, not for the next
        // one, since more than one state may be published in between.
        const qint64 v = t.stato().value(QStringLiteral("v")).toInteger();
        QCOMPARE(t.f.engine().registraPunto(QStringLiteral("C")), Esito::fatto());
        QTRY_COMPARE(t.stato().value(QStringLiteral("casa")).toObject().value(QStringLiteral("punti")).toInt(), 1);
        QVERIFY(t.stato().value(QStringLiteral("v")).toInteger() > v);

        // A second start changes nothing.
        const int prima = cambi.size();
        QCoro::waitFor(t.notifier().start());
        // An unchanged count means that the second start did not even announce a "starting" state.
        QCOMPARE(cambi.size(), prima);

        // Kept in a variable because the holder has no port to give after stop().
        const int porta = *t.notifier().porta();
        QCoro::waitFor(t.notifier().stop());
        // Equality with a default state covers all compared fields at once: no addresses, displays
        // or error remain. The position matches too, as this test never changed it.
        QCOMPARE(t.notifier().state(), TabelloneState{});
        QVERIFY(!t.notifier().porta());
        // The empty arguments send no request; what counts is whether the port accepts a
        // connection.
        QVERIFY(!RichiestaHttp(porta, QByteArray(), QByteArray()).connessa());
        QVERIFY(t.log().contains(QStringLiteral("Tabellone disattivato")));
    }

    void failedStartThenRetry()
    {
        Tabellone t;
        QVERIFY(t.f.crea());
        QTcpServer a;
        QTcpServer b;
        // Both ports are occupied, so the start has nowhere to go. The second was never probed,
        // and finding it in use skips the test instead of failing it.
        QVERIFY(a.listen(QHostAddress::LocalHost, static_cast<quint16>(t.base)));
        if (!b.listen(QHostAddress::LocalHost, static_cast<quint16>(t.base + 1)))
            QSKIP("the port after the test's base is in use by another program");
        QCoro::waitFor(t.notifier().start());
        const TabelloneState s = t.notifier().state();
        QVERIFY(!s.attivo);
        QVERIFY(!s.avvio);
        QVERIFY(s.errore);
        QVERIFY2(s.errore->startsWith(QStringLiteral("Impossibile attivare il tabellone: ")), qPrintable(*s.errore));
        // The prefix "Impossibile attivare il tabellone: " is 35 characters long, so mid(35) is
        // the reason alone. It must not open with the same word, which would read as a doubled
        // message.
        QVERIFY(!s.errore->mid(35).startsWith(QStringLiteral("Impossibile")));
        QVERIFY(t.log().contains(QStringLiteral("Avvio fallito: ")));

        // Only the second port is freed. The retry has to pass over the base, still held by the
        // first server, and settle on base + 1, clearing the earlier error.
        b.close();
        QCoro::waitFor(t.notifier().start());
        QVERIFY(t.notifier().state().attivo);
        QVERIFY(!t.notifier().state().errore);
        QCOMPARE(*t.notifier().porta(), t.base + 1);
    }

    void positionSetting()
    {
        Tabellone t;
        QVERIFY(t.f.crea());
        // Off: the state and the setting change.
        t.notifier().setPosizione(PosizioneSquadre::latoOpposto);
        QCOMPARE(t.notifier().state().posizione, PosizioneSquadre::latoOpposto);
        // The setting is stored as the enum value's name, the same text that the server publishes
        // under "posizione".
        QCOMPARE(t.f.scope->get<DatabaseHelper>().getAllVars()->value(QStringLiteral("TabellonePosizioneSquadre")),
                 QStringLiteral("latoOpposto"));

        // The next start publishes with it.
        t.f.rendiCorrente();
        t.avviaSet1();
        QCoro::waitFor(t.notifier().start());
        QCOMPARE(t.stato().value(QStringLiteral("posizione")).toString(), QStringLiteral("latoOpposto"));
        // Running: a change is published at once.
        t.notifier().setPosizione(PosizioneSquadre::comeSegnapunti);
        QTRY_COMPARE(t.stato().value(QStringLiteral("posizione")).toString(), QStringLiteral("comeSegnapunti"));
        QCoro::waitFor(t.notifier().stop());
        // stop() resets the running state but keeps the chosen position.
        QCOMPARE(t.notifier().state().posizione, PosizioneSquadre::comeSegnapunti);
    }

    void loadPosition_data()
    {
        QTest::addColumn<QString>("valore");
        QTest::addColumn<PosizioneSquadre>("attesa");
        QTest::newRow("stored") << QStringLiteral("comeSegnapunti") << PosizioneSquadre::comeSegnapunti;
        QTest::newRow("another text") << QStringLiteral("destra") << PosizioneSquadre::casaSinistra;
        // A null string marks the row in which nothing is written to the database; an empty but
        // non-null one would be stored.
        QTest::newRow("missing") << QString() << PosizioneSquadre::casaSinistra;
    }
    void loadPosition()
    {
        QFETCH(QString, valore);
        QFETCH(PosizioneSquadre, attesa);
        Tabellone t;
        // No platform database yet: ignored.
        t.notifier().loadPosizione();
        QCOMPARE(t.notifier().state().posizione, PosizioneSquadre::casaSinistra);
        QVERIFY(t.f.crea());
        // Tests for null rather than empty, so that only the "missing" row skips the write.
        if (!valore.isNull())
            QVERIFY(t.f.scope->get<DatabaseHelper>().setVar(QStringLiteral("TabellonePosizioneSquadre"), valore).ok());
        t.notifier().loadPosizione();
        QCOMPARE(t.notifier().state().posizione, attesa);
    }

    void periodicCheck()
    {
        Tabellone t;
        QVERIFY(t.f.crea());
        QCoro::waitFor(t.notifier().start());
        // Created after the start, so that only changes made by the periodic check are counted.
        QSignalSpy cambi(&t.notifier(), &TabelloneNotifier::changed);
        // Same displays and addresses: no new state over several checks.
        QTest::qWait(800);
        QCOMPARE(cambi.size(), 0);
        // A display reaches the state at the next check.
        QCOMPARE(richiesta(*t.notifier().porta(), "GET", "/stato").status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(t.notifier().state().schermi, 1, 2000);
        // A network appearing is listed at the next check.
        t.reti = {{QStringLiteral("eth0"), QStringLiteral("192.0.2.7"), 0}};
        QTRY_COMPARE_WITH_TIMEOUT(t.notifier().state().indirizzi.size(), 1, 2000);
        QCOMPARE(t.notifier().state().indirizzi[0].url(), QStringLiteral("http://192.0.2.7:%1/").arg(t.base));
        QCoro::waitFor(t.notifier().stop());
    }

    void disposalStopsTheServer()
    {
        // Declared outside the block so that the port can still be tried after the holder is gone.
        int porta = 0;
        {
            Tabellone t;
            QVERIFY(t.f.crea());
            QCoro::waitFor(t.notifier().start());
            porta = *t.notifier().porta();
            // Shows that the port accepts connections while the holder lives; without this the
            // refusal after the block would prove nothing.
            QVERIFY(RichiestaHttp(porta, QByteArray(), QByteArray()).connessa());
        }
        // The block ended without a call to stop(), so destroying the scope alone must have closed
        // the listening socket.
        QVERIFY(!RichiestaHttp(porta, QByteArray(), QByteArray()).connessa());
    }
};

QTEST_MAIN(TestTabelloneProvider)
#include "test_tabellone_provider.moc"
