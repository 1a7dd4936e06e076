#pragma once
// The set summary: the sets of the match one at a time, each drawn as the set box of the paper
// scoresheet. It only reads the data given when it opened.

#include "features/referee/dialogs/riassunto_set_calcolo.h"
#include "features/referee/dialogs/set_dialog_frame.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

// The painted box of one set, scaled to its width and laid out for the space it has.
class BoxSetWidget : public QWidget {
    Q_OBJECT
public:
    BoxSetWidget(RiassuntoSetStato& stato, QWidget* parent = nullptr);

    void setDati(std::optional<SetData> dati);
    const std::optional<SetData>& dati() const { return m_dati; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RiassuntoSetStato& m_stato;
    std::optional<SetData> m_dati;
};

class RiassuntoSetDialog : public SetDialogFrame {
    Q_OBJECT
public:
    RiassuntoSetDialog(QWidget* context, QList<Scout> eventi, const QList<AtletaConPersona>& atletiCasa,
                       const QList<AtletaConPersona>& atletiOspite, QMap<QString, QList<Formazione>> formazioni,
                       Gara gara, int numeroSet, QList<SetGara> sets);

    const RiassuntoSetStato& stato() const { return m_stato; }
    // Shows the set numbered `numero` (the set buttons do this).
    void mostraSet(int numero);
    QList<QPushButton*> bottoniSet() const { return m_bottoniSet; }
    BoxSetWidget* box() const { return m_box; }
    QLabel* nessunSet() const { return m_nessunSet; }

private:
    void aggiorna();

    RiassuntoSetStato m_stato;
    QList<QPushButton*> m_bottoniSet;
    BoxSetWidget* m_box = nullptr;
    QLabel* m_nessunSet = nullptr;
};

// Opens the summary on set `numeroSet` (or the nearest one that exists); completes when it closes.
QCoro::Task<void> showRiassuntoSetDialog(QWidget* contesto, QList<Scout> eventi, QList<AtletaConPersona> atletiCasa,
                                         QList<AtletaConPersona> atletiOspite,
                                         QMap<QString, QList<Formazione>> formazioni, Gara gara, int numeroSet,
                                         QList<SetGara> sets);
