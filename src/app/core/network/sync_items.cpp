/*
 * Builds the encoded request texts that carry match events to the portal, each linked to the item
 * before it or marked as the first. The pair builders produce names and raw values, with texts
 * already quoted as SQL literals; percent-encoding happens once, when buildSincroDati or the form
 * builders join the pairs. Signature requests take another shape, a query and a form body joined
 * by "|POST|". The functions share no mutable state, and the caller supplies the time and the
 * previous item.
 */
#include "core/network/sync_items.h"

#include <QStringList>

bool SyncGaraRef::isTest() const
{
    return codiceSbloccoReferto == QLatin1String(kCodiceGaraTest);
}

namespace SyncItems {

namespace {

enum class Modo { Componente, Valore, Query };

// What each ASCII character becomes: kept as it is, or escaped ("%XX"). Letters, digits and
// "-_.!~*'()" stay (what JavaScript's encodeURIComponent leaves); `Valore` escapes "'" too.
struct TabellaAscii {
    // Filled at compile time and indexed by the character code, so callers must first make sure
    // that the code is below 128.
    bool resta[128] = {};
    constexpr TabellaAscii()
    {
        for (int c = 0; c < 128; ++c)
            resta[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        for (const char c : {'-', '_', '.', '!', '~', '*', '\'', '(', ')'})
            resta[static_cast<unsigned char>(c)] = true;
    }
};
constexpr TabellaAscii kAscii;

// Our own encoder: QUrl and QUrlQuery leave "+" (and other marks) as they are, which the server
// would read as a blank. It writes straight into `out`, so an item is built in one buffer: every
// rally queues one, and its building once cost as much as the statements that store it.
// `Valore` also encodes "'" (the portal reads it as a quote); `Query` writes a blank as "+".
void appendEncoded(QString& out, QStringView text, Modo modo)
{
    static const char16_t hex[] = u"0123456789ABCDEF";
    const qsizetype n = text.size();
    // Earlier content of `out` is kept and writing starts behind it. `text` must not be a view
    // into `out`, because the resize may move the buffer.
    const qsizetype inizio = out.size();
    // At most nine characters for one: a UTF-16 unit is at most three UTF-8 bytes, each "%XX".
    out.resize(inizio + n * 9);
    char16_t* p = reinterpret_cast<char16_t*>(out.data()) + inizio;
    auto byte = [&p](unsigned char b) {
        *p++ = u'%';
        *p++ = hex[b >> 4];
        *p++ = hex[b & 0x0F];
    };
    const char16_t* d = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i];
        if (u < 0x80) {
            // The apostrophe is marked as kept in the table, so `Valore` has to exclude it here;
            // it then falls through to "%27".
            if (kAscii.resta[u] && !(modo == Modo::Valore && u == u'\''))
                *p++ = u;
            else if (modo == Modo::Query && u == u' ')
                *p++ = u'+';
            else
                byte(static_cast<unsigned char>(u));
            continue;
        }
        // A run of non-ASCII text as UTF-8 bytes (a surrogate pair never straddles an ASCII mark).
        qsizetype j = i;
        // The whole run is converted at once because the two halves of a surrogate pair encoded
        // separately would not give valid UTF-8. For example, "è" becomes the bytes C3 A8 and is
        // written as "%C3%A8".
        while (j < n && d[j] >= 0x80)
            ++j;
        for (const char b : text.mid(i, j - i).toUtf8())
            byte(static_cast<unsigned char>(b));
        // Leaves `i` on the last unit of the run, since the loop's own increment moves past it.
        i = j - 1;
    }
    // Cuts off the unused part of the worst-case size; the distance from the start to `p` is the
    // length really written.
    out.truncate(p - reinterpret_cast<const char16_t*>(out.constData()));
}

QString percentEncode(const QString& text, Modo modo)
{
    QString out;
    out.reserve(text.size() + 8);
    appendEncoded(out, text, modo);
    return out;
}

// Both results are plain ASCII without reserved characters in the values, so callers append them
// without encoding. A previous id of 7 gives "SincroIdPrecedente=7".
QString chainPair(SyncChain previous)
{
    if (previous)
        return QStringLiteral("SincroIdPrecedente=") + QString::number(*previous);
    return QStringLiteral("PrimoSincro=1");
}

} // namespace

QString encodeComponent(const QString& text)
{
    return percentEncode(text, Modo::Componente);
}

QString encodeValue(const QString& text)
{
    return percentEncode(text, Modo::Valore);
}

QString encodeQueryComponent(const QString& text)
{
    return percentEncode(text, Modo::Query);
}

// Doubles inner apostrophes, so "L'Aquila" becomes "'L''Aquila'". The result is not
// percent-encoded yet; encodeValue would then turn each of its four apostrophes into "%27".
QString sqlLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('\''));
    if (text.contains(QLatin1Char('\''))) {
        QString inner = text;
        out.append(inner.replace(QLatin1Char('\''), QLatin1String("''")));
    } else {
        out.append(text);
    }
    out.append(QLatin1Char('\''));
    return out;
}

