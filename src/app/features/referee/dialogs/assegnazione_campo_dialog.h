#pragma once
// The court side dialog of a deciding set: team A or B on the left or right, confirmed; or, when
// allowed, the undo of the previous set end behind a confirmation. Returns an
// `AssegnazioneCampoResult` and writes nothing.

#include "features/referee/dialogs/set_dialog_frame.h"
#include "features/referee/dialogs/set_dialogs_model.h"

#include <QMap>

#include <optional>

class QPushButton;

class AssegnazioneCampoDialog : public SetDialogFrame {
    Q_OBJECT
public:
    AssegnazioneCampoDialog(QWidget* context, bool puoAnnullareFineSet, int numeroSet, const QString& nomeA,
                            const QString& nomeB);

    // A tap on side `lato` ("SX" or "DX") in the box of team `squadraAB`.
    void selectLato(const QString& squadraAB, const QString& lato);
    const std::optional<QString>& latoA() const { return m_latoA; }
    const std::optional<AssegnazioneCampoResult>& risultato() const { return m_risultato; }

    // The choice "Sinistra"/"Destra" ("SX"/"DX") of team "A"/"B".
    QPushButton* scelta(const QString& squadraAB, const QString& lato) const;
    QPushButton* bottoneConferma() const { return m_conferma; }
    QPushButton* bottoneAnnullaFineSet() const { return m_annullaFineSet; }

private:
    QWidget* boxSquadra(const QString& lettera, const QString& nome, bool compatto);
    void aggiorna();
    QCoro::Task<void> chiediAnnullaFineSet();

    std::optional<QString> m_latoA;
    std::optional<AssegnazioneCampoResult> m_risultato;
    QMap<QString, QPushButton*> m_scelte; // "A_SX" ...
    QPushButton* m_conferma = nullptr;
    QPushButton* m_annullaFineSet = nullptr;
};
