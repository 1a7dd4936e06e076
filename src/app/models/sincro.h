#pragma once
// One row of the synchronisation queue (tblSincro). Times are kept as the decimal text of the
// stored numbers (seconds for the queueing time, milliseconds for the attempt's end).

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

struct Sincro {
    std::optional<qint64> id;
    qint64 rifGara = 0;
    QString dataOra;
    std::optional<QString> dati;
    std::optional<QString> dataOraFineElaborazione;
    qint64 tentativo = 0;
    std::optional<QString> error;
    bool completata = false;

    static DbResult<Sincro> fromMap(const QVariantMap& row);
    QString toString() const;

    bool operator==(const Sincro&) const = default;
};
