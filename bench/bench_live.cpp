// From a point press on the live scoring screen to the repainted screen (offscreen), next to the
// engine's own point in the same run, at 0-0 of set 1 and at 14-14 of a deciding fifth set. The
// ratio screen / engine is the figure: what the screen adds to a rally must stay flat from the
// first set to the last (no rebuild that grows with the match).

#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "features/referee/referee_screen.h"
#include "features/referee/referee_widgets.h"
#include "models/gara.h"
#include "providers/config_provider.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr qint64 kGara = 778;

struct Banco {
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<ProviderScope> scope = std::make_unique<ProviderScope>(platform, clock);

    QSqlDatabase db() { return *scope->get<DatabaseHelper>().database(); }
    void sql(const QString& testo, const QVariantList& valori = {})
    {
        QSqlQuery q(db());
        q.prepare(testo);
        for (const QVariant& v : valori)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    // A match whose set `numero` is in play at `punti`-`punti`, with a line-up and one event per
    // point already in the log.
    explicit Banco(int numero, int punti)
    {
        if (!scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Banco")))
            qFatal("no database");
        sql(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraSquadraCasaAB, "
                           "GaraSquadraCasaFirmaCapitano, GaraSquadraOspiteFirmaCapitano, GaraCodiceSbloccoReferto, "
                           "GaraConCambioCampo, GaraCambioCampoUltimoSet, GaraPointLimitUltimoSet, GaraPuntiCasa, "
                           "GaraPuntiOspite) VALUES (?, 2, 1, 'A', 'x', 'y', '482917', 1, 8, 15, 2, 2)"),
            {kGara});
        for (const auto& [c, o] : {std::pair{3, 0}, {3, 1}, {3, 2}, {0, 3}, {1, 3}, {2, 3}})
            sql(QStringLiteral("INSERT INTO tblTipoRisultato VALUES (?, ?, ?)"), {kGara, c, o});
        for (int casa = 0; casa <= 1; ++casa) {
            for (int i = 1; i <= 12; ++i)
                sql(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, "
                                   "AtletaCapitano, AtletaLibero1, AtletaLibero2, AtletaInfortunato) VALUES (?, ?, ?, ?, "
                                   "?, ?, 0, 0)"),
                    {QStringLiteral("M%1%2").arg(casa).arg(i), kGara, casa, i, i == 4, i == 10});
        }
        for (int n = 1; n <= numero; ++n) {
            const bool corrente = n == numero;
            sql(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetPuntiCasa, SetPuntiOspite, SetSquadraSxAB, "
                               "SetPossessoPallaAB, SetDecisivo, SetTerminato, SetStato) VALUES (?, ?, ?, ?, 'A', 'A', ?, "
                               "?, ?)"),
                {kGara, n, corrente ? punti : 25, corrente ? punti : 20, n == 5, corrente ? 0 : 1, corrente ? 1 : 2});
            for (int p = 1; p <= 6; ++p) {
                for (const char* ab : {"A", "B"})
                    sql(QStringLiteral("INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, "
                                       "FormazioneSetNumero, FormazionePosizione, FormazioneNumeroMaglia) VALUES (?, ?, "
                                       "?, ?, ?)"),
                        {kGara, QString::fromLatin1(ab), n, p, p});
            }
            // The log of the set: its start and alternating points up to the score.
            const int fino = corrente ? punti : 20;
            int casa = 0;
            int ospite = 0;
            for (int k = 0; k < 2 * fino + 1; ++k) {
                const bool ss = k == 0;
                if (!ss)
                    (k % 2 ? casa : ospite)++;
                sql(QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, "
                                   "ScoutSquadra, ScoutPuntiCasa, ScoutPuntiOspite, ScoutFormazioneCasaOffset, "
                                   "ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, ScoutAzioneTipo, ScoutAzioneVars, "
                                   "ScoutRicorsivo) VALUES (?, 'A', ?, '2026-01-10T18:30:00.000', ?, ?, ?, ?, ?, ?, ?, '', "
                                   "0)"),
                    {kGara, n, ss ? QVariant() : QVariant(k % 2 ? "C" : "O"), casa, ospite, (casa / 1) % 6,
                     ospite % 6, ss ? "A" : (k % 2 ? "A" : "B"), ss ? "SS" : "PT"});
            }
        }
        sql(QStringLiteral("CREATE TABLE IF NOT EXISTS tblBanco (Id INTEGER PRIMARY KEY, Testo TEXT, Numero INTEGER)"));
        scope->get<CurrentGaraProvider>().set(*Gara::fromMap(
            [&] {
                QSqlQuery q(db());
                q.exec(QStringLiteral("SELECT * FROM tblGara"));
                q.next();
                QVariantMap m;
                for (int i = 0; i < q.record().count(); ++i)
                    m.insert(q.record().fieldName(i), q.isNull(i) ? QVariant() : q.value(i));
                return m;
            }()));
        engine().loadGaraData(kGara);
        if (!engine().state().currentSet() || engine().state().currentSet()->stato != 1)
            qFatal("set not in play");
    }

    RefereeNotifier& engine() { return scope->get<RefereeNotifier>(); }

    qint64 ultimoEvento()
    {
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT MAX(ScoutId) FROM tblScout"));
        q.next();
        return q.value(0).toLongLong();
    }

    // Takes the point back out of the database (not timed).
    void ripristina(qint64 ultimo, int numero, int punti)
    {
        sql(QStringLiteral("DELETE FROM tblScout WHERE ScoutId > ?"), {ultimo});
        sql(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ?, SetPuntiOspite = ? WHERE SetNumero = ?"),
            {punti, punti, numero});
        sql(QStringLiteral("DELETE FROM tblSincro"));
        engine().loadGaraData(kGara);
    }
};


