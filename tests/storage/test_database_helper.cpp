// Files, creation, migration and upgrade of the local databases, on real SQLite files.

#include "core/database/database_helper.h"
#include "core/database/schema.h"
#include "fake_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// Table names come in the order of sqlite_master's rowid, so on a new file the list also shows the
// order of creation. SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings,
// are left out and do not disturb the counts.
QStringList tablesOf(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                          "ORDER BY rowid"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

struct ColumnInfo {
    QString type;
    bool notNull = false;
    QVariant defaultValue;
};

// The map compares keys by case although SQLite does not: "varvalore" and "VarValore" are two keys
// here. A missing table gives an empty map, and value() on a missing column gives a ColumnInfo
// with notNull false, so a check for a nullable column says little unless the column is known to
// exist.
QMap<QString, ColumnInfo> columnsOf(QSqlDatabase db, const QString& table)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QMap<QString, ColumnInfo> out;
    // Fields 1 to 4 of a table_info row are name, type, notnull and default value; field 0 is the
    // column's position.
    while (q.next())
        out.insert(q.value(1).toString(), {q.value(2).toString(), q.value(3).toInt() == 1, q.value(4)});
    return out;
}

// Reads the schema version from the file's header; SQLite reports 0 for a file in which it has not
// been set.
int userVersion(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA user_version"));
    q.next();
    return q.value(0).toInt();
}

// Builds a database file by hand, as an older version of the program left it.
void buildFixture(const QString& path, const QStringList& statements)
{
    // The connection name comes from the file name and so differs from the helper's own
    // connection, which opens the same file afterwards.
    const QString name = QStringLiteral("fixture-") + QFileInfo(path).fileName();
    {
        // The handle and its queries live in this inner block because removeDatabase() must come
        // after they are gone; Qt warns about a connection still in use otherwise.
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

} // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data fills
// the table for the test of the same name, which then runs once per row. Tests that touch a file
// make their own TestScope, so they do not depend on what an earlier one wrote.
class TestDatabaseHelper : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void newPlatformDatabaseHasTablesAndDefaultSettings();
    void platformDatabaseLivesInApplicationSupport();
    void stateErrorWithoutPlatformDatabase();
    void reopeningSameFileKeepsConnection();
    void switchingPlatformClosesTheOldConnection();
    void migrationAddsMissingTablesAndColumns();
    void queueIdsNeverComeBack_data();
    void queueIdsNeverComeBack();
    void newApplicationDatabase();
    void applicationDatabaseUpgradeFromVersion1();
    void helpersOfSeveralScopesCoexist();
    void openFailureRecordsNoConnection();
    void statementsOfOtherSubsystems();
};

void TestDatabaseHelper::fileNames_data()
{
    // Two rules show in the rows. The exact text "Utilizzo Anonimo" gives dbOZ_Locale; another
    // name gives dbOZ_ followed by its ASCII letters and digits, the rest dropped. A different
    // case or a trailing blank already falls under the second rule.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("file");
    QTest::newRow("anonymous") << QStringLiteral("Utilizzo Anonimo") << QStringLiteral("dbOZ_Locale");
    QTest::newRow("anonymous lower case") << QStringLiteral("utilizzo anonimo") << QStringLiteral("dbOZ_utilizzoanonimo");
    QTest::newRow("anonymous with blank") << QStringLiteral("Utilizzo Anonimo ") << QStringLiteral("dbOZ_UtilizzoAnonimo");
    // The accented letter, the blanks and the hyphen all drop out, leaving CittdiProva2. Different
    // platform names can therefore lead to the same file.
    QTest::newRow("accents blanks punctuation") << QStringLiteral("Città di Prova-2") << QStringLiteral("dbOZ_CittdiProva2");
    QTest::newRow("empty") << QString() << QStringLiteral("dbOZ_");
    QTest::newRow("non-ASCII digits and letters") << QStringLiteral("Ωmega٣x") << QStringLiteral("dbOZ_megax");
    // Dots and slashes drop out too, so a platform name cannot lead outside the database folder.
    QTest::newRow("path characters") << QStringLiteral("../../etc/passwd") << QStringLiteral("dbOZ_etcpasswd");
}

void TestDatabaseHelper::fileNames()
{
    QFETCH(QString, platform);
    QFETCH(QString, file);
    QCOMPARE(DatabaseHelper::dbNameFromPlatform(platform), file);
}

