/*
 * Turns the JSON object of one match into plain structs and supplies the small calculations done
 * on them. RefertoGara::daJson walks the document from the top: it reads single values by key and
 * passes each list through oggetti, whose elements go to membro, setDi or the observation and
 * official loops, while setDi does the same for line-ups and events. These paths end in testoDi,
 * interoDi or vero, and a value of the wrong kind throws there, so no half-read match is returned.
 * The date, duration and query helpers in the referto namespace answer unusable input with an
 * empty result or 0 instead of throwing.
 */
#include "features/utility/referto_pdf_generator/referto_dati.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

QString nomeChiave(const char* chiave)
{
    return QString::fromLatin1(chiave);
}

// Leaves by exception, so the switches that end in it need no return value afterwards. Both texts
// go into a single arg call, which fills %1 and %2 together, so a percent sign in one of them is
// not taken for a place marker.
[[noreturn]] void tipoErrato(const char* chiave, const char* atteso)
{
    throw RefertoErrore(QStringLiteral("JSON gara malformato: %1 non è %2")
                            .arg(nomeChiave(chiave), QString::fromUtf8(atteso)));
}

// Undefined and null both give the empty text, so the difference between a missing value and an
// empty one is lost here; code that needs it asks presente. A list or an object throws.
QString testoDi(const QJsonValue& v, const char* chiave)
{
    switch (v.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return {};
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Below 9e15 a double holds whole numbers exactly, so they pass through qint64 and print
        // without fraction or exponent: 12.0 gives "12". Other numbers keep up to 15 significant
        // digits, so 2.5 gives "2.5".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    default:
        tipoErrato(chiave, "un valore semplice");
    }
}

// Missing, null and blank text count as 0. A JSON number is rounded to the nearest integer with
// halves away from zero, so 2.5 gives 3, but text must be an integer in full: " 7 " gives 7, while
// "7.5" and "7a" throw. A boolean throws too.
int interoDi(const QJsonValue& v, const char* chiave)
{
    switch (v.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return 0;
    case QJsonValue::Double:
        return static_cast<int>(std::lround(v.toDouble()));
    case QJsonValue::String: {
        // A number written as text is read; anything else is not a number.
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        bool ok = false;
        const int n = t.toInt(&ok);
        if (ok)
            return n;
        tipoErrato(chiave, "un numero");
    }
    default:
        tipoErrato(chiave, "un numero");
    }
}

QString testo(const QJsonObject& o, const char* chiave)
{
    return testoDi(o.value(QLatin1String(chiave)), chiave);
}

int intero(const QJsonObject& o, const char* chiave)
{
    return interoDi(o.value(QLatin1String(chiave)), chiave);
}

// Unlike the other readers this one does not throw: 1, the text "true" and a missing key are all
// simply false.
bool vero(const QJsonObject& o, const char* chiave)
{
    const QJsonValue v = o.value(QLatin1String(chiave));
    return v.isBool() && v.toBool();
}

// A missing or null key is an empty list, but a null element inside the array is not an object and
// throws like any other wrong element.
QList<QJsonObject> oggetti(const QJsonObject& o, const char* chiave)
{
    const QJsonValue v = o.value(QLatin1String(chiave));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        tipoErrato(chiave, "una lista");
    QList<QJsonObject> out;
    const QJsonArray a = v.toArray();
    out.reserve(a.size());
    for (const QJsonValue& e : a) {
        if (!e.isObject())
            tipoErrato(chiave, "una lista di oggetti");
        out.append(e.toObject());
    }
    return out;
}

// The shirt number is read twice, as text for printing and as an integer for sorting. The second
// read makes the whole import fail when the number is a text such as "7a".
RefertoMembro membro(const QJsonObject& o)
{
    RefertoMembro m;
    m.nome = testo(o, "Nome");
    m.numeroMaglia = testo(o, "NumeroMaglia");
    m.numeroMagliaOrdine = intero(o, "NumeroMaglia");
    m.ruolo = testo(o, "Ruolo");
    m.matricola = testo(o, "Matricola");
    m.capitano = vero(o, "Capitano");
    m.ridesignato = vero(o, "Ridesignato");
    m.numeroMagliaCambiato = testo(o, "NumeroMagliaCambiato");
    return m;
}

