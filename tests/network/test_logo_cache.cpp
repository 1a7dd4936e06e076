#include "core/network/platform_logo_service.h"
#include "providers/auth_provider.h"
#include "fake_platform.h"
#include "fake_server.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>

#include <qcoro/qcorotask.h>

namespace {

const QByteArray kPng("\x89PNG\r\n\x1a\nlogo", 12);

QStringList allFiles(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TestLogoCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void downloadedOnceThenFromCache()
    {
        TestScope s(1.0);
        FakeServer server;
        server.reply(QStringLiteral("/img/Logo_Volley Lombardia.png"), FakeResponse::text(kPng, 200, "image/png"));
        auto& logos = s->get<PlatformLogoService>();
        logos.setCentralServer(server.baseUrl());
        QVERIFY(!logos.getCachedLogoPath(QStringLiteral("Volley Lombardia")));

        const auto path = QCoro::waitFor(logos.downloadAndCacheLogo(QStringLiteral("Volley Lombardia")));
        QVERIFY(path.has_value());
        QCOMPARE(*path, QDir(s.platform->fakeFolders->documents()).filePath(QStringLiteral("logos/Logo_Volley Lombardia.png")));
        QFile f(*path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), kPng);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/img/Logo_Volley%20Lombardia.png"));
        QVERIFY(!server.requests().first().header("User-Agent").startsWith("OrventoDastrel"));

        QCOMPARE(logos.getCachedLogoPath(QStringLiteral("Volley Lombardia")), path);
        QCOMPARE(QCoro::waitFor(logos.downloadAndCacheLogo(QStringLiteral("Volley Lombardia"))), path);
        QCOMPARE(server.requests().size(), 1);
    }

    void noFileWithoutALogo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("missing");
        QTest::newRow("200 empty") << 200 << QByteArray();
        QTest::newRow("500") << 500 << kPng;
    }
    void noFileWithoutALogo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        TestScope s(1.0);
        FakeServer server;
        server.reply(QStringLiteral("/img/Logo_P.png"), FakeResponse::text(body, status, "image/png"));
        auto& logos = s->get<PlatformLogoService>();
        logos.setCentralServer(server.baseUrl());
        QVERIFY(!QCoro::waitFor(logos.downloadAndCacheLogo(QStringLiteral("P"))));
        QVERIFY(allFiles(s.platform->dir.path()).isEmpty());
        // Tried again next time.
        server.reply(QStringLiteral("/img/Logo_P.png"), FakeResponse::text(kPng, 200, "image/png"));
        QVERIFY(QCoro::waitFor(logos.downloadAndCacheLogo(QStringLiteral("P"))));
    }

    // A name from the platform list never chooses where a file goes.
    void unsafeNameWritesNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << "../../evil";
        QTest::newRow("dots alone") << "..";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("drive prefix") << "C:evil";
        QTest::newRow("forbidden character") << "x?y";
        QTest::newRow("control character") << QStringLiteral("a\nb");
    }
    void unsafeNameWritesNoFile()
    {
        QFETCH(QString, name);
        TestScope s(1.0);
        FakeServer server;
        server.onOther([](const FakeRequest&) { return FakeResponse::text(kPng, 200, "image/png"); });
        auto& logos = s->get<PlatformLogoService>();
        logos.setCentralServer(server.baseUrl());
        QVERIFY(!PlatformLogoService::isSafeName(name));
        QVERIFY(!QCoro::waitFor(logos.downloadAndCacheLogo(name)));
        QVERIFY(!logos.getCachedLogoPath(name));
        QVERIFY(server.requests().isEmpty());
        QVERIFY(allFiles(s.platform->dir.path()).isEmpty());
    }

    void providerFollowsThePlatformName()
    {
        TestScope s(1.0);
        FakeServer server;
        server.reply(QStringLiteral("/img/Logo_A.png"), FakeResponse::text(kPng, 200, "image/png"));
        s->get<PlatformLogoService>().setCentralServer(server.baseUrl());
        auto& provider = s->get<PlatformLogoProvider>();
        QSignalSpy changed(&provider, &PlatformLogoProvider::changed);

        provider.setPlatformName(QStringLiteral("Utilizzo Anonimo"));
        QVERIFY(!provider.state());
        provider.setPlatformName(QStringLiteral("A"));
        QTRY_VERIFY(provider.state().has_value());
        QVERIFY(provider.state()->endsWith(QStringLiteral("/logos/Logo_A.png")));
        provider.setPlatformName(std::nullopt);
        QVERIFY(!provider.state());
        provider.setPlatformName(QStringLiteral("A")); // from the cache now
        QTRY_VERIFY(provider.state().has_value());
        QCOMPARE(server.requests().size(), 1);
    }

    // The holder follows the session's platform; other session changes leave the logo alone, so a
    // logo that could not be downloaded is not asked for again until the platform changes.
    void providerWatchesTheSessionPlatform()
    {
        TestScope s(1.0);
        FakeServer server;
        s->get<PlatformLogoService>().setCentralServer(server.baseUrl());
        auto& auth = s->get<AuthNotifier>();
        auto& provider = s->get<PlatformLogoProvider>();
        QVERIFY(!provider.state());

        AuthState state;
        state.piattaforma = Piattaforma{};
        state.piattaforma->nome = QStringLiteral("B");
        state.piattaforma->dominio = QStringLiteral("https://b.it");
        auth.publish(state);
        QTRY_COMPARE(server.count(QStringLiteral("/img/Logo_B.png")), 1); // 404: no logo
        QTRY_VERIFY(!provider.isLoading());
        QVERIFY(!provider.state());
        state.isLoading = true;
        auth.publish(state);
        QTest::qWait(50);
        QCOMPARE(server.count(QStringLiteral("/img/Logo_B.png")), 1);

        server.reply(QStringLiteral("/img/Logo_C.png"), FakeResponse::text(kPng, 200, "image/png"));
        state.piattaforma->nome = QStringLiteral("C");
        auth.publish(state);
        QTRY_VERIFY(provider.state().has_value());
        QVERIFY(provider.state()->endsWith(QStringLiteral("Logo_C.png")));
    }
};

QTEST_MAIN(TestLogoCache)
#include "test_logo_cache.moc"