void TestDatabaseHelper::newPlatformDatabaseHasTablesAndDefaultSettings()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    auto db = helper.initPlatformDatabase(QStringLiteral("Prova"));
    QVERIFY2(db.ok(), qPrintable(db.errorMessage()));

    // The comparison includes the order, so a table created in another position fails here even if
    // the set of tables is the same.
    const QStringList expected = {
        "tblAccount", "tblGara", "tblTipoRisultato", "tblPersona", "tblAtleta", "tblSet", "tblFormazione",
        "tblUfficialeGara", "tblScout", "tblOsservazione", "tblSanzione", "tblErroreDb", "tblRegolaAtleti",
        "tblSincro", "tblVar", "tblNoteGara", "tblArchivioAtleta", "error_logs", "tblColorPreset"};
    QCOMPARE(tablesOf(*db), expected);

    // Counts run parallel to the list above: the second, 87, belongs to tblGara and the fifteenth,
    // 3, to tblVar. A table or column added to the schema needs its change here, and the migration
    // test repeats several of these numbers.
    const QList<int> columnCounts = {6, 87, 3, 13, 12, 15, 12, 10, 14, 9, 8, 16, 9, 11, 3, 10, 7, 9, 12};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(columnsOf(*db, expected.at(i)).size(), columnCounts.at(i));

    // Declared constraints survive: a NOT NULL column with a default, a nullable one.
    const auto gara = columnsOf(*db, QStringLiteral("tblGara"));
    QVERIFY(gara.value(QStringLiteral("GaraPuntiCasa")).notNull);
    QCOMPARE(gara.value(QStringLiteral("GaraPuntiCasa")).defaultValue.toString(), QStringLiteral("0"));
    QVERIFY(!gara.value(QStringLiteral("GaraIdPortale")).notNull);
    // The type is compared as the text in the CREATE statement; a length such as NVARCHAR(50)
    // would be part of it.
    QCOMPARE(gara.value(QStringLiteral("GaraImpiantoLuogo")).type, QStringLiteral("NVARCHAR"));

    QSqlQuery q(*db);
    // Sorted by VarId, the rows come back in the order the defaults were inserted, which the list
    // below fixes together with their values.
    QVERIFY(q.exec(QStringLiteral("SELECT VarNome, VarValore FROM tblVar ORDER BY VarId")));
    QList<std::pair<QString, QString>> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString()});
    const QList<std::pair<QString, QString>> defaults = {
        {"SecondiIntervalloSet", "180"}, {"SecondiIntervalloGoldenSet", "300"},
        {"MinutiTolleranzaOrarioFuturo", "1"}, {"SecondiPausaTraPunti", "3"},
        {"RiferimentoCamp3Obbligatorio", "0"}, {"AvvisoCapitantoInCampo", "0"},
        {"SuggerimentoLibero", "0"}, {"LetteraCapitano", "C"},
        {"--colore-campo-esterno", "#61995e"}, {"--colore-campo", "#e19b4e"},
        {"--colore-squadra-a", "#bcfdf7"}, {"--colore-testo-squadra-a", "#666"},
        {"--colore-squadra-b", "#eee"}, {"--colore-testo-squadra-b", "#666"},
        {"--colore-libero-a", "#9BC1FF"}, {"--colore-libero-b", "#9BC1FF"},
        {"--colore-testo-libero-a", "#666"}, {"--colore-testo-libero-b", "#666"}};
    QCOMPARE(rows, defaults);
    QCOMPARE(userVersion(*db), 1);
}

void TestDatabaseHelper::platformDatabaseLivesInApplicationSupport()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("Utilizzo Anonimo")).ok());
    // The folder is taken from the test's own platform object, so the file is looked for where
    // this scope's helper was told to put it.
    const QString folder = ts.platform->folders->applicationSupport();
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("dbOZ_Locale.db"))));
    QCOMPARE(*helper.platformDatabaseName(), QStringLiteral("dbOZ_Locale"));
    // getDatabasePath() turns any base name into a path in the folder and adds ".db"; no file
    // called x has to exist. Other tests rely on this to place a fixture before the helper opens
    // anything.
    QCOMPARE(*helper.getDatabasePath(QStringLiteral("x")), QDir(folder).filePath(QStringLiteral("x.db")));
}

