// The application log: folder, line format, early buffer, start header, rotation, tail, the
// writer thread (order, flush, shutdown), the lines built later and the local time stamp.
#include "core/utils/app_log.h"
#include "fake_platform.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// Stands in for one run of the program: a fake platform, a hand-moved clock fixed at 2026-03-07
// 09:05:03.042 and a provider scope that hands out the log. Two fixtures in one test act as two
// process starts. Tests may change the fake folders or the clock after construction, but must do
// so before init() when the folder or header depends on it.
struct LogFixture {
    LogFixture()
        : platform(std::make_shared<FakePlatform>())
        , clock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3, 42))))
        , scope(std::make_unique<ProviderScope>(platform, clock))
    {
    }
    AppLog& log() { return scope->get<AppLog>(); }
    // Built from the fake folders at the time of the call and not asked of the log, so it can
    // serve as the expected value and follows later changes to appData.
    QString logDir() const { return QDir(platform->fakeFolders->appData).filePath(QStringLiteral("Orvento/logs")); }
    QString logFile() const { return QDir(logDir()).filePath(QStringLiteral("referto.log")); }
    QString read()
    {
        // Lines reach the file through the writer thread, so without this flush the read could
        // miss those just logged. A file that cannot be opened gives an empty string, the same as
        // an empty file.
        log().flush();
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    // The scope's initialiser uses the platform and the clock, so both must stay declared before
    // it: members are initialised in declaration order.
    std::shared_ptr<FakePlatform> platform;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<ProviderScope> scope;
};

// The layout of a line's stamp as a Qt format, used to compute expected stamps independently of
// AppLog::Stamp.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Turns a UTC calendar time into milliseconds since the epoch, so a test can name an exact instant
// even where local time repeats or skips an hour. Years before 1 are negative, as QDate counts
// them.
qint64 utcMs(int y, int mo, int d, int h, int mi, int sec = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, sec, ms), Qt::UTC).toMSecsSinceEpoch();
}

// Creates missing parent folders and replaces what the file held. The file closes on return, so
// its full size is on disk for the next step. A failed QVERIFY here ends only this helper, not the
// test that called it.
void writeBytes(const QString& path, qint64 size, char fill)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, fill));
}

} // namespace