// An absent text becomes the bare word null, while an empty one becomes a quoted empty literal, so
// the two stay distinct.
QString sqlLiteralOrNull(const std::optional<QString>& text)
{
    return text ? sqlLiteral(*text) : QStringLiteral("null");
}

// Pairs of the kind win over those of the note but take over their position; new names go to the
// end. {a=1, b=2} merged with {b=3, c=4} gives {a=1, b=3, c=4}.
SyncPairs mergePairs(const SyncPairs& notePairs, const SyncPairs& kindPairs)
{
    SyncPairs out = notePairs;
    for (const auto& kv : kindPairs) {
        bool replaced = false;
        for (auto& existing : out) {
            if (existing.first == kv.first) {
                existing.second = kv.second;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.append(kv);
    }
    return out;
}

// The order is fixed: csr, match id, action, the given pairs, the chain link and last the time as
// "_". Values must arrive unencoded, or their "%" would be escaped again.
QString buildSincroDati(const QString& csr, qint64 garaIdPortale, const QString& cosa, const SyncPairs& pairs,
                        SyncChain previous, qint64 nowMs)
{
    // A size guess that saves reallocations: 8 per pair covers separators and a few escapes, and
    // half as much again is reserved on top. A longer text still fits, as the buffer grows.
    qsizetype stima = 64 + csr.size() + cosa.size();
    for (const auto& kv : pairs)
        stima += kv.first.size() + kv.second.size() + 8;
    QString out;
    out.reserve(stima + stima / 2);
    auto add = [&out](QStringView k, QStringView v) {
        if (!out.isEmpty())
            out.append(QLatin1Char('&'));
        appendEncoded(out, k, Modo::Componente);
        out.append(QLatin1Char('='));
        appendEncoded(out, v, Modo::Valore);
    };
    add(u"csr", csr);
    add(u"GaraIdPortale", QString::number(garaIdPortale));
    add(u"cosa", cosa);
    for (const auto& kv : pairs)
        add(kv.first, kv.second);
    out.append(QLatin1Char('&'));
    out.append(chainPair(previous));
    out.append(QStringLiteral("&_="));
    out.append(QString::number(nowMs));
    return out;
}

namespace {

// Encodes values as components, so an apostrophe stays as it is here, unlike in buildSincroDati.
QString formPostBody(const SyncPairs& pairs, SyncChain previous)
{
    QStringList parts;
    for (const auto& kv : pairs)
        parts << encodeComponent(kv.first) + QLatin1Char('=') + encodeComponent(kv.second);
    parts << chainPair(previous);
    return parts.join(QLatin1Char('&'));
}

QString formPostQuery(const QString& csr, qint64 garaIdPortale)
{
    return QStringLiteral("csr=") + encodeComponent(csr) + QStringLiteral("&GaraIdPortale=")
           + QString::number(garaIdPortale);
}

} // namespace

// The csr, match id, action and `quale` appear in both halves, while the value, the extra pairs
// and the chain link go into the body alone. Encoding turns "|" into "%7C", so "|POST|" cannot
// arise from a value and marks a single split point.
QString buildFirmaDati(const QString& csr, qint64 garaIdPortale, const QString& quale, const QString& valore,
                       const SyncPairs& extraPostParams, SyncChain previous)
{
    const QString query = formPostQuery(csr, garaIdPortale) + QStringLiteral("&cosa=Firma&quale=")
                          + encodeComponent(quale);
    SyncPairs body{{QStringLiteral("csr"), csr},
                   {QStringLiteral("GaraIdPortale"), QString::number(garaIdPortale)},
                   {QStringLiteral("cosa"), Cosa::Firma},
                   {QStringLiteral("quale"), quale},
                   {QStringLiteral("valore"), valore}};
    // Appended without merging: an extra pair that repeats a name above is sent as a second field.
    body += extraPostParams;
    return query + QStringLiteral("|POST|") + formPostBody(body, previous);
}

QString buildAnnullaFirmeDati(const QString& csr, qint64 garaIdPortale, SyncChain previous)
{
    // The action is spelled out in the query but comes from the constant in the body, so a rename
    // has to touch both.
    const QString query = formPostQuery(csr, garaIdPortale) + QStringLiteral("&cosa=AnnullaFirmePrePartita");
    const SyncPairs body{{QStringLiteral("csr"), csr},
                         {QStringLiteral("GaraIdPortale"), QString::number(garaIdPortale)},
                         {QStringLiteral("cosa"), Cosa::AnnullaFirmePrePartita}};
    return query + QStringLiteral("|POST|") + formPostBody(body, previous);
}

// A missing letter counts as "A" for the home team. The guests get the opposite one: home "B"
// gives guests "A".
QString squadraAB(const std::optional<QString>& squadraCasaAB, bool isCasa)
{
    const QString casa = squadraCasaAB.value_or(QStringLiteral("A"));
    if (isCasa)
        return casa;
    return casa == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
}

// Accepts day/month/year or year-month-day and returns a quoted year, month and day without
// separators: 5/3/1990 gives '19900305'. Empty or unreadable input gives a quoted empty literal,
// not null.
QString formatDataNascitaPerSync(const QString& data)
{
    const QString empty = QStringLiteral("''");
    if (data.isEmpty())
        return empty;
    QStringList parts;
    // These positions suit the dashed form; the slash branch reorders them. Slashes are tested
    // first, so text holding both marks is split at the slashes.
    int iYear = 0, iMonth = 1, iDay = 2;
    if (data.contains(QLatin1Char('/'))) {
        parts = data.split(QLatin1Char('/'));
        iDay = 0;
        iMonth = 1;
        iYear = 2;
    } else if (data.contains(QLatin1Char('-'))) {
        parts = data.split(QLatin1Char('-'));
    } else {
        return empty;
    }
    if (parts.size() != 3)
        return empty;
    bool okY = false, okM = false, okD = false;
    const qint64 year = parts[iYear].trimmed().toLongLong(&okY);
    const qint64 month = parts[iMonth].trimmed().toLongLong(&okM);
    const qint64 day = parts[iDay].trimmed().toLongLong(&okD);
    // A time after the day, as in "05T00:00", fails the number conversion and ends here.
    if (!okY || !okM || !okD)
        return empty;
    return QLatin1Char('\'') + QString::number(year) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))
           + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')) + QLatin1Char('\'');
}

