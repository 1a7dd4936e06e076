#pragma once
// What one side panel shows and allows, as a pure function of the match, the engine state and the
// rosters: seven buttons (L1, L2, substitutions, time-out, injury, observation, sanction), each
// with its label, icon, enabling and the action a tap starts.

#include "models/gara.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

enum class IconaLaterale { Nessuna, Entra, Esce, Scambio, Timer, Infortunio, Nota, Martello };

enum class AzioneLaterale {
    Nessuna,
    LiberoOut,     // the libero of this button leaves
    LiberoScambio, // this button's libero enters, the other leaves
    LiberoIn,      // the libero entry flow
    Sostituzione,
    Timeout,
    Infortunio,
    Osservazione,
    Sanzione,
};

struct BottoneLaterale {
    QString etichetta;
    IconaLaterale icona = IconaLaterale::Nessuna;
    bool abilitato = false;
    bool visibile = true;
    AzioneLaterale azione = AzioneLaterale::Nessuna;
    bool operator==(const BottoneLaterale&) const = default;
};

// The panel's inputs, in the order the screen gives them.
struct IngressoPannello {
    QString co;               // "C" or "O"
    QString ab;               // "A" or "B"
    Gara gara;
    RefereeState stato;
    bool setInGioco = false;
    bool formazioneCompleta = false;
    bool entrambeComplete = false;
    bool casa = true;
    bool regolaBloccata = false;
};

struct DatiPannello {
    QString co, ab;
    bool casa = true;
    QString nome;
    bool sinistra = true;
    int offset = 0;
    QString servizio;
    int limiteTimeout = 2;
    int limiteSostituzioni = 6;
    int timeoutFatti = 0;
    int sostituzioniFatte = 0;
    QList<AtletaConPersona> atleti;
    QList<Formazione> formazione;
    QSet<int> maglieIndisponibili;
    std::optional<AtletaConPersona> libero1, libero2;
    int s1 = 0, s2 = 0; // shown shirts of the liberos
    int u1 = 0, u2 = 0; // shirts under them, when on court
    // L1, L2, substitutions, time-out, injury, observation, sanction.
    QList<BottoneLaterale> bottoni;
};

DatiPannello derivaPannello(const IngressoPannello& in, const GiocatoriState& giocatori);

// The first athlete with the libero flag (1 or 2) and without the exclusion, in roster order.
std::optional<AtletaConPersona> liberoDellaSquadra(const QList<AtletaConPersona>& atleti, int indice);
// The shown shirt of an athlete, 0 when he has none.
int magliaMostrata(const AtletaConPersona& a);
// An "LI", "LO" or "LS" event of side `co` after the last "PT" of the set (or anywhere without one).
bool azioneLiberoDaUltimoPunto(const QList<Scout>& scouts, const QString& co);
