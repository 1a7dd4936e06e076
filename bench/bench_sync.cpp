// Draining 1,000 queued items against the loopback portal (which echoes at once), next to one
// shared bare HTTP client sending the very same requests (same addresses, same User-Agent, same
// server), interleaved in one run and timed by the wall clock. The synchroniser runs as in the
// application: the log file written, the User-Agent built at start. Its own cost (queue reads,
// bookkeeping, logging, status) is the gap.
//
// The portal answers from a thread of its own, as a real portal answers from another machine: the
// answer's work then does not wait for the client's UI thread, nor the other way round. With
// "--portal-on-main-thread" it runs on the clients' thread instead (the harshest setting: every
// bit of the client's work, even what it does while a request travels, delays the answer).
//
//   build/bench/bench_sync [rounds, default 21] [--portal-on-main-thread]
//
// Prints each round and the median rates (items per second) and their ratio.

#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/sync_service.h"
#include "core/utils/app_log.h"
#include "fake_connectivity.h"
#include "fake_platform.h"
#include "fake_server.h"
#include "models/gara.h"
#include "providers/connectivity_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <type_traits>

namespace {

constexpr int kItems = 1000;

// Runs the event loop until `done` holds (benchmarks only: production code never nests loops).
// It waits for events as the application's loop does, rather than polling.
template <typename F>
void spinUntil(F done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The fake portal on a thread of its own (or on this one): created, asked and deleted there.
class PortalServer {
public:
    explicit PortalServer(bool ownThread)
    {
        if (!ownThread) {
            m_server = new FakeServer;
            return;
        }
        m_thread.start();
        QObject maker;
        maker.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&maker, [this] { m_server = new FakeServer; }, Qt::BlockingQueuedConnection);
    }
    ~PortalServer()
    {
        if (!m_thread.isRunning()) {
            delete m_server;
            return;
        }
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Runs `f` where the server lives and gives back its result.
    template <typename F>
    auto onServer(F f)
    {
        using R = decltype(f());
        if (!m_thread.isRunning())
            return f();
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(m_server, f, Qt::BlockingQueuedConnection);
        } else {
            std::optional<R> out;
            QMetaObject::invokeMethod(m_server, [&] { out = f(); }, Qt::BlockingQueuedConnection);
            return *std::move(out);
        }
    }
    FakeServer& operator*() { return *m_server; }

private:
    QThread m_thread;
    FakeServer* m_server = nullptr;
};

struct Portal {
    explicit Portal(bool portalOwnThread)
        : ts(1.0) // the production time limits
        , server(portalOwnThread)
    {
        server.onServer([this] {
            (*server).on(QStringLiteral("/Orvento/Sync.asp"), [](const FakeRequest& r) {
                return FakeResponse::json(QByteArray(R"({"SincroId":")")
                                          + r.queryValue(QStringLiteral("SincroId")).toUtf8() + "\"}");
            });
        });
        baseUrl = server.onServer([this] { return (*server).baseUrl(); });
        // As at start-up: the log file, then the User-Agent.
        ts->get<AppLog>().init();
        ts->get<ApiClient>().initUserAgent();
        db = &ts->get<DatabaseHelper>();
        (void)db->initPlatformDatabase(QStringLiteral("Bench"));
        ts->provide(new ConnectivityProvider(*ts, monitor, resolver));
        QSqlQuery q(*db->database());
        q.exec(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraSquadraCasaAB, "
                              "GaraCodiceSbloccoReferto) VALUES (1, 1, 0, 'A', 'K')"));
        q.exec(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = 1"));
        q.next();
        gara = *Gara::fromMap(db->rowMap(q));
        sync = &ts->get<SyncService>();
        sync->setDominioPiattaforma(baseUrl);
        sync->setUtenteId(7);
    }
    TestScope ts;
    std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
    std::shared_ptr<FakeHostResolver> resolver = std::make_shared<FakeHostResolver>();
    PortalServer server;
    QString baseUrl;
    DatabaseHelper* db = nullptr;
    SyncService* sync = nullptr;
    Gara gara;