void TestDatabaseHelper::stateErrorWithoutPlatformDatabase()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    helper.closePlatformDatabase(); // nothing open: no failure
    const auto db = helper.database();
    QVERIFY(!db.ok());
    QVERIFY(db.isStateError());
    QCOMPARE(db.errorMessage(),
             QStringLiteral("Database piattaforma non inizializzato. Chiamare initPlatformDatabase() dopo la "
                            "selezione della piattaforma."));
    // Calls that need the platform database pass the state error on instead of opening one
    // themselves.
    QVERIFY(helper.addSincronizzazione(1, QStringLiteral("csr=&x=1")).isStateError());
    QVERIFY(helper.getAllVars().isStateError());
    QVERIFY(helper.setVar(QStringLiteral("a"), QStringLiteral("b")).isStateError());

    QVERIFY(helper.initPlatformDatabase(QStringLiteral("Prova")).ok());
    helper.closePlatformDatabase();
    // Closing brings the helper back to its initial state: the same kind of error as before the
    // first opening, and no database name.
    QVERIFY(helper.database().isStateError());
    QVERIFY(!helper.platformDatabaseName());
}

void TestDatabaseHelper::reopeningSameFileKeepsConnection()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    // Both names used in this test reduce to dbOZ_CittdiProva2: here the accented letter, blanks
    // and hyphen go, below just the blanks.
    const auto first = helper.initPlatformDatabase(QStringLiteral("Città di Prova-2"));
    QVERIFY(first.ok());
    // A name that maps to the same file returns the open connection, without the opening steps:
    // a table dropped meanwhile is not created again.
    QSqlQuery(*first).exec(QStringLiteral("DROP TABLE error_logs"));
    const auto second = helper.initPlatformDatabase(QStringLiteral("Citt di Prova 2"));
    QVERIFY(second.ok());
    // Equal connection names show that the second call handed back the existing connection and did
    // not open the file again.
    QCOMPARE(second->connectionName(), first->connectionName());
    QVERIFY(!tablesOf(*second).contains(QStringLiteral("error_logs")));
}

void TestDatabaseHelper::switchingPlatformClosesTheOldConnection()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("Uno")).ok());
    QVERIFY(helper.setVar(QStringLiteral("Chiave"), QStringLiteral("uno")).ok());
    // The name is kept as text, since a QSqlDatabase copy held until the end would itself count as
    // a use of the old connection.
    const QString oldConnection = helper.database()->connectionName();

    {
        // A handle kept across the switch: closed at once, its statements fail.
        QSqlDatabase kept = *helper.database();
        // The switch happens while a copy of the old handle is still alive. Closing acts on the
        // shared connection, so the copy is closed as well; removing the connection has to wait
        // until the copy and its query go out of scope at the end of this block.
        QVERIFY(helper.initPlatformDatabase(QStringLiteral("Due")).ok());
        QVERIFY(!kept.isOpen());
        QSqlQuery q(kept);
        // The warning is expected, and the test fails if it does not appear. It must be announced
        // before the exec() that causes it.
        QTest::ignoreMessage(QtWarningMsg, "QSqlQuery::exec: database not open");
        QVERIFY(!q.exec(QStringLiteral("SELECT 1")));
    }
    // The old connection is removed once the running code has let go of it.
    QCoreApplication::processEvents();
    QVERIFY(!QSqlDatabase::contains(oldConnection));
    // The key written under "Uno" must not show up in "Due", which has a file of its own.
    QVERIFY(!helper.getAllVars()->contains(QStringLiteral("Chiave")));

    // Each platform keeps its own file: back to the first one, its settings are there.
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("Uno")).ok());
    QCOMPARE(helper.getAllVars()->value(QStringLiteral("Chiave")), QStringLiteral("uno"));
}

