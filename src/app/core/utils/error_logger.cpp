/*
 * Turns an error into a masked map from column name to value, then stores it as a table row or
 * parks it in m_waiting. A stored row starts a coroutine that reads a batch, posts its rows one
 * after another and deletes a row after its 200 answer. Sending needs a domain, an open platform
 * database and m_uploading still false. Version and device data are copied in when the row is
 * built, so init() has to come before the reports that should carry them. The migration shares the
 * insert routine, but runs it inside a transaction between two databases.
 */
#include "core/utils/error_logger.h"

#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/utils/fire_and_forget.h"
#include "platform/platform.h"
#include "core/provider_scope.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {

// The columns a report writes, in table order; also the only names ever put into SQL text.
const QStringList& reportColumns()
{
    static const QStringList c{
        QStringLiteral("ErroreDbDataOra"),       QStringLiteral("ErroreDbRifGara"),
        QStringLiteral("ErroreDbMessaggio"),     QStringLiteral("ErroreDbUtenteId"),
        QStringLiteral("ErroreDbVersioneApp"),   QStringLiteral("ErroreDbPiattaformaOS"),
        QStringLiteral("ErroreDbModelloDevice"), QStringLiteral("ErroreDbTipoErrore"),
        QStringLiteral("ErroreDbModulo"),        QStringLiteral("ErroreDbStackTrace"),
        QStringLiteral("ErroreDbHashErrore"),    QStringLiteral("ErroreDbDatiContesto"),
        QStringLiteral("ErroreDbWidget"),
    };
    return c;
}

// Every column of the table a moved report may carry (the two the log never writes included).
const QStringList& movableColumns()
{
    // Built on first use from reportColumns(), so a column added there can be moved too.
    // ErroreDbId is not listed, which keeps an old id out of every insert.
    static const QStringList c = [] {
        QStringList all = reportColumns();
        all << QStringLiteral("ErroreDbSql") << QStringLiteral("ErroreDbCodice");
        return all;
    }();
    return c;
}

// Upload form fields and the column each is read from.
const QList<QPair<QString, QString>>& uploadFields()
{
    // The upload sends all these fields for each row, in this order; a column that is NULL or
    // absent goes out as an empty text.
    static const QList<QPair<QString, QString>> f{
        {QStringLiteral("DataOraErrore"), QStringLiteral("ErroreDbDataOra")},
        {QStringLiteral("UtenteId"), QStringLiteral("ErroreDbUtenteId")},
        {QStringLiteral("GaraId"), QStringLiteral("ErroreDbRifGara")},
        {QStringLiteral("VersioneApp"), QStringLiteral("ErroreDbVersioneApp")},
        {QStringLiteral("PiattaformaOS"), QStringLiteral("ErroreDbPiattaformaOS")},
        {QStringLiteral("ModelloDevice"), QStringLiteral("ErroreDbModelloDevice")},
        {QStringLiteral("TipoErrore"), QStringLiteral("ErroreDbTipoErrore")},
        {QStringLiteral("Modulo"), QStringLiteral("ErroreDbModulo")},
        {QStringLiteral("DescrizioneErrore"), QStringLiteral("ErroreDbMessaggio")},
        {QStringLiteral("StackTrace"), QStringLiteral("ErroreDbStackTrace")},
        {QStringLiteral("HashErrore"), QStringLiteral("ErroreDbHashErrore")},
        {QStringLiteral("DatiContesto"), QStringLiteral("ErroreDbDatiContesto")},
        {QStringLiteral("Widget"), QStringLiteral("ErroreDbWidget")},
    };
    return f;
}

