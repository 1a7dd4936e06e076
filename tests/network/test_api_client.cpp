#include "core/network/api_client.h"
#include "core/network/net_log.h"
#include "fake_platform.h"
#include "fake_server.h"

#include <qcoro/qcorotask.h>

#include <QtTest>

class TestApiClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void getCarriesUserAgent()
    {
        TestScope s(1.0);
        FakeServer server;
        server.reply(QStringLiteral("/a"), FakeResponse::text("ciao"));
        auto& api = s->get<ApiClient>();
        api.initUserAgent();
        const ApiResult r = QCoro::waitFor(api.get(QUrl(server.url(QStringLiteral("/a")))));
        QVERIFY(r.ok());
        QCOMPARE(r.response.statusCode, 200);
        QCOMPARE(r.response.testo(), QStringLiteral("ciao"));
        QCOMPARE(server.requests().first().header("User-Agent"),
                 QByteArray("OrventoDastrel/" ORVENTO_TEST_VERSION " (Windows; 10.0.22631)"));
    }
};

QTEST_MAIN(TestApiClient)
#include "test_api_client.moc"
