/*
 * Keeps the staff of both teams of a match consistent across the local database, the
 * synchroniser's queue, the match notes and the state shown on screen. The write operations open a
 * transaction, change the rows, queue the item for the synchroniser, commit, and then call
 * caricaDati, which rebuilds the state from the database and publishes it. The role tables in
 * RuoliStaff translate a role code into a person type and a match column, and so decide which
 * roles can be written. Failures travel as Errore from the small helpers up to the operation,
 * which turns them into the state's error text.
 */
#include "providers/tesserati_provider.h"

#include "core/database/database_helper.h"
#include "core/database/transazione_sql.h"
#include "core/network/sync_items.h"
#include "core/network/sync_service.h"
#include "core/utils/testo_archivio.h"
#include "providers/gara_provider.h"
#include "providers/loading_error_changes.h"
#include "providers/note_gara_provider.h"
#include "providers/provider_scope.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>


namespace {

// A failed step of one operation; caught by the operation itself.
struct Errore {
    QString testo;
};

// Unwraps a result or throws its message, so an operation reads as a straight sequence and the
// first failure skips the rest, including the commit.
template <typename T>
T valore(DbResult<T> r)
{
    if (!r.ok())
        throw Errore { r.errorMessage() };
    return std::move(r).value();
}

// The scorer's text for a failed operation; the failure's own words go to the error log.
QString testoPerErrore(ProviderScope& scope, const QString& contesto, const Errore& e)
{
    return testoErroreArchivio(scope, contesto, e.testo, QStringLiteral("tesserati_provider"));
}

// The counterpart of valore for calls that return a status without a value.
void verifica(const DbStatus& s)
{
    if (!s.ok())
        throw Errore { s.errorMessage() };
}

// Binds the values to the question marks in list order and runs the statement. The returned query
// stands before its first row, so a reader must call next() before taking values.
QSqlQuery esegui(const QSqlDatabase& db, const QString& sql, const QVariantList& valori)
{
    QSqlQuery q(db);
    // Must be set before the statement is prepared. It spares the driver from caching rows, and it
    // means callers can walk the result with next() but not go back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Errore { q.lastError().text() };
    for (const QVariant& v : valori)
        q.addBindValue(v);
    if (!q.exec())
        throw Errore { q.lastError().text() };
    return q;
}

// The rows of one write, its queued item and its match note: all of them reach the file or none.
using Transazione = TransazioneSql<Errore>;

// One staff role with its match column for the home team and for the away team.
struct Colonna {
    const char* ruolo;
    const char* casa;
    const char* ospite;
};

// The twelve staff columns of tblGara: the only column names these operations ever write.
constexpr Colonna kColonne[] = {
    { "A", "GaraSquadraCasaMatricolaA", "GaraSquadraOspiteMatricolaA" },
    { "VA", "GaraSquadraCasaMatricolaVA", "GaraSquadraOspiteMatricolaVA" },
    { "FT", "GaraSquadraCasaMatricolaFT", "GaraSquadraOspiteMatricolaFT" },
    { "M", "GaraSquadraCasaMatricolaM", "GaraSquadraOspiteMatricolaM" },
    { "D", "GaraSquadraCasaMatricolaD", "GaraSquadraOspiteMatricolaD" },
    { "AP", "GaraSquadraCasaMatricolaAP", "GaraSquadraOspiteMatricolaAP" },
};

// Joins the two values into the text handed to the note builder: "Rossi" and "123" give
// "Nome=Rossi&Matricola=123".
QString vars(const QString& nome, const QString& matricola)
{
    return QStringLiteral("Nome=") + nome + QStringLiteral("&Matricola=") + matricola;
}

} // namespace

// ---- synchroniser and match notes ----
// The one place that speaks to the synchroniser and to the match notes.

