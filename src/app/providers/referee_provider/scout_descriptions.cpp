/*
 * Reads the key=value details stored with an event and turns the event into an Italian line of
 * text. Details pass through three layers: leggi splits and decodes the string, valore picks one
 * key from the result and numero converts that value to an integer. scoutToString chooses the
 * wording by event code and fills it with these values, the team letter and the time. Nothing is
 * cached: every lookup parses the string again.
 */
#include "providers/referee_provider/scout_descriptions.h"

#include "providers/referee_provider/referee_rules.h"

#include <QLocale>
#include <QUrl>

namespace {

// Plus signs are replaced before the percent decoding, so an encoded plus survives: "A%2BB+C"
// becomes "A+B C". In the reverse order it would turn into a space.
QString decodifica(QString testo)
{
    testo.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(testo.toUtf8());
}

// The team letter of the event: the side code turned into a scoresheet letter when the home
// letter is known.
QString lettera(const Scout& s, const std::optional<QString>& casaAB)
{
    const QString co = s.squadra.value_or(QString());
    if (co.isEmpty())
        return {};
    // Without the home letter the raw side code, "C" or "O", is shown.
    if (!casaAB)
        return co;
    if (co == QLatin1String("C"))
        return *casaAB;
    // The away team has the letter the home team does not: home "A" gives "B".
    if (co == QLatin1String("O"))
        return *casaAB == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
    return co;
}

QString ora(const Scout& s)
{
    const auto t = RefereeRules::parseDataOra(s.dataOra);
    // A time that cannot be parsed leaves the text without an hour instead of failing.
    if (!t)
        return {};
    return QLocale::c().toString(t->time(), QStringLiteral("HH:mm"));
}

} // namespace

