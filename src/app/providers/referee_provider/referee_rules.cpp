/*
 * Pure rules of play, followed by helpers for times and texts. A team is named either by side code
 * ("C" home, "O" away) or by scoresheet letter ("A"/"B"), and the home team's letter is the key
 * that converts one into the other. Rotation is held as an offset from 0 to 5, which zona turns
 * into a court zone and calcolaPunto advances on a side-out. Times have a quick path that reads or
 * writes fixed positions, with the locale formatter or a regular expression as the fallback for
 * other forms. Every input comes in as a parameter, so the functions can be called in any order.
 */
#include "providers/referee_provider/referee_rules.h"

#include "core/utils/cifre.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <utility>

namespace RefereeRules {

QString letteraCasa(const std::optional<QString>& garaSquadraCasaAB)
{
    if (!garaSquadraCasaAB || garaSquadraCasaAB->isEmpty())
        return QStringLiteral("A");
    return *garaSquadraCasaAB;
}

QString altraLettera(const QString& ab)
{
    return ab == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
}

QString letteraDiLato(const QString& casaAB, const QString& co)
{
    return co == QLatin1String("C") ? casaAB : altraLettera(casaAB);
}

QString latoDiLettera(const QString& casaAB, const QString& ab)
{
    // Any letter that differs from the home letter, an empty one included, counts as the away
    // side.
    return ab == casaAB ? QStringLiteral("C") : QStringLiteral("O");
}

int zona(int posizione, int offset)
{
    // C++ keeps the sign of the dividend in %, so 6 is added and the remainder taken again to stay
    // within 0..5. Position 1 at offset 1 gives -1, then 5, hence zone 6: the player leaves zone 1
    // for zone 6 after one rotation.
    const int z = ((posizione - offset - 1) % 6 + 6) % 6;
    return z + 1;
}

bool isPrimaLinea(int z)
{
    return z >= 2 && z <= 4;
}

int avanzaOffset(int offset)
{
    // Wrapped the same way as in zona, so the result stays within 0..5 even for a negative offset.
    return ((offset + 1) % 6 + 6) % 6;
}

EsitoPunto calcolaPunto(const QString& co, const QString& casaAB, int puntiCasa, int puntiOspite,
                        const QString& possessoPrima, int offsetCasa, int offsetOspite, bool chiudeSet)
{
    EsitoPunto e;
    const bool casa = co == QLatin1String("C");
    e.puntiCasa = puntiCasa + (casa ? 1 : 0);
    e.puntiOspite = puntiOspite + (casa ? 0 : 1);
    e.offsetCasa = offsetCasa;
    e.offsetOspite = offsetOspite;
    e.possessoPallaAB = letteraDiLato(casaAB, co);
    // An empty serving letter also differs from the scorer's, so it counts as a side-out and
    // rotates the scoring team. This is why iniziaSet refuses a toss set that has no server yet.
    e.cambioPalla = possessoPrima != e.possessoPallaAB;
    // With home letter "A", "B" serving, 10-9 and home offset 5, a home point gives 11-9, service
    // to "A" and offset 0. If that point closes the set the offset stays 5, while the service
    // still passes.
    if (e.cambioPalla && !chiudeSet) {
        e.ruotato = true;
        if (casa)
            e.offsetCasa = avanzaOffset(offsetCasa);
        else
            e.offsetOspite = avanzaOffset(offsetOspite);
    }
    return e;
}

bool isSetEndingPoint(const Gara& gara, const SetGara& set, int puntiCasa, int puntiOspite)
{
    return set.stato == 1 && RegoleSet::perSet(gara, set).isFinito(puntiCasa, puntiOspite);
}

bool isGaraTerminata(bool goldenSet, int setVintiCasa, int setVintiOspite, bool vinceCasa,
                     const QList<TipoRisultato>& risultati)
{
    if (goldenSet)
        return true;
    // The counts passed in exclude the set being won, so it is added here. At 2-1 a home win is
    // looked up as 3-1; the match is exact and ordered, so an allowed 3-1 does not cover 1-3.
    const int casa = setVintiCasa + (vinceCasa ? 1 : 0);
    const int ospite = setVintiOspite + (vinceCasa ? 0 : 1);
    return std::any_of(risultati.begin(), risultati.end(),
                       [&](const TipoRisultato& r) { return r.setCasa == casa && r.setOspite == ospite; });
}

bool isCodiceSanzione(const QString& codice)
{
    static const QStringList codici{QStringLiteral("RI"), QStringLiteral("AR"), QStringLiteral("RG"), QStringLiteral("AV"),
                                    QStringLiteral("PE"), QStringLiteral("ES"), QStringLiteral("SQ")};
    return codici.contains(codice);
}

bool isSetConSorteggio(const SetGara& set, const QList<TipoRisultato>& risultati, bool conCambioCampo)
{
    if (set.goldenSet.value_or(false))
        return true;
    if (!set.decisivo)
        return false;
    // The deciding flag alone is not enough: the set must also be the last one the allowed results
    // permit.
    return set.numero == TipoRisultato::ultimoSetPossibile(risultati)
        && TipoRisultato::isSorteggioUltimoSet(risultati, conCambioCampo);
}

std::optional<int> punteggioCambioCampo(bool goldenSet, bool decisivo, bool conCambioCampo,
                                        std::optional<qint64> cambioCampoUltimoSet,
                                        std::optional<qint64> goldenSetCambioCampo)
{
    // The golden set is tested first because creaGoldenSet marks its set as deciding too; the
    // other order would give it the deciding set's score.
    std::optional<qint64> punteggio;
    if (goldenSet)
        punteggio = goldenSetCambioCampo;
    else if (decisivo && conCambioCampo)
        punteggio = cambioCampoUltimoSet;
    if (!punteggio || *punteggio <= 0)
        return std::nullopt;
    return static_cast<int>(*punteggio);
}

bool isCambioCampo(std::optional<int> punteggio, int puntiCasa, int puntiOspite, bool giaCambiato)
{
    if (!punteggio || *punteggio <= 0 || giaCambiato)
        return false;
    // Whichever team gets there first triggers the change. With a value of 8, 8-5 triggers it, and
    // at 8-8 only `giaCambiato` prevents a second one.
    return puntiCasa == *punteggio || puntiOspite == *punteggio;
}

bool isLimiteBattute(int maxBattute, int battuteTurno, int setStato, bool setTerminato,
                     const QString& possessoPallaAB)
{
    if (maxBattute <= 0)
        return false;
    // With no server known there is no turn to limit, so an empty letter gives false.
    return battuteTurno >= maxBattute && setStato == 1 && !setTerminato && !possessoPallaAB.isEmpty();
}

PianoSetSuccessivo pianoSetSuccessivo(int numeroFinito, const QList<TipoRisultato>& risultati,
                                      bool conCambioCampo, const QString& sxFinito,
                                      const QString& primoServizioFinito)
{
    PianoSetSuccessivo p;
    p.numero = numeroFinito + 1;
    const qint64 ultimo = TipoRisultato::ultimoSetPossibile(risultati);
    // After set 4, with 5 as the last possible set, the plan is for set 5 and it is deciding.
    p.decisivo = ultimo >= 1 && ultimo == p.numero;
    p.sorteggio = p.decisivo && TipoRisultato::isSorteggioUltimoSet(risultati, conCambioCampo);
    // Without a toss, the sides swap only if the match has a court change, and the first serve
    // always goes to the team that did not serve first in the finished set. An empty first server
    // gives "A". With a toss both letters stay empty, which iniziaSet relies on to hold back the
    // start.
    if (!p.sorteggio) {
        p.squadraSxAB = conCambioCampo ? altraLettera(sxFinito) : sxFinito;
        p.possessoPallaAB = altraLettera(primoServizioFinito);
    }
    return p;
}

namespace {

// Every event formats its time twice (stored and queued): written digit by digit, as the C
// locale would for a four-digit year, without the locale's format parser.

bool annoQuattroCifre(const QDateTime& t)
{
    // A year outside this range would not fit the four digits of the fixed-length text; such a
    // date, or an invalid one, goes to the locale formatter.
    return t.isValid() && t.date().year() >= 1000 && t.date().year() <= 9999;
}

// "yyyy-MM-ddTHH:mm:ss.zzz" (the stored form) or "yyyyMMdd HH:mm:ss" (the queued form).
QString componiDataOra(const QDate& d, const QTime& o, bool memorizzata)
{
    // The buffer starts uninitialised, so the steps below must fill exactly 23 characters for the
    // stored form or 17 for the queued one. A change to either layout needs a new length here.
    QString out(memorizzata ? 23 : 17, Qt::Uninitialized);
    QChar* p = out.data();
    scriviCifre(p, d.year(), 4);
    if (memorizzata)
        *p++ = u'-';
    scriviCifre(p, d.month(), 2);
    if (memorizzata)
        *p++ = u'-';
    scriviCifre(p, d.day(), 2);
    *p++ = memorizzata ? u'T' : u' ';
    scriviCifre(p, o.hour(), 2);
    *p++ = u':';
    scriviCifre(p, o.minute(), 2);
    *p++ = u':';
    scriviCifre(p, o.second(), 2);
    if (memorizzata) {
        *p++ = u'.';
        scriviCifre(p, o.msec(), 3);
    }
    return out;
}

QString componiDataOra(const QDateTime& t, bool memorizzata)
{
    return componiDataOra(t.date(), t.time(), memorizzata);
}

} // namespace

QString formatDataOraEvento(const QDateTime& t)
{
    if (!annoQuattroCifre(t))
        return QLocale::c().toString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return componiDataOra(t, true);
}

QString formatDataOraSync(const QDateTime& t)
{
    if (!annoQuattroCifre(t))
        return QLocale::c().toString(t, QStringLiteral("yyyyMMdd HH:mm:ss"));
    return componiDataOra(t, false);
}

std::optional<QDateTime> parseDataOra(const QString& text)
{
    // The time, the seconds and the fraction are each optional, so a bare date is accepted and
    // means midnight.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    int ms = 0;
    // The fraction is cut or padded on the right to three digits: ".5" becomes "500" and
    // ".1234567" becomes 123 ms. Without the padding ".5" would be read as 5 ms.
    if (m.hasCaptured(7))
        ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.hasCaptured(4) ? m.captured(4).toInt() : 0, m.hasCaptured(5) ? m.captured(5).toInt() : 0,
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
    // The expression checks only the number of digits; an hour such as 25 is refused here.
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(d, time);
}

namespace {

// The stored form "yyyy-MM-ddTHH:mm:ss[.zzz]" read without the regular expression; anything else
// (spaces, a short form, a comma) is left to parseDataOra.
std::optional<std::pair<QDate, QTime>> dataOraCanonica(const QString& t)
{
    // These two lengths also keep every fixed position read below inside the text.
    if (t.size() != 19 && t.size() != 23)
        return std::nullopt;
    const auto numero = [&t](int da, int quante) -> int {
        int v = 0;
        for (int i = da; i < da + quante; ++i) {
            const char16_t c = t.at(i).unicode();
            // A real field cannot be negative, so -1 is free to mark a character that is not a
            // digit.
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    // A space in place of the "T" and a comma before the milliseconds pass here as well.
    if (t.at(4) != u'-' || t.at(7) != u'-' || (t.at(10) != u'T' && t.at(10) != u' ') || t.at(13) != u':'
        || t.at(16) != u':' || (t.size() == 23 && t.at(19) != u'.' && t.at(19) != u','))
        return std::nullopt;
    const int campi[] = {numero(0, 4), numero(5, 2), numero(8, 2), numero(11, 2), numero(14, 2), numero(17, 2),
                         t.size() == 23 ? numero(20, 3) : 0};
    for (int c : campi) {
        if (c < 0)
            return std::nullopt;
    }
    const QDate d(campi[0], campi[1], campi[2]);
    const QTime o(campi[3], campi[4], campi[5], campi[6]);
    if (!d.isValid() || !o.isValid())
        return std::nullopt;
    return std::pair{d, o};
}

} // namespace

QString formatDataOraSyncFromString(const QString& stored)
{
    // The stored digits as they are: no local date-time (its time-zone lookup) on an event's path.
    if (const auto t = dataOraCanonica(stored))
        return componiDataOra(t->first, t->second, false);
    // Texts the quick reader refuses come here, such as a time without seconds, which is then
    // written with ":00".
    const auto t = parseDataOra(stored);
    return t ? formatDataOraSync(*t) : stored;
}

QString testoFineSet(const QDate& oggi, const QString& oraFine)
{
    // `oraFine` is pasted in as it is and must be hours and minutes; confermaFineSet checks it
    // with oraValida first.
    return QLocale::c().toString(oggi, QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + oraFine
        + QStringLiteral(":00");
}

QString sqlLiteral(const QString& value)
{
    QString v = value;
    // The text l'arbitro becomes 'l''arbitro'.
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString testoPunteggio(int puntiCasa, int puntiOspite)
{
    return QString::number(puntiCasa) + QLatin1Char(':') + QString::number(puntiOspite);
}

std::optional<QString> valoreDettaglio(const QString& dettagli, const QString& key)
{
    const auto coppie = dettagli.split(QLatin1Char('&'));
    for (const QString& c : coppie) {
        const int eq = c.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The first pair with the key wins. "a=b=c" holds key "a" with value "b=c", and "a=" gives
        // an empty text, not none.
        if (c.left(eq) == key)
            return c.mid(eq + 1);
    }
    return std::nullopt;
}

} // namespace RefereeRules
