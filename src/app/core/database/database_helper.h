#pragma once
// The single owner of the local storage (one per scope: `scope.get<DatabaseHelper>()`).
//
// Two SQLite connections (QtSql, QSQLITE) on the UI thread:
//  - the application database `dbAppOZ` (the platforms chosen on this computer), opened on first
//    use and kept for the life of the helper;
//  - the platform database of the platform in use (`dbOZ_Locale` for the anonymous use, else
//    `dbOZ_` + the platform name's ASCII letters and digits), switched when the platform changes.
//
// Take the connection from `databaseApp()` / `database()` for each batch of statements and do not
// keep the QSqlDatabase beyond it: a platform switch closes the old connection, after which
// statements on a kept handle fail.
//
// Both files are in WAL mode with synchronous=FULL: a commit is durable (across a power cut) once
// it returns, and costs one write of the log. Indexes cover every column that a query filters on.
//
// The queue's pending count per match and the newest item per match and unlock code are kept in
// memory once read, updated by the queue operations here, and forgotten whenever a transaction
// on the platform connection rolls back (a caller's action that failed after queueing), so that
// they are read again from the file: they always match what is stored.
//
// Every expected failure is a value (DbResult / DbStatus). `database()` and every platform-table
// operation give a state error (DbError::Kind::State) while no platform database is open.
//
// The two credential columns (AccountPassword, UfficialeGaraInfoCertPin) hold their values
// protected for this user (platform SecretProtector): write them with `protectSecret`, read rows
// with `rowMap`, which opens them (a value that can no longer be opened reads as missing).

#include "core/database/db_result.h"
#include "core/database/istruzioni_dirette.h"
#include "core/database/registro_echi.h"
#include "models/sincro.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ProviderScope;
class QSqlQuery;
struct sqlite3;

class DatabaseHelper : public QObject {
    Q_OBJECT
public:
    explicit DatabaseHelper(ProviderScope& scope);
    ~DatabaseHelper() override;

    static constexpr int appSchemaVersion = 2;
    static constexpr int platformSchemaVersion = 1;

    // Loads the SQLite driver once (a throw-away in-memory database). Called at start-up.
    static void initializePlatform();

    // The platform database's file name without extension.
    static QString dbNameFromPlatform(const QString& nomePiattaforma);

    // The full path of `name` + ".db" in the application-support folder (created when missing).
    DbResult<QString> getDatabasePath(const QString& name) const;

    // The application connection, opened (created or upgraded) on first use.
    DbResult<QSqlDatabase> databaseApp();
    DbResult<QSqlDatabase> initDatabaseApp();

    // Opens the platform's database (closing another one), creating and migrating it as needed.
    // A second call for the same file returns the open connection unchanged.
    DbResult<QSqlDatabase> initPlatformDatabase(const QString& nomePiattaforma);
    // Closes the platform connection if any and forgets it; never fails.
    void closePlatformDatabase();

    // The open platform connection, or the state error.
    DbResult<QSqlDatabase> database() const;
    bool hasPlatformDatabase() const { return m_platformFile.has_value(); }
    // The file name (without extension) of the open platform database.
    std::optional<QString> platformDatabaseName() const { return m_platformFile; }

    static QString notInitializedMessage();

    // --- The storage's condition, told to the user ---
    // At start: the data folder (created when missing) and every file in it are made private to
    // the user (Linux), and the folder and the databases are checked for writing. Each problem is
    // logged and becomes a notice; the notices added are returned.
    QStringList controllaArchivio();
    // The notices for the user about the storage (Italian, naming the folder or the file), in the
    // order they arose; each is taken once. `avvisoArchivio` is emitted whenever one is added: an
    // unwritable folder or file, an empty database prepared again, a damaged one kept aside.
    QStringList prendiAvvisi();
    bool haAvvisi() const { return !m_avvisi.isEmpty(); }

    // Moves a damaged database file (and its journal files) aside under
    // "<file>.danneggiato-<yyyyMMdd-HHmmss>" in the same folder; the new path, or none when it
    // could not be moved (the file then stays where it was).
    static std::optional<QString> mettiDaParte(const QString& path);

    // --- Credential columns ---
    // The stored form of a credential: protected text, or NULL for none (also when it cannot be
    // protected: a credential is never stored in clear).
    QVariant protectSecret(const std::optional<QString>& clear) const;
    // The clear text of a stored credential; none when missing or no longer readable.
    std::optional<QString> unprotectSecret(const QVariant& stored) const;
    // The query's current row keyed by column name (SQL NULL as a missing value), with the
    // credential columns opened.
    QVariantMap rowMap(const QSqlQuery& query) const;
    static bool isCredentialColumn(const QString& column);

