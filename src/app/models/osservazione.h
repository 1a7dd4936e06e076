#pragma once
// One observation written on the scoresheet (tblOsservazione).

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

struct Osservazione {
    std::optional<qint64> id;          // none for an observation not yet stored
    qint64 rifGara = 0;
    std::optional<qint64> numeroSet;
    std::optional<QString> dataOra;    // "HH:MM"
    std::optional<QString> squadraAB;
    std::optional<qint64> puntiCasa;
    std::optional<qint64> puntiOspite;
    std::optional<QString> testo;
    std::optional<bool> goldenSet;     // written during the golden set

    static DbResult<Osservazione> fromMap(const QVariantMap& row);
    // The 9 columns keyed by name; OsservazioneGoldenSet as null, 1 or 0.
    QVariantMap toMap() const;
    // A typed time as "HH:MM", or none when the text is not a time ("9" -> "09:00",
    // "930" -> "09:30", " 7:5 " -> "07:05").
    static std::optional<QString> normalizzaOra(const QString& text);

    bool operator==(const Osservazione&) const = default;
};
