// The cost of one rally in the match engine, through the production path (the point operation:
// its rows, its queued item and the state update), compared with one bare durable insert+commit
// on the same file in the same run.
//
// The device holds 20 earlier matches played through the engine (their events, line-ups and
// queued items), and two real (non-test) matches: one at 0-0 of set 1, one at 14-14 of a deciding
// fifth set. Each round times, interleaved: a plain point (the serving team scores) and a side-out
// (the receiving team scores) in each match, and a bare commit; each point is then taken back by
// the undo (not timed), so every round measures the same score. After each switch of match one
// untimed point warms the match up, and the two kinds alternate in going first. Every timed
// operation, the bare commit too, comes after the same idle pause (second argument, milliseconds,
// default 10). The file runs in WAL mode with synchronous=FULL, as the product does. Printed:
// medians in microseconds and their ratios to the bare commit, and set 5 against set 1.

#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "models/gara.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "providers/referee_provider/referee_rules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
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

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    b.sql(QStringLiteral("CREATE TABLE IF NOT EXISTS tblBanco (Id INTEGER PRIMARY KEY, Testo TEXT, Numero INTEGER)"));
    // "--indici": the indexes on the columns the engine and the queue filter on, for a file whose
    // schema does not carry them yet (IF NOT EXISTS: harmless where it does).
    if (QCoreApplication::arguments().contains(QStringLiteral("--indici"))) {
        for (const char* indice :
             {"CREATE INDEX IF NOT EXISTS banco_scout ON tblScout (ScoutRifGara, ScoutNumeroSet)",
              "CREATE INDEX IF NOT EXISTS banco_set ON tblSet (SetRifGara, SetNumero)",
              "CREATE INDEX IF NOT EXISTS banco_formazione ON tblFormazione (FormazioneRifGara, FormazioneSetNumero)",
              "CREATE INDEX IF NOT EXISTS banco_atleta ON tblAtleta (AtletaRifGara, AtletaCasa)",
              "CREATE INDEX IF NOT EXISTS banco_sincro ON tblSincro (SincroRifGara, SincroCompletata)",
              "CREATE INDEX IF NOT EXISTS banco_osservazione ON tblOsservazione (OsservazioneRifGara)",
              "CREATE INDEX IF NOT EXISTS banco_risultato ON tblTipoRisultato (TipoRisultatoRifGara)"})
            b.sql(QString::fromLatin1(indice));
    }
    {
        QSqlQuery q(b.db());
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    b.sql(QStringLiteral("PRAGMA synchronous = FULL"));

    QSqlQuery nudo(b.db());
    nudo.prepare(QStringLiteral("INSERT INTO tblBanco (Testo, Numero) VALUES (?, ?)"));
    auto commitNudo = [&] {
        QSqlDatabase d = b.db();
        d.transaction();
        nudo.addBindValue(QStringLiteral("csr=731904&GaraIdPortale=1&cosa=SalvaScout&ScoutNumeroSet=1"));
        nudo.addBindValue(42);
        if (!nudo.exec())
            qFatal("bare insert");
        d.commit();
    };

    const int giri = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 200;
    // How long a durable commit takes depends on how long ago the previous one was (the disk and
    // the file system's journal): each timed operation is preceded by the same idle pause, as a
    // scorer's rallies are seconds apart. Without it the set-5 point would be timed after the
    // longer undo of the set-5 match and the set-1 point after the shorter one.
    const int pausaMs = argc > 2 ? std::atoi(argv[2]) : 10;
    auto pausa = [&] {
        if (pausaMs > 0)
            QThread::msleep(static_cast<unsigned long>(pausaMs));
    };
    std::vector<double> bare, p1, s1, p5, s5;
    QElapsedTimer t;
    auto punto = [&](qint64 gara, bool cambioPalla, std::vector<double>& out) {
        if (b.engine().state().garaId != gara)
            b.rendiCorrente(gara); // not timed: a switch of match is a load
        const RefereeState& s = b.engine().state();
        const QString casaAB = RefereeRules::letteraCasa(QStringLiteral("A"));
        const bool servonoCasa = s.possessoPallaAB() == casaAB;
        const QString co = (servonoCasa != cambioPalla) ? QStringLiteral("C") : QStringLiteral("O");
        b.passo();
        pausa();
        t.start();
        const Esito e = b.engine().registraPunto(co);
        out.push_back(t.nsecsElapsed() / 1000.0);
        if (!e.isFatto())
            qFatal("point refused");
        b.passo();
        (void)b.engine().annullaUltimoScout();
    };
    // A switch of match is a load, which a scorer does once, not between two rallies: after it one
    // point and its undo run untimed, and the two kinds take turns at going first, so that neither
    // is measured as the first action after a load.
    auto scalda = [&](qint64 gara) {
        std::vector<double> scarto;
        punto(gara, false, scarto);
    };
    for (int i = 0; i < giri; ++i) {
        pausa();
        t.start();
        commitNudo();
        bare.push_back(t.nsecsElapsed() / 1000.0);
        scalda(1);
        if (i % 2 == 0) {
            punto(1, false, p1);
            punto(1, true, s1);
        } else {
            punto(1, true, s1);
            punto(1, false, p1);
        }
        scalda(5);
        if (i % 2 == 0) {
            punto(5, false, p5);
            punto(5, true, s5);
        } else {
            punto(5, true, s5);
            punto(5, false, p5);
        }
    }
    const double nb = mediana(bare);
    auto riga = [&](const char* nome, const std::vector<double>& v) {
        std::printf("%-34s %9.1f us  %5.2fx bare commit\n", nome, mediana(v), mediana(v) / nb);
    };
    std::printf("rounds: %d (medians, interleaved)\n", giri);
    std::printf("%-34s %9.1f us\n", "bare insert+commit", nb);
    riga("set 1 0-0, plain point", p1);
    riga("set 1 0-0, side-out", s1);
    riga("set 5 14-14, plain point", p5);
    riga("set 5 14-14, side-out", s5);
    std::printf("set 5 / set 1: plain %.2f, side-out %.2f\n", mediana(p5) / mediana(p1), mediana(s5) / mediana(s1));
    return 0;
}
