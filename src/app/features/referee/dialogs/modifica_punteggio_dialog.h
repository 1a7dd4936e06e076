#pragma once
// The score-correction dialog: the scorer lowers one team's points in the current set and states
// why. It shows the teams as they stand on the court and answers the new score of the home and
// away team with the reason; it writes nothing.

#include "features/referee/dialogs/modifica_punteggio_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "providers/referee_provider/referee_risultati.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class DialogHeader;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// `sxAB`/`dxAB` and `puntiSx`/`puntiDx`: the letter and current points of the team on the left
// and on the right; `casaSx`: the home team plays on the left. None when closed without confirming.
QCoro::Task<std::optional<ModificaPunteggioResult>> showModificaPunteggioDialog(QWidget* contesto, bool casaSx,
                                                                              QString sxAB, QString dxAB,
                                                                              int puntiSx, int puntiDx,
                                                                              int numeroSet);

class ModificaPunteggioDialog : public SetDialogFrame {
    Q_OBJECT
public:
    using Lato = ModificaPunteggio::Lato;

    ModificaPunteggioDialog(QWidget* context, bool casaSx, const QString& sxAB, const QString& dxAB, int puntiSx,
                            int puntiDx, int numeroSet);

    const ModificaPunteggio::Stato& stato() const { return m_stato; }
    const std::optional<ModificaPunteggioResult>& risultato() const { return m_risultato; }

    DialogHeader* header() const { return m_header; }
    QComboBox* motivazioni() const { return m_motivazioni; }
    QLineEdit* campoAltro() const { return m_altro; }
    QPushButton* meno(Lato l) const { return l == Lato::sx ? m_menoSx : m_menoDx; }
    QPushButton* piu(Lato l) const { return l == Lato::sx ? m_piuSx : m_piuDx; }
    QLabel* nuovi(Lato l) const { return l == Lato::sx ? m_nuoviSx : m_nuoviDx; }
    QPushButton* bottoneConferma() const { return m_conferma; }
    QPushButton* bottoneAnnulla() const { return m_annulla; }

private:
    QPushButton* bottonePunto(const QString& testo, const QString& nome, bool compatto);
    QLabel* boxPunti(int punti, bool compatto, bool nuovo);
    QLabel* tessera(const QString& lettera, bool compatto);
    void aggiorna();

    bool m_casaSx = true;
    int m_larghezza = 520;
    ModificaPunteggio::Stato m_stato;
    std::optional<ModificaPunteggioResult> m_risultato;
    DialogHeader* m_header = nullptr;
    QComboBox* m_motivazioni = nullptr;
    QLineEdit* m_altro = nullptr;
    QPushButton* m_menoSx = nullptr;
    QPushButton* m_piuSx = nullptr;
    QPushButton* m_menoDx = nullptr;
    QPushButton* m_piuDx = nullptr;
    QLabel* m_nuoviSx = nullptr;
    QLabel* m_nuoviDx = nullptr;
    QPushButton* m_conferma = nullptr;
    QPushButton* m_annulla = nullptr;
};