void TestDatabaseHelper::migrationAddsMissingTablesAndColumns()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    // The base name has to be the one that platform "Vecchia" maps to, and the file must be in
    // place before initPlatformDatabase(), or the helper would create a new one and no migration
    // would run.
    const QString path = *helper.getDatabasePath(QStringLiteral("dbOZ_Vecchia"));
    buildFixture(path, {
        // tblGara of an older program: no GaraStato (NOT NULL without default), no GaraSelezionata.
        QStringLiteral("CREATE TABLE tblGara (GaraId INTEGER NOT NULL, GaraRifStatoReferto INTEGER NOT NULL, "
                       "GaraNumero INTEGER NULL)"),
        QStringLiteral("INSERT INTO tblGara VALUES (77, 0, 12)"),
        // A column present under another type stays as it is; one differing only in case is
        // not added again.
        QStringLiteral("CREATE TABLE tblVar (VarId INTEGER NOT NULL PRIMARY KEY, VarNome NVARCHAR(50) NOT NULL, "
                       "varvalore INTEGER)"),
        QStringLiteral("INSERT INTO tblVar (VarNome, varvalore) VALUES ('Vecchia', 5)"),
        QStringLiteral("CREATE TABLE tblAtleta (AtletaId INTEGER NOT NULL PRIMARY KEY, AtletaMatricola NVARCHAR(10) NOT NULL)"),
        // The queue of an older program: no SincroProgressivo, no SincroCompletata.
        QStringLiteral("CREATE TABLE tblSincro (SincroId INTEGER NOT NULL PRIMARY KEY, SincroRifGara INTEGER NOT NULL, "
                       "SincroDataOra TIMESTAMP NOT NULL, SincroDati NVARCHAR(50000) NULL, SincroInElaborazione BOOLEAN "
                       "NOT NULL, SincroTentativo INTEGER NOT NULL)"),
        QStringLiteral("PRAGMA user_version = 1"),
    });

    auto db = helper.initPlatformDatabase(QStringLiteral("Vecchia"));
    QVERIFY2(db.ok(), qPrintable(db.errorMessage()));

    // Every table exists, tblColorPreset included.
    QCOMPARE(tablesOf(*db).size(), 19);
    QCOMPARE(columnsOf(*db, QStringLiteral("tblColorPreset")).size(), 12);

    const auto gara = columnsOf(*db, QStringLiteral("tblGara"));
    // The old table had 3 columns and a new one has 87, so 84 were added.
    QCOMPARE(gara.size(), 87);
    QVERIFY(gara.contains(QStringLiteral("GaraStato")));
    // SQLite refuses to add a NOT NULL column that has no default, so GaraStato can be added to an
    // existing table only as nullable. Its presence is checked first because a missing column
    // would also read as nullable.
    QVERIFY(!gara.value(QStringLiteral("GaraStato")).notNull);
    // An added column keeps its default but is nullable.
    QVERIFY(!gara.value(QStringLiteral("GaraSelezionata")).notNull);
    QCOMPARE(gara.value(QStringLiteral("GaraSelezionata")).defaultValue.toString(), QStringLiteral("0"));
    // Existing columns keep their constraints.
    QVERIFY(gara.value(QStringLiteral("GaraRifStatoReferto")).notNull);

    // Rows are untouched; added columns read as missing (or their default).
    QSqlQuery q(*db);
    QVERIFY(q.exec(QStringLiteral("SELECT GaraId, GaraNumero, GaraStato, GaraSelezionata FROM tblGara")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), 77);
    QCOMPARE(q.value(1).toLongLong(), 12);
    // GaraStato has no default, so the existing row reads NULL; GaraSelezionata, added with a
    // default of 0, reads 0 in the same row.
    QVERIFY(q.isNull(2));
    QCOMPARE(q.value(3).toLongLong(), 0);

    const auto var = columnsOf(*db, QStringLiteral("tblVar"));
    // Three columns, not four: VarValore was recognised in the existing varvalore. SQLite ignores
    // case in column names and would reject adding it as a duplicate.
    QCOMPARE(var.size(), 3);
    QCOMPARE(var.value(QStringLiteral("varvalore")).type, QStringLiteral("INTEGER"));
    QVERIFY(!var.contains(QStringLiteral("VarValore")));

    QCOMPARE(columnsOf(*db, QStringLiteral("tblAtleta")).size(), 12);
    const auto sincro = columnsOf(*db, QStringLiteral("tblSincro"));
    // Six columns from the old queue and five added make 11, as in a new file.
    QCOMPARE(sincro.size(), 11);
    QCOMPARE(sincro.value(QStringLiteral("SincroCompletata")).defaultValue.toString(), QStringLiteral("0"));
    // An old file gets no default settings (only a new one does).
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM tblVar")) && q.next());
    // The one row is the fixture's own 'Vecchia'.
    QCOMPARE(q.value(0).toInt(), 1);
    // The fixture was already at version 1, so the missing tables and columns were found by
    // looking at the schema itself, not by comparing version numbers.
    QCOMPARE(userVersion(*db), 1);
}

