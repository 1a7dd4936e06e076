#pragma once
// One set of a match (tblSet).

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

struct SetGara {
    qint64 numero = 0;                // from 1
    std::optional<qint64> puntiCasa;
    std::optional<qint64> puntiOspite;
    QString squadraSxAB;              // letter of the team on the left
    QString possessoPallaAB;          // letter of the serving team
    bool decisivo = false;            // the deciding set
    bool terminato = false;
    qint64 stato = 0;                 // 0 not started, 1 in play, 2 finished
    std::optional<QString> dataOraInizio;
    std::optional<QString> dataOraFine;
    std::optional<bool> goldenSet;
    std::optional<qint64> puntiSetSuccessivoCasa;   // carried into the next set
    std::optional<qint64> puntiSetSuccessivoOspite;

    static DbResult<SetGara> fromMap(const QVariantMap& row);

    bool operator==(const SetGara&) const = default;
};
