#pragma once
// The rules of the score correction, without widgets: one side at a time may be lowered, never
// below 0 nor above its current points, and the correction needs a valid reason.

#include "providers/referee_provider/referee_risultati.h"

#include <QList>
#include <QString>

#include <optional>

namespace ModificaPunteggio {

// One entry of the reason list: the text shown and the value chosen.
struct Motivazione {
    QString testo;
    QString valore;
};

// The value of the free reason, whose text the scorer types.
QString altro();
// The reasons in the order they are offered; the last is the free one.
const QList<Motivazione>& motivazioni();
// The shortest free reason accepted, once trimmed.
constexpr int kMinimoAltro = 3;

enum class Lato { sx, dx };

struct Stato {
    int attualiSx = 0;
    int attualiDx = 0;
    int nuoviSx = 0;
    int nuoviDx = 0;
    std::optional<QString> motivazione; // a value of `motivazioni()`, none until chosen
    QString testoAltro;                 // what is typed for the free reason

    static Stato iniziale(int puntiSx, int puntiDx);

    int nuovi(Lato l) const { return l == Lato::sx ? nuoviSx : nuoviDx; }
    int attuali(Lato l) const { return l == Lato::sx ? attualiSx : attualiDx; }
    bool cambiato(Lato l) const { return nuovi(l) != attuali(l); }

    // "-": the other side unchanged and this side above 0.
    bool puoAbbassare(Lato l) const;
    // "+": the other side unchanged and this side lowered (so back towards its current points).
    bool puoAlzare(Lato l) const;
    // Each does nothing when its button would be disabled.
    void abbassa(Lato l);
    void alza(Lato l);

    // A reason chosen and, for the free one, at least `kMinimoAltro` characters once trimmed.
    bool motivazioneValida() const;
    // The reason as it is recorded: the chosen text, or the trimmed free text.
    QString testoMotivazione() const;
    bool puoConfermare() const;
    // The answer for the home and away team; none while it cannot be confirmed.
    std::optional<ModificaPunteggioResult> risultato(bool casaSx) const;
};

} // namespace ModificaPunteggio