// The ids of the queue number a match's chain for the server: the newest item deleted (as the
// utility screen does), the next item gets a new id. A file whose queue was made without that
// guarantee gets it when opened, with every row and column kept and its indexes made again.
void TestDatabaseHelper::queueIdsNeverComeBack_data()
{
    QTest::addColumn<QStringList>("vecchio"); // the statements of an older file; none for a new one
    QTest::newRow("file nuovo") << QStringList();
    // This queue has a plain INTEGER PRIMARY KEY, an index, and a column SincroAltroProgramma that
    // the test expects to survive. Two rows with ids 1 and 2 let it check that contents and
    // numbering are kept.
    QTest::newRow("file di una versione precedente") << QStringList{
        QStringLiteral("CREATE TABLE tblGara (GaraId INTEGER NOT NULL, GaraRifStatoReferto INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE tblSincro (SincroId INTEGER NOT NULL PRIMARY KEY, SincroRifGara INTEGER NOT NULL, "
                       "SincroDataOra TIMESTAMP NOT NULL, SincroDati NVARCHAR(50000) NULL, SincroInElaborazione BOOLEAN "
                       "NOT NULL, SincroTentativo INTEGER NOT NULL, SincroAltroProgramma TEXT NULL)"),
        QStringLiteral("CREATE INDEX ixSincroGara ON tblSincro (SincroRifGara, SincroId)"),
        QStringLiteral("INSERT INTO tblSincro VALUES (1, 5, 100, 'csr=&a=1', 0, 1, 'x')"),
        QStringLiteral("INSERT INTO tblSincro VALUES (2, 5, 101, 'csr=&a=2', 0, 3, 'y')"),
        QStringLiteral("PRAGMA user_version = 1"),
    };
}