namespace ScoutDettagli {

// Keeps the order and any repeated keys. "AtletaId=7&X" gives (AtletaId, 7) and (X, empty).
// Splitting comes before decoding, so an encoded "&" or "=" inside a value does not break it
// apart.
QList<QPair<QString, QString>> leggi(const QString& dettagli)
{
    QList<QPair<QString, QString>> out;
    if (dettagli.isEmpty())
        return out;
    for (const QString& pezzo : dettagli.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // The first "=" separates key and value; later ones stay in the value.
        const int eq = pezzo.indexOf(QLatin1Char('='));
        if (eq < 0)
            out.append({decodifica(pezzo), QString()});
        else
            out.append({decodifica(pezzo.left(eq)), decodifica(pezzo.mid(eq + 1))});
    }
    return out;
}

// The first matching key wins. A key present without a value gives an empty string, which differs
// from nullopt for a missing key.
std::optional<QString> valore(const QString& dettagli, const QString& chiave)
{
    for (const auto& coppia : leggi(dettagli)) {
        if (coppia.first == chiave)
            return coppia.second;
    }
    return std::nullopt;
}

// A missing key, an empty value and text that is not a whole number in range all give nullopt.
// Spaces around the number are accepted.
std::optional<qint64> numero(const QString& dettagli, const QString& chiave)
{
    const auto v = valore(dettagli, chiave);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const qint64 n = v->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace ScoutDettagli

QString descSanzionePersonale(const QString& dettagli)
{
    const QString ruolo = ScoutDettagli::valore(dettagli, QStringLiteral("Ruolo")).value_or(QString());
    // Must come before the role checks, because "A" means an athlete as TipoPersona but the coach
    // as Ruolo. For an athlete, Ruolo is printed as it stands.
    if (ScoutDettagli::valore(dettagli, QStringLiteral("TipoPersona")) == QStringLiteral("A"))
        return QStringLiteral("atleta ") + ruolo;
    if (ruolo == QLatin1String("A"))
        return QStringLiteral("allenatore");
    if (ruolo == QLatin1String("VA"))
        return QStringLiteral("vice allenatore");
    if (ruolo == QLatin1String("AP"))
        return QStringLiteral("allenatore praticante allievo");
    if (ruolo == QLatin1String("FT"))
        return QStringLiteral("fisioterapista");
    if (ruolo == QLatin1String("M"))
        return QStringLiteral("medico");
    if (ruolo == QLatin1String("D"))
        return QStringLiteral("dirigente");
    // An unknown role is shown unchanged, and a missing one gives an empty text.
    return ruolo;
}

// The branches are tried by event code, and a missing detail leaves a gap in the sentence. An
// unknown code falls through to the code followed by the team letter.
QString scoutToString(const Scout& s, const std::optional<QString>& casaAB)
{
    const QString t = lettera(s, casaAB);
    const QString& c = s.azioneTipo;
    const QString& d = s.azioneVars;
    auto v = [&d](const char* chiave) {
        return ScoutDettagli::valore(d, QString::fromLatin1(chiave)).value_or(QString());
    };
    // The first value that is present and not empty.
    auto vOppure = [&d](const char* primo, const char* altro) {
        const auto a = ScoutDettagli::valore(d, QString::fromLatin1(primo));
        if (a && !a->isEmpty())
            return *a;
        return ScoutDettagli::valore(d, QString::fromLatin1(altro)).value_or(QString());
    };
    const QString casa = QString::number(s.puntiCasa);
    const QString ospite = QString::number(s.puntiOspite);

    if (c == QLatin1String("SS"))
        return QStringLiteral("INIZIO SET ORE ") + ora(s);
    if (c == QLatin1String("SE"))
        return QStringLiteral("%1° FINE SET ORE %2").arg(s.numeroSet).arg(ora(s));
    if (c == QLatin1String("PT")) {
        // The score is written with team A first. With the home team as "B", a home point at 12-9
        // reads "PUNTO B 9-12". An unknown home letter also puts the away score first.
        const bool casaA = casaAB == QStringLiteral("A");
        return QStringLiteral("PUNTO %1 %2-%3").arg(t, casaA ? casa : ospite, casaA ? ospite : casa);
    }
    if (c == QLatin1String("TO"))
        return QStringLiteral("Timeout sq. ") + t;
    // Passing the values in one arg call replaces them in a single pass, so a "%1" inside a value
    // is not substituted again.
    if (c == QLatin1String("SO"))
        return QStringLiteral("Sostituzione sq. %1 %2 al posto di %3").arg(t, v("AtletaId_In"), v("AtletaId_Out"));
    if (c == QLatin1String("SZ"))
        return QStringLiteral("Sostituzione Eccezionale sq. %1 %2 al posto di %3")
            .arg(t, v("AtletaId_In"), v("AtletaId_Out"));
    // The key ending in X is preferred for the libero's number, with the plain key as fallback. In
    // "LO" the libero is the one going out, so the preference moves to that side, and in "LS" it
    // covers both.
    if (c == QLatin1String("LI"))
        return QStringLiteral("Libero IN sq. %1 %2 al posto di %3")
            .arg(t, vOppure("AtletaId_InX", "AtletaId_In"), v("AtletaId_Out"));
    if (c == QLatin1String("LO"))
        return QStringLiteral("Libero OUT sq. %1 %2 al posto di %3")
            .arg(t, v("AtletaId_In"), vOppure("AtletaId_OutX", "AtletaId_Out"));
    if (c == QLatin1String("LS"))
        return QStringLiteral("Scambio Libero sq. %1 %2 al posto di %3")
            .arg(t, vOppure("AtletaId_InX", "AtletaId_In"), vOppure("AtletaId_OutX", "AtletaId_Out"));
    // Home score first here, whatever the letters, unlike "PT".
    if (c == QLatin1String("CC"))
        return QStringLiteral("Cambio Campo su punteggio %1 - %2").arg(casa, ospite);
    if (c == QLatin1String("CP"))
        return QStringLiteral("Cambio palla per limite di %1 battute: al servizio sq. %2").arg(v("MaxBattute"), t);
    if (c == QLatin1String("IN"))
        return QStringLiteral("Infortunio sq. %1 n° %2").arg(t, v("AtletaId"));
    if (c == QLatin1String("RI"))
        return QStringLiteral("Sanzione Richiesta impropria sq. ") + t;
    if (c == QLatin1String("AR"))
        return QStringLiteral("Sanzione Avviso ritardo di gioco sq. ") + t;
    if (c == QLatin1String("RG"))
        return QStringLiteral("Sanzione Ritardo di gioco sq. ") + t;
    if (c == QLatin1String("AV"))
        return QStringLiteral("Sanzione Avvertimento %1 sq. %2").arg(descSanzionePersonale(d), t);
    if (c == QLatin1String("PE"))
        return QStringLiteral("Sanzione Penalità %1 sq. %2").arg(descSanzionePersonale(d), t);
    if (c == QLatin1String("ES"))
        return QStringLiteral("Sanzione Espulsione %1 sq. %2").arg(descSanzionePersonale(d), t);
    if (c == QLatin1String("SQ"))
        return QStringLiteral("Sanzione Squalifica %1 sq. %2").arg(descSanzionePersonale(d), t);
    if (c == QLatin1String("PS"))
        return QStringLiteral("Perdita Set per sq. %1 %2 - %3").arg(t, casa, ospite);
    if (c == QLatin1String("PG"))
        return QStringLiteral("Perdita Gara per sq. ") + t;
    if (c == QLatin1String("AC"))
        return QStringLiteral("Assegnazione Campo %1° set %2")
            .arg(s.numeroSet)
            .arg(s.squadraSxAB == QLatin1String("A") ? QStringLiteral("A-B") : QStringLiteral("B-A"));
    if (c == QLatin1String("RD")) {
        QString testo = QStringLiteral("Ridesignazione Libero sq. %1 n° %2 con n° %3").arg(t, v("OldLibero"), v("NewLibero"));
        const QString numero = v("NewNumero");
        // The other number is added in brackets when it differs from the one already shown.
        if (!numero.isEmpty() && numero != v("NewLibero"))
            testo += QStringLiteral(" (") + numero + QStringLiteral(")");
        return testo;
    }
    if (c == QLatin1String("DI"))
        return QStringLiteral("Libero sq. %1 n° %2 Dichiarato Inabile").arg(t, v("NumeroMaglia"));
    if (c == QLatin1String("MP")) {
        // The home team is on the left when its letter is the left one; a left side other than "A"
        // counts as "B".
        const bool casaSx = (s.squadraSxAB == QLatin1String("A") && casaAB == QStringLiteral("A"))
            || (s.squadraSxAB != QLatin1String("A") && casaAB == QStringLiteral("B"));
        const QString cp = v("CasaPrima"), op = v("OspitePrima"), cd = v("CasaDopo"), od = v("OspiteDopo");
        // Both scores follow the court, left side first. With home on the right, 10-8 corrected to
        // 9-8 reads "da 8:10 a 8:9".
        return QStringLiteral("Modifica Punteggio sq. %1 da %2:%3 a %4:%5")
            .arg(t, casaSx ? cp : op, casaSx ? op : cp, casaSx ? cd : od, casaSx ? od : cd);
    }
    if (c == QLatin1String("EA"))
        return QStringLiteral("Esclusione Atleta %1 sq. %2").arg(v("NumeroMaglia"), t);
    if (c == QLatin1String("GT"))
        return QStringLiteral("Gara Sospesa");
    return c + QLatin1Char(' ') + t;
}
