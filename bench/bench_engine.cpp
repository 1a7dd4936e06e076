// The cost of one rally in the match engine, through the production path, compared with one bare
// durable insert+commit on the same file in the same run. A rally is timed as the scorer lives it:
// the point operation (its rows, its queued item and the state update) and the event loop's turn up
// to the repaint of a score board that redraws on every change of the engine, as the screen does.
// The synchroniser's kick (the pending count and the start of a pass that sends the item) comes
// after that repaint in the same turn, as in the program; it is reported on its own.
//
// The device holds 20 earlier matches played through the engine (their events, line-ups and
// queued items, all sent), and two real (non-test) matches: one at 0-0 of set 1, one at 14-14 of a
// deciding fifth set. The synchroniser is online against a fake portal on 127.0.0.1 that echoes
// every item, so each rally's item is sent and its completion written, as on a match day. Each
// round times, interleaved: a plain point (the serving team scores) and a side-out (the receiving
// team scores) in each match, and a bare commit; each point is then taken back by the undo, and the
// synchroniser left to finish (neither timed), so every round measures the same score. After each
// switch of match one untimed point warms the match up, and the two kinds alternate in going first.
// Every round runs twice: without any pause, and with the same idle pause (second argument,
// milliseconds, default 10) before every timed operation, the bare commit too. The file runs in WAL
// mode with synchronous=FULL, as the product does. The bare commit (BEGIN, one INSERT, COMMIT) runs
// straight on SQLite with statements prepared once, as the engine's own statements do. Printed:
// medians in microseconds and their ratios to the bare commit, set 5 against set 1, where a rally's
// time goes (up to its COMMIT, the COMMIT beside the bare commit's own, after it, the event loop up
// to the repaint), the file's page size and the pages that a rally's commit writes. A pause of 0
// runs only the rounds without.
// The score board is drawn on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "fake_connectivity.h"
#include "fake_platform.h"
#include "fake_server.h"
#include "providers/connectivity_provider.h"
#include "models/gara.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "providers/referee_provider/referee_rules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <QSqlDriver>
#include <QThread>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

