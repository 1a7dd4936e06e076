/*
 * Holds the session (chosen platform, account, loading flag, error text) and replaces it as a
 * whole through publish(), which then tells the listeners. At start the stored platform is read
 * from the application database, its own database is opened, and the account follows. A switch
 * closes the old database first, stores the new choice in one transaction and only then opens the
 * new one, with a single recovery path for failures. A login checks its conditions, posts the form
 * and stores the answer before the session changes. Failures reach the user as the error text of
 * the state.
 */
#include "providers/auth_provider.h"

#include "core/constants/app_constants.h"
#include "core/crypto/xor_cipher.h"
#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/utils/app_log.h"
#include "core/utils/error_logger.h"
#include "core/utils/json_text.h"
#include "core/utils/testo_archivio.h"
#include "providers/loading_error_changes.h"
#include "providers/platform_reset.h"
#include "providers/provider_scope.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

const QString kTag = QStringLiteral("AUTH");

// Runs one statement with bound values on a connection; the driver's text on failure.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& values, QString& error)
{
    if (!q.prepare(sql)) {
        error = q.lastError().text();
        return false;
    }
    // Values go to the question marks by position, so the list must keep the order of the
    // statement's placeholders.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    return true;
}

// What the login page answered, read with the types it must have.
struct RispostaLogin {
    // When this is set the other fields keep their defaults, because parsing stops there; check it
    // before reading status.
    std::optional<QString> msgVersione;
    qint64 status = 0;
    QString descrizione;
    QVariant utenteId;
    QString msg;
};

// Returns none and fills `error` when the body is not a JSON object or a field has the wrong type.
// A missing or null status is no error and stays 0, which finishLogin() does not treat as a
// success.
std::optional<RispostaLogin> parseLogin(const QString& body, QString& error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        error = pe.error != QJsonParseError::NoError ? pe.errorString()
                                                     : QStringLiteral("la risposta non e' un oggetto JSON");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    RispostaLogin r;
    const QJsonValue versione = o.value(QLatin1String("msgVersione"));
    if (!versione.isUndefined() && !versione.isNull()) {
        // A value that is not text is converted, so the number 3 becomes "3".
        r.msgVersione = versione.isString() ? versione.toString() : versione.toVariant().toString();
        return r;
    }
    const QJsonValue status = o.value(QLatin1String("status"));
    if (!status.isUndefined() && !status.isNull()) {
        const double d = status.toDouble();
        if (!status.isDouble() || std::floor(d) != d) {
            error = QStringLiteral("\"status\" non e' un numero intero");
            return std::nullopt;
        }
        r.status = static_cast<qint64>(d);
    }
    if (!readJsonText(o, "descrizione", r.descrizione) || !readJsonText(o, "msg", r.msg)) {
        error = QStringLiteral("\"descrizione\" o \"msg\" non sono testi");
        return std::nullopt;
    }
    // Kept in whatever type the portal sent. When absent it stays a null variant, which the insert
    // in finishLogin() binds as NULL.
    const QJsonValue utente = o.value(QLatin1String("UtenteId"));
    if (!utente.isUndefined() && !utente.isNull())
        r.utenteId = utente.toVariant();
    return r;
}

} // namespace

// A field left unset in the change keeps its present value, so unset cannot mean "remove": the
// account has its own flag for that. The platform has none, and code that must drop it starts from
// an empty AuthState instead.
AuthState AuthState::copyWith(const AuthChange& c) const
{
    AuthState s = *this;
    if (c.piattaforma)
        s.piattaforma = c.piattaforma;
    if (c.account)
        s.account = c.account;
    // Runs after the assignment above, so the flag wins when a change carries both.
    if (c.clearAccount)
        s.account.reset();
    applyLoadingAndError(s, c);
    return s;
}

namespace {
const ProviderScope::Serve<SessionSource, AuthNotifier> serveSession;
} // namespace

AuthNotifier::AuthNotifier(ProviderScope& scope)
    : m_scope(scope)
{
}

std::optional<QString> AuthNotifier::dominioPiattaforma() const
{
    return m_state.piattaforma ? m_state.piattaforma->dominio : std::nullopt;
}

