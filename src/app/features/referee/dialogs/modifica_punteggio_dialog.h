#pragma once
// The score-correction dialog: the scorer lowers one team's points in the current set and states
// why. It shows the teams as they stand on the court and answers the new score of the home and
// away team with the reason; it writes nothing.

#include "providers/referee_provider/referee_risultati.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// `sxAB`/`dxAB` and `puntiSx`/`puntiDx`: the letter and current points of the team on the left
// and on the right; `casaSx`: the home team plays on the left. None when closed without confirming.
QCoro::Task<std::optional<ModificaPunteggioResult>> showModificaPunteggioDialog(QWidget* contesto, bool casaSx,
                                                                              QString sxAB, QString dxAB,
                                                                              int puntiSx, int puntiDx,
                                                                              int numeroSet);
