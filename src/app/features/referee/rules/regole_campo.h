#pragma once
// The athlete rules on court (age rules and mixed-team limits) as pure functions: no storage, no
// state. The live screen, the line-up dialog and its rule check all read them from here so that
// they never disagree about who is on court or whether a rule is broken.

#include "models/formazione.h"
#include "models/gara.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace RegoleCampo {

struct StatoRegoleSquadra {
    bool violazione = false; // some on-court rule is broken
    bool bloccante = false;  // some broken rule blocks play (never without `violazione`)
    bool operator==(const StatoRegoleSquadra&) const = default;
};

// Birth year of a stored birth date: "dd/mm/yyyy" (exactly three parts, the third) or
// "yyyy-mm-dd[...]" (exactly three parts, the first); none otherwise.
std::optional<int> annoNascitaInt(const std::optional<QString>& data);

// The match date: `GaraDataOra` read as an ISO-8601 date and time; none when empty or unreadable.
std::optional<QDateTime> dataGara(const Gara& gara);
// The season year of a date: its year from January to June, the year after from July.
int annoStagione(const QDate& data);

// The shirts on court of a team's line-up rows: the shirt on court of each row whose starter is
// at least 1.
QSet<qint64> maglieInCampo(const QList<Formazione>& righe);
// The athletes whose displayed shirt is among the shirts on court.
QList<AtletaConPersona> atletiInCampo(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe);

// The on-court limit of an age rule (the always-on-court minimum of an Under rule, the on-court
// maximum of an Over rule); none when the rule does not limit the court (absent or below 1).
std::optional<qint64> limiteInCampo(const RegolaAtleti& regola);
// Whether a birth year falls under the rule (Under: born in or after its year; Over: in or before).
bool rientra(const RegolaAtleti& regola, int annoNascita);
// On-court blocking types of an age rule (2 and 3).
bool bloccaInCampo(const RegolaAtleti& regola);

// Whether the mixed-team limits apply: a mixed championship ("X") with `GaraRegoleMistoBloccante`
// given (either value).
bool regoleMistoAttive(const Gara& gara);

StatoRegoleSquadra calcolaStatoRegole(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe,
                                      const Gara& gara, const QList<RegolaAtleti>& regole);

} // namespace RegoleCampo