std::optional<QString> AuthNotifier::nomePiattaforma() const
{
    // No platform gives none, while a platform without a name gives an empty string; callers can
    // tell the two apart.
    return m_state.piattaforma ? std::optional<QString>(m_state.piattaforma->nome.value_or(QString())) : std::nullopt;
}

std::optional<qint64> AuthNotifier::utenteId() const
{
    return m_state.account ? m_state.account->utenteId : std::nullopt;
}

// The state is in place before the signal goes out, so a handler that reads the session sees the
// new values. Changes to m_state in this file pass through here.
void AuthNotifier::publish(AuthState state)
{
    m_state = std::move(state);
    emit changed();
}

QCoro::Task<> AuthNotifier::loadSavedPlatform()
{
    publish(m_state.copyWith({.isLoading = true, .clearError = true}));

    // Ends the loading phase and sets the error, leaving the platform and account of the state as
    // they are.
    auto fail = [this](const QString& error) {
        publish(m_state.copyWith(
            {.isLoading = false,
             .errorMessage = testoErroreArchivio(m_scope, QStringLiteral("Errore caricamento piattaforma"), error,
                                                 QStringLiteral("auth_provider.loadSavedPlatform"))}));
    };

    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto app = db.initDatabaseApp();
    if (!app) {
        // Gives a text only when the damaged file was moved away and a new one opened; otherwise
        // the first error is reported below.
        if (const auto avviso = _mettiDaParteDatabaseApp(app.errorMessage())) {
            // Started afresh: nothing chosen; anonymous use and a new choice work at once.
            publish(m_state.copyWith({.isLoading = false, .errorMessage = *avviso}));
            co_return;
        }
        fail(app.errorMessage());
        co_return;
    }
    QSqlQuery q(*app);
    if (!q.exec(QStringLiteral("SELECT * FROM tblPiattaforma WHERE PiattaformaInUso = 1"))) {
        fail(q.lastError().text());
        co_return;
    }
    if (!q.next()) {
        // No platform in use is an ordinary case, such as before the first choice, so loading ends
        // without an error.
        publish(m_state.copyWith({.isLoading = false}));
        co_return;
    }
    auto piattaforma = Piattaforma::fromMap(db.rowMap(q));
    q.finish();
    if (!piattaforma) {
        fail(piattaforma.errorMessage());
        co_return;
    }

    // The platform is published before its database is open; the splash covers the moment in
    // which it shows without its account.
    publish(m_state.copyWith({.piattaforma = *piattaforma, .isLoading = false}));

    auto platformDb = db.initPlatformDatabase(piattaforma->nome.value_or(QString()));
    if (!platformDb) {
        // A platform whose database cannot be opened would look usable while every screen fails
        // on it: show the platform choice with the error instead.
        AuthState empty;
        empty.errorMessage = QString::fromUtf8("Errore caricamento piattaforma: ") + _testoDatabasePiattaforma(piattaforma->nome.value_or(QString()), platformDb.errorMessage());
        publish(empty);
        co_return;
    }
    // Reached only with the platform's database open.
    _loadSavedAccount();
}

// Takes the row with the lowest AccountId. A failed query, an empty table and an unreadable row
// all give none, so a caller that must report the difference, as finishLogin() does, runs the
// query itself.
std::optional<Account> AuthNotifier::readAccount()
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto rows = db.select(QStringLiteral("SELECT * FROM tblAccount ORDER BY AccountId"));
    if (!rows || rows->isEmpty())
        return std::nullopt;
    auto account = Account::fromMap(rows->first());
    if (!account)
        return std::nullopt;
    return *account;
}

void AuthNotifier::_loadSavedAccount()
{
    // A failure here leaves the session without an account, unreported; an invalid account is
    // held (the login dialog then shows).
    auto account = readAccount();
    if (!account)
        return;
    publish(m_state.copyWith({.account = *account}));
}