RefertoFormazione formazione(const QJsonObject& o)
{
    RefertoFormazione f;
    const QJsonValue pos = o.value(QLatin1String("Posizione"));
    // Only a missing or null position falls back to 1; interoDi alone would give 0 for it, as it
    // still does for blank text.
    f.posizione = (pos.isNull() || pos.isUndefined()) ? 1 : interoDi(pos, "Posizione");
    f.numeroMaglia = testo(o, "NumeroMaglia");
    f.numeroMagliaSost = intero(o, "NumeroMagliaSost");
    f.puntiSostCasa = testo(o, "PuntiSostCasa");
    f.puntiSostOspite = testo(o, "PuntiSostOspite");
    f.puntiSost2Casa = intero(o, "PuntiSost2Casa");
    f.puntiSost2Ospite = intero(o, "PuntiSost2Ospite");
    return f;
}

RefertoEvento evento(const QJsonObject& o)
{
    RefertoEvento e;
    e.azioneTipo = testo(o, "AzioneTipo");
    e.squadra = testo(o, "Squadra");
    e.possessoPallaAB = testo(o, "PossessoPallaAB");
    e.squadraSxAB = testo(o, "SquadraSxAB");
    e.puntiCasa = intero(o, "SquadraCasaPunti");
    e.puntiOspite = intero(o, "SquadraOspitePunti");
    e.azioneVars = testo(o, "AzioneVars");
    return e;
}

// Numero is kept both as a number and as the text to print. Line-ups and log events stay in
// document order.
RefertoSet setDi(const QJsonObject& o)
{
    RefertoSet s;
    s.numero = intero(o, "Numero");
    s.numeroTesto = testo(o, "Numero");
    s.goldenSet = vero(o, "SetGoldenSet");
    s.decisivo = vero(o, "SetDecisivo");
    s.dataOraInizio = testo(o, "DataOraInizio");
    s.dataOraFine = testo(o, "DataOraFine");
    s.stato = intero(o, "Stato");
    s.possessoPallaAB = testo(o, "PossessoPallaAB");
    s.squadraSxAB = testo(o, "SquadraSxAB");
    s.squadraDxAB = testo(o, "SquadraDxAB");
    s.puntiCasa = intero(o, "SquadraCasaPunti");
    s.puntiOspite = intero(o, "SquadraOspitePunti");
    s.sostituzioniCasa = intero(o, "SquadraCasaSostituzioni");
    s.sostituzioniOspite = intero(o, "SquadraOspiteSostituzioni");
    s.timeoutCasa = intero(o, "SquadraCasaTimeout");
    s.timeoutOspite = intero(o, "SquadraOspiteTimeout");
    for (const QJsonObject& f : oggetti(o, "SquadraCasaFormazione"))
        s.formazioneCasa.append(formazione(f));
    for (const QJsonObject& f : oggetti(o, "SquadraOspiteFormazione"))
        s.formazioneOspite.append(formazione(f));
    for (const QJsonObject& e : oggetti(o, "Scout"))
        s.scout.append(evento(e));
    return s;
}

// Tells a stored value from a missing or null one; an empty text counts as present.
bool presente(const QJsonObject& o, const char* chiave)
{
    const QJsonValue v = o.value(QLatin1String(chiave));
    return !v.isUndefined() && !v.isNull();
}

} // namespace

bool RefertoMembro::isRidesignato() const
{
    // A set flag or a changed shirt number means nothing on a member whose role is not L1 or L2.
    if (!isLibero())
        return false;
    if (ridesignato)
        return true;
    // Without the flag, a changed shirt number is enough. testoDi has already turned JSON null
    // into the empty text and the number 0 into "0", and both mean no change, as does the literal
    // word "null".
    return !numeroMagliaCambiato.isEmpty() && numeroMagliaCambiato != QLatin1String("0")
           && numeroMagliaCambiato != QLatin1String("null");
}

