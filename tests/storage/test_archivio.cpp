// The storage's condition at start, on real files and real SQLite: an empty or damaged database is
// never silently re-created over, an unwritable folder or file is said in Italian before anything
// is recorded, and on Linux the folder and its files are private to the user. Each case checks
// the text the user reads, the file kept, the log line and what still works.

#include "app.h"
#include "core/database/database_helper.h"
#include "core/database/permessi_archivio.h"
#include "core/utils/app_log.h"
#include "fake_platform.h"
#include "features/auth/overlay_dialog.h"
#include "features/auth/piattaforme_provider.h"
#include "providers/auth_provider.h"
#include "widgets/avviso_archivio.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <qcoro/qcorotask.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString cartellaDati(ProviderScope& scope)
{
    return scope.platform().folders->applicationSupport();
}

QByteArray contenuto(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void scrivi(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds a database file by hand (one statement per exec).
void costruisci(const QString& path, const QStringList& statements)
{
    const QString name = QStringLiteral("costruisci-") + QFileInfo(path).fileName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QStringList righeDi(const QString& path, const QString& sql)
{
    const QString name = QStringLiteral("leggi-") + QFileInfo(path).fileName();
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next())
                    out << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QStringList tabelleDi(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList messiDaParte(ProviderScope& scope)
{
    return QDir(cartellaDati(scope)).entryList({QStringLiteral("*.danneggiato-*")}, QDir::Files);
}

QString logDi(ProviderScope& scope)
{
    scope.get<AppLog>().flush();
    return scope.get<AppLog>().getTail();
}

#ifndef Q_OS_WIN
int permessi(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
#endif

const QString kTblGara = QStringLiteral("CREATE TABLE tblGara (GaraId INTEGER NOT NULL, GaraRifStatoReferto "
                                        "INTEGER NOT NULL, GaraStato INTEGER NOT NULL)");
const QString kTblSincro = QStringLiteral("CREATE TABLE tblSincro (SincroId INTEGER NOT NULL PRIMARY KEY, "
                                          "SincroRifGara INTEGER NOT NULL, SincroDati NVARCHAR(50000) NULL)");

} // namespace

class TestArchivio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_scope = std::make_unique<TestScope>();
        // The log outside the data folder, so that a test may take that folder's rights away.
        m_scope->platform->fakeFolders->appData = m_scope->platform->dir.filePath(QStringLiteral("roaming"));
        (*m_scope)->get<AppLog>().init();
    }
    void cleanup()
    {
#ifndef Q_OS_WIN
        // Whatever a test made read-only is given back, so that its folder can be removed.
        const QString dir = cartellaDati(**m_scope);
        ::chmod(QFile::encodeName(dir).constData(), 0700);
        for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files))
            ::chmod(QFile::encodeName(f.absoluteFilePath()).constData(), 0600);
#endif
        m_scope.reset();
    }

    // A database file that exists but holds nothing: there is nothing to lose, so the schema is
    // made in it, and the user and the log are told, with the file named.
    void fileVuotoPreparatoEDetto_data()
    {
        QTest::addColumn<bool>("applicazione");
        QTest::addColumn<QByteArray>("contenutoIniziale");
        QTest::newRow("platform, zero bytes") << false << QByteArray();
        QTest::newRow("application, zero bytes") << true << QByteArray();
        QTest::newRow("platform, SQLite without tables") << false << QByteArray("sqlite-vuoto");
    }
    void fileVuotoPreparatoEDetto()
    {
        QFETCH(bool, applicazione);
        QFETCH(QByteArray, contenutoIniziale);
        ProviderScope& scope = **m_scope;
        DatabaseHelper& db = scope.get<DatabaseHelper>();
        const QString nome = applicazione ? QStringLiteral("dbAppOZ") : QStringLiteral("dbOZ_Locale");
        const QString path = *db.getDatabasePath(nome);
        if (contenutoIniziale.isEmpty())
            scrivi(path, {});
        else
            costruisci(path, {QStringLiteral("PRAGMA user_version = 1")});
        QSignalSpy detto(&db, &DatabaseHelper::avvisoArchivio);

        auto conn = applicazione ? db.initDatabaseApp() : db.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo"));
        QVERIFY2(conn.ok(), qPrintable(conn.errorMessage()));
        QCOMPARE(tabelleDi(*conn).size(), applicazione ? 1 : 19);
        QCOMPARE(detto.size(), 1);
        const QStringList avvisi = db.prendiAvvisi();
        QCOMPARE(avvisi.size(), 1);
        QVERIFY2(avvisi.first().contains(QDir::toNativeSeparators(path)), qPrintable(avvisi.first()));
        QVERIFY2(avvisi.first().contains(QStringLiteral("era vuoto")), qPrintable(avvisi.first()));
        if (applicazione) {
            QVERIFY(avvisi.first().contains(QStringLiteral("Scegliere di nuovo la piattaforma")));
        } else {
            QVERIFY(avvisi.first().startsWith(QStringLiteral("Il database della piattaforma Utilizzo Anonimo (file ")));
            QSqlQuery q(*conn);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM tblVar")) && q.next());
            QCOMPARE(q.value(0).toInt(), 18); // the default settings, as for a new file
        }
        QVERIFY(messiDaParte(scope).isEmpty());
        QVERIFY(logDi(scope).contains(avvisi.first()));
        QVERIFY(db.prendiAvvisi().isEmpty()); // taken once
    }

    // A brand-new file is no news: nothing is said.
    void fileNuovoSenzaAvviso()
    {
        DatabaseHelper& db = (*m_scope)->get<DatabaseHelper>();
        QVERIFY(db.initDatabaseApp().ok());
        QVERIFY(db.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo")).ok());
        QVERIFY(!db.haAvvisi());
    }

    // A database without the tables that hold what matters is not one to write into: it is kept
    // aside as it is, a new one takes its place, and the user is told where the old one is.
    void tabellaEssenzialeMancante_data()
    {
        QTest::addColumn<QString>("nomeFile");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("mancante");
        QTest::addColumn<QString>("controllo"); // a query whose rows must survive in the kept file
        QTest::newRow("platform without tblSincro")
            << QStringLiteral("dbOZ_Locale")
            << QStringList{kTblGara, QStringLiteral("INSERT INTO tblGara VALUES (77, 0, 1)"),
                           QStringLiteral("PRAGMA user_version = 1")}
            << QStringLiteral("mancava la tabella tblSincro") << QStringLiteral("SELECT GaraId FROM tblGara");
        QTest::newRow("platform without tblGara")
            << QStringLiteral("dbOZ_Locale")
            << QStringList{kTblSincro, QStringLiteral("INSERT INTO tblSincro VALUES (5, 77, 'csr=1&x=2')"),
                           QStringLiteral("PRAGMA user_version = 1")}
            << QStringLiteral("mancava la tabella tblGara") << QStringLiteral("SELECT SincroRifGara FROM tblSincro");
        QTest::newRow("platform of another program")
            << QStringLiteral("dbOZ_Locale")
            << QStringList{QStringLiteral("CREATE TABLE altro (x)"), QStringLiteral("INSERT INTO altro VALUES (77)")}
            << QStringLiteral("mancavano le tabelle tblGara, tblSincro") << QStringLiteral("SELECT x FROM altro");
        QTest::newRow("application without tblPiattaforma")
            << QStringLiteral("dbAppOZ")
            << QStringList{QStringLiteral("CREATE TABLE altro (x)"), QStringLiteral("INSERT INTO altro VALUES (77)"),
                           QStringLiteral("PRAGMA user_version = 2")}
            << QStringLiteral("non conteneva la tabella tblPiattaforma") << QStringLiteral("SELECT x FROM altro");
    }
    void tabellaEssenzialeMancante()
    {
        QFETCH(QString, nomeFile);
        QFETCH(QStringList, statements);
        QFETCH(QString, mancante);
        QFETCH(QString, controllo);
        ProviderScope& scope = **m_scope;
        DatabaseHelper& db = scope.get<DatabaseHelper>();
        const QString path = *db.getDatabasePath(nomeFile);
        costruisci(path, statements);
        const QByteArray originale = contenuto(path);
        const bool applicazione = nomeFile == QLatin1String("dbAppOZ");

        auto conn = applicazione ? db.initDatabaseApp() : db.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo"));
        QVERIFY2(conn.ok(), qPrintable(conn.errorMessage()));
        // What still works: a whole new file in its place.
        QCOMPARE(tabelleDi(*conn).size(), applicazione ? 1 : 19);

        const QStringList messi = messiDaParte(scope);
        QCOMPARE(messi.size(), 1);
        QVERIFY(messi.first().startsWith(nomeFile + QStringLiteral(".db.danneggiato-")));
        const QString kept = QDir(cartellaDati(scope)).filePath(messi.first());
        QCOMPARE(contenuto(kept), originale);
        QCOMPARE(righeDi(kept, controllo), QStringList{QStringLiteral("77")});

        const QStringList avvisi = db.prendiAvvisi();
        QCOMPARE(avvisi.size(), 1);
        const QString& avviso = avvisi.first();
        QVERIFY2(avviso.contains(mancante), qPrintable(avviso));
        QVERIFY2(avviso.contains(QDir::toNativeSeparators(path)), qPrintable(avviso));
        QVERIFY2(avviso.contains(QStringLiteral("conservato come ") + messi.first()), qPrintable(avviso));
        const QString log = logDi(scope);
        QVERIFY(log.contains(avviso));
        QVERIFY(log.contains(QStringLiteral("spostato in ") + QDir::toNativeSeparators(kept)));
    }

    // Through the session: a saved anonymous choice whose database lost its queue. The user is
    // told, the old file is kept, and anonymous use goes on with a new file.
    void sessioneConDatabaseSenzaCoda()
    {
        ProviderScope& first = **m_scope;
        QCoro::waitFor(first.get<AuthNotifier>().selectPlatform(PiattaformaRemota::anonima()));
        QVERIFY(first.get<AuthNotifier>().state().puoUsareApp());
        DatabaseHelper& db = first.get<DatabaseHelper>();
        const QString path = *db.getDatabasePath(QStringLiteral("dbOZ_Locale"));
        QVERIFY(db.execute(QStringLiteral("DROP TABLE tblSincro")).ok());
        db.closePlatformDatabase();
        QCoreApplication::processEvents();

        ProviderScope second(m_scope->platform, m_scope->clock);
        second.get<AppLog>().init();
        AuthNotifier& auth = second.get<AuthNotifier>();
        QCoro::waitFor(auth.loadSavedPlatform());
        QVERIFY(auth.state().puoUsareApp());
        QVERIFY(!auth.state().errorMessage);
        const QStringList avvisi = second.get<DatabaseHelper>().prendiAvvisi();
        QCOMPARE(avvisi.size(), 1);
        QVERIFY2(avvisi.first().startsWith(QStringLiteral("Il database della piattaforma Utilizzo Anonimo (file ")
                                           + QDir::toNativeSeparators(path)),
                 qPrintable(avvisi.first()));
        QCOMPARE(messiDaParte(second).size(), 1);
        QVERIFY(second.get<DatabaseHelper>().insert(QStringLiteral("INSERT INTO tblSincro (SincroRifGara, SincroDataOra, "
                                                                   "SincroDati, SincroInElaborazione, SincroTentativo) "
                                                                   "VALUES (1, 0, 'x', 0, 1)"))
                    .ok());
    }

    // A damaged file that cannot be moved aside (its folder refuses) is left as it is and said.
    void fileDanneggiatoNonSpostabileResta()
    {
#ifdef Q_OS_WIN
        QSKIP("folder permissions are not mode bits on Windows");
#else
        ProviderScope& scope = **m_scope;
        DatabaseHelper& db = scope.get<DatabaseHelper>();
        const QString path = *db.getDatabasePath(QStringLiteral("dbOZ_Locale"));
        costruisci(path, {kTblGara, QStringLiteral("PRAGMA user_version = 1")});
        const QByteArray originale = contenuto(path);
        const QString dir = cartellaDati(scope);
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0500) == 0);
        if (!PermessiArchivio::cartellaNonScrivibile(dir))
            QSKIP("running as root: a folder's mode bits do not stop this process from writing");
        auto conn = db.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo"));
        QVERIFY(!conn.ok());
        QVERIFY2(conn.errorMessage().contains(QDir::toNativeSeparators(dir)), qPrintable(conn.errorMessage()));
        QVERIFY(!db.hasPlatformDatabase());
        QCOMPARE(contenuto(path), originale);
        QVERIFY(messiDaParte(scope).isEmpty());
#endif
    }

    // A database file that cannot be written: said at start in Italian, naming it; what it holds
    // can still be read, and the file is not changed.
    void fileInSolaLettura()
    {
#ifdef Q_OS_WIN
        QSKIP("file permissions are not mode bits on Windows");
#else
        ProviderScope& first = **m_scope;
        DatabaseHelper& db = first.get<DatabaseHelper>();
        QVERIFY(db.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo")).ok());
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato) VALUES (7, 0, 0)")).ok());
        const QString path = *db.getDatabasePath(QStringLiteral("dbOZ_Locale"));
        db.closePlatformDatabase();
        QCoreApplication::processEvents();
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0400) == 0);
        if (!PermessiArchivio::fileNonScrivibile(path))
            QSKIP("running as root: a file's mode bits do not stop this process from writing");
        const QByteArray originale = contenuto(path);

        ProviderScope second(m_scope->platform, m_scope->clock);
        second.get<AppLog>().init();
        DatabaseHelper& db2 = second.get<DatabaseHelper>();
        const QStringList avvisi = db2.controllaArchivio();
        QCOMPARE(avvisi.size(), 1);
        QCOMPARE(avvisi.first(), QStringLiteral("Il file ") + QDir::toNativeSeparators(path)
                                     + QStringLiteral(" è in sola lettura: i dati si possono consultare ma nessuna "
                                                      "modifica (gare, punti, impostazioni) potrà essere salvata. "
                                                      "Controllare i permessi del file."));
        QVERIFY(logDi(second).contains(avvisi.first()));
        // The owner's choice stays: the file is not made writable behind the user's back.
        QCOMPARE(permessi(path), 0400);

        auto conn = db2.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo"));
        QVERIFY2(conn.ok(), qPrintable(conn.errorMessage()));
        auto gare = db2.select(QStringLiteral("SELECT GaraId FROM tblGara"));
        QVERIFY(gare.ok());
        QCOMPARE(gare->size(), 1);
        QVERIFY(!db2.execute(QStringLiteral("UPDATE tblGara SET GaraStato = 1")).ok());
        QCOMPARE(db2.prendiAvvisi().size(), 1); // said once, not again at the open
        db2.closePlatformDatabase();
        QCoreApplication::processEvents();
        QCOMPARE(contenuto(path), originale);
