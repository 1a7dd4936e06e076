// Draining the synchronisation queue against a loopback portal that echoes at once, next to a
// bare HTTP client sending the same requests, so the synchroniser's own cost shows as the gap.
//
//   build/bench/bench_sync
//
// Reports items per second (counter "items/s") for both.

#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "fake_platform.h"
#include "fake_server.h"
#include "models/gara.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 1000;

FakeResponse echo(const FakeRequest& r)
{
    return FakeResponse::json(QByteArray(R"({"SincroId":")") + r.queryValue(QStringLiteral("SincroId")).toUtf8() + "\"}");
}

// Runs the event loop until `done` holds (benchmarks only: production code never nests loops).
template <typename F>
void spinUntil(F done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

struct Portal {
    Portal()
        : ts(0.01)
    {
        server.on(QStringLiteral("/Orvento/Sync.asp"), echo);
        db = &ts->get<DatabaseHelper>();
        (void)db->initPlatformDatabase(QStringLiteral("Bench"));
        QSqlQuery q(*db->database());
        q.exec(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraSquadraCasaAB, "
                              "GaraCodiceSbloccoReferto) VALUES (1, 1, 0, 'A', 'K')"));
        q.exec(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = 1"));
        q.next();
        gara = *Gara::fromMap(db->rowMap(q));
        sync = &ts->get<SyncService>();
    }
    TestScope ts;
    FakeServer server;
    DatabaseHelper* db = nullptr;
    SyncService* sync = nullptr;
    Gara gara;
};

void BM_SyncDrain(benchmark::State& state)
{
    Portal p;
    p.sync->setDominioPiattaforma(p.server.baseUrl());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Queue while no match is current, so that the pass below sends them all.
        p.sync->updatePendingCount(std::nullopt);
        for (int i = 0; i < kItems; ++i)
            (void)p.sync->queueInsFormazione(p.gara, true, i % 99, 1 + round, 1 + i % 6);
        ++round;
        state.ResumeTiming();
        p.sync->setUtenteId(7);
        p.sync->updatePendingCount(1);
        spinUntil([&] { return *p.db->countSincronizzazioniPendenti(1) == 0 && !p.sync->isProcessing(); });
    }
    state.counters["items/s"] = benchmark::Counter(double(kItems) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same 1,000 addresses sent one after the other by a plain client, no database, no queue.
void BM_BareClient(benchmark::State& state)
{
    Portal p;
    QStringList urls;
    for (int i = 0; i < kItems; ++i)
        urls << p.server.baseUrl() + "/Orvento/Sync.asp?versione=" + AppConstants::versioneServer() + "&SincroId="
                    + QString::number(i + 1)
                    + "&UtenteId=7&csr=K&GaraIdPortale=1&cosa=InsFormazione&SetNumero=1&SquadraAB=A&maglia=7"
                      "&posizione=1&SincroIdPrecedente=1&_=1700000000000";
    for (auto _ : state) {
        int sent = 0;
        bool finished = false;
        std::function<void()> next = [&] {
            if (sent == kItems) {
                finished = true;
                return;
            }
            // A client per request, as the synchroniser does.
            auto* nam = new QNetworkAccessManager;
            QNetworkRequest req(QUrl::fromEncoded(urls[sent++].toUtf8()));
            QNetworkReply* reply = nam->get(req);
            QObject::connect(reply, &QNetworkReply::finished, nam, [&, reply, nam] {
                reply->readAll();
                reply->deleteLater();
                nam->deleteLater();
                next();
            });
        };
        next();
        spinUntil([&] { return finished; });
    }
    state.counters["items/s"] = benchmark::Counter(double(kItems) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SyncDrain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareClient)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
