/*
 * Keeps one server address as a row of the application database, written from the command line and
 * read back whenever the address is needed. applicaArgomenti extracts the option with daArgomenti,
 * normalises and checks it, and touches the database after that. memorizzato reads the row without
 * creating the table, so a failed query counts as nothing stored. origine needs no database: it
 * names the source from values the caller has already read.
 */
#include "core/network/server_centrale.h"

#include "core/database/database_helper.h"
#include "core/network/endpoints.h"
#include "core/utils/app_log.h"
#include "core/provider_scope.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

const QString kTag = QStringLiteral("SERVER");
const QString kChiave = QStringLiteral("ServerCentrale");

// The application database's own settings: created on first use, next to the platform rows.
const QString kCreaTabella = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tblImpostazioneApp (Nome NVARCHAR(50) NOT NULL PRIMARY KEY, Valore TEXT NULL)");

// Makes addresses that differ in their final slashes store alike. Text made of slashes alone ends
// up empty.
QString senzaBarraFinale(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

} // namespace

namespace ServerCentrale {

// Three outcomes matter to the caller: none leaves the stored address alone, an empty string
// forgets it, and other text replaces it.
std::optional<QString> daArgomenti(const QStringList& argomenti)
{
    const QString opzione = QString::fromLatin1(kOpzione);
    const QString conUguale = opzione + QLatin1Char('=');
    std::optional<QString> valore;
    // The program's name is never an option; the last occurrence wins.
    for (qsizetype i = 1; i < argomenti.size(); ++i) {
        const QString& a = argomenti.at(i);
        if (a.startsWith(conUguale))
            valore = a.mid(conUguale.size()).trimmed();
        else if (a == opzione)
            valore = i + 1 < argomenti.size() ? argomenti.at(++i).trimmed() : QString();
    }
    return valore;
}

bool indirizzoValido(const QString& indirizzo)
{
    // StrictMode rejects malformed text that the default mode would try to repair. A port and a
    // path are allowed; "server:8080" is refused because "server" is parsed as its scheme.
    const QUrl url(indirizzo, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
}

Esito applicaArgomenti(ProviderScope& scope, const QStringList& argomenti)
{
    const std::optional<QString> valore = daArgomenti(argomenti);
    if (!valore)
        return Esito::fatto();
    AppLog& log = scope.get<AppLog>();
    const QString indirizzo = senzaBarraFinale(*valore);
    // Checked before the database is opened, so a refusal leaves the stored row as it was. Empty
    // text skips the check because it means removal.
    if (!indirizzo.isEmpty() && !indirizzoValido(indirizzo)) {
        log.log(QStringLiteral("Indirizzo del server centrale rifiutato: ") + indirizzo, kTag);
        return Esito::rifiutato(QStringLiteral("Indirizzo del server centrale non valido: ") + indirizzo
                                + QStringLiteral(" (atteso http:// o https:// seguito dal nome del server)"));
    }
    auto db = scope.get<DatabaseHelper>().databaseApp();
    // The log gets the database's own error text, while the caller gets a general message.
    const auto fallito = [&](const QString& errore) {
        log.logError(QStringLiteral("Server centrale non memorizzato"), QStringLiteral("DbError"), errore,
                     QString(), kTag);
        return Esito::fallito(QStringLiteral("Impossibile memorizzare l'indirizzo del server centrale"));
    };
    if (!db)
        return fallito(db.errorMessage());
    QSqlQuery q(*db);
    // Needed before both statements below: even the DELETE would fail on a database without the
    // table. Deleting an absent row succeeds, so forgetting twice is no error.
    if (!q.exec(kCreaTabella))
        return fallito(q.lastError().text());
    if (indirizzo.isEmpty()) {
        q.prepare(QStringLiteral("DELETE FROM tblImpostazioneApp WHERE Nome = ?"));
        q.addBindValue(kChiave);
    } else {
        // Nome is the primary key, so REPLACE overwrites the old value instead of adding a second
        // row.
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO tblImpostazioneApp (Nome, Valore) VALUES (?, ?)"));
        q.addBindValue(kChiave);
        q.addBindValue(indirizzo);
    }
    if (!q.exec())
        return fallito(q.lastError().text());
    log.log(indirizzo.isEmpty() ? QStringLiteral("Server centrale: torna l'indirizzo predefinito")
                                : QStringLiteral("Server centrale impostato da riga di comando: ") + indirizzo,
            kTag);
    return Esito::fatto();
}

std::optional<QString> memorizzato(ProviderScope& scope)
{
    auto db = scope.get<DatabaseHelper>().databaseApp();
    if (!db)
        return std::nullopt;
    QSqlQuery q(*db);
    q.prepare(QStringLiteral("SELECT Valore FROM tblImpostazioneApp WHERE Nome = ?"));
    q.addBindValue(kChiave);
    // A database that never stored one has no table yet: nothing stored.
    if (!q.exec() || !q.next())
        return std::nullopt;
    const QString v = q.value(0).toString().trimmed();
    // A blank value counts as none, so a caller that gets a value can use it without testing for
    // empty.
    return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

QString origine(const std::optional<QString>& memorizzato, const QMap<QString, QString>& impostazioni)
{
    // The order of the tests is the order of precedence. The parameter hides the function of the
    // same name here.
    if (memorizzato)
        return QStringLiteral("riga di comando");
    if (!impostazioni.value(Endpoints::kCentralServerKey).trimmed().isEmpty())
        return QStringLiteral("impostazione della piattaforma");
    return QStringLiteral("predefinito");
}

} // namespace ServerCentrale