// Fields are filled one by one into a local object, which reaches the caller only when the whole
// document has been read without an exception.
RefertoGara RefertoGara::daJson(const QJsonObject& o)
{
    RefertoGara g;
    g.codice = testo(o, "Codice");
    g.numero = testo(o, "Numero");
    g.dataOra = testo(o, "DataOra");
    g.dataOraInizio = testo(o, "DataOraInizio");
    g.dataOraFine = testo(o, "DataOraFine");
    g.campionatoSerie = testo(o, "CampionatoSerie");
    g.campionatoManifestazione = testo(o, "CampionatoManifestazione");
    g.campionatoDivisione = testo(o, "CampionatoDivisione");
    g.campionatoFase = testo(o, "CampionatoFase");
    g.impiantoNome = testo(o, "ImpiantoNome");
    g.impiantoLuogo = testo(o, "ImpiantoLuogo");
    g.conCambioCampo = intero(o, "GaraConCambioCampo") == 1;
    g.cambioCampoUltimoSet = intero(o, "CambioCampoUltimoSet");
    g.squadraCasaAB = testo(o, "SquadraCasaAB");
    g.squadraOspiteAB = testo(o, "SquadraOspiteAB");
    g.squadraCasaNome = testo(o, "SquadraCasaNome");
    g.squadraOspiteNome = testo(o, "SquadraOspiteNome");
    g.squadraCasaNome2 = testo(o, "SquadraCasaNome2");
    g.squadraOspiteNome2 = testo(o, "SquadraOspiteNome2");
    g.squadraCasaPunti = intero(o, "SquadraCasaPunti");
    g.squadraOspitePunti = intero(o, "SquadraOspitePunti");
    for (const QJsonObject& m : oggetti(o, "SquadraCasaTesserati"))
        g.tesseratiCasa.append(membro(m));
    for (const QJsonObject& m : oggetti(o, "SquadraOspiteTesserati"))
        g.tesseratiOspite.append(membro(m));
    g.firmaCapitanoCasa = testo(o, "SquadraCasaFirmaCapitano");
    g.firmaCapitanoOspite = testo(o, "SquadraOspiteFirmaCapitano");
    g.firmaAllenatoreCasa = testo(o, "SquadraCasaFirmaAllenatore");
    g.firmaAllenatoreOspite = testo(o, "SquadraOspiteFirmaAllenatore");
    g.firmaPrimoArbitro = testo(o, "FirmaPrimoArbitro");
    g.firmaSecondoArbitro = testo(o, "FirmaSecondoArbitro");
    g.firmaSegnapunti = testo(o, "FirmaSegnapunti");
    g.firmaGsPrimoArbitro = testo(o, "FirmaGsPrimoArbitro");
    g.firmaGsSecondoArbitro = testo(o, "FirmaGsSecondoArbitro");
    g.firmaGsSegnapunti = testo(o, "FirmaGsSegnapunti");
    for (const QJsonObject& s : oggetti(o, "Set"))
        g.sets.append(setDi(s));
    for (const QJsonObject& x : oggetti(o, "OsservazioniDati")) {
        RefertoOsservazione oss;
        oss.goldenSet = vero(x, "GoldenSet");
        oss.numeroSet = testo(x, "NumeroSet");
        // Tested on the JSON values because the two texts below are empty for a missing score and
        // cannot show that it was missing. One score alone is not enough.
        oss.haPunti = presente(x, "PuntiCasa") && presente(x, "PuntiOspite");
        oss.puntiCasa = testo(x, "PuntiCasa");
        oss.puntiOspite = testo(x, "PuntiOspite");
        oss.orario = testo(x, "Orario");
        oss.squadraAB = testo(x, "SquadraAB");
        oss.testo = testo(x, "Testo");
        g.osservazioni.append(oss);
    }
    for (const QJsonObject& x : oggetti(o, "UfficialiGara"))
        g.ufficiali.append({ testo(x, "Ruolo"), testo(x, "Nome"), testo(x, "Matricola"), testo(x, "Comitato") });
    g.versione = testo(o, "Versione");
    g.nomeMatricola = testo(o, "NomeMatricola");
    return g;
}

