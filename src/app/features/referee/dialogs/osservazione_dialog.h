#pragma once
// The observations of the open match: the list, and the form that inserts, edits and deletes them.
// Saving a new observation can also run a match action on the engine (the set lost by a team, the
// match lost by a team, the end of the match as it stands). Unlike the other rally dialogs it
// writes, through the engine's observation operations.

#include "models/gara.h"
#include "providers/referee_provider/referee_state.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class ProviderScope;
class QWidget;

// `goldenSet`: the observations of the golden set are meant (the others when false); `state`:
// the engine's state as it is now (the dialog does not follow later changes);
// `preselectedSquadraAB`: the team chosen in advance in the form; `readOnly`: only the list.
// Completes with true when the dialog closed itself after a save whose action ended the match,
// false otherwise. The engine is the one of `ProviderScope::of(contesto)`.
QCoro::Task<bool> showOsservazioneDialog(QWidget* contesto, Gara gara, bool goldenSet, RefereeState state,
                                         std::optional<QString> preselectedSquadraAB = std::nullopt,
                                         bool readOnly = false);
// The same with the engine of `scope`.
QCoro::Task<bool> showOsservazioneDialog(ProviderScope& scope, QWidget* contesto, Gara gara, bool goldenSet,
                                         RefereeState state,
                                         std::optional<QString> preselectedSquadraAB = std::nullopt,
                                         bool readOnly = false);
