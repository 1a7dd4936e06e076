#pragma once
// The saved portal account of a platform (tblAccount). `password` is the enciphered password as
// the session sends it; at rest the column holds it protected for this user, so build the model
// from DatabaseHelper::rowMap, which opens the protected value.

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

struct Account {
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> descrizione;
    qint64 valido = 0;               // only 1 is a valid account
    std::optional<qint64> utenteId;  // the portal's user id

    static DbResult<Account> fromMap(const QVariantMap& row);

    bool operator==(const Account&) const = default;
};
