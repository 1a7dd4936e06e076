/*
 * Runs the steps of preparing a match against the local database and keeps one in-memory state in
 * line with what was stored. caricaDatiGara has to succeed first, because the writing operations
 * refuse while no match is held. A write checks its input, changes the rows, and only then
 * publishes a new state; where the match row itself changed, the new match is also handed to
 * CurrentGaraProvider, so both holders show the same data. Changes that go to the synchronisation
 * queue are queued inside the transaction that writes the rows. Database errors end in fallito,
 * which logs the full text and publishes a short one.
 */
#include "providers/imposta_gara_provider.h"

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "core/utils/error_logger.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"

#include <QDebug>

namespace {

const QString kTabellaGara = QStringLiteral("tblGara");

// The short reason shown after an operation's prefix: the scorer learns that the local storage
// failed, the error log keeps the driver's own text.
QString motivoBreve(const DbError& e)
{
    // Sql has no text of its own here: it leaves the switch and takes the general reason at the
    // end, which also covers a kind outside the three cases.
    switch (e.kind) {
    case DbError::Kind::State:
        return QStringLiteral("nessun database della piattaforma aperto");
    case DbError::Kind::Type:
        return QStringLiteral("dati della gara non leggibili");
    case DbError::Kind::Sql:
        break;
    }
    return QStringLiteral("archivio locale non disponibile");
}

// Lets a check made in this code fail through the same path as a database error. With kind Sql the
// given text goes to the log, while motivoBreve gives the scorer the general storage reason.
DbError erroreTesto(const QString& testo)
{
    return DbError{DbError::Kind::Sql, testo};
}

// Turns database rows into typed values, all or nothing: the first row that T::fromMap can't read
// fails the whole list, so a caller doesn't get a list with entries left out. No rows gives an
// empty list, which is a success.
template <typename T>
DbResult<QList<T>> righe(const DbResult<QList<QVariantMap>>& rows)
{
    if (!rows.ok())
        return rows.error();
    QList<T> out;
    for (const QVariantMap& row : *rows) {
        auto v = T::fromMap(row);
        if (!v.ok())
            return v.error();
        out.append(std::move(v).value());
    }
    return out;
}

// Brings a typed letter to the stored form, so " a " becomes "A". It doesn't check the result;
// salvaSquadraAB does that next.
QString lettera(const QString& l)
{
    return l.trimmed().toUpper();
}

} // namespace

ImpostaGaraNotifier::ImpostaGaraNotifier(ProviderScope& scope)
    : m_scope(scope)
{
    // The holder lives as long as the application, so a match of the previous platform has to be
    // dropped when the platform is reset; its id would mean nothing in another database.
    scope.onPlatformReset(this, [this] { reset(); });
}

// The list is both the permission check and the source of the SQL column names in
// aggiornaCampoGara. Adding a name here makes that column writable by callers, so a column whose
// change needs a queue item or other rows belongs in an operation of its own, as GaraSquadraCasaAB
// has.
const QStringList& ImpostaGaraNotifier::colonneModificabili()
{
    static const QStringList colonne = {
        // Match data of a test match.
        QStringLiteral("GaraCampionatoDivisione"), QStringLiteral("GaraCampionatoManifestazione"),
        QStringLiteral("GaraCampionatoFase"), QStringLiteral("GaraImpiantoLuogo"), QStringLiteral("GaraImpiantoNome"),
        QStringLiteral("GaraCodice"), QStringLiteral("GaraNumero"), QStringLiteral("GaraDataOra"),
        QStringLiteral("GaraSquadraCasaNome"), QStringLiteral("GaraSquadraCasaNome2"),
        QStringLiteral("GaraSquadraOspiteNome"), QStringLiteral("GaraSquadraOspiteNome2"),
        // Championship settings.
        QStringLiteral("GaraCampionatoSerie"), QStringLiteral("GaraCampionatoNome"), QStringLiteral("GaraPointLimit"),
        QStringLiteral("GaraPointLimitUltimoSet"), QStringLiteral("GaraScartoVincita"),
        QStringLiteral("GaraCambioCampoUltimoSet"), QStringLiteral("GaraMaxSostituzioni"),
        QStringLiteral("GaraMaxTimeout"), QStringLiteral("GaraMaxLiberi"), QStringLiteral("GaraMaxGiocatori"),
        QStringLiteral("GaraMaxGiocatori1"), QStringLiteral("GaraMaxGiocatori2"),
        QStringLiteral("GaraMaxBattutePerTurno"), QStringLiteral("GaraPointLimitMax"),
        QStringLiteral("GaraPointLimitMaxUltimoSet"), QStringLiteral("GaraGoldenSetPointLimitMax"),
    };
    return colonne;
}

