#pragma once
// The time-out dialog: the scorer confirms the time-out of one team, which is recorded at once
// through the caller's action, and a 30-second countdown runs on a disc that empties like a clock,
// after which the dialog closes by itself. The dialog stores nothing.

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// Completes with true when the dialog closes after the confirmation (end of the countdown,
// "Chiudi" or the close control once confirmed), false when it closes before ("Annulla" or the
// close control). `onConfermato` runs once, at the confirmation; its outcome is not awaited.
QCoro::Task<bool> showTimeoutDialog(QWidget* contesto, QString nomeSquadra, std::function<void()> onConfermato);
