/*
 * Loads the stored matches, marks one as chosen, deletes a match and answers the questions that
 * come before a deletion or an import. Work on the list starts from the database: rows become Gara
 * objects, a changed GareState is built with copyWith, and publish stores it and signals the
 * change. The chosen match takes a second path, to CurrentGaraProvider, after its flag is written
 * in tblGara and, for scoresheet state 0, after a state change has been queued for sync. The two
 * portal questions are coroutines that check local conditions first, then send a request and turn
 * the JSON reply into a plain answer. Several of these steps depend on their order, such as
 * reloading the list before a success message is published.
 */
#include "providers/gare_provider.h"

#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/network/sync_items.h"
#include "core/network/sync_service.h"
#include "core/utils/testo_archivio.h"
#include "providers/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/gara_provider.h"
#include "providers/gare_json_reading.h"
#include "providers/provider_scope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {
const QString kModulo = QStringLiteral("gare_provider");
} // namespace

// Starts from a full copy and overwrites the fields that the change names, so an unset optional
// means "leave as it is", not "empty". Emptying a message therefore needs its own flag.
GareState GareState::copyWith(const Changes& c) const
{
    GareState s = *this;
    if (c.gare)
        s.gare = *c.gare;
    if (c.isLoading)
        s.isLoading = *c.isLoading;
    if (c.errorMessage)
        s.errorMessage = c.errorMessage;
    // The clear flag is applied after the new text, so a change that carries both ends with no
    // message. The success message below follows the same rule.
    if (c.clearError)
        s.errorMessage.reset();
    if (c.successMessage)
        s.successMessage = c.successMessage;
    if (c.clearSuccess)
        s.successMessage.reset();
    return s;
}

GareNotifier::GareNotifier(ProviderScope& scope)
    : m_scope(scope)
{
    // A platform switch discards the list: the next use starts again on the new database.
    scope.onPlatformReset(this, [this] { publish(GareState()); });
}

// The new state is in place before the signal goes out, so a slot that calls state() reads the new
// values. The signal is emitted on every call, even when the state is equal to the earlier one.
void GareNotifier::publish(GareState state)
{
    m_state = std::move(state);
    emit changed();
}

QString GareTesti::messaggioErroreImport()
{
    return QStringLiteral("Errore nella lettura dei dati della gara.\nRiprovare; se il problema continua contattare "
                          "l'assistenza.");
}

// The kind of the error decides first; the wording of the error is searched when the kind is not
// one of the three handled by the switch.
QString GareTesti::messaggioErroreRete(const NetError& error)
{
    switch (error.kind) {
    case NetErrorKind::Socket:
        return QStringLiteral("Connessione assente.\nVerificare che il dispositivo sia connesso a internet.");
    case NetErrorKind::Http:
        return QStringLiteral("Impossibile raggiungere il server.\nVerificare la connessione a internet.");
    case NetErrorKind::Tls:
        return QStringLiteral("Errore di connessione sicura al server.\nVerificare la connessione a internet.");
    default:
        break;
    }
    // The text is lowered once here, so the fragments searched for below must be written in lower
    // case or they will not match.
    const QString t = error.text().toLower();
    auto has = [&](std::initializer_list<const char*> parole) {
        for (const char* p : parole)
            if (t.contains(QLatin1String(p)))
                return true;
        return false;
    };
    // The tests run from top to bottom and the first match wins: a text with both "timed out" and
    // "connection refused" gets the time limit message.
    if (error.kind == NetErrorKind::Timeout || has({"timeout", "timed out"}))
        return QStringLiteral("Il server non ha risposto in tempo.\nRiprovare più tardi.");
    if (has({"connection refused", "connection reset"}))
        return QStringLiteral("Impossibile raggiungere il server.\nRiprovare più tardi.");
    if (has({"no address associated", "failed host lookup", "name or service not known", "no such host"}))
        return QStringLiteral("Connesso alla rete Wi-Fi ma internet non disponibile.\nVerificare la connessione a "
                              "internet.");
    if (has({"network is unreachable", "no route to host"}))
        return QStringLiteral("Rete non raggiungibile.\nVerificare la connessione a internet.");
    return QStringLiteral("Errore di connessione.\nVerificare la connessione a internet e riprovare.");
}

