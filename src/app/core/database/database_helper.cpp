#include "core/database/database_helper.h"

#include "core/database/log_raccolto.h"
#include "core/database/permessi_archivio.h"
#include "core/database/schema.h"
#include "core/utils/app_log.h"
#include "models/row_reader.h"
#include "platform/platform.h"
#include "platform/secret_protector.h"
#include "core/provider_scope.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace {

std::atomic<int> g_instances{0};

DbError sqlError(const QString& what, const QSqlError& e)
{
    const QString text = e.text().trimmed();
    return {DbError::Kind::Sql, text.isEmpty() ? what : what + QStringLiteral(": ") + text};
}

// Prepares `sql`, binds `values` in order and executes it; the query comes back before its first row.
DbResult<QSqlQuery> run(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                        bool forwardOnly = false)
{
    QSqlQuery q(db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        return sqlError(sql, q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return sqlError(sql, q.lastError());
    return q;
}

DbStatus exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    auto q = run(db, sql, values);
    return q ? DbStatus() : DbStatus(q.error());
}

DbResult<int> userVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return sqlError(QStringLiteral("PRAGMA user_version"), q.lastError());
    return q.value(0).toInt();
}

DbStatus setUserVersion(QSqlDatabase& db, int version)
{
    // The pragma takes no bound parameter; the number is ours.
    return exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// The tables a file holds (SQLite's own apart).
DbResult<QStringList> tabelleDi(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")))
        return sqlError(QStringLiteral("SELECT sqlite_master"), q.lastError());
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The tables without which a platform database is not one of ours: the matches and their queue.
// A file that lacks one of them lost what matters; creating it empty would hide the loss.
const QStringList& tabelleEssenziali()
{
    static const QStringList t = {QStringLiteral("tblGara"), QStringLiteral("tblSincro")};
    return t;
}

// Whether a driver's text is SQLite saying that the file's content is damaged (not that it
// cannot be reached or written).
bool testoDiDanno(const QString& driverText)
{
    const QString t = driverText.toLower();
    return t.contains(QLatin1String("file is not a database")) || t.contains(QLatin1String("malformed"))
        || t.contains(QLatin1String("corrupt"));
}

// SQLite's own check of the file's pages and indexes, short of comparing every index with its
// table: empty when sound, else what it found (at most a few lines).
QString controlloRapido(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check(10)")))
        return testoDiDanno(q.lastError().text()) ? q.lastError().text().trimmed() : QString();
    QStringList righe;
    while (q.next())
        righe << q.value(0).toString();
    if (q.lastError().isValid() && testoDiDanno(q.lastError().text()))
        righe << q.lastError().text().trimmed();
    if (righe == QStringList{QStringLiteral("ok")})
        return {};
    return righe.isEmpty() ? QStringLiteral("quick_check senza risposta") : righe.join(QStringLiteral("; "));
}

QStringList mancanti(const QStringList& presenti, const QStringList& attese)
{
    QStringList out;
    for (const QString& t : attese)
        if (!presenti.contains(t))
            out << t;
    return out;
}

const QString kTag = QStringLiteral("DB");

// Runs `steps` in one transaction; rolls back on the first failure.
template <typename F>
DbStatus inTransaction(QSqlDatabase& db, F&& steps)
{
    if (!db.transaction())
        return sqlError(QStringLiteral("BEGIN"), db.lastError());
    DbStatus s = steps();
    if (!s.ok()) {
        db.rollback();
        return s;
    }
    if (!db.commit()) {
        const DbError e = sqlError(QStringLiteral("COMMIT"), db.lastError());
        db.rollback();
        return e;
    }
    return {};
}

QString nowIso(const Clock& clock)
{
    return clock.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QVariant opt(const std::optional<QString>& s)
{
    return s ? QVariant(*s) : QVariant();
}

QVariant opt(const std::optional<qint64>& n)
{
    return n ? QVariant(*n) : QVariant();
}

// A value for LIKE with "\" as its escape character: "%" and "_" match only themselves.
QString likeLiteral(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The queue's columns in a fixed order, read by position: reading a row then costs no record of
// its fields (the drain reads every item it sends).
#define ORVENTO_COLONNE_SINCRO                                                                                  \
    "SincroId, SincroRifGara, SincroDataOra, SincroDati, SincroInElaborazione, SincroDataOraFineElaborazione, " \
    "SincroTentativo, SincroError, SincroProgressivo, SincroCompletata"

DbResult<Sincro> sincroDellaRiga(const QVariantList& riga)
{
    static const QString nomi[] = {
        QStringLiteral("SincroId"),       QStringLiteral("SincroRifGara"),
        QStringLiteral("SincroDataOra"),  QStringLiteral("SincroDati"),
        QStringLiteral("SincroInElaborazione"), QStringLiteral("SincroDataOraFineElaborazione"),
        QStringLiteral("SincroTentativo"), QStringLiteral("SincroError"),
        QStringLiteral("SincroProgressivo"), QStringLiteral("SincroCompletata"),
    };
    if (riga.size() != qsizetype(std::size(nomi)))
        return DbError{DbError::Kind::Sql, QStringLiteral("tblSincro: colonne inattese")};
    const QVariant* v = riga.constData(); // SQL NULL is an invalid QVariant, as in rowToMap
    // The row as the queue writes it (whole numbers, texts, a time as a number) is taken as it is;
    // any other row goes through the model's own checks, which name what is wrong.
    const auto intero = [](const QVariant& x) { return RowReader::isWholeNumber(x); };
    const auto testo = [](const QVariant& x) { return !RowReader::present(x) || RowReader::isText(x); };
    const auto facoltativo = [](const QVariant& x) { return !RowReader::present(x) || RowReader::isWholeNumber(x); };
    const auto semplice = [](const QVariant& x) { // asText without the real-number case
        return !RowReader::present(x) || RowReader::isWholeNumber(x) || RowReader::isText(x);
    };
    if (facoltativo(v[0]) && intero(v[1]) && semplice(v[2]) && testo(v[3]) && intero(v[4]) && semplice(v[5])
        && intero(v[6]) && testo(v[7]) && facoltativo(v[8]) && facoltativo(v[9])) {
        Sincro s;
        if (RowReader::present(v[0]))
            s.id = v[0].toLongLong();
        s.rifGara = v[1].toLongLong();
        s.dataOra = RowReader::present(v[2]) ? v[2].toString() : QString();
        if (RowReader::present(v[3]))
            s.dati = v[3].toString();
        if (RowReader::present(v[5]))
            s.dataOraFineElaborazione = v[5].toString();
        s.tentativo = v[6].toLongLong();
        if (RowReader::present(v[7]))
            s.error = v[7].toString();
        s.completata = RowReader::present(v[9]) && v[9].toLongLong() == 1;
        return s;
    }
    QVariantMap row;
    for (int i = 0; i < int(std::size(nomi)); ++i) {
        if (RowReader::present(v[i]))
            row.insert(nomi[i], v[i]);
    }
    return Sincro::fromMap(row);
}

// The rows of a read of the queue's columns, each as a Sincro; the first unreadable one fails it.
DbResult<QList<Sincro>> sincroDelleRighe(const DbResult<QList<QVariantList>>& righe)
{
    if (!righe)
        return righe.error();
    QList<Sincro> out;
    out.reserve(righe->size());
    for (const QVariantList& riga : *righe) {
        auto s = sincroDellaRiga(riga);
        if (!s)
            return s.error();
        out.append(std::move(*s));
    }
    return out;
}

} // namespace

DatabaseHelper::DatabaseHelper(ProviderScope& scope)
    : m_scope(scope)
    , m_instance(++g_instances)
    , m_appConnection(QStringLiteral("orvento-app-%1").arg(m_instance))
{
}

DatabaseHelper::~DatabaseHelper()
{
    closePlatformDatabase();
    if (m_appOpen)
        retireConnection(m_appConnection);
    removeRetired();
}

void DatabaseHelper::initializePlatform()
{
    const QString name = QStringLiteral("orvento-sqlite-init");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString DatabaseHelper::dbNameFromPlatform(const QString& nomePiattaforma)
{
    if (nomePiattaforma == QLatin1String("Utilizzo Anonimo"))
        return QStringLiteral("dbOZ_Locale");
    QString kept;
    for (QChar c : nomePiattaforma) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            kept += c;
    }
    return QStringLiteral("dbOZ_") + kept;
}

QString DatabaseHelper::notInitializedMessage()
{
    return QStringLiteral("Database piattaforma non inizializzato. Chiamare initPlatformDatabase() dopo la "
                          "selezione della piattaforma.");
}

DbResult<QString> DatabaseHelper::getDatabasePath(const QString& name) const
{
    const QString folder = m_scope.platform().folders->applicationSupport();
    const bool nuova = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        return DbError{DbError::Kind::Sql,
                       QStringLiteral("Impossibile creare la cartella dei dati %1").arg(QDir::toNativeSeparators(folder))};
    if (nuova)
        (void)PermessiArchivio::restringiCartella(folder); // private from its creation
    return QDir(folder).filePath(name + QStringLiteral(".db"));
}

QString DatabaseHelper::testoAperturaFallita(const QString& path, const QString& driverText) const
{
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (const auto motivo = PermessiArchivio::cartellaNonScrivibile(folder)) {
        // The driver's English text goes to the log only: the folder is the cause to act on.
        const QString testo = QStringLiteral("La cartella dei dati %1 non è scrivibile: impossibile aprire il file %2. "
                                             "Controllare i permessi della cartella e lo spazio libero sul disco.")
                                  .arg(QDir::toNativeSeparators(folder), file);
        m_scope.get<AppLog>().logError(testo, QStringLiteral("StorageError"), *motivo + QStringLiteral("; ") + driverText,
                                       QString(), kTag);
        return testo;
    }
    return QStringLiteral("Apertura di %1 non riuscita: %2").arg(file, driverText);
}

DbResult<QSqlDatabase> DatabaseHelper::openFile(const QString& fileName, const QString& connectionName,
                                                FileAperto& info, const QStringList& essenziali, bool verifica)
{
    const auto path = getDatabasePath(fileName);
    if (!path)
        return path.error();
    const QFileInfo prima(*path);
    info.path = *path;
    info.esisteva = prima.exists();
    info.byte = prima.exists() ? prima.size() : 0;
    // Before the first connection: every connection to the file writes its journal through it.
    LogRaccolto::installa();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(*path);
    const auto fallita = [&](const QString& driver) -> DbError {
        // A damaged file is kept as it was: closing must not fold its journal into it.
        if (!info.danno.isEmpty())
            if (sqlite3* handle = handleOf(db))
                sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return DbError{DbError::Kind::Sql, testoAperturaFallita(*path, driver)};
    };
    if (!db.open())
        return fallita(db.lastError().text().trimmed());
    // Before the first write: the journal files that SQLite creates from here on take the
    // database's own permission bits.
    restringi(*path, false, info.esisteva);

    // Looked at before anything is written: a file to be kept aside stays exactly as it was.
    const auto tabelle = tabelleDi(db);
    if (!tabelle) {
        if (info.esisteva && testoDiDanno(tabelle.errorMessage()))
            info.danno = tabelle.errorMessage();
        return fallita(tabelle.errorMessage());
    }
    info.tabelle = *tabelle;
    if (info.esisteva && !info.tabelle.isEmpty())
        info.mancanti = mancanti(info.tabelle, essenziali);
    if (!info.mancanti.isEmpty())
        return fallita(QStringLiteral("mancano le tabelle ") + info.mancanti.join(QStringLiteral(", ")));
    if (verifica && info.esisteva && !info.tabelle.isEmpty()) {
        info.danno = controlloRapido(db);
        if (!info.danno.isEmpty())
            return fallita(info.danno);
    }

    if (auto s = durableMode(db, info.tabelle.isEmpty()); !s)
        return fallita(s.errorMessage());
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        restringi(*path + QLatin1String(suffix), false, true);

    // A file that SQLite could open only for reading: what it holds can be shown, but nothing
    // can be recorded. Said now rather than at the first action that writes.
    if (sqlite3* handle = handleOf(db); handle && sqlite3_db_readonly(handle, "main") == 1) {
        avvisa(QStringLiteral("sola-lettura:") + *path,
               QStringLiteral("Il file %1 è in sola lettura: i dati si possono consultare ma nessuna modifica "
                              "(gare, punti, impostazioni) potrà essere salvata. Controllare i permessi del file.")
                   .arg(QDir::toNativeSeparators(*path)),
               QStringLiteral("aperto in sola lettura"));
    }
    return db;
}

void DatabaseHelper::restringi(const QString& path, bool cartella, bool registra)
{
    const PermessiArchivio::Esito e =
        cartella ? PermessiArchivio::restringiCartella(path) : PermessiArchivio::restringiFile(path);
    if (!registra || (!e.ristretto && !e.fallito()))
        return;
    const QString nativo = QDir::toNativeSeparators(path);
    if (e.ristretto)
        m_scope.get<AppLog>().log(QStringLiteral("Permessi ristretti al solo utente: %1 (erano %2)").arg(nativo, e.prima), kTag);
    else
        m_scope.get<AppLog>().logError(QStringLiteral("Permessi non restringibili: %1 (sono %2)").arg(nativo, e.prima),
                                       QStringLiteral("PermissionError"), e.errore, QString(), kTag);
}

void DatabaseHelper::avvisa(const QString& chiave, const QString& testo, const QString& detail)
{
    if (m_avvisiDati.contains(chiave))
        return;
    m_avvisiDati.insert(chiave);
    m_avvisi << testo;
    // The log may itself live in the folder that cannot be written: the console has it too.
    qWarning().noquote() << testo;
    m_scope.get<AppLog>().logError(testo, QStringLiteral("StorageError"), detail, QString(), kTag);
    emit avvisoArchivio();
}

QStringList DatabaseHelper::prendiAvvisi()
{
    return std::exchange(m_avvisi, {});
}

QStringList DatabaseHelper::controllaArchivio()
{
    const qsizetype prima = m_avvisi.size();
    const QString folder = m_scope.platform().folders->applicationSupport();
    const QString cartella = QDir::toNativeSeparators(folder);
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            avvisa(QStringLiteral("cartella:") + folder,
                   QStringLiteral("Impossibile creare la cartella dei dati %1: nessuna gara potrà essere registrata "
                                  "né salvata. Controllare i permessi e lo spazio libero sul disco.")
                       .arg(cartella));
            return m_avvisi.mid(prima);
        }
        restringi(folder, true, false);
    } else {
        restringi(folder, true, true);
    }
    // Every file of the folder: the databases with their journals, the key file, the damaged
    // files kept aside. Links are left alone.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& f : files)
        restringi(f.absoluteFilePath(), false, true);

    if (const auto motivo = PermessiArchivio::cartellaNonScrivibile(folder)) {
        avvisa(QStringLiteral("cartella:") + folder,
               QStringLiteral("La cartella dei dati %1 non è scrivibile: le gare potrebbero non essere salvate e "
                              "non si può passare a un'altra piattaforma. Controllare i permessi della cartella e lo "
                              "spazio libero sul disco.")
                   .arg(cartella),
               *motivo);
    }
    for (const QFileInfo& f : files) {
        const QString name = f.fileName();
        const bool database = name.endsWith(QLatin1String(".db"))
            && (name == QLatin1String("dbAppOZ.db") || name.startsWith(QLatin1String("dbOZ_")));
        if (!database)
            continue;
        const auto motivo = PermessiArchivio::fileNonScrivibile(f.absoluteFilePath());
        if (!motivo)
            continue;
        avvisa(QStringLiteral("sola-lettura:") + f.absoluteFilePath(),
               QStringLiteral("Il file %1 è in sola lettura: i dati si possono consultare ma nessuna modifica "
                              "(gare, punti, impostazioni) potrà essere salvata. Controllare i permessi del file.")
                   .arg(QDir::toNativeSeparators(f.absoluteFilePath())),
               *motivo);
    }
    return m_avvisi.mid(prima);
}

std::optional<QString> DatabaseHelper::mettiDaParte(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".danneggiato-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".danneggiato-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, aside))
        return std::nullopt;
    // The journal files belong to the damaged file: they go with it.
    for (const char* suffix : {"-wal", "-shm", "-journal", "-echi"})
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    return aside;
}