void ImpostaGaraNotifier::publish(ImpostaGaraState s)
{
    // The state is stored before the signal goes out, because listeners read it back through
    // state() while they handle changed().
    m_state = std::move(s);
    emit changed();
}

void ImpostaGaraNotifier::reset()
{
    publish(ImpostaGaraState{});
}

// Common end of a failed operation. The driver's message goes to the error log only; the state and
// the returned Esito carry the prefix with the short reason. The rest of the state stays as it
// was, so the screen keeps the last good data.
Esito ImpostaGaraNotifier::fallito(const QString& prefisso, const DbError& errore)
{
    ErrorLogOptions opzioni;
    opzioni.modulo = QStringLiteral("imposta_gara");
    // A first load can fail before any match is held, and then the log entry carries no match id.
    if (m_state.gara)
        opzioni.gareId = m_state.gara->id;
    m_scope.get<ErrorLogger>().logError(prefisso + errore.message, std::nullopt, TipoErrore::database, opzioni);
    const QString testo = prefisso + motivoBreve(errore);
    // Loading is switched off here because caricaDatiGara leaves through this method on errors,
    // and the flag would otherwise stay on.
    publish(m_state.copyWith({.isLoading = false, .errorMessage = testo}));
    return Esito::fallito(testo);
}

void ImpostaGaraNotifier::_syncCurrentGara(const Gara& gara)
{
    m_scope.get<CurrentGaraProvider>().set(gara);
}

DbResult<QList<UfficialeGara>> ImpostaGaraNotifier::leggiUfficiali(qint64 garaId)
{
    // Ordered by id so that the list has a stable order, which getUfficiale and accodaUfficiali
    // rely on when they take the first entry of a role.
    return righe<UfficialeGara>(m_scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT * FROM tblUfficialeGara WHERE UfficialeGaraRifGara = ? ORDER BY UfficialeGaraId"),
        {garaId}));
}

DbResult<QList<Persona>> ImpostaGaraNotifier::leggiPool(qint64 garaId)
{
    // The pool is told apart from the teams' people by two conditions: no home or away side
    // (PersonaCasa IS NULL) and one of the two listed person types. rimuoviPersonaDisponibile
    // repeats both conditions, so keep the two statements equal, or a person could be listed and
    // not be removable.
    return righe<Persona>(m_scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT * FROM tblPersona WHERE PersonaRifGara = ? AND PersonaCasa IS NULL "
                       "AND PersonaRifTipoPersona IN (4, 7) ORDER BY PersonaId"),
        {garaId}));
}

void ImpostaGaraNotifier::_ricaricaUfficiali()
{
    if (!m_state.gara)
        return;
    auto uff = leggiUfficiali(m_state.gara->id);
    if (!uff.ok())
        return; // the write stands; the list is read again at the next load
    publish(m_state.copyWith({.ufficialiGara = *uff}));
}

void ImpostaGaraNotifier::_ricaricaPersoneDisponibili()
{
    if (!m_state.gara)
        return;
    auto pool = leggiPool(m_state.gara->id);
    // By now the change to the pool is already stored, so a failed read leaves the old list in
    // place and isn't reported as a failure of the operation.
    if (!pool.ok())
        return;
    publish(m_state.copyWith({.personeDisponibili = *pool}));
}