// With a plain INTEGER PRIMARY KEY, SQLite gives the largest existing id plus one: with rows 1 and
// 2, deleting 2 makes the next insert 2 again. AUTOINCREMENT remembers the highest id in
// sqlite_sequence, so the next would be at least 3. The steps below build on one another and share
// the ids they get.
void TestDatabaseHelper::queueIdsNeverComeBack()
{
    QFETCH(QStringList, vecchio);
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    if (!vecchio.isEmpty())
        buildFixture(*helper.getDatabasePath(QStringLiteral("dbOZ_Coda")), vecchio);
    auto db = helper.initPlatformDatabase(QStringLiteral("Coda"));
    QVERIFY2(db.ok(), qPrintable(db.errorMessage()));

    QSqlQuery q(*db);
    // A new file is made with 2 KiB pages (a rally's commit writes its pages whole); an older
    // file keeps the size it was made with.
    QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
    // The fixture sets no page size, so its file has SQLite's default of 4096 bytes. The size is
    // fixed once a file has content, unless the file is rebuilt with VACUUM.
    QCOMPARE(q.value(0).toInt(), vecchio.isEmpty() ? 2048 : 4096);
    if (!vecchio.isEmpty()) {
        // The rows as they were, the column only the other program knows included.
        QVERIFY(q.exec(QStringLiteral("SELECT SincroId, SincroRifGara, SincroDati, SincroTentativo, SincroAltroProgramma "
                                      "FROM tblSincro ORDER BY SincroId")));
        QStringList righe;
        while (q.next()) {
            // A row becomes id:match:data:attempt:extra column, so one list comparison covers
            // values and order together.
            righe << QStringLiteral("%1:%2:%3:%4:%5")
                         .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString());
        }
        QCOMPARE(righe, (QStringList{"1:5:csr=&a=1:1:x", "2:5:csr=&a=2:3:y"}));
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tblSincro' "
                                      "AND name = 'ixSincroGara'")));
        QVERIFY(q.next());
        // The working table used while rebuilding the queue must not remain in the file.
        QVERIFY(!tablesOf(*db).contains(QStringLiteral("tblSincro_migrazione")));
    }
    q.finish(); // no read of the test's own left open while other connections write
    const qint64 primo = *helper.addSincronizzazione(5, QStringLiteral("csr=&b=1"));
    const qint64 ultimo = *helper.addSincronizzazione(5, QStringLiteral("csr=&b=2"));
    QVERIFY(helper.deleteSincronizzazione(ultimo).ok());
    const qint64 nuovo = *helper.addSincronizzazione(5, QStringLiteral("csr=&b=3"));
    // The deleted item had the highest id, the one case in which a plain key would hand the same
    // number out again.
    QVERIFY(nuovo > ultimo);
    QVERIFY(ultimo > primo);

    // The ids are reserved a block at a time, so that a rally does not rewrite sqlite_sequence:
    // inside the block the stored value stays, the ids follow one another.
    const auto memorizzato = [&] {
        QSqlQuery s(*db);
        s.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'tblSincro'"));
        return s.next() ? s.value(0).toLongLong() : -1;
    };
    const qint64 tetto = memorizzato();
    // The stored value is the top of the reserved block, not the last id given, and so lies above
    // nuovo.
    QVERIFY(tetto > nuovo);
    qint64 precedente = nuovo;
    // Five inserts must get consecutive ids and leave the stored value alone. This needs at least
    // five ids still free in the block after nuovo, a point to remember if the block size changes.
    for (int i = 0; i < 5; ++i) {
        const qint64 id = *helper.addSincronizzazione(5, QStringLiteral("csr=&c=%1").arg(i));
        QCOMPARE(id, precedente + 1);
        precedente = id;
    }
    QCOMPARE(memorizzato(), tetto);
    // Another program's item on the same file (SQLite's own AUTOINCREMENT), deleted at once: its id
    // never comes back either.
    qint64 altrui = 0;
    {
        // A second named connection to the same file plays the other program: it goes round the
        // helper and its reserved block.
        QSqlDatabase altra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("altroProgramma"));
        altra.setDatabaseName(*helper.getDatabasePath(QStringLiteral("dbOZ_Coda")));
        QVERIFY(altra.open());
        QSqlQuery a(altra);
        QVERIFY(a.exec(QStringLiteral("INSERT INTO tblSincro (SincroRifGara, SincroDataOra, SincroDati, "
                                      "SincroInElaborazione, SincroTentativo) VALUES (5, 1, 'csr=&altro=1', 0, 1)")));
        altrui = a.lastInsertId().toLongLong();
        QVERIFY(a.exec(QStringLiteral("DELETE FROM tblSincro WHERE SincroId = %1").arg(altrui)));
        // Assigning an empty query releases the statement, which has to happen before the
        // connection is closed and removed.
        a = QSqlQuery();
        altra.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("altroProgramma"));
    // SQLite continues from the value stored in sqlite_sequence, the top of the helper's block, so
    // the foreign id falls beyond that block. Deleting the row does not lower the stored value.
    QVERIFY(altrui > tetto);
    const auto dopo = helper.addSincronizzazione(5, QStringLiteral("csr=&d=1"));
    QVERIFY2(dopo.ok(), qPrintable(dopo.errorMessage()));
    const qint64 dopoAltrui = *dopo;
    // What is left of the helper's block now lies below altrui. The helper has to notice that the
    // sequence has moved on and take an id from above it, instead of going on with its block.
    QVERIFY2(dopoAltrui > altrui, qPrintable(QStringLiteral("%1 <= %2").arg(dopoAltrui).arg(altrui)));
    // An item whose transaction rolls back: the next one still comes after every id given.
    QVERIFY(db->transaction());
    const qint64 annullato = *helper.addSincronizzazione(5, QStringLiteral("csr=&e=1"));
    QVERIFY(db->rollback());
    const qint64 dopoAnnullato = *helper.addSincronizzazione(5, QStringLiteral("csr=&e=2"));
    QVERIFY(dopoAnnullato > dopoAltrui);
    QVERIFY(annullato > dopoAltrui);
    const qint64 primaDiRiaprire = dopoAnnullato;

    // Opened again, the queue is left as it is.
    QVERIFY(q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tblSincro'")) && q.next());
    const QString definizione = q.value(0).toString();
    // The read is ended before the next line but one switches platform and closes this connection.
    q.finish();
    QVERIFY(definizione.contains(QStringLiteral("AUTOINCREMENT")));
    // Opening another platform first closes "Coda". Without this, the next call would return the
    // open connection and skip the opening steps under test.
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("Altra")).ok());
    auto riaperto = helper.initPlatformDatabase(QStringLiteral("Coda"));
    QVERIFY(riaperto.ok());
    QSqlQuery r(*riaperto);
    QVERIFY(r.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tblSincro'")) && r.next());
    // An identical CREATE statement shows that the table, already having AUTOINCREMENT, was not
    // given another definition.
    QCOMPARE(r.value(0).toString(), definizione);
    QVERIFY(r.exec(QStringLiteral("SELECT COUNT(*) FROM tblSincro")) && r.next());
    // Nine items remain from this test: primo, nuovo, the five of the loop, dopoAltrui and
    // dopoAnnullato. The two deleted ones and the one rolled back do not count. The older file
    // adds its own two rows, which makes 11.
    QCOMPARE(r.value(0).toInt(), vecchio.isEmpty() ? 9 : 11);
    r.finish();
    // After the opening, above the block left unused.
    const qint64 riaprendo = *helper.addSincronizzazione(5, QStringLiteral("csr=&f=1"));
    QVERIFY(riaprendo > primaDiRiaprire);
}

