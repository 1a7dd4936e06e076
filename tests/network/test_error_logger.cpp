/*
 * Checks how error reports are stored, uploaded and moved between databases, using a real database
 * helper and a fake HTTP server. A logged report becomes a row of tblErroreDb, an upload posts the
 * rows to the server one at a time, and a row goes away once its report is answered with 200. The
 * row count and the requests kept by the fake server are therefore the two sides on which results
 * are checked. Order matters throughout: a database must be open for a report to be stored, and a
 * domain must be set for it to be sent.
 */
#include "core/database/database_helper.h"
#include "core/utils/error_logger.h"
#include "fake_platform.h"
#include "fake_server.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QtTest>

#include <qcoro/qcorotask.h>

namespace {

// Path below the server's base URL to which reports are posted. The fake server is programmed and
// queried with this same text, so it has to match what the logger requests.
const QString kPage = QStringLiteral("/Orvento/RicezioneErroriApp.asp");

// Recomputes the expected HashErrore: lower-case hex of the MD5 of the UTF-8 bytes.
QString md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Opens a platform database at once, because without one reports would wait in memory instead of
// reaching the table. Tests about that waiting, or about the choice of database, use a bare
// TestScope.
struct Fixture {
    // The scale multiplies the time limits of the code under test: with 0.01 a limit of 15 s
    // becomes 150 ms.
    explicit Fixture(double scale = 1.0)
        : s(scale)
    {
        QVERIFY(db().initPlatformDatabase(QStringLiteral("Volley Test")).ok());
    }
    TestScope s;
    FakeServer server;
    // Both accessors ask the scope at each call and get the shared instance, so a value set
    // through one call, such as utenteId, is still there at the next.
    DatabaseHelper& db() { return s->get<DatabaseHelper>(); }
    ErrorLogger& logger() { return s->get<ErrorLogger>(); }

    // Sets the domain while the table is empty, so that no upload starts on its own.
    void setDomain()
    {
        // A failed query gives -1, so this also proves that the table can be read.
        QVERIFY(countRows() == 0);
        logger().setDominioPiattaforma(server.baseUrl());
        // An upload already running here would make the test's own upload() come back with "Invio
        // già in corso".
        QVERIFY(!logger().isUploading());
    }
    // A stored report, as the log writes it, without starting an upload.
    void addRow(const QString& message)
    {
        // Only message and type are filled; the remaining columns keep their defaults. 'DB' is the
        // text that TipoErrore::database is sent as.
        const auto id = db().insert(QStringLiteral("INSERT INTO tblErroreDb (ErroreDbMessaggio, ErroreDbTipoErrore) "
                                                   "VALUES (?, 'DB')"),
                                    {message});
        QVERIFY(id.ok());
    }
    // Gives -1 when the query fails, so that an unreadable table is not mistaken for an empty one.
    qint64 countRows()
    {
        const auto rows = db().select(QStringLiteral("SELECT COUNT(*) AS n FROM tblErroreDb"));
        return rows.ok() ? rows->first().value(QStringLiteral("n")).toLongLong() : -1;
    }
    // Rows sorted by id are in insertion order, which is also the order in which they are
    // uploaded.
    QStringList messages()
    {
        QStringList out;
        const auto rows = db().select(QStringLiteral("SELECT ErroreDbMessaggio FROM tblErroreDb ORDER BY ErroreDbId"));
        for (const auto& r : rows.value())
            out << r.value(QStringLiteral("ErroreDbMessaggio")).toString();
        return out;
    }
    // waitFor runs an event loop until the coroutine ends, so network replies and timers are
    // handled while the test waits.
    SincroErroriResult upload() { return QCoro::waitFor(logger().sincronizzaErrori()); }
};

} // namespace

