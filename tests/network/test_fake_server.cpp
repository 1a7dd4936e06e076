#include "fake_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

// The fake server itself: what later tests rely on when they script it.
class TestFakeServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsAndAnswersFromScript()
    {
        FakeServer server;
        server.on(QStringLiteral("/Orvento/Sync.asp"), [](const FakeRequest& r) {
            return FakeResponse::json("{\"SincroId\":\"" + r.queryValue(QStringLiteral("SincroId")).toUtf8() + "\"}");
        });
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(server.url(QStringLiteral("/Orvento/Sync.asp?SincroId=7&x=a+b%20c"))));
        req.setRawHeader("X-Test", "1");
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        QNetworkReply* reply = nam.post(req, QByteArray("k=v"));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(reply->readAll(), QByteArray("{\"SincroId\":\"7\"}"));
        QCOMPARE(server.requests().size(), 1);
        const FakeRequest r = server.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/Orvento/Sync.asp?SincroId=7&x=a+b%20c"));
        QCOMPARE(r.path, QStringLiteral("/Orvento/Sync.asp"));
        QCOMPARE(r.queryValue(QStringLiteral("x")), QStringLiteral("a b c"));
        QCOMPARE(r.header("x-test"), QByteArray("1"));
        QCOMPARE(r.body, QByteArray("k=v"));
        QCOMPARE(r.formFields().value(QStringLiteral("k")), QStringLiteral("v"));
        reply->deleteLater();
    }

    void unscriptedPathIs404AndDropCloses()
    {
        FakeServer server;
        server.reply(QStringLiteral("/drop"), FakeResponse::dropped());
        QNetworkAccessManager nam;
        QNetworkReply* a = nam.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/nothing")))));
        QSignalSpy doneA(a, &QNetworkReply::finished);
        QVERIFY(doneA.wait(5000));
        QCOMPARE(a->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QNetworkReply* b = nam.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/drop")))));
        QSignalSpy doneB(b, &QNetworkReply::finished);
        QVERIFY(doneB.wait(5000));
        QVERIFY(b->error() != QNetworkReply::NoError);
        QVERIFY(!b->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        // Qt may send an idempotent request once more on a kept-alive connection that closed.
        QVERIFY(server.count(QStringLiteral("/drop")) >= 1);
    }

    void tlsListenerServesWhenCertificateTrusted()
    {
        FakeServer server;
        QVERIFY(server.listenTls());
        server.reply(QStringLiteral("/p"), FakeResponse::text("ok"));
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(server.tlsUrl(QStringLiteral("/p"))));
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates({FakeServer::certificate()});
        req.setSslConfiguration(conf);
        QNetworkReply* reply = nam.get(req);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("ok"));
        QVERIFY(server.requests().first().tls);
    }
};

QTEST_MAIN(TestFakeServer)
#include "test_fake_server.moc"
