#pragma once
// One court position of a team's line-up in a set (tblFormazione). A shirt number of 0 or less
// in a substitution column counts as no substitution.

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

struct Formazione {
    std::optional<qint64> id;
    qint64 rifGara = 0;
    QString squadraAB;
    qint64 setNumero = 0;
    qint64 posizione = 0;                            // 1 to 6
    qint64 numeroMaglia = 0;                         // the starter
    std::optional<qint64> cambioNumeroMaglia;        // regular substitute
    std::optional<qint64> cambioNumeroMagliaSZ;      // exceptional substitute
    std::optional<qint64> cambioNumeroMagliaLibero;  // libero replacing this position
    std::optional<QString> cambioPunteggio;          // score when the substitute came in
    std::optional<QString> cambioPunteggio2;         // score when the starter came back
    std::optional<QString> cambioPunteggioSZ;        // score of the exceptional substitution

    static DbResult<Formazione> fromMap(const QVariantMap& row);

    // The starter came back after the regular substitution.
    bool haRientro() const;
    // The player holding the position, leaving any libero aside.
    qint64 numeroMagliaSottoLibero() const;
    // The player actually on court.
    qint64 numeroMagliaInCampo() const;

    // Each argument given (not none) replaces its field; none keeps the current value.
    Formazione copyWith(std::optional<qint64> cambioNumeroMaglia = std::nullopt,
                        std::optional<QString> cambioPunteggio = std::nullopt,
                        std::optional<QString> cambioPunteggio2 = std::nullopt) const;

    bool operator==(const Formazione&) const = default;
};
