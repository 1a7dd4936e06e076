#pragma once
// The line-up dialog's reasoning as pure functions over the engine's line-up rows and the rosters:
// which athletes are offered, what a position holds, and the plan of engine operations that a
// gesture becomes. The dialog only draws these values and runs the plans through the engine.

#include "models/formazione.h"
#include "models/gara.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace FormazioneModel {

// ---- reads over one team's line-up rows of the set -----------------------------------------------

// The displayed shirt of an athlete (the changed number when set); none without any.
std::optional<qint64> magliaVisualizzata(const AtletaConPersona& a);
// The first athlete whose displayed shirt is `n`.
std::optional<AtletaConPersona> atletaPerMaglia(const QList<AtletaConPersona>& atleti, qint64 n);
// The starter at position `p` when above 0.
std::optional<qint64> magliaPosizione(const QList<Formazione>& righe, int p);
// The position of the first filled row whose shirt on court is `n`.
std::optional<int> posizioneDiMaglia(const QList<Formazione>& righe, qint64 n);
// The lowest position 1..6 with no shirt.
std::optional<int> primaPosLibera(const QList<Formazione>& righe);
bool posizioneOccupata(const QList<Formazione>& righe, int p);

// The shirts that may not be fielded: disqualified in the match, plus, when the dialog prepares
// the engine's current set, expelled in that set.
QSet<qint64> maglieNonSchierabili(const QSet<int>& squalificate, const QSet<int>& espulseSetCorrente,
                                  bool setCorrente);

// The athletes offered in the list, in roster order.
QList<AtletaConPersona> atletiDisponibili(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe,
                                          const QSet<qint64>& nonSchierabili);

// Some filled position holds the captain.
bool haCapitano(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe);
// "MANCA IL CAPITANO" shows when a position is filled and none holds the captain.
bool mancaCapitano(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe);

// ---- age-rule tags and the rule indicator ----------------------------------------------------------

// "U17", "O35": one tag per rule with an on-court limit that the birth year falls under; the age
// from the match's season year, or the rule's year when the match has no readable date.
QStringList regolaTags(std::optional<int> annoNascita, const QList<RegolaAtleti>& regole, const Gara& gara);
// Whether the rule indicator shows: an age rule limits the court, or the mixed-team limits apply
// with at least one on-court limit set.
bool hasRegoleAttive(const QList<RegolaAtleti>& regole, const Gara& gara);

// ---- gestures -----------------------------------------------------------------------------------

struct Operazione {
    enum class Tipo { inserisci, cancella };
    Tipo tipo = Tipo::inserisci;
    qint64 maglia = 0;
    int posizione = 0;
    bool operator==(const Operazione&) const = default;
};

enum class Gesto {
    tapAtleta,             // shirt n
    doppioTapAtleta,       // shirt n
    tapPosizione,          // position p (the selection decides the shirt)
    doppioTapPosizione,    // position p
    rilascioSuPosizione,   // shirt n dropped on position p
    rilascioSuElenco,      // shirt n dropped on the athletes list
};

struct PianoGesto {
    QList<Operazione> operazioni; // run in order; stop at the first that does not succeed
    bool rifiutato = false;       // a drop the target does not accept
    // The selection after the gesture: unchanged when none; a value replaces it (none inside
    // clears it). Clearing after an insertion is applied only once the insertion succeeded.
    std::optional<std::optional<qint64>> selezione;
    bool pulisciSelezioneDopo = false;
};

// Putting shirt n into position p: nothing when p holds another shirt; a move removes n from its
// old position first; placing a shirt where it already stands writes nothing.
PianoGesto pianoInserimento(const QList<Formazione>& righe, qint64 n, int p);
PianoGesto pianoRimozione(const QList<Formazione>& righe, int p);

PianoGesto pianifica(Gesto gesto, const QList<Formazione>& righe, std::optional<qint64> selezione, qint64 maglia,
                     int posizione);

// Whether a drop is accepted (the hover highlight and the list's "RILASCIA PER RIMUOVERE").
bool accettaSuPosizione(const QList<Formazione>& righe, qint64 n, int p);
bool accettaSuElenco(const QList<Formazione>& righe, qint64 n);

// ---- the previous-set line-up ---------------------------------------------------------------------

// Whether shirt n of an earlier line-up may be fielded again.
bool isDisponibile(qint64 n, const QList<AtletaConPersona>& atleti, const QSet<qint64>& nonSchierabili);
// Position to shirt of the fieldable shirts of an earlier line-up.
QMap<int, qint64> posizioniValide(const QList<Formazione>& righePrec, const QList<AtletaConPersona>& atleti,
                                  const QSet<qint64>& nonSchierabili);

// ---- the rule check -------------------------------------------------------------------------------

enum class EsitoRegola { rispettata, avviso, blocco }; // green, orange, red

struct RigaRegola {
    QString testo;
    int inCampo = 0;      // age rules: athletes counted
    int senzaData = 0;    // age rules: athletes on court without a readable birth year
    EsitoRegola esito = EsitoRegola::rispettata;
    bool operator==(const RigaRegola&) const = default;
};

struct VerificaRegole {
    QList<RigaRegola> eta;
    bool misto = false;       // the mixed section shows
    QString titoloMisto;      // "REGOLE MISTO — In campo: F:1 M:2"
    QList<RigaRegola> righeMisto;
    bool vuota() const { return eta.isEmpty() && !misto; }
};

VerificaRegole verificaRegole(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe, const Gara& gara,
                              const QList<RegolaAtleti>& regole);

} // namespace FormazioneModel
