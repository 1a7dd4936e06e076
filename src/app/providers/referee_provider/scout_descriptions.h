#pragma once
// One-line Italian descriptions of the events of the log, for the footer and the chronology.
// Plain functions of the event: no database, no state.

#include "models/scout.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The description of one event. `casaAB` is the match's `GaraSquadraCasaAB` as stored (may be
// absent: the side codes are then shown as they are).
QString scoutToString(const Scout& scout, const std::optional<QString>& casaAB);

// The words for the person of a personal sanction (AV, PE, ES, SQ), from the event's details.
QString descSanzionePersonale(const QString& dettagli);

namespace ScoutDettagli {
// The details read as a URL query: pairs joined by "&", key and value split at the first "=",
// both percent-decoded; an empty text gives no pairs.
QList<QPair<QString, QString>> leggi(const QString& dettagli);
// The first value of `chiave`, or none.
std::optional<QString> valore(const QString& dettagli, const QString& chiave);
// The value of `chiave` as a whole number; none when absent or not a whole number.
std::optional<qint64> numero(const QString& dettagli, const QString& chiave);
} // namespace ScoutDettagli