namespace {


// No result from the note service becomes an empty list of pairs instead of an error, so the
// change is still queued, just without note data.
SyncPairs noteParams(ProviderScope& scope, bool casa, const Gara& gara, const QString& v)
{
    return scope.get<NoteGaraService>().buildNoteGaraSyncParams(casa, gara, v).value_or(SyncPairs {});
}
// Queues the assignment of a role; a matricola of none queues its release, as rimuoviTesserato
// does. Call it before the commit, because a refusal by the queue must still be able to stop the
// change.
void accodaAssegna(ProviderScope& scope, const Gara& gara, bool casa, const std::optional<QString>& matricola,
                   const QString& ruolo, const SyncPairs& note)
{
    verifica(scope.get<SyncService>().queueAssegnaTesserato(gara, casa, matricola, ruolo, note));
}
// Like accodaAssegna, but the item also carries the person's name.
void accodaAssegnaNuovo(ProviderScope& scope, const Gara& gara, bool casa, const QString& matricola,
                        const QString& nome, const SyncPairs& note, const QString& ruolo)
{
    verifica(scope.get<SyncService>().queueAssegnaNuovoTesserato(gara, casa, matricola, nome, note, ruolo));
}
void accodaElimina(ProviderScope& scope, const Gara& gara, bool casa, const QString& matricola, const QString& ruolo)
{
    verifica(scope.get<SyncService>().queueEliminaTesserato(gara, casa, matricola, ruolo));
}
// Writes the match note of an assignment. It throws on failure, so it too belongs before the
// commit.
void notaAssegna(ProviderScope& scope, bool casa, const Gara& gara, const QString& matricola, const QString& nome,
                 const QString& ruolo)
{
    verifica(scope.get<NoteGaraService>().notaAssegnaTesserato(casa, gara, matricola, nome, ruolo));
}

} // namespace

// ---- roles ----

const QStringList& RuoliStaff::codici()
{
    static const QStringList c = { QStringLiteral("A"), QStringLiteral("VA"), QStringLiteral("FT"),
                                   QStringLiteral("M"), QStringLiteral("D"), QStringLiteral("AP") };
    return c;
}

// Covers more codes than the staff columns do: "S" gives 4 here but nothing from colonna. A type
// found here is therefore no proof that the role can be assigned.
std::optional<int> RuoliStaff::tipoPersona(const QString& codice)
{
    static const QMap<QString, int> tipi = {
        { QStringLiteral("Atl"), 1 }, { QStringLiteral("A"), 2 },  { QStringLiteral("D"), 3 },
        { QStringLiteral("S"), 4 },   { QStringLiteral("AA"), 5 }, { QStringLiteral("VA"), 6 },
        { QStringLiteral("U"), 7 },   { QStringLiteral("FT"), 8 }, { QStringLiteral("M"), 9 },
        { QStringLiteral("AP"), 10 },
    };
    const auto it = tipi.constFind(codice);
    if (it == tipi.constEnd())
        return std::nullopt;
    return *it;
}

QString RuoliStaff::nome(const QString& codice)
{
    return TipoPersona::nome(codice);
}

// The result is pasted into SQL text, since a placeholder can stand for a value but not for a
// column name. That is why it comes from kColonne and an unknown role gives none. For example, the
// away team with "FT" gives "GaraSquadraOspiteMatricolaFT".
std::optional<QString> RuoliStaff::colonna(bool casa, const QString& ruolo)
{
    for (const Colonna& c : kColonne) {
        if (ruolo == QLatin1String(c.ruolo))
            return QString::fromLatin1(casa ? c.casa : c.ospite);
    }
    return std::nullopt;
}

// Reads the match object in memory, not the database row. The role chain here, the one in
// copyGaraWithMatricola and kColonne describe the same fields and must be changed together.
std::optional<QString> RuoliStaff::matricolaDi(const Gara& g, bool casa, const QString& ruolo)
{
    if (ruolo == QLatin1String("A"))
        return casa ? g.squadraCasaMatricolaA : g.squadraOspiteMatricolaA;
    if (ruolo == QLatin1String("VA"))
        return casa ? g.squadraCasaMatricolaVA : g.squadraOspiteMatricolaVA;
    if (ruolo == QLatin1String("FT"))
        return casa ? g.squadraCasaMatricolaFT : g.squadraOspiteMatricolaFT;
    if (ruolo == QLatin1String("M"))
        return casa ? g.squadraCasaMatricolaM : g.squadraOspiteMatricolaM;
    if (ruolo == QLatin1String("D"))
        return casa ? g.squadraCasaMatricolaD : g.squadraOspiteMatricolaD;
    if (ruolo == QLatin1String("AP"))
        return casa ? g.squadraCasaMatricolaAP : g.squadraOspiteMatricolaAP;
    return std::nullopt;
}

// ---- state ----

TesseratiState TesseratiState::copyWith(const TesseratiStateChanges& c) const
{
    // Starts from a full copy and overlays the fields that are set. An unset field keeps its old
    // value, while a field set to an empty map does replace the old one.
    TesseratiState s = *this;
    if (c.personeCasa)
        s.personeCasa = *c.personeCasa;
    if (c.personeOspite)
        s.personeOspite = *c.personeOspite;
    if (c.assegnazioniCasa)
        s.assegnazioniCasa = *c.assegnazioniCasa;
    if (c.assegnazioniOspite)
        s.assegnazioniOspite = *c.assegnazioniOspite;
    applyLoadingAndError(s, c);
    return s;
}

