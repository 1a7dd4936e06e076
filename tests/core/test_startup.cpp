// The real program: started offscreen with its own APPDATA, it stays up and writes its log, with
// no more loaded than the start needs; its library shows the host nothing but the entry points.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString binaryDir()
{
    return qEnvironmentVariable("ORVENTO_BINARY_DIR");
}

// The names of the shared objects in a memory map (the text of /proc/<pid>/maps).
QStringList librerie(const QByteArray& maps)
{
    QSet<QString> out;
    for (const QByteArray& riga : maps.split('\n')) {
        const qsizetype slash = riga.indexOf('/');
        if (slash >= 0 && riga.contains(".so"))
            out.insert(QFileInfo(QString::fromLocal8Bit(riga.mid(slash))).fileName());
    }
    return out.values();
}

// The shared objects mapped into a running process.
QStringList librerieCaricate(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    return librerie(maps.readAll());
}

// The real program, started offscreen with its own APPDATA (and the extra environment given).
void avvia(QProcess& process, const QTemporaryDir& appData, const QProcessEnvironment& extra = {})
{
    const QString program = QDir(binaryDir()).filePath(QStringLiteral("bin/orvento"));
    QVERIFY(QFileInfo::exists(program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appData.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    QVERIFY(process.waitForStarted(5000));
}

QString testoLog(const QTemporaryDir& appData)
{
    QFile f(QDir(appData.path()).filePath(QStringLiteral("Orvento/logs/referto.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void ferma(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void programStartsAndLogs()
    {
        QVERIFY2(!binaryDir().isEmpty(), "ORVENTO_BINARY_DIR is not set");
        QTemporaryDir appData;
        QVERIFY(appData.isValid());
        QProcess process;
        avvia(process, appData);
        auto logText = [&] { return testoLog(appData); };
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("===== AVVIO APP ")), 5000);
        // It lives on (the splash alone lasts 3 seconds).
        QVERIFY(!process.waitForFinished(2000));
        QCOMPARE(process.state(), QProcess::Running);
        QVERIFY(!logText().contains(QStringLiteral("[ERR]")));

        // Up and drawn, without the libraries that only later actions need: the PDF-reading stack
        // (the team-list import loads it) and the scoreboard's HTTP server with its TLS stack
        // (loaded when the scoreboard is switched on). The application library is loaded (the
        // check reads the right process).
        const QStringList librerie = librerieCaricate(process.processId());
        QVERIFY2(librerie.contains(QStringLiteral("libapp.so")), qPrintable(librerie.join(u' ')));
        for (const QString& l : librerie) {
            for (const char* tardiva : {"libpoppler", "liblettore_pdf", "libnss3", "libopenjp2", "libmicrohttpd", "libgnutls"})
                QVERIFY2(!l.startsWith(QLatin1String(tardiva)), qPrintable(l));
        }
        ferma(process);
    }

    // The first frame waits for nothing that it does not show: the SQLite driver plug-in, the
    // network configuration (the TLS plug-in with libssl, and the system's roots) and libcrypto
    // come after it. Those steps still run at once: the driver is loaded and the configuration
    // written to the log while the splash is up.
    void firstFrameComesBeforeTheDeferredSteps()
    {
        QTemporaryDir appData;
        QVERIFY(appData.isValid());
        const QString mappa = QDir(appData.path()).filePath(QStringLiteral("mappa-primo-frame"));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("LD_PRELOAD"),
                     QDir(binaryDir()).filePath(QStringLiteral("tests/libtest_first_frame_probe.so")));
        extra.insert(QStringLiteral("ORVENTO_TEST_FIRST_FRAME_MAPS"), mappa);
        // In the sanitized build the probe comes before the sanitizer's runtime.
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        extra.insert(QStringLiteral("ASAN_OPTIONS"),
                     (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
        QProcess process;
        avvia(process, appData, extra);

        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(mappa), 10000);
        QFile f(mappa);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList alPrimoFrame = librerie(f.readAll());
        QVERIFY2(alPrimoFrame.contains(QStringLiteral("libapp.so")), qPrintable(alPrimoFrame.join(u' ')));
        for (const QString& l : alPrimoFrame) {
            for (const char* dopo : {"libqsqlite", "libqopensslbackend", "libssl", "libcrypto"})
                QVERIFY2(!l.startsWith(QLatin1String(dopo)), qPrintable(l));
        }

        QTRY_VERIFY_WITH_TIMEOUT(testoLog(appData).contains(QStringLiteral("[NET] ")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(librerieCaricate(process.processId()).contains(QStringLiteral("libqsqlite.so")), 10000);
        QCOMPARE(process.state(), QProcess::Running);
        ferma(process);
    }

    // The library's dynamic symbol table: every C entry point that the interface header declares,
    // and nothing else (no C++ internals for the loader to resolve at every start).
    void libraryExportsOnlyTheEntryPoints()
    {
        QFile header(QDir(qEnvironmentVariable("ORVENTO_SOURCE_DIR")).filePath(QStringLiteral("src/app/api/orvento_app.h")));
        QVERIFY(header.open(QIODevice::ReadOnly));
        QSet<QString> dichiarate;
        static const QRegularExpression entrata(QStringLiteral("ORVENTO_APP_API\\s+[^;(]*?\\b(orvento_app_\\w+)\\s*\\("));
        for (auto it = entrata.globalMatch(QString::fromUtf8(header.readAll())); it.hasNext();)
            dichiarate.insert(it.next().captured(1));
        QVERIFY(dichiarate.size() >= 4);
        QVERIFY(dichiarate.contains(QStringLiteral("orvento_app_create")));

        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        QDir(binaryDir()).filePath(QStringLiteral("bin/data/libapp.so"))});
        QVERIFY(nm.waitForFinished(30000));
        QCOMPARE(nm.exitCode(), 0);
        QSet<QString> esportate;
        for (const QByteArray& riga : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> campi = riga.simplified().split(' ');
            if (campi.size() == 3)
                esportate.insert(QString::fromLatin1(campi.at(2)));
        }
        QCOMPARE(esportate, dichiarate);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
