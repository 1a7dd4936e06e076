// Crash safety of the match engine: a child process plays a scripted match and is killed
// (SIGKILL) at many points, at exact statements and at random moments. After every kill the file
// must be intact, every event row must have its queue item, in order, the queue's chain must be
// unbroken, and the next child must load the match and go on playing from where it stopped. A
// second child kills itself at every set end of a match, between the last point and the set-end
// confirmation or inside the confirmation, and the reopened match must end its sets and itself
// exactly as an uninterrupted one does.

#include "engine_fixture.h"

#include "providers/referee_provider/referee_rules.h"

#include <QDir>
#include <QTemporaryDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

const QString kConnessioneControllo = QStringLiteral("controllo_crash");

// ---- the child ------------------------------------------------------------------------------

long long g_statementi = 0;
long long g_uccidiAl = -1;
bool g_uccidiAlCommit = false;

// The kill points: the statement counted `g_uccidiAl`, or the next COMMIT once armed (the moment
// every row of an action is written and none of it is durable yet).
int contaStatementi(unsigned, void*, void*, void* testo)
{
    if (++g_statementi == g_uccidiAl)
        std::raise(SIGKILL);
    if (g_uccidiAlCommit && testo && strncasecmp(static_cast<const char*>(testo), "COMMIT", 6) == 0)
        std::raise(SIGKILL);
    return 0;
}

// The best-of-five match of the fixture has no set after the fifth (a golden set aside).
constexpr int kUltimoSet = 5;

template <typename T>
void fai(T&&)
{
}

qint64 intero(EngineFixture& f, const QString& sql, const QVariantList& valori = {})
{
    const auto r = f.righe(sql, valori);
    return r.isEmpty() ? 0 : r.first().value(r.first().firstKey()).toLongLong();
}

// One step of the script, chosen from what the stored match needs next. False once the match has
// ended.
bool passo(EngineFixture& f, QRandomGenerator& rnd)
{
    RefereeNotifier& e = f.engine();
    const RefereeState& s = e.state();
    const auto set = s.currentSet();
    const int n = s.currentSetNumber;
    if (intero(f, QStringLiteral("SELECT GaraStato FROM tblGara WHERE GaraId = ?"), {EngineFixture::kGaraId}) == 2)
        return false;
    if (s.fineSetPending) {
        fai(e.confermaFineSet(QStringLiteral("19:%1").arg(10 + n, 2, 10, QLatin1Char('0'))));
        return true;
    }
    if (!set || set->stato == 0) {
        // The line-ups of this set, one place at a time, then the first server and the start.
        for (const char* ab : {"A", "B"}) {
            const QString lettera = QString::fromLatin1(ab);
            const auto righe = s.formazioni.value(lettera + QLatin1Char('_') + QString::number(n));
            if (righe.size() < 6) {
                const int posizione = static_cast<int>(righe.size()) + 1;
                fai(e.insFormazione(lettera, (lettera == QLatin1String("A") ? 0 : 20) + posizione, posizione));
                return true;
            }
        }
        if (set && set->possessoPallaAB.isEmpty()) {
            fai(e.setPossessoPalla(rnd.bounded(2) ? QStringLiteral("A") : QStringLiteral("B")));
            return true;
        }
        fai(e.iniziaSet(f.clock->now()));
        return true;
    }
    const int scelta = static_cast<int>(rnd.bounded(100));
    const QString co = rnd.bounded(2) ? QStringLiteral("C") : QStringLiteral("O");
    if (scelta < 72) {
        fai(e.registraPunto(co));
    } else if (scelta < 82) {
        fai(e.annullaUltimoScout());
    } else if (scelta < 87) {
        fai(e.registraTimeout(co));
    } else if (scelta < 93) {
        // A substitution of the player at position 2 and back, as the line-up allows.
        const QString ab = RefereeRules::letteraDiLato(RefereeRules::letteraCasa(f.gara().squadraCasaAB), co);
        const int base = co == QLatin1String("C") ? 0 : 20;
        const auto righe = s.formazioni.value(ab + QLatin1Char('_') + QString::number(n));
        for (const Formazione& r : righe) {
            if (r.posizione != 2)
                continue;
            if (!r.cambioNumeroMaglia)
                fai(e.registraSostituzioni({{false, base + 7, base + 2, QStringLiteral("SO")}}, ab, co));
            else if (!r.cambioPunteggio2)
                fai(e.registraSostituzioni({{true, base + 2, base + 7, QStringLiteral("SO")}}, ab, co));
        }
    } else {
        fai(e.registraSanzione(true, std::nullopt, co, rnd.bounded(2) ? QStringLiteral("AR") : QStringLiteral("RG"),
                               std::nullopt));
    }
    return true;
}

