#pragma once
// The previous-set line-up dialog: the starting line-up a team had in an earlier set, with the
// shirts that may be fielded again in green and the others in red; "Carica" copies the fieldable
// ones into the current set through the callback the line-up dialog gives.

#include "core/utils/esito.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "models/formazione.h"
#include "providers/giocatori_state.h"

#include <QMap>
#include <QSet>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

struct FormazionePrecArgs {
    QString squadraAB;
    int numeroSet = 2; // the set being prepared
    QList<AtletaConPersona> atleti;
    QSet<qint64> nonSchierabili;
    QMap<QString, QList<Formazione>> formazioni; // every set's line-ups, "A_2" ...
    std::function<Esito(const QMap<int, qint64>&)> carica;
};

class FormazionePrecDialog : public SetDialogFrame {
    Q_OBJECT
public:
    FormazionePrecDialog(QWidget* context, FormazionePrecArgs args);

    int setSelezionato() const { return m_setSelezionato; }
    void selezionaSet(int numero);
    // Position to shirt of the fieldable shirts of the set shown.
    QMap<int, qint64> posizioniValide() const;
    // Runs the load; the dialog closes once it succeeded.
    void carica();

    QPushButton* bottoneSet(int numero) const { return m_bottoniSet.value(numero); }
    QPushButton* bottoneCarica() const { return m_carica; }
    // The cell of position p: its text and its state ("vuota", "disponibile", "non disponibile").
    QLabel* cella(int posizione) const { return m_celle.at(posizione - 1); }

private:
    QList<Formazione> righeSetSelezionato() const;
    void aggiorna();

    FormazionePrecArgs m_args;
    int m_setSelezionato = 1;
    QMap<int, QPushButton*> m_bottoniSet;
    std::array<QLabel*, 6> m_celle{};
    QPushButton* m_carica = nullptr;
};
