#pragma once
// Who of one team is on court and who is on the bench in the current set, with what the scorer
// must see at a glance (numbers, marks, birth year and age category, the linked player, the cards
// of the match) and the state of the on-court age and mixed-gender rules. It changes nothing and
// follows the engine and the rosters while it is open.

#include <QString>

#include <functional>

class ProviderScope;
class QDialog;
class QWidget;

// Opens the dialog for team `ab` ("A"/"B") and returns it at once (null without a match scope).
// `apriStoriaAtleta` is called with the shown shirt and the letter when a line is tapped.
QDialog* showCampoPanchinaDialog(QWidget* contesto, QString ab, ProviderScope& scope,
                                 std::function<void(int numero, QString ab)> apriStoriaAtleta = {});
