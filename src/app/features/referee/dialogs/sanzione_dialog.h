#pragma once
// The sanction dialog: one sanction to one team, either to the team itself (improper request,
// delay warning, delay penalty) or to one of its athletes or officials (warning, penalty,
// expulsion, disqualification). It decides from the match's events which sanctions are still
// allowed, asks for a confirmation and returns the choice; it writes nothing (the caller passes
// the answer to the engine's `registraSanzione`).

#include "models/formazione.h"
#include "models/gara.h"
#include "models/persona.h"
#include "models/scout.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_risultati.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// `altriTesserati`: the team's officials in the order A, VA, FT, M, D, AP; `atleti`: the team's
// athletes on the scoresheet; `formazioni`: the team's line-up rows of the current set (empty when
// it has none); `letteraCapitano`: the captain's mark ("C" when unset); `nomeSquadra`: the team's
// name ("Casa"/"Ospite" when the match has none); `scouts`: every event of the match, all sets;
// `squadraAB`, `squadraCO`: the team's letter and side.
// Completes with the confirmed sanction, or none when the dialog is closed without one.
QCoro::Task<std::optional<SanzioneResult>> showSanzioneDialog(QWidget* contesto, QList<Persona> altriTesserati,
                                                             QList<AtletaConPersona> atleti,
                                                             QList<Formazione> formazioni, Gara gara,
                                                             QString letteraCapitano, QString nomeSquadra,
                                                             QList<Scout> scouts, QString squadraAB,
                                                             QString squadraCO);