int figlio(const QString& cartella, quint32 seme, long long uccidiAl, int passiMassimi)
{
    EngineFixture f;
    // The parent's folder: every child works on the same file.
    f.platform->fakeFolders->root = cartella;
    auto conn = f.scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova Motore"));
    if (!conn)
        return 2;
    // Statements are counted from here: an exact kill may also fall while the match is stored.
    QVariant handle = f.db().driver()->handle();
    sqlite3* h = *static_cast<sqlite3* const*>(handle.data());
    g_uccidiAl = uccidiAl;
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, contaStatementi, nullptr);
    if (intero(f, QStringLiteral("SELECT COUNT(*) FROM tblGara WHERE GaraId = ?"), {EngineFixture::kGaraId}) == 0) {
        if (!f.crea())
            return 2;
    }
    f.rendiCorrente();
    // Every event gets its own time: one second after the newest stored item.
    f.clock->set(QDateTime(QDate(2026, 3, 7), QTime(18, 0))
                        .addSecs(intero(f, QStringLiteral("SELECT COUNT(*) FROM tblSincro")) + 1));

    RefereeNotifier& e = f.engine();
    e.loadGaraData(EngineFixture::kGaraId);
    if (e.state().errorMessage) {
        std::fprintf(stderr, "load: %s\n", qPrintable(*e.state().errorMessage));
        return 3;
    }
    QRandomGenerator rnd(seme);
    for (int i = 0; i < passiMassimi; ++i) {
        if (e.state().currentSetNumber > kUltimoSet) {
            // A match that should have ended: stop at once rather than play sets that cannot exist.
            std::fprintf(stderr, "set %d oltre l'ultimo possibile\n", e.state().currentSetNumber);
            return 4;
        }
        f.clock->advanceMs(1000);
        if (!passo(f, rnd))
            return 0;
    }
    return 0;
}

// A pending set end as a text: the child prints the one it saw, the parent compares the reopened one.
QString descriviFine(const std::optional<FineSetInfo>& fine)
{
    if (!fine)
        return QStringLiteral("nessuna fine set");
    return QStringLiteral("set %1 gara terminata %2 punti %3-%4 sanzionata %5 riporto %6-%7")
        .arg(fine->numeroSet)
        .arg(fine->garaTerminata ? 1 : 0)
        .arg(fine->puntiCasa)
        .arg(fine->puntiOspite)
        .arg(fine->squadraSanzionataCO.value_or(QStringLiteral("-")))
        .arg(fine->puntiNextSetCasa)
        .arg(fine->puntiNextSetOspite);
}