// ---- the list ----

void GareNotifier::caricaGare()
{
    // Messages of an earlier operation are dropped as the load begins. A caller that wants to show
    // a success text must publish it after this method, as eliminaGara does.
    publish(m_state.copyWith({.isLoading = true, .clearError = true, .clearSuccess = true}));
    auto rows = m_scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT * FROM tblGara ORDER BY GaraDataOra ASC, GaraNumero ASC"));
    if (!rows) {
        publish(m_state.copyWith(
            {.isLoading = false,
             .errorMessage = testoErroreArchivio(m_scope, QStringLiteral("Errore caricamento gare"), rows.errorMessage(),
                                                 kModulo)}));
        return;
    }
    // Rows are gathered in a local list and published in one go at the end. One row that fromMap
    // refuses ends the whole load, so a partly filled list is not shown. Each way out sets
    // isLoading back to false.
    QList<Gara> gare;
    for (const QVariantMap& row : *rows) {
        auto g = Gara::fromMap(row);
        if (!g) {
            publish(m_state.copyWith(
                {.isLoading = false,
                 .errorMessage = testoErroreArchivio(m_scope, QStringLiteral("Errore caricamento gare"), g.errorMessage(),
                                                     kModulo)}));
            return;
        }
        gare.append(*g);
    }
    publish(m_state.copyWith({.gare = gare, .isLoading = false}));
}

// Reads the match again through the database, so it sees what the caller's open transaction has
// written so far. A missing or unreadable row gives false.
bool GareNotifier::accodaStatoReferto(qint64 garaId)
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto rows = db.select(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ? LIMIT 1"), {garaId});
    if (!rows || rows->isEmpty())
        return false;
    auto gara = Gara::fromMap(rows->first());
    if (!gara)
        return false;
    // A state other than 0 needs no queueing and counts as success, so the caller does not have to
    // check the state first.
    if (gara->rifStatoReferto != 0)
        return true;
    return m_scope.get<SyncService>().queueModificaStatoReferto(SyncGaraRef(*gara));
}

// The queueing reports a bool while the transaction needs a DbStatus, so false is turned into an
// error that makes the transaction fail. The error's text goes no further: callers get just yes or
// no.
bool GareNotifier::accodaStatoRefertoAtomico(const Gara& gara)
{
    // The item and the new scoresheet state are one change: both are stored or neither.
    const DbStatus st = m_scope.get<DatabaseHelper>().transaction([&]() -> DbStatus {
        if (!m_scope.get<SyncService>().queueModificaStatoReferto(SyncGaraRef(gara)))
            return DbError{DbError::Kind::Sql, QStringLiteral("ModificaStatoReferto non accodato")};
        return {};
    });
    return st.ok();
}

void GareNotifier::selezionaGara(qint64 garaId)
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // All flags are cleared before one is set, inside one transaction, so a failure between the
    // two statements cannot leave the database without its earlier choice. An id that matches no
    // row is no SQL error: the flags stay cleared and the search below finds nothing.
    const DbStatus st = db.transaction([&]() -> DbStatus {
        if (auto r = db.execute(QStringLiteral("UPDATE tblGara SET GaraSelezionata = 0")); !r)
            return r.error();
        if (auto r = db.execute(QStringLiteral("UPDATE tblGara SET GaraSelezionata = 1 WHERE GaraId = ?"), {garaId});
            !r)
            return r.error();
        return {};
    });
    if (!st)
        return;
    caricaGare();
    std::optional<Gara> trovata;
    for (const Gara& g : m_state.gare)
        if (g.id == garaId) {
            trovata = g;
            break;
        }
    CurrentGaraProvider& current = m_scope.get<CurrentGaraProvider>();
    // The current match is emptied rather than left on the earlier one, whose flag has just been
    // cleared.
    if (!trovata) {
        current.set(std::nullopt);
        return;
    }
    // This copy was read before the queueing, so its state is set to 1 by hand to agree with the
    // stored change. If the queueing fails, the match still becomes current with state 0, and a
    // later selection or start tries again.
    if (trovata->rifStatoReferto == 0 && accodaStatoRefertoAtomico(*trovata))
        trovata->rifStatoReferto = 1;
    current.set(trovata);
}

