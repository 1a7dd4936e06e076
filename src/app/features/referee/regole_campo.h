#pragma once
// The athlete rules on court: age rules (Under / Over) and, in a mixed championship, the numbers of
// women and men on court. Pure functions of one team's athletes, its line-up and the match: the
// live screen evaluates both teams at every change, the line-up entry the rows being typed.

#include "models/formazione.h"
#include "models/gara.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct StatoRegoleSquadra {
    bool violazione = false; // a rule is broken on court
    bool bloccante = false;  // a broken rule blocks play (never without `violazione`)
    bool operator==(const StatoRegoleSquadra&) const = default;
};

StatoRegoleSquadra calcolaStatoRegole(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazione,
                                      const Gara& gara, const QList<RegolaAtleti>& regole);

// The year of a stored birth date: "03/05/2009", "2009-05-03" and "2009-05-03T00:00:00" give 2009.
std::optional<int> _annoNascitaInt(const std::optional<QString>& data);

// The season year of a match date: its year, plus one from July.
int annoStagione(const QDate& dataGara);

// The age-category tags of a birth year ("U16", "O35 U16"...), joined by blanks; empty when no
// rule applies. Without a match date the number is the rule's year itself.
QString _categoriaTagsAtleta(int annoNascita, const QList<RegolaAtleti>& regole,
                             const std::optional<QDate>& dataGara);
