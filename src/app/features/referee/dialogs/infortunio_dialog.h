#pragma once
// The injury dialog: which player of one team is injured, with a required description, and which
// follow-up the scorer wants (a substitution, or for a libero on court its leaving the court, a
// re-designation or an exchange with the other libero). It writes nothing and answers an
// `InfortunioResult`.

#include "models/formazione.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_risultati.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// `formazione`: the team's line-up rows of the current set (empty when there are none);
// `liberiUtilizzabili`: the team's liberos neither excluded nor unavailable in the current set.
// None when the dialog is closed with "Annulla" or its close control.
QCoro::Task<std::optional<InfortunioResult>>
showInfortunioDialog(QWidget* contesto, QString nomeSquadra, QList<Formazione> formazione,
                     QList<AtletaConPersona> atleti, QString letteraCapitano, int liberiUtilizzabili,
                     QList<RegolaAtleti> regole, std::optional<QDate> dataGara);