Esito ImpostaGaraNotifier::caricaDatiGara(qint64 garaId)
{
    const QString prefisso = QStringLiteral("Errore caricamento dati gara: ");
    // The old match and lists stay visible during the load; only the loading flag and the previous
    // error text change.
    publish(m_state.copyWith({.isLoading = true, .clearError = true}));
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto rows = db.select(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), {garaId});
    if (!rows.ok())
        return fallito(prefisso, rows.error());
    // A missing row is a refusal, not a failure: nothing goes to the error log, and the current
    // match isn't touched.
    if (rows->isEmpty()) {
        const QString testo = QStringLiteral("Gara non trovata");
        publish(m_state.copyWith({.isLoading = false, .errorMessage = testo}));
        return Esito::rifiutato(testo);
    }
    auto gara = Gara::fromMap(rows->first());
    if (!gara.ok())
        return fallito(prefisso, gara.error());
    // Read in rowid order, which gives the results back in the order in which salvaTipoRisultato
    // inserted them.
    auto tipi = righe<TipoRisultato>(
        db.select(QStringLiteral("SELECT * FROM tblTipoRisultato WHERE TipoRisultatoRifGara = ? ORDER BY rowid"), {garaId}));
    if (!tipi.ok())
        return fallito(prefisso, tipi.error());
    auto uff = leggiUfficiali(garaId);
    if (!uff.ok())
        return fallito(prefisso, uff.error());
    auto pool = leggiPool(garaId);
    if (!pool.ok())
        return fallito(prefisso, pool.error());
    // Published once, after all four reads have succeeded. Publishing step by step would show
    // listeners the new match together with the lists of the one before.
    publish(m_state.copyWith({.gara = *gara,
                              .tipiRisultato = *tipi,
                              .ufficialiGara = *uff,
                              .personeDisponibili = *pool,
                              .isLoading = false}));
    _syncCurrentGara(*gara);
    return Esito::fatto();
}

Esito ImpostaGaraNotifier::aggiornaCampoGara(const QVariantMap& valori)
{
    if (!m_state.gara)
        return Esito::rifiutato();
    const QString prefisso = QStringLiteral("Errore aggiornamento gara: ");
    // With no columns the statement would have an empty SET part, which isn't valid SQL, so an
    // empty map counts as done.
    if (valori.isEmpty())
        return Esito::fatto();
    QStringList assegnazioni;
    QVariantList valoriLegati;
    // Builds the SET part and the bound values side by side, so their order must stay the same.
    // The map runs in key order: GaraNumero = 7 and GaraCodice = "X" give "GaraCodice = ?,
    // GaraNumero = ?" with the values "X", 7 and then the match id.
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        // The statement's column names come from our own list, never from the caller's text.
        const qsizetype i = colonneModificabili().indexOf(it.key());
        // One name outside the list stops the whole call before the UPDATE runs, so the permitted
        // columns beside it aren't written either.
        if (i < 0)
            return fallito(prefisso, erroreTesto(QStringLiteral("colonna non ammessa: ") + it.key()));
        assegnazioni << colonneModificabili().at(i) + QStringLiteral(" = ?");
        valoriLegati << it.value();
    }
    const qint64 garaId = m_state.gara->id;
    // Bound last, because the WHERE placeholder comes after those of the SET part.
    valoriLegati << garaId;
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto esito = db.execute(QStringLiteral("UPDATE tblGara SET %1 WHERE GaraId = ?").arg(assegnazioni.join(QStringLiteral(", "))),
                            valoriLegati);
    if (!esito.ok())
        return fallito(prefisso, esito.error());
    // The values arrive as untyped variants, so the new match is built from the stored row with
    // Gara::fromMap, the same conversion that the load uses, and not by patching the held one.
    auto rows = db.select(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), {garaId});
    if (!rows.ok())
        return fallito(prefisso, rows.error());
    if (rows->isEmpty())
        return Esito::fatto();
    auto gara = Gara::fromMap(rows->first());
    if (!gara.ok())
        return fallito(prefisso, gara.error());
    publish(m_state.copyWith({.gara = *gara}));
    _syncCurrentGara(*gara);
    return Esito::fatto();
}

