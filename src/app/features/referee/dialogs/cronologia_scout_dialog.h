#pragma once
// The chronology of the match's events, newest first and grouped by set, with the undo of the
// newest event or of every event back to a chosen one. It writes nothing itself: the undo is the
// engine's.

#include "features/referee/dialogs/set_dialog_frame.h"
#include "models/gara.h"
#include "models/scout.h"
#include "models/set_gara.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <optional>

class ProviderScope;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The rules of the list, on plain values.
namespace Cronologia {

// "HH:mm:ss" of a stored ISO-8601 date-time; empty when it cannot be read.
QString formatOra(const QString& dataOra);
// A point reads "PUNTO <letter>"; any other event as the engine describes it.
QString formatDescrizione(const Scout& e, const std::optional<QString>& casaAB);
// The highest set number among the events, 0 without events.
int lastSetWithScouts(const QList<Scout>& eventi);
// The highest set holding an event not chained to its predecessor, or set 1.
int annullabileSet(const QList<Scout>& eventi);
// Whether the row of `e` offers an undo.
bool offreAnnulla(const Scout& e, const QList<Scout>& eventi, const QSet<int>& goldenSets,
                  const std::optional<Gara>& gara, bool readOnly);
// The events an undo back to `e` takes away: every event of the later sets, and those of its own
// set from the last one back to `e` included.
int countScoutsToUndo(const Scout& e, const QList<Scout>& eventi);
// `e` is the newest event of the last set with events: a single undo.
bool eUltimo(const Scout& e, const QList<Scout>& eventi);
// After an undo: the match that had ended is open again, or (when asked) a set is in play again.
bool deveChiudere(qint64 statoPrima, qint64 statoOra, const std::optional<SetGara>& setCorrente,
                  bool chiudiSeGaraInCorso);

} // namespace Cronologia

class CronologiaScoutDialog : public SetDialogFrame {
    Q_OBJECT
public:
    CronologiaScoutDialog(QWidget* context, ProviderScope& scope, bool readOnly, bool chiudiSeGaraInCorso);

    const QList<Scout>& scouts() const { return m_scouts; }
    bool annullamentoInCorso() const { return m_annullamentoInCorso; }
    // The undo buttons shown now, newest row first.
    QList<QToolButton*> bottoniAnnulla() const { return m_bottoni; }

    // Asks and runs the undo of the row of `e` (the row's button does this).
    QCoro::Task<void> confermaAnnulla(Scout e);

public Q_SLOTS:
    void reject() override;

private:
    void carica();
    void costruisci();
    std::optional<Gara> gara() const;

    ProviderScope& m_scope;
    bool m_readOnly = false;
    bool m_chiudiSeGaraInCorso = false;
    QList<Scout> m_scouts;
    QSet<int> m_goldenSets;
    bool m_annullamentoInCorso = false;
    QWidget* m_chiudi = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_vuoto = nullptr;
    QWidget* m_intestazione = nullptr;
    QList<QToolButton*> m_bottoni;
};

// Opens the chronology of the current match; completes when it closes.
QCoro::Task<void> showCronologiaScoutDialog(QWidget* contesto, ProviderScope& scope, bool readOnly = false,
                                            bool chiudiSeGaraInCorso = false);