// A failed read, or no match with the flag, returns without touching the current match.
void GareNotifier::caricaGaraSelezionata()
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto rows = db.select(QStringLiteral("SELECT * FROM tblGara WHERE GaraSelezionata = 1 LIMIT 1"));
    if (!rows || rows->isEmpty())
        return;
    auto gara = Gara::fromMap(rows->first());
    if (!gara)
        return;
    Gara g = *gara;
    // Repeats the step of selezionaGara for a match whose state change could not be queued when it
    // was chosen; a state other than 0 skips it.
    if (g.rifStatoReferto == 0 && accodaStatoRefertoAtomico(g))
        g.rifStatoReferto = 1;
    m_scope.get<CurrentGaraProvider>().set(g);
}

// The rows that refer to the match go first and its tblGara row last, so the match row is not
// removed while others still point to it. The first failing statement stops the loop and its error
// is returned; with inTransazione the caller must pass that error on to its own transaction, or
// the deletions already made would remain.
DbStatus GareNotifier::_eliminaGaraInterna(qint64 garaId, bool inTransazione)
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // Fixed names only: the tables of one match, each with its reference column.
    static const char* const tabelle[][2] = {
        {"tblAtleta", "AtletaRifGara"},
        {"tblFormazione", "FormazioneRifGara"},
        {"tblOsservazione", "OsservazioneRifGara"},
        {"tblPersona", "PersonaRifGara"},
        {"tblSanzione", "SanzioneRifGara"},
        {"tblScout", "ScoutRifGara"},
        {"tblSet", "SetRifGara"},
        {"tblSincro", "SincroRifGara"},
        {"tblTipoRisultato", "TipoRisultatoRifGara"},
        {"tblUfficialeGara", "UfficialeGaraRifGara"},
        {"tblRegolaAtleti", "RegolaAtletiRifGara"},
        {"tblNoteGara", "NoteGaraRifGara"},
        {"tblArchivioAtleta", "ArchivioAtletaRifGara"},
        {"tblGara", "GaraId"},
    };
    auto passi = [&]() -> DbStatus {
        for (const auto& t : tabelle) {
            // Table and column names cannot be bound as SQL parameters, so they are put into the
            // text from the fixed table above; the id is bound.
            const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(t[0]), QLatin1String(t[1]));
            if (auto r = db.execute(sql, {garaId}); !r)
                return r.error();
        }
        return {};
    };
    return inTransazione ? passi() : db.transaction(passi);
}

Esito GareNotifier::eliminaGara(qint64 garaId)
{
    publish(m_state.copyWith({.isLoading = true, .clearError = true}));
    const DbStatus st = _eliminaGaraInterna(garaId);
    if (!st) {
        const QString testo =
            testoErroreArchivio(m_scope, QStringLiteral("Errore eliminazione gara"), st.errorMessage(), kModulo);
        publish(m_state.copyWith({.isLoading = false, .errorMessage = testo}));
        return Esito::fallito(testo);
    }
    CurrentGaraProvider& current = m_scope.get<CurrentGaraProvider>();
    // Another match may be the current one, and it must stay so; the current match is emptied just
    // when its own rows were deleted.
    if (current.state() && current.state()->id == garaId)
        current.set(std::nullopt);
    caricaGare();
    // Published after the reload, because caricaGare clears the success message when it starts.
    publish(m_state.copyWith({.successMessage = QStringLiteral("Gara eliminata")}));
    return Esito::fatto();
}

