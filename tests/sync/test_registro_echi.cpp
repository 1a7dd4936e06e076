// The journal of the portal's echoes beside a platform database: what the drain notes in it is in
// the file for every reader, survives a death of the process (folded when the file is opened
// again), never undoes a later change of the queue, and is never lost silently when the journal
// is damaged or unreadable.

#include "core/database/database_helper.h"
#include "core/database/registro_echi.h"
#include "fake_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPiattaforma = QStringLiteral("Coda Echi");
constexpr qint64 kGara = 3;

// A scope whose data folder is `cartella`.
struct Apertura {
    explicit Apertura(const QString& cartella)
    {
        ts.platform->fakeFolders->root = cartella;
        const auto db = helper().initPlatformDatabase(kPiattaforma);
        if (!db)
            qFatal("%s", qPrintable(db.errorMessage()));
    }
    DatabaseHelper& helper() { return ts->get<DatabaseHelper>(); }
    QString dbPath() { return *helper().getDatabasePath(DatabaseHelper::dbNameFromPlatform(kPiattaforma)); }
    QString registro() { return RegistroEchi::percorsoDi(dbPath()); }
    // Items queued by the real queue operation, in one transaction.
    QList<qint64> accoda(int quanti)
    {
        QList<qint64> ids;
        const DbStatus st = helper().transaction([&]() -> DbStatus {
            for (int i = 0; i < quanti; ++i) {
                const auto id = helper().addSincronizzazione(kGara, QStringLiteral("csr=K&cosa=InsFormazione&n=%1").arg(i));
                if (!id)
                    return id.error();
                ids << *id;
            }
            return {};
        });
        if (!st.ok())
            qFatal("%s", qPrintable(st.errorMessage()));
        return ids;
    }
    // The items completed in the file, read by a connection of its own (the helper's readers
    // would fold the journal first).
    QList<qint64> completateNelFile()
    {
        QList<qint64> out;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lettore-echi"));
            c.setDatabaseName(dbPath());
            if (c.open()) {
                QSqlQuery q(c);
                q.exec(QStringLiteral("SELECT SincroId FROM tblSincro WHERE SincroCompletata = 1 ORDER BY SincroId"));
                while (q.next())
                    out << q.value(0).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("lettore-echi"));
        return out;
    }
    TestScope ts{1.0};
};

QByteArray contenuto(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

// The files of a process that dies now: the database with its write-ahead log and the journal,
// copied as they are into `verso` (which then holds what the next start finds).
void comeAllaMorte(Apertura& a, const QString& verso)
{
    const QString cartella = QFileInfo(a.dbPath()).absolutePath();
    const QString destinazione = QDir(verso).filePath(QDir(a.ts.platform->fakeFolders->root).relativeFilePath(cartella));
    QVERIFY(QDir().mkpath(destinazione));
    for (const QString& nome : QDir(cartella).entryList(QDir::Files)) {
        if (nome.endsWith(QLatin1String(".lock")))
            continue; // a dead process's lock: gone with it here
        QVERIFY(QFile::copy(QDir(cartella).filePath(nome), QDir(destinazione).filePath(nome)));
    }
}

} // namespace

class TestRegistroEchi : public QObject {
    Q_OBJECT
private slots:
    void leggi_data()
    {
        QTest::addColumn<QByteArray>("testo");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<int>("illeggibili");
        QTest::newRow("empty") << QByteArray() << QList<qint64>{} << 0;
        QTest::newRow("whole lines") << QByteArray("5 3\n6 3\n") << QList<qint64>{5, 6} << 0;
        QTest::newRow("last line cut") << QByteArray("5 3\n6 3") << QList<qint64>{5} << 1;
        QTest::newRow("zeros after a power cut") << QByteArray("5 3\n\0\0\0\0\0\0", 10) << QList<qint64>{5} << 1;
        QTest::newRow("a bad line among good ones")
            << QByteArray("5 3\nx 3\n7 3\n\n8\n9 3 1\n-4 3\n0 3\n10 3\n") << QList<qint64>{5, 7, 10} << 6;
        QTest::newRow("number too long") << QByteArray("12345678901234567890 3\n11 3\n") << QList<qint64>{11} << 1;
    }
    void leggi()
    {
        QFETCH(QByteArray, testo);
        QFETCH(QList<qint64>, ids);
        QFETCH(int, illeggibili);
        const RegistroEchi::Contenuto c = RegistroEchi::leggi(testo);
        QList<qint64> letti;
        for (const RegistroEchi::Voce& v : c.voci) {
            QCOMPARE(v.garaId, kGara);
            letti << v.sincroId;
        }
        QCOMPARE(letti, ids);
        QCOMPARE(c.illeggibili, illeggibili);
    }

