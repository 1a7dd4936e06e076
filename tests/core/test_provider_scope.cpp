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