Esito ImpostaGaraNotifier::salvaTipoRisultato(int indice)
{
    if (!m_state.gara)
        return Esito::rifiutato();
    // The upper limit comes from the preset list itself, so a preset added there is accepted here
    // without a change.
    if (indice < 0 || indice >= presetTipiRisultato().size())
        return Esito::rifiutato();
    const qint64 garaId = m_state.gara->id;
    const PresetTipoRisultato& preset = presetTipiRisultato().at(indice);
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // Old results are deleted and new ones inserted in one transaction, so an error halfway
    // doesn't leave the match with part of a preset. Index 2, for example, stores the four rows
    // 2-0, 2-1, 1-2 and 0-2.
    const DbStatus st = db.transaction([&]() -> DbStatus {
        if (auto r = db.execute(QStringLiteral("DELETE FROM tblTipoRisultato WHERE TipoRisultatoRifGara = ?"), {garaId}); !r)
            return r.error();
        for (const auto& [casa, ospite] : preset.risultati) {
            if (auto r = db.execute(QStringLiteral("INSERT INTO tblTipoRisultato (TipoRisultatoRifGara, TipoRisultatoSetCasa, "
                                                   "TipoRisultatoSetOspite) VALUES (?, ?, ?)"),
                                    {garaId, casa, ospite});
                !r)
                return r.error();
        }
        return {};
    });
    if (!st.ok())
        return fallito(QStringLiteral("Errore salvataggio tipo risultato: "), st.error());
    // Built from the preset in the order just inserted, so the state equals what a new load would
    // read.
    QList<TipoRisultato> tipi;
    for (const auto& [casa, ospite] : preset.risultati)
        tipi.append(TipoRisultato{casa, ospite});
    publish(m_state.copyWith({.tipiRisultato = tipi}));
    return Esito::fatto();
}

Esito ImpostaGaraNotifier::salvaGoldenSet(bool goldenSet, std::optional<qint64> pointLimit,
                                          std::optional<qint64> distanzaVincitaSet, std::optional<qint64> cambioCampo)
{
    if (!m_state.gara)
        return Esito::rifiutato();
    // An absent number is bound as a null of integer type, so the column becomes NULL and stays
    // distinct from a stored 0.
    auto v = [](const std::optional<qint64>& n) { return n ? QVariant(*n) : QVariant(QMetaType::fromType<qint64>()); };
    const qint64 flag = goldenSet ? 1 : 0;
    auto r = m_scope.get<DatabaseHelper>().execute(
        QStringLiteral("UPDATE tblGara SET GaraGoldenSet = ?, GaraGoldenSetPointLimit = ?, "
                       "GaraGoldenSetDistanzaVincitaSet = ?, GaraGoldenSetCambioCampo = ? WHERE GaraId = ?"),
        {flag, v(pointLimit), v(distanzaVincitaSet), v(cambioCampo), m_state.gara->id});
    if (!r.ok())
        return fallito(QStringLiteral("Errore salvataggio golden set: "), r.error());
    const Gara gara = m_state.gara->copyWith({.goldenSet = flag,
                                              .goldenSetCambioCampo = cambioCampo,
                                              .goldenSetDistanzaVincitaSet = distanzaVincitaSet,
                                              .goldenSetPointLimit = pointLimit});
    publish(m_state.copyWith({.gara = gara}));
    _syncCurrentGara(gara);
    return Esito::fatto();
}