// Plays the current set of the stored match (line-ups, sides, first server, start) until side
// `vincitore` wins it, prints the pending set end, and dies: right after the last point
// (`modo` "punto"), or inside the set-end confirmation at its COMMIT ("conferma"). The set's last
// point is a rally (`ultimo` "punto") or a penalty against the loser ("penalita"); with "riporto"
// the loser is also penalised while the end is pending, a point carried to the next set.
int figlioFineSet(
    const QString& cartella, const QString& vincitore, const QString& modo, const QString& ultimo)
{
    EngineFixture f;
    f.platform->fakeFolders->root = cartella;
    if (!f.scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova Motore")))
        return 2;
    if (intero(f, QStringLiteral("SELECT COUNT(*) FROM tblGara WHERE GaraId = ?"), { EngineFixture::kGaraId })
            == 0
        && !f.crea())
        return 2;
    f.rendiCorrente();
    f.clock->set(QDateTime(QDate(2026, 3, 7), QTime(18, 0))
                     .addSecs(intero(f, QStringLiteral("SELECT COUNT(*) FROM tblSincro")) + 1));
    QVariant handle = f.db().driver()->handle();
    sqlite3_trace_v2(
        *static_cast<sqlite3* const*>(handle.data()), SQLITE_TRACE_STMT, contaStatementi, nullptr);

    RefereeNotifier& e = f.engine();
    e.loadGaraData(EngineFixture::kGaraId);
    const auto fallito = [&](const char* cosa) {
        std::fprintf(stderr, "%s: %s\n", cosa, qPrintable(e.state().errorMessage.value_or(QString())));
        return 3;
    };
    const auto set = e.state().currentSet();
    if (!set || e.state().fineSetPending || set->stato != 0)
        return fallito("stato iniziale");
    const int n = e.state().currentSetNumber;
    const auto azione = [&](const Esito& esito) {
        f.clock->advanceMs(1000);
        return esito.isFatto();
    };
    for (int posizione = 1; posizione <= 6; ++posizione) {
        if (!azione(e.insFormazione(QStringLiteral("A"), posizione, posizione))
            || !azione(e.insFormazione(QStringLiteral("B"), 20 + posizione, posizione)))
            return fallito("formazione");
    }
    // A set after a coin toss (the deciding set, a golden set) has no sides and no server yet.
    if (set->squadraSxAB.isEmpty() && !azione(e.assegnaCampo(QStringLiteral("B"))))
        return fallito("campo");
    if (set->possessoPallaAB.isEmpty() && !azione(e.setPossessoPalla(QStringLiteral("A"))))
        return fallito("servizio");
    if (!azione(e.iniziaSet(f.clock->now())))
        return fallito("inizio");
    const bool casa = vincitore == QLatin1String("C");
    const QString perdente = casa ? QStringLiteral("O") : QStringLiteral("C");
    const auto penalita = [&] {
        return azione(e.registraSanzione(true, std::nullopt, perdente, QStringLiteral("RG"), std::nullopt));
    };
    const Gara gara = f.gara();
    for (int rally = 1; !e.state().fineSetPending; ++rally) {
        const QString chi = rally % 3 == 0 ? perdente : vincitore;
        const SetGara ora = *e.state().currentSet();
        const bool chiude = chi == vincitore
            && RefereeRules::isSetEndingPoint(gara, ora,
                static_cast<int>(ora.puntiCasa.value_or(0)) + (casa ? 1 : 0),
                static_cast<int>(ora.puntiOspite.value_or(0)) + (casa ? 0 : 1));
        const bool fatto
            = chiude && ultimo == QLatin1String("penalita") ? penalita() : azione(e.registraPunto(chi));
        if (rally > 200 || !fatto)
            return fallito("punto");
    }
    if (ultimo == QLatin1String("riporto") && (!penalita() || !e.state().fineSetPending))
        return fallito("riporto");
    std::printf("%s\n", qPrintable(descriviFine(e.state().fineSetPending)));
    std::fflush(stdout);
    if (modo == QLatin1String("punto"))
        std::raise(SIGKILL);
    g_uccidiAlCommit = true;
    (void)e.confermaFineSet(QStringLiteral("19:%1").arg(10 + n, 2, 10, QLatin1Char('0')));
    std::fprintf(stderr, "la conferma del set %d non ha raggiunto il COMMIT\n", n);
    return 5;
}

QString percorsoFile(const QString& cartella)
{
    EngineFixture f;
    f.platform->fakeFolders->root = cartella;
    const auto p = f.scope->get<DatabaseHelper>().getDatabasePath(
        DatabaseHelper::dbNameFromPlatform(QStringLiteral("Prova Motore")));
    return p.ok() ? *p : QString();
}

} // namespace

class TestCrashMotore : public QObject {
    Q_OBJECT

    QTemporaryDir m_cartella;
    QString m_percorso;