// ---- holder ----

TesseratiNotifier::TesseratiNotifier(ProviderScope& scope)
    : m_scope(scope)
{
    // Rows loaded before the reset must not stay on screen, so listeners get an empty state at
    // once.
    scope.onPlatformReset(this, [this] { publish(TesseratiState {}); });
}

// The one place that assigns m_state. The state is stored before the signal, so a slot that calls
// state() already sees the new value.
void TesseratiNotifier::publish(TesseratiState s)
{
    m_state = std::move(s);
    emit changed();
}

// Reads the match row, then runs one person query for each of the six roles and two teams, twelve
// in all, and publishes the result in one step. The write operations also end here, so the screen
// shows what the database holds and not what the operation assumed.
void TesseratiNotifier::caricaDati(qint64 garaId)
{
    // Removes the message of an earlier failure and raises the loading flag; the old lists stay
    // visible until the new ones are ready.
    publish(m_state.copyWith({ .isLoading = true, .clearError = true }));
    try {
        DatabaseHelper& helper = m_scope.get<DatabaseHelper>();
        const QSqlDatabase db = valore(helper.database());
        QSqlQuery qg = esegui(db, QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), { garaId });
        // A missing match is reported directly and does not pass through testoPerErrore. The lists
        // of the previous load remain.
        if (!qg.next()) {
            publish(m_state.copyWith({ .isLoading = false, .errorMessage = QStringLiteral("Gara non trovata") }));
            return;
        }
        const QVariantMap gara = helper.rowMap(qg);

        // Filled locally, so a query that fails halfway leaves the published lists untouched.
        QMap<QString, QList<Persona>> personeCasa, personeOspite;
        QMap<QString, std::optional<TesseratoAssegnato>> assCasa, assOspite;
        for (const QString& ruolo : RuoliStaff::codici()) {
            // Dereferenced without a check, as is the column below: a code added to codici() needs
            // an entry in both the type map and kColonne.
            const int tipo = *RuoliStaff::tipoPersona(ruolo);
            for (const bool casa : { true, false }) {
                QList<Persona> persone;
                QSqlQuery qp = esegui(db,
                                      QStringLiteral("SELECT * FROM tblPersona WHERE PersonaRifGara = ? AND PersonaCasa = ? "
                                                     "AND PersonaRifTipoPersona = ? ORDER BY PersonaNome"),
                                      { garaId, casa ? 1 : 0, tipo });
                // A row that cannot be turned into a Persona throws and ends the whole load; it is
                // not skipped.
                while (qp.next())
                    persone.append(valore(Persona::fromMap(helper.rowMap(qp))));

                // Inserted even when it stays empty, so after a load each staff role has a key for
                // both teams.
                std::optional<TesseratoAssegnato> assegnato;
                const QVariant v = gara.value(*RuoliStaff::colonna(casa, ruolo));
                // A missing column, NULL and empty text all count as not assigned.
                const QString matricola = v.isValid() && !v.isNull() ? v.toString() : QString();
                if (!matricola.isEmpty()) {
                    // The matricola serves as the name when no person of this team and role
                    // carries it, so the assignment stays visible. With several matches, the first
                    // in name order wins.
                    QString nome = matricola;
                    for (const Persona& p : persone) {
                        if (p.matricola == matricola) {
                            nome = p.nome;
                            break;
                        }
                    }
                    assegnato = TesseratoAssegnato { matricola, nome };
                }
                (casa ? personeCasa : personeOspite).insert(ruolo, persone);
                (casa ? assCasa : assOspite).insert(ruolo, assegnato);
            }
        }
        // All four maps and the end of loading go out together, so listeners do not see new
        // persons beside old assignments.
        publish(m_state.copyWith({ .personeCasa = personeCasa,
                                   .personeOspite = personeOspite,
                                   .assegnazioniCasa = assCasa,
                                   .assegnazioniOspite = assOspite,
                                   .isLoading = false }));
    } catch (const Errore& e) {
        publish(m_state.copyWith(
            { .isLoading = false, .errorMessage = testoPerErrore(m_scope, QStringLiteral("Errore caricamento tesserati"), e) }));
    }
}

