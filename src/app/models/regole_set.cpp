/*
 * Decides when a set is won, and what the possible final results say about the number of sets. per
 * picks the points, margin and cap from the match for the kind of set, the constructor discards a
 * cap that cannot apply, and isFinito tests a score against them. The result functions work on the
 * whole list of allowed results, and isSorteggioUltimoSet combines the other two.
 */
#include "models/regole_set.h"

#include "models/row_reader.h"

#include <algorithm>

// A cap has to be above the points limit to count: with a limit of 25, a cap of 25 is dropped and
// one of 27 is kept.
RegoleSet::RegoleSet(qint64 pointLimit_, qint64 scarto_, std::optional<qint64> max_)
    : pointLimit(pointLimit_)
    , scarto(scarto_)
    , max(max_ && *max_ > pointLimit_ ? max_ : std::nullopt)
{
}

RegoleSet RegoleSet::per(const Gara& gara, bool decisivo, bool goldenSet)
{
    const qint64 scartoBase = gara.scartoVincita.value_or(2);
    // A golden set has rules of its own only when its points limit is given. Otherwise it takes
    // the limit and cap of a deciding or ordinary set below, still with its own margin if there is
    // one.
    if (goldenSet && gara.goldenSetPointLimit) {
        return RegoleSet(*gara.goldenSetPointLimit, gara.goldenSetDistanzaVincitaSet.value_or(scartoBase),
                         gara.goldenSetPointLimitMax);
    }
    const qint64 scarto = goldenSet && gara.goldenSetDistanzaVincitaSet ? *gara.goldenSetDistanzaVincitaSet
                                                                         : scartoBase;
    if (decisivo) {
        // The limit falls back to the ordinary one and then to 25, but the cap does not fall back
        // to pointLimitMax.
        const qint64 limit = gara.pointLimitUltimoSet ? *gara.pointLimitUltimoSet : gara.pointLimit.value_or(25);
        return RegoleSet(limit, scarto, gara.pointLimitMaxUltimoSet);
    }
    return RegoleSet(gara.pointLimit.value_or(25), scarto, gara.pointLimitMax);
}

RegoleSet RegoleSet::perSet(const Gara& gara, const std::optional<SetGara>& set)
{
    // With no set given, the rules of an ordinary set apply.
    const bool decisivo = set && set->decisivo;
    const bool golden = set && set->goldenSet.value_or(false);
    return per(gara, decisivo, golden);
}

bool RegoleSet::isFinito(qint64 puntiCasa, qint64 puntiOspite) const
{
    // A tie must be ruled out first, since with a margin of 0 a score of 25-25 would pass the
    // final comparison.
    if (puntiCasa == puntiOspite)
        return false;
    const qint64 high = std::max(puntiCasa, puntiOspite);
    const qint64 low = std::min(puntiCasa, puntiOspite);
    // The winner needs the limit or the loser's points plus the margin, whichever is higher. With
    // limit 25 and margin 2, 25-24 has target 26 and goes on, while 26-24 ends the set.
    qint64 target = std::max(pointLimit, low + scarto);
    // The cap overrides the margin: with a cap of 27, 27-26 would need 28, so the target drops to
    // 27 and the set ends. Once the loser has reached the cap, a lead of one point is enough.
    if (max && target > *max)
        target = low < *max ? *max : low + 1;
    return high >= target;
}

QString RegoleSet::toString() const
{
    QString s = QStringLiteral("RegoleSet(%1, scarto %2").arg(pointLimit).arg(scarto);
    if (max)
        s += QStringLiteral(", max %1").arg(*max);
    return s + QLatin1Char(')');
}

DbResult<TipoRisultato> TipoRisultato::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    TipoRisultato t;
    r.reqInt(QStringLiteral("TipoRisultatoRifGara"));
    t.setCasa = r.reqInt(QStringLiteral("TipoRisultatoSetCasa"));
    t.setOspite = r.reqInt(QStringLiteral("TipoRisultatoSetOspite"));
    return r.result(t);
}

bool TipoRisultato::isSetObbligatori(const QList<TipoRisultato>& risultati)
{
    if (risultati.isEmpty())
        return false;
    // Equal totals in every result mean that the number of sets is fixed: 3 and 3 give true, 3 and
    // 5 give false.
    const qint64 first = risultati.first().totale();
    return std::all_of(risultati.begin(), risultati.end(),
                       [first](const TipoRisultato& t) { return t.totale() == first; });
}

qint64 TipoRisultato::ultimoSetPossibile(const QList<TipoRisultato>& risultati)
{
    qint64 best = 0;
    for (const TipoRisultato& t : risultati)
        best = std::max(best, t.totale());
    return best;
}

bool TipoRisultato::isSorteggioUltimoSet(const QList<TipoRisultato>& risultati, bool conCambioCampo)
{
    // With court changes on, a fixed even total is the one case that gives false. An empty list
    // counts as not fixed, so it gives true.
    return conCambioCampo && (!isSetObbligatori(risultati) || ultimoSetPossibile(risultati) % 2 != 0);
}