DbStatus DatabaseHelper::durableMode(QSqlDatabase& db, bool nuovo)
{
    // The journal mode answers with the mode in force; a file that cannot be put in WAL (a
    // read-only folder, a network share) keeps its rollback journal, which is as durable.
    {
        QSqlQuery q(db);
        // A new file gets pages of 2 KiB: a rally changes a few bytes in each page it touches, and
        // its commit writes (and checksums) every one of them whole, half as much as with 4 KiB.
        // A file that already holds tables keeps its own size (SQLite ignores the setting).
        if (nuovo && !q.exec(QStringLiteral("PRAGMA page_size = ") + QString::number(kDimensionePagina)))
            return sqlError(QStringLiteral("PRAGMA page_size"), q.lastError());
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
            return sqlError(QStringLiteral("PRAGMA journal_mode"), q.lastError());
    }
    // Never NORMAL: in WAL mode a commit would then not survive a power cut.
    return exec(db, QStringLiteral("PRAGMA synchronous = FULL"));
}

sqlite3* DatabaseHelper::handleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

void DatabaseHelper::watchRollbacks(const QSqlDatabase& db, bool watch)
{
    sqlite3* connection = handleOf(db);
    if (!connection)
        return;
    sqlite3_rollback_hook(connection, watch ? &DatabaseHelper::onRollback : nullptr, watch ? this : nullptr);
    sqlite3_update_hook(connection, watch ? &DatabaseHelper::onUpdate : nullptr, watch ? this : nullptr);
    ++m_versioneAtleti;
}

void DatabaseHelper::onRollback(void* helper)
{
    // Called by SQLite inside the rollback: only forget, never run a statement here.
    auto* self = static_cast<DatabaseHelper*>(helper);
    self->forgetQueue();
    ++self->m_versioneAtleti;
}

void DatabaseHelper::onUpdate(void* helper, int, const char*, const char* tabella, qint64)
{
    // Called by SQLite for every row written: as little as possible here. SQLite leaves out
    // of this hook only a DELETE without WHERE and REPLACE's own deletions, which no writer of
    // tblAtleta uses.
    if (tabella && qstrcmp(tabella, "tblAtleta") == 0)
        ++static_cast<DatabaseHelper*>(helper)->m_versioneAtleti;
}

void DatabaseHelper::forgetQueue()
{
    m_pendenti.clear();
    m_ultimo.clear();
    m_appeseSistemate = false;
    m_sincroTetto.reset();
    m_sincroDato = 0;
}

void DatabaseHelper::retireConnection(const QString& connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid()) {
            watchRollbacks(db, false);
            db.close();
        }
    }
    m_retired << connectionName;
    QTimer::singleShot(0, this, &DatabaseHelper::removeRetired);
}

