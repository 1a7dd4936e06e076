// The file layer that gathers a commit's frames of the write-ahead log into one write: a commit
// still reaches the file before anyone can see it, in every synchronous mode; a transaction larger
// than what the layer holds is written whole; a write the disk refuses makes the commit fail; and
// the product's own connection goes through it.

#include "core/database/database_helper.h"
#include "core/database/log_raccolto.h"
#include "fake_platform.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>

namespace {

struct Connessione {
    sqlite3* db = nullptr;
    explicit Connessione(const QString& percorso)
    {
        if (sqlite3_open_v2(percorso.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            qFatal("open: %s", sqlite3_errmsg(db));
        sqlite3_busy_timeout(db, 2000);
    }
    ~Connessione() { sqlite3_close_v2(db); }
    int esegui(const QByteArray& sql) { return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr); }
    void deve(const QByteArray& sql)
    {
        if (esegui(sql) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), sqlite3_errmsg(db));
    }
    QByteArray testo(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        QByteArray out;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    qint64 numero(const QByteArray& sql) { return testo(sql).toLongLong(); }
};

} // namespace

class TestLogRaccolto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LogRaccolto::installa()); }

    // Each commit: one write to the log, seen at once by another connection (which reads the log
    // through its own file), the file sound at the end.
    void unaScritturaPerCommit_data()
    {
        QTest::addColumn<QByteArray>("sincrono");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<int>("righe");
        QTest::newRow("FULL, 2 KiB pages, one row") << QByteArray("FULL") << 2048 << 1;
        QTest::newRow("FULL, 4 KiB pages, many pages") << QByteArray("FULL") << 4096 << 8;
        // Without a flush at the commit, only the layer's own write puts the frames in the file
        // before the journal's index shows them.
        QTest::newRow("NORMAL, 2 KiB pages, many pages") << QByteArray("NORMAL") << 2048 << 8;
        QTest::newRow("NORMAL, 1 KiB pages, one row") << QByteArray("NORMAL") << 1024 << 1;
    }
    void unaScritturaPerCommit()
    {
        QFETCH(QByteArray, sincrono);
        QFETCH(int, pagina);
        QFETCH(int, righe);
        QTemporaryDir dir;
        const QString percorso = dir.filePath(QStringLiteral("prova.db"));
        Connessione a(percorso);
        a.deve("PRAGMA page_size = " + QByteArray::number(pagina));
        a.deve("PRAGMA journal_mode = WAL");
        a.deve("PRAGMA synchronous = " + sincrono);
        a.deve("PRAGMA wal_autocheckpoint = 0");
        a.deve("CREATE TABLE t (id INTEGER PRIMARY KEY, testo TEXT, n INTEGER)");
        a.deve("CREATE INDEX ix ON t (n, testo)");
        Connessione b(percorso);
        QCOMPARE(b.numero("SELECT COUNT(*) FROM t"), 0);
        for (int commit = 1; commit <= 12; ++commit) {
            const long long prima = LogRaccolto::scrittureLog();
            a.deve("BEGIN");
            for (int r = 0; r < righe; ++r)
                a.deve("INSERT INTO t (testo, n) VALUES (printf('%.200c', 'x') || " + QByteArray::number(commit) +
                       ", " + QByteArray::number((commit * 7919 + r * 104729) % 1000) + ")");
            a.deve("COMMIT");
            const long long scritture = LogRaccolto::scrittureLog() - prima;
            QCOMPARE(scritture, 1LL);
            QCOMPARE(b.numero("SELECT COUNT(*) FROM t"), qint64(commit) * righe);
        }
        QCOMPARE(b.testo("PRAGMA integrity_check"), QByteArray("ok"));
        QCOMPARE(b.numero("PRAGMA wal_checkpoint(TRUNCATE)"), 0);
        QCOMPARE(b.testo("PRAGMA integrity_check"), QByteArray("ok"));
        QCOMPARE(b.numero("SELECT COUNT(*) FROM t"), 12LL * righe);
    }

    // A transaction far larger than what the layer holds: written in several calls, read back whole,
    // through another connection and after the file is opened again.
    void transazioneGrande()
    {
        QTemporaryDir dir;
        const QString percorso = dir.filePath(QStringLiteral("grande.db"));
        {
            Connessione a(percorso);
            a.deve("PRAGMA journal_mode = WAL");
            a.deve("PRAGMA synchronous = FULL");
            a.deve("CREATE TABLE t (id INTEGER PRIMARY KEY, dati BLOB)");
            a.deve("BEGIN");
            a.deve("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 600) "
                   "INSERT INTO t (dati) SELECT zeroblob(3000 + i) FROM c");
            a.deve("UPDATE t SET dati = randomblob(length(dati)) WHERE id % 3 = 0");
            a.deve("COMMIT");
            Connessione b(percorso);
            QCOMPARE(b.numero("SELECT SUM(length(dati)) FROM t"), 600LL * 3000 + 600 * 601 / 2);
            QCOMPARE(b.testo("PRAGMA integrity_check"), QByteArray("ok"));
        }
        Connessione c(percorso);
        QCOMPARE(c.numero("SELECT COUNT(*) FROM t WHERE id % 3 = 0 AND dati = zeroblob(length(dati))"), 0);
        QCOMPARE(c.numero("SELECT SUM(length(dati)) FROM t"), 600LL * 3000 + 600 * 601 / 2);
        QCOMPARE(c.testo("PRAGMA integrity_check"), QByteArray("ok"));
    }

    // The disk refuses the commit's frames: the commit fails, nobody sees it, and the file takes
    // the next commit once the disk has room again.
    void scritturaRifiutata()
    {
        QTemporaryDir dir;
        const QString percorso = dir.filePath(QStringLiteral("pieno.db"));
        Connessione a(percorso);
        a.deve("PRAGMA journal_mode = WAL");
        a.deve("PRAGMA synchronous = FULL");
        a.deve("CREATE TABLE t (id INTEGER PRIMARY KEY, dati BLOB)");
        a.deve("INSERT INTO t (dati) VALUES (randomblob(100))");
        Connessione b(percorso);
        QCOMPARE(b.numero("SELECT COUNT(*) FROM t"), 1);
        const qint64 log = QFileInfo(percorso + QStringLiteral("-wal")).size();
        QVERIFY(log > 0);

        // The process may not make any file longer than the log is now.
        rlimit prima{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &prima) == 0);
        const auto vecchioSegnale = std::signal(SIGXFSZ, SIG_IGN);
        rlimit stretto = prima;
        stretto.rlim_cur = rlim_t(log + 100);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &stretto) == 0);
        a.deve("BEGIN");
        a.deve("INSERT INTO t (dati) VALUES (randomblob(5000))");
        const int rc = a.esegui("COMMIT");
        QVERIFY(setrlimit(RLIMIT_FSIZE, &prima) == 0);
        std::signal(SIGXFSZ, vecchioSegnale);
        QVERIFY2(rc != SQLITE_OK, "the commit was reported as made");
        if (sqlite3_get_autocommit(a.db) == 0)
            a.deve("ROLLBACK");
        QCOMPARE(b.numero("SELECT COUNT(*) FROM t"), 1);
        QCOMPARE(a.numero("SELECT COUNT(*) FROM t"), 1);

        a.deve("INSERT INTO t (dati) VALUES (randomblob(5000))");
        QCOMPARE(b.numero("SELECT COUNT(*) FROM t"), 2);
        QCOMPARE(b.testo("PRAGMA integrity_check"), QByteArray("ok"));
    }

    // The product's connection is opened through the layer: an action's commit on it is one write.
    void connessioneDelProgramma()
    {
        auto platform = std::make_shared<FakePlatform>();
        ProviderScope scope(platform, std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 7), QTime(18, 0))));
        DatabaseHelper& helper = scope.get<DatabaseHelper>();
        QVERIFY(helper.initPlatformDatabase(QStringLiteral("Strato")));
        QVERIFY(LogRaccolto::installato());
        QSqlDatabase db = *helper.database();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE tblProva (Id INTEGER PRIMARY KEY, Testo TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO tblProva (Testo) VALUES ('primo')")));
        const long long prima = LogRaccolto::scrittureLog();
        QVERIFY(db.transaction());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO tblProva (Testo) VALUES ('secondo')")));
        QVERIFY(q.exec(QStringLiteral("CREATE INDEX ixProva ON tblProva (Testo)")));
        QVERIFY(db.commit());
        QCOMPARE(LogRaccolto::scrittureLog() - prima, 1LL);
    }
};

QTEST_GUILESS_MAIN(TestLogRaccolto)
#include "test_log_raccolto.moc"