// An absent value becomes an invalid QVariant, which is bound as SQL NULL rather than as an empty
// text.
QVariant opt(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// A double with no fraction is written as an integer, so 42.0 gives "42", while 2.5 falls through
// to the plain conversion.
QString fieldText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

// The loop runs over the fixed column list and not over the row's keys, so an unknown key is
// ignored and cannot reach the SQL text; values are bound. A row with a message and a module gives
// "(ErroreDbMessaggio, ErroreDbModulo) VALUES (?, ?)". Columns and values are filled together, so
// their positions match.
bool insertInto(QSqlDatabase& db, const QVariantMap& row)
{
    QStringList columns;
    QVariantList values;
    for (const QString& c : movableColumns()) {
        if (row.contains(c)) {
            columns << c;
            values << row.value(c);
        }
    }
    // With no known column the statement would have empty lists, which SQL rejects.
    if (columns.isEmpty())
        return false;
    QSqlQuery q(db);
    const QString sql = QStringLiteral("INSERT INTO tblErroreDb (") + columns.join(QStringLiteral(", "))
                        + QStringLiteral(") VALUES (") + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))
                        + QLatin1Char(')');
    // Binding and execution happen only after a successful prepare, so lastError() below describes
    // whichever step failed.
    const bool scritto = q.prepare(sql) && [&] {
        for (const QVariant& v : values)
            q.addBindValue(v);
        return q.exec();
    }();
    if (!scritto) {
        // Not silently: the report itself goes to the console with the reason it was not stored.
        qWarning().noquote() << "[ERRORI] Segnalazione non registrata:" << q.lastError().text() << "-"
                             << row.value(QStringLiteral("ErroreDbMessaggio")).toString();
    }
    return scritto;
}

// NULL columns are left out of the map. Reading them later gives an invalid QVariant, and
// insertInto() does not name them, so the destination applies its own default. The query must be
// standing on a row.
QVariantMap recordMap(const QSqlQuery& q)
{
    QVariantMap row;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        if (!q.isNull(i))
            row.insert(rec.fieldName(i), q.value(i));
    return row;
}

} // namespace

ErrorLogger::ErrorLogger(ProviderScope& scope)
    : m_scope(scope)
{
}

ErrorLogger::~ErrorLogger() = default;

// Each early return leaves m_initialised false, so a later call tries again; after a success
// further calls do nothing.
void ErrorLogger::init()
{
    if (m_initialised)
        return;
    const QString version = AppConstants::versionePacchetto();
    if (version.isEmpty())
        return;
    // Kept before the device data is looked for, so reports carry the version even when no system
    // information is available.
    m_versioneApp = version;
    const auto& info = m_scope.platform().systemInfo;
    if (!info)
        return;
    m_sistema = QStringLiteral("Windows ") + info->productName();
    m_dispositivo = info->computerName();
    m_initialised = true;
}

