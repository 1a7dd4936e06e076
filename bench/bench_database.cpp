// Local storage costs: opening an existing platform database (creation statements and the full
// column migration run on every open), and queueing 1,000 synchronisation items one at a time
// (each its own transaction, as the program does) against all of them in one transaction.

#include "core/database/database_helper.h"
#include "fake_platform.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <benchmark/benchmark.h>

namespace {

void BM_OpenExistingPlatformDatabase(benchmark::State& state)
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    if (!helper.initPlatformDatabase(QStringLiteral("Bench")))
        state.SkipWithError("open failed");
    for (auto _ : state) {
        helper.closePlatformDatabase();
        auto db = helper.initPlatformDatabase(QStringLiteral("Bench"));
        benchmark::DoNotOptimize(db.ok());
        state.PauseTiming();
        QCoreApplication::processEvents(); // lets the closed connection go
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenExistingPlatformDatabase)->Unit(benchmark::kMillisecond);

void queueInserts(benchmark::State& state, bool oneTransaction)
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    if (!helper.initPlatformDatabase(QStringLiteral("Bench")))
        state.SkipWithError("open failed");
    const QString payload = QStringLiteral("csr=&act=scout&GaraId=1&Set=1&PuntiCasa=10&PuntiOspite=8&Azione=PU");
    for (auto _ : state) {
        QSqlDatabase db = *helper.database();
        if (oneTransaction)
            db.transaction();
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(helper.addSincronizzazione(1, payload).ok());
        if (oneTransaction)
            db.commit();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_QueueInsertsOneAtATime(benchmark::State& state)
{
    queueInserts(state, false);
}
BENCHMARK(BM_QueueInsertsOneAtATime)->Unit(benchmark::kMillisecond);

void BM_QueueInsertsInOneTransaction(benchmark::State& state)
{
    queueInserts(state, true);
}
BENCHMARK(BM_QueueInsertsInOneTransaction)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the SQL driver plug-ins need an application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
