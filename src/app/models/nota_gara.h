#pragma once
// A match note (tblNoteGara): a roster change made after the pre-match signatures.

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

struct NotaGara {
    std::optional<QString> dataOra;
    std::optional<qint64> setNumero;
    std::optional<QString> punteggio;
    std::optional<QString> cosa;   // the kind of change
    std::optional<bool> casa;
    std::optional<QString> ab;     // the team letter
    std::optional<QString> vars;   // the details

    static DbResult<NotaGara> fromMap(const QVariantMap& row);

    bool operator==(const NotaGara&) const = default;
};
