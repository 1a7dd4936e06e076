/*
 * Reads and writes the rows of a match and groups an operation's writes into one transaction. Most
 * reads pass through `seleziona` and then `modelli`, which turns rows into models; athletes are
 * read by column position in `atleti`. A failure reported by the helper becomes a `RefereeErrore`,
 * so callers get a usable result or an exception. Athlete updates first find the row from the
 * shirt, then write by row id. A `RefereeTransazione` has to exist before the first write and be
 * committed after the last one, since leaving its scope earlier undoes the writes it opened the
 * transaction for.
 */
#include "providers/referee_provider/referee_db.h"

#include "core/database/database_helper.h"
#include "core/database/schema.h"
#include "models/row_reader.h"

#include <QSqlError>

namespace {

// Converts the rows in their order. The first row that `T::fromMap` refuses throws, so a caller
// gets one model for each row or no list at all, never a shortened one.
template <typename T>
QList<T> modelli(const QList<QVariantMap>& righe)
{
    QList<T> out;
    out.reserve(righe.size());
    for (const QVariantMap& r : righe) {
        auto m = T::fromMap(r);
        if (!m)
            throw RefereeErrore{m.error().message};
        out.append(std::move(m).value());
    }
    return out;
}

// Shared by the three event reads, which insert it with `%1`; a column left out here would not
// reach `Scout::fromMap` in any of them.
const QString kColonneScout = QStringLiteral(
    "ScoutId, ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, ScoutSquadra, ScoutPuntiCasa, "
    "ScoutPuntiOspite, ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, "
    "ScoutAzioneTipo, ScoutAzioneVars, ScoutRicorsivo");

} // namespace

QList<QVariantMap> RefereeDb::seleziona(const QString& sql, const QVariantList& valori)
{
    auto righe = m_helper.leggiDiretto(sql, valori);
    if (!righe)
        throw RefereeErrore{righe.errorMessage()};
    return std::move(righe).value();
}

// A count of zero is not an error: an UPDATE whose condition matches no row returns 0 without
// throwing, so a caller that needs a change must check the count.
int RefereeDb::esegui(const QString& sql, const QVariantList& valori)
{
    const auto scritto = m_helper.scriviDiretto(sql, valori);
    if (!scritto)
        throw RefereeErrore{scritto.errorMessage()};
    return static_cast<int>(scritto->righe);
}