// `before` is the session as it was ahead of the switch, and `storedChoiceReplaced` tells whether
// the new choice was committed. If the INSERT fails after the DELETE, the rollback brings the old
// row back, so the caller passes false and the old platform can be reopened. After the commit it
// passes true: going back would leave the session on one platform and the next start on another.
void AuthNotifier::recoverFromFailedSwitch(const AuthState& before, bool storedChoiceReplaced,
                                           const QString& error)
{
    const QString text = QStringLiteral("Errore selezione piattaforma: ") + error;
    m_scope.get<AppLog>().log(text, kTag);
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // The previous platform's database was closed by the switch. While the stored choice still
    // names that platform, open it again so the session stays what it was; otherwise leave no
    // platform, and the router shows the platform choice with the error.
    if (!storedChoiceReplaced && before.piattaforma) {
        auto reopened = db.initPlatformDatabase(before.piattaforma->nome.value_or(QString()));
        if (reopened) {
            // Comes after the reopening, so that holders built while no database was open are
            // renewed against the old one.
            resetPlatformProviders(m_scope);
            publish(before.copyWith({.isLoading = false, .errorMessage = text}));
            return;
        }
    }
    // Also covers a reopening that failed. The database is closed before the empty state is
    // published, so listeners never see that state with a platform database still open.
    db.closePlatformDatabase();
    AuthState empty;
    empty.errorMessage = text;
    publish(empty);
}

QCoro::Task<> AuthNotifier::selectPlatform(PiattaformaRemota p)
{
    // Copied before the loading flag is published, so a recovery brings back the platform and
    // account from before the switch.
    const AuthState before = m_state;
    publish(m_state.copyWith({.isLoading = true, .clearError = true}));

    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // From this point the old database is closed, so each early exit has to go through
    // recoverFromFailedSwitch(); a plain return would leave a session whose platform has no open
    // database.
    db.closePlatformDatabase();
    resetPlatformProviders(m_scope);

    auto app = db.initDatabaseApp();
    if (!app) {
        recoverFromFailedSwitch(before, false, app.errorMessage());
        co_return;
    }
    const QString now = m_scope.clock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const QString dbName = DatabaseHelper::dbNameFromPlatform(p.nome);

    // The one stored choice, replaced in one transaction.
    QSqlDatabase conn = *app;
    QString error;
    bool stored = false;
    if (!conn.transaction()) {
        error = conn.lastError().text();
    } else {
        QSqlQuery q(conn);
        // The insert runs only if the delete succeeded. Its twelve columns take eleven bound
        // values, as PiattaformaInUso is the fixed 1 that the SELECTs on this table look for; a
        // new column needs its placeholder and its value at the same position. A blank address is
        // stored as NULL rather than as an empty text.
        const bool ok =
            run(q, QStringLiteral("DELETE FROM tblPiattaforma"), {}, error)
            && run(q,
                   QStringLiteral(
                       "INSERT INTO tblPiattaforma (PiattaformaNome, PiattaformaDatabase, PiattaformaDominio, "
                       "PiattaformaDataOra, PiattaformaInUso, PiattaformaColore, PiattaformaFirmaDigitale, "
                       "PiattaformaNomeDistinta, PiattaformaImportaDistinta, PiattaformaNomeMatricola, "
                       "PiattaformaRegexpMatricola, PiattaformaTipiTesserati) "
                       "VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)"),
                   {p.nome, dbName,
                    p.url.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(p.url), now,
                    p.colore, p.firmadigitale ? 1 : 0, p.nomedistinta, p.importadistinta ? 1 : 0,
                    p.nomematricola, p.regexpmatricola, p.tipitesserati},
                   error);
        // Ends the statement so that it is no longer active when the transaction is committed or
        // rolled back.
        q.finish();
        if (ok && conn.commit()) {
            stored = true;
        } else {
            // With `ok` set both statements worked and `error` is still empty, so the failure is
            // the commit's. Its text is read before the rollback, which could replace it.
            if (ok)
                error = conn.lastError().text();
            conn.rollback();
        }
    }
    if (!stored) {
        recoverFromFailedSwitch(before, false, error);
        co_return;
    }

    // The session holds the stored row, not the list entry.
    std::optional<Piattaforma> piattaforma;
    {
        QSqlQuery q(conn);
        if (!q.exec(QStringLiteral("SELECT * FROM tblPiattaforma WHERE PiattaformaInUso = 1")) || !q.next()) {
            // A query that succeeds but finds no row leaves the error text empty, hence the fixed
            // text. The choice is already committed here, so this and the later failures pass
            // true.
            recoverFromFailedSwitch(before, true,
                                    q.lastError().text().isEmpty() ? QStringLiteral("piattaforma non salvata")
                                                                   : q.lastError().text());
            co_return;
        }
        auto row = Piattaforma::fromMap(db.rowMap(q));
        if (!row) {
            recoverFromFailedSwitch(before, true, row.errorMessage());
            co_return;
        }
        piattaforma = *row;
    }

    auto platformDb = db.initPlatformDatabase(piattaforma->nome.value_or(QString()));
    if (!platformDb) {
        recoverFromFailedSwitch(before, true,
                                _testoDatabasePiattaforma(piattaforma->nome.value_or(QString()), platformDb.errorMessage()));
        co_return;
    }
    // Holders rebuilt while no database was open load again from the new one.
    resetPlatformProviders(m_scope);

    // The error reports recorded during anonymous use go to the chosen portal's database.
    if (!p.url.trimmed().isEmpty())
        MigrazioneErroriAnonimo::migraDaLocale(m_scope);

    // Only a valid stored account comes with the platform.
    std::optional<Account> account = readAccount();
    // Stricter than the start of the program, where _loadSavedAccount() keeps an invalid account:
    // here a stored validity of 0 means the platform opens without an account.
    if (account && account->valido != 1)
        account.reset();

    // Built anew instead of copied from m_state, so the previous platform's account and error
    // cannot carry over.
    AuthState fresh;
    fresh.piattaforma = piattaforma;
    fresh.account = account;
    publish(fresh);
}

