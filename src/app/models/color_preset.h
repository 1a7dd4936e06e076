#pragma once
// A saved combination of the ten colours of the live court (tblColorPreset).

#include "core/database/db_result.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

struct ColorPreset {
    std::optional<qint64> id;  // none until stored
    QString nome;
    QString campoEsterno;
    QString campo;
    QString squadraA;
    QString testoSquadraA;
    QString squadraB;
    QString testoSquadraB;
    QString liberoA;
    QString liberoB;
    QString testoLiberoA;
    QString testoLiberoB;

    static DbResult<ColorPreset> fromMap(const QVariantMap& row);
    // The row keyed by column name; ColorPresetId only when present.
    QVariantMap toMap() const;
    // The sample: team A, libero A, team B, libero B, court, area around the court.
    QList<QColor> swatchColors() const;
    // The ten settings keys with this preset's colours.
    QMap<QString, QString> toColorMap() const;
    // Each colour equals the setting of the same key once both are normalised.
    bool matchesColors(const QMap<QString, QString>& settings) const;
    // A new preset named `nome` with the colours of `settings` (defaults for missing keys).
    static ColorPreset fromCurrentColors(const QString& nome, const QMap<QString, QString>& settings);

    bool operator==(const ColorPreset&) const = default;
};