// Puts an already listed person into a role. The column write, the queued item and the note share
// one transaction; the current match and the state follow only after the commit.
void TesseratiNotifier::assegnaTesserato(const Gara& gara, bool casa, const QString& matricola, const QString& ruolo)
{
    try {
        // Resolved before the transaction opens, so an unknown role is reported with nothing
        // written.
        const auto colonna = RuoliStaff::colonna(casa, ruolo);
        if (!colonna)
            throw Errore { QStringLiteral("ruolo sconosciuto ") + ruolo };
        DatabaseHelper& helper = m_scope.get<DatabaseHelper>();
        const QSqlDatabase db = valore(helper.database());
        // Lives until the end of the try block. An Errore thrown before commit() leaves that block
        // with the transaction uncommitted.
        Transazione t(db);
        esegui(db, QStringLiteral("UPDATE tblGara SET ") + *colonna + QStringLiteral(" = ? WHERE GaraId = ?"),
               { matricola, gara.id });

        std::optional<Persona> persona;
        // Searches the lists of the last load, not the database, so caricaDati must have run for
        // this match. A person not found leaves the name empty and takes the plain assignment
        // below.
        for (const Persona& p : m_state.persone(casa).value(ruolo)) {
            if (p.matricola == matricola) {
                persona = p;
                break;
            }
        }
        const QString nome = persona ? persona->nome : QString();
        const SyncPairs params = noteParams(m_scope, casa, gara, vars(nome, matricola));
        if (persona && persona->sj)
            accodaAssegnaNuovo(m_scope, gara, casa, matricola, nome, params, ruolo);
        else
            accodaAssegna(m_scope, gara, casa, matricola, ruolo, params);
        notaAssegna(m_scope, casa, gara, matricola, nome, ruolo);
        // Commit comes before the two calls below, so neither the current match nor the reloaded
        // state can show a change that did not reach the database.
        t.commit();
        aggiornaGaraMatricola(gara, ruolo, casa, matricola);
        // caricaDati catches its own Errore, so a failed reload appears as a loading error while
        // the assignment stays committed.
        caricaDati(gara.id);
    } catch (const Errore& e) {
        publish(m_state.copyWith({ .errorMessage = testoPerErrore(m_scope, QStringLiteral("Errore assegnazione tesserato"), e) }));
    }
}

// Frees the role by setting its column to NULL. The person's row stays in tblPersona and can be
// assigned again.
void TesseratiNotifier::rimuoviTesserato(const Gara& gara, bool casa, const QString& ruolo)
{
    try {
        const auto colonna = RuoliStaff::colonna(casa, ruolo);
        if (!colonna)
            throw Errore { QStringLiteral("ruolo sconosciuto ") + ruolo };
        DatabaseHelper& helper = m_scope.get<DatabaseHelper>();
        const QSqlDatabase db = valore(helper.database());
        Transazione t(db);
        esegui(db, QStringLiteral("UPDATE tblGara SET ") + *colonna + QStringLiteral(" = NULL WHERE GaraId = ?"), { gara.id });
        // No matricola stands for the release; the note pairs are empty and no match note is
        // written for a removal.
        accodaAssegna(m_scope, gara, casa, std::nullopt, ruolo, {});
        t.commit();
        aggiornaGaraMatricola(gara, ruolo, casa, std::nullopt);
        caricaDati(gara.id);
    } catch (const Errore& e) {
        publish(m_state.copyWith({ .errorMessage = testoPerErrore(m_scope, QStringLiteral("Errore rimozione tesserato"), e) }));
    }
}

// Creates a person for this match and assigns it to the role in the same transaction, so neither
// can exist without the other.
void TesseratiNotifier::aggiungiPersona(const Gara& gara, bool casa, const QString& matricola, const QString& nome,
                                        const QString& ruolo, const std::optional<QString>& riferimentoCamp3)
{
    // A code outside the type table, such as "X", returns silently and leaves the state unchanged.
    // A known type without a column, such as "S", gets an error message further down.
    const auto tipo = RuoliStaff::tipoPersona(ruolo);
    if (!tipo)
        return;
    try {
        // A person type without a staff column ("Atl", "S", ...) is refused before anything is
        // written, so that no person is left behind without its assignment.
        const auto colonna = RuoliStaff::colonna(casa, ruolo);
        if (!colonna)
            throw Errore { QStringLiteral("ruolo sconosciuto ") + ruolo };
        // Trimmed once, before any use, so the person row, the match column and the queued item
        // hold the same text. caricaDati compares matricola exactly: " 123 " in one place and
        // "123" in the other would not match.
        const QString n = nome.trimmed();
        const QString m = matricola.trimmed();
        DatabaseHelper& helper = m_scope.get<DatabaseHelper>();
        const QSqlDatabase db = valore(helper.database());
        Transazione t(db);
        // PersonaSJ is written as 1, the value eliminaPersona asks for when it deletes. A missing
        // riferimentoCamp3 is bound as a typed null, so the column gets NULL and not empty text.
        esegui(db,
               QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, PersonaCasa, "
                              "PersonaNome, PersonaMatricola, PersonaComitato, PersonaRiferimentoCamp3) "
                              "VALUES (?, ?, 1, ?, ?, ?, '', ?)"),
               { gara.id, *tipo, casa ? 1 : 0, n, m,
                 riferimentoCamp3 ? QVariant(*riferimentoCamp3) : QVariant(QMetaType::fromType<QString>()) });
        esegui(db, QStringLiteral("UPDATE tblGara SET ") + *colonna + QStringLiteral(" = ? WHERE GaraId = ?"), { m, gara.id });
        const SyncPairs params = noteParams(m_scope, casa, gara, vars(n, m));
        // The name comes from the arguments, because the loaded state does not know the new person
        // until the reload.
        accodaAssegnaNuovo(m_scope, gara, casa, m, n, params, ruolo);
        notaAssegna(m_scope, casa, gara, m, n, ruolo);
        t.commit();
        aggiornaGaraMatricola(gara, ruolo, casa, m);
        caricaDati(gara.id);
    } catch (const Errore& e) {
        publish(m_state.copyWith({ .errorMessage = testoPerErrore(m_scope, QStringLiteral("Errore aggiunta persona"), e) }));
    }
}