    // --- Statements of the other subsystems on the platform connection (values always bound) ---
    // The rows of a query, keyed by column name (credential columns opened).
    DbResult<QList<QVariantMap>> select(const QString& sql, const QVariantList& values = {});
    // Runs a statement; gives the number of rows changed.
    DbResult<qint64> execute(const QString& sql, const QVariantList& values = {});
    // Runs an INSERT; gives the new row id.
    DbResult<qint64> insert(const QString& sql, const QVariantList& values = {});
    // Runs `steps` in one transaction: committed when they succeed, rolled back on their first
    // failure (which is returned). Not nestable.
    DbStatus transaction(const std::function<DbStatus()>& steps);
    // Whether a transaction is open on the platform connection (a caller's action under way).
    bool transazioneAperta() const;
    // Changes whenever a row of tblAtleta is written, deleted or rolled back on the platform
    // connection, and whenever that connection is opened or closed: what was read from the rosters
    // at one value is still what the file holds while the value stays the same.
    quint64 versioneAtleti() const { return m_versioneAtleti; }
    // The same for any connection.
    static bool transazioneApertaSu(const QSqlDatabase& db);
    // Runs `steps` in one transaction of their own, or inside the caller's when one is open (the
    // caller then commits or rolls back the whole).
    DbStatus atomicamente(const std::function<DbStatus()>& steps);

    // A statement of a hot path (the queue's, the match engine's), prepared once per platform
    // connection: parsing it costs more than running it. The statements are dropped before the
    // connection closes (a platform switch), so none outlives it; the pointer is valid until then
    // and only for the caller's current batch. Bind every value with bindValue(index), and call
    // finish() as soon as the rows are read or the statement has run: a statement left active
    // would hold its read snapshot (WAL checkpoints wait on it). Only texts from a fixed set:
    // each distinct text stays prepared.
    DbResult<QSqlQuery*> preparato(const QString& sql);

    // A write of a hot path (no rows back) on the platform connection, prepared once and run
    // straight on SQLite (core/database/istruzioni_dirette.h); a value of a type that path does not
    // bind sends this one run through the prepared QtSql statement of the same text. Texts from a
    // fixed set only, as for preparato. A null QString is stored as an empty text: only an invalid
    // QVariant stands for NULL.
    struct Scritto {
        qint64 righe = 0;      // rows changed
        qint64 idInserito = 0; // rowid of an insert
    };
    DbResult<Scritto> scriviDiretto(const QString& sql, const QVariantList& valori);
    // A query of a hot path, read the same way: every row as column name -> value (NULL as an
    // invalid QVariant), typed as QtSql types them.
    DbResult<QList<QVariantMap>> leggiDiretto(const QString& sql, const QVariantList& valori);
    // The same with each row's values in the order of the query's columns.
    DbResult<QList<QVariantList>> leggiDirettoPerPosizione(const QString& sql, const QVariantList& valori);

