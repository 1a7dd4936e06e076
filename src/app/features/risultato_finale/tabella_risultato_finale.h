#pragma once
// The final result in the layout of the paper result box: team A's columns on the left, team B's
// mirrored on the right, one row per set with its number and duration in the middle, the totals,
// the match's start, end and duration, and the winner. With `mostraGoldenSet` the same box for
// the golden set alone. It draws the data it is given and nothing else.

#include "features/risultato_finale/risultato_finale_data.h"

#include <QWidget>

class TabellaRisultatoFinale : public QWidget {
    Q_OBJECT
public:
    TabellaRisultatoFinale(const RisultatoFinaleData& dati, bool mostraGoldenSet, QWidget* parent = nullptr);

    // The texts of a row's cells, left to right ("rigaSet1", "rigaTotali", "rigaOrari", "rigaVincente", ...).
    QStringList testiRiga(const QString& nomeRiga) const;

    // "HH:mm" of a stored date-time, empty when missing or unreadable.
    static QString formatOra(const std::optional<QString>& testo);
    // "1h 35min" from a start to an end; empty when either is missing or the end comes first.
    static QString calcDurataIncontro(const std::optional<QString>& inizio, const std::optional<QString>& fine);
};