// Leaves the platform without touching the row in tblPiattaforma, so loadSavedPlatform() would
// find the same choice again unless selectPlatform() replaces it first.
QCoro::Task<> AuthNotifier::changePlatform()
{
    m_scope.get<DatabaseHelper>().closePlatformDatabase();
    resetPlatformProviders(m_scope);
    publish(AuthState{});
    co_return;
}

// The texts are taken by value because they are needed again after the co_await, when references
// to the caller's strings might no longer be valid.
QCoro::Task<> AuthNotifier::login(QString username, QString password)
{
    std::optional<LoginRequest> request = beginLogin();
    // The reason has already been published by beginLogin().
    if (!request)
        co_return;
    // The notifier can be destroyed while the request is on its way. The guarded pointer then
    // becomes null and the coroutine ends without touching a member.
    QPointer<AuthNotifier> self(this);
    const ApiResult r = co_await m_scope.get<ApiClient>().post(request->url, loginForm(username, password),
                                                               request->options);
    if (!self)
        co_return;
    finishLogin(r, username, password);
}

// Checks what a login needs and sets the loading flag only once the checks have passed, so a
// refusal has no flag to take back. After a request is returned, finishLogin() has to follow to
// end the loading state.
std::optional<AuthNotifier::LoginRequest> AuthNotifier::beginLogin()
{
    if (!m_state.piattaforma) {
        publish(m_state.copyWith({.errorMessage = QString::fromUtf8("Selezionare prima una piattaforma")}));
        return std::nullopt;
    }
    if (XorCipher::key().isEmpty()) {
        // Without the key every portal page would refuse the session afterwards; said plainly now.
        if (!m_chiaveMancanteRegistrata) {
            // The log gets this line once per notifier, however often the user tries; the message
            // on screen is published each time.
            m_chiaveMancanteRegistrata = true;
            m_scope.get<AppLog>().log(QStringLiteral("Login non possibile: chiave di cifratura non configurata in "
                                                     "questa versione del programma"),
                                      kTag);
        }
        publish(m_state.copyWith({.errorMessage = testoChiaveMancante()}));
        return std::nullopt;
    }
    publish(m_state.copyWith({.isLoading = true, .clearError = true}));
    const QString dominio = m_state.piattaforma->dominio.value_or(QString());
    LoginRequest request;
    request.url = QUrl(Endpoints::login(dominio) + QStringLiteral("?versione=")
                       + AppConstants::versioneServerDa(AppConstants::versione()) + QStringLiteral("&"));
    request.options.timeout = std::chrono::milliseconds(kLoginTimeoutMs);
    return request;
}

QString AuthNotifier::testoChiaveMancante()
{
    return QStringLiteral("Questa versione del programma non può collegarsi al portale: chiave di cifratura non "
                          "configurata. L'utilizzo anonimo e le gare di test restano disponibili.");
}

FormFields AuthNotifier::loginForm(const QString& username, const QString& password)
{
    return FormFields{{QStringLiteral("user"), username}, {QStringLiteral("pass"), password}};
}