#endif
    }

    // A data folder that cannot be written: said at start naming the folder; the session does
    // not crash, says it in Italian, and replaces nothing.
    void cartellaInSolaLettura()
    {
#ifdef Q_OS_WIN
        QSKIP("folder permissions are not mode bits on Windows");
#else
        ProviderScope& first = **m_scope;
        QCoro::waitFor(first.get<AuthNotifier>().selectPlatform(PiattaformaRemota::anonima()));
        DatabaseHelper& db = first.get<DatabaseHelper>();
        const QString app = *db.getDatabasePath(QStringLiteral("dbAppOZ"));
        const QString dir = cartellaDati(first);
        db.closePlatformDatabase();
        m_scope->scope.reset(); // the application connection closes with its helper
        QCoreApplication::processEvents();
        m_scope->scope = std::make_unique<ProviderScope>(m_scope->platform, m_scope->clock);
        const QByteArray originale = contenuto(app);
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0500) == 0);
        if (!PermessiArchivio::cartellaNonScrivibile(dir))
            QSKIP("running as root: a folder's mode bits do not stop this process from writing");

        ProviderScope& second = **m_scope;
        second.get<AppLog>().init();
        DatabaseHelper& db2 = second.get<DatabaseHelper>();
        const QStringList avvisi = db2.controllaArchivio();
        QVERIFY(!avvisi.isEmpty());
        QVERIFY2(avvisi.first().startsWith(QStringLiteral("La cartella dei dati ") + QDir::toNativeSeparators(dir)
                                           + QStringLiteral(" non è scrivibile")),
                 qPrintable(avvisi.first()));
        AuthNotifier& auth = second.get<AuthNotifier>();
        QCoro::waitFor(auth.loadSavedPlatform());
        QVERIFY(!auth.state().isLoading);
        const QString errore = auth.state().errorMessage.value_or(QString());
        QVERIFY2(errore.contains(QStringLiteral("non è scrivibile")) && errore.contains(QDir::toNativeSeparators(dir)),
                 qPrintable(errore));
        QCOMPARE(contenuto(app), originale);
        QVERIFY(messiDaParte(second).isEmpty());
