#pragma once
// The seam through which the live screen opens the set and line-up dialogs. Every dialog is opened
// with open() and awaited (no nested event loop); the ones that decide something return a typed
// result and the caller acts on it through the engine. Only the set start and the line-up write,
// and they write through the engine's operations.
//
// After each awaited step a sequence goes on only while the screen that started it (`context`)
// still exists; otherwise the rest is dropped without a message.

#include "features/referee/dialogs/set_dialogs_model.h"

#include <QCoroTask>
#include <QString>
#include <QTime>

#include <optional>

class FormazioneDialog;
class ProviderScope;
class QWidget;

// Proposes a start time, lets the scorer change it, checks it against the device's clock and
// starts the current set through the engine (at most once per call).
QCoro::Task<void> showInizioSetDialog(QWidget* context, ProviderScope& scope);

// Shows the pending set end; the scorer's decision, or none when the dialog was removed.
// `casaAB` is the match's home letter ("A" when it has none).
// `adesso` is the device's time to preselect (the machine's clock when not given).
QCoro::Task<std::optional<FineSetAction>> showFineSetDialog(QWidget* context, const FineSetInfo& fine,
                                                            const QString& casaAB,
                                                            std::optional<QTime> adesso = std::nullopt);

// The court sides of a deciding set; none when the dialog was removed.
QCoro::Task<std::optional<AssegnazioneCampoResult>> showAssegnazioneCampoDialog(bool puoAnnullareFineSet,
                                                                                QWidget* context, int numeroSet,
                                                                                const QString& nomeA,
                                                                                const QString& nomeB);

// Opens the line-up dialog of the current match for team `squadraAB` ("A" or "B") and returns at
// once; null when there is no current match. The dialog closes only by "TORNA ALLA GARA".
FormazioneDialog* showFormazioneDialog(QWidget* context, ProviderScope& scope, const QString& squadraAB);