QString AuthNotifier::_testoDatabasePiattaforma(const QString& nome, const QString& errore)
{
    // The file is named so that it can be found and saved; it is never replaced here.
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    const auto path = db.getDatabasePath(DatabaseHelper::dbNameFromPlatform(nome));
    // When the path cannot be found the database name with ".db" stands in for it. The same text
    // is searched for in the error below, so an error that writes the path with other separators
    // is not recognised as already naming the file.
    const QString file = path ? QDir::toNativeSeparators(*path) : DatabaseHelper::dbNameFromPlatform(nome) + QStringLiteral(".db");
    m_scope.get<AppLog>().logError(QStringLiteral("Database della piattaforma non apribile: ") + file,
                                   QStringLiteral("DbError"), errore, QString(), kTag);
    // A text of our own that already names the file (an unwritable folder, a damaged file that could
    // not be moved) is the scorer's; SQLite's words stay in the log.
    if (errore.contains(file))
        return errore;
    return QStringLiteral("Impossibile aprire il database della piattaforma ") + nome + QStringLiteral(" (file ") + file
           + QStringLiteral("): potrebbe essere danneggiato. Il file non è stato modificato; conservarlo e "
                            "contattare l'assistenza. L'utilizzo anonimo resta disponibile.");
}

// Moves a damaged application database aside and creates a new one. Returns the text for the user
// only if both steps succeeded; none tells the caller to report its original error.
std::optional<QString> AuthNotifier::_mettiDaParteDatabaseApp(const QString& errore)
{
    // Only what SQLite calls damage: an unreadable or unwritable file is not replaced.
    const QString e = errore.toLower();
    // The decision rests on SQLite's English wording, compared in lower case: "database disk image
    // is malformed" matches, "unable to open database file" does not.
    if (!e.contains(QLatin1String("file is not a database")) && !e.contains(QLatin1String("malformed")))
        return std::nullopt;
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    const auto path = db.getDatabasePath(QStringLiteral("dbAppOZ"));
    // Without a file there is nothing to preserve, so the original error stands.
    if (!path || !QFileInfo::exists(*path))
        return std::nullopt;
    AppLog& log = m_scope.get<AppLog>();
    const std::optional<QString> moved = DatabaseHelper::mettiDaParte(*path);
    if (!moved) {
        log.logError(QStringLiteral("Database dell'applicazione danneggiato, non spostato"), QStringLiteral("DbError"),
                     errore, QString(), kTag);
        return std::nullopt;
    }
    const QString& aside = *moved;
    log.logError(QStringLiteral("Database dell'applicazione danneggiato: spostato in ") + aside, QStringLiteral("DbError"),
                 errore, QString(), kTag);
    // The damaged file no longer occupies the path, so this second call can create a new database
    // there. If it fails the old file stays under its new name, which the log already records.
    auto fresh = db.initDatabaseApp();
    if (!fresh)
        return std::nullopt;
    return QStringLiteral("Il file delle impostazioni dell'applicazione era danneggiato: è stato conservato come ")
           + QFileInfo(aside).fileName()
           + QStringLiteral(" e ne è stato creato uno nuovo. Scegliere di nuovo la piattaforma.");
}

// Serves both failed requests and answers that cannot be read, the latter wrapped as format
// errors. The platform and any earlier account stay in the session.
void AuthNotifier::failLogin(const NetError& error)
{
    // Neither the password nor its cipher text is part of the error's text.
    m_scope.get<AppLog>().logError(QStringLiteral("Login fallito"), error.typeName, error.text(), QString(), kTag);
    publish(m_state.copyWith({.isLoading = false, .errorMessage = ApiClient::descriviErrore(error)}));
}