// The match is taken by value because the coroutine can be suspended at the request: a reference
// might outlive the caller's object. Local checks come first, so a refusal they can give costs no
// request.
QCoro::Task<VerificaEliminazione> GareNotifier::verificaEliminazioneGara(Gara gara)
{
    // A test match may be deleted without asking the server, and also without counting its pending
    // items.
    if (gara.isTest())
        co_return VerificaEliminazione{true, std::nullopt};
    const auto pendenti = m_scope.get<DatabaseHelper>().countSincronizzazioniPendenti(gara.id);
    // A count that cannot be read blocks the deletion just as pending items do, with a different
    // text.
    if (!pendenti || *pendenti > 0)
        co_return VerificaEliminazione{
            false, pendenti ? QStringLiteral("Non è possibile eliminare una gara con sincronizzazioni da elaborare")
                            : testoErroreArchivio(m_scope, QStringLiteral("Errore lettura sincronizzazioni"),
                                                  pendenti.errorMessage(), kModulo)};
    const QString senzaLinea = QStringLiteral("Non è possibile eliminare una gara senza un controllo lato server e "
                                              "attualmente non è disponibile una linea dati attiva");
    const auto rete = m_scope.get<ConnectivityProvider>().state();
    if (!rete || !rete->hasInternet)
        co_return VerificaEliminazione{false, senzaLinea};
    const AuthState auth = m_scope.get<AuthNotifier>().state();
    const QString dominio = auth.piattaforma ? auth.piattaforma->dominio.value_or(QString()) : QString();
    if (!auth.account || dominio.isEmpty())
        co_return VerificaEliminazione{false, QStringLiteral("Dati di autenticazione non disponibili")};

    const QString indirizzo = Endpoints::sync(dominio) + QStringLiteral("?versione=")
                              + SyncItems::encodeComponent(AppConstants::versioneServer())
                              + QStringLiteral("&UtenteId=") + QString::number(auth.account->utenteId.value_or(0))
                              + QStringLiteral("&GaraIdPortale=") + QString::number(gara.idPortale.value_or(0))
                              + QStringLiteral("&act=VerificaEliminazione");
    auto task_r = m_scope.get<ApiClient>().request(indirizzo);
    const ApiResult r = co_await std::move(task_r);
    // A request that got no reply is reported with the same text as a missing connection, since in
    // both cases the server's check could not be made.
    if (!r.ok())
        co_return VerificaEliminazione{false, senzaLinea};
    if (r.response.statusCode != 200)
        co_return VerificaEliminazione{
            false, QStringLiteral("Errore di comunicazione con il server (%1)").arg(r.response.statusCode)};
    const QJsonDocument doc = QJsonDocument::fromJson(r.response.testo().toUtf8());
    if (!doc.isObject())
        co_return VerificaEliminazione{false, senzaLinea};
    const QJsonObject o = doc.object();
    const QJsonValue e = o.value(QStringLiteral("bolEliminabile"));
    // Accepts true, the number 1 and the exact texts "1" and "true". Anything else refuses,
    // including a missing field, 2 or "TRUE", so an unclear reply does not lead to a deletion.
    const bool si = e == QJsonValue(true) || (e.isDouble() && e.toDouble() == 1)
                    || (e.isString() && (e.toString() == QLatin1String("1") || e.toString() == QLatin1String("true")));
    if (si)
        co_return VerificaEliminazione{true, std::nullopt};
    // A text from the server is passed on as it is. A msg of another type, such as a number, gives
    // the no-connection text, while a missing or null one gives the general refusal below.
    const QJsonValue msg = o.value(QStringLiteral("msg"));
    if (msg.isString())
        co_return VerificaEliminazione{false, msg.toString()};
    if (!GareJson::assente(msg))
        co_return VerificaEliminazione{false, senzaLinea};
    co_return VerificaEliminazione{false, QStringLiteral("Il server non consente l'eliminazione di questa gara")};
}