void TestDatabaseHelper::newApplicationDatabase()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    // databaseApp() opens the application database on first use, and no platform has to be chosen
    // for it.
    auto db = helper.databaseApp();
    QVERIFY2(db.ok(), qPrintable(db.errorMessage()));
    QCOMPARE(tablesOf(*db), QStringList{QStringLiteral("tblPiattaforma")});
    QCOMPARE(columnsOf(*db, QStringLiteral("tblPiattaforma")).size(), 13);
    // The application database counts its versions separately: it stands at 2 while platform
    // databases stand at 1.
    QCOMPARE(userVersion(*db), 2);
    QVERIFY(QFile::exists(*helper.getDatabasePath(QStringLiteral("dbAppOZ"))));
    // A later initDatabaseApp() returns the connection already open.
    QCOMPARE(helper.initDatabaseApp()->connectionName(), db->connectionName());
}

void TestDatabaseHelper::applicationDatabaseUpgradeFromVersion1()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    // The version 1 table has 8 columns. Its three rows cover the values PiattaformaCampo1 can
    // bring to the upgrade here: '1', '0' and NULL.
    buildFixture(*helper.getDatabasePath(QStringLiteral("dbAppOZ")), {
        QStringLiteral("CREATE TABLE tblPiattaforma (PiattaformaId INTEGER NOT NULL PRIMARY KEY, "
                       "PiattaformaNome NVARCHAR(50) NULL, PiattaformaDatabase NVARCHAR(50) NULL, "
                       "PiattaformaDominio NVARCHAR(50) NULL, PiattaformaDataOra TIMESTAMP NULL, "
                       "PiattaformaInUso BOOLEAN NOT NULL DEFAULT 0, PiattaformaColore NVARCHAR(20), "
                       "PiattaformaCampo1 NVARCHAR(50))"),
        QStringLiteral("INSERT INTO tblPiattaforma (PiattaformaId, PiattaformaNome, PiattaformaCampo1) VALUES "
                       "(1, 'Con firma', '1'), (2, 'Senza firma', '0'), (3, 'Vuota', NULL)"),
        QStringLiteral("PRAGMA user_version = 1"),
    });
    auto db = helper.initDatabaseApp();
    QVERIFY2(db.ok(), qPrintable(db.errorMessage()));
    QCOMPARE(userVersion(*db), 2);
    const auto cols = columnsOf(*db, QStringLiteral("tblPiattaforma"));
    // The column name doubles as the failure message, so a failed run tells which one is missing.
    for (const char* c : {"PiattaformaFirmaDigitale", "PiattaformaNomeDistinta", "PiattaformaImportaDistinta",
                          "PiattaformaNomeMatricola", "PiattaformaRegexpMatricola", "PiattaformaTipiTesserati"})
        QVERIFY2(cols.contains(QLatin1String(c)), c);
    QSqlQuery q(*db);
    QVERIFY(q.exec(QStringLiteral("SELECT PiattaformaFirmaDigitale, PiattaformaImportaDistinta FROM tblPiattaforma "
                                  "ORDER BY PiattaformaId")));
    QList<int> firma;
    while (q.next()) {
        firma << q.value(0).toInt();
        // toInt() gives 0 for NULL as well, so this accepts a column filled with 0 and one left
        // empty.
        QCOMPARE(q.value(1).toInt(), 0);
    }
    // PiattaformaFirmaDigitale is filled from the old PiattaformaCampo1: '1' becomes 1, while '0'
    // and NULL both end as 0.
    QCOMPARE(firma, (QList<int>{1, 0, 0}));
}