struct Banco {
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 7), QTime(18, 0)));
    std::unique_ptr<ProviderScope> scope = std::make_unique<ProviderScope>(platform, clock);

    QSqlDatabase db() { return *scope->get<DatabaseHelper>().database(); }
    RefereeNotifier& engine() { return scope->get<RefereeNotifier>(); }

    void sql(const QString& testo, const QVariantList& valori = {})
    {
        QSqlQuery q(db());
        q.prepare(testo);
        for (const QVariant& v : valori)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(testo), qPrintable(q.lastError().text()));
    }

    void rendiCorrente(qint64 garaId)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"));
        q.addBindValue(garaId);
        q.exec();
        q.next();
        QVariantMap m;
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i), q.isNull(i) ? QVariant() : q.value(i));
        scope->get<CurrentGaraProvider>().set(*Gara::fromMap(m));
        engine().loadGaraData(garaId);
    }

    void creaGara(qint64 garaId)
    {
        sql(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraSquadraCasaAB, "
                           "GaraSquadraCasaFirmaCapitano, GaraSquadraOspiteFirmaCapitano, GaraCodiceSbloccoReferto, "
                           "GaraConCambioCampo, GaraCambioCampoUltimoSet, GaraPointLimitUltimoSet, GaraPuntiCasa, "
                           "GaraPuntiOspite) VALUES (?, 1, 0, 'A', 'x', 'y', '731904', 1, 8, 15, 0, 0)"),
            {garaId});
        for (const auto& [c, o] : {std::pair{3, 0}, {3, 1}, {3, 2}, {0, 3}, {1, 3}, {2, 3}})
            sql(QStringLiteral("INSERT INTO tblTipoRisultato (TipoRisultatoRifGara, TipoRisultatoSetCasa, "
                               "TipoRisultatoSetOspite) VALUES (?, ?, ?)"),
                {garaId, c, o});
        for (int casa = 0; casa <= 1; ++casa) {
            for (int i = 1; i <= 12; ++i)
                sql(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, "
                                   "AtletaCapitano, AtletaLibero1, AtletaLibero2, AtletaInfortunato, AtletaEscluso) "
                                   "VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0)"),
                    {QStringLiteral("M%1-%2-%3").arg(garaId).arg(casa).arg(i), garaId, casa, (casa ? 0 : 20) + i, i == 4,
                     i == 10});
        }
        rendiCorrente(garaId);
    }

    void passo() { clock->advanceMs(1000); }

    void formazioniEInizio()
    {
        RefereeNotifier& e = engine();
        for (int p = 1; p <= 6; ++p) {
            (void)e.insFormazione(QStringLiteral("A"), p, p);
            (void)e.insFormazione(QStringLiteral("B"), 20 + p, p);
        }
        if (e.state().currentSet() && e.state().currentSet()->possessoPallaAB.isEmpty())
            (void)e.setPossessoPalla(QStringLiteral("A"));
        passo();
        if (!e.iniziaSet(clock->now()).isFatto())
            qFatal("set not started");
    }

    // Alternating points up to casa-ospite in the set in play.
    void portaA(int casa, int ospite)
    {
        RefereeNotifier& e = engine();
        for (;;) {
            const auto s = e.state().currentSet();
            const int c = static_cast<int>(s->puntiCasa.value_or(0));
            const int o = static_cast<int>(s->puntiOspite.value_or(0));
            if (c >= casa && o >= ospite)
                return;
            passo();
            const bool casaSegna = c < casa && (o >= ospite || c <= o);
            (void)e.registraPunto(casaSegna ? QStringLiteral("C") : QStringLiteral("O"));
        }
    }

    // Plays sets 1..numero-1 (won in turn) and brings set `numero` to casa-ospite.
    void gioca(qint64 garaId, int numero, int casa, int ospite)
    {
        creaGara(garaId);
        for (int n = 1; n < numero; ++n) {
            formazioniEInizio();
            if (n % 2)
                portaA(25, 20);
            else
                portaA(20, 25);
            passo();
            if (!engine().confermaFineSet(QStringLiteral("19:%1").arg(n * 10, 2, 10, QLatin1Char('0'))).isFatto())
                qFatal("set end not confirmed");
        }
        formazioniEInizio();
        portaA(casa, ospite);
    }
};

// Stands for the match screen: redrawn on every change of the engine, it notes when its paint
// began and ended on the rally's clock.
class Tabellone : public QWidget {
public:
    Tabellone(RefereeNotifier& motore, const QElapsedTimer& orologio)
        : m_motore(motore)
        , m_orologio(orologio)
    {
        resize(320, 120);
        connect(&motore, &RefereeNotifier::changed, this, qOverload<>(&QWidget::update));
    }
    qint64 inizioDisegno = -1, fineDisegno = -1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        inizioDisegno = m_orologio.nsecsElapsed();
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const auto s = m_motore.state().currentSet();
        p.drawText(rect(), Qt::AlignCenter,
                   s ? QStringLiteral("%1 - %2").arg(s->puntiCasa.value_or(0)).arg(s->puntiOspite.value_or(0))
                     : QString());
        fineDisegno = m_orologio.nsecsElapsed();
    }

private:
    RefereeNotifier& m_motore;
    const QElapsedTimer& m_orologio;
};

