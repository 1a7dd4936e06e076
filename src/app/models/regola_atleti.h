#pragma once
// An athlete age rule of a match (tblRegolaAtleti).

#include "core/database/db_result.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

struct RegolaAtleti {
    bool tipoUnder = false;  // true: born in or after `anno`; false: born in or before it
    qint64 anno = 0;
    std::optional<qint64> minimoAReferto;
    std::optional<qint64> sempreInCampo;
    std::optional<qint64> massimoAReferto;
    std::optional<qint64> massimoInCampo;
    std::optional<qint64> tipoBlocco;  // bit 1: blocks on the scoresheet, bit 2: blocks on court

    static DbResult<RegolaAtleti> fromMap(const QVariantMap& row);

    // "Under 16 (>= 2009): Min 2 a referto"; the age from the season of `dataGara` when given.
    QString getDescrizione(const std::optional<QDateTime>& dataGara, bool includiInCampo = false) const;

    bool operator==(const RegolaAtleti&) const = default;
};