// Deletes a person row with PersonaSJ = 1 that also matches the match, team, matricola and type;
// other rows are left alone. The staff column is not touched here: freeing the role is the work of
// rimuoviTesserato.
void TesseratiNotifier::eliminaPersona(const Gara& gara, bool casa, const QString& matricola, const QString& ruolo)
{
    const auto tipo = RuoliStaff::tipoPersona(ruolo);
    if (!tipo)
        return;
    try {
        const QSqlDatabase db = valore(m_scope.get<DatabaseHelper>().database());
        Transazione t(db);
        esegui(db,
               QStringLiteral("DELETE FROM tblPersona WHERE PersonaRifGara = ? AND PersonaSJ = 1 AND PersonaCasa = ? "
                              "AND PersonaMatricola = ? AND PersonaRifTipoPersona = ?"),
               { gara.id, casa ? 1 : 0, matricola, *tipo });
        accodaElimina(m_scope, gara, casa, matricola, ruolo);
        t.commit();
        caricaDati(gara.id);
    } catch (const Errore& e) {
        publish(m_state.copyWith({ .errorMessage = testoPerErrore(m_scope, QStringLiteral("Errore eliminazione persona"), e) }));
    }
}

// Looks at role "A" alone and treats none and empty text alike: home "123" with an empty away
// value gives 1.
int TesseratiNotifier::validazioneStatus(const Gara& gara)
{
    const bool casa = gara.squadraCasaMatricolaA && !gara.squadraCasaMatricolaA->isEmpty();
    const bool ospite = gara.squadraOspiteMatricolaA && !gara.squadraOspiteMatricolaA->isEmpty();
    return casa && ospite ? 0 : 1;
}

Gara TesseratiNotifier::copyGaraWithMatricola(const Gara& gara, const QString& ruolo, bool casa,
                                              const std::optional<QString>& matricola)
{
    // Wrapping the optional separates "set to none" from "leave as it is". A field not assigned in
    // the changes below keeps its value in the copy, while a wrapped none clears it.
    const Change<QString> v(matricola);
    GaraChanges c;
    if (ruolo == QLatin1String("A"))
        (casa ? c.squadraCasaMatricolaA : c.squadraOspiteMatricolaA) = v;
    else if (ruolo == QLatin1String("VA"))
        (casa ? c.squadraCasaMatricolaVA : c.squadraOspiteMatricolaVA) = v;
    else if (ruolo == QLatin1String("FT"))
        (casa ? c.squadraCasaMatricolaFT : c.squadraOspiteMatricolaFT) = v;
    else if (ruolo == QLatin1String("M"))
        (casa ? c.squadraCasaMatricolaM : c.squadraOspiteMatricolaM) = v;
    else if (ruolo == QLatin1String("D"))
        (casa ? c.squadraCasaMatricolaD : c.squadraOspiteMatricolaD) = v;
    else if (ruolo == QLatin1String("AP"))
        (casa ? c.squadraCasaMatricolaAP : c.squadraOspiteMatricolaAP) = v;
    else
        return gara;
    return gara.copyWith(c);
}

// Replaces the whole current match with a copy of the given one plus the new field, so the caller
// should pass an up-to-date match. Call it after the commit.
void TesseratiNotifier::aggiornaGaraMatricola(const Gara& gara, const QString& ruolo, bool casa,
                                             const std::optional<QString>& matricola)
{
    m_scope.get<CurrentGaraProvider>().set(copyGaraWithMatricola(gara, ruolo, casa, matricola));
}
