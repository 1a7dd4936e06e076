// The utility screen's queue panel with 50,000 queued items next to the same panel with 50, in one
// run, interleaved, on the production path (the real screen, the real platform file, the items
// written by the real queue operations): opened on the queue ("/utility?sincro=1") up to the list
// painted, the rest of the index walked (a slice per turn of the event loop) until the whole queue
// is listed, scrolled to the end, loaded again with "Sincronizzazioni" (the set insertions filtered
// out afresh; timed up to the list painted, then its index completed untimed), the operator mode
// switched on (the "#" column), and left for Home (the current match goes, the screen is deleted).
// Each step is timed by the wall clock; the resident memory is read before opening, with the panel
// open and scrolled, and after leaving.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_coda [rounds, default 7]
//
// Prints each round, the medians per step and their ratio (large / small), and the memory.

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "fake_platform.h"
#include "features/auth/piattaforme_provider.h"
#include "features/utility/coda_sincro_vista.h"
#include "features/utility/utility_screen.h"
#include "models/gara.h"
#include "providers/gara_provider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QSqlQuery>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kPiccola = 1;
constexpr qint64 kGrande = 2;

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campi = f.readAll().split(' ');
    return campi.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

Gara garaDi(DatabaseHelper& db, qint64 id)
{
    QSqlQuery q(*db.database());
    q.exec(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = %1").arg(id));
    q.next();
    return *Gara::fromMap(db.rowMap(q));
}

// A match's queue as play writes it: line-ups, set starts, possession, rally events and their
// deletions, and roster changes after the signatures.
void accoda(SyncService& sync, DatabaseHelper& db, const Gara& g, int quanti)
{
    (void)db.transaction([&]() -> DbStatus {
        for (int i = 0; i < quanti; ++i) {
            DbStatus st;
            switch (i % 10) {
            case 0:
                st = sync.queueInsSet(g, 1 + i % 5, QStringLiteral("A"), false);
                break;
            case 1:
                st = sync.queuePossessoPalla(g, 1 + i % 5, QStringLiteral("B"));
                break;
            case 2:
            case 3:
            case 4:
                st = sync.queueInsFormazione(g, i % 2, 1 + i % 99, 1 + i % 5, 1 + i % 6);
                break;
            case 5:
                st = sync.queueEliminaScout(QStringLiteral("PT"), g);
                break;
            case 6:
                st = sync.queueModificaFormazioneAtleta(g, 7, 9, true, QStringLiteral("A"), 1 + i % 5,
                                                        QStringLiteral("20260307 18:00:00"), QStringLiteral("10-12"));
                break;
            default:
                st = sync.queueCancFormazione(g, i % 2, 1 + i % 99, 1 + i % 5, 1 + i % 6);
                break;
            }
            if (!st.ok())
                return st;
        }
        return {};
    });
}

struct Passi {
    double apri = 0, indice = 0, fondo = 0, ricarica = 0, operatore = 0, esci = 0;
    double memAperta = 0; // MB more than before opening, with the panel open and scrolled
    double memDopo = 0;   // MB more than before opening, after leaving
};

Passi giro(TestScope& ts, QWidget& finestra, qint64 garaId)
{
    DatabaseHelper& db = ts->get<DatabaseHelper>();
    auto& corrente = ts->get<CurrentGaraProvider>();
    auto& tambo = ts->get<TamboModeProvider>();
    tambo.set(false);
    corrente.set(garaDi(db, garaId));
    QCoreApplication::processEvents();
    Passi p;
    const double prima = rssMb();
    QElapsedTimer t;

    t.start();
    auto* s = new UtilityScreen(*ts, true, &finestra);
    s->resize(finestra.size());
    s->show();
    while (!s->pannelloCoda() || !s->pannelloCoda()->isVisible())
        QCoreApplication::processEvents();
    QListView* lista = s->pannelloCoda()->lista();
    lista->viewport()->repaint();
    p.apri = double(t.nsecsElapsed()) / 1e6;

    // The rest of the index, a slice per turn of the event loop, until the whole queue is listed.
    t.restart();
    while (!s->pannelloCoda()->modello().indiceCompleto())
        QCoreApplication::processEvents();
    p.indice = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    lista->scrollToBottom();
    lista->viewport()->repaint();
    p.fondo = double(t.nsecsElapsed()) / 1e6;
    p.memAperta = rssMb() - prima;

    t.restart();
    s->caricaSincronizzazioni();
    lista->viewport()->repaint();
    p.ricarica = double(t.nsecsElapsed()) / 1e6;
    while (!s->pannelloCoda()->modello().indiceCompleto())
        QCoreApplication::processEvents();

    t.restart();
    tambo.set(true);
    lista->viewport()->repaint();
    p.operatore = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    corrente.set(std::nullopt);
    delete s;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    p.esci = double(t.nsecsElapsed()) / 1e6;
    p.memDopo = rssMb() - prima;
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    TestScope ts(1.0);
    DatabaseHelper& db = ts->get<DatabaseHelper>();
    (void)db.initPlatformDatabase(QStringLiteral("Bench"));
    {
        QSqlQuery q(*db.database());
        for (const qint64 id : {kPiccola, kGrande})
            q.exec(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraSquadraCasaAB, "
                                  "GaraCodiceSbloccoReferto) VALUES (%1, 1, 1, 'A', 'K%1')")
                       .arg(id));
    }
    SyncService& sync = ts->get<SyncService>();
    sync.setOffline(true); // queued, never sent
    QElapsedTimer t;
    t.start();
    accoda(sync, db, garaDi(db, kPiccola), 50);
    accoda(sync, db, garaDi(db, kGrande), 50'000);
    std::printf("queued 50 + 50,000 items in %.0f ms\n", double(t.nsecsElapsed()) / 1e6);

    QWidget finestra;
    finestra.resize(1280, 800);
    finestra.show();
    // The first visits: the small queue's pays what any first opening pays (fonts, styles,
    // statements); what the large one's adds on top is what its length costs in memory.
    const double base = rssMb();
    const Passi primaPiccola = giro(ts, finestra, kPiccola);
    const Passi primaGrande = giro(ts, finestra, kGrande);
    std::printf("first visits: 50 items: open %.1f ms, memory +%.1f MB open, +%.1f MB after leaving; then 50,000 items: "
                "open %.1f ms, memory +%.1f MB open, +%.1f MB after leaving (process %.1f MB before, %.1f MB after)\n",
                primaPiccola.apri, primaPiccola.memAperta, primaPiccola.memDopo, primaGrande.apri, primaGrande.memAperta,
                primaGrande.memDopo, base, rssMb());

    QList<Passi> piccola, grande;
    for (int r = 1; r <= rounds; ++r) {
        Passi a, b;
        if (r % 2) {
            a = giro(ts, finestra, kPiccola);
            b = giro(ts, finestra, kGrande);
        } else {
            b = giro(ts, finestra, kGrande);
            a = giro(ts, finestra, kPiccola);
        }
        piccola << a;
        grande << b;
        std::printf("round %d: 50 items: open %.1f, index %.1f, end %.1f, reload %.1f, operator %.1f, leave %.1f ms | "
                    "50,000 items: open %.1f, index %.1f, end %.1f, reload %.1f, operator %.1f, leave %.1f ms\n",
                    r, a.apri, a.indice, a.fondo, a.ricarica, a.operatore, a.esci, b.apri, b.indice, b.fondo,
                    b.ricarica, b.operatore, b.esci);
    }
    auto med = [](const QList<Passi>& l, double Passi::*campo) {
        QList<double> v;
        for (const Passi& p : l)
            v << p.*campo;
        return median(v);
    };
    const std::pair<const char*, double Passi::*> passi[] = {{"open", &Passi::apri},
                                                             {"rest of the index", &Passi::indice},
                                                             {"scroll to the end", &Passi::fondo},
                                                             {"reload (filtered afresh)", &Passi::ricarica},
                                                             {"operator mode", &Passi::operatore},
                                                             {"leave", &Passi::esci}};
    double totA = 0, totB = 0;
    for (const auto& [nome, campo] : passi) {
        const double a = med(piccola, campo), b = med(grande, campo);
        totA += a;
        totB += b;
        if (a >= 0.05)
            std::printf("median %-26s 50 items %7.2f ms   50,000 items %7.2f ms   ratio %.1f\n", nome, a, b, b / a);
        else // nothing to do for the short queue
            std::printf("median %-26s 50 items %7.2f ms   50,000 items %7.2f ms\n", nome, a, b);
    }
    std::printf("median whole visit: 50 items %.1f ms, 50,000 items %.1f ms, ratio %.1f\n", totA, totB, totB / totA);
    std::printf("memory (resident, MB more than before opening): open and scrolled: 50 items %.1f, 50,000 items %.1f; "
                "after leaving: 50 items %.1f, 50,000 items %.1f\n",
                med(piccola, &Passi::memAperta), med(grande, &Passi::memAperta), med(piccola, &Passi::memDopo),
                med(grande, &Passi::memDopo));
    return 0;
}