// Both measured rallies are side-outs won against the serve (the point that rotates a team and
// moves the ball): the serving team at 0-0 of set 1 is A, at 14-14 of set 5 it is B.
QString latoCambioPalla(int numero)
{
    return numero == 1 ? QStringLiteral("O") : QStringLiteral("C");
}

void punto(benchmark::State& state, int numero, int punti)
{
    Banco b(numero, punti);
    const qint64 ultimo = b.ultimoEvento();
    for (auto _ : state) {
        const Esito esito = b.engine().registraPunto(latoCambioPalla(numero));
        if (!esito.isFatto())
            state.SkipWithError(qPrintable(esito.testo()));
        state.PauseTiming();
        b.ripristina(ultimo, numero, punti);
        state.ResumeTiming();
    }
}

// The same point pressed on the screen: the button's click, the guarded engine call, the
// screen's update and the repaint of what changed.
void schermo(benchmark::State& state, int numero, int punti)
{
    Banco b(numero, punti);
    b.scope->get<ConfigNotifier>().build();
    b.scope->get<ConfigNotifier>().updateVar(QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("0"));
    RefereeScreen s(*b.scope, static_cast<int>(kGara), std::make_shared<RefereeScreenPresenterDefault>(*b.scope));
    s.resize(1280, 800);
    s.show();
    while (!s.dataLoaded())
        QApplication::processEvents();
    QApplication::processEvents();
    const qint64 ultimo = b.ultimoEvento();
    // The button of the side that wins the rally.
    const bool sinistra = s.datiSchermo().sxCO == latoCambioPalla(numero);
    QPushButton* bottone = sinistra ? s.centro()->puntoSx() : s.centro()->puntoDx();
    if (!bottone->isVisible())
        bottone = nullptr;
    if (!bottone || !bottone->isEnabled()) {
        state.SkipWithError("point button not available");
        return;
    }
    for (auto _ : state) {
        bottone->click();
        QApplication::processEvents();
        if (b.engine().state().currentScouts.last().azioneTipo != QLatin1String("PT"))
            state.SkipWithError("no point");
        state.PauseTiming();
        b.ripristina(ultimo, numero, punti);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_Motore_Set1_0_0(benchmark::State& s) { punto(s, 1, 0); }
void BM_Schermo_Set1_0_0(benchmark::State& s) { schermo(s, 1, 0); }
void BM_Motore_Set5_14_14(benchmark::State& s) { punto(s, 5, 14); }
void BM_Schermo_Set5_14_14(benchmark::State& s) { schermo(s, 5, 14); }

BENCHMARK(BM_Motore_Set1_0_0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Schermo_Set1_0_0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Motore_Set5_14_14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Schermo_Set5_14_14)->Unit(benchmark::kMicrosecond);

// Prints each screen time as a multiple of the engine's point measured beside it, in wall-clock
// time and in CPU time (the wall-clock figure carries the disk's commit time, which varies a lot
// on a shared machine; the CPU figure shows what the screen itself adds).
class Rapporto : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            m_tempi[r.benchmark_name()] = r.GetAdjustedRealTime();
            m_cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        stampa("BM_Schermo_Set1_0_0", "BM_Motore_Set1_0_0");
        stampa("BM_Schermo_Set5_14_14", "BM_Motore_Set5_14_14");
    }

private:
    void stampa(const std::string& schermo, const std::string& motore)
    {
        if (m_tempi.count(schermo) && m_tempi.count(motore) && m_tempi[motore] > 0 && m_cpu[motore] > 0)
            std::printf("%s / %s = %.2f (CPU %.2f)\n", schermo.c_str(), motore.c_str(),
                        m_tempi[schermo] / m_tempi[motore], m_cpu[schermo] / m_cpu[motore]);
    }
    std::map<std::string, double> m_tempi;
    std::map<std::string, double> m_cpu;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Rapporto rapporto;
    benchmark::RunSpecifiedBenchmarks(&rapporto);
    benchmark::Shutdown();
    return 0;
}
