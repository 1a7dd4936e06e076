// Crash safety of the match engine: a child process plays a scripted match and is killed
// (SIGKILL) at many points, at exact statements and at random moments. After every kill the file
// must be intact, every event row must have its queue item, in order, the queue's chain must be
// unbroken, and the next child must load the match and go on playing from where it stopped.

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

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kConnessioneControllo = QStringLiteral("controllo_crash");

// ---- the child ------------------------------------------------------------------------------

long long g_statementi = 0;
long long g_uccidiAl = -1;

int contaStatementi(unsigned, void*, void*, void*)
{
    if (++g_statementi == g_uccidiAl)
        std::raise(SIGKILL);
    return 0;
}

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
    if (intero(f, QStringLiteral("SELECT COUNT(*) FROM tblGara WHERE GaraId = ?"), {EngineFixture::kGaraId}) == 0) {
        if (!f.crea())
            return 2;
    }
    f.rendiCorrente();
    // Every event gets its own time: one second after the newest stored item.
    f.clock->set(QDateTime(QDate(2026, 3, 7), QTime(18, 0))
                        .addSecs(intero(f, QStringLiteral("SELECT COUNT(*) FROM tblSincro")) + 1));
    QVariant handle = f.db().driver()->handle();
    sqlite3* h = *static_cast<sqlite3* const*>(handle.data());
    g_uccidiAl = uccidiAl;
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, contaStatementi, nullptr);

    RefereeNotifier& e = f.engine();
    e.loadGaraData(EngineFixture::kGaraId);
    if (e.state().errorMessage) {
        std::fprintf(stderr, "load: %s\n", qPrintable(*e.state().errorMessage));
        return 3;
    }
    QRandomGenerator rnd(seme);
    for (int i = 0; i < passiMassimi; ++i) {
        f.clock->advanceMs(1000);
        if (!passo(f, rnd))
            return 0;
    }
    return 0;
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
    QString controlla()
    {
        // Killed before the file was created: nothing to check.
        if (!QFile::exists(m_percorso))
            return {};
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnessioneControllo);
        db.setDatabaseName(m_percorso);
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
            if (righe != vivi)
                errore = QStringLiteral("eventi e coda diversi:\n eventi: %1\n coda:   %2")
                             .arg(righe.join(QLatin1Char(' ')), vivi.join(QLatin1Char(' ')));
        }();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnessioneControllo);
        return errore;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cartella.isValid());
        EngineFixture f;
        f.platform->fakeFolders->root = m_cartella.path();
        const auto p = f.scope->get<DatabaseHelper>().getDatabasePath(DatabaseHelper::dbNameFromPlatform(QStringLiteral("Prova Motore")));
        QVERIFY(p.ok());
        m_percorso = *p;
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
};

int main(int argc, char** argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--figlio") == 0) {
        QCoreApplication app(argc, argv);
        return figlio(QString::fromLocal8Bit(argv[2]), static_cast<quint32>(std::strtoul(argv[3], nullptr, 10)),
                      std::strtoll(argv[4], nullptr, 10), std::atoi(argv[5]));
    }
    QCoreApplication app(argc, argv);
    TestCrashMotore t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_crash_motore.moc"
