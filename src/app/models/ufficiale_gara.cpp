/*
 * Builds a match official from its database row, checking more columns than the model keeps.
 */
#include "models/ufficiale_gara.h"

#include "models/row_reader.h"

DbResult<UfficialeGara> UfficialeGara::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    UfficialeGara u;
    // Reads without an assignment only check the column: a wrong type fails the row, but the value
    // does not reach the model.
    r.optInt(QStringLiteral("UfficialeGaraId"));
    r.reqInt(QStringLiteral("UfficialeGaraRifGara"));
    u.nome = r.reqText(QStringLiteral("UfficialeGaraNome"));
    // The role is taken as it is, with no check against the known codes.
    u.ruolo = r.reqText(QStringLiteral("UfficialeGaraRuolo"));
    u.matricola = r.reqText(QStringLiteral("UfficialeGaraMatricola"));
    u.comitato = r.reqText(QStringLiteral("UfficialeGaraComitato"));
    r.reqInt(QStringLiteral("UfficialeGaraSJ"));
    r.optText(QStringLiteral("UfficialeGaraPasswordCrypt"));
    r.optText(QStringLiteral("UfficialeGaraInfoCertAlias"));
    r.optText(QStringLiteral("UfficialeGaraInfoCertPin"));
    return r.result(std::move(u));
}
