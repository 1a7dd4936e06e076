#pragma once
// The athlete rules on court as the live screen uses them. The rules themselves live in one place
// (features/referee/rules/regole_campo.h), shared with the line-up dialog, so that the two never
// disagree about who is on court or whether a rule is broken.

#include "features/referee/rules/regole_campo.h"
#include "models/regola_atleti.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

using RegoleCampo::StatoRegoleSquadra;
using RegoleCampo::calcolaStatoRegole;
using RegoleCampo::annoStagione;

// The year of a stored birth date: "03/05/2009", "2009-05-03" and "2009-05-03T00:00:00" give 2009.
inline std::optional<int> _annoNascitaInt(const std::optional<QString>& data)
{
    return RegoleCampo::annoNascitaInt(data);
}

// The age-category tags of a birth year ("U16", "O35 U16"...), joined by blanks; empty when no
// rule applies. Without a match date the number is the rule's year itself.
QString _categoriaTagsAtleta(int annoNascita, const QList<RegolaAtleti>& regole,
                             const std::optional<QDate>& dataGara);
