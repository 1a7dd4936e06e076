// The application log: folder, line format, early buffer, start header, rotation, tail.
#include "core/utils/app_log.h"
#include "fake_platform.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

namespace {

struct LogFixture {
    LogFixture()
        : platform(std::make_shared<FakePlatform>())
        , clock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3, 42))))
        , scope(std::make_unique<ProviderScope>(platform, clock))
    {
    }
    AppLog& log() { return scope->get<AppLog>(); }
    QString logDir() const { return QDir(platform->fakeFolders->appData).filePath(QStringLiteral("Orvento/logs")); }
    QString logFile() const { return QDir(logDir()).filePath(QStringLiteral("referto.log")); }
    QString read()
    {
        log().flush();
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    std::shared_ptr<FakePlatform> platform;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<ProviderScope> scope;
};

void writeBytes(const QString& path, qint64 size, char fill)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, fill));
}

} // namespace

class TestAppLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineFormatAndHeader()
    {
        LogFixture fx;
        QVERIFY(!fx.log().folderPath());
        QVERIFY(!fx.log().filePath());
        QCOMPARE(fx.log().getTail(), QStringLiteral("Log non disponibile."));
        QVERIFY(!fx.log().openFolder());

        fx.log().init();
        QCOMPARE(*fx.log().filePath(), fx.logFile());
        QCOMPARE(*fx.log().folderPath(), fx.logDir());
        fx.clock->advanceMs(1000);
        fx.log().log(QStringLiteral("Coda: 3 elementi\nseconda riga"), QStringLiteral("SYNC"));
        fx.log().logError(QStringLiteral("Login fallito"), QStringLiteral("TimeoutException"),
                          QStringLiteral("scaduto"), QString(), QStringLiteral("AUTH"));
        QCOMPARE(fx.read(),
                 QStringLiteral("\n===== AVVIO APP 2026-03-07T09:05:03.042 (") + QSysInfo::kernelType()
                     + QStringLiteral(" 10.0.22631) =====\n"
                                      "2026-03-07 09:05:04.042 [SYNC] Coda: 3 elementi\nseconda riga\n"
                                      "2026-03-07 09:05:04.042 [AUTH] Login fallito | TimeoutException: scaduto\n"));
    }

    void earlyBufferKeepsTheFirst200()
    {
        LogFixture fx;
        for (int i = 1; i <= 201; ++i) {
            fx.log().log(QStringLiteral("riga %1").arg(i), QStringLiteral("NET"));
            fx.clock->advanceMs(1);
        }
        fx.clock->advanceMs(60000);
        fx.log().init();
        fx.log().log(QStringLiteral("dopo"), QStringLiteral("NET"));
        const QStringList lines = fx.read().split(QLatin1Char('\n'));
        // Empty line, header, 200 early lines, the later line, the final empty piece.
        QCOMPARE(lines.size(), 1 + 1 + 200 + 1 + 1);
        QVERIFY(lines[1].startsWith(QStringLiteral("===== AVVIO APP 2026-03-07T09:06:03.243")));
        QCOMPARE(lines[2], QStringLiteral("2026-03-07 09:05:03.042 [NET] riga 1"));
        QCOMPARE(lines[201], QStringLiteral("2026-03-07 09:05:03.241 [NET] riga 200"));
        QVERIFY(lines[202].endsWith(QStringLiteral("[NET] dopo")));
        QVERIFY(!fx.read().contains(QStringLiteral("riga 201")));
    }

    void eachStartAddsAHeader()
    {
        LogFixture fx;
        fx.log().init();
        fx.log().log(QStringLiteral("prima"), QStringLiteral("LOG"));
        fx.log().flush();
        LogFixture second; // a second process start on the same folder
        second.platform->fakeFolders->appData = fx.platform->fakeFolders->appData;
        second.log().init();
        const QString text = second.read();
        QCOMPARE(text.count(QStringLiteral("\n===== AVVIO APP ")), 2);
        QVERIFY(text.startsWith(QStringLiteral("\n===== AVVIO APP ")));
    }

    void rotation_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("exactly the limit") << AppLog::kMaxBytes << false;
        QTest::newRow("one byte more") << AppLog::kMaxBytes + 1 << true;
    }
    void rotation()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        LogFixture fx;
        writeBytes(fx.logFile(), size, 'x');
        writeBytes(fx.logFile() + QStringLiteral(".1"), 10, 'o'); // an older backup
        fx.log().init();
        fx.log().flush();
        const QFileInfo backup(fx.logFile() + QStringLiteral(".1"));
        QCOMPARE(backup.size(), rotated ? size : qint64(10));
        const QString text = fx.read();
        QCOMPARE(text.startsWith(QStringLiteral("\n===== AVVIO APP ")), rotated);
        QCOMPARE(QFileInfo(fx.logFile()).size() > size, !rotated);
    }

    void emptyAppDataUsesApplicationSupport()
    {
        LogFixture fx;
        fx.platform->fakeFolders->appData.clear();
        fx.log().init();
        QCOMPARE(*fx.log().folderPath(),
                 QDir(fx.platform->fakeFolders->applicationSupport()).filePath(QStringLiteral("logs")));
        QVERIFY(QFileInfo::exists(*fx.log().filePath()));
    }

    void unwritableFolderLeavesTheLogUninitialised()
    {
        LogFixture fx;
        const QString blocker = QDir(fx.platform->dir.path()).filePath(QStringLiteral("blocked"));
        writeBytes(blocker, 1, 'x'); // a file where the folder should be
        fx.platform->fakeFolders->appData = blocker;
        fx.log().log(QStringLiteral("prima"), QStringLiteral("LOG"));
        fx.log().init();
        QVERIFY(!fx.log().isInitialised());
        QCOMPARE(fx.log().getTail(), QStringLiteral("Log non disponibile."));
        // A later attempt may succeed, and the held line is written then.
        fx.platform->fakeFolders->appData = QDir(fx.platform->dir.path()).filePath(QStringLiteral("ok"));
        fx.log().init();
        QVERIFY(fx.log().getTail().contains(QStringLiteral("[LOG] prima")));
    }

    void tail_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("3000") << 3000;
        QTest::newRow("3001") << 3001;
        QTest::newRow("large") << 40000;
    }
    void tail()
    {
        QFETCH(int, size);
        LogFixture fx;
        fx.log().init();
        fx.log().flush();
        const QString header = fx.read();
        // Fill the file to `size` characters in all (the header's line feed included).
        QFile f(fx.logFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
        QString body(size - header.size(), QChar(0x00e8));
        body[body.size() - 1] = QLatin1Char('Z');
        f.write(body.toUtf8());
        f.close();
        const QString tail = fx.log().getTail();
        if (size <= 3000) {
            QCOMPARE(tail, header + body);
        } else {
            QVERIFY(tail.startsWith(QStringLiteral("...\n")));
            QCOMPARE(tail.size(), 4 + 3000);
            QVERIFY(tail.endsWith(QLatin1Char('Z')));
        }
    }

    void tailWaitsForQueuedWrites()
    {
        LogFixture fx;
        fx.log().init();
        fx.log().log(QStringLiteral("appena scritto"), QStringLiteral("LOG"));
        QVERIFY(fx.log().getTail().endsWith(QStringLiteral("[LOG] appena scritto\n")));
    }

    void linesFromAWorkerThreadKeepTheirOrder()
    {
        LogFixture fx;
        fx.log().init();
        AppLog* log = &fx.log();
        std::unique_ptr<QThread> worker(QThread::create([log] {
            for (int i = 0; i < 50; ++i)
                log->log(QStringLiteral("dal thread %1").arg(i), QStringLiteral("TABELLONE"));
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_VERIFY(fx.read().contains(QStringLiteral("[TABELLONE] dal thread 49\n")));
        const QString text = fx.read();
        QVERIFY(text.indexOf(QStringLiteral("dal thread 3\n")) < text.indexOf(QStringLiteral("dal thread 4\n")));
    }

    void logErrorKeeps12StackLines()
    {
        LogFixture fx;
        fx.log().init();
        QStringList stack;
        for (int i = 1; i <= 30; ++i)
            stack << QStringLiteral("#%1 frame").arg(i);
        fx.log().logError(QStringLiteral("Errore non gestito"), std::runtime_error("boom"),
                          stack.join(QLatin1Char('\n')));
        const QString text = fx.read();
        QVERIFY(text.contains(QStringLiteral("[ERR] Errore non gestito | std::runtime_error: boom\n")));
        QVERIFY(text.contains(QStringLiteral("[ERR] #1 frame\n#2 frame")));
        QVERIFY(text.contains(QStringLiteral("#12 frame\n")));
        QVERIFY(!text.contains(QStringLiteral("#13 frame")));
        // Without a stack: one line only.
        LogFixture other;
        other.log().init();
        other.log().logError(QStringLiteral("x"), std::logic_error("y"));
        QCOMPARE(other.read().count(QLatin1Char('\n')), 3);
    }
};

QTEST_GUILESS_MAIN(TestAppLog)
#include "test_app_log.moc"