void DatabaseHelper::removeNow(const QString& connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void DatabaseHelper::removeRetired()
{
    const QStringList names = std::exchange(m_retired, {});
    for (const QString& name : names)
        QSqlDatabase::removeDatabase(name);
}

// ---------------------------------------------------------------------------------------------
// Application database

DbResult<QSqlDatabase> DatabaseHelper::databaseApp()
{
    return initDatabaseApp();
}

DbResult<QSqlDatabase> DatabaseHelper::initDatabaseApp()
{
    if (m_appOpen)
        return QSqlDatabase::database(m_appConnection, false);
    DbStatus status;
    FileAperto file;
    bool vuoto = false;
    {
        auto opened = openFile(QStringLiteral("dbAppOZ"), m_appConnection, file, {QStringLiteral("tblPiattaforma")});
        if (!opened && file.mancanti.isEmpty())
            return opened.error();
        if (opened) {
            QSqlDatabase db = *opened;
            const auto version = userVersion(db);
            if (!version) {
                status = version.error();
            } else if (file.esisteva && file.tabelle.isEmpty()) {
                // An existing file with nothing in it: nothing to lose, it is prepared in place.
                vuoto = true;
                status = createApp(db);
            } else if (*version == 0) {
                status = createApp(db);
            } else if (*version == 1) {
                status = upgradeAppFrom1(db);
            }
        }
    }
    const bool senzaTabella = !file.mancanti.isEmpty();
    if (!status) {
        removeNow(m_appConnection);
        return status.error();
    }
    const QString nativo = QDir::toNativeSeparators(file.path);
    if (senzaTabella) {
        // Not the file this program writes: kept aside, never written over.
        const auto aside = mettiDaParte(file.path);
        if (!aside) {
            const QString testo = QStringLiteral("Il file delle impostazioni dell'applicazione %1 non contiene la tabella "
                                                 "tblPiattaforma e non è stato possibile metterlo da parte: il file non è "
                                                 "stato modificato.")
                                      .arg(nativo);
            m_scope.get<AppLog>().logError(testo, QStringLiteral("DbError"), QString(), QString(), kTag);
            return DbError{DbError::Kind::Sql, testo};
        }
        auto fresh = initDatabaseApp();
        if (!fresh)
            return fresh;
        avvisa(QStringLiteral("messo-da-parte:") + file.path,
               QStringLiteral("Il file delle impostazioni dell'applicazione %1 non conteneva la tabella tblPiattaforma: "
                              "è stato conservato come %2 e ne è stato creato uno nuovo. Scegliere di nuovo la "
                              "piattaforma.")
                   .arg(nativo, QFileInfo(*aside).fileName()),
               QStringLiteral("spostato in ") + QDir::toNativeSeparators(*aside));
        return fresh;
    }
    m_appOpen = true;
    if (vuoto)
        avvisa(QStringLiteral("vuoto:") + file.path,
               QStringLiteral("Il file delle impostazioni dell'applicazione %1 era vuoto (%2 byte): è stato preparato di "
                              "nuovo. Scegliere di nuovo la piattaforma.")
                   .arg(nativo)
                   .arg(file.byte));
    return QSqlDatabase::database(m_appConnection, false);
}

DbStatus DatabaseHelper::createApp(QSqlDatabase& db)
{
    return inTransaction(db, [&]() -> DbStatus {
        if (auto s = exec(db, Schema::piattaformaStatement()); !s)
            return s;
        return setUserVersion(db, appSchemaVersion);
    });
}

DbStatus DatabaseHelper::upgradeAppFrom1(QSqlDatabase& db)
{
    static const QStringList steps = {
        QStringLiteral("ALTER TABLE tblPiattaforma ADD COLUMN PiattaformaFirmaDigitale BOOLEAN NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE tblPiattaforma ADD COLUMN PiattaformaNomeDistinta NVARCHAR(50)"),
        QStringLiteral("ALTER TABLE tblPiattaforma ADD COLUMN PiattaformaImportaDistinta BOOLEAN NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE tblPiattaforma ADD COLUMN PiattaformaNomeMatricola NVARCHAR(50)"),
        QStringLiteral("ALTER TABLE tblPiattaforma ADD COLUMN PiattaformaRegexpMatricola NVARCHAR(100)"),
        QStringLiteral("ALTER TABLE tblPiattaforma ADD COLUMN PiattaformaTipiTesserati NVARCHAR(50)"),
        QStringLiteral("UPDATE tblPiattaforma SET PiattaformaFirmaDigitale = 1 WHERE PiattaformaCampo1 = '1'"),
    };
    return inTransaction(db, [&]() -> DbStatus {
        for (const QString& sql : steps) {
            if (auto s = exec(db, sql); !s)
                return s;
        }
        return setUserVersion(db, appSchemaVersion);
    });
}

// ---------------------------------------------------------------------------------------------
// Platform database

DbResult<QSqlDatabase> DatabaseHelper::initPlatformDatabase(const QString& nomePiattaforma)
{
    const QString fileName = dbNameFromPlatform(nomePiattaforma);
    if (m_platformFile && *m_platformFile == fileName)
        return QSqlDatabase::database(m_platformConnection, false);
    closePlatformDatabase();

    const QString connection = QStringLiteral("orvento-platform-%1-%2").arg(m_instance).arg(++m_platformSeq);
    DbStatus status;
    FileAperto file;
    bool vuoto = false;
    {
        auto opened = openFile(fileName, connection, file, tabelleEssenziali(), true);
        if (!opened && file.mancanti.isEmpty() && file.danno.isEmpty())
            return opened.error();
        if (opened) {
            QSqlDatabase db = *opened;
            const auto version = userVersion(db);
            if (!version) {
                status = version.error();
            } else if (file.esisteva && file.tabelle.isEmpty()) {
                // An existing file with no table holds no match: it is prepared in place, and said.
                vuoto = true;
                status = createPlatform(db);
            } else if (*version == 0) {
                status = createPlatform(db);
            }
            if (status)
                status = openingSteps(db);
        }
    }
    // The matches or their queue are gone: creating them empty in this file would hide the loss.
    const QStringList assenti = file.mancanti;
    const QString danno = file.danno;
    if (!status) {
        removeNow(connection);
        return status.error();
    }
    const QString chi = QStringLiteral("Il database della piattaforma %1 (file %2)")
                            .arg(nomePiattaforma, QDir::toNativeSeparators(file.path));
    if (!assenti.isEmpty() || !danno.isEmpty()) {
        // SQLite's own words about the damage go to the log, never to the screen.
        const QString cosa = !assenti.isEmpty()
            ? (assenti.size() == 1 ? QStringLiteral(": mancava la tabella ") : QStringLiteral(": mancavano le tabelle "))
                + assenti.join(QStringLiteral(", "))
            : QStringLiteral(" (il contenuto del file non è leggibile)");
        const auto aside = mettiDaParte(file.path);
        if (!aside) {
            const QString testo = chi + QStringLiteral(" è danneggiato") + cosa
                + QStringLiteral(". Non è stato possibile metterlo da parte: il file non è stato modificato; "
                                 "conservarlo e contattare l'assistenza.");
            m_scope.get<AppLog>().logError(testo, QStringLiteral("DbError"), danno, QString(), kTag);
            return DbError{DbError::Kind::Sql, testo};
        }
        auto fresh = initPlatformDatabase(nomePiattaforma);
        if (!fresh)
            return fresh;
        avvisa(QStringLiteral("messo-da-parte:") + file.path,
               chi + QStringLiteral(" era danneggiato") + cosa + QStringLiteral(". È stato conservato come ")
                   + QFileInfo(*aside).fileName()
                   + QStringLiteral(" e ne è stato creato uno nuovo, vuoto: le gare vanno scaricate di nuovo dal "
                                    "portale. Conservare il file e contattare l'assistenza."),
               QStringLiteral("spostato in ") + QDir::toNativeSeparators(*aside)
                   + (danno.isEmpty() ? QString() : QStringLiteral("; ") + danno));
        return fresh;
    }
    if (vuoto)
        avvisa(QStringLiteral("vuoto:") + file.path,
               chi + QStringLiteral(" era vuoto (%1 byte, nessuna gara): è stato preparato di nuovo con le "
                                    "impostazioni predefinite.")
                         .arg(file.byte));
    m_platformConnection = connection;
    m_platformFile = fileName;
    forgetQueue();
    QSqlDatabase db = QSqlDatabase::database(m_platformConnection, false);
    watchRollbacks(db, true);
    apriRegistroEchi(file.path);
    return db;
}

void DatabaseHelper::apriRegistroEchi(const QString& dbPath)
{
    auto registro = std::make_unique<RegistroEchi>(dbPath);
    const QString nome = QDir::toNativeSeparators(registro->percorso());
    const RegistroEchi::Apertura apertura = registro->apri();
    switch (apertura) {
    case RegistroEchi::Apertura::inUso:
        // Another opening of the same file owns it (and folds it): here each mark is its own commit.
        m_scope.get<AppLog>().log(QStringLiteral("Registro conferme %1 %2: conferme scritte direttamente nel "
                                                 "database")
                                      .arg(nome, registro->errore()),
                                  kTag);
        return;
    case RegistroEchi::Apertura::illeggibile:
        avvisa(QStringLiteral("registro-illeggibile:") + registro->percorso(),
               QStringLiteral("Il registro delle conferme del portale %1 non è leggibile: non è stato modificato. Le "
                              "sincronizzazioni già confermate che vi sono annotate potrebbero essere inviate di "
                              "nuovo al portale. Controllare i permessi del file.")
                   .arg(nome),
               registro->errore());
        return;
    case RegistroEchi::Apertura::nonScrivibile:
        avvisa(QStringLiteral("registro-non-scrivibile:") + registro->percorso(),
               QStringLiteral("Il registro delle conferme del portale %1 non è scrivibile: le conferme che vi sono "
                              "annotate vengono registrate nel database ma il file non può essere svuotato, e le nuove "
                              "sono scritte direttamente nel database. Controllare i permessi del file.")
                   .arg(nome),
               registro->errore());
        break;
    case RegistroEchi::Apertura::aperto:
        break;
    }
    m_registro = std::move(registro);
    m_echi = m_registro->letto().voci;
    if (m_echi.isEmpty()) {
        if (m_registro->letto().illeggibili > 0)
            ricominciaRegistro();
        return;
    }
    // Left by a process that died: in the file before any pass can read what to send.
    m_scope.get<AppLog>().log(QStringLiteral("Registro conferme %1: %2 conferme di una sessione precedente")
                                  .arg(nome)
                                  .arg(m_echi.size()),
                              kTag);
    versaEchiSePossibile();
}

void DatabaseHelper::closePlatformDatabase()
{
    // The journal's marks go into the file while it is open; if they cannot, the journal keeps
    // them for the next opening.
    versaEchiSePossibile();
    m_echi.clear();
    m_registro.reset();
    m_preparati.clear(); // before the connection goes
    m_diretti.svuota();
    if (m_platformFile)
        retireConnection(m_platformConnection);
    m_platformConnection.clear();
    m_platformFile.reset();
    forgetQueue();
}

DbResult<QSqlDatabase> DatabaseHelper::database() const
{
    if (!m_platformFile)
        return DbError{DbError::Kind::State, notInitializedMessage()};
    return QSqlDatabase::database(m_platformConnection, false);
}

DbStatus DatabaseHelper::createPlatform(QSqlDatabase& db)
{
    auto tables = inTransaction(db, [&]() -> DbStatus {
        // One statement per exec: the driver runs only the first statement of a text.
        for (const QString& sql : Schema::platformStatements()) {
            if (auto s = exec(db, sql); !s)
                return s;
        }
        return {};
    });
    if (!tables)
        return tables;
    return inTransaction(db, [&]() -> DbStatus {
        for (const auto& [nome, valore] : Schema::defaultVars()) {
            if (auto s = exec(db, QStringLiteral("INSERT INTO tblVar (VarNome, VarValore) VALUES (?, ?)"),
                              {nome, valore});
                !s)
                return s;
        }
        return setUserVersion(db, platformSchemaVersion);
    });
}

DbStatus DatabaseHelper::openingSteps(QSqlDatabase& db)
{
    // Missing tables are created here.
    for (const QString& sql : Schema::platformStatements()) {
        if (auto s = exec(db, sql); !s)
            return s;
    }

    // Column migration: every column that a definition holds and the file lacks is added,
    // nullable (a NOT NULL column cannot be added to a table that has rows). Tables only grow.
    static const QRegularExpression tableRe(QStringLiteral("CREATE\\s+TABLE\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression columnsRe(QStringLiteral("\\((.*)\\)"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression notNullRe(QStringLiteral("\\bNOT\\s+NULL\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QStringList skipped = {QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                        QStringLiteral("FOREIGN"), QStringLiteral("CHECK"),
                                        QStringLiteral("CONSTRAINT")};

    for (const QString& sql : Schema::platformStatements()) {
        const auto tm = tableRe.match(sql);
        if (!tm.hasMatch())
            continue;
        const QString table = tm.captured(1);
        QStringList existing;
        {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
                return sqlError(QStringLiteral("PRAGMA table_info(%1)").arg(table), q.lastError());
            const int nameIndex = q.record().indexOf(QStringLiteral("name"));
            while (q.next())
                existing << q.value(nameIndex).toString();
        }
        const auto cm = columnsRe.match(sql);
        if (!cm.hasMatch())
            continue;
        for (const QString& rawPiece : cm.captured(1).split(QLatin1Char(','))) {
            const QString piece = rawPiece.trimmed();
            if (piece.isEmpty())
                continue;
            const QString upper = piece.toUpper();
            if (std::any_of(skipped.begin(), skipped.end(), [&](const QString& k) { return upper.startsWith(k); }))
                continue;
            const QStringList words = piece.split(spaces, Qt::SkipEmptyParts);
            if (words.size() < 2)
                continue;
            if (existing.contains(words.first()))
                continue;
            QString definition = piece;
            definition.remove(notNullRe);
            definition = definition.replace(spaces, QStringLiteral(" ")).trimmed();
            QSqlQuery alter(db);
            // A column SQLite cannot add (a key, a non-constant default) is left out.
            alter.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, definition));
        }
    }

    migraCodaSenzaRiuso(db);

    // Indexes after the columns: an index may cover a column that the migration just added. An
    // index only speeds reading: one that cannot be made (a column the migration could not add)
    // never keeps the scorer's file from opening.
    for (const QString& sql : Schema::platformIndexes()) {
        QSqlQuery index(db);
        index.exec(sql);
    }

    protectLegacyCredentials(db);
    return {};
}

// The queue's ids number a match's chain for the server, so an id must never come back; without
// AUTOINCREMENT SQLite gives the largest id again once that row is deleted. A file whose tblSincro
// was made without it gets the same table with it: its own definition (every column it holds, in
// its order, with its constraints), every row copied as it is, the indexes made again below. Any
// SQLite reader reads the table as before. Best effort like the columns: a file that cannot be
// rewritten now keeps its table, whole, and opens all the same.
void DatabaseHelper::migraCodaSenzaRiuso(QSqlDatabase& db)
{
    QString definizione;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'tblSincro'"))
            || !q.next())
            return;
        definizione = q.value(0).toString();
    }
    if (definizione.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
        return;
    static const QRegularExpression chiave(
        QStringLiteral("\\bSincroId\\s+INTEGER\\s+(NOT\\s+NULL\\s+)?PRIMARY\\s+KEY(\\s+(ASC|DESC))?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nome(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?tblSincro\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto k = chiave.match(definizione);
    const auto n = nome.match(definizione);
    // A key of another form (or a quoted name) is not ours to rewrite.
    if (!k.hasMatch() || !n.hasMatch())
        return;
    QString nuova = definizione;
    nuova.insert(k.capturedEnd(0), QStringLiteral(" AUTOINCREMENT"));
    nuova.replace(n.capturedStart(0), n.capturedLength(0), QStringLiteral("CREATE TABLE tblSincro_migrazione"));
    const DbStatus st = inTransaction(db, [&]() -> DbStatus {
        for (const QString& sql : {QStringLiteral("DROP TABLE IF EXISTS tblSincro_migrazione"), nuova,
                                   QStringLiteral("INSERT INTO tblSincro_migrazione SELECT * FROM tblSincro"),
                                   QStringLiteral("DROP TABLE tblSincro"),
                                   QStringLiteral("ALTER TABLE tblSincro_migrazione RENAME TO tblSincro")}) {
            if (auto s = exec(db, sql); !s)
                return s;
        }
        return {};
    });
    if (!st)
        qWarning().noquote() << "[DB] tblSincro non migrata:" << st.errorMessage();
}

// A file written before credentials were protected holds them in clear: protect them now.
void DatabaseHelper::protectLegacyCredentials(QSqlDatabase& db)
{
    const struct {
        const char* table;
        const char* column;
    } columns[] = {{"tblAccount", "AccountPassword"}, {"tblUfficialeGara", "UfficialeGaraInfoCertPin"}};
    for (const auto& c : columns) {
        const QString table = QLatin1String(c.table);
        const QString column = QLatin1String(c.column);
        QList<std::pair<qint64, QString>> legacy;
        {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 IS NOT NULL AND %1 <> ''").arg(column, table)))
                continue;
            while (q.next()) {
                const QString value = q.value(1).toString();
                if (!SecretProtector::isProtected(value))
                    legacy.append({q.value(0).toLongLong(), value});
            }
        }
        for (const auto& [rowid, value] : legacy) {
            const QVariant stored = protectSecret(value);
            if (stored.isNull())
                continue; // cannot protect now: keep the value readable and try again next time
            (void)exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, column), {stored, rowid});
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Credentials

bool DatabaseHelper::isCredentialColumn(const QString& column)
{
    return column == QLatin1String("AccountPassword") || column == QLatin1String("UfficialeGaraInfoCertPin");
}

QVariant DatabaseHelper::protectSecret(const std::optional<QString>& clear) const
{
    if (!clear)
        return QVariant();
    const auto& protector = m_scope.platform().secretProtector;
    if (!protector)
        return QVariant();
    const auto stored = protector->protect(*clear);
    return stored ? QVariant(*stored) : QVariant();
}

std::optional<QString> DatabaseHelper::unprotectSecret(const QVariant& stored) const
{
    if (!RowReader::present(stored))
        return std::nullopt;
    const QString text = stored.toString();
    if (!SecretProtector::isProtected(text))
        return text;
    const auto& protector = m_scope.platform().secretProtector;
    if (!protector)
        return std::nullopt;
    return protector->unprotect(text);
}

QVariantMap DatabaseHelper::rowMap(const QSqlQuery& query) const
{
    QVariantMap row = rowToMap(query);
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (isCredentialColumn(it.key()) && RowReader::present(it.value())) {
            const auto clear = unprotectSecret(it.value());
            it.value() = clear ? QVariant(*clear) : QVariant();
        }
    }
    return row;
}

// ---------------------------------------------------------------------------------------------
// Statements on the platform connection

DbResult<QSqlQuery> DatabaseHelper::runPlatform(const QString& sql, const QVariantList& values, bool forwardOnly)
{
    auto db = database();
    if (!db)
        return db.error();
    // Whatever the statement reads, an echoed item is no longer pending in it.
    versaEchiSePossibile();
    return run(*db, sql, values, forwardOnly);
}

DbResult<QSqlQuery*> DatabaseHelper::preparato(const QString& sql)
{
    auto db = database();
    if (!db)
        return db.error();
    soloConnessioneAttuale();
    auto it = m_preparati.find(sql);
    if (it == m_preparati.end()) {
        QSqlQuery q(*db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            return sqlError(sql, q.lastError());
        it = m_preparati.insert(sql, q);
    }
    return &it.value();
}

void DatabaseHelper::soloConnessioneAttuale()
{
    if (m_preparatiConnessione != m_platformConnection) {
        // Never a statement of another connection (closing one clears them already).
        m_preparati.clear();
        m_diretti.svuota();
        m_preparatiConnessione = m_platformConnection;
    }
}

namespace {

// Binds as the engine does: an empty text is a text, only an invalid QVariant stands for NULL.
void legaValori(QSqlQuery& query, const QVariantList& valori)
{
    for (int i = 0; i < valori.size(); ++i) {
        const QVariant& v = valori.at(i);
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, v);
    }
}

} // namespace

DbStatus DatabaseHelper::eseguiPreparato(const QString& sql, const QVariantList& valori,
                                         const std::function<void(const QSqlQuery&)>& riga)
{
    auto q = preparato(sql);
    if (!q)
        return q.error();
    QSqlQuery& query = **q;
    legaValori(query, valori);
    if (!query.exec()) {
        const auto errore = sqlError(sql, query.lastError());
        query.finish();
        return errore;
    }
    // A write hands its executed statement over once (rows changed, id inserted); a read each row.
    if (!query.isSelect())
        riga(query);
    else
        while (query.next())
            riga(query);
    query.finish();
    return {};
}

DbResult<sqlite3*> DatabaseHelper::connessioneDiretta()
{
    auto db = database();
    if (!db)
        return db.error();
    soloConnessioneAttuale();
    return handleOf(*db);
}

namespace {

DbError erroreDiretto(const QString& sql, const QString& testo)
{
    return DbError{DbError::Kind::Sql, sql + QStringLiteral(": ") + testo};
}

} // namespace

DbResult<QList<QVariantMap>> DatabaseHelper::leggiDiretto(const QString& sql, const QVariantList& valori)
{
    const auto connessione = connessioneDiretta();
    if (!connessione)
        return connessione.error();
    if (auto diretto = m_diretti.leggi(*connessione, sql, valori))
        return diretto->ok ? DbResult<QList<QVariantMap>>(std::move(diretto->righe)) : erroreDiretto(sql, diretto->errore);
    QList<QVariantMap> righe;
    if (const auto letto = eseguiPreparato(sql, valori, [&righe](const QSqlQuery& q) { righe.append(rowToMap(q)); });
        !letto)
        return letto.error();
    return righe;
}

DbResult<QList<QVariantList>> DatabaseHelper::leggiDirettoPerPosizione(const QString& sql, const QVariantList& valori)
{
    const auto connessione = connessioneDiretta();
    if (!connessione)
        return connessione.error();
    if (auto diretto = m_diretti.leggiPerPosizione(*connessione, sql, valori))
        return diretto->ok ? DbResult<QList<QVariantList>>(std::move(diretto->righe)) : erroreDiretto(sql, diretto->errore);
    QList<QVariantList> righe;
    const auto letto = eseguiPreparato(sql, valori, [&righe](const QSqlQuery& q) {
        const int colonne = q.record().count();
        QVariantList riga;
        riga.reserve(colonne);
        for (int i = 0; i < colonne; ++i)
            riga.append(q.isNull(i) ? QVariant() : q.value(i));
        righe.append(std::move(riga));
    });
    if (!letto)
        return letto.error();
    return righe;
}

DbResult<DatabaseHelper::Scritto> DatabaseHelper::scriviDiretto(const QString& sql, const QVariantList& valori)
{
    const auto connessione = connessioneDiretta();
    if (!connessione)
        return connessione.error();
    if (const auto diretto = m_diretti.scrivi(*connessione, sql, valori))
        return diretto->ok ? DbResult<Scritto>(Scritto{diretto->righe, diretto->idInserito})
                           : erroreDiretto(sql, diretto->errore);
    Scritto fatto;
    const auto scritto = eseguiPreparato(sql, valori, [&fatto](const QSqlQuery& q) {
        fatto = Scritto{q.numRowsAffected(), q.lastInsertId().toLongLong()};
    });
    if (!scritto)
        return scritto.error();
    return fatto;
}

DbResult<qint64> DatabaseHelper::execPlatform(const QString& sql, const QVariantList& values, bool wantInsertId)
{
    auto q = runPlatform(sql, values);
    if (!q)
        return q.error();
    return wantInsertId ? q->lastInsertId().toLongLong() : qint64(q->numRowsAffected());
}

DbResult<QList<QVariantMap>> DatabaseHelper::select(const QString& sql, const QVariantList& values)
{
    auto q = runPlatform(sql, values, true);
    if (!q)
        return q.error();
    QList<QVariantMap> rows;
    while (q->next())
        rows.append(rowMap(*q));
    return rows;
}

DbResult<qint64> DatabaseHelper::execute(const QString& sql, const QVariantList& values)
{
    return execPlatform(sql, values, false);
}

DbResult<qint64> DatabaseHelper::insert(const QString& sql, const QVariantList& values)
{
    return execPlatform(sql, values, true);
}

DbStatus DatabaseHelper::transaction(const std::function<DbStatus()>& steps)
{
    auto db = database();
    if (!db)
        return db.error();
    versaEchiSePossibile();
    return inTransaction(*db, steps);
}

bool DatabaseHelper::transazioneAperta() const
{
    if (!m_platformFile)
        return false;
    sqlite3* connection = handleOf(QSqlDatabase::database(m_platformConnection, false));
    return connection && sqlite3_get_autocommit(connection) == 0;
}

bool DatabaseHelper::transazioneApertaSu(const QSqlDatabase& db)
{
    sqlite3* connection = handleOf(db);
    return connection && sqlite3_get_autocommit(connection) == 0;
}

DbStatus DatabaseHelper::atomicamente(const std::function<DbStatus()>& steps)
{
    auto db = database();
    if (!db)
        return db.error();
    if (transazioneAperta())
        return steps();
    versaEchiSePossibile();
    return inTransaction(*db, steps);
}

DbResult<qint64> DatabaseHelper::addSincronizzazione(qint64 garaId, const QString& dati)
{
    const qint64 nowSeconds = m_scope.clock().nowMs() / 1000;
    // The queue's ids never come back (AUTOINCREMENT), but SQLite rewrites the table's row of
    // sqlite_sequence, one more page in every rally's commit, only when an id goes past the value
    // stored there. So the ids are reserved a block at a time: the block's end is stored once, and
    // each item takes the next id above every id in the table and, while the stored value is still
    // this connection's block, above every id it gave (else above the stored value: another
    // writer's AUTOINCREMENT insert, an opening, a rollback). The id is worked out inside the
    // INSERT itself, under its write lock.
    static const QString leggiSequenza = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'tblSincro'");
    static const QString conId = QStringLiteral(
        "INSERT INTO tblSincro (SincroId, SincroRifGara, SincroDataOra, SincroDati, SincroInElaborazione, "
        "SincroTentativo, SincroCompletata) VALUES (MAX(IFNULL((SELECT MAX(SincroId) FROM tblSincro), 0), ?) + 1, "
        "?, ?, ?, 0, 1, 0)");
    static const QString riserva = QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = 'tblSincro'");
    static const QString senzaId = QStringLiteral("INSERT INTO tblSincro (SincroRifGara, SincroDataOra, SincroDati, "
                                                  "SincroInElaborazione, SincroTentativo, SincroCompletata) "
                                                  "VALUES (?, ?, ?, 0, 1, 0)");
    // A file whose queue table has no AUTOINCREMENT (its rebuild failed) has no such row to spare:
    // SQLite gives the ids as it always did there.
    const auto sequenza = leggiDirettoPerPosizione(leggiSequenza, {});
    DbResult<Scritto> scritto = DbError{};
    if (!sequenza) {
        scritto = scriviDiretto(senzaId, {garaId, nowSeconds, dati});
    } else {
        const qint64 memorizzata = sequenza->isEmpty() ? 0 : sequenza->first().value(0).toLongLong();
        const bool bloccoNostro = m_sincroTetto && *m_sincroTetto == memorizzata;
        const qint64 sopra = bloccoNostro ? m_sincroDato : memorizzata;
        scritto = scriviDiretto(conId, {sopra, garaId, nowSeconds, dati});
        if (scritto) {
            const qint64 nuovo = scritto->idInserito;
            if (nuovo > memorizzata || !bloccoNostro) {
                // The INSERT has already stored `nuovo` there (past the old value): if the block
                // cannot be stored, the item stands as SQLite alone would have given it, and the
                // next item tries again.
                const qint64 tetto = nuovo + kBloccoSincro;
                if (scriviDiretto(riserva, {tetto}))
                    m_sincroTetto = tetto;
                else
                    m_sincroTetto.reset();
            }
            m_sincroDato = nuovo;
        }
    }
    if (!scritto)
        return scritto.error();
    const DbResult<qint64> id = scritto->idInserito;
    if (auto it = m_pendenti.find(garaId); it != m_pendenti.end())
        ++it.value();
    if (auto it = m_ultimo.find(garaId); it != m_ultimo.end()) {
        // The new item is the newest of every code whose pattern its text matches (LIKE ignores
        // the case of ASCII letters).
        for (auto code = it->begin(); code != it->end(); ++code) {
            if (dati.startsWith(QStringLiteral("csr=") + code.key() + QLatin1Char('&'), Qt::CaseInsensitive))
                code.value() = *id;
        }
    }
    return id;
}

DbResult<std::optional<qint64>> DatabaseHelper::getUltimoSincroId(qint64 garaId, const QString& csr)
{
    if (const auto it = m_ultimo.constFind(garaId); it != m_ultimo.constEnd()) {
        if (const auto code = it->constFind(csr); code != it->constEnd())
            return *code;
    }
    // Walks the match's items from the newest (index on match and id): the newest item carries the
    // match's code, so the walk stops at once.
    auto q = runPlatform(QStringLiteral("SELECT SincroId FROM tblSincro WHERE SincroRifGara = ? AND SincroDati "
                                        "LIKE ? ESCAPE '\\' ORDER BY SincroId DESC LIMIT 1"),
                         {garaId, QStringLiteral("csr=") + likeLiteral(csr) + QStringLiteral("&%")}, true);
    if (!q)
        return q.error();
    const std::optional<qint64> last = q->next() ? std::optional<qint64>(q->value(0).toLongLong()) : std::nullopt;
    m_ultimo[garaId].insert(csr, last);
    return last;
}

DbResult<std::optional<Sincro>> DatabaseHelper::getProssimaSincronizzazione(qint64 garaId, qint64 dopoSincroId)
{
    if (const auto st = versaEchi(); !st.ok())
        return st.error();
    static const QString sql = QStringLiteral("SELECT " ORVENTO_COLONNE_SINCRO " FROM tblSincro WHERE SincroRifGara = ? "
                                              "AND SincroCompletata = 0 AND SincroId > ? ORDER BY SincroId ASC LIMIT 1");
    const auto righe = leggiDirettoPerPosizione(sql, {garaId, dopoSincroId});
    if (!righe)
        return righe.error();
    if (righe->isEmpty())
        return std::optional<Sincro>();
    auto s = sincroDellaRiga(righe->first());
    if (!s)
        return s.error();
    return std::optional<Sincro>(std::move(*s));
}

DbResult<QList<Sincro>> DatabaseHelper::getProssimeSincronizzazioni(qint64 garaId, qint64 dopoSincroId, int quante)
{
    // The drain reads ahead past the items it has echoed: their marks may wait for a batch.
    const bool tutteIndietro = std::none_of(m_echi.cbegin(), m_echi.cend(), [&](const RegistroEchi::Voce& v) {
        return v.garaId == garaId && v.sincroId > dopoSincroId;
    });
    if (!tutteIndietro || m_echi.size() >= kEchiPerVersamento) {
        if (const auto st = versaEchi(); !st.ok())
            return st.error();
    }
    static const QString sql = QStringLiteral("SELECT SincroId, SincroRifGara, SincroDati, SincroTentativo FROM tblSincro "
                                              "WHERE SincroRifGara = ? AND SincroCompletata = 0 AND SincroId > ? "
                                              "ORDER BY SincroId ASC LIMIT ?");
    static const QString tutta =
        QStringLiteral("SELECT " ORVENTO_COLONNE_SINCRO " FROM tblSincro WHERE SincroId = ?");
    const auto righe = leggiDirettoPerPosizione(sql, {garaId, dopoSincroId, quante});
    if (!righe)
        return righe.error();
    QList<Sincro> out;
    out.reserve(righe->size());
    for (const QVariantList& riga : *righe) {
        const QVariant* v = riga.constData();
        // The row as the queue writes it; any other is read whole and judged as every read of
        // the queue judges it (the error names the column).
        if (riga.size() == 4 && RowReader::isWholeNumber(v[0]) && RowReader::isWholeNumber(v[1])
            && (!RowReader::present(v[2]) || RowReader::isText(v[2])) && RowReader::isWholeNumber(v[3])) {
            Sincro s;
            s.id = v[0].toLongLong();
            s.rifGara = v[1].toLongLong();
            if (RowReader::present(v[2]))
                s.dati = v[2].toString();
            s.tentativo = v[3].toLongLong();
            out.append(std::move(s));
            continue;
        }
        const auto intera = leggiDirettoPerPosizione(tutta, {riga.value(0)});
        if (!intera)
            return intera.error();
        if (intera->isEmpty())
            return DbError{DbError::Kind::Sql, QStringLiteral("tblSincro: riga non leggibile")};
        auto s = sincroDellaRiga(intera->first());
        if (!s)
            return s.error();
        out.append(std::move(*s));
    }
    return out;
}

DbStatus DatabaseHelper::setSincroInElaborazione(qint64 sincroId)
{
    m_appeseSistemate = false;
    auto r = execPlatform(QStringLiteral("UPDATE tblSincro SET SincroInElaborazione = 1, "
                                         "SincroDataOraInizioElaborazione = ? WHERE SincroId = ?"),
                          {m_scope.clock().nowMs(), sincroId});
    return r ? DbStatus() : DbStatus(r.error());
}

DbStatus DatabaseHelper::setSincroCompletata(qint64 sincroId)
{
    return setSincroCompletate({sincroId});
}

DbStatus DatabaseHelper::setSincroCompletate(const QList<qint64>& sincroIds, std::optional<qint64> garaId)
{
    auto opened = database();
    if (!opened)
        return opened.error();
    if (sincroIds.isEmpty())
        return {};
    if (const auto st = versaEchi(); !st.ok())
        return st;
    // One transaction, so that the counts follow only a completion that was written.
    QHash<qint64, qint64> completate;
    const DbStatus scritto = atomicamente([&]() -> DbStatus {
        auto r = completaTratti(sincroIds, garaId);
        if (!r)
            return r.error();
        completate = std::move(*r);
        return {};
    });
    if (!scritto.ok())
        return scritto;
    for (auto it = completate.cbegin(); it != completate.cend(); ++it) {
        if (auto count = m_pendenti.find(it.key()); count != m_pendenti.end())
            count.value() = std::max<qint64>(0, count.value() - it.value());
    }
    return {};
}

DbResult<QHash<qint64, qint64>> DatabaseHelper::completaTratti(QList<qint64> ids, std::optional<qint64> garaId)
{
    const qint64 now = m_scope.clock().nowMs();
    // The items of a drain are consecutive identifiers: they are written as runs of them, each a
    // range of the primary key (no list of values for SQLite to parse and sort, twice). Only the
    // items still pending change, and the counts follow them.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QList<std::pair<qint64, qint64>> tratti;
    for (const qint64 id : std::as_const(ids)) {
        if (!tratti.isEmpty() && tratti.last().second + 1 == id)
            tratti.last().second = id;
        else
            tratti.append({id, id});
    }
    static const QString completa = QStringLiteral(
        "UPDATE tblSincro SET SincroInElaborazione = 0, SincroCompletata = 1, SincroDataOraFineElaborazione = ? "
        "WHERE SincroId BETWEEN ? AND ? AND SincroCompletata = 0");
    static const QString completaDellaGara = completa + QStringLiteral(" AND SincroRifGara = ?");
    QHash<qint64, qint64> completate; // match -> items that were unfinished until now
    for (const auto& [dal, al] : std::as_const(tratti)) {
        if (garaId) {
            const auto u = scriviDiretto(completaDellaGara, {now, dal, al, *garaId});
            if (!u)
                return u.error();
            completate[*garaId] += u->righe;
            continue;
        }
        const auto righe = leggiDirettoPerPosizione(
            QStringLiteral("SELECT SincroRifGara, COUNT(*) FROM tblSincro WHERE SincroId BETWEEN ? AND ? "
                           "AND SincroCompletata = 0 GROUP BY SincroRifGara"),
            {dal, al});
        if (!righe)
            return righe.error();
        for (const QVariantList& riga : *righe)
            completate[riga.value(0).toLongLong()] += riga.value(1).toLongLong();
        if (const auto u = scriviDiretto(completa, {now, dal, al}); !u)
            return u.error();
    }
    return completate;
}

DbStatus DatabaseHelper::conSincroniaNormale(const std::function<DbStatus()>& steps)
{
    static const QString normale = QStringLiteral("PRAGMA synchronous = NORMAL");
    static const QString piena = QStringLiteral("PRAGMA synchronous = FULL");
    if (const auto st = scriviDiretto(normale, {}); !st)
        return st.error();
    const DbStatus fatto = steps();
    // Whatever happened to the steps, the actions that follow commit with a full sync.
    if (const auto st = scriviDiretto(piena, {}); !st) {
        // An action must never commit without the full sync: rather no connection at all, so
        // that actions fail visibly until the file is opened again (in the durable mode).
        closePlatformDatabase();
        return fatto.ok() ? DbStatus(st.error()) : fatto;
    }
    return fatto;
}

DbStatus DatabaseHelper::segnaEcoRicevuta(qint64 sincroId, qint64 garaId)
{
    if (!m_platformFile)
        return DbError{DbError::Kind::State, notInitializedMessage()};
    if (!transazioneAperta() && m_registro && m_registro->scrivibile()) {
        if (m_registro->aggiungi(sincroId, garaId)) {
            // The item was pending when the drain read it; the fold corrects the count if it no
            // longer was.
            m_echi.append({sincroId, garaId});
            if (auto count = m_pendenti.find(garaId); count != m_pendenti.end())
                count.value() = std::max<qint64>(0, count.value() - 1);
            return {};
        }
        // From here on each mark is a commit of its own (the journal takes no more notes).
        m_scope.get<AppLog>().logError(QStringLiteral("Registro conferme non scrivibile: ")
                                           + QDir::toNativeSeparators(m_registro->percorso()),
                                       QStringLiteral("StorageError"), m_registro->errore(), QString(), kTag);
    }
    static const QString completa = QStringLiteral(
        "UPDATE tblSincro SET SincroInElaborazione = 0, SincroCompletata = 1, SincroDataOraFineElaborazione = ? "
        "WHERE SincroId = ? AND SincroRifGara = ? AND SincroCompletata = 0");
    const QVariantList valori{m_scope.clock().nowMs(), sincroId, garaId};
    DbResult<Scritto> scritto = DbError{DbError::Kind::Sql, QString()};
    const auto marca = [&]() -> DbStatus {
        scritto = scriviDiretto(completa, valori);
        return scritto ? DbStatus() : DbStatus(scritto.error());
    };
    // Inside a caller's transaction its commit makes the mark durable, as it does the rest of it;
    // otherwise the one statement is its own transaction: the one commit of this mark.
    if (const auto st = transazioneAperta() ? marca() : conSincroniaNormale(marca); !st.ok())
        return st;
    if (scritto->righe > 0) {
        if (auto count = m_pendenti.find(garaId); count != m_pendenti.end())
            count.value() = std::max<qint64>(0, count.value() - scritto->righe);
    }
    return {};
}

DbStatus DatabaseHelper::versaEchi()
{
    if (m_echi.isEmpty() || m_versando || !m_platformFile || transazioneAperta())
        return {};
    m_versando = true;
    struct Fine {
        bool& flag;
        ~Fine() { flag = false; }
    } fine{m_versando};
    QHash<qint64, QList<qint64>> perGara;
    for (const RegistroEchi::Voce& v : std::as_const(m_echi))
        perGara[v.garaId].append(v.sincroId);
    QHash<qint64, qint64> completate;
    const auto scrivi = [&]() -> DbStatus {
        for (auto it = perGara.cbegin(); it != perGara.cend(); ++it) {
            auto r = completaTratti(it.value(), it.key());
            if (!r)
                return r.error();
            completate[it.key()] += r->value(it.key());
        }
        return {};
    };
    // A drain's batch is one run of identifiers of one match: one statement, its own transaction.
    bool unaSola = perGara.size() == 1;
    if (unaSola) {
        QList<qint64>& ids = perGara.begin().value();
        std::sort(ids.begin(), ids.end());
        unaSola = ids.last() - ids.first() < ids.size();
    }
    const DbStatus scritto = conSincroniaNormale([&]() -> DbStatus { return unaSola ? scrivi() : transaction(scrivi); });
    // On a failure the marks stay in the journal and in memory, folded by a later attempt or by
    // the next opening (a connection closed meanwhile has let them go from memory).
    if (!scritto.ok())
        return scritto;
    // In the file now: the journal can forget them.
    for (auto it = perGara.cbegin(); it != perGara.cend(); ++it) {
        // Counted down when noted; where an item was no longer pending, counted afresh.
        if (completate.value(it.key()) != it->size())
            m_pendenti.remove(it.key());
    }
    m_echi.clear();
    if (m_registro)
        ricominciaRegistro();
    return scritto;
}

void DatabaseHelper::ricominciaRegistro()
{
    const int illeggibili = m_registro->letto().illeggibili;
    const QString righe = illeggibili == 1 ? QStringLiteral("1 riga non leggibile")
                                           : QStringLiteral("%1 righe non leggibili").arg(illeggibili);
    const QString nome = QDir::toNativeSeparators(m_registro->percorso());
    const QString chiave = QStringLiteral("registro-danneggiato:") + m_registro->percorso();
    if (!m_registro->ricomincia()) {
        if (illeggibili == 0) {
            // Its marks are in the file: read again at the next opening, they change nothing.
            m_scope.get<AppLog>().logError(QStringLiteral("Registro conferme non svuotabile: ") + nome,
                                           QStringLiteral("StorageError"), m_registro->errore(), QString(), kTag);
            return;
        }
        avvisa(chiave,
               QStringLiteral("Il registro delle conferme del portale %1 è danneggiato (%2) e non "
                              "è stato possibile metterlo da parte: il file non è stato modificato. Le conferme "
                              "leggibili sono state registrate nel database; le sincronizzazioni delle righe "
                              "illeggibili potrebbero essere inviate di nuovo al portale. Conservare il file e "
                              "contattare l'assistenza.")
                   .arg(nome, righe),
               m_registro->errore());
        return;
    }
    if (illeggibili > 0)
        avvisa(chiave,
               QStringLiteral("Il registro delle conferme del portale %1 era danneggiato (%2): le "
                              "conferme leggibili sono state registrate nel database, le sincronizzazioni delle righe "
                              "illeggibili potrebbero essere inviate di nuovo al portale. Il file è stato conservato "
                              "come %3.")
                   .arg(nome, righe, QFileInfo(m_registro->daParte()).fileName()),
               QStringLiteral("spostato in ") + QDir::toNativeSeparators(m_registro->daParte()));
}

void DatabaseHelper::versaEchiSePossibile()
{
    if (m_echi.isEmpty())
        return;
    if (const auto st = versaEchi(); !st.ok())
        m_scope.get<AppLog>().logError(QStringLiteral("Conferme del portale non registrate nel database"),
                                       QStringLiteral("DbError"), st.errorMessage(), QString(), kTag);
}

DbStatus DatabaseHelper::setSincroErrore(qint64 sincroId, const QString& errore, qint64 tentativo)
{
    auto r = execPlatform(QStringLiteral("UPDATE tblSincro SET SincroInElaborazione = 0, SincroError = ?, "
                                         "SincroTentativo = ?, SincroDataOraFineElaborazione = ? WHERE SincroId = ?"),
                          {errore.left(50), tentativo, m_scope.clock().nowMs(), sincroId});
    return r ? DbStatus() : DbStatus(r.error());
}

DbStatus DatabaseHelper::setTentativoSincronizzazione(qint64 sincroId, qint64 tentativo)
{
    auto r = execPlatform(QStringLiteral("UPDATE tblSincro SET SincroTentativo = ? WHERE SincroId = ?"),
                          {tentativo, sincroId});
    return r ? DbStatus() : DbStatus(r.error());
}

DbStatus DatabaseHelper::aggiornaDatiSincronizzazione(qint64 sincroId, const QString& dati)
{
    auto r = execPlatform(QStringLiteral("UPDATE tblSincro SET SincroDati = ? WHERE SincroId = ?"), {dati, sincroId});
    m_ultimo.clear(); // the text may no longer begin with the code it had
    return r ? DbStatus() : DbStatus(r.error());
}

DbResult<bool> DatabaseHelper::esisteSincronizzazione(qint64 sincroId, qint64 garaId)
{
    auto q = runPlatform(QStringLiteral("SELECT SincroId FROM tblSincro WHERE SincroId = ? AND SincroRifGara = ? "
                                        "LIMIT 1"),
                         {sincroId, garaId});
    if (!q)
        return q.error();
    return q->next();
}

DbStatus DatabaseHelper::resetSincronizzazione(qint64 sincroId)
{
    if (const auto st = versaEchi(); !st.ok())
        return st;
    auto r = execPlatform(QStringLiteral("UPDATE tblSincro SET SincroInElaborazione = 0, SincroCompletata = 0, "
                                         "SincroError = NULL, SincroDataOraInizioElaborazione = NULL, "
                                         "SincroDataOraFineElaborazione = NULL WHERE SincroId = ?"),
                          {sincroId});
    m_pendenti.clear(); // a completed item may be pending again: counted afresh on the next read
    return r ? DbStatus() : DbStatus(r.error());
}

DbStatus DatabaseHelper::sistemaSincroAppese()
{
    // Items are marked as being sent only by setSincroInElaborazione (the synchroniser keeps that
    // in memory): once the file's marks are cleared, a later pass has nothing to clear until an
    // item is marked again or another file is opened. The statement is a write, paid by the pass
    // that every rally starts.
    if (m_appeseSistemate)
        return {};
    auto r = execPlatform(QStringLiteral("UPDATE tblSincro SET SincroInElaborazione=0, "
                                         "SincroDataOraInizioElaborazione=null WHERE SincroDataOraFineElaborazione "
                                         "IS NULL AND SincroInElaborazione=1 AND SincroDataOraInizioElaborazione < ?"),
                          {m_scope.clock().nowMs()});
    if (!r)
        return r.error();
    m_appeseSistemate = true;
    return {};
}

DbResult<qint64> DatabaseHelper::countSincronizzazioniPendenti(qint64 garaId)
{
    if (const auto it = m_pendenti.constFind(garaId); it != m_pendenti.constEnd())
        return *it;
    if (const auto st = versaEchi(); !st.ok())
        return st.error();
    auto q = runPlatform(QStringLiteral("SELECT COUNT(*) as count FROM tblSincro WHERE SincroRifGara = ? AND "
                                        "SincroCompletata = 0"),
                         {garaId}, true);
    if (!q)
        return q.error();
    qint64 count = q->next() ? RowReader::asIntOrNull(q->value(0)).value_or(0) : 0;
    if (!m_echi.isEmpty()) {
        // A caller's transaction is open and the journal's marks wait for it: counted as done,
        // not kept (the fold after it tells the exact figure).
        for (const RegistroEchi::Voce& v : std::as_const(m_echi))
            count -= v.garaId == garaId ? 1 : 0;
        return std::max<qint64>(0, count);
    }
    m_pendenti.insert(garaId, count);
    return count;
}

DbResult<QList<Sincro>> DatabaseHelper::getAllSincronizzazioniForGara(qint64 garaId)
{
    if (const auto st = versaEchi(); !st.ok())
        return st.error();
    static const QString sql = QStringLiteral("SELECT " ORVENTO_COLONNE_SINCRO " FROM tblSincro WHERE SincroRifGara = ? "
                                              "ORDER BY SincroId DESC");
    return sincroDelleRighe(leggiDirettoPerPosizione(sql, {garaId}));
}

DbStatus DatabaseHelper::scorriSincronizzazioniForGara(
    qint64 garaId, const std::function<void(qint64 sincroId, QByteArrayView dati, bool completata, bool errore)>& riga,
    std::optional<qint64> primaDi, int quante)
{
    if (const auto st = versaEchi(); !st.ok())
        return st;
    const auto connessione = connessioneDiretta();
    if (!connessione)
        return connessione.error();
    // The match's first and last identifiers (from the index), then the rows between them walked
    // straight through the table, newest first: a match's items lie together in it, and a walk
    // costs far less per row than a look-up of each row from the index.
    const auto estremi = leggiDirettoPerPosizione(
        QStringLiteral("SELECT (SELECT MIN(SincroId) FROM tblSincro WHERE SincroRifGara = ?1), "
                       "(SELECT MAX(SincroId) FROM tblSincro WHERE SincroRifGara = ?1)"),
        {garaId});
    if (!estremi)
        return estremi.error();
    if (estremi->isEmpty() || !RowReader::present(estremi->first().value(0)))
        return {};
    const qint64 primo = estremi->first().value(0).toLongLong();
    const qint64 ultimo = std::min(estremi->first().value(1).toLongLong(),
                                   primaDi ? *primaDi - 1 : std::numeric_limits<qint64>::max());
    // Straight on SQLite: the text is looked at in place, as UTF-8, and nothing is kept per row.
    static const char* const sql = "SELECT SincroId, SincroDati, SincroCompletata = 1, "
                                   "(SincroError IS NOT NULL AND SincroError <> '') FROM tblSincro "
                                   "WHERE SincroId BETWEEN ? AND ? AND +SincroRifGara = ? ORDER BY SincroId DESC LIMIT ?";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(*connessione, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        const QString testo = QString::fromUtf8(sqlite3_errmsg(*connessione));
        sqlite3_finalize(stmt);
        return erroreDiretto(QString::fromLatin1(sql), testo);
    }
    sqlite3_bind_int64(stmt, 1, primo);
    sqlite3_bind_int64(stmt, 2, ultimo);
    sqlite3_bind_int64(stmt, 3, garaId);
    sqlite3_bind_int(stmt, 4, quante);
    int passo = SQLITE_ROW;
    while ((passo = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* testo = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const int byte = sqlite3_column_bytes(stmt, 1);
        riga(sqlite3_column_int64(stmt, 0), testo ? QByteArrayView(testo, byte) : QByteArrayView(),
             sqlite3_column_int(stmt, 2) != 0, sqlite3_column_int(stmt, 3) != 0);
    }
    const QString errore = passo == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(*connessione));
    sqlite3_finalize(stmt);
    if (!errore.isEmpty())
        return erroreDiretto(QString::fromLatin1(sql), errore);
    return {};
}

DbResult<QList<Sincro>> DatabaseHelper::getSincronizzazioniTra(qint64 garaId, qint64 dalId, qint64 alId)
{
    if (const auto st = versaEchi(); !st.ok())
        return st.error();
    static const QString sql = QStringLiteral("SELECT " ORVENTO_COLONNE_SINCRO " FROM tblSincro WHERE SincroRifGara = ? "
                                              "AND SincroId BETWEEN ? AND ? ORDER BY SincroId DESC");
    return sincroDelleRighe(leggiDirettoPerPosizione(sql, {garaId, dalId, alId}));
}

DbStatus DatabaseHelper::deleteSincronizzazione(qint64 sincroId)
{
    if (const auto st = versaEchi(); !st.ok())
        return st;
    auto r = execPlatform(QStringLiteral("DELETE FROM tblSincro WHERE SincroId = ?"), {sincroId});
    forgetQueue(); // the count and the newest item of its match may both change
    return r ? DbStatus() : DbStatus(r.error());
}

// ---------------------------------------------------------------------------------------------
// Settings, notes, colour presets

DbResult<QMap<QString, QString>> DatabaseHelper::getAllVars()
{
    auto q = runPlatform(QStringLiteral("SELECT VarNome, VarValore FROM tblVar"), {});
    if (!q)
        return q.error();
    QMap<QString, QString> vars;
    while (q->next())
        vars.insert(q->value(0).toString(), q->isNull(1) ? QString() : q->value(1).toString());
    return vars;
}

DbStatus DatabaseHelper::setVar(const QString& nome, const QString& valore)
{
    return setVarBatch(QList<std::pair<QString, QString>>{{nome, valore}});
}

DbStatus DatabaseHelper::setVarBatch(const QList<std::pair<QString, QString>>& vars)
{
    auto opened = database();
    if (!opened)
        return opened.error();
    if (vars.isEmpty())
        return {};
    QSqlDatabase db = *opened;
    auto write = [&]() -> DbStatus {
        for (const auto& [nome, valore] : vars) {
            QSqlQuery update(db);
            if (!update.prepare(QStringLiteral("UPDATE tblVar SET VarValore = ? WHERE VarNome = ?")))
                return sqlError(QStringLiteral("UPDATE tblVar"), update.lastError());
            update.addBindValue(valore);
            update.addBindValue(nome);
            if (!update.exec())
                return sqlError(QStringLiteral("UPDATE tblVar"), update.lastError());
            if (update.numRowsAffected() > 0)
                continue;
            if (auto s = exec(db, QStringLiteral("INSERT INTO tblVar (VarNome, VarValore) VALUES (?, ?)"), {nome, valore});
                !s)
                return s;
        }
        return {};
    };
    if (vars.size() == 1)
        return write();
    return inTransaction(db, write);
}

DbStatus DatabaseHelper::setVarBatch(const QMap<QString, QString>& vars)
{
    QList<std::pair<QString, QString>> list;
    for (auto it = vars.begin(); it != vars.end(); ++it)
        list.append({it.key(), it.value()});
    return setVarBatch(list);
}

DbResult<qint64> DatabaseHelper::insertNotaGara(qint64 garaId, qint64 utenteId, std::optional<qint64> setNumero,
                                                const std::optional<QString>& punteggio, const QString& cosa,
                                                bool casa, const std::optional<QString>& ab, const QString& vars)
{
    return execPlatform(QStringLiteral("INSERT INTO tblNoteGara (NoteGaraRifGara, NoteGaraRifUtente, NoteGaraDataOra, "
                                       "NoteGaraSetNumero, NoteGaraPunteggio, NoteGaraCosa, NoteGaraCasa, NoteGaraAB, "
                                       "NoteGaraVars) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {garaId, utenteId, nowIso(m_scope.clock()), opt(setNumero), opt(punteggio), cosa,
                         qint64(casa ? 1 : 0), opt(ab), vars},
                        true);
}

DbResult<qint64> DatabaseHelper::countNoteGara(qint64 garaId)
{
    auto q = runPlatform(QStringLiteral("SELECT COUNT(*) as count FROM tblNoteGara WHERE NoteGaraRifGara = ?"),
                         {garaId});
    if (!q)
        return q.error();
    if (!q->next())
        return qint64(0);
    return RowReader::asIntOrNull(q->value(0)).value_or(0);
}

DbResult<QList<QVariantMap>> DatabaseHelper::getAllColorPresets()
{
    auto q = runPlatform(QStringLiteral("SELECT * FROM tblColorPreset ORDER BY ColorPresetId ASC"), {});
    if (!q)
        return q.error();
    QList<QVariantMap> rows;
    while (q->next())
        rows.append(rowToMap(*q));
    return rows;
}

DbResult<qint64> DatabaseHelper::insertColorPreset(const QVariantMap& row)
{
    const QStringList allowed = Schema::columnsOf(QStringLiteral("tblColorPreset"));
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        // Column names come from the caller's map: only the table's own names go into the text.
        if (!allowed.contains(it.key()))
            return DbError{DbError::Kind::Sql, QStringLiteral("Colonna sconosciuta in tblColorPreset: %1").arg(it.key())};
        columns << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    if (columns.isEmpty())
        return execPlatform(QStringLiteral("INSERT INTO tblColorPreset DEFAULT VALUES"), {}, true);
    return execPlatform(QStringLiteral("INSERT INTO tblColorPreset (%1) VALUES (%2)")
                            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                        values, true);
}

DbStatus DatabaseHelper::deleteColorPreset(qint64 colorPresetId)
{
    auto r = execPlatform(QStringLiteral("DELETE FROM tblColorPreset WHERE ColorPresetId = ?"), {colorPresetId});
    return r ? DbStatus() : DbStatus(r.error());
}