#endif
    }

    // On Linux the folder is 0700 and every file 0600 from their creation; a looser one found at
    // start (a copy, an older version, the key file) is tightened and the log says so.
    void permessiDelSoloUtente()
    {
#ifdef Q_OS_WIN
        QSKIP("no mode bits on Windows");
#else
        ProviderScope& scope = **m_scope;
        DatabaseHelper& db = scope.get<DatabaseHelper>();
        const QString dir = cartellaDati(scope);
        QVERIFY(!QFileInfo::exists(dir) || QDir(dir).removeRecursively());
        const mode_t prima = ::umask(022);
        QVERIFY(db.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo")).ok());
        QVERIFY(db.initDatabaseApp().ok());
        ::umask(prima);
        const QString platform = *db.getDatabasePath(QStringLiteral("dbOZ_Locale"));
        const QString app = *db.getDatabasePath(QStringLiteral("dbAppOZ"));
        QCOMPARE(permessi(dir), 0700);
        for (const QString& f : {platform, platform + QStringLiteral("-wal"), platform + QStringLiteral("-shm"), app})
            QVERIFY2(permessi(f) == 0600, qPrintable(f + QStringLiteral(" %1").arg(permessi(f), 0, 8)));

        const QString chiave = QDir(dir).filePath(QStringLiteral("secret.key"));
        scrivi(chiave, QByteArray(32, 'k'));
        for (const QString& f : {platform, chiave})
            QVERIFY(::chmod(QFile::encodeName(f).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        QVERIFY(db.controllaArchivio().isEmpty()); // nothing the user must act on
        QCOMPARE(permessi(dir), 0700);
        QCOMPARE(permessi(platform), 0600);
        QCOMPARE(permessi(chiave), 0600);
        const QString log = logDi(scope);
        QVERIFY2(log.contains(QStringLiteral("Permessi ristretti al solo utente: ") + dir + QStringLiteral(" (erano 0755)")),
                 qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("Permessi ristretti al solo utente: ") + chiave + QStringLiteral(" (erano 0644)")));
#endif
    }

    // The root shows the storage's notices over the first screen, one panel at a time, and the
    // user closes them with Enter.
    void laRadiceMostraGliAvvisi()
    {
        ProviderScope& scope = **m_scope;
        DatabaseHelper& db = scope.get<DatabaseHelper>();
        scrivi(*db.getDatabasePath(QStringLiteral("dbAppOZ")), {});
        Orvento root(scope);
        root.resize(1280, 800);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_VERIFY(root.isReady());
        QTRY_VERIFY(root.avvisoArchivio());
        OverlayDialog* dialog = root.avvisoArchivio();
        QCOMPARE(dialog->accessibleName(), AvvisoArchivio::titolo());
        const auto testi = dialog->findChildren<QLabel*>(QStringLiteral("avvisoArchivioTesto"));
        QCOMPARE(testi.size(), 1);
        QVERIFY(testi.first()->text().contains(QStringLiteral("era vuoto")));
        const QString dir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ORVENTO_SCREENSHOT_DIR"));
        if (!dir.isEmpty())
            root.grab().save(QDir(dir).filePath(QStringLiteral("avviso_archivio.png")));

        // A notice that arrives while one is up follows it.
        scrivi(*db.getDatabasePath(QStringLiteral("dbOZ_Altra")), {});
        QVERIFY(db.initPlatformDatabase(QStringLiteral("Altra")).ok());
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(root.avvisoArchivio() && root.avvisoArchivio() != dialog);
        const auto secondi = root.avvisoArchivio()->findChildren<QLabel*>(QStringLiteral("avvisoArchivioTesto"));
        QCOMPARE(secondi.size(), 1);
        QVERIFY(secondi.first()->text().startsWith(QStringLiteral("Il database della piattaforma Altra")));
        root.avvisoArchivio()->findChild<QPushButton*>()->click();
        QTRY_VERIFY(!root.avvisoArchivio());
    }

private:
    std::unique_ptr<TestScope> m_scope;
};

QTEST_MAIN(TestArchivio)
#include "test_archivio.moc"