// Goes from transport error to HTTP status, JSON, version message, storage and finally the
// portal's verdict. Each way out publishes a state with loading ended, and a new exit must do the
// same or the login would seem to run forever.
void AuthNotifier::finishLogin(const ApiResult& r, const QString& username, const QString& password)
{
    if (!r.ok()) {
        failLogin(*r.error);
        return;
    }
    if (r.response.statusCode != 200) {
        publish(m_state.copyWith(
            {.isLoading = false,
             .errorMessage = QString::fromUtf8("Errore server: ") + QString::number(r.response.statusCode)}));
        return;
    }
    QString parseError;
    const auto risposta = parseLogin(r.response.testo(), parseError);
    if (!risposta) {
        failLogin(NetError::format(parseError));
        return;
    }
    // Handled before anything is stored, so an account saved earlier remains as it was.
    if (risposta->msgVersione) {
        publish(m_state.copyWith({.isLoading = false, .errorMessage = *risposta->msgVersione}));
        return;
    }

    // Stored whatever the status: the portal's verdict is the account's validity. The password is
    // kept only as its cipher text, itself protected for this user.
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // The password is encrypted first and then protected, so reading it back takes the two steps
    // in reverse order. A null result counts as a failure only when a password was given; an empty
    // password may be stored as null.
    const QVariant cifrata = db.protectSecret(XorCipher::encrypt(password));
    if (!password.isEmpty() && cifrata.isNull()) {
        // Storing the account without its password would report a login that later requests
        // cannot use; the user is told why instead, and nothing is stored.
        m_scope.get<AppLog>().logError(QStringLiteral("Login: password non protetta"), QStringLiteral("SecretError"),
                                       QStringLiteral("la chiave segreta dell'utente non e' utilizzabile"),
                                       QString(), kTag);
        publish(m_state.copyWith({.isLoading = false, .errorMessage = kPasswordNonProtetta}));
        return;
    }
    // Delete and insert share one transaction so that the old account is not given up for a new
    // one that fails to be stored. Each step hands its error back at once, which keeps the insert
    // from running after a failed delete.
    const DbStatus saved = db.transaction([&]() -> DbStatus {
        auto del = db.execute(QStringLiteral("DELETE FROM tblAccount"));
        if (!del)
            return del.error();
        // The status goes into AccountValido unchanged: 1 marks a valid account, and a refused
        // login with status 0 is stored as well.
        auto ins = db.insert(QStringLiteral("INSERT INTO tblAccount (AccountUsername, AccountPassword, "
                                            "AccountDescrizione, AccountValido, AccountUtenteId) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {username, cifrata, risposta->descrizione, risposta->status, risposta->utenteId});
        if (!ins)
            return ins.error();
        return {};
    });
    // The portal said yes, but the account cannot be kept on this device: said as such.
    const auto nonSalvato = [this](const QString& dettaglio) {
        publish(m_state.copyWith(
            {.isLoading = false,
             .errorMessage = testoErroreArchivio(m_scope, QStringLiteral("Accesso non salvato"), dettaglio,
                                                 QStringLiteral("auth_provider.login"))}));
    };
    if (!saved) {
        nonSalvato(saved.errorMessage());
        return;
    }
    // The account is read back with the same query as readAccount(), so the session holds what a
    // later start would load. Here a failed query and an empty table are told apart.
    auto rows = m_scope.get<DatabaseHelper>().select(QStringLiteral("SELECT * FROM tblAccount ORDER BY AccountId"));
    if (!rows) {
        nonSalvato(rows.errorMessage());
        return;
    }
    if (rows->isEmpty()) {
        publish(m_state.copyWith({.isLoading = false, .errorMessage = risposta->msg}));
        return;
    }
    auto account = Account::fromMap(rows->first());
    if (!account) {
        failLogin(NetError::format(account.errorMessage()));
        return;
    }
    // Status 1 clears the error. With any other status the account is still put into the session,
    // together with the portal's message as the error.
    if (risposta->status == 1)
        publish(m_state.copyWith({.account = *account, .isLoading = false, .clearError = true}));
    else
        publish(m_state.copyWith({.account = *account, .isLoading = false, .errorMessage = risposta->msg}));
}

QCoro::Task<> AuthNotifier::logout()
{
    auto done = m_scope.get<DatabaseHelper>().execute(QStringLiteral("DELETE FROM tblAccount"));
    // On failure the account stays in the session, in agreement with the row that is still stored.
    if (!done) {
        publish(m_state.copyWith({.errorMessage = testoErroreArchivio(m_scope, QStringLiteral("Errore logout"),
                                                                      done.errorMessage(),
                                                                      QStringLiteral("auth_provider.logout"))}));
        co_return;
    }
    // Only the account is removed; the platform and its open database stay, ready for another
    // login.
    publish(m_state.copyWith({.clearAccount = true, .clearError = true}));
}
