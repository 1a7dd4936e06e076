/*
 * Builds a set from its database row through one RowReader, which collects the first type error
 * and returns it in place of the set.
 */
#include "models/set_gara.h"

#include "models/row_reader.h"

DbResult<SetGara> SetGara::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    SetGara s;
    // The results of these two reads are dropped: the columns are checked but not kept in the
    // model, and a bad value still fails the row.
    r.optInt(QStringLiteral("SetId"));
    r.reqInt(QStringLiteral("SetRifGara"));
    s.numero = r.reqInt(QStringLiteral("SetNumero"));
    // None stays distinct from a score of 0.
    s.puntiCasa = r.optInt(QStringLiteral("SetPuntiCasa"));
    s.puntiOspite = r.optInt(QStringLiteral("SetPuntiOspite"));
    s.squadraSxAB = r.reqText(QStringLiteral("SetSquadraSxAB"));
    s.possessoPallaAB = r.reqText(QStringLiteral("SetPossessoPallaAB"));
    s.decisivo = r.reqFlag(QStringLiteral("SetDecisivo"));
    s.terminato = r.reqFlag(QStringLiteral("SetTerminato"));
    s.stato = r.reqInt(QStringLiteral("SetStato"));
    s.dataOraInizio = r.optText(QStringLiteral("SetDataOraInizio"));
    s.dataOraFine = r.optText(QStringLiteral("SetDataOraFine"));
    s.goldenSet = r.optFlag(QStringLiteral("SetGoldenSet"));
    s.puntiSetSuccessivoCasa = r.optInt(QStringLiteral("SetPuntiSetSuccessivoCasa"));
    s.puntiSetSuccessivoOspite = r.optInt(QStringLiteral("SetPuntiSetSuccessivoOspite"));
    return r.result(std::move(s));
}
