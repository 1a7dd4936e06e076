#pragma once
// The libero-in dialog: the back-row players whom a libero may replace, in the order they stand on
// the court as drawn; the scorer picks one and the dialog returns that player's shirt. It writes
// nothing.

#include "models/formazione.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// Opens the dialog over `contesto` and completes with the shirt of the player the libero replaces,
// or none when it is closed without confirming. `possessoPallaAB` is the serving side's letter,
// `squadraAB` the libero's team letter, `offset` that team's rotation offset in the current set.
QCoro::Task<std::optional<int>>
showLiberoInDialog(QWidget* contesto, QList<AtletaConPersona> atleti, std::optional<QDate> dataGara,
                   QList<Formazione> formazione, bool misto, bool aSinistra, QString letteraCapitano,
                   std::optional<QString> dataNascitaLibero, int numeroLibero, QString nomeLibero, int indiceLibero,
                   std::optional<QString> sessoLibero, QString nomeSquadra, int offset, QString possessoPallaAB,
                   QList<RegolaAtleti> regole, QString squadraAB);
