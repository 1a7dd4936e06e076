#pragma once
// The result of the roster checks of one team.

#include <QStringList>

struct ValidazioneGiocatori {
    bool isValid = true;   // no error found
    QStringList errori;    // blocking findings
    QStringList avvisi;    // warnings

    // The level shown by the menus: 2 with errors, 1 with warnings only, else 0.
    int statoMenu() const
    {
        if (!errori.isEmpty())
            return 2;
        if (!avvisi.isEmpty())
            return 1;
        return 0;
    }

    bool operator==(const ValidazioneGiocatori&) const = default;
};
