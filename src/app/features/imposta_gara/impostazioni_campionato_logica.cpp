/*
 * Converts between the stored values of a match and the texts and choices of its settings form.
 * Field texts are read through `numero`, which yields nothing when there is no whole number; its
 * callers then choose a default, zero or no limit, so a half-filled form still gives usable
 * values. `mappaImpostazioni` gathers them into one map keyed by column, while the golden-set
 * values go separately through `goldenSet`. Result pairs are written as "3-1" both for display and
 * for comparison with the presets.
 */
#include "features/imposta_gara/impostazioni_campionato_logica.h"

#include "providers/imposta_gara_state.h"

#include <QSet>

#include <algorithm>

namespace CampionatoLogica {

namespace {

QString coppia(qint64 casa, qint64 ospite)
{
    return QString::number(casa) + QLatin1Char('-') + QString::number(ospite);
}

// Surrounding blanks are ignored; empty text, stray characters and numbers beyond the 64-bit range
// all count as no number.
std::optional<qint64> numero(const QString& testo)
{
    bool ok = false;
    const qint64 n = testo.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

QString determineTipoRisultato(const QList<TipoRisultato>& stored)
{
    // Comparing sets of keys ignores order and repeats: stored 3-1, 3-0, 3-1 equals a preset of
    // 3-0 and 3-1, while 3-0 alone does not.
    QSet<QString> memorizzati;
    for (const TipoRisultato& t : stored)
        memorizzati.insert(coppia(t.setCasa, t.setOspite));
    for (const PresetTipoRisultato& p : presetTipiRisultato()) {
        QSet<QString> risultati;
        for (const auto& [casa, ospite] : p.risultati)
            risultati.insert(coppia(casa, ospite));
        // Without the empty check, a preset listing no results would be taken for a match that has
        // none stored.
        if (!memorizzati.isEmpty() && risultati == memorizzati)
            return p.nome;
    }
    return presetTipiRisultato().first().nome;
}

int getPresetIndex(const QString& nome)
{
    const auto& presets = presetTipiRisultato();
    for (int i = 0; i < presets.size(); ++i)
        if (presets.at(i).nome == nome)
            return i;
    return 0;
}

QString descrizioneMax(std::optional<qint64> max, qint64 limite)
{
    // A cap equal to the limit counts as none: with limit 25, 25 gives "Nessun limite" and 27
    // gives "27".
    if (!max || *max <= limite)
        return QStringLiteral("Nessun limite");
    return QString::number(*max);
}

QString testoMax(std::optional<qint64> max)
{
    // A stored 0 shows as an empty field, and `valoreMax` reads an empty field back as 0.
    if (!max || *max < 1)
        return QString();
    return QString::number(*max);
}

qint64 valoreMax(const QString& testo)
{
    return numero(testo).value_or(0);
}

std::optional<qint64> maxBattutePerTurnoValue(const QString& testo)
{
    const auto n = numero(testo);
    if (!n || *n < 1)
        return std::nullopt;
    return n;
}

QList<qint64> intervallo(qint64 minimo)
{
    QList<qint64> out;
    for (qint64 i = minimo; i <= 30; ++i)
        out.append(i);
    return out;
}

QList<qint64> scelte(qint64 minimo, qint64 valore)
{
    QList<qint64> out = intervallo(minimo);
    // Keeps the current value selectable: with minimum 6, a value of 4 is sorted before the 6 and
    // 35 after the 30.
    if (!out.contains(valore)) {
        out.append(valore);
        std::sort(out.begin(), out.end());
    }
    return out;
}

qint64 numeroODefault(const QString& testo, qint64 predefinito)
{
    return numero(testo).value_or(predefinito);
}

QString risultatiPossibili(QList<std::pair<qint64, qint64>> risultati)
{
    std::stable_sort(risultati.begin(), risultati.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList testi;
    for (const auto& [casa, ospite] : risultati)
        testi << coppia(casa, ospite);
    return testi.join(QStringLiteral("  "));
}

QString risultatiPossibili(const QList<TipoRisultato>& risultati)
{
    QList<std::pair<qint64, qint64>> coppie;
    for (const TipoRisultato& t : risultati)
        coppie.append({t.setCasa, t.setOspite});
    return risultatiPossibili(coppie);
}

QVariantMap mappaImpostazioni(const Valori& v)
{
    QVariantMap m;
    m.insert(QStringLiteral("GaraCampionatoSerie"), v.campionato.trimmed().toUpper());
    m.insert(QStringLiteral("GaraCampionatoNome"), v.dettaglio.trimmed().toUpper());
    m.insert(QStringLiteral("GaraPointLimit"), numeroODefault(v.pointLimit, kPointLimit));
    m.insert(QStringLiteral("GaraPointLimitUltimoSet"), numeroODefault(v.ultimoSet, kUltimoSet));
    m.insert(QStringLiteral("GaraScartoVincita"), numeroODefault(v.scartoVincita, kScartoVincita));
    m.insert(QStringLiteral("GaraCambioCampoUltimoSet"), numeroODefault(v.cambioCampo, kCambioCampo));
    const auto battute = maxBattutePerTurnoValue(v.maxBattute);
    // A null of integer type keeps the column in the map, so a cleared limit is passed on instead
    // of being left out.
    m.insert(QStringLiteral("GaraMaxBattutePerTurno"),
             battute ? QVariant(*battute) : QVariant(QMetaType::fromType<qint64>()));
    m.insert(QStringLiteral("GaraMaxSostituzioni"), numeroODefault(v.maxSostituzioni, kMaxSostituzioni));
    m.insert(QStringLiteral("GaraMaxTimeout"), numeroODefault(v.maxTimeout, kMaxTimeout));
    m.insert(QStringLiteral("GaraMaxLiberi"), v.maxLiberi);
    m.insert(QStringLiteral("GaraMaxGiocatori"), v.maxGiocatori);
    m.insert(QStringLiteral("GaraMaxGiocatori1"), v.maxGiocatori1);
    m.insert(QStringLiteral("GaraMaxGiocatori2"), v.maxGiocatori2);
    // An absent option leaves its key out of the map; a present but empty text writes 0.
    if (v.pointLimitMax)
        m.insert(QStringLiteral("GaraPointLimitMax"), valoreMax(*v.pointLimitMax));
    if (v.ultimoSetMax)
        m.insert(QStringLiteral("GaraPointLimitMaxUltimoSet"), valoreMax(*v.ultimoSetMax));
    if (v.gsPointLimitMax)
        m.insert(QStringLiteral("GaraGoldenSetPointLimitMax"), valoreMax(*v.gsPointLimitMax));
    return m;
}

GoldenSetDaSalvare goldenSet(bool attivo, const QString& pointLimit, const QString& scarto, const QString& cambioCampo)
{
    if (!attivo)
        return {};
    return {true, numeroODefault(pointLimit, kGsPointLimit), numeroODefault(scarto, kGsScarto),
            numeroODefault(cambioCampo, kGsCambioCampo)};
}

MaxGiocatori alzaAiMinimi(qint64 maxLiberi, MaxGiocatori v)
{
    // Values are raised but not lowered: one libero with 4, 5, 5 gives 6, 7, 5, the last untouched
    // because it takes two liberi.
    v.g = std::max(v.g, kMaxGiocatori);
    if (maxLiberi >= 1)
        v.g1 = std::max(v.g1, kMaxGiocatori1);
    if (maxLiberi >= 2)
        v.g2 = std::max(v.g2, kMaxGiocatori2);
    return v;
}

CifreValidator::CifreValidator(std::optional<int> massimo, QObject* parent)
    : QValidator(parent)
    , m_massimo(massimo)
{
}

QValidator::State CifreValidator::validate(QString& input, int& pos) const
{
    QString cifre;
    int nuovaPos = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            cifre.append(c);
            // Counts the digits kept before the cursor: "1a2" with the cursor after the "a"
            // becomes "12" with the cursor at 1.
            if (i < pos)
                ++nuovaPos;
        }
    }
    if (m_massimo && !cifre.isEmpty()) {
        bool ok = false;
        const qint64 n = cifre.toLongLong(&ok);
        // A number too long to convert is refused like one above the maximum. Empty text skips
        // this test, so the field can be cleared.
        if (!ok || n > *m_massimo)
            return Invalid;
    }
    input = cifre;
    pos = nuovaPos;
    return Acceptable;
}

} // namespace CampionatoLogica
