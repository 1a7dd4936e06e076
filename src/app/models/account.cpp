/*
 * Builds an Account from one tblAccount row: a single RowReader reads the columns and its result()
 * hands over the finished model.
 */
#include "models/account.h"

#include "models/row_reader.h"

DbResult<Account> Account::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Account a;
    // AccountId has no field in the model, so the value read is dropped.
    r.optInt(QStringLiteral("AccountId"));
    a.username = r.optText(QStringLiteral("AccountUsername"));
    a.password = r.optText(QStringLiteral("AccountPassword"));
    a.descrizione = r.optText(QStringLiteral("AccountDescrizione"));
    a.valido = r.reqInt(QStringLiteral("AccountValido"));
    a.utenteId = r.optInt(QStringLiteral("AccountUtenteId"));
    return r.result(std::move(a));
}