    QList<FakeRequest> syncRequests()
    {
        return server.onServer([this] { return (*server).requestsTo(QStringLiteral("/Orvento/Sync.asp")); });
    }
};

// The timed part of a drain: from the kick to the last completion written (kept out of line so
// that a profiler can be told to count it alone).
[[gnu::noinline]] double sendQueue(Portal& p)
{
    QElapsedTimer t;
    t.start();
    p.sync->updatePendingCount(1);
    spinUntil([&] { return !p.sync->isProcessing() && *p.db->countSincronizzazioniPendenti(1) == 0; });
    return double(t.nsecsElapsed()) / 1e6;
}

// One drain: 1,000 items queued (untimed, in one transaction), then sent; returns the wall-clock
// milliseconds from the kick to the last completion written.
double drain(Portal& p, int round, QStringList& addresses)
{
    p.sync->updatePendingCount(std::nullopt);
    (void)p.db->transaction([&]() -> DbStatus {
        for (int i = 0; i < kItems; ++i) {
            if (auto st = p.sync->queueInsFormazione(p.gara, true, 1 + i % 99, 1 + round, 1 + i % 6); !st.ok())
                return st;
        }
        return {};
    });
    QCoreApplication::processEvents();
    const qsizetype before = p.syncRequests().size();
    const double ms = sendQueue(p);
    const auto reqs = p.syncRequests();
    addresses.clear();
    for (qsizetype i = before; i < reqs.size(); ++i)
        addresses << p.baseUrl + QString::fromLatin1(reqs[i].target);
    return ms;
}

// The same addresses, one after the other, through one shared plain client.
[[gnu::noinline]] double bare(QNetworkAccessManager& nam, const QStringList& addresses, const QByteArray& userAgent)
{
    int sent = 0;
    bool finished = false;
    QElapsedTimer t;
    t.start();
    std::function<void()> next = [&] {
        if (sent == addresses.size()) {
            finished = true;
            return;
        }
        QNetworkRequest req(QUrl::fromEncoded(addresses[sent++].toUtf8()));
        req.setRawHeader("User-Agent", userAgent);
        QNetworkReply* reply = nam.get(req);
        QObject::connect(reply, &QNetworkReply::finished, &nam, [&, reply] {
            reply->readAll();
            reply->deleteLater();
            next();
        });
    };
    next();
    spinUntil([&] { return finished; });
    return double(t.nsecsElapsed()) / 1e6;
}

// The same addresses through the application's HTTP client alone (no queue): where the gap lies.
double apiOnly(Portal& p, const QStringList& addresses)
{
    ApiClient& api = p.ts->get<ApiClient>();
    bool finished = false;
    QElapsedTimer t;
    t.start();
    auto run = [&]() -> QCoro::Task<void> {
        for (const QString& a : addresses) {
            auto task = api.get(QUrl::fromEncoded(a.toUtf8()));
            (void)co_await std::move(task);
        }
        finished = true;
    };
    auto task = run();
    spinUntil([&] { return finished; });
    return double(t.nsecsElapsed()) / 1e6;
}

// The queue reads of a drain without the network: the next item after each one.
double queueOnly(Portal& p)
{
    QElapsedTimer t;
    t.start();
    qint64 dopo = 0;
    for (int i = 0; i < kItems; ++i) {
        const auto next = p.db->getProssimaSincronizzazione(2, dopo);
        if (!next.ok() || !next->has_value())
            break;
        dopo = *(**next).id;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const bool portalOnMainThread = argc > 2 && QByteArray(argv[2]) == "--portal-on-main-thread";
    Portal p(!portalOnMainThread);
    QNetworkAccessManager nam;
    const QByteArray userAgent = p.ts->get<ApiClient>().userAgent().toUtf8();
    QStringList addresses;
    // Warm-up: the first drain also gives the addresses the bare client sends.
    drain(p, 0, addresses);
    const FakeRequest fromSync = p.syncRequests().last();
    bare(nam, addresses, userAgent);
    // Like with like: the two clients send the same request (method, address, headers).
    const FakeRequest fromBare = p.syncRequests().last();
    if (fromSync.method != fromBare.method || fromSync.target != fromBare.target
        || fromSync.headers != fromBare.headers) {
        std::fprintf(stderr, "the two clients send different requests:\n");
        for (const FakeRequest* r : {&fromSync, &fromBare}) {
            std::fprintf(stderr, "  %s %s\n", r->method.constData(), r->target.constData());
            for (const auto& [name, value] : r->headers)
                std::fprintf(stderr, "    %s: %s\n", name.constData(), value.constData());
        }
        return 1;
    }

    QList<double> syncMs, bareMs;
    for (int r = 1; r <= rounds; ++r) {
        // Alternate which side goes first.
        double s = 0, b = 0;
        if (r % 2) {
            s = drain(p, r, addresses);
            b = bare(nam, addresses, userAgent);
        } else {
            b = bare(nam, addresses, userAgent); // the previous round's addresses: the same kind of requests
            s = drain(p, r, addresses);
        }
        syncMs << s;
        bareMs << b;
        std::printf("round %d: synchroniser %.1f ms (%zd items), bare client %.1f ms\n", r, s,
                    static_cast<ssize_t>(addresses.size()), b);
    }
    // Where the time goes: the application's client alone, and the queue reads alone (on items of
    // a match that is not sent).
    (void)p.db->transaction([&]() -> DbStatus {
        for (int i = 0; i < kItems; ++i)
            (void)p.db->addSincronizzazione(2, QStringLiteral("csr=K&x=%1").arg(i));
        return {};
    });
    const double api = apiOnly(p, addresses);
    const double reads = queueOnly(p);
    QList<qint64> ids;
    const auto daSegnare = p.db->getAllSincronizzazioniForGara(2); // kept: iterated below
    for (const Sincro& item : *daSegnare)
        ids << *item.id;
    QElapsedTimer flush;
    flush.start();
    for (const qint64 id : std::as_const(ids))
        (void)p.db->segnaEcoRicevuta(id, 2);
    std::printf("parts: application HTTP client alone %.1f ms, queue reads alone %.1f ms, echoes marked one by one "
                "(noted in the journal) %.1f ms\n",
                api, reads, double(flush.nsecsElapsed()) / 1e6);
    const double sm = median(syncMs), bm = median(bareMs);
    QList<double> ratios; // each round's pair, run back to back
    for (qsizetype i = 0; i < syncMs.size(); ++i)
        ratios << bareMs[i] / syncMs[i];
    std::printf("median: synchroniser %.0f items/s, bare shared client %.0f items/s, ratio %.2f; median of the "
                "rounds' ratios %.2f (target >= 0.90; portal on %s)\n",
                kItems * 1000.0 / sm, kItems * 1000.0 / bm, bm / sm, median(ratios),
                portalOnMainThread ? "the clients' thread" : "a thread of its own");
    return 0;
}
