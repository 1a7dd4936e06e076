#pragma once
// The rules of the libero's entry, without widgets: which back-row players the libero may replace,
// in the order they stand on the court as drawn, and the age category shown next to a name.

#include "models/formazione.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace LiberoIn {

// A player the libero may replace: the roster athlete (none when no athlete wears the shirt), the
// line-up row and the zone (1 to 6) where its position stands.
struct Candidato {
    std::optional<AtletaConPersona> atleta;
    Formazione riga;
    int zona = 0;
    int maglia = 0; // the shirt of the player standing there, leaving any libero aside

    bool operator==(const Candidato&) const = default;
};

// The zone of line-up position `posizione` for rotation offset `offset`.
int zona(qint64 posizione, int offset);
// Zones 5 and 6 when the libero's side serves (the server in zone 1 stays), else 1, 5 and 6.
QList<int> zoneOfferte(bool inServizio);
// The shirt shown of an athlete: the changed number when set, else the registered one; 0 for none.
int magliaMostrata(const AtletaConPersona& a);

// The candidates, ordered by zone as the court is drawn: 5, 6, 1 for the side on the left,
// 1, 6, 5 for the side on the right. `inServizio`: the libero's side has the serve.
QList<Candidato> candidati(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazione, int offset,
                           bool inServizio, bool aSinistra);

// The age category of a birth year: the first rule the year falls under gives "U" or "O" and the
// season year minus the rule's year (the rule's year itself without a match date); empty when no
// rule applies.
QString categoriaLabel(int annoNascita, const QList<RegolaAtleti>& regole, const std::optional<QDate>& dataGara);

// What is shown after a name: the birth year (the first four characters of the birth date) and
// the category. Both empty without rules or with a birth date shorter than four characters; the
// category empty too when those characters are not a whole number.
struct Anagrafica {
    QString anno;
    QString categoria;
    bool operator==(const Anagrafica&) const = default;
};
Anagrafica anagrafica(const std::optional<QString>& dataNascita, const QList<RegolaAtleti>& regole,
                      const std::optional<QDate>& dataGara);

} // namespace LiberoIn
