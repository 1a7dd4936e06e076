/*
 * Builds a queue entry from its database row and gives it a one-line text form that leaves out the
 * payload and the error text.
 */
#include "models/sincro.h"

#include "models/row_reader.h"

DbResult<Sincro> Sincro::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Sincro s;
    s.id = r.optInt(QStringLiteral("SincroId"));
    s.rifGara = r.reqInt(QStringLiteral("SincroRifGara"));
    // asText accepts numbers as well as text, and a missing time becomes an empty string without
    // an error.
    s.dataOra = r.asText(QStringLiteral("SincroDataOra")).value_or(QString());
    s.dati = r.optText(QStringLiteral("SincroDati"));
    // Must be present and whole, although its value is not kept.
    r.reqInt(QStringLiteral("SincroInElaborazione"));
    s.dataOraFineElaborazione = r.asText(QStringLiteral("SincroDataOraFineElaborazione"));
    s.tentativo = r.reqInt(QStringLiteral("SincroTentativo"));
    s.error = r.optText(QStringLiteral("SincroError"));
    r.optInt(QStringLiteral("SincroProgressivo"));
    // Missing counts as not completed; a value of another type fails the row.
    s.completata = r.optInt(QStringLiteral("SincroCompletata")).value_or(0) == 1;
    return r.result(std::move(s));
}

QString Sincro::toString() const
{
    return QStringLiteral("Sincro(id: %1, gara: %2, completata: %3, tentativo: %4)")
        .arg(id ? QString::number(*id) : QStringLiteral("null"))
        .arg(rifGara)
        .arg(completata ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(tentativo);
}