    // --- Synchronisation queue (tblSincro) ---
    DbResult<qint64> addSincronizzazione(qint64 garaId, const QString& dati);
    // The newest item of the match whose payload begins with "csr=" + csr + "&".
    DbResult<std::optional<qint64>> getUltimoSincroId(qint64 garaId, const QString& csr);
    // The oldest unfinished item of the match; with `dopoSincroId`, the oldest after that one.
    DbResult<std::optional<Sincro>> getProssimaSincronizzazione(qint64 garaId, qint64 dopoSincroId = 0);
    // The oldest unfinished items of the match after `dopoSincroId`, at most `quante`, in order,
    // as the drain sends them: identifier, match, payload and attempts only (the other fields are
    // left empty; a drain reads every item it sends, and each column read costs).
    DbResult<QList<Sincro>> getProssimeSincronizzazioni(qint64 garaId, qint64 dopoSincroId, int quante);
    DbStatus setSincroInElaborazione(qint64 sincroId);
    DbStatus setSincroCompletata(qint64 sincroId);
    // Marks several items completed in one transaction (one durable commit for a batch of echoes);
    // an item already completed keeps its time. With `garaId`, only that match's items among them
    // (a drain's batch): the pending count then follows the rows changed, without reading them.
    DbStatus setSincroCompletate(const QList<qint64>& sincroIds, std::optional<qint64> garaId = std::nullopt);
    // The drain's mark of one item whose echo has arrived. Noted in the echoes' journal of the
    // open file (core/database/registro_echi.h) with one write, no commit: once this returns it
    // survives a crash of the process; only a power cut can lose it (with the marks since the last
    // synced commit), and then those items are sent again. The pending count follows at once.
    // Without a journal (another opening owns it, or it cannot be written) the mark is its own
    // short transaction committed with synchronous=NORMAL (WAL), with the same guarantee, the
    // connection back to synchronous=FULL before this returns. Inside a caller's transaction it is
    // simply part of it. Only an item of `garaId` still pending changes.
    DbStatus segnaEcoRicevuta(qint64 sincroId, qint64 garaId);
    // Folds the journal's marks into the file: one transaction committed with synchronous=NORMAL,
    // after which the journal starts again empty. Done before every read or change of the queue
    // here (and before any transaction, select, execute or insert of the other subsystems through
    // this helper; the hot paths' direct statements do not fold), so that no reader of the queue
    // sees an echoed item as pending; the drain's read-ahead past the items it
    // has echoed folds once `kEchiPerVersamento` marks wait. Nothing to do while a transaction is
    // open: the caller's commit comes first. A failure leaves the marks in the journal and in
    // memory, and is returned.
    static constexpr int kEchiPerVersamento = 256;
    DbStatus versaEchi();
    // Whether marks are waiting in the journal (tests and the pass's end).
    bool haEchiDaVersare() const { return !m_echi.isEmpty(); }
    DbStatus setSincroErrore(qint64 sincroId, const QString& errore, qint64 tentativo);
    DbStatus setTentativoSincronizzazione(qint64 sincroId, qint64 tentativo);
    DbStatus aggiornaDatiSincronizzazione(qint64 sincroId, const QString& dati);
    DbResult<bool> esisteSincronizzazione(qint64 sincroId, qint64 garaId);
    DbStatus resetSincronizzazione(qint64 sincroId);
    // Releases items left in progress by an attempt that never ended.
    DbStatus sistemaSincroAppese();
    DbResult<qint64> countSincronizzazioniPendenti(qint64 garaId);
    // Newest first.
    DbResult<QList<Sincro>> getAllSincronizzazioniForGara(qint64 garaId);
    // The same items, newest first, handed one at a time to `riga` and kept nowhere: the identifier,
    // the request text's UTF-8 bytes (valid only during the call), whether it is completed and
    // whether it has an error text. For an index of a queue of any length, in slices if wanted:
    // only the items older than `primaDi`, at most `quante` of them (all when negative).
    DbStatus scorriSincronizzazioniForGara(
        qint64 garaId, const std::function<void(qint64 sincroId, QByteArrayView dati, bool completata, bool errore)>& riga,
        std::optional<qint64> primaDi = std::nullopt, int quante = -1);
    // The match's items whose identifiers lie from `dalId` to `alId`, newest first.
    DbResult<QList<Sincro>> getSincronizzazioniTra(qint64 garaId, qint64 dalId, qint64 alId);
    DbStatus deleteSincronizzazione(qint64 sincroId);

    // --- Settings (tblVar) ---
    DbResult<QMap<QString, QString>> getAllVars();
    DbStatus setVar(const QString& nome, const QString& valore);
    // All entries in one transaction, in the given order: every entry is written or none is.
    DbStatus setVarBatch(const QList<std::pair<QString, QString>>& vars);
    DbStatus setVarBatch(const QMap<QString, QString>& vars);

    // --- Match notes (tblNoteGara) ---
    DbResult<qint64> insertNotaGara(qint64 garaId, qint64 utenteId, std::optional<qint64> setNumero,
                                    const std::optional<QString>& punteggio, const QString& cosa, bool casa,
                                    const std::optional<QString>& ab, const QString& vars);
    DbResult<qint64> countNoteGara(qint64 garaId);