// The field name is assembled from side and role: a home member with role "X" gives
// "SquadraCasaMatricolaX".
QString campoTesserato(bool isCasa, const QString& ruolo)
{
    return QStringLiteral("Squadra") + (isCasa ? QStringLiteral("Casa") : QStringLiteral("Ospite"))
           + QStringLiteral("Matricola") + ruolo;
}

// Texts are quoted as SQL literals and numbers stay bare; a missing team becomes null. Nothing is
// percent-encoded here.
SyncPairs salvaScoutPairs(const ScoutSync& s)
{
    return {
        {QStringLiteral("ScoutSquadraSxAB"), sqlLiteral(s.squadraSxAB)},
        {QStringLiteral("ScoutNumeroSet"), QString::number(s.numeroSet)},
        {QStringLiteral("ScoutDataOra"), sqlLiteral(s.dataOra)},
        {QStringLiteral("ScoutSquadra"), sqlLiteralOrNull(s.squadra)},
        {QStringLiteral("ScoutPuntiCasa"), QString::number(s.puntiCasa)},
        {QStringLiteral("ScoutPuntiOspite"), QString::number(s.puntiOspite)},
        {QStringLiteral("ScoutFormazioneCasaOffset"), QString::number(s.formazioneCasaOffset)},
        {QStringLiteral("ScoutFormazioneOspiteOffset"), QString::number(s.formazioneOspiteOffset)},
        {QStringLiteral("ScoutPossessoPallaAB"), sqlLiteral(s.possessoPallaAB)},
        {QStringLiteral("ScoutAzioneTipo"), sqlLiteral(s.azioneTipo)},
        {QStringLiteral("ScoutAzioneVars"), sqlLiteral(s.azioneVars)},
        {QStringLiteral("ScoutRicorsivo"), flag(s.ricorsivo)},
        {QStringLiteral("SetStato"), QString::number(s.setStato)},
        {QStringLiteral("SetTerminato"), flag(s.setTerminato)},
    };
}

// Absent filters are left out entirely rather than sent as null, so the request names just the
// criteria that were given.
SyncPairs eliminaScoutPairs(const QString& codice, const EliminaScoutOpzioni& o)
{
    SyncPairs p;
    if (o.numeroSet)
        p.append({QStringLiteral("ScoutNumeroSet"), QString::number(*o.numeroSet)});
    if (o.dataOra)
        p.append({QStringLiteral("ScoutDataOra"), sqlLiteral(*o.dataOra)});
    p.append({QStringLiteral("ScoutAzioneTipo"), sqlLiteral(codice)});
    // The score is sent for "PT" and needs both halves; with one missing, neither is added. The
    // names lack the "Scout" prefix that salvaScoutPairs uses for its scores.
    if (codice == QLatin1String("PT") && o.puntiCasa && o.puntiOspite) {
        p.append({QStringLiteral("PuntiCasa"), QString::number(*o.puntiCasa)});
        p.append({QStringLiteral("PuntiOspite"), QString::number(*o.puntiOspite)});
    }
    p += o.extraDati;
    return p;
}

// Drops milliseconds and does not convert the time zone. An invalid time gives an empty string.
QString formatDataOraSync(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
}

} // namespace SyncItems
