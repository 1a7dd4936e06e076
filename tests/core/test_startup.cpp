// The real program: started offscreen with its own APPDATA, it stays up and writes its log.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void programStartsAndLogs()
    {
        const QString binaryDir = qEnvironmentVariable("ORVENTO_BINARY_DIR");
        QVERIFY2(!binaryDir.isEmpty(), "ORVENTO_BINARY_DIR is not set");
        const QString program = QDir(binaryDir).filePath(QStringLiteral("bin/orvento"));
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

        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