    // Noted without a commit, yet never pending for a reader; in the file after the fold, the
    // journal empty again and the connection back to full syncs.
    void marksAreNotedThenFolded()
    {
        QTemporaryDir cartella;
        Apertura a(cartella.path());
        DatabaseHelper& db = a.helper();
        const QList<qint64> ids = a.accoda(5);
        QCOMPARE(*db.countSincronizzazioniPendenti(kGara), 5);
        QVERIFY(db.segnaEcoRicevuta(ids[0], kGara).ok());
        QVERIFY(db.segnaEcoRicevuta(ids[1], kGara).ok());
        QVERIFY(db.segnaEcoRicevuta(ids[0], kGara).ok());     // twice: done once
        QVERIFY(db.segnaEcoRicevuta(ids[2], kGara + 1).ok()); // another match's id: changes nothing
        QVERIFY(db.haEchiDaVersare());
        QCOMPARE(contenuto(a.registro()),
                 QStringLiteral("%1 3\n%2 3\n%1 3\n%3 4\n").arg(ids[0]).arg(ids[1]).arg(ids[2]).toLatin1());
        QCOMPARE(a.completateNelFile(), QList<qint64>{});
        QCOMPARE(*db.countSincronizzazioniPendenti(kGara), 2); // followed at once, exact after the fold

        // The drain's next read folds them first.
        const auto prossimi = db.getProssimeSincronizzazioni(kGara, 0, 10);
        QVERIFY(prossimi.ok());
        QCOMPARE(prossimi->size(), 3);
        QCOMPARE(*prossimi->first().id, ids[2]);
        QVERIFY(!db.haEchiDaVersare());
        QCOMPARE(a.completateNelFile(), (QList<qint64>{ids[0], ids[1]}));
        QCOMPARE(contenuto(a.registro()), QByteArray());
        QCOMPARE(*db.countSincronizzazioniPendenti(kGara), 3);
        QSqlQuery q(*db.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
    }

    // A process that dies with marks in the journal: the next opening folds them before any
    // read, and sends from the first item not echoed.
    void marksOfADeadProcessAreFoldedOnOpening()
    {
        QTemporaryDir cartella, dopo;
        QList<qint64> ids;
        {
            Apertura a(cartella.path());
            ids = a.accoda(6);
            for (int i = 0; i < 4; ++i)
                QVERIFY(a.helper().segnaEcoRicevuta(ids[i], kGara).ok());
            comeAllaMorte(a, dopo.path());
        }
        Apertura b(dopo.path());
        QCOMPARE(b.completateNelFile(), ids.first(4));
        QCOMPARE(contenuto(b.registro()), QByteArray());
        QCOMPARE(*b.helper().countSincronizzazioniPendenti(kGara), 2);
        const auto prossimo = b.helper().getProssimaSincronizzazione(kGara);
        QVERIFY(prossimo.ok() && prossimo->has_value());
        QCOMPARE(*(**prossimo).id, ids[4]);
        QVERIFY(b.helper().prendiAvvisi().isEmpty());
    }

    // A change of the queue after an echo (an item sent again on the portal's request, an item
    // deleted) is never undone by the fold, nor by a later opening.
    void laterChangesOfTheQueueStand()
    {
        QTemporaryDir cartella, dopo;
        Apertura a(cartella.path());
        DatabaseHelper& db = a.helper();
        const QList<qint64> ids = a.accoda(4);
        for (const qint64 id : ids)
            QVERIFY(db.segnaEcoRicevuta(id, kGara).ok());
        QVERIFY(db.resetSincronizzazione(ids[1]).ok());
        QVERIFY(db.deleteSincronizzazione(ids[2]).ok());
        QVERIFY(db.segnaEcoRicevuta(ids[3], kGara).ok()); // noted again: changes nothing
        comeAllaMorte(a, dopo.path());
        QCOMPARE(a.completateNelFile(), (QList<qint64>{ids[0], ids[3]}));
        QCOMPARE(*db.countSincronizzazioniPendenti(kGara), 1);

        Apertura b(dopo.path());
        QCOMPARE(b.completateNelFile(), (QList<qint64>{ids[0], ids[3]}));
        QCOMPARE(*b.helper().countSincronizzazioniPendenti(kGara), 1);
    }

    // Inside a caller's transaction the marks wait for its end; the count does not.
    void insideATransactionTheMarksWait()
    {
        QTemporaryDir cartella;
        Apertura a(cartella.path());
        DatabaseHelper& db = a.helper();
        const QList<qint64> ids = a.accoda(3);
        QVERIFY(db.segnaEcoRicevuta(ids[0], kGara).ok());
        QSqlDatabase c = *db.database();
        QVERIFY(c.transaction());
        QVERIFY(db.deleteSincronizzazione(ids[2]).ok()); // forgets the counts kept in memory
        QCOMPARE(*db.countSincronizzazioniPendenti(kGara), 1);
        QVERIFY(db.haEchiDaVersare());
        QVERIFY(c.rollback());
        QCOMPARE(*db.countSincronizzazioniPendenti(kGara), 2);
        QVERIFY(!db.haEchiDaVersare());
        QCOMPARE(a.completateNelFile(), QList<qint64>{ids[0]});
    }

    // Two openings of one file: the first owns the journal, the second marks straight into the file.
    void aSecondOpeningMarksStraightIntoTheFile()
    {
        QTemporaryDir cartella;
        Apertura a(cartella.path());
        const QList<qint64> ids = a.accoda(3);
        Apertura b(cartella.path());
        QVERIFY(a.helper().segnaEcoRicevuta(ids[0], kGara).ok());
        QVERIFY(b.helper().segnaEcoRicevuta(ids[1], kGara).ok());
        QVERIFY(a.helper().haEchiDaVersare());
        QVERIFY(!b.helper().haEchiDaVersare());
        QCOMPARE(a.completateNelFile(), QList<qint64>{ids[1]});
        QCOMPARE(contenuto(a.registro()), QByteArray::number(ids[0]) + " 3\n");
        a.helper().closePlatformDatabase();
        QCOMPARE(a.completateNelFile(), (QList<qint64>{ids[0], ids[1]}));
        QVERIFY(b.helper().prendiAvvisi().isEmpty());
    }

    // What can be read of a damaged journal is folded; the journal is kept aside as it was, and
    // the user is told, naming it.
    void aDamagedJournalIsReplayedAndKeptAside()
    {
        QTemporaryDir cartella, dopo;
        QList<qint64> ids;
        QString registro;
        {
            Apertura a(cartella.path());
            ids = a.accoda(4);
            QVERIFY(a.helper().segnaEcoRicevuta(ids[0], kGara).ok());
            QVERIFY(a.helper().segnaEcoRicevuta(ids[1], kGara).ok());
            comeAllaMorte(a, dopo.path());
            registro = QDir(dopo.path()).filePath(QDir(cartella.path()).relativeFilePath(a.registro()));
        }
        QFile f(registro);
        QVERIFY(f.open(QIODevice::Append));
        f.write("\0\0\0" + QByteArray::number(ids[2]) + " 3");
        f.close();
        const QByteArray danneggiato = contenuto(registro);

        Apertura b(dopo.path());
        QCOMPARE(b.completateNelFile(), ids.first(2));
        const QStringList avvisi = b.helper().prendiAvvisi();
        QCOMPARE(avvisi.size(), 1);
        QVERIFY2(avvisi[0].contains(QDir::toNativeSeparators(registro)) && avvisi[0].contains(QLatin1String("danneggiato")),
                 qPrintable(avvisi[0]));
        const QStringList copie =
            QFileInfo(registro).dir().entryList({QFileInfo(registro).fileName() + QStringLiteral(".danneggiato-*")});
        QCOMPARE(copie.size(), 1);
        QVERIFY(avvisi[0].contains(copie[0]));
        QCOMPARE(contenuto(QFileInfo(registro).dir().filePath(copie[0])), danneggiato);
        // A new journal, in use.
        QCOMPARE(contenuto(registro), QByteArray());
        QVERIFY(b.helper().segnaEcoRicevuta(ids[3], kGara).ok());
        QVERIFY(b.helper().haEchiDaVersare());
    }

    // A journal that cannot be read is left as it is, said to the user; marks go straight into
    // the file.
    void anUnreadableJournalIsLeftAlone()
    {
        QTemporaryDir cartella;
        QString registro;
        {
            Apertura a(cartella.path());
            registro = a.registro();
            a.helper().closePlatformDatabase();
        }
        QVERIFY(!QFileInfo::exists(registro)); // closed empty: removed
        QVERIFY(QDir().mkdir(registro)); // readable by nobody as a file, whatever the user's rights
        Apertura b(cartella.path());
        const QStringList avvisi = b.helper().prendiAvvisi();
        QCOMPARE(avvisi.size(), 1);
        QVERIFY2(avvisi[0].contains(QDir::toNativeSeparators(registro)), qPrintable(avvisi[0]));
        const QList<qint64> ids = b.accoda(2);
        QVERIFY(b.helper().segnaEcoRicevuta(ids[0], kGara).ok());
        QVERIFY(!b.helper().haEchiDaVersare());
        QCOMPARE(b.completateNelFile(), QList<qint64>{ids[0]});
        QVERIFY(QFileInfo(registro).isDir());
    }
};

QTEST_GUILESS_MAIN(TestRegistroEchi)
#include "test_registro_echi.moc"
