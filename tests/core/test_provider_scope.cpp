#include "providers/provider_scope.h"

#include <QtTest>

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
