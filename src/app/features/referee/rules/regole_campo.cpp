/*
 * Tells whether the athletes now on court break the age rules or the mixed-team limits.
 * calcolaStatoRegole first narrows the team to those whose shown shirt is on court, then counts
 * them by birth year for each rule and by sex for the mixed limits, and gathers the result in two
 * flags. The smaller functions hold the single decisions, so other callers can ask them alone.
 */
#include "features/referee/rules/regole_campo.h"

namespace RegoleCampo {

namespace {

std::optional<int> intero(const QString& testo)
{
    bool ok = false;
    // Text that is not a whole number, or does not fit an int, gives none instead of 0.
    const int v = testo.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

std::optional<int> annoNascitaInt(const std::optional<QString>& data)
{
    if (!data)
        return std::nullopt;
    if (data->contains(QLatin1Char('/'))) {
        const QStringList parti = data->split(QLatin1Char('/'));
        return parti.size() == 3 ? intero(parti.at(2)) : std::nullopt;
    }
    if (data->contains(QLatin1Char('-'))) {
        const QStringList parti = data->split(QLatin1Char('-'));
        // A time stays inside the third part, so "2009-05-03T00:00:00" still splits into three and
        // gives 2009.
        return parti.size() == 3 ? intero(parti.at(0)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QDateTime> dataGara(const Gara& gara)
{
    if (!gara.dataOra || gara.dataOra->trimmed().isEmpty())
        return std::nullopt;
    const QString t = gara.dataOra->trimmed();
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        const QDate solo = QDate::fromString(t.left(10), Qt::ISODate);
        // A bare date counts as midnight. The length test keeps out a longer text whose time could
        // not be read, which gives none instead of its date alone.
        if (solo.isValid() && t.size() == 10)
            d = QDateTime(solo, QTime(0, 0));
    }
    return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

int annoStagione(const QDate& data)
{
    // October 2024 and March 2025 both give 2025, so an athlete's category holds through the
    // season.
    return data.month() <= 6 ? data.year() : data.year() + 1;
}

QSet<qint64> maglieInCampo(const QList<Formazione>& righe)
{
    QSet<qint64> out;
    for (const Formazione& f : righe) {
        if (f.numeroMaglia >= 1)
            out.insert(f.numeroMagliaInCampo());
    }
    return out;
}

QList<AtletaConPersona> atletiInCampo(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe)
{
    const QSet<qint64> inCampo = maglieInCampo(righe);
    QList<AtletaConPersona> out;
    for (const AtletaConPersona& a : atleti) {
        const auto m = a.magliaEffettiva();
        if (m && inCampo.contains(*m))
            out.append(a);
    }
    return out;
}

std::optional<qint64> limiteInCampo(const RegolaAtleti& regola)
{
    const std::optional<qint64> limite = regola.tipoUnder ? regola.sempreInCampo : regola.massimoInCampo;
    // A maximum of 0 therefore means no limit, not that nobody may play.
    if (!limite || *limite < 1)
        return std::nullopt;
    return limite;
}

bool rientra(const RegolaAtleti& regola, int annoNascita)
{
    return regola.tipoUnder ? annoNascita >= regola.anno : annoNascita <= regola.anno;
}

bool bloccaInCampo(const RegolaAtleti& regola)
{
    const qint64 tipo = regola.tipoBlocco.value_or(0);
    return tipo == 2 || tipo == 3;
}

bool regoleMistoAttive(const Gara& gara)
{
    // The flag's presence switches the limits on; its value only says whether breaking them blocks
    // play.
    return gara.campionatoDivisione == QStringLiteral("X") && gara.regoleMistoBloccante.has_value();
}

StatoRegoleSquadra calcolaStatoRegole(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe,
                                      const Gara& gara, const QList<RegolaAtleti>& regole)
{
    StatoRegoleSquadra stato;
    const QList<AtletaConPersona> inCampo = atletiInCampo(atleti, righe);
    auto rotta = [&stato](bool blocca) {
        stato.violazione = true;
        // Accumulates, so a later rule that does not block cannot clear an earlier one that does.
        stato.bloccante = stato.bloccante || blocca;
    };
    for (const RegolaAtleti& r : regole) {
        const auto limite = limiteInCampo(r);
        if (!limite)
            continue;
        qint64 conta = 0;
        for (const AtletaConPersona& a : inCampo) {
            const auto anno = annoNascitaInt(a.personaDataNascita);
            // An athlete without a readable birth year counts for no rule, so he does not help to
            // reach an Under minimum.
            if (anno && rientra(r, *anno))
                ++conta;
        }
        // With a limit of 2, an Under rule is broken by 1 athlete and an Over rule by 3; exactly 2
        // keeps both.
        if (r.tipoUnder ? conta < *limite : conta > *limite)
            rotta(bloccaInCampo(r));
    }
    if (regoleMistoAttive(gara)) {
        qint64 f = 0;
        qint64 m = 0;
        for (const AtletaConPersona& a : inCampo) {
            if (a.personaSesso == QStringLiteral("F"))
                ++f;
            else if (a.personaSesso == QStringLiteral("M"))
                ++m;
        }
        // Each limit is optional and an absent one is not checked.
        const bool rotto = (gara.regoleMistoInCampoMinF && f < *gara.regoleMistoInCampoMinF)
            || (gara.regoleMistoInCampoMaxF && f > *gara.regoleMistoInCampoMaxF)
            || (gara.regoleMistoInCampoMinM && m < *gara.regoleMistoInCampoMinM)
            || (gara.regoleMistoInCampoMaxM && m > *gara.regoleMistoInCampoMaxM);
        // The flag has a value here because regoleMistoAttive requires it.
        if (rotto)
            rotta(*gara.regoleMistoBloccante);
    }
    return stato;
}

} // namespace RegoleCampo