    // --- Colour presets (tblColorPreset) ---
    DbResult<QList<QVariantMap>> getAllColorPresets();
    // Inserts the row as given (keys must be columns of tblColorPreset).
    DbResult<qint64> insertColorPreset(const QVariantMap& row);
    DbStatus deleteColorPreset(qint64 colorPresetId);

signals:
    void avvisoArchivio();

private:
    // What a file was before it was opened: whether it existed, its size, its tables, and the
    // essential tables it lacks (only for an existing file that has tables).
    struct FileAperto {
        QString path;
        bool esisteva = false;
        qint64 byte = 0;
        QStringList tabelle;
        QStringList mancanti;
        // What SQLite found wrong with the file's content (its own words, for the log); empty
        // when the file reads as sound.
        QString danno;
    };
    // Opens the file. An existing file that has tables but lacks one of `essenziali` is closed
    // again before anything is written to it (`info.mancanti` says which): it fails. So does a
    // file whose content SQLite finds damaged (`info.danno`); with `verifica`, an existing file is
    // checked through (quick_check) before it is used.
    DbResult<QSqlDatabase> openFile(const QString& fileName, const QString& connectionName, FileAperto& info,
                                    const QStringList& essenziali, bool verifica = false);
    // The text of an open that failed: names the file; when its folder cannot be written, says
    // so in Italian and logs the driver's text instead of showing it.
    QString testoAperturaFallita(const QString& path, const QString& driverText) const;
    // A notice for the user (once per `chiave` in the life of the helper), logged with `detail`.
    void avvisa(const QString& chiave, const QString& testo, const QString& detail = QString());
    void restringi(const QString& path, bool cartella, bool registra);
    DbStatus createApp(QSqlDatabase& db);
    DbStatus upgradeAppFrom1(QSqlDatabase& db);
    DbStatus createPlatform(QSqlDatabase& db);
    DbStatus openingSteps(QSqlDatabase& db);
    void protectLegacyCredentials(QSqlDatabase& db);
    static void migraCodaSenzaRiuso(QSqlDatabase& db);
    // Closes a connection at once (statements on kept handles fail from then on) and removes it
    // once the handles of the running code are gone, on the next turn of the event loop.
    void retireConnection(const QString& connectionName);
    void removeRetired();
    // For a connection that failed to open: nobody else holds it.
    static void removeNow(const QString& connectionName);
    // WAL and synchronous=FULL on a newly opened connection; on a file without tables yet (`nuovo`)
    // also the page size.
    static DbStatus durableMode(QSqlDatabase& db, bool nuovo);
    static constexpr int kDimensionePagina = 2048;
    // Whenever a transaction on the platform connection rolls back, the queue values kept in
    // memory are forgotten.
    void watchRollbacks(const QSqlDatabase& db, bool watch);
    static void onRollback(void* helper);
    static void onUpdate(void* helper, int operazione, const char* database, const char* tabella, qint64 riga);
    static sqlite3* handleOf(const QSqlDatabase& db);
    void forgetQueue();
    // Drops the prepared statements if they belong to a connection other than the platform's.
    void soloConnessioneAttuale();
    // The platform connection's handle for the direct statements (those of another connection
    // dropped first).
    DbResult<sqlite3*> connessioneDiretta();
    // The QtSql route of the direct statements (for a value the direct route does not bind): a
    // read hands each row to `riga`, a write its executed statement once.
    DbStatus eseguiPreparato(const QString& sql, const QVariantList& valori,
                             const std::function<void(const QSqlQuery&)>& riga);

    // The journal of the platform file just opened: taken, its marks (left by a process that
    // died) folded before anything can be sent; a damaged, unreadable or unwritable one is said
    // to the user, naming it, and never emptied with marks lost.
    void apriRegistroEchi(const QString& dbPath);
    // The writes of the queue's completions: the runs of consecutive identifiers among `ids`,
    // each a range of the primary key (of `garaId` only when given), in the caller's transaction;
    // the rows changed per match.
    DbResult<QHash<qint64, qint64>> completaTratti(QList<qint64> ids, std::optional<qint64> garaId);
    // Runs `steps` with the connection at synchronous=NORMAL, and back to FULL after them; if it
    // cannot be put back, the platform connection is closed (an action never commits unsafely).
    DbStatus conSincroniaNormale(const std::function<DbStatus()>& steps);
    // The journal starts again after its marks are in the file; a damaged one is kept aside and
    // said to the user.
    void ricominciaRegistro();
    // versaEchi, for a caller that goes on whether or not it could.
    void versaEchiSePossibile();

    // Runs one statement with bound values on the platform connection; the query is returned
    // executed, positioned before its first row.
    DbResult<QSqlQuery> runPlatform(const QString& sql, const QVariantList& values, bool forwardOnly = false);
    // Runs one statement with bound values on the platform connection.
    DbResult<qint64> execPlatform(const QString& sql, const QVariantList& values, bool wantInsertId = false);

    ProviderScope& m_scope;
    int m_instance;
    QString m_appConnection;
    bool m_appOpen = false;
    QString m_platformConnection;
    std::optional<QString> m_platformFile;
    int m_platformSeq = 0;
    QStringList m_retired;
    QStringList m_avvisi;
    QSet<QString> m_avvisiDati;

    QHash<QString, QSqlQuery> m_preparati; // on the platform connection named below
    QString m_preparatiConnessione;
    IstruzioniDirette m_diretti; // on the same connection; finalised whenever m_preparati is cleared

    // Read from the file on first use, then kept in step with the queue operations.
    QHash<qint64, qint64> m_pendenti;                              // match -> unfinished items
    QHash<qint64, QHash<QString, std::optional<qint64>>> m_ultimo; // match -> unlock code -> newest item
    bool m_appeseSistemate = false; // no item of the open file is left marked as being sent
    quint64 m_versioneAtleti = 0;
    // The queue's ids (addSincronizzazione): the end of the block this connection stored in
    // sqlite_sequence, and the last id it gave below it.
    std::optional<qint64> m_sincroTetto;
    qint64 m_sincroDato = 0;
    static constexpr qint64 kBloccoSincro = 100;

    std::unique_ptr<RegistroEchi> m_registro; // the open platform file's journal, when this opening owns it
    QList<RegistroEchi::Voce> m_echi;         // marks in the journal, not yet in the file
    bool m_versando = false;
};
