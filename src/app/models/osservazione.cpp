/*
 * Converts observations to and from database rows, and turns a typed time into a fixed form.
 * fromMap and toMap work on the same nine column names, so a change to one has to be matched in
 * the other. The time check stands apart: neither conversion calls it, so toMap writes dataOra
 * just as the struct holds it.
 */
#include "models/osservazione.h"

#include "models/row_reader.h"

DbResult<Osservazione> Osservazione::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Osservazione o;
    o.id = r.optInt(QStringLiteral("OsservazioneId"));
    o.rifGara = r.reqInt(QStringLiteral("OsservazioneRifGara"));
    o.numeroSet = r.optInt(QStringLiteral("OsservazioneNumeroSet"));
    o.dataOra = r.asText(QStringLiteral("OsservazioneDataOra"));
    o.squadraAB = r.optText(QStringLiteral("OsservazioneSquadraAB"));
    o.puntiCasa = r.optInt(QStringLiteral("OsservazionePuntiCasa"));
    o.puntiOspite = r.optInt(QStringLiteral("OsservazionePuntiOspite"));
    o.testo = r.optText(QStringLiteral("OsservazioneTesto"));
    o.goldenSet = r.optFlag(QStringLiteral("OsservazioneGoldenSet"));
    return r.result(std::move(o));
}

QVariantMap Osservazione::toMap() const
{
    // An empty optional becomes an invalid QVariant under its key, so the map has the same nine
    // keys for every observation.
    auto opt = [](const auto& o) { return o ? QVariant(*o) : QVariant(); };
    QVariantMap m;
    m.insert(QStringLiteral("OsservazioneId"), opt(id));
    m.insert(QStringLiteral("OsservazioneRifGara"), rifGara);
    m.insert(QStringLiteral("OsservazioneNumeroSet"), opt(numeroSet));
    m.insert(QStringLiteral("OsservazioneDataOra"), opt(dataOra));
    m.insert(QStringLiteral("OsservazioneSquadraAB"), opt(squadraAB));
    m.insert(QStringLiteral("OsservazionePuntiCasa"), opt(puntiCasa));
    m.insert(QStringLiteral("OsservazionePuntiOspite"), opt(puntiOspite));
    m.insert(QStringLiteral("OsservazioneTesto"), opt(testo));
    // The shared helper would store a bool here, so the flag is turned into an integer by hand,
    // with unset kept apart from 0.
    m.insert(QStringLiteral("OsservazioneGoldenSet"),
             goldenSet ? QVariant(qint64(*goldenSet ? 1 : 0)) : QVariant());
    return m;
}

std::optional<QString> Osservazione::normalizzaOra(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QString hours;
    QString minutes;
    // A colon must give exactly two parts: "7:5" splits into 7 and 5, while "7:05:00" gives three
    // and is refused.
    if (t.contains(QLatin1Char(':'))) {
        const QStringList parts = t.split(QLatin1Char(':'));
        if (parts.size() != 2)
            return std::nullopt;
        hours = parts.at(0);
        minutes = parts.at(1);
    } else if (t.size() <= 2) {
        hours = t;
        minutes = QStringLiteral("0");
    } else if (t.size() <= 4) {
        // The last two characters are the minutes, so "930" splits into 9 and 30, and "1245" into
        // 12 and 45.
        hours = t.left(t.size() - 2);
        minutes = t.right(2);
    } else {
        return std::nullopt;
    }
    // Accepts one or two ASCII digits. Signs, inner spaces and the empty part of "7:" are refused
    // here, so the toInt calls below cannot fail or give a negative number, and only upper bounds
    // are left to check.
    auto digits = [](const QString& s) {
        if (s.isEmpty() || s.size() > 2)
            return false;
        for (QChar c : s) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        return true;
    };
    if (!digits(hours) || !digits(minutes))
        return std::nullopt;
    const int h = hours.toInt();
    const int m = minutes.toInt();
    if (h > 23 || m > 59)
        return std::nullopt;
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}
