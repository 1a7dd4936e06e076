#pragma once
// The rules of one set (points to win, winning margin, optional cap) and the final results a
// match may end with.

#include "core/database/db_result.h"
#include "models/gara.h"
#include "models/set_gara.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

struct RegoleSet {
    qint64 pointLimit = 25;
    qint64 scarto = 2;
    std::optional<qint64> max;  // kept only when greater than the point limit

    RegoleSet() = default;
    RegoleSet(qint64 pointLimit, qint64 scarto, std::optional<qint64> max = std::nullopt);

    static RegoleSet per(const Gara& gara, bool decisivo, bool goldenSet);
    static RegoleSet perSet(const Gara& gara, const std::optional<SetGara>& set);

    // Whether that score ends the set.
    bool isFinito(qint64 puntiCasa, qint64 puntiOspite) const;
    QString toString() const;

    bool operator==(const RegoleSet&) const = default;
};

struct TipoRisultato {
    qint64 setCasa = 0;
    qint64 setOspite = 0;

    static DbResult<TipoRisultato> fromMap(const QVariantMap& row);
    qint64 totale() const { return setCasa + setOspite; }

    // Every result has the same number of sets (false for an empty list).
    static bool isSetObbligatori(const QList<TipoRisultato>& risultati);
    // The number of the last set that can be played (0 for an empty list).
    static qint64 ultimoSetPossibile(const QList<TipoRisultato>& risultati);
    // Whether a coin toss is needed before the last set.
    static bool isSorteggioUltimoSet(const QList<TipoRisultato>& risultati, bool conCambioCampo);

    bool operator==(const TipoRisultato&) const = default;
};