void TestDatabaseHelper::helpersOfSeveralScopesCoexist()
{
    TestScope a;
    TestScope b;
    auto& ha = a->get<DatabaseHelper>();
    auto& hb = b->get<DatabaseHelper>();
    QVERIFY(ha.initPlatformDatabase(QStringLiteral("X")).ok());
    QVERIFY(hb.initPlatformDatabase(QStringLiteral("X")).ok());
    QVERIFY(ha.databaseApp().ok());
    QVERIFY(hb.databaseApp().ok());
    // Qt keeps connections in one list per process, and adding a name again replaces the earlier
    // connection. Two helpers with the same platform "X" therefore need different names.
    QVERIFY(ha.database()->connectionName() != hb.database()->connectionName());
    QVERIFY(ha.setVar(QStringLiteral("k"), QStringLiteral("a")).ok());
    // The scopes do not share files either: a setting written through one is not found through the
    // other.
    QVERIFY(!hb.getAllVars()->contains(QStringLiteral("k")));
}

void TestDatabaseHelper::openFailureRecordsNoConnection()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    // A folder where the file should be: the open fails and nothing stays recorded. (A damaged
    // file is kept aside and replaced: see the storage's condition at start.)
    const QString path = *helper.getDatabasePath(QStringLiteral("dbOZ_Rotta"));
    // mkpath() makes a directory at the full path, ".db" included, and SQLite cannot open a
    // directory as a database.
    QVERIFY(QDir().mkpath(path));
    const auto db = helper.initPlatformDatabase(QStringLiteral("Rotta"));
    QVERIFY(!db.ok());
    // The two errors are kept apart: the failed opening reports a real database error, while
    // database() afterwards reports a state error because no connection was recorded.
    QVERIFY(!db.isStateError());
    QVERIFY(!helper.hasPlatformDatabase());
    QVERIFY(helper.database().isStateError());
}

void TestDatabaseHelper::statementsOfOtherSubsystems()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    QVERIFY(helper.select(QStringLiteral("SELECT 1")).isStateError());
    QVERIFY(helper.initPlatformDatabase(QStringLiteral("P")).ok());

    // insert() returns the id of the new row, used below to read it back. Values are bound to the
    // question marks in order, and SetPuntiCasa and SetPuntiOspite are left out on purpose for the
    // checks that follow.
    const auto id = helper.insert(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, "
                                                 "SetPossessoPallaAB, SetDecisivo, SetTerminato, SetStato) "
                                                 "VALUES (?, ?, ?, ?, 0, 0, 0)"),
                                  {qint64(5), qint64(1), QStringLiteral("A"), QStringLiteral("B")});
    QVERIFY2(id.ok(), qPrintable(id.errorMessage()));
    // execute() returns the number of rows changed, here the single set of match 5.
    QCOMPARE(*helper.execute(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = ? WHERE SetRifGara = ?"), {qint64(3), qint64(5)}),
             1);
    const auto rows = helper.select(QStringLiteral("SELECT * FROM tblSet WHERE SetId = ?"), {*id});
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().value(QStringLiteral("SetPuntiCasa")).toLongLong(), 3);
    // A column that was not filled must come back as an invalid QVariant. toInt() would turn it
    // into 0 and hide the difference between no score and a score of zero.
    QVERIFY(!rows->first().value(QStringLiteral("SetPuntiOspite")).isValid());

    // A transaction is all or nothing.
    const DbStatus failed = helper.transaction([&]() -> DbStatus {
        // The first update succeeds and would leave 10. The second breaks the NOT NULL on
        // SetNumero, and returning its error makes transaction() roll back both, so the score read
        // afterwards is still 3.
        if (auto r = helper.execute(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = 10")); !r)
            return r.error();
        auto bad = helper.execute(QStringLiteral("UPDATE tblSet SET SetNumero = NULL"));
        return bad ? DbStatus() : DbStatus(bad.error());
    });
    QVERIFY(!failed.ok());
    QCOMPARE(helper.select(QStringLiteral("SELECT SetPuntiCasa FROM tblSet"))->first().value("SetPuntiCasa").toInt(), 3);
    // Here the function returns an empty DbStatus, which counts as success, so the change is
    // committed and 11 is read back.
    QVERIFY(helper.transaction([&]() -> DbStatus {
                      auto r = helper.execute(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = 11"));
                      return r ? DbStatus() : DbStatus(r.error());
                  })
                .ok());
    QCOMPARE(helper.select(QStringLiteral("SELECT SetPuntiCasa FROM tblSet"))->first().value("SetPuntiCasa").toInt(), 11);
}

QTEST_GUILESS_MAIN(TestDatabaseHelper)
#include "test_database_helper.moc"
