#include "fake_connectivity.h"
#include "fake_platform.h"
#include "platform/native_plugins.h"
#include "providers/connectivity_provider.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(NetworkType)

namespace {

struct Fixture {
    explicit Fixture(double scale = 0.001)
        : s(scale)
    {
    }
    TestScope s;
    std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
    std::shared_ptr<FakeHostResolver> resolver = std::make_shared<FakeHostResolver>();
    ConnectivityProvider* make()
    {
        auto* p = new ConnectivityProvider(*s, monitor, resolver);
        s->provide(p);
        return p;
    }
};

} // namespace

class TestConnectivity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The system monitor asks the host's plug-in when one is registered; without one (a library
    // used without its host) it reads the machine's interfaces.
    void systemMonitorUsesThePlugin()
    {
        const QString channel = QStringLiteral(ORVENTO_PLUGIN_CONNECTIVITY);
        if (!NativePlugins::has(channel)) {
            const auto kinds = createConnectivityMonitor()->check();
            QVERIFY(kinds.has_value());
            QVERIFY(!kinds->isEmpty()); // at least "none"
        }
        static QByteArray answer;
        NativePlugins::registerHandler(
            channel,
            [](const char* method, const char*, char* reply, int size, void*) -> int {
                if (qstrcmp(method, "check") != 0 || answer.isEmpty())
                    return 1;
                qstrncpy(reply, answer.constData(), static_cast<size_t>(size));
                return 0;
            },
            nullptr);
        answer = "[\"wifi\",\"vpn\"]";
        QCOMPARE(createConnectivityMonitor()->check(), (QStringList{"wifi", "vpn"}));
        answer.clear(); // the plug-in fails: the monitor cannot be asked
        QVERIFY(!createConnectivityMonitor()->check());
    }

    void mapping_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("internet");
        QTest::addColumn<NetworkType>("type");
        QTest::newRow("no adapter, a name resolves") << QStringList{} << true << NetworkType::ethernet;
        QTest::newRow("no adapter, nothing resolves") << QStringList{} << false << NetworkType::none;
        QTest::newRow("none reported, internet") << QStringList{"none"} << true << NetworkType::ethernet;
        QTest::newRow("wifi without internet") << QStringList{"wifi"} << false << NetworkType::wifiNoInternet;
        QTest::newRow("wifi and wired") << QStringList{"ethernet", "wifi"} << true << NetworkType::wifi;
        QTest::newRow("mobile before wired") << QStringList{"ethernet", "mobile"} << true << NetworkType::mobile;
        QTest::newRow("vpn") << QStringList{"vpn"} << false << NetworkType::vpn;
        QTest::newRow("bluetooth only, online") << QStringList{"bluetooth"} << true << NetworkType::other;
        QTest::newRow("bluetooth only, offline") << QStringList{"bluetooth"} << false << NetworkType::other;
    }
    void mapping()
    {
        QFETCH(QStringList, kinds);
        QFETCH(bool, internet);
        QFETCH(NetworkType, type);
        const NetworkState s = ConnectivityProvider::mapKinds(kinds, internet);
        QCOMPARE(s.type, type);
        QCOMPARE(s.hasInternet, internet);
    }

    void publishesAtStartAndAtEveryAdapterChange()
    {
        Fixture f(1.0); // no re-check during the test
        auto* p = f.make();
        QSignalSpy changed(p, &ConnectivityProvider::changed);
        QVERIFY(p->isLoading());
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(*p->state(), (NetworkState{NetworkType::ethernet, true}));

        f.monitor->report({QStringLiteral("ethernet")}); // same state: published again
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(*p->state(), (NetworkState{NetworkType::ethernet, true}));

        f.resolver->online = false;
        f.monitor->report({QStringLiteral("wifi")});
        QTRY_COMPARE(changed.size(), 3);
        QCOMPARE(*p->state(), (NetworkState{NetworkType::wifiNoInternet, false}));
    }

    // Offline, the next check follows after 10 s (here 10 ms) and publishes the change it finds;
    // checks that find the same state publish nothing.
    void periodicRechecksPublishOnlyChanges()
    {
        Fixture f(0.001);
        f.resolver->online = false;
        f.monitor->kinds = {QStringLiteral("wifi")};
        auto* p = f.make();
        QSignalSpy changed(p, &ConnectivityProvider::changed);
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(*p->state(), (NetworkState{NetworkType::wifiNoInternet, false}));
        const int checksBefore = f.monitor->checks;
        QTRY_VERIFY(f.monitor->checks >= checksBefore + 3); // re-checked, nothing changed
        QCOMPARE(changed.size(), 1);

        f.resolver->online = true;
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(*p->state(), (NetworkState{NetworkType::wifi, true}));
        const int onlineChecks = f.monitor->checks;
        QTRY_VERIFY(f.monitor->checks >= onlineChecks + 2); // every 60 ms now
        QCOMPARE(changed.size(), 2);
    }

    void monitorThatCannotBeAsked()
    {
        Fixture f(1.0);
        f.monitor->available = false;
        auto* p = f.make();
        QTRY_VERIFY(!p->isLoading());
        QCOMPARE(*p->state(), (NetworkState{NetworkType::ethernet, true}));

        Fixture g(1.0);
        g.monitor->available = false;
        g.resolver->online = false;
        auto* q = g.make();
        QTRY_VERIFY(!q->isLoading());
        QCOMPARE(*q->state(), (NetworkState{NetworkType::none, false}));
    }

    void namesResolved()
    {
        Fixture f(1.0);
        auto* p = f.make();
        QTRY_VERIFY(!p->isLoading());
        QCOMPARE(f.resolver->lookups, QStringList{ConnectivityProvider::kDefaultPublicHost});
        p->setDominioPiattaforma(QStringLiteral("https://portale.federazione.it/base"));
        QCOMPARE(p->namesToResolve(), (QStringList{ConnectivityProvider::kDefaultPublicHost, "portale.federazione.it"}));
        p->setDominioPiattaforma(QStringLiteral("portale.federazione.it"));
        QCOMPARE(p->namesToResolve(), (QStringList{ConnectivityProvider::kDefaultPublicHost, "portale.federazione.it"}));
        p->setDominioPiattaforma(QStringLiteral("https://") + ConnectivityProvider::kDefaultPublicHost);
        QCOMPARE(p->namesToResolve(), QStringList{ConnectivityProvider::kDefaultPublicHost});
    }

    // One look-up that answers is enough, however long the others take; when none answers, the
    // time limit decides.
    void lookupsRaceWithTimeLimit()
    {
        Fixture f(0.001);
        f.resolver->online = false;
        f.resolver->hanging = {ConnectivityProvider::kDefaultPublicHost};
        f.resolver->resolvable = {QStringLiteral("portale.it")};
        auto* p = new ConnectivityProvider(*f.s, f.monitor, f.resolver);
        p->setDominioPiattaforma(QStringLiteral("https://portale.it"));
        f.s->provide(p);
        QList<NetworkState> states;
        connect(p, &ConnectivityProvider::changed, this, [&] { states << *p->state(); });
        // The first evaluation ran before the domain was known: only the public host, which never
        // answers, so the time limit gives "no internet"; the next check also resolves the domain.
        QTRY_VERIFY(!states.isEmpty() && states.last().hasInternet);
        QCOMPARE(states.first(), (NetworkState{NetworkType::ethernet, false}));
        QVERIFY(f.resolver->lookups.contains(QStringLiteral("portale.it")));
        QCOMPARE(*p->state(), (NetworkState{NetworkType::ethernet, true}));
    }

    // The provider goes while its internet test waits for a look-up that never answers: the
    // waiting chain ends with it instead of staying suspended (the sanitized run's leak check
    // reports a chain left behind).
    void goingAwayWhileALookupHangs()
    {
        Fixture f(1.0); // the time limit (5 s) does not end the wait during the test
        f.resolver->hanging = {ConnectivityProvider::kDefaultPublicHost};
        auto* p = f.make();
        QSignalSpy changed(p, &ConnectivityProvider::changed);
        QTRY_COMPARE(f.resolver->lookups.size(), 1);
        QTest::qWait(20);
        QVERIFY(p->isLoading());
        QVERIFY(changed.isEmpty());
        QPointer<ConnectivityProvider> watch(p);
        f.s.scope.reset();
        QVERIFY(!watch);
    }
};

QTEST_MAIN(TestConnectivity)
#include "test_connectivity.moc"