qint64 tempoCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Its own frame, so that a profiler can count the rally's instructions alone.
[[gnu::noinline]] Esito puntoMisurato(RefereeNotifier& motore, const QString& co)
{
    return motore.registraPunto(co);
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Banco b;
    if (!b.scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Banco")))
        qFatal("no database");
    // The history is written fast; the measured part runs as the product does.
    b.sql(QStringLiteral("PRAGMA synchronous = OFF"));
    std::fprintf(stderr, "history: 20 matches...\n");
    for (int i = 0; i < 20; ++i) {
        b.gioca(1000 + i, 5, 15, 13);
        b.passo();
        (void)b.engine().confermaFineSet(QStringLiteral("21:00"));
    }
    b.gioca(1, 1, 0, 0);
    b.gioca(5, 5, 14, 14);
    // The history was sent long ago; the two matches in play are sent as they go.
    b.sql(QStringLiteral("UPDATE tblSincro SET SincroCompletata = 1 WHERE SincroRifGara >= 1000"));
    b.sql(QStringLiteral("CREATE TABLE IF NOT EXISTS tblBanco (Id INTEGER PRIMARY KEY, Testo TEXT, Numero INTEGER)"));
    {
        QSqlQuery q(b.db());
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    b.sql(QStringLiteral("PRAGMA synchronous = FULL"));

    // The synchroniser online, against a portal on this machine that echoes every item.
    FakeServer portale;
    portale.on(QStringLiteral("/Orvento/Sync.asp"), [](const FakeRequest& r) {
        QString id = r.queryValue(QStringLiteral("SincroId"));
        if (id.isEmpty())
            id = r.formFields().value(QStringLiteral("SincroId"));
        return FakeResponse::json(QByteArray(R"({"SincroId":")") + id.toUtf8() + "\"}");
    });
    b.scope->provide(new ConnectivityProvider(*b.scope, std::make_shared<FakeConnectivityMonitor>(),
                                              std::make_shared<FakeHostResolver>()));
    SyncService& sync = b.scope->get<SyncService>();
    sync.setDominioPiattaforma(portale.baseUrl());
    sync.setUtenteId(7);
    // Until the synchroniser has nothing left to send for the match in play (not timed).
    auto finisciInvio = [&] {
        QElapsedTimer limite;
        limite.start();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!sync.isProcessing() && sync.pendingCount() == 0)
                break;
            if (limite.elapsed() > 60000)
                qFatal("the synchroniser did not finish sending (%d pending)", sync.pendingCount());
        }
    };

    // The bare commit: the plainest durable write, on the same connection and file.
    sqlite3* const connessione = [&] {
        const QVariant h = b.db().driver()->handle();
        return h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
    }();
    if (!connessione)
        qFatal("no SQLite handle");
    auto prepara = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(connessione, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(connessione));
        return st;
    };
    sqlite3_stmt* const inizioNudo = prepara("BEGIN");
    sqlite3_stmt* const rigaNuda = prepara("INSERT INTO tblBanco (Testo, Numero) VALUES (?, ?)");
    sqlite3_stmt* const fineNuda = prepara("COMMIT");
    static const char testoNudo[] = "csr=731904&GaraIdPortale=1&cosa=SalvaScout&ScoutNumeroSet=1";
    auto passoNudo = [&](sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("bare commit: %s", sqlite3_errmsg(connessione));
        sqlite3_reset(st);
    };
    auto commitNudo = [&] {
        passoNudo(inizioNudo);
        sqlite3_bind_text(rigaNuda, 1, testoNudo, -1, SQLITE_STATIC);
        sqlite3_bind_int(rigaNuda, 2, 42);
        passoNudo(rigaNuda);
        passoNudo(fineNuda);
    };

    // The pages a commit appends to the write-ahead log, told by SQLite's hook after each commit
    // (which then checkpoints as SQLite's own automatic checkpoint does, at 1000 pages).
    // The same two hooks also tell where a commit begins (SQLite calls the commit hook before it
    // writes anything) and where it has ended (the log's hook comes after the flush), on the clock
    // of the timed operation.
    static int pagineLog = 0;
    static const QElapsedTimer* orologioCommit = nullptr;
    static qint64 inizioCommit = -1, fineCommit = -1;
    {
        sqlite3* const conn = connessione;
        sqlite3_commit_hook(
            conn,
            [](void*) {
                inizioCommit = orologioCommit ? orologioCommit->nsecsElapsed() : -1;
                return 0; // anything else would turn the commit into a rollback
            },
            nullptr);
        sqlite3_wal_hook(
            conn,
            [](void*, sqlite3* c, const char* nome, int pagine) {
                fineCommit = orologioCommit ? orologioCommit->nsecsElapsed() : -1;
                pagineLog = pagine;
                if (pagine >= 1000)
                    sqlite3_wal_checkpoint(c, nome);
                return SQLITE_OK;
            },
            nullptr);
    }
    std::vector<double> pagineRally;

    const int giri = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 200;
    // How long a durable commit takes depends on how long ago the previous one was (the disk and
    // the file system's journal). A scorer's rallies are seconds apart: the rounds with the idle
    // pause give each timed operation the same quiet before it; the rounds without show the cost
    // back to back.
    const int pausaMs = argc > 2 ? std::atoi(argv[2]) : 10;
    struct Serie {
        std::vector<double> bare, p1, s1, p5, s5;
        std::vector<double> kick;  // the synchroniser's kick, after the repaint
        std::vector<double> paint; // the score board's own drawing, between the rally and the kick
        std::vector<double> cpu;   // the point operation's time on the processor (the rest is the disk)
        std::vector<double> op;    // the point operation alone, up to its return
        // Where a rally's time goes: up to its COMMIT, the COMMIT (the log written and flushed),
        // from there to the operation's return, then the event loop up to the repaint; and the
        // bare commit's own COMMIT.
        std::vector<double> primaCommit, commit, dopoCommit, finoDisegno, commitNudo;
    };
    Serie senzaPausa, conPausa;
    std::vector<double> scarto; // the untimed warm-up points
    QElapsedTimer t;
    t.start();
    bool kickFatto = false;
    QObject::connect(&sync, &SyncService::pendingCountChanged, &sync, [&] { kickFatto = true; });
    orologioCommit = &t;
    Tabellone tabellone(b.engine(), t);
    tabellone.show();
    QCoreApplication::processEvents();
    auto punto = [&](qint64 gara, bool cambioPalla, std::vector<double>& out, int pausa) {
        if (b.engine().state().garaId != gara) {
            b.rendiCorrente(gara); // not timed: a switch of match is a load
            sync.updatePendingCount(gara);
            finisciInvio();
        }
        const RefereeState& s = b.engine().state();
        const QString casaAB = RefereeRules::letteraCasa(QStringLiteral("A"));
        const bool servonoCasa = s.possessoPallaAB() == casaAB;
        const QString co = (servonoCasa != cambioPalla) ? QStringLiteral("C") : QStringLiteral("O");
        b.passo();
        if (pausa > 0)
            QThread::msleep(static_cast<unsigned long>(pausa));
        const int walPrima = pagineLog;
        tabellone.inizioDisegno = -1;
        const qint64 cpuPrima = tempoCpuNs();
        t.start();
        inizioCommit = fineCommit = -1;
        const Esito e = puntoMisurato(b.engine(), co);
        const qint64 cpuPunto = tempoCpuNs() - cpuPrima;
        const qint64 finePunto = t.nsecsElapsed();
        const qint64 inizioC = inizioCommit, fineC = fineCommit;
        const int walDopo = pagineLog;
        // The event loop as the program runs it: the repaint that the point asked for, then the
        // synchroniser's kick (it publishes the pending count).
        kickFatto = false;
        while (!kickFatto)
            QCoreApplication::processEvents();
        const qint64 tutto = t.nsecsElapsed();
        if (tabellone.inizioDisegno < 0)
            qFatal("the score board was not repainted");
        out.push_back(tabellone.inizioDisegno / 1000.0);
        if (pausa >= 0 && &out != &scarto) {
            Serie& serie = pausa > 0 ? conPausa : senzaPausa;
            serie.kick.push_back((tutto - tabellone.fineDisegno) / 1000.0);
            serie.paint.push_back((tabellone.fineDisegno - tabellone.inizioDisegno) / 1000.0);
            serie.cpu.push_back(cpuPunto / 1000.0);
            serie.op.push_back(finePunto / 1000.0);
            if (inizioC >= 0 && fineC >= inizioC) {
                serie.primaCommit.push_back(inizioC / 1000.0);
                serie.commit.push_back((fineC - inizioC) / 1000.0);
                serie.dopoCommit.push_back((finePunto - fineC) / 1000.0);
            }
            serie.finoDisegno.push_back((tabellone.inizioDisegno - finePunto) / 1000.0);
        }
        if (!e.isFatto())
            qFatal("point refused");
        if (walDopo > walPrima)
            pagineRally.push_back(walDopo - walPrima);
        finisciInvio();
        b.passo();
        (void)b.engine().annullaUltimoScout();
        finisciInvio();
    };
    // A switch of match is a load, which a scorer does once, not between two rallies: after it one
    // point and its undo run untimed, and the two kinds take turns at going first, so that neither
    // is measured as the first action after a load.
    auto scalda = [&](qint64 gara) { punto(gara, false, scarto, 0); };
    auto giro = [&](int i, Serie& serie, int pausa) {
        if (pausa > 0)
            QThread::msleep(static_cast<unsigned long>(pausa));
        inizioCommit = fineCommit = -1;
        t.start();
        commitNudo();
        serie.bare.push_back(t.nsecsElapsed() / 1000.0);
        if (inizioCommit >= 0 && fineCommit >= inizioCommit)
            serie.commitNudo.push_back((fineCommit - inizioCommit) / 1000.0);
        scalda(1);
        if (i % 2 == 0) {
            punto(1, false, serie.p1, pausa);
            punto(1, true, serie.s1, pausa);
        } else {
            punto(1, true, serie.s1, pausa);
            punto(1, false, serie.p1, pausa);
        }
        scalda(5);
        if (i % 2 == 0) {
            punto(5, false, serie.p5, pausa);
            punto(5, true, serie.s5, pausa);
        } else {
            punto(5, true, serie.s5, pausa);
            punto(5, false, serie.p5, pausa);
        }
    };
    for (int i = 0; i < giri; ++i) {
        if (pausaMs <= 0) {
            giro(i, senzaPausa, 0);
        } else if (i % 2 == 0) {
            giro(i, senzaPausa, 0);
            giro(i, conPausa, pausaMs);
        } else {
            giro(i, conPausa, pausaMs);
            giro(i, senzaPausa, 0);
        }
    }
    std::printf("rounds: %d (medians, interleaved); a rally is timed up to the repaint of the score, the synchroniser "
                "online\n", giri);
    auto stampa = [&](const char* titolo, const Serie& serie) {
        const double nb = mediana(serie.bare);
        std::printf("%s\n", titolo);
        auto riga = [&](const char* nome, const std::vector<double>& v) {
            std::printf("  %-32s %9.1f us  %5.2fx bare commit\n", nome, mediana(v), mediana(v) / nb);
        };
        std::printf("  %-32s %9.1f us\n", "bare insert+commit", nb);
        riga("set 1 0-0, plain point", serie.p1);
        riga("set 1 0-0, side-out", serie.s1);
        riga("set 5 14-14, plain point", serie.p5);
        riga("set 5 14-14, side-out", serie.s5);
        std::printf("  set 5 / set 1: plain %.2f, side-out %.2f\n", mediana(serie.p5) / mediana(serie.p1),
                    mediana(serie.s5) / mediana(serie.s1));
        std::printf("  of a rally, the point operation %.1f us, of which on the processor %.1f us (the rest waits for "
                    "the disk)\n",
                    mediana(serie.op), mediana(serie.cpu));
        if (!serie.commit.empty() && !serie.commitNudo.empty())
            std::printf("  where a rally's time goes: %.1f us up to its COMMIT, %.1f us the COMMIT (the bare "
                        "commit's own: %.1f us), %.1f us after it, %.1f us the event loop up to the repaint\n",
                        mediana(serie.primaCommit), mediana(serie.commit), mediana(serie.commitNudo),
                        mediana(serie.dopoCommit), mediana(serie.finoDisegno));
        std::printf("  after the rally: the score board's drawing %.1f us, then the synchroniser's kick %.1f us\n",
                    mediana(serie.paint), mediana(serie.kick));
    };
    stampa("without idle pause:", senzaPausa);
    if (pausaMs > 0) {
        const QByteArray conTitolo = QByteArray("with ") + QByteArray::number(pausaMs) + " ms idle pause:";
        stampa(conTitolo.constData(), conPausa);
    }
    for (sqlite3_stmt* st : {inizioNudo, rigaNuda, fineNuda})
        sqlite3_finalize(st);
    {
        QSqlQuery q(b.db());
        if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
            std::printf("page size of the file: %d bytes\n", q.value(0).toInt());
    }
    if (!pagineRally.empty())
        std::printf("pages a rally's commit writes to the log: %.1f (median)\n", mediana(pagineRally));
    return 0;
}
