#pragma once
// The rules of the injury dialog, without widgets: the players on court and on the bench, the
// selection, the follow-up options and the answer they give.

#include "models/formazione.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_risultati.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace Infortunio {

// One player row.
struct PlayerInfo {
    int numero = 0;                 // the shirt shown
    QString nome;
    bool capitano = false;
    bool liberoInCampo = false;
    std::optional<int> annoNascita;
    bool libero1 = false;
    bool libero2 = false;
    bool operator==(const PlayerInfo&) const = default;
};

struct Liste {
    QList<PlayerInfo> inCampo;
    QList<PlayerInfo> panchina;
};

// Both lists, each sorted by shown shirt; excluded athletes and athletes without a shirt are left
// out. An athlete is on court when his shown or his registered shirt is on court.
Liste buildPlayerLists(const QList<Formazione>& formazione, const QList<AtletaConPersona>& atleti);

// The birth year: the first four characters of the birth date as a whole number; none otherwise.
std::optional<int> annoNascita(const std::optional<QString>& dataNascita);
// The age tags of a row joined by a blank; empty without a birth year or without rules.
QString categoriaTags(const std::optional<int>& annoNascita, const QList<RegolaAtleti>& regole,
                      const std::optional<QDate>& dataGara);

enum class Tab { inCampo, panchina };

// The dialog's choices. Starts with nothing selected, the "IN CAMPO" tab, the substitution ticked
// and enabled and the libero's exit ticked.
struct Stato {
    // The team's usable liberos: with at most one the injured libero can be re-designated, with
    // two or more exchanged with the other one.
    int liberiUtilizzabili = 0;
    Tab tab = Tab::inCampo;
    QString descrizione;
    std::optional<int> selezionato;
    bool modoLibero = false;
    bool sostituzione = true;
    bool sostituzioneAbilitata = true;
    bool liberoOut = true;
    bool ridesignazione = false;
    bool scambioLibero = false;

    // A tap on the row of `giocatore`: the selected row clears the selection, another selects it.
    void tocca(const PlayerInfo& giocatore);
    // Once the tab has changed: the selection is cleared and the options reset for that tab.
    void cambiaTab(Tab nuova);
    bool offreRidesignazione() const { return liberiUtilizzabili <= 1; }
    // The option toggles; disabled or hidden options ignore the toggle.
    void toggleSostituzione();
    void toggleLiberoOut();
    void toggleRidesignazione();
    void toggleScambioLibero();

    bool canConfirm() const;
    // None while it cannot be confirmed.
    std::optional<InfortunioResult> risultato() const;
};

} // namespace Infortunio
