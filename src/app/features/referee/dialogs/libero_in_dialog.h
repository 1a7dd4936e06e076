#pragma once
// The libero-in dialog: the back-row players whom a libero may replace, in the order they stand on
// the court as drawn; the scorer picks one and the dialog returns that player's shirt. It writes
// nothing.

#include "features/referee/dialogs/libero_in_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "models/formazione.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class DialogHeader;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// Opens the dialog over `contesto` and completes with the shirt of the player the libero replaces,
// or none when it is closed without confirming. `possessoPallaAB` is the serving side's letter,
// `squadraAB` the libero's team letter, `offset` that team's rotation offset in the current set.
QCoro::Task<std::optional<int>>
showLiberoInDialog(QWidget* contesto, QList<AtletaConPersona> atleti, std::optional<QDate> dataGara,
                   QList<Formazione> formazione, bool misto, bool aSinistra, QString letteraCapitano,
                   std::optional<QString> dataNascitaLibero, int numeroLibero, QString nomeLibero, int indiceLibero,
                   std::optional<QString> sessoLibero, QString nomeSquadra, int offset, QString possessoPallaAB,
                   QList<RegolaAtleti> regole, QString squadraAB);

// What the dialog shows besides its candidates.
struct LiberoInArgs {
    QString nomeSquadra;
    int indiceLibero = 1;
    int numeroLibero = 0;
    QString nomeLibero;
    std::optional<QString> dataNascitaLibero;
    std::optional<QString> sessoLibero;
    bool misto = false;
    QString letteraCapitano = QStringLiteral("C");
    QList<RegolaAtleti> regole;
    std::optional<QDate> dataGara;
};

class LiberoInDialog : public SetDialogFrame {
    Q_OBJECT
public:
    LiberoInDialog(QWidget* context, LiberoInArgs args, QList<LiberoIn::Candidato> candidati);

    // A tap on the row of candidate `indice`.
    void scegli(int indice);
    const std::optional<int>& selezionata() const { return m_selezionata; }

    DialogHeader* header() const { return m_header; }
    QLabel* rigaLibero() const { return m_rigaLibero; }
    const QList<QRadioButton*>& righe() const { return m_righe; }
    QLabel* testoRiga(int indice) const { return m_testi.value(indice); }
    QLabel* nessuno() const { return m_nessuno; }
    QPushButton* bottoneConferma() const { return m_conferma; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString testoCandidato(const LiberoIn::Candidato& c, bool selezionato) const;
    void aggiorna();

    LiberoInArgs m_args;
    QList<LiberoIn::Candidato> m_candidati;
    std::optional<int> m_selezionata;
    DialogHeader* m_header = nullptr;
    QLabel* m_rigaLibero = nullptr;
    QButtonGroup* m_gruppo = nullptr;
    QList<QRadioButton*> m_righe;
    QList<QLabel*> m_testi;
    QList<QWidget*> m_contenitori;
    QLabel* m_nessuno = nullptr;
    QPushButton* m_conferma = nullptr;
};