// Slots ending in _data are not tests themselves: they fill a table, and Qt Test runs the slot of
// the same name once for each row.
class TestErrorLogger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A report carries the version, the system and the device, and reaches the server as the form
    // fields of the page; the server's 200 deletes it.
    void reportUploadedWithItsFormFields()
    {
        Fixture f;
        f.server.reply(kPage, FakeResponse::text("OK"));
        // Must come before logError: version, system and device are written into the row when the
        // report is logged, and are null without init.
        f.logger().init();
        f.logger().utenteId = 77;
        QJsonObject context{{QStringLiteral("k"), 1}};
        // The pwd value is masked up to the next parameter: "?pwd=segreta&a=1" becomes
        // "?pwd=***&a=1", while a=1 stays readable.
        f.logger().logError(QStringLiteral("Errore A su http://x/p?pwd=segreta&a=1"), QStringLiteral("l1\nl2"),
                            TipoErrore::network,
                            {.datiContesto = context, .gareId = 12, .modulo = QStringLiteral("sync"), .widget = QStringLiteral("W")});
        f.logger().logError(QStringLiteral("Errore B"), std::nullopt, TipoErrore::database);
        QCOMPARE(f.countRows(), 2); // no domain yet: both wait in the table
        QVERIFY(f.server.requests().isEmpty());

        // Rows are waiting, so setting the domain is enough to start the upload; no call to
        // sincronizzaErrori is needed.
        f.logger().setDominioPiattaforma(f.server.baseUrl());
        QTRY_COMPARE(f.server.count(kPage), 2);
        // A row is deleted only after its answer has come back, so two requests received do not
        // yet mean an empty table. Hence a second wait.
        QTRY_COMPARE(f.countRows(), 0);

        const auto reqs = f.server.requestsTo(kPage);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        QVERIFY(reqs[0].header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        const auto a = reqs[0].formFields();
        // Names are taken from the raw body because a look-up by key would not show the order of
        // the fields or an unexpected extra one.
        QStringList names;
        for (const QByteArray& pair : reqs[0].body.split('&'))
            names << QString::fromLatin1(pair.left(pair.indexOf('=')));
        QCOMPARE(names, (QStringList{"DataOraErrore", "UtenteId", "GaraId", "VersioneApp", "PiattaformaOS", "ModelloDevice",
                                     "TipoErrore", "Modulo", "DescrizioneErrore", "StackTrace", "HashErrore",
                                     "DatiContesto", "Widget"}));
        // Date and time with milliseconds and no zone: the closing anchor refuses a trailing "Z"
        // or offset.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                    .match(a.value(QStringLiteral("DataOraErrore")))
                    .hasMatch());
        QCOMPARE(a.value(QStringLiteral("UtenteId")), QStringLiteral("77"));
        QCOMPARE(a.value(QStringLiteral("GaraId")), QStringLiteral("12"));
        // In form encoding a bare plus stands for a space, so the one in this value has to be sent
        // escaped to arrive intact.
        QCOMPARE(a.value(QStringLiteral("VersioneApp")), QStringLiteral("4.2.7+26"));
        QCOMPARE(a.value(QStringLiteral("PiattaformaOS")), QStringLiteral("Windows Windows 11 Pro"));
        QCOMPARE(a.value(QStringLiteral("ModelloDevice")), QStringLiteral("PC-SEGNAPUNTI"));
        QCOMPARE(a.value(QStringLiteral("TipoErrore")), QStringLiteral("NETWORK"));
        QCOMPARE(a.value(QStringLiteral("Modulo")), QStringLiteral("sync"));
        QCOMPARE(a.value(QStringLiteral("DescrizioneErrore")), QStringLiteral("Errore A su http://x/p?pwd=***&a=1"));
        QCOMPARE(a.value(QStringLiteral("StackTrace")), QStringLiteral("l1\nl2"));
        // The hash covers the masked message, a "|" and the stack trace. Two reports that differ
        // only in the password therefore get the same hash.
        QCOMPARE(a.value(QStringLiteral("HashErrore")), md5(QStringLiteral("Errore A su http://x/p?pwd=***&a=1|l1\nl2")));
        QCOMPARE(a.value(QStringLiteral("DatiContesto")), QStringLiteral("{\"k\":1}"));
        QCOMPARE(a.value(QStringLiteral("Widget")), QStringLiteral("W"));

        const auto b = reqs[1].formFields();
        QCOMPARE(b.value(QStringLiteral("DescrizioneErrore")), QStringLiteral("Errore B"));
        QCOMPARE(b.value(QStringLiteral("TipoErrore")), QStringLiteral("DB"));
        // A null QString compares equal to an empty one, so a field sent with no value passes.
        QCOMPARE(b.value(QStringLiteral("GaraId")), QString());
        QCOMPARE(b.value(QStringLiteral("StackTrace")), QString());
        // The separator stays even when there is no stack trace.
        QCOMPARE(b.value(QStringLiteral("HashErrore")), md5(QStringLiteral("Errore B|")));
    }

    // The third report answered with 500: two sent and deleted, the upload stops, the rest stay.
    void stopsAtFirstRefusedReport()
    {
        Fixture f;
        int n = 0;
        // The counter rises before the comparison: requests 1 and 2 get 200, request 3 gets 500.
        f.server.on(kPage, [&n](const FakeRequest&) { return FakeResponse::withStatus(++n <= 2 ? 200 : 500); });
        f.setDomain();
        for (int i = 1; i <= 5; ++i)
            f.addRow(QStringLiteral("e%1").arg(i));
        const SincroErroriResult r = f.upload();
        const QString url = f.server.url(kPage);
        QCOMPARE(r.inviati, 2);
        // Counts the refused report alone. The two behind it were not tried, so they are neither
        // sent nor failed.
        QCOMPARE(r.falliti, 1);
        QCOMPARE(r.errore, QStringLiteral("Server HTTP 500 su ") + url);
        QCOMPARE(r.url, url);
        QCOMPARE(f.messages(), (QStringList{"e3", "e4", "e5"}));
        const auto sent = f.server.requestsTo(kPage);
        // Three requests for five rows: e4 and e5 did not leave the table.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].formFields().value(QStringLiteral("DescrizioneErrore")), QStringLiteral("e1"));
        QCOMPARE(sent[2].formFields().value(QStringLiteral("DescrizioneErrore")), QStringLiteral("e3"));
    }

    // One upload takes at most 50 rows. Of 120, the first call sends e1 to e50 and the second e51
    // to e100, which leaves e101 at the head of the queue.
    void fiftyAtATimeOldestFirst()
    {
        Fixture f;
        f.server.reply(kPage, FakeResponse::text("OK"));
        f.setDomain();
        // A single transaction spares a commit for each of the 120 inserts.
        const DbStatus added = f.db().transaction([&f] {
            for (int i = 1; i <= 120; ++i)
                f.addRow(QStringLiteral("e%1").arg(i));
            return DbStatus();
        });
        QVERIFY(added.ok());
        SincroErroriResult r = f.upload();
        QCOMPARE(r.inviati, 50);
        QCOMPARE(r.falliti, 0);
        QVERIFY(!r.errore);
        QCOMPARE(f.messages().first(), QStringLiteral("e51"));
        r = f.upload();
        QCOMPARE(r.inviati, 50);
        QCOMPARE(f.messages().first(), QStringLiteral("e101"));
        // Index 50 is the 51st request, the first of the second batch: nothing was sent twice or
        // skipped between the two calls.
        QCOMPARE(f.server.requestsTo(kPage)[50].formFields().value(QStringLiteral("DescrizioneErrore")), QStringLiteral("e51"));
    }

    void networkFailuresKeepTheReport_data()
    {
        QTest::addColumn<bool>("timeout");
        QTest::newRow("dropped connection") << false;
        QTest::newRow("15 s without answer") << true;
    }
    void networkFailuresKeepTheReport()
    {
        QFETCH(bool, timeout);
        Fixture f(0.01); // 15 s -> 150 ms
        // The delay of 3000 ms lies far beyond the scaled limit of 150 ms, so the limit ends the
        // wait.
        f.server.reply(kPage, timeout ? FakeResponse::text("OK").delayed(3000) : FakeResponse::dropped());
        f.setDomain();
        f.addRow(QStringLiteral("e1"));
        const SincroErroriResult r = f.upload();
        QCOMPARE(r.inviati, 0);
        QCOMPARE(r.falliti, 1);
        QVERIFY(r.errore->startsWith(QStringLiteral("Errore di rete: ")));
        // The message quotes the limit in force, which tells a timeout from any other network
        // failure.
        if (timeout)
            QVERIFY(r.errore->contains(QStringLiteral("150 ms")));
        QCOMPARE(f.messages(), QStringList{"e1"});
    }

    // Each step removes the previous reason for refusing, so the steps depend on their order: no
    // domain, nothing queued, an upload in progress, the database closed.
    void reasonsForSendingNothing()
    {
        Fixture f;
        // The delay keeps the first upload in progress while the second one is asked for.
        f.server.reply(kPage, FakeResponse::text("OK").delayed(300));
        QCOMPARE(f.upload().errore, QStringLiteral("Nessuna piattaforma selezionata"));
        f.setDomain();
        SincroErroriResult empty = f.upload();
        QCOMPARE(empty.errore, QStringLiteral("Nessun errore in coda"));
        // The address is reported even though nothing was sent, unlike the busy case below, which
        // leaves it unset.
        QCOMPARE(empty.url, f.server.url(kPage));

        f.addRow(QStringLiteral("e1"));
        // The coroutine runs at once up to its first suspension, so isUploading() is already true
        // when the call returns, before any event is handled.
        auto running = f.logger().sincronizzaErrori();
        QVERIFY(f.logger().isUploading());
        const SincroErroriResult busy = f.upload();
        QCOMPARE(busy.errore, QStringLiteral("Invio già in corso"));
        QVERIFY(!busy.url);
        // The first upload has to finish before the database is closed, since it still has to
        // delete its row. It counts 1 sent, undisturbed by the refused call.
        QCOMPARE(QCoro::waitFor(std::move(running)).inviati, 1);

        f.db().closePlatformDatabase();
        QCOMPARE(f.upload().errore, QStringLiteral("DB piattaforma non aperto"));
    }

    // Without a platform database, reports wait in memory (the oldest dropped beyond 100) and are
    // stored in order with the next report once a database is open.
    void waitingReports()
    {
        TestScope s(1.0);
        auto& logger = s->get<ErrorLogger>();
        // The bound is inclusive, so 101 reports are logged, m0 to m100. With room for 100, m0 is
        // the one dropped.
        for (int i = 0; i <= ErrorLogger::kMaxWaiting; ++i)
            logger.logError(QStringLiteral("m%1").arg(i), std::nullopt, TipoErrore::ui);
        QCOMPARE(logger.waitingCount(), 100);
        auto& db = s->get<DatabaseHelper>();
        QVERIFY(db.initPlatformDatabase(QStringLiteral("Volley Test")).ok());
        // Writes the 100 waiting reports first and then itself, giving 101 rows: m1 at index 0,
        // m100 at index 99 and "ultimo" at the end.
        logger.logError(QStringLiteral("ultimo"), std::nullopt, TipoErrore::ui);
        QCOMPARE(logger.waitingCount(), 0);
        const auto rows = db.select(QStringLiteral("SELECT ErroreDbMessaggio AS m FROM tblErroreDb ORDER BY ErroreDbId"));
        QCOMPARE(rows->size(), 101);
        QCOMPARE(rows->first().value(QStringLiteral("m")).toString(), QStringLiteral("m1"));
        QCOMPARE(rows->at(99).value(QStringLiteral("m")).toString(), QStringLiteral("m100"));
        QCOMPARE(rows->last().value(QStringLiteral("m")).toString(), QStringLiteral("ultimo"));
    }

    // A report the file refuses is said on the console with its reason and its text, not dropped
    // in silence; the next report is stored once the file takes it again.
    void unstorableReportIsSaid()
    {
        Fixture f;
        // Renaming the table makes the insert fail while the database stays open, so the report
        // does not take the path of waiting in memory.
        QVERIFY(f.db().execute(QStringLiteral("ALTER TABLE tblErroreDb RENAME TO tblErroreDbAltrove")).ok());
        // Has to be registered before the call that warns. The test fails if no matching warning
        // comes, and the pattern wants the reason before the report's text.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Segnalazione non registrata:.*no such table.*perso")));
        f.logger().logError(QStringLiteral("perso"), std::nullopt, TipoErrore::ui);
        QVERIFY(f.db().execute(QStringLiteral("ALTER TABLE tblErroreDbAltrove RENAME TO tblErroreDb")).ok());
        f.logger().logError(QStringLiteral("tenuto"), std::nullopt, TipoErrore::ui);
        // "perso" is absent: a report refused by the database is not kept for another attempt.
        QCOMPARE(f.messages(), QStringList{QStringLiteral("tenuto")});
    }

    // Logging works before init; the row is stored with null in the columns not yet known, and a
    // user id that was not set is null too.
    void beforeInitTheDeviceColumnsStayEmpty()
    {
        Fixture f;
        f.logger().logError(QStringLiteral("presto"), std::nullopt, TipoErrore::ui);
        const auto rows = f.db().select(QStringLiteral("SELECT * FROM tblErroreDb"));
        QCOMPARE(rows->size(), 1);
        QVERIFY(rows->first().value(QStringLiteral("ErroreDbVersioneApp")).isNull());
        QVERIFY(rows->first().value(QStringLiteral("ErroreDbModelloDevice")).isNull());
        QVERIFY(rows->first().value(QStringLiteral("ErroreDbUtenteId")).isNull());
    }

    void anonymousReportsMoveToTheChosenPlatform()
    {
        TestScope s(1.0);
        auto& db = s->get<DatabaseHelper>();
        auto& logger = s->get<ErrorLogger>();
        QVERIFY(db.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo")).ok());
        logger.setDominioPiattaforma(QString()); // anonymous use: no server
        // Set so that the null user id found after the move proves that it was cleared, not merely
        // missing.
        logger.utenteId = 5;
        logger.logError(QStringLiteral("a"), std::nullopt, TipoErrore::ui, {.modulo = QStringLiteral("firme")});
        logger.logError(QStringLiteral("b"), std::nullopt, TipoErrore::ui,
                        {.datiContesto = QJsonObject{{QStringLiteral("x"), 1}}, .modulo = QStringLiteral("[anonimo] gare")});
        QCOMPARE(QCoro::waitFor(logger.sincronizzaErrori()).errore, QStringLiteral("Nessuna piattaforma selezionata"));
        QCOMPARE(MigrazioneErroriAnonimo::migraDaLocale(*s), 0); // the anonymous database is the one open

        QVERIFY(db.initPlatformDatabase(QStringLiteral("Volley Test")).ok());
        QCOMPARE(MigrazioneErroriAnonimo::migraDaLocale(*s), 2);
        // The first call emptied the source, so repeating the move adds no duplicates.
        QCOMPARE(MigrazioneErroriAnonimo::migraDaLocale(*s), 0);
        const auto rows = db.select(QStringLiteral("SELECT * FROM tblErroreDb ORDER BY ErroreDbId"));
        QCOMPARE(rows->size(), 2);
        QCOMPARE(rows->at(0).value(QStringLiteral("ErroreDbModulo")).toString(), QStringLiteral("[anonimo] firme"));
        // This module already had the prefix when it was logged, and it is not added a second
        // time.
        QCOMPARE(rows->at(1).value(QStringLiteral("ErroreDbModulo")).toString(), QStringLiteral("[anonimo] gare"));
        QVERIFY(rows->at(0).value(QStringLiteral("ErroreDbUtenteId")).isNull());
        QCOMPARE(rows->at(0).value(QStringLiteral("ErroreDbDatiContesto")).toString(),
                 QStringLiteral("{\"origine\":\"utilizzo_anonimo\"}"));
        // Compared as parsed objects, so the order of the keys in the stored text does not matter
        // here.
        QCOMPARE(QJsonDocument::fromJson(rows->at(1).value(QStringLiteral("ErroreDbDatiContesto")).toString().toUtf8()).object(),
                 (QJsonObject{{QStringLiteral("x"), 1}, {QStringLiteral("origine"), QStringLiteral("utilizzo_anonimo")}}));

        // Back to the source database, to see that the rows were moved and not copied.
        QVERIFY(db.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo")).ok());
        QCOMPARE(db.select(QStringLiteral("SELECT * FROM tblErroreDb"))->size(), 0);
    }

    void marcaComeAnonimoContext_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("context");
        QTest::newRow("missing") << QVariant() << "{\"origine\":\"utilizzo_anonimo\"}";
        QTest::newRow("empty") << QVariant(QString()) << "{\"origine\":\"utilizzo_anonimo\"}";
        QTest::newRow("object") << QVariant(QStringLiteral("{\"a\":\"b\"}")) << "{\"a\":\"b\",\"origine\":\"utilizzo_anonimo\"}";
        // Valid JSON that is not an object is replaced by the origin mark, whereas text that does
        // not parse is kept under "datiContesto", as the last row shows.
        QTest::newRow("other JSON value") << QVariant(QStringLiteral("42")) << "{\"origine\":\"utilizzo_anonimo\"}";
        QTest::newRow("array") << QVariant(QStringLiteral("[1]")) << "{\"origine\":\"utilizzo_anonimo\"}";
        QTest::newRow("not JSON") << QVariant(QStringLiteral("boh")) << "{\"datiContesto\":\"boh\",\"origine\":\"utilizzo_anonimo\"}";
    }
    void marcaComeAnonimoContext()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, context);
        QVariantMap row{{QStringLiteral("ErroreDbId"), 9}, {QStringLiteral("ErroreDbUtenteId"), 3}};
        // An invalid QVariant stands for a column absent from the row, as opposed to one present
        // but empty.
        if (stored.isValid())
            row.insert(QStringLiteral("ErroreDbDatiContesto"), stored);
        const QVariantMap out = MigrazioneErroriAnonimo::marcaComeAnonimo(row);
        // The id belongs to the source table; carried over, it could collide with a row of the
        // target.
        QVERIFY(!out.contains(QStringLiteral("ErroreDbId")));
        QVERIFY(out.value(QStringLiteral("ErroreDbUtenteId")).isNull());
        // With no module in the row, the prefix stands alone, trailing space included.
        QCOMPARE(out.value(QStringLiteral("ErroreDbModulo")).toString(), QStringLiteral("[anonimo] "));
        // An exact text comparison works because QJsonObject keeps its keys sorted: "a" and
        // "datiContesto" both come before "origine".
        QCOMPARE(out.value(QStringLiteral("ErroreDbDatiContesto")).toString(), context);
    }
};

QTEST_MAIN(TestErrorLogger)
#include "test_error_logger.moc"
