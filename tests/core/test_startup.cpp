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

// The shared objects mapped into a running process.
QStringList librerieCaricate(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> out;
    for (const QByteArray& riga : maps.readAll().split('\n')) {
        const qsizetype slash = riga.indexOf('/');
        if (slash >= 0 && riga.contains(".so"))
            out.insert(QFileInfo(QString::fromLocal8Bit(riga.mid(slash))).fileName());
    }
    return out.values();
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void programStartsAndLogs()
    {
        QVERIFY2(!binaryDir().isEmpty(), "ORVENTO_BINARY_DIR is not set");
        const QString program = QDir(binaryDir()).filePath(QStringLiteral("bin/orvento"));
        QVERIFY(QFileInfo::exists(program));

        QTemporaryDir appData;
        QVERIFY(appData.isValid());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), appData.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {});
        QVERIFY(process.waitForStarted(5000));

        const QString log = QDir(appData.path()).filePath(QStringLiteral("Orvento/logs/referto.log"));
        auto logText = [&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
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

        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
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
