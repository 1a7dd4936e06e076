#pragma once
// One event of a match's event log (tblScout).

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

struct Scout {
    std::optional<qint64> id;          // none for an event not yet stored
    qint64 rifGara = 0;
    QString squadraSxAB;               // letter of the team on the left
    qint64 numeroSet = 0;
    QString dataOra;                   // ISO-8601 local time
    std::optional<QString> squadra;    // "C" home, "O" away, none for both or neither
    qint64 puntiCasa = 0;
    qint64 puntiOspite = 0;
    qint64 formazioneCasaOffset = 0;   // rotation offsets, 0 to 5
    qint64 formazioneOspiteOffset = 0;
    QString possessoPallaAB;           // letter of the serving team
    QString azioneTipo;                // action code
    QString azioneVars;                // "&"-separated name=value entries; may be empty
    bool ricorsivo = false;            // undoing this event also undoes the one before

    static DbResult<Scout> fromMap(const QVariantMap& row);
    // The 14 columns keyed by name; ScoutId is null for a new event (remove it before inserting).
    QVariantMap toMap() const;
    // The value of the details entry "Ruolo", or none.
    std::optional<QString> varValore() const;

    bool operator==(const Scout&) const = default;
};
