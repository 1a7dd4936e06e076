/*
 * Converts an event between its database row and the struct, and picks one entry out of its
 * details text. fromMap and toMap use the same column names and integer flag form, so a map
 * written by one can be read by the other; a renamed column must change in both.
 */
#include "models/scout.h"

#include "models/row_reader.h"

// The optional columns are ScoutId and ScoutSquadra; a null in another column, or a wrong type in
// one of them, fails the whole row.
DbResult<Scout> Scout::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Scout s;
    s.id = r.optInt(QStringLiteral("ScoutId"));
    s.rifGara = r.reqInt(QStringLiteral("ScoutRifGara"));
    s.squadraSxAB = r.reqText(QStringLiteral("ScoutSquadraSxAB"));
    s.numeroSet = r.reqInt(QStringLiteral("ScoutNumeroSet"));
    s.dataOra = r.reqText(QStringLiteral("ScoutDataOra"));
    s.squadra = r.optText(QStringLiteral("ScoutSquadra"));
    s.puntiCasa = r.reqInt(QStringLiteral("ScoutPuntiCasa"));
    s.puntiOspite = r.reqInt(QStringLiteral("ScoutPuntiOspite"));
    s.formazioneCasaOffset = r.reqInt(QStringLiteral("ScoutFormazioneCasaOffset"));
    s.formazioneOspiteOffset = r.reqInt(QStringLiteral("ScoutFormazioneOspiteOffset"));
    s.possessoPallaAB = r.reqText(QStringLiteral("ScoutPossessoPallaAB"));
    s.azioneTipo = r.reqText(QStringLiteral("ScoutAzioneTipo"));
    s.azioneVars = r.reqText(QStringLiteral("ScoutAzioneVars"));
    s.ricorsivo = r.reqFlag(QStringLiteral("ScoutRicorsivo"));
    return r.result(std::move(s));
}

QVariantMap Scout::toMap() const
{
    // An empty optional becomes an invalid QVariant, which RowReader treats as missing.
    auto opt = [](const auto& o) { return o ? QVariant(*o) : QVariant(); };
    QVariantMap m;
    m.insert(QStringLiteral("ScoutId"), opt(id));
    m.insert(QStringLiteral("ScoutRifGara"), rifGara);
    m.insert(QStringLiteral("ScoutSquadraSxAB"), squadraSxAB);
    m.insert(QStringLiteral("ScoutNumeroSet"), numeroSet);
    m.insert(QStringLiteral("ScoutDataOra"), dataOra);
    m.insert(QStringLiteral("ScoutSquadra"), opt(squadra));
    m.insert(QStringLiteral("ScoutPuntiCasa"), puntiCasa);
    m.insert(QStringLiteral("ScoutPuntiOspite"), puntiOspite);
    m.insert(QStringLiteral("ScoutFormazioneCasaOffset"), formazioneCasaOffset);
    m.insert(QStringLiteral("ScoutFormazioneOspiteOffset"), formazioneOspiteOffset);
    m.insert(QStringLiteral("ScoutPossessoPallaAB"), possessoPallaAB);
    m.insert(QStringLiteral("ScoutAzioneTipo"), azioneTipo);
    m.insert(QStringLiteral("ScoutAzioneVars"), azioneVars);
    // Written as an integer because reqFlag rejects a bool variant.
    m.insert(QStringLiteral("ScoutRicorsivo"), qint64(ricorsivo ? 1 : 0));
    return m;
}

// The first matching entry wins and the name is case-sensitive. Only the first "=" separates name
// from value: "A=1&Ruolo=L=2" gives "L=2". An entry without "=" is skipped, while "Ruolo=" gives
// an empty text rather than none.
std::optional<QString> Scout::varValore() const
{
    for (const QString& entry : azioneVars.split(QLatin1Char('&'))) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (entry.left(eq) == QLatin1String("Ruolo"))
            return entry.mid(eq + 1);
    }
    return std::nullopt;
}