namespace referto {

// The leading :: selects the file's own reader; an unqualified call would find this function and
// recurse without end.
QString testo(const QJsonObject& o, const char* chiave)
{
    return ::testo(o, chiave);
}

// Takes the list by value, so the caller's document order survives. Members with equal numbers,
// including those without one, which count as 0, keep their relative order.
QList<RefertoMembro> ordinatiPerMaglia(QList<RefertoMembro> membri)
{
    std::stable_sort(membri.begin(), membri.end(), [](const RefertoMembro& a, const RefertoMembro& b) {
        return a.numeroMagliaOrdine < b.numeroMagliaOrdine;
    });
    return membri;
}

bool haLibero(const QList<RefertoMembro>& membri)
{
    return std::any_of(membri.begin(), membri.end(), [](const RefertoMembro& m) { return m.isLibero(); });
}

int contaAtleti(const QList<RefertoMembro>& membri)
{
    return static_cast<int>(
        std::count_if(membri.begin(), membri.end(), [](const RefertoMembro& m) { return m.contaComeAtleta(); }));
}

// One libero in either team sets the limit for both, because the two halves share one grid. A
// re-designated libero counts here as well, since haLibero looks at the role alone.
int limiteRighe(const RefertoGara& gara)
{
    return (haLibero(gara.tesseratiCasa) || haLibero(gara.tesseratiOspite)) ? 13 : 15;
}

// A team exactly at the limit still fits: with a libero on the sheet, 13 athletes need no
// attachment and 14 do. Ordinary liberos are not counted, as contaComeAtleta excludes them.
bool serveAllegato(const RefertoGara& gara)
{
    const int limite = limiteRighe(gara);
    return contaAtleti(gara.tesseratiCasa) > limite || contaAtleti(gara.tesseratiOspite) > limite;
}

QList<std::pair<QString, QString>> leggiQuery(const QString& query)
{
    QList<std::pair<QString, QString>> out;
    if (query.isEmpty())
        return out;
    const auto decodifica = [](QString s) {
        // Must come before the percent decoding: an encoded plus, %2B, then survives as "+", while
        // a bare one becomes a blank.
        s.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(s.toUtf8());
    };
    for (const QString& pezzo : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "a=b=c" gives the value "b=c". A piece without one
        // becomes a key with an empty value.
        const qsizetype uguale = pezzo.indexOf(QLatin1Char('='));
        const QString k = decodifica(uguale < 0 ? pezzo : pezzo.left(uguale));
        const QString v = uguale < 0 ? QString() : decodifica(pezzo.mid(uguale + 1));
        // Keys are compared after decoding. A repeat overwrites the value in place, so
        // "a=1&b=2&a=3" gives a=3, then b=2.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& c) { return c.first == k; });
        if (it != out.end())
            it->second = v;
        else
            out.append({ k, v });
    }
    return out;
}

QString valoreQuery(const QList<std::pair<QString, QString>>& coppie, const QString& chiave)
{
    for (const auto& c : coppie)
        if (c.first == chiave)
            return c.second;
    return {};
}

// Takes the part before the blank or "T" and reverses its first three fields: "2024-05-12 18:30"
// gives "12/05/2024". The fields are moved by position and not checked as a date; fewer than three
// give the empty text.
QString dataDa(const QString& dataOra)
{
    if (dataOra.isEmpty())
        return {};
    QString t = dataOra;
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    QString data = t.section(QLatin1Char('T'), 0, 0);
    data.replace(QLatin1Char('-'), QLatin1Char('/'));
    const QStringList parti = data.split(QLatin1Char('/'));
    if (parti.size() < 3)
        return {};
    return parti[2] + QLatin1Char('/') + parti[1] + QLatin1Char('/') + parti[0];
}

// Copies the first two fields of the time as they stand, so "2024-05-12T18:30:45" gives "18:30"
// with the seconds cut, not rounded. A date without a time gives the empty text.
QString oraDa(const QString& dataOra)
{
    if (dataOra.isEmpty())
        return {};
    QString t = dataOra;
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    const QStringList parti = t.split(QLatin1Char('T'));
    if (parti.size() < 2)
        return {};
    const QStringList campi = parti[1].split(QLatin1Char(':'));
    if (campi.size() < 2)
        return {};
    return campi[0] + QLatin1Char(':') + campi[1];
}

namespace {
QDateTime dataOraLocale(QString t)
{
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    return d;
}
} // namespace

// The division drops the started minute: 18:00:00 to 19:45:30 gives 105. An end before the start
// gives a negative count or 0, and oreMinuti prints neither.
int minutiTra(const QString& inizio, const QString& fine)
{
    const QDateTime a = dataOraLocale(inizio);
    const QDateTime b = dataOraLocale(fine);
    if (!a.isValid() || !b.isValid())
        return 0;
    const qint64 ms = a.msecsTo(b);
    return static_cast<int>(ms / 60000);
}

// The minutes are written even when they are zero, so 60 gives "1 h 0 min"; the hours appear only
// from 60 minutes on.
QString oreMinuti(int minuti)
{
    if (minuti < 1)
        return {};
    const int h = minuti / 60;
    const int m = minuti % 60;
    QString out;
    if (h >= 1)
        out = QString::number(h) + QStringLiteral(" h ");
    return out + QString::number(m) + QStringLiteral(" min");
}

} // namespace referto