Esito ImpostaGaraNotifier::salvaSquadraAB(const QString& letteraIn)
{
    if (!m_state.gara)
        return Esito::rifiutato();
    const QString l = lettera(letteraIn);
    // Checked after trimming and upper-casing, so "b" is accepted while an empty or longer text is
    // refused without a message.
    if (l != QLatin1String("A") && l != QLatin1String("B"))
        return Esito::rifiutato();
    const QString prefisso = QStringLiteral("Errore salvataggio sorteggio: ");
    const Gara prima = *m_state.gara;
    const qint64 garaId = prima.id;
    // The line-up rows follow their team only when the home team's letter really changes: swapping
    // them on an unchanged letter would hand each team's line-up to the other team.
    const bool cambiaLettera = prima.squadraCasaAB.value_or(QString()) != l;
    // The new match is prepared as a copy, since the queue item needs it inside the transaction;
    // the state takes it only after the commit.
    const Gara dopo = prima.copyWith({.squadraCasaAB = l});
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    const DbStatus st = db.transaction([&]() -> DbStatus {
        // Read inside the transaction, so that the test for existing sets and the swap of the
        // line-ups belong to the same unit of work.
        auto set = db.select(QStringLiteral("SELECT 1 FROM tblSet WHERE SetRifGara = ? LIMIT 1"), {garaId});
        if (!set.ok())
            return set.error();
        if (auto r = db.execute(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaAB = ? WHERE GaraId = ?"), {l, garaId}); !r)
            return r.error();
        // A first toss also counts as a change of letter, but the line-ups are touched only when
        // the match already has a set row.
        if (!set->isEmpty() && cambiaLettera) {
            // Swaps the letters through two placeholders. A home row "A" and an away row "B" go
            // through x/B, x/y and x/A to B/A. Updating A to B directly would merge both teams
            // under one letter, and the next update couldn't tell them apart. The order of the
            // four steps matters.
            const char* passi[][2] = {{"A", "x"}, {"B", "y"}, {"y", "A"}, {"x", "B"}};
            for (const auto& [da, a] : passi) {
                if (auto r = db.execute(QStringLiteral("UPDATE tblFormazione SET FormazioneSquadraAB = ? WHERE "
                                                       "FormazioneRifGara = ? AND FormazioneSquadraAB = ?"),
                                        {QString::fromLatin1(a), garaId, QString::fromLatin1(da)});
                    !r)
                    return r.error();
            }
        }
        // The result of queueing is the result of the transaction: if the item can't be queued,
        // the letter and the line-up changes aren't kept either.
        return m_scope.get<SyncService>().queueSorteggio(dopo);
    });
    if (!st.ok())
        return fallito(prefisso, st.error());
    publish(m_state.copyWith({.gara = dopo}));
    _syncCurrentGara(dopo);
    return Esito::fatto();
}

Esito ImpostaGaraNotifier::salvaPreferenzaCambioCampo(bool conCambioCampo)
{
    if (!m_state.gara)
        return Esito::rifiutato();
    const QString prefisso = QStringLiteral("Errore salvataggio cambio campo: ");
    const qint64 garaId = m_state.gara->id;
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // Only the start time of set 1 decides. No row for set 1, or a row whose start time is still
    // null, leaves the preference open to change.
    auto set1 = db.select(QStringLiteral("SELECT SetDataOraInizio FROM tblSet WHERE SetRifGara = ? AND SetNumero = 1 LIMIT 1"),
                          {garaId});
    if (!set1.ok())
        return fallito(prefisso, set1.error());
    if (!set1->isEmpty() && set1->first().value(QStringLiteral("SetDataOraInizio")).isValid()
        && !set1->first().value(QStringLiteral("SetDataOraInizio")).isNull())
        return Esito::rifiutato(); // set 1 has started: the preference is fixed
    const Gara dopo = m_state.gara->copyWith({.conCambioCampo = conCambioCampo});
    // The column and its queue item are written together, so the server isn't told of a preference
    // that was not stored here.
    const DbStatus st = db.transaction([&]() -> DbStatus {
        if (auto r = db.execute(QStringLiteral("UPDATE tblGara SET GaraConCambioCampo = ? WHERE GaraId = ?"),
                                {conCambioCampo ? 1 : 0, garaId});
            !r)
            return r.error();
        return m_scope.get<SyncService>().queueConCambioCampo(dopo, conCambioCampo);
    });
    if (!st.ok())
        return fallito(prefisso, st.error());
    publish(m_state.copyWith({.gara = dopo}));
    _syncCurrentGara(dopo);
    return Esito::fatto();
}

namespace {

// The "UfficialiGara" item from the officials as stored now (inside the caller's transaction).
DbStatus accodaUfficiali(SyncService& sync, const Gara& gara, const QList<UfficialeGara>& ufficiali)
{
    // Gives the membership number of the first official with that role, or an empty text when
    // nobody holds it.
    auto matricola = [&](const QString& ruolo) {
        for (const UfficialeGara& u : ufficiali)
            if (u.ruolo == ruolo)
                return u.matricola;
        return QString();
    };
    // The item carries all three roles each time, not just the changed one. That is how a removal
    // reaches the server: the emptied role goes out with an empty number.
    return sync.queueUfficialiGara(gara, matricola(RuoloUfficiale::primoArbitro),
                                   matricola(RuoloUfficiale::secondoArbitro), matricola(RuoloUfficiale::segnapunti));
}

// The comparison is exact, with no trimming or change of case. It keeps a role that
// accodaUfficiali wouldn't send out of the table.
bool ruoloValido(const QString& ruolo)
{
    return ruolo == RuoloUfficiale::primoArbitro || ruolo == RuoloUfficiale::secondoArbitro
        || ruolo == RuoloUfficiale::segnapunti;
}

} // namespace

Esito ImpostaGaraNotifier::salvaUfficialeGara(const Persona& persona, const QString& ruolo)
{
    if (!m_state.gara || !ruoloValido(ruolo))
        return Esito::rifiutato();
    const Gara gara = *m_state.gara;
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    QList<UfficialeGara> ufficiali;
    const DbStatus st = db.transaction([&]() -> DbStatus {
        // Deleting first keeps one official per role: a second choice replaces the first. The same
        // person may still hold two roles, as nothing here compares persons.
        if (auto r = db.execute(QStringLiteral("DELETE FROM tblUfficialeGara WHERE UfficialeGaraRifGara = ? AND "
                                               "UfficialeGaraRuolo = ?"),
                                {gara.id, ruolo});
            !r)
            return r.error();
        // The row takes a copy of the person's data and no link to the pool row, so removing that
        // person from the pool later doesn't empty the role.
        if (auto r = db.insert(QStringLiteral("INSERT INTO tblUfficialeGara (UfficialeGaraRifGara, UfficialeGaraNome, "
                                              "UfficialeGaraRuolo, UfficialeGaraMatricola, UfficialeGaraComitato, "
                                              "UfficialeGaraSJ, UfficialeGaraPasswordCrypt, UfficialeGaraInfoCertAlias, "
                                              "UfficialeGaraInfoCertPin) VALUES (?, ?, ?, ?, ?, ?, ?, '', ?)"),
                               {gara.id, persona.nome, ruolo, persona.matricola, persona.comitato, persona.sj ? 1 : 0,
                                persona.passwordCrypt.value_or(QString()), db.protectSecret(QString())});
            !r)
            return r.error();
        // Read back before the commit, because the queue item must list the officials with this
        // change included. The same list, kept in a variable outside the lambda, becomes the new
        // state afterwards.
        auto letti = leggiUfficiali(gara.id);
        if (!letti.ok())
            return letti.error();
        ufficiali = *letti;
        return accodaUfficiali(m_scope.get<SyncService>(), gara, ufficiali);
    });
    if (!st.ok())
        return fallito(QStringLiteral("Errore salvataggio ufficiale: "), st.error());
    publish(m_state.copyWith({.ufficialiGara = ufficiali}));
    return Esito::fatto();
}

Esito ImpostaGaraNotifier::rimuoviUfficialeGara(const QString& ruolo)
{
    if (!m_state.gara || !ruoloValido(ruolo))
        return Esito::rifiutato();
    const Gara gara = *m_state.gara;
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    QList<UfficialeGara> ufficiali;
    // Removing a role that nobody holds deletes no row but still queues the officials and reports
    // success, so repeating the call is harmless to the stored list.
    const DbStatus st = db.transaction([&]() -> DbStatus {
        if (auto r = db.execute(QStringLiteral("DELETE FROM tblUfficialeGara WHERE UfficialeGaraRifGara = ? AND "
                                               "UfficialeGaraRuolo = ?"),
                                {gara.id, ruolo});
            !r)
            return r.error();
        auto letti = leggiUfficiali(gara.id);
        if (!letti.ok())
            return letti.error();
        ufficiali = *letti;
        return accodaUfficiali(m_scope.get<SyncService>(), gara, ufficiali);
    });
    if (!st.ok())
        return fallito(QStringLiteral("Errore rimozione ufficiale: "), st.error());
    publish(m_state.copyWith({.ufficialiGara = ufficiali}));
    return Esito::fatto();
}

Esito ImpostaGaraNotifier::aggiungiPersonaDisponibile(const QString& nome, const QString& matricola,
                                                      const QString& comitato, int tipoPersona)
{
    if (!m_state.gara)
        return Esito::rifiutato();
    // Only the two types of the officials' pool may enter; a person of another type would be
    // stored but not listed by leggiPool.
    if (tipoPersona != RuoloUfficiale::tipoSegnapunti && tipoPersona != RuoloUfficiale::tipoArbitro)
        return Esito::rifiutato();
    const QString prefisso = QStringLiteral("Errore aggiunta persona: ");
    const Gara gara = *m_state.gara;
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // Carries the duplicate out of the transaction. A duplicate isn't a database error, so the
    // lambda ends normally with nothing written, and the refusal is made afterwards without an
    // entry in the error log.
    bool giaPresente = false;
    const DbStatus st = db.transaction([&]() -> DbStatus {
        auto esiste = db.select(QStringLiteral("SELECT 1 FROM tblPersona WHERE PersonaRifGara = ? AND PersonaMatricola = ? LIMIT 1"),
                                {gara.id, matricola});
        if (!esiste.ok())
            return esiste.error();
        if (!esiste->isEmpty()) {
            giaPresente = true;
            return {};
        }
        // PersonaCasa is left NULL and PersonaSJ set to 1: the first puts the row in the pool that
        // leggiPool reads, the second marks a person entered by hand.
        if (auto r = db.insert(QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, "
                                              "PersonaCasa, PersonaNome, PersonaMatricola, PersonaComitato) "
                                              "VALUES (?, ?, 1, NULL, ?, ?, ?)"),
                               {gara.id, tipoPersona, nome, matricola, comitato});
            !r)
            return r.error();
        SyncService::PersonaSJOpzioni opzioni;
        opzioni.comitato = comitato;
        return m_scope.get<SyncService>().queueInsertPersonaSJ(gara, matricola, nome, tipoPersona, opzioni);
    });
    if (!st.ok())
        return fallito(prefisso, st.error());
    if (giaPresente) {
        const QString testo = QStringLiteral("Matricola già presente");
        publish(m_state.copyWith({.errorMessage = testo}));
        return Esito::rifiutato(testo);
    }
    // The list is read again, not extended in memory, because the new row's PersonaId comes from
    // the database and rimuoviPersonaDisponibile needs it.
    _ricaricaPersoneDisponibili();
    return Esito::fatto();
}

Esito ImpostaGaraNotifier::rimuoviPersonaDisponibile(qint64 personaId)
{
    if (!m_state.gara)
        return Esito::rifiutato();
    auto r = m_scope.get<DatabaseHelper>().execute(
        QStringLiteral("DELETE FROM tblPersona WHERE PersonaId = ? AND PersonaRifGara = ? AND PersonaCasa IS NULL "
                       "AND PersonaRifTipoPersona IN (4, 7)"),
        {personaId, m_state.gara->id});
    if (!r.ok())
        return fallito(QStringLiteral("Errore rimozione persona: "), r.error());
    _ricaricaPersoneDisponibili();
    // The statement's result is the number of deleted rows. Zero means that the id isn't in this
    // match's pool, which comes back as a silent refusal.
    return *r > 0 ? Esito::fatto() : Esito::rifiutato();
}
