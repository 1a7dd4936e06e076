#pragma once
// The read-only summary of the match's sanctions, as the sanctions box of the paper scoresheet
// lists them: the improper requests of each team and one row per warning, penalty, expulsion or
// disqualification. A tap outside, "Chiudi" or the close button closes it.

#include "models/gara.h"
#include "models/scout.h"
#include "models/set_gara.h"

#include <QCoroTask>
#include <QList>

class QWidget;

// `eventi`: every event of the match, all sets, in the order of the event log; `sets`: the
// match's sets in set order. Completes when the dialog is closed.
QCoro::Task<void> showRiepilogoSanzioniDialog(QWidget* contesto, QList<Scout> eventi, Gara gara,
                                              QList<SetGara> sets);
