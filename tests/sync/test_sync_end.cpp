// The end-of-match processing request and the digital-signature exchange.
#include "core/network/net_log.h"
#include "sync_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <qcoro/qcorotask.h>

namespace {

const QString kElabora = QStringLiteral("/Orvento/ElaboraGaraTerminata.asp");
const QString kFirma = QStringLiteral("/Orvento/FirmaDigitale.asp");

template <typename T>
T await(QCoro::Task<T>&& task)
{
    // waitFor runs an event loop until the coroutine ends, so timers and sockets of this thread
    // keep working while the test waits. The task can only be moved, hence the rvalue.
    return QCoro::waitFor(std::move(task));
}

} // namespace

// Runs the two end-of-match requests of the sync service against the fake portal and checks what
// comes back, what went over the wire and what was stored. A test builds its own SyncFixture,
// prepares the server's answer, adds a match, and blocks in await until the call is over. For
// signatures, a failed exchange and an answer that reports an error are two different outcomes.
class TestSyncEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void elabora_data()
    {
        QTest::addColumn<QString>("setup"); // "", "test", "nodomain", "nouser"
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("esito");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<int>("stato");
        // An object without msgBloccoSincro counts as accepted, and the report state of the match
        // becomes 4; the empty refusal below is treated the same way.
        QTest::newRow("accepted") << "" << QByteArray("{}") << 200 << int(ElaboraEsito::ok) << "" << 4;
        QTest::newRow("empty refusal") << "" << QByteArray(R"({"msgBloccoSincro":""})") << 200 << int(ElaboraEsito::ok)
                                       << "" << 4;
        QTest::newRow("refused") << "" << QByteArray(R"({"msgBloccoSincro":"Referto bloccato"})") << 200
                                 << int(ElaboraEsito::blocco) << "Referto bloccato" << 0;
        // The body is good JSON here, so the row shows that a failing HTTP status outweighs what
        // the body says.
        QTest::newRow("status") << "" << QByteArray("{}") << 502 << int(ElaboraEsito::errore) << "HTTP 502" << 0;
        QTest::newRow("html") << "" << QByteArray("<html></html>") << 200 << int(ElaboraEsito::errore)
                              << "Risposta non JSON" << 0;
        QTest::newRow("array") << "" << QByteArray("[1]") << 200 << int(ElaboraEsito::errore) << "Risposta non JSON"
                               << 0;
        QTest::newRow("test match") << "test" << QByteArray("{}") << 200 << int(ElaboraEsito::ok) << "" << 0;
        QTest::newRow("no domain") << "nodomain" << QByteArray("{}") << 200 << int(ElaboraEsito::errore)
                                   << "Dominio piattaforma non configurato" << 0;
        QTest::newRow("no user") << "nouser" << QByteArray("{}") << 200 << int(ElaboraEsito::errore)
                                 << "Utente non autenticato" << 0;
    }
    void elabora()
    {
        QFETCH(QString, setup);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, esito);
        QFETCH(QString, messaggio);
        QFETCH(int, stato);
        SyncFixture f;
        QVERIFY(f.ok);
        f.server.reply(kElabora, FakeResponse::text(body, status, "application/json"));
        // Only the unlock code turns the match into a test one, since both kinds of row use GaraId
        // 100. The space in the ordinary code makes its encoding visible in the address checked
        // below.
        const Gara g = f.addGara({{"GaraId", 100},
                                  {"GaraCodiceSbloccoReferto", setup == "test" ? "482917" : "A B"}});
        if (setup != "nodomain")
            f.sync->setDominioPiattaforma(f.server.baseUrl());
        if (setup != "nouser")
            f.sync->setUtenteId(7);
        const ElaboraResult r = await(f.sync->elaboraGaraTerminata(g));
        QCOMPARE(int(r.esito), esito);
        // value_or makes a missing message and an empty one look the same, so the rows expecting
        // an empty text accept either.
        QCOMPARE(r.messaggio.value_or(QString()), messaggio);
        QCOMPARE(f.statoReferto(100), stato);
        // The rows with a setup end before the network is used. For the others the whole address
        // is compared, which fixes the order of the parameters and the space sent as %20.
        const bool sent = setup.isEmpty();
        QCOMPARE(f.server.count(kElabora), sent ? 1 : 0);
        if (sent)
            QCOMPARE(f.server.requestsTo(kElabora).first().target,
                     QByteArray("/Orvento/ElaboraGaraTerminata.asp?GaraId=100&UtenteId=7&csr=A%20B"));
    }

    void elaboraTimeOut()
    {
        SyncFixture f(0.001); // 120 s -> 120 ms
        QVERIFY(f.ok);
        // Later than the 120 ms limit, so the client gives up on its own and the answer plays no
        // part in the result.
        f.server.reply(kElabora, FakeResponse::json("{}").delayed(1500));
        const Gara g = f.addGara({{"GaraId", 100}});
        f.online();
        const ElaboraResult r = await(f.sync->elaboraGaraTerminata(g));
        QCOMPARE(r.esito, ElaboraEsito::errore);
        QVERIFY(r.messaggio && !r.messaggio->isEmpty());
        QCOMPARE(f.statoReferto(100), 0);
    }

    void firma_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("azione");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("pin");
        QTest::newRow("alias and pin") << QByteArray(R"({"act":"RichiestaAliasPin","msg":"Conferma","alias":"mr","pin":"9876"})")
                                       << int(FirmaDigitaleAzione::richiestaAliasPin) << "Conferma" << "mr" << "9876";
        QTest::newRow("otp, empty message") << QByteArray(R"({"act":"RichiestaOTP","msg":""})")
                                            << int(FirmaDigitaleAzione::richiestaOtp) << "" << "" << "";
        QTest::newRow("done") << QByteArray(R"({"act":"ElaboraGaraTerminata"})")
                              << int(FirmaDigitaleAzione::elaboraGaraTerminata) << "" << "" << "";
        // msgError takes precedence: the act beside it would otherwise have given richiestaOtp, as
        // in the second row.
        QTest::newRow("error wins") << QByteArray(R"({"msgError":"PIN errato","act":"RichiestaOTP"})")
                                    << int(FirmaDigitaleAzione::errore) << "PIN errato" << "" << "";
        QTest::newRow("unknown") << QByteArray(R"({"act":""})") << int(FirmaDigitaleAzione::errore)
                                 << "Risposta del server non riconosciuta" << "" << "";
    }
    void firma()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, azione);
        QFETCH(QString, messaggio);
        QFETCH(QString, alias);
        QFETCH(QString, pin);
        SyncFixture f;
        QVERIFY(f.ok);
        f.server.reply(kFirma, FakeResponse::json(body));
        const Gara g = f.addGara({{"GaraId", 100}});
        f.online();
        const FirmaDigitaleEsito e = await(f.sync->firmaDigitale(g, "Mario Rossi", "R1"));
        // ok() says that an answer was obtained, not that it was favourable: it holds also for the
        // rows whose azione is errore.
        QVERIFY(e.ok());
        QCOMPARE(int(e.risposta->azione), azione);
        QCOMPARE(e.risposta->messaggio.value_or(QString()), messaggio);
        QCOMPARE(e.risposta->alias.value_or(QString()), alias);
        QCOMPARE(e.risposta->pin.value_or(QString()), pin);
        const QByteArray target = f.server.requestsTo(kFirma).first().target;
        // Here the space of the name travels as a plus, unlike the %20 of csr above. The
        // comparison stops at _= because the value after it is not fixed by the test.
        QVERIFY2(target.startsWith("/Orvento/FirmaDigitale.asp?GaraId=100&ArbitroNome=Mario+Rossi&ArbitroMatricola=R1&_="),
                 target.constData());
    }

    void firmaQueryCarriesSecretsButNoLogDoes()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        // Attached before the first request so that the loop at the end sees the log lines of all
        // four calls.
        QSignalSpy lines(&f.ts->get<NetLog>(), &NetLog::logged);
        f.server.reply(kFirma, FakeResponse::json(R"({"act":"RichiestaOTP"})"));
        const Gara g = f.addGara({{"GaraId", 100}});
        f.online();
        // The space and the plus are there for the query form: the space becomes a plus, so a real
        // plus has to become %2B or the server would read it as a space.
        FirmaDigitaleEsito e = await(f.sync->firmaDigitale(g, "Mario Rossi", "R1", QStringLiteral("mr x"),
                                                            QStringLiteral("P1N+4"), std::nullopt));
        QVERIFY(e.ok());
        auto items = f.server.requestsTo(kFirma).first().queryItems();
        QCOMPARE(items.value("act"), QStringLiteral("SalvaAliasPin"));
        QCOMPARE(items.value("alias"), QStringLiteral("mr x"));
        QCOMPARE(items.value("pin"), QStringLiteral("P1N+4"));
        QVERIFY(f.server.requestsTo(kFirma).first().target.contains("&alias=mr+x&pin=P1N%2B4&_="));

        e = await(f.sync->firmaDigitale(g, "Mario Rossi", "R1", std::nullopt, std::nullopt, QStringLiteral("OTP777")));
        QVERIFY(f.server.requestsTo(kFirma)[1].target.contains("&ArbitroMatricola=R1&otp=OTP777&_="));

        // A failure's text and the log never hold the PIN or the code.
        f.server.reply(kFirma, FakeResponse::dropped());
        // PIN and code go into one request that fails, so a single error text can be searched for
        // either.
        e = await(f.sync->firmaDigitale(g, "Mario Rossi", "R1", QStringLiteral("mr"), QStringLiteral("P1N+4"),
                                        QStringLiteral("OTP777")));
        QVERIFY(!e.ok());
        QVERIFY(!e.errore.isEmpty());
        // Searching for P1N alone finds the PIN in plain form and also as P1N%2B4, the way it
        // stands in the address.
        QVERIFY(!e.errore.contains("P1N") && !e.errore.contains("OTP777"));
        // Likewise a time-out (the request's address is in Qt's own error text).
        f.server.reply(kFirma, FakeResponse::json("{}").delayed(3000));
        e = await(f.sync->firmaDigitale(g, "Mario Rossi", "R1", QStringLiteral("mr"), QStringLiteral("P1N+4"),
                                        QStringLiteral("OTP777")));
        QVERIFY(!e.ok());
        QVERIFY(!e.errore.isEmpty());
        QVERIFY(!e.errore.contains("P1N") && !e.errore.contains("OTP777"));
        for (const auto& l : lines) {
            const QString line = l.first().toString();
            QVERIFY2(!line.contains("P1N") && !line.contains("OTP777"), qPrintable(line));
        }
    }

    void firmaFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // An empty errore column means that any non-empty text will do.
        QTest::addColumn<QString>("errore");
        QTest::newRow("status") << QByteArray("{}") << 500 << "HTTP 500";
        QTest::newRow("not json") << QByteArray("<html>") << 200 << "";
        QTest::newRow("array") << QByteArray("[]") << 200 << "";
    }
    void firmaFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errore);
        SyncFixture f;
        QVERIFY(f.ok);
        f.server.reply(kFirma, FakeResponse::text(body, status, "application/json"));
        const Gara g = f.addGara({{"GaraId", 100}});
        f.online();
        const FirmaDigitaleEsito e = await(f.sync->firmaDigitale(g, "A", "B"));
        // Unlike an answer carrying msgError, these leave no usable answer, so the outcome itself
        // fails and the text is in errore.
        QVERIFY(!e.ok());
        QVERIFY(!e.errore.isEmpty());
        if (!errore.isEmpty())
            QCOMPARE(e.errore, errore);
    }

    void firmaWithoutDomain()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        const Gara g = f.addGara({{"GaraId", 100}});
        // online() was not called, so no domain is known. The lack is reported as an answer with
        // azione errore, therefore ok() holds, though nothing was sent.
        const FirmaDigitaleEsito e = await(f.sync->firmaDigitale(g, "A", "B"));
        QVERIFY(e.ok());
        QCOMPARE(e.risposta->azione, FirmaDigitaleAzione::errore);
        QCOMPARE(*e.risposta->messaggio, QStringLiteral("Dominio piattaforma non configurato"));
        QCOMPARE(f.server.count(kFirma), 0);
    }
};

// The moc include below is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSyncEnd)
#include "test_sync_end.moc"