Esito GareNotifier::controllaGaraConSincroPendenti(qint64 garaIdPortale)
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // The explicit NULL test is needed because in SQL a comparison of NULL with "<>" is not true:
    // without it, matches with no unlock code would be left out. Test matches, which carry the
    // marker in that column, are not counted as copies of the portal match.
    auto rows = db.select(QStringLiteral("SELECT GaraId, GaraCodice, GaraNumero FROM tblGara WHERE GaraIdPortale = ? "
                                         "AND (GaraCodiceSbloccoReferto IS NULL OR GaraCodiceSbloccoReferto <> ?)"),
                          {garaIdPortale, QLatin1String(Gara::testMarker)});
    if (!rows)
        return Esito::fallito(
            testoErroreArchivio(m_scope, QStringLiteral("Errore lettura gare"), rows.errorMessage(), kModulo));
    if (rows->isEmpty())
        return Esito::fatto();
    const QVariantMap& row = rows->first();
    auto pendenti = db.select(QStringLiteral("SELECT COUNT(*) AS n FROM tblSincro WHERE SincroRifGara = ? AND "
                                             "SincroCompletata = 0"),
                              {row.value(QStringLiteral("GaraId"))});
    if (!pendenti)
        return Esito::fallito(testoErroreArchivio(m_scope, QStringLiteral("Errore lettura sincronizzazioni"),
                                                  pendenti.errorMessage(), kModulo));
    if (pendenti->value(0).value(QStringLiteral("n")).toLongLong() == 0)
        return Esito::fatto();
    const QString codice = row.value(QStringLiteral("GaraCodice")).toString();
    const QVariant numero = row.value(QStringLiteral("GaraNumero"));
    // Picks the first reference available: the code, then the number, then the portal id. With an
    // empty code and number 1204 the text names match 1204.
    const QString riferimento = !codice.isEmpty() ? codice
                                : numero.isValid() ? QString::number(numero.toLongLong())
                                                   : QString::number(garaIdPortale);
    return Esito::rifiutato(QStringLiteral("Non è possibile importare la gara ") + riferimento
                            + QStringLiteral(" perché è già presente nel dispositivo con sincronizzazioni da elaborare"));
}

// Begins with "?" and ends after a value, so callers add further parameters with a leading "&".
QString GareNotifier::queryBase(qint64 utenteId) const
{
    return QStringLiteral("?versione=") + SyncItems::encodeComponent(AppConstants::versioneServer())
           + QStringLiteral("&UtenteId=") + QString::number(utenteId);
}

QCoro::Task<std::optional<QString>> GareNotifier::infoGara(qint64 garaId)
{
    const AuthState auth = m_scope.get<AuthNotifier>().state();
    // Needs an account whose valido is exactly 1 and an open platform; otherwise the answer is
    // none and no request is sent.
    if (!auth.account || auth.account->valido != 1 || !auth.piattaforma)
        co_return std::nullopt;
    const QString indirizzo = Endpoints::datiPerReferto(auth.piattaforma->dominio.value_or(QString()))
                              + queryBase(auth.account->utenteId.value_or(0)) + QStringLiteral("&GaraId=")
                              + QString::number(garaId) + QStringLiteral("&act=InfoGara&pc=")
                              + SyncItems::encodeComponent(auth.account->password.value_or(QString()));
    // Arguments are built before the co_await (GCC 12 mishandles temporaries inside it).
    const QUrl url_r = QUrl::fromEncoded(indirizzo.toUtf8());
    auto task_r = m_scope.get<ApiClient>().get(url_r);
    const ApiResult r = co_await std::move(task_r);
    if (!r.ok() || r.response.statusCode != 200)
        co_return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(r.response.testo().toUtf8());
    if (!doc.isObject())
        co_return std::nullopt;
    // testo also accepts values that are not texts: the number 5 becomes "5". A list or an object
    // becomes an empty text, which the next test treats as no information.
    const auto msg = GareJson::testo(doc.object().value(QStringLiteral("msg")));
    if (!msg || msg->isEmpty())
        co_return std::nullopt;
    co_return msg;
}
