// Local storage costs, timed by the wall clock and interleaved in one run:
//  - an action as the program writes it: its row and its queued item (chain link read inside) in
//    ONE transaction, on a platform database holding the queues of 20 earlier matches, against
//  - the plainest durable write: one bare INSERT committed, in a file with the same settings
//    (WAL, synchronous=FULL);
//  - and opening an existing platform database (table statements, column migration, indexes).
//  - the integrity check at opening (quick_check) on a device with 200 matches: opening with it,
//    against the check alone on the same file.
//
//   build/bench/bench_database [rounds]

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "fake_connectivity.h"
#include "fake_platform.h"
#include "models/gara.h"
#include "providers/connectivity_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBlock = 100;        // writes per timed block
constexpr int kHistoryMatches = 20;
constexpr int kHistoryItems = 1500; // queued items of each earlier match

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the SQL driver plug-ins need an application object
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    if (!helper.initPlatformDatabase(QStringLiteral("Bench"))) {
        std::printf("open failed\n");
        return 1;
    }
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    auto resolver = std::make_shared<FakeHostResolver>();
    resolver->online = false; // nothing is sent
    ts->provide(new ConnectivityProvider(*ts, monitor, resolver));
    auto& sync = ts->get<SyncService>();

    // The device's history: earlier matches with their queues (all sent), then the current one.
    (void)helper.transaction([&]() -> DbStatus {
        for (int m = 1; m <= kHistoryMatches; ++m) {
            for (int i = 0; i < kHistoryItems; ++i)
                (void)helper.addSincronizzazione(100 + m, QStringLiteral("csr=H%1&GaraIdPortale=%1&cosa=SalvaScout&i=%2").arg(m).arg(i));
            (void)helper.execute(QStringLiteral("UPDATE tblSincro SET SincroCompletata = 1 WHERE SincroRifGara = ?"), {100 + m});
        }
        return {};
    });
    (void)helper.execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraSquadraCasaAB, "
                                        "GaraCodiceSbloccoReferto) VALUES (1, 1, 1, 'A', 'K')"));
    const auto rows = helper.select(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = 1"));
    const Gara gara = *Gara::fromMap(rows->first());

    // The bare side: its own file beside, same durability settings.
    const QString barePath = QDir(ts.platform->dir.path()).filePath(QStringLiteral("bare.db"));
    {
        QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        bare.setDatabaseName(barePath);
        bare.open();
        QSqlQuery q(bare);
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        q.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b TEXT)"));
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"));
    QSqlQuery bareInsert(bare);
    bareInsert.prepare(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)"));

    const QString azione = QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, "
                                          "ScoutSquadra, ScoutPuntiCasa, ScoutPuntiOspite, ScoutFormazioneCasaOffset, "
                                          "ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, ScoutAzioneTipo, ScoutAzioneVars, "
                                          "ScoutRicorsivo) VALUES (1, 'A', 1, '2026-01-01 10:00:00', 'C', ?, 0, 0, 0, 'A', 'PU', '', 0)");
    int punto = 0;
    auto actionBlock = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kBlock; ++i) {
            ++punto;
            const DbStatus st = helper.transaction([&]() -> DbStatus {
                if (auto r = helper.insert(azione, {punto}); !r)
                    return r.error();
                return sync.queueInsFormazione(gara, true, 1 + punto % 12, 1, 1 + punto % 6);
            });
            if (!st.ok())
                std::printf("action failed: %s\n", qPrintable(st.errorMessage()));
        }
        return double(t.nsecsElapsed()) / 1e3 / kBlock;
    };
    auto bareBlock = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kBlock; ++i) {
            bareInsert.addBindValue(i);
            bareInsert.addBindValue(QStringLiteral("csr=K&x=1"));
            if (!bareInsert.exec())
                std::printf("bare failed: %s\n", qPrintable(bareInsert.lastError().text()));
        }
        return double(t.nsecsElapsed()) / 1e3 / kBlock;
    };

    actionBlock();
    bareBlock();
    QList<double> actionUs, bareUs;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            actionUs << actionBlock();
            bareUs << bareBlock();
        } else {
            bareUs << bareBlock();
            actionUs << actionBlock();
        }
    }
    const double a = median(actionUs), b = median(bareUs);
    std::printf("action + queued item in one transaction: %.0f us; bare durable insert+commit: %.0f us; ratio %.2f\n", a, b,
                a / b);

    // Opening the platform database again (what a platform switch or a start costs).
    QList<double> openMs;
    for (int i = 0; i < 10; ++i) {
        helper.closePlatformDatabase();
        QCoreApplication::processEvents(); // lets the closed connection go
        QElapsedTimer t;
        t.start();
        const bool ok = helper.initPlatformDatabase(QStringLiteral("Bench")).ok();
        openMs << double(t.nsecsElapsed()) / 1e6;
        if (!ok)
            std::printf("reopen failed\n");
    }
    std::printf("opening the existing platform database: %.2f ms (median of 10)\n", median(openMs));

    // A device that has scored 200 matches: each with its rallies and its queue (all sent).
    constexpr int kDeviceMatches = 200;
    constexpr int kRowsPerMatch = 450;
    (void)helper.transaction([&]() -> DbStatus {
        for (int m = 1; m <= kDeviceMatches; ++m) {
            const int garaId = 1000 + m;
            (void)helper.execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, "
                                                "GaraSquadraCasaAB, GaraCodiceSbloccoReferto) VALUES (?, 5, 2, 'A', 'K')"),
                                 {garaId});
            for (int i = 0; i < kRowsPerMatch; ++i) {
                (void)helper.execute(QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, "
                                                    "ScoutDataOra, ScoutSquadra, ScoutPuntiCasa, ScoutPuntiOspite, "
                                                    "ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, "
                                                    "ScoutPossessoPallaAB, ScoutAzioneTipo, ScoutAzioneVars, ScoutRicorsivo) "
                                                    "VALUES (?, 'A', ?, '2026-01-01 10:00:00', 'C', ?, ?, 0, 0, 'A', 'PU', '', 0)"),
                                     {garaId, 1 + i / 90, i % 25, i % 23});
                (void)helper.addSincronizzazione(garaId, QStringLiteral("csr=K%1&GaraIdPortale=%1&cosa=SalvaScout&i=%2").arg(garaId).arg(i));
            }
            (void)helper.execute(QStringLiteral("UPDATE tblSincro SET SincroCompletata = 1 WHERE SincroRifGara = ?"), {garaId});
        }
        return {};
    });
    const QString path = *helper.getDatabasePath(DatabaseHelper::dbNameFromPlatform(QStringLiteral("Bench")));
    helper.closePlatformDatabase();
    QCoreApplication::processEvents();
    QList<double> withCheckMs, checkMs;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer t;
        t.start();
        if (!helper.initPlatformDatabase(QStringLiteral("Bench")).ok())
            std::printf("reopen failed\n");
        withCheckMs << double(t.nsecsElapsed()) / 1e6;
        helper.closePlatformDatabase();
        QCoreApplication::processEvents();
        {
            QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            plain.setDatabaseName(path);
            plain.open();
            QSqlQuery q(plain);
            QElapsedTimer c;
            c.start();
            q.exec(QStringLiteral("PRAGMA quick_check(10)"));
            while (q.next()) {
            }
            checkMs << double(c.nsecsElapsed()) / 1e6;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }
    std::printf("device with %d matches (%.1f MB): opening with the integrity check %.1f ms, the check alone %.1f ms "
                "(medians of 11)\n",
                kDeviceMatches, double(QFileInfo(path).size()) / 1e6, median(withCheckMs), median(checkMs));
    bareInsert = QSqlQuery();
    bare = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return 0;
}
