/*
 * Builds the JSON text of one match from the local database. Its rows are first read through one
 * Reader, which remembers a failure, so a long run of queries needs a single check before the
 * document is assembled. Small converters then turn columns into JSON values, and the build
 * functions turn groups of rows into arrays for people, team sheets, line-ups and events. The sets
 * are built before that check, because their own queries run inside the loop. The platform data is
 * read last and falls back to defaults, so a failure there does not stop the export.
 */
#include "core/documents/gara_json_export.h"

#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/documents/ordered_json.h"
#include "core/utils/error_logger.h"
#include "core/provider_scope.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>

namespace {

using Row = QVariantMap;
using Rows = QList<QVariantMap>;
using J = OrderedJson;

// A read that failed: the text of the database error.
struct ReadError {
    QString message;
};

// Runs the queries of one export and keeps the first failure. The caller can issue its reads in
// sequence and test error() once, but must do so before it trusts an empty result: no rows can
// mean that nothing was stored or that a read failed.
class Reader {
public:
    explicit Reader(DatabaseHelper& db)
        : m_db(db)
    {
    }
    Rows rows(const QString& sql, const QVariantList& values)
    {
        // After a failure no further query is sent, so the error kept is the one that started the
        // trouble and not a consequence of it.
        if (m_error)
            return {};
        auto r = m_db.select(sql, values);
        if (!r) {
            m_error = r.error();
            return {};
        }
        return *r;
    }
    const std::optional<DbError>& error() const { return m_error; }

private:
    DatabaseHelper& m_db;
    // Empty while all reads have succeeded; once set it is not cleared, so a Reader serves one
    // export only.
    std::optional<DbError> m_error;
};

// A column missing from the row gives an invalid QVariant, which the helpers below treat like
// NULL. A misspelt column name therefore shows up as null or empty in the document, not as an
// error.
QVariant col(const Row& row, const char* name)
{
    return row.value(QLatin1String(name));
}

// Passes the column on without a default or normalisation of its own; use the flag, text or time
// helpers where the document needs a fixed form.
J v(const Row& row, const char* name)
{
    return J::fromVariant(col(row, name));
}

// Strict test for 1: the number 1 and the text "1" pass, while NULL, 0, 2 and text that is not a
// number give false.
bool isOne(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok && n == 1;
}

// Writes a definite flag, so NULL becomes false and can't be told apart from a stored 0. Where
// that difference matters the column must be tested first, as is done for
// GaraConAllenatorePraticante.
J flagOf(const Row& row, const char* name)
{
    return J::flag(isOne(col(row, name)));
}

// Also used for comparisons and map keys, where NULL and an empty string have to behave alike.
QString textOrEmpty(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

J textOrEmptyOf(const Row& row, const char* name)
{
    return J::str(textOrEmpty(col(row, name)));
}

// NULL, blank text and the word "null" become a JSON null; text that is not recognised as a date
// is written as it stands, since formatDataOra hands it back.
J timeOf(const QVariant& value)
{
    const auto t = GaraJsonExport::formatDataOra(value);
    return t ? J::str(*t) : J::null();
}

J timeOf(const Row& row, const char* name)
{
    return timeOf(col(row, name));
}

// A column that is not NULL.
bool presente(const Row& row, const QString& name)
{
    // A key that the row doesn't have counts as absent too. A stored 0 or empty string counts as
    // present.
    const QVariant v = row.value(name);
    return v.isValid() && !v.isNull();
}

// Keeps "no number" apart from 0: an unreadable score part becomes null, while a real 0 is written
// as 0.
J optInt(const std::optional<qint64>& n)
{
    return n ? J::num(*n) : J::null();
}

// Turns the stored numeric type of a person into the code used in the document, for example 6 into
// "VA".
QString funzioneDaTipo(const QVariant& tipo)
{
    static const QHash<qint64, QString> codici = {
        {1, QStringLiteral("Atl")}, {2, QStringLiteral("A")},  {3, QStringLiteral("D")},  {4, QStringLiteral("S")},
        {5, QStringLiteral("AA")},  {6, QStringLiteral("VA")}, {7, QStringLiteral("U")},  {8, QStringLiteral("FT")},
        {9, QStringLiteral("M")},   {10, QStringLiteral("AP")},
    };
    bool ok = false;
    const qint64 n = tipo.toLongLong(&ok);
    // A missing or non-numeric type is treated as an athlete, the same result as a number outside
    // the table, such as 11.
    if (!tipo.isValid() || tipo.isNull() || !ok)
        return QStringLiteral("Atl");
    return codici.value(n, QStringLiteral("Atl"));
}

// Takes the rows by value because it sorts them; the caller passes the same list to buildTesserati
// and must find its order unchanged there.
J buildPersone(Rows persone)
{
    // Orders by name on the raw character codes, so capitals come before lower-case letters. The
    // sort is stable: people with equal names, or with none, stay in the order in which the query
    // returned them.
    std::stable_sort(persone.begin(), persone.end(), [](const Row& a, const Row& b) {
        return textOrEmpty(col(a, "PersonaNome")) < textOrEmpty(col(b, "PersonaNome"));
    });
    J list = J::array();
    for (const Row& p : persone) {
        J o = J::object();
        o.add(QStringLiteral("Nome"), v(p, "PersonaNome"));
        // The whole stored name goes under Nome; this key is still written, as an empty string,
        // for each person.
        o.add(QStringLiteral("Cognome"), J::str(QString()));
        o.add(QStringLiteral("Funzione"), J::str(funzioneDaTipo(col(p, "PersonaRifTipoPersona"))));
        o.add(QStringLiteral("Matricola"), v(p, "PersonaMatricola"));
        o.add(QStringLiteral("DataNascita"), v(p, "PersonaDataNascita"));
        o.add(QStringLiteral("Sesso"), textOrEmptyOf(p, "PersonaSesso"));
        o.add(QStringLiteral("SJ"), flagOf(p, "PersonaSJ"));
        o.add(QStringLiteral("RiferimentoCamp3"), textOrEmptyOf(p, "PersonaRiferimentoCamp3"));
        list.append(std::move(o));
    }
    return list;
}

// Keeps the order of the query and writes NULL columns as null, unlike buildPersone, which sorts
// and turns a missing sex into an empty string.
J buildArchivio(const Rows& archivio)
{
    J list = J::array();
    for (const Row& a : archivio) {
        J o = J::object();
        o.add(QStringLiteral("Matricola"), v(a, "ArchivioAtletaMatricola"));
        o.add(QStringLiteral("Nome"), v(a, "ArchivioAtletaNome"));
        o.add(QStringLiteral("DataNascita"), v(a, "ArchivioAtletaDataNascita"));
        o.add(QStringLiteral("Sesso"), v(a, "ArchivioAtletaSesso"));
        list.append(std::move(o));
    }
    return list;
}

// The shirts named as the new libero by the re-designation events of one side.
QSet<qint64> ridesignati(const Rows& eventi, bool casa)
{
    // Accepts the parameter only at the start of the text or after "&", so that a longer name
    // merely ending in NewLibero is not taken for it. "X=5&NewLibero=12" yields 12.
    static const QRegularExpression re(QStringLiteral("(?:^|&)NewLibero=(\\d+)"));
    QSet<qint64> out;
    for (const Row& e : eventi) {
        // "C" marks the home side; any other value, NULL included, is counted for the away side.
        const bool home = textOrEmpty(col(e, "ScoutSquadra")) == QLatin1String("C");
        if (home != casa)
            continue;
        const auto m = re.match(textOrEmpty(col(e, "ScoutAzioneVars")));
        if (!m.hasMatch())
            continue;
        bool ok = false;
        // The pattern guarantees digits but not their size: a number too large for 64 bits fails
        // here and is left out.
        const qint64 n = m.captured(1).toLongLong(&ok);
        if (ok)
            out.insert(n);
    }
    return out;
}

// Builds the team sheet of one side in three blocks: players by shirt number, then liberos by
// role, then staff. The match row supplies the staff's registration numbers, and the people of the
// same side supply names and committees. The ridesignate set must come from the same side, as it
// holds bare shirt numbers that both teams may use.
J buildTesserati(const Rows& atleti, const Row& gara, const Rows& persone, bool casa, const QSet<qint64>& ridesignate)
{
    // Index of people by registration number, so each athlete or staff member is matched without a
    // scan. If two rows share a number, the later one replaces the earlier. People without a
    // number are left out, otherwise they would match anyone else lacking one.
    QHash<QString, Row> perMatricola;
    for (const Row& p : persone) {
        const QString m = textOrEmpty(col(p, "PersonaMatricola"));
        if (!m.isEmpty())
            perMatricola.insert(m, p);
    }
    // Returns nothing for an empty or unknown number; the entry is then still written, with empty
    // text in the fields that come from the person.
    auto persona = [&](const QString& matricola) -> std::optional<Row> {
        if (matricola.isEmpty() || !perMatricola.contains(matricola))
            return std::nullopt;
        return perMatricola.value(matricola);
    };

    // Keeps the sort keys beside the finished JSON, so the entries can be ordered without reading
    // values back out of it.
    struct Membro {
        J json;
        qint64 maglia = 0;
        QString ruolo;
    };
    QList<Membro> primi;
    QList<Membro> liberi;
    for (const Row& a : atleti) {
        // The second libero flag is tested first, so a row with both flags set becomes "L2".
        const QString ruolo = isOne(col(a, "AtletaLibero2"))   ? QStringLiteral("L2")
                              : isOne(col(a, "AtletaLibero1")) ? QStringLiteral("L1")
                                                               : QStringLiteral("Atl");
        const QString matricola = textOrEmpty(col(a, "AtletaMatricola"));
        const auto p = persona(matricola);
        const QVariant maglia = col(a, "AtletaNumeroMaglia");
        // A missing shirt number sorts as 0, ahead of the numbered players, while the document
        // still gets the original null through maglia.
        const qint64 magliaN = maglia.isValid() && !maglia.isNull() ? maglia.toLongLong() : 0;
        bool ridesignato = false;
        // Only a libero can be marked as re-designated; for an ordinary athlete the flag stays
        // false even if the changed number is filled in.
        if (ruolo != QLatin1String("Atl")) {
            const QVariant cambiata = col(a, "AtletaNumeroMagliaCambiato");
            ridesignato = (cambiata.isValid() && !cambiata.isNull())
                          || (maglia.isValid() && !maglia.isNull() && ridesignate.contains(magliaN));
        }
        J o = J::object();
        o.add(QStringLiteral("Nome"), J::str(p ? textOrEmpty(col(*p, "PersonaNome")) : QString()));
        o.add(QStringLiteral("NumeroMaglia"), J::fromVariant(maglia));
        o.add(QStringLiteral("Ruolo"), J::str(ruolo));
        o.add(QStringLiteral("Matricola"), J::str(matricola));
        o.add(QStringLiteral("Comitato"), J::str(p ? textOrEmpty(col(*p, "PersonaComitato")) : QString()));
        o.add(QStringLiteral("Capitano"), flagOf(a, "AtletaCapitano"));
        o.add(QStringLiteral("SJ"), J::flag(p && isOne(col(*p, "PersonaSJ"))));
        o.add(QStringLiteral("Infortunato"), flagOf(a, "AtletaInfortunato"));
        o.add(QStringLiteral("Escluso"), flagOf(a, "AtletaEscluso"));
        o.add(QStringLiteral("NumeroMagliaCambiato"), v(a, "AtletaNumeroMagliaCambiato"));
        o.add(QStringLiteral("Ridesignato"), J::flag(ridesignato));
        o.add(QStringLiteral("RiferimentoCamp3"), textOrEmptyOf(a, "AtletaRiferimentoCamp3"));
        Membro m{std::move(o), magliaN, ruolo};
        // A re-designated libero is listed among the players by shirt number, yet its Ruolo stays
        // "L1" or "L2". With shirts 7, 3 (L1, re-designated) and 9 (L2) the list reads 3, 7, 9,
        // and only 9 comes from the libero block.
        if (ruolo == QLatin1String("Atl") || ridesignato)
            primi.append(std::move(m));
        else
            liberi.append(std::move(m));
    }
    std::stable_sort(primi.begin(), primi.end(), [](const Membro& x, const Membro& y) { return x.maglia < y.maglia; });
    // Comparing the role as text puts "L1" before "L2"; two liberos with the same role keep their
    // query order.
    std::stable_sort(liberi.begin(), liberi.end(), [](const Membro& x, const Membro& y) { return x.ruolo < y.ruolo; });

    J list = J::array();
    for (auto& m : primi)
        list.append(std::move(m.json));
    for (auto& m : liberi)
        list.append(std::move(m.json));

    // The staff are not athlete rows: the match row holds one registration number per role and
    // side, in columns such as GaraSquadraCasaMatricolaVA.
    const QString prefisso = casa ? QStringLiteral("GaraSquadraCasaMatricola") : QStringLiteral("GaraSquadraOspiteMatricola");
    // This list sets both the columns that are read and the order of the staff in the document.
    for (const char* ruolo : {"A", "VA", "AP", "FT", "M", "D"}) {
        const QString matricola = textOrEmpty(gara.value(prefisso + QLatin1String(ruolo)));
        // A role that nobody fills produces no entry, so the staff block may be empty.
        if (matricola.isEmpty())
            continue;
        const auto p = persona(matricola);
        J o = J::object();
        o.add(QStringLiteral("Nome"), J::str(p ? textOrEmpty(col(*p, "PersonaNome")) : QString()));
        // Staff have no shirt, so 0 is written where an athlete without a number gets null. These
        // entries also carry no Ridesignato key, which a reader of the document must allow for.
        o.add(QStringLiteral("NumeroMaglia"), J::num(0));
        o.add(QStringLiteral("Ruolo"), J::str(QLatin1String(ruolo)));
        o.add(QStringLiteral("Matricola"), J::str(matricola));
        o.add(QStringLiteral("Comitato"), J::str(p ? textOrEmpty(col(*p, "PersonaComitato")) : QString()));
        o.add(QStringLiteral("Capitano"), J::flag(false));
        o.add(QStringLiteral("SJ"), J::flag(p && isOne(col(*p, "PersonaSJ"))));
        o.add(QStringLiteral("Infortunato"), J::flag(false));
        o.add(QStringLiteral("Escluso"), J::flag(false));
        o.add(QStringLiteral("NumeroMagliaCambiato"), J::null());
        // Comes from the person here, whereas for athletes it comes from the athlete's own row.
        o.add(QStringLiteral("RiferimentoCamp3"), J::str(p ? textOrEmpty(col(*p, "PersonaRiferimentoCamp3")) : QString()));
        list.append(std::move(o));
    }
    return list;
}

// Writes one entry per court position, in the order of the rows it receives; the query sorts them
// by position. Each stored substitution score is split into a home and an away number.
J buildFormazione(const Rows& righe)
{
    J list = J::array();
    for (const Row& f : righe) {
        // A score such as "12:10" gives 12 for home and 10 for away. When no substitution score is
        // stored, both keys are null.
        const auto sost = GaraJsonExport::parsePunteggio(col(f, "FormazioneCambioPunteggio"));
        const auto sost2 = GaraJsonExport::parsePunteggio(col(f, "FormazioneCambioPunteggio2"));
        const auto sostSZ = GaraJsonExport::parsePunteggio(col(f, "FormazioneCambioPunteggioSZ"));
        J o = J::object();
        o.add(QStringLiteral("Posizione"), v(f, "FormazionePosizione"));
        o.add(QStringLiteral("NumeroMaglia"), v(f, "FormazioneNumeroMaglia"));
        o.add(QStringLiteral("NumeroMagliaSost"), v(f, "FormazioneCambioNumeroMaglia"));
        o.add(QStringLiteral("NumeroMagliaSostSZ"), v(f, "FormazioneCambioNumeroMagliaSZ"));
        o.add(QStringLiteral("PuntiSostCasa"), optInt(sost.first));
        o.add(QStringLiteral("PuntiSostOspite"), optInt(sost.second));
        o.add(QStringLiteral("PuntiSost2Casa"), optInt(sost2.first));
        o.add(QStringLiteral("PuntiSost2Ospite"), optInt(sost2.second));
        o.add(QStringLiteral("PuntiSostSZCasa"), optInt(sostSZ.first));
        o.add(QStringLiteral("PuntiSostSZOspite"), optInt(sostSZ.second));
        o.add(QStringLiteral("NumeroMagliaLibero"), v(f, "FormazioneCambioNumeroMagliaLibero"));
        list.append(std::move(o));
    }
    return list;
}

// Anything but "A" gives "A", so the result differs from the input for every value, even an empty
// or unexpected one.
QString altraLettera(const QString& lettera)
{
    return lettera == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
}

// Writes the rally events of one set in the order received, which is that of their ids. The event
// parameters in ScoutAzioneVars are passed on without being parsed.
J buildEventi(const Rows& eventi)
{
    J list = J::array();
    for (const Row& e : eventi) {
        const QVariant sx = col(e, "ScoutSquadraSxAB");
        // A missing left-hand side is taken as "A". The right-hand side is derived from it, so the
        // two letters of an event always differ.
        const QString sxAB = sx.isValid() && !sx.isNull() ? sx.toString() : QStringLiteral("A");
        J o = J::object();
        o.add(QStringLiteral("DataOra"), timeOf(e, "ScoutDataOra"));
        o.add(QStringLiteral("SquadraSxAB"), J::str(sxAB));
        o.add(QStringLiteral("SquadraDxAB"), J::str(altraLettera(sxAB)));
        o.add(QStringLiteral("Squadra"), v(e, "ScoutSquadra"));
        o.add(QStringLiteral("PossessoPallaAB"), v(e, "ScoutPossessoPallaAB"));
        o.add(QStringLiteral("SquadraCasaPunti"), v(e, "ScoutPuntiCasa"));
        o.add(QStringLiteral("SquadraOspitePunti"), v(e, "ScoutPuntiOspite"));
        o.add(QStringLiteral("FormazioneCasaOffset"), v(e, "ScoutFormazioneCasaOffset"));
        o.add(QStringLiteral("FormazioneOspiteOffset"), v(e, "ScoutFormazioneOspiteOffset"));
        o.add(QStringLiteral("AzioneTipo"), v(e, "ScoutAzioneTipo"));
        o.add(QStringLiteral("AzioneVars"), v(e, "ScoutAzioneVars"));
        o.add(QStringLiteral("Ricorsivo"), v(e, "ScoutRicorsivo"));
        list.append(std::move(o));
    }
    return list;
}

// The queue time is stored in whole seconds; the document carries it in milliseconds, the unit in
// which the import reads it back.
J sincroDataOraMs(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return J::null();
    bool ok = false;
    const qint64 secondi = value.toLongLong(&ok);
    // A value that isn't a whole number, for instance a date text, is passed on unscaled, because
    // multiplying only makes sense for seconds.
    if (!ok)
        return J::fromVariant(value);
    // For example, 1700000000 stored becomes 1700000000000 in the document.
    return J::num(secondi * 1000);
}

// One value of the platform in use from the application database; none on any failure.
std::optional<QVariant> piattaformaInUso(DatabaseHelper& db, const char* colonna)
{
    // Opening the application database may fail; the caller then gets no value and uses its
    // default, without an error being raised.
    auto app = db.databaseApp();
    if (!app)
        return std::nullopt;
    QSqlQuery q(*app);
    // A column name can't be a bound parameter, so it is placed into the statement text. Pass only
    // fixed column names written in the code, as both callers do.
    if (!q.prepare(QStringLiteral("SELECT %1 FROM tblPiattaforma WHERE PiattaformaInUso = 1 LIMIT 1")
                       .arg(QLatin1String(colonna)))
        || !q.exec() || !q.next())
        return std::nullopt;
    // A row whose column is NULL gives an engaged result holding an invalid QVariant, distinct
    // from "no row". Both callers pass it through textOrEmpty, so the two cases end up as the same
    // empty text.
    return q.isNull(0) ? QVariant() : q.value(0);
}

} // namespace

namespace GaraJsonExport {

// Brings the stored spellings of a date to one form, yyyy-MM-ddTHH:mm:ss, with no zone suffix and
// no fraction. "2024-03-05 14:30" becomes "2024-03-05T14:30:00". It returns nothing for a missing
// value, and the trimmed text itself when it can't be read as a date, so unusual data is kept and
// not lost.
std::optional<QString> formatDataOra(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    // Groups 1 to 6 are year, month, day, hour, minute and second; 7 is the fraction, which is
    // dropped; 8 is the whole zone, with 9 its sign and 10 and 11 its hours and minutes. The
    // separators are optional, so "20240305" is accepted too. Adding a group shifts the numbers
    // used below.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return text;
    const int anno = m.captured(1).toInt();
    const int mese = m.captured(2).toInt();
    const int giorno = m.captured(3).toInt();
    // A part that is not in the text gives an empty capture, which converts to 0, so a date alone
    // means midnight.
    const qint64 ore = m.captured(4).toLongLong();
    const qint64 minuti = m.captured(5).toLongLong();
    const qint64 secondi = m.captured(6).toLongLong();
    // Out-of-range parts roll over into the next unit.
    QDate data = QDate(anno, 1, 1).addMonths(mese - 1).addDays(giorno - 1);
    // The date is counted forward from 1 January because QDate rejects a month 13 outright:
    // "2024-13-01" becomes 2025-01-01 and "2024-02-30" becomes 2024-03-01. What remains invalid is
    // a year that QDate doesn't know, such as 0000, and that text is returned as it is.
    if (!data.isValid())
        return text;
    // Kept as plain seconds, which may exceed a day or become negative after the zone shift; whole
    // days are moved into the date further down.
    qint64 totale = ore * 3600 + minuti * 60 + secondi;
    // A "Z" has no sign group and needs no shift, as its fields are already UTC.
    if (!m.captured(8).isEmpty()) {
        // With a zone the fields are those of UTC.
        if (!m.captured(9).isEmpty()) {
            const qint64 offset = m.captured(10).toLongLong() * 3600 + m.captured(11).toLongLong() * 60;
            // The offset is subtracted to reach UTC: +01:00 takes an hour away and -05:00 adds
            // five.
            totale -= m.captured(9) == QLatin1String("-") ? -offset : offset;
        }
    }
    qint64 giorni = totale / 86400;
    qint64 resto = totale % 86400;
    // C++ division rounds toward zero, so a negative total leaves a negative remainder.
    // "2024-03-05T00:30:00+01:00" gives -1800 seconds: 0 days and -1800, corrected to -1 day and
    // 84600, hence 2024-03-04T23:30:00.
    if (resto < 0) {
        resto += 86400;
        giorni -= 1;
    }
    data = data.addDays(giorni);
    const int y = data.year();
    // The padding is applied to the year without its sign, so that the zeros follow the minus.
    // Four digits is a minimum; a longer year is written in full.
    const QString annoTesto = y < 0 ? QStringLiteral("-%1").arg(-y, 4, 10, QLatin1Char('0'))
                                    : QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(annoTesto)
        .arg(data.month(), 2, 10, QLatin1Char('0'))
        .arg(data.day(), 2, 10, QLatin1Char('0'))
        .arg(resto / 3600, 2, 10, QLatin1Char('0'))
        .arg((resto % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(resto % 60, 2, 10, QLatin1Char('0'));
}

// Splits a stored score into home and away numbers. Each side is judged alone: "12:x" gives 12 and
// nothing, while a text without a separator gives nothing for both.
std::pair<std::optional<qint64>, std::optional<qint64>> parsePunteggio(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    QString text = value.toString();
    if (text.isEmpty())
        return {};
    // Both "12-10" and "12:10" are accepted by turning the dash into a colon before the split;
    // parts after the second are ignored.
    text.replace(QLatin1Char('-'), QLatin1Char(':'));
    const QStringList parti = text.split(QLatin1Char(':'));
    if (parti.size() < 2)
        return {};
    auto numero = [](const QString& s) -> std::optional<qint64> {
        // Checked before the conversion because toLongLong ignores surrounding blanks; with this
        // pattern "12 " is not a number.
        static const QRegularExpression intero(QStringLiteral("^[+-]?\\d+$"));
        if (!intero.match(s).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        // Digits that overflow 64 bits give no number, not a wrong one.
        return ok ? std::optional<qint64>(n) : std::nullopt;
    };
    return {numero(parti.at(0)), numero(parti.at(1))};
}

} // namespace GaraJsonExport

// Returns the document text on success, a rejection when the match does not exist, and a failure
// when a read goes wrong. The order matters: match row, other reads, sets with their own reads,
// error check, and only then the assembly, which can rely on complete data.
EsitoDi<QString> esportaGaraJson(ProviderScope& scope, qint64 garaId)
{
    DatabaseHelper& db = scope.get<DatabaseHelper>();
    Reader r(db);
    const QVariantList id{garaId};

    const Rows gare = r.rows(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), id);
    // An empty list proves that the match is missing only if the read worked. After a failed read
    // the code goes on to the common error check, which logs it.
    if (!r.error() && gare.isEmpty())
        return Esito::rifiutato(QStringLiteral("Gara %1 non trovata").arg(garaId));
    // value(0) on an empty list yields an empty row, so the steps up to the error check run
    // harmlessly after a failed read.
    const Row gara = gare.value(0);

    const Rows risultati = r.rows(QStringLiteral("SELECT * FROM tblTipoRisultato WHERE TipoRisultatoRifGara = ?"), id);
    const Rows regole = r.rows(QStringLiteral("SELECT * FROM tblRegolaAtleti WHERE RegolaAtletiRifGara = ?"), id);
    // In the team tables 1 marks the home side and 0 the away side, so one statement serves both
    // with a different second value.
    const QString archivioSql =
        QStringLiteral("SELECT * FROM tblArchivioAtleta WHERE ArchivioAtletaRifGara = ? AND ArchivioAtletaCasa = ?");
    const Rows archivioCasa = r.rows(archivioSql, {garaId, 1});
    const Rows archivioOspite = r.rows(archivioSql, {garaId, 0});
    const QString personeSql = QStringLiteral("SELECT * FROM tblPersona WHERE PersonaRifGara = ? AND PersonaCasa = ?");
    const Rows personeCasa = r.rows(personeSql, {garaId, 1});
    const Rows personeOspite = r.rows(personeSql, {garaId, 0});
    // People with no side are the available officials. They can't appear in the two lists above,
    // since comparing NULL with 1 or 0 by "=" never matches.
    const Rows ufficialiDisponibili =
        r.rows(QStringLiteral("SELECT * FROM tblPersona WHERE PersonaRifGara = ? AND PersonaCasa IS NULL"), id);
    const QString atletiSql = QStringLiteral("SELECT * FROM tblAtleta WHERE AtletaRifGara = ? AND AtletaCasa = ?");
    const Rows atletiCasa = r.rows(atletiSql, {garaId, 1});
    const Rows atletiOspite = r.rows(atletiSql, {garaId, 0});
    // Read once for both teams and divided by side later, with ridesignati.
    const Rows ridesignazioni = r.rows(QStringLiteral("SELECT ScoutSquadra, ScoutAzioneVars FROM tblScout WHERE "
                                                      "ScoutRifGara = ? AND ScoutAzioneTipo = 'RD'"),
                                       id);
    const Rows ufficiali = r.rows(QStringLiteral("SELECT * FROM tblUfficialeGara WHERE UfficialeGaraRifGara = ?"), id);
    // This order becomes the order of the sets in the document.
    const Rows sets = r.rows(QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = ? ORDER BY SetNumero"), id);
    const Rows osservazioni = r.rows(QStringLiteral("SELECT * FROM tblOsservazione WHERE OsservazioneRifGara = ?"), id);
    const Rows note = r.rows(QStringLiteral("SELECT * FROM tblNoteGara WHERE NoteGaraRifGara = ?"), id);
    const Rows sanzioni = r.rows(QStringLiteral("SELECT * FROM tblSanzione WHERE SanzioneRifGara = ?"), id);
    const Rows sincro = r.rows(QStringLiteral("SELECT * FROM tblSincro WHERE SincroRifGara = ?"), id);

    const QVariant casaABStored = col(gara, "GaraSquadraCasaAB");
    // Whether the home letter is stored is remembered separately: the line-up queries need some
    // letter and assume "A", but the document has to show null while none is assigned.
    const bool casaABNull = !casaABStored.isValid() || casaABStored.isNull();
    const QString letteraCasa = casaABNull ? QStringLiteral("A") : casaABStored.toString();
    const QString letteraOspite = altraLettera(letteraCasa);

    J setList = J::array();
    // Line-ups are stored by team letter, not by home or away, so the side must be translated
    // through letteraCasa and letteraOspite before the lookup.
    const QString formazioneSql = QStringLiteral("SELECT * FROM tblFormazione WHERE FormazioneRifGara = ? AND "
                                                 "FormazioneSquadraAB = ? AND FormazioneSetNumero = ? "
                                                 "ORDER BY FormazionePosizione");
    for (const Row& s : sets) {
        const QVariant numero = col(s, "SetNumero");
        const Rows formCasa = r.rows(formazioneSql, {garaId, letteraCasa, numero});
        const Rows formOspite = r.rows(formazioneSql, {garaId, letteraOspite, numero});
        const Rows eventi = r.rows(QStringLiteral("SELECT * FROM tblScout WHERE ScoutRifGara = ? AND "
                                                  "ScoutNumeroSet = ? ORDER BY ScoutId"),
                                   {garaId, numero});
        // Substitutions and timeouts are counted again from the events for each set, so the totals
        // agree with the Scout list written beside them.
        int sostCasa = 0, sostOspite = 0, toCasa = 0, toOspite = 0;
        for (const Row& e : eventi) {
            const QString tipo = textOrEmpty(col(e, "ScoutAzioneTipo"));
            const QString squadra = textOrEmpty(col(e, "ScoutSquadra"));
            // Both kinds of substitution event count toward the same total; adding the bool adds 1
            // or 0.
            const bool sost = tipo == QLatin1String("SO") || tipo == QLatin1String("SZ");
            const bool to = tipo == QLatin1String("TO");
            if (squadra == QLatin1String("C")) {
                sostCasa += sost;
                // An event that names neither "C" nor "O" is counted for no team, which is
                // stricter than the rule in ridesignati.
                toCasa += to;
            } else if (squadra == QLatin1String("O")) {
                sostOspite += sost;
                toOspite += to;
            }
        }
        const QVariant sx = col(s, "SetSquadraSxAB");
        // Same default as for the events: a missing left-hand side is "A" and the right-hand side
        // follows from it.
        const QString sxAB = sx.isValid() && !sx.isNull() ? sx.toString() : QStringLiteral("A");
        J o = J::object();
        o.add(QStringLiteral("Numero"), J::fromVariant(numero));
        o.add(QStringLiteral("SetGoldenSet"), flagOf(s, "SetGoldenSet"));
        o.add(QStringLiteral("SetDecisivo"), flagOf(s, "SetDecisivo"));
        o.add(QStringLiteral("DataOraInizio"), timeOf(s, "SetDataOraInizio"));
        o.add(QStringLiteral("DataOraFine"), timeOf(s, "SetDataOraFine"));
        o.add(QStringLiteral("PossessoPallaAB"), v(s, "SetPossessoPallaAB"));
        o.add(QStringLiteral("SquadraSxAB"), J::str(sxAB));
        o.add(QStringLiteral("SquadraDxAB"), J::str(altraLettera(sxAB)));
        o.add(QStringLiteral("SquadraCasaPunti"), v(s, "SetPuntiCasa"));
        o.add(QStringLiteral("SquadraCasaPuntiSetSuccessivo"), v(s, "SetPuntiSetSuccessivoCasa"));
        o.add(QStringLiteral("SquadraCasaSostituzioni"), J::num(sostCasa));
        o.add(QStringLiteral("SquadraCasaTimeout"), J::num(toCasa));
        o.add(QStringLiteral("SquadraCasaFormazione"), buildFormazione(formCasa));
        o.add(QStringLiteral("SquadraOspitePunti"), v(s, "SetPuntiOspite"));
        o.add(QStringLiteral("SquadraOspitePuntiSetSuccessivo"), v(s, "SetPuntiSetSuccessivoOspite"));
        o.add(QStringLiteral("SquadraOspiteSostituzioni"), J::num(sostOspite));
        o.add(QStringLiteral("SquadraOspiteTimeout"), J::num(toOspite));
        o.add(QStringLiteral("SquadraOspiteFormazione"), buildFormazione(formOspite));
        o.add(QStringLiteral("Stato"), v(s, "SetStato"));
        o.add(QStringLiteral("Scout"), buildEventi(eventi));
        setList.append(std::move(o));
    }

    // The one check for all reads made through the Reader, including those in the set loop. It
    // must stay after the last r.rows call, or a later failure would pass as an empty list.
    if (r.error()) {
        // The database text goes to the log with the match id, while the caller receives a general
        // message.
        const QString messaggio = QStringLiteral("esportaGaraJson: ") + r.error()->message;
        scope.get<ErrorLogger>().logError(messaggio, std::nullopt, TipoErrore::database,
                                          {.gareId = garaId, .modulo = QStringLiteral("gara_json_export")});
        // An error of kind State gets the message for a database that isn't initialised; other
        // kinds get the generic reading error.
        return Esito::fallito(r.error()->kind == DbError::Kind::State ? DatabaseHelper::notInitializedMessage()
                                                                      : QStringLiteral("Errore lettura dati gara"));
    }

    J m = J::object();
    m.add(QStringLiteral("GaraId"), v(gara, "GaraId"));
    m.add(QStringLiteral("GaraIdPortale"), v(gara, "GaraIdPortale"));
    m.add(QStringLiteral("Numero"), v(gara, "GaraNumero"));
    m.add(QStringLiteral("Codice"), textOrEmptyOf(gara, "GaraCodice"));
    m.add(QStringLiteral("CodiceSbloccoReferto"), v(gara, "GaraCodiceSbloccoReferto"));
    m.add(QStringLiteral("DataOra"), timeOf(gara, "GaraDataOra"));
    m.add(QStringLiteral("DataOraInizio"), timeOf(gara, "GaraDataOraInizio"));
    m.add(QStringLiteral("DataOraFine"), timeOf(gara, "GaraDataOraFine"));
    m.add(QStringLiteral("CambioCampoUltimoSet"), v(gara, "GaraCambioCampoUltimoSet"));
    m.add(QStringLiteral("CampionatoSerie"), v(gara, "GaraCampionatoSerie"));
    m.add(QStringLiteral("CampionatoManifestazione"), v(gara, "GaraCampionatoManifestazione"));
    m.add(QStringLiteral("CampionatoDivisione"), v(gara, "GaraCampionatoDivisione"));
    m.add(QStringLiteral("CampionatoFase"), v(gara, "GaraCampionatoFase"));
    m.add(QStringLiteral("CampionatoNome"), v(gara, "GaraCampionatoNome"));
    {
        const QVariant p = col(gara, "GaraConAllenatorePraticante");
        // This flag has three states: null when not stored, otherwise true only for 1. flagOf
        // alone would turn null into false.
        m.add(QStringLiteral("GaraConAllenatorePraticante"), p.isValid() && !p.isNull() ? J::flag(isOne(p)) : J::null());
    }
    m.add(QStringLiteral("CampionatoCambioCampoOpzionale"), v(gara, "GaraCampionatoCambioCampoOpzionale"));

    J regoleList = J::array();
    for (const Row& rr : regole) {
        J o = J::object();
        o.add(QStringLiteral("TipoBlocco"), v(rr, "RegolaAtletiTipoBlocco"));
        o.add(QStringLiteral("TipoUnder"), flagOf(rr, "RegolaAtletiTipoUnder"));
        o.add(QStringLiteral("Anno"), v(rr, "RegolaAtletiAnno"));
        o.add(QStringLiteral("MinimoAReferto"), v(rr, "RegolaAtletiMinimoAReferto"));
        o.add(QStringLiteral("SempreInCampo"), v(rr, "RegolaAtletiSempreInCampo"));
        o.add(QStringLiteral("MassimoAReferto"), v(rr, "RegolaAtletiMassimoAReferto"));
        o.add(QStringLiteral("MassimoInCampo"), v(rr, "RegolaAtletiMassimoInCampo"));
        regoleList.append(std::move(o));
    }
    m.add(QStringLiteral("RegoleAtleti"), std::move(regoleList));

    // Each suffix is used twice, as the end of the column name and as the key in the document:
    // "MinF" is read from GaraRegoleMistoMinF. The two must stay equal.
    static const char* const misto[] = {"MinF", "MaxF", "InCampoMinF", "InCampoMaxF",
                                        "MinM", "MaxM", "InCampoMinM", "InCampoMaxM"};
    // One filled column out of the nine is enough to write the section. A stored 0 counts, because
    // the test is for NULL and not for the value.
    bool haMisto = presente(gara, QStringLiteral("GaraRegoleMistoBloccante"));
    for (const char* k : misto)
        haMisto = haMisto || presente(gara, QStringLiteral("GaraRegoleMisto") + QLatin1String(k));
    if (haMisto) {
        J o = J::object();
        o.add(QStringLiteral("Bloccante"), flagOf(gara, "GaraRegoleMistoBloccante"));
        // Once the section exists, its limits that are not set are written as null instead of
        // being left out.
        for (const char* k : misto)
            o.add(QLatin1String(k), J::fromVariant(gara.value(QStringLiteral("GaraRegoleMisto") + QLatin1String(k))));
        m.add(QStringLiteral("RegoleMisto"), std::move(o));
    }

    m.add(QStringLiteral("ImpiantoCodice"), v(gara, "GaraImpiantoCodice"));
    m.add(QStringLiteral("ImpiantoNome"), v(gara, "GaraImpiantoNome"));
    m.add(QStringLiteral("ImpiantoLuogo"), v(gara, "GaraImpiantoLuogo"));
    m.add(QStringLiteral("MaxSostituzioni"), v(gara, "GaraMaxSostituzioni"));
    m.add(QStringLiteral("MaxTimeout"), v(gara, "GaraMaxTimeout"));
    m.add(QStringLiteral("MaxGiocatori"), v(gara, "GaraMaxGiocatori"));
    m.add(QStringLiteral("MaxGiocatori1"), v(gara, "GaraMaxGiocatori1"));
    m.add(QStringLiteral("MaxGiocatori2"), v(gara, "GaraMaxGiocatori2"));
    m.add(QStringLiteral("MaxLiberi"), v(gara, "GaraMaxLiberi"));
    m.add(QStringLiteral("MaxBattutePerTurno"), v(gara, "GaraMaxBattutePerTurno"));
    m.add(QStringLiteral("PointLimit"), v(gara, "GaraPointLimit"));
    // The upper point limits are left out when not stored, unlike most columns, which appear as
    // null. The same holds for the last set and the golden set below.
    if (presente(gara, QStringLiteral("GaraPointLimitMax")))
        m.add(QStringLiteral("PointLimitMax"), v(gara, "GaraPointLimitMax"));
    m.add(QStringLiteral("PointLimitUltimoSet"), v(gara, "GaraPointLimitUltimoSet"));
    if (presente(gara, QStringLiteral("GaraPointLimitMaxUltimoSet")))
        m.add(QStringLiteral("PointLimitMaxUltimoSet"), v(gara, "GaraPointLimitMaxUltimoSet"));
    m.add(QStringLiteral("ScartoVincita"), v(gara, "GaraScartoVincita"));

    J risultatiList = J::array();
    for (const Row& rr : risultati) {
        J o = J::object();
        // Each allowed result is a pair of set counts, home under "C" and away under "O".
        o.add(QStringLiteral("C"), v(rr, "TipoRisultatoSetCasa"));
        o.add(QStringLiteral("O"), v(rr, "TipoRisultatoSetOspite"));
        risultatiList.append(std::move(o));
    }
    m.add(QStringLiteral("Risultati"), std::move(risultatiList));
    m.add(QStringLiteral("GoldenSet"), v(gara, "GaraGoldenSet"));
    m.add(QStringLiteral("GoldenSetPointLimit"), v(gara, "GaraGoldenSetPointLimit"));
    if (presente(gara, QStringLiteral("GaraGoldenSetPointLimitMax")))
        m.add(QStringLiteral("GoldenSetPointLimitMax"), v(gara, "GaraGoldenSetPointLimitMax"));
    m.add(QStringLiteral("GoldenSetDistanzaVincitaSet"), v(gara, "GaraGoldenSetDistanzaVincitaSet"));
    m.add(QStringLiteral("GoldenSetCambioCampo"), v(gara, "GaraGoldenSetCambioCampo"));
    m.add(QStringLiteral("GaraConCambioCampo"), v(gara, "GaraConCambioCampo"));

    // Divided by side before the team sheets are built, because shirt 12 of one team says nothing
    // about shirt 12 of the other.
    const QSet<qint64> ridCasa = ridesignati(ridesignazioni, true);
    const QSet<qint64> ridOspite = ridesignati(ridesignazioni, false);

    // The letter as stored, null included, and not the "A" assumed for the line-up queries.
    m.add(QStringLiteral("SquadraCasaAB"), J::fromVariant(casaABStored));
    m.add(QStringLiteral("SocietaCasaCodice"), v(gara, "GaraSocietaCasaCodice"));
    m.add(QStringLiteral("SquadraCasaId"), v(gara, "GaraSquadraCasaId"));
    m.add(QStringLiteral("SquadraCasaNome"), v(gara, "GaraSquadraCasaNome"));
    m.add(QStringLiteral("SquadraCasaNome2"), v(gara, "GaraSquadraCasaNome2"));
    m.add(QStringLiteral("SquadraCasaPunti"), v(gara, "GaraPuntiCasa"));
    m.add(QStringLiteral("SquadraCasaPersone"), buildPersone(personeCasa));
    // The people are passed again because the athlete rows hold only the registration number, not
    // the name.
    m.add(QStringLiteral("SquadraCasaTesserati"), buildTesserati(atletiCasa, gara, personeCasa, true, ridCasa));
    m.add(QStringLiteral("SquadraCasaArchivioAtleti"), buildArchivio(archivioCasa));
    // Stays null together with the home letter, so the document never shows one team with a letter
    // and the other without.
    m.add(QStringLiteral("SquadraOspiteAB"),
          casaABNull ? J::null() : J::str(casaABStored.toString() == QLatin1String("A") ? QStringLiteral("B")
                                                                                         : QStringLiteral("A")));
    m.add(QStringLiteral("SocietaOspiteCodice"), v(gara, "GaraSocietaOspiteCodice"));
    m.add(QStringLiteral("SquadraOspiteId"), v(gara, "GaraSquadraOspiteId"));
    m.add(QStringLiteral("SquadraOspiteNome"), v(gara, "GaraSquadraOspiteNome"));
    m.add(QStringLiteral("SquadraOspiteNome2"), v(gara, "GaraSquadraOspiteNome2"));
    m.add(QStringLiteral("SquadraOspitePunti"), v(gara, "GaraPuntiOspite"));
    m.add(QStringLiteral("SquadraOspitePersone"), buildPersone(personeOspite));
    m.add(QStringLiteral("SquadraOspiteTesserati"), buildTesserati(atletiOspite, gara, personeOspite, false, ridOspite));
    m.add(QStringLiteral("SquadraOspiteArchivioAtleti"), buildArchivio(archivioOspite));
    m.add(QStringLiteral("Stato"), v(gara, "GaraStato"));
    m.add(QStringLiteral("StatoReferto"), v(gara, "GaraRifStatoReferto"));
    // The column name is the key with "Gara" in front: "FirmaSegnapunti" is read from
    // GaraFirmaSegnapunti. A new signature needs only an entry here if its column follows that
    // rule.
    for (const char* firma : {"SquadraCasaFirmaCapitano", "SquadraOspiteFirmaCapitano", "SquadraCasaFirmaAllenatore",
                              "SquadraOspiteFirmaAllenatore", "FirmaPrimoArbitro", "FirmaSecondoArbitro",
                              "FirmaSegnapunti", "FirmaGsPrimoArbitro", "FirmaGsSecondoArbitro", "FirmaGsSegnapunti"})
        m.add(QLatin1String(firma), J::fromVariant(gara.value(QStringLiteral("Gara") + QLatin1String(firma))));
    // Built before the error check; the list is moved in and must not be used after this.
    m.add(QStringLiteral("Set"), std::move(setList));
    // This key is written as an empty list; the stored observations go under OsservazioniDati.
    m.add(QStringLiteral("Osservazioni"), J::array());

    J osservazioniList = J::array();
    for (const Row& o : osservazioni) {
        J j = J::object();
        j.add(QStringLiteral("NumeroSet"), v(o, "OsservazioneNumeroSet"));
        j.add(QStringLiteral("Orario"), timeOf(o, "OsservazioneDataOra"));
        j.add(QStringLiteral("SquadraAB"), v(o, "OsservazioneSquadraAB"));
        j.add(QStringLiteral("PuntiCasa"), v(o, "OsservazionePuntiCasa"));
        j.add(QStringLiteral("PuntiOspite"), v(o, "OsservazionePuntiOspite"));
        j.add(QStringLiteral("Testo"), v(o, "OsservazioneTesto"));
        j.add(QStringLiteral("GoldenSet"), flagOf(o, "OsservazioneGoldenSet"));
        osservazioniList.append(std::move(j));
    }
    m.add(QStringLiteral("OsservazioniDati"), std::move(osservazioniList));

    // The officials who can be chosen for the match; those actually assigned come from
    // tblUfficialeGara and are listed under UfficialiGara.
    J disponibiliList = J::array();
    for (const Row& p : ufficialiDisponibili) {
        J j = J::object();
        j.add(QStringLiteral("Nome"), v(p, "PersonaNome"));
        j.add(QStringLiteral("Cognome"), J::str(QString()));
        j.add(QStringLiteral("Funzione"), textOrEmptyOf(p, "PersonaFunzione"));
        j.add(QStringLiteral("Matricola"), v(p, "PersonaMatricola"));
        j.add(QStringLiteral("Comitato"), v(p, "PersonaComitato"));
        j.add(QStringLiteral("SJ"), flagOf(p, "PersonaSJ"));
        j.add(QStringLiteral("PasswordCrypt"), textOrEmptyOf(p, "PersonaPasswordCrypt"));
        // Alias and PIN are written as empty strings, without reading any column.
        j.add(QStringLiteral("InfoCertAlias"), J::str(QString()));
        j.add(QStringLiteral("InfoCertPin"), J::str(QString()));
        disponibiliList.append(std::move(j));
    }
    m.add(QStringLiteral("UfficialiGaraDisponibili"), std::move(disponibiliList));

    J ufficialiList = J::array();
    for (const Row& u : ufficiali) {
        J j = J::object();
        j.add(QStringLiteral("Nome"), v(u, "UfficialeGaraNome"));
        j.add(QStringLiteral("Cognome"), J::str(QString()));
        j.add(QStringLiteral("Ruolo"), v(u, "UfficialeGaraRuolo"));
        j.add(QStringLiteral("Matricola"), v(u, "UfficialeGaraMatricola"));
        j.add(QStringLiteral("Comitato"), v(u, "UfficialeGaraComitato"));
        j.add(QStringLiteral("SJ"), flagOf(u, "UfficialeGaraSJ"));
        j.add(QStringLiteral("PasswordCrypt"), textOrEmptyOf(u, "UfficialeGaraPasswordCrypt"));
        ufficialiList.append(std::move(j));
    }
    m.add(QStringLiteral("UfficialiGara"), std::move(ufficialiList));

    J sincroList = J::array();
    for (const Row& q : sincro) {
        J j = J::object();
        j.add(QStringLiteral("SincroId"), v(q, "SincroId"));
        j.add(QStringLiteral("SincroRifGara"), v(q, "SincroRifGara"));
        // Queue time as a number in milliseconds, whereas the start and end of processing below
        // are written as date text.
        j.add(QStringLiteral("SincroDataOra"), sincroDataOraMs(col(q, "SincroDataOra")));
        j.add(QStringLiteral("SincroDati"), v(q, "SincroDati"));
        j.add(QStringLiteral("SincroInElaborazione"), v(q, "SincroInElaborazione"));
        j.add(QStringLiteral("SincroDataOraInizioElaborazione"), timeOf(q, "SincroDataOraInizioElaborazione"));
        j.add(QStringLiteral("SincroDataOraFineElaborazione"), timeOf(q, "SincroDataOraFineElaborazione"));
        j.add(QStringLiteral("SincroTentativo"), v(q, "SincroTentativo"));
        j.add(QStringLiteral("SincroError"), v(q, "SincroError"));
        sincroList.append(std::move(j));
    }
    m.add(QStringLiteral("tblSincro"), std::move(sincroList));

    J noteList = J::array();
    for (const Row& n : note) {
        J j = J::object();
        j.add(QStringLiteral("DataOra"), timeOf(n, "NoteGaraDataOra"));
        j.add(QStringLiteral("SetNumero"), v(n, "NoteGaraSetNumero"));
        j.add(QStringLiteral("Punteggio"), v(n, "NoteGaraPunteggio"));
        j.add(QStringLiteral("Cosa"), v(n, "NoteGaraCosa"));
        j.add(QStringLiteral("Casa"), v(n, "NoteGaraCasa"));
        j.add(QStringLiteral("AB"), v(n, "NoteGaraAB"));
        j.add(QStringLiteral("Vars"), v(n, "NoteGaraVars"));
        noteList.append(std::move(j));
    }
    m.add(QStringLiteral("NoteGara"), std::move(noteList));

    // The only list here whose key is left out when there are no rows; the others are written as
    // empty arrays.
    if (!sanzioni.isEmpty()) {
        J sanzioniList = J::array();
        for (const Row& s : sanzioni) {
            J j = J::object();
            j.add(QStringLiteral("RifTipoPersona"), v(s, "SanzioneRifTipoPersona"));
            j.add(QStringLiteral("Matricola"), v(s, "SanzioneMatricola"));
            // Refers to the id of an event, but the events under Set are written without their
            // ids, so the link can't be followed inside the document alone.
            j.add(QStringLiteral("RifScout"), v(s, "SanzioneRifScout"));
            j.add(QStringLiteral("Squadra"), v(s, "SanzioneSquadra"));
            j.add(QStringLiteral("NumeroSet"), v(s, "SanzioneNumeroSet"));
            j.add(QStringLiteral("Tipo"), v(s, "SanzioneTipo"));
            sanzioniList.append(std::move(j));
        }
        m.add(QStringLiteral("Sanzioni"), std::move(sanzioniList));
    }

    m.add(QStringLiteral("Versione"), J::str(AppConstants::versioneServer()));
    // Read outside the Reader and after its check: with no platform in use, or on a failed read,
    // the domain is an empty string and the export continues.
    const auto dominio = piattaformaInUso(db, "PiattaformaDominio");
    m.add(QStringLiteral("PiattaformaDominio"), J::str(dominio ? textOrEmpty(*dominio) : QString()));
    const auto nomeMatricola = piattaformaInUso(db, "PiattaformaNomeMatricola");
    const QString etichetta = nomeMatricola ? textOrEmpty(*nomeMatricola) : QString();
    // The label falls back to "Matricola" when the read fails, the column is NULL or the text is
    // empty, so this key always has a usable text.
    m.add(QStringLiteral("NomeMatricola"), J::str(etichetta.isEmpty() ? QStringLiteral("Matricola") : etichetta));

    // The match is wrapped in a list, so the document has the form of a collection even though one
    // export holds exactly one match.
    J gareList = J::array();
    gareList.append(std::move(m));
    J root = J::object();
    // The time of the export comes from the scope's clock, so it follows whatever clock the scope
    // was given, and is written to the second without a zone.
    root.add(QStringLiteral("DataOraExport"),
             J::str(scope.clock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
    root.add(QStringLiteral("Gare"), std::move(gareList));
    return root.toText();
}