// Each slot is a test, and a slot ending in _data feeds rows to its namesake. The time zone
// belongs to the whole process: initTestCase sets it once, and a test that changes it must put it
// back.
class TestAppLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A zone with summer time and, before 1893, an offset of minutes and seconds.
        qputenv("TZ", "Europe/Rome");
        // Makes the C library read TZ again. The comparison after it proves that Qt took the zone
        // up too: noon on 1 July must lie 7200 s, two hours, ahead of UTC.
        tzset();
        QCOMPARE(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
    }

    void lineFormatAndHeader()
    {
        LogFixture fx;
        // Before init() the paths are empty optionals, the tail is a fixed message and the folder
        // cannot be opened.
        QVERIFY(!fx.log().folderPath());
        QVERIFY(!fx.log().filePath());
        QCOMPARE(fx.log().getTail(), QStringLiteral("Log non disponibile."));
        QVERIFY(!fx.log().openFolder());

        fx.log().init();
        QCOMPARE(*fx.log().filePath(), fx.logFile());
        QCOMPARE(*fx.log().folderPath(), fx.logDir());
        // Separates the two times: the header keeps 09:05:03.042, the moment of init(), while both
        // lines carry 09:05:04.042.
        fx.clock->advanceMs(1000);
        fx.log().log(QStringLiteral("Coda: 3 elementi\nseconda riga"), QStringLiteral("SYNC"));
        fx.log().logError(QStringLiteral("Login fallito"), QStringLiteral("TimeoutException"),
                          QStringLiteral("scaduto"), QString(), QStringLiteral("AUTH"));
        // Compares the whole file, so the blank line before the header counts as well. A line feed
        // inside a message passes through unchanged, leaving "seconda riga" without a stamp, and
        // an empty stack adds nothing after the error line.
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
        // Moves init() well away from the early lines: 201 ms of loop and 60 s give a header at
        // 09:06:03.243. The header comes first in the file although the held lines below it keep
        // their earlier times.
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
        // The first log stays alive, so its lines must be on disk before the second one opens the
        // same file.
        fx.log().flush();
        LogFixture second; // a second process start on the same folder
        // Must come before init(), which settles the folder.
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
        // The limit itself is still allowed: only a file strictly larger than kMaxBytes is
        // rotated.
        QTest::newRow("exactly the limit") << AppLog::kMaxBytes << false;
        QTest::newRow("one byte more") << AppLog::kMaxBytes + 1 << true;
    }
    void rotation()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        LogFixture fx;
        writeBytes(fx.logFile(), size, 'x');
        // With a backup already there, rotation has to replace it. A plain rename that refuses an
        // existing target would leave these 10 bytes and fail the larger row.
        writeBytes(fx.logFile() + QStringLiteral(".1"), 10, 'o'); // an older backup
        fx.log().init();
        fx.log().flush();
        const QFileInfo backup(fx.logFile() + QStringLiteral(".1"));
        // After a rotation the backup is the old log, kMaxBytes + 1 bytes; otherwise it is still
        // the 10-byte file.
        QCOMPARE(backup.size(), rotated ? size : qint64(10));
        const QString text = fx.read();
        QCOMPARE(text.startsWith(QStringLiteral("\n===== AVVIO APP ")), rotated);
        // Without rotation the header is appended after the filler, so the file grows past its
        // first size. After rotation the new file holds the header alone and is far smaller.
        QCOMPARE(QFileInfo(fx.logFile()).size() > size, !rotated);
    }

    // The log names referees and the user: its folder and files are the user's only, whether
    // new, left looser by an earlier version, or made again by the rotation.
    void privateToTheUser_data()
    {
        QTest::addColumn<bool>("esistenti");
        // Rotation needs an existing oversized file, so the pair false and true has no row.
        QTest::addColumn<bool>("ruota");
        QTest::newRow("new folder and file") << false << false;
        QTest::newRow("left 0755 and 0644") << true << false;
        QTest::newRow("rotated at start") << true << true;
    }
    void privateToTheUser()
    {
#ifdef Q_OS_WIN
        QSKIP("no mode bits on Windows");
#else
        QFETCH(bool, esistenti);
        QFETCH(bool, ruota);
        LogFixture fx;
        // Under 022 a plainly created folder would get 0755 and a file 0644, so the strict modes
        // checked below must come from the log, whatever mask the runner has. The mask is
        // process-wide and is restored before the comparisons, which may leave the test early.
        const mode_t prima = ::umask(022);
        if (esistenti) {
            writeBytes(fx.logFile(), ruota ? AppLog::kMaxBytes + 1 : 10, 'x');
            // Sets 0644 on the file, and the next call 0755 on its folder, the looser modes the
            // log has to tighten.
            QFile::setPermissions(fx.logFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            QFile::setPermissions(fx.logDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                   | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        fx.log().init();
        fx.log().log(QStringLiteral("Arbitro Mario Rossi"), QStringLiteral("TEST"));
        fx.log().flush();
        ::umask(prima);
        // Gives the permission bits alone, or -1 when the path cannot be examined, so a missing
        // file fails the comparison instead of passing unnoticed.
        const auto bits = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        QCOMPARE(bits(fx.logDir()), 0700);
        QCOMPARE(bits(fx.logFile()), 0600);
        if (ruota)
            QCOMPARE(bits(fx.logFile() + QStringLiteral(".1")), 0600);
#endif
    }

    void emptyAppDataUsesApplicationSupport()
    {
        LogFixture fx;
        fx.platform->fakeFolders->appData.clear();
        fx.log().init();
        // The fallback puts "logs" directly under the application support folder, without the
        // "Orvento" level. The fixture's own logDir() does not describe this case, as it builds on
        // appData.
        QCOMPARE(*fx.log().folderPath(),
                 QDir(fx.platform->fakeFolders->applicationSupport()).filePath(QStringLiteral("logs")));
        QVERIFY(QFileInfo::exists(*fx.log().filePath()));
    }

    void unwritableFolderLeavesTheLogUninitialised()
    {
        LogFixture fx;
        const QString blocker = QDir(fx.platform->dir.path()).filePath(QStringLiteral("blocked"));
        // A file in the way stops folder creation for every user, even root, whom mode bits would
        // not stop.
        writeBytes(blocker, 1, 'x'); // a file where the folder should be
        fx.platform->fakeFolders->appData = blocker;
        fx.log().log(QStringLiteral("prima"), QStringLiteral("LOG"));
        fx.log().init();
        QVERIFY(!fx.log().isInitialised());
        QCOMPARE(fx.log().getTail(), QStringLiteral("Log non disponibile."));
        // A later attempt may succeed, and the held line is written then.
        fx.platform->fakeFolders->appData = QDir(fx.platform->dir.path()).filePath(QStringLiteral("ok"));
        // The failed attempt must neither discard the held line nor block another init().
        // getTail() waits for the writer, so no flush is needed.
        fx.log().init();
        QVERIFY(fx.log().getTail().contains(QStringLiteral("[LOG] prima")));
    }

    void tail_data()
    {
        QTest::addColumn<int>("size");
        // 3000 characters are returned whole. With 3001 the tail is cut to the last 3000 behind a
        // marker, here losing just the header's leading line feed.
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
        // The header's length varies with the kernel name, so it is measured and the body makes up
        // the difference.
        const QString header = fx.read();
        // Fill the file to `size` characters in all (the header's line feed included).
        QFile f(fx.logFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
        // This letter takes two bytes in UTF-8, so the file has far more bytes than characters. A
        // limit counted in bytes would cut the 3000 row, which must come back whole. The final Z
        // shows that the end of the file is the part kept.
        QString body(size - header.size(), QChar(0x00e8));
        body[body.size() - 1] = QLatin1Char('Z');
        f.write(body.toUtf8());
        f.close();
        const QString tail = fx.log().getTail();
        if (size <= 3000) {
            QCOMPARE(tail, header + body);
        } else {
            QVERIFY(tail.startsWith(QStringLiteral("...\n")));
            // Four characters for the three dots and their line feed, then the 3000 kept.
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
        // The log is obtained here, on the test's thread, so the worker only calls log() and never
        // the provider scope.
        AppLog* log = &fx.log();
        std::unique_ptr<QThread> worker(QThread::create([log] {
            for (int i = 0; i < 50; ++i)
                log->log(QStringLiteral("dal thread %1").arg(i), QStringLiteral("TABELLONE"));
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_VERIFY(fx.read().contains(QStringLiteral("[TABELLONE] dal thread 49\n")));
        const QString text = fx.read();
        // The line feed in each pattern keeps "3" from matching 30 to 39.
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
        // The stack is one entry with a single stamp and tag: its second frame follows the line
        // feed directly.
        QVERIFY(text.contains(QStringLiteral("[ERR] #1 frame\n#2 frame")));
        QVERIFY(text.contains(QStringLiteral("#12 frame\n")));
        QVERIFY(!text.contains(QStringLiteral("#13 frame")));
        // Without a stack: one line only.
        LogFixture other;
        other.log().init();
        other.log().logError(QStringLiteral("x"), std::logic_error("y"));
        // Three line feeds: the blank line before the header, the header and the error line. An
        // empty stack entry would add a fourth.
        QCOMPARE(other.read().count(QLatin1Char('\n')), 3);
    }

    // The stamp equals Qt's local time around both changes of the year, in the hour that comes
    // twice, in odd years and at a change of offset inside a quarter of an hour.
    void stamp_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::newRow("epoch") << qint64(0);
        // One millisecond before the epoch is 00:59:59.999 local time. Division that rounds
        // towards zero instead of down would get it wrong.
        QTest::newRow("before the epoch") << qint64(-1);
        QTest::newRow("summer time starts, just before") << utcMs(2026, 3, 29, 0, 59, 59, 999);
        QTest::newRow("summer time starts") << utcMs(2026, 3, 29, 1, 0);
        QTest::newRow("summer time ends, just before") << utcMs(2026, 10, 25, 0, 59, 59, 999);
        QTest::newRow("summer time ends") << utcMs(2026, 10, 25, 1, 0);
        // 00:30 UTC is 02:30 in summer time and 01:30 UTC is 02:30 in winter time, so this row and
        // the next expect the same text from different offsets.
        QTest::newRow("the hour that comes twice, first") << utcMs(2026, 10, 25, 0, 30, 0, 7);
        QTest::newRow("the hour that comes twice, second") << utcMs(2026, 10, 25, 1, 30, 0, 7);
        QTest::newRow("leap day") << utcMs(2024, 2, 29, 23, 15, 1, 500);
        // 23:30 UTC is already the next local day, which must be 1 March: a wrong leap rule would
        // print 29 February.
        QTest::newRow("2100 is not a leap year") << utcMs(2100, 2, 28, 23, 30);
        QTest::newRow("after 2038") << utcMs(2040, 7, 4, 10, 11, 12, 13);
        QTest::newRow("new year, local") << utcMs(2026, 12, 31, 23, 0);
        // The offset was 49 min 56 s, so 22:25:03.001 UTC reads 23:14:59.001: local quarter hours
        // do not line up with UTC ones.
        QTest::newRow("Rome mean time (1893)") << utcMs(1893, 10, 31, 22, 25, 3, 1);
        QTest::newRow("Rome mean time ends") << utcMs(1893, 10, 31, 23, 0);
        QTest::newRow("year 1000") << utcMs(1000, 1, 1, 12, 0);
        QTest::newRow("year 999") << utcMs(999, 12, 31, 12, 0);
        QTest::newRow("year 9999") << utcMs(9999, 12, 31, 12, 0, 0, 999);
        QTest::newRow("year 10000") << utcMs(10000, 1, 2, 0, 0);
        QTest::newRow("year 1") << utcMs(1, 6, 1, 0, 0);
        QTest::newRow("before year 1") << utcMs(-5, 6, 1, 0, 0);
    }
    void stamp()
    {
        QFETCH(qint64, ms);
        const QString expected = QDateTime::fromMSecsSinceEpoch(ms).toString(kStampFormat);
        QCOMPARE(AppLog::Stamp().text(ms), expected);
        // Static, so it lives through all the rows and meets jumps of centuries in both
        // directions. The repeated call checks that asking for the same instant again changes
        // nothing.
        static AppLog::Stamp kept; // one that remembers the row before
        QCOMPARE(kept.text(ms), expected);
        QCOMPARE(kept.text(ms), expected);
    }

    // One stamp walking through the days of both changes, as a running log would.
    void stampFollowsTheClockThroughTheChanges()
    {
        AppLog::Stamp stamp;
        for (const qint64 from : {utcMs(2026, 3, 28, 12, 0), utcMs(2026, 10, 24, 12, 0)}) {
            // From noon to noon across the change. The odd 13 ms shifts each step against the
            // minute, so seconds and milliseconds vary along the way.
            for (qint64 ms = from; ms < from + 24 * 3600 * 1000; ms += 7 * 60 * 1000 + 13)
                QCOMPARE(stamp.text(ms), QDateTime::fromMSecsSinceEpoch(ms).toString(kStampFormat));
        }
    }

    // A zone whose summer time starts and ends off a quarter hour: the quarter that holds the
    // change still gets each instant right.
    void stampWithAChangeOffAQuarterHour()
    {
        // A POSIX rule, where -1 means one hour ahead of UTC. Summer time starts at 02:07:30
        // standard time and ends at 03:07:30 summer time, both 01:07:30 UTC.
        qputenv("TZ", "XST-1XDT,M3.5.0/2:07:30,M10.5.0/3:07:30");
        tzset();
        // A failed comparison returns from the test at once; the guard still gives the later tests
        // their zone back.
        const auto restore = qScopeGuard([] {
            qputenv("TZ", "Europe/Rome");
            tzset();
        });
        AppLog::Stamp stamp;
        for (const qint64 change : {utcMs(2026, 3, 29, 1, 7, 30), utcMs(2026, 10, 25, 1, 7, 30)}) {
            // Proves that Qt sees the change at exactly this millisecond. Without it, a rule the
            // system ignored would let the walk below pass for nothing.
            QVERIFY(QDateTime::fromMSecsSinceEpoch(change - 1).offsetFromUtc()
                    != QDateTime::fromMSecsSinceEpoch(change).offsetFromUtc());
            // The steps of 61.001 s pass over the change itself, landing 20.961 s before it and
            // 40.040 s after it. The loop that follows tests the two instants on either side, and
            // makes the stamp go back in time.
            for (qint64 ms = change - 40 * 60 * 1000; ms < change + 40 * 60 * 1000; ms += 61 * 1000 + 1)
                QCOMPARE(stamp.text(ms), QDateTime::fromMSecsSinceEpoch(ms).toString(kStampFormat));
            for (const qint64 ms : {change - 1, change})
                QCOMPARE(stamp.text(ms), QDateTime::fromMSecsSinceEpoch(ms).toString(kStampFormat));
        }
    }

    // The line's time is the injected clock's, whatever it says.
    void stampFollowsTheInjectedClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("winter") << QDateTime(QDate(2026, 1, 10), QTime(18, 30, 0, 5));
        QTest::newRow("summer") << QDateTime(QDate(2026, 7, 10), QTime(8, 0, 59, 999));
        // Local 02:30 is ambiguous here, but both readings print the same text.
        QTest::newRow("the hour that comes twice") << QDateTime(QDate(2026, 10, 25), QTime(2, 30));
        QTest::newRow("year 12000") << QDateTime(QDate(12000, 5, 6), QTime(7, 8, 9));
    }
    void stampFollowsTheInjectedClock()
    {
        QFETCH(QDateTime, now);
        LogFixture fx;
        fx.clock->set(now);
        fx.log().init();
        fx.log().log(QStringLiteral("adesso"), QStringLiteral("LOG"));
        QVERIFY2(fx.read().endsWith(now.toString(kStampFormat) + QStringLiteral(" [LOG] adesso\n")), qPrintable(fx.read()));
    }

    // Lines from several threads at once: each thread's lines in its order, none lost, and a
    // flush on a worker sees everything it logged before.
    void linesFromManyThreads()
    {
        LogFixture fx;
        fx.log().init();
        AppLog* log = &fx.log();
        // Written by worker 0 alone and read only after every worker has been waited for, so it
        // needs no lock.
        QString seenByWorker;
        std::vector<std::unique_ptr<QThread>> workers;
        for (int w = 0; w < 3; ++w) {
            workers.emplace_back(QThread::create([log, w, &seenByWorker, file = fx.logFile()] {
                for (int i = 0; i < 300; ++i)
                    log->log(QStringLiteral("t%1 n%2").arg(w).arg(i), QStringLiteral("T"));
                if (w == 0) {
                    log->flush();
                    QFile f(file);
                    if (f.open(QIODevice::ReadOnly))
                        seenByWorker = QString::fromUtf8(f.readAll());
                }
            }));
        }
        for (auto& t : workers)
            t->start();
        // The test's own thread is the fourth source and logs while the workers run.
        for (int i = 0; i < 300; ++i)
            fx.log().log(QStringLiteral("ui n%1").arg(i), QStringLiteral("T"));
        for (auto& t : workers)
            QVERIFY(t->wait(10000));
        QVERIFY(seenByWorker.contains(QStringLiteral("[T] t0 n299\n")));
        const QStringList lines = fx.read().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header plus 300 lines from each of four threads, 1201 in all. Skipping empty parts
        // removes the blank first line and the piece after the last line feed.
        QCOMPARE(lines.size(), 1 + 4 * 300);
        QHash<QString, int> next;
        for (const QString& line : lines.mid(1)) {
            // A line ending "[T] t0 n5" splits into "t0" and "5".
            const QStringList parts = line.section(QStringLiteral("[T] "), 1).split(QStringLiteral(" n"));
            QCOMPARE(parts.size(), 2);
            // Each source's counter starts at 0 and must match the number read, so a lost, doubled
            // or swapped line fails at once, while sources may interleave freely.
            QCOMPARE(parts[1].toInt(), next[parts[0]]++);
        }
        QCOMPARE(next.size(), 4);
    }

    // A line built later is built on the writer, takes its place in call order with the time of
    // its call, and one that cannot be built is left out without harm to the others.
    void linesBuiltLater()
    {
        LogFixture fx;
        fx.log().init();
        QThread* builtOn = nullptr;
        fx.log().log(QStringLiteral("uno"), QStringLiteral("LOG"));
        // The function runs on the writer, so builtOn may be read only after fx.read() has
        // flushed.
        fx.log().logLater(QStringLiteral("HTTP"), [&builtOn] {
            builtOn = QThread::currentThread();
            return QStringLiteral("due");
        });
        // Moved while "due" may still be waiting to be built: its stamp must stay 03.042, the time
        // of the call.
        fx.clock->advanceMs(2000);
        fx.log().logLater(QStringLiteral("HTTP"), []() -> QString { throw std::runtime_error("no"); });
        fx.log().log(QStringLiteral("tre"), QStringLiteral("LOG"));
        const QString text = fx.read();
        QVERIFY2(text.endsWith(QStringLiteral("2026-03-07 09:05:03.042 [LOG] uno\n"
                                              "2026-03-07 09:05:03.042 [HTTP] due\n"
                                              "2026-03-07 09:05:05.042 [LOG] tre\n")),
                 qPrintable(text));
        QVERIFY(builtOn);
        QVERIFY(builtOn != QThread::currentThread());
    }

    // The end of the log's life writes what is still queued, held lines included.
    void shutdownWritesWhatIsQueued()
    {
        LogFixture fx;
        fx.log().init();
        for (int i = 0; i < 100; ++i)
            fx.log().log(QStringLiteral("riga %1").arg(i), QStringLiteral("LOG"));
        fx.log().logLater(QStringLiteral("LOG"), [] { return QStringLiteral("ultima"); });
        const QString file = fx.logFile();
        // No flush before this: the log itself must write out its queue as it is destroyed.
        fx.scope.reset();
        // Read directly, because fx.read() would ask the scope, now gone, for the log.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("[LOG] riga 99\n")));
        QVERIFY(text.endsWith(QStringLiteral("[LOG] ultima\n")));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAppLog)
#include "test_app_log.moc"