QString ErrorLogger::_hashErrore(const QString& message, const std::optional<QString>& stack)
{
    // Without a stack the hashed text is just "message|". A shorter stack is used whole, and two
    // stacks that differ only from the sixth line on give the same hash.
    const QString firstLines = stack ? stack->split(QLatin1Char('\n')).mid(0, 5).join(QLatin1Char('\n')) : QString();
    const QByteArray digest =
        QCryptographicHash::hash((message + QLatin1Char('|') + firstLines).toUtf8(), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

void ErrorLogger::logError(const QString& rawMessage, const std::optional<QString>& rawStack, TipoErrore tipo,
                           const ErrorLogOptions& options)
{
    // Failure texts may carry request addresses; their secret values never reach a report.
    const QString message = ApiClient::maskText(rawMessage);
    // The stack is masked too, and before hashing, so the hash belongs to the texts that are
    // stored.
    const std::optional<QString> stack = rawStack ? std::optional<QString>(ApiClient::maskText(*rawStack)) : std::nullopt;

    QVariantMap row;
    // The time is taken here and not at insertion, so a report that waits in memory keeps the
    // moment it was logged.
    row.insert(QStringLiteral("ErroreDbDataOra"), m_scope.clock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    row.insert(QStringLiteral("ErroreDbRifGara"), options.gareId ? QVariant(*options.gareId) : QVariant());
    row.insert(QStringLiteral("ErroreDbMessaggio"), message);
    row.insert(QStringLiteral("ErroreDbUtenteId"), utenteId ? QVariant(*utenteId) : QVariant());
    row.insert(QStringLiteral("ErroreDbVersioneApp"), opt(m_versioneApp));
    row.insert(QStringLiteral("ErroreDbPiattaformaOS"), opt(m_sistema));
    row.insert(QStringLiteral("ErroreDbModelloDevice"), opt(m_dispositivo));
    row.insert(QStringLiteral("ErroreDbTipoErrore"), tipoErroreTesto(tipo));
    row.insert(QStringLiteral("ErroreDbModulo"), opt(options.modulo));
    row.insert(QStringLiteral("ErroreDbStackTrace"), opt(stack));
    row.insert(QStringLiteral("ErroreDbHashErrore"), _hashErrore(message, stack));
    row.insert(QStringLiteral("ErroreDbDatiContesto"),
               options.datiContesto ? QVariant(QString::fromUtf8(QJsonDocument(*options.datiContesto).toJson(QJsonDocument::Compact)))
                                    : QVariant());
    row.insert(QStringLiteral("ErroreDbWidget"), opt(options.widget));

    auto& db = m_scope.get<DatabaseHelper>();
    // The finished row waits as it is; version, user and device are not filled in again when it is
    // stored. Trimming before appending holds the list at its limit: with 100 waiting, the first
    // goes and the new one makes 100 again.
    if (!db.hasPlatformDatabase()) {
        if (m_waiting.size() >= kMaxWaiting)
            m_waiting.removeFirst();
        m_waiting.append(row);
        return;
    }
    // Older waiting reports go in ahead of this one, so that insertion follows the order in which
    // they were logged.
    _flushPendingBuffer();
    // If the row could not be stored there is nothing new to send; insertInto() has already
    // printed the message.
    auto conn = db.database();
    if (!conn || !insertRow(*conn, row))
        return;
    // When an upload is already running this call ends at once. The running one has read its
    // batch, so the new row stays in the table for a later upload.
    fireAndForget(sincronizzaErrori());
}

bool ErrorLogger::insertRow(QSqlDatabase& db, const QVariantMap& row)
{
    return insertInto(db, row);
}

void ErrorLogger::_flushPendingBuffer()
{
    // Without a connection the waiting list is left untouched for the next attempt.
    auto conn = m_scope.get<DatabaseHelper>().database();
    if (!conn)
        return;
    // The list is emptied before the inserts, so a row taken from it is not tried a second time.
    const QList<QVariantMap> waiting = std::exchange(m_waiting, {});
    for (const QVariantMap& row : waiting)
        insertRow(*conn, row); // a report that cannot be stored is lost; the others go on
}

void ErrorLogger::setDominioPiattaforma(const std::optional<QString>& dominio)
{
    // A null or empty domain is stored as well, and makes later uploads end early. An upload
    // already under way keeps the address it built at its start.
    m_dominio = dominio;
    if (dominio && !dominio->isEmpty())
        fireAndForget(_drenaBufferEInvia());
}

QCoro::Task<void> ErrorLogger::_drenaBufferEInvia()
{
    // Waiting reports are stored first so that the upload's query can find them.
    if (m_scope.get<DatabaseHelper>().hasPlatformDatabase())
        _flushPendingBuffer();
    co_await sincronizzaErrori();
}

// There is no suspension between the m_uploading test and the line that sets it, so two calls
// cannot both pass. The early exits set errore but leave falliti at 0, which tells "nothing tried"
// from "stopped at a report".
QCoro::Task<SincroErroriResult> ErrorLogger::sincronizzaErrori()
{
    SincroErroriResult result;
    if (m_uploading) {
        result.errore = QStringLiteral("Invio già in corso");
        co_return result;
    }
    if (!m_dominio || m_dominio->isEmpty()) {
        result.errore = QStringLiteral("Nessuna piattaforma selezionata");
        co_return result;
    }
    auto& db = m_scope.get<DatabaseHelper>();
    if (!db.hasPlatformDatabase()) {
        result.errore = QStringLiteral("DB piattaforma non aperto");
        co_return result;
    }
    m_uploading = true;
    const QString url = Endpoints::ricezioneErroriApp(*m_dominio);
    // Remembered now because the open database can change while a post is awaited; it is compared
    // again before each delete.
    const std::optional<QString> platformDb = db.platformDatabaseName();
    result.url = url;

    // One call handles one batch: with 120 stored reports, three successful calls send 50, 50 and
    // 20.
    const auto rows = db.select(QStringLiteral("SELECT * FROM tblErroreDb ORDER BY ErroreDbId ASC LIMIT ?"), {kBatch});
    if (!rows) {
        // Once the flag is set, every exit that leaves the object alive must clear it, or all
        // later uploads would be refused.
        m_uploading = false;
        result.errore = rows.errorMessage();
        result.letturaFallita = true;
        co_return result;
    }
    if (rows->isEmpty()) {
        m_uploading = false;
        result.errore = QStringLiteral("Nessun errore in coda");
        co_return result;
    }

    // The logger may be destroyed while a post is awaited. After each wait the pointer is tested
    // before any member is touched, and on that exit there is no flag left to clear.
    QPointer<ErrorLogger> self(this);
    ApiClient& api = m_scope.get<ApiClient>();
    for (const QVariantMap& row : *rows) {
        FormFields fields;
        for (const auto& [field, column] : uploadFields())
            fields.append({field, fieldText(row.value(column))});
        ApiPostOptions options;
        // The limit applies to each post, not to the whole batch.
        options.timeout = std::chrono::milliseconds(kUploadTimeoutMs);
        const ApiResult answer = co_await api.post(QUrl(url), fields, options);
        if (!self)
            co_return result;
        // The first failure ends the batch, and the rows not yet deleted stay for the next upload.
        // If the third post fails, inviati is 2 and falliti is 1.
        if (!answer.ok()) {
            result.falliti = 1;
            result.errore = QStringLiteral("Errore di rete: ") + answer.error->text();
            break;
        }
        if (answer.response.statusCode != 200) {
            result.falliti = 1;
            result.errore = QStringLiteral("Server HTTP %1 su %2").arg(answer.response.statusCode).arg(url);
            break;
        }
        // The user may have switched platform meanwhile: never delete by id in another database.
        if (db.platformDatabaseName() != platformDb) {
            // The row stays in its own database and is not counted in inviati, although the server
            // answered 200.
            result.falliti = 1;
            result.errore = QStringLiteral("DB piattaforma non aperto");
            break;
        }
        const auto deleted = db.execute(QStringLiteral("DELETE FROM tblErroreDb WHERE ErroreDbId = ?"),
                                        {row.value(QStringLiteral("ErroreDbId"))});
        if (!deleted) {
            result.falliti = 1;
            result.errore = QStringLiteral("Errore di rete: ") + deleted.errorMessage();
            break;
        }
        ++result.inviati;
    }
    // Both the normal end of the loop and each break arrive here.
    m_uploading = false;
    co_return result;
}

// ---- moving the anonymous reports ----------------------------------------------------------------

int MigrazioneErroriAnonimo::migraDaLocale(ProviderScope& scope)
{
    auto& helper = scope.get<DatabaseHelper>();
    const auto nome = helper.platformDatabaseName();
    const QString locale = DatabaseHelper::dbNameFromPlatform(QStringLiteral("Utilizzo Anonimo"));
    // When the anonymous database is itself the open one, source and destination would be the
    // same.
    if (!nome || *nome == locale)
        return 0;
    const auto path = helper.getDatabasePath(locale);
    // SQLite creates a missing file on opening, so this test keeps an empty anonymous database
    // from appearing.
    if (!path || !QFileInfo::exists(*path))
        return 0;
    auto dest = helper.database();
    if (!dest)
        return 0;

    // addDatabase() replaces a connection of the same name, so each run takes a new number.
    static std::atomic<int> sequence{0};
    const QString connection = QStringLiteral("orvento_migrazione_errori_%1").arg(++sequence);
    int moved = 0;
    {
        // The inner block destroys this handle before removeDatabase(), which expects that nothing
        // still uses the connection.
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        source.setDatabaseName(*path);
        if (source.open())
            moved = migra(*dest, source);
        source.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return moved;
}

int MigrazioneErroriAnonimo::migra(QSqlDatabase& destinazione, QSqlDatabase& sorgente)
{
    QList<QVariantMap> rows;
    {
        // The rows are copied into memory and the query ends with this block, so no read is open
        // on the source when the delete runs.
        QSqlQuery q(sorgente);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT * FROM tblErroreDb ORDER BY ErroreDbId ASC")))
            return 0;
        while (q.next())
            rows.append(recordMap(q));
    }
    if (rows.isEmpty())
        return 0;
    // The destination receives all rows or none: one failed insert rolls back the earlier ones,
    // and the source is not touched before the commit.
    if (!destinazione.transaction())
        return 0;
    for (const QVariantMap& row : rows) {
        if (!insertInto(destinazione, marcaComeAnonimo(row))) {
            destinazione.rollback();
            return 0;
        }
    }
    if (!destinazione.commit()) {
        destinazione.rollback();
        return 0;
    }
    // Only the reports just moved leave the source.
    QSqlQuery del(sorgente);
    // The rows were read in ascending id order, so the last holds the highest id. After reading 3,
    // 7 and 9, a row 10 added meanwhile stays.
    del.prepare(QStringLiteral("DELETE FROM tblErroreDb WHERE ErroreDbId <= ?"));
    del.addBindValue(rows.last().value(QStringLiteral("ErroreDbId")));
    del.exec();
    return static_cast<int>(rows.size());
}

QVariantMap MigrazioneErroriAnonimo::marcaComeAnonimo(const QVariantMap& original)
{
    QVariantMap row = original;
    row.remove(QStringLiteral("ErroreDbId"));
    row.insert(QStringLiteral("ErroreDbUtenteId"), QVariant());

    const QString prefix = QStringLiteral("[anonimo] ");
    const QVariant modulo = row.value(QStringLiteral("ErroreDbModulo"));
    const QString testo = modulo.isNull() ? QString() : modulo.toString();
    // "rete" becomes "[anonimo] rete", a missing module becomes the bare prefix, and a text
    // already marked is not marked twice.
    row.insert(QStringLiteral("ErroreDbModulo"), testo.startsWith(prefix) ? testo : prefix + testo);

    // An object keeps its entries: {"a":1} becomes {"a":1,"origine":"utilizzo_anonimo"}. Valid
    // JSON of another kind, such as [1] or 5, is dropped. Text that is not JSON, such as abc, is
    // kept under "datiContesto".
    QJsonObject context;
    const QVariant stored = row.value(QStringLiteral("ErroreDbDatiContesto"));
    const QString text = stored.isNull() ? QString() : stored.toString();
    if (!text.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) {
            if (doc.isObject())
                context = doc.object();
        } else {
            // A lone JSON value (a number, a string) is JSON too, just not an object.
            QJsonParseError wrapped;
            QJsonDocument::fromJson(('[' + text + ']').toUtf8(), &wrapped);
            if (wrapped.error != QJsonParseError::NoError)
                context.insert(QStringLiteral("datiContesto"), text);
        }
    }
    // Inserted last, so it replaces an "origine" the stored context may already have.
    context.insert(QStringLiteral("origine"), QStringLiteral("utilizzo_anonimo"));
    row.insert(QStringLiteral("ErroreDbDatiContesto"),
               QString::fromUtf8(QJsonDocument(context).toJson(QJsonDocument::Compact)));
    return row;
}
