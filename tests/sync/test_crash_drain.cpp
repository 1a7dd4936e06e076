// A drain killed at random points: a child process (this test binary) sends the queue of a match to
// the fake portal here, and is killed (SIGKILL) while a request travels or just after an echo went
// out, again and again, then left to finish. The portal counts every identifier it receives: an
// item whose echo reached the child before the kill must never come again. Only the one request
// that was travelling when a child died may be sent a second time.
//
// The echoes are noted in a journal beside the database and folded into it once per batch: most
// kills leave notes in the journal that are not in the file yet (looked at after each kill), which
// the next child folds when it opens the file, before it sends anything.

#include "core/database/database_helper.h"
#include "core/database/registro_echi.h"
#include "core/network/sync_service.h"
#include "fake_connectivity.h"
#include "fake_platform.h"
#include "fake_server.h"
#include "models/gara.h"
#include "providers/connectivity_provider.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

constexpr qint64 kGara = 1;
constexpr int kItems = 300;
const QString kPiattaforma = QStringLiteral("Prova Coda");

// ---- the child ------------------------------------------------------------------------------

int figlio(const QString& cartella, const QString& portale)
{
    TestScope ts(1.0);
    ts.platform->fakeFolders->root = cartella;
    DatabaseHelper& db = ts->get<DatabaseHelper>();
    if (!db.initPlatformDatabase(kPiattaforma).ok())
        return 2;
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    auto resolver = std::make_shared<FakeHostResolver>();
    ts->provide(new ConnectivityProvider(*ts, monitor, resolver));
    SyncService& sync = ts->get<SyncService>();
    sync.setDominioPiattaforma(portale);
    sync.setUtenteId(7);
    sync.updatePendingCount(kGara);
    QElapsedTimer t;
    t.start();
    while (sync.isProcessing() || *db.countSincronizzazioniPendenti(kGara) > 0) {
        if (t.elapsed() > 60'000)
            return 4;
        if (!sync.isProcessing())
            sync.forceProcess();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return 0;
}

} // namespace

class TestCrashDrain : public QObject {
    Q_OBJECT

    QTemporaryDir m_cartella;
    QString m_dbPath;

    // The journal's notes whose items are still pending in the file, read as a dead child left
    // them (a read-only connection of its own: nothing is folded or checkpointed).
    int noteNonVersate()
    {
        QFile registro(RegistroEchi::percorsoDi(m_dbPath));
        if (!registro.open(QIODevice::ReadOnly))
            return 0;
        const RegistroEchi::Contenuto note = RegistroEchi::leggi(registro.readAll());
        int pendenti = 0;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dopo-uccisione"));
            c.setDatabaseName(m_dbPath);
            c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (c.open()) {
                QSqlQuery q(c);
                q.prepare(QStringLiteral("SELECT SincroCompletata FROM tblSincro WHERE SincroId = ?"));
                for (const RegistroEchi::Voce& v : note.voci) {
                    q.addBindValue(v.sincroId);
                    if (q.exec() && q.next() && q.value(0).toInt() == 0)
                        ++pendenti;
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dopo-uccisione"));
        return pendenti;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cartella.isValid());
        // The match and its queue, written by the real queue operations.
        TestScope ts(1.0);
        ts.platform->fakeFolders->root = m_cartella.path();
        DatabaseHelper& db = ts->get<DatabaseHelper>();
        QVERIFY(db.initPlatformDatabase(kPiattaforma).ok());
        m_dbPath = *db.getDatabasePath(DatabaseHelper::dbNameFromPlatform(kPiattaforma));
        QSqlQuery q(*db.database());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraSquadraCasaAB, "
                                      "GaraCodiceSbloccoReferto) VALUES (1, 1, 0, 'A', 'K')")));
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = 1")) && q.next());
        const Gara gara = *Gara::fromMap(db.rowMap(q));
        q = QSqlQuery();
        SyncService& sync = ts->get<SyncService>();
        sync.setOffline(true); // nothing goes out from here
        QVERIFY(db.transaction([&]() -> DbStatus {
                      for (int i = 0; i < kItems; ++i) {
                          if (auto st = sync.queueInsFormazione(gara, true, 1 + i % 99, 1, 1 + i % 6); !st.ok())
                              return st;
                      }
                      return {};
                  }).ok());
        QCOMPARE(*db.countSincronizzazioniPendenti(kGara), qint64(kItems));
    }

    void killedAtRandomPointsNeverResendsAnEchoedItem()
    {
        QRandomGenerator rnd(20261218);
        FakeServer portale;
        QHash<qint64, int> ricevuti;  // identifier -> requests received
        QHash<qint64, int> inViaggio; // identifier -> times it was the last request of a killed child
        QProcess* figlioAttivo = nullptr;
        qint64 ultimo = 0;
        int daRicevere = -1; // requests until the kill; -1: no kill
        bool dopoEco = false;
        int ritardoMs = 0;
        int conNote = 0; // kills that left echoes noted in the journal but not yet in the file
        portale.on(QStringLiteral("/Orvento/Sync.asp"), [&](const FakeRequest& r) {
            const QString id = r.queryValue(QStringLiteral("SincroId"));
            ultimo = id.toLongLong();
            ++ricevuti[ultimo];
            if (daRicevere > 0 && --daRicevere == 0 && figlioAttivo) {
                QProcess* p = figlioAttivo;
                if (!dopoEco)
                    p->kill(); // the request travels: no echo reaches the child
                else
                    QTimer::singleShot(ritardoMs, Qt::PreciseTimer, p, [p] { p->kill(); });
            }
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + id.toUtf8() + "\"}");
        });

        auto esegui = [&](bool uccidi) -> QString {
            daRicevere = uccidi ? 1 + static_cast<int>(rnd.bounded(30)) : -1;
            dopoEco = rnd.bounded(2) == 1;
            ritardoMs = static_cast<int>(rnd.bounded(4));
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            figlioAttivo = &p;
            ultimo = 0;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--figlio"), m_cartella.path(), portale.baseUrl()});
            if (!p.waitForStarted(10000))
                return QStringLiteral("non avviato");
            // The portal answers on this thread: wait with the event loop running.
            if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 120000))
                return QStringLiteral("non terminato");
            // Anything the child sent before it died has been read by now.
            QTest::qWait(20);
            figlioAttivo = nullptr;
            if (p.exitStatus() == QProcess::CrashExit) {
                if (ultimo > 0)
                    ++inViaggio[ultimo];
                if (noteNonVersate() > 0)
                    ++conNote;
                return QStringLiteral("ucciso");
            }
            return QStringLiteral("uscita %1").arg(p.exitCode());
        };

        int uccisi = 0;
        for (int giro = 0; giro < 24; ++giro) {
            const QString uscita = esegui(true);
            if (uscita == QLatin1String("ucciso"))
                ++uccisi;
            else
                QVERIFY2(uscita == QLatin1String("uscita 0"), qPrintable(uscita));
        }
        QVERIFY2(uccisi >= 15, qPrintable(QString::number(uccisi)));
        // Most kills came between a note and its fold: the next child had them to fold.
        QVERIFY2(conNote >= uccisi / 2, qPrintable(QStringLiteral("%1 di %2").arg(conNote).arg(uccisi)));
        QCOMPARE(esegui(false), QStringLiteral("uscita 0"));

        // Every item reached the portal; none came twice unless it was travelling at a kill.
        QCOMPARE(int(ricevuti.size()), kItems);
        int doppi = 0;
        for (auto it = ricevuti.cbegin(); it != ricevuti.cend(); ++it) {
            QVERIFY2(it.value() <= 1 + inViaggio.value(it.key()),
                     qPrintable(QStringLiteral("SincroId %1 ricevuto %2 volte, in viaggio a %3 uccisioni")
                                    .arg(it.key())
                                    .arg(it.value())
                                    .arg(inViaggio.value(it.key()))));
            doppi += it.value() - 1;
        }
        QVERIFY(doppi <= uccisi);

        // The file is whole and every item is marked done.
        TestScope ts(1.0);
        ts.platform->fakeFolders->root = m_cartella.path();
        DatabaseHelper& db = ts->get<DatabaseHelper>();
        QVERIFY(db.initPlatformDatabase(kPiattaforma).ok());
        QSqlQuery q(*db.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        QCOMPARE(*db.countSincronizzazioniPendenti(kGara), qint64(0));
        QVERIFY(db.prendiAvvisi().isEmpty());
        qInfo() << "uccisi" << uccisi << "con note da versare" << conNote << "invii ripetuti" << doppi;
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--figlio") == 0) {
        QCoreApplication app(argc, argv);
        return figlio(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestCrashDrain t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_crash_drain.moc"