// Builds the text from the column list: columns `a` and `b` give `(a, b) VALUES (?, ?)`. Only the
// values are bound; the table and column names become part of the SQL and must be fixed names from
// the code. An empty list gives invalid SQL and throws.
qint64 RefereeDb::inserisci(const QString& tabella, const QList<QPair<QString, QVariant>>& colonne)
{
    QStringList nomi;
    QStringList segni;
    QVariantList valori;
    for (const auto& c : colonne) {
        nomi << c.first;
        segni << QStringLiteral("?");
        valori << c.second;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(tabella, nomi.join(QStringLiteral(", ")), segni.join(QStringLiteral(", ")));
    const auto scritto = m_helper.scriviDiretto(sql, valori);
    if (!scritto)
        throw RefereeErrore{scritto.errorMessage()};
    return scritto->idInserito;
}

// Does not look whether the match already has a set with this number; that is for the caller to
// know. The new row id is dropped, as sets are read back by match and number.
void RefereeDb::inserisciSetNuovo(qint64 garaId, int numero, const QString& sx)
{
    inserisci(QStringLiteral("tblSet"), {{QStringLiteral("SetRifGara"), garaId},
                                         {QStringLiteral("SetNumero"), numero},
                                         {QStringLiteral("SetSquadraSxAB"), sx},
                                         {QStringLiteral("SetPossessoPallaAB"), QString()},
                                         {QStringLiteral("SetDecisivo"), 0},
                                         {QStringLiteral("SetTerminato"), 0},
                                         {QStringLiteral("SetStato"), 0},
                                         {QStringLiteral("SetPuntiCasa"), 0},
                                         {QStringLiteral("SetPuntiOspite"), 0}});
}

// An empty result means only that no such match exists; a failed query or an unreadable row throws
// instead.
std::optional<Gara> RefereeDb::leggiGara(qint64 garaId)
{
    const auto righe = seleziona(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ? LIMIT 1"), {garaId});
    if (righe.isEmpty())
        return std::nullopt;
    return modelli<Gara>(righe).first();
}

// Sorted by set number, but the list index equals number minus one only while no set is missing,
// so compare the number rather than trust the index.
QList<SetGara> RefereeDb::leggiSets(qint64 garaId)
{
    return modelli<SetGara>(
        seleziona(QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = ? ORDER BY SetNumero ASC"), {garaId}));
}

// Groups the lineups by team letter and set: team A in set 2 is under `A_2`. Appending in query
// order keeps each group sorted by position. A team with no rows for a set has no key at all, so
// look keys up without assuming they exist.
QMap<QString, QList<Formazione>> RefereeDb::leggiFormazioni(qint64 garaId)
{
    const auto righe = modelli<Formazione>(seleziona(
        QStringLiteral("SELECT * FROM tblFormazione WHERE FormazioneRifGara = ? ORDER BY FormazionePosizione ASC"),
        {garaId}));
    QMap<QString, QList<Formazione>> out;
    for (const Formazione& f : righe)
        out[f.squadraAB + QLatin1Char('_') + QString::number(f.setNumero)].append(f);
    return out;
}

QList<Formazione> RefereeDb::leggiFormazioniSquadra(qint64 garaId, const QString& ab, int numeroSet)
{
    return modelli<Formazione>(seleziona(QStringLiteral("SELECT * FROM tblFormazione WHERE FormazioneRifGara = ? "
                                                        "AND FormazioneSquadraAB = ? AND FormazioneSetNumero = ? "
                                                        "ORDER BY FormazionePosizione ASC"),
                                         {garaId, ab, numeroSet}));
}

// Ordered by row id, not by `ScoutDataOra`, so events carrying the same time still come back in a
// fixed order.
QList<Scout> RefereeDb::leggiScoutSet(qint64 garaId, int numeroSet)
{
    return modelli<Scout>(seleziona(QStringLiteral("SELECT %1 FROM tblScout WHERE ScoutRifGara = ? AND "
                                                   "ScoutNumeroSet = ? ORDER BY ScoutId ASC")
                                        .arg(kColonneScout),
                                    {garaId, numeroSet}));
}

// Covers the whole match, with no condition on the set. The macro is joined to the literal at
// compile time, so it must be a string literal itself, and it must hold no `%1`, which `arg` would
// replace.
QList<Scout> RefereeDb::leggiSanzioni(qint64 garaId)
{
    return modelli<Scout>(seleziona(QStringLiteral("SELECT %1 FROM tblScout WHERE ScoutRifGara = ? AND "
                                                   ORVENTO_SCOUT_SANZIONE " ORDER BY ScoutId ASC")
                                        .arg(kColonneScout),
                                    {garaId}));
}

QList<Scout> RefereeDb::leggiTuttiScout(qint64 garaId)
{
    return modelli<Scout>(
        seleziona(QStringLiteral("SELECT %1 FROM tblScout WHERE ScoutRifGara = ? ORDER BY ScoutId ASC").arg(kColonneScout),
                  {garaId}));
}

// Within a set the sum of both scores serves as the clock: a remark at 10-8 (18) comes before one
// at 9-10 (19). Time and then id settle remarks made at the same sum.
QList<Osservazione> RefereeDb::leggiOsservazioni(qint64 garaId)
{
    return modelli<Osservazione>(seleziona(
        QStringLiteral("SELECT * FROM tblOsservazione WHERE OsservazioneRifGara = ? ORDER BY OsservazioneNumeroSet ASC, "
                       "(OsservazionePuntiCasa + OsservazionePuntiOspite) ASC, OsservazioneDataOra ASC, "
                       "OsservazioneId ASC"),
        {garaId}));
}

// No order is requested, so callers must not rely on the sequence of the results.
QList<TipoRisultato> RefereeDb::leggiRisultati(qint64 garaId)
{
    return modelli<TipoRisultato>(
        seleziona(QStringLiteral("SELECT * FROM tblTipoRisultato WHERE TipoRisultatoRifGara = ?"), {garaId}));
}

// `atleti` reads these columns by position: a column added or moved here must change in
// `leggiLiberi` and in its `nomi` table too.
QList<AtletaMotore> RefereeDb::leggiAtleti(qint64 garaId, bool casa)
{
    return atleti(QStringLiteral("SELECT AtletaId, AtletaNumeroMaglia, AtletaNumeroMagliaCambiato, AtletaCapitano, "
                                 "AtletaLibero1, AtletaLibero2, AtletaEscluso FROM tblAtleta WHERE AtletaRifGara = ? "
                                 "AND AtletaCasa = ? ORDER BY AtletaNumeroMaglia ASC"),
                  garaId, casa);
}

QList<AtletaMotore> RefereeDb::leggiLiberi(qint64 garaId, bool casa)
{
    // A side-out asks this: two rows instead of the whole roster. The condition only narrows the
    // rows; the flags are still judged below as for the whole roster.
    return atleti(QStringLiteral("SELECT AtletaId, AtletaNumeroMaglia, AtletaNumeroMagliaCambiato, AtletaCapitano, "
                                 "AtletaLibero1, AtletaLibero2, AtletaEscluso FROM tblAtleta WHERE AtletaRifGara = ? "
                                 "AND AtletaCasa = ? AND (AtletaLibero1 = 1 OR AtletaLibero2 = 1) "
                                 "ORDER BY AtletaNumeroMaglia ASC"),
                  garaId, casa);
}

// The shirt being worn wins over the registered one. For shirt 7, with one athlete registered 7
// but now wearing 12 and another registered 9 but now wearing 7, the first is only remembered and
// the second is returned; without the second, the first is the answer.
std::optional<AtletaMotore> RefereeDb::atletaDellaMaglia(qint64 garaId, bool casa, qint64 maglia)
{
    // A team's roster is a few rows: the one rule of `maglieDesignano` is applied to them here
    // rather than restated in SQL.
    const QList<AtletaMotore> elenco = leggiAtleti(garaId, casa);
    std::optional<AtletaMotore> registrato;
    for (const AtletaMotore& a : elenco) {
        if (!a.haMaglia(maglia))
            continue;
        // An athlete with no shirt number at all compares unequal here, because an empty optional
        // never equals a number.
        if (a.magliaVisualizzata() == maglia)
            return a;
        // Keeps the first match and goes on, since a later athlete may be wearing the shirt.
        if (!registrato)
            registrato = a;
    }
    return registrato;
}

// Throws with its own `Tipo`, so that a catcher can tell an unknown shirt from a database failure.
AtletaMotore RefereeDb::atletaRichiesto(qint64 garaId, bool casa, qint64 maglia)
{
    if (const auto a = atletaDellaMaglia(garaId, casa, maglia))
        return *a;
    throw RefereeErrore{QStringLiteral("Nessun atleta della squadra %1 ha la maglia n° %2: l'azione non è stata "
                                       "registrata.")
                            .arg(casa ? QStringLiteral("di casa") : QStringLiteral("ospite"))
                            .arg(maglia),
                        RefereeErrore::Tipo::AtletaMancante};
}

// The row is addressed by `AtletaId`, so exactly the athlete found is changed even when another
// shares the shirt or the assignment changes the shirt itself. The id is bound last, after
// `valori`, which must hold one value for each `?` in `assegnazioni`.
void RefereeDb::aggiornaAtleta(qint64 garaId, bool casa, qint64 maglia, const QString& assegnazioni,
                               const QVariantList& valori)
{
    const AtletaMotore a = atletaRichiesto(garaId, casa, maglia);
    esegui(QStringLiteral("UPDATE tblAtleta SET ") + assegnazioni + QStringLiteral(" WHERE AtletaId = ?"),
           QVariantList(valori) << a.id);
}

// Only the missing athlete is passed over; a failing statement still throws.
void RefereeDb::ripristinaAtleta(qint64 garaId, bool casa, qint64 maglia, const QString& assegnazioni,
                                 const QVariantList& valori)
{
    if (const auto a = atletaDellaMaglia(garaId, casa, maglia))
        esegui(QStringLiteral("UPDATE tblAtleta SET ") + assegnazioni + QStringLiteral(" WHERE AtletaId = ?"),
               QVariantList(valori) << a->id);
}

QList<AtletaMotore> RefereeDb::atleti(const QString& sql, qint64 garaId, bool casa)
{
    // Read by position (a side-out asks for a team's liberos): the columns of both queries above,
    // in their order. A row with a value of another type is judged by name as every row is
    // elsewhere, which names the column in the error.
    static const QString nomi[] = {QStringLiteral("AtletaId"),       QStringLiteral("AtletaNumeroMaglia"),
                                   QStringLiteral("AtletaNumeroMagliaCambiato"), QStringLiteral("AtletaCapitano"),
                                   QStringLiteral("AtletaLibero1"),  QStringLiteral("AtletaLibero2"),
                                   QStringLiteral("AtletaEscluso")};
    const auto righe = m_helper.leggiDirettoPerPosizione(sql, {garaId, casa ? 1 : 0});
    if (!righe)
        throw RefereeErrore{righe.errorMessage()};
    const auto intero = [](const QVariant& v) { return !RowReader::present(v) || RowReader::isWholeNumber(v); };
    const auto numero = [](const QVariant& v) {
        return RowReader::present(v) ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    };
    // Only the value 1 sets a flag, as an integer or as 1.0; NULL and 2 both give false.
    const auto segno = [](const QVariant& v) { // as RowReader::looseFlag
        if (!RowReader::present(v))
            return false;
        if (RowReader::isWholeNumber(v))
            return v.toLongLong() == 1;
        const int tipo = v.metaType().id();
        return (tipo == QMetaType::Double || tipo == QMetaType::Float) && v.toDouble() == 1.0;
    };
    QList<AtletaMotore> out;
    out.reserve(righe->size());
    for (const QVariantList& r : *righe) {
        AtletaMotore a;
        // The quick path needs all seven columns and a whole number or NULL in the first three.
        // The flags need no test, since `segno` gives an answer for any value.
        if (r.size() == qsizetype(std::size(nomi)) && intero(r[0]) && intero(r[1]) && intero(r[2])) {
            a.id = numero(r[0]).value_or(0);
            a.numeroMaglia = numero(r[1]);
            a.numeroMagliaCambiato = numero(r[2]);
            a.capitano = segno(r[3]);
            a.libero1 = segno(r[4]);
            a.libero2 = segno(r[5]);
            a.escluso = segno(r[6]);
        } else {
            // Slow path for an unexpected row. The double bound on `i` keeps both the row and
            // `nomi` within range when the column count differs.
            QVariantMap mappa;
            for (qsizetype i = 0; i < r.size() && i < qsizetype(std::size(nomi)); ++i)
                mappa.insert(nomi[i], r[i]);
            RowReader rr(mappa);
            a.id = rr.intOr0(nomi[0]);
            a.numeroMaglia = rr.optInt(nomi[1]);
            a.numeroMagliaCambiato = rr.optInt(nomi[2]);
            a.capitano = rr.looseFlag(nomi[3]);
            a.libero1 = rr.looseFlag(nomi[4]);
            a.libero2 = rr.looseFlag(nomi[5]);
            a.escluso = rr.looseFlag(nomi[6]);
            // Checked once after all the reads; one bad row abandons the whole list.
            if (!rr.ok())
                throw RefereeErrore{rr.error().message};
        }
        out.append(a);
    }
    return out;
}

// Ignores `s.id` and binds thirteen values in the order of the column list, so both must change
// together. An event without a team stores NULL in `ScoutSquadra`. The result is the argument with
// the new id, not a row read back.
Scout RefereeDb::inserisciScout(const Scout& s)
{
    // One fixed text: the statement of every event of a rally.
    static const QString sql = QStringLiteral(
        "INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, ScoutSquadra, "
        "ScoutPuntiCasa, ScoutPuntiOspite, ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, "
        "ScoutPossessoPallaAB, ScoutAzioneTipo, ScoutAzioneVars, ScoutRicorsivo) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto scritto = m_helper.scriviDiretto(
        sql, {s.rifGara, s.squadraSxAB, s.numeroSet, s.dataOra, s.squadra ? QVariant(*s.squadra) : QVariant(),
              s.puntiCasa, s.puntiOspite, s.formazioneCasaOffset, s.formazioneOspiteOffset, s.possessoPallaAB,
              s.azioneTipo, s.azioneVars, s.ricorsivo ? 1 : 0});
    if (!scritto)
        throw RefereeErrore{scritto.errorMessage()};
    Scout out = s;
    out.id = scritto->idInserito;
    return out;
}

RefereeTransazione::RefereeTransazione(RefereeDb& db)
    : m_db(db)
{
    // Inside a caller's transaction (a signature that creates the golden set) the operation's
    // rows join it: the caller commits or rolls back the whole.
    if (DatabaseHelper::transazioneApertaSu(m_db.database())) {
        // `m_aperta` stays false, which makes the destructor leave the outer transaction alone.
        m_dentroAltra = true;
        return;
    }
    static const QString inizio = QStringLiteral("BEGIN");
    m_db.esegui(inizio);
    // Set only after BEGIN has succeeded; if it throws, the object was never built and its
    // destructor does not run.
    m_aperta = true;
}

// May run while another exception is unwinding, and a destructor that lets one escape ends the
// program, hence the catch around the rollback.
RefereeTransazione::~RefereeTransazione()
{
    if (!m_aperta)
        return;
    static const QString annulla = QStringLiteral("ROLLBACK");
    try {
        m_db.esegui(annulla);
    } catch (const RefereeErrore&) {
        // The operation already reports its own failure; a transaction that SQLite ended by
        // itself has nothing left to roll back.
    }
}

// Inside an outer transaction this stores nothing yet: the rows last only if the outer owner
// commits. Otherwise call it once, as a second COMMIT would find no open transaction and throw.
void RefereeTransazione::commit()
{
    if (m_dentroAltra)
        return;
    // A failed COMMIT leaves the transaction open: the destructor rolls it back.
    static const QString conferma = QStringLiteral("COMMIT");
    m_db.esegui(conferma);
    m_aperta = false;
}