    // Runs the child; kills it after `ritardoMs` when given. Returns how it ended.
    bool eseguiFiglio(quint32 seme, long long uccidiAl, int passi, int ritardoMs, QString& uscita)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--figlio"), m_cartella.path(), QString::number(seme), QString::number(uccidiAl), QString::number(passi)});
        if (!p.waitForStarted(10000))
            return false;
        if (ritardoMs < 0 || !p.waitForFinished(ritardoMs)) {
            if (ritardoMs >= 0)
                p.kill(); // SIGKILL
            if (!p.waitForFinished(120000))
                return false;
        }
        if (p.exitStatus() == QProcess::CrashExit)
            uscita = QStringLiteral("ucciso");
        else
            uscita = QStringLiteral("uscita %1").arg(p.exitCode());
        return p.exitStatus() == QProcess::CrashExit || p.exitCode() == 0;
    }

    // Checks the stored file after a kill; an empty text when everything holds.
    QString controlla() { return controlla(m_percorso); }
    static QString controlla(const QString& percorso)
    {
        // Killed before the file was created: nothing to check.
        if (!QFile::exists(percorso))
            return {};
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnessioneControllo);
        db.setDatabaseName(percorso);
        QString errore;
        [&] {
            if (!db.open()) {
                errore = QStringLiteral("apertura: ") + db.lastError().text();
                return;
            }
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok")) {
                errore = QStringLiteral("integrity_check: ") + q.value(0).toString();
                return;
            }
            // The queue: an unbroken chain, each item linked to the one before it.
            q.exec(QStringLiteral("SELECT SincroId, SincroDati FROM tblSincro WHERE SincroRifGara = %1 ORDER BY SincroId")
                       .arg(EngineFixture::kGaraId));
            std::optional<qint64> precedente;
            QList<QString> vivi; // events the queue has created and not deleted, in order
            while (q.next()) {
                const qint64 id = q.value(0).toLongLong();
                const QString item = q.value(1).toString();
                const QString collegato = EngineFixture::parametro(item, QStringLiteral("SincroIdPrecedente"));
                const bool ok = precedente ? collegato == QString::number(*precedente)
                                           : EngineFixture::parametro(item, QStringLiteral("PrimoSincro")) == QLatin1String("1");
                if (!ok) {
                    errore = QStringLiteral("catena interrotta all'elemento %1 (%2)").arg(id).arg(item);
                    return;
                }
                precedente = id;
                const QString cosa = EngineFixture::parametro(item, QStringLiteral("cosa"));
                const QString chiave = EngineFixture::parametro(item, QStringLiteral("ScoutNumeroSet")) + QLatin1Char('|')
                    + EngineFixture::parametro(item, QStringLiteral("ScoutDataOra")) + QLatin1Char('|')
                    + EngineFixture::parametro(item, QStringLiteral("ScoutAzioneTipo"));
                if (cosa == QLatin1String("SalvaScout")) {
                    vivi.append(chiave);
                } else if (cosa == QLatin1String("EliminaScout")) {
                    const auto i = vivi.lastIndexOf(chiave);
                    if (i < 0) {
                        errore = QStringLiteral("eliminazione di un evento mai accodato: ") + item;
                        return;
                    }
                    vivi.removeAt(i);
                }
            }
            // Every stored event, in order, is exactly what the queue tells the portal.
            QList<QString> righe;
            q.exec(QStringLiteral("SELECT ScoutNumeroSet, ScoutDataOra, ScoutAzioneTipo FROM tblScout WHERE ScoutRifGara = "
                                  "%1 ORDER BY ScoutId")
                       .arg(EngineFixture::kGaraId));
            while (q.next()) {
                righe << q.value(0).toString() + QLatin1Char('|') + QLatin1Char('\'')
                        + RefereeRules::formatDataOraSyncFromString(q.value(1).toString()) + QLatin1Char('\'')
                        + QLatin1Char('|') + QLatin1Char('\'') + q.value(2).toString() + QLatin1Char('\'');
            }
            if (righe != vivi) {
                errore = QStringLiteral("eventi e coda diversi:\n eventi: %1\n coda:   %2")
                             .arg(righe.join(QLatin1Char(' ')), vivi.join(QLatin1Char(' ')));
                return;
            }
            errore = controllaPartita(q);
        }();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnessioneControllo);
        return errore;
    }

    // The match as a whole: stored with all its results and rosters, no set beyond the last
    // possible one, the sets won on the match row as the set rows tell them, and ended exactly
    // when a team has won three sets and no golden set is left to play (the set end and the match
    // end commit together).
    static QString controllaPartita(QSqlQuery& q)
    {
        const auto valore = [&q](const QString& sql) {
            return q.exec(sql.arg(EngineFixture::kGaraId)) && q.next() ? q.value(0).toInt() : -1;
        };
        // Killed before the schema or the match was stored: nothing to check yet.
        if (valore(QStringLiteral("SELECT COUNT(*) FROM tblGara WHERE GaraId = %1")) <= 0)
            return {};
        const int risultati
            = valore(QStringLiteral("SELECT COUNT(*) FROM tblTipoRisultato WHERE TipoRisultatoRifGara = %1"));
        const int atleti = valore(QStringLiteral("SELECT COUNT(*) FROM tblAtleta WHERE AtletaRifGara = %1"));
        if (risultati != 6 || atleti != 24)
            return QStringLiteral("partita salvata a metà: %1 risultati, %2 atleti")
                .arg(risultati)
                .arg(atleti);
        const int ultimo = valore(
            QStringLiteral("SELECT COALESCE(MAX(SetNumero), 0) FROM tblSet WHERE SetRifGara = %1 AND "
                           "COALESCE(SetGoldenSet, 0) = 0"));
        if (ultimo > kUltimoSet)
            return QStringLiteral("set %1 oltre l'ultimo possibile").arg(ultimo);
        const QString vinti
            = QStringLiteral("SELECT COUNT(*) FROM tblSet WHERE SetRifGara = %1 AND SetTerminato = 1 AND "
                             "COALESCE(SetGoldenSet, 0) = 0 AND %2");
        const int casa
            = valore(vinti.arg(QStringLiteral("%1"), QStringLiteral("SetPuntiCasa > SetPuntiOspite")));
        const int ospite
            = valore(vinti.arg(QStringLiteral("%1"), QStringLiteral("SetPuntiOspite > SetPuntiCasa")));
        if (!q.exec(QStringLiteral(
                "SELECT GaraStato, GaraPuntiCasa, GaraPuntiOspite FROM tblGara WHERE GaraId = %1")
                        .arg(EngineFixture::kGaraId))
            || !q.next())
            return QStringLiteral("riga della partita illeggibile");
        const int stato = q.value(0).toInt();
        if (q.value(1).toInt() != casa || q.value(2).toInt() != ospite)
            return QStringLiteral("set vinti %1-%2 nella partita, %3-%4 nei set")
                .arg(q.value(1).toInt())
                .arg(q.value(2).toInt())
                .arg(casa)
                .arg(ospite);
        const bool spareggioDaGiocare
            = valore(QStringLiteral("SELECT COUNT(*) FROM tblSet WHERE SetRifGara = %1 AND "
                                    "SetGoldenSet = 1 AND SetTerminato = 0"))
            != 0;
        if ((stato == 2) != (std::max(casa, ospite) == 3 && !spareggioDaGiocare))
            return QStringLiteral("partita in stato %1 con set vinti %2-%3").arg(stato).arg(casa).arg(ospite);
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cartella.isValid());
        m_percorso = percorsoFile(m_cartella.path());
        QVERIFY(!m_percorso.isEmpty());
    }

    void killedAtExactStatementsAndAtRandomMoments()
    {
        QRandomGenerator rnd(20260307);
        int uccisi = 0;
        int partiteFinite = 0;
        for (int giro = 0; giro < 160; ++giro) {
            const bool esatto = giro % 2 == 0;
            // Exact points: at a statement chosen at random within the child's first steps; random
            // moments: a delay within the child's life.
            const long long al = esatto ? 1 + rnd.bounded(400) : -1;
            const int ritardo = esatto ? -1 : 30 + static_cast<int>(rnd.bounded(200));
            QString uscita;
            QVERIFY2(eseguiFiglio(rnd.generate(), al, 200, ritardo, uscita), qPrintable(uscita));
            if (uscita == QLatin1String("ucciso"))
                ++uccisi;
            const QString errore = controlla();
            QVERIFY2(errore.isEmpty(), qPrintable(QStringLiteral("giro %1 (%2): %3").arg(giro).arg(uscita, errore)));
            // A finished match: start a new one on a fresh file.
            if (uscita != QLatin1String("ucciso") && QFile::exists(m_percorso)) {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnessioneControllo);
                db.setDatabaseName(m_percorso);
                db.open();
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT GaraStato FROM tblGara"));
                const bool finita = q.next() && q.value(0).toInt() == 2;
                q = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(kConnessioneControllo);
                if (finita) {
                    ++partiteFinite;
                    QFile::remove(m_percorso);
                    QFile::remove(m_percorso + QStringLiteral("-wal"));
                    QFile::remove(m_percorso + QStringLiteral("-shm"));
                }
            }
        }
        QVERIFY2(uccisi > 100, qPrintable(QString::number(uccisi)));
        // After all the kills, a child that is left alone plays the match to its end.
        QString uscita;
        QVERIFY(eseguiFiglio(1, -1, 100000, -1, uscita));
        QCOMPARE(uscita, QStringLiteral("uscita 0"));
        QCOMPARE(controlla(), QString());
        {
            EngineFixture f;
            f.platform->fakeFolders->root = m_cartella.path();
            QVERIFY(f.scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova Motore")).ok());
            QCOMPARE(intero(f, QStringLiteral("SELECT GaraStato FROM tblGara WHERE GaraId = ?"), {EngineFixture::kGaraId}), 2);
        }
        qInfo() << "uccisi" << uccisi << "partite finite" << partiteFinite;
    }

    // Every set end of a match, the deciding set's and a golden set's included: the child dies
    // after the set's last point or inside the confirmation; the reopened match offers the same
    // set end the child saw, and confirming it ends the set, and the match when its result is
    // reached, as without the kill.
    void setEndsAfterAKill_data()
    {
        QTest::addColumn<QString>("vincitori"); // the winner of each set, in order: C or O
        QTest::addColumn<QString>("spareggio"); // the winner of a golden set after the match, if any
        QTest::addColumn<QString>("modo"); // killed after the last point, or inside the confirmation
        QTest::addColumn<QString>("ultimo"); // how each set's last point comes
        QTest::newRow("3-0, ucciso dopo il punto")
            << QStringLiteral("CCC") << QString() << QStringLiteral("punto") << QStringLiteral("punto");
        QTest::newRow("2-3 e spareggio, ucciso dopo la penalità che chiude il set") << QStringLiteral(
            "OCOCO") << QStringLiteral("C") << QStringLiteral("punto") << QStringLiteral("penalita");
        QTest::newRow("3-2 e spareggio, ucciso nella conferma")
            << QStringLiteral("COCOC") << QStringLiteral("O") << QStringLiteral("conferma")
            << QStringLiteral("punto");
        QTest::newRow("3-1 con punto riportato, ucciso dopo la penalità")
            << QStringLiteral("CCOC") << QString() << QStringLiteral("punto") << QStringLiteral("riporto");
        QTest::newRow("1-3 con punto riportato, ucciso nella conferma")
            << QStringLiteral("OCOO") << QString() << QStringLiteral("conferma") << QStringLiteral("riporto");
    }

    void setEndsAfterAKill()
    {
        QFETCH(QString, vincitori);
        QFETCH(QString, spareggio);
        QFETCH(QString, modo);
        QFETCH(QString, ultimo);
        QTemporaryDir cartella;
        QVERIFY(cartella.isValid());
        const QString percorso = percorsoFile(cartella.path());
        int casa = 0;
        int ospite = 0;
        const QString sequenza = vincitori + spareggio;
        for (int i = 0; i < sequenza.size(); ++i) {
            const int numero = i + 1;
            const bool golden = i >= vincitori.size();
            const QString vincitore = sequenza.mid(i, 1);
            QProcess p;
            p.setProcessChannelMode(QProcess::SeparateChannels);
            p.setReadChannel(QProcess::StandardOutput);
            p.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--fine-set"), cartella.path(), vincitore, modo, ultimo });
            QVERIFY(p.waitForFinished(120000));
            const QString visto = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
            QVERIFY2(p.exitStatus() == QProcess::CrashExit,
                qPrintable(QStringLiteral("set %1: uscita %2 %3")
                               .arg(numero)
                               .arg(p.exitCode())
                               .arg(QString::fromLocal8Bit(p.readAllStandardError()))));
            QCOMPARE(controlla(percorso), QString());

            if (!golden)
                (vincitore == QLatin1String("C") ? casa : ospite) += 1;
            const bool finita = golden || casa == 3 || ospite == 3;
            EngineFixture f;
            f.platform->fakeFolders->root = cartella.path();
            QVERIFY(f.scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova Motore")).ok());
            f.rendiCorrente();
            RefereeNotifier& e = f.engine();
            e.loadGaraData(EngineFixture::kGaraId);
            QCOMPARE(e.state().currentSetNumber, numero);
            // The same pending set end as before the kill; nothing of its confirmation is stored.
            QCOMPARE(descriviFine(e.state().fineSetPending), visto);
            const FineSetInfo fine = *e.state().fineSetPending;
            QCOMPARE(fine.garaTerminata, finita);
            QCOMPARE(fine.squadraSanzionataCO.has_value(), ultimo != QLatin1String("punto"));
            QCOMPARE(
                fine.puntiNextSetCasa + fine.puntiNextSetOspite, ultimo == QLatin1String("riporto") ? 1 : 0);
            QCOMPARE(e.state().currentSet()->stato, 1);
            QCOMPARE(f.gara().stato, 1);
            QCOMPARE(f.eventi(numero).last().azioneTipo,
                ultimo == QLatin1String("punto") ? QStringLiteral("PT") : QStringLiteral("RG"));

            // The scorer confirms later than every event the children wrote.
            f.clock->set(QDateTime(QDate(2026, 3, 7), QTime(21, 0)));
            QCOMPARE(e.confermaFineSet(QStringLiteral("19:%1").arg(10 + numero)), Esito::fatto());
            QCOMPARE(controlla(percorso), QString());
            const Gara g = f.gara();
            QCOMPARE(f.eventi(numero).last().azioneTipo, QStringLiteral("SE"));
            QCOMPARE(g.stato, finita ? 2 : 1);
            QCOMPARE(g.dataOraFine.value_or(QString()),
                finita ? QStringLiteral("2026-03-07 19:%1:00").arg(10 + numero) : QString());
            QCOMPARE(g.puntiCasa, casa);
            QCOMPARE(g.puntiOspite, ospite);
            if (golden) {
                QCOMPARE(g.goldenSetCasa.value_or(0), e.state().currentSet()->puntiCasa.value_or(-1));
                QCOMPARE(g.goldenSetOspite.value_or(0), e.state().currentSet()->puntiOspite.value_or(-1));
                QCOMPARE(g.goldenSetCasa.value_or(0) > g.goldenSetOspite.value_or(0),
                    vincitore == QLatin1String("C"));
            }
            // The next set waits for its line-ups unless the match is over, with the carried points.
            const auto prossimo
                = f.righe(QStringLiteral("SELECT SetStato, SetPuntiCasa, SetPuntiOspite FROM tblSet WHERE "
                                         "SetRifGara = ? AND SetNumero = ?"),
                    { EngineFixture::kGaraId, numero + 1 });
            QCOMPARE(prossimo.size(), finita ? 0 : 1);
            if (!finita) {
                QCOMPARE(prossimo.first().value(QStringLiteral("SetStato")).toInt(), 0);
                QCOMPARE(
                    prossimo.first().value(QStringLiteral("SetPuntiCasa")).toInt(), fine.puntiNextSetCasa);
                QCOMPARE(prossimo.first().value(QStringLiteral("SetPuntiOspite")).toInt(),
                    fine.puntiNextSetOspite);
            }
            if (finita && !golden && !spareggio.isEmpty()) {
                const auto n = e.creaGoldenSet(g);
                QVERIFY(n.isFatto());
                QCOMPARE(*n, numero + 1);
            }
        }
        QCOMPARE(std::max(casa, ospite), 3);
    }
};

int main(int argc, char** argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--figlio") == 0) {
        QCoreApplication app(argc, argv);
        return figlio(QString::fromLocal8Bit(argv[2]), static_cast<quint32>(std::strtoul(argv[3], nullptr, 10)),
                      std::strtoll(argv[4], nullptr, 10), std::atoi(argv[5]));
    }
    if (argc == 6 && qstrcmp(argv[1], "--fine-set") == 0) {
        QCoreApplication app(argc, argv);
        return figlioFineSet(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
            QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    }
    QCoreApplication app(argc, argv);
    TestCrashMotore t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_crash_motore.moc"
