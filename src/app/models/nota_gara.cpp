/*
 * Builds a match note from a database row: one RowReader reads the columns in turn, and its result
 * call decides what the caller gets.
 */
#include "models/nota_gara.h"

#include "models/row_reader.h"

DbResult<NotaGara> NotaGara::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    NotaGara n;
    // These three columns are read but their values are not kept, since NotaGara has no fields for
    // them.
    r.optInt(QStringLiteral("NoteGaraId"));
    r.reqInt(QStringLiteral("NoteGaraRifGara"));
    r.reqInt(QStringLiteral("NoteGaraRifUtente"));
    n.dataOra = r.optText(QStringLiteral("NoteGaraDataOra"));
    n.setNumero = r.optInt(QStringLiteral("NoteGaraSetNumero"));
    n.punteggio = r.optText(QStringLiteral("NoteGaraPunteggio"));
    n.cosa = r.optText(QStringLiteral("NoteGaraCosa"));
    n.casa = r.optFlag(QStringLiteral("NoteGaraCasa"));
    n.ab = r.optText(QStringLiteral("NoteGaraAB"));
    n.vars = r.optText(QStringLiteral("NoteGaraVars"));
    return r.result(std::move(n));
}
