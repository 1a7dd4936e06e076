#pragma once
// The libero suggestion: when a team goes to receive with a libero available but none on court,
// proposes a libero and the back-row player he would replace; the scorer may change both. It
// stores nothing and, with nothing to propose, opens nothing at all.

#include "features/referee/dialogs/set_dialog_frame.h"
#include "features/referee/dialogs/suggerimento_libero_model.h"

#include <QCoroTask>

class QPushButton;

class SuggerimentoLiberoDialog : public SetDialogFrame {
    Q_OBJECT
public:
    SuggerimentoLiberoDialog(QWidget* context, PropostaLibero proposta, bool mostraAnno, bool isMisto,
                             const QString& nomeSquadra);

    int selectedLiberoMaglia() const { return m_libero; }
    std::optional<int> selectedMagliaOut() const { return m_out; }
    void scegliLibero(int maglia);
    void scegliPosizione(int maglia);
    QPushButton* bottoneConferma() const { return m_conferma; }
    const std::optional<SuggerimentoLiberoResult>& risultato() const { return m_risultato; }

private:
    void aggiorna();
    QPushButton* riga(const QString& testo, const std::optional<QString>& sesso, QWidget* parent);

    PropostaLibero m_proposta;
    bool m_misto = false;
    int m_libero = 0;
    std::optional<int> m_out;
    QList<QPair<int, QPushButton*>> m_righeLibero;
    QList<QPair<int, QPushButton*>> m_righePosizione;
    QPushButton* m_conferma = nullptr;
    std::optional<SuggerimentoLiberoResult> m_risultato;
};

QCoro::Task<std::optional<SuggerimentoLiberoResult>>
showSuggerimentoLiberoDialog(QWidget* contesto, QList<AtletaConPersona> atleti, QList<Formazione> formazioni,
                             bool mostraAnno, bool isMisto, bool isSinistra, int utilizziL1, int utilizziL2,
                             QSet<int> maglieIndisponibili, QString nomeSquadra, int offset);
