#include "providers/provider_scope.h"

#include <QtTest>

#include <memory>
#include <thread>

namespace {

QStringList g_events;

struct First {
    explicit First(ProviderScope&) { g_events << QStringLiteral("+first"); }
    ~First() { g_events << QStringLiteral("-first"); }
};
struct Second {
    explicit Second(ProviderScope& s) : first(s.get<First>()) { g_events << QStringLiteral("+second"); }
    ~Second() { g_events << QStringLiteral("-second"); }
    First& first;
};

// An interface that a lower layer declares and the holder of a higher layer that serves it. The
// interface is not the holder's first base, so a conversion that forgets to adjust the pointer
// gives another address.
struct Pingable {
    virtual ~Pingable() = default;
    virtual int ping() const = 0;
};
struct Ballast {
    virtual ~Ballast() = default;
    qint64 weight = 7;
};
struct Pinger : Ballast, Pingable {
    explicit Pinger(ProviderScope&) { g_events << QStringLiteral("+pinger"); }
    ~Pinger() override { g_events << QStringLiteral("-pinger"); }
    int ping() const override { return 42; }
};
const ProviderScope::Serve<Pingable, Pinger> servePinger;

} // namespace

class TestProviderScope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void singleInstanceAndReverseDestruction()
    {
        g_events.clear();
        {
            ProviderScope scope;
            QVERIFY(!scope.has<Second>());
            Second& a = scope.get<Second>();
            Second& b = scope.get<Second>();
            QCOMPARE(&a, &b);
            QCOMPARE(&a.first, &scope.get<First>());
        }
        QCOMPARE(g_events, (QStringList{"+first", "+second", "-second", "-first"}));
    }

    // The instance remembered for a type follows a replacement, another scope (even one built
    // where a destroyed one was) and another thread's first lookup.
    void lookupFollowsReplacementsScopesAndThreads()
    {
        g_events.clear();
        auto scope = std::make_unique<ProviderScope>();
        First& original = scope->get<First>();
        QCOMPARE(&scope->get<First>(), &original);
        auto* replacement = new First(*scope);
        scope->provide(replacement);
        QCOMPARE(&scope->get<First>(), replacement);

        ProviderScope other;
        QVERIFY(&other.get<First>() != replacement);
        QCOMPARE(&scope->get<First>(), replacement);

        First* fromThread = nullptr;
        std::thread t([&] { fromThread = &scope->get<First>(); });
        t.join();
        QCOMPARE(fromThread, replacement);

        scope.reset();
        for (int i = 0; i < 20; ++i) {
            ProviderScope again; // may well take the same address
            g_events.clear();
            First& fresh = again.get<First>();
            QCOMPARE(g_events, QStringList{"+first"}); // made for this scope, not remembered
            QCOMPARE(&again.get<First>(), &fresh);
        }
    }

    // An interface gives the serving holder's single instance, made on first use, and follows a
    // replacement of that holder.
    void interfaceGivesTheHolderThatServesIt()
    {
        g_events.clear();
        {
            ProviderScope scope;
            Pingable& served = scope.get<Pingable>();
            QCOMPARE(g_events, QStringList{"+pinger"});
            QCOMPARE(&served, static_cast<Pingable*>(&scope.get<Pinger>()));
            QCOMPARE(served.ping(), 42);
            QCOMPARE(&scope.get<Pingable>(), &served);

            auto* replacement = new Pinger(scope);
            scope.provide(replacement);
            QCOMPARE(&scope.get<Pingable>(), static_cast<Pingable*>(replacement));
        }
        QCOMPARE(g_events, (QStringList{"+pinger", "+pinger", "-pinger", "-pinger"}));
    }

    void platformResetSkipsDestroyedOwners()
    {
        ProviderScope scope;
        int calls = 0;
        auto* alive = new QObject(&scope);
        auto* gone = new QObject;
        scope.onPlatformReset(alive, [&] { ++calls; });
        scope.onPlatformReset(gone, [&] { calls += 100; });
        delete gone;
        scope.resetPlatformBound();
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestProviderScope)
#include "test_provider_scope.moc"
